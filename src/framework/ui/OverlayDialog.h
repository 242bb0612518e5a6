#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

class QWidget;

// The dialog the overlay queue drives: the main form's overlay frame, or a stand-in in tests.
class IOverlayView {
public:
  virtual ~IOverlayView() = default;
  // Shows text with the caption and buttons of dialogType above every screen, the button of
  // defaultResult (mrNone: none) marked as the one Enter presses; a button press calls onAnswer with
  // the button's result.
  virtual void Open(const QString &text, int dialogType, int defaultResult,
                    std::function<void(int)> onAnswer) = 0;
  // Drops the answer procedure, hides the dialog and then runs `then`.
  virtual void Close(std::function<void()> then = {}) = 0;
  virtual bool IsOpen() const = 0;
  virtual void SetText(const QString &text) = 0;
  // The progress bar at value of max; hidden when shown is false.
  virtual void SetProgress(int value, int max, bool shown) = 0;
  // The widget that covers the window while the dialog shows.
  virtual QWidget *Widget() const = 0;
  // Presses the shown button whose result is `result`, as a tap would; nothing when none shows.
  virtual void Press(int result) = 0;
  // Says, under the message, why typed keys were not taken.
  virtual void ShowRefusal(const QString &text) = 0;
};

// The overlay dialog's queue and answer dispatcher. One dialog shows at a time: a message that
// arrives while a question waits for its answer is queued and shown after it. An answer stores the
// message type, the target and the result, and runs the answer registered for the type: the shell's
// own first, then the modules' (TShellModules).
//
// While a dialog shows, no key reaches the screens behind it. Enter alone presses the dialog's
// default button (OK; No for a question). A line typed before Enter that a module takes as a scan
// (the badge scanner) closes an information and then goes on to the screen as if typed there; while
// a question, a severity, a "Working..." or a send's failure (msgSendFailure) shows, it is refused
// visibly and the dialog stays, and so is any other typed line. A send's failure stays until tapped,
// as a question does: a message that arrives meanwhile waits behind it.
class TOverlayDialog : public QObject {
  Q_OBJECT
public:
  // makeView makes the dialog the first time one is shown.
  explicit TOverlayDialog(std::function<IOverlayView *()> makeView, QObject *parent = nullptr);

  // Shows sMessage as dialogType (TDialogType); the answer goes to msgType's answer with target.
  void Show(const QString &sMessage, int dialogType, int msgType, const QVariant &target = {});
  // Hides a "Working..." dialog; a question that waits stays, and a "Working..." queued behind it is
  // dropped.
  void HideWorking();
  // While a "Working..." dialog shows: its text and its progress bar (hidden when max is 0).
  void UpdateText(const QString &text);
  void SetProgress(int value, int max);

  bool IsOpen() const { return FView && FView->IsOpen(); }
  bool QuestionPending() const { return FQuestionPending; }
  bool FailureShown() const { return IsOpen() && FFailureShown; }

  int MsgType() const { return FMsgType; }
  void SetMsgType(int value) { FMsgType = value; }
  QVariant MsgTarget() const { return FMsgTarget; }
  int MsgResult() const { return FMsgResult; }
  // Stores the answer and acts on it by MsgType: the dispatcher.
  void SetMsgResult(int value);

  // An answer of the shell itself, looked up before the modules'.
  void SetOwnAnswer(int msgType, std::function<void(int)> answer);
  // Runs whenever a message closes (answered or hidden).
  std::function<void()> OnClosed;

  // The button Enter presses on a dialog type: OK, No for a question, none for the others.
  static int DefaultAnswer(int dialogType);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct TPendingMessage {
    QString Message;
    int DialogType = 0;
    int MsgType = 0;
    QVariant Target;
  };

  void Open(const TPendingMessage &message);
  // The target is a copy: the view's answer procedure that holds it is dropped while answering.
  void Answer(int result, int msgType, QVariant target);
  void ShowNext();
  void KeyTyped(int key, const QString &text);
  void LineTyped(const QString &line);
  // The line and Enter, typed at the control that has the focus now that no dialog covers it.
  void Retype(const QString &line);

  std::function<IOverlayView *()> FMakeView;
  IOverlayView *FView = nullptr;
  int FMsgType = 0;
  int FMsgResult = 0;
  QVariant FMsgTarget;
  bool FQuestionPending = false;
  bool FFailureShown = false; // the open message is a send's failure
  int FDialogType = 0;
  QString FTyped;          // the keys typed since the dialog opened or since the last Enter
  int FSwallowRelease = 0; // the key whose press answered the dialog: its release is not passed on
  QList<TPendingMessage> FQueue;
  std::map<int, std::function<void(int)>> FOwnAnswers;
};

// The dialog types without buttons, which their caller hides.
bool IsWorkingDialog(int dialogType);
// The caption of a dialog type.
QString DialogCaption(int dialogType);
