/*
 * Writes the demo users and a company's demo data. SeedUsers adds two demo users to the users
 * database, and UserIds reads them back keyed by lower-cased name. Given those ids, SeedCompany
 * writes, in one transaction, departments, security users, cost centers, shifts, pay groups, pay
 * periods, absentee codes, the employees of the Employees table and four days of time records; it
 * then calls SeedCapture for the capture tables in a second transaction. The time records' hours
 * are worked out here, first per record by RecordHours and then, for a day of two or more records,
 * by RedistributeDay. Every row goes in through Insert, built from column and value pairs.
 */
#include "DemoSeed.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "Passwords.h"
#include "codec/DateTime.h"
#include "codec/SysUtils.h"

namespace DemoSeed {

// Executes a prepared statement and turns a failure into an Exception carrying the driver's text.
static void Run(QSqlQuery &q)
{
  if (!q.exec())
    throw Exception(QStringLiteral("Demo data could not be written: %1").arg(q.lastError().text()));
}

// The table and column names are written into the SQL text and only the values are bound, in the
// pairs' order: {{"A", 1}, {"B", 2}} on table T gives "INSERT INTO T (A,B) VALUES (?,?)".
void Insert(QSqlDatabase &db, const QString &table,
            const std::vector<std::pair<const char *, QVariant>> &values)
{
  QStringList names;
  QStringList marks;
  for (const auto &v : values) {
    names << QLatin1String(v.first);
    marks << QStringLiteral("?");
  }
  QSqlQuery q(db);
  q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u',')));
  for (const auto &v : values)
    q.addBindValue(v.second);
  Run(q);
}

namespace {

// One break or lunch rule: Paid is "D", "P" or empty, and BreakMinutes reads MinimumHrs, Minutes
// and StartHrs according to it.
struct TRule {
  const char *Paid;
  double MinimumHrs;
  int Minutes;
  double StartHrs;
};

// Name holds one name per data set, indexed by the company's parity as SeedCompany's c picks it.
struct TEmployee {
  const char *Name[2]; // Corveth, Dunmere
  int Department;
  int CostCenter;
  int Shift;
  int PayGroup;
  TRule Break1, Lunch, Break2;
  double OLOT, OLDT, OLWeekOT, OLWeekDT, HoursPerDay;
  const char *WorkDays; // Monday to Sunday, "T" or "F" each
  const char *ShiftType;
};

// NoRule's empty Paid matches neither branch of BreakMinutes, so it adds no minutes.
const TRule NoRule{"", 0, 0, 0};
const TRule Break1D{"D", 4, 15, 2};
const TRule LunchD{"D", 6, 30, 4};
const TRule Break2P{"P", 8, 15, 7};

// The first employee works the full pattern of the hour rules: two breaks, lunch, overtime and double time.
const TEmployee Employees[] = {
    {{"Abbott, Jordan", "Ashford, Leigh"},
     10,
     101,
     1,
     1,
     Break1D,
     LunchD,
     Break2P,
     8,
     12,
     40,
     60,
     8,
     "TTTTTFF",
     "I"},
    {{"Brennan, Casey", "Barlow, Finley"},
     10,
     101,
     1,
     1,
     Break1D,
     LunchD,
     {"D", 10, 15, 8},
     10,
     12,
     40,
     60,
     10,
     "TTTTFFF",
     "S"},
    {{"Chen, Morgan", "Carver, Emerson"},
     10,
     102,
     1,
     1,
     Break1D,
     LunchD,
     NoRule,
     8,
     12,
     40,
     60,
     8,
     "FTTTTTF",
     ""},
    {{"Dubois, Avery", "Delgado, Harper"},
     10,
     102,
     2,
     2,
     NoRule,
     {"P", 5, 30, 3},
     NoRule,
     0,
     0,
     0,
     0,
     4,
     "TFTFTFF",
     ""},
    {{"Easton, Riley", "Ellison, Blake"},
     10,
     103,
     3,
     1,
     Break1D,
     LunchD,
     Break2P,
     8,
     10,
     40,
     50,
     8,
     "TTTTTFF",
     "I"},
    {{"Fischer, Quinn", "Foster, Reese"},
     10,
     103,
     1,
     1,
     {"P", 4, 10, 2},
     {"P", 6, 30, 4},
     {"P", 9, 10, 7},
     8,
     12,
     40,
     60,
     8,
     "TTTTTFF",
     "I"},
    {{"Garcia, Taylor", "Grant, Sawyer"},
     10,
     104,
     1,
     2,
     NoRule,
     NoRule,
     NoRule,
     8,
     12,
     40,
     60,
     8,
     "TTTTTFF",
     "I"},
    {{"Hughes, Jamie", "Holloway, Kendall"},
     10,
     104,
     2,
     2,
     Break1D,
     {"D", 5, 30, 3},
     NoRule,
     6,
     10,
     30,
     50,
     6,
     "TTTTTFF",
     "I"},
    {{"Ivanova, Rowan", "Ingram, Skyler"},
     10,
     101,
     1,
     1,
     Break1D,
     LunchD,
     NoRule,
     8,
     12,
     40,
     60,
     8,
     "TTTTFFF",
     "s"},
    {{"Jensen, Parker", "Jarvis, Dakota"},
     10,
     102,
     3,
     1,
     Break1D,
     LunchD,
     Break2P,
     12,
     14,
     48,
     60,
     12,
     "TTTTTFF",
     "I"},
    {{"Kowalski, Drew", "Keller, Marlowe"},
     10,
     103,
     1,
     3,
     Break1D,
     LunchD,
     NoRule,
     8,
     12,
     40,
     60,
     8,
     "FFFFFTT",
     ""},
    {{"Lindqvist, Sam", "Lambert, Noel"},
     10,
     104,
     1,
     1,
     Break1D,
     LunchD,
     Break2P,
     8,
     12,
     40,
     60,
     8,
     "TTTTTFF",
     "I"},
    {{"Morales, Alex", "Mercer, Jules"},
     20,
     201,
     1,
     1,
     Break1D,
     LunchD,
     NoRule,
     8,
     12,
     40,
     60,
     8,
     "TTTTTFF",
     "I"},
    {{"Nakamura, Robin", "Nolan, Ellis"},
     20,
     201,
     1,
     1,
     Break1D,
     LunchD,
     NoRule,
     8,
     12,
     40,
     60,
     8,
     "TTTTTFF",
     "I"},
    {{"Olsen, Charlie", "Osborne, Remy"},
     20,
     202,
     1,
     3,
     NoRule,
     LunchD,
     NoRule,
     8,
     12,
     40,
     60,
     8,
     "TTTTTFF",
     "I"},
};

// Quarter hours, a remainder of 0.495 quarter hour or more rounding up.
double Quarter(double hours)
{
  // The +0.505 puts the cut at 0.495 of a quarter: 7.37 h is 29.48 quarters, which becomes 29.985
  // and floors to 29, so 7.25; 7.38 h is 29.52 quarters, which reaches 30, so 7.5. The sign is put
  // back after, so -7.38 gives -7.5.
  const double quarters = std::floor(std::fabs(hours) * 4 + 0.505);
  return std::copysign(quarters / 4, hours);
}

double Round2(double x)
{
  // Rounds half away from zero to two decimals: 1.234 gives 1.23 and -1.236 gives -1.24.
  return std::copysign(std::floor(std::fabs(x) * 100 + 0.5) / 100, x);
}

// "S" works every day and "I" works Monday to Friday (dayOfWeek 1 to 5); any other type, the
// lower-case "s" included, goes by its WorkDays letter, index 0 being Monday.
bool RegularWorkDay(const TEmployee &e, const QDate &day)
{
  const QString type = QLatin1String(e.ShiftType);
  if (type == QLatin1String("S"))
    return true;
  if (type == QLatin1String("I"))
    return day.dayOfWeek() <= 5;
  return e.WorkDays[day.dayOfWeek() - 1] == 'T';
}

// A "D" rule counts once the hours reach MinimumHrs; a "P" rule counts only for hours strictly
// between StartHrs and MinimumHrs. With Break1D, LunchD and Break2P, 7.5 hours give 15 + 30 + 15 =
// 60 minutes, and 8.5 hours give 45 because 8.5 is not under 8.
int BreakMinutes(const TEmployee &e, double hours)
{
  int minutes = 0;
  for (const TRule *r : {&e.Break1, &e.Lunch, &e.Break2}) {
    const QLatin1String paid(r->Paid);
    if (paid == QLatin1String("D") && hours >= r->MinimumHrs)
      minutes += r->Minutes;
    else if (paid == QLatin1String("P") && r->StartHrs < hours && hours < r->MinimumHrs)
      minutes += r->Minutes;
  }
  return minutes;
}

qint64 Scaled(double hours)
{
  // Hours are stored as integers scaled by 10^4 and rounded: 7.25 gives 72500. ABSENTEE_HRS and
  // RawHrs are written unscaled.
  return std::llround(hours * 10000);
}

// Brace-initialised in field order; fields left out give an unapproved record, accrual flag "T"
// and no absentee code.
struct TRecord {
  int EmpIndex;
  QDate Day;
  QTime Start; // invalid: no times
  QTime End;   // invalid: still clocked in
  bool Approved = false;
  const char *AccrualFlag = "T";
  int AbsenteeCode = 0;
};

// A record's hours as the client's rules give them: those of the record alone, then, on a day of two
// or more records, the day's redistribution over its completed records.
struct THours {
  // "N" for no times, "I" once there is a start, "O" once there is an end too.
  QString Status = QStringLiteral("N");
  TDateTime Start, End;
  double Raw = 0, Reg = 0, OT = 0, DT = 0, Absentee = 0;
  int Breaks = 0;         // BreakMins
  int BreaksInEffect = 0; // CalcBreakMins
  bool Override = false;  // an override of no minutes: the day's break is on a later record
  int AbsenteeCode = 0;
};

// Take the first employee (OLOT 8, OLDT 12, 8 hours a day) from 6:30 to 15:30. Raw is 9 and the
// breaks are 15 + 30 = 45 minutes, leaving regular hours of 9 - 0.75 = 8.25. That splits into 8
// regular and 0.25 overtime with no double time, and 8.25 worked hours leave no absentee hours.
THours RecordHours(const TRecord &r)
{
  const TEmployee &e = Employees[r.EmpIndex];
  THours h;
  // Without times both ends stay at the day itself.
  h.Start = h.End = TDateTime::FromQDate(r.Day);
  if (r.Start.isValid()) {
    h.Start = TDateTime::FromQDate(r.Day, r.Start);
    h.Status = QStringLiteral("I");
    if (r.End.isValid()) {
      h.End = TDateTime::FromQDate(r.Day, r.End);
      h.Status = QStringLiteral("O");
      h.Raw = Round2(double(MsBetween(h.End, h.Start)) / TDateTime::MsPerHour);
      // Breaks are chosen on the quarter-rounded hours but subtracted from the unrounded Raw.
      const double day = Quarter(h.Raw);
      h.Breaks = h.BreaksInEffect = BreakMinutes(e, day);
      double reg = std::max(0.0, h.Raw - h.Breaks / 60.0), ot = 0, dt = 0;
      // An OLOT of 0 turns the split off, and every hour stays regular.
      if (e.OLOT != 0) {
        if (reg > e.OLOT) {
          ot = reg - e.OLOT;
          reg = e.OLOT;
        }
        // Hours past OLDT go to double time, with overtime capped at OLDT - OLOT: 13 hours against
        // limits of 8 and 12 give 8, 4 and 1.
        if (reg + ot > e.OLDT) {
          dt = reg + ot - e.OLDT;
          ot = e.OLDT - e.OLOT;
        }
      }
      h.Reg = Quarter(reg);
      h.OT = Quarter(ot);
      h.DT = Quarter(dt);
      const double worked = day - h.Breaks / 60.0;
      // Only a regular work day gets absentee hours: the shortfall below HoursPerDay of the
      // quarter-rounded hours less breaks.
      h.Absentee = worked < e.HoursPerDay && RegularWorkDay(e, r.Day) ? e.HoursPerDay - worked : 0;
    }
  } else if (r.AbsenteeCode != 0) {
    // A record without times but with a code counts as a whole day absent.
    h.Absentee = e.HoursPerDay;
  }
  // A code is kept only where there are absentee hours.
  h.AbsenteeCode = h.Absentee != 0 ? r.AbsenteeCode : 0;
  return h;
}

// The redistribution of a day over its completed records, earliest first: the day's break once,
// taken off the last record and, where it does not fit there, off the ones before it; regular hours
// up to the overtime limit in order, the rest overtime; the missing hours and the day's absentee code
// on the last record. The same arithmetic as the client's, so that recalculating a seeded day
// changes nothing.
void RedistributeDay(const TEmployee &e, const QDate &day, const std::vector<THours *> &completed,
                     int dayCode)
{
  if (completed.empty())
    return;
  double raw = 0;
  for (const THours *h : completed)
    raw += h->Raw;
  // The day's break is chosen once, on the quarter-rounded sum of the completed records.
  const int breaks = BreakMinutes(e, Quarter(raw));
  const double worked = raw - breaks / 60.0;
  // remaining is the day's regular budget: OLOT when the worked hours pass it, else all of them.
  double remaining = e.OLOT != 0 && worked > e.OLOT ? e.OLOT : worked;
  // A day that reaches HoursPerDay drops the day's code.
  const int code = worked >= e.HoursPerDay ? 0 : dayCode;
  std::vector<double> hours;
  for (const THours *h : completed)
    hours.push_back(h->Raw);
  double breakLeft = breaks / 60.0;
  // The break is taken from the last record backwards, each giving up at most its own hours. For
  // the split day of 4 and 5.75 hours under the second employee's rules, the 9.75-hour day earns
  // 45 minutes, all taken off the second record, leaving 4 and 5.
  for (size_t i = hours.size(); i-- > 0 && breakLeft > 0;) {
    const double taken = std::min(breakLeft, std::max(hours[i], 0.0));
    hours[i] -= taken;
    breakLeft -= taken;
  }
  // The regular budget is spent in start order and the rest is overtime. In the split-day example,
  // 9 worked hours under the 10-hour limit give 4 and 5 regular hours and no overtime, and the
  // last record carries the 45 minutes and 10 - 9 = 1 absentee hour.
  for (size_t i = 0; i < completed.size(); ++i) {
    THours &h = *completed[i];
    const bool last = i + 1 == completed.size();
    const double own = std::max(hours[i], 0.0);
    double reg = 0, ot = 0;
    if (remaining > 0) {
      if (own > remaining) {
        reg = remaining;
        ot = own - remaining;
        remaining = 0;
      } else {
        reg = own;
        remaining -= own;
      }
    } else {
      ot = own;
      remaining = 0;
    }
    h.Reg = std::max(Quarter(reg), 0.0);
    h.OT = std::max(Quarter(ot), 0.0);
    // Redistribution never gives double time.
    h.DT = 0;
    // Every record but the last is marked as an override of no minutes.
    h.Override = !last;
    h.Breaks = h.BreaksInEffect = last ? breaks : 0;
    h.Absentee = last && worked < e.HoursPerDay && RegularWorkDay(e, day) ? e.HoursPerDay - worked : 0;
    h.AbsenteeCode = h.Absentee != 0 ? code : 0;
  }
}

// empId is the record's employee index plus 1, matching the EMP_ID SeedCompany gives EMPLOYEES;
// the Calc and Save columns repeat the computed hours and breaks.
void InsertRecord(QSqlDatabase &db, const TRecord &r, const THours &h, int empId, double latitude,
                  double longitude)
{
  const TEmployee &e = Employees[r.EmpIndex];
  const TDateTime date = TDateTime::FromQDate(r.Day);
  Insert(db, QStringLiteral("TIME_CLOCK"),
         {{"EMP_ID", empId},
          {"Status", h.Status},
          {"StartTime", h.Start.Ms()},
          {"EndTime", h.End.Ms()},
          {"BreakMins", h.Breaks},
          {"TimeRecApproved", r.Approved ? 1 : 0},
          {"LATITUDE", latitude},
          {"LONGITUDE", longitude},
          {"EMP_TIME_ID", 0},
          {"USER_LOGIN_ID", 1},
          {"TIME_CLOCK_DATE", date.Ms()},
          {"ET_ACCRUAL_FLAG", QLatin1String(r.AccrualFlag)},
          {"USERNAME", QStringLiteral("admin")},
          {"SHIFT_CNTL_ID", e.Shift},
          {"COST_CENTER_ID", e.CostCenter},
          {"BreakMinsOR", 0},
          {"BreakOverride", h.Override ? 1 : 0},
          {"PAY_GROUP_ID", e.PayGroup},
          {"OT_HRS", Scaled(h.OT)},
          {"DT_HRS", Scaled(h.DT)},
          {"REG_HRS", Scaled(h.Reg)},
          {"ABSENTEE_HRS", h.Absentee},
          {"ABSENTEE_CODE_ID", h.AbsenteeCode},
          {"NEXT_DAY", 0},
          {"PROCESS_REC", 1},
          {"CalcStartTime", h.Start.Ms()},
          {"CalcEndTime", h.End.Ms()},
          {"SaveRegHrs", Scaled(h.Reg)},
          {"SaveOTHrs", Scaled(h.OT)},
          {"SaveDTHrs", Scaled(h.DT)},
          {"SaveBreakMins", h.BreaksInEffect},
          {"HistFlag", QStringLiteral("F")},
          {"CalcBreakMins", h.BreaksInEffect},
          {"RawHrs", h.Raw}});
}

// Pay periods of `year`: weekly (or fortnightly) from the Monday on or before the 1st of January.
void SeedPayPeriods(QSqlDatabase &db, int payGroup, int days, int year)
{
  const QDate first(year, 1, 1);
  // dayOfWeek is 1 for Monday, so stepping back dayOfWeek - 1 days reaches the Monday on or before
  // the 1st: a Thursday 1st steps back 3 days into December.
  QDate start = first.addDays(1 - first.dayOfWeek());
  // Periods follow back to back until the next one would start in the following year, so the last
  // can end after the 31st of December; weeks count from 1.
  for (int week = 1; start.year() <= year; ++week, start = start.addDays(days)) {
    Insert(db, QStringLiteral("PAY_PERIODS"),
           {{"PAY_GROUP_ID", payGroup},
            {"TAX_YEAR", year},
            {"PW_WEEK", week},
            {"PW_START", TDateTime::FromQDate(start).Ms()},
            {"PW_END", TDateTime::FromQDate(start.addDays(days - 1)).Ms()}});
  }
}

} // namespace

QString AddUser(QSqlDatabase &users, const QString &username, const QString &password, int iterations,
                bool demo)
{
  // A fresh random id, written without braces, is returned to the caller.
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Only a hash of the password is stored, made with `iterations`; CREATED is the current UTC time
  // in ISO form with milliseconds.
  Insert(users, QStringLiteral("EMS_USERS"),
         {{"EMS_USER_ID", id},
          {"USERNAME", username},
          {"PASSWORD_HASH", Passwords::HashPassword(password, iterations)},
          {"CREATED", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
          {"CREATOR", QString()},
          {"DEMO", demo ? 1 : 0}});
  return id;
}

void SeedUsers(QSqlDatabase &users, int iterations)
{
  // Both demo users share one password and are marked DEMO.
  AddUser(users, QStringLiteral("admin"), QStringLiteral("demo"), iterations, true);
  AddUser(users, QStringLiteral("clerk"), QStringLiteral("demo"), iterations, true);
}

std::map<QString, QString> UserIds(QSqlDatabase &users)
{
  std::map<QString, QString> ids;
  QSqlQuery q(users);
  if (!q.exec(QStringLiteral("SELECT USERNAME, EMS_USER_ID FROM EMS_USERS")))
    throw Exception(QStringLiteral("The users could not be read: %1").arg(q.lastError().text()));
  while (q.next())
    ids[q.value(0).toString().toLower()] = q.value(1).toString();
  return ids;
}

void SeedCompany(QSqlDatabase &db, int company, const std::map<QString, QString> &userIds,
                 const QDateTime &now)
{
  const QDate today = now.date();
  // Parity picks the data set and 2 or more marks a test company: company 3 uses the second set,
  // with "-TEST" on its code.
  const int c = company % 2;
  const bool test = company >= 2;
  const QString code = QLatin1String(c == 0 ? "CORVETH" : "DUNMERE") + QLatin1String(test ? "-TEST" : "");
  const double latitude = c == 0 ? 49.2488 : 53.5461;
  const double longitude = c == 0 ? -122.9805 : -113.4938;
  // Every write up to the commit below is one transaction.
  if (!db.transaction())
    throw Exception(QStringLiteral("Cannot start the demo data transaction"));

  Insert(db, QStringLiteral("DEPARTMENTS"),
         {{"DEPARTMENT_ID", DemoDepartment}, {"Description", c == 0 ? "Millwork" : "Door Shop"}});
  Insert(db, QStringLiteral("DEPARTMENTS"), {{"DEPARTMENT_ID", OtherDepartment}, {"Description", "Yard"}});

  // A user missing from userIds gets a NULL EMS_USER_ID.
  auto user = [&](int id, const char *name, const char *fullName, const char *admin) {
    const auto ems = userIds.find(QLatin1String(name));
    Insert(db, QStringLiteral("SECURITY"),
           {{"USER_LOGIN_ID", id},
            {"NAME", QLatin1String(name)},
            {"DEPARTMENT_ID", DemoDepartment},
            {"FULL_NAME", QLatin1String(fullName)},
            {"LATITUDE", latitude},
            {"LONGITUDE", longitude},
            {"TimeClockAccess", QStringLiteral("T")},
            {"TimeClockAdmin", QLatin1String(admin)},
            {"EMS_USER", 1},
            {"MobileDeviceType", 0},
            {"MobileDeviceName", QString()},
            {"MobileDeviceID", QString()},
            {"EMS_USER_ID", ems == userIds.end() ? QVariant() : QVariant(ems->second)},
            {"AppVersion", QString()},
            {"CompanyEMSID", code},
            {"CompanyBaseURL", QString()}});
  };
  user(1, "admin", "Demo Administrator", "T");
  user(2, "clerk", "Demo Clerk", "F");

  const std::pair<int, const char *> costCenters[] = {{101, "Assembly"}, {102, "Cutting"}, {103, "Finishing"},
                                                      {104, "Shipping"}, {201, "Yard"},    {202, "Office"}};
  // A cost center's department is its hundreds digit times ten: 101 gives 10 and 201 gives 20.
  for (const auto &[id, name] : costCenters)
    Insert(db, QStringLiteral("COST_CENTERS"),
           {{"COST_CENTER_ID", id}, {"DEPARTMENT_ID", id / 100 * 10}, {"Description", name}});
  for (const auto &[id, name] : {std::pair{1, "Days"}, {2, "Afternoons"}, {3, "Nights"}})
    Insert(db, QStringLiteral("SHIFTS"), {{"SHIFT_CNTL_ID", id}, {"Description", name}});
  for (const auto &[id, name] : {std::pair{1, "Hourly Weekly"}, {2, "Hourly Bi-Weekly"}, {3, "Salaried"}})
    Insert(db, QStringLiteral("PAY_GROUPS"), {{"PAY_GROUP_ID", id}, {"Description", name}});
  // The years around the demo's days, so that a range near New Year finds its periods.
  for (int year = today.year() - 1; year <= today.year() + 1; ++year) {
    // Pay group 1 is weekly and groups 2 and 3 fortnightly, for each of the three years.
    SeedPayPeriods(db, 1, 7, year);
    SeedPayPeriods(db, 2, 14, year);
    SeedPayPeriods(db, 3, 14, year);
  }

  struct TCode {
    int Id;
    const char *Desc;
    int EarnCode;
    const char *Paid;
    const char *Approved;
  };
  const TCode codes[] = {{1, "Sick", 501, "T", "T"},
                         {2, "Vacation", 502, "T", "T"},
                         {3, "Personal Day", 503, "F", "T"},
                         {4, "Bereavement", 504, "T", "T"},
                         {5, "Jury Duty", 505, "T", "F"},
                         {6, "Unpaid Leave", 506, "F", "F"},
                         {7, "Statutory Holiday", 507, "T", "T"}};
  for (const TCode &code : codes)
    Insert(db, QStringLiteral("ABSENTEE_CODES"),
           {{"ABSENTEE_CODE_ID", code.Id},
            {"ABS_DESC", code.Desc},
            {"EARN_CODE_ID", code.EarnCode},
            {"PAID", code.Paid},
            {"APPROVED", code.Approved}});

  const int count = int(std::size(Employees));
  for (int i = 0; i < count; ++i) {
    const TEmployee &e = Employees[i];
    // The tuples let each rule unpack into its four column values.
    auto rule = [](const TRule &r) {
      return std::make_tuple(QLatin1String(r.Paid), r.MinimumHrs, r.Minutes, r.StartHrs);
    };
    const auto [b1p, b1m, b1n, b1s] = rule(e.Break1);
    const auto [lp, lm, ln, ls] = rule(e.Lunch);
    const auto [b2p, b2m, b2n, b2s] = rule(e.Break2);
    // One-letter text of the WorkDays entry, 0 being Monday.
    const auto day = [&](int d) { return QString(QLatin1Char(e.WorkDays[d])); };
    // EMPLOYEES ids are the table index plus 1, and employee numbers start at 1001 for the first
    // data set and 2001 for the second.
    Insert(db, QStringLiteral("EMPLOYEES"),
           {{"EMP_ID", i + 1},
            {"EMP_NO", (c + 1) * 1000 + i + 1},
            {"EmpName", QLatin1String(e.Name[c])},
            {"DEPARTMENT_ID", e.Department},
            {"COST_CENTER_ID", e.CostCenter},
            {"SHIFT_CNTL_ID", e.Shift},
            {"PAY_GROUP_ID", e.PayGroup},
            {"PICTURE_COUNT", 0},
            {"ATTACHMENT_PATH", QString()},
            {"BREAK_1_PAID", b1p},
            {"BREAK_1_MINIMUM_HRS", b1m},
            {"BREAK_1_MINUTES", b1n},
            {"BREAK_1_START_HRS_INTO_SHIFT", b1s},
            {"LUNCH_PAID", lp},
            {"LUNCH_MINIMUM_HRS", lm},
            {"LUNCH_MINUTES", ln},
            {"LUNCH_START_HRS_INTO_SHIFT", ls},
            {"BREAK_2_PAID", b2p},
            {"BREAK_2_MINIMUM_HRS", b2m},
            {"BREAK_2_MINUTES", b2n},
            {"BREAK_2_START_HRS_INTO_SHIFT", b2s},
            {"OLOT", e.OLOT},
            {"OLDT", e.OLDT},
            {"OLWeekOT", e.OLWeekOT},
            {"OLWeekDT", e.OLWeekDT},
            {"HOURS_PER_DAY", e.HoursPerDay},
            {"WORK_MONDAY", day(0)},
            {"WORK_TUESDAY", day(1)},
            {"WORK_WEDNESDAY", day(2)},
            {"WORK_THURSDAY", day(3)},
            {"WORK_FRIDAY", day(4)},
            {"WORK_SATURDAY", day(5)},
            {"WORK_SUNDAY", day(6)},
            {"SHIFT_TYPE", QLatin1String(e.ShiftType)}});
  }

  // Three finished days and today, the older days approved, today partly clocked in: records that
  // began before now, ended only when their end is past too. Before the day's first start today has
  // no records and yesterday is the last, finished day.
  const QTime firstStart(6, 30);
  const QDate last = now.time() < firstStart ? today.addDays(-1) : today;
  std::vector<TRecord> records;
  // The four days are last and the three before it, oldest first (back 3 down to 0).
  for (int back = 3; back >= 0; --back) {
    const QDate day = last.addDays(-back);
    for (int i = 0; i < count; ++i) {
      if (!RegularWorkDay(Employees[i], day))
        continue;
      // Starts step by quarter hours through (i * 7) % 4: i = 1 gives 3, so 7:15, and i = 2 gives
      // 2, so 7:00.
      const QTime start = firstStart.addSecs(((i * 7) % 4) * 15 * 60);
      // (i * 5 + back) % 5 equals back here, so each day is HoursPerDay plus 30 minutes plus 15
      // minutes per day back: the first employee three days back works 6:30 to 15:45.
      const QTime end =
          start.addSecs(int(Employees[i].HoursPerDay * 3600) + 30 * 60 + ((i * 5 + back) % 5) * 15 * 60);
      // Today every fourth employee (i % 4 == 3) is skipped, as is anyone whose start is still
      // ahead. Employee index 6 gets a 4-hour record, ended only once that end has passed, and the
      // rest stay clocked in.
      if (day == today) {
        if (i % 4 == 3 || start > now.time())
          continue; // not in yet
        const QTime out = i == 6 ? start.addSecs(4 * 3600) : QTime();
        records.push_back({i, day, start, out.isValid() && out <= now.time() ? out : QTime()});
        continue;
      }
      // Two days back, employee index 2 is off sick, approved with absentee code 1 and no times,
      // provided that is one of their work days.
      if (back == 2 && i == 2) {
        records.push_back({i, day, QTime(), QTime(), true, "T", 1}); // off sick
        continue;
      }
      // Two records one day back, 6:00 to 10:00 and 10:30 to 16:15, which RedistributeDay later
      // treats as one day.
      if (back == 1 && i == 1) { // a split day
        records.push_back({i, day, QTime(6, 0), QTime(10, 0)});
        records.push_back({i, day, QTime(10, 30), QTime(16, 15)});
        continue;
      }
      // Days two or more back are approved, and three days back every employee with i % 4 == 1
      // gets accrual flag "N".
      records.push_back({i, day, start, end, back >= 2, back == 3 && i % 4 == 1 ? "N" : "T"});
    }
  }
  std::vector<THours> hours;
  for (const TRecord &r : records)
    hours.push_back(RecordHours(r));
  // Days of two or more records, as the client leaves them after their last post.
  std::map<std::pair<int, QDate>, std::vector<size_t>> days;
  // Records are grouped by employee and day.
  for (size_t i = 0; i < records.size(); ++i)
    days[{records[i].EmpIndex, records[i].Day}].push_back(i);
  for (auto &[key, indexes] : days) {
    if (indexes.size() < 2)
      continue;
    // Sorted by start time, since RedistributeDay wants its records earliest first.
    std::sort(indexes.begin(), indexes.end(),
              [&](size_t a, size_t b) { return hours[a].Start.Ms() < hours[b].Start.Ms(); });
    std::vector<THours *> completed;
    int code = 0;
    // The day's code is the first non-zero code in start order; only finished ("O") records are
    // redistributed, and clocked-in ones keep their single-record hours.
    for (size_t i : indexes) {
      if (code == 0)
        code = hours[i].AbsenteeCode;
      if (hours[i].Status == QLatin1String("O"))
        completed.push_back(&hours[i]);
    }
    RedistributeDay(Employees[key.first], key.second, completed, code);
  }
  // Rows go in in the order built, with EMP_ID the employee index plus 1.
  for (size_t i = 0; i < records.size(); ++i)
    InsertRecord(db, records[i], hours[i], records[i].EmpIndex + 1, latitude, longitude);

  if (!db.commit())
    throw Exception(QStringLiteral("Cannot commit the demo data: %1").arg(db.lastError().text()));
  // SeedCapture runs only after the commit, in its own transaction.
  SeedCapture(db, company);
}

void SeedCapture(QSqlDatabase &db, int company)
{
  // Parity chooses coordinates and cities the same way SeedCompany's c does.
  const bool first = company % 2 == 0;
  const double latitude = first ? 49.2050 : 53.5232;
  const double longitude = first ? -122.9110 : -113.5263;
  if (!db.transaction())
    throw Exception(QStringLiteral("Cannot start the demo data transaction"));
  // Sales order 501 and work order 601 point at each other, through WO_HDR_ID here and SO_ID
  // there.
  Insert(db, QStringLiteral("SALES_ORDERS"),
         {{"SO_ID", 501},
          {"SO_NO", 1001},
          {"SO_DETAIL_ID", 7001},
          {"SHIP_TO_ADD_1", "1200 Quayside Drive"},
          {"SHIP_TO_CITY", first ? "New Westminster" : "Edmonton"},
          {"SHIP_TO_STATE", first ? "BC" : "AB"},
          {"PICTURE_COUNT", 2},
          {"LATITUDE", latitude},
          {"LONGITUDE", longitude},
          {"WO_HDR_ID", 601},
          {"HouseComponent", "Roof trusses"}});
  // The second order sits 0.05 degrees from the first in each coordinate.
  Insert(db, QStringLiteral("SALES_ORDERS"),
         {{"SO_ID", 502},
          {"SO_NO", 1002},
          {"SO_DETAIL_ID", 7002},
          {"SHIP_TO_ADD_1", "44 Cedar Lane"},
          {"SHIP_TO_CITY", first ? "Burnaby" : "St. Albert"},
          {"SHIP_TO_STATE", first ? "BC" : "AB"},
          {"PICTURE_COUNT", 0},
          {"LATITUDE", latitude + 0.05},
          {"LONGITUDE", longitude + 0.05}});
  // No coordinates: the client geocodes its ship-to address.
  Insert(db, QStringLiteral("SALES_ORDERS"),
         {{"SO_ID", 503},
          {"SO_NO", 1003},
          {"SO_DETAIL_ID", 7003},
          {"SHIP_TO_ADD_1", "5 Orchard Road"},
          {"SHIP_TO_CITY", first ? "Langley" : "Spruce Grove"},
          {"SHIP_TO_STATE", first ? "BC" : "AB"},
          {"PICTURE_COUNT", 0},
          {"LATITUDE", 0.0},
          {"LONGITUDE", 0.0}});
  Insert(db, QStringLiteral("WORK_ORDERS"),
         {{"WO_HDR_ID", 601},
          {"WO_NO", 2001},
          {"SO_ID", 501},
          {"SO_DETAIL_ID", 7001},
          {"PICTURE_COUNT", 1},
          {"HouseComponent", "Roof trusses"},
          {"ATTACHMENT_PATH", "WO/2001"}});
  // A shop work order, for no sales order.
  Insert(db, QStringLiteral("WORK_ORDERS"),
         {{"WO_HDR_ID", 602},
          {"WO_NO", 2002},
          {"SO_DETAIL_ID", 0},
          {"PICTURE_COUNT", 0},
          {"HouseComponent", "Wall panels"},
          {"ATTACHMENT_PATH", "WO/2002"}});
  // Work order 603 belongs to sales order 503, the one without coordinates.
  Insert(db, QStringLiteral("WORK_ORDERS"),
         {{"WO_HDR_ID", 603},
          {"WO_NO", 2003},
          {"SO_ID", 503},
          {"SO_DETAIL_ID", 7003},
          {"PICTURE_COUNT", 0},
          {"HouseComponent", "Floor joists"},
          {"ATTACHMENT_PATH", "WO/2003"}});
  // PO holds "PO-" and the number, the form GetPOID looks up: number 3002 finds PO_ID 3002.
  Insert(db, QStringLiteral("PURCHASE_ORDERS"),
         {{"PO_ID", 3002},
          {"PO", "PO-3002"},
          {"PODesc", "Fasteners and hangers"},
          {"PICTURE_COUNT", 0},
          {"ATTACHMENT_PATH", "PO/3002"},
          {"LATITUDE", 0.0},
          {"LONGITUDE", 0.0},
          {"SO_ID", 0},
          {"PO_ADD1", "310 Industrial Way"},
          {"PO_CITY", first ? "Delta" : "Nisku"},
          {"PO_STATE", first ? "BC" : "AB"}});
  // This order is linked to sales order 501 and carries the capture coordinates.
  Insert(db, QStringLiteral("PURCHASE_ORDERS"),
         {{"PO_ID", 3001},
          {"PO", "PO-3001"},
          {"PODesc", "Engineered lumber"},
          {"PICTURE_COUNT", 0},
          {"ATTACHMENT_PATH", "PO/3001"},
          {"LATITUDE", latitude},
          {"LONGITUDE", longitude},
          {"SO_ID", 501},
          {"PO_ADD1", "9 Mill Road"},
          {"PO_CITY", first ? "Surrey" : "Leduc"},
          {"PO_STATE", first ? "BC" : "AB"}});
  // Asset 4001 is of class 1, whose inspection items are 11 to 13 below, and has the serialized
  // part 5001.
  Insert(db, QStringLiteral("FIXED_ASSETS"),
         {{"FA_HDR_ID", 4001},
          {"DESCRIPTION", "Flatbed truck 12"},
          {"PICTURE_COUNT", 3},
          {"SERIAL_NO", "1FTRF12"},
          {"Location", "Yard"},
          {"ATTACHMENT_PATH", "FA/4001"},
          {"CURRENT_MILEAGE", 120400},
          {"UNIT_NO", "T-12"},
          {"FA_CLASS_ID", 1}});
  Insert(db, QStringLiteral("FA_SERIALIZED"),
         {{"FA_SERIALIZED_ID", 5001},
          {"FA_HDR_ID", 4001},
          {"DESCRIPTION", "Truck crane"},
          {"PICTURE_COUNT", 0},
          {"SERIAL_NO", "CR-55"},
          {"Location", "Yard"},
          {"FA_CLASS_ID", 2}});
  // Asset 4002 is of class 2, with items 41 and 42.
  Insert(db, QStringLiteral("FIXED_ASSETS"),
         {{"FA_HDR_ID", 4002},
          {"DESCRIPTION", "Forklift 3"},
          {"PICTURE_COUNT", 0},
          {"SERIAL_NO", "FL-3003"},
          {"Location", "Shop"},
          {"ATTACHMENT_PATH", "FA/4002"},
          {"CURRENT_MILEAGE", 8150},
          {"UNIT_NO", "F-3"},
          {"FA_CLASS_ID", 2}});
  // A class that has no inspection list yet.
  Insert(db, QStringLiteral("FIXED_ASSETS"),
         {{"FA_HDR_ID", 4003},
          {"DESCRIPTION", "Yard sweeper"},
          {"PICTURE_COUNT", 0},
          {"SERIAL_NO", "YS-1"},
          {"Location", "Yard"},
          {"ATTACHMENT_PATH", "FA/4003"},
          {"CURRENT_MILEAGE", 0},
          {"UNIT_NO", "S-1"},
          {"FA_CLASS_ID", 9}});
  Insert(db, QStringLiteral("FA_SERIALIZED"),
         {{"FA_SERIALIZED_ID", 5002},
          {"FA_HDR_ID", 4002},
          {"DESCRIPTION", "Forklift mast"},
          {"PICTURE_COUNT", 0},
          {"SERIAL_NO", "MS-12"},
          {"Location", "Shop"},
          {"FA_CLASS_ID", 2}});
  // Asset 4001's attachments, their paths under its ATTACHMENT_PATH.
  Insert(
      db, QStringLiteral("FA_ATTACHMENTS"),
      {{"FA_ATTACH_ID", 1}, {"FA_HDR_ID", 4001}, {"DESCRIPTION", "Front"}, {"COMMAND", "FA/4001/front.png"}});
  Insert(db, QStringLiteral("FA_ATTACHMENTS"),
         {{"FA_ATTACH_ID", 2},
          {"FA_HDR_ID", 4001},
          {"DESCRIPTION", "Registration"},
          {"COMMAND", "FA/4001/registration.pdf"}});
  Insert(db, QStringLiteral("ENG_JOBS"),
         {{"ENG_JOBS_HDR_ID", 801},
          {"QVX_NO", "8101"},
          {"ADDRESS_1", "77 Harbour Street"},
          {"CITY", first ? "Vancouver" : "Sherwood Park"},
          {"PROVINCE", first ? "BC" : "AB"},
          {"LATITUDE", latitude - 0.02},
          {"LONGITUDE", longitude - 0.02}});
  Insert(db, QStringLiteral("ENG_JOBS"),
         {{"ENG_JOBS_HDR_ID", 802},
          {"QVX_NO", "8177"},
          {"ADDRESS_1", "8 Ridge Crescent"},
          {"CITY", first ? "Coquitlam" : "Beaumont"},
          {"PROVINCE", first ? "BC" : "AB"},
          {"LATITUDE", 0.0},
          {"LONGITUDE", 0.0}});
  // Linked to the engineering jobs by the QVX_NO text, not by id.
  Insert(db, QStringLiteral("QVX_ATTACHMENTS"),
         {{"QVX_ATTACH_ID", 3},
          {"QVX_NO", "8177"},
          {"DESCRIPTION", "Site plan"},
          {"COMMAND", "QVX/8177/site.pdf"}});
  Insert(db, QStringLiteral("QVX_ATTACHMENTS"),
         {{"QVX_ATTACH_ID", 1},
          {"QVX_NO", "8101"},
          {"DESCRIPTION", "Truss layout"},
          {"COMMAND", "QVX/8101/layout.pdf"}});
  Insert(db, QStringLiteral("QVX_ATTACHMENTS"),
         {{"QVX_ATTACH_ID", 2},
          {"QVX_NO", "8101"},
          {"DESCRIPTION", "Engineering"},
          {"COMMAND", "QVX/8101/eng.pdf"}});
  // Turns a date and time into the Ms value that DATE_SAVED stores.
  const auto saved = [](int year, int month, int day, int hour, int minute) {
    return TDateTime::FromQDate(QDate(year, month, day), QTime(hour, minute)).Ms();
  };
  Insert(db, QStringLiteral("SO_SITE_HAZARD_HDR"),
         {{"SO_SITE_HAZARD_HDR_ID", 901},
          {"FA_HDR_ID", 4001},
          {"DATE_SAVED", saved(2024, 3, 5, 14, 30)},
          {"ODOMETER_READING", 12345}});
  // Inspection 902 is the later one and the only one with answers, a record type, a user and a
  // comment.
  Insert(db, QStringLiteral("SO_SITE_HAZARD_HDR"),
         {{"SO_SITE_HAZARD_HDR_ID", 902},
          {"FA_HDR_ID", 4001},
          {"DATE_SAVED", saved(2024, 6, 11, 7, 5)},
          {"ODOMETER_READING", 15012},
          {"REC_TYPE", "A"},
          {"USER_LOGIN_ID", 1},
          {"COMMENT", "Rear left tire worn; booked for the shop."}});
  // The later inspection's lines: one item failed.
  for (const auto &[item, seq, pass] :
       {std::tuple{11, 1, true}, std::tuple{12, 2, false}, std::tuple{13, 3, true}})
    Insert(db, QStringLiteral("SITE_HAZARD_ANSWERS"),
           {{"SITE_HAZARD_CNTL_ID", item},
            {"SEQ", seq},
            {"REC_TYPE", "A"},
            {"DEFAULT_STATUS", pass ? 1 : 0},
            {"SEVERITY", pass ? 0 : 2},
            {"FA_HDR_ID", 4001},
            {"CURRENT_MILEAGE", 15012},
            {"USER_LOGIN_ID", 1},
            {"SO_SITE_HAZARD_HDR_ID", 902}});
  // An inspection item: Class is the FA_CLASS_ID it belongs to and Type goes to REC_TYPE.
  struct TItem {
    int Id;
    int Class;
    int Seq;
    const char *Type;
    const char *Description;
    const char *Short;
  };
  // Items 11 to 13 are the class 1, type "A" items that inspection 902 answered; the class 0 items
  // carry the types "L", "F" and "I".
  const TItem items[] = {{1, 0, 1, "L", "Overhead power lines near the drop zone", "Power lines"},
                         {2, 0, 2, "L", "Soft or uneven ground at the site", "Ground"},
                         {3, 0, 3, "L", "Pedestrians or traffic in the work area", "Traffic"},
                         {11, 1, 1, "A", "Lights and signals work", "Lights"},
                         {12, 1, 2, "A", "Tires and wheels are sound", "Tires"},
                         {13, 1, 3, "A", "Load straps and binders are in good order", "Straps"},
                         {21, 0, 1, "F", "Finished goods wrapped and dry", "Wrapped"},
                         {22, 0, 2, "F", "No damage to finished faces", "Faces"},
                         {31, 0, 1, "I", "Truss plates fully embedded", "Plates"},
                         {32, 0, 2, "I", "Member sizes match the layout", "Members"},
                         {41, 2, 1, "A", "Forks and chains are sound", "Forks"},
                         {42, 2, 2, "A", "Horn and back-up alarm work", "Alarm"}};
  for (const TItem &item : items)
    Insert(db, QStringLiteral("SITE_HAZARD_CNTL"),
           {{"SITE_HAZARD_CNTL_ID", item.Id},
            {"FA_CLASS_ID", item.Class},
            {"SEQ", item.Seq},
            {"REC_TYPE", QLatin1String(item.Type)},
            {"DESCRIPTION", QLatin1String(item.Description)},
            {"SHORT_DESCRIPTION", QLatin1String(item.Short)},
            {"DEFAULT_STATUS", 0}});
  // Commits the capture data, kept apart from the company transaction that SeedCompany already
  // committed.
  if (!db.commit())
    throw Exception(QStringLiteral("Cannot commit the demo data: %1").arg(db.lastError().text()));
}

} // namespace DemoSeed
