/*
 * Maps each request path to a read query or a write target for the server's database, and converts
 * column values between their stored form and their wire form. Load resources are built once on
 * first use by `LoadResources`, which appends the DoorShop queries and then fills in each one's
 * SELECT text (`SelectSql`) and wire column descriptions (`FDColumnOf`). Post resources combine
 * the time-clock and login targets with the Inspections ones. Their `BeforeApply` hooks check a
 * row's department or owner and fill in defaults before it is written. `WireValue` and
 * `StoredValue` convert each value in both directions, and `StoredValue` rejects values that do
 * not fit by throwing a 400 error.
 */
#include "Resources.h"

#include "DoorShop.h"
#include "Inspections.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>
#include <limits>

// Throws and never returns, so a caller's next line runs only when the check passed; `DoesNotFit`
// relies on this for its noreturn promise.
void BadRequest(const QString &description)
{
  throw EHttpError(400, QStringLiteral("Bad Request"), description);
}

void Forbidden(const QString &description)
{
  throw EHttpError(403, QStringLiteral("Forbidden"), description);
}

void NotFound(const QString &description)
{
  throw EHttpError(404, QStringLiteral("Not Found"), description);
}

namespace {

using K = TColumnKind;

// A column read by the expression `expr` ("t.EMP_ID"); its name is the part after the point.
TServerColumn Col(const QString &expr, TColumnKind kind, int size = 0)
{
  // The last dot is used, so "t.EMP_ID" gives the name "EMP_ID", while an expression without a
  // dot, such as "TIME_CLOCK_ID", is its own name.
  const qsizetype dot = expr.lastIndexOf(QLatin1Char('.'));
  return TServerColumn{dot < 0 ? expr : expr.mid(dot + 1), kind, size, false, false, expr};
}

// Used where the result column's name differs from its expression; `SelectSql` then adds "AS
// name", for example "'' AS USERPASSWORD".
TServerColumn Named(const QString &name, const QString &expr, TColumnKind kind, int size = 0)
{
  return TServerColumn{name, kind, size, false, false, expr};
}

// Key columns are always Integer; `FDColumnOf` turns the key flag into cfOInKey and a set autoInc
// into an auto-increment column with seed and step -1.
TServerColumn KeyCol(const QString &expr, bool autoInc = false)
{
  TServerColumn c = Col(expr, K::Integer);
  c.Key = true;
  c.AutoInc = autoInc;
  return c;
}

void Append(std::vector<TServerColumn> &to, const std::vector<TServerColumn> &more)
{
  to.insert(to.end(), more.begin(), more.end());
}

// One break rule of an employee: code, minimum hours, minutes, start hours into the shift.
std::vector<TServerColumn> RuleGroup(const QString &alias, const QString &rule)
{
  // With alias "e." and rule "LUNCH" this yields e.LUNCH_PAID, e.LUNCH_MINIMUM_HRS,
  // e.LUNCH_MINUTES and e.LUNCH_START_HRS_INTO_SHIFT, in that order; the order matters because a
  // column's position becomes its wire SourceID.
  return {Col(alias + rule + QStringLiteral("_PAID"), K::Text, 1),
          Col(alias + rule + QStringLiteral("_MINIMUM_HRS"), K::Float),
          Col(alias + rule + QStringLiteral("_MINUTES"), K::Integer),
          Col(alias + rule + QStringLiteral("_START_HRS_INTO_SHIFT"), K::Float)};
}

// Four Float columns named by the alias plus the suffixes OLOT, OLDT, OLWeekOT and OLWeekDT.
std::vector<TServerColumn> Limits(const QString &alias)
{
  return {Col(alias + QStringLiteral("OLOT"), K::Float), Col(alias + QStringLiteral("OLDT"), K::Float),
          Col(alias + QStringLiteral("OLWeekOT"), K::Float),
          Col(alias + QStringLiteral("OLWeekDT"), K::Float)};
}

// Yields eight columns: seven one-character WORK_ flags from Monday to Sunday, then SHIFT_TYPE.
std::vector<TServerColumn> WorkDays(const QString &alias)
{
  std::vector<TServerColumn> days;
  for (const char *day : {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"})
    days.push_back(Col(alias + QStringLiteral("WORK_") + QLatin1String(day), K::Text, 1));
  days.push_back(Col(alias + QStringLiteral("SHIFT_TYPE"), K::Text, 1));
  return days;
}

// The time record's own columns that a post may write, by name.
const std::vector<TServerColumn> &TimeRecordColumns()
{
  // Built once, on the first call; the columns have no alias, so each Expr equals its Name and
  // `SelectSql` adds no AS. TIME_CLOCK_ID is the only auto-increment key.
  static const std::vector<TServerColumn> columns = [] {
    std::vector<TServerColumn> c = {KeyCol(QStringLiteral("TIME_CLOCK_ID"), true),
                                    Col(QStringLiteral("EMP_ID"), K::Integer),
                                    Col(QStringLiteral("Status"), K::Text, 10),
                                    Col(QStringLiteral("StartTime"), K::DateTime),
                                    Col(QStringLiteral("EndTime"), K::DateTime),
                                    Col(QStringLiteral("BreakMins"), K::Integer),
                                    Col(QStringLiteral("TimeRecApproved"), K::Boolean),
                                    Col(QStringLiteral("LATITUDE"), K::Float),
                                    Col(QStringLiteral("LONGITUDE"), K::Float),
                                    Col(QStringLiteral("EMP_TIME_ID"), K::Integer),
                                    Col(QStringLiteral("USER_LOGIN_ID"), K::Integer),
                                    Col(QStringLiteral("TIME_CLOCK_DATE"), K::DateTime),
                                    Col(QStringLiteral("ET_ACCRUAL_FLAG"), K::Text, 1),
                                    Col(QStringLiteral("USERNAME"), K::Text, 10),
                                    Col(QStringLiteral("SHIFT_CNTL_ID"), K::Integer),
                                    Col(QStringLiteral("COST_CENTER_ID"), K::Integer),
                                    Col(QStringLiteral("BreakMinsOR"), K::Integer),
                                    Col(QStringLiteral("BreakOverride"), K::Boolean),
                                    Col(QStringLiteral("PAY_GROUP_ID"), K::Integer),
                                    Col(QStringLiteral("OT_HRS"), K::Bcd),
                                    Col(QStringLiteral("DT_HRS"), K::Bcd),
                                    Col(QStringLiteral("REG_HRS"), K::Bcd),
                                    Col(QStringLiteral("ABSENTEE_HRS"), K::Float),
                                    Col(QStringLiteral("ABSENTEE_CODE_ID"), K::Integer),
                                    Col(QStringLiteral("NEXT_DAY"), K::Boolean),
                                    Col(QStringLiteral("PROCESS_REC"), K::Boolean),
                                    Col(QStringLiteral("CalcStartTime"), K::DateTime),
                                    Col(QStringLiteral("CalcEndTime"), K::DateTime),
                                    Col(QStringLiteral("SaveRegHrs"), K::Bcd),
                                    Col(QStringLiteral("SaveOTHrs"), K::Bcd),
                                    Col(QStringLiteral("SaveDTHrs"), K::Bcd),
                                    Col(QStringLiteral("SaveBreakMins"), K::Integer),
                                    Col(QStringLiteral("HistFlag"), K::Text, 1),
                                    Col(QStringLiteral("RawHrs"), K::Float)};
    return c;
  }();
  return columns;
}

// Searches by exact name and terminates the process when the name is not listed, so every name
// passed in, such as those in `TimeClockColumns`, must be in `TimeRecordColumns`.
const TServerColumn &TimeRecordColumn(const QString &name)
{
  for (const TServerColumn &c : TimeRecordColumns())
    if (c.Name == name)
      return c;
  std::abort();
}

// qryTimeClock: the stored record joined with its employee's name, number and hour rules.
std::vector<TServerColumn> TimeClockColumns()
{
  // Copies the record column with its kind, size and flags, and prefixes "t." so the joined query
  // reads TIME_CLOCK's value; EMP_ID, for one, exists in both joined tables.
  auto t = [](const char *name) {
    TServerColumn c = TimeRecordColumn(QLatin1String(name));
    c.Expr = QStringLiteral("t.") + c.Name;
    return c;
  };
  // The order here sets each column's SourceID on the wire: EMP_ID is 1, e.EmpName is 2, and so
  // on.
  std::vector<TServerColumn> c = {t("EMP_ID"),
                                  Col(QStringLiteral("e.EmpName"), K::Text, 50),
                                  t("Status"),
                                  t("StartTime"),
                                  t("EndTime"),
                                  t("BreakMins"),
                                  t("TimeRecApproved"),
                                  t("TIME_CLOCK_ID"),
                                  t("LATITUDE"),
                                  t("LONGITUDE"),
                                  Col(QStringLiteral("e.EMP_NO"), K::Integer),
                                  t("EMP_TIME_ID"),
                                  t("USER_LOGIN_ID"),
                                  t("TIME_CLOCK_DATE"),
                                  t("ET_ACCRUAL_FLAG"),
                                  t("USERNAME"),
                                  t("SHIFT_CNTL_ID"),
                                  t("COST_CENTER_ID"),
                                  t("BreakMinsOR"),
                                  t("BreakOverride"),
                                  t("PAY_GROUP_ID")};
  // Here the rule groups run LUNCH, BREAK_1, BREAK_2, while `EmployeeColumns` lists BREAK_1 first;
  // each query keeps its own order.
  const QString e = QStringLiteral("e.");
  Append(c, RuleGroup(e, QStringLiteral("LUNCH")));
  Append(c, RuleGroup(e, QStringLiteral("BREAK_1")));
  Append(c, RuleGroup(e, QStringLiteral("BREAK_2")));
  Append(c, Limits(e));
  Append(c, {t("OT_HRS"), t("DT_HRS"), t("REG_HRS"), t("ABSENTEE_HRS"), t("ABSENTEE_CODE_ID"),
             Col(QStringLiteral("e.HOURS_PER_DAY"), K::Float)});
  Append(c, WorkDays(e));
  // The break minutes in effect: the override's when there is one, else the computed ones. Only
  // computed, never stored: a post stores the override and the computed minutes themselves.
  const TServerColumn calcBreakMins = Named(
      QStringLiteral("CalcBreakMins"),
      QStringLiteral("CASE WHEN t.BreakOverride <> 0 THEN t.BreakMinsOR ELSE t.BreakMins END"), K::Integer);
  // CalcBreakMins sits between HistFlag and RawHrs. It is not in `TimeRecordColumns`, so
  // `TimeRecordColumn` cannot look it up.
  Append(c, {t("NEXT_DAY"), t("PROCESS_REC"), t("CalcStartTime"), t("CalcEndTime"), t("SaveRegHrs"),
             t("SaveOTHrs"), t("SaveDTHrs"), t("SaveBreakMins"), t("HistFlag"), calcBreakMins, t("RawHrs")});
  return c;
}

// The employee list has the same rule, limit and work-day helpers as the time-clock query,
// prefixed with the EMPLOYEES alias.
std::vector<TServerColumn> EmployeeColumns()
{
  const QString e = QStringLiteral("e.");
  std::vector<TServerColumn> c = {
      Col(QStringLiteral("e.EMP_ID"), K::Integer), Col(QStringLiteral("e.PICTURE_COUNT"), K::Integer),
      Col(QStringLiteral("e.EmpName"), K::Text, 50), Col(QStringLiteral("e.EMP_NO"), K::Integer)};
  Append(c, RuleGroup(e, QStringLiteral("BREAK_1")));
  Append(c, RuleGroup(e, QStringLiteral("LUNCH")));
  Append(c, RuleGroup(e, QStringLiteral("BREAK_2")));
  Append(c, Limits(e));
  c.push_back(Col(QStringLiteral("e.HOURS_PER_DAY"), K::Float));
  Append(c, WorkDays(e));
  return c;
}

// Leaves Sql and WireColumns empty; `LoadResources` fills them in after every resource is
// collected.
TLoadResource Load(QString path, QString queryName, QString sourceName, TAccess access, QString from,
                   std::vector<TServerParam> params, std::vector<TServerColumn> columns)
{
  TLoadResource r;
  r.Path = std::move(path);
  r.QueryName = std::move(queryName);
  r.SourceName = std::move(sourceName);
  r.Access = access;
  r.From = std::move(from);
  r.Params = std::move(params);
  r.Columns = std::move(columns);
  return r;
}

std::vector<TLoadResource> MakeLoadResources()
{
  // A single DEPARTMENT_ID parameter with source OwnDepartment, shared by each department-scoped
  // query below.
  const TServerParam department{QStringLiteral("DEPARTMENT_ID"), TParamKind::Integer,
                                TParamSource::OwnDepartment};
  std::vector<TLoadResource> r;

  // The resulting SQL reads "SELECT s.USER_LOGIN_ID, s.NAME, '' AS USERPASSWORD, …
  // COALESCE(NULLIF(s.CompanyBaseURL, ''), :SERVER_ROOT) AS CompanyBaseURL FROM SECURITY s WHERE
  // …". Both an empty and a NULL stored URL become :SERVER_ROOT.
  r.push_back(Load(
      QStringLiteral("Security/Login"), QStringLiteral("qrySecurity"), QStringLiteral("SECURITY"),
      TAccess::OwnRecord, QStringLiteral("FROM SECURITY s WHERE s.USER_LOGIN_ID = :USER_LOGIN_ID"),
      {{QStringLiteral("USER_LOGIN_ID"), TParamKind::Integer, TParamSource::OwnUser},
       {QStringLiteral("USERNAME"), TParamKind::Text, TParamSource::OwnName},
       {QStringLiteral("SERVER_ROOT"), TParamKind::Text, TParamSource::ServerRoot}},
      {KeyCol(QStringLiteral("s.USER_LOGIN_ID")), Col(QStringLiteral("s.NAME"), K::Text, 10),
       // Passwords are never stored here nor sent.
       Named(QStringLiteral("USERPASSWORD"), QStringLiteral("''"), K::Text, 10),
       Col(QStringLiteral("s.DEPARTMENT_ID"), K::Integer), Col(QStringLiteral("s.FULL_NAME"), K::Text, 20),
       Col(QStringLiteral("s.LATITUDE"), K::Float), Col(QStringLiteral("s.LONGITUDE"), K::Float),
       Col(QStringLiteral("s.TimeClockAccess"), K::Text, 1),
       Col(QStringLiteral("s.TimeClockAdmin"), K::Text, 1), Col(QStringLiteral("s.EMS_USER"), K::Boolean),
       Col(QStringLiteral("s.MobileDeviceType"), K::Integer),
       Col(QStringLiteral("s.MobileDeviceName"), K::Text, 50),
       Col(QStringLiteral("s.MobileDeviceID"), K::Text, 50),
       Col(QStringLiteral("s.EMS_USER_ID"), K::Text, 255), Col(QStringLiteral("s.AppVersion"), K::Text, 255),
       Col(QStringLiteral("s.CompanyEMSID"), K::Text, 255),
       // This server stands in for the company web service too: a company without an
       // address of its own is sent here.
       Named(QStringLiteral("CompanyBaseURL"),
             QStringLiteral("COALESCE(NULLIF(s.CompanyBaseURL, ''), :SERVER_ROOT)"), K::Text, 255)}));

  // Dates compare as milliseconds, so adding 86400000 (one day) makes END_DATE inclusive: with
  // START_DATE and END_DATE both at a day's midnight, every record of that day matches.
  // TIME_CLOCK_ID ends the ORDER BY to make the order total.
  r.push_back(
      Load(QStringLiteral("TimeClock/GetTimeClock"), QStringLiteral("qryTimeClock"),
           QStringLiteral("TIME_CLOCK"), TAccess::TimeClock,
           QStringLiteral("FROM TIME_CLOCK t JOIN EMPLOYEES e ON e.EMP_ID = t.EMP_ID "
                          "WHERE e.DEPARTMENT_ID = :DEPARTMENT_ID AND t.TIME_CLOCK_DATE >= :START_DATE "
                          "AND t.TIME_CLOCK_DATE < :END_DATE + 86400000 "
                          "ORDER BY e.EmpName, t.TIME_CLOCK_DATE, t.StartTime, t.TIME_CLOCK_ID"),
           {department,
            {QStringLiteral("START_DATE"), TParamKind::Date},
            {QStringLiteral("END_DATE"), TParamKind::Date}},
           TimeClockColumns()));

  // Shares the query name qryEmpInfo with Capture/Employee, but has its own path, access and
  // columns.
  r.push_back(Load(
      QStringLiteral("TimeClock/GetEmployees"), QStringLiteral("qryEmpInfo"), QStringLiteral("EMPLOYEES"),
      TAccess::TimeClock,
      QStringLiteral("FROM EMPLOYEES e WHERE e.DEPARTMENT_ID = :DEPARTMENT_ID ORDER BY e.EmpName, e.EMP_ID"),
      {department}, EmployeeColumns()));

  // Cost centres are limited to the user's department; each list ends its ORDER BY with the key so
  // equal descriptions keep a fixed order.
  r.push_back(
      Load(QStringLiteral("TimeClock/GetCostCenters"), QStringLiteral("qryCostCenters"),
           QStringLiteral("COST_CENTERS"), TAccess::TimeClock,
           QStringLiteral("FROM COST_CENTERS c WHERE c.DEPARTMENT_ID = :DEPARTMENT_ID "
                          "ORDER BY c.Description, c.COST_CENTER_ID"),
           {department},
           {KeyCol(QStringLiteral("c.COST_CENTER_ID")), Col(QStringLiteral("c.Description"), K::Text, 50)}));

  // Shifts, pay groups and absentee codes take no parameters and list every row of their table.
  r.push_back(
      Load(QStringLiteral("TimeClock/GetShifts"), QStringLiteral("qryShifts"), QStringLiteral("SHIFTS"),
           TAccess::TimeClock, QStringLiteral("FROM SHIFTS s ORDER BY s.Description, s.SHIFT_CNTL_ID"), {},
           {KeyCol(QStringLiteral("s.SHIFT_CNTL_ID")), Col(QStringLiteral("s.Description"), K::Text, 50)}));

  r.push_back(Load(
      QStringLiteral("TimeClock/GetPayGroups"), QStringLiteral("qryPayGroups"), QStringLiteral("PAY_GROUPS"),
      TAccess::TimeClock, QStringLiteral("FROM PAY_GROUPS p ORDER BY p.Description, p.PAY_GROUP_ID"), {},
      {KeyCol(QStringLiteral("p.PAY_GROUP_ID")), Col(QStringLiteral("p.Description"), K::Text, 30)}));

  r.push_back(
      Load(QStringLiteral("TimeClock/GetAbsenteeCodes"), QStringLiteral("qryAbsenteeCodes"),
           QStringLiteral("ABSENTEE_CODES"), TAccess::TimeClock,
           QStringLiteral("FROM ABSENTEE_CODES a ORDER BY a.ABS_DESC, a.ABSENTEE_CODE_ID"), {},
           {Col(QStringLiteral("a.ABS_DESC"), K::Text, 35), KeyCol(QStringLiteral("a.ABSENTEE_CODE_ID")),
            Col(QStringLiteral("a.EARN_CODE_ID"), K::Integer), Col(QStringLiteral("a.PAID"), K::Text, 1),
            Col(QStringLiteral("a.APPROVED"), K::Text, 1)}));

  // Both parameters have no source set. The columns include no key column.
  r.push_back(Load(
      QStringLiteral("TimeClock/GetPayPeriods"), QStringLiteral("qryPayPeriods"),
      QStringLiteral("PAY_PERIODS"), TAccess::TimeClock,
      QStringLiteral("FROM PAY_PERIODS p WHERE p.TAX_YEAR = :TaxYear AND p.PAY_GROUP_ID = :PayGroupID "
                     "ORDER BY p.PW_WEEK"),
      {{QStringLiteral("TaxYear"), TParamKind::Integer}, {QStringLiteral("PayGroupID"), TParamKind::Integer}},
      {Col(QStringLiteral("p.PW_WEEK"), K::Integer), Col(QStringLiteral("p.PW_START"), K::DateTime),
       Col(QStringLiteral("p.PW_END"), K::DateTime)}));

  // Filters only by EMP_ID, with no department condition, and needs only Session access.
  r.push_back(
      Load(QStringLiteral("Capture/Employee"), QStringLiteral("qryEmpInfo"), QStringLiteral("EMPLOYEES"),
           TAccess::Session, QStringLiteral("FROM EMPLOYEES e WHERE e.EMP_ID = :EMP_ID"),
           {{QStringLiteral("EMP_ID"), TParamKind::Integer}},
           {Col(QStringLiteral("e.PICTURE_COUNT"), K::Integer), Col(QStringLiteral("e.EMP_NO"), K::Integer),
            KeyCol(QStringLiteral("e.EMP_ID")), Col(QStringLiteral("e.EmpName"), K::Text, 50),
            Col(QStringLiteral("e.ATTACHMENT_PATH"), K::Text, 100)}));

  // The receiving module's lookups: one document by its key, for any user of the company.
  auto lookup = [&r](const char *path, const char *queryName, const char *source, const char *from,
                     TServerParam key, std::vector<TServerColumn> columns) {
    // Every lookup gets Session access and exactly one parameter, its key.
    r.push_back(Load(QLatin1String(path), QLatin1String(queryName), QLatin1String(source), TAccess::Session,
                     QLatin1String(from), {std::move(key)}, std::move(columns)));
  };
  const auto integer = [](const char *name) {
    return TServerParam{QLatin1String(name), TParamKind::Integer};
  };
  const auto text = [](const char *name) { return TServerParam{QLatin1String(name), TParamKind::Text}; };
  const auto c = [](const char *expr, TColumnKind kind, int size = 0) {
    return Col(QLatin1String(expr), kind, size);
  };
  // Gives a column of the stated kind whose value is always NULL, so rows carry that field empty.
  const auto none = [](const char *name, TColumnKind kind, int size = 0) {
    return Named(QLatin1String(name), QStringLiteral("NULL"), kind, size);
  };
  lookup("Capture/SO", "qrySOInfo", "SALES_ORDERS", "FROM SALES_ORDERS s WHERE s.SO_NO = :SO_NO",
         integer("SO_NO"),
         {c("s.SO_DETAIL_ID", K::Integer), c("s.SHIP_TO_ADD_1", K::Text, 40),
          c("s.SHIP_TO_CITY", K::Text, 20), c("s.SHIP_TO_STATE", K::Text, 2),
          c("s.PICTURE_COUNT", K::Integer), KeyCol(QStringLiteral("s.SO_ID")), c("s.SO_NO", K::Integer),
          c("s.LATITUDE", K::Float), c("s.LONGITUDE", K::Float), c("s.WO_HDR_ID", K::Integer),
          c("s.HouseComponent", K::Text, 40)});
  // The LEFT JOIN keeps a work order without a sales order, with every s. column NULL. The sales
  // order's PICTURE_COUNT is renamed SoPictureCount because the name PICTURE_COUNT is already
  // taken by w.PICTURE_COUNT.
  lookup("Capture/WO", "qryWOInfo", "WORK_ORDERS",
         "FROM WORK_ORDERS w LEFT JOIN SALES_ORDERS s ON s.SO_ID = w.SO_ID WHERE w.WO_NO = :WO_NO",
         integer("WO_NO"),
         {c("w.SO_DETAIL_ID", K::Integer), KeyCol(QStringLiteral("w.WO_HDR_ID")),
          c("w.PICTURE_COUNT", K::Integer), c("w.SO_ID", K::Integer), c("w.WO_NO", K::Integer),
          c("s.SO_NO", K::Integer),
          Named(QStringLiteral("SoPictureCount"), QStringLiteral("s.PICTURE_COUNT"), K::Integer),
          c("w.HouseComponent", K::Text, 40), c("s.LATITUDE", K::Float), c("s.LONGITUDE", K::Float),
          c("s.SHIP_TO_ADD_1", K::Text, 40), c("s.SHIP_TO_CITY", K::Text, 20),
          c("s.SHIP_TO_STATE", K::Text, 2), c("w.ATTACHMENT_PATH", K::Text, 100)});
  lookup("Capture/PO", "qryPOInfo", "PURCHASE_ORDERS", "FROM PURCHASE_ORDERS p WHERE p.PO_ID = :PO_ID",
         integer("PO_ID"),
         {c("p.PICTURE_COUNT", K::Integer), c("p.PO", K::Text, 20), KeyCol(QStringLiteral("p.PO_ID")),
          c("p.PODesc", K::Text, 50), c("p.ATTACHMENT_PATH", K::Text, 100), c("p.LATITUDE", K::Float),
          c("p.LONGITUDE", K::Float), c("p.SO_ID", K::Integer), c("p.PO_ADD1", K::Text, 40),
          c("p.PO_CITY", K::Text, 20), c("p.PO_STATE", K::Text, 15)});
  lookup("Capture/FA", "qryFAInfo", "FIXED_ASSETS", "FROM FIXED_ASSETS f WHERE f.FA_HDR_ID = :FA_HDR_ID",
         integer("FA_HDR_ID"),
         {KeyCol(QStringLiteral("f.FA_HDR_ID")), c("f.DESCRIPTION", K::Text, 100),
          c("f.PICTURE_COUNT", K::Integer), c("f.SERIAL_NO", K::Text, 50), c("f.Location", K::Text, 30),
          c("f.ATTACHMENT_PATH", K::Text, 100), c("f.CURRENT_MILEAGE", K::Integer),
          c("f.UNIT_NO", K::Text, 25), c("f.FA_CLASS_ID", K::Integer)});
  lookup("Capture/FASerialized", "qryFASerInfo", "FA_SERIALIZED",
         "FROM FA_SERIALIZED s WHERE s.FA_SERIALIZED_ID = :FA_SERIALIZED_ID", integer("FA_SERIALIZED_ID"),
         {c("s.FA_HDR_ID", K::Integer), c("s.DESCRIPTION", K::Text, 100), c("s.PICTURE_COUNT", K::Integer),
          c("s.SERIAL_NO", K::Text, 50), c("s.Location", K::Text, 30),
          KeyCol(QStringLiteral("s.FA_SERIALIZED_ID")), c("s.FA_CLASS_ID", K::Integer)});
  // The only lookup here keyed by text: QVX_NO.
  lookup("Capture/QVX", "qryQVXInfo", "ENG_JOBS", "FROM ENG_JOBS j WHERE j.QVX_NO = :QVX_NO", text("QVX_NO"),
         {KeyCol(QStringLiteral("j.ENG_JOBS_HDR_ID")), c("j.QVX_NO", K::Text, 10),
          c("j.ADDRESS_1", K::Text, 50), c("j.CITY", K::Text, 50), c("j.PROVINCE", K::Text, 50),
          c("j.LATITUDE", K::Float), c("j.LONGITUDE", K::Float)});
  // Lists every attachment of one QVX_NO, with no key column.
  lookup("Capture/QVXAttach", "qryQVXAttach", "QVX_ATTACHMENTS",
         "FROM QVX_ATTACHMENTS a WHERE a.QVX_NO = :QVX_NO ORDER BY a.QVX_ATTACH_ID", text("QVX_NO"),
         {c("a.DESCRIPTION", K::Text, 255), c("a.COMMAND", K::Text, 255)});
  lookup("Capture/FAAttachments", "qryGetFAAttach", "FA_ATTACHMENTS",
         "FROM FA_ATTACHMENTS a WHERE a.FA_HDR_ID = :FA_HDR_ID ORDER BY a.FA_ATTACH_ID", integer("FA_HDR_ID"),
         {c("a.FA_HDR_ID", K::Integer), c("a.DESCRIPTION", K::Text, 100), c("a.COMMAND", K::Text, 512)});
  // Newest inspection first, by DATE_SAVED descending.
  lookup("Capture/FAInspections", "qryGetFAInspections", "SO_SITE_HAZARD_HDR",
         "FROM SO_SITE_HAZARD_HDR h WHERE h.FA_HDR_ID = :FA_HDR_ID ORDER BY h.DATE_SAVED DESC",
         integer("FA_HDR_ID"),
         {c("h.FA_HDR_ID", K::Integer), KeyCol(QStringLiteral("h.SO_SITE_HAZARD_HDR_ID")),
          c("h.DATE_SAVED", K::DateTime), c("h.ODOMETER_READING", K::Integer)});
  // The site-hazard list ('L') goes with every checklist; an asset class adds its inspection items.
  lookup(
      "Capture/SOHazards", "qrySiteHazards", "SITE_HAZARD_CNTL",
      "FROM SITE_HAZARD_CNTL h WHERE h.REC_TYPE = 'L' OR h.FA_CLASS_ID = :FA_CLASS_ID "
      "ORDER BY h.REC_TYPE, h.SEQ, h.SITE_HAZARD_CNTL_ID",
      integer("FA_CLASS_ID"),
      {KeyCol(QStringLiteral("h.SITE_HAZARD_CNTL_ID")), c("h.SEQ", K::Integer), c("h.REC_TYPE", K::Text, 1),
       c("h.DESCRIPTION", K::Text, 100), c("h.SHORT_DESCRIPTION", K::Text, 20),
       Named(QStringLiteral("ProcessRec"), QStringLiteral("0"), K::Boolean), none("SO_ID", K::Integer),
       none("WO_HDR_ID", K::Integer), none("USER_LOGIN_ID", K::Integer), none("ENG_JOBS_HDR_ID", K::Integer),
       c("h.DEFAULT_STATUS", K::Boolean), none("COMMENT", K::Memo), none("FA_HDR_ID", K::Integer),
       none("CURRENT_MILEAGE", K::Integer), none("PO_ID", K::Integer), none("SEVERITY", K::Integer)});
  return r;
}

// Binds `bound` to the statement's single "?". A failed exec becomes a 500 with a generic message.
// When no row matches, the result is an invalid QVariant, which callers test with isValid().
// Otherwise it returns the first column and, if `row` is given, copies the first *columnsOut
// columns into it.
QVariant QueryOne(TPostContext &ctx, const QString &sql, const QVariant &bound, int *columnsOut = nullptr,
                  std::vector<QVariant> *row = nullptr)
{
  QSqlQuery q(ctx.Db);
  q.prepare(sql);
  q.addBindValue(bound);
  if (!q.exec())
    throw EHttpError(500, QStringLiteral("Internal Server Error"),
                     QStringLiteral("The database could not be read"));
  if (!q.next())
    return QVariant();
  if (row) {
    // Without a count, only the first column is copied.
    const int n = columnsOut ? *columnsOut : 1;
    for (int i = 0; i < n; ++i)
      row->push_back(q.value(i));
  }
  return q.value(0);
}

// Time records may be read and written only within the user's department; new records take
// their employee's cost centre, shift and pay group unless the client chose them.
void TimeClockBeforeApply(TPostContext &ctx, TPostRow &row)
{
  // Modify and Delete are checked against the stored record's employee department before anything
  // else, so deletes are scoped too. A key with no joined record gives 404.
  if (row.Action != TPostAction::Insert) {
    const QVariant dept = QueryOne(ctx,
                                   QStringLiteral("SELECT e.DEPARTMENT_ID FROM TIME_CLOCK t JOIN EMPLOYEES e "
                                                  "ON e.EMP_ID = t.EMP_ID WHERE t.TIME_CLOCK_ID = ?"),
                                   row.Key);
    if (!dept.isValid())
      NotFound(QStringLiteral("Time record %1 does not exist").arg(row.Key.toLongLong()));
    if (dept.toLongLong() != ctx.User.DepartmentID)
      Forbidden(QStringLiteral("The time record belongs to another department"));
  }
  // A delete needs only the department check above.
  if (row.Action == TPostAction::Delete)
    return;

  // A modify that does not send EMP_ID keeps the already-checked employee, so nothing more is
  // needed; an insert must send one.
  const auto emp = row.Values.find(QStringLiteral("EMP_ID"));
  if (emp == row.Values.end()) {
    if (row.Action == TPostAction::Insert)
      BadRequest(QStringLiteral("A new time record needs an EMP_ID"));
    return;
  }
  if (emp->second.isNull())
    BadRequest(QStringLiteral("A time record needs an EMP_ID"));
  // Asks `QueryOne` for four columns: employee[0] is the department, and employee[1] to
  // employee[3] are the defaults used below.
  int columns = 4;
  std::vector<QVariant> employee;
  QueryOne(ctx,
           QStringLiteral("SELECT DEPARTMENT_ID, COST_CENTER_ID, SHIFT_CNTL_ID, PAY_GROUP_ID FROM EMPLOYEES "
                          "WHERE EMP_ID = ?"),
           emp->second, &columns, &employee);
  if (employee.empty())
    BadRequest(QStringLiteral("Employee %1 does not exist").arg(emp->second.toLongLong()));
  // Also stops a modify from moving a record to another department's employee.
  if (employee[0].toLongLong() != ctx.User.DepartmentID)
    Forbidden(QStringLiteral("The employee belongs to another department"));

  // A missing, NULL or zero value takes the employee's own; for example, a client's COST_CENTER_ID
  // 0 becomes the employee's 12. Defaults index i+1 because employee[0] is the department.
  // operator[] adds any missing key, so all three columns are always written.
  if (row.Action == TPostAction::Insert) {
    const char *defaults[] = {"COST_CENTER_ID", "SHIFT_CNTL_ID", "PAY_GROUP_ID"};
    for (int i = 0; i < 3; ++i) {
      QVariant &v = row.Values[QLatin1String(defaults[i])];
      if (v.isNull() || v.toLongLong() == 0)
        v = employee[i + 1];
    }
    // A missing, NULL or empty accrual flag becomes "T".
    QVariant &flag = row.Values[QStringLiteral("ET_ACCRUAL_FLAG")];
    if (flag.isNull() || flag.toString().isEmpty())
      flag = QStringLiteral("T");
  }
}

// A user registers only their own device.
void PostLoginBeforeApply(TPostContext &ctx, TPostRow &row)
{
  // Rejects inserts and deletes, then any key but the caller's own UserLoginID.
  if (row.Action != TPostAction::Modify)
    Forbidden(QStringLiteral("Security records can only be changed"));
  if (row.Key.toLongLong() != ctx.User.UserLoginID)
    Forbidden(QStringLiteral("Only the user's own security record can be changed"));
}

// Each post resource names its path, table, key column and writable columns, plus a `BeforeApply`
// check. The time-clock hook scopes rows to the user's department.
std::vector<TPostResource> MakePostResources()
{
  std::vector<TPostResource> r;

  TPostResource timeClock;
  timeClock.Path = QStringLiteral("TimeClock/PostTimeClock");
  timeClock.QueryName = QStringLiteral("qryTimeClock");
  timeClock.TableName = QStringLiteral("TIME_CLOCK");
  timeClock.Access = TAccess::TimeClock;
  timeClock.KeyColumn = QStringLiteral("TIME_CLOCK_ID");
  timeClock.ServerKey = true;
  timeClock.AllowInsert = true;
  timeClock.AllowDelete = true;
  timeClock.DeleteStatusColumn = QStringLiteral("Status");
  // The writable columns are the full record list from `TimeRecordColumns`, without the joined
  // employee fields or CalcBreakMins that qryTimeClock reads.
  timeClock.Columns = TimeRecordColumns();
  timeClock.BeforeApply = TimeClockBeforeApply;
  r.push_back(timeClock);

  TPostResource login;
  login.Path = QStringLiteral("Security/PostLogin");
  login.QueryName = QStringLiteral("qrySecurity");
  login.TableName = QStringLiteral("SECURITY");
  login.Access = TAccess::Session;
  login.KeyColumn = QStringLiteral("USER_LOGIN_ID");
  // Only the key, AppVersion and the three device columns are listed, so this post touches no
  // other security field.
  login.Columns = {KeyCol(QStringLiteral("USER_LOGIN_ID")), Col(QStringLiteral("AppVersion"), K::Text, 255),
                   Col(QStringLiteral("MobileDeviceType"), K::Integer),
                   Col(QStringLiteral("MobileDeviceName"), K::Text, 50),
                   Col(QStringLiteral("MobileDeviceID"), K::Text, 50)};
  login.BeforeApply = PostLoginBeforeApply;
  r.push_back(login);

  // The Inspections post resources come after the two above, in the order that call returns them.
  for (TPostResource &capture : Inspections::PostResources())
    r.push_back(std::move(capture));
  return r;
}

// Marked noreturn because `BadRequest` always throws; `StoredValue` depends on this to end without
// a return.
[[noreturn]] void DoesNotFit(const TServerColumn &column)
{
  BadRequest(QStringLiteral("The value of %1 does not fit the column").arg(column.Name));
}

} // namespace

// Writes each column's Expr, or its Name when Expr is empty, and adds "AS Name" when the text
// after the last dot differs from the name. "t.EMP_ID" stays bare, while the CASE expression for
// CalcBreakMins ends in "BreakMins END" and so gets "AS CalcBreakMins". The FROM clause follows
// after one space.
QString TLoadResource::SelectSql() const
{
  QString sql = QStringLiteral("SELECT ");
  for (size_t i = 0; i < Columns.size(); ++i) {
    if (i > 0)
      sql += QStringLiteral(", ");
    const TServerColumn &c = Columns[i];
    sql += c.Expr.isEmpty() ? c.Name : c.Expr;
    if (!c.Expr.isEmpty() && c.Expr.section(QLatin1Char('.'), -1) != c.Name)
      sql += QStringLiteral(" AS ") + c.Name;
  }
  return sql + QLatin1Char(' ') + From;
}

const std::vector<TLoadResource> &LoadResources()
{
  // Built once, on first use, and never changed afterwards, so pointers into it stay valid.
  // DoorShop resources are appended before the loop, so they also get their Sql and WireColumns,
  // with SourceIDs counted from 1.
  static const std::vector<TLoadResource> resources = [] {
    std::vector<TLoadResource> r = MakeLoadResources();
    for (TLoadResource &doorShop : DoorShop::LoadResources())
      r.push_back(std::move(doorShop));
    for (TLoadResource &resource : r) {
      resource.Sql = resource.SelectSql();
      for (size_t i = 0; i < resource.Columns.size(); ++i)
        resource.WireColumns.push_back(FDColumnOf(resource.Columns[i], int(i) + 1));
    }
    return r;
  }();
  return resources;
}

const std::vector<TPostResource> &PostResources()
{
  static const std::vector<TPostResource> resources = MakePostResources();
  return resources;
}

// Exact, case-sensitive path match, first hit wins; nullptr means no such load resource.
const TLoadResource *FindLoadResource(const QString &path)
{
  for (const TLoadResource &r : LoadResources())
    if (r.Path == path)
      return &r;
  return nullptr;
}

// Same lookup for post resources; the returned pointer refers into the static list.
const TPostResource *FindPostResource(const QString &path)
{
  for (const TPostResource &r : PostResources())
    if (r.Path == path)
      return &r;
  return nullptr;
}

// Every column is base and in updates. Memo and blob columns carry cfBlobData instead of being
// searchable or used in WHERE. Key columns go in the key; all others allow NULL. Only Text passes
// its Size. Integer maps to Int32, which matches the 32-bit range check in `StoredValue`.
TFDColumn FDColumnOf(const TServerColumn &column, int sourceId)
{
  TFDColumn c;
  c.Name = column.Name;
  c.SourceName = column.Name;
  c.SourceID = sourceId;
  c.OriginColName = column.Name;
  const bool blob = column.Kind == K::Memo || column.Kind == K::Blob;
  c.Flags = cfBase | cfOInUpdate;
  if (!blob)
    c.Flags |= cfSearchable | cfOInWhere;
  else
    c.Flags |= cfBlobData;
  if (column.Key)
    c.Flags |= cfOInKey;
  else
    c.Flags |= cfAllowNull | cfOAllowNull;
  if (column.AutoInc) {
    c.Flags |= cfAutoInc;
    c.AutoIncrementSeed = -1;
    c.AutoIncrementStep = -1;
  }
  using T = TFDColumnType;
  switch (column.Kind) {
  case K::Integer:
    SetFDColumnType(c, T::Int32);
    break;
  case K::Text:
    SetFDColumnType(c, T::WideString, column.Size);
    break;
  case K::Float:
    SetFDColumnType(c, T::Double);
    break;
  case K::Bcd:
    SetFDColumnType(c, T::BCD);
    break;
  case K::DateTime:
    SetFDColumnType(c, T::DateTimeStamp);
    break;
  case K::Boolean:
    SetFDColumnType(c, T::Boolean);
    break;
  case K::Memo:
    SetFDColumnType(c, T::WideMemo);
    break;
  case K::Blob:
    SetFDColumnType(c, T::Blob);
    break;
  }
  return c;
}

// A NULL value goes on the wire as std::monostate. Bcd is stored as an integer scaled by 10000, so
// a stored 75000 is sent as TBcd 7.5. DateTime is stored as milliseconds, and any nonzero Boolean
// is true. The final return covers a kind value outside the switch.
TFDValue WireValue(TColumnKind kind, const QVariant &stored)
{
  if (stored.isNull())
    return std::monostate{};
  switch (kind) {
  case K::Integer:
    return qint64(stored.toLongLong());
  case K::Text:
  case K::Memo:
    return stored.toString();
  case K::Float:
    return stored.toDouble();
  case K::Bcd:
    return TBcd{stored.toLongLong()};
  case K::DateTime:
    return TDateTime::FromMs(stored.toLongLong());
  case K::Boolean:
    return stored.toLongLong() != 0;
  case K::Blob:
    return stored.toByteArray();
  }
  return std::monostate{};
}

// Converts a wire value into the column's stored form and throws 400 when it does not fit. A wire
// type that a kind does not accept falls out of the switch into `DoesNotFit`.
QVariant StoredValue(const TServerColumn &column, const TFDValue &wire)
{
  if (std::holds_alternative<std::monostate>(wire))
    return QVariant();
  switch (column.Kind) {
  case K::Integer:
    if (const qint64 *i = std::get_if<qint64>(&wire)) {
      // Integer columns are 32-bit on the wire, so 2147483648 is rejected even though it fits in
      // qint64.
      if (*i < std::numeric_limits<qint32>::min() || *i > std::numeric_limits<qint32>::max())
        DoesNotFit(column);
      return *i;
    }
    break;
  case K::Text:
  case K::Memo:
    if (const QString *s = std::get_if<QString>(&wire)) {
      // Size counts UTF-16 code units, as QString::size does; for example, a 3-character value
      // fails a column of Size 2.
      if (column.Kind == K::Text && column.Size > 0 && s->size() > column.Size)
        DoesNotFit(column);
      if (column.Kind == K::Memo && s->size() > MaxMemoChars)
        BadRequest(QStringLiteral("The value of %1 is longer than %2 characters")
                       .arg(column.Name)
                       .arg(MaxMemoChars));
      // Checked after the length limits, for Text and Memo alike.
      if (!s->isValidUtf16())
        BadRequest(QStringLiteral("The value of %1 holds an unpaired surrogate").arg(column.Name));
      return *s;
    }
    break;
  case K::Float:
    if (const double *d = std::get_if<double>(&wire)) {
      if (!std::isfinite(*d))
        DoesNotFit(column);
      return *d;
    }
    // Float also accepts integers and Bcd, and Bcd is unscaled: Scaled 12345 becomes 1.2345.
    if (const qint64 *i = std::get_if<qint64>(&wire))
      return double(*i);
    if (const TBcd *b = std::get_if<TBcd>(&wire))
      return double(b->Scaled) / 10000.0;
    break;
  case K::Bcd:
    if (const TBcd *b = std::get_if<TBcd>(&wire))
      return b->Scaled;
    if (const qint64 *i = std::get_if<qint64>(&wire)) {
      // Bounds of about ±9.22e14 keep the ×10000 scaling inside qint64; 5 becomes 50000.
      if (*i > std::numeric_limits<qint64>::max() / 10000 || *i < std::numeric_limits<qint64>::min() / 10000)
        DoesNotFit(column);
      return *i * 10000;
    }
    if (const double *d = std::get_if<double>(&wire)) {
      // A double is limited to a magnitude of 1e14 and rounded to the nearest scaled unit: 1.23456
      // becomes 12345.6, which rounds to 12346.
      if (!std::isfinite(*d) || std::fabs(*d) > 1e14)
        DoesNotFit(column);
      return qint64(std::llround(*d * 10000.0));
    }
    break;
  case K::DateTime:
    if (const TDateTime *t = std::get_if<TDateTime>(&wire))
      return t->Ms();
    // A delta without its column list carries its dates as text. One with a zone is the same instant
    // in the server's local time, as the column's other values are.
    if (const QString *text = std::get_if<QString>(&wire)) {
      static const QRegularExpression zoned(
          QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}:\d{2})$)"));
      // Only ISO text ending in Z or an offset such as +02:00 takes this path. Text that does not
      // match, or does not parse, falls through to `TextToDateTime`; if that also fails, the
      // switch breaks into `DoesNotFit`.
      if (zoned.match(text->trimmed()).hasMatch()) {
        const QDateTime at = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
        if (at.isValid())
          return TDateTime::FromQDateTime(at.toLocalTime()).Ms();
      }
      TDateTime t;
      if (TextToDateTime(*text, t))
        return t.Ms();
    }
    break;
  case K::Boolean:
    // Booleans are stored as the integers 0 and 1.
    if (const bool *b = std::get_if<bool>(&wire))
      return qint64(*b ? 1 : 0);
    break;
  case K::Blob:
    if (const QByteArray *b = std::get_if<QByteArray>(&wire)) {
      // The blob's byte count is capped at MaxBlobBytes.
      if (b->size() > MaxBlobBytes)
        BadRequest(
            QStringLiteral("The value of %1 is larger than %2 bytes").arg(column.Name).arg(MaxBlobBytes));
      return *b;
    }
    break;
  }
  // Reached when the wire value has a type the column's kind does not accept, or a date text could
  // not be read; it throws, so no value is returned.
  DoesNotFit(column);
}
