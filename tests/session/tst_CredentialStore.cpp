#include "framework/device/KeychainCredentialStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QUuid>
#include <QtTest>

// The real store, through the Secret Service of the session bus. scripts/test runs the tests on a
// private bus with an unlocked keyring; elsewhere there may be none, and the test is skipped
// (CTest then lists it as not run).
class tst_CredentialStore : public QObject {
  Q_OBJECT

private slots:
  void init()
  {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
      return;
    // scripts/test starts one, so there a missing service is a failure, not a skip.
    if (qEnvironmentVariableIsSet("QVX_SECRET_SERVICE_REQUIRED"))
      QFAIL("No Secret Service on the session bus");
    QSKIP("No Secret Service on the session bus; scripts/test runs this test with one");
  }

  void writeReadReplaceDelete()
  {
    // A service of the test's own, so a developer's saved password is never touched.
    const QString service =
        QStringLiteral("QVXTimeClock-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    TKeychainCredentialStore store(service);
    QCOMPARE(store.ReadPassword(), std::nullopt);
    store.DeletePassword(); // nothing saved is no error

    store.WritePassword(QStringLiteral("first pässword"));
    QCOMPARE(store.ReadPassword(), std::optional<QString>(QStringLiteral("first pässword")));
    store.WritePassword(QStringLiteral("second"));
    QCOMPARE(store.ReadPassword(), std::optional<QString>(QStringLiteral("second")));

    // Another store object on the same entry sees it: the password survives the program.
    {
      TKeychainCredentialStore again(service);
      QCOMPARE(again.ReadPassword(), std::optional<QString>(QStringLiteral("second")));
    }

    store.DeletePassword();
    QCOMPARE(store.ReadPassword(), std::nullopt);
  }

  void secretsAreEntriesOfTheirOwn()
  {
    const QString service =
        QStringLiteral("QVXTimeClock-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    TKeychainCredentialStore store(service);
    QCOMPARE(store.ReadSecret(QStringLiteral("SMSToken")), std::nullopt);
    store.WritePassword(QStringLiteral("password"));
    store.WriteSecret(QStringLiteral("SMSToken"), QStringLiteral("tok&en"));
    QCOMPARE(store.ReadSecret(QStringLiteral("SMSToken")), std::optional<QString>(QStringLiteral("tok&en")));
    QCOMPARE(store.ReadPassword(), std::optional<QString>(QStringLiteral("password")));
    // Forgetting the user's password leaves the token.
    store.DeletePassword();
    QCOMPARE(store.ReadSecret(QStringLiteral("SMSToken")), std::optional<QString>(QStringLiteral("tok&en")));
    TKeychainCredentialStore(service, QStringLiteral("SMSToken")).DeletePassword();
    QCOMPARE(store.ReadSecret(QStringLiteral("SMSToken")), std::nullopt);
  }

  // The read started early answers the first ReadPassword as a read at that moment would: the saved
  // password, none, or what this store wrote or removed in between.
  void passwordReadAhead_data()
  {
    QTest::addColumn<QString>("saved");    // empty: none saved
    QTest::addColumn<QString>("between");  // "write:<text>", "delete", or what the store does otherwise
    QTest::addColumn<QString>("expected"); // empty: none
    QTest::newRow("saved") << "pässword"
                           << ""
                           << "pässword";
    QTest::newRow("none saved") << ""
                                << ""
                                << "";
    QTest::newRow("written in between") << "old"
                                        << "write:new"
                                        << "new";
    QTest::newRow("removed in between") << "old"
                                        << "delete"
                                        << "";
    QTest::newRow("another secret in between") << "kept"
                                               << "secret:tok"
                                               << "kept";
  }
  void passwordReadAhead()
  {
    QFETCH(QString, saved);
    QFETCH(QString, between);
    QFETCH(QString, expected);
    const QString service =
        QStringLiteral("QVXTimeClock-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!saved.isEmpty())
      TKeychainCredentialStore(service).WritePassword(saved);
    TKeychainCredentialStore store(service);
    store.StartReadingPassword();
    if (between.startsWith(QLatin1String("write:")))
      store.WritePassword(between.mid(6));
    else if (between == QLatin1String("delete"))
      store.DeletePassword();
    else if (between.startsWith(QLatin1String("secret:")))
      store.WriteSecret(QStringLiteral("SMSToken"), between.mid(7));
    const auto want = expected.isEmpty() ? std::nullopt : std::optional<QString>(expected);
    QCOMPARE(store.ReadPassword(), want);
    // The read ahead answers once; the next read asks the store.
    TKeychainCredentialStore(service).WritePassword(QStringLiteral("elsewhere"));
    QCOMPARE(store.ReadPassword(), std::optional<QString>(QStringLiteral("elsewhere")));
    store.DeletePassword();
    TKeychainCredentialStore(service, QStringLiteral("SMSToken")).DeletePassword();
  }

  void callerRunsNoEventLoop()
  {
    // The answer arrives on the store's own thread: a timer of the caller's thread cannot fire while
    // the caller waits.
    const QString service =
        QStringLiteral("QVXTimeClock-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    TKeychainCredentialStore store(service);
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    store.WritePassword(QStringLiteral("x"));
    QVERIFY(store.ReadPassword().has_value());
    store.DeletePassword();
    QVERIFY(!fired);
  }
};

QTEST_GUILESS_MAIN(tst_CredentialStore)
#include "tst_CredentialStore.moc"
