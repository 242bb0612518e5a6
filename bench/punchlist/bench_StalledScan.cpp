// A badge scan against a server that stops answering from the scan's post on, at the program's own
// request limit (15 s): how long the kiosk takes no input, from the first key to the scan's end (goal:
// one limit for the whole scan, its lookup, post, read-back and reload, with 5% for what follows it).
//
// The program is made and logged in against qvx-server on a busy day of 200 records, as in
// bench_PunchScan, through a loopback proxy that swallows the post and every request after it.
//
//   bench_StalledScan [scans]

#include "BenchProgram.h"

#include "FaultProxy.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <vector>

namespace {

// One size: prints "median min max" in ms on standard output.
int RunSize(int records, int scans)
{
  const QDate day = QDate::currentDate();
  BenchProgram::TSession session(records, day);
  if (!session.StartServer())
    return 1;
  const TDateTime afternoon = TDateTime::FromQDate(day).AddMs(15 * TDateTime::MsPerHour);
  SetNowForTesting([afternoon] { return afternoon; });
  if (!session.Open(420))
    return 1;
  TfrmKestrowClient &form = session.Form();
  TTimeClockFrame *frame = session.PunchList();
  TFaultProxy proxy{quint16(Global::PortNumber)};
  Global::PortNumber = proxy.Port();
  dmSecurityClient->EMSProvider->SetURLPort(proxy.Port());

  std::vector<double> times;
  for (int i = 0; i < scans; ++i) {
    QCoreApplication::processEvents();
    proxy.SetFaultFrom(TFault::NeverAnswer, "POST /RADServer11/EMSServer.dll/TimeClock/PostTimeClock");
    QWidget *list = frame->ListView1();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClicks(list, QStringLiteral("E-%1").arg(BenchDay::ClockedInEmpID(i)));
    QTest::keyClick(list, Qt::Key_Return);
    times.push_back(timer.nsecsElapsed() / 1e6);
    proxy.SetFault(TFault::None);
    if (proxy.Faulted() == 0) {
      std::fprintf(stderr, "scan %d: no post was sent\n", i + 1);
      return 1;
    }
    // The scan's failure message.
    if (form.FWaitFrame && form.FWaitFrame->Visible())
      form.FWaitFrame->Frame()->btnOK->click();
  }
  BenchProgram::PrintFigures(times);
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  return BenchProgram::Main(
      argc, argv, {200}, 2, RunSize, [](const std::vector<BenchProgram::TFigures> &figures, int scans) {
        const BenchProgram::TFigures &f = figures[0];
        const double limit = TEmsProvider::DefaultTimeoutMs;
        std::printf("badge scan against a server gone from the post on (request limit %.0f ms), %d scans: "
                    "median %.0f ms (min %.0f, max %.0f)\n",
                    limit, scans, f.Median, f.Min, f.Max);
        std::printf("  ratio of the longest to the limit: %.2f (%s)\n", f.Max / limit,
                    f.Max <= limit * 1.05 ? "met" : "missed");
      });
}
