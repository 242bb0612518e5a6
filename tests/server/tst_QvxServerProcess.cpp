// qvx-server as a program: its command line, its "listening on" line, the demo warning, the data and
// sessions that survive a restart, and how it starts and stops.
#include <QtTest>

#include <httplib.h>

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TestServer.h"
#include "codec/FDJson.h"

namespace {

// Path prefix shared by every REST call in this file; "users/login", "users/logout" and
// "TimeClock/GetShifts" are appended to it.
const std::string Base = "/RADServer11/EMSServer.dll/";

// Posts a JSON login with the given user name and the password "demo". It returns the body's
// sessionToken, or a null QString when there is no reply or the status is not 200, so callers test
// isEmpty() to tell a refused login.
QString Login(const TTestServer &server, const char *user)
{
  httplib::Client client(server.Host().toStdString(), server.Port());
  const std::string body = std::string("{\"username\":\"") + user + "\",\"password\":\"demo\"}";
  const httplib::Result r = client.Post(Base + "users/login", body, "application/json");
  if (!r || r->status != 200)
    return QString();
  return QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("sessionToken")]
      .toString();
}

// Returns the number of rows in the first table of a GetShifts answer for CV_DUNMERE. It returns
// -1 for every failure: no reply, a status other than 200 (as for an ended session), or an answer
// with no tables.
int CountShifts(const TTestServer &server, const QString &token)
{
  httplib::Client client(server.Host().toStdString(), server.Port());
  const httplib::Result r = client.Get(Base + "TimeClock/GetShifts", {{"Database", "CV_DUNMERE"}},
                                       {{"X-Embarcadero-Session-Token", token.toStdString()}});
  if (!r || r->status != 200)
    return -1;
  // The body is read as an FD JSON document; only its first table is counted.
  const TFDDocument doc = FDJsonRead(QByteArray::fromStdString(r->body));
  return doc.Tables.empty() ? -1 : int(doc.Tables.front().Rows.size());
}

} // namespace

class tst_QvxServerProcess : public QObject {
  Q_OBJECT

private slots:
  void startsOnAFreePortWithDemoData();
  void keepsItsDataAcrossRestarts();
  void withoutDemoDataNobodyLogsIn();
  void aPortInUseEndsTheSecondServer();
  void stopsWithoutWaitingForIdleClients();
  void aReadOnlyDataFolderSaysSo();
  void aDataFolderThatCannotBeMadeSaysWhy();
};

void tst_QvxServerProcess::startsOnAFreePortWithDemoData()
{
  TTestServer server;
  QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
  QCOMPARE(server.Host(), QStringLiteral("127.0.0.1"));
  QVERIFY(server.Port() > 0 && server.Port() != 8080);
  QVERIFY(server.Log().contains(QStringLiteral("demo accounts")));
  const QString token = Login(server, "admin");
  QVERIFY(!token.isEmpty());
  // As admin, the demo data holds three shifts in CV_DUNMERE.
  QCOMPARE(CountShifts(server, token), 3);
  // The session token must never be written to the server's log.
  QVERIFY(!server.Log().contains(token));
  // Each of the four database names gets its own .sqlite file in the data folder.
  for (const char *file : {"CV_CORVETH", "CV_DUNMERE", "LKYTAHO_FHCATXG", "WCMWHCQ_EANU"})
    QVERIFY(QFile::exists(QDir(server.DataDir()).filePath(QLatin1String(file) + QStringLiteral(".sqlite"))));
}

void tst_QvxServerProcess::keepsItsDataAcrossRestarts()
{
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  TTestServer server;
  // Both starts get the same data folder, so the second process reads what the first one wrote.
  QVERIFY2(server.Start(true, data), qPrintable(server.ErrorString()));
  // The clerk's session is ended below; the admin's stays open across the restart.
  const QString token = Login(server, "clerk");
  const QString open = Login(server, "admin");
  {
    httplib::Client client(server.Host().toStdString(), server.Port());
    // Logout carries the token only in the session header and posts an empty body.
    const httplib::Result r =
        client.Post(Base + "users/logout", {{"X-Embarcadero-Session-Token", token.toStdString()}}, "",
                    "application/json");
    QVERIFY(r && r->status == 200);
  }
  // The first process must have ended before the second one opens the same folder.
  server.Stop();

  // A second start with --demo seeds nothing again; a session logged out stays ended, one still open
  // goes on.
  QVERIFY2(server.Start(true, data), qPrintable(server.ErrorString()));
  const QString again = Login(server, "clerk");
  QVERIFY(!again.isEmpty());
  QCOMPARE(CountShifts(server, again), 3);
  // The logged-out clerk token is still refused after the restart, so the logout was stored.
  QCOMPARE(CountShifts(server, token), -1);
  // The admin token that was never logged out still works after the restart.
  QCOMPARE(CountShifts(server, open), 3);
}

void tst_QvxServerProcess::withoutDemoDataNobodyLogsIn()
{
  TTestServer server;
  QVERIFY2(server.Start(false), qPrintable(server.ErrorString()));
  QVERIFY(!server.Log().contains(QStringLiteral("demo accounts")));
  QVERIFY(Login(server, "admin").isEmpty());
}

void tst_QvxServerProcess::aPortInUseEndsTheSecondServer()
{
  TTestServer first;
  QVERIFY2(first.Start(), qPrintable(first.ErrorString()));
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("second"));
  // The second server is run through QProcess instead of TTestServer so its exit code and both
  // output streams can be read.
  QProcess second;
  // It asks for the port the first server already holds, with a data folder that does not exist
  // yet.
  second.start(TTestServer::Executable(), {QStringLiteral("--port"), QString::number(first.Port()),
                                           QStringLiteral("--data"), data, QStringLiteral("--demo")});
  QVERIFY(second.waitForFinished(20000));
  QCOMPARE(second.exitCode(), 1);
  const QString error = QString::fromLocal8Bit(second.readAllStandardError());
  // strerror(EADDRINUSE) gives the text in the local wording, so the check does not depend on the
  // system language.
  QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EADDRINUSE))), qPrintable(error));
  QVERIFY(second.readAllStandardOutput().isEmpty()); // never said it listens
  // The data folder was never created, so the failed bind happens before any data is written.
  QVERIFY(!QFileInfo::exists(data));
  // The first server keeps serving after the second one fails.
  QVERIFY(!Login(first, "admin").isEmpty());
}

void tst_QvxServerProcess::stopsWithoutWaitingForIdleClients()
{
  TTestServer server;
  QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
  httplib::Client client(server.Host().toStdString(), server.Port());
  // With keep-alive the connection stays open after the login answer, so Stop has an idle client
  // to deal with.
  client.set_keep_alive(true);
  const httplib::Result r =
      client.Post(Base + "users/login", R"({"username":"admin","password":"demo"})", "application/json");
  QVERIFY(r && r->status == 200); // the connection stays open, idle
  QElapsedTimer timer;
  timer.start();
  server.Stop();
  QVERIFY(!server.IsRunning());
  // Well before an idle client would have been let go.
  QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

// Root writes through any permission, so as root the server runs as "nobody" from a copy that user can
// reach, on a data folder that user owns.
void tst_QvxServerProcess::aReadOnlyDataFolderSaysSo()
{
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString data = dir.filePath(QStringLiteral("data"));
  TTestServer server;
  // The first run seeds the data folder; the later run finds it already there.
  QVERIFY2(server.Start(true, data), qPrintable(server.ErrorString()));
  server.Stop();
  QString program = TTestServer::Executable();
  QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data};
  // As root, the server is started through setpriv as "nobody" so that file permissions apply to
  // it.
  if (::geteuid() == 0) {
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY2(nobody, "no user nobody to run the server as");
    // The temporary folder gets execute rights for group and others so "nobody" can reach the copy
    // and the data beneath it.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ExeGroup | QFile::ExeOther));
    const QString copy = dir.filePath(QStringLiteral("qvx-server"));
    QVERIFY(QFile::copy(program, copy));
    QVERIFY(
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // The data folder and everything in it, hidden files included, is collected so that all of it
    // can be given to "nobody".
    QDirIterator files(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
    QStringList owned{data};
    while (files.hasNext())
      owned << files.next();
    for (const QString &path : owned)
      QVERIFY2(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0,
               qPrintable(path));
    arguments.prepend(copy);
    // This gives "setpriv --reuid=U --regid=G --clear-groups <copy> --port 0 --data <data>".
    arguments =
        QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                    QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups")} +
        arguments;
    program = QStringLiteral("setpriv");
  }
  // Only read and execute are left for the owner, so the server cannot write to its data folder.
  QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner);
  QProcess again;
  again.start(program, arguments);
  QVERIFY2(again.waitForFinished(20000), qPrintable(again.errorString()));
  // Write permission is restored before any check, so QTemporaryDir can still delete the folder's
  // contents.
  QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString error = QString::fromLocal8Bit(again.readAllStandardError());
  QVERIFY2(again.exitCode() == 1, qPrintable(error));
  // The error must carry the system's text for EACCES.
  QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EACCES))), qPrintable(error));
}

void tst_QvxServerProcess::aDataFolderThatCannotBeMadeSaysWhy()
{
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // A plain file is used as the parent of the data folder, so the folder cannot be created beneath
  // it and the system reports ENOTDIR.
  const QString file = dir.filePath(QStringLiteral("file"));
  QFile plain(file);
  QVERIFY(plain.open(QIODevice::WriteOnly));
  plain.close();
  QProcess server;
  server.start(TTestServer::Executable(), {QStringLiteral("--port"), QStringLiteral("0"),
                                           QStringLiteral("--data"), file + QStringLiteral("/data")});
  QVERIFY(server.waitForFinished(20000));
  const QString error = QString::fromLocal8Bit(server.readAllStandardError());
  QVERIFY2(server.exitCode() == 1, qPrintable(error));
  // The whole message is checked, including the full path and the system's reason.
  QVERIFY2(error.contains(QStringLiteral("Cannot create the data folder %1/data: %2")
                              .arg(file, QString::fromLocal8Bit(std::strerror(ENOTDIR)))),
           qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_QvxServerProcess)
#include "tst_QvxServerProcess.moc"
