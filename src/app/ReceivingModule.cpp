/*
 * Registers the shell module "receiving", whose answers to the overlay dialog's receiving message
 * types act on the yard-receiving frame held in the shell's slot "FKestrowFrame". Each answer
 * looks the frame up when it runs and does nothing if none is found.
 */
#include "ReceivingModule.h"

#include "app/KestrowClient.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"

namespace {

// Null when there is no shell, the slot is empty, or its widget does not implement
// IReceivingFrame.
IReceivingFrame *ReceivingFrame()
{
  IShell *shell = Shell();
  TFrameInfoBase *frame = shell ? shell->FrameSlot(QStringLiteral("FKestrowFrame")) : nullptr;
  return frame ? dynamic_cast<IReceivingFrame *>(frame->FrameWidget()) : nullptr;
}

void StoreSeverity(int severity)
{
  if (IReceivingFrame *receiving = ReceivingFrame())
    receiving->StoreSeverity(severity);
}

} // namespace

void RegisterReceivingModule()
{
  TShellModule module;
  module.Name = QStringLiteral("receiving");
  module.Answers[msgSendAttachments] = [](int r, const QVariant &) {
    IReceivingFrame *receiving = ReceivingFrame();
    if (!receiving || r != mrYes)
      return;
    // The type is cleared before the upload; the result message then sets its own: msgNone on
    // failure, msgScanReset on success.
    if (auto *form = dynamic_cast<TfrmKestrowClient *>(Shell()))
      form->SetMsgType(msgNone);
    const QString error = receiving->SendAttachments();
    if (!error.isEmpty())
      Shell()->ShowMessageDlg(error, dtOK, msgNone);
    else
      Shell()->ShowMessageDlg(QStringLiteral("Pictures were Sent Successfully!"), dtOK, msgScanReset);
  };
  module.Answers[msgScanReset] = [](int r, const QVariant &) {
    if (IReceivingFrame *receiving = ReceivingFrame()) {
      // OK resets the scan, Yes only turns the mobile labels off, and any other answer does
      // nothing.
      if (r == mrOk)
        receiving->btnScanResetClick();
      else if (r == mrYes)
        receiving->SetMobileLabels(false);
    }
  };
  module.Answers[msgSiteHazard] = [](int r, const QVariant &) {
    if (IReceivingFrame *receiving = ReceivingFrame()) {
      receiving->SetSiteHazardConfirmed(r == mrYes);
      if (receiving->SiteHazardConfirmed()) {
        // A failed inspection asks for a severity, answered as msgInspectionSeverity; a passed one
        // stores 0.
        if (receiving->InspectionFailed())
          Shell()->ShowMessageDlg(QStringLiteral("Please Enter Severity of Inspection Failure"), dtSeverity,
                                  msgInspectionSeverity);
        else
          StoreSeverity(0);
      }
    }
  };
  module.Answers[msgInspectionStatus] = [](int r, const QVariant &) {
    // An srMed answer is ignored; any other records passed only on Yes, then asks the send
    // question.
    if (IReceivingFrame *receiving = ReceivingFrame(); receiving && r != srMed) {
      receiving->SetInspectionStatus(r == mrYes);
      if (auto *form = dynamic_cast<TfrmKestrowClient *>(Shell()))
        form->DoAttachments();
    }
  };
  module.Answers[msgInspectionSeverity] = [](int r, const QVariant &) { StoreSeverity(r); };
  TShellModules::Register(std::move(module));
}
