// The slow-down of password guessing: when attempts must wait, how long, and that nothing stays
// locked for good.
#include <QtTest>

#include "LoginThrottle.h"

using namespace std::chrono_literals;

class tst_LoginThrottle : public QObject {
  Q_OBJECT

private slots:
  void waits_data();
  void waits();
  void manyNamesStayBounded();
};

void tst_LoginThrottle::waits_data()
{
  // Failures, one a second, of the given names from the given addresses; then the wait of an
  // attempt for "admin" from 10.0.0.1 that many seconds after the last failure.
  QTest::addColumn<QStringList>("failures"); // "name@address"
  QTest::addColumn<bool>("thenSuccess");     // "admin" logs in right after the failures
  QTest::addColumn<int>("after");
  QTest::addColumn<int>("wait");

  auto repeat = [](const QString &item, int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
      list << item;
    return list;
  };
  const QString admin = QStringLiteral("admin@10.0.0.1");
  QTest::newRow("a few failures cost nothing") << repeat(admin, 5) << false << 0 << 0;
  QTest::newRow("the sixth sets a wait") << repeat(admin, 6) << false << 0 << 1;
  QTest::newRow("doubles with each failure") << repeat(admin, 9) << false << 0 << 8;
  QTest::newRow("never over a minute for a name")
      << repeat(QStringLiteral("admin@10.0.0.2"), 40) << false << 0 << 60;
  QTest::newRow("the name in any case") << repeat(QStringLiteral("ADMIN@10.0.0.3"), 7) << false << 0 << 2;
  QTest::newRow("passes with time") << repeat(admin, 9) << false << 5 << 3;
  QTest::newRow("forgotten after a quarter hour")
      << repeat(admin, 9) + QStringList{QStringLiteral("+16m"), admin} << false << 0 << 0;
  QTest::newRow("a success clears the name") << repeat(QStringLiteral("admin@10.0.0.2"), 9) << true << 0 << 0;
  QStringList spread;
  for (int i = 0; i < 25; ++i)
    spread << QStringLiteral("user%1@10.0.0.1").arg(i);
  QTest::newRow("many names from one address") << spread << false << 0 << 16;
  QStringList elsewhere;
  for (int i = 0; i < 25; ++i)
    elsewhere << QStringLiteral("user%1@10.0.0.9").arg(i);
  QTest::newRow("another address's failures") << elsewhere << false << 0 << 0;
}

void tst_LoginThrottle::waits()
{
  QFETCH(QStringList, failures);
  QFETCH(bool, thenSuccess);
  QFETCH(int, after);
  QFETCH(int, wait);

  TLoginThrottle throttle;
  auto now = TLoginThrottle::TClock::now();
  for (const QString &f : failures) {
    if (f == u"+16m") {
      now += 16min;
      continue;
    }
    now += 1s;
    throttle.Failed(f.section(u'@', 0, 0), f.section(u'@', 1), now);
  }
  if (thenSuccess)
    throttle.Succeeded(QStringLiteral("admin"));
  const int got =
      throttle.Wait(QStringLiteral("admin"), QStringLiteral("10.0.0.1"), now + std::chrono::seconds(after));
  QCOMPARE(got, wait);
}

void tst_LoginThrottle::manyNamesStayBounded()
{
  // A flood of made-up names neither grows without end nor forgets the name under attack.
  TLoginThrottle throttle;
  auto now = TLoginThrottle::TClock::now();
  for (int i = 0; i < 7; ++i)
    throttle.Failed(QStringLiteral("admin"), QStringLiteral("10.0.0.1"), now += 1ms);
  for (int i = 0; i < 30000; ++i)
    throttle.Failed(QStringLiteral("name%1").arg(i), QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250),
                    now += 10us);
  QCOMPARE(throttle.Wait(QStringLiteral("admin"), QStringLiteral("10.9.9.9"), now), 2);
}

QTEST_GUILESS_MAIN(tst_LoginThrottle)
#include "tst_LoginThrottle.moc"
