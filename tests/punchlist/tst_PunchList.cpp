// The punch list driven as its users drive it: the badge scanner types into the focused list, the
// administrator taps and filters, the questions are answered through the overlay dialog, against a
// running qvx-server.
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/TimeClockClientdm.h"

#include "PunchListSession.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Multi-line dialog texts break lines with "\r\n".
const QString CrLf = QStringLiteral("\r\n");
constexpr int OtherDepartmentEmployee = 13; // seeded in the yard's department
// The employee inserted in initTestCase whose name holds an apostrophe.
constexpr int ApostropheEmployee = 100;

// Adds the time of day to a day's start: At(day, 15, 37, 59, 900) is 56279 seconds and 900 ms
// after the day begins.
TDateTime At(TDateTime day, int h, int m, int s = 0, int ms = 0)
{
  return day.AddMs(((h * 60 + m) * 60 + s) * TDateTime::MsPerSecond + ms);
}

// One TIME_CLOCK row as Records reads it; Reg, OT and DT are already unscaled to hours.
struct TRecord {
  qint64 Id = 0;
  int EmpID = 0;
  QString Status;
  TDateTime Start, End, CalcStart, CalcEnd, Date;
  int EmpTimeID = 0;
  int UserLoginID = 0;
  double Reg = 0, OT = 0, DT = 0, Absentee = 0;
  int AbsenteeCode = 0;
  double Latitude = 0;
};

} // namespace

// The session base supplies the database, Exec, the main form FForm and the dialog helpers; FFrame
// is the punch list opened by Open.
class TestPunchList : public QObject, public TPunchListSession {
  Q_OBJECT

  TTimeClockFrame *FFrame = nullptr;
  // FFirstDay is the first test Monday; FDays counts the weeks handed out so far.
  TDateTime FFirstDay;
  int FDays = 0;
  TDateTime FDay;

  // ---- Server data

  // A stored time record of the demo department; times are times of the test's day (0: not set).
  qint64 AddRecord(int empID, const QString &status, TDateTime start, TDateTime end, TDateTime day,
                   int empTimeID = 0, const QString &accrual = QStringLiteral("T"), int absenteeCode = 0,
                   double absenteeHrs = 0)
  {
    // Shift, cost centre and pay group are copied from the employee's row; the calculated times
    // equal the stored ones, and approval, break override and next-day flags start at 0. The
    // returned value is the new record's identifier, as the tests compare it with Records' Id.
    return Exec(
        QStringLiteral(
            "INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, TIME_CLOCK_DATE, ET_ACCRUAL_FLAG, "
            "CalcStartTime, CalcEndTime, EMP_TIME_ID, SHIFT_CNTL_ID, COST_CENTER_ID, PAY_GROUP_ID, "
            "ABSENTEE_CODE_ID, ABSENTEE_HRS, TimeRecApproved, BreakOverride, NEXT_DAY) "
            "SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, SHIFT_CNTL_ID, COST_CENTER_ID, PAY_GROUP_ID, ?, ?, 0, 0, 0 "
            "FROM EMPLOYEES WHERE EMP_ID = ?"),
        {empID, status, start.Ms(), end.Ms(), day.Ms(), accrual, start.Ms(), end.Ms(), empTimeID,
         absenteeCode, absenteeHrs, empID});
  }

  // Ordered by start then identifier, so a clock-back-in record comes after the record it follows.
  QList<TRecord> Records(int empID, TDateTime day)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral(
        "SELECT TIME_CLOCK_ID, EMP_ID, Status, StartTime, EndTime, CalcStartTime, CalcEndTime, "
        "TIME_CLOCK_DATE, EMP_TIME_ID, USER_LOGIN_ID, REG_HRS, OT_HRS, DT_HRS, ABSENTEE_HRS, "
        "ABSENTEE_CODE_ID, LATITUDE FROM TIME_CLOCK WHERE EMP_ID = ? AND TIME_CLOCK_DATE = ? "
        "ORDER BY StartTime, TIME_CLOCK_ID"));
    q.addBindValue(empID);
    q.addBindValue(day.Ms());
    // qFatal ends the whole test program, not only the current test.
    if (!q.exec())
      qFatal("%s", qPrintable(q.lastError().text()));
    QList<TRecord> records;
    while (q.next()) {
      TRecord r;
      r.Id = q.value(0).toLongLong();
      r.EmpID = q.value(1).toInt();
      r.Status = q.value(2).toString();
      r.Start = TDateTime::FromMs(q.value(3).toLongLong());
      r.End = TDateTime::FromMs(q.value(4).toLongLong());
      r.CalcStart = TDateTime::FromMs(q.value(5).toLongLong());
      r.CalcEnd = TDateTime::FromMs(q.value(6).toLongLong());
      r.Date = TDateTime::FromMs(q.value(7).toLongLong());
      r.EmpTimeID = q.value(8).toInt();
      r.UserLoginID = q.value(9).toInt();
      // Hour columns hold hours times 10000: 77500 reads as 7.75; ABSENTEE_HRS, below, is read as
      // a plain number.
      r.Reg = q.value(10).toLongLong() / 10000.0;
      r.OT = q.value(11).toLongLong() / 10000.0;
      r.DT = q.value(12).toLongLong() / 10000.0;
      r.Absentee = q.value(13).toDouble();
      r.AbsenteeCode = q.value(14).toInt();
      r.Latitude = q.value(15).toDouble();
      records << r;
    }
    return records;
  }

  // Counts the records of every employee on that day.
  int DayRecordCount(TDateTime day)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK WHERE TIME_CLOCK_DATE = ?"));
    q.addBindValue(day.Ms());
    q.exec();
    q.next();
    return q.value(0).toInt();
  }

  // ---- The screen

  // Each test clocks on a day of its own, a Monday with no seeded records.
  void NewDay() { FDay = FFirstDay.AddDays(7 * FDays++); }

  void SetClock(TDateTime now)
  {
    // The program's clock then stands still at that instant until the next call.
    SetNowForTesting([now] { return now; });
  }

  // The administrator logs in as id 1 and the clerk as id 2, which a clerk's posted record
  // carries; filterParam picks the cost-centre (0) or shift (1) filter.
  void Open(bool admin, int filterParam = 0)
  {
    FForm->SetTimeClockAdmin(admin);
    FForm->SetUserLoginID(admin ? 1 : 2);
    FForm->SetFilterParam(filterParam);
    FForm->SetUsername(admin ? QStringLiteral("admin") : QStringLiteral("clerk"));
    FFrame = TTimeClockFrame::OpenPunchList(FForm);
  }

  void Press(QPushButton *button)
  {
    // Checking first makes a missing question fail the test instead of clicking a hidden button.
    QVERIFY(DialogShown());
    QVERIFY(button->isVisibleTo(Dialog()));
    button->click();
  }

  // The scanner types into whatever has the focus: that must be the list.
  void Scan(const QString &text)
  {
    // Scan fails unless the list holds the focus, since the text ends with Return.
    QWidget *focus = QApplication::focusWidget();
    QCOMPARE(focus, static_cast<QWidget *>(FFrame->ListView1()));
    QTest::keyClicks(focus, text);
    QTest::keyClick(focus, Qt::Key_Return);
  }

  int RowOf(const QString &name) const
  {
    // The first row showing that name, or -1 when none does.
    for (int row = 0; row < FFrame->ItemCount(); ++row)
      if (FFrame->ItemText(row) == name)
        return row;
    return -1;
  }

  // A tap on the radio's indicator, where a radio button takes its clicks.
  static void Choose(QRadioButton *radio)
  {
    // Eight pixels in from the left, at half height, lands on the indicator.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
  }

  void TapButton(int row)
  {
    QListView *list = FFrame->ListView1();
    // Scrolling first keeps the row's rectangle on screen; the status button's area is then taken
    // from it and clicked at its centre on the viewport.
    list->scrollTo(list->model()->index(row, 0));
    const QRect rect = TTimeClockItemDelegate::ButtonRect(list->visualRect(list->model()->index(row, 0)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }

private slots:
  void initTestCase()
  {
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The first free Monday a week or more ahead: the demo data covers the last few days only.
    TDateTime day = Date().AddDays(7);
    // Steps forward until Monday: a Wednesday start moves five days.
    while (day.ToQDate().dayOfWeek() != Qt::Monday)
      day = day.AddDays(1);
    FFirstDay = day;

    // The doubled quote stores O'Brien, Pat; the employee is put in the session's department.
    Exec(QStringLiteral(
             "INSERT INTO EMPLOYEES (EMP_ID, EMP_NO, EmpName, DEPARTMENT_ID, COST_CENTER_ID, SHIFT_CNTL_ID, "
             "PAY_GROUP_ID, OLOT, OLDT, HOURS_PER_DAY, SHIFT_TYPE) "
             "VALUES (?, 1100, 'O''Brien, Pat', ?, 101, 1, 1, 8, 12, 8, 'I')"),
         {ApostropheEmployee, Department});
  }

  void cleanupTestCase() { StopSession(); }

  void init()
  {
    // Each test gets a fresh Monday with the clock at 07:00:30.
    NewDay();
    SetClock(At(FDay, 7, 0, 30));
  }

  void cleanup()
  {
    // Closes any dialog a test left, resets the list and sets the refresh rate back to 0, which
    // screenOfEachUser raised.
    CloseDialogs();
    if (FFrame)
      FFrame->ResetPunchList();
    FForm->SetRefreshRate(0);
  }

  void firstScanClocksIn()
  {
    Open(false);
    QCOMPARE(FFrame->ShownDate(), FDay);
    // A lower-case prefix is accepted as a badge.
    Scan(QStringLiteral("e-1"));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> records = Records(1, FDay);
    QCOMPARE(records.size(), 1);
    const TRecord &r = records[0];
    QCOMPARE(r.Status, QStringLiteral("I"));
    // 07:00:30 is stored as 07:00: seconds are dropped.
    QCOMPARE(r.Start, At(FDay, 7, 0));
    QCOMPARE(r.CalcStart, At(FDay, 7, 0));
    // An end equal to the day's start means the record has no end yet.
    QCOMPARE(r.End, FDay);
    QCOMPARE(r.CalcEnd, FDay);
    QCOMPARE(r.EmpTimeID, 0);
    QCOMPARE(r.UserLoginID, 2);
    QCOMPARE(r.Latitude, 49.25);
    // The clerk's list shows who is in, with the new record selected.
    const int row = RowOf(EmployeeName(1));
    QVERIFY(row >= 0);
    QCOMPARE(FFrame->ItemIndex(), row);
    QCOMPARE(FFrame->ItemTag(row), int(r.Id));
    QCOMPARE(FFrame->ItemButtonText(row), QStringLiteral("IN"));
    QCOMPARE(FFrame->ItemButtonColour(row), QColor::fromRgba(0xFFFF0000));
    QCOMPARE(FFrame->TempStr, QString());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FFrame->ListView1()));
  }

  void secondScanClocksOutWithTheHourRules()
  {
    Open(true);
    // Clocks in at 07:00 from the 07:00:30 clock set by init.
    Scan(QStringLiteral("E-1"));
    // 15:37:59.9 clocks 15:37: the minute is never rounded up.
    SetClock(At(FDay, 15, 37, 59, 900));
    Scan(QStringLiteral("E-1"));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> records = Records(1, FDay);
    QCOMPARE(records.size(), 1);
    const TRecord &r = records[0];
    QCOMPARE(r.Status, QStringLiteral("O"));
    QCOMPARE(r.Start, At(FDay, 7, 0));
    QCOMPARE(r.End, At(FDay, 15, 37));
    QCOMPARE(r.CalcEnd, At(FDay, 15, 37));
    // 07:00 to 15:37 is 8 h 37 min raw, giving 7.75 regular and 0.25 short of the day.
    QCOMPARE(r.Reg, 7.75);
    QCOMPARE(r.OT, 0.0);
    QCOMPARE(r.DT, 0.0);
    QCOMPARE(r.Absentee, 0.25);
    const int row = RowOf(EmployeeName(1));
    QCOMPARE(FFrame->ItemIndex(), row);
    QCOMPARE(FFrame->ItemButtonText(row), QStringLiteral("Clocked Out"));
    QCOMPARE(FFrame->ItemButtonColour(row), QColor::fromRgba(0xFF000080));
  }

  void thirdScanAsksToClockBackIn_data()
  {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no posts nothing") << false;
    QTest::newRow("yes posts a new record") << true;
  }
  void thirdScanAsksToClockBackIn()
  {
    QFETCH(bool, yes);
    // An already completed record with time id 77.
    AddRecord(1, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 10, 0), FDay, 77);
    SetClock(At(FDay, 10, 30, 10));
    Open(false);
    Scan(QStringLiteral("E-1"));
    QCOMPARE(DialogText(), QStringLiteral("Employee: ") + EmployeeName(1) +
                               QStringLiteral(" Has Been Clocked Out.") + CrLf +
                               QStringLiteral(" - Clock Employee Back In?"));
    // Nothing is posted while the question waits.
    QCOMPARE(Records(1, FDay).size(), 1);
    Press(yes ? Dialog()->btnYes : Dialog()->btnNo);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> records = Records(1, FDay);
    QCOMPARE(records.size(), yes ? 2 : 1);
    if (yes) {
      QCOMPARE(records[1].Status, QStringLiteral("I"));
      QCOMPARE(records[1].Start, At(FDay, 10, 30));
      // The new record carries the employee's own completed record's time id.
      QCOMPARE(records[1].EmpTimeID, 77);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FFrame->ListView1()));
  }

  void recordWithoutTimesIsClockedIn()
  {
    // Status N with all times at the day's start: the scan fills in this same record rather than
    // adding one.
    const qint64 id = AddRecord(5, QStringLiteral("N"), FDay, FDay, FDay);
    SetClock(At(FDay, 8, 15, 40));
    Open(false);
    Scan(QStringLiteral("E-5"));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> records = Records(5, FDay);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].Id, id);
    QCOMPARE(records[0].Status, QStringLiteral("I"));
    QCOMPARE(records[0].Start, At(FDay, 8, 15));
  }

  void openRecordAmongOthersIsClockedOut()
  {
    // Two records of one employee; only the second has no end and is the one clocked out.
    const qint64 first = AddRecord(2, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 10, 0), FDay);
    const qint64 open = AddRecord(2, QStringLiteral("I"), At(FDay, 10, 30), FDay, FDay);
    SetClock(At(FDay, 16, 15));
    Open(true);
    Scan(QStringLiteral("E-2"));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> records = Records(2, FDay);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].Id, first);
    QCOMPARE(records[0].End, At(FDay, 10, 0));
    QCOMPARE(records[1].Id, open);
    QCOMPARE(records[1].Status, QStringLiteral("O"));
    QCOMPARE(records[1].End, At(FDay, 16, 15));
    // The scanned employee's clocked record is selected again after the reload.
    QCOMPARE(FFrame->ItemTag(FFrame->ItemIndex()), int(open));
  }

  void scansThatChangeNothing_data()
  {
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("message");
    // A text that is not a badge is ignored without any message.
    QTest::newRow("not a badge") << "X-1" << QString();
    QTest::newRow("identifier not a number") << "E-1A"
                                             << "'1A' is not a valid integer value";
    QTest::newRow("unknown employee")
        << "E-999"
        << QStringLiteral(
               "An Error Occurred Processing Time Record!\r\nNo employee has the badge number 999.");
    QTest::newRow("employee of another department")
        << QStringLiteral("E-%1").arg(OtherDepartmentEmployee)
        << QStringLiteral(
               "An Error Occurred Processing Time Record!\r\nEmployee %1 is not in this department.")
               .arg(OtherDepartmentEmployee);
  }
  void scansThatChangeNothing()
  {
    QFETCH(QString, scan);
    QFETCH(QString, message);
    // One record exists beforehand, so a count of 1 afterwards means nothing was posted.
    AddRecord(3, QStringLiteral("I"), At(FDay, 6, 30), FDay, FDay);
    Open(true);
    const QString filter = dmTimeClockClient->FDMTTimeClock->Filter();
    Scan(scan);
    QCOMPARE(DialogText(), message);
    QCOMPARE(DayRecordCount(FDay), 1);
    QCOMPARE(FFrame->TempStr, QString());
    // The list's filter must be left as it was.
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->Filter(), filter);
  }

  // A scan made while a message is open: an information is closed and the scan taken; a question
  // refuses it visibly and stays. The list behind gets no keystroke until then.
  void scanWithAMessageOpen_data()
  {
    QTest::addColumn<bool>("question");
    QTest::newRow("information") << false;
    QTest::newRow("question") << true;
  }
  void scanWithAMessageOpen()
  {
    QFETCH(bool, question);
    // The form must be the active window for focus, and so the scanner's keys, to reach the list.
    QApplication::setActiveWindow(FForm);
    QVERIFY(QTest::qWaitForWindowActive(FForm));
    if (question)
      AddRecord(1, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 10, 0), FDay);
    SetClock(At(FDay, 10, 30, 10));
    Open(false);
    // E-999 raises an error message; E-1, clocked out at 10:00, raises a question.
    Scan(question ? QStringLiteral("E-1") : QStringLiteral("E-999"));
    const QString message = DialogText();
    QVERIFY(!message.isEmpty());
    // Only a question shows a Yes button.
    QCOMPARE(Dialog()->btnYes->isVisible(), question);

    Scan(QStringLiteral("E-5"));
    QCOMPARE(FFrame->TempStr, QString());
    if (question) {
      QCOMPARE(DialogText(), message);
      QVERIFY(Dialog()->lbRefused->isVisible());
      QCOMPARE(Dialog()->lbRefused->text(), QStringLiteral("Scan not taken: answer the question first."));
      // The refused scan posts nothing for employee 5.
      QVERIFY(Records(5, FDay).isEmpty());
      Press(Dialog()->btnNo);
      QCOMPARE(Records(1, FDay).size(), 1);
    } else {
      QVERIFY2(!DialogShown(), qPrintable(DialogText()));
      const QList<TRecord> records = Records(5, FDay);
      QCOMPARE(records.size(), 1);
      QCOMPARE(records[0].Status, QStringLiteral("I"));
      QCOMPARE(records[0].Start, At(FDay, 10, 30));
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FFrame->ListView1()));
  }

  void nameWithAnApostrophe()
  {
    Open(true);
    Scan(QStringLiteral("E-%1").arg(ApostropheEmployee));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    SetClock(At(FDay, 12, 0));
    Scan(QStringLiteral("E-%1").arg(ApostropheEmployee));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> records = Records(ApostropheEmployee, FDay);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].Status, QStringLiteral("O"));
    // The name is shown with its apostrophe as stored.
    QCOMPARE(FFrame->ItemText(FFrame->ItemIndex()), QStringLiteral("O'Brien, Pat"));
  }

  void scanOfANamesakeClocksTheScannedEmployee()
  {
    // A second employee of the department under employee 1's name.
    const int namesake = ApostropheEmployee + 1;
    // The namesake copies every field of employee 1, name included, under a new badge number.
    Exec(
        QStringLiteral("INSERT INTO EMPLOYEES (EMP_ID, EMP_NO, EmpName, DEPARTMENT_ID, COST_CENTER_ID, "
                       "SHIFT_CNTL_ID, PAY_GROUP_ID, OLOT, OLDT, HOURS_PER_DAY, SHIFT_TYPE) "
                       "SELECT ?, 1101, EmpName, DEPARTMENT_ID, COST_CENTER_ID, SHIFT_CNTL_ID, PAY_GROUP_ID, "
                       "OLOT, OLDT, HOURS_PER_DAY, SHIFT_TYPE FROM EMPLOYEES WHERE EMP_ID = 1"),
        {namesake});
    // Runs on leaving the test, even after a failed check, so later tests see only the seeded
    // employees.
    const auto removeNamesake = qScopeGuard([&] {
      Exec(QStringLiteral("DELETE FROM TIME_CLOCK WHERE EMP_ID = ?"), {namesake});
      Exec(QStringLiteral("DELETE FROM EMPLOYEES WHERE EMP_ID = ?"), {namesake});
    });
    Open(true);
    Scan(QStringLiteral("E-1"));
    SetClock(At(FDay, 9, 0));
    // Employee 1, clocked in at 07:00 under the same name, must stay in.
    Scan(QStringLiteral("E-%1").arg(namesake));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> first = Records(1, FDay);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].Status, QStringLiteral("I"));
    const QList<TRecord> second = Records(namesake, FDay);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0].Status, QStringLiteral("I"));
    QCOMPARE(second[0].Start, At(FDay, 9, 0));
  }

  // A tablet left on another date: the scan clocks on today, the list comes back to today first and
  // says so.
  void scanClocksOnToday()
  {
    Open(true);
    const TDateTime earlier = FDay.AddDays(-1);
    // The date edit gets the focus first, so setDate counts as the administrator's choice; focus
    // returns to the list before the scan, as Scan requires.
    FFrame->deTimeClockDate->setFocus();
    FFrame->deTimeClockDate->setDate(earlier.ToQDate()); // the administrator picks the date
    QCOMPARE(FFrame->FromDate(), earlier);
    SetClock(At(FDay, 0, 45, 30));
    FFrame->ListView1()->setFocus();
    Scan(QStringLiteral("E-6"));
    QCOMPARE(DialogText(), QStringLiteral("Back to today: a scan clocks on today's date."));
    const QList<TRecord> records = Records(6, FDay);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].Start, At(FDay, 0, 45));
    QCOMPARE(Records(6, earlier).size(), 0);
    QCOMPARE(FFrame->ShownDate(), FDay);
    QCOMPARE(FFrame->FromDate(), FDay);
    QCOMPARE(dmTimeClockClient->TimeClockDate(), FDay);
    QVERIFY(RowOf(EmployeeName(6)) >= 0);
  }

  // A badge read twice within a second: the second read would end the record in the minute it began.
  void doubleScanIsNotAClockOut()
  {
    Open(false);
    // 01:01:10 and then 01:01:50 fall in the same minute.
    SetClock(At(FDay, 1, 1, 10));
    Scan(QStringLiteral("E-8"));
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    SetClock(At(FDay, 1, 1, 50));
    Scan(QStringLiteral("E-8"));
    QCOMPARE(DialogText(), QStringLiteral("clocked in at 01:01; scan again after a minute to clock out"));
    const QList<TRecord> records = Records(8, FDay);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].Status, QStringLiteral("I"));
    QCOMPARE(records[0].End, FDay);
    CloseDialogs();
    // A minute on, the scan clocks out.
    SetClock(At(FDay, 1, 2, 0));
    Scan(QStringLiteral("E-8"));
    QCOMPARE(Records(8, FDay).at(0).Status, QStringLiteral("O"));
  }

  // The night shift: Easton (5) clocked in on Monday at 22:00 and out at 06:00 on Tuesday is paid on
  // Monday what 07:00-15:00 pays: 8 raw hours; breaks 15 (from 4 h) + 30 (from 6 h), the paid break
  // not (8 is not below 8): 45 minutes; 8 - 0.75 = 7.25 regular, 0 overtime, 8 - 7.25 = 0.75 absent.
  // Tuesday gets no record.
  void nightShiftIsClockedOutOnItsDay_data()
  {
    QTest::addColumn<bool>("tap"); // an administrator's tap on Monday's list, else a scan on Tuesday's
    QTest::newRow("scan") << false;
    QTest::newRow("tap") << true;
  }
  void nightShiftIsClockedOutOnItsDay()
  {
    QFETCH(bool, tap);
    const TDateTime tuesday = FDay.AddDays(1);
    const qint64 id = AddRecord(5, QStringLiteral("I"), At(FDay, 22, 0), FDay, FDay);
    SetClock(At(tuesday, 6, 0, 20));
    Open(tap);
    if (tap) {
      FFrame->deTimeClockDate->setFocus();
      // The tap path moves the administrator's list back to Monday, since the clock is on Tuesday.
      FFrame->deTimeClockDate->setDate(FDay.ToQDate());
      const int row = RowOf(EmployeeName(5));
      QVERIFY(row >= 0);
      TapButton(row);
      QCOMPARE(DialogText(), QStringLiteral("Clock Out  Employee: %1?").arg(EmployeeName(5)));
      Press(Dialog()->btnYes);
    } else {
      Scan(QStringLiteral("E-5"));
    }
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TRecord> records = Records(5, FDay);
    QCOMPARE(records.size(), 1);
    const TRecord &r = records[0];
    QCOMPARE(r.Id, id);
    QCOMPARE(r.Status, QStringLiteral("O"));
    QCOMPARE(r.End, At(FDay, 6, 0)); // the time of day on the record's date, with Next Day
    QCOMPARE((QList<double>{r.Reg, r.OT, r.DT, r.Absentee}), (QList<double>{7.25, 0, 0, 0.75}));
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT NEXT_DAY FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"));
    q.addBindValue(id);
    QVERIFY(q.exec() && q.next());
    // NEXT_DAY 1 marks an end on the day after the record's date.
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(Records(5, tuesday).size(), 0);
  }

  // An open record older than a night shift (Monday 10:00, 20 hours before Tuesday 06:00) is not
  // closed by a scan: it is named for an administrator, and the scan clocks in as today.
  void openRecordOfTwentyHoursNeedsAnAdministrator()
  {
    const TDateTime tuesday = FDay.AddDays(1);
    AddRecord(5, QStringLiteral("I"), At(FDay, 10, 0), FDay, FDay);
    SetClock(At(tuesday, 6, 0, 20));
    Open(false);
    Scan(QStringLiteral("E-5"));
    // The date is written in the locale's short format.
    QCOMPARE(DialogText(), QStringLiteral("an open record of %1 needs an administrator")
                               .arg(QLocale().toString(FDay.ToQDate(), QLocale::ShortFormat)));
    const QList<TRecord> monday = Records(5, FDay);
    QCOMPARE(monday.size(), 1);
    QCOMPARE(monday[0].Status, QStringLiteral("I"));
    QCOMPARE(monday[0].End, FDay);
    const QList<TRecord> today = Records(5, tuesday);
    QCOMPARE(today.size(), 1);
    QCOMPARE(today[0].Status, QStringLiteral("I"));
    QCOMPARE(today[0].Start, At(tuesday, 6, 0));
  }

  // A clock behind (the record began at 06:30, the clock says 00:36 of the same day): the clock-out
  // is refused with the editor's text and nothing is stored.
  void clockOutBeforeTheStartIsRefused_data()
  {
    QTest::addColumn<bool>("tap");
    QTest::newRow("scan") << false;
    QTest::newRow("tap") << true;
  }
  void clockOutBeforeTheStartIsRefused()
  {
    QFETCH(bool, tap);
    AddRecord(1, QStringLiteral("I"), At(FDay, 6, 30), FDay, FDay);
    // The clock reads 00:36:05 on the day the record began at 06:30.
    SetClock(At(FDay, 0, 36, 5));
    Open(tap);
    if (tap) {
      TapButton(RowOf(EmployeeName(1)));
      Press(Dialog()->btnYes);
    } else {
      Scan(QStringLiteral("E-1"));
    }
    QCOMPARE(DialogText(), QStringLiteral("An Error Occurred Processing Time Record!\r\n"
                                          "** Start Time Cannot Be > End Time! *** - Update Rejected!"));
    const QList<TRecord> records = Records(1, FDay);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].Status, QStringLiteral("I"));
    QCOMPARE(records[0].End, FDay);
    QCOMPARE(records[0].CalcEnd, FDay);
  }

  void tapOnTheStatusButton_data()
  {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("after");
    // Columns: stored status, button label, question asked, and statuses after Yes, joined with
    // "+".
    QTest::newRow("IN clocks out") << "I"
                                   << "IN"
                                   << "Clock Out  Employee: %1?"
                                   << "O";
    QTest::newRow("OUT clocks in") << "N"
                                   << "OUT"
                                   << "Clock In  Employee: %1?"
                                   << "I";
    // "O+I": the clocked-out record stays and a new open record follows it.
    QTest::newRow("Clocked Out asks back in")
        << "O"
        << "Clocked Out"
        << "Employee: %1 Has Been Clocked Out.\r\n - Clock Employee Back In?"
        << "O+I";
  }
  void tapOnTheStatusButton()
  {
    QFETCH(QString, status);
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(QString, after);
    const bool out = status == QLatin1String("O");
    AddRecord(7, status, status == QLatin1String("N") ? FDay : At(FDay, 6, 0), out ? At(FDay, 9, 0) : FDay,
              FDay);
    SetClock(At(FDay, 11, 45));
    Open(true);
    const int row = RowOf(EmployeeName(7));
    QCOMPARE(FFrame->ItemButtonText(row), button);
    TapButton(row);
    QCOMPARE(DialogText(), question.arg(EmployeeName(7)));
    Press(Dialog()->btnYes);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QStringList statuses;
    for (const TRecord &r : Records(7, FDay))
      statuses << r.Status;
    QCOMPARE(statuses.join(u'+'), after);
  }

  // A day clocked in two pieces, the second clocked out by a tap under each status filter that lists
  // it: the breaks are taken once, from the whole day, whatever the list shows.
  void tapClocksOutOverTheWholeDay_data()
  {
    QTest::addColumn<int>("filter"); // 0: All, 1: IN
    QTest::newRow("All") << 0;
    QTest::newRow("IN") << 1;
  }
  void tapClocksOutOverTheWholeDay()
  {
    QFETCH(int, filter);
    SetClock(At(FDay, 7, 0));
    Open(true);
    // 07:00 in, 11:00 out, then 11:30 back in once Yes answers the question.
    Scan(QStringLiteral("E-1"));
    SetClock(At(FDay, 11, 0));
    Scan(QStringLiteral("E-1"));
    SetClock(At(FDay, 11, 30));
    Scan(QStringLiteral("E-1"));
    Press(Dialog()->btnYes);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    Choose(filter == 1 ? FFrame->rgIN : FFrame->rgAll);
    SetClock(At(FDay, 16, 0));
    const QString name = EmployeeName(1);
    int row = -1;
    // The last row with an IN button is the open second record.
    for (int r = 0; r < FFrame->ItemCount(); ++r)
      if (FFrame->ItemText(r) == name && FFrame->ItemButtonText(r) == QLatin1String("IN"))
        row = r;
    QVERIFY(row >= 0);
    TapButton(row);
    Press(Dialog()->btnYes);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    // Only the All filter leaves the filter text empty.
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->Filter().isEmpty(), filter == 0);
    const QList<TRecord> records = Records(1, FDay);
    QCOMPARE(records.size(), 2);
    // 8.5 hours less 45 break minutes taken once: 4 + 3.75 regular, 0.25 short of the day.
    QCOMPARE((QList<double>{records[0].Reg, records[0].OT, records[0].Absentee}), (QList<double>{4, 0, 0}));
    QCOMPARE((QList<double>{records[1].Reg, records[1].OT, records[1].Absentee}),
             (QList<double>{3.75, 0, 0.25}));
  }

  void tapOnARecordThatCannotBeEditedDoesNothing()
  {
    // A record with accrual flag F: a tap on its button opens no question.
    AddRecord(8, QStringLiteral("I"), At(FDay, 6, 0), FDay, FDay, 0, QStringLiteral("F"));
    Open(true);
    TapButton(RowOf(EmployeeName(8)));
    QVERIFY(!DialogShown());
  }

  void filters()
  {
    AddRecord(1, QStringLiteral("I"), At(FDay, 6, 0), FDay, FDay);           // cost centre 101, shift 1
    AddRecord(3, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 9, 0), FDay); // 102, shift 1
    AddRecord(4, QStringLiteral("N"), FDay, FDay, FDay);                     // 102, shift 2
    AddRecord(5, QStringLiteral("I"), At(FDay, 7, 0), FDay, FDay);           // 103, shift 3
    Open(true);
    auto names = [this] {
      QStringList list;
      for (int row = 0; row < FFrame->ItemCount(); ++row)
        list << FFrame->ItemText(row);
      return list;
    };
    const QString a = EmployeeName(1), c = EmployeeName(3), d = EmployeeName(4), e = EmployeeName(5);
    // Rows follow the order of employees 1, 3, 4, 5.
    QCOMPARE(names(), (QStringList{a, c, d, e}));
    Choose(FFrame->rgIN);
    QCOMPARE(names(), (QStringList{a, e}));
    Choose(FFrame->rgOUT);
    QCOMPARE(names(), QStringList{c});
    Choose(FFrame->rgAbsent);
    QCOMPARE(names(), QStringList{d});
    // The absent filter lists the N record with a green OUT button.
    QCOMPARE(FFrame->ItemButtonText(0), QStringLiteral("OUT"));
    QCOMPARE(FFrame->ItemButtonColour(0), QColor::fromRgba(0xFF008000));
    Choose(FFrame->rgAll);
    QCOMPARE(names(), (QStringList{a, c, d, e}));

    // Cost centres: item 0 is no filter, the others carry their identifiers.
    QVERIFY(FFrame->loCostCenter->isVisibleTo(FFrame));
    QVERIFY(!FFrame->loShift->isVisibleTo(FFrame));
    QCOMPARE(FFrame->lbFilter->text(), QStringLiteral("Cost Center:"));
    // Item 0 means no cost-centre filter, so a real centre sits at index 1 or later.
    const int cutting = FFrame->cbCostCenter->findText(QStringLiteral("Cutting"));
    QVERIFY(cutting >= 1);
    FFrame->cbCostCenter->setCurrentIndex(cutting);
    QCOMPARE(names(), (QStringList{c, d}));
    Choose(FFrame->rgIN);
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->Filter(),
             QStringLiteral("STATUS = 'I'  AND  COST_CENTER_ID = 102"));
    QCOMPARE(names(), QStringList{});
    // Clearing resets the cost centre but keeps the IN status, leaving employees 1 and 5.
    QTest::mouseClick(FFrame->btnClearFilter, Qt::LeftButton);
    QCOMPARE(FFrame->cbCostCenter->currentIndex(), 0);
    QCOMPARE(names(), (QStringList{a, e}));
    Choose(FFrame->rgAll);

    // Shifts, with the cost centre chosen earlier no longer counting.
    FFrame->cbCostCenter->setCurrentIndex(cutting);
    FFrame->SetFilterParam(1);
    QCOMPARE(FFrame->lbFilter->text(), QStringLiteral("Shift:"));
    QVERIFY(FFrame->loShift->isVisibleTo(FFrame));
    FFrame->cbShift->setCurrentIndex(FFrame->cbShift->findText(QStringLiteral("Days")));
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->Filter(), QStringLiteral(" SHIFT_CNTL_ID = 1"));
    QCOMPARE(names(), (QStringList{a, c}));
    QTest::mouseClick(FFrame->btnClearFilter, Qt::LeftButton);
    QCOMPARE(FFrame->cbShift->currentIndex(), 0);
    QCOMPARE(names(), (QStringList{a, c, d, e}));
    // Back to cost centres, as the other tests expect.
    FFrame->SetFilterParam(0);
  }

  void screenOfEachUser_data()
  {
    QTest::addColumn<bool>("admin");
    QTest::newRow("clerk") << false;
    QTest::newRow("administrator") << true;
  }
  void screenOfEachUser()
  {
    QFETCH(bool, admin);
    // A refresh rate of 5 gives a 5 × 60 × 1000 = 300000 ms timer interval.
    FForm->SetRefreshRate(5);
    AddRecord(1, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 9, 0), FDay);
    AddRecord(2, QStringLiteral("I"), At(FDay, 6, 0), FDay, FDay);
    Open(admin);
    for (QWidget *w :
         {FFrame->ToolBarStatus, FFrame->ToolBarApprove, FFrame->ToolBarFilter,
          static_cast<QWidget *>(FFrame->btnTimeClockAdd), static_cast<QWidget *>(FFrame->btnEditTimeClock)})
      QCOMPARE(w->isVisibleTo(FFrame), admin);
    QCOMPARE(FFrame->deTimeClockDate->isEnabled(), admin);
    QVERIFY(!FFrame->btnApproveAll->isVisibleTo(FFrame));
    QCOMPARE(FFrame->rgAll->isChecked(), admin);
    QCOMPARE(FFrame->rgIN->isChecked(), !admin);
    // The clerk starts on the IN filter, so only employee 2's open record shows; the administrator
    // sees both.
    QCOMPARE(FFrame->ItemCount(), admin ? 2 : 1);
    QCOMPARE(FFrame->ItemIndex(), 0);
    QCOMPARE(FFrame->TimerTimeClock->isActive(), !admin);
    QCOMPARE(FFrame->TimerTimeClock->interval(), 300000);
    QVERIFY(FFrame->Timer2->isActive());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FFrame->ListView1()));
  }

  void refreshTimerReloadsForClerksOnly_data()
  {
    QTest::addColumn<bool>("admin");
    QTest::newRow("clerk") << false;
    QTest::newRow("administrator") << true;
  }
  void refreshTimerReloadsForClerksOnly()
  {
    QFETCH(bool, admin);
    Open(admin);
    QCOMPARE(FFrame->ItemCount(), 0);
    AddRecord(6, QStringLiteral("I"), At(FDay, 6, 45), FDay, FDay); // clocked in on another device
    // Calls the refresh slot directly instead of waiting for the timer.
    FFrame->TimerTimeClockTimer();
    QCOMPARE(FFrame->ItemCount(), admin ? 0 : 1);
  }

  void midnightReloadsTheNextDay_data()
  {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("loggedOut");
    QTest::newRow("clerk rolls over") << false << false;
    QTest::newRow("administrator stays") << true << false;
    QTest::newRow("logged-out clerk waits for the next login") << false << true;
  }
  void midnightReloadsTheNextDay()
  {
    QFETCH(bool, admin);
    QFETCH(bool, loggedOut);
    const bool rollsOver = !admin && !loggedOut;
    const TDateTime next = FDay.AddDays(1);
    AddRecord(3, QStringLiteral("I"), At(FDay, 16, 0), FDay, FDay);
    // A record on the next day, listed only when the screen moves to that day.
    AddRecord(4, QStringLiteral("I"), At(next, 0, 0), next, next);
    SetClock(At(FDay, 23, 59, 59));
    Open(admin);
    // A tick at 23:59:59 updates the clock label and keeps the day.
    FFrame->Timer2Timer();
    QCOMPARE(FFrame->lbTime->text(), QStringLiteral("23:59:59"));
    QCOMPARE(FFrame->ItemText(0), EmployeeName(3));
    SetClock(At(next, 0, 0, 1));
    // The clerk is logged out across the tick and logged back in after it, so the rest of the run
    // still reaches the server.
    if (loggedOut)
      dmSecurityClient->BackendAuth->Logout();
    FFrame->Timer2Timer();
    if (loggedOut)
      dmSecurityClient->BackendAuth->Login();
    QCOMPARE(FFrame->lbTime->text(), QStringLiteral("00:00:01"));
    QCOMPARE(FFrame->ShownDate(), rollsOver ? next : FDay);
    QCOMPARE(FFrame->FromDate(), rollsOver ? next : FDay);
    QCOMPARE(dmTimeClockClient->TimeClockDate(), rollsOver ? next : FDay);
    QCOMPARE(FFrame->ItemCount(), 1);
    QCOMPARE(FFrame->ItemText(0), EmployeeName(rollsOver ? 4 : 3));
    // The next test must not reuse the day this test moved onto.
    ++FDays; // the next day is taken
  }

  void failedLoadIsReported()
  {
    AddRecord(1, QStringLiteral("I"), At(FDay, 6, 0), FDay, FDay);
    Open(true);
    QCOMPARE(FFrame->ItemCount(), 1);
    TEmsProvider *provider = dmSecurityClient->EMSProvider;
    // Listening and then closing gives a local port with nothing behind it.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    provider->SetURLPort(port);
    QTest::mouseClick(FFrame->btnRefresh, Qt::LeftButton);
    // Restored right after the click, so later loads reach the server again.
    provider->SetURLPort(FServer.Port());
    QVERIFY2(DialogText().startsWith(QStringLiteral("** An Error Occurred Finding Time Records! - ")),
             qPrintable(DialogText()));
    // A failed load leaves the list empty.
    QCOMPARE(FFrame->ItemCount(), 0);
  }

  void refusedPostIsReported_data()
  {
    QTest::addColumn<bool>("scan");
    QTest::newRow("answer to a tap") << false;
    QTest::newRow("badge scan") << true;
  }
  void refusedPostIsReported()
  {
    QFETCH(bool, scan);
    const qint64 id = AddRecord(2, QStringLiteral("I"), At(FDay, 6, 0), FDay, FDay);
    Open(true);
    if (scan) {
      // The employee moved to another department after the list was loaded: the server refuses.
      Exec(QStringLiteral("UPDATE EMPLOYEES SET DEPARTMENT_ID = 20 WHERE EMP_ID = 9"));
      Scan(QStringLiteral("E-9"));
      Exec(QStringLiteral("UPDATE EMPLOYEES SET DEPARTMENT_ID = 10 WHERE EMP_ID = 9"));
      QCOMPARE(Records(9, FDay).size(), 0);
    } else {
      // Someone else removes the record before the administrator's tap is answered.
      Exec(QStringLiteral("DELETE FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"), {id});
      TapButton(RowOf(EmployeeName(2)));
      Press(Dialog()->btnYes);
    }
    QVERIFY2(DialogText().startsWith(QStringLiteral("An Error Occurred Processing Time Record!\r\n")),
             qPrintable(DialogText()));
    // The prefix is 43 characters, so more than 45 means at least three characters of detail
    // follow it.
    QVERIFY(DialogText().size() > 45);
  }

  void answersActOnTheEmployeeTheyAskedAbout()
  {
    AddRecord(1, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 10, 0), FDay, 77);
    AddRecord(4, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 10, 0), FDay, 55);
    SetClock(At(FDay, 10, 45));
    Open(false);
    Scan(QStringLiteral("E-1"));
    const QString first = DialogText();
    QVERIFY(first.contains(EmployeeName(1)));
    // Badges scanned before the answer are refused while the question waits; the answer acts on the
    // employee it asked about.
    Scan(QStringLiteral("E-2"));
    // Both scans come while the question about employee 1 is open.
    Scan(QStringLiteral("E-4"));
    QVERIFY(Records(2, FDay).isEmpty());
    QCOMPARE(DialogText(), first);
    QVERIFY(Dialog()->lbRefused->isVisible());
    Press(Dialog()->btnYes);
    QList<TRecord> records = Records(1, FDay);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].Status, QStringLiteral("I"));
    QCOMPARE(records[1].EmpTimeID, 77);
    QVERIFY(Records(2, FDay).isEmpty());
    // Employee 4 keeps only the completed record added above.
    QCOMPARE(Records(4, FDay).size(), 1);
    // Scanned again once the question is answered, the other employee gets a question of their own.
    Scan(QStringLiteral("E-4"));
    QVERIFY(DialogText().contains(EmployeeName(4)));
    Press(Dialog()->btnNo);
    QCOMPARE(Records(4, FDay).size(), 1);
    QVERIFY(!DialogShown());
  }

  void recalculationKeepsAbsenceRecords()
  {
    const qint64 worked = AddRecord(1, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 37), FDay);
    // An absence record with code 1 and 10 absentee hours, which the recalculation must keep.
    AddRecord(2, QStringLiteral("N"), FDay, FDay, FDay, 0, QStringLiteral("T"), 1, 10);
    Open(true);
    QTest::mouseClick(FFrame->btnRecalc, Qt::LeftButton);
    QCOMPARE(DialogText(), QStringLiteral("Timeclock Recalculation Completed"));
    const QList<TRecord> one = Records(1, FDay);
    QCOMPARE(one[0].Id, worked);
    QCOMPARE(one[0].Reg, 7.75);
    QCOMPARE(one[0].Absentee, 0.25);
    const QList<TRecord> absent = Records(2, FDay);
    QCOMPARE(absent[0].AbsenteeCode, 1);
    QCOMPARE(absent[0].Absentee, 10.0);
  }

  // Recalc Time withdraws the day's approvals: it asks first, and No (the default) keeps them.
  void recalculationAsksBeforeWithdrawingApprovals_data()
  {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no keeps the approvals") << false;
    QTest::newRow("yes recalculates") << true;
  }
  void recalculationAsksBeforeWithdrawingApprovals()
  {
    QFETCH(bool, yes);
    for (int emp : {1, 2}) {
      // Two of the three records are approved, so the question names 2 approvals.
      const qint64 id = AddRecord(emp, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 37), FDay);
      Exec(QStringLiteral("UPDATE TIME_CLOCK SET TimeRecApproved = 1 WHERE TIME_CLOCK_ID = ?"), {id});
    }
    AddRecord(3, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 37), FDay);
    Open(true);
    QTest::mouseClick(FFrame->btnRecalc, Qt::LeftButton);
    QCOMPARE(DialogText(), QStringLiteral("Recalc withdraws 2 approvals. Continue?"));
    Press(yes ? Dialog()->btnYes : Dialog()->btnNo);
    if (yes)
      QCOMPARE(DialogText(), QStringLiteral("Timeclock Recalculation Completed"));
    else
      QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QSqlQuery q(Db());
    q.prepare(
        QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK WHERE TIME_CLOCK_DATE = ? AND TimeRecApproved <> 0"));
    q.addBindValue(FDay.Ms());
    QVERIFY(q.exec() && q.next());
    // Yes withdraws every approval on the day; No leaves both.
    QCOMPARE(q.value(0).toInt(), yes ? 0 : 2);
    // The records were stored without hours; only the recalculation gives them the rules' 7.75.
    QCOMPARE(Records(1, FDay).at(0).Reg, yes ? 7.75 : 0.0);
  }

  void logoutResetsTheScreen()
  {
    Open(true);
    FFrame->cbCostCenter->setCurrentIndex(1);
    dmTimeClockClient->SetEdittingTimeRec(true);
    // Reset must clear the cost-centre choice, the editing flag and edit mode.
    FFrame->ResetPunchList();
    QCOMPARE(FFrame->cbCostCenter->currentIndex(), 0);
    QVERIFY(!dmTimeClockClient->EdittingTimeRec());
    QVERIFY(!FFrame->EditMode());
  }
};

QTEST_MAIN(TestPunchList)
#include "tst_PunchList.moc"
