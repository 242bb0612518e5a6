#pragma once

// The desktop forms of the orientation, virtual-keyboard and interface-style services.
// A desktop screen has no orientation lock and usually no on-screen keyboard; what Qt reports is used.
void InstallDesktopDeviceServices();
