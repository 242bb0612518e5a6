#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "framework/data/MemTable.h"
#include "framework/device/CredentialStore.h"
#include "framework/ems/BackendAuth.h"
#include "session/Frames.Login.h"
#include "session/SecurityClientdm.h"
#include "timeclock/TimeClockClientdm.h"

#include "ShellTestSupport.h"
#include "TestServer.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

// The README's commands that add a user, run as they stand there on a fresh data folder of qvx-server, and
// the login through the program that follows. The lines are read from README.md, so the two cannot drift.
class tst_ReadmeUsers : public QObject {
  Q_OBJECT

  // The indented lines after the README's marker, without their indent.
  static QString ReadmeCommands()
  {
    QFile readme(QStringLiteral(QVX_README));
    if (!readme.open(QIODevice::ReadOnly))
      return QString();
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < lines.size() && !(lines[i].startsWith(QLatin1String("<!--")) &&
                                 lines[i].contains(QLatin1String("tst_ReadmeUsers"))))
      ++i;
    for (++i; i < lines.size() && lines[i].isEmpty(); ++i) {
    }
    QStringList commands;
    for (; i < lines.size() && lines[i].startsWith(QLatin1String("    ")); ++i)
      commands << lines[i].mid(4);
    return commands.join(QLatin1Char('\n'));
  }

private slots:
  void readmeUserLogsIn()
  {
    const QString commands = ReadmeCommands();
    QVERIFY2(commands.contains(QLatin1String("sqlite3")),
             "no user-adding commands after the README's marker");

    // The data folder as the server makes it without --demo, at its default place in the working folder.
    QTemporaryDir work;
    const QString data = work.filePath(QStringLiteral("qvx-server-data"));
    TTestServer server;
    QVERIFY2(server.Start(false, data), qPrintable(server.ErrorString()));
    server.Stop();

    // The lines as they stand; then the values of their first line, for the login.
    QProcess shell;
    shell.setWorkingDirectory(work.path());
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                 commands + QStringLiteral("\nprintf '%s\\n' \"$user\" \"$password\" \"$company\"\n")});
    QVERIFY(shell.waitForFinished(60000));
    QVERIFY2(shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0,
             shell.readAllStandardError().constData());
    const QStringList values = QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(values.size(), 4);
    const QString &user = values[0], &password = values[1], &company = values[2];

    QVERIFY2(server.Start(false, data), qPrintable(server.ErrorString()));
    ResetGlobals();
    TTestDataDir dir;
    TCredentialStores::Set(std::make_unique<TMemoryCredentialStore>());
    WriteConfigIni(ConfigFor(server.Host(), quint16(server.Port()), "Database=" + company.toUtf8() + "\n"));
    {
      TProgramModules modules;
      TfrmKestrowClient form;
      form.show();
      TLoginFrame *login = form.FLoginFrame ? form.FLoginFrame->Frame() : nullptr;
      QVERIFY(login && form.FLoginFrame->Visible());
      login->edUsername->setText(user);
      login->edPassword->setText(password);
      QTest::mouseClick(login->btnLogin, Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(form.LoggedIn() && dmSecurityClient->BackendAuth->Tag() == 0, 20000);
      QVERIFY(form.AllowTimeClockAccess());
      QVERIFY(form.TimeClockAdmin());
      // The punch list of the user's department, with its employee.
      TMemTable *employees = dmTimeClockClient->FDMTEmployee;
      QTRY_VERIFY_WITH_TIMEOUT(employees->Active() && employees->RecordCount() == 1, 10000);
      QCOMPARE(employees->FieldByName(QStringLiteral("EmpName"))->AsString(),
               QStringLiteral("Fischer, Quinn"));
      // The device was registered with the user's record.
      QVERIFY(
          !server
               .DatabaseValue(
                   QStringLiteral("SELECT MobileDeviceID FROM SECURITY WHERE NAME = '%1'").arg(user), company)
               .toString()
               .isEmpty());
    }
    TCredentialStores::Set(nullptr);
  }
};

QTEST_MAIN(tst_ReadmeUsers)
#include "tst_ReadmeUsers.moc"
