// The time clock's record rules on the data module, without a server: statuses, hours, breaks,
// overtime, absentee hours, the checks before a post and the redistribution of a day.
#include "FakeDialogService.h"
#include "TimeClockRows.h"

#include "codec/SysUtils.h"
#include "common/Global.h"
#include "timeclock/TimeClockClientdm.h"
#include "timeclock/TimeClockRules.h"

#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QDate Monday(2026, 12, 14);
const QDate Saturday(2026, 12, 19);
const QDate Sunday(2026, 12, 20);

// Builds a moment of the given date at hour:minute. The default of midnight is what the tests
// treat as an unset time: the statusRule cases read a start or end of 00:00 as not entered.
TDateTime At(QDate date, int hour = 0, int minute = 0)
{
  return TDateTime::FromQDate(date, QTime(hour, minute));
}

// Wraps a UTF-8 literal as a field value through QString, so that names and codes go into rows as
// text rather than as a pointer.
TFDValue Text(const char *text)
{
  return QString::fromUtf8(text);
}

// The employee of the reference days, 8 hours a day.
TTestRow ExampleEmployee()
{
  // Lays the example employee's identity over the shared rules row. EMP_ID 7 is the id that the
  // scan, day and namesake tests search for, and the accrual flag "T" gives the "Clocked Out"
  // description that displayFields expects.
  return MergeRows(ExampleRules(), {{"EMP_ID", qint64(7)},
                                    {"EMP_NO", qint64(107)},
                                    {"EmpName", Text("Dana Reyes")},
                                    {"ET_ACCRUAL_FLAG", Text("T")}});
}

// A stored completed record of the example employee.
TTestRow Completed(int id, QDate date, int h1, int m1, int h2, int m2, TTestRow extra = {})
{
  // Both times fall on the record's date. The callers pass an end of 0:00 for records that are
  // still clocked in, which gives a negative raw figure.
  const TDateTime start = At(date, h1, m1);
  const TDateTime end = At(date, h2, m2);
  // Raw hours come from the same rule the module uses. REG_HRS starts equal to it, so a test that
  // needs other stored hours overrides REG_HRS in `extra`.
  const double raw = TimeClockRules::HoursBetween(start, end);
  TTestRow row = MergeRows(ExampleEmployee(), {{"TIME_CLOCK_ID", qint64(id)},
                                               {"Status", Text("O")},
                                               {"TIME_CLOCK_DATE", At(date)},
                                               {"StartTime", start},
                                               {"EndTime", end},
                                               {"CalcStartTime", start},
                                               {"CalcEndTime", end},
                                               {"RawHrs", raw},
                                               {"REG_HRS", raw},
                                               {"OT_HRS", 0.0},
                                               {"DT_HRS", 0.0},
                                               {"CalcBreakMins", qint64(0)},
                                               {"BreakMins", qint64(0)},
                                               {"ABSENTEE_HRS", 0.0},
                                               {"ABSENTEE_CODE_ID", qint64(0)},
                                               {"TimeRecApproved", false},
                                               {"BreakOverride", false}});
  // `extra` is merged last so that a caller's fields win over the defaults above, for example
  // Status "N" or a different EMP_ID.
  return MergeRows(row, extra);
}

// Records the deltas the post sends and fails the sends it is told to.
struct TFakeServer {
  // Holds one delta per successful send, in order. A failed send adds nothing, so Deltas.at(0) is
  // always the first send that got through.
  QList<TFDDocument> Deltas;
  QList<int> FailingSends; // 1-based numbers of the sends that fail
  // Counts every attempt, failed ones included. Because of this, FailingSends = {1} fails the
  // first attempt and {3} fails the third attempt over the test's whole life.
  int Sends = 0;

  // Returns a closure over this fake server, which the module calls with its table on each send.
  // The fake server must stay alive as long as the module keeps the closure.
  TdmTimeClockClient::TSendChanges Sender()
  {
    return [this](TMemTable *table) {
      // The counter is raised before the check, so send numbers start at 1 as FailingSends
      // expects.
      ++Sends;
      if (FailingSends.contains(Sends))
        throw Exception(QStringLiteral("Server unreachable"));
      // Only a send that did not throw reaches this line, so a refused send leaves no trace in
      // Deltas.
      Deltas.append(table->BuildDelta());
    };
  }
  // TIME_CLOCK_ID of every row sent, in order.
  QList<qint64> SentIds() const
  {
    // Collects the ids in the order of the sends and, within each send, in the delta's row order.
    // This is why afterPostWorksOnThePostedRecord can expect {2, 1}.
    QList<qint64> ids;
    for (const TFDDocument &doc : Deltas) {
      const TFDTable &table = doc.Tables.at(0);
      size_t column = 0;
      // Finds the id column by name, because the delta's column order is the table's own. The
      // delta must contain that column.
      while (table.Columns[column].Name != QLatin1String("TIME_CLOCK_ID"))
        ++column;
      for (const TFDRow &row : table.Rows)
        ids << ValueAsLargeInt(row.HasCurrent ? row.Current[column] : row.Original[column]);
    }
    return ids;
  }
};

// Wraps one data module with the fake server as its sender, Monday as the shown day and a fixed
// user. Several tests assert on these values after a post.
struct TModule {
  TdmTimeClockClient dm;
  TFakeServer server;
  // Declared after dm so that dm is already constructed when the table pointer is taken from it.
  TMemTable *t = dm.FDMTTimeClock;

  TModule()
  {
    dm.SetSendChanges(server.Sender());
    // Monday is the module's day. displayFields expects a record of another date to show that date
    // in its details.
    dm.SetTimeClockDate(At(Monday));
    // postStampsAndSettles and checksBeforePost expect this name and login id to be stamped on the
    // record at post.
    dm.SetUsername(QStringLiteral("jdoe"));
    dm.SetUserLoginID(42);
  }
  TField *operator[](const char *name) const { return t->FieldByName(QString::fromLatin1(name)); }
  double Float(const char *name) const { return (*this)[name]->AsFloat(); }
  int Int(const char *name) const { return (*this)[name]->AsInteger(); }
  QString Str(const char *name) const { return (*this)[name]->AsString(); }
  bool Bool(const char *name) const { return (*this)[name]->AsBoolean(); }

  void Load(const QList<TTestRow> &rows) { LoadTestRows(*t, rows); }
  // QVERIFY returns only from Go itself. A record that is not found is reported as a failure, but
  // the calling test goes on with whichever record is current.
  void Go(int timeClockId) { QVERIFY(t->Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(timeClockId))); }

  // A new record of the employee on `date`, as the frames fill it in; the times last.
  void InsertRecord(QDate date, const TTestRow &employee = ExampleEmployee())
  {
    // Opens the table only when needed. fieldDesign expects a new module's table to start closed.
    if (!t->Active())
      t->Open();
    t->Insert();
    (*this)["TIME_CLOCK_DATE"]->SetAsDateTime(At(date));
    // Copies every field of the row by name. An empty row leaves the record as Insert filled it.
    for (auto it = employee.cbegin(); it != employee.cend(); ++it)
      t->FieldByName(it.key())->SetValue(it.value());
  }
  // Sets the start first, then the end. The end's assignment is what lets the record reach status
  // "O" once both times are entered.
  void SetTimes(TDateTime start, TDateTime end)
  {
    (*this)["StartTime"]->SetAsDateTime(start);
    (*this)["EndTime"]->SetAsDateTime(end);
  }
};

// QCOMPARE treats doubles fuzzily. This demands the exact value, so a result such as
// 7.000000000000001 fails. `==` also counts -0.0 as equal to 0.0.
bool Exactly(double a, double b)
{
  return a == b;
}

// Records of a scan: "EMP_ID Status" on Monday, "EMP_ID Status tue" on Tuesday; TIME_CLOCK_ID and
// EMP_TIME_ID count from 1.
QList<TTestRow> ScanRecords(const QStringList &records)
{
  // Turns short descriptions into stored 07:00-11:00 records. The id comes from the position in
  // the list, so the first record has TIME_CLOCK_ID and EMP_TIME_ID 1.
  QList<TTestRow> rows;
  for (const QString &record : records) {
    const QStringList parts = record.split(QLatin1Char(' '));
    const qint64 id = rows.size() + 1;
    // Any third word moves the record to Tuesday, not only "tue".
    const QDate date = parts.size() > 2 ? Monday.addDays(1) : Monday;
    // The Status given overrides the "O" that Completed sets, so a record can be stored completed
    // in its times but carry "I", "N" or "D".
    rows << Completed(
        int(id), date, 7, 0, 11, 0,
        {{"EMP_ID", qint64(parts[0].toInt())}, {"Status", TFDValue(parts[1])}, {"EMP_TIME_ID", id}});
  }
  return rows;
}

// A time "HH:mm" of the reference Monday.
TDateTime SpanTime(const QString &time)
{
  // Parses a 24-hour time and places it on Monday. The callers pass the halves of a span or its
  // first five characters.
  return TDateTime::FromQDate(Monday, QTime::fromString(time, QStringLiteral("HH:mm")));
}

// Clocks the example employee in and out for each span "HH:mm-HH:mm" of Monday, as badge scans do:
// each record is posted clocked in, then clocked out.
void ClockDay(TModule &m, const QStringList &spans)
{
  for (const QString &span : spans) {
    const TDateTime start = SpanTime(span.section(QLatin1Char('-'), 0, 0));
    // Posts each span first with the end at midnight, which is an unset end, so the record is
    // stored clocked in as a badge scan leaves it.
    m.InsertRecord(Monday);
    m.SetTimes(start, At(Monday));
    m.t->Post();
    // The post can leave another record current, so the record is found again by its start. Each
    // span in a day must therefore start at a different time.
    QVERIFY(m.t->Locate(QStringLiteral("StartTime"), start));
    m.t->Edit();
    // Entering the end and posting is the clock-out. The record becomes "O" and its day is
    // redistributed, as the splitDay expectations show.
    m["EndTime"]->SetAsDateTime(SpanTime(span.section(QLatin1Char('-'), 1, 1)));
    m.t->Post();
  }
}

} // namespace

// Registers the row and moment types so that QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(TTestRow)
Q_DECLARE_METATYPE(TDateTime)

class TestTimeClockRules : public QObject {
  Q_OBJECT

private slots:
  // US English makes dates read as MM/dd/yyyy and decimals use a point, which the expected strings
  // such as "12/13/2026 22:00-23:30; 1.50 Hrs" and "8.00" depend on.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  // --- Rounding ---

  void quarterHours_data()
  {
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("expected");
    // The cases show rounding to the nearest quarter: 7.62 lies below the midpoint 7.625 and goes
    // down to 7.5, while 7.63 goes up to 7.75.
    QTest::newRow("7.62 down") << 7.62 << 7.5;
    QTest::newRow("7.63 up") << 7.63 << 7.75;
    QTest::newRow("0.12 down") << 0.12 << 0.0;
    QTest::newRow("0.13 up") << 0.13 << 0.25;
    QTest::newRow("2.37 down") << 2.37 << 2.25;
    QTest::newRow("2.38 up") << 2.38 << 2.5;
    // Rounding is symmetric about zero: -0.4 goes to -0.5, and -0.1 goes to zero, which Exactly
    // accepts even as -0.0.
    QTest::newRow("negative keeps the sign") << -0.4 << -0.5;
    QTest::newRow("whole hours stay whole") << 7.0 << 7.0;
    QTest::newRow("eleven") << 11.0 << 11.0;
    QTest::newRow("small negative is zero") << -0.1 << 0.0;
  }
  void quarterHours()
  {
    QFETCH(double, hours);
    QFETCH(double, expected);
    // Exact: the stored hours must be whole quarters, not 7.000000000000001.
    QVERIFY2(Exactly(TimeClockRules::QuarterHours(hours), expected),
             qPrintable(QString::number(TimeClockRules::QuarterHours(hours), 'g', 17)));
  }

  // --- The hour rules of one record ---

  void hours_data()
  {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    // The rows show olot as the regular-hours limit of a day (0 means no limit) and oldt as the
    // day total beyond which hours become double time; an oldt of 0 or below olot gives no double
    // time.
    QTest::addColumn<double>("olot");
    QTest::addColumn<double>("oldt");
    QTest::addColumn<QString>("shiftType");
    QTest::addColumn<double>("raw");
    QTest::addColumn<int>("breakMins");
    QTest::addColumn<double>("reg");
    QTest::addColumn<double>("ot");
    QTest::addColumn<double>("dt");
    QTest::addColumn<double>("absentee");

    // Wraps the long newRow chain so that each case fits on one call, in column order.
    auto row = [](const char *name, QDate date, QTime start, QTime end, double olot, double oldt,
                  const char *shift, double raw, int breakMins, double reg, double ot, double dt,
                  double absentee) {
      QTest::newRow(name) << date << start << end << olot << oldt << QString::fromLatin1(shift) << raw
                          << breakMins << reg << ot << dt << absentee;
    };
    // Five reference days, from short to long.
    row("07:00-15:37", Monday, {7, 0}, {15, 37}, 8, 12, "I", 8.62, 45, 7.75, 0, 0, 0.25);
    // Trace: 11 raw less 0.75 is 10.25. That is 8 regular and 2.25 overtime, and the oldt of 12 is
    // not reached.
    row("06:00-17:00", Monday, {6, 0}, {17, 0}, 8, 12, "I", 11, 45, 8, 2.25, 0, 0);
    // Trace: 14 raw less 0.75 is 13.25. That is 8 regular, 12 - 8 = 4 overtime and 13.25 - 12 =
    // 1.25 double time.
    row("05:00-19:00", Monday, {5, 0}, {19, 0}, 8, 12, "I", 14, 45, 8, 4, 1.25, 0);
    // Trace: 7.5 raw less 60 minutes is 6.5 regular and 1.5 absent. The second break adds 15
    // minutes to the 45 minutes of the longer days.
    row("07:00-14:30 second break counts", Monday, {7, 0}, {14, 30}, 8, 12, "I", 7.5, 60, 6.5, 0, 0, 1.5);
    // Trace: 4 raw less 15 minutes is 3.75 regular and 8 - 3.75 = 4.25 absent.
    row("08:00-12:00", Monday, {8, 0}, {12, 0}, 8, 12, "I", 4, 15, 3.75, 0, 0, 4.25);
    // Limits.
    row("no overtime limit", Monday, {5, 0}, {19, 0}, 0, 12, "I", 14, 45, 13.25, 0, 0, 0);
    row("regular exactly at the limit, day exactly full", Monday, {7, 0}, {15, 45}, 8, 12, "I", 8.75, 45, 8,
        0, 0, 0);
    // Trace: 12.75 - 0.75 = 12 hours reaches the oldt of 12 exactly. No double time is paid; only
    // hours beyond the threshold count as double time.
    row("exactly at the double-time threshold", Monday, {5, 0}, {17, 45}, 8, 12, "I", 12.75, 45, 8, 4, 0, 0);
    row("double time below the limit: overtime only", Monday, {5, 0}, {19, 0}, 8, 0, "I", 14, 45, 8, 5.25, 0,
        0);
    row("double time between: overtime only", Monday, {5, 0}, {19, 0}, 8, 6, "I", 14, 45, 8, 5.25, 0, 0);
    // When the two limits are equal, everything beyond 8 goes straight to double time: 13.25 - 8 =
    // 5.25.
    row("equal limits: all double time", Monday, {5, 0}, {19, 0}, 8, 8, "I", 14, 45, 8, 0, 5.25, 0);
    // Over midnight (an end before the start is on the next day): 22:00 to 06:00 is 8 raw hours of
    // Monday, as 07:00-15:00; 45 break minutes, 8 - 0.75 = 7.25 regular, 0.75 absent.
    row("07:00-15:00", Monday, {7, 0}, {15, 0}, 8, 12, "I", 8, 45, 7.25, 0, 0, 0.75);
    // The end lies before the start and NEXT_DAY is set, so the 8 hours run from Monday 22:00 to
    // Tuesday 06:00 and count for Monday.
    row("22:00-06:00 next day", Monday, {22, 0}, {6, 0}, 8, 12, "I", 8, 45, 7.25, 0, 0, 0.75);
    row("16:00-00:00 next day", Monday, {16, 0}, {0, 0}, 8, 12, "I", 8, 45, 7.25, 0, 0, 0.75);
    // Work days.
    row("Saturday is no work day for I", Saturday, {8, 0}, {12, 0}, 8, 12, "I", 4, 15, 3.75, 0, 0, 0);
    // A shift of "S" works on Sunday, so the same 4 hours leave 8 - 3.75 = 4.25 absent.
    row("S works on Sunday", Sunday, {8, 0}, {12, 0}, 8, 12, "S", 4, 15, 3.75, 0, 0, 4.25);
  }
  void hours()
  {
    QFETCH(QDate, date);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(double, olot);
    QFETCH(double, oldt);
    QFETCH(QString, shiftType);
    QFETCH(double, raw);
    QFETCH(int, breakMins);
    QFETCH(double, reg);
    QFETCH(double, ot);
    QFETCH(double, dt);
    QFETCH(double, absentee);

    TModule m;
    m.InsertRecord(date,
                   MergeRows(ExampleEmployee(), {{"OLOT", olot}, {"OLDT", oldt}, {"SHIFT_TYPE", shiftType}}));
    // The flag is set before the times, because an end at or before the start only counts as the
    // next day when NEXT_DAY is set. The 16:00-00:00 case needs it as well.
    m["NEXT_DAY"]->SetAsBoolean(end <= start);
    m.SetTimes(TDateTime::FromQDate(date, start), TDateTime::FromQDate(date, end));

    // The first pass checks what setting the times computed. It then gives the record an absentee
    // code and recalculates, and the second pass expects the same hours and the code only where
    // there are absentee hours.
    for (int pass = 0; pass < 2; ++pass) {
      QCOMPARE(m.Str("Status"), QStringLiteral("O"));
      QCOMPARE(m.Float("RawHrs"), raw);
      QCOMPARE(m.Int("BreakMins"), breakMins);
      QCOMPARE(m.Int("CalcBreakMins"), breakMins); // in effect, as the day's totals add them up
      QVERIFY(Exactly(m.Float("REG_HRS"), reg));
      QVERIFY(Exactly(m.Float("OT_HRS"), ot));
      QVERIFY(Exactly(m.Float("DT_HRS"), dt));
      // Both sides are shifted by 1, so that a fuzzy comparison still tolerates rounding noise
      // when the expected value is 0.
      QCOMPARE(m.Float("ABSENTEE_HRS") + 1, absentee + 1);
      // An absentee code stays only with absentee hours.
      if (pass == 0) {
        m["ABSENTEE_CODE_ID"]->SetAsInteger(3);
        m.dm.CalcTimeRecValues(true);
      } else {
        QCOMPARE(m.Int("ABSENTEE_CODE_ID"), absentee > 0 ? 3 : 0);
      }
    }
  }

  void breakMinutes_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("day");
    QTest::addColumn<int>("expected");
    // Code "D" grants the break once the day reaches the minimum: 6.0 gets it and 5.99 does not.
    QTest::newRow("D at the minimum") << "D" << 6.0 << 0.0 << 6.0 << 30;
    QTest::newRow("D below the minimum") << "D" << 6.0 << 0.0 << 5.99 << 0;
    QTest::newRow("D above") << "D" << 6.0 << 0.0 << 11.0 << 30;
    // Code "P" grants the break only for a day strictly between the start hours and the minimum,
    // so 7.0 and 8.0 both get nothing.
    QTest::newRow("P inside") << "P" << 8.0 << 7.0 << 7.5 << 30;
    QTest::newRow("P at the minimum") << "P" << 8.0 << 7.0 << 8.0 << 0;
    QTest::newRow("P at the start") << "P" << 8.0 << 7.0 << 7.0 << 0;
    QTest::newRow("P just above the start") << "P" << 8.0 << 7.0 << 7.01 << 30;
    // The codes are case-sensitive: "d" and an empty code grant nothing.
    QTest::newRow("lower-case d") << "d" << 6.0 << 0.0 << 8.0 << 0;
    QTest::newRow("no code") << "" << 6.0 << 0.0 << 8.0 << 0;
    // A day total built from a sum of hours meets the minimum exactly.
    QTest::newRow("D met by a sum") << "D" << 0.3 << 0.0 << 0.7 - 0.4 << 30;
  }
  void breakMinutes()
  {
    QFETCH(QString, code);
    QFETCH(double, minimum);
    QFETCH(double, start);
    QFETCH(double, day);
    QFETCH(int, expected);
    // The same rule in each of the three places.
    const char *const places[3][4] = {
        {"BREAK_1_PAID", "BREAK_1_MINIMUM_HRS", "BREAK_1_MINUTES", "BREAK_1_START_HRS_INTO_SHIFT"},
        {"LUNCH_PAID", "LUNCH_MINIMUM_HRS", "LUNCH_MINUTES", "LUNCH_START_HRS_INTO_SHIFT"},
        {"BREAK_2_PAID", "BREAK_2_MINIMUM_HRS", "BREAK_2_MINUTES", "BREAK_2_START_HRS_INTO_SHIFT"},
    };
    for (const auto &place : places) {
      TModule m;
      m.InsertRecord(Monday, {});
      m[place[0]]->SetAsString(code);
      m[place[1]]->SetAsFloat(minimum);
      // The minutes are fixed at 30, so every case expects either the full 30 minutes or none.
      m[place[2]]->SetAsInteger(30);
      m[place[3]]->SetAsFloat(start);
      // Calls the rule directly with a day total, without touching the record's times.
      QCOMPARE(m.dm.CalcBreakMinutes(day), expected);
    }
  }

  void regularWorkDay_data()
  {
    QTest::addColumn<QString>("shiftType");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("flagField");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("expected");
    // Upper-case "S" makes every day a work day; "I" covers Monday to Friday and never Saturday,
    // whatever the flags say.
    QTest::newRow("S on Sunday") << "S" << Sunday << ""
                                 << "" << true;
    QTest::newRow("I on Monday") << "I" << Monday << ""
                                 << "" << true;
    QTest::newRow("I on Friday") << "I" << Monday.addDays(4) << ""
                                 << "" << true;
    QTest::newRow("I on Saturday whatever the flag") << "I" << Saturday << "WORK_SATURDAY"
                                                     << "T" << false;
    // Any other shift type, lower-case "s" included, falls back to the WORK_<day> flag of the
    // record's weekday, which counts only as an exact "T".
    QTest::newRow("lower-case s falls to the flags") << "s" << Sunday << "WORK_SUNDAY"
                                                     << "T" << true;
    QTest::newRow("lower-case s without the flag") << "s" << Sunday << ""
                                                   << "" << false;
    QTest::newRow("flag T") << "" << Monday.addDays(2) << "WORK_WEDNESDAY"
                            << "T" << true;
    QTest::newRow("flag of another day") << "" << Monday.addDays(2) << "WORK_TUESDAY"
                                         << "T" << false;
    QTest::newRow("flag lower-case t") << "" << Monday.addDays(3) << "WORK_THURSDAY"
                                       << "t" << false;
    QTest::newRow("Sunday flag") << "X" << Sunday << "WORK_SUNDAY"
                                 << "T" << true;
  }
  void regularWorkDay()
  {
    QFETCH(QString, shiftType);
    QFETCH(QDate, date);
    QFETCH(QString, flagField);
    QFETCH(QString, flag);
    QFETCH(bool, expected);
    TModule m;
    m.InsertRecord(date, {{"SHIFT_TYPE", shiftType}});
    // Only the named flag is set, so an empty name tests the shift type alone.
    if (!flagField.isEmpty())
      m.t->FieldByName(flagField)->SetAsString(flag);
    QCOMPARE(m.dm.RegularWorkDay(), expected);
  }

  // --- Status and display ---

  void statusRule_data()
  {
    QTest::addColumn<int>("startMinutes"); // -1: unset (the date at 00:00)
    QTest::addColumn<int>("endMinutes");
    QTest::addColumn<bool>("nextDay");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("raw");
    QTest::newRow("both unset") << -1 << -1 << false << "N" << 0.0;
    // The raw figure is the end minus the start even when it is negative: midnight minus 07:00
    // gives -7 while the record stays clocked in.
    QTest::newRow("clocked in: end unset") << 7 * 60 << -1 << false << "I" << -7.0;
    // A start at midnight counts as unset, so 16 raw hours still leave the record clocked in.
    QTest::newRow("start unset") << -1 << 16 * 60 << false << "I" << 16.0;
    // Without NEXT_DAY an end before the start gives -16 hours and status "I", not a completed
    // record.
    QTest::newRow("start after end") << 22 * 60 << 6 * 60 << false << "I" << -16.0;
    // Over midnight: 22:00 to 06:00 of the next day is 8 hours of the day it began.
    QTest::newRow("start after end, next day") << 22 * 60 << 6 * 60 << true << "O" << 8.0;
    // An unset end at midnight, with NEXT_DAY set, means midnight of the next day: 16:00 to 24:00
    // is 8 hours, completed.
    QTest::newRow("ends at midnight, next day") << 16 * 60 << -1 << true << "O" << 8.0;
    // Trace: with NEXT_DAY an end at 06:00 lies 30 hours after Monday 00:00, but a start at
    // midnight still counts as unset, so the status stays "I".
    QTest::newRow("start unset, next day") << -1 << 6 * 60 << true << "I" << 30.0;
    // Equal times with no NEXT_DAY make a completed record of 0 hours.
    QTest::newRow("start equals end") << 8 * 60 << 8 * 60 << false << "O" << 0.0;
    QTest::newRow("completed") << 8 * 60 << 16 * 60 << false << "O" << 8.0;
  }
  void statusRule()
  {
    QFETCH(int, startMinutes);
    QFETCH(int, endMinutes);
    QFETCH(bool, nextDay);
    QFETCH(QString, status);
    QFETCH(double, raw);
    // Maps -1 to 0 minutes, which is the midnight that counts as unset.
    auto time = [](int minutes) { return At(Monday).AddMs(qMax(minutes, 0) * TDateTime::MsPerMinute); };

    // A stored record with hours, approval and an override that a new pair of times replaces.
    TModule m;
    // The stored record carries hours, breaks, an override, a code and approval, so the reset of a
    // record that is not completed is visible on each of them.
    m.Load({Completed(1, Monday, 6, 0, 17, 0,
                      {{"REG_HRS", 8.0},
                       {"OT_HRS", 2.0},
                       {"BreakMins", qint64(45)},
                       {"BreakOverride", true},
                       {"BreakMinsOR", qint64(30)},
                       {"CalcBreakMins", qint64(30)},
                       {"EMP_TIME_ID", qint64(9)},
                       {"ABSENTEE_CODE_ID", qint64(4)},
                       {"TimeRecApproved", true},
                       {"NEXT_DAY", nextDay}})});
    m.Go(1);
    m.t->Edit();
    m.SetTimes(time(startMinutes), time(endMinutes));
    QCOMPARE(m.Str("Status"), status);
    QCOMPARE(m.Float("RawHrs"), raw);
    QVERIFY(!m.Bool("TimeRecApproved"));
    // Only a record left without both times loses its hours. A completed record keeps its hours
    // for the calculation to redo.
    if (status != QLatin1String("O")) {
      // Reset: no hours, no breaks, no override, no absence.
      for (const char *name : {"REG_HRS", "OT_HRS", "DT_HRS", "ABSENTEE_HRS"})
        QCOMPARE(m.Float(name), 0.0);
      for (const char *name :
           {"BreakMins", "BreakMinsOR", "CalcBreakMins", "EMP_TIME_ID", "ABSENTEE_CODE_ID"})
        QCOMPARE(m.Int(name), 0);
      QVERIFY(!m.Bool("BreakOverride"));
    }

    // Any assignment of a time, even of the value it holds, withdraws the approval and ends a
    // redistribution in progress.
    m["TimeRecApproved"]->SetAsBoolean(true);
    // Set by hand here only to show that the next assignment of a time clears it.
    m.dm.SetDayRecalcInProgress(true);
    m["EndTime"]->SetAsDateTime(m["EndTime"]->AsDateTime());
    QVERIFY(!m.Bool("TimeRecApproved"));
    QVERIFY(!m.dm.DayRecalcInProgress());
  }

  void displayFields_data()
  {
    QTest::addColumn<TTestRow>("row");
    QTest::addColumn<QString>("statusDesc");
    QTest::addColumn<QString>("details");
    QTest::addColumn<double>("totalHrs"); // -1: empty

    const TTestRow done = Completed(1, Monday, 7, 0, 15, 37, {{"REG_HRS", 7.75}, {"TimeRecApproved", true}});
    // The details show the times, the total of the stored hours with two decimals, and "Approved"
    // when the record is approved.
    QTest::newRow("completed and approved") << done << "Clocked Out"
                                            << "07:00-15:37; 7.75 Hrs; Approved" << 7.75;
    // An accrual flag of "N" turns the description into "Updated". A null flag, as the next case
    // shows, keeps "Clocked Out".
    QTest::newRow("updated") << MergeRows(done, {{"ET_ACCRUAL_FLAG", Text("N")}}) << "Updated"
                             << "07:00-15:37; 7.75 Hrs; Approved" << 7.75;
    QTest::newRow("no accrual flag") << MergeRows(done, {{"ET_ACCRUAL_FLAG", TFDValue()},
                                                         {"TimeRecApproved", false}})
                                     << "Clocked Out"
                                     << "07:00-15:37; 7.75 Hrs" << 7.75;
    // A record dated before the module's Monday gets its date in front of the times. The total
    // adds REG_HRS and OT_HRS: 1 + 0.5 = 1.50.
    QTest::newRow("started the day before")
        << Completed(2, Monday.addDays(-1), 22, 0, 23, 30, {{"REG_HRS", 1.0}, {"OT_HRS", 0.5}})
        << "Clocked Out"
        << "12/13/2026 22:00-23:30; 1.50 Hrs" << 1.5;
    // A clocked-in record shows "IN" with only its start and no total. An unknown status such as
    // "X" is treated the same way.
    QTest::newRow("clocked in") << MergeRows(done, {{"Status", Text("I")}, {"StartTime", At(Monday, 6, 45)}})
                                << "IN"
                                << "06:45" << -1.0;
    QTest::newRow("other status") << MergeRows(done, {{"Status", Text("X")}}) << "IN"
                                  << "07:00" << -1.0;
    // "D" and "N" both show "OUT" with no details and a null total.
    QTest::newRow("deletion request") << MergeRows(done, {{"Status", Text("D")}}) << "OUT"
                                      << "" << -1.0;
    QTest::newRow("no times") << MergeRows(done, {{"Status", Text("N")}}) << "OUT"
                              << "" << -1.0;
  }
  void displayFields()
  {
    QFETCH(TTestRow, row);
    QFETCH(QString, statusDesc);
    QFETCH(QString, details);
    QFETCH(double, totalHrs);
    TModule m;
    m.Load({row});
    m.t->First();
    QCOMPARE(m.Str("StatusDesc"), statusDesc);
    QCOMPARE(m.Str("Details"), details);
    if (totalHrs < 0)
      QVERIFY(m["TotalHrs"]->IsNull());
    else
      QCOMPARE(m.Float("TotalHrs"), totalHrs);
    // These calculated hour fields stay null for every status in these cases.
    for (const char *name : {"RegHrs", "OTHrs", "DTHrs"})
      QVERIFY(m[name]->IsNull());
  }

  void fieldDesign()
  {
    TModule m;
    // Pins the field setup that the screens rely on: display formats, the end time's tag, BCD
    // hours, the calculated and lookup kinds, the index and the server table names.
    QCOMPARE(m["StartTime"]->DisplayFormat(), QStringLiteral("HH:MM"));
    QCOMPARE(m["EndTime"]->Tag(), 1);
    QCOMPARE(m["REG_HRS"]->DataType(), ftBCD);
    QCOMPARE(m["REG_HRS"]->DisplayFormat(), QStringLiteral("0.00"));
    QCOMPARE(m["Details"]->FieldKind(), fkCalculated);
    QCOMPARE(m["AbsenteeCode"]->FieldKind(), fkLookup);
    QCOMPARE(m.t->IndexName(), QStringLiteral("idxNameDateTime"));
    QCOMPARE(m.t->ServerTableName(), QStringLiteral("qryTimeClock"));
    QCOMPARE(m.dm.FDMTEmployee->ServerTableName(), QStringLiteral("qryEmpInfo"));
    // The absentee codes table is open from the start, unlike the time clock table, which the
    // tests open or load themselves.
    QVERIFY(m.dm.FDMTAbsenteeCodes->Active());
    QVERIFY(!m.t->Active());
    QVERIFY(!m.dm.DayRecalcInProgress());
    QVERIFY(!m.dm.EdittingTimeRec());
  }

  void absenteeCodeLookup()
  {
    TModule m;
    LoadTestRows(*m.dm.FDMTAbsenteeCodes, {{{"ABS_DESC", Text("Sick")}, {"ABSENTEE_CODE_ID", qint64(4)}}});
    m.Load({Completed(1, Monday, 7, 0, 8, 0, {{"ABSENTEE_CODE_ID", qint64(4)}}),
            Completed(2, Monday, 9, 0, 10, 0, {{"ABSENTEE_CODE_ID", qint64(0)}})});
    m.Go(1);
    // The lookup resolves code 4 through the codes table. Code 0 has no row there, so its lookup
    // stays null.
    QCOMPARE(m.Str("AbsenteeCode"), QStringLiteral("Sick"));
    m.Go(2);
    QVERIFY(m["AbsenteeCode"]->IsNull());
  }

  void payPeriodDescription()
  {
    TModule m;
    LoadTestRows(
        *m.dm.FDMTPayPeriods,
        {{{"PW_WEEK", qint64(3)}, {"PW_START", At(QDate(2024, 1, 15))}, {"PW_END", At(QDate(2024, 1, 21))}},
         {{"PW_WEEK", qint64(0)}}});
    TField *description = m.dm.FDMTPayPeriods->FieldByName(QStringLiteral("Description"));
    m.dm.FDMTPayPeriods->First();
    // The week-0 row is the one First reaches, and it reads as the placeholder rather than as a
    // date range.
    QCOMPARE(description->AsString(), QStringLiteral("(Select Pay Period)"));
    m.dm.FDMTPayPeriods->Next();
    // The week is zero-padded to two digits and the start's month is padded, while the end's month
    // is not.
    QCOMPARE(description->AsString(), QStringLiteral("03: 01/15/2024 - 1/21/2024"));
  }

  // --- New records, snapshot and change rules ---

  void newRecordDefaults()
  {
    TModule m;
    m.t->Open();
    m.t->Insert();
    // A new record starts clocked in, with zeros rather than nulls in every count and hour field,
    // so later sums and comparisons see numbers.
    QCOMPARE(m.Str("Status"), QStringLiteral("I"));
    for (const char *name : {"EMP_ID", "EMP_NO", "BreakMins", "BreakMinsOR", "EMP_TIME_ID", "SaveBreakMins",
                             "CalcBreakMins", "ABSENTEE_CODE_ID"}) {
      QVERIFY2(!m[name]->IsNull(), name);
      QCOMPARE(m.Int(name), 0);
    }
    for (const char *name :
         {"REG_HRS", "OT_HRS", "DT_HRS", "ABSENTEE_HRS", "SaveRegHrs", "SaveOTHrs", "SaveDTHrs", "RawHrs"}) {
      QVERIFY2(!m[name]->IsNull(), name);
      QCOMPARE(m.Float(name), 0.0);
    }
    QVERIFY(!m["TimeRecApproved"]->IsNull());
    QVERIFY(!m.Bool("TimeRecApproved"));
    QVERIFY(!m.Bool("BreakOverride"));
  }

  void editTakesSnapshot()
  {
    TModule m;
    m.Load({Completed(1, Monday, 5, 0, 19, 0,
                      {{"REG_HRS", 8.0}, {"OT_HRS", 4.0}, {"DT_HRS", 1.25}, {"CalcBreakMins", qint64(45)}})});
    m.Go(1);
    // Edit copies the stored REG, OT, DT and CalcBreakMins into the Save fields, which gives the
    // calculation a snapshot of the values before the change.
    m.t->Edit();
    QCOMPARE(m.Float("SaveRegHrs"), 8.0);
    QCOMPARE(m.Float("SaveOTHrs"), 4.0);
    QCOMPARE(m.Float("SaveDTHrs"), 1.25);
    QCOMPARE(m.Int("SaveBreakMins"), 45);
  }

  void dayTotalCountsOtherRecords()
  {
    // The day's other record counts with its stored hours and breaks, this one by its raw hours.
    TModule m;
    m.Load({Completed(1, Monday, 6, 0, 10, 0, {{"REG_HRS", 4.0}, {"CalcBreakMins", qint64(15)}}),
            Completed(2, Monday, 11, 0, 14, 0, {{"REG_HRS", 3.0}})});
    m.Go(2);
    m.t->Edit();
    m["EndTime"]->SetAsDateTime(At(Monday, 15, 37)); // raw 4.62 -> 4.5
    // Trace: the other record counts as its REG 4 plus its 15 break minutes, which is 4.25. This
    // record counts its raw 4.62, rounded to 4.5, for a total of 8.75.
    QCOMPARE(m.dm.GetTotalHrsWorkedForDay(), 4.25 + 4.5);
  }

  void regularHoursChangeRule_data()
  {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("inProgress");
    QTest::addColumn<double>("absentee");
    // Day total 6 (raw hours), minus the 30 break minutes: 5.5 of 8 hours.
    QTest::newRow("work day") << Monday << false << 2.5;
    QTest::newRow("no work day") << Saturday << false << 0.0;
    // During a redistribution the absentee hours are left as stored, at 9, rather than recomputed.
    QTest::newRow("during a redistribution") << Monday << true << 9.0;
  }
  void regularHoursChangeRule()
  {
    QFETCH(QDate, date);
    QFETCH(bool, inProgress);
    QFETCH(double, absentee);
    TModule m;
    m.Load({Completed(1, date, 6, 0, 12, 0, {{"BreakMins", qint64(30)}, {"ABSENTEE_HRS", 9.0}})});
    m.Go(1);
    m.t->Edit();
    m.dm.SetDayRecalcInProgress(inProgress);
    // Assigning REG_HRS triggers the recomputation of absentee hours. The value 5 does not enter
    // the result, which comes from the day's raw hours less the breaks.
    m["REG_HRS"]->SetAsFloat(5);
    QCOMPARE(m.Float("ABSENTEE_HRS"), absentee);
  }

  void breakOverride()
  {
    TModule m;
    m.InsertRecord(Monday);
    m.SetTimes(At(Monday, 7, 0), At(Monday, 15, 37));
    // 07:00-15:37 gets 45 break minutes by the rules before any override.
    QCOMPARE(m.Int("BreakMins"), 45);
    m["BreakOverride"]->SetAsBoolean(true);
    m["CalcBreakMins"]->SetAsInteger(20);
    // The override's minutes take effect through CalcBreakMins. BreakMins keeps the 45 minutes of
    // the rules, as the next check shows.
    m["BreakMinsOR"]->SetAsInteger(20); // recalculates with the override
    // 8.62 - 20 min = 8.29: 8 regular, 0.29 overtime -> 0.25.
    QCOMPARE(m.Int("BreakMins"), 45);
    QCOMPARE(m.Int("CalcBreakMins"), 20);
    QCOMPARE(m.Float("REG_HRS"), 8.0);
    QCOMPARE(m.Float("OT_HRS"), 0.25);
    QCOMPARE(m.Float("ABSENTEE_HRS"), 0.0);
  }

  // --- Before post ---

  void postStampsAndSettles()
  {
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 15, 37,
                      {{"REG_HRS", 7.75}, {"ABSENTEE_CODE_ID", qint64(4)}, {"ABSENTEE_HRS", 0.0}})});
    m.Go(1);
    m.t->Edit();
    // The lowered REG_HRS must reach SaveRegHrs through the post, and the explicit 0 absentee
    // hours make the code fall away.
    m["REG_HRS"]->SetAsFloat(7.5);
    m["ABSENTEE_HRS"]->SetAsFloat(0);
    m.t->Post();
    m.Go(1);
    // Stamped from the module's user settings during the post.
    QCOMPARE(m.Str("USERNAME"), QStringLiteral("jdoe"));
    QCOMPARE(m.Int("USER_LOGIN_ID"), 42);
    QVERIFY(m.Bool("PROCESS_REC"));
    QCOMPARE(m.Float("SaveRegHrs"), 7.5);
    QCOMPARE(m.Float("RawHrs"), 8.62);
    QCOMPARE(m.Int("ABSENTEE_CODE_ID"), 0); // a code without absentee hours goes
    QCOMPARE(m.server.Sends, 1);
    // After a successful send the table holds no pending change.
    QCOMPARE(m.t->ChangeCount(), 0);
  }

  void deletionRequestIsReset()
  {
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 15, 37, {{"REG_HRS", 7.75}, {"TimeRecApproved", true}})});
    m.Go(1);
    m.t->Edit();
    // Setting status "D" is a deletion request. Its post is expected to zero the hours and
    // withdraw the approval.
    m["Status"]->SetAsString(QStringLiteral("D"));
    m.t->Post();
    // The after-post recalculates the request and leaves it being edited, for the caller's refresh.
    QCOMPARE(m.t->State(), dsEdit);
    m.t->Cancel();
    m.Go(1);
    QCOMPARE(m.Str("Status"), QStringLiteral("D"));
    QCOMPARE(m.Float("REG_HRS"), 0.0);
    QVERIFY(!m.Bool("TimeRecApproved"));
    // Only this record's id is sent: a deletion request redistributes nothing else here.
    QCOMPARE(m.server.SentIds(), QList<qint64>{1});
  }

  void absenceRecordCarriesWholeDay()
  {
    TModule m;
    // With the editor open the checks before post run. A code is given, so no dialog should
    // appear.
    m.dm.SetEdittingTimeRec(true);
    TFakeDialogScope dialogs;
    m.InsertRecord(Monday);
    // A fixed id lets Go find the new record after the post.
    m["TIME_CLOCK_ID"]->SetAsInteger(5);
    m.SetTimes(At(Monday), At(Monday));
    m["ABSENTEE_CODE_ID"]->SetAsInteger(4);
    m.t->Post();
    m.Go(5);
    QCOMPARE(m.Str("Status"), QStringLiteral("N"));
    // Trace: no times and a code give status "N", and the whole 8-hour day is counted as absent.
    QCOMPARE(m.Float("ABSENTEE_HRS"), 8.0);
    QCOMPARE(m.Int("ABSENTEE_CODE_ID"), 4);
    QVERIFY(dialogs->Shown.isEmpty());
  }

  void checksBeforePost_data()
  {
    QTest::addColumn<bool>("editorOpen");
    QTest::addColumn<int>("startMinutes");
    QTest::addColumn<int>("endMinutes");
    QTest::addColumn<int>("calcEndMinutes");
    QTest::addColumn<bool>("nextDay");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("message"); // empty: stored

    const QString startEnd = QStringLiteral("** Start Time Cannot Be > EndTime - ** Update Rejected **");
    // The message carries the hours per day with two decimals, the employee's name and the date in
    // US form, separated by CRLF pairs.
    const QString absentee = QStringLiteral(
        "** Absentee Code is Required When Regular Hours Worked < Employee's Hours Per Day Of 8.00 ** "
        "\r\nEmployee: Dana Reyes; Date 12/14/2026\r\n\r\n** Update Rejected **");
    // Start 09:00 after an entered end of 08:00, with NEXT_DAY off and the editor open, is the
    // only case here rejected for its times.
    QTest::newRow("start after an entered end")
        << true << 9 * 60 << 8 * 60 << 8 * 60 << false << false << startEnd;
    // With CalcEndTime at midnight the end counts as not entered, so the order of the times is not
    // checked.
    QTest::newRow("end not entered") << true << 9 * 60 << 8 * 60 << 0 << false << false << "";
    QTest::newRow("next day") << true << 9 * 60 << 8 * 60 << 8 * 60 << true << false << "";
    // With the editor closed none of the checks run, so even reversed times are stored.
    QTest::newRow("start after end, editor closed")
        << false << 9 * 60 << 8 * 60 << 8 * 60 << false << false << "";
    // Trace: 07:00-15:37 gives 7.75 regular hours, which is below the 8-hour day, and there is no
    // code, so the post is rejected.
    QTest::newRow("short day without code")
        << true << 7 * 60 << 15 * 60 + 37 << 0 << false << false << absentee;
    QTest::newRow("short day, editor closed") << false << 7 * 60 << 15 * 60 + 37 << 0 << false << false << "";
    // A record with no times that is approved still needs a code for the missing day.
    QTest::newRow("approved absence without code") << true << 0 << 0 << 0 << false << true << absentee;
    // Trace: 9 raw less 45 minutes is 8.25, which fills the day, so no code is needed.
    QTest::newRow("full day") << true << 7 * 60 << 16 * 60 << 16 * 60 << false << false << "";
  }
  void checksBeforePost()
  {
    QFETCH(bool, editorOpen);
    QFETCH(int, startMinutes);
    QFETCH(int, endMinutes);
    QFETCH(int, calcEndMinutes);
    QFETCH(bool, nextDay);
    QFETCH(bool, approved);
    QFETCH(QString, message);

    TFakeDialogScope dialogs;
    TModule m;
    m.dm.SetEdittingTimeRec(editorOpen);
    m.InsertRecord(Monday,
                   MergeRows(ExampleEmployee(), {{"NEXT_DAY", nextDay}, {"TIME_CLOCK_ID", qint64(3)}}));
    // The clock time first: it sets the end, which the times below put where the case needs it.
    m["CalcEndTime"]->SetAsDateTime(At(Monday).AddMs(calcEndMinutes * TDateTime::MsPerMinute));
    m.SetTimes(At(Monday).AddMs(startMinutes * TDateTime::MsPerMinute),
               At(Monday).AddMs(endMinutes * TDateTime::MsPerMinute));
    m["TimeRecApproved"]->SetAsBoolean(approved);

    if (message.isEmpty()) {
      m.t->Post();
      QVERIFY(dialogs->Shown.isEmpty());
      QCOMPARE(m.server.Sends, 1);
      return;
    }
    // A rejected post raises EAbort after one error dialog with only an OK button.
    QVERIFY_THROWS_EXCEPTION(EAbort, m.t->Post());
    QCOMPARE(dialogs->Messages(), QStringList{message});
    QCOMPARE(dialogs->Shown.at(0).Type, TMsgDlgType::mtError);
    QCOMPARE(dialogs->Shown.at(0).Buttons, TMsgDlgButtons(mbOK));
    QCOMPARE(m.t->State(), dsInsert); // refused: nothing stored, nothing sent
    QCOMPARE(m.server.Sends, 0);
    // The user stamp is already on the record although the post was refused, so the stamping runs
    // before the checks.
    QCOMPARE(m.Str("USERNAME"), QStringLiteral("jdoe"));
  }

  // --- Redistribution of a day ---

  void redistribution_data()
  {
    QTest::addColumn<QList<TTestRow>>("rows");
    QTest::addColumn<QList<double>>("reg");
    QTest::addColumn<QList<double>>("ot");
    QTest::addColumn<double>("lastAbsentee");

    // The examples' employees: one whose only break is a lunch of 30 minutes, one without breaks.
    const TTestRow lunchOnly{{"BREAK_1_PAID", Text("")}, {"BREAK_2_PAID", Text("")}};
    const TTestRow noBreaks = MergeRows(lunchOnly, {{"LUNCH_PAID", Text("")}});
    const TTestRow obrien = MergeRows(noBreaks, {{"EmpName", Text("Pat O'Brien")}});
    // Trace: 4 raw plus 5.75 raw is 9.75, less the one 30-minute lunch, is 9.25 hours. The first
    // record keeps 4 regular hours and the second gets 4 regular and 1.25 overtime.
    QTest::newRow("overtime on the last record")
        << QList<TTestRow>{Completed(1, Monday, 6, 0, 10, 0, lunchOnly),
                           Completed(2, Monday, 10, 30, 16, 15,
                                     MergeRows(lunchOnly, {{"CalcBreakMins", qint64(30)}}))}
        << QList<double>{4, 4} << QList<double>{0, 1.25} << 0.0;
    // Trace: 4 + 3 = 7 hours with no breaks is 1 hour short of the day, and that hour goes to the
    // last record as absent.
    QTest::newRow("short day") << QList<TTestRow>{Completed(1, Monday, 7, 0, 11, 0, noBreaks),
                                                  Completed(2, Monday, 11, 30, 14, 30, noBreaks)}
                               << QList<double>{4, 3} << QList<double>{0, 0} << 1.0;
    // The same day as the previous case for a name that holds a quote character, which must give
    // the same hours.
    QTest::newRow("apostrophe in the name") << QList<TTestRow>{Completed(1, Monday, 7, 0, 11, 0, obrien),
                                                               Completed(2, Monday, 11, 30, 14, 30, obrien)}
                                            << QList<double>{4, 3} << QList<double>{0, 0} << 1.0;
    // The single completed record carries the day's break as it would alone: 4 - 0.25 hours.
    QTest::newRow("completed and absent: one record")
        << QList<TTestRow>{Completed(1, Monday, 7, 0, 11, 0),
                           Completed(2, Monday, 0, 0, 0, 0, {{"Status", Text("N")}, {"RawHrs", 0.0}})}
        << QList<double>{3.75} << QList<double>{0} << 4.25;
  }
  void redistribution()
  {
    QFETCH(QList<TTestRow>, rows);
    QFETCH(QList<double>, reg);
    QFETCH(QList<double>, ot);
    QFETCH(double, lastAbsentee);
    TModule m;
    m.Load(rows);
    // A filter is set before the post. The checks below expect the whole day to be redistributed
    // and this exact filter to be back afterwards.
    m.t->SetFilter(QStringLiteral("COST_CENTER_ID = NULL"));
    // The clock-out of the first record posts it and redistributes the day.
    m.Go(1);
    m.t->Edit();
    // Reassigning the end with its own value is enough to make the post a clock-out that
    // redistributes the day.
    m["EndTime"]->SetAsDateTime(m["EndTime"]->AsDateTime());
    m.t->Post();

    QCOMPARE(m.t->Filter(), QStringLiteral("COST_CENTER_ID = NULL"));
    QVERIFY(!m.dm.DayRecalcInProgress());
    QCOMPARE(m.dm.LastPostError(), QString());
    QCOMPARE(m.t->ChangeCount(), 0);
    QList<qint64> sent;
    for (int i = 0; i < reg.size(); ++i) {
      m.Go(i + 1);
      QVERIFY(Exactly(m.Float("REG_HRS"), reg[i]));
      QVERIFY(Exactly(m.Float("OT_HRS"), ot[i]));
      QCOMPARE(m.Float("DT_HRS"), 0.0);
      sent << i + 1;
    }
    // The current record here is the last one checked, which carries the day's absentee hours.
    QCOMPARE(m.Float("ABSENTEE_HRS"), lastAbsentee);
    // The record and its day's redistribution in one send.
    QCOMPARE(m.server.Sends, 1);
    QCOMPARE(m.server.SentIds(), sent);
  }

  void absenteeCodeStaysOnTheLastRecord()
  {
    // The day's code goes to the last completed record, which carries the missing hours; the others
    // lose it again when posted. Records other than the last leave with an override of 0 minutes.
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0, {{"CalcBreakMins", qint64(15)}}),
            Completed(2, Monday, 11, 30, 14, 30),
            Completed(3, Monday, 0, 0, 0, 0,
                      {{"Status", Text("N")}, {"ABSENTEE_CODE_ID", qint64(5)}, {"TimeRecApproved", true}})});
    m.Go(2);
    m.t->Edit();
    // An edit with no changes, once posted, still redistributes the day of record 2.
    m.t->Post();
    m.Go(1);
    QCOMPARE(m.Int("ABSENTEE_CODE_ID"), 0);
    QVERIFY(!m.Bool("TimeRecApproved"));
    QVERIFY(m.Bool("BreakOverride"));
    QCOMPARE(m.Int("BreakMinsOR"), 0);
    QCOMPARE(m.Int("CalcBreakMins"), 0);
    // Trace: 7 hours less the 45 minutes taken once is 6.25. Record 1 keeps its 4 hours and record
    // 2 gets 2.25, leaving 8 - 6.25 = 1.75 absent.
    QCOMPARE(m.Float("REG_HRS"), 4.0);
    m.Go(2);
    QCOMPARE(m.Int("ABSENTEE_CODE_ID"), 5);
    QVERIFY(!m.Bool("TimeRecApproved"));
    // 7 hours less the day's 45 break minutes, taken once: 4 + 2.25.
    QCOMPARE(m.Int("CalcBreakMins"), 45);
    QCOMPARE(m.Float("REG_HRS"), 2.25);
    QCOMPARE(m.Float("ABSENTEE_HRS"), 1.75);
  }

  void oneRecordIsNotRedistributed()
  {
    TModule m;
    // Record 2 is on Tuesday, so Monday's day holds only record 1 and nothing else is sent.
    m.Load({Completed(1, Monday, 7, 0, 11, 0), Completed(2, Monday.addDays(1), 7, 0, 11, 0)});
    m.Go(1);
    m.t->Edit();
    m.t->Post();
    QCOMPARE(m.server.SentIds(), QList<qint64>{1});
  }

  void postInsideRedistributionOnlySends()
  {
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0), Completed(2, Monday, 11, 30, 14, 30, {{"REG_HRS", 1.0}})});
    // While the flag is set a post only sends, so record 2 keeps its stored REG_HRS of 1.
    m.dm.SetDayRecalcInProgress(true);
    m.Go(1);
    m.t->Edit();
    m.t->Post();
    QCOMPARE(m.server.SentIds(), QList<qint64>{1});
    m.Go(2);
    QCOMPARE(m.Float("REG_HRS"), 1.0);
  }

  void approvalIsCarriedOver_data()
  {
    QTest::addColumn<bool>("approve");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("absenceApproved");
    QTest::addColumn<bool>("expected");
    // Changing one record's approval gives the same approval to the other completed records of the
    // day. The absence record's own approval does not hold it back.
    QTest::newRow("approving one record approves the day") << true << qint64(0) << false << true;
    QTest::newRow("unapproving one unapproves the day") << false << qint64(0) << false << false;
    QTest::newRow("approving beside an unapproved absence") << true << qint64(5) << false << true;
    QTest::newRow("unapproving beside an approved absence") << false << qint64(5) << true << false;
  }
  void approvalIsCarriedOver()
  {
    QFETCH(bool, approve);
    QFETCH(qint64, code);
    QFETCH(bool, absenceApproved);
    QFETCH(bool, expected);
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0, {{"TimeRecApproved", !approve}}),
            Completed(2, Monday, 11, 30, 14, 30, {{"TimeRecApproved", !approve}}),
            Completed(3, Monday, 0, 0, 0, 0,
                      {{"Status", Text("N")},
                       {"ABSENTEE_CODE_ID", code},
                       {"ABSENTEE_HRS", 8.0},
                       {"TimeRecApproved", absenceApproved}})});
    m.Go(2);
    m.t->Edit();
    m["TimeRecApproved"]->SetAsBoolean(approve);
    m.t->Post();
    m.Go(1);
    QCOMPARE(m.Bool("TimeRecApproved"), expected);
    m.Go(2);
    QCOMPARE(m.Bool("TimeRecApproved"), expected);
  }

  void namesakesKeepTheirOwnDays()
  {
    TModule m;
    // Both records carry the example name, but EMP_ID 8 makes record 2 someone else's day, left
    // alone and unsent.
    m.Load({Completed(1, Monday, 7, 0, 11, 0, {{"EMP_ID", qint64(7)}}),
            Completed(2, Monday, 11, 30, 14, 30, {{"EMP_ID", qint64(8)}, {"REG_HRS", 1.0}})});
    m.Go(1);
    m.t->Edit();
    m.t->Post();
    QCOMPARE(m.server.SentIds(), QList<qint64>{1});
    m.Go(2);
    QCOMPARE(m.Float("REG_HRS"), 1.0);
    QCOMPARE(m.Float("ABSENTEE_HRS"), 0.0);
  }

  // A day clocked in pieces, each record clocked in and then out as a badge scan does, gets the
  // day's breaks once, on its last record, as the same hours in one record would.
  void splitDay_data()
  {
    QTest::addColumn<QStringList>("spans");
    QTest::addColumn<QList<double>>("reg");
    QTest::addColumn<QList<double>>("ot");
    QTest::addColumn<int>("breakMins"); // the last record's; the others carry none
    QTest::addColumn<double>("absentee");
    QTest::newRow("one record") << QStringList{"07:00-15:30"} << QList<double>{7.75} << QList<double>{0} << 45
                                << 0.25;
    // Trace: 4 + 4.5 = 8.5, less 45 minutes, is 7.75. The first record keeps 4 and the last gets
    // 3.75 with the 0.25 absent.
    QTest::newRow("two records") << QStringList{"07:00-11:00", "11:30-16:00"} << QList<double>{4, 3.75}
                                 << QList<double>{0, 0} << 45 << 0.25;
    // Trace: 3 + 2.5 + 3 = 8.5, less 0.75, is 7.75. The last record takes the break: 3 - 0.75 =
    // 2.25.
    QTest::newRow("three records") << QStringList{"07:00-10:00", "10:30-13:00", "13:30-16:30"}
                                   << QList<double>{3, 2.5, 2.25} << QList<double>{0, 0, 0} << 45 << 0.25;
    QTest::newRow("one record, overtime")
        << QStringList{"06:00-17:00"} << QList<double>{8} << QList<double>{2.25} << 45 << 0.0;
    // Trace: 4 + 7 = 11, less 0.75, is 10.25. The last record gets the remaining 4 regular hours
    // and 2.25 overtime.
    QTest::newRow("two records, overtime") << QStringList{"06:00-10:00", "10:30-17:30"} << QList<double>{4, 4}
                                           << QList<double>{0, 2.25} << 45 << 0.0;
    // Trace: 3 + 3.5 + 4.5 = 11, less 0.75, is 10.25. The last record gets the 1.5 regular hours
    // left under the limit of 8 and the 2.25 overtime.
    QTest::newRow("three records, overtime")
        << QStringList{"06:00-09:00", "09:30-13:00", "13:30-18:00"} << QList<double>{3, 3.5, 1.5}
        << QList<double>{0, 0, 2.25} << 45 << 0.0;
    QTest::newRow("one record, short")
        << QStringList{"08:00-12:00"} << QList<double>{3.75} << QList<double>{0} << 15 << 4.25;
    // Trace: 2 + 2 = 4 hours earns only 15 break minutes, so the last record has 1.75 and the day
    // is 4.25 short.
    QTest::newRow("two records, short") << QStringList{"08:00-10:00", "10:30-12:30"} << QList<double>{2, 1.75}
                                        << QList<double>{0, 0} << 15 << 4.25;
    // A last record shorter than the day's break: the rest of the break comes off the record
    // before it, never paid as overtime.
    QTest::newRow("one record, eight hours")
        << QStringList{"07:00-15:00"} << QList<double>{7.25} << QList<double>{0} << 45 << 0.75;
    // The second record has 0 raw hours but still carries the 45 minutes, which come off the first
    // record: 8 - 0.75 = 7.25.
    QTest::newRow("eight hours, then a double scan")
        << QStringList{"07:00-15:00", "15:00-15:00"} << QList<double>{7.25, 0} << QList<double>{0, 0} << 45
        << 0.75;
    QTest::newRow("one record, eight and a quarter hours")
        << QStringList{"07:00-15:15"} << QList<double>{7.5} << QList<double>{0} << 45 << 0.5;
    // Trace: 8 + 0.25 = 8.25, less 0.75, is 7.5, all on the first record. The quarter-hour record
    // is left at 0.
    QTest::newRow("eight hours, then a quarter hour")
        << QStringList{"07:00-15:00", "15:30-15:45"} << QList<double>{7.5, 0} << QList<double>{0, 0} << 45
        << 0.5;
    QTest::newRow("three records, the last two shorter than the break")
        << QStringList{"07:00-15:00", "15:00-15:15", "15:30-15:30"} << QList<double>{7.5, 0, 0}
        << QList<double>{0, 0, 0} << 45 << 0.5;
  }
  void splitDay()
  {
    QFETCH(QStringList, spans);
    QFETCH(QList<double>, reg);
    QFETCH(QList<double>, ot);
    QFETCH(int, breakMins);
    QFETCH(double, absentee);
    TModule m;
    ClockDay(m, spans);
    for (qsizetype i = 0; i < spans.size(); ++i) {
      // Each record is found by its start, because records are located by time rather than by id.
      QVERIFY(m.t->Locate(QStringLiteral("StartTime"), SpanTime(spans[i].left(5))));
      const bool last = i + 1 == spans.size();
      QCOMPARE(m.Str("Status"), QStringLiteral("O"));
      QVERIFY2(Exactly(m.Float("REG_HRS"), reg[i]), qPrintable(QString::number(m.Float("REG_HRS"))));
      QVERIFY2(Exactly(m.Float("OT_HRS"), ot[i]), qPrintable(QString::number(m.Float("OT_HRS"))));
      // Only the last record of the day carries the break minutes; the earlier ones carry none.
      QCOMPARE(m.Int("CalcBreakMins"), last ? breakMins : 0);
      QCOMPARE(m.Float("ABSENTEE_HRS") + 1, (last ? absentee : 0) + 1);
    }
    QCOMPARE(m.dm.LastPostError(), QString());
  }

  // An override of no minutes that the user ticks on the day's last record waives the day's break,
  // as it does on one record of the same hours, and stays through later posts of the day. The zero
  // override the redistribution leaves on an earlier record waives nothing, also once a deletion
  // has made that record the last.
  void waivedBreak_data()
  {
    QTest::addColumn<QStringList>("spans");
    QTest::addColumn<QString>("action"); // on the last record
    QTest::addColumn<QList<double>>("reg");
    QTest::addColumn<QList<double>>("ot");
    QTest::addColumn<double>("absentee");
    QTest::addColumn<bool>("override"); // of the last record left
    QTest::newRow("one record, waived")
        << QStringList{"07:00-15:30"} << "waive" << QList<double>{8} << QList<double>{0.5} << 0.0 << true;
    QTest::newRow("two records, the last waived")
        << QStringList{"07:00-11:00", "11:30-16:00"} << "waive" << QList<double>{4, 4}
        << QList<double>{0, 0.5} << 0.0 << true;
    // Trace: the deletion leaves 07:00-11:00 alone, 4 hours less its own 15 minutes is 3.75, and
    // 4.25 is absent.
    QTest::newRow("the first record left by a deletion")
        << QStringList{"07:00-11:00", "11:30-16:00"} << "delete" << QList<double>{3.75} << QList<double>{0}
        << 4.25 << false;
  }
  void waivedBreak()
  {
    QFETCH(QStringList, spans);
    QFETCH(QString, action);
    QFETCH(QList<double>, reg);
    QFETCH(QList<double>, ot);
    QFETCH(double, absentee);
    QFETCH(bool, override);
    TModule m;
    ClockDay(m, spans);
    QVERIFY(m.t->Locate(QStringLiteral("StartTime"), SpanTime(spans.last().left(5))));
    m.t->Edit();
    if (action == QLatin1String("waive")) {
      // As the grid does when O/R is ticked: the override's minutes are in effect.
      m["BreakOverride"]->SetAsBoolean(true);
      // A new record's BreakMinsOR is 0, as newRecordDefaults shows, so this puts 0 minutes in
      // effect.
      m["CalcBreakMins"]->SetAsInteger(m.Int("BreakMinsOR"));
      m.dm.CalcTimeRecValues(true);
    } else {
      m["Status"]->SetAsString(QStringLiteral("D"));
    }
    m.t->Post();
    // After the loop the current record is the last one checked, where the day's absentee hours,
    // override and break minutes are read.
    const auto check = [&](const char *when) {
      for (qsizetype i = 0; i < reg.size(); ++i) {
        QVERIFY(m.t->Locate(QStringLiteral("StartTime"), SpanTime(spans[i].left(5))));
        const QString what = QStringLiteral("%1, record %2: %3 + %4")
                                 .arg(QLatin1String(when))
                                 .arg(i + 1)
                                 .arg(m.Float("REG_HRS"))
                                 .arg(m.Float("OT_HRS"));
        QVERIFY2(Exactly(m.Float("REG_HRS"), reg[i]) && Exactly(m.Float("OT_HRS"), ot[i]), qPrintable(what));
      }
      QCOMPARE(m.Float("ABSENTEE_HRS"), absentee);
      QCOMPARE(m.Bool("BreakOverride"), override);
      // Without the waiver the record left by the deletion gets the 15 minutes of a 4-hour day.
      QCOMPARE(m.Int("CalcBreakMins"), override ? 0 : 15);
    };
    check("posted");
    // Approving the first record posts the day again.
    QVERIFY(m.t->Locate(QStringLiteral("StartTime"), SpanTime(spans[0].left(5))));
    m.t->Edit();
    m["TimeRecApproved"]->SetAsBoolean(true);
    m.t->Post();
    check("posted again");
    QCOMPARE(m.dm.LastPostError(), QString());
  }

  // A tap posts with the list filtered; the day's hours must not depend on what the list shows.
  // The day: a morning record 07:00-11:00 of cost centre 5 and an afternoon record of cost centre 6.
  void actionUnderEachFilter_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("filter");
    // REG_HRS and ABSENTEE_HRS of the morning, REG_HRS, OT_HRS, ABSENTEE_HRS of the afternoon.
    QTest::addColumn<QList<double>>("hours");
    QTest::addColumn<bool>("approved"); // both records
    // Trace for a clock-out: 4 + 4.5 = 8.5, less 45 minutes, is 7.75. The morning keeps 4 and the
    // afternoon gets 3.75 and 0.25 absent.
    const QList<double> clockedOut{4, 0, 3.75, 0, 0.25};
    // Trace for a deletion: the morning stands alone again at 3.75 with 4.25 absent, and the
    // afternoon keeps no hours.
    const QList<double> deleted{3.75, 4.25, 0, 0, 0};
    // Some filters list the afternoon before the action but not after it, such as STATUS = 'I'
    // once it is clocked out. The filter strings are compared back exactly, trailing space
    // included.
    for (const char *filter : {"", "STATUS = 'I' ", "COST_CENTER_ID = 6"})
      QTest::addRow("clock out, filter '%s'", filter) << "clock out" << filter << clockedOut << false;
    for (const char *filter : {"", "STATUS = 'O' ", "COST_CENTER_ID = 6"}) {
      QTest::addRow("approve, filter '%s'", filter) << "approve" << filter << clockedOut << true;
      QTest::addRow("delete, filter '%s'", filter) << "delete" << filter << deleted << false;
    }
  }
  void actionUnderEachFilter()
  {
    QFETCH(QString, action);
    QFETCH(QString, filter);
    QFETCH(QList<double>, hours);
    QFETCH(bool, approved);
    TModule m;
    // The morning as it was stored while it stood alone; the afternoon clocked in, or out already.
    const TTestRow morning{{"COST_CENTER_ID", qint64(5)},
                           {"REG_HRS", 3.75},
                           {"BreakMins", qint64(15)},
                           {"CalcBreakMins", qint64(15)},
                           {"ABSENTEE_HRS", 4.25}};
    const TTestRow afternoon =
        action == QLatin1String("clock out")
            ? TTestRow{{"COST_CENTER_ID", qint64(6)}, {"Status", Text("I")}, {"EndTime", At(Monday)},
                       {"CalcEndTime", At(Monday)},   {"RawHrs", -11.5},     {"REG_HRS", 0.0}}
            : TTestRow{{"COST_CENTER_ID", qint64(6)},
                       {"REG_HRS", 4.25},
                       {"BreakMins", qint64(15)},
                       {"CalcBreakMins", qint64(15)},
                       {"ABSENTEE_HRS", 3.75}};
    m.Load({Completed(1, Monday, 7, 0, 11, 0, morning), Completed(2, Monday, 11, 30, 16, 0, afternoon)});
    // For approve and delete the afternoon is first clocked out with no filter, so the day starts
    // as the redistribution left it.
    if (action != QLatin1String("clock out")) {
      // The day as the afternoon's clock-out left it.
      m.Go(2);
      m.t->Edit();
      m["EndTime"]->SetAsDateTime(At(Monday, 16));
      m.t->Post();
    }
    m.t->SetFilter(filter);
    m.Go(2);
    // Posted under the filter itself: the post counts the whole day, whatever the screen lists.
    m.t->Edit();
    if (action == QLatin1String("clock out")) {
      // Stamps the clock time on the record already being edited. The Post below is what sends it.
      m.dm.ClockCurrentRecord(At(Monday, 16));
    } else if (action == QLatin1String("approve")) {
      m["TimeRecApproved"]->SetAsBoolean(true);
    } else {
      m["Status"]->SetAsString(QStringLiteral("D"));
    }
    m.t->Post();
    QCOMPARE(m.t->Filter(), filter);
    QCOMPARE(m.t->State(), dsBrowse);
    // The posted record stays current where the filter still lists it.
    bool listed = false;
    // Scans the filtered view for record 2. The posted record need only be current where the
    // filter still shows it.
    for (int row = 0; row < m.t->RecordCount(); ++row)
      listed = listed || ValueAsLargeInt(m.t->ViewValue(row, m["TIME_CLOCK_ID"])) == 2;
    if (listed)
      QCOMPARE(m.Int("TIME_CLOCK_ID"), 2);
    QCOMPARE(m.dm.LastPostError(), QString());
    // Clears the filter so both records can be read whatever the action did to the view.
    m.t->SetFilter(QString());
    m.Go(1);
    QCOMPARE((QList<double>{m.Float("REG_HRS"), m.Float("ABSENTEE_HRS")}), hours.mid(0, 2));
    QCOMPARE(m.Bool("TimeRecApproved"), approved);
    m.Go(2);
    QCOMPARE((QList<double>{m.Float("REG_HRS"), m.Float("OT_HRS"), m.Float("ABSENTEE_HRS")}), hours.mid(2));
    QCOMPARE(m.Bool("TimeRecApproved"), approved);
  }

  // Choosing the employee after the times are entered gives the hours of the employee's rules.
  void employeeChosenAfterTheTimes_data()
  {
    QTest::addColumn<QTime>("end"); // 00:00: no end yet
    QTest::addColumn<double>("reg");
    QTest::addColumn<int>("breakMins");
    QTest::addColumn<QString>("status");
    QTest::newRow("times entered") << QTime(15, 37) << 7.75 << 45 << "O";
    QTest::newRow("clocked in") << QTime(0, 0) << 0.0 << 0 << "I";
  }
  void employeeChosenAfterTheTimes()
  {
    QFETCH(QTime, end);
    QFETCH(double, reg);
    QFETCH(int, breakMins);
    QFETCH(QString, status);
    TModule m;
    // The employee row must be in the employee table for AssignEmployee to find it.
    LoadTestRows(*m.dm.FDMTEmployee, {ExampleEmployee()});
    m.InsertRecord(Monday, {});
    m.SetTimes(At(Monday, 7, 0), TDateTime::FromQDate(Monday, end));
    // Choosing the employee after the times recalculates with that employee's rules: 07:00-15:37
    // gives 7.75 hours and 45 break minutes. An unset end stays clocked in with no hours.
    m.dm.AssignEmployee(7);
    QCOMPARE(m.Int("EMP_ID"), 7);
    QCOMPARE(m.Str("Status"), status);
    QCOMPARE(m.Float("REG_HRS"), reg);
    QCOMPARE(m.Float("OT_HRS"), 0.0);
    QCOMPARE(m.Int("CalcBreakMins"), breakMins);
  }

  void failedSendIsReported()
  {
    TModule m;
    // The first send fails, so the module must report the failure instead of raising it.
    m.server.FailingSends = {1};
    QSignalSpy failed(&m.dm, &TdmTimeClockClient::PostFailed);
    m.Load({Completed(1, Monday, 7, 0, 11, 0), Completed(2, Monday, 11, 30, 14, 30, {{"REG_HRS", 1.0}})});
    m.t->SetFilter(QStringLiteral("STATUS = 'O'"));
    m.Go(1);
    m.t->Edit();
    // A real change, so that one row is left pending after the failed send.
    m["BreakMins"]->SetAsInteger(5);
    m.t->Post();

    QCOMPARE(m.dm.LastPostError(), QStringLiteral("Server unreachable"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Server unreachable"));
    // The unsent change stays in the table, so the next send carries it.
    QCOMPARE(m.t->ChangeCount(), 1); // kept for the next send
    QCOMPARE(m.t->Filter(), QStringLiteral("STATUS = 'O'"));
    QVERIFY(!m.dm.DayRecalcInProgress());
    m.Go(2);
    // A failed send stops the redistribution, so record 2 keeps its stored hours.
    QCOMPARE(m.Float("REG_HRS"), 1.0); // no redistribution

    // Its save again sends the kept change with the day's redistribution and clears the failure.
    m.Go(1);
    m.t->Edit();
    m.t->Post();
    QCOMPARE(m.dm.LastPostError(), QString());
    // The first successful send holds two rows: the kept change and record 2's redistributed
    // hours.
    QCOMPARE(m.server.Deltas.at(0).Tables.at(0).Rows.size(), size_t(2));
  }

  // The day's one send refused: the server's day is the day before it, the other records are put back
  // and the posted record keeps its change, unsent; its save again sends the hand-computed day.
  void dayIsPostedWhole_data()
  {
    QTest::addColumn<QList<TTestRow>>("rows");
    QTest::addColumn<int>("clocked"); // the record clocked out
    QTest::addColumn<int>("endHour");
    QTest::addColumn<int>("endMinute");
    QTest::addColumn<QList<double>>("reg");
    QTest::addColumn<QList<double>>("ot");
    QTest::addColumn<double>("lastAbsentee");
    // A record clocked in at h:m with an unset end and no hours.
    const auto in = [](int id, int h, int m) {
      return Completed(id, Monday, h, m, 0, 0,
                       {{"Status", Text("I")}, {"RawHrs", 0.0}, {"REG_HRS", 0.0}, {"ABSENTEE_HRS", 0.0}});
    };
    // 05:00-11:00 stored alone: 6 h less 45 min = 5.25, 2.75 absent. With 11:30-19:30 the day is 14 h
    // raw less 45 min once = 13.25: 6 + 2 regular, 8 - 0.75 - 2 = 5.25 overtime, nobody absent.
    QTest::newRow("two records") << QList<TTestRow>{Completed(1, Monday, 5, 0, 11, 0,
                                                              {{"REG_HRS", 5.25},
                                                               {"BreakMins", qint64(45)},
                                                               {"CalcBreakMins", qint64(45)},
                                                               {"ABSENTEE_HRS", 2.75}}),
                                                    in(2, 11, 30)}
                                 << 2 << 19 << 30 << QList<double>{6, 2} << QList<double>{0, 5.25} << 0.0;
    // 07:00-11:00 and 11:30-14:00 stored, 14:30-17:30 clocked out: 9.5 h raw less 45 min = 8.75;
    // 4 + 2.5 + 1.5 regular, the last 3 - 0.75 - 1.5 = 0.75 overtime.
    QTest::newRow("three records") << QList<TTestRow>{Completed(1, Monday, 7, 0, 11, 0),
                                                      Completed(2, Monday, 11, 30, 14, 0,
                                                                {{"REG_HRS", 2.0},
                                                                 {"BreakMins", qint64(30)},
                                                                 {"CalcBreakMins", qint64(30)},
                                                                 {"ABSENTEE_HRS", 1.5}}),
                                                      in(3, 14, 30)}
                                   << 3 << 17 << 30 << QList<double>{4, 2.5, 1.5} << QList<double>{0, 0, 0.75}
                                   << 0.0;
  }
  void dayIsPostedWhole()
  {
    QFETCH(QList<TTestRow>, rows);
    QFETCH(int, clocked);
    QFETCH(int, endHour);
    QFETCH(int, endMinute);
    QFETCH(QList<double>, reg);
    QFETCH(QList<double>, ot);
    QFETCH(double, lastAbsentee);
    TModule m;
    m.Load(rows);
    QList<QList<double>> before;
    for (int id = 1; id <= rows.size(); ++id) {
      m.Go(id);
      before << QList<double>{m.Float("REG_HRS"), m.Float("OT_HRS"), m.Float("ABSENTEE_HRS")};
    }
    m.server.FailingSends = {1};
    m.Go(clocked);
    // Clocks the record out at the case's end time. The only send fails, so the outcome is a
    // refusal carrying the server's message.
    TdmTimeClockClient::TPostOutcome outcome = m.dm.ClockRecord(At(Monday, endHour, endMinute), 42);
    QVERIFY(!outcome.Recorded());
    QCOMPARE(outcome.Failure, TdmTimeClockClient::TPostOutcome::TFailure::Refused);
    QCOMPARE(outcome.Message(), QStringLiteral("Server unreachable"));
    QCOMPARE(m.server.Sends, 1);
    // The others as the server holds them; the clocked record alone keeps its change.
    for (int id = 1; id < clocked; ++id) {
      m.Go(id);
      QCOMPARE((QList<double>{m.Float("REG_HRS"), m.Float("OT_HRS"), m.Float("ABSENTEE_HRS")}),
               before[id - 1]);
    }
    QCOMPARE(m.t->ChangeCount(), 1);
    m.Go(clocked);
    QCOMPARE(m.Str("Status"), QStringLiteral("O"));

    // Saved again (as the record editor does): the record and its redistributed day in one send.
    m.dm.SetEdittingTimeRec(true);
    outcome = m.dm.ClockRecord(At(Monday, 23, 0), 42);
    m.dm.SetEdittingTimeRec(false);
    QVERIFY2(outcome.Recorded(), qPrintable(outcome.Message()));
    QCOMPARE(m.server.Deltas.size(), 1);
    // One send carries every record of the day.
    QCOMPARE(m.server.Deltas.at(0).Tables.at(0).Rows.size(), size_t(rows.size()));
    QCOMPARE(m.t->ChangeCount(), 0);
    for (int id = 1; id <= rows.size(); ++id) {
      m.Go(id);
      QVERIFY2(Exactly(m.Float("REG_HRS"), reg[id - 1]), qPrintable(QString::number(m.Float("REG_HRS"))));
      QVERIFY2(Exactly(m.Float("OT_HRS"), ot[id - 1]), qPrintable(QString::number(m.Float("OT_HRS"))));
    }
    QCOMPARE(m.Float("ABSENTEE_HRS"), lastAbsentee);
    QCOMPARE(m["EndTime"]->AsDateTime(), At(Monday, endHour, endMinute));
  }

  // What a refused post left unsent never goes with another record's post, and what the user gives
  // up (the editor's Cancel) is gone.
  void unsentChangeStaysWithItsRecord()
  {
    const TTestRow other{{"EMP_ID", qint64(9)}, {"EmpName", Text("Zoe Young")}};
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0, {{"REG_HRS", 4.0}}),
            Completed(2, Monday, 7, 0, 11, 0, MergeRows(other, {{"REG_HRS", 4.0}}))});
    m.server.FailingSends = {1};
    m.Go(1);
    m.t->Edit();
    m["REG_HRS"]->SetAsFloat(1.0);
    // The failed post reports that nothing was recorded, and the record keeps its unsent REG_HRS
    // on screen.
    QVERIFY(!m.dm.PostRecord().Recorded());
    m.Go(1);
    QCOMPARE(m.Float("REG_HRS"), 1.0); // on screen, unsent
    m.Go(2);
    m.t->Edit();
    m["TimeRecApproved"]->SetAsBoolean(true);
    QVERIFY(m.dm.PostRecord().Recorded());
    // Only record 2 is sent, and record 1's unsent change is dropped instead of riding along.
    QCOMPARE(m.server.SentIds(), QList<qint64>{2});
    m.Go(1);
    QCOMPARE(m.Float("REG_HRS"), 4.0);
    QCOMPARE(m.t->ChangeCount(), 0);

    // A failed save given up: the record is restored, its change dropped.
    m.server.FailingSends = {3};
    m.t->Edit();
    m["REG_HRS"]->SetAsFloat(2.0);
    QVERIFY(!m.dm.PostRecord().Recorded());
    // Gives up the failed change. The record returns to its stored 4 hours with nothing pending.
    m.dm.DropRecordChange();
    QCOMPARE(m.t->ChangeCount(), 0);
    QCOMPARE(m.Float("REG_HRS"), 4.0);

    // A new record whose send failed: saved again it goes once, as the one new record.
    m.server.FailingSends = {4};
    m.InsertRecord(Monday);
    m.SetTimes(At(Monday, 12, 0), At(Monday, 13, 0));
    // The new record's first send fails, leaving it as the one pending change.
    QVERIFY(!m.dm.PostRecord().Recorded());
    QCOMPARE(m.t->ChangeCount(), 1);
    m.t->Edit();
    QVERIFY(m.dm.PostRecord().Recorded());
    const TFDTable &sent = m.server.Deltas.last().Tables.at(0);
    // Other rows of the day may go in the same send, so only the inserted rows are counted, and
    // exactly one is expected.
    QCOMPARE(std::count_if(sent.Rows.begin(), sent.Rows.end(),
                           [](const TFDRow &row) { return row.RowState == TFDRowState::Inserted; }),
             1);
    QCOMPARE(m.t->ChangeCount(), 0);
  }

  void failureWhileEditingCancelsTheRecord()
  {
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0), Completed(2, Monday, 11, 30, 14, 30, {{"REG_HRS", 1.0}})});
    // The listener throws only while a redistribution runs, so the test's own edits and the
    // record's own post pass.
    TMemTableListener listener(m.t);
    listener.OnFieldChanged = [&](TField *field) {
      // BreakOverride is one of the fields that the redistribution sets on an earlier record of
      // the day, as absenteeCodeStaysOnTheLastRecord shows, so the failure strikes in the middle
      // of the day.
      if (m.dm.DayRecalcInProgress() && field->FieldName() == QLatin1String("BreakOverride"))
        throw Exception(QStringLiteral("Field broke"));
    };
    m.t->SetFilter(QStringLiteral("EMP_ID = 7"));
    m.Go(2);
    m.t->Edit();
    m.t->Post();
    // The error is reported rather than raised, and the table is back in browse state with its
    // filter and flag restored.
    QCOMPARE(m.dm.LastPostError(), QStringLiteral("Field broke"));
    QCOMPARE(m.t->State(), dsBrowse);
    QCOMPARE(m.t->Filter(), QStringLiteral("EMP_ID = 7"));
    QVERIFY(!m.dm.DayRecalcInProgress());
    m.Go(1);
    QCOMPARE(m.Float("REG_HRS"), 4.0); // the half-edited record was not posted
    QVERIFY(!m.Bool("BreakOverride"));
    QVERIFY(m.server.SentIds().isEmpty()); // nothing of a day half computed goes
  }

  void afterPostWorksOnThePostedRecord()
  {
    // The posted record leaves the filter; the record then current belongs to somebody else.
    const TTestRow other{{"EMP_ID", qint64(9)}, {"EmpName", Text("Zoe Young")}};
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0, {{"COST_CENTER_ID", qint64(5)}}),
            Completed(2, Monday, 11, 30, 14, 30, {{"COST_CENTER_ID", qint64(5)}}),
            Completed(3, Monday, 7, 0, 11, 0,
                      MergeRows(other, {{"COST_CENTER_ID", qint64(5)}, {"REG_HRS", 1.0}})),
            Completed(4, Monday, 12, 0, 15, 0,
                      MergeRows(other, {{"COST_CENTER_ID", qint64(5)}, {"REG_HRS", 1.0}}))});
    m.t->SetFilter(QStringLiteral("COST_CENTER_ID = 5"));
    m.Go(2);
    m.t->Edit();
    // Moving record 2 to cost centre 6 takes it out of the filter before its day is redistributed.
    m["COST_CENTER_ID"]->SetAsInteger(6);
    m.t->Post();
    // The posted record is sent first, then the other record of its day. Employee 9's records stay
    // out.
    QCOMPARE(m.server.SentIds(), (QList<qint64>{2, 1}));
    m.Go(3);
    QCOMPARE(m.Float("REG_HRS"), 1.0);
  }

  // --- Clocking ---

  void clockTime_data()
  {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("expected");
    // The shown date keeps its own day whatever day today is.
    QTest::newRow("seconds dropped") << Saturday << QTime(13, 47, 59, 999) << QTime(13, 47);
    QTest::newRow("whole minute kept") << Monday << QTime(8, 0) << QTime(8, 0);
    QTest::newRow("end of day") << Sunday << QTime(23, 59, 59, 500) << QTime(23, 59);
    QTest::newRow("midnight") << Sunday << QTime(0, 0) << QTime(0, 0);
  }
  void clockTime()
  {
    QFETCH(QDate, today);
    QFETCH(QTime, now);
    QFETCH(QTime, expected);
    // The first argument supplies the date; the second supplies only the time of day.
    const TDateTime clock = TdmTimeClockClient::ClockTime(At(Monday), TDateTime::FromQDate(today, now));
    QVERIFY(clock == TDateTime::FromQDate(Monday, expected));
  }

  // Records "EMP_ID Status [tue]" with TIME_CLOCK_ID and EMP_TIME_ID 1, 2, ... in order; every
  // record carries the same name, so EMP_ID 8 is the scanned employee's namesake.
  void scanDecision_data()
  {
    using A = TdmTimeClockClient::TScanAction;
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("current"); // TIME_CLOCK_ID made current; 0: none asked for
    QTest::newRow("no record") << QStringList{} << int(A::NewRecord) << 0;
    QTest::newRow("only a namesake's") << QStringList{"8 I"} << int(A::NewRecord) << 0;
    QTest::newRow("only another day") << QStringList{"7 I tue"} << int(A::NewRecord) << 0;
    // A record of the day that is not completed is made current for the clock action, whatever its
    // status, and the first of the completed ones is passed over.
    QTest::newRow("clocked in after completed") << QStringList{"7 O", "7 I"} << int(A::ClockInOut) << 2;
    QTest::newRow("clocked in before no times") << QStringList{"7 N", "7 I"} << int(A::ClockInOut) << 2;
    QTest::newRow("no times") << QStringList{"7 O", "7 N"} << int(A::ClockInOut) << 2;
    QTest::newRow("other status") << QStringList{"7 O", "7 D"} << int(A::ClockInOut) << 2;
    // When every record of the day is completed, the first completed one becomes current and the
    // scan asks whether to clock back in.
    QTest::newRow("only completed") << QStringList{"7 O", "7 O"} << int(A::AskBackIn) << 1;
    // The namesake's clocked-in record is ignored because the match is by EMP_ID, so employee 7
    // has only a completed record.
    QTest::newRow("namesake clocked in") << QStringList{"8 I", "7 O"} << int(A::AskBackIn) << 2;
  }
  void scanDecision()
  {
    QFETCH(QStringList, records);
    QFETCH(int, action);
    QFETCH(int, current);
    TModule m;
    m.Load(ScanRecords(records));
    // The employee is identified by id and name on Monday.
    const auto result = m.dm.LocateScannedRecord(7, QStringLiteral("Dana Reyes"), At(Monday));
    QCOMPARE(int(result), action);
    if (current > 0)
      QCOMPARE(m.Int("TIME_CLOCK_ID"), current);
  }

  void completedEmpTimeID_data()
  {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("expected");
    QTest::newRow("no record") << QStringList{} << -1;
    // The first completed record's EMP_TIME_ID is returned, which ScanRecords sets to its
    // position.
    QTest::newRow("first completed") << QStringList{"7 N", "7 O", "7 O"} << 2;
    // A record of the employee still clocked in gives -1, even next to a completed one.
    QTest::newRow("still clocked in") << QStringList{"7 O", "7 I"} << -1;
    QTest::newRow("namesake's completed") << QStringList{"8 O"} << -1;
    QTest::newRow("namesake clocked in") << QStringList{"8 I", "7 O"} << 2;
    QTest::newRow("completed another day") << QStringList{"7 O tue"} << -1;
  }
  void completedEmpTimeID()
  {
    QFETCH(QStringList, records);
    QFETCH(int, expected);
    TModule m;
    m.Load(ScanRecords(records));
    // The list's filter hides the completed records; the answer must not depend on it.
    m.t->SetFilter(QStringLiteral("STATUS = 'I'"));
    QCOMPARE(m.dm.CompletedEmpTimeID(7, At(Monday)), expected);
    // The filter set before the call is expected back unchanged.
    QCOMPARE(m.t->Filter(), QStringLiteral("STATUS = 'I'"));
  }

  void clockCurrentRecord_data()
  {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("editorOpen");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("stamped"); // the field given the clock time; empty: none
    // A clock-out stamps CalcEndTime; a clock-in from "N" or back in from "O" stamps
    // CalcStartTime.
    QTest::newRow("clock out") << "I" << false << "O"
                               << "CalcEndTime";
    QTest::newRow("clock in") << "N" << false << "I"
                              << "CalcStartTime";
    QTest::newRow("back in") << "O" << false << "I"
                             << "CalcStartTime";
    // With the editor open the record is put into edit but keeps its status, and neither time is
    // stamped.
    QTest::newRow("editor open") << "I" << true << "I"
                                 << "";
  }
  void clockCurrentRecord()
  {
    QFETCH(QString, status);
    QFETCH(bool, editorOpen);
    QFETCH(QString, expected);
    QFETCH(QString, stamped);
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0, {{"Status", TFDValue(status)}})});
    m.Go(1);
    m.dm.SetEdittingTimeRec(editorOpen);
    const TDateTime at = At(Monday, 15, 42);
    m.dm.ClockCurrentRecord(at);
    QCOMPARE(m.t->State(), dsEdit);
    QCOMPARE(m.Str("Status"), expected);
    for (const char *name : {"CalcStartTime", "CalcEndTime"}) {
      const bool isStamped = stamped == QLatin1String(name);
      // The stored 07:00 and 11:00 differ from 15:42, so only a stamped field can equal the clock
      // time.
      QCOMPARE(m[name]->AsDateTime() == at, isStamped);
    }
  }

  // A scan's clock-out with no screen at all: the clock time reaches the end and the hours follow.
  void clockOutComputesHours()
  {
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 0, 0,
                      {{"Status", Text("I")}, {"RawHrs", 0.0}, {"REG_HRS", 0.0}, {"ABSENTEE_HRS", 0.0}})});
    m.Go(1);
    // The clock-out and its post run inside OnCurrentRecordDay, as a scan with no screen does.
    m.dm.OnCurrentRecordDay([&] {
      m.dm.ClockCurrentRecord(At(Monday, 15, 37));
      m.t->Post();
    });
    QCOMPARE(m.server.Sends, 1);
    QCOMPARE(m.dm.LastPostError(), QString());
    // Found by id because the post can leave another record current.
    QVERIFY(m.t->Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(1)));
    QCOMPARE(m.Str("Status"), QStringLiteral("O"));
    QCOMPARE(m["EndTime"]->AsDateTime(), At(Monday, 15, 37));
    // The short reference day: 07:00-15:37.
    QCOMPARE(m.Float("RawHrs"), 8.62);
    QCOMPARE(m.Int("BreakMins"), 45);
    QVERIFY(Exactly(m.Float("REG_HRS"), 7.75));
    QVERIFY(Exactly(m.Float("ABSENTEE_HRS"), 0.25));
  }

  // --- Record actions ---

  void clockTimeBridge_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<TDateTime>("start");
    QTest::addColumn<TDateTime>("end");
    // The clock time carries another date: only its time of day counts, on the record's date.
    QTest::newRow("start") << "CalcStartTime" << At(Monday, 6, 45) << At(Monday, 11, 0);
    // The end may fall before the start here; no order check runs while the time is applied.
    QTest::newRow("end") << "CalcEndTime" << At(Monday, 7, 0) << At(Monday, 6, 45);
    // A field other than the two clock times changes neither time.
    QTest::newRow("another field") << "Details" << At(Monday, 7, 0) << At(Monday, 11, 0);
  }
  void clockTimeBridge()
  {
    QFETCH(QString, field);
    QFETCH(TDateTime, start);
    QFETCH(TDateTime, end);
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 11, 0)});
    m.Go(1);
    m.t->Edit();
    TField *changed = m.t->FieldByName(field);
    if (field.startsWith(QLatin1String("Calc")))
      changed->SetAsDateTime(At(Saturday, 6, 45));
    m.dm.ApplyClockTime(changed);
    QCOMPARE(m["StartTime"]->AsDateTime(), start);
    QCOMPARE(m["EndTime"]->AsDateTime(), end);
  }

  void refusedDeletionKeepsTheEdit()
  {
    TFakeDialogScope dialogs;
    TModule m;
    m.Load({Completed(1, Monday, 7, 0, 15, 0)});
    m.Go(1);
    m.dm.SetEdittingTimeRec(true);
    m.t->Edit();
    // 22:00 to 06:00 without NEXT_DAY fails the start-before-end check that the deletion runs
    // first.
    m.SetTimes(At(Monday, 22, 0), At(Monday, 6, 0));
    const QString status = m.Str("Status");
    // The refused deletion raises EAbort after showing the same error as a refused post.
    QVERIFY_THROWS_EXCEPTION(EAbort, m.dm.DeleteCurrentRecord(42));
    QCOMPARE(dialogs->Messages(),
             QStringList{QStringLiteral("** Start Time Cannot Be > EndTime - ** Update Rejected **")});
    // The edit stands as it was, so that a later save cannot post the deletion.
    QCOMPARE(m.t->State(), dsEdit);
    QCOMPARE(m.Str("Status"), status);
    QCOMPARE(m["StartTime"]->AsDateTime(), At(Monday, 22, 0));
    QCOMPARE(m.server.Sends, 0);
  }

  void runsStopAtAFailedSend_data()
  {
    QTest::addColumn<bool>("recalc");
    QTest::newRow("approve all") << false;
    QTest::newRow("recalculate") << true;
  }
  void runsStopAtAFailedSend()
  {
    QFETCH(bool, recalc);
    TModule m;
    // The records are on different days and belong to different employees, so each one needs its
    // own send.
    m.Load({Completed(1, Monday, 7, 0, 11, 0),
            Completed(2, Monday.addDays(1), 7, 0, 11, 0, {{"EMP_ID", qint64(8)}})});
    m.server.FailingSends = {1};
    const TdmTimeClockClient::TPostOutcome outcome =
        recalc ? m.dm.RecalcRecords({1, 2}) : m.dm.ApproveRecords({1, 2}, true, QStringLiteral("admin"));
    QCOMPARE(outcome.Message(), QStringLiteral("Server unreachable"));
    QCOMPARE(m.server.Sends, 1);
    m.Go(2);
    // Record 2 is never reached, so it stays unapproved.
    QVERIFY(!m.Bool("TimeRecApproved"));
  }

  void editorChecks_data()
  {
    using C = TdmTimeClockClient::TEntryCheck;
    QTest::addColumn<bool>("newRecord");
    QTest::addColumn<bool>("employee");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("nextDay");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<double>("absenteeHrs");
    QTest::addColumn<bool>("code");
    QTest::addColumn<int>("expected");
    const QTime t7(7, 0), t15(15, 0), midnight(0, 0);
    // Returns the first check that fails. The checks cover the employee, the order of the times,
    // an end for approval and a code for absentee hours.
    QTest::newRow("passes") << true << true << t7 << t15 << false << true << 0.0 << false << int(C::Passed);
    QTest::newRow("new without employee")
        << true << false << t7 << t15 << false << false << 0.0 << false << int(C::EmployeeRequired);
    // The employee is only required for a new record.
    QTest::newRow("stored without employee")
        << false << false << t7 << t15 << false << false << 0.0 << false << int(C::Passed);
    QTest::newRow("next day") << false << true << t15 << t7 << true << false << 0.0 << false
                              << int(C::Passed);
    // An end at midnight with NEXT_DAY counts as entered, so approval passes.
    QTest::newRow("next day at midnight, approved")
        << false << true << t15 << midnight << true << true << 0.0 << false << int(C::Passed);
    QTest::newRow("start after end") << false << true << t15 << t7 << false << false << 0.0 << false
                                     << int(C::StartAfterEnd);
    // Only whole minutes are compared, so 09:00:30 and 09:00:10 are the same minute.
    QTest::newRow("seconds do not count") << false << true << QTime(9, 0, 30) << QTime(9, 0, 10) << false
                                          << false << 0.0 << false << int(C::Passed);
    // An end at midnight without NEXT_DAY is no end yet. That passes unless the record is
    // approved.
    QTest::newRow("no end yet") << false << true << t15 << midnight << false << false << 0.0 << false
                                << int(C::Passed);
    QTest::newRow("approved without end")
        << false << true << t7 << midnight << false << true << 0.0 << false << int(C::EndRequired);
    QTest::newRow("absentee hours without code")
        << false << true << t7 << t15 << false << false << 1.5 << false << int(C::AbsenteeCodeRequired);
    QTest::newRow("absentee hours with code")
        << false << true << t7 << t15 << false << false << 1.5 << true << int(C::Passed);
  }
  void editorChecks()
  {
    QFETCH(bool, newRecord);
    QFETCH(bool, employee);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(bool, nextDay);
    QFETCH(bool, approved);
    QFETCH(double, absenteeHrs);
    QFETCH(bool, code);
    TModule m;
    // The absentee hours come from the stored record, not from the entry, so the code check sees
    // them there.
    m.Load({Completed(1, Monday, 7, 0, 15, 0, {{"ABSENTEE_HRS", absenteeHrs}})});
    m.Go(1);
    TdmTimeClockClient::TEntry entry;
    entry.NewRecord = newRecord;
    entry.EmployeeChosen = employee;
    entry.Date = At(Monday);
    // Milliseconds since midnight; midnight itself is 0.
    entry.StartMs = start.msecsSinceStartOfDay();
    entry.EndMs = end.msecsSinceStartOfDay();
    entry.NextDay = nextDay;
    entry.Approved = approved;
    entry.AbsenteeCodeChosen = code;
    // QTEST compares against the "expected" column of the current data row.
    QTEST(int(m.dm.CheckEntry(entry)), "expected");
  }
};

// Runs the tests with a core application and no GUI. Message dialogs are taken by TFakeDialogScope
// in the tests that expect them.
QTEST_GUILESS_MAIN(TestTimeClockRules)
#include "tst_TimeClockRules.moc"
