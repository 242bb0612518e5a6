/*
 * Builds the server configuration screen and decides when Save and Cancel are enabled. Typing in
 * host or port runs SetConfigurationBtns. It disables both buttons while the fields equal the
 * stored host and port and that host is known to answer. A click on any other control, or a
 * refresh change, enables them without comparing. Save validates through VerifyMandatoryDetail and
 * fires ConfigSaveAction by name; Cancel, the back button and Log Out also only fire shell
 * actions, so the screen writes nothing itself. Candidate turns the controls into the values a
 * save would store.
 */
#include "Frames.Config.h"

#include "common/Global.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "session/ConfigIni.h"
#include "session/Session.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {
// The port as a whole number from 1 to 65535, or nothing.
std::optional<qint32> PortOf(const QString &text)
{
  bool ok = false;
  // toInt fails on letters, on values beyond int range and on a blank, and each gives nothing.
  const qint32 port = text.trimmed().toInt(&ok);
  // 0, 65536 and "8080a" are all refused.
  if (!ok || port < ConfigIni::PortMin || port > ConfigIni::PortMax)
    return std::nullopt;
  return port;
}

QLabel *NewLabel(const QString &text, QWidget *parent)
{
  auto *label = new QLabel(text, parent);
  // Plain text, so markup in a label's text (a host failure message, say) is shown as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}
} // namespace

TConfigFrame::TConfigFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ConfigFrame"));
  setAutoFillBackground(true);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  ToolBar2 = new QWidget(this);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->setFixedHeight(44);
  auto *bar = new QHBoxLayout(ToolBar2);
  bar->setContentsMargins(4, 0, 4, 0);
  btnTabConfigurationPrev = new QToolButton(ToolBar2);
  btnTabConfigurationPrev->setObjectName(QStringLiteral("btnTabConfigurationPrev"));
  Theme::MakeBackButton(btnTabConfigurationPrev, QStringLiteral("Cancel"));
  lbMessageConfig = NewLabel(QStringLiteral("Server Configuration"), ToolBar2);
  lbMessageConfig->setObjectName(QStringLiteral("lbMessageConfig"));
  lbMessageConfig->setAlignment(Qt::AlignCenter);
  bar->addWidget(btnTabConfigurationPrev);
  bar->addWidget(lbMessageConfig, 1);
  outer->addWidget(ToolBar2);

  // Hidden and empty at first; ShowHostFailure fills and shows it.
  lbHostFailure = NewLabel(QString(), this);
  lbHostFailure->setObjectName(QStringLiteral("lbHostFailure"));
  lbHostFailure->setWordWrap(true);
  lbHostFailure->setAlignment(Qt::AlignCenter);
  lbHostFailure->setContentsMargins(8, 8, 8, 8);
  lbHostFailure->setStyleSheet(QStringLiteral("#lbHostFailure { color: #B00020; font-weight: bold; }"));
  lbHostFailure->hide();
  outer->addWidget(lbHostFailure);

  auto *body = new QWidget(this);
  auto *form = new QFormLayout(body);
  outer->addWidget(body, 1);

  edIPAddress = new QLineEdit(body);
  edIPAddress->setObjectName(QStringLiteral("edIPAddress"));
  edIPAddress->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  form->addRow(NewLabel(QStringLiteral("Host IP:"), body), edIPAddress);

  edPortNumber = new QLineEdit(body);
  edPortNumber->setObjectName(QStringLiteral("edPortNumber"));
  edPortNumber->setInputMethodHints(Qt::ImhDigitsOnly);
  form->addRow(NewLabel(QStringLiteral("Port#:"), body), edPortNumber);

  Company = new QButtonGroup(this);
  Company->setObjectName(QStringLiteral("Company"));
  rbCorveth = NewRadio(QStringLiteral("rbCorveth"), QStringLiteral("Corveth"), Company);
  rbDunmere = NewRadio(QStringLiteral("rbDunmere"), QStringLiteral("Dunmere"), Company);
  auto *companyRow = new QHBoxLayout;
  companyRow->addWidget(rbCorveth);
  companyRow->addWidget(rbDunmere);
  form->addRow(NewLabel(QStringLiteral("Company:"), body), companyRow);

  chkTesting = new QCheckBox(QStringLiteral("Testing"), body);
  chkTesting->setObjectName(QStringLiteral("chkTesting"));
  form->addRow(QString(), chkTesting);

  lbSiteHazard = NewLabel(QStringLiteral("Site Hazards:"), body);
  lbSiteHazard->setObjectName(QStringLiteral("lbSiteHazard"));
  chkSiteHazard = new QCheckBox(body);
  chkSiteHazard->setObjectName(QStringLiteral("chkSiteHazard"));
  chkSiteHazard->setProperty("Tag", 1);
  form->addRow(lbSiteHazard, chkSiteHazard);

  spinRefreshRate = new QSpinBox(body);
  spinRefreshRate->setObjectName(QStringLiteral("spinRefreshRate"));
  // Matches the range ConfigIni::Read accepts, so any value the spin box holds survives a save and
  // reload.
  spinRefreshRate->setRange(0, ConfigIni::RefreshRateMax);
  auto *refreshRow = new QHBoxLayout;
  refreshRow->addWidget(spinRefreshRate);
  refreshRow->addWidget(NewLabel(QStringLiteral("Minutes"), body));
  form->addRow(NewLabel(QStringLiteral("Refresh:"), body), refreshRow);

  Filter = new QButtonGroup(this);
  Filter->setObjectName(QStringLiteral("Filter"));
  rbCostCenter = NewRadio(QStringLiteral("rbCostCenter"), QStringLiteral("Cost Center"), Filter);
  rbShift = NewRadio(QStringLiteral("rbShift"), QStringLiteral("Shift"), Filter);
  auto *filterRow = new QHBoxLayout;
  filterRow->addWidget(rbCostCenter);
  filterRow->addWidget(rbShift);
  form->addRow(NewLabel(QStringLiteral("Filter By:"), body), filterRow);

  auto *buttons = new QHBoxLayout;
  btnSave = new QPushButton(QStringLiteral("Save"), body);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), body);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnLogOut = new QPushButton(QStringLiteral("Log Out"), body);
  btnLogOut->setObjectName(QStringLiteral("btnLogOut"));
  // Auto-default is off so Enter in a line edit does not press one of these buttons.
  for (QPushButton *b : {btnSave, btnCancel, btnLogOut}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  form->addRow(buttons);

  connect(edIPAddress, &QLineEdit::textEdited, this, &TConfigFrame::edIPAddressTyping);
  // Port edits share the host handler because both feed the same comparison.
  connect(edPortNumber, &QLineEdit::textEdited, this, &TConfigFrame::edIPAddressTyping);
  // The casts give the initializer list one element type; each of these clicks enables Save
  // unconditionally.
  for (QAbstractButton *b :
       {static_cast<QAbstractButton *>(rbCorveth), static_cast<QAbstractButton *>(rbDunmere),
        static_cast<QAbstractButton *>(chkTesting), static_cast<QAbstractButton *>(rbCostCenter),
        static_cast<QAbstractButton *>(rbShift)})
    connect(b, &QAbstractButton::clicked, this, &TConfigFrame::chkTestingClick);
  connect(spinRefreshRate, &QSpinBox::valueChanged, this, &TConfigFrame::chkTestingClick);
  connect(btnSave, &QPushButton::clicked, this, &TConfigFrame::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &TConfigFrame::btnCancelClick);
  // The toolbar's back button acts as a second Cancel.
  connect(btnTabConfigurationPrev, &QToolButton::clicked, this, &TConfigFrame::btnCancelClick);
  connect(btnLogOut, &QPushButton::clicked, this, &TConfigFrame::btnLogOutClick);
  Theme::MakeTouchFriendly(this);
}

QRadioButton *TConfigFrame::NewRadio(const QString &name, const QString &text, QButtonGroup *group)
{
  auto *radio = new QRadioButton(text, this);
  radio->setObjectName(name);
  group->addButton(radio);
  return radio;
}

void TConfigFrame::SetConfigurationBtns()
{
  const QString host = edIPAddress->text();
  const QString port = edPortNumber->text();
  // A port that is no number is simply not the stored one.
  bool ok = false;
  // A port such as "abc" leaves ok false, so the settings count as changed.
  const qint32 portValue = port.trimmed().toInt(&ok);
  // Unchanged settings are worth saving again while the stored host does not answer: the save probes
  // it anew.
  const QFuture<bool> &probe = Global::HostFuture;
  // The host counts as answering when the session says so or the last probe in Global::HostFuture
  // finished with true; an unfinished or unstarted probe counts as no answer.
  const bool connected =
      Session().HostConnected() || (probe.isValid() && probe.isFinished() && probe.result());
  const bool unchanged = !host.isEmpty() && !port.isEmpty() && host == Global::IPAddress && ok &&
                         portValue == Global::PortNumber && connected;
  btnSave->setEnabled(!unchanged);
  // Cancel always follows Save's state.
  btnCancel->setEnabled(btnSave->isEnabled());
  // The site-hazard row is hidden every time this runs, whatever the stored setting.
  lbSiteHazard->setVisible(false);
  chkSiteHazard->setVisible(false);
}

void TConfigFrame::edIPAddressTyping()
{
  SetConfigurationBtns();
}

void TConfigFrame::chkTestingClick()
{
  // No comparison is made: a click that restores the stored value still enables Save.
  btnSave->setEnabled(true);
  btnCancel->setEnabled(btnSave->isEnabled());
}

bool TConfigFrame::VerifyMandatoryDetail()
{
  auto fail = [](const QString &message, QWidget *focus) {
    ShowShellMessage(message);
    focus->setFocus();
    return false;
  };
  // Checks run in order and stop at the first failure, whose field takes the focus.
  if (edIPAddress->text().isEmpty())
    return fail(QStringLiteral("Host IP Address is Required!"), edIPAddress);
  if (edPortNumber->text().isEmpty())
    return fail(QStringLiteral("Host Port# is Required!"), edPortNumber);
  if (!PortOf(edPortNumber->text()))
    return fail(QStringLiteral("Host Port# must be a whole number from 1 to 65535!"), edPortNumber);
  // With no company picked, the focus goes to the first company button.
  if (!rbCorveth->isChecked() && !rbDunmere->isChecked())
    return fail(QStringLiteral("Company is Required!"), rbCorveth);
  return true;
}

TConfigFrame::TCandidate TConfigFrame::Candidate() const
{
  TCandidate c;
  c.Testing = chkTesting->isChecked();
  // The database depends on company and Testing: Corveth with Testing ticked gives
  // Global::CorvethTestDB. With no company checked, Database stays empty.
  if (rbCorveth->isChecked())
    c.Database = c.Testing ? Global::CorvethTestDB : Global::CorvethDB;
  else if (rbDunmere->isChecked())
    c.Database = c.Testing ? Global::DunmereTestDB : Global::DunmereDB;
  c.IPAddress = edIPAddress->text();
  // An invalid port becomes 0, which is why this expects VerifyMandatoryDetail to have passed.
  c.PortNumber = PortOf(edPortNumber->text()).value_or(0);
  c.RefreshRate = spinRefreshRate->value();
  // Shift gives 1; Cost Center, or neither checked, gives 0.
  c.FilterParam = rbShift->isChecked() ? 1 : 0;
  return c;
}

void TConfigFrame::btnSaveClick()
{
  // A failed check has already shown its message and set the focus; no action fires.
  if (!VerifyMandatoryDetail())
    return;
  TriggerShellAction(QStringLiteral("ConfigSaveAction"));
}

void TConfigFrame::btnCancelClick()
{
  TriggerShellAction(QStringLiteral("ConfigCancelAction"));
}

void TConfigFrame::btnLogOutClick()
{
  TriggerShellAction(QStringLiteral("LogoutAction"));
}

void TConfigFrame::ShowHostFailure(const QString &text)
{
  lbHostFailure->setText(text);
  // An empty text hides the label as well as clearing it.
  lbHostFailure->setVisible(!text.isEmpty());
}
