#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "codec/DateTime.h"
#include "framework/data/MemTable.h"

// A time record's Status: clocked in, clocked out, no times yet (start and end still on the date),
// and the delete request the server carries out.
namespace TimeRecStatus {
inline const QString In = QStringLiteral("I");
inline const QString Out = QStringLiteral("O");
inline const QString NoTimes = QStringLiteral("N");
inline const QString Deleted = QStringLiteral("D");
} // namespace TimeRecStatus

class TBackendAuth;
class TEmsFireDacClient;
class TEmsProvider;

// The time clock's tables and rules: the time records of the shown day, the department's employees
// with their hour rules, the lookups, their loads from the application server and the post of the
// changed time records with the redistribution of an employee's day.
class TdmTimeClockClient : public QObject {
  Q_OBJECT

public:
  // The server clients use the security data module's provider and login; without them every load
  // and send fails with a message.
  explicit TdmTimeClockClient(TEmsProvider *provider = nullptr, TBackendAuth *auth = nullptr,
                              QObject *parent = nullptr);
  ~TdmTimeClockClient() override;

  // --- Memory tables ---
  TMemTable *const FDMTTimeClock;
  TMemTable *const FDMTEmployee;
  TMemTable *const FDMTCostCenters;
  TMemTable *const FDMTShifts;
  TMemTable *const FDMTPayGroups;
  TMemTable *const FDMTPayPeriods;
  TMemTable *const FDMTAbsenteeCodes;
  TMemTable *const FDMTReporting;

  // --- Server clients, one per table ---
  TEmsFireDacClient *const EMSFDClientTimeClock;
  TEmsFireDacClient *const EMSFDClientEmployee;
  TEmsFireDacClient *const EMSFDClientCostCenters;
  TEmsFireDacClient *const EMSFDClientShifts;
  TEmsFireDacClient *const EMSFDClientPayGroups;
  TEmsFireDacClient *const EMSFDClientPayPeriods;
  TEmsFireDacClient *const EMSFDClientAbsenteeCodes;
  TEmsFireDacClient *const EMDFDClientReporting;

  // --- Loads (the table is closed first and stays closed when the load fails) ---
  // The department's time records from fromDate to toDate.
  void LoadTimeClock(qint32 departmentId, TDateTime fromDate, TDateTime toDate);
  void LoadEmployees(qint32 departmentId);
  void LoadCostCenters(qint32 departmentId);
  void LoadShifts();
  void LoadPayGroups();
  void LoadAbsenteeCodes();
  void LoadPayPeriods(qint32 taxYear, qint32 payGroupId);

  // --- State ---
  // The date the punch list shows.
  TDateTime TimeClockDate() const { return FTimeClockDate; }
  void SetTimeClockDate(TDateTime value) { FTimeClockDate = value; }
  // True while the record editor is open: only then the checks before a post run.
  bool EdittingTimeRec() const { return FEdittingTimeRec; }
  void SetEdittingTimeRec(bool value) { FEdittingTimeRec = value; }
  // True while the day of an employee is being redistributed.
  bool DayRecalcInProgress() const { return FDayRecalcInProgress; }
  void SetDayRecalcInProgress(bool value) { FDayRecalcInProgress = value; }

  // The logged-in user whom every post stamps on the record; the main form sets them after login.
  QString Username() const { return FUsername; }
  void SetUsername(const QString &value) { FUsername = value; }
  qint32 UserLoginID() const { return FUserLoginID; }
  void SetUserLoginID(qint32 value) { FUserLoginID = value; }

  // What the user is told of the last post (TPostOutcome::Message); empty when it got through.
  QString LastPostError() const { return FLastPostError; }

  // --- Hour rules, on the current time record ---
  bool RegularWorkDay();
  int CalcBreakMinutes(double RawHrs);
  double GetTotalHrsWorkedForDay();
  void ResetTimeRecValues();
  void CalcTimeRecValues(bool ReCalcBreakMins);
  // Gives the current time record the employee with that EMP_ID (the current employee row when there
  // is none): number, name, break rules, daily overtime limits and hours per day. The work days,
  // shift type and weekly limits are not copied.
  void AssignEmployee(qint32 empId);

  // --- Clocking ---
  // The clock time of a punch on `date`: that date plus now's time of day, truncated to the minute.
  static TDateTime ClockTime(TDateTime date, TDateTime now);
  // What a badge scan does for the scanned employee on a date.
  enum class TScanAction { ClockInOut, NewRecord, AskBackIn };
  // Filters the time table to the employee's records of the date (by EMP_ID and name, so that a
  // namesake's day is never touched) and makes the record to clock current: the first clocked in,
  // else the first without times, else the first not completed. With only completed records the
  // employee is asked back in; without any a new record is started. The caller restores its filter.
  TScanAction LocateScannedRecord(qint32 empId, const QString &empName, TDateTime date);
  // Filters the time table to the employee's records of the date and makes current the first one
  // clocked in with a start; false when there is none. The caller restores its filter.
  bool LocateOpenRecord(qint32 empId, const QString &empName, TDateTime date);
  // The EMP_TIME_ID of the employee's first completed record of the date, whatever the filter
  // shows; -1 when the day has a record clocked in or no completed record.
  qint32 CompletedEmpTimeID(qint32 empId, TDateTime date);
  // Runs `work` with the time table showing only the employee's records of `date`, so that the
  // hour rules and the redistribution of the posts it makes count the employee's whole day, whatever
  // the caller's filter lists. Afterwards a change left unposted is cancelled, the caller's filter is
  // put back and the record `timeClockId` made current again when it is listed. While a record is
  // being edited or inserted the filter cannot change and `work` runs as things stand.
  void OnEmployeeDay(qint32 empId, TDateTime date, qint64 timeClockId, const std::function<void()> &work);
  // The same for the current time record's employee and day; the record is made current again.
  void OnCurrentRecordDay(const std::function<void()> &work);
  // Clocks the current time record out at `at` when it is clocked in, else in. The record is put in
  // edit and left unposted; while the record editor is open nothing is toggled. A clock-out on the
  // day after the record began, no more than NightShiftHours after its start, ends it with Next Day
  // (also when `at` is the time of day on an earlier shown date: the moment is then now). A clock-out
  // before the start, or later, throws with the editor's end-before-start text; nothing is changed.
  void ClockCurrentRecord(TDateTime at);
  // The longest shift a clock-out on the next day ends; an older open record needs an administrator.
  static constexpr int NightShiftHours = 16;
  // Whether a clock-out at `at` ends, with Next Day, a record begun at `start` the day before.
  static bool IsNightShiftEnd(TDateTime start, TDateTime at);
  // The editor's text for an end before the start.
  static inline const QString EndBeforeStartText =
      QStringLiteral("** Start Time Cannot Be > End Time! *** - Update Rejected!");

  // The clock-time bridge: a change of CalcStartTime or CalcEndTime of the current record puts that
  // time of day on the record's date into StartTime or EndTime. Other fields are left alone. It is the
  // change handler of both clock times, so it runs whichever screen (or none) made the change.
  void ApplyClockTime(TField *field);

  // --- Record actions: one call each, whose outcome says what the server holds ---
  // A post sends the record's change with its day's redistribution as one change log, which the
  // server stores whole or not at all. A post that fails leaves the server's day as it was: the other
  // records of the day are put back, and the record keeps its change, unsent, for a save again;
  // the next post of another record gives that change up. A send whose answer never came is settled
  // by reading the day back before anyone is told.
  struct TPostOutcome {
    enum class TResult { Recorded, NotRecorded, Unknown };
    // Why a post was not recorded: the checks refused it (their message was shown), it never reached
    // the server, the server refused it, or it went and no answer came (Unknown).
    enum class TFailure { None, Checks, NotSent, Refused, Unknown };
    TResult Result = TResult::Recorded;
    TFailure Failure = TFailure::None;
    QString Text; // the failure's own text (the server's for a refusal)
    bool Recorded() const { return Result == TResult::Recorded; }
    // Not recorded because of the send (not sent, refused or unknown), not because of the checks.
    bool SendFailed() const
    {
      return !Recorded() && Failure != TFailure::Checks && Failure != TFailure::None;
    }
    // What the user is told; empty when recorded or when the checks showed their own message.
    QString Message() const;
  };

  struct TClockIn {
    qint32 EmpID = 0;
    qint32 EmpTimeID = 0; // the completed record a back-in follows; 0 for the day's first record
    TDateTime Date;
    TDateTime At; // the clock time
    double Latitude = 0;
    double Longitude = 0;
    qint32 UserLoginID = 0;
  };
  // Starts a record clocked in at `At` for an employee of the department; not sent when the employee
  // is not in the employee table.
  TPostOutcome InsertClockIn(const TClockIn &in);
  // A scan's or a tap's clock in or out of the current record at `at`, stamped with the user; with
  // the record editor open, the save of the record as the editor left it.
  TPostOutcome ClockRecord(TDateTime at, qint32 userLoginId);
  // Posts the record being edited or inserted (the grid's post).
  TPostOutcome PostRecord();
  // Marks the current record deleted and posts it. A refused deletion leaves the row as it was,
  // with the changes of an edit in progress.
  TPostOutcome DeleteCurrentRecord(qint32 userLoginId);
  // Approves or withdraws the approval of the current record.
  TPostOutcome ApproveCurrentRecord(bool approve);
  // Approves (or withdraws approval of) the listed completed records whose approval differs,
  // stamping `username`. Stops at the first record the server did not take; the records before it
  // stay approved. Records no longer in the table are skipped.
  TPostOutcome ApproveRecords(const QList<qint64> &timeClockIds, bool approve, const QString &username);
  // Recalculates and posts the listed clocked-in and completed records (records without times keep
  // their absentee code and hours). Stops at the first failure.
  TPostOutcome RecalcRecords(const std::vector<qint64> &timeClockIds);
  // What the user gave up: the pending edit of the current record and its change left unsent.
  void DropRecordChange();
  // The outcome of the last post.
  const TPostOutcome &LastOutcome() const { return FLastOutcome; }
  // Whether `text` is what the last post's failed send told the user.
  bool IsSendFailureText(const QString &text) const
  {
    return FLastOutcome.SendFailed() && !text.isEmpty() && FLastOutcome.Message() == text;
  }
  // The time a whole action (a scan, a save: its lookups, post and reloads) may take: the request limit.
  int ActionLimitMs() const;

  // --- The record editor's checks, on what it is about to save ---
  struct TEntry {
    bool NewRecord = false;
    bool EmployeeChosen = false;
    TDateTime Date;     // the record's date
    qint64 StartMs = 0; // the times of day as typed
    qint64 EndMs = 0;
    bool NextDay = false;
    bool Approved = false;
    bool AbsenteeCodeChosen = false;
  };
  enum class TEntryCheck { Passed, EmployeeRequired, StartAfterEnd, EndRequired, AbsenteeCodeRequired };
  // The first check the entry fails, in the editor's order; the absentee code is required while the
  // current record has absentee hours.
  TEntryCheck CheckEntry(const TEntry &entry) const;

  // Sends the change log of the time table to the server; throws on any failure. The default sends
  // through the time-clock server client; tests put a fake server in its place.
  using TSendChanges = std::function<void(TMemTable *table)>;
  void SetSendChanges(TSendChanges send) { FSendChanges = std::move(send); }

signals:
  // A post's send or day redistribution failed; the text says why.
  void PostFailed(const QString &message);

private:
  struct TTimeClockFields;

  void DataModuleCreate();
  void CreateTimeClockFields();
  void CreateLookupTables();

  void FDMTTimeClockCalcFields(TMemTable *DataSet);
  void FDMTTimeClockNewRecord(TMemTable *DataSet);
  void FDMTTimeClockAfterInsert(TMemTable *DataSet);
  void FDMTTimeClockAfterEdit(TMemTable *DataSet);
  void FDMTTimeClockBeforePost(TMemTable *DataSet);
  void FDMTTimeClockAfterPost(TMemTable *DataSet, TRowId PostedRow);
  void FDMTTimeClockStartTimeChange(TField *Sender);
  void FDMTTimeClockREG_HRSChange(TField *Sender);
  void FDMTTimeClockBreakMinsORChange(TField *Sender);
  void FDMTPayPeriodsCalcFields(TMemTable *DataSet);

  // Parts of the post.
  void TakeStoredHoursSnapshot();
  TDateTime ClockOutMoment(TDateTime at) const;
  // The current record's end as a moment: a day later than its time of day when it ends on the next day.
  TDateTime CurrentRecordEnd() const;
  void RejectPost(const QString &message);
  void Load(TEmsFireDacClient *client, TMemTable *table, const QString &resource,
            const QList<QPair<QString, QString>> &params);
  // Sends the change log and commits it; throws on a failure.
  void SendTimeClockChanges();
  void PostTimeClockChanges();
  int PostedRowDayCount(TRowId postedRow);
  // Sends the posted record (computing its hours again first when asked) and redistributes its day,
  // over the rows the filter shows; the posted record is current again afterwards.
  void WorkOnPostedDay(bool recompute);
  void RedistributeDay();
  // Recalculates and posts the current row as part of the day being worked on.
  void RecalcCurrentInDay(const std::function<void()> &beforeCalc = {});
  // After a deletion: the day of the records that remain, redistributed, or its one record computed
  // alone.
  void RecomputeDayAfterDeletion();
  // The one send of a post: the record's change and its day's redistribution.
  struct TSentRecord;
  void SendPostedDay(TRowId postedRow, const TSentRecord &sent);
  TSentRecord SentRecord(TRowId row);
  enum class TReadBack { Holds, Lacks, Unreadable };
  TReadBack ReadBack(const TSentRecord &sent);
  // Runs a record action: changes left unsent by an earlier post of another record go first.
  // The current record approved or not, with what else the caller sets, posted inside its day.
  TPostOutcome PostApproval(bool approve, const std::function<void()> &alsoSet);
  TPostOutcome RunPost(const std::function<void()> &change);
  void RecordPostFailure(const TPostOutcome &outcome);

  TEmsProvider *FProvider;
  std::unique_ptr<TTimeClockFields> F;
  TDateTime FTimeClockDate;
  bool FEdittingTimeRec = false;
  bool FDayRecalcInProgress = false;
  bool FRedistributing = false;
  // The hour rules computed the record being edited: its hours count what the filter showed of the day.
  bool FHoursComputed = false;
  QString FUsername;
  qint32 FUserLoginID = 0;
  QString FLastPostError;
  TPostOutcome FLastOutcome;
  bool FPostRan = false;
  // The record whose post got no answer and could not be read back: its next save asks first.
  TRowId FUnsettledRow = -1;
  std::unique_ptr<TSentRecord> FUnsettled;
  // The department of the last load of the time records: the read-back of a post asks for it.
  qint32 FDepartmentID = 0;
  // Read-back of a post whose answer never came.
  TMemTable *const FDMTReadBack;
  TEmsFireDacClient *const EMSFDClientReadBack;
  TSendChanges FSendChanges;
};

// The program's time-clock data module, created at start-up after the security data module.
extern TdmTimeClockClient *dmTimeClockClient;
