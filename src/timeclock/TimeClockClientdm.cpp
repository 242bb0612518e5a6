/*
 * Builds the in-memory tables for time records and their lookups, loads them from the server, and
 * runs the hour rules as change handlers on the time table's fields: status from the clock times,
 * break minutes, regular, overtime and double-time hours, and absentee hours. Every clocking,
 * approval, deletion and recalculation goes through RunPost. In that path BeforePost stamps,
 * settles and checks the row and snapshots it in F->Posted. AfterPost then reverts other pending
 * rows and redistributes the employee's day over its completed records. SendPostedDay sends once
 * and settles a send that got no answer by reading the day back. The flags FDayRecalcInProgress
 * and FRedistributing mark posts made by the day's own work, so those posts start no day work and
 * no send of their own.
 */
#include "TimeClockClientdm.h"

#include "TimeClockRules.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/Dialogs.h"
#include "framework/Logging.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ems/HttpTransport.h"
#include "framework/ems/SendOutcome.h"

#include <QScopeGuard>

#include <cmath>

using namespace TimeClockRules;

// Shared instance pointer; it starts null, and the constructor below does not set it.
TdmTimeClockClient *dmTimeClockClient = nullptr;

namespace {

// Breaks the lines of the absentee-code rejection message shown by BeforePost.
const QString CrLf = QStringLiteral("\r\n");

// The stored fields of the current row as they stand in its buffer.
std::vector<TFDValue> RowValues(TMemTable *table)
{
  // Keeps one slot per field index, with an empty value for calculated and lookup fields.
  // RestoreRowValues writes back by that same index, so the two must see the same field list.
  std::vector<TFDValue> values;
  for (int i = 0; i < table->FieldCount(); ++i)
    values.push_back(table->Fields(i)->FieldKind() == fkData ? table->Fields(i)->Value() : TFDValue());
  return values;
}

// Puts a row being edited back to the values it had, without running the change rules on them again
// (the clock times' rule among them, which would set the start and end anew).
void RestoreRowValues(TMemTable *table, const std::vector<TFDValue> &values)
{
  // Each field's change handler is swapped out for an empty one, so SetValue below runs no rule.
  // The rules vector keeps handler i for field i.
  std::vector<TFieldNotifyEvent> rules;
  for (int i = 0; i < table->FieldCount(); ++i)
    rules.push_back(std::exchange(table->Fields(i)->OnChange, {}));
  // If any SetValue throws, the handlers are put back before the rethrow, so a failed restore
  // never leaves the table without its change rules.
  try {
    for (int i = 0; i < table->FieldCount(); ++i) {
      TField *field = table->Fields(i);
      if (field->FieldKind() == fkData)
        field->SetValue(values[size_t(i)]);
    }
  } catch (...) {
    for (int i = 0; i < table->FieldCount(); ++i)
      table->Fields(i)->OnChange = std::move(rules[size_t(i)]);
    throw;
  }
  // Normal path: the same handlers go back once every stored value is restored.
  for (int i = 0; i < table->FieldCount(); ++i)
    table->Fields(i)->OnChange = std::move(rules[size_t(i)]);
}

// The employee's hour rules, carried by the employee table and copied into every time record.
// The break rules: first break, lunch, second break, each with its code, minimum, minutes and start.
const TFieldDef BreakRuleFields[3][4] = {
    {{"BREAK_1_PAID", ftString, 1},
     {"BREAK_1_MINIMUM_HRS", ftFloat},
     {"BREAK_1_MINUTES", ftInteger},
     {"BREAK_1_START_HRS_INTO_SHIFT", ftFloat}},
    {{"LUNCH_PAID", ftString, 1},
     {"LUNCH_MINIMUM_HRS", ftFloat},
     {"LUNCH_MINUTES", ftInteger},
     {"LUNCH_START_HRS_INTO_SHIFT", ftFloat}},
    {{"BREAK_2_PAID", ftString, 1},
     {"BREAK_2_MINIMUM_HRS", ftFloat},
     {"BREAK_2_MINUTES", ftInteger},
     {"BREAK_2_START_HRS_INTO_SHIFT", ftFloat}},
};
// OLOT and OLDT are the daily limits that CalcTimeRecValues passes to SplitHours. RedistributeDay
// also uses OLOT as the cap on a day's regular hours.
const TFieldDef OvertimeLimitFields[] = {
    {"OLOT", ftFloat},
    {"OLDT", ftFloat},
    {"OLWeekOT", ftFloat},
    {"OLWeekDT", ftFloat},
};
// Monday to Sunday.
const TFieldDef WorkDayFields[7] = {
    {"WORK_MONDAY", ftString, 1},   {"WORK_TUESDAY", ftString, 1}, {"WORK_WEDNESDAY", ftString, 1},
    {"WORK_THURSDAY", ftString, 1}, {"WORK_FRIDAY", ftString, 1},  {"WORK_SATURDAY", ftString, 1},
    {"WORK_SUNDAY", ftString, 1},
};
// When a regular work day's worked hours fall short of this, the absentee hours are the
// difference.
const TFieldDef HoursPerDayField = {"HOURS_PER_DAY", ftFloat};
// Passed with the work-day flags to IsRegularWorkDay to decide whether a short day owes absentee
// hours.
const TFieldDef ShiftTypeField = {"SHIFT_TYPE", ftString, 1};

} // namespace

// The time table's fields, looked up once: the rules read them for every record.
struct TdmTimeClockClient::TTimeClockFields {
  // Looks every field up by name once; it must be built after CreateTimeClockFields has added
  // them, as the constructor does. The pointers stay valid only while the time table lives, which
  // is why the destructor resets F before deleting it.
  explicit TTimeClockFields(TMemTable *t)
      : EMP_ID(t->FieldByName(QStringLiteral("EMP_ID"))), EmpName(t->FieldByName(QStringLiteral("EmpName"))),
        Status(t->FieldByName(QStringLiteral("STATUS"))),
        StartTime(t->FieldByName(QStringLiteral("StartTime"))),
        EndTime(t->FieldByName(QStringLiteral("EndTime"))),
        StatusDesc(t->FieldByName(QStringLiteral("StatusDesc"))),
        BreakMins(t->FieldByName(QStringLiteral("BreakMins"))),
        TimeRecApproved(t->FieldByName(QStringLiteral("TimeRecApproved"))),
        EMP_NO(t->FieldByName(QStringLiteral("EMP_NO"))),
        EMP_TIME_ID(t->FieldByName(QStringLiteral("EMP_TIME_ID"))),
        Details(t->FieldByName(QStringLiteral("Details"))),
        USER_LOGIN_ID(t->FieldByName(QStringLiteral("USER_LOGIN_ID"))),
        TIME_CLOCK_DATE(t->FieldByName(QStringLiteral("TIME_CLOCK_DATE"))),
        ET_ACCRUAL_FLAG(t->FieldByName(QStringLiteral("ET_ACCRUAL_FLAG"))),
        USERNAME(t->FieldByName(QStringLiteral("USERNAME"))),
        BreakMinsOR(t->FieldByName(QStringLiteral("BreakMinsOR"))),
        BreakOverride(t->FieldByName(QStringLiteral("BreakOverRide"))),
        OLOT(t->FieldByName(QStringLiteral("OLOT"))), OLDT(t->FieldByName(QStringLiteral("OLDT"))),
        OT_HRS(t->FieldByName(QStringLiteral("OT_HRS"))), DT_HRS(t->FieldByName(QStringLiteral("DT_HRS"))),
        REG_HRS(t->FieldByName(QStringLiteral("REG_HRS"))),
        ABSENTEE_HRS(t->FieldByName(QStringLiteral("ABSENTEE_HRS"))),
        ABSENTEE_CODE_ID(t->FieldByName(QStringLiteral("ABSENTEE_CODE_ID"))),
        HOURS_PER_DAY(t->FieldByName(QStringLiteral("HOURS_PER_DAY"))),
        SHIFT_TYPE(t->FieldByName(QStringLiteral("SHIFT_TYPE"))),
        NEXT_DAY(t->FieldByName(QStringLiteral("NEXT_DAY"))),
        PROCESS_REC(t->FieldByName(QStringLiteral("PROCESS_REC"))),
        TotalHrs(t->FieldByName(QStringLiteral("TotalHrs"))),
        CalcStartTime(t->FieldByName(QStringLiteral("CalcStartTime"))),
        CalcEndTime(t->FieldByName(QStringLiteral("CalcEndTime"))),
        SaveRegHrs(t->FieldByName(QStringLiteral("SaveRegHrs"))),
        SaveOTHrs(t->FieldByName(QStringLiteral("SaveOTHrs"))),
        SaveDTHrs(t->FieldByName(QStringLiteral("SaveDTHrs"))),
        SaveBreakMins(t->FieldByName(QStringLiteral("SaveBreakMins"))),
        CalcBreakMins(t->FieldByName(QStringLiteral("CalcBreakMins"))),
        RawHrs(t->FieldByName(QStringLiteral("RawHrs"))),
        TotalHrsWorked(t->AggregateByName(QStringLiteral("TotalHrsWorked"))),
        RecCount(t->AggregateByName(QStringLiteral("RecCount"))),
        TotalBreakMins(t->AggregateByName(QStringLiteral("TotalBreakMins"))),
        TotalRawHrs(t->AggregateByName(QStringLiteral("TotalRawHrs")))
  {
    // BreakRules[i][j] follows BreakRuleFields: i is first break, lunch or second break, and j is
    // code, minimum, minutes or start. CalcBreakMinutes reads them in that order.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j)
        BreakRules[i][j] = t->FieldByName(QString::fromLatin1(BreakRuleFields[i][j].Name));
    // The index is the day of the week from Monday (0) to Sunday (6), matching WorkDayFields.
    for (int i = 0; i < 7; ++i)
      WorkDays[i] = t->FieldByName(QString::fromLatin1(WorkDayFields[i].Name));
  }

  TField *EMP_ID, *EmpName, *Status, *StartTime, *EndTime, *StatusDesc, *BreakMins, *TimeRecApproved, *EMP_NO,
      *EMP_TIME_ID, *Details, *USER_LOGIN_ID, *TIME_CLOCK_DATE, *ET_ACCRUAL_FLAG, *USERNAME, *BreakMinsOR,
      *BreakOverride, *OLOT, *OLDT, *OT_HRS, *DT_HRS, *REG_HRS, *ABSENTEE_HRS, *ABSENTEE_CODE_ID,
      *HOURS_PER_DAY, *SHIFT_TYPE, *NEXT_DAY, *PROCESS_REC, *TotalHrs, *CalcStartTime, *CalcEndTime,
      *SaveRegHrs, *SaveOTHrs, *SaveDTHrs, *SaveBreakMins, *CalcBreakMins, *RawHrs;
  TField *BreakRules[3][4]; // first break, lunch, second break: code, minimum, minutes, start
  TField *WorkDays[7];
  // All four aggregates group by one employee's day (EMP_ID;EmpName;TIME_CLOCK_DATE) and read the
  // current row's group.
  TAggregate *TotalHrsWorked, *RecCount, *TotalBreakMins, *TotalRawHrs;

  // The posted row as its before-post left it: the after-post works on it whatever row is current.
  struct TPostedRow {
    // These identify the posted record's day, for the filters and scans after the post, which may
    // run with another row current.
    TFDValue EmpId, EmpName, Date;
    QString Status;
    bool Approved = false;
    // The post ticks the break override with no minutes: the user waives the record's break.
    bool WaivesBreak = false;
    // Stays -1 until AfterPost records the row it was given.
    TRowId Row = -1;
  } Posted;
};

// A record as its post sent it, to find it again in what the server holds.
struct TdmTimeClockClient::TSentRecord {
  qint64 TimeClockId = 0; // negative for a new record
  // The day a read-back loads: START_DATE and END_DATE both get this date.
  TDateTime Date;
  // When true, ReadBack looks for the record's absence instead of its values.
  bool Deletion = false;
  std::vector<std::pair<QString, TFDValue>> Values; // the settled fields as sent
};

// The initializer list creates every table and its server client, then the body wires them
// together. Each client gets its table, the lookup tables and time fields are built, F is created
// over the finished time table, and the change rules are installed. The read-back table copies the
// time table's stored fields.
TdmTimeClockClient::TdmTimeClockClient(TEmsProvider *provider, TBackendAuth *auth, QObject *parent)
    : QObject(parent), FDMTTimeClock(new TMemTable(QStringLiteral("FDMTTimeClock"))),
      FDMTEmployee(new TMemTable(QStringLiteral("FDMTEmployee"))),
      FDMTCostCenters(new TMemTable(QStringLiteral("FDMTCostCenters"))),
      FDMTShifts(new TMemTable(QStringLiteral("FDMTShifts"))),
      FDMTPayGroups(new TMemTable(QStringLiteral("FDMTPayGroups"))),
      FDMTPayPeriods(new TMemTable(QStringLiteral("FDMTPayPeriods"))),
      FDMTAbsenteeCodes(new TMemTable(QStringLiteral("FDMTAbsenteeCodes"))),
      FDMTReporting(new TMemTable(QStringLiteral("FDMTReporting"))),
      EMSFDClientTimeClock(new TEmsFireDacClient(provider, auth, QStringLiteral("Timeclock/GetTimeClock"))),
      EMSFDClientEmployee(new TEmsFireDacClient(provider, auth, QStringLiteral("TimeClock/GetEmployees"))),
      EMSFDClientCostCenters(
          new TEmsFireDacClient(provider, auth, QStringLiteral("TimeClock/GetCostCenters"))),
      EMSFDClientShifts(new TEmsFireDacClient(provider, auth, QStringLiteral("TimeClock/GetShifts"))),
      EMSFDClientPayGroups(new TEmsFireDacClient(provider, auth, QStringLiteral("TimeClock/GetPayGroups"))),
      EMSFDClientPayPeriods(new TEmsFireDacClient(provider, auth, QStringLiteral("TimeClock/GetPayPeriods"))),
      EMSFDClientAbsenteeCodes(
          new TEmsFireDacClient(provider, auth, QStringLiteral("TimeClock/GetAbsenteeCodes"))),
      EMDFDClientReporting(
          new TEmsFireDacClient(provider, auth, QStringLiteral("Reporting/GetReportParams"))),
      FProvider(provider), FDMTReadBack(new TMemTable(QStringLiteral("FDMTReadBack"))),
      EMSFDClientReadBack(new TEmsFireDacClient(provider, auth, QStringLiteral("TimeClock/GetTimeClock")))
{
  // Each client fills the table added to it from the part of the answer that carries that table's
  // server name, which DataModuleCreate sets.
  EMSFDClientTimeClock->AddTable(FDMTTimeClock);
  EMSFDClientEmployee->AddTable(FDMTEmployee);
  EMSFDClientCostCenters->AddTable(FDMTCostCenters);
  EMSFDClientShifts->AddTable(FDMTShifts);
  EMSFDClientPayGroups->AddTable(FDMTPayGroups);
  EMSFDClientPayPeriods->AddTable(FDMTPayPeriods);
  EMSFDClientAbsenteeCodes->AddTable(FDMTAbsenteeCodes);
  EMDFDClientReporting->AddTable(FDMTReporting);

  // The time table's AbsenteeCode lookup, set up in CreateTimeClockFields, points at the
  // absentee-code table built here, so this comes first.
  CreateLookupTables();
  CreateTimeClockFields();
  // F looks fields up by name, so it can only be built once both field lists exist.
  F = std::make_unique<TTimeClockFields>(FDMTTimeClock);

  FDMTTimeClock->OnCalcFields = [this](TMemTable *ds) { FDMTTimeClockCalcFields(ds); };
  FDMTTimeClock->OnNewRecord = [this](TMemTable *ds) { FDMTTimeClockNewRecord(ds); };
  FDMTTimeClock->AfterInsert = [this](TMemTable *ds) { FDMTTimeClockAfterInsert(ds); };
  FDMTTimeClock->AfterEdit = [this](TMemTable *ds) { FDMTTimeClockAfterEdit(ds); };
  FDMTTimeClock->BeforePost = [this](TMemTable *ds) { FDMTTimeClockBeforePost(ds); };
  FDMTTimeClock->AfterPost = [this](TMemTable *ds, TRowId row) { FDMTTimeClockAfterPost(ds, row); };
  // A change of either clock time re-decides the status and, for a completed record, its hours.
  F->StartTime->OnChange = [this](TField *f) { FDMTTimeClockStartTimeChange(f); };
  F->EndTime->OnChange = [this](TField *f) { FDMTTimeClockStartTimeChange(f); };
  // Next Day moves the end by a day: the status and hours follow as for a new end.
  F->NEXT_DAY->OnChange = [this](TField *f) { FDMTTimeClockStartTimeChange(f); };
  // A change of regular hours recomputes only the absentee hours. It is skipped while a day
  // recalculation sets them itself.
  F->REG_HRS->OnChange = [this](TField *f) { FDMTTimeClockREG_HRSChange(f); };
  // A change of the override minutes recomputes the record's hours with breaks.
  F->BreakMinsOR->OnChange = [this](TField *f) { FDMTTimeClockBreakMinsORChange(f); };
  // The clock times reach the start and end here, so a clock-out computes its hours without a screen.
  F->CalcStartTime->OnChange = [this](TField *f) { ApplyClockTime(f); };
  F->CalcEndTime->OnChange = [this](TField *f) { ApplyClockTime(f); };
  // Fills the pay periods' calculated Description for the pay-period list.
  FDMTPayPeriods->OnCalcFields = [this](TMemTable *ds) { FDMTPayPeriodsCalcFields(ds); };

  // The read-back table holds the time records' stored fields, as a load answers them.
  for (int i = 0; i < FDMTTimeClock->FieldCount(); ++i) {
    // Only stored fields are copied, so every name in SettledFields, all stored fields, exists in
    // the read-back table.
    const TField *field = FDMTTimeClock->Fields(i);
    if (field->FieldKind() == fkData)
      FDMTReadBack->AddField(field->FieldName(), field->DataType(), field->Size());
  }
  // It gets the same server table name as the time table, so a GetTimeClock answer fills it.
  FDMTReadBack->SetServerTableName(QStringLiteral("qryTimeClock"));
  EMSFDClientReadBack->AddTable(FDMTReadBack);

  // The absentee-code table is opened before any load, so the lookup field has a table to read.
  FDMTAbsenteeCodes->Open();
  DataModuleCreate();
}

// Deletes the clients first, then the read-back table, then F, then the tables. F only holds
// pointers into the time table, so it must not outlive it.
TdmTimeClockClient::~TdmTimeClockClient()
{
  for (TEmsFireDacClient *client : {EMSFDClientTimeClock, EMSFDClientEmployee, EMSFDClientCostCenters,
                                    EMSFDClientShifts, EMSFDClientPayGroups, EMSFDClientPayPeriods,
                                    EMSFDClientAbsenteeCodes, EMDFDClientReporting, EMSFDClientReadBack})
    delete client;
  delete FDMTReadBack;
  // The time table's lookup field reads the absentee codes: it goes first.
  F.reset();
  delete FDMTTimeClock;
  delete FDMTEmployee;
  delete FDMTCostCenters;
  delete FDMTShifts;
  delete FDMTPayGroups;
  delete FDMTPayPeriods;
  delete FDMTAbsenteeCodes;
  delete FDMTReporting;
}

// Maps each memory table to the dataset name of the server's answer, and starts with no day
// recalculation in progress.
void TdmTimeClockClient::DataModuleCreate()
{
  FDMTTimeClock->SetServerTableName(QStringLiteral("qryTimeClock"));
  FDMTEmployee->SetServerTableName(QStringLiteral("qryEmpInfo"));
  FDMTCostCenters->SetServerTableName(QStringLiteral("qryCostCenters"));
  FDMTShifts->SetServerTableName(QStringLiteral("qryShifts"));
  FDMTPayGroups->SetServerTableName(QStringLiteral("qryPayGroups"));
  FDMTPayPeriods->SetServerTableName(QStringLiteral("qryPayPeriods"));
  FDMTAbsenteeCodes->SetServerTableName(QStringLiteral("qryAbsenteeCodes"));
  FDMTReporting->SetServerTableName(QStringLiteral("qryReporting"));
  FDayRecalcInProgress = false;
}

// The employee table carries the same rule fields as a time record, built from the shared
// definition arrays. That way AssignEmployee can copy each rule by name.
void TdmTimeClockClient::CreateLookupTables()
{
  FDMTEmployee->AddFields({{"EMP_ID", ftInteger},
                           {"PICTURE_COUNT", ftInteger},
                           {"EmpName", ftString, 50},
                           {"EMP_NO", ftInteger}});
  for (const auto &rule : BreakRuleFields)
    FDMTEmployee->AddFields(rule);
  FDMTEmployee->AddFields(OvertimeLimitFields);
  FDMTEmployee->AddFields({HoursPerDayField});
  FDMTEmployee->AddFields(WorkDayFields);
  FDMTEmployee->AddFields({ShiftTypeField});
  // Lists come out sorted by name, but AssignEmployee and InsertClockIn still find an employee by
  // EMP_ID.
  FDMTEmployee->SetIndexFieldNames(QStringLiteral("EmpName"));

  FDMTCostCenters->AddFields({{"COST_CENTER_ID", ftInteger}, {"Description", ftString, 50}});
  FDMTCostCenters->SetIndexFieldNames(QStringLiteral("Description"));
  FDMTShifts->AddFields({{"SHIFT_CNTL_ID", ftInteger}, {"Description", ftString, 50}});
  FDMTShifts->SetIndexFieldNames(QStringLiteral("Description"));
  FDMTPayGroups->AddFields({{"PAY_GROUP_ID", ftInteger}, {"Description", ftString, 30}});
  FDMTPayGroups->SetIndexFieldNames(QStringLiteral("Description"));

  // Description is calculated, so FDMTPayPeriodsCalcFields writes it for each row.
  FDMTPayPeriods->AddFields({{"PW_WEEK", ftInteger},
                             {"Description", ftString, 30, fkCalculated},
                             {"PW_START", ftDateTime},
                             {"PW_END", ftDateTime}});
  FDMTPayPeriods->SetIndexFieldNames(QStringLiteral("PW_WEEK"));

  // ABSENTEE_CODE_ID is the key that the time table's AbsenteeCode lookup matches, and ABS_DESC is
  // the text it shows.
  FDMTAbsenteeCodes->AddFields({{"ABS_DESC", ftString, 35},
                                {"ABSENTEE_CODE_ID", ftInteger},
                                {"EARN_CODE_ID", ftInteger},
                                {"PAID", ftString, 1},
                                {"APPROVED", ftString, 1}});
  FDMTAbsenteeCodes->SetIndexFieldNames(QStringLiteral("ABS_DESC"));

  FDMTReporting->AddFields({{"USERNAME", ftString, 10},
                            {"REPORT_NAME", ftString, 255},
                            {"SERVERNAME", ftString, 50},
                            {"DATABASENAME", ftString, 50},
                            {"REP_TYPE", ftString, 10},
                            {"PAY_GROUP_ID", ftInteger},
                            {"COST_CENTER_ID", ftInteger},
                            {"DEPARTMENT_ID", ftInteger},
                            {"SHIFT_CNTL_ID", ftInteger},
                            {"FROM_DATE", ftDateTime},
                            {"TO_DATE", ftDateTime},
                            {"EMP_ID", ftInteger}});
}

// The order of AddFields fixes the field indexes that RowValues, RestoreRowValues and the
// read-back copy rely on.
void TdmTimeClockClient::CreateTimeClockFields()
{
  TMemTable *t = FDMTTimeClock;
  // The entries after the name and type are size, field kind and display format. StartTime shows
  // as "HH:MM", and the hour fields show as "0.00".
  t->AddFields({
      {"EMP_ID", ftInteger},
      {"EmpName", ftString, 50},
      {"Status", ftString, 10},
      {"StartTime", ftDateTime, 0, fkData, "HH:MM"},
      {"EndTime", ftDateTime},
      {"StatusDesc", ftString, 11, fkCalculated},
      {"BreakMins", ftInteger, 0, fkData, "0"},
      {"TimeRecApproved", ftBoolean},
      {"RegHrs", ftFloat, 0, fkCalculated, "0.00"},
      {"TIME_CLOCK_ID", ftInteger},
      {"LATITUDE", ftFloat},
      {"LONGITUDE", ftFloat},
      {"EMP_NO", ftInteger},
      {"EMP_TIME_ID", ftInteger},
      {"Details", ftString, 50, fkCalculated},
      {"USER_LOGIN_ID", ftInteger},
      {"TIME_CLOCK_DATE", ftDateTime},
      {"ET_ACCRUAL_FLAG", ftString, 1},
      {"USERNAME", ftString, 10},
      {"SHIFT_CNTL_ID", ftInteger},
      {"COST_CENTER_ID", ftInteger},
      {"BreakMinsOR", ftInteger, 0, fkData, "0"},
      {"BreakOverride", ftBoolean},
      {"PAY_GROUP_ID", ftInteger},
  });
  // The break, overtime, hours-per-day, work-day and shift fields share their definitions with the
  // employee table, so the names AssignEmployee copies exist on both.
  for (const auto &rule : BreakRuleFields)
    t->AddFields(rule);
  t->AddFields(OvertimeLimitFields);
  t->AddFields({
      {"OTHrs", ftFloat, 0, fkCalculated},
      {"DTHrs", ftFloat, 0, fkCalculated},
      {"OT_HRS", ftBCD, 0, fkData, "0.00"},
      {"DT_HRS", ftBCD, 0, fkData, "0.00"},
      {"REG_HRS", ftBCD, 0, fkData, "0.00"},
      {"AbsenteeCode", ftString, 35, fkLookup},
      {"ABSENTEE_HRS", ftFloat, 0, fkData, "0.00"},
      {"ABSENTEE_CODE_ID", ftInteger},
      HoursPerDayField,
  });
  t->AddFields(WorkDayFields);
  t->AddFields({
      ShiftTypeField,
      {"NEXT_DAY", ftBoolean},
      {"PROCESS_REC", ftBoolean},
      {"TotalHrs", ftFloat, 0, fkCalculated},
      {"CalcStartTime", ftDateTime},
      {"CalcEndTime", ftDateTime},
      {"SaveRegHrs", ftBCD},
      {"SaveOTHrs", ftBCD},
      {"SaveDTHrs", ftBCD},
      {"SaveBreakMins", ftInteger},
      {"HistFlag", ftString, 1},
      {"CalcBreakMins", ftInteger},
      {"RawHrs", ftFloat},
  });
  t->FieldByName(QStringLiteral("EndTime"))->SetTag(1);
  // New records carry temporary negative keys until the server assigns the real ones.
  t->FieldByName(QStringLiteral("TIME_CLOCK_ID"))->SetAutoIncrement(true);
  // AbsenteeCode shows the ABS_DESC of the absentee-code row whose ABSENTEE_CODE_ID equals the
  // record's.
  t->FieldByName(QStringLiteral("AbsenteeCode"))
      ->SetLookup(FDMTAbsenteeCodes, QStringLiteral("ABSENTEE_CODE_ID"), QStringLiteral("ABS_DESC"),
                  QStringLiteral("ABSENTEE_CODE_ID"));

  // idxNameDateTime is the order in effect: by name, then date, then start.
  t->AddIndex(QStringLiteral("idxEmpIDTimeClockDate"), QStringLiteral("EMP_ID;TIME_CLOCK_DATE"));
  t->AddIndex(QStringLiteral("idxNameDateTime"), QStringLiteral("EmpName;TIME_CLOCK_DATE;StartTime"));
  t->AddIndex(QStringLiteral("idxDateNameTime"), QStringLiteral("TIME_CLOCK_DATE;EmpName;StartTime"));
  t->SetIndexName(QStringLiteral("idxNameDateTime"));

  // One employee's day. The name alone would merge two employees of the same name into one day.
  const QString day = QStringLiteral("EMP_ID;EmpName;TIME_CLOCK_DATE");
  // These totals group by identifier and date only, without the name.
  const QString empDate = QStringLiteral("EMP_ID;TIME_CLOCK_DATE");
  TField *reg = t->FieldByName(QStringLiteral("REG_HRS"));
  TField *ot = t->FieldByName(QStringLiteral("OT_HRS"));
  TField *dt = t->FieldByName(QStringLiteral("DT_HRS"));
  TField *calcBreak = t->FieldByName(QStringLiteral("CalcBreakMins"));
  TField *raw = t->FieldByName(QStringLiteral("RawHrs"));
  // Each record adds its hours and its break in effect. Example: REG_HRS 7.5, OT_HRS 0.5, DT_HRS 0
  // and CalcBreakMins 30 add 8.5 to the day.
  t->AddAggregate(QStringLiteral("TotalHrsWorked"), TAggregateKind::Sum, day, [=](const TRowValues &r) {
    return r.AsFloat(reg) + r.AsFloat(ot) + r.AsFloat(dt) + r.AsInteger(calcBreak) / 60.0;
  });
  // The number of records in the day. WorkOnPostedDay redistributes only when it is 2 or more.
  t->AddAggregate(QStringLiteral("RecCount"), TAggregateKind::Count, day);
  t->AddAggregate(QStringLiteral("TotRegHrs"), TAggregateKind::Sum, empDate,
                  [=](const TRowValues &r) { return r.AsFloat(reg); });
  t->AddAggregate(QStringLiteral("TotOTHrs"), TAggregateKind::Sum, empDate,
                  [=](const TRowValues &r) { return r.AsFloat(ot); });
  t->AddAggregate(QStringLiteral("TotDTHrs"), TAggregateKind::Sum, empDate,
                  [=](const TRowValues &r) { return r.AsFloat(dt); });
  // Uses CalcBreakMins, the break in effect, rather than BreakMins.
  t->AddAggregate(QStringLiteral("TotalBreakMins"), TAggregateKind::Sum, day,
                  [=](const TRowValues &r) { return double(r.AsInteger(calcBreak)); });
  // RedistributeDay reads this as the day's raw hours before breaks.
  t->AddAggregate(QStringLiteral("TotalRawHrs"), TAggregateKind::Sum, day,
                  [=](const TRowValues &r) { return r.AsFloat(raw); });
}

// --- Calculated fields ---

void TdmTimeClockClient::FDMTTimeClockCalcFields(TMemTable *)
{
  // The status picks one of three shapes for StatusDesc and Details: Out, NoTimes or Deleted, and
  // anything else (shown as IN).
  const QString s = F->Status->AsString();
  const TDateTime start = F->StartTime->AsDateTime();
  // The start shows as a time only when it falls on FTimeClockDate; otherwise it shows with its
  // date.
  const QString startText = FormatDateTimePattern(
      start.DateOf() == FTimeClockDate ? QStringLiteral("hh:nn") : QStringLiteral("mm/dd/yyyy hh:nn"), start);
  // A completed record's total is the sum of its stored hours. StatusDesc is "Clocked Out" when
  // the accrual flag is "T" or empty, and "Updated" otherwise. ApproveRecords acts only on
  // "Clocked Out".
  if (s == TimeRecStatus::Out) {
    const double total = F->REG_HRS->AsFloat() + F->OT_HRS->AsFloat() + F->DT_HRS->AsFloat();
    F->TotalHrs->SetAsFloat(total);
    const QString flag = F->ET_ACCRUAL_FLAG->AsString();
    F->StatusDesc->SetAsString(flag == QLatin1String("T") || flag.isEmpty() ? QStringLiteral("Clocked Out")
                                                                            : QStringLiteral("Updated"));
    // Example: start 08:00, end 16:30 and 8 hours give "08:00-16:30; 8.00 Hrs", with "; Approved"
    // added once the record is approved.
    QString details = startText + QLatin1Char('-') +
                      FormatDateTimePattern(QStringLiteral("hh:nn"), F->EndTime->AsDateTime()) +
                      QStringLiteral("; ") + QString::asprintf("%2.2f Hrs", total);
    if (F->TimeRecApproved->AsBoolean())
      details += QStringLiteral("; Approved");
    F->Details->SetAsString(details);
  } else if (s == TimeRecStatus::NoTimes || s == TimeRecStatus::Deleted) {
    F->StatusDesc->SetAsString(QStringLiteral("OUT"));
    F->Details->SetAsString(QString());
  } else {
    // Any other status, In among them, shows "IN" with only the start.
    F->StatusDesc->SetAsString(QStringLiteral("IN"));
    F->Details->SetAsString(startText);
  }
}

void TdmTimeClockClient::FDMTPayPeriodsCalcFields(TMemTable *DataSet)
{
  TField *description = DataSet->FieldByName(QStringLiteral("Description"));
  const int week = DataSet->FieldByName(QStringLiteral("PW_WEEK"))->AsInteger();
  // A week number of 0 shows the prompt text instead of dates.
  if (week == 0) {
    description->SetAsString(QStringLiteral("(Select Pay Period)"));
    return;
  }
  const QString start = FormatDateTimePattern(QStringLiteral("mm/dd/yyyy"),
                                              DataSet->FieldByName(QStringLiteral("PW_START"))->AsDateTime());
  // The description is the week number run through Global::PadString, then the start date, " - "
  // and the end date.
  description->SetAsString(
      QStringLiteral("%1: %2").arg(
          Global::PadString(QString::number(week), QStringLiteral("L"), QStringLiteral("0"), 2), start) +
      QStringLiteral(" - ") +
      DateTimeDefaultText(DataSet->FieldByName(QStringLiteral("PW_END"))->AsDateTime()));
}

// --- New record, edit snapshot and change rules ---

void TdmTimeClockClient::FDMTTimeClockNewRecord(TMemTable *)
{
  // The record's hours are not computed yet, and a new record starts In with zero hours and
  // breaks.
  FHoursComputed = false;
  F->EMP_ID->SetAsInteger(0);
  F->EMP_NO->SetAsInteger(0);
  F->REG_HRS->SetAsFloat(0);
  F->OT_HRS->SetAsFloat(0);
  F->DT_HRS->SetAsFloat(0);
  F->ABSENTEE_HRS->SetAsFloat(0);
  F->BreakMins->SetAsInteger(0);
  F->BreakMinsOR->SetAsInteger(0);
  F->BreakOverride->SetAsBoolean(false);
  F->TimeRecApproved->SetAsString(QStringLiteral("F"));
  F->EMP_TIME_ID->SetAsInteger(0);
  F->Status->SetAsString(TimeRecStatus::In);
  // With zero saved values, GetTotalHrsWorkedForDay subtracts nothing for a new record that the
  // day's totals do not hold yet.
  F->SaveRegHrs->SetAsFloat(0);
  F->SaveOTHrs->SetAsFloat(0);
  F->SaveDTHrs->SetAsFloat(0);
  F->SaveBreakMins->SetAsInteger(0);
  F->CalcBreakMins->SetAsInteger(0);
}

void TdmTimeClockClient::FDMTTimeClockAfterInsert(TMemTable *) {}

void TdmTimeClockClient::FDMTTimeClockAfterEdit(TMemTable *)
{
  // Opening an edit marks the hours as not computed in this edit and records what the row now
  // contributes to the day's totals.
  FHoursComputed = false;
  TakeStoredHoursSnapshot();
}

// Saves the row's stored hours and break in effect. GetTotalHrsWorkedForDay subtracts them from
// the day aggregate and adds the row's new raw hours instead. Runs when an edit opens and again
// before each post, so the saved values always match what the aggregate counts.
void TdmTimeClockClient::TakeStoredHoursSnapshot()
{
  F->SaveRegHrs->SetAsFloat(F->REG_HRS->AsFloat());
  F->SaveOTHrs->SetAsFloat(F->OT_HRS->AsFloat());
  F->SaveDTHrs->SetAsFloat(F->DT_HRS->AsFloat());
  F->SaveBreakMins->SetAsInteger(F->CalcBreakMins->AsInteger());
}

// A start equal to TIME_CLOCK_DATE counts as no start. No start and no end give NoTimes. A start
// after the end, no start, or no end give In, with hours cleared. Otherwise the record is Out and
// its hours are computed. Example: date D, start D 08:00, end D 16:00 gives Out; the same start
// with no end gives In.
void TdmTimeClockClient::FDMTTimeClockStartTimeChange(TField *)
{
  const TDateTime s = F->StartTime->AsDateTime();
  const TDateTime d = F->TIME_CLOCK_DATE->AsDateTime();
  const bool nextDay = F->NEXT_DAY->AsBoolean();
  const bool hasEnd = HasEnd(d, F->EndTime->AsDateTime(), nextDay);
  const TDateTime e = RecordEnd(d, F->EndTime->AsDateTime(), nextDay);
  // Any change of the times ends a day recalculation's hold, so later regular-hour changes
  // recompute absentee hours again.
  FDayRecalcInProgress = false;
  // Changing a time always withdraws the record's approval.
  F->TimeRecApproved->SetAsBoolean(false);
  if (s == d && !hasEnd) {
    F->Status->SetAsString(TimeRecStatus::NoTimes);
    ResetTimeRecValues();
  } else if (s > e || s == d || !hasEnd) {
    F->Status->SetAsString(TimeRecStatus::In);
    ResetTimeRecValues();
  } else {
    F->Status->SetAsString(TimeRecStatus::Out);
    CalcTimeRecValues(true);
  }
}

// The record's end as RecordEnd gives it from the date, the stored end and NEXT_DAY, since EndTime
// itself keeps the record's date.
TDateTime TdmTimeClockClient::CurrentRecordEnd() const
{
  return RecordEnd(F->TIME_CLOCK_DATE->AsDateTime(), F->EndTime->AsDateTime(), F->NEXT_DAY->AsBoolean());
}

void TdmTimeClockClient::FDMTTimeClockREG_HRSChange(TField *)
{
  // During a day recalculation RedistributeDay sets the last record's absentee hours itself.
  if (FDayRecalcInProgress)
    return;
  // The break deducted is the override's when one is ticked, otherwise the computed one.
  const int breakMins =
      F->BreakOverride->AsBoolean() ? F->BreakMinsOR->AsInteger() : F->BreakMins->AsInteger();
  const double b = Global::RoundValue(2, QStringLiteral("N"), breakMins / 60.0);
  const double w = GetTotalHrsWorkedForDay() - b;
  const double hoursPerDay = F->HOURS_PER_DAY->AsFloat();
  // Example: HOURS_PER_DAY 8, a 30-minute break and a day total of 7.0 give w 6.5. On a regular
  // work day ABSENTEE_HRS becomes 1.5; otherwise it becomes 0.
  F->ABSENTEE_HRS->SetAsFloat(HoursLess(w, hoursPerDay) && RegularWorkDay() ? hoursPerDay - w : 0.0);
}

void TdmTimeClockClient::FDMTTimeClockBreakMinsORChange(TField *)
{
  CalcTimeRecValues(true);
}

// --- Hour rules ---

bool TdmTimeClockClient::RegularWorkDay()
{
  // The flags run Monday to Sunday, which is the order of QDate::dayOfWeek (1 is Monday, 7 is
  // Sunday) that goes with them.
  const QString flags[7] = {F->WorkDays[0]->AsString(), F->WorkDays[1]->AsString(),
                            F->WorkDays[2]->AsString(), F->WorkDays[3]->AsString(),
                            F->WorkDays[4]->AsString(), F->WorkDays[5]->AsString(),
                            F->WorkDays[6]->AsString()};
  return IsRegularWorkDay(F->SHIFT_TYPE->AsString(), F->TIME_CLOCK_DATE->AsDateTime().ToQDate().dayOfWeek(),
                          flags);
}

// Adds the minutes each of the three break rules owes for the given hours, as BreakMinutesDue
// decides them from the rule's code, minimum, minutes and start.
int TdmTimeClockClient::CalcBreakMinutes(double RawHrs)
{
  int minutes = 0;
  for (TField *const(&rule)[4] : F->BreakRules)
    minutes += BreakMinutesDue(
        {rule[0]->AsString(), rule[1]->AsFloat(), rule[2]->AsInteger(), rule[3]->AsFloat()}, RawHrs);
  return minutes;
}

double TdmTimeClockClient::GetTotalHrsWorkedForDay()
{
  // The day aggregate counts this row as it was stored, so the stored part is taken off and the
  // row's current raw hours, passed through QuarterHours, go in its place. Example: a day total of
  // 9.0, with this row's snapshot at 4.0 hours and a 30-minute break, gives 4.5 plus
  // QuarterHours(RawHrs).
  const double day = F->TotalHrsWorked->AsFloat();
  const double stored = F->SaveRegHrs->AsFloat() + F->SaveOTHrs->AsFloat() + F->SaveDTHrs->AsFloat() +
                        F->SaveBreakMins->AsInteger() / 60.0;
  return day - stored + QuarterHours(F->RawHrs->AsFloat());
}

// Clears everything a record with no completed times must not carry: hours, breaks, override,
// absentee code, EMP_TIME_ID and approval.
void TdmTimeClockClient::ResetTimeRecValues()
{
  F->BreakMins->SetAsInteger(0);
  F->BreakMinsOR->SetAsInteger(0);
  F->BreakOverride->SetAsBoolean(false);
  F->CalcBreakMins->SetAsInteger(0);
  F->REG_HRS->SetAsFloat(0);
  F->OT_HRS->SetAsFloat(0);
  F->DT_HRS->SetAsFloat(0);
  F->ABSENTEE_HRS->SetAsFloat(0);
  F->EMP_TIME_ID->SetAsInteger(0);
  F->ABSENTEE_CODE_ID->SetAsInteger(0);
  F->TimeRecApproved->SetAsBoolean(false);
}

// Recomputes one record's hours from its clock times. It takes the raw hours, deducts the break in
// effect, splits the rest by the overtime limits, and fills absentee hours when the day falls
// short of HOURS_PER_DAY.
void TdmTimeClockClient::CalcTimeRecValues(bool ReCalcBreakMins)
{
  // Callers outside an edit, such as RecomputeDayAfterDeletion, get one opened. Nothing here posts
  // it.
  if (!FDMTTimeClock->Editing())
    FDMTTimeClock->Edit();

  F->RawHrs->SetAsFloat(HoursBetween(F->StartTime->AsDateTime(), CurrentRecordEnd()));

  // k is the break minutes deducted. It stays 0 unless the record is Out.
  int k = 0;
  if (F->Status->AsString() == TimeRecStatus::Out) {
    // With the override ticked, CalcBreakMins holds the override's minutes, which BeforePost keeps
    // equal to BreakMinsOR.
    if (F->BreakOverride->AsBoolean()) {
      k = F->CalcBreakMins->AsInteger();
    } else {
      // The day's total, not this record alone, chooses the breaks, so a second record can owe a
      // break the first did not.
      k = ReCalcBreakMins ? CalcBreakMinutes(GetTotalHrsWorkedForDay()) : 0;
      F->BreakMins->SetAsInteger(k);
    }
  }
  // The break minutes in effect, which the day's totals add up: the override's, else the computed.
  if (!F->BreakOverride->AsBoolean() && F->CalcBreakMins->AsInteger() != F->BreakMins->AsInteger())
    F->CalcBreakMins->SetAsInteger(F->BreakMins->AsInteger());

  // Example: 9.0 raw hours with k of 30 split 8.5 hours by OLOT and OLDT. Each part then goes
  // through QuarterHours.
  const THourSplit split =
      SplitHours(F->RawHrs->AsFloat() - k / 60.0, F->OLOT->AsFloat(), F->OLDT->AsFloat());
  F->REG_HRS->SetAsFloat(QuarterHours(split.Reg));
  F->OT_HRS->SetAsFloat(QuarterHours(split.OT));
  F->DT_HRS->SetAsFloat(QuarterHours(split.DT));

  const double t = GetTotalHrsWorkedForDay() - k / 60.0;
  const double hoursPerDay = F->HOURS_PER_DAY->AsFloat();
  F->ABSENTEE_HRS->SetAsFloat(HoursLess(t, hoursPerDay) && RegularWorkDay() ? hoursPerDay - t : 0.0);
  // An absentee code is dropped once no absentee hours remain.
  if (F->ABSENTEE_HRS->AsFloat() == 0)
    F->ABSENTEE_CODE_ID->SetAsInteger(0);
  // AfterPost reads and clears this flag to decide whether a filtered day must be computed again.
  FHoursComputed = true;
}

void TdmTimeClockClient::AssignEmployee(qint32 empId)
{
  // By the identifier: the name alone would take a namesake's rules.
  FDMTEmployee->Locate(QStringLiteral("EMP_ID"), qint64(empId));
  const auto copy = [this](const char *name) {
    const QString fieldName = QString::fromLatin1(name);
    TField *to = FDMTTimeClock->FieldByName(fieldName);
    const TField *from = FDMTEmployee->FieldByName(fieldName);
    // Each value is copied through the target field's type: text, integer, or floating point for
    // every other type, the BCD hours among them.
    switch (to->DataType()) {
    case ftString:
      to->SetAsString(from->AsString());
      break;
    case ftInteger:
      to->SetAsInteger(from->AsInteger());
      break;
    default:
      to->SetAsFloat(from->AsFloat());
      break;
    }
  };
  for (const char *name : {"EMP_ID", "EMP_NO", "EmpName"})
    copy(name);
  for (const auto &rule : BreakRuleFields)
    for (const TFieldDef &def : rule)
      copy(def.Name);
  for (const char *name : {"OLOT", "OLDT", "HOURS_PER_DAY"})
    copy(name);
  // Hours computed before the employee was known counted no breaks and no overtime limit.
  if (F->Status->AsString() == TimeRecStatus::Out)
    CalcTimeRecValues(true);
}

// --- Clocking ---

TDateTime TdmTimeClockClient::ClockTime(TDateTime date, TDateTime now)
{
  // The shown date, not today: clocking on an earlier day stamps that day with the time of day.
  return Global::RoundDownToMultiple(date.AddMs(now.TimeOfDayMs()), TDateTime::MsPerMinute);
}

TdmTimeClockClient::TScanAction TdmTimeClockClient::LocateScannedRecord(qint32 empId, const QString &empName,
                                                                        TDateTime date)
{
  TMemTable *t = FDMTTimeClock;
  // The filter is left on the table after return, so the caller works on the located record within
  // that employee's day.
  t->SetFilter(std::vector<TFilterTerm>{{QStringLiteral("EMP_ID"), TFilterOp::Equal, qint64(empId)},
                                        {QStringLiteral("EmpName"), TFilterOp::Equal, empName},
                                        {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, date}});
  // An empty day gets a new record.
  if (t->IsEmpty())
    return TScanAction::NewRecord;
  const QString status = QStringLiteral("Status");
  // A record In or with no times is the one to clock.
  if (t->Locate(status, TimeRecStatus::In) || t->Locate(status, TimeRecStatus::NoTimes))
    return TScanAction::ClockInOut;
  // Any record that is not Out, such as a deleted one, also makes this a clock in or out.
  for (t->First(); !t->Eof(); t->Next())
    if (F->Status->AsString() != TimeRecStatus::Out)
      return TScanAction::ClockInOut;
  // Every record of the day is completed: the caller asks whether to clock back in, positioned on
  // one.
  t->Locate(status, TimeRecStatus::Out);
  return TScanAction::AskBackIn;
}

bool TdmTimeClockClient::LocateOpenRecord(qint32 empId, const QString &empName, TDateTime date)
{
  TMemTable *t = FDMTTimeClock;
  // The filter stays on; the table is left positioned on the open record found.
  t->SetFilter(std::vector<TFilterTerm>{{QStringLiteral("EMP_ID"), TFilterOp::Equal, qint64(empId)},
                                        {QStringLiteral("EmpName"), TFilterOp::Equal, empName},
                                        {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, date},
                                        {QStringLiteral("Status"), TFilterOp::Equal, TimeRecStatus::In}});
  // An In record counts as open only when its start is set, that is, different from the bare date.
  for (t->First(); !t->Eof(); t->Next())
    if (F->StartTime->AsDateTime() != F->TIME_CLOCK_DATE->AsDateTime())
      return true;
  return false;
}

qint32 TdmTimeClockClient::CompletedEmpTimeID(qint32 empId, TDateTime date)
{
  TMemTable *t = FDMTTimeClock;
  // The caller's filter is saved and put back, so the scan leaves no trace in the list.
  const QString savedFilter = t->Filter();
  t->SetFilter(std::vector<TFilterTerm>{{QStringLiteral("EMP_ID"), TFilterOp::Equal, qint64(empId)},
                                        {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, date}});
  qint32 empTimeID = -1;
  bool open = false;
  // Example: records Out (EMP_TIME_ID 12) then In give -1. Out (12) then Out (15) give 12. A day
  // with no Out record gives -1 as well. NoTimes records count as neither open nor completed.
  for (t->First(); !t->Eof(); t->Next()) {
    const QString status = F->Status->AsString();
    open = open || status == TimeRecStatus::In;
    if (status == TimeRecStatus::Out && empTimeID < 0)
      empTimeID = F->EMP_TIME_ID->AsInteger();
  }
  t->SetFilter(savedFilter);
  // The day no longer has only completed records (or none at all): nobody is to be clocked back in.
  return open ? -1 : empTimeID;
}

// Runs work with the table narrowed to one employee's day and positioned on the given record. The
// caller's filter and position come back afterwards, whether work returns or throws.
void TdmTimeClockClient::OnEmployeeDay(qint32 empId, TDateTime date, qint64 timeClockId,
                                       const std::function<void()> &work)
{
  TMemTable *t = FDMTTimeClock;
  // With the table closed or already editing, work runs as things stand, because changing the
  // filter would settle the open edit.
  if (!t->Active() || t->Editing()) {
    work();
    return;
  }
  const QString savedFilter = t->Filter();
  const QString key = QStringLiteral("TIME_CLOCK_ID");
  const auto restore = [&] {
    // Putting the filter back would post a change the work left unposted.
    if (t->Editing())
      t->Cancel();
    t->SetFilter(savedFilter);
    // The position is found again by key, since the same row may sit elsewhere under the restored
    // filter.
    t->Locate(key, timeClockId);
  };
  t->SetFilter(std::vector<TFilterTerm>{{QStringLiteral("EMP_ID"), TFilterOp::Equal, qint64(empId)},
                                        {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, date}});
  t->Locate(key, timeClockId);
  try {
    work();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Uses the current row's employee, date and key. With no current row or a closed table, work runs
// unchanged.
void TdmTimeClockClient::OnCurrentRecordDay(const std::function<void()> &work)
{
  TMemTable *t = FDMTTimeClock;
  if (!t->Active() || t->CurrentRowId() < 0) {
    work();
    return;
  }
  OnEmployeeDay(F->EMP_ID->AsInteger(), F->TIME_CLOCK_DATE->AsDateTime(),
                t->FieldByName(QStringLiteral("TIME_CLOCK_ID"))->AsInteger(), work);
}

// Clocks the current record: an In record is clocked out, any other status is clocked in at the
// given time. The clock times go through CalcStartTime and CalcEndTime, whose handler moves them
// onto the record's date and fires the status rule.
void TdmTimeClockClient::ClockCurrentRecord(TDateTime at)
{
  TMemTable *t = FDMTTimeClock;
  if (!t->Active())
    t->Open();
  if (!t->Editing())
    t->Edit();
  // The editor's own changes are posted as they stand.
  if (FEdittingTimeRec)
    return;
  // Example: a record of date D started at D 22:00 is clocked out at D+1 06:00. That is a
  // night-shift end when it lies within NightShiftHours of the start; then NEXT_DAY is set and
  // EndTime becomes D 06:00.
  if (F->Status->AsString() == TimeRecStatus::In) {
    const TDateTime end = ClockOutMoment(at);
    const TDateTime start = F->StartTime->AsDateTime();
    const bool nextDay = IsNightShiftEnd(start, end);
    // Before the start (a clock behind, a clock-out on the record's date before it began) or after
    // the night shift's hours: refused, nothing changed.
    if (!nextDay && (end.DateOf() != F->TIME_CLOCK_DATE->AsDateTime().DateOf() || end < start))
      throw Exception(EndBeforeStartText);
    F->Status->SetAsString(TimeRecStatus::Out);
    // NEXT_DAY is written only when it changes, because each write fires the status rule. It is
    // set before the end, so the rule that the end fires sees the final day.
    if (nextDay != F->NEXT_DAY->AsBoolean())
      F->NEXT_DAY->SetAsBoolean(nextDay);
    // Setting this sets EndTime through ApplyClockTime, which re-decides the status and computes
    // the hours.
    F->CalcEndTime->SetAsDateTime(end);
  } else {
    F->Status->SetAsString(TimeRecStatus::In);
    F->CalcStartTime->SetAsDateTime(at);
  }
}

// Example: the shown date is D and the record of D started at 22:00, so the scan stamps D 06:00,
// which lies before the start. If it is now D+1 06:00, within NightShiftHours of the start, the
// clock-out is taken at that moment instead.
TDateTime TdmTimeClockClient::ClockOutMoment(TDateTime at) const
{
  // A clock time on the record's date before its start, taken the day after it began (an earlier
  // day shown), is the night shift's end: now, on the next day, when the start lies no more than
  // NightShiftHours before it.
  const TDateTime start = F->StartTime->AsDateTime();
  const TDateTime date = F->TIME_CLOCK_DATE->AsDateTime().DateOf();
  if (at.DateOf() != date || at >= start)
    return at;
  const TDateTime now = Global::RoundDownToMultiple(Now(), TDateTime::MsPerMinute);
  return now.DateOf() == date.AddDays(1) && MsBetween(now, start) <= NightShiftHours * TDateTime::MsPerHour
             ? now
             : at;
}

// The clock time must fall on the day after the start's date, not before the start, and within
// NightShiftHours of it.
bool TdmTimeClockClient::IsNightShiftEnd(TDateTime start, TDateTime at)
{
  return at.DateOf() == start.DateOf().AddDays(1) && at >= start &&
         MsBetween(at, start) <= NightShiftHours * TDateTime::MsPerHour;
}

// Any other field is ignored, so only the two clock fields move a time onto the record.
void TdmTimeClockClient::ApplyClockTime(TField *field)
{
  if (!field)
    return;
  const QString &name = field->FieldName();
  const bool start = name.compare(QLatin1String("CalcStartTime"), Qt::CaseInsensitive) == 0;
  const bool end = !start && name.compare(QLatin1String("CalcEndTime"), Qt::CaseInsensitive) == 0;
  if (!start && !end)
    return;
  // Only the time of day is kept. Example: CalcEndTime D+1 06:15 on a record of date D sets
  // EndTime to D 06:15, and NEXT_DAY carries the extra day.
  const TDateTime day = F->TIME_CLOCK_DATE->AsDateTime().DateOf();
  (start ? F->StartTime : F->EndTime)->SetAsDateTime(day.AddMs(field->AsDateTime().TimeOfDayMs()));
}

// Adds a clock-in record for an employee of the loaded department, inside that employee's day, and
// posts it through RunPost.
TdmTimeClockClient::TPostOutcome TdmTimeClockClient::InsertClockIn(const TClockIn &in)
{
  return RunPost([&] {
    TMemTable *employees = FDMTEmployee;
    // An employee missing from the loaded employee table is refused before anything is inserted.
    if (!employees->Active() || !employees->Locate(QStringLiteral("EMP_ID"), qint64(in.EmpID)))
      throw Exception(QStringLiteral("Employee %1 is not in this department.").arg(in.EmpID));
    const int empNo = employees->FieldByName(QStringLiteral("EMP_NO"))->AsInteger();
    const QString empName = employees->FieldByName(QStringLiteral("EmpName"))->AsString();
    TMemTable *t = FDMTTimeClock;
    if (!t->Active())
      t->Open();
    const auto field = [t](const char *name) { return t->FieldByName(QLatin1String(name)); };
    OnEmployeeDay(in.EmpID, in.Date, 0, [&] {
      t->Insert();
      F->Status->SetAsString(TimeRecStatus::In);
      // The date is set before the clock times, because ApplyClockTime places them on
      // TIME_CLOCK_DATE.
      F->TIME_CLOCK_DATE->SetAsDateTime(in.Date);
      F->CalcStartTime->SetAsDateTime(in.At);
      // The end is the bare date, which CheckEntry also treats as an unset end.
      F->CalcEndTime->SetAsDateTime(in.Date);
      F->EmpName->SetAsString(empName);
      F->EMP_ID->SetAsInteger(in.EmpID);
      F->EMP_NO->SetAsInteger(empNo);
      field("LATITUDE")->SetAsFloat(in.Latitude);
      field("LONGITUDE")->SetAsFloat(in.Longitude);
      F->EMP_TIME_ID->SetAsInteger(in.EmpTimeID);
      F->USER_LOGIN_ID->SetAsInteger(in.UserLoginID);
      // The post runs BeforePost and AfterPost, whose day work and send happen inside this same
      // RunPost.
      t->Post();
    });
  });
}

TdmTimeClockClient::TPostOutcome TdmTimeClockClient::ClockRecord(TDateTime at, qint32 userLoginId)
{
  TMemTable *t = FDMTTimeClock;
  // The login is stamped before the clocking, and the record is posted at once.
  const auto clock = [&] {
    if (!t->Active())
      t->Open();
    if (!t->Editing())
      t->Edit();
    F->USER_LOGIN_ID->SetAsInteger(userLoginId);
    ClockCurrentRecord(at);
    t->Post();
  };
  return RunPost([&] {
    // The record editor's row stays where it is: moving the filter would settle its edit.
    if (FEdittingTimeRec) {
      clock();
      return;
    }
    try {
      OnCurrentRecordDay(clock);
    } catch (...) {
      // A refused clocking, such as an end before the start, leaves no open edit behind to be
      // posted later.
      if (t->Editing())
        t->Cancel();
      throw;
    }
  });
}

TdmTimeClockClient::TPostOutcome TdmTimeClockClient::PostRecord()
{
  TMemTable *t = FDMTTimeClock;
  // Posts a pending edit through RunPost so that its outcome is recorded; with no edit open it
  // does nothing.
  return RunPost([t] {
    if (t->Editing())
      t->Post();
  });
}

// Marks the current record Deleted and posts it. A deletion that its checks refuse, or that the
// server does not take, is taken back, so no later save sends it. An editor's own edit in progress
// is put back as it was.
TdmTimeClockClient::TPostOutcome TdmTimeClockClient::DeleteCurrentRecord(qint32 userLoginId)
{
  TMemTable *t = FDMTTimeClock;
  if (!t->Active())
    t->Open();
  // Only a plain edit counts as editing here; an insert does not.
  const bool wasEditing = t->State() == dsEdit;
  const std::vector<TFDValue> before = RowValues(t);
  const TRowId row = t->CurrentRowId();
  bool refused = false;
  TPostOutcome outcome = RunPost([&] {
    OnCurrentRecordDay([&] {
      t->Edit();
      // EMP_TIME_ID is cleared and the status set to Deleted. BeforePost then clears the hours as
      // well.
      try {
        F->USER_LOGIN_ID->SetAsInteger(userLoginId);
        F->EMP_TIME_ID->SetAsInteger(0);
        F->Status->SetAsString(TimeRecStatus::Deleted);
        t->Post();
      } catch (...) {
        // A refused deletion must not stay in the row, where a later save would post it.
        refused = true;
        if (wasEditing)
          RestoreRowValues(t, before);
        else
          t->Cancel();
        throw;
      }
    });
  });
  // A refusal by the checks, whose dialog RejectPost already showed, is raised to the caller as a
  // silent abort.
  if (refused && outcome.Failure == TPostOutcome::TFailure::Checks)
    Abort();
  // A send that failed after the post went through leaves the row changed, so its pending change
  // is reverted. An editor that was editing gets its values back in a fresh edit.
  if (!outcome.Recorded() && !refused) {
    // A deletion the server did not take is no change to keep: a later save would send it.
    t->RevertRows([row](TRowId r) { return r == row; });
    if (wasEditing && t->GotoRow(row)) {
      t->Edit();
      RestoreRowValues(t, before);
    }
  }
  return outcome;
}

TdmTimeClockClient::TPostOutcome TdmTimeClockClient::ApproveCurrentRecord(bool approve)
{
  return PostApproval(approve, {});
}

// alsoSet runs inside the same edit, before the approval is set, so both go out in one post.
TdmTimeClockClient::TPostOutcome TdmTimeClockClient::PostApproval(bool approve,
                                                                  const std::function<void()> &alsoSet)
{
  TMemTable *t = FDMTTimeClock;
  return RunPost([&] {
    OnCurrentRecordDay([&] {
      if (!t->Editing())
        t->Edit();
      if (alsoSet)
        alsoSet();
      F->TimeRecApproved->SetAsBoolean(approve);
      try {
        t->Post();
      } catch (...) {
        if (t->Editing())
          t->Cancel();
        throw;
      }
    });
  });
}

TdmTimeClockClient::TPostOutcome TdmTimeClockClient::ApproveRecords(const QList<qint64> &timeClockIds,
                                                                    bool approve, const QString &username)
{
  TMemTable *t = FDMTTimeClock;
  // Ids not in the table, records not "Clocked Out" (In, OUT and "Updated" among them) and records
  // already in the wanted state are skipped.
  for (const qint64 id : timeClockIds) {
    if (!t->Active() || !t->Locate(QStringLiteral("TIME_CLOCK_ID"), id))
      continue;
    if (F->StatusDesc->AsString() != QLatin1String("Clocked Out") ||
        F->TimeRecApproved->AsBoolean() == approve)
      continue;
    const TPostOutcome outcome = PostApproval(approve, [&] { F->USERNAME->SetAsString(username); });
    // The first record not recorded stops the run and is returned; records approved before it stay
    // approved.
    if (!outcome.Recorded())
      return outcome;
  }
  return {};
}

// Recomputes the hours of the listed In and Out records one at a time, each in its own RunPost,
// and stops at the first that is not recorded.
TdmTimeClockClient::TPostOutcome TdmTimeClockClient::RecalcRecords(const std::vector<qint64> &timeClockIds)
{
  TMemTable *t = FDMTTimeClock;
  for (const qint64 id : timeClockIds) {
    if (!t->Locate(QStringLiteral("TIME_CLOCK_ID"), id))
      continue;
    const QString status = F->Status->AsString();
    if (status != TimeRecStatus::In && status != TimeRecStatus::Out)
      continue;
    const TPostOutcome outcome = RunPost([&] {
      OnCurrentRecordDay([&] {
        t->Edit();
        // Setting the end again runs the hour rules.
        F->EndTime->SetAsDateTime(F->EndTime->AsDateTime());
        t->Post();
      });
    });
    if (!outcome.Recorded())
      return outcome;
  }
  return {};
}

// Drops the current record's unposted edit and its pending change, so the table shows the record
// as it was loaded.
void TdmTimeClockClient::DropRecordChange()
{
  TMemTable *t = FDMTTimeClock;
  if (!t->Active())
    return;
  if (t->Editing())
    t->Cancel();
  if (t->CurrentRowId() >= 0)
    t->RevertRecord();
}

// --- Before post: stamp, settle and check ---

void TdmTimeClockClient::RejectPost(const QString &message)
{
  // The dialog comes first, then Abort ends the post. RunPost reports an abort that came before
  // any post as a failure of the checks, with no message of its own.
  DialogService().MessageDialog(message, TMsgDlgType::mtError, mbOK, mbOK, nullptr);
  Abort();
}

// Stamps the user, settles the fields the rules depend on, checks the record editor's entries, and
// snapshots the posted row for AfterPost.
void TdmTimeClockClient::FDMTTimeClockBeforePost(TMemTable *)
{
  // Inside a redistribution the error of the post that started it is kept.
  if (!FRedistributing)
    FLastPostError.clear();
  F->USERNAME->SetAsString(FUsername);
  F->USER_LOGIN_ID->SetAsInteger(FUserLoginID);
  F->PROCESS_REC->SetAsBoolean(true);

  // An absentee code without absentee hours is dropped, except on a record with no times, which
  // can be a full-day absence.
  if (F->ABSENTEE_CODE_ID->AsInteger() != 0 && F->ABSENTEE_HRS->AsFloat() == 0 &&
      F->Status->AsString() != TimeRecStatus::NoTimes)
    F->ABSENTEE_CODE_ID->SetAsInteger(0);

  // The snapshot matches the values being posted, so the day aggregate and the saved values agree
  // after the post.
  TakeStoredHoursSnapshot();

  F->RawHrs->SetAsFloat(F->Status->AsString() != TimeRecStatus::Out
                            ? 0.0
                            : HoursBetween(F->StartTime->AsDateTime(), CurrentRecordEnd()));

  // With the override ticked, BreakMinsOR is kept equal to the minutes in effect.
  if (F->BreakOverride->AsBoolean() && F->BreakMinsOR->AsInteger() != F->CalcBreakMins->AsInteger())
    F->BreakMinsOR->SetAsInteger(F->CalcBreakMins->AsInteger());

  if (F->Status->AsString() == TimeRecStatus::Deleted)
    ResetTimeRecValues();

  // Example: a record with no times that is approved or has a code gets the whole HOURS_PER_DAY,
  // say 8, as absentee hours. With no code, the check below then refuses it when the editor is
  // editing.
  if (F->Status->AsString() == TimeRecStatus::NoTimes &&
      (F->TimeRecApproved->AsBoolean() || F->ABSENTEE_CODE_ID->AsInteger() != 0))
    F->ABSENTEE_HRS->SetAsFloat(F->HOURS_PER_DAY->AsFloat());

  // The editor's checks apply only to its own posts, not to a day recalculation's.
  if (FEdittingTimeRec && !FDayRecalcInProgress) {
    const QString status = F->Status->AsString();
    // The start lies after the end without Next Day, and the end's time differs from the bare
    // date's, so the end is set: the post is refused.
    if (F->StartTime->AsDateTime() > F->EndTime->AsDateTime() && !F->NEXT_DAY->AsBoolean() &&
        F->CalcEndTime->AsDateTime().TimeOfDayMs() != F->TIME_CLOCK_DATE->AsDateTime().TimeOfDayMs()) {
      RejectPost(QStringLiteral("** Start Time Cannot Be > EndTime - ** Update Rejected **"));
    } else if (F->ABSENTEE_CODE_ID->AsInteger() == 0 && F->ABSENTEE_HRS->AsFloat() != 0 &&
               (status == TimeRecStatus::Out || status == TimeRecStatus::NoTimes)) {
      RejectPost(
          QStringLiteral(
              "** Absentee Code is Required When Regular Hours Worked < Employee's Hours Per Day Of ") +
          FormatFloatPattern(QStringLiteral("0.00"), F->HOURS_PER_DAY->AsFloat()) + QStringLiteral(" ** ") +
          CrLf + QStringLiteral("Employee: ") + F->EmpName->AsString() + QStringLiteral("; Date ") +
          DateTimeDefaultText(F->TIME_CLOCK_DATE->AsDateTime()) + CrLf + CrLf +
          QStringLiteral("** Update Rejected **"));
    }
  }

  // WaivesBreak is true only when the override is ticked in this post, having been off before,
  // with zero minutes. RedistributeDay reads it as the user's waiver of the day's break.
  F->Posted = {F->EMP_ID->Value(),
               F->EmpName->Value(),
               F->TIME_CLOCK_DATE->Value(),
               F->Status->AsString(),
               F->TimeRecApproved->AsBoolean(),
               F->BreakOverride->AsBoolean() && F->CalcBreakMins->AsInteger() == 0 &&
                   !ValueAsBoolean(F->BreakOverride->OldValue())};
}

// --- After post: send, then redistribute the employee's day ---

void TdmTimeClockClient::RecordPostFailure(const TPostOutcome &outcome)
{
  // The outcome and its message are kept for RunPost and the caller, logged, and emitted to
  // listeners.
  FLastOutcome = outcome;
  FLastPostError = outcome.Message();
  qCWarning(lcTimeClock) << "A time record was not posted:" << outcome.Text;
  emit PostFailed(FLastPostError);
}

// Sends the posted record with the recalculation of its day. Posts made by the day's own work are
// left to the send of the post that started it.
void TdmTimeClockClient::FDMTTimeClockAfterPost(TMemTable *, TRowId PostedRow)
{
  F->Posted.Row = PostedRow;
  // Reads and clears the flag, so the next post starts with hours not yet computed.
  const bool hoursComputed = std::exchange(FHoursComputed, false);
  TMemTable *t = FDMTTimeClock;
  // A post made by the day's own work goes with the day's one send.
  if (FDayRecalcInProgress && FRedistributing)
    return;
  // Tells RunPost that a post went through, so an exception after this point does not become a
  // not-sent failure.
  FPostRan = true;
  FLastPostError.clear();
  FLastOutcome = {};
  // A change an earlier post of another record left unsent is never sent with this one.
  t->RevertRows([PostedRow](TRowId row) { return row != PostedRow; });
  TSentRecord sent;
  try {
    const QString filter = t->Filter();
    if (FDayRecalcInProgress) {
      // Posted while the day is being worked on elsewhere: sent as it stands.
      if (F->Posted.Status == TimeRecStatus::Deleted && t->GotoRow(PostedRow))
        CalcTimeRecValues(true);
      sent = SentRecord(PostedRow);
    } else if (filter.isEmpty()) {
      WorkOnPostedDay(false);
      sent = SentRecord(PostedRow);
    } else {
      // The day is worked on whole, whatever the caller's filter lists; the caller gets its filter
      // and record back. Hours the rules computed while the filter hid some of the day are computed
      // again.
      const int listed = PostedRowDayCount(PostedRow);
      t->SetFilter(
          std::vector<TFilterTerm>{{QStringLiteral("EMP_ID"), TFilterOp::Equal, F->Posted.EmpId},
                                   {QStringLiteral("EmpName"), TFilterOp::Equal, F->Posted.EmpName},
                                   {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, F->Posted.Date}});
      const auto restore = [&] {
        if (t->Editing())
          t->Cancel();
        t->SetFilter(filter);
        t->GotoRow(PostedRow);
      };
      try {
        // Example: the caller's filter showed 1 of the employee's 2 records that day, so listed is
        // 1 and RecCount is 2. The day is partial, and a completed record whose hours were
        // computed in this edit is computed again over the whole day.
        const bool partial = t->GotoRow(PostedRow) && F->RecCount->AsInteger() != listed;
        WorkOnPostedDay(partial && hoursComputed && F->Posted.Status == TimeRecStatus::Out);
        sent = SentRecord(PostedRow);
      } catch (...) {
        restore();
        throw;
      }
      restore();
    }
  } catch (const std::exception &e) {
    // Nothing went: the day stays as the server holds it, the record keeps its change.
    t->RevertRows([PostedRow](TRowId row) { return row != PostedRow; });
    // The day work failed, so nothing is sent; the failure is reported as not sent.
    RecordPostFailure(
        {TPostOutcome::TResult::NotRecorded, TPostOutcome::TFailure::NotSent, ExceptionMessage(e)});
    return;
  }
  // Only after the day work succeeds does the single send go out.
  SendPostedDay(PostedRow, sent);
}

void TdmTimeClockClient::RecalcCurrentInDay(const std::function<void()> &beforeCalc)
{
  // A post inside the day's own work is not a day of its own; the posted row is put back whatever happens.
  TMemTable *t = FDMTTimeClock;
  // The posted-row snapshot is saved here, because the post below runs BeforePost, which
  // overwrites F->Posted.
  const TTimeClockFields::TPostedRow posted = F->Posted;
  FDayRecalcInProgress = true;
  FRedistributing = true;
  // The scope guard clears both flags and puts the snapshot back on every path, a throw included.
  const auto restore = qScopeGuard([&] {
    FRedistributing = false;
    FDayRecalcInProgress = false;
    F->Posted = posted;
  });
  try {
    t->Edit();
    if (beforeCalc)
      beforeCalc();
    // Run after beforeCalc, so any override it clears is no longer in effect for the hours.
    CalcTimeRecValues(true);
    t->Post();
  } catch (...) {
    if (t->Editing())
      t->Cancel();
    throw;
  }
}

// Chooses the day work after a post. It may first recompute a record whose hours missed part of
// the day. A deletion gets its own recomputation. A day of two or more records has its hours
// redistributed, and the posted row is current again at the end.
void TdmTimeClockClient::WorkOnPostedDay(bool recompute)
{
  TMemTable *t = FDMTTimeClock;
  const TTimeClockFields::TPostedRow posted = F->Posted;
  if (recompute && t->GotoRow(posted.Row)) {
    // Posted again inside the day's work: its send takes the first post's change along.
    RecalcCurrentInDay();
  }
  if (!t->GotoRow(posted.Row))
    return;
  if (posted.Status == TimeRecStatus::Deleted) {
    RecomputeDayAfterDeletion();
    return;
  }
  // A single record keeps the hours its own rules gave it.
  if (F->RecCount->AsInteger() < 2)
    return;
  RedistributeDay();
  t->GotoRow(posted.Row);
}

// Recomputes the day that a deletion left, counting only the records of the same employee, name
// and date that are neither the deleted record nor already deleted.
void TdmTimeClockClient::RecomputeDayAfterDeletion()
{
  // The deleted record stays in the table until the reload; the day is what remains of it.
  TMemTable *t = FDMTTimeClock;
  const TTimeClockFields::TPostedRow posted = F->Posted;
  std::vector<TRowId> completed;
  int remaining = 0;
  for (int row = 0; row < t->RecordCount(); ++row) {
    // Reads the rows as the current filter shows them.
    const QString status = ValueAsString(t->ViewValue(row, F->Status));
    if (t->ViewRowId(row) == posted.Row || status == TimeRecStatus::Deleted ||
        !FieldValuesEqual(t->ViewValue(row, F->EMP_ID), posted.EmpId) ||
        !FieldValuesEqual(t->ViewValue(row, F->EmpName), posted.EmpName) ||
        !FieldValuesEqual(t->ViewValue(row, F->TIME_CLOCK_DATE), posted.Date))
      continue;
    ++remaining;
    if (status == TimeRecStatus::Out)
      completed.push_back(t->ViewRowId(row));
  }
  // RedistributeDay takes only Out records, so the deleted one stays out of the redistribution.
  if (remaining >= 2) {
    RedistributeDay();
    t->GotoRow(posted.Row);
    return;
  }
  // With no completed record left, the current row's hours are recomputed in an edit that is not
  // posted here.
  if (completed.empty()) {
    CalcTimeRecValues(true);
    return;
  }
  // One completed record left: its hours are its own again, as a recalculation gives them. A break
  // of none that an earlier redistribution put on it (the day's break was on another record) goes.
  if (!t->GotoRow(completed.front()))
    throw Exception(QStringLiteral("A record of the day left the selection during the recalculation"));
  // The cleared override counts only when it is a zero override with no break of its own, as
  // RedistributeDay leaves on the records before the last.
  RecalcCurrentInDay([this] {
    if (F->BreakOverride->AsBoolean() && F->CalcBreakMins->AsInteger() == 0 && F->BreakMins->AsInteger() == 0)
      F->BreakOverride->SetAsBoolean(false);
  });
  t->GotoRow(posted.Row);
}

// --- Server: loads and the send of the time records ---

namespace {
// Nothing can be sent without a server.
class ENoConnection : public Exception {
public:
  // SendFailureKind maps this to not sent, since no request left.
  ENoConnection() : Exception(QStringLiteral("No application server connection")) {}
};

void CheckConnection(const TEmsProvider *provider)
{
  // A null provider is refused before any request is built or sent.
  if (!provider)
    throw ENoConnection();
}

QString UsDate(TDateTime value)
{
  // The server parameters take the date as month, day and year, with a four-digit year.
  return value.ToQDate().toString(QStringLiteral("MM/dd/yyyy"));
}
} // namespace

// Every load closes the table first, so a failed request leaves it closed rather than showing an
// older answer.
void TdmTimeClockClient::Load(TEmsFireDacClient *client, TMemTable *table, const QString &resource,
                              const QList<QPair<QString, QString>> &params)
{
  table->Close();
  // The parameters of the client's previous request are cleared before this request's are added.
  client->ClearParameters();
  client->SetResource(resource);
  for (const auto &[name, value] : params)
    client->AddParameter(name, value);
  CheckConnection(FProvider);
  client->GetData();
}

void TdmTimeClockClient::LoadTimeClock(qint32 departmentId, TDateTime fromDate, TDateTime toDate)
{
  // The department is remembered for ReadBack, which answers Unreadable while it is 0.
  FDepartmentID = departmentId;
  Load(EMSFDClientTimeClock, FDMTTimeClock, QStringLiteral("TimeClock/GetTimeClock"),
       {{QStringLiteral("DEPARTMENT_ID"), QString::number(departmentId)},
        {QStringLiteral("START_DATE"), UsDate(fromDate)},
        {QStringLiteral("END_DATE"), UsDate(toDate)},
        {QStringLiteral("Database"), Global::Database}});
}

void TdmTimeClockClient::LoadEmployees(qint32 departmentId)
{
  Load(EMSFDClientEmployee, FDMTEmployee, QStringLiteral("TimeClock/GetEmployees"),
       {{QStringLiteral("DEPARTMENT_ID"), QString::number(departmentId)},
        {QStringLiteral("Database"), Global::Database}});
}

void TdmTimeClockClient::LoadCostCenters(qint32 departmentId)
{
  Load(EMSFDClientCostCenters, FDMTCostCenters, QStringLiteral("TimeClock/GetCostCenters"),
       {{QStringLiteral("DEPARTMENT_ID"), QString::number(departmentId)},
        {QStringLiteral("Database"), Global::Database}});
}

void TdmTimeClockClient::LoadShifts()
{
  Load(EMSFDClientShifts, FDMTShifts, QStringLiteral("TimeClock/GetShifts"),
       {{QStringLiteral("Database"), Global::Database}});
}

void TdmTimeClockClient::LoadPayGroups()
{
  Load(EMSFDClientPayGroups, FDMTPayGroups, QStringLiteral("TimeClock/GetPayGroups"),
       {{QStringLiteral("Database"), Global::Database}});
}

void TdmTimeClockClient::LoadAbsenteeCodes()
{
  Load(EMSFDClientAbsenteeCodes, FDMTAbsenteeCodes, QStringLiteral("TimeClock/GetAbsenteeCodes"),
       {{QStringLiteral("Database"), Global::Database}});
}

void TdmTimeClockClient::LoadPayPeriods(qint32 taxYear, qint32 payGroupId)
{
  Load(EMSFDClientPayPeriods, FDMTPayPeriods, QStringLiteral("TimeClock/GetPayPeriods"),
       {{QStringLiteral("Database"), Global::Database},
        {QStringLiteral("TaxYear"), QString::number(taxYear)},
        {QStringLiteral("PayGroupID"), QString::number(payGroupId)}});
}

void TdmTimeClockClient::SendTimeClockChanges()
{
  // A host-supplied sender replaces the built-in post when one is set.
  if (FSendChanges)
    FSendChanges(FDMTTimeClock);
  else
    PostTimeClockChanges();
  // The pending changes are committed only when the send returned; a throw leaves them pending for
  // the caller to revert or settle.
  FDMTTimeClock->CommitUpdates();
}

void TdmTimeClockClient::PostTimeClockChanges()
{
  // The database goes into the resource's query string, and the client's load parameters are
  // cleared.
  EMSFDClientTimeClock->SetResource(QStringLiteral("TimeClock/PostTimeClock?Database=") + Global::Database);
  EMSFDClientTimeClock->ClearParameters();
  CheckConnection(FProvider);
  EMSFDClientTimeClock->PostUpdates(*FDMTTimeClock);
}

// --- The one send of a post, and its settling ---

namespace {
// What a failed send tells of the server: a gateway's 502/503/504 or a request without an answer
// may have been stored; any other answer of the server is its refusal.
TdmTimeClockClient::TPostOutcome::TFailure SendFailureKind(const std::exception &e)
{
  using TFailure = TdmTimeClockClient::TPostOutcome::TFailure;
  // Example: a send refused with status 500 counts as Unknown and is settled by a read-back, while
  // a 404 counts as Refused. A network error is Unknown, a missing connection is NotSent, and any
  // other exception is Refused.
  if (const auto *send = dynamic_cast<const ESendFailed *>(&e)) {
    switch (send->Kind()) {
    case TSendFailure::NotSent:
      return TFailure::NotSent;
    case TSendFailure::Unknown:
      return TFailure::Unknown;
    case TSendFailure::Refused:
      // A 500 may be a gateway's as well as the server's own: what the server holds decides.
      return send->Status() >= 500 ? TFailure::Unknown : TFailure::Refused;
    }
  }
  if (const auto *http = dynamic_cast<const EEmsHttpError *>(&e))
    return http->Code() == 502 || http->Code() == 503 || http->Code() == 504 ? TFailure::Unknown
                                                                             : TFailure::Refused;
  if (dynamic_cast<const ENetworkError *>(&e))
    return TFailure::Unknown;
  if (dynamic_cast<const ENoConnection *>(&e))
    return TFailure::NotSent;
  return TFailure::Refused;
}

// The stored columns a read-back compares: what a post of a time record changes.
const char *const SettledFields[] = {"EMP_ID",          "Status",       "StartTime",        "EndTime",
                                     "TIME_CLOCK_DATE", "REG_HRS",      "OT_HRS",           "DT_HRS",
                                     "ABSENTEE_HRS",    "BreakMins",    "ABSENTEE_CODE_ID", "TimeRecApproved",
                                     "BreakMinsOR",     "BreakOverride"};

// Values equal as stored count as the same. A floating-point pair counts as the same within 1e-6,
// so 7.5 and 7.4999999 match. Otherwise the text and integer readings must both agree.
bool SameStored(const TFDValue &a, const TFDValue &b)
{
  if (FieldValuesEqual(a, b))
    return true;
  // Hours come back from the server's decimal columns.
  if (std::holds_alternative<double>(a) || std::holds_alternative<double>(b))
    return std::abs(ValueAsFloat(a) - ValueAsFloat(b)) < 1e-6;
  // A missing value reads as 0, false or empty.
  return ValueAsString(a) == ValueAsString(b) && ValueAsLargeInt(a) == ValueAsLargeInt(b);
}
} // namespace

// Collects the posted row's key, date, deletion flag and settled values from the view. A row the
// view no longer shows gives an empty record, which ReadBack treats as unreadable.
TdmTimeClockClient::TSentRecord TdmTimeClockClient::SentRecord(TRowId row)
{
  TSentRecord sent;
  TMemTable *t = FDMTTimeClock;
  const int viewRow = t->ViewRowOf(row);
  if (viewRow < 0)
    return sent;
  const auto value = [&](const char *name) {
    return t->ViewValue(viewRow, t->FieldByName(QLatin1String(name)));
  };
  sent.TimeClockId = ValueAsLargeInt(value("TIME_CLOCK_ID"));
  sent.Date = ValueAsDateTime(value("TIME_CLOCK_DATE"));
  sent.Deletion = ValueAsString(value("Status")) == TimeRecStatus::Deleted;
  for (const char *name : SettledFields)
    sent.Values.emplace_back(QLatin1String(name), value(name));
  return sent;
}

// Loads the sent record's day into the read-back table. With an existing key it compares only the
// row with that key. With a new record's negative key it compares every row of the day on all
// fourteen settled fields, and any full match holds the post.
TdmTimeClockClient::TReadBack TdmTimeClockClient::ReadBack(const TSentRecord &sent)
{
  if (sent.Values.empty() || FDepartmentID == 0)
    return TReadBack::Unreadable;
  try {
    Load(EMSFDClientReadBack, FDMTReadBack, QStringLiteral("TimeClock/GetTimeClock"),
         {{QStringLiteral("DEPARTMENT_ID"), QString::number(FDepartmentID)},
          {QStringLiteral("START_DATE"), UsDate(sent.Date)},
          {QStringLiteral("END_DATE"), UsDate(sent.Date)},
          {QStringLiteral("Database"), Global::Database}});
  } catch (const std::exception &e) {
    qCWarning(lcTimeClock) << "The day of a post without an answer could not be read back:"
                           << ExceptionMessage(e);
    return TReadBack::Unreadable;
  }
  TMemTable *t = FDMTReadBack;
  TField *id = t->FieldByName(QStringLiteral("TIME_CLOCK_ID"));
  for (int row = 0; row < t->RecordCount(); ++row) {
    const bool sameId = ValueAsLargeInt(t->ViewValue(row, id)) == sent.TimeClockId;
    if (sent.TimeClockId > 0 && !sameId)
      continue;
    // For a deletion, the first row that passes the key test means the server still holds the
    // record.
    if (sent.Deletion)
      return TReadBack::Lacks; // the record the deletion removes is still there
    bool same = true;
    for (const auto &[name, value] : sent.Values)
      same = same && SameStored(t->ViewValue(row, t->FieldByName(name)), value);
    if (same)
      return TReadBack::Holds;
  }
  // A deletion is held when no row is left; a change is lacking when no row matched.
  return sent.Deletion ? TReadBack::Holds : TReadBack::Lacks;
}

// Sends the posted day once. On failure it decides from the kind of failure, and for an unanswered
// send from a read-back, whether the server holds the change. The outcome is recorded before
// anyone is told.
void TdmTimeClockClient::SendPostedDay(TRowId postedRow, const TSentRecord &sent)
{
  TMemTable *t = FDMTTimeClock;
  TPostOutcome outcome;
  try {
    // The read-back that settles a send without an answer gets the last part of the action's time.
    std::optional<TActionDeadline> sendDeadline;
    if (const std::optional<qint64> left = TActionDeadline::RemainingMs())
      sendDeadline.emplace(int(*left - std::min<qint64>(*left / 3, 3000)));
    SendTimeClockChanges();
    return;
  } catch (const std::exception &e) {
    outcome.Text = ExceptionMessage(e);
    outcome.Failure = SendFailureKind(e);
  }
  outcome.Result = TPostOutcome::TResult::NotRecorded;
  if (outcome.Failure == TPostOutcome::TFailure::Unknown) {
    // The server may hold it: what it holds decides, before anyone is told.
    switch (ReadBack(sent)) {
    // The server holds it, so the pending changes are committed and no failure is reported.
    case TReadBack::Holds:
      qCWarning(lcTimeClock) << "A post without an answer was found stored:" << outcome.Text;
      t->CommitUpdates();
      return;
    case TReadBack::Lacks:
      break;
    case TReadBack::Unreadable:
      // Unreadable: the row and what was sent are kept, so the next RunPost on this record first
      // asks the server before sending again.
      outcome.Result = TPostOutcome::TResult::Unknown;
      FUnsettledRow = postedRow;
      FUnsettled = std::make_unique<TSentRecord>(sent);
      break;
    }
  }
  // The day stays as the server holds it; the record keeps its change on screen, unsent.
  t->RevertRows([postedRow](TRowId row) { return row != postedRow; });
  t->GotoRow(postedRow);
  RecordPostFailure(outcome);
}

// Builds the text the user sees for an outcome. A recorded outcome and a refusal by the checks
// give empty text, because RejectPost already showed its dialog.
QString TdmTimeClockClient::TPostOutcome::Message() const
{
  switch (Result) {
  case TResult::Recorded:
    return QString();
  case TResult::NotRecorded:
    if (Failure == TFailure::Checks)
      return QString();
    if (Failure == TFailure::Unknown)
      return QStringLiteral("Not recorded: the server does not hold it (") + Text + QStringLiteral(").");
    return Text;
  case TResult::Unknown:
    return QStringLiteral("Not known whether it was recorded: no answer came, and the server could not be "
                          "asked (") +
           Text + QStringLiteral("). Refresh the list and check the record before clocking again.");
  }
  return Text;
}

int TdmTimeClockClient::ActionLimitMs() const
{
  // The provider's request timeout, or the default one without a provider, bounds a whole action.
  return FProvider ? FProvider->Timeout() : TEmsProvider::DefaultTimeoutMs;
}

// Runs one change that posts the time table. It gives up earlier unsent changes of other records,
// settles a record whose last send got no answer, and turns exceptions into an outcome. A post
// that ran keeps the outcome that AfterPost and SendPostedDay recorded.
TdmTimeClockClient::TPostOutcome TdmTimeClockClient::RunPost(const std::function<void()> &change)
{
  TMemTable *t = FDMTTimeClock;
  // The whole action, the read-back that settles its send included, ends within one request limit.
  TActionDeadline deadline(ActionLimitMs());
  FPostRan = false;
  FLastOutcome = {};
  FLastPostError.clear();
  // What an earlier failed post of another record left is given up before this record's hours
  // are computed over its day.
  if (t->Active() && !t->Editing() && t->UpdatesPending()) {
    const TRowId current = t->CurrentRowId();
    t->RevertRows([current](TRowId row) { return row != current; });
  }
  // A record whose last send got no answer is sent again only once the server is known not to hold it.
  if (FUnsettled && t->Active() && t->CurrentRowId() == FUnsettledRow) {
    switch (ReadBack(*FUnsettled)) {
    case TReadBack::Holds:
      FUnsettled.reset();
      FUnsettledRow = -1;
      // The server holds it: the screen's copy goes, the reload shows the stored record.
      DropRecordChange();
      return FLastOutcome = {};
    case TReadBack::Lacks:
      break;
    case TReadBack::Unreadable: {
      TPostOutcome outcome{TPostOutcome::TResult::Unknown, TPostOutcome::TFailure::Unknown,
                           QStringLiteral("the server does not answer")};
      RecordPostFailure(outcome);
      return outcome;
    }
    }
  }
  FUnsettled.reset();
  FUnsettledRow = -1;
  try {
    change();
  } catch (const EAbort &) {
    // An abort after the post ran falls through to the outcome the post recorded.
    if (!FPostRan)
      return FLastOutcome = {TPostOutcome::TResult::NotRecorded, TPostOutcome::TFailure::Checks,
                             EAbort().Message()};
  } catch (const std::exception &e) {
    if (!FPostRan) {
      // Failures before any post, such as an unknown employee or an end before the start, are not
      // sent and are reported.
      TPostOutcome outcome{TPostOutcome::TResult::NotRecorded, TPostOutcome::TFailure::NotSent,
                           ExceptionMessage(e)};
      RecordPostFailure(outcome);
      return outcome;
    }
    // The post's own outcome stands; what failed after it is the caller's to see on reload.
    qCWarning(lcTimeClock) << "After a post:" << ExceptionMessage(e);
  }
  return FLastOutcome;
}

// Counts the posted row's day as the caller's filter shows it. A row the filter now hides counts
// as one, plus the shown rows of its day. Example: a hidden posted row with 2 shown rows of its
// day gives 3.
int TdmTimeClockClient::PostedRowDayCount(TRowId postedRow)
{
  if (FDMTTimeClock->GotoRow(postedRow))
    return F->RecCount->AsInteger();
  // The filter no longer shows the posted row: it still counts, with the rows of its day it shows.
  int count = 1;
  const int rows = FDMTTimeClock->RecordCount();
  for (int row = 0; row < rows; ++row) {
    if (FieldValuesEqual(FDMTTimeClock->ViewValue(row, F->EMP_ID), F->Posted.EmpId) &&
        FieldValuesEqual(FDMTTimeClock->ViewValue(row, F->EmpName), F->Posted.EmpName) &&
        FieldValuesEqual(FDMTTimeClock->ViewValue(row, F->TIME_CLOCK_DATE), F->Posted.Date))
      ++count;
  }
  return count;
}

// Spreads one employee's day over its completed records in their order. The break comes off the
// last record first, and regular hours fill up to the overtime limit, with the rest as overtime.
// Each record is posted with the day flags set, so no post starts day work or a send of its own.
void TdmTimeClockClient::RedistributeDay()
{
  const TdmTimeClockClient::TTimeClockFields::TPostedRow posted = F->Posted;
  TMemTable *t = FDMTTimeClock;
  const QString savedFilter = t->Filter();
  FDayRecalcInProgress = true;
  FRedistributing = true;
  try {
    const TFilterTerm empId(QStringLiteral("EMP_ID"), TFilterOp::Equal, posted.EmpId);
    const TFilterTerm empName(QStringLiteral("EmpName"), TFilterOp::Equal, posted.EmpName);
    const TFilterTerm date(QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, posted.Date);

    // The day's absentee code comes from its first record with a code. The approval is the posted
    // record's: approving one record must not be withdrawn by the record of an absence.
    t->SetFilter(
        {empId, empName, date, {QStringLiteral("ABSENTEE_CODE_ID"), TFilterOp::NotEqual, qint64(0)}});
    qint32 code = 0;
    const bool approved = posted.Approved;
    if (!t->IsEmpty()) {
      t->First();
      code = F->ABSENTEE_CODE_ID->AsInteger();
    }

    t->SetFilter({empId, empName, {QStringLiteral("Status"), TFilterOp::Equal, TimeRecStatus::Out}, date});
    t->First();
    // The aggregates and the employee's limits are read from the first completed record.
    const double rawHours = F->TotalRawHrs->AsFloat();
    const double olot = F->OLOT->AsFloat();
    const double hoursPerDay = F->HOURS_PER_DAY->AsFloat();

    std::vector<TRowId> rows;
    std::vector<double> hours;
    for (int row = 0; row < t->RecordCount(); ++row) {
      rows.push_back(t->ViewRowId(row));
      hours.push_back(ValueAsFloat(t->ViewValue(row, F->RawHrs)));
    }

    // The day's breaks are taken once, by the last record, as from one record of the day's hours.
    // Minutes an earlier record got while it stood alone do not count. An override with minutes on
    // the last record stands for the day, and so does one of no minutes that the user set: ticked
    // in this post, or kept with the break it waives. The zero override an earlier run left on a
    // record (no break of its own) is not a waiver, also once that record has become the last.
    if (!rows.empty() && !t->GotoRow(rows.back()))
      throw Exception(QStringLiteral("A record of the day left the selection during the recalculation"));
    const bool lastPosted = t->CurrentRowId() == posted.Row;
    // The override counts for the day when it carries minutes, when the record has break minutes
    // of its own, or when it is a waiver ticked in this post on the posted record.
    const bool breakOverride = F->BreakOverride->AsBoolean() &&
                               (F->CalcBreakMins->AsInteger() != 0 || F->BreakMins->AsInteger() != 0 ||
                                (lastPosted && posted.WaivesBreak));
    const int dayBreakMins =
        breakOverride ? F->CalcBreakMins->AsInteger() : CalcBreakMinutes(QuarterHours(rawHours));
    const double worked = rawHours - dayBreakMins / 60.0;
    // Regular hours for the day are capped at OLOT when the day goes over it. With OLOT 0 every
    // worked hour is regular.
    double remaining = olot != 0 && HoursGreater(worked, olot) ? olot : worked;
    // A day worked to at least HOURS_PER_DAY needs no absentee code.
    if (HoursAtLeast(worked, hoursPerDay))
      code = 0;
    // The break comes off the last record; what does not fit there comes off the records before
    // it, latest first, so that no break is ever paid as work.
    double breakLeft = dayBreakMins / 60.0;
    // Walks from the last record back to the first. Example: raw hours 4.0 and 5.0 with a
    // 30-minute day break leave 4.0 and 4.5.
    for (size_t i = hours.size(); i-- > 0 && HoursGreater(breakLeft, 0);) {
      const double taken = std::min(breakLeft, std::max(hours[i], 0.0));
      hours[i] -= taken;
      breakLeft -= taken;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      // Continuing the example with OLOT 8: worked is 8.5 and remaining is 8. The first record
      // takes 4.0 regular hours; the last takes the remaining 4.0 as regular and 0.5 as overtime,
      // each before QuarterHours.
      if (!t->GotoRow(rows[i]))
        throw Exception(QStringLiteral("A record of the day left the selection during the recalculation"));
      const bool last = i + 1 == rows.size();
      double reg = 0, ot = 0;
      t->Edit();
      // Records before the last get a zero override and no break of their own, which
      // RecomputeDayAfterDeletion and the waiver test use to tell them from a user's waiver.
      if (!last) {
        F->CalcBreakMins->SetAsInteger(0);
        F->BreakMinsOR->SetAsInteger(0);
        F->BreakOverride->SetAsBoolean(true);
        F->CalcBreakMins->SetAsInteger(0);
        // The day's break is the last record's; this one's own is none, which tells its zero
        // override from a waiver.
        F->BreakMins->SetAsInteger(0);
        F->ABSENTEE_HRS->SetAsFloat(0);
        F->OT_HRS->SetAsFloat(0);
        F->DT_HRS->SetAsFloat(0);
      } else if (!breakOverride) {
        F->BreakOverride->SetAsBoolean(false);
        if (F->BreakMinsOR->AsInteger() != 0)
          F->BreakMinsOR->SetAsInteger(0);
        F->BreakMins->SetAsInteger(dayBreakMins);
        F->CalcBreakMins->SetAsInteger(dayBreakMins);
      }
      const double h = std::max(hours[i], 0.0);
      if (HoursGreater(remaining, 0)) {
        if (HoursGreater(h, remaining)) {
          reg = remaining;
          ot = h - remaining;
          remaining = 0;
        } else {
          reg = h;
          remaining -= h;
        }
      } else {
        ot = h;
        remaining = 0;
      }
      F->REG_HRS->SetAsFloat(std::max(QuarterHours(reg), 0.0));
      F->OT_HRS->SetAsFloat(std::max(QuarterHours(ot), 0.0));
      F->DT_HRS->SetAsFloat(0);
      // Absentee hours go only on the last record, computed from the whole day's worked hours.
      if (last) {
        F->ABSENTEE_HRS->SetAsFloat(HoursLess(worked, hoursPerDay) && RegularWorkDay() ? hoursPerDay - worked
                                                                                       : 0.0);
        if (F->ABSENTEE_HRS->AsFloat() == 0)
          F->ABSENTEE_CODE_ID->SetAsInteger(0);
      }
      // Every completed record gets the day's code and the posted record's approval.
      if (F->ABSENTEE_CODE_ID->AsInteger() != code)
        F->ABSENTEE_CODE_ID->SetAsInteger(code);
      if (F->TimeRecApproved->AsBoolean() != approved)
        F->TimeRecApproved->SetAsBoolean(approved);
      // With both flags set, this post's AfterPost returns at once and sends nothing.
      t->Post();
    }
  } catch (...) {
    // Never post a half-done record; put the caller's rows back in view.
    if (t->Editing())
      t->Cancel();
    // The redistributing flag is cleared before the filter changes back, and the recalculation
    // flag last.
    FRedistributing = false;
    try {
      t->SetFilter(savedFilter);
    } catch (...) {
      // The failure that brought us here is the one the caller shows.
      qCWarning(lcTimeClock) << "The list's filter was not restored after a failed recalculation:"
                             << CurrentFailure();
    }
    FDayRecalcInProgress = false;
    throw;
  }
  FRedistributing = false;
  // Same order on success: the redistribution ends, the caller's filter returns, and then the day
  // recalculation flag clears.
  t->SetFilter(savedFilter);
  FDayRecalcInProgress = false;
}

// --- The record editor's checks ---

TdmTimeClockClient::TEntryCheck TdmTimeClockClient::CheckEntry(const TEntry &entry) const
{
  // Both times are rounded down to the minute. Next Day adds one day to the end. Example: date D,
  // start 22:00 and end 06:00 with Next Day give an end of D+1 06:00, which passes. Without Next
  // Day the end is D 06:00, before the start, and the check fails.
  const TDateTime start =
      Global::RoundDownToMultiple(entry.Date.AddMs(entry.StartMs), TDateTime::MsPerMinute);
  const TDateTime end = Global::RoundDownToMultiple(
      entry.Date.AddDays(entry.NextDay ? 1 : 0).AddMs(entry.EndMs), TDateTime::MsPerMinute);
  // The checks run in this order, and the first failure is the answer.
  if (entry.NewRecord && !entry.EmployeeChosen)
    return TEntryCheck::EmployeeRequired;
  // With Next Day the end lies a day later: never before the start, and never the unset end.
  if (start > end && end != entry.Date)
    return TEntryCheck::StartAfterEnd;
  // An approved record must have an end other than the bare date.
  if (entry.Approved && end == entry.Date)
    return TEntryCheck::EndRequired;
  // The absentee hours come from the current record of the table, not from the entry.
  if (F->ABSENTEE_HRS->AsFloat() != 0 && !entry.AbsenteeCodeChosen)
    return TEntryCheck::AbsenteeCodeRequired;
  return TEntryCheck::Passed;
}
