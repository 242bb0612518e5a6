/*
 * Finds the hosted door-shop screen through its shell slot and registers a module that forwards
 * the answers of both door-shop message types to it.
 */
#include "DoorShopModule.h"

#include "Frames.DoorShop.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"

TDoorShopFrame *DoorShopFrame()
{
  IShell *shell = Shell();
  TFrameInfoBase *frame = shell ? shell->FrameSlot(QLatin1String(DoorShopFrameSlot)) : nullptr;
  return frame ? qobject_cast<TDoorShopFrame *>(frame->FrameWidget()) : nullptr;
}

void RegisterDoorShopModule()
{
  TShellModule module;
  module.Name = QStringLiteral("doorshop");
  for (int msgType : {msgDoorShopOperation, msgDoorShopShippingTags})
    module.Answers[msgType] = [msgType](int result, const QVariant &target) {
      if (TDoorShopFrame *frame = DoorShopFrame())
        frame->MessageAnswered(msgType, result, target);
    };
  TShellModules::Register(std::move(module));
}
