// The time-record grid: its refresh to the grid painted, against qvx-server on a loopback port, for a
// range of 500, 1,000 and 2,000 records of the department (goal: 2,000 records in 100 ms or less,
// linear in the records).
//
// Each size runs in a process of its own: a fresh data folder with the busy day, the server started
// on it, the data modules and the main form made as the program makes them, the administrator logged
// in and the grid shown in the punch list's slot, its refresh loading the grid's range. The time runs
// from the refresh button's click to the grid painted with the loaded records.
//
//   bench_GridLoad [runs]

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
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockGrid.h"
#include "timeclock/TimeClockClientdm.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalMs = 100;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One size: prints "median min max" in ms on standard output.
int RunSize(int argc, char **argv, int records, int runs)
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
  AppPaths::SetDataDir(dir.filePath(QStringLiteral("client")));
  Global::Database = QLatin1String(BenchDay::Database);
  Global::IPAddress = server.Host();
  Global::PortNumber = server.Port();
  TProgramModules modules;
  TdmSecurityClient &securityClient = *modules.SecurityClient();
  int rc = 0;
  {
    TfrmKestrowClient form;
    frmKestrowClient = &form;
    form.resize(1280, 800);
    form.show();
    form.ConfigCancelActionExecute();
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
    TTimeClockFrame *punchList = TTimeClockFrame::OpenPunchList(&form);

    // The host: the grid in the punch list's slot, its refresh loading the grid's range.
    punchList->FTimeClockGridFrame = punchList->FrameStand1->NewFrame<TTimeClockGridFrame>(punchList->Layout2);
    TTimeClockGridFrame *grid = punchList->FTimeClockGridFrame->Frame();
    grid->FillLists();
    grid->SetOnRefreshDataClick([grid] {
      dmTimeClockClient->LoadTimeClock(10, grid->RangeStart(), grid->RangeEnd());
    });
    grid->deTimeClockEditStart->setDate(day.addDays(-1));
    grid->deTimeClockEditEnd->setDate(day);
    form.SetTimeClockGrid(true);
    punchList->Layout1->hide();
    punchList->FTimeClockGridFrame->Show();
    QCoreApplication::processEvents();

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      dmTimeClockClient->FDMTTimeClock->Close();
      QCoreApplication::processEvents();
      QElapsedTimer timer;
      timer.start();
      grid->btnTimeCloclEditRefresh->click();
      grid->gridTimeClockEdit->viewport()->repaint(); // the first paint of the loaded rows
      times.push_back(timer.nsecsElapsed() / 1e6);
      if (dmTimeClockClient->FDMTTimeClock->RecordCount() < records) {
        std::fprintf(stderr, "the grid shows %d records, not %d or more\n",
                     dmTimeClockClient->FDMTTimeClock->RecordCount(), records);
        rc = 1;
        break;
      }
    }
    if (rc == 0)
      std::printf("%.2f %.2f %.2f\n", Median(times), *std::min_element(times.begin(), times.end()),
                  *std::max_element(times.begin(), times.end()));
    frmKestrowClient = nullptr;
  }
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
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int sizes[3] = {500, 1000, 2000};
  double medians[3] = {0, 0, 0};
  for (int s = 0; s < 3; ++s) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--records"), QString::number(sizes[s]), QString::number(runs)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
      std::fprintf(stderr, "the run with %d records failed\n", sizes[s]);
      return 1;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    medians[s] = figures.value(0).toDouble();
    std::printf("grid refresh to first paint, range of %d records, %d runs: median %.1f ms (min %.1f, max %.1f), "
                "%.1f us per record\n",
                sizes[s], runs, medians[s], figures.value(1).toDouble(), figures.value(2).toDouble(),
                medians[s] * 1000 / sizes[s]);
  }
  std::printf("  ratio of the 2,000-record median to the goal of %.0f ms: %.2f (%s)\n", GoalMs, medians[2] / GoalMs,
              medians[2] <= GoalMs ? "met" : "missed");
  std::printf("  2,000 records against 1,000: %.2f times; 1,000 against 500: %.2f times (linear: about 2)\n",
              medians[2] / medians[1], medians[1] / medians[0]);
  return 0;
}
