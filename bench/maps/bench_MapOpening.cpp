// The first opening of the map: from the tap on the map button to the page showing the markers and
// the route (goal: 1.5 s or less). The map has a destination, as after a scan in the yard.
//
// Each run is a new process, so that the web engine starts cold as it does at the first opening of a
// program run. The child polls the page from outside (what the page reports it shows) and prints
// the time; the route comes from qvx-server's map services on a loopback port.
//
//   bench_MapOpening [runs]

#include "TestServer.h"

#include "framework/ProgramHeap.h"
#include "framework/ui/WebView.h"
#include "maps/LeafletMapWidget.h"
#include "maps/MapsModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double GoalMs = 1500;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Child(int argc, char **argv, const QString &apiBase)
{
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  ProgramHeap::Configure(); // as the program's main() does
  QApplication app(argc, argv);
  QWidget window;
  window.resize(420, 800);
  auto *column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto *btnMap = new QToolButton(&window);
  btnMap->setFixedSize(44, 44);
  auto *client = new QWidget(&window);
  column->addWidget(btnMap);
  column->addWidget(client, 1);
  TFrameStand stand;
  TMapSettings settings;
  settings.APIBaseURL = apiBase;
  settings.Key = QStringLiteral("bench");
  auto maps = TMapsModule::Create(
      {client, &stand, [] { return 49.2488; }, [] { return -122.9805; }, [] { return true; }}, settings);
  // A destination as the yard module sets it after a verified scan.
  maps->Route.FDestinationRec = {-122.911, 49.205};
  auto *map = static_cast<TLeafletMapView *>(maps->FGoogleMapsFrame->Frame()->TMSFNCGoogleMaps1);
  TMapMarker destination = map->Marker(TMapsModule::MarkerDestination);
  destination.Latitude = 49.205;
  destination.Longitude = -122.911;
  map->SetMarker(TMapsModule::MarkerDestination, destination);
  QObject::connect(btnMap, &QToolButton::clicked, maps.get(), [&] { maps->GoogleMapsActionExecute(); });
  window.show();

  QElapsedTimer timer;
  bool asking = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (asking || !map->View())
      return;
    asking = true;
    map->View()->Evaluate(QStringLiteral("typeof qvxMapReport === 'function' ? qvxMapReport() : null"),
                          [&](const QVariant &v) {
                            asking = false;
                            const QVariantMap report = v.toMap();
                            if (report.value(QStringLiteral("markers")).toList().size() == 2 &&
                                report.value(QStringLiteral("polylines")).toList().size() == 1) {
                              std::printf("drawn %.1f\n", timer.nsecsElapsed() / 1e6);
                              std::fflush(stdout);
                              app.quit();
                            }
                          });
  });
  QTimer::singleShot(100, [&] {
    timer.start();
    btnMap->click(); // the tap
    poll.start(5);
  });
  QTimer::singleShot(30000, [&] { app.exit(1); });
  return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
  if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
    return Child(argc, argv, QString::fromLocal8Bit(argv[2]));

  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  TTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "qvx-server did not start: %s\n", qPrintable(server.ErrorString()));
    return 1;
  }
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), server.RootUrl() + QStringLiteral("/maps/api")});
    QByteArray line;
    while (!line.startsWith("drawn ") && child.waitForReadyRead(40000))
      while (child.canReadLine() && !line.startsWith("drawn "))
        line = child.readLine();
    child.waitForFinished(10000);
    if (!line.startsWith("drawn ")) {
      std::fprintf(stderr, "run %d: the map was not drawn\n%s", run + 1,
                   child.readAllStandardError().constData());
      return 1;
    }
    times.push_back(line.mid(6).trimmed().toDouble());
  }
  const double ms = Median(times);
  std::printf("tap on the map button to markers and route drawn, first opening, %d runs: median %.0f ms "
              "(min %.0f, max %.0f)\n",
              runs, ms, *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
  std::printf("  ratio to the goal of %.0f ms: %.2f (%s)\n", GoalMs, ms / GoalMs,
              ms <= GoalMs ? "met" : "missed");
  return 0;
}
