// qvx-server [--host H] [--port N] [--data DIR] [--demo] [--session-idle MINUTES]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

#include "QvxServer.h"
#include "codec/SysUtils.h"

int main(int argc, char *argv[])
{
  // The stopSignals are taken by sigwait below; every thread started from here inherits the mask.
  sigset_t stopSignals;
  // SIGHUP stops the server just as SIGINT and SIGTERM do; blocked before any thread exists, none
  // of the three runs its default action, and sigwait alone receives them.
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A peer that closes its connection would otherwise kill the process with SIGPIPE on the next
  // write; with the signal ignored, the write fails instead.
  std::signal(SIGPIPE, SIG_IGN);
  TQvxServer::ConfigureHeap();

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qvx-server"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QVX_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Stand-in application server of QVXTimeClock"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on (127.0.0.1)."),
                                QStringLiteral("H"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("Port to listen on, 0 for any free port (8080)."),
                                QStringLiteral("N"), QStringLiteral("8080"));
  const QCommandLineOption data(
      QStringLiteral("data"),
      QStringLiteral("Folder of the databases (qvx-server-data in the working folder)."),
      QStringLiteral("DIR"), QStringLiteral("qvx-server-data"));
  const QCommandLineOption demo(QStringLiteral("demo"),
                                QStringLiteral("Seed demo data into databases it creates (off)."));
  const QCommandLineOption sessionIdle(QStringLiteral("session-idle"),
                                       QStringLiteral("Minutes after which an unused session ends (1440)."),
                                       QStringLiteral("MINUTES"), QStringLiteral("1440"));
  parser.addOptions({host, port, data, demo, sessionIdle});
  // process() prints help, the version or an option error and exits before anything below runs.
  parser.process(app);

  TServerOptions options;
  options.Host = parser.value(host);
  bool ok = false;
  options.Port = parser.value(port).toInt(&ok);
  // Bad arguments exit with status 2; a failed start exits with 1.
  if (!ok || options.Port < 0 || options.Port > 65535) {
    std::fprintf(stderr, "qvx-server: --port must be a number from 0 to 65535\n");
    return 2;
  }
  const int idleMinutes = parser.value(sessionIdle).toInt(&ok);
  // 525,600 minutes is 365 days; the 1440 default becomes 86,400 seconds below.
  if (!ok || idleMinutes < 1 || idleMinutes > 525600) {
    std::fprintf(stderr, "qvx-server: --session-idle must be a number of minutes from 1 to 525600\n");
    return 2;
  }
  options.SessionIdleSeconds = idleMinutes * 60;
  // A relative folder resolves against the working folder at start.
  options.DataDir = QDir(parser.value(data)).absolutePath();
  options.Demo = parser.isSet(demo);
  // Hash strength for new passwords; tests lower it to stay fast.
  const int iterations = qEnvironmentVariableIntValue("QVX_SERVER_PBKDF2_ITERATIONS", &ok);
  if (ok && iterations > 0)
    options.PasswordIterations = iterations;

  options.Sms = TSmsServiceOptions::FromEnvironment();

  TQvxServer server(options);
  try {
    server.Start();
  } catch (const Exception &e) {
    std::fprintf(stderr, "qvx-server: %s\n", e.what());
    return 1;
  }
  if (server.HasDemoUsers())
    std::fprintf(stderr,
                 "qvx-server: WARNING: demo accounts with the published demo password exist in %s; "
                 "do not use this data folder for real data\n",
                 qPrintable(QDir::toNativeSeparators(options.DataDir)));
  // Host and port are read from the started server rather than from the options; the flush gets
  // the line out at once when stdout is a pipe.
  std::fprintf(stdout, "listening on http://%s:%d\n", qPrintable(server.Host()), server.Port());
  std::fflush(stdout);

  int received = 0;
  // The main thread blocks here, without running an event loop, until a stop signal arrives; Stop
  // then runs before a normal exit.
  sigwait(&stopSignals, &received);
  server.Stop();
  return 0;
}
