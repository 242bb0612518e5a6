/*
 * Runs the qvx-server program as a child process and reads its standard output until the
 * "listening on" line reports the host and port it picked. Stop asks the server to end and kills
 * it only if it does not, while Kill ends it at once. Log and LogPath expose the server's standard
 * error, which is appended to a file in the object's temporary folder. DatabaseValue and
 * DatabaseExec open the server's SQLite file directly through a short-lived named connection.
 */
#include "TestServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>
#include <sys/prctl.h>

TTestServer::TTestServer() = default;

TTestServer::~TTestServer()
{
  // Stopping here means a test that forgets Stop does not leave the server running after the
  // object is gone.
  Stop();
}

QString TTestServer::Executable()
{
  // The environment variable wins over the path built in at compile time; the bare name is used
  // last and is looked up on PATH.
  const QString fromEnvironment = qEnvironmentVariable("QVX_SERVER_EXE");
  if (!fromEnvironment.isEmpty())
    return fromEnvironment;
#ifdef QVX_SERVER_EXE
  return QStringLiteral(QVX_SERVER_EXE);
#else
  return QStringLiteral("qvx-server");
#endif
}

bool TTestServer::Start(bool demo, const QString &dataDir, int timeoutMs)
{
  // Any earlier run is stopped first, so calling Start twice restarts the server instead of
  // starting a second one.
  Stop();
  FError.clear();
  if (!FDir.isValid()) {
    FError = QStringLiteral("No temporary folder");
    return false;
  }
  // The default folder sits inside FDir, which lives as long as this object, so the databases
  // survive a Stop and a later Start.
  FDataDir = dataDir.isEmpty() ? FDir.filePath(QStringLiteral("data")) : dataDir;
  // Port 0 lets the server pick a free port; the port is learned from its output below.
  QStringList args = {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                      QStringLiteral("0"),      QStringLiteral("--data"),    FDataDir};
  if (demo)
    args << QStringLiteral("--demo");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QVX_SERVER_PBKDF2_ITERATIONS"), QStringLiteral("1000"));
  FProcess.setProcessEnvironment(env);
  // Append mode keeps what earlier runs wrote when the server is restarted.
  FProcess.setStandardErrorFile(LogPath(), QIODevice::Append);
  // A test that crashes or is killed takes its server with it.
  FProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  FProcess.start(Executable(), args);
  if (!FProcess.waitForStarted(timeoutMs)) {
    FError = QStringLiteral("%1 did not start: %2").arg(Executable(), FProcess.errorString());
    return false;
  }
  static const QRegularExpression listening(QStringLiteral("^listening on http://(.+):(\\d+)\\s*$"));
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    while (FProcess.canReadLine()) {
      const QString line = QString::fromUtf8(FProcess.readLine());
      const QRegularExpressionMatch m = listening.match(line);
      if (m.hasMatch()) {
        FHost = m.captured(1);
        FPort = m.captured(2).toInt();
        return true;
      }
    }
    if (FProcess.state() != QProcess::Running) {
      FError = QStringLiteral("qvx-server ended before listening: %1").arg(Log());
      return false;
    }
    // The wait is clamped to between 1 and 200 ms, so the loop keeps rechecking the process state
    // and the deadline; with 50 ms left it waits 50 ms.
    FProcess.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 200))));
  }
  FError = QStringLiteral("qvx-server did not report its port in time");
  Stop();
  return false;
}

void TTestServer::Stop()
{
  if (FProcess.state() == QProcess::NotRunning)
    return;
  FProcess.terminate();
  // terminate sends SIGTERM and allows 10 s for a clean exit before SIGKILL.
  if (!FProcess.waitForFinished(10000)) {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
}

void TTestServer::Kill()
{
  if (FProcess.state() == QProcess::NotRunning)
    return;
  FProcess.kill();
  FProcess.waitForFinished(5000);
}

bool TTestServer::IsRunning() const
{
  return FProcess.state() == QProcess::Running;
}

QString TTestServer::RootUrl() const
{
  return QStringLiteral("http://%1:%2").arg(FHost).arg(FPort);
}

QString TTestServer::BaseUrl() const
{
  return RootUrl() + QStringLiteral("/RADServer11/EMSServer.dll");
}

QString TTestServer::LogPath() const
{
  return FDir.filePath(QStringLiteral("qvx-server.log"));
}

QString TTestServer::Log() const
{
  QFile file(LogPath());
  if (!file.open(QIODevice::ReadOnly))
    return QString();
  return QString::fromUtf8(file.readAll());
}

namespace {

// Runs `sql` on its own connection to the file, which is closed again before it returns.
template <typename TRead> void WithDatabase(const QString &path, const QString &sql, TRead read)
{
  // The inner block destroys db and q before removeDatabase, which needs every handle to the
  // connection gone before it can drop the connection.
  const QString connection = QStringLiteral("qvx-test-server-file");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    QSqlQuery q(db);
    if (!db.open())
      read(nullptr, QStringLiteral("Cannot open %1: %2").arg(path, db.lastError().text()));
    else if (!q.exec(sql))
      read(nullptr, QStringLiteral("%1 failed: %2").arg(sql, q.lastError().text()));
    else
      read(&q, QString());
  }
  QSqlDatabase::removeDatabase(connection);
}

} // namespace

QVariant TTestServer::DatabaseValue(const QString &sql, const QString &database) const
{
  QVariant value;
  WithDatabase(FDataDir + QLatin1Char('/') + database + QStringLiteral(".sqlite"), sql,
               [&](QSqlQuery *q, const QString &) {
                 // Only the first column of the first row is kept; with no row or a failed
                 // statement the value stays invalid.
                 if (q && q->next())
                   value = q->value(0);
               });
  return value;
}

QString TTestServer::DatabaseExec(const QString &sql, const QString &database) const
{
  QString error;
  WithDatabase(FDataDir + QLatin1Char('/') + database + QStringLiteral(".sqlite"), sql,
               [&](QSqlQuery *, const QString &text) { error = text; });
  return error;
}
