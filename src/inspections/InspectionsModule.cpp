/*
 * Registers the inspections module with the shell. Its single action hides the drawer and shows
 * the inspection screen, making the screen on first use in the shell's named frame slot and
 * reusing it afterwards.
 */
#include "InspectionsModule.h"

#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "inspections/Frames.Inspections.h"

namespace {

void FAInspectionReportActionExecute()
{
  IShell *shell = Shell();
  if (!shell)
    return;
  shell->HideDrawer();
  TFrameInfoBase *&slot = shell->FrameSlot(QLatin1String(InspectionFrameSlot));
  if (!slot)
    slot = shell->FrameStand()->NewFrame<TInspectionFrame>(shell->FrameParent(TFrameParent::Form));
  TFrameInfoBase *info = slot;
  auto *frame = static_cast<TInspectionFrame *>(info->FrameWidget());
  // Back on the list hides the screen's frame rather than destroying it, so the next action shows
  // the same screen again.
  frame->SetOnClose([info] { info->Hide(); });
  info->Show();
}

} // namespace

void RegisterInspectionsModule()
{
  TShellModule module;
  module.Name = QStringLiteral("inspections");
  module.Actions = {{QStringLiteral("FAInspectionReportAction"), FAInspectionReportActionExecute}};
  TShellModules::Register(std::move(module));
}
