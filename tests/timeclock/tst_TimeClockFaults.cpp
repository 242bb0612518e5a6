// Each record action of the time clock through a proxy that spoils its send as bad Wi-Fi or a gateway
// would, in front of the stand-in server: the server holds the change once or not at all, and the
// outcome says which (or that it cannot be known, and what to check).
#include "EmsTestSession.h"
#include "FaultProxy.h"
#include "TestServer.h"

#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/ems/EmsProvider.h"
#include "timeclock/TimeClockClientdm.h"

#include <QLocale>
#include <QtTest>

Q_DECLARE_METATYPE(TFault)

namespace {

const QString DatabaseName = QStringLiteral("CV_CORVETH");
const QByteArray PostPrefix = "POST /RADServer11/EMSServer.dll/TimeClock/PostTimeClock";

// The request limit of the table: short, so that the rows that wait it out run fast.
constexpr int LimitMs = 1500;

enum class TAction { ClockIn, ClockOut, EditorSave, EditorAdd, GridPost, Delete };

using TResult = TdmTimeClockClient::TPostOutcome::TResult;

TDateTime At(QDate date, int hour = 0, int minute = 0)
{
  return TDateTime::FromQDate(date, QTime(hour, minute));
}

} // namespace

Q_DECLARE_METATYPE(TAction)
Q_DECLARE_METATYPE(TResult)

class TestTimeClockFaults : public QObject {
  Q_OBJECT
  TTestServer FServer;
  THttpTransport FTransport;
  std::unique_ptr<TFaultProxy> FProxy;
  std::unique_ptr<TEmsProvider> FProvider;
  std::unique_ptr<TBackendAuth> FAuth;
  qint32 FDepartment = 0;
  int FDaysUsed = 0;

  // The employee's day as the server's file holds it, a record each by start: status, start and end
  // in minutes of the day, regular, overtime and absentee hours.
  QString StoredDay(qint32 empId, QDate day) const
  {
    const qint64 midnight = At(day).Ms();
    return FServer
        .DatabaseValue(QStringLiteral("SELECT group_concat(r, '; ') FROM (SELECT Status || ' ' || "
                                      "((StartTime - %2) / 60000) || '-' || ((EndTime - %2) / 60000) || ' ' "
                                      "|| printf('%.2f %.2f %.2f', REG_HRS / 10000.0, OT_HRS / 10000.0, "
                                      "ABSENTEE_HRS) AS r FROM TIME_CLOCK WHERE EMP_ID = %1 AND "
                                      "TIME_CLOCK_DATE = %2 ORDER BY StartTime)")
                           .arg(empId)
                           .arg(midnight))
        .toString();
  }

  // A record of the employee clocked in at `start` and, when `end` is valid, out at `end`, with the
  // list reloaded after each, as a scan leaves it.
  static void Clock(TdmTimeClockClient &dm, qint32 department, qint32 empId, QDate day, QTime start,
                    QTime end = QTime())
  {
    TdmTimeClockClient::TPostOutcome outcome =
        dm.InsertClockIn({empId, 0, At(day), TDateTime::FromQDate(day, start), 0, 0, 1});
    QVERIFY2(outcome.Recorded(), qPrintable(outcome.Message()));
    dm.LoadTimeClock(department, At(day), At(day));
    if (!end.isValid())
      return;
    QVERIFY(dm.FDMTTimeClock->Locate(QStringLiteral("StartTime"), TDateTime::FromQDate(day, start)));
    outcome = dm.ClockRecord(TDateTime::FromQDate(day, end), 1);
    QVERIFY2(outcome.Recorded(), qPrintable(outcome.Message()));
    dm.LoadTimeClock(department, At(day), At(day));
  }

  // The action on the employee's day as its screen sets it off, through the data module.
  static TdmTimeClockClient::TPostOutcome Act(TdmTimeClockClient &dm, TAction action, qint32 empId, QDate day)
  {
    TMemTable *t = dm.FDMTTimeClock;
    const auto field = [t](const char *name) { return t->FieldByName(QLatin1String(name)); };
    switch (action) {
    case TAction::ClockIn:
      return dm.InsertClockIn({empId, 0, At(day), At(day, 7, 0), 0, 0, 1});
    case TAction::ClockOut:
      t->First();
      return dm.ClockRecord(At(day, 15, 37), 1);
    case TAction::EditorSave:
      // The editor moves the start half an hour earlier and saves.
      t->First();
      dm.SetEdittingTimeRec(true);
      t->Edit();
      field("CalcStartTime")->SetAsDateTime(At(day, 6, 30));
      return dm.ClockRecord(At(day, 16, 0), 1);
    case TAction::EditorAdd: {
      // The editor's new record of the day, 07:00 to 15:37 (the employee's work days are not copied to
      // it: no absentee hours).
      dm.SetEdittingTimeRec(true);
      if (!t->Active())
        t->Open();
      t->Insert();
      dm.AssignEmployee(empId);
      field("TIME_CLOCK_DATE")->SetAsDateTime(At(day));
      field("CalcStartTime")->SetAsDateTime(At(day, 7, 0));
      field("CalcEndTime")->SetAsDateTime(At(day, 15, 37));
      return dm.ClockRecord(At(day, 16, 0), 1);
    }
    case TAction::GridPost:
      // The grid's cell of the end, typed over.
      t->First();
      t->Edit();
      field("EndTime")->SetAsDateTime(At(day, 16, 0));
      return dm.PostRecord();
    case TAction::Delete:
      t->First();
      return dm.DeleteCurrentRecord(1);
    }
    return {};
  }

private slots:
  void initTestCase()
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString()));
    FProxy = std::make_unique<TFaultProxy>(quint16(FServer.Port()));
    FProvider = std::make_unique<TEmsProvider>(&FTransport);
    FProvider->SetURLHost(FServer.Host());
    FProvider->SetURLPort(FProxy->Port());
    FProvider->SetTimeout(LimitMs);
    FAuth = std::make_unique<TBackendAuth>(FProvider.get());
    FAuth->SetUserName(QStringLiteral("admin"));
    FAuth->SetPassword(QStringLiteral("demo"));
    FAuth->Login();
    QVERIFY(FAuth->LoggedIn());
    Global::Database = DatabaseName;
    FDepartment = LoggedInDepartment(FProvider.get(), FAuth.get(), DatabaseName);
    QVERIFY(FDepartment > 0);
  }

  void cleanupTestCase() { FProxy->SetFault(TFault::None); }

  // Every action through every fault, the fault on its post alone (the day's read-back gets through)
  // and on every request from the post on (the server cannot be asked either).
  void heldOnceOrNotAtAll_data()
  {
    QTest::addColumn<TAction>("action");
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<bool>("readBackFails");
    QTest::addColumn<QString>("before"); // the employee's stored day before the action
    QTest::addColumn<QString>("after");  // and with the action's change
    QTest::addColumn<bool>("held");      // which of the two the fault leaves
    QTest::addColumn<TResult>("result");

    const struct {
      const char *Name;
      TAction Action;
      const char *Before;
      const char *After;
    } actions[] = {
        {"clock in", TAction::ClockIn, "", "I 420-0 0.00 0.00 0.00"},
        // 07:00 to 15:37: 8.62 h less the 45 min of breaks, by the quarter hour: 7.75 regular, and the
        // quarter short of the 8 h day absent.
        {"clock out", TAction::ClockOut, "I 420-0 0.00 0.00 0.00", "O 420-937 7.75 0.00 0.25"},
        // From 06:30: 9.12 h less 45 min: 8 regular and a quarter of overtime.
        {"editor save", TAction::EditorSave, "O 420-937 7.75 0.00 0.25", "O 390-937 8.00 0.25 0.00"},
        {"editor add", TAction::EditorAdd, "", "O 420-937 7.75 0.00 0.00"},
        // To 16:00: 9 h less 45 min.
        {"grid post", TAction::GridPost, "O 420-937 7.75 0.00 0.25", "O 420-960 8.00 0.25 0.00"},
        {"delete", TAction::Delete, "O 420-937 7.75 0.00 0.25", ""},
    };
    const struct {
      const char *Name;
      TFault Fault;
      bool Stored; // the server got the post and stored it
    } faults[] = {
        {"none", TFault::None, true},
        {"reset before forward", TFault::ResetBeforeForward, false},
        {"reset after stored", TFault::ResetAfterStored, true},
        // The post on the connection its loads kept, which a transport must not send again blind.
        {"reset after stored on a kept connection", TFault::ResetAfterStoredOnReuse, true},
        {"answer past the limit", TFault::DelayPastLimit, true},
        {"answer cut", TFault::CutAnswer, true},
        {"500", TFault::Status500, true},
        {"502", TFault::Status502, true},
        {"503", TFault::Status503, true},
        {"never answered", TFault::NeverAnswer, true},
    };
    for (const auto &a : actions)
      for (const auto &f : faults)
        for (const bool readBackFails : {false, true}) {
          // A first request on a connection passes the kept-connection fault: the read-back would pass.
          if ((f.Fault == TFault::None || f.Fault == TFault::ResetAfterStoredOnReuse) && readBackFails)
            continue;
          const TResult result = f.Fault == TFault::None ? TResult::Recorded
                                 : readBackFails         ? TResult::Unknown
                                 : f.Stored              ? TResult::Recorded
                                                         : TResult::NotRecorded;
          QTest::addRow("%s, %s%s", a.Name, f.Name, readBackFails ? ", server gone" : "")
              << a.Action << f.Fault << readBackFails << QString::fromLatin1(a.Before)
              << QString::fromLatin1(a.After) << f.Stored << result;
        }
  }
  void heldOnceOrNotAtAll()
  {
    QFETCH(TAction, action);
    QFETCH(TFault, fault);
    QFETCH(bool, readBackFails);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, held);
    QFETCH(TResult, result);
    // A work day of its own (weekends take no absentee hours).
    QDate day;
    do
      day = QDate::currentDate().addDays(-40 - ++FDaysUsed);
    while (day.dayOfWeek() > 5);
    FProxy->SetFault(TFault::None);
    FProxy->SetDelayMs(LimitMs + 1000);
    TdmTimeClockClient dm(FProvider.get(), FAuth.get());
    dm.SetUsername(QStringLiteral("admin"));
    dm.SetUserLoginID(1);
    dm.LoadEmployees(FDepartment);
    const qint32 empId = dm.FDMTEmployee->FieldByName(QStringLiteral("EMP_ID"))->AsInteger();
    dm.LoadTimeClock(FDepartment, At(day), At(day));
    QVERIFY(dm.FDMTTimeClock->IsEmpty());
    if (action == TAction::ClockOut)
      Clock(dm, FDepartment, empId, day, QTime(7, 0));
    else if (action != TAction::ClockIn && action != TAction::EditorAdd)
      Clock(dm, FDepartment, empId, day, QTime(7, 0), QTime(15, 37));
    QCOMPARE(StoredDay(empId, day), before);

    const int faulted = FProxy->Faulted();
    if (readBackFails)
      FProxy->SetFaultFrom(fault, PostPrefix);
    else
      FProxy->SetFault(fault, PostPrefix, 1);
    const TdmTimeClockClient::TPostOutcome outcome = Act(dm, action, empId, day);
    FProxy->SetFault(TFault::None);
    if (fault != TFault::None)
      QVERIFY(FProxy->Faulted() > faulted);

    QCOMPARE(StoredDay(empId, day), held ? after : before);
    QCOMPARE(outcome.Result, result);
    const QString message = outcome.Message();
    switch (result) {
    case TResult::Recorded:
      QCOMPARE(message, QString());
      break;
    case TResult::NotRecorded:
      QVERIFY2(message.startsWith(QStringLiteral("Not recorded: the server does not hold it")),
               qPrintable(message));
      break;
    case TResult::Unknown:
      QVERIFY2(message.startsWith(QStringLiteral("Not known whether it was recorded")) &&
                   message.contains(QStringLiteral("check the record")),
               qPrintable(message));
      break;
    }
    if (result == TResult::Recorded)
      return;

    // Saved again once the server answers, as the editor and the grid keep the change for: the
    // server then holds it once.
    if (action == TAction::EditorSave || action == TAction::EditorAdd || action == TAction::GridPost) {
      if (action == TAction::GridPost)
        dm.FDMTTimeClock->Edit();
      const TdmTimeClockClient::TPostOutcome again =
          action == TAction::GridPost ? dm.PostRecord() : dm.ClockRecord(At(day, 16, 0), 1);
      QVERIFY2(again.Recorded(), qPrintable(again.Message()));
      QCOMPARE(StoredDay(empId, day), after);
    }
  }
};

QTEST_GUILESS_MAIN(TestTimeClockFaults)
#include "tst_TimeClockFaults.moc"
