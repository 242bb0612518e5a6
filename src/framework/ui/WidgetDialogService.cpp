#include "WidgetDialogService.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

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
  if (!standard)
    standard = QMessageBox::Ok;
  box->setStandardButtons(standard);
  for (const TButtonMap &m : ButtonMap)
    if (m.Btn == defaultButton && (standard & m.Standard))
      box->setDefaultButton(m.Standard);
  QObject::connect(box, &QMessageBox::finished, box, [box, onClose = std::move(onClose)](int) {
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
  auto *dialog = new QDialog(DialogParent());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(caption);
  auto *form = new QFormLayout(dialog);
  QList<QLineEdit *> edits;
  for (int i = 0; i < prompts.size(); ++i) {
    auto *edit = new QLineEdit(defaults.value(i), dialog);
    auto *label = new QLabel(prompts[i], dialog);
    label->setTextFormat(Qt::PlainText);
    form->addRow(label, edit);
    edits << edit;
  }
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(dialog, &QDialog::finished, dialog, [edits, onClose = std::move(onClose)](int code) {
    QStringList values;
    for (QLineEdit *edit : edits)
      values << edit->text();
    if (onClose)
      onClose(code == QDialog::Accepted ? mrOk : mrCancel, values);
  });
  dialog->open();
}
