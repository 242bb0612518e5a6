/*
 * Tests the main form TfrmKestrowClient at startup and in use: whether show() opens the login or
 * the configuration depending on whether the configured host answers, and the no-server screen
 * with Retry. Further tests cover action names and wiring, the drawer, the logo chosen for each
 * database, the version message, punch list focus, keyboard avoidance, orientation, frame stand
 * timing, and the maps module being made at first use. init() resets Global and gives each test a
 * fresh data folder; cleanup() drops the folder and unsets the keyboard and orientation services
 * that some tests install, so those services cannot reach the next test.
 */
#include "app/KestrowClient.h"
#include "common/AppVersion.h"
#include "framework/device/Orientation.h"
#include "framework/device/VirtualKeyboard.h"
#include "framework/ui/ImageList.h"
#include "framework/ui/MultiView.h"
#include "framework/ui/VertScrollBox.h"
#include "maps/MapsModule.h"
#include "session/Frames.Config.h"

#include "FakeDialogService.h"
#include "ShellFakes.h"
#include "ShellTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

class TestMainForm : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    ResetGlobals();
    FDir = std::make_unique<TTestDataDir>();
  }
  void cleanup()
  {
    FDir.reset();
    TVirtualKeyboardServices::Set(nullptr);
    TOrientationServices::Set(nullptr);
  }

  void startupWithTheHostDownOpensTheConfiguration()
  {
    // With the port closed, show() finds the host down and triggers ConfigAction rather than
    // LoginAction.
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), ClosedLoopbackPort()));
    TfrmKestrowClient form;
    QSignalSpy login(form.LoginAction, &QAction::triggered);
    QSignalSpy config(form.ConfigAction, &QAction::triggered);
    form.show();
    QCOMPARE(login.count(), 0);
    QCOMPARE(config.count(), 1);
    QVERIFY(!form.HostConnected());
    QVERIFY(form.FConfigFrame && form.FConfigFrame->Visible());
    QVERIFY(form.btnConfig->isEnabled());
  }

  void startupWithoutConfigurationOpensTheConfiguration()
  {
    TfrmKestrowClient form;
    QSignalSpy config(form.ConfigAction, &QAction::triggered);
    form.show();
    QCOMPARE(config.count(), 1);
    QCOMPARE(Global::IPAddress, QString());
    QCOMPARE(Global::PortNumber, 0);
    QCOMPARE(Global::CorvethDB, QStringLiteral("CV_CORVETH"));
    QCOMPARE(Global::BaseURL, QStringLiteral("http://:0"));
  }

  // The configuration screen that opens by itself says why: the host and port tried and the reason.
  void startupSaysWhyTheHostDidNotAnswer_data()
  {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("why"); // %1: the port tried
    QTest::newRow("host down") << true << "127.0.0.1:%1: Connection refused";
    QTest::newRow("no configuration") << false << "No host is configured";
  }
  void startupSaysWhyTheHostDidNotAnswer()
  {
    QFETCH(bool, configured);
    QFETCH(QString, why);
    // The port is taken for both rows so that why.arg(port) can run; the unconfigured row's text
    // has no placeholder, so arg leaves it as it is.
    const quint16 port = ClosedLoopbackPort();
    if (configured)
      WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), port));
    TfrmKestrowClient form;
    form.show();
    QVERIFY(form.FConfigFrame && form.FConfigFrame->Visible());
    QLabel *failure = form.FConfigFrame->Frame()->lbHostFailure;
    QVERIFY(failure->isVisible());
    QCOMPARE(failure->text(), QStringLiteral("** Cannot Connect To Host **\r\n") + why.arg(port));
    // Opened again from the drawer, the screen says nothing of the start.
    form.ConfigCancelActionExecute();
    form.ConfigAction->trigger();
    QVERIFY(!failure->isVisible());
  }

  // Cancelled at start, the configuration screen leaves a screen that says what to do, and the login
  // screen that opens after a save covers it.
  void cancelAtStartSaysWhatToDo()
  {
    const quint16 port = ClosedLoopbackPort();
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), port));
    TfrmKestrowClient form;
    form.resize(420, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The back button on the configuration screen opened at startup closes it and leaves the
    // no-server screen.
    QTest::mouseClick(form.FConfigFrame->Frame()->btnTabConfigurationPrev, Qt::LeftButton);
    QVERIFY(!form.FConfigFrame->Visible());
    QVERIFY(form.FNoServerFrame && form.FNoServerFrame->Visible());
    QLabel *screen = form.lbNoServer;
    QVERIFY(screen->text().contains(QStringLiteral("127.0.0.1:%1: Connection refused").arg(port)));
    QVERIFY(screen->text().contains(QStringLiteral("choose \"Configuration\"")));
    // Hit-testing the centre of ClientArea proves that the no-server frame is the widget on top
    // there, not merely visible.
    const QPoint middle = form.ClientArea->mapTo(&form, form.ClientArea->rect().center());
    QVERIFY(form.FNoServerFrame->Frame()->isAncestorOf(form.childAt(middle)));

    TLoopbackHost host;
    // Once the port points at a listening host, triggering login hides the no-server screen.
    Global::PortNumber = host.Port();
    form.LoginAction->trigger();
    QVERIFY(!form.FNoServerFrame->Visible());
  }

  // The server comes up after the program: Retry finds it and opens the login screen; tapped while it
  // is still down, the screen says so again and stays.
  void retryReachesALateServer()
  {
    const quint16 port = ClosedLoopbackPort();
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), port));
    TfrmKestrowClient form;
    form.resize(360, 640);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.FConfigFrame->Frame()->btnTabConfigurationPrev, Qt::LeftButton);
    QVERIFY(form.FNoServerFrame && form.FNoServerFrame->Visible());
    QVERIFY(form.btnRetry && form.btnRetry->isVisible());
    // Retry must be at least 44 pixels in each direction.
    QVERIFY(form.btnRetry->height() >= 44 && form.btnRetry->width() >= 44);
    QTest::mouseClick(form.btnRetry, Qt::LeftButton);
    // While nothing listens, Retry keeps the no-server screen and opens no login.
    QVERIFY(form.FNoServerFrame->Visible());
    QVERIFY(!form.FLoginFrame || !form.FLoginFrame->Visible());

    // A server that binds the same port only now: the next Retry finds it, connects and opens the
    // login screen.
    QTcpServer late;
    QVERIFY(late.listen(QHostAddress::LocalHost, port));
    QTest::mouseClick(form.btnRetry, Qt::LeftButton);
    QVERIFY(form.HostConnected());
    QVERIFY(!form.FNoServerFrame->Visible());
    QVERIFY(form.FLoginFrame && form.FLoginFrame->Visible());
  }

  void startupWithTheHostUpLogsIn()
  {
    TLoopbackHost host;
    // The constructor reads every value below from Config.ini before show() is called.
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), host.Port(),
                             "Username=ann\nPassword=pw\nUserLoginID=4\nRefreshRate=5\nFilterParam=1\n"
                             "SiteHazardInfo=1\nDatabase=CV_DUNMERE\nResourceID=8\n"));
    TfrmKestrowClient form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Time Clock"));
    QCOMPARE(form.Username(), QStringLiteral("ann"));
    QCOMPARE(form.Password(), QStringLiteral("pw"));
    QCOMPARE(form.UserLoginID(), 4);
    QCOMPARE(form.RefreshRate(), 5);
    QCOMPARE(form.FilterParam(), 1);
    QVERIFY(form.SiteHazardInfo());
    QCOMPARE(Global::ResourceID, 8);
    QCOMPARE(Global::BaseURL, QStringLiteral("http://127.0.0.1:%1").arg(host.Port()));
    QSignalSpy login(form.LoginAction, &QAction::triggered);
    QSignalSpy config(form.ConfigAction, &QAction::triggered);
    form.show();
    // With the host up, show() triggers LoginAction once and ConfigAction never, and no
    // configuration frame is created.
    QCOMPARE(login.count(), 1);
    QCOMPARE(config.count(), 0);
    QVERIFY(form.HostConnected());
    QCOMPARE(Global::HostFuture.result(), true);
    QCOMPARE(form.FConfigFrame, nullptr);
    // CV_DUNMERE with testing off gives logo index 9.
    QCOMPARE(form.btnLogo->ImageIndex(), 9);
  }

  void actionsAreNamedAndBound()
  {
    TfrmKestrowClient form;
    QStringList names;
    // Actions are matched by objectName, so each name listed below must belong to an action in
    // ActionListMain().
    for (QAction *a : form.ActionListMain())
      names << a->objectName();
    for (const char *name :
         {"LoginAction", "LogoutAction", "ConfigAction", "ConfigSaveAction", "ConfigCancelAction",
          "VersionAction", "KestrowAction", "ManualInputAction", "ManualInputQVXAction",
          "SavePhotosToGalleryAction", "LoadFromPhotosAction", "AndroidScanAction",
          "TakePhotoFromCameraAction1", "GoogleMapsAction", "GoogleMapsPrevAction", "btnTrafficAction",
          "FAInspectionReportAction", "ShowPictureAction", "CloseImageZoomAction"})
      QVERIFY2(names.contains(QLatin1String(name)), name);
    QCOMPARE(form.LogoutAction->text(), QStringLiteral("Log Out"));
    QCOMPARE(form.btnTrafficAction->text(), QStringLiteral("Show Traffic"));
    // AndroidScanAction forwards to the camera action, and btnMap triggers GoogleMapsAction.
    QSignalSpy camera(form.TakePhotoFromCameraAction1, &QAction::triggered);
    form.AndroidScanAction->trigger();
    QCOMPARE(camera.count(), 1);
    QSignalSpy map(form.GoogleMapsAction, &QAction::triggered);
    form.btnMap->click();
    QCOMPARE(map.count(), 1);
    QCOMPARE(form.btnConfig->ImageIndex(), 2);
    QCOMPARE(form.btnMap->ImageIndex(), 3);
  }

  void drawerItems_data()
  {
    QTest::addColumn<bool>("timeClock");
    QTest::addColumn<QStringList>("shown");
    // These three items show in both modes, and Kestrow only with the time clock on; the list
    // holds 9 items either way, the rest hidden.
    const QStringList always{"Configuration", "Inspection Reports", "Manual Input PO#"};
    QTest::newRow("time clock off") << false << always;
    QTest::newRow("time clock on") << true
                                   << QStringList{"Configuration", "Kestrow", "Inspection Reports",
                                                  "Manual Input PO#"};
  }
  void drawerItems()
  {
    QFETCH(bool, timeClock);
    TfrmKestrowClient form;
    form.show();
    form.SetTimeClock(timeClock);
    QCOMPARE(form.ListBox1->count(), 9);
    QVERIFY(!form.MultiView1->IsShowed());
    QTest::mouseClick(form.btnConfig, Qt::LeftButton);
    QVERIFY(form.MultiView1->IsShowed());
    // The drawer panel is 500 wide, or as wide as the client area when that is narrower.
    QCOMPARE(form.MultiView1->Panel()->width(), std::min(500, form.ClientArea->width()));
    QStringList shown;
    for (int i = 0; i < form.ListBox1->count(); ++i)
      if (!form.ListBox1->item(i)->isHidden())
        shown << form.ListBox1->item(i)->text();
    QTEST(shown, "shown");
    QTest::mouseClick(form.btnConfig, Qt::LeftButton);
    QVERIFY(!form.MultiView1->IsShowed());
  }

  void drawerConfigurationItemOpensTheScreen()
  {
    TLoopbackHost host;
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), host.Port()));
    TfrmKestrowClient form;
    form.show();
    form.MultiView1->ShowMaster();
    const QRect item = form.ListBox1->visualItemRect(form.lbiConfiguration);
    // Clicks the viewport at the item's centre, as a user would, rather than setting the selection
    // in code.
    QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, item.center());
    QVERIFY(form.FConfigFrame && form.FConfigFrame->Visible());
    QVERIFY(!form.MultiView1->IsShowed());

    form.SetTimeClock(true);
    form.MultiView1->ShowMaster();
    // The Kestrow item, visible once the time clock is on, also closes the drawer when clicked.
    QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {},
                      form.ListBox1->visualItemRect(form.lbiKestrow).center());
    QVERIFY(!form.MultiView1->IsShowed());
  }

  void logo_data()
  {
    QTest::addColumn<bool>("testing");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("image");
    // Testing overrides the company: with it on, every database gives 14. With it off, a test
    // database shows its company's logo, and an unknown database falls back to 1.
    QTest::newRow("first company") << false << "CV_CORVETH" << 1;
    QTest::newRow("first company test db") << false << "LKYTAHO_FHCATXG" << 1;
    QTest::newRow("second company") << false << "CV_DUNMERE" << 9;
    QTest::newRow("second company test db, flag off") << false << "WCMWHCQ_EANU" << 9;
    QTest::newRow("testing, second company") << true << "WCMWHCQ_EANU" << 14;
    QTest::newRow("testing, first company") << true << "CV_CORVETH" << 14;
    QTest::newRow("unknown database") << false << "OTHER" << 1;
  }
  void logo()
  {
    QFETCH(bool, testing);
    QFETCH(QString, database);
    TfrmKestrowClient form;
    Global::Testing = testing;
    Global::Database = database;
    form.UpdateLogo();
    QTEST(form.btnLogo->ImageIndex(), "image");
    // The chosen index must name an image that ImageList1 holds.
    QVERIFY(form.ImageList1->HasImage(form.btnLogo->ImageIndex()));
  }

  void versionMessage()
  {
    // The fake dialog service records each message it is asked to show, so the test can read the
    // text and type.
    TFakeDialogScope dialogs;
    TfrmKestrowClient form;
    form.btnLogo->click();
    QCOMPARE(dialogs->Shown.size(), 1);
    // The message has five lines separated by CRLF: the application name first, a blank fourth
    // line, and the version last.
    const QStringList lines = dialogs->Shown[0].Message.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("Application: ") + QApplication::applicationDisplayName());
    QCOMPARE(lines[3], QString());
    QCOMPARE(lines[4], QStringLiteral("Version: ") + GetAppVersion());
    QCOMPARE(dialogs->Shown[0].Type, TMsgDlgType::mtInformation);
  }

  void punchListTakesTheFocus_data()
  {
    QTest::addColumn<bool>("admin");
    QTest::newRow("clocking user") << false;
    QTest::newRow("administrator") << true;
  }
  void punchListTakesTheFocus()
  {
    QFETCH(bool, admin);
    RegisterTimeClockModule();
    TfrmKestrowClient form;
    // The punch list frame is created inside Layout1 and shown before the focus check.
    form.FTimeClockFrame = form.FrameStand1->NewFrame<TFakePunchList>(form.Layout1);
    form.show();
    form.FTimeClockFrame->Show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.SetTimeClockAdmin(admin);
    auto *other = new QLineEdit(form.Layout1);
    other->show();
    // Another edit takes the focus first; opening and closing the drawer must then give the focus
    // to the punch list for a clocking user and leave it where it is for an administrator.
    other->setFocus();
    form.MultiView1->ShowMaster();
    form.MultiView1->HideMaster();
    QWidget *list = PunchList()->ListView1();
    QCOMPARE(list->hasFocus(), !admin);
  }

  void keyboardAvoidance()
  {
    auto keyboard = std::make_unique<TMemoryVirtualKeyboardService>();
    TMemoryVirtualKeyboardService *kb = keyboard.get();
    TVirtualKeyboardServices::Set(std::move(keyboard));
    TfrmKestrowClient form;
    QVERIFY(kb->AutoShowAlways());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *low = new QLineEdit(form.Layout1);
    low->setGeometry(10, 600, 200, 30);
    low->show();
    auto *high = new QLineEdit(form.Layout1);
    high->setGeometry(10, 100, 200, 30);
    high->show();
    QWidget *client = form.centralWidget();
    // The keyboard is placed so its top is 30 above the low edit's bottom: the low edit needs a 30
    // shift, the high one none.
    const int editBottom = low->mapTo(client, QPoint(0, 0)).y() + low->height();
    const QPoint kbTopLeft = client->mapToGlobal(QPoint(0, editBottom - 30));
    const QRectF screenBounds(kbTopLeft, QSizeF(client->width(), 300));

    // With the high edit focused, showing the keyboard records its bounds in client coordinates
    // but moves nothing.
    high->setFocus();
    kb->ShowKeyboard(screenBounds);
    QVERIFY(!form.FNeedOffset);
    QCOMPARE(form.VertScrollBox2->ViewportPosition().y(), 0.0);
    QCOMPARE(form.FKBBounds.top(), double(editBottom - 30));

    low->setFocus(); // the focus change shifts the content
    QVERIFY(form.FNeedOffset);
    QCOMPARE(form.VertScrollBox2->ViewportPosition().y(), 30.0);
    QCOMPARE(form.VertScrollBox2->ContentAlign(), TVertScrollBox::TAlign::Horizontal);
    // The content reaches at least 2 × client height − keyboard top, the growth CalcContentBottom
    // computes, so the 30 scroll has room.
    QVERIFY(form.VertScrollBox2->ContentBounds().bottom() >= 2 * client->height() - form.FKBBounds.top());

    // Hiding the keyboard clears the offset and the bounds, returns the content alignment to
    // Client, and lets Layout1 fill the scroll box again.
    kb->HideVirtualKeyboard();
    QVERIFY(!form.FNeedOffset);
    QCOMPARE(form.FKBBounds, QRectF());
    QCOMPARE(form.VertScrollBox2->ViewportPosition().y(), 0.0);
    QCOMPARE(form.VertScrollBox2->ContentAlign(), TVertScrollBox::TAlign::Client);
    QCOMPARE(form.Layout1->geometry(), QRect(QPoint(0, 0), form.VertScrollBox2->size()));
  }

  void orientation_data()
  {
    QTest::addColumn<int>("screen");
    QTest::addColumn<unsigned>("allowed");
    // A portrait screen allows only portrait, and either landscape screen allows both landscape
    // directions; the status bar orientation is 1 in every row.
    QTest::newRow("portrait") << int(soPortrait) << unsigned(soPortrait);
    QTest::newRow("inverted portrait") << int(soInvertedPortrait) << unsigned(soPortrait);
    QTest::newRow("landscape") << int(soLandscape) << unsigned(soLandscape | soInvertedLandscape);
    QTest::newRow("inverted landscape")
        << int(soInvertedLandscape) << unsigned(soLandscape | soInvertedLandscape);
  }
  void orientation()
  {
    QFETCH(int, screen);
    auto service = std::make_unique<TMemoryOrientationService>();
    TMemoryOrientationService *fake = service.get();
    TOrientationServices::Set(std::move(service));
    TfrmKestrowClient form;
    fake->ChangeOrientation(3, 0);
    fake->SetCurrentOrientation(TScreenOrientation(screen));
    QTEST(fake->SupportedOrientations(), "allowed");
    QCOMPARE(fake->StatusBarOrientation(), 1);
  }

  void frameStandCreatesOnceAndHidesAtOnce()
  {
    TfrmKestrowClient form;
    form.resize(300, 500);
    form.show();
    // NewFrame creates the frame hidden inside ClientArea; Show sizes it to fill the area, and it
    // keeps filling it after a resize.
    TFrameInfo<QWidget> *info = form.FrameStand1->NewFrame<QWidget>(form.ClientArea);
    QVERIFY(!info->Visible());
    info->Show();
    QVERIFY(info->Visible());
    QCOMPARE(info->Frame()->geometry(), form.ClientArea->rect());
    form.resize(320, 600);
    QTRY_COMPARE(info->Frame()->geometry(), form.ClientArea->rect());
    bool continued = false;
    // Hide(0, ...) hides the frame and runs the callback before returning, and the callback
    // already sees the frame hidden.
    info->Hide(0, [&] { continued = !info->Visible(); });
    QVERIFY(continued);
    info->Show();
    // Hide(50, ...) returns before its callback runs; QTRY waits for the callback, after which the
    // frame is hidden.
    info->Hide(50, [&] { continued = false; });
    QVERIFY(continued);
    QTRY_VERIFY(!continued);
    QVERIFY(!info->Visible());
  }

  // The map is many widgets that the start does not show: the form reads its settings, and the map is
  // made, once, at its first use, with those settings even when Config.ini has changed since.
  void mapMadeAtFirstUse()
  {
    // Clears the registered shell modules on leaving, so the maps module stays registered only for
    // this test.
    const auto registered = qScopeGuard([] { TShellModules::Clear(); });
    RegisterMapsModule();
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), ClosedLoopbackPort()) + "[Maps]\nKey=at-start\n");
    TfrmKestrowClient form;
    form.show();
    // After show() there is no maps frame slot and no map widget.
    QCOMPARE(form.FrameSlot(QLatin1String(GoogleMapsFrameSlot)), nullptr);
    QVERIFY(form.findChildren<TGoogleMapsFrame *>().isEmpty());
    // Config.ini changes after the form has read it; the map has to keep the key read at start.
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), ClosedLoopbackPort()) + "[Maps]\nKey=later\n");
    // Asking for the module brings the map into being: the frame slot then holds its frame, a
    // second Current() returns the same module, and there is exactly one map frame.
    TMapsModule *maps = TMapsModule::Current();
    QVERIFY(maps);
    QCOMPARE(maps->Settings().Key, QStringLiteral("at-start"));
    QCOMPARE(form.FrameSlot(QLatin1String(GoogleMapsFrameSlot)), maps->FGoogleMapsFrame);
    QCOMPARE(TMapsModule::Current(), maps);
    QCOMPARE(form.findChildren<TGoogleMapsFrame *>().size(), 1);
  }

private:
  // Made in init() and reset in cleanup(), so each test writes Config.ini into a folder of its
  // own.
  std::unique_ptr<TTestDataDir> FDir;
};

QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
