#include "framework/device/KeychainCredentialStore.h"

#include <QTemporaryDir>
#include <QtTest>

// The real store on a desktop that has none: a display, and no session bus to find a Secret Service on
// (the bus library then tries to start one through "dbus-launch" and fails with that program's error).
class tst_NoCredentialStore : public QObject {
  Q_OBJECT

  QTemporaryDir FRuntime;

private slots:
  void initTestCase()
  {
    // Before anything reaches for the session bus: no address, no bus in the runtime folder.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", FRuntime.path().toUtf8());
    qputenv("DISPLAY", ":99");
  }

  void saysWhatIsMissingAndKeepsNothing_data()
  {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected"); // empty: no error
    const QString reason = QStringLiteral(": this device has no credential store (no Secret Service on the "
                                          "session bus, such as GNOME Keyring)");
    QTest::newRow("save") << "write" << QStringLiteral("The password is not kept") + reason;
    QTest::newRow("read") << "read" << QStringLiteral("No saved password can be read") + reason;
    QTest::newRow("save a secret") << "write secret" << QStringLiteral("The secret is not kept") + reason;
    // Nothing was kept, so a logout that removes it has nothing to report.
    QTest::newRow("remove") << "delete" << QString();
  }
  void saysWhatIsMissingAndKeepsNothing()
  {
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    TKeychainCredentialStore store(QStringLiteral("QVXTimeClock-test-none"));
    QString error;
    try {
      if (operation == QLatin1String("write"))
        store.WritePassword(QStringLiteral("secret"));
      else if (operation == QLatin1String("read"))
        store.ReadPassword();
      else if (operation == QLatin1String("write secret"))
        store.WriteSecret(QStringLiteral("SMSToken"), QStringLiteral("token"));
      else
        store.DeletePassword();
    } catch (const ECredentialStoreError &e) {
      error = e.Message();
    }
    QCOMPARE(error, expected);
  }
};

QTEST_GUILESS_MAIN(tst_NoCredentialStore)
#include "tst_NoCredentialStore.moc"
