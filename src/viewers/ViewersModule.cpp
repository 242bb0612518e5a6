/*
 * Registers the viewers with the shell: a named action that opens the zoom window over the form's
 * frame parent, and a hook that puts a gesture feeder on the content area once the form exists.
 */
#include "ViewersModule.h"

#include "ImageZoomU.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"

void RegisterViewersModule()
{
  TShellModule module;
  module.Name = QStringLiteral("viewers");
  module.Actions.emplace_back(QStringLiteral("ShowPictureAction"), [] {
    IShell *shell = Shell();
    ShowPictureActionExecute(shell ? shell->FrameParent(TFrameParent::Form) : nullptr);
  });
  module.FormCreated = [] {
    IShell *shell = Shell();
    if (!shell)
      return;
    QWidget *layout = shell->FrameParent(TFrameParent::Content);
    new TGestureFeeder(layout, [layout](const TGestureEventInfo &info) {
      // The frame is looked up again at each gesture, so taps reach whatever frame fills that slot
      // at the time, or nothing.
      IPictureTaps *taps = nullptr;
      if (IShell *current = Shell())
        if (TFrameInfoBase *frame = current->FrameSlot(QStringLiteral("FKestrowFrame")))
          taps = dynamic_cast<IPictureTaps *>(frame->FrameWidget());
      Layout1Gesture(layout, info, taps);
    });
  };
  TShellModules::Register(std::move(module));
}
