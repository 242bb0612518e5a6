#pragma once

#include "TestServer.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "common/Global.h"
#include "framework/SysUtils.h"
#include "framework/data/MemTable.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"
#include "session/CaptureClientdm.h"
#include "session/SecurityClientdm.h"
#include "timeclock/TimeClockClientdm.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The program as the punch-list tests drive it: qvx-server with its demo data, the data modules and
// the main form logged in to the demo company for department 10, the server's database for the
// fixtures, and the overlay dialog. Link `qvx_test_server` and Qt6::Sql.
class TPunchListSession {
public:
  static inline const QString Company = QStringLiteral("CV_CORVETH");
  static constexpr int Department = 10;

protected:
  QTemporaryDir FDataDir;
  TTestServer FServer;
  std::unique_ptr<TProgramModules> FModules;
  TfrmKestrowClient *FForm = nullptr;

  // Empty when the session stands, else why it does not.
  QString StartSession()
  {
    AppPaths::SetDataDir(FDataDir.path());
    if (!FServer.Start())
      return FServer.ErrorString();
    FModules = std::make_unique<TProgramModules>();
    FForm = new TfrmKestrowClient;
    FForm->resize(600, 900);
    FForm->show();
    // Without a configured host the configuration screen opens first; the test logs in itself.
    FForm->ConfigCancelActionExecute();
    QApplication::setActiveWindow(FForm);
    if (!QTest::qWaitForWindowActive(FForm))
      return QStringLiteral("the main form did not become active");

    Global::Database = Company;
    Global::IPAddress = FServer.Host();
    Global::PortNumber = FServer.Port();
    dmSecurityClient->EMSProvider->SetURLHost(FServer.Host());
    dmSecurityClient->EMSProvider->SetURLPort(FServer.Port());
    dmSecurityClient->BackendAuth->SetUserName(QStringLiteral("admin"));
    dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
    dmSecurityClient->BackendAuth->Login();
    if (!dmSecurityClient->BackendAuth->LoggedIn())
      return QStringLiteral("the login failed");
    FForm->SetDepartmentID(Department);
    FForm->FDefLatitude = 49.25;
    FForm->FDefLongitude = -122.98;
    return QString();
  }

  void StopSession()
  {
    SetNowForTesting({});
    delete FForm;
    FForm = nullptr;
    FModules.reset();
    QSqlDatabase::removeDatabase(ConnectionName());
  }

  // ---- The server's data

  static QString ConnectionName() { return QStringLiteral("punchlist-session"); }

  QSqlDatabase Db()
  {
    if (QSqlDatabase::contains(ConnectionName()))
      return QSqlDatabase::database(ConnectionName());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName());
    db.setDatabaseName(QDir(FServer.DataDir()).filePath(Company + QStringLiteral(".sqlite")));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
      qFatal("cannot open the server's database");
    return db;
  }

  // Runs a statement on the server's database; the last inserted row's identifier.
  qint64 Exec(const QString &sql, const QVariantList &values = {})
  {
    QSqlQuery q(Db());
    q.prepare(sql);
    for (const QVariant &v : values)
      q.addBindValue(v);
    if (!q.exec())
      qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    const qint64 id = q.lastInsertId().toLongLong();
    ServerDataChanged();
    return id;
  }

  // The server keeps load answers until a post reaches the database; an empty post tells it that the
  // fixture changed the data behind its back.
  void ServerDataChanged()
  {
    TMemTable table;
    table.AddField(QStringLiteral("TIME_CLOCK_ID"), ftInteger);
    table.SetServerTableName(QStringLiteral("qryTimeClock"));
    table.Open();
    TEmsFireDacClient client(dmSecurityClient->EMSProvider, dmSecurityClient->BackendAuth,
                             QStringLiteral("TimeClock/PostTimeClock?Database=") + Company);
    client.PostUpdates(table);
  }

  QString EmployeeName(int empID)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT EmpName FROM EMPLOYEES WHERE EMP_ID = ?"));
    q.addBindValue(empID);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
  }

  // ---- The overlay dialog

  TWaitFrame *Dialog() const { return FForm->FWaitFrame ? FForm->FWaitFrame->Frame() : nullptr; }
  bool DialogShown() const { return FForm->FWaitFrame && FForm->FWaitFrame->Visible(); }
  QString DialogText() const { return DialogShown() ? Dialog()->MessageText() : QString(); }
  // Closes every open message, answering questions with No.
  void CloseDialogs()
  {
    for (int i = 0; i < 10 && DialogShown(); ++i)
      (Dialog()->btnOK->isVisibleTo(Dialog()) ? Dialog()->btnOK : Dialog()->btnNo)->click();
  }
};
