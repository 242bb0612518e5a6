#pragma once

// The inspection-reports screen: the drawer's "Inspection Reports" opens it over the main form.
void RegisterInspectionsModule();

// The shell's slot of the screen.
inline constexpr const char *InspectionFrameSlot = "FInspectionFrame";
