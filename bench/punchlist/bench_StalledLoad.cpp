// A punch-list refresh against a server that takes the connection and never answers, until the load
// gives up at its time limit: the longest the window goes without painting while it waits (goal: 100
// ms or less), and when "Working..." is first painted.
//
// The program is made and logged in against qvx-server on a busy day of 200 records, as in
// bench_PunchScan, then pointed at a listening socket that nobody answers. A small widget of the
// window asks to be painted again each time it is painted, as anything moving on the screen would;
// the gaps are taken between its paints, from the tap on the refresh button to the load's end.
//
//   bench_StalledLoad [loads]

#include "BenchProgram.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalMs = 100;
constexpr int LimitMs = 2000; // the load's time limit in the benchmark

// The first paint of the overlay with its "Working..." caption, in ms on the clock.
class TWorkingSeen : public QObject {
public:
  TWorkingSeen(TfrmKestrowClient &form, QElapsedTimer &clock) : FForm(form), FClock(clock) {}
  double At = -1;

  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (At < 0 && event->type() == QEvent::Paint && FClock.isValid()) {
      const TWaitFrame *dialog = FForm.FWaitFrame ? FForm.FWaitFrame->Frame() : nullptr;
      if (dialog && watched == dialog && dialog->lbDialogType->text() == QLatin1String("Working..."))
        At = FClock.nsecsElapsed() / 1e6;
    }
    return false;
  }

private:
  TfrmKestrowClient &FForm;
  QElapsedTimer &FClock;
};

// Prints "median min max" of the longest gaps; says when "Working..." was painted on standard error.
int RunSize(int records, int loads)
{
  const QDate day = QDate::currentDate();
  BenchProgram::TSession session(records, day);
  if (!session.StartServer())
    return 1;
  if (!session.Open(420))
    return 1;
  TfrmKestrowClient &form = session.Form();
  TTimeClockFrame *frame = session.PunchList();
  QTcpServer stalled;
  if (!stalled.listen(QHostAddress::LocalHost)) {
    std::fprintf(stderr, "no stalled server: %s\n", qPrintable(stalled.errorString()));
    return 1;
  }
  Global::PortNumber = stalled.serverPort();
  dmSecurityClient->EMSProvider->SetURLPort(stalled.serverPort());
  dmSecurityClient->EMSProvider->SetTimeout(LimitMs);

  auto *ticker = new BenchProgram::TPaintTicker(&form);
  QElapsedTimer &clock = ticker->Clock;
  ticker->setGeometry(0, 0, 4, 4);
  ticker->show();
  ticker->raise();
  TWorkingSeen working(form, clock);
  qApp->installEventFilter(&working);

  std::vector<double> gaps, workingAt;
  for (int i = 0; i < loads; ++i) {
    QCoreApplication::processEvents();
    ticker->Paints.clear();
    working.At = -1;
    clock.start();
    QTest::mouseClick(frame->btnRefresh, Qt::LeftButton);
    const double end = clock.nsecsElapsed() / 1e6;
    clock.invalidate();
    if (end < LimitMs * 0.9) {
      std::fprintf(stderr, "load %d ended after %.0f ms, before its time limit\n", i + 1, end);
      return 1;
    }
    const double longest = ticker->LongestGap(end);
    gaps.push_back(longest);
    workingAt.push_back(working.At);
    // The load's failure message.
    if (form.FWaitFrame && form.FWaitFrame->Visible())
      form.FWaitFrame->Frame()->btnOK->click();
  }
  qApp->removeEventFilter(&working);
  BenchProgram::PrintFigures(gaps);
  std::sort(workingAt.begin(), workingAt.end());
  // Beside the figures, which go to the benchmark's own process on standard output.
  std::fprintf(stderr, "\"Working...\" first painted after: median %.0f ms (-1: never)\n",
               workingAt[workingAt.size() / 2]);
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  return BenchProgram::Main(
      argc, argv, {200}, 3, RunSize, [](const std::vector<BenchProgram::TFigures> &figures, int loads) {
        const BenchProgram::TFigures &f = figures[0];
        std::printf("load against a server that never answers (time limit %d ms), %d loads: "
                    "longest gap between two paints, median %.0f ms (min %.0f, max %.0f)\n",
                    LimitMs, loads, f.Median, f.Min, f.Max);
        std::printf("  ratio to the goal of %.0f ms: %.2f (%s)\n", GoalMs, f.Median / GoalMs,
                    f.Median <= GoalMs ? "met" : "missed");
      });
}
