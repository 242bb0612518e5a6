#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The overlay dialog: dims the screen and shows a caption, a message and the buttons of one dialog
// type. Its buttons never take the keyboard focus, so a scanner's Enter cannot answer a question and
// the scanner's keystrokes keep reaching the control that has the focus.
class TWaitFrame : public QWidget {
  Q_OBJECT
public:
  explicit TWaitFrame(QWidget *parent = nullptr);

  QWidget *BackgroundRectangle = nullptr;
  QWidget *Rectangle2 = nullptr;
  QWidget *Panel1 = nullptr;
  QWidget *Rectangle1 = nullptr;
  QLabel *lbDialogType = nullptr;
  QLabel *MessageLabel = nullptr;
  QLabel *lbRefused = nullptr; // why keys typed while the dialog shows were not taken; hidden until then
  QWidget *PnlConfirm = nullptr;
  QPushButton *btnYes = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnNo = nullptr;
  QProgressBar *ProgressBar1 = nullptr;
  QWidget *PnlSeverity = nullptr;
  QPushButton *btnSeverityHigh = nullptr;
  QPushButton *btnSeverityMed = nullptr;
  QPushButton *btnSeverityLow = nullptr;
  QProgressBar *ProgressBar2 = nullptr;

  QString MessageText() const;
  void SetMessageText(const QString &text);
  void SetRefusalText(const QString &text);
  // Called after a button press.
  std::function<void()> OnClick;
  int ButtonPressed() const { return FButtonPressed; }
  void SetButtonPressed(int value) { FButtonPressed = value; }
  // Shows the severity buttons instead of the confirmation buttons.
  void SetSeverity(bool value);
  bool Severity() const { return FSeverity; }
  // From another thread with async true, the caller waits until the main thread has set the text.
  void UpdateMessageText(const QString &text, bool async);

  void btnOKClick(QPushButton *sender);

private:
  void FitToText(QLabel *label);
  QPushButton *NewButton(QWidget *parent, const QString &name, const QString &text, int tag);

  int FButtonPressed = 0;
  bool FSeverity = false;
  QString FMessageText; // as given; the label may show it with break points in a word too wide
};
