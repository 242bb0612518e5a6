/*
 * Drives the login screen of the real main form, end to end, against a test server reached through
 * a recording proxy. The proxy's log of requests to users/login, Security/Login,
 * Security/PostLogin and users/_logout shows what the client sent. For each test, init creates a
 * fresh data directory, a proxy, an in-memory credential store preset to the password demo, and
 * the security and capture modules. StartForm then writes Config.ini and creates the form, so any
 * store or server change a test needs must come before it. cleanup waits until no login is running
 * before tearing down. Helpers read the wait frame's message and press its buttons, and ServerSql
 * edits the server's database directly.
 */
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "capture/CaptureClientdm.h"
#include "codec/FDJson.h"
#include "common/AppVersion.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/device/CredentialStore.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"
#include "session/Frames.Login.h"
#include "session/SecurityClientdm.h"
#include "timeclock/TimeClockModule.h"

#include "FakeDialogService.h"
#include "QvxServer.h"
#include "RecordingProxy.h"
#include "ShellTestSupport.h"
#include "TestServer.h"
#include "WarningLog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>

// The login screen, the session and the device registration, driven through the real main form
// against qvx-server. A recording proxy in front of the server shows what the client sent.
class tst_Login : public QObject {
  Q_OBJECT

private:
  // Started once in initTestCase and kept across tests; each init puts a new proxy in front of it.
  TTestServer FServer;
  std::unique_ptr<TTestDataDir> FDir;
  std::unique_ptr<TRecordingProxy> FProxy;
  // Non-owning: the store's ownership moves to TCredentialStores in init. Tests use this pointer
  // to preset the saved password, make saving fail, or inspect what was saved.
  TMemoryCredentialStore *FStore = nullptr;
  std::unique_ptr<TdmSecurityClient> FSecurity;
  std::unique_ptr<TdmCaptureClient> FCapture;
  std::unique_ptr<TfrmKestrowClient> FForm;
  // Counts the runs of the callback given to RegisterTimeClockModule, which follow a completed
  // login; init resets it to zero.
  int FPunchListOpened = 0;

  // Config.ini pointing at the proxy, with `extra` lines of [Data]; then the form is created and shown.
  TfrmKestrowClient &StartForm(const QByteArray &extra = {},
                               const QString &database = QStringLiteral("CV_CORVETH"))
  {
    // The config is written before the form is constructed, and constructing it already reads the
    // file (see passwordInTheFileMovesToTheStore). The port is the proxy's, so every request the
    // form makes is recorded.
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), quint16(FProxy->Port()),
                             "Database=" + database.toUtf8() + "\n" + extra));
    FForm = std::make_unique<TfrmKestrowClient>();
    // Registered before show, so an automatic login with saved credentials already finds the
    // callback in place.
    RegisterTimeClockModule([this] { ++FPunchListOpened; });
    FForm->show();
    return *FForm;
  }
  // Null until the form has created its login frame; Frame() gives the screen that holds the edits
  // and buttons.
  TLoginFrame *Login() const { return FForm->FLoginFrame ? FForm->FLoginFrame->Frame() : nullptr; }
  bool LoginShown() const { return FForm->FLoginFrame && FForm->FLoginFrame->Visible(); }
  TBackendAuth *Auth() const { return FSecurity->BackendAuth; }
  // Tag 0 on the backend auth means no login is in progress; logoutAsksFirst sets it to 1 by hand
  // to act as a running login.
  bool Idle() const { return Auth()->Tag() == 0; }
  // Empty when the wait frame is missing or hidden, so comparing with an empty string checks that
  // no message is up.
  QString Message() const
  {
    return FForm->FWaitFrame && FForm->FWaitFrame->Visible() ? FForm->FWaitFrame->Frame()->MessageText()
                                                             : QString();
  }
  // Takes a pointer to a TWaitFrame button member, so one helper can press OK, Yes or No; it
  // records a failure if no message is showing.
  void Answer(QPushButton *(TWaitFrame::*button))
  {
    QVERIFY(FForm->FWaitFrame && FForm->FWaitFrame->Visible());
    QTest::mouseClick(FForm->FWaitFrame->Frame()->*button, Qt::LeftButton);
  }
  // Sets the texts directly instead of typing keys, then clicks the log-in button, so keyboard
  // focus does not matter here.
  void TypeAndTap(const QString &user, const QString &password)
  {
    Login()->edUsername->setText(user);
    Login()->edPassword->setText(password);
    QTest::mouseClick(Login()->btnLogin, Qt::LeftButton);
  }
  // Runs SQL on the server's file of `database`.
  void ServerSql(const QString &sql, const QString &database = QStringLiteral("CV_CORVETH"))
  {
    // DatabaseExec returns an empty string on success and the error text otherwise, which QVERIFY2
    // prints on failure.
    const QString error = FServer.DatabaseExec(sql, database);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }
  QVariant ServerValue(const QString &sql, const QString &database = QStringLiteral("CV_CORVETH"))
  {
    return FServer.DatabaseValue(sql, database);
  }
  // The user name goes into Config.ini and the password comes from the store preset in init, so
  // the form logs in by itself. Waiting for Idle as well keeps the test from going on while the
  // login is still running.
  void LogInAs(const QString &user)
  {
    StartForm("Username=" + user.toUtf8() + "\n");
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
  }

private slots:
  void initTestCase() { QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString())); }

  void init()
  {
    ResetGlobals();
    FDir = std::make_unique<TTestDataDir>();
    FProxy = std::make_unique<TRecordingProxy>(FServer.Host(), FServer.Port());
    // The store starts with demo saved. A test that needs the login screen rather than an
    // automatic login clears it with SetPassword(std::nullopt) before StartForm.
    auto store = std::make_unique<TMemoryCredentialStore>();
    store->SetPassword(QStringLiteral("demo"));
    FStore = store.get();
    // Ownership passes to the global registry here; FStore keeps only the raw pointer.
    TCredentialStores::Set(std::move(store));
    FSecurity = std::make_unique<TdmSecurityClient>();
    FCapture = std::make_unique<TdmCaptureClient>();
    FPunchListOpened = 0;
  }

  void cleanup()
  {
    // A login still running finishes before its module goes.
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 20000);
    // The form goes first, then the modules, the proxy and the store, reversing the order in which
    // init and StartForm created them.
    FForm.reset();
    FCapture.reset();
    FSecurity.reset();
    FProxy.reset();
    TCredentialStores::Set(nullptr);
    FDir.reset();
  }

  void firstStartShowsEmptyFieldsAndNoMessage()
  {
    // With no saved password there is no automatic login: the screen stays up, and the proxy must
    // not have seen any users/login request.
    FStore->SetPassword(std::nullopt);
    StartForm();
    QVERIFY(LoginShown());
    QCOMPARE(Login()->edUsername->text(), QString());
    QCOMPARE(Login()->edPassword->text(), QString());
    QCOMPARE(Message(), QString());
    QVERIFY(FProxy->RequestsTo(QStringLiteral("users/login")).isEmpty());
  }

  void requiredFields_data()
  {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no user") << QString() << QStringLiteral("demo")
                             << QStringLiteral("** Username is Required!");
    // The user name is checked before the password, so a row missing both expects the user-name
    // message.
    QTest::newRow("nothing") << QString() << QString() << QStringLiteral("** Username is Required!");
    QTest::newRow("no password") << QStringLiteral("admin") << QString()
                                 << QStringLiteral("** Password is Required!");
  }
  void requiredFields()
  {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    FStore->SetPassword(std::nullopt);
    StartForm();
    TypeAndTap(user, password);
    QCOMPARE(Message(), message);
    // Enter in the password field checks the same way.
    Answer(&TWaitFrame::btnOK);
    // After OK closes the first message, Enter in the password field must raise the same message
    // and still send nothing.
    Login()->edPassword->setFocus();
    QTest::keyClick(Login()->edPassword, Qt::Key_Return);
    QCOMPARE(Message(), message);
    QVERIFY(Idle());
    QVERIFY(FProxy->RequestsTo(QStringLiteral("users/login")).isEmpty());
    QVERIFY(LoginShown());
  }

  void enterInTheUserNameMovesToThePassword()
  {
    FStore->SetPassword(std::nullopt);
    StartForm();
    // Real key clicks need an active window with the field focused, unlike TypeAndTap, which sets
    // the text directly.
    FForm->activateWindow();
    Login()->edUsername->setFocus();
    QTest::keyClicks(Login()->edUsername, QStringLiteral("admin"));
    QTest::keyClick(Login()->edUsername, Qt::Key_Return);
    QTRY_VERIFY(Login()->edPassword->hasFocus());
    QVERIFY(FProxy->RequestsTo(QStringLiteral("users/login")).isEmpty());
  }

  void configurationAndVersionFromTheLoginScreen()
  {
    TFakeDialogScope dialogs;
    FStore->SetPassword(std::nullopt);
    StartForm();
    // A click on the logo shows the version through the dialog service, which the fake dialog
    // scope records instead of opening a dialog.
    QTest::mouseClick(Login()->LogoImage, Qt::LeftButton);
    QCOMPARE(dialogs->Shown.size(), 1);
    QVERIFY(dialogs->Shown[0].Message.contains(QStringLiteral("Version: ") + GetAppVersion()));
    QTest::mouseClick(Login()->btnConfig, Qt::LeftButton);
    QVERIFY(FForm->FConfigFrame && FForm->FConfigFrame->Visible());
  }

  void savedCredentialsLogInAtOnceAndRegisterTheDevice()
  {
    // The user name comes from Config.ini, the password only from the credential store.
    LogInAs(QStringLiteral("admin"));
    QVERIFY(!LoginShown());
    QCOMPARE(FForm->Username(), QStringLiteral("admin"));
    QCOMPARE(FForm->Password(), QStringLiteral("demo"));
    QCOMPARE(FForm->UserLoginID(), 1);
    // The department comes from the security row loaded at login, so it is compared with that
    // table's DEPARTMENT_ID.
    QCOMPARE(FForm->DepartmentID(),
             FSecurity->FDMTSecurity->FieldByName(QStringLiteral("DEPARTMENT_ID"))->AsInteger());
    QCOMPARE(FSecurity->UserName(), QStringLiteral("Demo Administrator"));
    QCOMPARE(Global::CompanyEMSID, QStringLiteral("CORVETH"));
    QVERIFY(FForm->FDefLatitude != 0 && FForm->FDefLongitude != 0);
    QVERIFY(!Login()->SessionToken().isEmpty());
    QCOMPARE(FPunchListOpened, 1);
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/login")).size(), 1);
    QCOMPARE(Message(), QString());

    // The security load names the database and the user.
    const auto loads = FProxy->RequestsTo(QStringLiteral("Security/Login"));
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads[0].Query.queryItemValue(QStringLiteral("Database")), QStringLiteral("CV_CORVETH"));
    QCOMPARE(loads[0].Query.queryItemValue(QStringLiteral("USERNAME")), QStringLiteral("admin"));

    // The registration: the changed security row, and no request parameter but the database.
    const auto posts = FProxy->RequestsTo(QStringLiteral("Security/PostLogin"));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].Method, QStringLiteral("POST"));
    // One query item, and it is Database: the password travels neither as a parameter nor, as the
    // next check shows, quoted in the body.
    QCOMPARE(posts[0].Query.queryItems().size(), 1);
    QCOMPARE(posts[0].Query.queryItemValue(QStringLiteral("Database")), QStringLiteral("CV_CORVETH"));
    QVERIFY(!posts[0].Body.contains("\"demo\""));
    const TFDDocument delta = FDJsonRead(posts[0].Body);
    const TFDTable *table = delta.FindTable(QStringLiteral("qrySecurity"));
    QVERIFY(table);
    // The delta carries only the changed security row, and once the post has gone through the
    // local table has no pending changes.
    QCOMPARE(table->Rows.size(), size_t(1));
    QVERIFY(posts[0].Body.contains("\"RowState\":\"Modified\""));
    QCOMPARE(FSecurity->FDMTSecurity->ChangeCount(), 0);

    // What the server stored.
    const QString row = QStringLiteral(" FROM SECURITY WHERE USER_LOGIN_ID = 1");
    // Device type 1, device name, device ID and app version are what the registration wrote to
    // user 1's row.
    QCOMPARE(ServerValue(QStringLiteral("SELECT MobileDeviceType") + row).toInt(), 1);
    QCOMPARE(ServerValue(QStringLiteral("SELECT MobileDeviceName") + row).toString(), GetDeviceName());
    QCOMPARE(ServerValue(QStringLiteral("SELECT MobileDeviceID") + row).toString(), GetDeviceID());
    QCOMPARE(ServerValue(QStringLiteral("SELECT AppVersion") + row).toString(), GetAppVersion());

    // Saved for the next start: the user name in the file, the password only in the store.
    const QByteArray ini = ReadConfigIni();
    QVERIFY(ini.contains("Username=admin"));
    QVERIFY(!ini.contains("demo"));
    QCOMPARE(FStore->Password(), std::optional<QString>(QStringLiteral("demo")));
  }

  void passwordInTheFileMovesToTheStore()
  {
    // The store starts empty, so the only password is the one in Config.ini.
    FStore->SetPassword(std::nullopt);
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), quint16(FProxy->Port()),
                             "Database=CV_CORVETH\nUsername=admin\nPassword=demo\n"));
    FForm = std::make_unique<TfrmKestrowClient>();
    // Moved before anything else happens.
    QCOMPARE(FStore->Password(), std::optional<QString>(QStringLiteral("demo")));
    // The whole file is searched, so no trace of the password may remain anywhere in it, not only
    // on its Password line.
    QVERIFY(!ReadConfigIni().contains("demo"));
    QCOMPARE(FForm->Password(), QStringLiteral("demo"));
    RegisterTimeClockModule([this] { ++FPunchListOpened; });
    FForm->show();
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
  }

  // Only an upper-case T sets a flag: lower-case t, F and empty all count as not set. Admin
  // without access is still refused, as the lower-case access row shows.
  void accessFlags_data()
  {
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("isAdmin");
    QTest::newRow("access and admin") << "T"
                                      << "T" << true << true;
    QTest::newRow("access only") << "T"
                                 << "F" << true << false;
    QTest::newRow("lower-case admin") << "T"
                                      << "t" << true << false;
    QTest::newRow("lower-case access") << "t"
                                       << "T" << false << true;
    QTest::newRow("no access") << "F"
                               << "F" << false << false;
    QTest::newRow("empty") << ""
                           << "" << false << false;
  }
  void accessFlags()
  {
    QFETCH(QString, access);
    QFETCH(QString, admin);
    QFETCH(bool, allowed);
    QFETCH(bool, isAdmin);
    // Row 2 is the one the clerk logs in with. Its flags are changed before the form starts, and
    // the end of the test puts them back to access T, admin F.
    ServerSql(QStringLiteral(
                  "UPDATE SECURITY SET TimeClockAccess = '%1', TimeClockAdmin = '%2' WHERE USER_LOGIN_ID = 2")
                  .arg(access, admin));
    FStore->SetPassword(std::nullopt);
    StartForm();
    // The warning log starts after StartForm, so only warnings from the login itself are counted.
    TWarningLog warnings;
    TypeAndTap(QStringLiteral("clerk"), QStringLiteral("demo"));
    if (allowed) {
      QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
      QCOMPARE(FForm->AllowTimeClockAccess(), allowed);
      QCOMPARE(FForm->TimeClockAdmin(), isAdmin);
      QCOMPARE(FPunchListOpened, 1);
      QCOMPARE(FProxy->RequestsTo(QStringLiteral("Security/PostLogin")).size(), 1);
    } else {
      // Refused on the login screen, with the reason shown and logged; nothing saved or registered.
      QTRY_COMPARE_WITH_TIMEOUT(Message(), QStringLiteral("This user has no access to the time clock"),
                                10000);
      QTRY_VERIFY(Idle());
      QVERIFY(!FForm->LoggedIn());
      QVERIFY(LoginShown());
      QCOMPARE(FPunchListOpened, 0);
      QVERIFY(!Auth()->LoggedIn());
      // The server accepted the password, so the refusal must still end that server session with
      // exactly one users/_logout.
      QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/_logout")).size(), 1);
      QVERIFY(FProxy->RequestsTo(QStringLiteral("Security/PostLogin")).isEmpty());
      QCOMPARE(FStore->Password(), std::nullopt);
      QVERIFY(!ReadConfigIni().contains("Username=clerk"));
      QCOMPARE(
          warnings.In(QStringLiteral("qvx.session")).filter(QStringLiteral("no time-clock access")).size(),
          1);
    }
    ServerSql(QStringLiteral(
        "UPDATE SECURITY SET TimeClockAccess = 'T', TimeClockAdmin = 'F' WHERE USER_LOGIN_ID = 2"));
  }

  void wrongCredentialsThenRight()
  {
    TWarningLog warnings;
    // A wrong saved password makes the form log in at once with it, so the failure comes without
    // any typing.
    FStore->SetPassword(QStringLiteral("wrong-Pw-5172"));
    StartForm("Username=admin\n");
    QTRY_COMPARE_WITH_TIMEOUT(Message(), QStringLiteral("Invalid Login Credentials"), 10000);
    QTRY_VERIFY(Idle());
    // The screen says only "Invalid Login Credentials"; the reason is left in the log, without the password.
    QVERIFY2(warnings.In(QStringLiteral("qvx.session")).filter(QStringLiteral("Login failed")).size() == 1,
             qPrintable(warnings.Lines().join(QLatin1Char('\n'))));
    QVERIFY(warnings.Lines().filter(QStringLiteral("wrong-Pw-5172")).isEmpty());
    QVERIFY(!FForm->LoggedIn());
    QVERIFY(LoginShown());
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/login")).size(), 1);
    // After the refused login the client never goes on to the security load.
    QVERIFY(FProxy->RequestsTo(QStringLiteral("Security/Login")).isEmpty());
    // The authentication mode is left at Default after the failed attempt.
    QCOMPARE(Auth()->Authentication(), TBackendAuthentication::Default);
    Answer(&TWaitFrame::btnOK);
    QCOMPARE(Message(), QString());

    TypeAndTap(QStringLiteral("admin"), QStringLiteral("demo"));
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/login")).size(), 2);
    QCOMPARE(Message(), QString());
    // Only the successful login saves a password, replacing the wrong one in the store.
    QCOMPARE(FStore->Password(), std::optional<QString>(QStringLiteral("demo")));
  }

  void twoQuickTapsMakeOneLogin()
  {
    FStore->SetPassword(std::nullopt);
    StartForm();
    Login()->edUsername->setText(QStringLiteral("admin"));
    Login()->edPassword->setText(QStringLiteral("demo"));
    QTest::mouseClick(Login()->btnLogin, Qt::LeftButton);
    // The second click comes while the first login is still running, and must not start another.
    QTest::mouseClick(Login()->btnLogin, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/login")).size(), 1);
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("Security/PostLogin")).size(), 1);
    QCOMPARE(FPunchListOpened, 1);
  }

  void hostDownAtTheLastProbeProbesAgain()
  {
    FStore->SetPassword(std::nullopt);
    StartForm();
    // The last probe failed; the server is back by now.
    Global::HostFuture = QtFuture::makeReadyFuture(false);
    TypeAndTap(QStringLiteral("admin"), QStringLiteral("demo"));
    // With a failed last probe, the tap probes again instead of logging in: nothing reaches
    // users/login, no message shows, and the future now holds true.
    QVERIFY(Idle());
    QCOMPARE(Message(), QString());
    QVERIFY(FProxy->RequestsTo(QStringLiteral("users/login")).isEmpty());
    QCOMPARE(Global::HostFuture.result(), true); // a fresh probe
    QVERIFY(!FForm->LoggedIn());

    // Only the next tap, with the fresh probe's answer true, logs in.
    QTest::mouseClick(Login()->btnLogin, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
  }

  void userWithoutARecordIsRefused()
  {
    // Without the clerk's security row in CV_DUNMERE the server still takes the credentials (hence
    // the users/_logout), but the security load finds no user.
    ServerSql(QStringLiteral("DELETE FROM SECURITY WHERE USER_LOGIN_ID = 2"), QStringLiteral("CV_DUNMERE"));
    FStore->SetPassword(std::nullopt);
    StartForm({}, QStringLiteral("CV_DUNMERE"));
    TypeAndTap(QStringLiteral("clerk"), QStringLiteral("demo"));
    QTRY_COMPARE_WITH_TIMEOUT(Message(), QStringLiteral("Invalid Login Credentials"), 10000);
    QTRY_VERIFY(Idle());
    QVERIFY(!FForm->LoggedIn());
    QVERIFY(LoginShown());
    QCOMPARE(FPunchListOpened, 0);
    // The server session was ended and nothing was saved or registered.
    QVERIFY(!Auth()->LoggedIn());
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/_logout")).size(), 1);
    QVERIFY(FProxy->RequestsTo(QStringLiteral("Security/PostLogin")).isEmpty());
    QVERIFY(!ReadConfigIni().contains("Username=clerk"));
    QCOMPARE(FStore->Password(), std::nullopt);
  }

  void credentialStoreFailureIsAWarning()
  {
    FStore->SetPassword(std::nullopt);
    // FailWrite makes saving the password fail with this text.
    FStore->FailWrite = QStringLiteral("The keyring is locked");
    StartForm();
    TypeAndTap(QStringLiteral("admin"), QStringLiteral("demo"));
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
    // The login still succeeds; the store's error shows as a message, not as a login failure.
    QVERIFY(Message().contains(QStringLiteral("The keyring is locked")));
    QVERIFY(!Message().contains(QStringLiteral("Invalid Login Credentials")));
    QCOMPARE(FPunchListOpened, 1);

    // Said once a run: the next login of the same run logs in without it.
    Answer(&TWaitFrame::btnOK);
    // LogOut returns an empty string when logging out went through; an error gives its text.
    QCOMPARE(FForm->LogOut(), QString());
    TypeAndTap(QStringLiteral("admin"), QStringLiteral("demo"));
    QTRY_VERIFY_WITH_TIMEOUT(FForm->LoggedIn() && Idle(), 10000);
    QCOMPARE(FPunchListOpened, 2);
    QCOMPARE(Message(), QString());
  }

  // What a failed login says, by what went wrong; the server's throttle answers 429 after five failed
  // logins of one name.
  void loginFailuresSayWhatWentWrong_data()
  {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("pattern"); // %1: the port the program talks to
    QTest::newRow("name or password refused") << "refused"
                                              << "^Invalid Login Credentials$";
    // Two seconds is what the throttle has left after the seventh failure, with the test's clock
    // frozen between attempts.
    QTest::newRow("too many failed logins") << "throttled"
                                            << "^Too many failed logins: try again in 2 seconds\\.$";
    // With the proxy stopped, the message names the address and port the program talks to, over
    // two lines joined by CR LF.
    QTest::newRow("server stopped") << "stopped"
                                    << "^Cannot reach the server at 127\\.0\\.0\\.1:%1\r\n"
                                       "Connection refused by the server at 127\\.0\\.0\\.1:%1$";
  }
  void loginFailuresSayWhatWentWrong()
  {
    QFETCH(QString, failure);
    QFETCH(QString, pattern);
    FStore->SetPassword(std::nullopt);
    // The throttle counts failures by address too: a server of its own keeps the others' logins free. Its
    // clock moves only when the test moves it, so the waits cost no time and the one left is exact.
    QTemporaryDir throttledDir;
    // Declared outside the if, so the throttled server outlives the setup block and serves the
    // form for the rest of the test.
    std::unique_ptr<TQvxServer> throttled;
    if (failure == QLatin1String("throttled")) {
      // Static, so the capture-less clock lambda can read them; passedMs grows only when a 429
      // answer says how long to wait.
      static std::atomic<qint64> passedMs{0};
      static const auto start = std::chrono::system_clock::now();
      TServerOptions options;
      options.Port = 0;
      options.DataDir = throttledDir.path();
      options.Demo = true;
      options.PasswordIterations = 1000;
      options.Clock = [] { return start + std::chrono::milliseconds(passedMs.load()); };
      throttled = std::make_unique<TQvxServer>(options);
      throttled->Start();
      // Replaces the proxy that init put in front of the shared server, so the form started below
      // talks to this server instead.
      FProxy = std::make_unique<TRecordingProxy>(throttled->Host(), throttled->Port());
      TEmsProvider provider;
      provider.SetURLHost(throttled->Host());
      provider.SetURLPort(throttled->Port());
      // Makes the failed logins directly, before the form starts, so the throttle is already
      // engaged when the form tries.
      TBackendAuth guesser(&provider);
      guesser.SetUserName(QStringLiteral("admin"));
      guesser.SetPassword(QStringLiteral("guess"));
      // Five free failures, then a wait of one second, twice as long after each further failure: the
      // seventh leaves two seconds in which the program's own attempt is refused.
      for (int failures = 0; failures < 7;) {
        try {
          guesser.Login();
          QFAIL("the guessed password was taken");
        } catch (const EEmsHttpError &e) {
          // Only refusals count toward the seven; a 429 moves the fake clock forward by RetryAfter
          // seconds, so the next attempt is allowed at once.
          if (e.Code() == 429)
            passedMs += e.RetryAfter() * 1000;
          else
            ++failures;
        }
      }
    }
    StartForm();
    // Taken before the proxy is stopped; it fills the pattern's %1.
    const int port = FProxy->Port();
    if (failure == QLatin1String("stopped"))
      FProxy->Stop();
    // The refused case sends wrong; the other cases send guess, and their messages come from the
    // throttle or the stopped proxy.
    TypeAndTap(QStringLiteral("admin"),
               QString::fromLatin1(failure == QLatin1String("refused") ? "wrong" : "guess"));
    QTRY_VERIFY_WITH_TIMEOUT(!Message().isEmpty() && Idle(), 10000);
    const QRegularExpression expected(pattern.arg(port));
    QVERIFY2(expected.match(Message()).hasMatch(), qPrintable(Message()));
    QVERIFY(!FForm->LoggedIn());
    QVERIFY(LoginShown());
  }

  // With "Invalid Login Credentials" open, the keys typed at the login screen reach neither its
  // fields nor its log-in: letters are refused, Enter alone closes the message.
  void keysWithTheMessageOpenStayThere()
  {
    FStore->SetPassword(std::nullopt);
    StartForm();
    // Real key events need an active window, so the test waits until the window is reported
    // active.
    QApplication::setActiveWindow(FForm.get());
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    Login()->edPassword->setFocus();
    TypeAndTap(QStringLiteral("admin"), QStringLiteral("wrong"));
    QTRY_COMPARE_WITH_TIMEOUT(Message(), QStringLiteral("Invalid Login Credentials"), 10000);
    QTRY_VERIFY(Idle());
    // After the failure, focus is back in the password field, where the next keys go.
    QCOMPARE(QApplication::focusWidget(), Login()->edPassword);
    QSignalSpy logins(Login()->LoginAction, &QAction::triggered);
    QLabel *refusal = FForm->FWaitFrame->Frame()->lbRefused;
    // Keys go to whatever widget has focus, as a user's typing would; the password text must stay
    // wrong.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("demo"));
    QCOMPARE(Login()->edPassword->text(), QStringLiteral("wrong"));
    // After the refused letters, Enter leaves the message and the refusal notice up; the next
    // Enter closes the message.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Message(), QStringLiteral("Invalid Login Credentials"));
    QVERIFY(refusal->isVisible());
    QCOMPARE(refusal->text(), QStringLiteral("Typing not taken: press OK first."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Message(), QString());
    QCOMPARE(Login()->edPassword->text(), QStringLiteral("wrong"));
    // The spy shows that neither Enter triggered the log-in action.
    QCOMPARE(logins.count(), 0);
    QVERIFY(Idle());
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/login")).size(), 1);
    // Without the message the keys are the screen's again.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
    QCOMPARE(Login()->edPassword->text(), QStringLiteral("wrong!"));
  }

  void punchListFailureRollsTheLoginBack()
  {
    StartForm();
    // The callback registered here throws, so opening the punch list fails after the server login
    // has succeeded.
    RegisterTimeClockModule([] { throw Exception(QStringLiteral("The time records could not be loaded")); });
    TypeAndTap(QStringLiteral("admin"), QStringLiteral("demo"));
    // Waits for both idle and the one users/_logout, since rolling the login back ends the server
    // session.
    QTRY_VERIFY_WITH_TIMEOUT(Idle() && FProxy->RequestsTo(QStringLiteral("users/_logout")).size() == 1,
                             10000);
    // The exception's text is shown with an Error: prefix.
    QCOMPARE(Message(), QStringLiteral("Error: The time records could not be loaded"));
    QVERIFY(!FForm->LoggedIn());
    QVERIFY(LoginShown());
    QVERIFY(!Auth()->LoggedIn());
    // The screen waits for the user instead of trying again by itself.
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/login")).size(), 1);
  }

  void logoutAsksFirst()
  {
    LogInAs(QStringLiteral("admin"));
    // Triggering the action only asks the question; nothing is sent to the server until Yes.
    FForm->LogoutAction->trigger();
    QCOMPARE(Message(), QStringLiteral("Log Out of Application?"));
    Answer(&TWaitFrame::btnNo);
    QVERIFY(FForm->LoggedIn());
    QVERIFY(FProxy->RequestsTo(QStringLiteral("users/_logout")).isEmpty());

    FForm->LogoutAction->trigger();
    // The busy flag belongs to a login in progress: logging out leaves it alone.
    Auth()->SetTag(1);
    Answer(&TWaitFrame::btnYes);
    QCOMPARE(Auth()->Tag(), 1);
    Auth()->SetTag(0);
    QVERIFY(!FForm->LoggedIn());
    QCOMPARE(FForm->Username(), QString());
    QCOMPARE(FForm->Password(), QString());
    QVERIFY(!Auth()->LoggedIn());
    QCOMPARE(FProxy->RequestsTo(QStringLiteral("users/_logout")).size(), 1);
    QVERIFY(LoginShown());
    QCOMPARE(Login()->edUsername->text(), QString());
    QCOMPARE(Login()->edPassword->text(), QString());
    QCOMPARE(Message(), QString());
    // Logging out removes the password from the store and blanks Username and UserLoginID in
    // Config.ini.
    QCOMPARE(FStore->Password(), std::nullopt);
    const QByteArray ini = ReadConfigIni();
    // Username= may be followed by a newline or end the file, so both forms are accepted.
    QVERIFY(ini.contains("Username=\n") || ini.endsWith("Username="));
    QVERIFY(ini.contains("UserLoginID=0"));

    // A restart does not log in by itself.
    FForm.reset();
    // Clearing the proxy's record means only the restarted form's requests are counted.
    FProxy->Clear();
    // With no saved password or user, the new form must stay on the login screen without sending a
    // login.
    FForm = std::make_unique<TfrmKestrowClient>();
    FForm->show();
    QVERIFY(LoginShown());
    QVERIFY(FProxy->RequestsTo(QStringLiteral("users/login")).isEmpty());
  }

  void logoutWithTheServerDownCompletesLocally()
  {
    LogInAs(QStringLiteral("admin"));
    // With the proxy stopped, users/_logout cannot reach the server; the local logout must still
    // complete, and the error is only reported.
    FProxy->Stop();
    FForm->LogoutAction->trigger();
    Answer(&TWaitFrame::btnYes);
    QVERIFY(!FForm->LoggedIn());
    QCOMPARE(FForm->Username(), QString());
    QVERIFY(LoginShown());
    QCOMPARE(FStore->Password(), std::nullopt);
    QVERIFY(!Auth()->LoggedIn());
    // The message starts with this line and CR LF, followed by the error's details.
    QVERIFY(Message().startsWith(QStringLiteral("An Error Occurred Logging Out!\r\n")));
  }
};

QTEST_MAIN(tst_Login)
#include "tst_Login.moc"
