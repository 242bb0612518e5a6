// Requests through a proxy that spoils them as a bad network or a gateway would, in front of the stand-in
// server: what the caller is told, and what the server holds afterwards.

#include "framework/ems/HttpTransport.h"

#include "FaultProxy.h"
#include "TestServer.h"

#include <QtTest>

Q_DECLARE_METATYPE(TFault)

namespace {

QUrl ProxyUrl(const TFaultProxy &proxy, const QString &host = QStringLiteral("127.0.0.1"))
{
  return QUrl(QStringLiteral("http://%1:%2/RADServer11/EMSServer.dll/TimeClock/GetShifts?Database=CV_CORVETH")
                  .arg(host)
                  .arg(proxy.Port()));
}

// "<status>" or "error: <text>".
QString Outcome(THttpTransport &transport, const QUrl &url, int timeoutMs)
{
  THttpRequest request;
  request.Url = url;
  request.TimeoutMs = timeoutMs;
  try {
    return QString::number(transport.Execute(request).StatusCode);
  } catch (const ENetworkError &error) {
    return QStringLiteral("error: ") + error.Message();
  }
}

} // namespace

class tst_SendOutcome : public QObject {
  Q_OBJECT
  TTestServer FServer;

private slots:
  void initTestCase() { QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString())); }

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
