// The punch list while the server keeps it waiting: the window paints and says so, and everything the
// program would otherwise do meanwhile (its timers, a badge typed at the wall) waits, in order, until
// the load is over.
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "common/Global.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"

#include "PunchListSession.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

namespace {

// Watches the form while a load runs: the paints it gets, whether "Working..." is on top, and the
// badge typed at the first paint (posted as the keyboard would hand it over).
class TWaitWatcher : public QObject {
public:
  TWaitWatcher(TfrmKestrowClient *form, QWidget *scanner, QString badge)
      : FForm(form), FScanner(scanner), FBadge(std::move(badge))
  {
  }

  bool Loading = false;
  int Paints = 0;
  bool WorkingOnTop = false;

  bool eventFilter(QObject *watched, QEvent *event) override
  {
    auto *widget = qobject_cast<QWidget *>(watched);
    if (Loading && event->type() == QEvent::Paint && widget && widget->window() == FForm) {
      ++Paints;
      if (!FTyped) {
        FTyped = true;
        for (const QChar c : FBadge + QLatin1Char('\r')) {
          const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return) : c.toUpper().unicode();
          for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(FScanner, new QKeyEvent(type, key, Qt::NoModifier, QString(c)));
        }
      }
      const TWaitFrame *dialog = OverlayDialog(FForm);
      if (OverlayShown(FForm) && dialog->lbDialogType->text() == QLatin1String("Working...")) {
        const QWidget *top = FForm->childAt(FForm->rect().center());
        WorkingOnTop = WorkingOnTop || (top && (top == dialog || dialog->isAncestorOf(top)));
      }
    }
    return false;
  }

private:
  TfrmKestrowClient *FForm;
  QWidget *FScanner;
  QString FBadge;
  bool FTyped = false;
};

} // namespace

class TestPunchListWaits : public QObject, public TPunchListSession {
  Q_OBJECT

  TTimeClockFrame *FFrame = nullptr;
  TDateTime FDay;

  // The program's server and probe pointed at `port`.
  static void PointAt(quint16 port)
  {
    Global::PortNumber = port;
    dmSecurityClient->EMSProvider->SetURLPort(port);
  }

private slots:
  void initTestCase()
  {
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FDay = Date().AddDays(35);
    SetNowForTesting([this] { return FDay.AddMs(9 * 3600 * TDateTime::MsPerSecond); });
    FForm->SetTimeClockAdmin(true);
    FForm->SetUserLoginID(1);
    FForm->SetUsername(QStringLiteral("admin"));
    FForm->SetLoggedIn(true);
    FFrame = TTimeClockFrame::OpenPunchList(FForm);
    QVERIFY(FFrame);
  }
  void cleanupTestCase() { StopSession(); }

  // The server takes the connection and never answers: the refresh waits out its time limit with the
  // window painting "Working..." on top, the clock's timer and a badge typed meanwhile run after it.
  void refreshAgainstAServerThatNeverAnswers()
  {
    QTcpServer stalled; // the system accepts its connections; nothing ever reads or answers them
    QVERIFY2(stalled.listen(QHostAddress::LocalHost), qPrintable(stalled.errorString()));
    const quint16 realPort = quint16(Global::PortNumber);
    const int limit = dmSecurityClient->EMSProvider->Timeout();
    dmSecurityClient->EMSProvider->SetTimeout(1500);
    PointAt(stalled.serverPort());
    auto restore = qScopeGuard([&] {
      PointAt(realPort);
      dmSecurityClient->EMSProvider->SetTimeout(limit);
    });

    const int employee = 4;
    QCOMPARE(RecordsOn(employee, FDay), 0);
    TWaitWatcher watcher(FForm, FFrame->ListView1(), QStringLiteral("E-%1").arg(employee));
    qApp->installEventFilter(&watcher);
    int ticksWhileLoading = 0;
    int ticksAfter = 0;
    const QMetaObject::Connection tick = connect(FFrame->Timer2, &QTimer::timeout, this, [&] {
      ++(watcher.Loading ? ticksWhileLoading : ticksAfter);
    });
    FFrame->Timer2->start(20);

    watcher.Loading = true;
    QTest::mouseClick(FFrame->btnRefresh, Qt::LeftButton); // returns once the load has given up
    watcher.Loading = false;
    qApp->removeEventFilter(&watcher);

    QVERIFY2(watcher.Paints > 1, qPrintable(QString::number(watcher.Paints)));
    QVERIFY(watcher.WorkingOnTop);
    QCOMPARE(ticksWhileLoading, 0);
    QVERIFY2(DialogText().startsWith(QStringLiteral("** An Error Occurred Finding Time Records! - ")),
             qPrintable(DialogText()));
    QCOMPARE(RecordsOn(employee, FDay), 0); // the badge is still waiting its turn

    // The server is back; the badge typed during the wait is taken now, as are the clock's ticks.
    PointAt(realPort);
    CloseDialogs();
    QTRY_COMPARE(RecordsOn(employee, FDay), 1);
    QTRY_VERIFY(ticksAfter > 0);
    disconnect(tick);
    FFrame->Timer2->start(1000);
  }
};

QTEST_MAIN(TestPunchListWaits)
#include "tst_PunchListWaits.moc"
