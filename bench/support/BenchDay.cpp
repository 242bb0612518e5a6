/*
 * Adds a busy day to a qvx-server data folder. Seed has TServerDatabases prepare the folder's
 * databases, opens the file of Database on a connection of its own and hands it to SeedDay.
 * SeedDay then, in one transaction, deletes the demo department's time records of the day and
 * inserts `records` new employees with one time record each. Even-indexed employees stay clocked
 * in, which is the rule ClockedInEmpID follows. Any failed step throws Exception with the driver's
 * text.
 */
#include "BenchDay.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "DemoSeed.h"
#include "ServerDatabases.h"
#include "codec/DateTime.h"
#include "codec/SysUtils.h"

namespace BenchDay {

namespace {

// Executes a prepared statement; a failure becomes an Exception, so the first bad row ends the
// seeding.
void Run(QSqlQuery &q)
{
  if (!q.exec())
    throw Exception(QStringLiteral("Seeding the busy day failed: %1").arg(q.lastError().text()));
}

void SeedDay(QSqlDatabase &db, int records, const QDate &day)
{
  const TDateTime date = TDateTime::FromQDate(day);
  if (!db.transaction())
    throw Exception(QStringLiteral("Cannot start the seeding transaction"));
  QSqlQuery q(db);
  // Values bind by position, in the order of the ? marks: first the day, then the department.
  q.prepare(QStringLiteral("DELETE FROM TIME_CLOCK WHERE TIME_CLOCK_DATE = ? AND EMP_ID IN "
                           "(SELECT EMP_ID FROM EMPLOYEES WHERE DEPARTMENT_ID = ?)"));
  q.addBindValue(date.Ms());
  q.addBindValue(DemoSeed::DemoDepartment);
  Run(q);

  // Every employee works days from 6:30 with the usual breaks and an 8-hour day; the limits are
  // those of the first demo employee.
  QSqlQuery emp(db);
  // Only the id, number, name and department vary per employee; cost center 101, shift 1, pay
  // group 1 and the hour rules are the same for every one.
  emp.prepare(QStringLiteral(
      "INSERT INTO EMPLOYEES (EMP_ID, EMP_NO, EmpName, DEPARTMENT_ID, COST_CENTER_ID, SHIFT_CNTL_ID, "
      "PAY_GROUP_ID, "
      "PICTURE_COUNT, ATTACHMENT_PATH, BREAK_1_PAID, BREAK_1_MINIMUM_HRS, BREAK_1_MINUTES, "
      "BREAK_1_START_HRS_INTO_SHIFT, LUNCH_PAID, LUNCH_MINIMUM_HRS, LUNCH_MINUTES, "
      "LUNCH_START_HRS_INTO_SHIFT, "
      "BREAK_2_PAID, BREAK_2_MINIMUM_HRS, BREAK_2_MINUTES, BREAK_2_START_HRS_INTO_SHIFT, OLOT, OLDT, "
      "OLWeekOT, "
      "OLWeekDT, HOURS_PER_DAY, WORK_MONDAY, WORK_TUESDAY, WORK_WEDNESDAY, WORK_THURSDAY, WORK_FRIDAY, "
      "WORK_SATURDAY, WORK_SUNDAY, SHIFT_TYPE) VALUES (?, ?, ?, ?, 101, 1, 1, 0, '', 'D', 4, 15, 2, 'D', 6, "
      "30, 4, "
      "'P', 8, 15, 7, 8, 12, 40, 60, 8, 'T', 'T', 'T', 'T', 'T', 'F', 'F', 'I')"));
  QSqlQuery rec(db);
  rec.prepare(QStringLiteral(
      "INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, BreakMins, TimeRecApproved, LATITUDE, "
      "LONGITUDE, "
      "EMP_TIME_ID, USER_LOGIN_ID, TIME_CLOCK_DATE, ET_ACCRUAL_FLAG, USERNAME, SHIFT_CNTL_ID, "
      "COST_CENTER_ID, "
      "BreakMinsOR, BreakOverride, PAY_GROUP_ID, OT_HRS, DT_HRS, REG_HRS, ABSENTEE_HRS, ABSENTEE_CODE_ID, "
      "NEXT_DAY, "
      "PROCESS_REC, CalcStartTime, CalcEndTime, SaveRegHrs, SaveOTHrs, SaveDTHrs, SaveBreakMins, HistFlag, "
      "CalcBreakMins, RawHrs) VALUES (?, ?, ?, ?, ?, 0, 49.2488, -122.9805, 0, 1, ?, 'T', 'admin', 1, 101, "
      "0, 0, 1, "
      "0, 0, ?, 0, 0, 0, 1, ?, ?, ?, 0, 0, ?, 'F', ?, ?)"));
  for (int i = 0; i < records; ++i) {
    const int empId = FirstEmpID + i;
    emp.addBindValue(empId);
    emp.addBindValue(50001 + i);
    // Names are padded to five digits, so i = 0 gives "Employee 00001".
    emp.addBindValue(QStringLiteral("Employee %1").arg(i + 1, 5, 10, QLatin1Char('0')));
    emp.addBindValue(DemoSeed::DemoDepartment);
    Run(emp);

    // Even indexes stay clocked in: with 5 records that is indexes 0, 2 and 4, three in all.
    const bool clockedIn = i % 2 == 0;
    // Starts step by a quarter hour over four steps: i = 3 gives 6:30 + 45 min = 7:15.
    const TDateTime start = date.AddMs((6 * 60 + 30 + (i % 4) * 15) * TDateTime::MsPerMinute);
    // A clocked-in record ends at the day itself with no breaks or hours; a finished one spans 9
    // hours, and 60 break minutes leave the 8 regular hours.
    const TDateTime end = clockedIn ? date : start.AddMs(9 * TDateTime::MsPerHour);
    const int breaks = clockedIn ? 0 : 60;
    const qint64 reg = clockedIn ? 0 : 80000; // 8 hours, scaled by 10^4
    // Thirteen binds in the order of the marks: id, status, start, end, breaks, date, REG_HRS,
    // CalcStartTime, CalcEndTime, SaveRegHrs, SaveBreakMins, CalcBreakMins, RawHrs.
    rec.addBindValue(empId);
    rec.addBindValue(QLatin1String(clockedIn ? "I" : "O"));
    rec.addBindValue(start.Ms());
    rec.addBindValue(end.Ms());
    rec.addBindValue(breaks);
    rec.addBindValue(date.Ms());
    rec.addBindValue(reg);
    rec.addBindValue(start.Ms());
    rec.addBindValue(end.Ms());
    rec.addBindValue(reg);
    rec.addBindValue(breaks);
    rec.addBindValue(breaks);
    rec.addBindValue(clockedIn ? 0.0 : 9.0);
    Run(rec);
  }
  if (!db.commit())
    throw Exception(QStringLiteral("Cannot commit the busy day: %1").arg(db.lastError().text()));
}

} // namespace

// The folder's databases are prepared by TServerDatabases before the busy day is written into the
// file of Database.
void Seed(const QString &dataDir, int records, const QDate &day)
{
  TServerDatabases dbs(dataDir);
  dbs.Prepare(true, 1000, QDateTime::currentDateTime());
  // A named connection leaves the default one alone; the inner block ends the QSqlDatabase handle
  // before removeDatabase, as Qt requires.
  const QString connection = QStringLiteral("bench-seed");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(dbs.FilePath(QLatin1String(Database)));
    if (!db.open())
      throw Exception(QStringLiteral("Cannot open the database: %1").arg(db.lastError().text()));
    SeedDay(db, records, day);
    db.close();
  }
  QSqlDatabase::removeDatabase(connection);
}

int ClockedInEmpID(int index)
{
  // Clocked-in records are the even indexes, so index 2 gives 100000 + 4 = 100004.
  return FirstEmpID + 2 * index;
}

} // namespace BenchDay
