/*
 * Tests the host probe against a loopback listener and a closed loopback port. DetectInternet
 * takes a host and port directly. DetectInternetAsync either reads Global::IPAddress and
 * Global::PortNumber or takes a candidate pair, and leaves its answer in Global::HostFuture, which
 * the tests read back with result(). init resets the globals before each test, so no address, port
 * or future carries over from one test to the next. The cases cover a listening port, a refused
 * port that must fail sooner than ConnectTimeoutMs and leave one warning, and empty hosts or
 * out-of-range ports that must fail without a probe.
 */
#include "common/Global.h"
#include "session/HostProbe.h"

#include "ShellTestSupport.h"
#include "WarningLog.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace HostProbe;

class TestHostProbe : public QObject {
  Q_OBJECT
private slots:
  void init() { ResetGlobals(); }

  void listeningPortAnswers()
  {
    TLoopbackHost host;
    QVERIFY(DetectInternet(QStringLiteral("127.0.0.1"), host.Port()));
    QVERIFY(DetectInternet(QStringLiteral("localhost"), host.Port()));
  }

  void asyncProbeUsesTheConfigurationAndKeepsItsFuture()
  {
    TLoopbackHost host;
    Global::IPAddress = QStringLiteral("127.0.0.1");
    Global::PortNumber = host.Port();
    QVERIFY(DetectInternetAsync());
    // DetectInternetAsync returns a bool, so it has already waited for the probe; the future it
    // stored must be finished and hold that same answer.
    QVERIFY(Global::HostFuture.isFinished());
    QCOMPARE(Global::HostFuture.result(), true);

    // A candidate host and port are probed without touching the configuration.
    QVERIFY(!DetectInternetAsync(QStringLiteral("127.0.0.1"), ClosedLoopbackPort()));
    QCOMPARE(Global::HostFuture.result(), false);
    QCOMPARE(Global::PortNumber, qint32(host.Port()));
  }

  void closedPortFailsWithoutWaitingForTheTimeout()
  {
    TWarningLog warnings;
    QElapsedTimer timer;
    timer.start();
    const quint16 port = ClosedLoopbackPort();
    QVERIFY(!DetectInternet(QStringLiteral("127.0.0.1"), port));
    // Finishing under ConnectTimeoutMs shows that the refused connection ended the probe, not the
    // connect timeout.
    QVERIFY(timer.elapsed() < ConnectTimeoutMs);
    // The user sees the configuration screen; why the host did not answer is left in the log.
    QCOMPARE(warnings.In(QStringLiteral("qvx.session")).filter(QStringLiteral("port %1").arg(port)).size(),
             1);
  }

  void badHostOrPortFailsAtOnce_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint32>("port");
    QTest::newRow("empty host") << QString() << 80;
    QTest::newRow("blank host") << QStringLiteral("  ") << 80;
    QTest::newRow("port 0") << QStringLiteral("127.0.0.1") << 0;
    // 65536 fits in qint32 but not in a 16-bit port number; it must be rejected rather than
    // truncated to 0.
    QTest::newRow("port 65536 does not wrap to 0") << QStringLiteral("127.0.0.1") << 65536;
    QTest::newRow("port 70000 does not wrap") << QStringLiteral("127.0.0.1") << 70000;
    QTest::newRow("negative port") << QStringLiteral("127.0.0.1") << -1;
  }
  void badHostOrPortFailsAtOnce()
  {
    QFETCH(QString, host);
    QFETCH(qint32, port);
    Global::IPAddress = host;
    Global::PortNumber = port;
    QVERIFY(!DetectInternetAsync());
    QCOMPARE(Global::HostFuture.result(), false);
  }

  void wrappedPortIsNotProbed()
  {
    // 70000 would be port 4464 with its high bits dropped; the probe refuses it instead.
    TLoopbackHost host;
    QVERIFY(!DetectInternet(QStringLiteral("127.0.0.1"), qint32(host.Port()) + 65536));
  }
};

QTEST_GUILESS_MAIN(TestHostProbe)
#include "tst_HostProbe.moc"
