#pragma once

#include "ProgramTestSession.h"

#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "framework/data/MemTable.h"
#include "framework/ems/EmsFireDacClient.h"
#include "timeclock/TimeClockClientdm.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

// The program as the punch-list tests drive it: the main form logged in to the demo company as the
// administrator for department 10, and the server's database for the fixtures. Link
// `qvx_test_server` and Qt6::Sql.
class TPunchListSession : public TProgramTestSession {
public:
  static constexpr int Department = 10;

protected:
  // Empty when the session stands, else why it does not. `beforeForm` runs once the server stands,
  // before the main form reads Config.ini.
  QString StartSession(const std::function<void()> &beforeForm = {})
  {
    QString failure = StartProgram();
    if (failure.isEmpty() && beforeForm)
      beforeForm();
    if (failure.isEmpty())
      failure = ShowFormLoggedIn(QStringLiteral("admin"), 600, 900);
    if (!failure.isEmpty())
      return failure;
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

  // The employee's records on that day, as the server holds them.
  int RecordsOn(int empID, TDateTime day)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK WHERE EMP_ID = ? AND TIME_CLOCK_DATE = ?"));
    q.addBindValue(empID);
    q.addBindValue(day.Ms());
    q.exec();
    q.next();
    return q.value(0).toInt();
  }

  QString EmployeeName(int empID)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT EmpName FROM EMPLOYEES WHERE EMP_ID = ?"));
    q.addBindValue(empID);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
  }
};
