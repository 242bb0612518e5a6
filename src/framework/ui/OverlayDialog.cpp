#include "OverlayDialog.h"

#include "framework/Dialogs.h"
#include "framework/ui/Shell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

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
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);
}

void TOverlayDialog::Show(const QString &sMessage, int dialogType, int msgType, const QVariant &target)
{
  const TPendingMessage message{sMessage, dialogType, msgType, target};
  if (IsOpen() && (FQuestionPending || FFailureShown || !FQueue.isEmpty())) {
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
  FFailureShown = message.MsgType == msgSendFailure;
  FDialogType = message.DialogType;
  FTyped.clear();
  FView->Open(message.Message, message.DialogType, DefaultAnswer(message.DialogType),
              [this, msgType = message.MsgType, target = message.Target](int result) {
                Answer(result, msgType, target);
              });
}

void TOverlayDialog::Answer(int result, int msgType, QVariant target)
{
  FQuestionPending = false;
  FFailureShown = false;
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
  if (FQuestionPending || FFailureShown) {
    // The question or the failure stays; a "Working..." queued behind it is dropped, or it would open
    // after the answer with no button and no one left to hide it.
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
  if (IsOpen() && !FQuestionPending && !FFailureShown)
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

int TOverlayDialog::DefaultAnswer(int dialogType)
{
  // A question's default changes nothing: a stray Enter neither deletes nor logs out.
  switch (dialogType) {
  case dtOK:
    return mrOk;
  case dtYesNo:
    return mrNo;
  default:
    return mrNone;
  }
}

bool TOverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return false;
  auto *widget = qobject_cast<QWidget *>(watched);
  if (!widget || !FView)
    return false;
  const auto *key = static_cast<QKeyEvent *>(event);
  if (type == QEvent::KeyRelease && FSwallowRelease != 0 && key->key() == FSwallowRelease) {
    FSwallowRelease = 0;
    return true;
  }
  QWidget *overlay = FView->Widget();
  // Keys for another window (a platform message box) or for the dialog itself are theirs.
  if (!IsOpen() || !overlay || widget->window() != overlay->window() || widget == overlay ||
      overlay->isAncestorOf(widget))
    return false;
  if (type == QEvent::ShortcutOverride) {
    event->accept(); // no shortcut fires; the key comes as a key press, which stops here
    return true;
  }
  // A key with Ctrl, Alt or Meta is a command, not typing.
  if (type == QEvent::KeyPress &&
      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    KeyTyped(key->key(), key->text());
  return true;
}

void TOverlayDialog::KeyTyped(int key, const QString &text)
{
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    const QString line = std::exchange(FTyped, QString());
    FSwallowRelease = key;
    if (!line.isEmpty())
      LineTyped(line);
    else if (const int answer = DefaultAnswer(FDialogType); answer != mrNone)
      FView->Press(answer);
    return;
  }
  if (key == Qt::Key_Backspace)
    FTyped.chop(1);
  else if (!text.isEmpty() && text.at(0).isPrint())
    FTyped += text;
}

void TOverlayDialog::LineTyped(const QString &line)
{
  bool scan = false;
  for (const TShellModule &module : TShellModules::All())
    scan = scan || (module.IsScan && module.IsScan(line));
  if (scan && FDialogType == dtOK && !FFailureShown) {
    FView->Press(mrOk);
    // The answer may have opened the next message; the scan meets it as it met this one.
    if (IsOpen())
      LineTyped(line);
    else
      Retype(line);
    return;
  }
  QString wait;
  if (FDialogType == dtOK)
    wait = QStringLiteral("press OK first.");
  else if (FQuestionPending)
    wait = QStringLiteral("answer the question first.");
  else
    wait = QStringLiteral("wait until the work is done.");
  FView->ShowRefusal((scan ? QStringLiteral("Scan not taken: ") : QStringLiteral("Typing not taken: ")) +
                     wait);
  QApplication::beep();
}

void TOverlayDialog::Retype(const QString &line)
{
  QWidget *target = QApplication::focusWidget();
  if (!target)
    return;
  // The release of the Enter that closed the dialog is still to come; this line's own passes.
  const int swallow = std::exchange(FSwallowRelease, 0);
  auto type = [target](int key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
  };
  for (const QChar c : line)
    type(c.toUpper().unicode(), QString(c));
  type(Qt::Key_Return, QStringLiteral("\r"));
  FSwallowRelease = swallow;
}
