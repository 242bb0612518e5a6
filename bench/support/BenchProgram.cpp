/*
 * Drives whole-program benchmarks in two kinds of process. In the parent, Main starts the
 * executable again once per size, offscreen, as `--records N count`, and reads back the "median
 * min max" line that PrintFigures writes. In the child, Main makes the QApplication and calls
 * runSize. There a TSession is used in order: StartServer seeds a temporary folder and starts
 * qvx-server on it, then Open points the program's globals at it, makes the modules and main form,
 * logs in and opens the punch list. TPaintTicker timestamps its own repaints so a benchmark can
 * find the longest unpainted stretch.
 */
#include "BenchProgram.h"

#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/ProgramHeap.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/TimeClockClientdm.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace BenchProgram {

int Main(int argc, char **argv, const std::vector<int> &sizes, int defaultCount,
         const std::function<int(int records, int count)> &runSize,
         const std::function<void(const std::vector<TFigures> &figures, int count)> &report)
{
  if (argc >= 4 && qstrcmp(argv[1], "--records") == 0) {
    // The program as main() starts it.
    ProgramHeap::Configure();
    // QApplication keeps a reference to its argc, so appArgc lives as long as app; a count of 1
    // shows it only the program name, not the benchmark's own arguments.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    return runSize(std::atoi(argv[2]), std::atoi(argv[3]));
  }
  QCoreApplication app(argc, argv);
  // A non-number or a value below 1 gives 1.
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultCount;
  std::vector<TFigures> result;
  for (const int size : sizes) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--records"), QString::number(size), QString::number(count)});
    // Up to ten minutes per size; a timeout or a non-zero exit stops the remaining sizes and
    // returns 1.
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
      std::fprintf(stderr, "the run with %d records failed\n", size);
      return 1;
    }
    // Missing fields read as 0, as do the figures of a child whose list of times was empty.
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    result.push_back(
        {size, figures.value(0).toDouble(), figures.value(1).toDouble(), figures.value(2).toDouble()});
  }
  report(result, count);
  return 0;
}

// Gaps run from 0 to the first paint, between paints, and from the last paint to endMs: paints at
// 5, 12 and 40 with endMs 50 give 5, 7, 28 and 10, so 28; with no paints the result is endMs.
double TPaintTicker::LongestGap(double endMs) const
{
  double previous = 0, longest = 0;
  for (const double at : Paints) {
    longest = std::max(longest, at - previous);
    previous = at;
  }
  return std::max(longest, endMs - previous);
}

TPaintTicker::TPaintTicker(QWidget *parent) : QWidget(parent)
{
  // Filters the whole application so that it sees the Show events of its siblings.
  qApp->installEventFilter(this);
}

bool TPaintTicker::eventFilter(QObject *watched, QEvent *event)
{
  // A screen or dialog shown over it would hide it, and a hidden widget is not painted.
  if (event->type() == QEvent::Show && watched != this && watched->parent() == parent())
    raise();
  return false;
}

// update() asks for the next paint, so paints keep coming while the event loop runs; they are
// timed only once Clock is started.
void TPaintTicker::paintEvent(QPaintEvent *)
{
  if (Clock.isValid())
    Paints.push_back(Clock.nsecsElapsed() / 1e6);
  update();
}

void PrintFigures(const std::vector<double> &times)
{
  std::vector<double> v = times;
  std::sort(v.begin(), v.end());
  if (v.empty())
    return;
  // An even count averages the two middle values: 2, 3, 5, 9 gives 4.
  const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  std::printf("%.2f %.2f %.2f\n", median, v.front(), v.back());
}

TSession::TSession(int records, const QDate &day) : FRecords(records), FDay(day) {}

// The global form pointer is cleared only if it still points at this form; the form goes before
// the modules, and the global data-module pointers are cleared after them.
TSession::~TSession()
{
  if (frmKestrowClient == FForm.get())
    frmKestrowClient = nullptr;
  FForm.reset();
  SetNowForTesting({});
  FModules.reset();
  dmCaptureClient = nullptr;
  dmTimeClockClient = nullptr;
  dmSecurityClient = nullptr;
}

QString TSession::ServerDatabaseFile() const
{
  return QDir(FDir.filePath(QStringLiteral("server")))
      .filePath(QLatin1String(BenchDay::Database) + ".sqlite");
}

bool TSession::StartServer()
{
  const QString serverData = FDir.filePath(QStringLiteral("server"));
  // Seeding errors are reported and turned into false rather than passed on.
  try {
    BenchDay::Seed(serverData, FRecords, FDay);
  } catch (const Exception &e) {
    std::fprintf(stderr, "seeding failed: %s\n", e.what());
    return false;
  }
  if (!FServer.Start(true, serverData)) {
    std::fprintf(stderr, "qvx-server did not start: %s\n", qPrintable(FServer.ErrorString()));
    return false;
  }
  return true;
}

bool TSession::Open(int width)
{
  AppPaths::SetDataDir(FDir.filePath(QStringLiteral("client")));
  Global::Database = QLatin1String(BenchDay::Database);
  Global::IPAddress = FServer.Host();
  Global::PortNumber = FServer.Port();
  FModules = std::make_unique<TProgramModules>();
  TdmSecurityClient &securityClient = *FModules->SecurityClient();

  // The form is published through the global frmKestrowClient, which the destructor clears.
  FForm = std::make_unique<TfrmKestrowClient>();
  frmKestrowClient = FForm.get();
  FForm->resize(width, 800);
  FForm->show();
  FForm->ConfigCancelActionExecute(); // the benchmark logs in itself
  QApplication::setActiveWindow(FForm.get());
  if (!QTest::qWaitForWindowActive(FForm.get())) {
    std::fprintf(stderr, "the main form did not become active\n");
    return false;
  }
  // Points the security module at the test server and logs in as the demo administrator.
  securityClient.EMSProvider->SetURLHost(FServer.Host());
  securityClient.EMSProvider->SetURLPort(FServer.Port());
  securityClient.BackendAuth->SetUserName(QStringLiteral("admin"));
  securityClient.BackendAuth->SetPassword(QStringLiteral("demo"));
  securityClient.BackendAuth->Login();
  FForm->SetDepartmentID(10);
  FForm->SetTimeClockAdmin(true);
  FForm->SetUserLoginID(1);
  FForm->SetUsername(QStringLiteral("admin"));
  // The program hides its login screen when the login succeeds; this login is the benchmark's own,
  // so it hides the screen the form showed, which would otherwise be painted over the punch list.
  if (auto *login = FForm->findChild<QWidget *>(QStringLiteral("LoginFrame")))
    login->hide();
  // The punch-list frame is kept as a plain pointer and is not deleted here.
  FPunchList = TTimeClockFrame::OpenPunchList(FForm.get());
  return true;
}

} // namespace BenchProgram
