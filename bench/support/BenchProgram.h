#pragma once

#include "BenchDay.h"
#include "TestServer.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TProgramModules;
class TfrmKestrowClient;
class TTimeClockFrame;

// What the benchmarks that drive the whole program share: each size runs in a process of its own (the
// benchmark starts itself again as `--records N count`), which makes the program against qvx-server
// on a busy day, and hands its times back on standard output.
namespace BenchProgram {

// A small widget that asks to be painted again each time it is painted, as anything moving on the
// screen would: the times of its paints tell how long the window went unpainted.
class TPaintTicker : public QWidget {
public:
  explicit TPaintTicker(QWidget *parent);
  QElapsedTimer Clock;        // paints count while it runs
  std::vector<double> Paints; // ms on Clock

  // The longest time without a paint from the clock's start to `endMs`.
  double LongestGap(double endMs) const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *) override;
};

// The times of one size's run, in ms.
struct TFigures {
  int Records = 0;
  double Median = 0;
  double Min = 0;
  double Max = 0;
};

// The benchmark's main: in a size's run, `runSize` (its QApplication made here; it ends with
// PrintFigures); otherwise every size run in turn, offscreen, and `report` given their figures in the
// order of `sizes`. The count of each run is the first argument, else `defaultCount`.
int Main(int argc, char **argv, const std::vector<int> &sizes, int defaultCount,
         const std::function<int(int records, int count)> &runSize,
         const std::function<void(const std::vector<TFigures> &figures, int count)> &report);

// In a size's run: hands the figures of `times` to the benchmark's own process.
void PrintFigures(const std::vector<double> &times);

// In a size's run: a fresh data folder with the busy day of `records` records, qvx-server started on
// it, and the program's data modules and main form (`width` wide) made as the program makes them,
// with the demo administrator logged in for the department and the punch list opened.
class TSession {
public:
  TSession(int records, const QDate &day);
  ~TSession();
  TSession(const TSession &) = delete;
  TSession &operator=(const TSession &) = delete;

  // Seeds and starts the server; false when it could not (said on standard error).
  bool StartServer();
  // Makes the program and logs in; false when it could not (said on standard error).
  bool Open(int width);

  QString ServerDatabaseFile() const;
  TfrmKestrowClient &Form() const { return *FForm; }
  TTimeClockFrame *PunchList() const { return FPunchList; }

private:
  int FRecords;
  QDate FDay;
  QTemporaryDir FDir;
  TTestServer FServer;
  std::unique_ptr<TProgramModules> FModules;
  std::unique_ptr<TfrmKestrowClient> FForm;
  TTimeClockFrame *FPunchList = nullptr;
};

} // namespace BenchProgram
