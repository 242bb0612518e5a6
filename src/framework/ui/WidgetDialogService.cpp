/*
 * Shows message boxes and input forms as non-blocking dialogs parented to the active window, and
 * reports the answer to a close handler as one of the framework's modal results. Each dialog is
 * set to delete itself on close, and its handler runs from the finished signal. The button table
 * maps framework buttons to Qt's standard buttons on the way in and to results on the way out.
 */
#include "WidgetDialogService.h"

#include "Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Falls back to the first visible top-level window when none is active; null leaves the dialog
// without a parent.
QWidget *DialogParent()
{
  if (QWidget *w = QApplication::activeWindow())
    return w;
  const auto tops = QApplication::topLevelWidgets();
  for (QWidget *w : tops)
    if (w->isVisible() && w->isWindow())
      return w;
  return nullptr;
}

struct TButtonMap {
  TMsgDlgBtn Btn;
  QMessageBox::StandardButton Standard;
  int Result;
};
// A requested button that is in none of these rows has no Qt counterpart and is dropped.
constexpr TButtonMap ButtonMap[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

} // namespace

void TWidgetDialogService::MessageDialog(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                                         TMsgDlgBtn defaultButton, TDialogCloseProc onClose)
{
  auto *box = new QMessageBox(DialogParent());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  box->setText(message);
  switch (type) {
  case TMsgDlgType::mtWarning:
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Warning"));
    break;
  case TMsgDlgType::mtError:
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(QStringLiteral("Error"));
    break;
  case TMsgDlgType::mtConfirmation:
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QStringLiteral("Confirm"));
    break;
  case TMsgDlgType::mtInformation:
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Information"));
    break;
  case TMsgDlgType::mtCustom:
    box->setWindowTitle(QApplication::applicationDisplayName());
    break;
  }
  QMessageBox::StandardButtons standard;
  for (const TButtonMap &m : ButtonMap)
    if (buttons & m.Btn)
      standard |= m.Standard;
  // When none of the known buttons was asked for, an OK button is added so that the box can still
  // be answered.
  if (!standard)
    standard = QMessageBox::Ok;
  box->setStandardButtons(standard);
  for (QAbstractButton *button : box->buttons())
    button->setMinimumSize(2 * Theme::TouchSize, Theme::TouchSize); // Qt's own are 80 x 24
  // The default is set only when that button is actually on the box; otherwise none is set here.
  for (const TButtonMap &m : ButtonMap)
    if (m.Btn == defaultButton && (standard & m.Standard))
      box->setDefaultButton(m.Standard);
  QObject::connect(box, &QMessageBox::finished, box, [box, onClose = std::move(onClose)](int) {
    // A pressed button that is not in the table, or no standard button at all, leaves the result
    // at mrCancel.
    int result = mrCancel;
    const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
    for (const TButtonMap &m : ButtonMap)
      if (m.Standard == pressed)
        result = m.Result;
    if (onClose)
      onClose(result);
  });
  box->open();
}

void TWidgetDialogService::InputQuery(const QString &caption, const QStringList &prompts,
                                      const QStringList &defaults, TInputCloseProc onClose)
{
  QWidget *parent = DialogParent();
  auto *dialog = new QDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(caption);
  // A phone's input query shows its caption inside: a window without a frame (no window manager, a
  // full-screen window) has no title bar to show it.
  dialog->setFont(Theme::SansFont());
  // Framed, so that it stands out from the screen below where no window manager draws a border.
  auto *frame = new QFrame(dialog);
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  frame->setLineWidth(2);
  auto *outer = new QVBoxLayout(dialog);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  auto *form = new QFormLayout(frame);
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  auto *title = new QLabel(caption, dialog);
  title->setTextFormat(Qt::PlainText);
  Theme::SetFontPixels(title, Theme::TextPixels + 2, true);
  form->addRow(title);
  QList<QLineEdit *> edits;
  for (int i = 0; i < prompts.size(); ++i) {
    // value(i) gives an empty string past the end, so fewer defaults than prompts is allowed.
    auto *edit = new QLineEdit(defaults.value(i), dialog);
    auto *label = new QLabel(prompts[i], dialog);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(edit);
    form->addRow(label, edit);
    edits << edit;
  }
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  form->addRow(buttons);
  Theme::MakeTouchFriendly(dialog);
  // As wide as a phone's query, never wider than the window it belongs to.
  const int room = parent ? parent->width() - 16 : 480;
  dialog->setMinimumWidth(std::min(320, room));
  dialog->setMaximumWidth(std::max(room, dialog->minimumWidth()));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // The values are collected on either outcome, in prompt order; Cancel still hands them over,
  // with mrCancel.
  QObject::connect(dialog, &QDialog::finished, dialog, [edits, onClose = std::move(onClose)](int code) {
    QStringList values;
    for (QLineEdit *edit : edits)
      values << edit->text();
    if (onClose)
      onClose(code == QDialog::Accepted ? mrOk : mrCancel, values);
  });
  dialog->open();
}
