// The time-clock data module against the stand-in server: loads, posts and a refused post.
#include "EmsTestSession.h"
#include "TestServer.h"

#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "timeclock/TimeClockClientdm.h"

#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString DatabaseName = QStringLiteral("CV_CORVETH");

// The fields of the employee's hour rules that every time record carries.
const char *const RuleFields[] = {"BREAK_1_PAID",
                                  "BREAK_1_MINIMUM_HRS",
                                  "BREAK_1_MINUTES",
                                  "BREAK_1_START_HRS_INTO_SHIFT",
                                  "LUNCH_PAID",
                                  "LUNCH_MINIMUM_HRS",
                                  "LUNCH_MINUTES",
                                  "LUNCH_START_HRS_INTO_SHIFT",
                                  "BREAK_2_PAID",
                                  "BREAK_2_MINIMUM_HRS",
                                  "BREAK_2_MINUTES",
                                  "BREAK_2_START_HRS_INTO_SHIFT",
                                  "OLOT",
                                  "OLDT",
                                  "OLWeekOT",
                                  "OLWeekDT",
                                  "HOURS_PER_DAY",
                                  "WORK_MONDAY",
                                  "WORK_TUESDAY",
                                  "WORK_WEDNESDAY",
                                  "WORK_THURSDAY",
                                  "WORK_FRIDAY",
                                  "WORK_SATURDAY",
                                  "WORK_SUNDAY",
                                  "SHIFT_TYPE"};

TDateTime At(QDate date, int hour = 0, int minute = 0)
{
  return TDateTime::FromQDate(date, QTime(hour, minute));
}

// The hours of a record as the rules left them, to compare with what the server stored.
struct THours {
  QString Status;
  double Reg, OT, DT, Absentee, Raw;
  int BreakMins, CalcBreakMins;
  bool operator==(const THours &) const = default;
};
THours HoursOf(TMemTable *t)
{
  auto f = [t](const char *name) { return t->FieldByName(QLatin1String(name)); };
  return {f("Status")->AsString(),     f("REG_HRS")->AsFloat(),        f("OT_HRS")->AsFloat(),
          f("DT_HRS")->AsFloat(),      f("ABSENTEE_HRS")->AsFloat(),   f("RawHrs")->AsFloat(),
          f("BreakMins")->AsInteger(), f("CalcBreakMins")->AsInteger()};
}

} // namespace

class TestTimeClockServer : public QObject {
  Q_OBJECT
  TTestServer FServer;
  THttpTransport FTransport;
  std::unique_ptr<TEmsProvider> FProvider;
  std::unique_ptr<TBackendAuth> FAuth;
  qint32 FDepartment = 0;
  // A day without demo records.
  const QDate FDay = QDate::currentDate().addDays(-20);

  // A new record of the employee `empIndex` of the department on FDay, clocked in at `start`, as the
  // punch list adds one: the employee's number, name and rules, then the times.
  void InsertRecord(TdmTimeClockClient &dm, int empIndex, TDateTime start, qint32 empId = 0)
  {
    TMemTable *emp = dm.FDMTEmployee;
    TMemTable *t = dm.FDMTTimeClock;
    emp->SetRecNo(empIndex + 1);
    if (!t->Active())
      t->Open();
    t->Insert();
    t->FieldByName(QStringLiteral("TIME_CLOCK_DATE"))->SetAsDateTime(At(FDay));
    for (const char *name : {"EMP_ID", "EMP_NO", "EmpName"})
      t->FieldByName(QLatin1String(name))->SetValue(emp->FieldByName(QLatin1String(name))->Value());
    if (empId != 0)
      t->FieldByName(QStringLiteral("EMP_ID"))->SetAsInteger(empId);
    for (const char *name : RuleFields)
      t->FieldByName(QLatin1String(name))->SetValue(emp->FieldByName(QLatin1String(name))->Value());
    t->FieldByName(QStringLiteral("StartTime"))->SetAsDateTime(start);
    t->FieldByName(QStringLiteral("EndTime"))->SetAsDateTime(At(FDay));
  }

  void ClockOut(TdmTimeClockClient &dm, TDateTime start, TDateTime end)
  {
    TMemTable *t = dm.FDMTTimeClock;
    QVERIFY(t->Locate(QStringLiteral("StartTime"), start));
    t->Edit();
    t->FieldByName(QStringLiteral("EndTime"))->SetAsDateTime(end);
    t->Post();
    QCOMPARE(dm.LastPostError(), QString());
  }

  // Every record of the day as the rules left it, by start time.
  QMap<qint64, THours> Day(TdmTimeClockClient &dm)
  {
    QMap<qint64, THours> day;
    TMemTable *t = dm.FDMTTimeClock;
    for (t->First(); !t->Eof(); t->Next())
      day.insert(t->FieldByName(QStringLiteral("StartTime"))->AsDateTime().Ms(), HoursOf(t));
    return day;
  }

private slots:
  void initTestCase()
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString()));
    FProvider = std::make_unique<TEmsProvider>(&FTransport);
    FProvider->SetURLHost(FServer.Host());
    FProvider->SetURLPort(FServer.Port());
    FAuth = std::make_unique<TBackendAuth>(FProvider.get());
    FAuth->SetUserName(QStringLiteral("admin"));
    FAuth->SetPassword(QStringLiteral("demo"));
    FAuth->Login();
    Global::Database = DatabaseName;
    FDepartment = LoggedInDepartment(FProvider.get(), FAuth.get(), DatabaseName);
    QVERIFY(FDepartment > 0);
  }

  void cleanupTestCase() { FAuth->Logout(); }

  void loadsLookups()
  {
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    dm.LoadEmployees(FDepartment);
    dm.LoadCostCenters(FDepartment);
    dm.LoadShifts();
    dm.LoadPayGroups();
    dm.LoadAbsenteeCodes();
    dm.LoadPayPeriods(QDate::currentDate().year(), 1);
    for (TMemTable *table : {dm.FDMTEmployee, dm.FDMTCostCenters, dm.FDMTShifts, dm.FDMTPayGroups,
                             dm.FDMTAbsenteeCodes, dm.FDMTPayPeriods})
      QVERIFY2(table->RecordCount() > 0, qPrintable(table->Name()));
    QCOMPARE(dm.EMSFDClientPayPeriods->Parameters().at(1).Name, QStringLiteral("TaxYear"));

    dm.FDMTShifts->First();
    QCOMPARE(dm.FDMTShifts->FieldByName(QStringLiteral("Description"))->AsString(),
             QStringLiteral("Afternoons"));
    dm.FDMTPayPeriods->First();
    QVERIFY(dm.FDMTPayPeriods->FieldByName(QStringLiteral("Description"))
                ->AsString()
                .startsWith(QStringLiteral("01: ")));
  }

  void loadsTimeRecordsWithTheirRules()
  {
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    const QDate today = QDate::currentDate();
    dm.LoadTimeClock(FDepartment, TDateTime::FromQDate(today.addDays(-3)), TDateTime::FromQDate(today));

    QCOMPARE(dm.EMSFDClientTimeClock->Resource(), QStringLiteral("TimeClock/GetTimeClock"));
    const TEmsParams params = dm.EMSFDClientTimeClock->Parameters();
    QCOMPARE(params.size(), 4);
    QCOMPARE(params.at(1).Value, today.addDays(-3).toString(QStringLiteral("MM/dd/yyyy")));
    QCOMPARE(params.at(3).Value, DatabaseName);
    TMemTable *t = dm.FDMTTimeClock;
    QVERIFY(t->RecordCount() > 0);
    for (t->First(); !t->Eof(); t->Next()) {
      QVERIFY(!t->FieldByName(QStringLiteral("EmpName"))->AsString().isEmpty());
      for (const char *name : RuleFields)
        QVERIFY2(!t->FieldByName(QLatin1String(name))->IsNull(), name);
      QVERIFY(t->FieldByName(QStringLiteral("HOURS_PER_DAY"))->AsFloat() > 0);
    }
  }

  void postedRecordsAreStored()
  {
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    dm.SetUsername(QStringLiteral("admin"));
    dm.SetUserLoginID(1);
    dm.LoadEmployees(FDepartment);
    dm.LoadTimeClock(FDepartment, At(FDay), At(FDay));
    QVERIFY(dm.FDMTTimeClock->IsEmpty());

    // Clock in, out, in again and out: the second clock-out redistributes the day.
    InsertRecord(dm, 0, At(FDay, 6, 0));
    dm.FDMTTimeClock->Post();
    QCOMPARE(dm.LastPostError(), QString());
    ClockOut(dm, At(FDay, 6, 0), At(FDay, 10, 0));
    InsertRecord(dm, 0, At(FDay, 10, 30));
    dm.FDMTTimeClock->Post();
    ClockOut(dm, At(FDay, 10, 30), At(FDay, 16, 15));
    QCOMPARE(dm.FDMTTimeClock->ChangeCount(), 0);
    QCOMPARE(dm.EMSFDClientTimeClock->Resource(),
             QStringLiteral("TimeClock/PostTimeClock?Database=CV_CORVETH"));
    QVERIFY(dm.EMSFDClientTimeClock->Parameters().isEmpty());
    const QMap<qint64, THours> local = Day(dm);
    QCOMPARE(local.size(), 2);

    dm.LoadTimeClock(FDepartment, At(FDay), At(FDay));
    QCOMPARE(Day(dm), local);
    dm.FDMTTimeClock->First();
    QCOMPARE(dm.FDMTTimeClock->FieldByName(QStringLiteral("USERNAME"))->AsString(), QStringLiteral("admin"));
    QVERIFY(dm.FDMTTimeClock->FieldByName(QStringLiteral("PROCESS_REC"))->AsBoolean());
  }

  // The load answers the break minutes in effect, whatever an older client stored beside them.
  void breakMinutesInEffectAreLoaded_data()
  {
    QTest::addColumn<bool>("override");
    QTest::addColumn<int>("expected");
    QTest::newRow("computed") << false << 45;
    QTest::newRow("override") << true << 20;
  }
  void breakMinutesInEffectAreLoaded()
  {
    QFETCH(bool, override);
    QFETCH(int, expected);
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    dm.LoadEmployees(FDepartment);
    const QDate day = FDay.addDays(override ? -2 : -1);
    const QString error = FServer.DatabaseExec(
        QStringLiteral(
            "INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, TIME_CLOCK_DATE, BreakMins, "
            "BreakMinsOR, BreakOverride, CalcBreakMins) VALUES (%1, 'O', %2, %3, %4, 45, 20, %5, 0)")
            .arg(dm.FDMTEmployee->FieldByName(QStringLiteral("EMP_ID"))->AsInteger())
            .arg(At(day, 7).Ms())
            .arg(At(day, 16).Ms())
            .arg(At(day).Ms())
            .arg(override ? 1 : 0));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    dm.LoadTimeClock(FDepartment, At(day), At(day));
    QCOMPARE(dm.FDMTTimeClock->RecordCount(), 1);
    QCOMPARE(dm.FDMTTimeClock->FieldByName(QStringLiteral("CalcBreakMins"))->AsInteger(), expected);
  }

  // The demo's records carry the hours the rules give: recalculating every seeded day, as "Recalc
  // Time" does, changes none of them (the split day's redistribution included).
  void seededDaysRecalculateToThemselves()
  {
    const QDate today = QDate::currentDate();
    // The days of the demo department, which the administrator reads.
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    dm.SetSendChanges([](TMemTable *) {}); // the server keeps the seeded data for the other tests
    dm.LoadTimeClock(FDepartment, At(today.addDays(-3)), At(today));
    TMemTable *t = dm.FDMTTimeClock;
    QMap<qint64, THours> seeded;
    QMap<QString, int> recordsOfDay;
    std::vector<qint64> ids;
    for (t->First(); !t->Eof(); t->Next()) {
      const qint64 id = t->FieldByName(QStringLiteral("TIME_CLOCK_ID"))->AsInteger();
      seeded.insert(id, HoursOf(t));
      ids.push_back(id);
      ++recordsOfDay[t->FieldByName(QStringLiteral("EMP_ID"))->AsString() + QLatin1Char(' ') +
                     t->FieldByName(QStringLiteral("TIME_CLOCK_DATE"))->AsString()];
    }
    QVERIFY(recordsOfDay.size() > 10);
    QVERIFY(std::any_of(recordsOfDay.cbegin(), recordsOfDay.cend(), [](int records) { return records > 1; }));
    try {
      dm.RecalcRecords(ids);
    } catch (const std::exception &e) {
      QFAIL(qPrintable(ExceptionMessage(e)));
    }
    for (const qint64 id : ids) {
      QVERIFY(t->Locate(QStringLiteral("TIME_CLOCK_ID"), id));
      const THours h = HoursOf(t);
      QVERIFY2(h == seeded.value(id),
               qPrintable(QStringLiteral("record %1 of %2 %3: %4 + %5 regular and overtime, %6 absentee, "
                                         "break %7 (seeded %8 + %9, %10, break %11)")
                              .arg(id)
                              .arg(t->FieldByName(QStringLiteral("EmpName"))->AsString(),
                                   t->FieldByName(QStringLiteral("TIME_CLOCK_DATE"))->AsString())
                              .arg(h.Reg)
                              .arg(h.OT)
                              .arg(h.Absentee)
                              .arg(h.CalcBreakMins)
                              .arg(seeded.value(id).Reg)
                              .arg(seeded.value(id).OT)
                              .arg(seeded.value(id).Absentee)
                              .arg(seeded.value(id).CalcBreakMins)));
    }
  }

  void refusedPostKeepsTheChange()
  {
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    QSignalSpy failed(&dm, &TdmTimeClockClient::PostFailed);
    dm.LoadEmployees(FDepartment);
    dm.LoadTimeClock(FDepartment, At(FDay), At(FDay));
    const int before = dm.FDMTTimeClock->RecordCount();

    InsertRecord(dm, 0, At(FDay, 7, 0), 987654); // no such employee
    dm.FDMTTimeClock->Post();

    QVERIFY2(dm.LastPostError().contains(QStringLiteral("987654")), qPrintable(dm.LastPostError()));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(dm.FDMTTimeClock->ChangeCount(), 1);
    QCOMPARE(dm.FDMTTimeClock->RecordCount(), before + 1);
    dm.LoadTimeClock(FDepartment, At(FDay), At(FDay));
    QCOMPARE(dm.FDMTTimeClock->RecordCount(), before);
  }

  void withoutServerEveryCallFails()
  {
    TdmTimeClockClient dm;
    QVERIFY_THROWS_EXCEPTION(Exception, dm.LoadShifts());
    QVERIFY(!dm.FDMTShifts->Active());
    dm.FDMTTimeClock->Open();
    dm.FDMTTimeClock->Insert();
    dm.FDMTTimeClock->Post();
    QCOMPARE(dm.LastPostError(), QStringLiteral("No application server connection"));
  }
};

QTEST_GUILESS_MAIN(TestTimeClockServer)
#include "tst_TimeClockServer.moc"
