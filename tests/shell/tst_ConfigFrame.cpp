/*
 * Drives the main form's configuration screen through a fixture that writes Config.ini, shows the
 * form and triggers ConfigAction. The tests cover how opening fills the controls from Config.ini,
 * when Save and Cancel are enabled, and the validation messages shown in the wait frame, with
 * focus on the control at fault. They also cover what a successful or failed save does to the
 * Global values, Config.ini, the logo and LoginAction. Each test starts from ResetGlobals() in
 * init(), so Global state left by one test cannot change the next.
 */
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "framework/ui/ImageList.h"
#include "session/Frames.Config.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

// The main form opened on its configuration screen, with Config.ini naming `port` on loopback.
struct TConfigFixture {
  // Declared before Form, so the form is destroyed first and the data folder holding Config.ini
  // outlives it.
  TTestDataDir Dir;
  std::unique_ptr<TfrmKestrowClient> Form;

  // The default extra line names CV_CORVETH, so a fixture built with only a port already has a
  // company selected.
  explicit TConfigFixture(quint16 port, const QByteArray &extra = "Database=CV_CORVETH\n")
  {
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), port, extra));
    Form = std::make_unique<TfrmKestrowClient>();
    Form->show();
    // Triggering ConfigAction after show() opens the configuration screen; the tests trigger it
    // again to reopen the screen, which refills the controls from the stored values.
    Form->ConfigAction->trigger();
  }
  TConfigFrame *Frame() const { return Form->FConfigFrame->Frame(); }
  bool Shown() const { return Form->FConfigFrame->Visible(); }
  QString Message() const
  {
    // Empty when there is no wait frame or it is hidden, so a test can assert that a save raised
    // no message with isEmpty().
    return Form->FWaitFrame && Form->FWaitFrame->Visible() ? Form->FWaitFrame->Frame()->MessageText()
                                                           : QString();
  }
  void CloseMessage() const { QTest::mouseClick(Form->FWaitFrame->Frame()->btnOK, Qt::LeftButton); }
  void Type(QLineEdit *edit, const QString &text) const
  {
    // Select-all then Backspace clears the field through key events, so the edit's change handling
    // runs as it would for a user; typing an empty string leaves the field blank.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  void Save() const { QTest::mouseClick(Frame()->btnSave, Qt::LeftButton); }
};

class TestConfigFrame : public QObject {
  Q_OBJECT
private slots:
  // Global values such as IPAddress, Database and BaseURL are shared across tests; resetting them
  // first keeps each test's results independent.
  void init() { ResetGlobals(); }

  void openingFillsTheControls()
  {
    // Nothing listens on this port, so the form is not connected and not logged in, and the screen
    // hides Log Out.
    const quint16 port = ClosedLoopbackPort();
    TConfigFixture f(port,
                     "Database=WCMWHCQ_EANU\nTesting=1\nFilterParam=1\nRefreshRate=12\nSiteHazardInfo=1\n");
    TConfigFrame *c = f.Frame();
    QVERIFY(f.Shown());
    QCOMPARE(c->edIPAddress->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(c->edPortNumber->text(), QString::number(port));
    QVERIFY(!c->rbCorveth->isChecked());
    QVERIFY(c->rbDunmere->isChecked());
    QVERIFY(c->chkTesting->isChecked());
    QVERIFY(c->rbShift->isChecked());
    QCOMPARE(c->spinRefreshRate->value(), 12);
    QCOMPARE(c->spinRefreshRate->maximum(), 1440);
    QVERIFY(!c->btnLogOut->isVisible()); // not logged in
    QVERIFY(!c->chkSiteHazard->isVisible());
    QVERIFY(!c->lbSiteHazard->isVisible());
    QCOMPARE(c->lbMessageConfig->text(), QStringLiteral("Server Configuration"));

    // Log Out follows the logged-in state, and the screen shows it once it is reopened.
    f.Form->SetLoggedIn(true);
    f.Form->ConfigAction->trigger();
    QVERIFY(c->btnLogOut->isVisible());
  }

  // Not connected, saving the same host and port again is the way to try it again: Save stays enabled.
  void saveEnabledWhileNotConnected()
  {
    TConfigFixture f(ClosedLoopbackPort());
    TConfigFrame *c = f.Frame();
    QVERIFY(!f.Form->HostConnected());
    QVERIFY(c->btnSave->isEnabled() && c->btnCancel->isEnabled());
    const QString port = c->edPortNumber->text();
    // Typing away from the stored port and back is the edit that disables Save when a host is
    // listening (see buttonStates); with no connection, Save stays enabled after it.
    f.Type(c->edPortNumber, QStringLiteral("1"));
    f.Type(c->edPortNumber, port);
    QVERIFY(c->btnSave->isEnabled());
  }

  void unknownValuesCheckNothing()
  {
    // Database and FilterParam values that match no radio button leave both groups unchecked;
    // neither group picks a default.
    TConfigFixture f(ClosedLoopbackPort(), "Database=ELSEWHERE\nFilterParam=2\n");
    TConfigFrame *c = f.Frame();
    QVERIFY(!c->rbCorveth->isChecked() && !c->rbDunmere->isChecked());
    QVERIFY(!c->rbCostCenter->isChecked() && !c->rbShift->isChecked());
  }

  void buttonStates()
  {
    // A listening loopback host makes the form connected, so Save and Cancel start disabled until
    // a control differs from the stored values.
    TLoopbackHost host;
    TConfigFixture f(host.Port());
    TConfigFrame *c = f.Frame();
    QVERIFY(!c->btnSave->isEnabled());
    QVERIFY(!c->btnCancel->isEnabled());

    c->chkTesting->click();
    QVERIFY(c->btnSave->isEnabled() && c->btnCancel->isEnabled());

    f.Form->ConfigAction->trigger(); // reopening refills and forgets the change
    QVERIFY(!c->chkTesting->isChecked());
    QVERIFY(!c->btnSave->isEnabled());

    const QString port = c->edPortNumber->text();
    // A non-numeric port only enables Save; whether the port is a number is checked when Save is
    // pressed (see the validation rows).
    f.Type(c->edPortNumber, QStringLiteral("12ab")); // never raises while typing
    QVERIFY(c->btnSave->isEnabled());
    f.Type(c->edPortNumber, port);
    QVERIFY(!c->btnSave->isEnabled());
    f.Type(c->edIPAddress, QStringLiteral("127.0.0.2"));
    QVERIFY(c->btnSave->isEnabled() && c->btnCancel->isEnabled());
    // An empty host also counts as a change; the check that a host is required waits for Save.
    f.Type(c->edIPAddress, QString());
    QVERIFY(c->btnSave->isEnabled());

    f.Form->ConfigAction->trigger();
    c->spinRefreshRate->stepUp();
    QVERIFY(c->btnSave->isEnabled());
    f.Form->ConfigAction->trigger();
    c->rbShift->click();
    QVERIFY(c->btnSave->isEnabled());

    // The back button closes the screen even while Save is disabled.
    f.Form->ConfigAction->trigger();
    // Back leaves the screen without saving, whatever the state of Save.
    QTest::mouseClick(c->btnTabConfigurationPrev, Qt::LeftButton);
    QVERIFY(!f.Shown());
  }

  // Each row gives the host and port typed, the Database line in Config.ini, the expected message
  // and the object name of the control that should get focus. The host is checked before the port
  // and the port before the company, so the last row, with everything wrong, reports only the
  // missing host.
  void validation_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no host") << ""
                             << "8080"
                             << "CV_CORVETH"
                             << "Host IP Address is Required!"
                             << "edIPAddress";
    QTest::newRow("no port") << "h"
                             << ""
                             << "CV_CORVETH"
                             << "Host Port# is Required!"
                             << "edPortNumber";
    QTest::newRow("port text") << "h"
                               << "80x"
                               << "CV_CORVETH"
                               << "Host Port# must be a whole number from 1 to 65535!"
                               << "edPortNumber";
    QTest::newRow("port blanks") << "h"
                                 << "  "
                                 << "CV_CORVETH"
                                 << "Host Port# must be a whole number from 1 to 65535!"
                                 << "edPortNumber";
    // Ports 0 and 65536 are the values just outside the accepted range of 1 to 65535.
    QTest::newRow("port 0") << "h"
                            << "0"
                            << "CV_CORVETH"
                            << "Host Port# must be a whole number from 1 to 65535!"
                            << "edPortNumber";
    QTest::newRow("port 65536") << "h"
                                << "65536"
                                << "CV_CORVETH"
                                << "Host Port# must be a whole number from 1 to 65535!"
                                << "edPortNumber";
    // OTHER matches neither company radio button, so the company check fails and focus goes to
    // rbCorveth.
    QTest::newRow("no company") << "h"
                                << "8080"
                                << "OTHER"
                                << "Company is Required!"
                                << "rbCorveth";
    QTest::newRow("host and port missing") << ""
                                           << ""
                                           << "OTHER"
                                           << "Host IP Address is Required!"
                                           << "edIPAddress";
  }
  void validation()
  {
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, database);
    TConfigFixture f(ClosedLoopbackPort(), "Database=" + database.toUtf8() + "\n");
    // Waits for the window to be active so that the focus check below has a focused widget to
    // read.
    QVERIFY(QTest::qWaitForWindowActive(f.Form.get()));
    const QByteArray before = ReadConfigIni();
    f.Type(f.Frame()->edIPAddress, host);
    f.Type(f.Frame()->edPortNumber, port);
    // The spy shows that a failed validation never triggers ConfigSaveAction.
    QSignalSpy save(f.Form->ConfigSaveAction, &QAction::triggered);
    f.Save();
    QTEST(f.Message(), "message");
    QCOMPARE(f.Form->FWaitFrame->Frame()->lbDialogType->text(), QStringLiteral("Information"));
    QTEST(QApplication::focusWidget()->objectName(), "focus");
    QCOMPARE(save.count(), 0);
    // The Global values and Config.ini stay as they were loaded: a failed validation writes
    // nothing.
    QCOMPARE(Global::IPAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(Global::Database, database);
    QCOMPARE(ReadConfigIni(), before);
    f.CloseMessage();
    QVERIFY(f.Shown());
  }

  // Rows pair the company radio and the Testing checkbox with the database a save should store and
  // the logo image index it should show. Live Corveth gives CV_CORVETH and 1, live Dunmere gives
  // CV_DUNMERE and 9, and either company in testing gives its own test database and 14.
  void saveMatrix_data()
  {
    QTest::addColumn<bool>("dunmere");
    QTest::addColumn<bool>("testing");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("logo");
    QTest::newRow("Corveth live") << false << false << "CV_CORVETH" << 1;
    QTest::newRow("Corveth test") << false << true << "LKYTAHO_FHCATXG" << 14;
    QTest::newRow("Dunmere live") << true << false << "CV_DUNMERE" << 9;
    QTest::newRow("Dunmere test") << true << true << "WCMWHCQ_EANU" << 14;
  }
  void saveMatrix()
  {
    QFETCH(bool, dunmere);
    QFETCH(bool, testing);
    QFETCH(QString, database);
    // Two listening hosts: the form starts connected to the old one, and the save has to connect
    // to the new port.
    TLoopbackHost oldHost;
    TLoopbackHost newHost;
    // ELSEWHERE and FilterParam=2 leave every radio unchecked, and the [Databases] section has to
    // come through the save unchanged.
    TConfigFixture f(
        oldHost.Port(),
        "Database=ELSEWHERE\nFilterParam=2\nSiteHazardInfo=1\n[Databases]\nCorveth=CV_CORVETH\n");
    TConfigFrame *c = f.Frame();
    QSignalSpy login(f.Form->LoginAction, &QAction::triggered);
    const QString baseBefore = Global::BaseURL;
    (dunmere ? c->rbDunmere : c->rbCorveth)->click();
    if (testing)
      c->chkTesting->click();
    f.Type(c->edPortNumber, QString::number(newHost.Port()));
    c->spinRefreshRate->setValue(20);
    f.Save();

    QVERIFY(f.Message().isEmpty());
    QVERIFY(!f.Shown());
    QCOMPARE(login.count(), 1);
    QVERIFY(f.Form->HostConnected());
    QCOMPARE(Global::Database, database);
    QCOMPARE(Global::Testing, testing);
    QCOMPARE(Global::PortNumber, qint32(newHost.Port()));
    QCOMPARE(Global::BaseURL, QStringLiteral("http://127.0.0.1:%1").arg(newHost.Port()));
    QVERIFY(Global::BaseURL != baseBefore);
    QCOMPARE(f.Form->RefreshRate(), 20);
    QCOMPARE(f.Form->FilterParam(), 0); // neither radio was checked: cost centre
    QTEST(f.Form->btnLogo->ImageIndex(), "logo");

    // ConfigIni::Read({}) reads the file again, so these checks prove the values were written to
    // disk and are not only held in Global.
    const ConfigIni::TConfigValues saved = ConfigIni::Read({});
    QCOMPARE(saved.Database, database);
    QCOMPARE(saved.Testing, testing);
    QCOMPARE(saved.PortNumber, qint32(newHost.Port()));
    QCOMPARE(saved.RefreshRate, 20);
    QCOMPARE(saved.FilterParam, 0);
    QCOMPARE(saved.SiteHazardInfo, true);
    const QByteArray text = ReadConfigIni();
    QVERIFY(text.contains(testing ? "Testing=1\n" : "Testing=0\n"));
    QVERIFY(text.endsWith("[Databases]\nCorveth=CV_CORVETH\n")); // kept, never written
  }

  // A save against a closed port reports the failure and changes neither Global nor Config.ini;
  // the stored host still counts as reachable.
  void saveWithTheHostDownChangesNothing()
  {
    TLoopbackHost host;
    TConfigFixture f(host.Port(), "Database=CV_CORVETH\nRefreshRate=5\n");
    TConfigFrame *c = f.Frame();
    const QByteArray before = ReadConfigIni();
    const QString baseBefore = Global::BaseURL;
    QSignalSpy login(f.Form->LoginAction, &QAction::triggered);
    c->rbDunmere->click();
    c->chkTesting->click();
    c->rbShift->click();
    c->spinRefreshRate->setValue(30);
    // Every field is changed before the save, so the checks below show that none of these changes
    // was applied.
    const quint16 closed = ClosedLoopbackPort();
    f.Type(c->edPortNumber, QString::number(closed));
    f.Save();

    // The host and port tried, and the system's reason, on the next line.
    QCOMPARE(f.Message(),
             QStringLiteral("** Cannot Connect To Host **\r\n127.0.0.1:%1: Connection refused").arg(closed));
    QVERIFY(f.Shown());
    QCOMPARE(login.count(), 0);
    QVERIFY(!f.Form->HostConnected());
    QCOMPARE(Global::HostFuture.result(), true); // the stored host still counts as reachable
    QCOMPARE(ReadConfigIni(), before);
    QCOMPARE(Global::Database, QStringLiteral("CV_CORVETH"));
    QCOMPARE(Global::Testing, false);
    QCOMPARE(Global::IPAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(Global::PortNumber, qint32(host.Port()));
    QCOMPARE(Global::BaseURL, baseBefore);
    // The refresh rate stays 5 and FilterParam 0, although the screen held 30 and Shift.
    QCOMPARE(f.Form->RefreshRate(), 5);
    QCOMPARE(f.Form->FilterParam(), 0);

    // The host comes back: the same screen saves.
    f.CloseMessage();
    f.Type(c->edPortNumber, QString::number(host.Port()));
    QVERIFY(!c->btnSave->isEnabled()); // typing back the stored host and port disables Save again
    // Clicking rbShift again re-enables Save with the earlier changes still on the screen, and the
    // save now goes through: Dunmere with testing gives WCMWHCQ_EANU, and Shift gives FilterParam
    // 1.
    c->rbShift->click();
    f.Save();
    QVERIFY(!f.Shown());
    QCOMPARE(login.count(), 1);
    QCOMPARE(Global::Database, QStringLiteral("WCMWHCQ_EANU"));
    QCOMPARE(ConfigIni::Read({}).FilterParam, 1);
  }

  // Cancel closes the screen and discards both a checkbox change and an edited host.
  void cancelChangesNothing()
  {
    TConfigFixture f(ClosedLoopbackPort());
    const QByteArray before = ReadConfigIni();
    f.Frame()->chkTesting->click();
    f.Type(f.Frame()->edIPAddress, QStringLiteral("elsewhere"));
    QTest::mouseClick(f.Frame()->btnCancel, Qt::LeftButton);
    QVERIFY(!f.Shown());
    QCOMPARE(Global::IPAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(Global::Testing, false);
    QCOMPARE(ReadConfigIni(), before);
  }

  // Log Out does not act at once: it shows a confirmation in the wait frame.
  void logOutAsks()
  {
    TConfigFixture f(ClosedLoopbackPort());
    f.Form->SetLoggedIn(true);
    f.Form->ConfigAction->trigger();
    QTest::mouseClick(f.Frame()->btnLogOut, Qt::LeftButton);
    QCOMPARE(f.Message(), QStringLiteral("Log Out of Application?"));
    QCOMPARE(f.Form->FWaitFrame->Frame()->lbDialogType->text(), QStringLiteral("Confirmation"));
  }
};

QTEST_MAIN(TestConfigFrame)
#include "tst_ConfigFrame.moc"
