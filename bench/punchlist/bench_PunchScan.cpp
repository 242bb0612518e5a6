// A badge scan to the refreshed punch list, against qvx-server on a loopback port, for a day of 200
// and of 2,000 records of the department (goals: median 5 ms or less at 200; at 2,000 no more than
// 3 times the 200 figure).
//
// Each size runs in a process of its own: a fresh data folder with the busy day, the server started
// on it, the data modules and the main form made as the program makes them, the administrator logged
// in and the punch list opened. Each scan is typed into the list the way the keyboard-wedge scanner
// types it ("E-" and the employee's number, then Enter) for an employee still clocked in, who is
// clocked out; the time runs from the first key to the list refreshed and painted.
//
//   bench_PunchScan [scans]

#include "BenchProgram.h"

#include "codec/SysUtils.h"
#include "timeclock/Frames.TimeClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalMs = 5;
constexpr double GoalScale = 3;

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
int RunSize(int records, int scans)
{
  const QDate day = QDate::currentDate();
  BenchProgram::TSession session(records, day);
  if (!session.StartServer())
    return 1;
  // Clock-outs in the afternoon of the seeded day, whenever the benchmark runs.
  const TDateTime afternoon = TDateTime::FromQDate(day).AddMs(15 * TDateTime::MsPerHour);
  SetNowForTesting([afternoon] { return afternoon; });
  if (!session.Open(420))
    return 1;
  TTimeClockFrame *frame = session.PunchList();
  QCoreApplication::processEvents();
  if (frame->ItemCount() != records) {
    std::fprintf(stderr, "the punch list shows %d records, not %d\n", frame->ItemCount(), records);
    return 1;
  }

  const int before = ClockedOut(session.ServerDatabaseFile(), day);
  std::vector<double> times;
  for (int i = 0; i < scans; ++i) {
    QWidget *list = frame->ListView1();
    if (QApplication::focusWidget() != list) {
      std::fprintf(stderr, "scan %d: the list does not have the focus (a message is open?)\n", i + 1);
      return 1;
    }
    const QString badge = QStringLiteral("E-%1").arg(BenchDay::ClockedInEmpID(i));
    QElapsedTimer timer;
    timer.start();
    QTest::keyClicks(list, badge);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents(); // the refreshed list painted
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  const int after = ClockedOut(session.ServerDatabaseFile(), day);
  if (after - before != scans) {
    std::fprintf(stderr, "%d of %d scans clocked an employee out\n", after - before, scans);
    return 1;
  }
  BenchProgram::PrintFigures(times);
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  return BenchProgram::Main(
      argc, argv, {200, 2000}, 25, RunSize,
      [](const std::vector<BenchProgram::TFigures> &figures, int scans) {
        for (const BenchProgram::TFigures &f : figures)
          std::printf("badge scan to refreshed list, day of %d records, %d scans: median "
                      "%.1f ms (min %.1f, max %.1f)\n",
                      f.Records, scans, f.Median, f.Min, f.Max);
        const double median200 = figures[0].Median;
        std::printf("  ratio of the 200-record median to the goal of %.0f ms: %.2f (%s)\n", GoalMs,
                    median200 / GoalMs, median200 <= GoalMs ? "met" : "missed");
        const double scale = figures[1].Median / median200;
        std::printf("  2,000 records against 200: %.1f times (goal: %.0f or less; %s)\n", scale, GoalScale,
                    scale <= GoalScale ? "met" : "missed");
      });
}
