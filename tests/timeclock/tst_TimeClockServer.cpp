// The time-clock data module against the stand-in server: loads, posts and a refused post.
#include "EmsTestSession.h"
#include "TestServer.h"

#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/ems/EmsProvider.h"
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

  // The employee's day as the server's file holds it: status, regular, overtime and absentee hours of
  // each record, by start.
  QString StoredDay(qint32 empId, QDate day) const
  {
    return FServer
        .DatabaseValue(
            QStringLiteral(
                "SELECT group_concat(r, '; ') FROM (SELECT Status || ' ' || "
                "printf('%.2f %.2f %.2f', REG_HRS / 10000.0, OT_HRS / 10000.0, ABSENTEE_HRS) AS r FROM "
                "TIME_CLOCK WHERE EMP_ID = %1 AND TIME_CLOCK_DATE = %2 ORDER BY StartTime)")
                .arg(empId)
                .arg(At(day).Ms()))
        .toString();
  }

  // A record of the first employee clocked in at `start` and, when `end` is valid, out at `end`,
  // each as the punch list does it, the list reloaded after each.
  void Clock(TdmTimeClockClient &dm, QDate day, QTime start, QTime end = QTime())
  {
    const qint32 empId = dm.FDMTEmployee->FieldByName(QStringLiteral("EMP_ID"))->AsInteger();
    TdmTimeClockClient::TPostOutcome outcome =
        dm.InsertClockIn({empId, 0, At(day), TDateTime::FromQDate(day, start), 0, 0, 1});
    QVERIFY2(outcome.Recorded(), qPrintable(outcome.Message()));
    dm.LoadTimeClock(FDepartment, At(day), At(day));
    if (!end.isValid())
      return;
    QVERIFY(dm.FDMTTimeClock->Locate(QStringLiteral("StartTime"), TDateTime::FromQDate(day, start)));
    outcome = dm.ClockRecord(TDateTime::FromQDate(day, end), 1);
    QVERIFY2(outcome.Recorded(), qPrintable(outcome.Message()));
    dm.LoadTimeClock(FDepartment, At(day), At(day));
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

  // A clock-out and its day's redistribution reach the server as one post. Refused (a record of the
  // day changed behind the list: 409), the stored day is the day before it; after the change is
  // undone, the save again stores the hand-computed day.
  void dayIsPostedWhole_data()
  {
    QTest::addColumn<int>("daysBack");
    QTest::addColumn<QList<QTime>>("stored"); // start and end of each completed record
    QTest::addColumn<QTime>("start");         // the record clocked out
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QString>("expected");
    // 05:00-11:00 and 11:30-19:30: 14 h raw less the day's 45 min once = 13.25 h; 6 regular on the
    // first, the last 8 - 0.75 = 7.25: 2 regular and 5.25 overtime, nobody absent.
    QTest::newRow("two records") << 3 << QList<QTime>{QTime(5, 0), QTime(11, 0)} << QTime(11, 30)
                                 << QTime(19, 30) << QStringLiteral("O 6.00 0.00 0.00; O 2.00 5.25 0.00");
    // 07:00-11:00, 11:30-14:00 and 14:30-17:30: 9.5 h raw less 45 min = 8.75 h; 4 + 2.5 regular,
    // the last 3 - 0.75 = 2.25: 1.5 regular and 0.75 overtime.
    QTest::newRow("three records") << 4
                                   << QList<QTime>{QTime(7, 0), QTime(11, 0), QTime(11, 30), QTime(14, 0)}
                                   << QTime(14, 30) << QTime(17, 30)
                                   << QStringLiteral("O 4.00 0.00 0.00; O 2.50 0.00 0.00; O 1.50 0.75 0.00");
  }
  void dayIsPostedWhole()
  {
    QFETCH(int, daysBack);
    QFETCH(QList<QTime>, stored);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QString, expected);
    const QDate day = FDay.addDays(-daysBack);
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    dm.LoadEmployees(FDepartment);
    const qint32 empId = dm.FDMTEmployee->FieldByName(QStringLiteral("EMP_ID"))->AsInteger();
    dm.LoadTimeClock(FDepartment, At(day), At(day));
    QVERIFY(dm.FDMTTimeClock->IsEmpty());
    for (int i = 0; i < stored.size(); i += 2)
      Clock(dm, day, stored[i], stored[i + 1]);
    Clock(dm, day, start);

    // The hours of the day's last completed record changed behind the list (a quarter of an hour,
    // stored in ten-thousandths), where the redistribution changes them.
    const QString last = QStringLiteral("(SELECT MAX(StartTime) FROM TIME_CLOCK WHERE EMP_ID = %1 AND "
                                        "TIME_CLOCK_DATE = %2 AND Status = 'O')")
                             .arg(empId)
                             .arg(At(day).Ms());
    const QString where = QStringLiteral(" WHERE EMP_ID = %1 AND StartTime = %2").arg(empId).arg(last);
    QCOMPARE(FServer.DatabaseExec(QStringLiteral("UPDATE TIME_CLOCK SET REG_HRS = REG_HRS + 2500") + where),
             QString());
    const QString before = StoredDay(empId, day);
    QVERIFY(dm.FDMTTimeClock->Locate(QStringLiteral("StartTime"), TDateTime::FromQDate(day, start)));
    TdmTimeClockClient::TPostOutcome outcome = dm.ClockRecord(TDateTime::FromQDate(day, end), 1);
    QVERIFY(!outcome.Recorded());
    QCOMPARE(outcome.Failure, TdmTimeClockClient::TPostOutcome::TFailure::Refused);
    QCOMPARE(StoredDay(empId, day), before);

    QCOMPARE(FServer.DatabaseExec(QStringLiteral("UPDATE TIME_CLOCK SET REG_HRS = REG_HRS - 2500") + where),
             QString());
    // Saved again as it stands on screen.
    QVERIFY(dm.FDMTTimeClock->Locate(QStringLiteral("StartTime"), TDateTime::FromQDate(day, start)));
    dm.FDMTTimeClock->Edit();
    outcome = dm.PostRecord();
    QVERIFY2(outcome.Recorded(), qPrintable(outcome.Message()));
    QCOMPARE(StoredDay(empId, day), expected);
  }

  // A post whose answer never came (a gateway's 502) is settled by reading the day back: the server
  // holds the clock-in (recorded, and the save again sends nothing), or it does not (not recorded).
  void unknownOutcomeIsSettled_data()
  {
    QTest::addColumn<bool>("stored");
    QTest::newRow("stored, then 502") << true;
    QTest::newRow("lost, 502") << false;
  }
  void unknownOutcomeIsSettled()
  {
    QFETCH(bool, stored);
    const QDate day = FDay.addDays(stored ? -5 : -6);
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    dm.LoadEmployees(FDepartment);
    const qint32 empId = dm.FDMTEmployee->FieldByName(QStringLiteral("EMP_ID"))->AsInteger();
    dm.LoadTimeClock(FDepartment, At(day), At(day));
    int sends = 0;
    dm.SetSendChanges([&](TMemTable *table) {
      ++sends;
      if (stored) {
        dm.EMSFDClientTimeClock->SetResource(QStringLiteral("TimeClock/PostTimeClock?Database=") +
                                             Global::Database);
        dm.EMSFDClientTimeClock->ClearParameters();
        dm.EMSFDClientTimeClock->PostUpdates(*table);
      }
      throw EEmsHttpError(502, QStringLiteral("Bad Gateway"), QString());
    });
    const TdmTimeClockClient::TPostOutcome outcome =
        dm.InsertClockIn({empId, 0, At(day), At(day, 7, 0), 0, 0, 1});
    QCOMPARE(outcome.Recorded(), stored);
    QCOMPARE(StoredDay(empId, day), stored ? QStringLiteral("I 0.00 0.00 0.00") : QString());
    if (!stored) {
      QCOMPARE(outcome.Failure, TdmTimeClockClient::TPostOutcome::TFailure::Unknown);
      QVERIFY2(outcome.Message().startsWith(QStringLiteral("Not recorded")), qPrintable(outcome.Message()));
    }
    QCOMPARE(sends, 1);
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
