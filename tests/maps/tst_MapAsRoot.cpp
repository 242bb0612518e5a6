#include "ProgramTestSession.h"

#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "framework/ui/WebView.h"
#include "maps/MapsModule.h"

#include <QAction>
#include <QtTest>

#include <unistd.h>

// The web engine ends the whole program when it starts as root with its sandbox on: the map refuses to
// start it, says why and what to do, and the rest of the program goes on.
class tst_MapAsRoot : public QObject {
  Q_OBJECT

  TProgramTestSession FSession;

private slots:
  void startRefusal_data()
  {
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("disableSandbox");
    QTest::addColumn<QByteArray>("chromiumFlags");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a user") << false << QByteArray() << QByteArray() << false;
    QTest::newRow("root") << true << QByteArray() << QByteArray() << true;
    QTest::newRow("root, sandbox off") << true << QByteArray("1") << QByteArray() << false;
    QTest::newRow("root, no-sandbox flag")
        << true << QByteArray() << QByteArray("--disable-gpu --no-sandbox") << false;
    QTest::newRow("root, other flags") << true << QByteArray() << QByteArray("--no-sandboxes") << true;
  }
  void startRefusal()
  {
    QFETCH(bool, root);
    QFETCH(QByteArray, disableSandbox);
    QFETCH(QByteArray, chromiumFlags);
    QFETCH(bool, refused);
    const QString refusal = TWebView::StartRefusal(root, disableSandbox, chromiumFlags);
    QCOMPARE(!refusal.isEmpty(), refused);
    if (refused)
      QVERIFY(refusal.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")));
  }

  void mapAsRootSaysWhyAndTheProgramGoesOn()
  {
    if (geteuid() != 0)
      QSKIP("Runs as root only: as another user the web engine starts with its sandbox");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QString failure = FSession.StartProgram();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = FSession.ShowFormLoggedIn(QStringLiteral("admin"), 420, 800, false);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    TfrmKestrowClient *form = FSession.FForm;
    FSession.CloseDialogs();

    // Twice: the second opening tries again and refuses again, still without the engine.
    for (int opening = 0; opening < 2; ++opening) {
      form->GoogleMapsAction->trigger();
      QCOMPARE(FSession.DialogText(), TWebView::StartRefusal(true, {}, {}));
      QVERIFY(!Shell()->FrameSlot(QLatin1String(GoogleMapsFrameSlot))->Visible());
      FSession.CloseDialogs();
    }
    // The program goes on: the log-out question comes as ever.
    form->LogoutAction->trigger();
    QCOMPARE(FSession.DialogText(), QStringLiteral("Log Out of Application?"));
    FSession.CloseDialogs();
    delete form;
    FSession.FForm = nullptr;
  }
};

QTEST_MAIN(tst_MapAsRoot)
#include "tst_MapAsRoot.moc"
