/*
 * Checks the version, device name and device identifier helpers, with the data folder pointed at a
 * temporary directory through QVX_DATA_DIR before any test reads it. The stability test starts
 * this same executable again with -printid. main sees that argument, writes the identifier into
 * the shared folder and exits, and the parent then compares the file with its own value.
 */
#include "common/AppVersion.h"
#include "framework/device/AppPaths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

class TestAppVersion : public QObject {
  Q_OBJECT
private slots:
  void initTestCase()
  {
    QVERIFY(FDir.isValid());
    // Set before any identifier is read and before the child process starts, because the child
    // inherits this environment.
    qputenv("QVX_DATA_DIR", FDir.path().toLocal8Bit());
  }

  void versionIsTheBuildVersion() { QCOMPARE(GetAppVersion(), QStringLiteral(QVX_VERSION)); }

  void deviceNameFitsItsField()
  {
    QVERIFY(!GetDeviceName().isEmpty());
    QVERIFY(GetDeviceName().size() <= 50);
  }

  void deviceIdIsStable()
  {
    const QString id = GetDeviceID();
    QVERIFY(!QUuid::fromString(id).isNull());
    QCOMPARE(GetDeviceID(), id);
    // A restart reads the kept identifier from the data folder.
    QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {"-printid"}), 0);
    QFile printed(FDir.filePath("printed"));
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(printed.readAll()), id);
  }

  void anotherInstallationGetsAnotherId()
  {
    QTemporaryDir other;
    AppPaths::SetDataDir(other.path());
    const QString id = GetDeviceID();
    // Calls SetDataDir with an empty path before asking again; the identifier taken from the other
    // folder must differ from this one.
    AppPaths::SetDataDir(QString());
    QVERIFY(id != GetDeviceID());
  }

private:
  QTemporaryDir FDir;
};

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  // Exactly one argument, -printid, marks the child run; any other command line goes to QTest.
  if (argc == 2 && QByteArray(argv[1]) == "-printid") {
    // Child run: same data folder through the environment, as a restarted program would see it.
    QFile out(AppPaths::DataFile("printed"));
    return out.open(QIODevice::WriteOnly) && out.write(GetDeviceID().toLatin1()) > 0 ? 0 : 1;
  }
  TestAppVersion test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_AppVersion.moc"
