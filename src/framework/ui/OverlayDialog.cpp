#include "OverlayDialog.h"

#include "framework/ui/Shell.h"

bool IsWorkingDialog(int dialogType)
{
  return dialogType != dtYesNo && dialogType != dtOK && dialogType != dtSeverity;
}

QString DialogCaption(int dialogType)
{
  switch (dialogType) {
  case dtYesNo:
    return QStringLiteral("Confirmation");
  case dtOK:
    return QStringLiteral("Information");
  case dtSeverity:
    return QStringLiteral("Severity");
  default:
    return QStringLiteral("Working...");
  }
}

TOverlayDialog::TOverlayDialog(std::function<IOverlayView *()> makeView, QObject *parent)
    : QObject(parent), FMakeView(std::move(makeView))
{
}

void TOverlayDialog::Show(const QString &sMessage, int dialogType, int msgType, const QVariant &target)
{
  const TPendingMessage message{sMessage, dialogType, msgType, target};
  if (IsOpen() && (FQuestionPending || !FQueue.isEmpty())) {
    FQueue.append(message);
    return;
  }
  Open(message);
}

void TOverlayDialog::Open(const TPendingMessage &message)
{
  if (!FView)
    FView = FMakeView();
  FQuestionPending = message.DialogType == dtYesNo || message.DialogType == dtSeverity;
  FView->Open(message.Message, message.DialogType,
              [this, msgType = message.MsgType, target = message.Target](int result) {
                Answer(result, msgType, target);
              });
}

void TOverlayDialog::Answer(int result, int msgType, QVariant target)
{
  FQuestionPending = false;
  FView->Close([this, result, msgType, target] {
    FMsgType = msgType;
    FMsgTarget = target;
    Guarded([&] { SetMsgResult(result); });
  });
  ShowNext();
  if (OnClosed)
    OnClosed();
}

void TOverlayDialog::ShowNext()
{
  // A message the answer itself opened comes first; the queue follows once the dialog is free.
  if (!FQueue.isEmpty() && !IsOpen())
    Open(FQueue.takeFirst());
}

void TOverlayDialog::HideWorking()
{
  if (!FView)
    return;
  if (FQuestionPending) {
    // The question stays; a "Working..." queued behind it is dropped, or it would open after the
    // answer with no button and no one left to hide it.
    for (qsizetype i = FQueue.size() - 1; i >= 0; --i) {
      if (IsWorkingDialog(FQueue[i].DialogType)) {
        FQueue.removeAt(i);
        break;
      }
    }
    return;
  }
  FView->Close();
  ShowNext();
  if (OnClosed)
    OnClosed();
}

void TOverlayDialog::UpdateText(const QString &text)
{
  if (IsOpen() && !FQuestionPending)
    FView->SetText(text);
}

void TOverlayDialog::SetProgress(int value, int max)
{
  if (FView)
    FView->SetProgress(value, max, max > 0 && !FQuestionPending);
}

void TOverlayDialog::SetOwnAnswer(int msgType, std::function<void(int)> answer)
{
  FOwnAnswers[msgType] = std::move(answer);
}

void TOverlayDialog::SetMsgResult(int value)
{
  FMsgResult = value;
  if (auto own = FOwnAnswers.find(FMsgType); own != FOwnAnswers.end()) {
    own->second(value);
    return;
  }
  if (const auto *answer = TShellModules::Answer(FMsgType))
    (*answer)(value, FMsgTarget);
}
