/*
 * Connects the yard-receiving frame to the shell by registering a drawer item, the KestrowAction
 * that creates and shows the frame, and the handlers of the receiving message types. Each handler
 * looks the frame up afresh in the shell's slot and does nothing when the frame is absent. Answers
 * chain: a confirmed site hazard may ask for the severity, the inspection status leads to
 * DoAttachments, and a Yes to that question sends the pictures and then asks msgScanReset.
 */
#include "ReceivingModule.h"

#include "Frames.Kestrow.h"
#include "ManualEntry.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "maps/MapsModule.h"
#include "session/Session.h"

namespace {

void StoreSeverity(int severity)
{
  // Without a frame the severity is dropped.
  if (IReceivingFrame *receiving = ReceivingFrame())
    receiving->StoreSeverity(severity);
}

} // namespace

IReceivingFrame *ReceivingFrame()
{
  IShell *shell = Shell();
  TFrameInfoBase *frame = shell ? shell->FrameSlot(QLatin1String(KestrowFrameSlot)) : nullptr;
  // The slot holds a frame wrapper; the widget inside is cast to the interface, so a widget that
  // does not implement IReceivingFrame gives null.
  return frame ? dynamic_cast<IReceivingFrame *>(frame->FrameWidget()) : nullptr;
}

void DoAttachments()
{
  IShell *shell = Shell();
  if (!shell)
    return;
  if (TMapsModule *maps = TMapsModule::Current())
    maps->SetLatLng();
  // HostConnected is read only after GetConnection has run.
  shell->GetConnection();
  if (Session().HostConnected())
    shell->ShowMessageDlg(QStringLiteral("Send Information To Server?"), dtYesNo, msgSendAttachments);
  else
    shell->ShowMessageDlg(QStringLiteral("An Error Occurred Connecting To The Server?"), dtOK, msgNone);
}

void KestrowActionExecute()
{
  IShell *shell = Shell();
  if (!shell)
    return;
  // A reference into the shell's slot, so the new frame is stored there and later calls reuse it.
  TFrameInfoBase *&slot = shell->FrameSlot(QLatin1String(KestrowFrameSlot));
  if (!slot)
    slot = shell->FrameStand()->NewFrame<TKestrowFrame>(shell->FrameParent(TFrameParent::Content));
  slot->Show();
}

void RegisterReceivingModule()
{
  TShellModule module;
  module.Name = QStringLiteral("receiving");
  // Shown only while the session's TimeClock is true; it fires KestrowAction by name.
  module.DrawerItems.push_back({QStringLiteral("lbiKestrow"), QStringLiteral("Kestrow"),
                                [] { return Session().TimeClock(); },
                                [] { TriggerShellAction(QStringLiteral("KestrowAction")); }});
  module.Actions.emplace_back(QStringLiteral("KestrowAction"), [] { KestrowActionExecute(); });
  module.Answers[msgSendAttachments] = [](int r, const QVariant &) {
    IReceivingFrame *receiving = ReceivingFrame();
    // Only Yes sends; a failure shows its error with no follow-up, and a success goes on to
    // msgScanReset.
    if (!receiving || r != mrYes)
      return;
    const QString error = receiving->SendAttachments();
    if (!error.isEmpty())
      Shell()->ShowMessageDlg(error, dtOK, msgNone);
    else
      Shell()->ShowMessageDlg(QStringLiteral("Pictures were Sent Successfully!"), dtOK, msgScanReset);
  };
  module.Answers[msgScanReset] = [](int r, const QVariant &target) {
    IReceivingFrame *receiving = ReceivingFrame();
    if (!receiving)
      return;
    // OK resets the scan. Yes with a string target hands that pending code to DiscardAnswered. Yes
    // without one only calls SetMobileLabels(false).
    if (r == mrOk)
      receiving->btnScanResetClick();
    else if (r == mrYes && target.typeId() == QMetaType::QString)
      receiving->DiscardAnswered(target.toString()); // the code that waited for the answer, if any
    else if (r == mrYes)
      receiving->SetMobileLabels(false);
  };
  module.Answers[msgSiteHazard] = [](int r, const QVariant &) {
    if (IReceivingFrame *receiving = ReceivingFrame()) {
      // Any answer other than Yes clears the confirmation and asks nothing more.
      receiving->SetSiteHazardConfirmed(r == mrYes);
      if (receiving->SiteHazardConfirmed()) {
        if (receiving->InspectionFailed())
          Shell()->ShowMessageDlg(QStringLiteral("Please Enter Severity of Inspection Failure"), dtSeverity,
                                  msgInspectionSeverity);
        else
          StoreSeverity(0);
      }
    }
  };
  module.Answers[msgInspectionStatus] = [](int r, const QVariant &) {
    // An srMed answer changes nothing; any other answer records passed only for Yes and moves on
    // to the send question.
    if (IReceivingFrame *receiving = ReceivingFrame(); receiving && r != srMed) {
      receiving->SetInspectionStatus(r == mrYes);
      DoAttachments();
    }
  };
  module.Answers[msgResendPictures] = [](int r, const QVariant &) {
    if (IReceivingFrame *receiving = ReceivingFrame())
      receiving->ResendAnswered(r == mrYes);
  };
  // The severity dialog's result is stored as the severity itself.
  module.Answers[msgInspectionSeverity] = [](int r, const QVariant &) { StoreSeverity(r); };
  // A non-empty text is the question asked before logout; empty lets logout proceed without
  // asking.
  module.DiscardAtLogout = []() -> QString {
    IReceivingFrame *receiving = ReceivingFrame();
    return receiving && receiving->HoldsUnsent()
               ? QStringLiteral("All Pictures Will Be Discarded - Continue?")
               : QString();
  };
  module.AtLogout = [] {
    if (IReceivingFrame *receiving = ReceivingFrame())
      receiving->ResetAtLogout();
  };
  // ManualEntry adds to the module before it is moved into the registry, so it must be complete by
  // then.
  ManualEntry::Register(module);
  TShellModules::Register(std::move(module));
}
