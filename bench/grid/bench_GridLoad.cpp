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

#include "BenchProgram.h"

#include "app/KestrowClient.h"
#include "framework/data/MemTable.h"
#include "framework/ui/FrameStand.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockGrid.h"
#include "timeclock/TimeClockClientdm.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalMs = 100;

// One size: prints "median min max" in ms on standard output.
int RunSize(int records, int runs)
{
  const QDate day = QDate::currentDate();
  BenchProgram::TSession session(records, day);
  if (!session.StartServer() || !session.Open(1280))
    return 1;
  TTimeClockFrame *punchList = session.PunchList();

  // The host: the grid in the punch list's slot, its refresh loading the grid's range.
  punchList->FTimeClockGridFrame = punchList->FrameStand1->NewFrame<TTimeClockGridFrame>(punchList->Layout2);
  TTimeClockGridFrame *grid = punchList->FTimeClockGridFrame->Frame();
  grid->FillLists();
  grid->SetOnRefreshDataClick(
      [grid] { dmTimeClockClient->LoadTimeClock(10, grid->RangeStart(), grid->RangeEnd()); });
  grid->deTimeClockEditStart->setDate(day.addDays(-1));
  grid->deTimeClockEditEnd->setDate(day);
  session.Form().SetTimeClockGrid(true);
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
      return 1;
    }
  }
  BenchProgram::PrintFigures(times);
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  return BenchProgram::Main(
      argc, argv, {500, 1000, 2000}, 15, RunSize,
      [](const std::vector<BenchProgram::TFigures> &figures, int runs) {
        for (const BenchProgram::TFigures &f : figures)
          std::printf(
              "grid refresh to first paint, range of %d records, %d runs: median %.1f ms (min %.1f, max "
              "%.1f), %.1f us per record\n",
              f.Records, runs, f.Median, f.Min, f.Max, f.Median * 1000 / f.Records);
        const double m500 = figures[0].Median, m1000 = figures[1].Median, m2000 = figures[2].Median;
        std::printf("  ratio of the 2,000-record median to the goal of %.0f ms: %.2f (%s)\n", GoalMs,
                    m2000 / GoalMs, m2000 <= GoalMs ? "met" : "missed");
        std::printf(
            "  2,000 records against 1,000: %.2f times; 1,000 against 500: %.2f times (linear: about 2)\n",
            m2000 / m1000, m1000 / m500);
      });
}
