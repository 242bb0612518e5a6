/*
 * Checks TSession's change signals and the global Session() accessor. Each data row pairs a setter
 * with the signal it should raise; the test applies the setter twice and expects exactly one
 * emission, so setting a value it already holds must not signal. A second test checks that
 * Session() reads from the first live TSession and falls back to an empty one, with nobody logged
 * in, once none exists.
 */
#include "session/Session.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using TSetter = std::function<void(TSession &)>;
// Registers the setter type with the meta-type system so a QTest data column can hold it.
Q_DECLARE_METATYPE(TSetter)

class TestSession : public QObject {
  Q_OBJECT
private slots:
  void changesSignalOnce_data()
  {
    QTest::addColumn<TSetter>("set");
    QTest::addColumn<QByteArray>("signal");
    using S = TSession;
    auto row = [](const char *name, TSetter set, const char *signal) {
      QTest::newRow(name) << set << QByteArray(signal);
    };
    row(
        "Username", [](S &s) { s.SetUsername(QStringLiteral("ann")); }, SIGNAL(UsernameChanged()));
    row(
        "DepartmentID", [](S &s) { s.SetDepartmentID(10); }, SIGNAL(DepartmentIDChanged()));
    row(
        "TimeClockAdmin", [](S &s) { s.SetTimeClockAdmin(true); }, SIGNAL(TimeClockAdminChanged()));
    row(
        "HostConnected", [](S &s) { s.SetHostConnected(true); }, SIGNAL(HostConnectedChanged()));
    row(
        "Scanned", [](S &s) { s.SetScanned(true); }, SIGNAL(ScannedChanged()));
    // Latitude has no signal of its own: it raises DefPositionChanged, the signal for the position
    // as a whole.
    row(
        "DefLatitude", [](S &s) { s.SetDefLatitude(49.25); }, SIGNAL(DefPositionChanged()));
  }
  void changesSignalOnce()
  {
    QFETCH(TSetter, set);
    QFETCH(QByteArray, signal);
    TSession session;
    QSignalSpy spy(&session, signal.constData());
    set(session);
    set(session); // the same value again is no change
    QCOMPARE(spy.count(), 1);
  }

  void theFirstSessionIsCurrent()
  {
    QCOMPARE(Session().LoggedIn(), false);
    {
      TSession first;
      // The second session is there to show that a later session does not take over as the current
      // one.
      TSession second;
      first.SetUsername(QStringLiteral("first"));
      QCOMPARE(Session().Username(), QStringLiteral("first"));
    }
    // Without one, a session with nobody in it.
    QCOMPARE(Session().Username(), QString());
  }
};

QTEST_MAIN(TestSession)
#include "tst_Session.moc"
