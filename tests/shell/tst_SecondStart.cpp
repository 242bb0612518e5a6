#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The program started twice on one data folder: the second says so and leaves the folder to the
// first; once the first is gone, even killed, the next start takes the folder.
class TestSecondStart : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;

  void Start(QProcess &program)
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("QVX_CLIENT_EXE"), {QStringLiteral("--data-dir"), FDir.path()});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
  }
  // The process that holds the folder's lock, by the number its lock file names.
  qint64 Holder() const
  {
    QFile lock(QDir(FDir.path()).filePath(QStringLiteral("QVXTimeClock.lock")));
    return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
  }
  static void Stop(QProcess &program)
  {
    program.kill();
    program.waitForFinished();
  }

private slots:
  void initTestCase() { QVERIFY(QFile::exists(qEnvironmentVariable("QVX_CLIENT_EXE"))); }

  void secondStartSaysSoAndLeavesTheFolder()
  {
    QProcess first;
    Start(first);
    QTRY_COMPARE_WITH_TIMEOUT(Holder(), first.processId(), 20000);

    QProcess second;
    Start(second);
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += second.readAllStandardError()).contains("already running on this data folder"), 20000);
    QCOMPARE(Holder(), first.processId());
    QCOMPARE(first.state(), QProcess::Running);
    Stop(second);

    // Killed, the first lets go of nothing; the next start takes the folder all the same.
    Stop(first);
    QProcess third;
    Start(third);
    QTRY_COMPARE_WITH_TIMEOUT(Holder(), third.processId(), 20000);
    Stop(third);
  }
};

QTEST_MAIN(TestSecondStart)
#include "tst_SecondStart.moc"
