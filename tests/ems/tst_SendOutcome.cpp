// Requests through a proxy that spoils them as a bad network or a gateway would, in front of the stand-in
// server: what the caller is told, and what the server holds afterwards.

#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/HttpTransport.h"
#include "framework/ems/SendOutcome.h"

#include "EmsTestSession.h"
#include "FaultProxy.h"
#include "TestServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <optional>
#include <thread>

Q_DECLARE_METATYPE(TFault)
Q_DECLARE_METATYPE(TSendFailure)

namespace {

// A loopback port where nothing listens.
quint16 ClosedPort()
{
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

QUrl ProxyUrl(const TFaultProxy &proxy, const QString &host = QStringLiteral("127.0.0.1"))
{
  return QUrl(QStringLiteral("http://%1:%2/RADServer11/EMSServer.dll/TimeClock/GetShifts?Database=CV_CORVETH")
                  .arg(host)
                  .arg(proxy.Port()));
}

// "<status>" or "error: <text>"; an error through the proxy always went out, so it may have arrived.
QString Outcome(THttpTransport &transport, const QUrl &url, int timeoutMs)
{
  THttpRequest request;
  request.Url = url;
  request.TimeoutMs = timeoutMs;
  try {
    return QString::number(transport.Execute(request).StatusCode);
  } catch (const ENetworkError &error) {
    return QStringLiteral("error: ") + error.Message() +
           (error.MayHaveArrived() ? QString() : QStringLiteral(" (not sent)"));
  }
}

const QString Database = QStringLiteral("CV_CORVETH");
const QByteArray PostPrefix = "POST /RADServer11/EMSServer.dll/TimeClock/PostTimeClock";

} // namespace

class tst_SendOutcome : public QObject {
  Q_OBJECT
  TTestServer FServer;

private slots:
  void initTestCase() { QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString())); }

  // A clock-in posted through each fault, on both roads, after a load on the same connection: what the post
  // says, and how many times the server holds it. Never twice; and "refused" only when the server was the
  // one to answer (a gateway's 500 cannot be told from the server's own).
  void postOutcome_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<bool>("down");         // nothing listens at the port
    QTest::addColumn<TSendFailure>("kind"); // what the post raised
    QTest::addColumn<int>("stored");        // rows the server holds afterwards
    QTest::addColumn<bool>("failed");
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
      const auto row = [&](const char *name) {
        return &(QTest::addRow("%s %s", qPrintable(host), name) << host);
      };
      using K = TSendFailure;
      *row("stored") << TFault::None << false << K::Unknown << 1 << false;
      *row("server down") << TFault::None << true << K::NotSent << 0 << true;
      *row("reset before forward") << TFault::ResetBeforeForward << false << K::Unknown << 0 << true;
      *row("reset after stored") << TFault::ResetAfterStored << false << K::Unknown << 1 << true;
      *row("reset after stored on a kept connection")
          << TFault::ResetAfterStoredOnReuse << false << K::Unknown << 1 << true;
      *row("answer late") << TFault::DelayPastLimit << false << K::Unknown << 1 << true;
      *row("answer cut") << TFault::CutAnswer << false << K::Unknown << 1 << true;
      *row("gateway 500") << TFault::Status500 << false << K::Refused << 1 << true;
      *row("gateway 502") << TFault::Status502 << false << K::Unknown << 1 << true;
      *row("gateway 503") << TFault::Status503 << false << K::Unknown << 1 << true;
      *row("never answered") << TFault::NeverAnswer << false << K::Unknown << 1 << true;
    }
  }
  void postOutcome()
  {
    QFETCH(QString, host);
    QFETCH(TFault, fault);
    QFETCH(bool, down);
    QFETCH(TSendFailure, kind);
    QFETCH(int, stored);
    QFETCH(bool, failed);
    static int marker = 0;
    const QString mark = QStringLiteral("f%1").arg(++marker);

    THttpTransport transport;
    TFaultProxy proxy(quint16(FServer.Port()));
    proxy.SetDelayMs(2500);
    TEmsProvider provider(&transport);
    provider.SetURLHost(host);
    provider.SetURLPort(proxy.Port());
    provider.SetTimeout(1200);
    TBackendAuth auth(&provider);
    auth.SetUserName(QStringLiteral("admin"));
    auth.SetPassword(QStringLiteral("demo"));
    auth.Login();
    TMemTable employees(QStringLiteral("FDMTEmployee"));
    employees.AddField(QStringLiteral("EMP_ID"), ftInteger);
    employees.SetServerTableName(QStringLiteral("qryEmpInfo"));
    TEmsFireDacClient load(&provider, &auth, QStringLiteral("TimeClock/GetEmployees"));
    load.AddTable(&employees);
    load.AddParameter(QStringLiteral("DEPARTMENT_ID"),
                      QString::number(LoggedInDepartment(&provider, &auth, Database)));
    load.AddParameter(QStringLiteral("Database"), Database);
    load.GetData();
    QVERIFY(!employees.IsEmpty());

    TMemTable records(QStringLiteral("FDMTTimeClock"));
    records.AddField(QStringLiteral("TIME_CLOCK_ID"), ftInteger)->SetAutoIncrement(true);
    records.AddField(QStringLiteral("EMP_ID"), ftInteger);
    records.AddField(QStringLiteral("Status"), ftString, 1);
    records.AddField(QStringLiteral("USERNAME"), ftString, 10);
    records.AddField(QStringLiteral("TIME_CLOCK_DATE"), ftDateTime);
    records.AddField(QStringLiteral("StartTime"), ftDateTime);
    records.SetServerTableName(QStringLiteral("qryTimeClock"));
    records.Open();
    records.Append();
    records.FieldByName(QStringLiteral("EMP_ID"))
        ->SetAsInteger(employees.FieldByName(QStringLiteral("EMP_ID"))->AsInteger());
    records.FieldByName(QStringLiteral("Status"))->SetAsString(QStringLiteral("I"));
    records.FieldByName(QStringLiteral("USERNAME"))->SetAsString(mark);
    const QDate day = QDate::currentDate().addDays(500);
    records.FieldByName(QStringLiteral("TIME_CLOCK_DATE"))->SetAsDateTime(TDateTime::FromQDate(day));
    records.FieldByName(QStringLiteral("StartTime"))->SetAsDateTime(TDateTime::FromQDate(day, QTime(7, 0)));
    records.Post();

    TEmsFireDacClient post(&provider, &auth, QStringLiteral("TimeClock/PostTimeClock?Database=") + Database);
    proxy.SetFault(fault, PostPrefix, 1);
    if (down)
      provider.SetURLPort(ClosedPort());
    try {
      post.PostUpdates(records);
      QVERIFY2(!failed, "the post went through");
      QCOMPARE(records.ChangeCount(), 0);
    } catch (const ESendFailed &e) {
      QVERIFY2(failed, qPrintable(e.Message()));
      QCOMPARE(e.Kind(), kind);
      QCOMPARE(records.ChangeCount(), 1);
      // The text says which of the three it was.
      const QString start = kind == TSendFailure::NotSent   ? QStringLiteral("Not sent: ")
                            : kind == TSendFailure::Unknown ? QStringLiteral("Sent, outcome unknown: ")
                                                            : QStringLiteral("The server refused");
      QVERIFY2(e.Message().startsWith(start), qPrintable(e.Message()));
    }
    QCOMPARE(proxy.Faulted(), fault == TFault::None || down ? 0 : 1);
    QCOMPARE(
        FServer
            .DatabaseValue(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK WHERE USERNAME = '%1'").arg(mark))
            .toInt(),
        stored);
    provider.SetURLPort(proxy.Port());
    auth.Logout();
  }

  // What each fault of the proxy does to a load, on both of the transport's roads.
  void proxyFaults_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<QString>("outcome"); // how it starts
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
      const auto row = [&](const char *name) { return &QTest::addRow("%s %s", qPrintable(host), name); };
      *row("none") << host << TFault::None << "401";
      // Qt's client sends a load again by itself when its connection breaks; a load may go twice.
      const char *broken = host == QLatin1String("localhost") ? "401" : "error: ";
      *row("reset before") << host << TFault::ResetBeforeForward << broken;
      *row("reset after") << host << TFault::ResetAfterStored << broken;
      *row("delay") << host << TFault::DelayPastLimit << "error: No answer from the server";
      *row("cut") << host << TFault::CutAnswer << broken;
      *row("500") << host << TFault::Status500 << "500";
      *row("502") << host << TFault::Status502 << "502";
      *row("503") << host << TFault::Status503 << "503";
      *row("never") << host << TFault::NeverAnswer << "error: No answer from the server";
    }
  }
  void proxyFaults()
  {
    QFETCH(QString, host);
    QFETCH(TFault, fault);
    QFETCH(QString, outcome);
    TFaultProxy proxy(quint16(FServer.Port()));
    proxy.SetDelayMs(1500);
    proxy.SetFault(fault, "GET ", 1);
    THttpTransport transport;
    const QString got = Outcome(transport, ProxyUrl(proxy, host), 600);
    QVERIFY2(got.startsWith(outcome), qPrintable(got));
    QCOMPARE(proxy.Faulted(), fault == TFault::None ? 0 : 1);
    // Once spent, the fault is gone: the next load passes.
    QCOMPARE(Outcome(transport, ProxyUrl(proxy, host), 5000), QStringLiteral("401"));
  }

  // An action's requests against a server that stops answering end within the action's one deadline,
  // not one limit each; a request the deadline leaves no time for is not sent.
  void oneDeadlinePerAction_data()
  {
    QTest::addColumn<QString>("host");
    QTest::newRow("direct") << QStringLiteral("127.0.0.1");
    QTest::newRow("Qt") << QStringLiteral("localhost");
  }
  void oneDeadlinePerAction()
  {
    QFETCH(QString, host);
    TFaultProxy proxy(quint16(FServer.Port()));
    proxy.SetFault(TFault::NeverAnswer);
    THttpTransport transport;
    QStringList outcomes;
    QElapsedTimer clock;
    clock.start();
    {
      TActionDeadline deadline(1500);
      for (int n = 0; n < 3; ++n)
        outcomes << Outcome(transport, ProxyUrl(proxy, host), 15000);
    }
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= 1400 && took < 4000, qPrintable(QString::number(took)));
    QVERIFY2(outcomes[0].startsWith(QStringLiteral("error: No answer from the server at %1:%2 within 1.")
                                        .arg(host)
                                        .arg(proxy.Port())),
             qPrintable(outcomes[0]));
    const QString notSent =
        QStringLiteral(
            "error: The time for this action ran out before the request to %1:%2 was sent (not sent)")
            .arg(host)
            .arg(proxy.Port());
    // What the first left of the deadline (a few ms at most) may still take a request out.
    QCOMPARE(outcomes.last(), notSent);
    QVERIFY(proxy.Requests() <= 2);
  }

  // What is left of a deadline: an inner one never extends an outer one; each thread has its own.
  void actionDeadlinesNest()
  {
    QVERIFY(!TActionDeadline::RemainingMs());
    {
      TActionDeadline outer(5000);
      QVERIFY(*TActionDeadline::RemainingMs() <= 5000);
      {
        TActionDeadline longer(60000);
        QVERIFY(*TActionDeadline::RemainingMs() <= 5000);
        TActionDeadline shorter(50);
        QVERIFY(*TActionDeadline::RemainingMs() <= 50);
      }
      QVERIFY(*TActionDeadline::RemainingMs() > 50);
      bool otherHasNone = false;
      std::thread([&] { otherHasNone = !TActionDeadline::RemainingMs(); }).join();
      QVERIFY(otherHasNone);
      TActionDeadline spent(0);
      QCOMPARE(*TActionDeadline::RemainingMs(), qint64(0));
    }
    QVERIFY(!TActionDeadline::RemainingMs());
  }

  // A body's limit is fixed when it starts: the limit plus the time the body takes at 16 KB a second.
  // Against a server that never answers, 16 KB with a limit of 0.3 s ends at 1.3 s; inside an action
  // whose deadline is nearer, at that deadline.
  void bodyTimeIsPartOfTheLimit_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("actionMs"); // 0: no action deadline
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
      QTest::addRow("%s", qPrintable(host)) << host << 0;
      QTest::addRow("%s, action of 0.8 s", qPrintable(host)) << host << 800;
    }
  }
  void bodyTimeIsPartOfTheLimit()
  {
    QFETCH(QString, host);
    QFETCH(int, actionMs);
    TFaultProxy proxy(quint16(FServer.Port()));
    proxy.SetFault(TFault::NeverAnswer);
    THttpTransport transport;
    THttpRequest request;
    request.Method = "POST";
    request.Url = ProxyUrl(proxy, host);
    request.Body = QByteArray(16 * 1024, 'x');
    request.Headers = {{"Content-Type", "text/plain"}};
    request.TimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    std::optional<TActionDeadline> action;
    if (actionMs > 0)
      action.emplace(actionMs);
    try {
      transport.Execute(request);
      QFAIL("answered");
    } catch (const ENetworkError &error) {
      QVERIFY(error.MayHaveArrived());
      if (actionMs == 0) {
        QCOMPARE(error.Message(), QStringLiteral("No answer from the server at %1:%2 within 1.3 seconds")
                                      .arg(host)
                                      .arg(proxy.Port()));
      } else {
        // What was left of the action when the request went: its 0.8 s less a few milliseconds.
        const QRegularExpressionMatch within =
            QRegularExpression(QStringLiteral("^No answer from the server at .* within (0\\.\\d+) seconds$"))
                .match(error.Message());
        QVERIFY2(within.hasMatch(), qPrintable(error.Message()));
        QVERIFY2(within.captured(1).toDouble() <= 0.8 && within.captured(1).toDouble() > 0.7,
                 qPrintable(error.Message()));
      }
    }
    const qint64 took = clock.elapsed();
    QVERIFY2(actionMs == 0 ? took >= 1250 : took >= 700 && took < 1250, qPrintable(QString::number(took)));
  }

  // Only requests on a kept connection are spoiled; the first on each connection passes.
  void resetOnReuse()
  {
    TFaultProxy proxy(quint16(FServer.Port()));
    proxy.SetFault(TFault::ResetAfterStoredOnReuse, "GET ");
    THttpTransport transport;
    QCOMPARE(Outcome(transport, ProxyUrl(proxy), 5000), QStringLiteral("401"));
    QCOMPARE(proxy.Faulted(), 0);
    Outcome(transport, ProxyUrl(proxy), 5000);
    QVERIFY(proxy.Faulted() >= 1);
  }
};

QTEST_GUILESS_MAIN(tst_SendOutcome)
#include "tst_SendOutcome.moc"
