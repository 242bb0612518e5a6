// qvx-server as a program: its command line, its "listening on" line, the demo warning and the data
// that survives a restart.
#include <QtTest>

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "TestServer.h"
#include "framework/data/FDJson.h"

namespace {

const std::string Base = "/RADServer11/EMSServer.dll/";

QString Login(const TTestServer &server, const char *user)
{
  httplib::Client client(server.Host().toStdString(), server.Port());
  const std::string body = std::string("{\"username\":\"") + user + "\",\"password\":\"demo\"}";
  const httplib::Result r = client.Post(Base + "users/login", body, "application/json");
  if (!r || r->status != 200)
    return QString();
  return QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("sessionToken")].toString();
}

int CountShifts(const TTestServer &server, const QString &token)
{
  httplib::Client client(server.Host().toStdString(), server.Port());
  const httplib::Result r = client.Get(Base + "TimeClock/GetShifts", {{"Database", "CV_DUNMERE"}},
                                       {{"X-Embarcadero-Session-Token", token.toStdString()}});
  if (!r || r->status != 200)
    return -1;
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
  QCOMPARE(CountShifts(server, token), 3);
  QVERIFY(!server.Log().contains(token));
  for (const char *file : {"CV_CORVETH", "CV_DUNMERE", "LKYTAHO_FHCATXG", "WCMWHCQ_EANU"})
    QVERIFY(QFile::exists(QDir(server.DataDir()).filePath(QLatin1String(file) + QStringLiteral(".sqlite"))));
}

void tst_QvxServerProcess::keepsItsDataAcrossRestarts()
{
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  TTestServer server;
  QVERIFY2(server.Start(true, data), qPrintable(server.ErrorString()));
  const QString token = Login(server, "clerk");
  {
    httplib::Client client(server.Host().toStdString(), server.Port());
    const httplib::Result r = client.Post(Base + "users/logout", {{"X-Embarcadero-Session-Token", token.toStdString()}},
                                          "", "application/json");
    QVERIFY(r && r->status == 200);
  }
  server.Stop();

  // A second start with --demo seeds nothing again; sessions do not outlive the server.
  QVERIFY2(server.Start(true, data), qPrintable(server.ErrorString()));
  const QString again = Login(server, "clerk");
  QVERIFY(!again.isEmpty());
  QCOMPARE(CountShifts(server, again), 3);
  QCOMPARE(CountShifts(server, token), -1);
}

void tst_QvxServerProcess::withoutDemoDataNobodyLogsIn()
{
  TTestServer server;
  QVERIFY2(server.Start(false), qPrintable(server.ErrorString()));
  QVERIFY(!server.Log().contains(QStringLiteral("demo accounts")));
  QVERIFY(Login(server, "admin").isEmpty());
}

QTEST_GUILESS_MAIN(tst_QvxServerProcess)
#include "tst_QvxServerProcess.moc"
