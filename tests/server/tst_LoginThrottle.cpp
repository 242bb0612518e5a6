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
  // Events one a second: "name@address" a failure, "ok:name@address" a success, "+16m" a pause; then
  // the wait of an attempt for `attempt` that many seconds after the last event.
  QTest::addColumn<QStringList>("events");
  QTest::addColumn<QString>("attempt"); // "name@address"
  QTest::addColumn<int>("after");
  QTest::addColumn<int>("wait");

  // repeat gives n copies of one event. spread gives n events with the index 0 to n-1 put in place
  // of %1, so either the name or the address changes each time.
  auto repeat = [](const QString &item, int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
      list << item;
    return list;
  };
  auto spread = [](const QString &name, const QString &address, int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
      list << QString(name + u'@' + address).replace(QStringLiteral("%1"), QString::number(i));
    return list;
  };
  const QString admin = QStringLiteral("admin@10.0.0.1");
  const QString ownerLogin = QStringLiteral("ok:admin@10.0.0.1");
  QTest::newRow("a few failures cost nothing") << repeat(admin, 5) << admin << 0 << 0;
  QTest::newRow("the sixth sets a wait") << repeat(admin, 6) << admin << 0 << 1;
  // Waits start at the sixth failure and double: sixth 1, seventh 2, eighth 4, ninth 8 seconds.
  // Five seconds after the ninth, 3 remain.
  QTest::newRow("doubles with each failure") << repeat(admin, 9) << admin << 0 << 8;
  // Forty failures for the name come from another address than the attempt's, and the wait stops
  // at 60 seconds.
  QTest::newRow("never over a minute for a name")
      << repeat(QStringLiteral("admin@10.0.0.2"), 40) << admin << 0 << 60;
  QTest::newRow("the name in any case") << repeat(QStringLiteral("ADMIN@10.0.0.3"), 7) << admin << 0 << 2;
  QTest::newRow("passes with time") << repeat(admin, 9) << admin << 5 << 3;
  QTest::newRow("forgotten after a quarter hour")
      << repeat(admin, 9) + QStringList{QStringLiteral("+16m"), admin} << admin << 0 << 0;
  QTest::newRow("a success clears the name at its address")
      << repeat(admin, 9) + QStringList{ownerLogin} << admin << 0 << 0;
  // Twenty-five different names from the attempt's address give it a wait of 16, while the same
  // from another address leaves it none.
  QTest::newRow("many names from one address")
      << spread(QStringLiteral("user%1"), QStringLiteral("10.0.0.1"), 25) << admin << 0 << 16;
  QTest::newRow("another address's failures")
      << spread(QStringLiteral("user%1"), QStringLiteral("10.0.0.9"), 25) << admin << 0 << 0;
  // Guessing one name from ever new addresses.
  const QStringList rotating = spread(QStringLiteral("admin"), QStringLiteral("10.1.0.%1"), 40);
  QTest::newRow("rotating addresses still wait") << rotating << QStringLiteral("admin@10.2.0.1") << 0 << 60;
  QTest::newRow("rotating addresses leave the owner")
      << QStringList{ownerLogin} + rotating << admin << 0 << 0;
  // The success comes one second after the fortieth failure, so the 60-second wait is down to 59
  // and is not cleared for a new address.
  QTest::newRow("the owner's success frees no attacker")
      << rotating + QStringList{ownerLogin} << QStringLiteral("admin@10.2.0.1") << 0 << 59;
  QTest::newRow("others' failures at the owner's address")
      << QStringList{ownerLogin} + spread(QStringLiteral("user%1"), QStringLiteral("10.0.0.1"), 25) << admin
      << 0 << 0;
  QTest::newRow("guessing at the owner's address waits")
      << QStringList{ownerLogin} + repeat(admin, 9) << admin << 0 << 8;
  QTest::newRow("trust is by name") << QStringList{QStringLiteral("ok:clerk@10.0.0.1")} +
                                           spread(QStringLiteral("user%1"), QStringLiteral("10.0.0.1"), 25)
                                    << admin << 0 << 16;
  QTest::newRow("trust ends after a month")
      << QStringList{ownerLogin, QStringLiteral("+31d")} + rotating << admin << 0 << 60;
}

// Replays the events on a clock the test moves by hand. Every event but a pause first adds one
// second, and the two pauses only add time. An ok: prefix is stripped, and name and address are
// split at the first @.
void tst_LoginThrottle::waits()
{
  QFETCH(QStringList, events);
  QFETCH(QString, attempt);
  QFETCH(int, after);
  QFETCH(int, wait);

  TLoginThrottle throttle;
  auto now = TLoginThrottle::TClock::now();
  for (const QString &e : events) {
    if (e == u"+16m") {
      now += 16min;
      continue;
    }
    if (e == u"+31d") {
      now += std::chrono::hours(31 * 24);
      continue;
    }
    now += 1s;
    const QString item = e.startsWith(u"ok:") ? e.mid(3) : e;
    const QString name = item.section(u'@', 0, 0);
    const QString address = item.section(u'@', 1);
    if (e.startsWith(u"ok:"))
      throttle.Succeeded(name, address, now);
    else
      throttle.Failed(name, address, now);
  }
  // The attempt is asked about after seconds past the last event.
  const int got =
      throttle.Wait(attempt.section(u'@', 0, 0), attempt.section(u'@', 1), now + std::chrono::seconds(after));
  QCOMPARE(got, wait);
}

// Seven failures 1 ms apart give admin a wait of 2. Then 30,000 names follow, each from its own
// address (120 x 250), 10 µs apart and 0.3 s in all. A fresh address must still see the wait of 2
// for admin.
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
