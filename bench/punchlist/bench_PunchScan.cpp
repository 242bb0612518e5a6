// A badge scan to the refreshed punch list, against qvx-server on a loopback port, for a day of 200
// and of 2,000 records of the department (goals: median 50 ms or less at 200; at 2,000 no more than
// 10 times the 200 figure).
//
// Each size runs in a process of its own: a fresh data folder with the busy day, the server started
// on it, the data modules and the main form made as the program makes them, the administrator logged
// in and the punch list opened. Each scan is typed into the list the way the keyboard-wedge scanner
// types it ("E-" and the employee's number, then Enter) for an employee still clocked in, who is
// clocked out; the time runs from the first key to the list refreshed and painted.
//
//   bench_PunchScan [scans]

#include "BenchDay.h"
#include "TestServer.h"

#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "common/Global.h"
#include "framework/SysUtils.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ui/FrameStand.h"
#include "session/CaptureClientdm.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/TimeClockClientdm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalMs = 50;
constexpr double GoalScale = 10;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Records of the busy day that are clocked out, as the server holds them.
int ClockedOut(const QString &file, const QDate &day)
{
  int count = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-check"));
    db.setDatabaseName(file);
    if (db.open()) {
      QSqlQuery q(db);
      q.prepare(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK WHERE EMP_ID >= ? AND TIME_CLOCK_DATE = ? "
                               "AND Status = 'O'"));
      q.addBindValue(BenchDay::FirstEmpID);
      q.addBindValue(TDateTime::FromQDate(day).Ms());
      if (q.exec() && q.next())
        count = q.value(0).toInt();
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench-check"));
  return count;
}

// One size: prints "median min max" in ms on standard output.
int RunSize(int argc, char **argv, int records, int scans)
{
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString serverData = dir.filePath(QStringLiteral("server"));
  const QDate day = QDate::currentDate();
  try {
    BenchDay::Seed(serverData, records, day);
  } catch (const Exception &e) {
    std::fprintf(stderr, "seeding failed: %s\n", e.what());
    return 1;
  }
  TTestServer server;
  if (!server.Start(true, serverData)) {
    std::fprintf(stderr, "qvx-server did not start: %s\n", qPrintable(server.ErrorString()));
    return 1;
  }
  // Clock-outs in the afternoon of the seeded day, whenever the benchmark runs.
  const TDateTime afternoon = TDateTime::FromQDate(day).AddMs(15 * TDateTime::MsPerHour);
  SetNowForTesting([afternoon] { return afternoon; });

  AppPaths::SetDataDir(dir.filePath(QStringLiteral("client")));
  Global::Database = QLatin1String(BenchDay::Database);
  Global::IPAddress = server.Host();
  Global::PortNumber = server.Port();
  // The data modules and the main form, made as the program makes them.
  TProgramModules modules;
  TdmSecurityClient &securityClient = *modules.SecurityClient();
  int rc = 0;
  {
    TfrmKestrowClient form;
    frmKestrowClient = &form;
    form.resize(420, 800);
    form.show();
    form.ConfigCancelActionExecute(); // the benchmark logs in itself
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form))
      return 1;

    securityClient.EMSProvider->SetURLHost(server.Host());
    securityClient.EMSProvider->SetURLPort(server.Port());
    securityClient.BackendAuth->SetUserName(QStringLiteral("admin"));
    securityClient.BackendAuth->SetPassword(QStringLiteral("demo"));
    securityClient.BackendAuth->Login();
    form.SetDepartmentID(10);
    form.SetTimeClockAdmin(true);
    form.SetUserLoginID(1);
    form.SetUsername(QStringLiteral("admin"));
    TTimeClockFrame *frame = TTimeClockFrame::OpenPunchList(&form);
    QCoreApplication::processEvents();
    if (frame->ItemCount() != records) {
      std::fprintf(stderr, "the punch list shows %d records, not %d\n", frame->ItemCount(), records);
      return 1;
    }

    const int before = ClockedOut(QDir(serverData).filePath(QLatin1String(BenchDay::Database) + ".sqlite"), day);
    std::vector<double> times;
    for (int i = 0; i < scans; ++i) {
      QWidget *list = frame->ListView1();
      if (QApplication::focusWidget() != list) {
        std::fprintf(stderr, "scan %d: the list does not have the focus (a message is open?)\n", i + 1);
        rc = 1;
        break;
      }
      const QString badge = QStringLiteral("E-%1").arg(BenchDay::ClockedInEmpID(i));
      QElapsedTimer timer;
      timer.start();
      QTest::keyClicks(list, badge);
      QTest::keyClick(list, Qt::Key_Return);
      QCoreApplication::processEvents(); // the refreshed list painted
      times.push_back(timer.nsecsElapsed() / 1e6);
    }
    const int after = ClockedOut(QDir(serverData).filePath(QLatin1String(BenchDay::Database) + ".sqlite"), day);
    if (rc == 0 && after - before != scans) {
      std::fprintf(stderr, "%d of %d scans clocked an employee out\n", after - before, scans);
      rc = 1;
    }
    if (rc == 0)
      std::printf("%.2f %.2f %.2f\n", Median(times), *std::min_element(times.begin(), times.end()),
                  *std::max_element(times.begin(), times.end()));
    frmKestrowClient = nullptr;
  }
  SetNowForTesting({});
  dmCaptureClient = nullptr;
  dmTimeClockClient = nullptr;
  dmSecurityClient = nullptr;
  return rc;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc >= 4 && qstrcmp(argv[1], "--records") == 0)
    return RunSize(1, argv, std::atoi(argv[2]), std::atoi(argv[3]));

  QCoreApplication app(argc, argv);
  const int scans = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
  double medians[2] = {0, 0};
  const int sizes[2] = {200, 2000};
  for (int s = 0; s < 2; ++s) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--records"), QString::number(sizes[s]), QString::number(scans)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
      std::fprintf(stderr, "the run with %d records failed\n", sizes[s]);
      return 1;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    medians[s] = figures.value(0).toDouble();
    std::printf("badge scan to refreshed list, day of %d records, %d scans: median %.1f ms (min %.1f, max %.1f)\n",
                sizes[s], scans, medians[s], figures.value(1).toDouble(), figures.value(2).toDouble());
  }
  std::printf("  ratio of the 200-record median to the goal of %.0f ms: %.2f (%s)\n", GoalMs, medians[0] / GoalMs,
              medians[0] <= GoalMs ? "met" : "missed");
  const double scale = medians[1] / medians[0];
  std::printf("  2,000 records against 200: %.1f times (goal: %.0f or less; %s)\n", scale, GoalScale,
              scale <= GoalScale ? "met" : "missed");
  return 0;
}
