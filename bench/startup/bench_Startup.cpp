// Start of the program to its login screen shown, and its resident memory then, before any web view
// is used (goals: 50 ms or less; 50 MB or less).
//
// Each run starts this program again as a new process (offscreen), which runs the program's own
// main() against a qvx-server with demo data on a loopback port and a data folder of its
// own, and reports once the login frame has been painted. The time is taken here, from the start of
// the process to that report, so it includes loading the libraries; the memory is the new process's
// VmRSS at that moment.
//
//   bench_Startup [runs]

#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int QvxTimeClockMain(int argc, char *argv[]); // the program's main(), src/app/main.cpp

namespace {

constexpr double GoalMs = 50;
constexpr double GoalMB = 50;

qint64 ResidentKb()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Reports on standard output once the login frame has been painted, then ends the program.
class TLoginShown : public QObject {
public:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (!FDone && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("LoginFrame")) {
      FDone = true;
      QTimer::singleShot(0, [] {
        std::printf("shown %lld\n", static_cast<long long>(ResidentKb()));
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    }
    return false;
  }

private:
  bool FDone = false;
};

// Runs as the application object is made, before main() goes on.
void WatchForLogin()
{
  auto *shown = new TLoginShown;
  shown->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(shown);
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc >= 2 && qstrcmp(argv[1], "--child") == 0) {
    qAddPreRoutine(WatchForLogin);
    argv[1] = argv[0];
    return QvxTimeClockMain(argc - 1, argv + 1);
  }

  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  TTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "qvx-server did not start: %s\n", qPrintable(server.ErrorString()));
    return 1;
  }

  std::vector<double> times, megabytes;
  for (int run = 0; run < runs; ++run) {
    QTemporaryDir data;
    QFile config(data.filePath(QStringLiteral("Config.ini")));
    if (!config.open(QIODevice::WriteOnly))
      return 1;
    config.write(QStringLiteral("[Data]\nIPAddress=%1\nPortNumber=%2\nDatabase=CV_CORVETH\n")
                     .arg(server.Host())
                     .arg(server.Port())
                     .toUtf8());
    config.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("--data-dir"), data.path()});
    QByteArray line;
    while (!line.endsWith('\n') && child.waitForReadyRead(20000))
      line += child.readLine();
    const double ms = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(10000);
    if (!line.startsWith("shown ")) {
      std::fprintf(stderr, "run %d: the login screen was not shown\n%s", run + 1,
                   child.readAllStandardError().constData());
      return 1;
    }
    times.push_back(ms);
    megabytes.push_back(line.mid(6).trimmed().toDouble() * 1024 / 1e6); // VmRSS is in KiB
  }

  const double ms = Median(times);
  const double mb = Median(megabytes);
  std::printf("start to login screen shown, %d runs: median %.0f ms (min %.0f, max %.0f)\n", runs, ms,
              *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
  std::printf("  ratio to the goal of %.0f ms: %.2f (%s)\n", GoalMs, ms / GoalMs,
              ms <= GoalMs ? "met" : "missed");
  std::printf("resident memory at the login screen: median %.1f MB\n", mb);
  std::printf("  ratio to the goal of %.0f MB: %.2f (%s)\n", GoalMB, mb / GoalMB,
              mb <= GoalMB ? "met" : "missed");
  return 0;
}
