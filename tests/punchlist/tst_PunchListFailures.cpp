// A badge scan whose post fails, behind a proxy that spoils it as bad Wi-Fi would: the failure stays on
// screen until someone taps it, a badge typed meanwhile is refused and taken by nobody, the post's text
// comes before a failing reload's, the trace keeps it, and the scan ends within one request limit.
#include "PunchListSession.h"

#include "FaultProxy.h"
#include "WarningLog.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "common/Global.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

Q_DECLARE_METATYPE(TFault)

namespace {

constexpr int Scanned = 4; // the badge whose post fails
constexpr int Next = 5;    // the badge typed while the failure shows
const QByteArray PostPrefix = "POST /RADServer11/EMSServer.dll/TimeClock/PostTimeClock";
// The request limit here: short, so that a server that stops answering costs little.
constexpr int LimitMs = 2000;

} // namespace

class TestPunchListFailures : public QObject, public TPunchListSession {
  Q_OBJECT

  TTimeClockFrame *FFrame = nullptr;
  std::unique_ptr<TFaultProxy> FProxy;
  TDateTime FDay;
  int FDays = 0;

  // "E-<badge>" and Enter, typed as the scanner types them at the control that has the keyboard.
  static void TypeScan(QWidget *fallback, int badge)
  {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    QTest::keyClicks(target, QStringLiteral("E-%1").arg(badge));
    QTest::keyClick(target, Qt::Key_Return);
  }

private slots:
  void initTestCase()
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FProxy = std::make_unique<TFaultProxy>(quint16(FServer.Port()));
    Global::PortNumber = FProxy->Port();
    dmSecurityClient->EMSProvider->SetURLPort(FProxy->Port());
    dmSecurityClient->EMSProvider->SetTimeout(LimitMs);
    FForm->SetTimeClockAdmin(true);
    FForm->SetUserLoginID(1);
    FForm->SetUsername(QStringLiteral("admin"));
    FForm->SetLoggedIn(true);
    FFrame = TTimeClockFrame::OpenPunchList(FForm);
    QVERIFY(FFrame);
  }
  void cleanupTestCase()
  {
    FProxy->SetFault(TFault::None);
    StopSession();
  }
  void init()
  {
    // A day of its own for each case, weeks after the demo data, at 09:00.
    FDay = Date().AddDays(40 + ++FDays);
    SetNowForTesting([this] { return FDay.AddMs(9 * 3600 * TDateTime::MsPerSecond); });
    FProxy->SetFault(TFault::None);
    FFrame->ShowDate(FDay);
  }
  void cleanup()
  {
    FProxy->SetFault(TFault::None);
    CloseDialogs();
  }

  // The clock-in's post lost before the server (settled by reading the day back: not recorded), or the
  // server gone from the post on (nothing can be settled, and the reload fails too).
  void failureStaysWhileABadgeIsTyped_data()
  {
    QTest::addColumn<bool>("serverGone");
    QTest::addColumn<int>("stored"); // the scanned employee's records the server holds afterwards
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("post lost") << false << 0
                               << QStringList{QStringLiteral("An Error Occurred Processing Time Record!"),
                                              QStringLiteral("Not recorded: the server does not hold it")};
    QTest::newRow("server gone from the post on")
        << true << 1
        << QStringList{QStringLiteral("An Error Occurred Processing Time Record!"),
                       QStringLiteral("Not known whether it was recorded"),
                       QStringLiteral("check the record before clocking again"),
                       QStringLiteral("** An Error Occurred Finding Time Records! - ")};
  }
  void failureStaysWhileABadgeIsTyped()
  {
    QFETCH(bool, serverGone);
    QFETCH(int, stored);
    QFETCH(QStringList, texts);
    TWarningLog warnings;
    if (serverGone)
      FProxy->SetFaultFrom(TFault::NeverAnswer, PostPrefix);
    else
      FProxy->SetFault(TFault::ResetBeforeForward, PostPrefix, 1);

    TypeScan(FFrame->ListView1(), Scanned);
    QVERIFY(FProxy->Faulted() > 0);
    FProxy->SetFault(TFault::None);
    QVERIFY(DialogShown());
    const QString failure = DialogText();
    // Every text there, in order: the post's before the reload's.
    qsizetype at = 0;
    for (const QString &text : texts) {
      const qsizetype found = failure.indexOf(text, at);
      QVERIFY2(found >= 0, qPrintable(text + QStringLiteral(" in: ") + failure));
      at = found + text.size();
    }
    QVERIFY2(!warnings.In(QStringLiteral("qvx.timeclock"))
                  .filter(QStringLiteral("A time record was not posted"))
                  .isEmpty(),
             qPrintable(warnings.Lines().join(QLatin1Char('\n'))));

    // The next badge is refused and the failure stays, until it is tapped.
    TypeScan(FFrame->ListView1(), Next);
    QVERIFY(DialogShown());
    QCOMPARE(DialogText(), failure);
    QVERIFY(Dialog()->lbRefused->isVisible());
    QCOMPARE(Dialog()->lbRefused->text(), QStringLiteral("Scan not taken: press OK first."));
    QCOMPARE(RecordsOn(Next, FDay), 0);
    QCOMPARE(RecordsOn(Scanned, FDay), stored);
    QTest::mouseClick(Dialog()->btnOK, Qt::LeftButton);
    QTRY_VERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(RecordsOn(Next, FDay), 0);
  }

  // A server that stops answering from the post on: the scan (lookup, post, read-back, reload) ends
  // within one request limit, not one per request.
  void scanEndsWithinOneLimit()
  {
    FProxy->SetFaultFrom(TFault::NeverAnswer, PostPrefix);
    QElapsedTimer scan;
    scan.start();
    TypeScan(FFrame->ListView1(), Scanned);
    const qint64 took = scan.elapsed();
    QVERIFY(FProxy->Faulted() > 0);
    QVERIFY(DialogShown());
    // Each request waiting its own limit took twice the limit and more.
    QVERIFY2(took < LimitMs * 3 / 2, qPrintable(QStringLiteral("%1 ms").arg(took)));
  }
};

QTEST_MAIN(TestPunchListFailures)
#include "tst_PunchListFailures.moc"
