// The record editor on the data module's time table, without a server: its add and edit set-up, the
// checks of the entered times, the employee choice, the break override and its hooks.
#include "FakeDialogService.h"
#include "ShellTestSupport.h"
#include "TimeClockRows.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "codec/SysUtils.h"
#include "timeclock/Frames.TimeClockEdit.h"
#include "timeclock/TimeClockClientdm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

namespace {

// Every record, the data module's time clock date and each new record fall on this day, and each
// employee row marks it as a work day through WORK_MONDAY.
const QDate Monday(2026, 12, 14);
// The absentee message has two parts, and this is the line break between them; the comparison in
// absenteeCodeIsRequiredForAbsenteeHours matches it exactly.
const QString CrLf = QStringLiteral("\r\n");

// With the defaults this gives the day's midnight, which is the end time that record 12 and a new
// record both carry.
TDateTime At(QDate date, int hour = 0, int minute = 0, int second = 0)
{
  return TDateTime::FromQDate(date, QTime(hour, minute, second));
}

TFDValue Text(const char *text)
{
  return QString::fromUtf8(text);
}

// Merges the ExampleRules columns for the given hours per day with the employee's own columns;
// EMP_NO is 100 plus the id, so employee 2 has number 102.
TTestRow Employee(int id, const char *name, double hoursPerDay = 8)
{
  return MergeRows(ExampleRules(hoursPerDay), {{"EMP_ID", qint64(id)},
                                               {"EMP_NO", qint64(100 + id)},
                                               {"EmpName", Text(name)},
                                               {"WORK_MONDAY", Text("T")}});
}

// The calculated start and end begin equal to the entered ones, the record is unapproved and has
// no break override; extra is merged last, which lets record 13 come in approved.
TTestRow Record(int id, const TTestRow &employee, const char *status, TDateTime start, TDateTime end,
                const TTestRow &extra = {})
{
  TTestRow row = MergeRows(employee, {{"TIME_CLOCK_ID", qint64(id)},
                                      {"Status", Text(status)},
                                      {"TIME_CLOCK_DATE", At(Monday)},
                                      {"StartTime", start},
                                      {"EndTime", end},
                                      {"CalcStartTime", start},
                                      {"CalcEndTime", end},
                                      {"ET_ACCRUAL_FLAG", Text("T")},
                                      {"TimeRecApproved", false},
                                      {"BreakOverride", false}});
  return MergeRows(row, extra);
}

} // namespace

// init builds a fresh data dir, client form, data module and host window for each slot, and
// cleanup tears them down; the editor frame is a child of the host.
class TestTimeClockEdit : public QObject {
  Q_OBJECT

  std::unique_ptr<TTestDataDir> FDir;
  // The form supplies the default latitude and longitude copied into new records, and it owns the
  // overlay wait dialog that the editor's messages go through.
  std::unique_ptr<TfrmKestrowClient> FForm;
  // While a slot runs, this module is also published through the global dmTimeClockClient; cleanup
  // clears the global before destroying the module.
  std::unique_ptr<TdmTimeClockClient> FDm;
  // The host owns FEdit through Qt parenting, so resetting it deletes the editor.
  std::unique_ptr<QWidget> FHost;
  TTimeClockEditFrame *FEdit = nullptr;
  // Counts the data module's send-changes calls; it stays 0 unless something sends changes.
  int FSends = 0;
  // Names of the editor's save, cancel and delete hooks, in the order they ran.
  QStringList FHooks;

  // The editor works on this table's current row.
  TMemTable *Table() const { return FDm->FDMTTimeClock; }
  TField *F(const char *name) const { return Table()->FieldByName(QLatin1String(name)); }

  TWaitFrame *Dialog() const { return FForm->FWaitFrame ? FForm->FWaitFrame->Frame() : nullptr; }
  QString DialogText() const
  {
    // This is empty whenever the overlay is absent or hidden, so comparing it to an empty string
    // asserts that no message is shown.
    return FForm->FWaitFrame && FForm->FWaitFrame->Visible() ? Dialog()->MessageText() : QString();
  }
  void CloseDialog()
  {
    // Does nothing when no message is shown, so it can be called after any check.
    if (FForm->FWaitFrame && FForm->FWaitFrame->Visible())
      Dialog()->btnOK->click();
  }

  // The hooks only append their names, which lets a slot see which of them the editor called and
  // in what order.
  void Open(bool add, QDate date = Monday)
  {
    FEdit->dtpTimeClockEdit->setDate(date);
    FEdit->SetAddTimeRec(add);
    FEdit->SetOnSaveClick([this] { FHooks << QStringLiteral("save"); });
    FEdit->SetOnCancelClick([this] { FHooks << QStringLiteral("cancel"); });
    FEdit->SetOnDeleteClick([this] { FHooks << QStringLiteral("delete"); });
  }

  // The editor edits the current row, so the cursor is moved before opening; a failed Locate
  // leaves only this helper and marks the slot failed.
  void Edit(int timeClockID)
  {
    QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(timeClockID)));
    Open(false);
  }

  // Next Day is clicked only when its state differs, so the box's click handling runs as it would
  // for a user.
  void SetTimes(QTime start, QTime end, bool nextDay = false)
  {
    FEdit->teStartTime->setTime(start);
    FEdit->teEndTime->setTime(end);
    if (FEdit->chkNextDay->isChecked() != nextDay)
      FEdit->chkNextDay->click();
  }

  // A user's choice: the control has the focus when it changes.
  void ChooseEmployee(const QString &name)
  {
    // setFocus works only in the active window, which init waits for.
    FEdit->cbEmployees->setFocus();
    QVERIFY(FEdit->cbEmployees->hasFocus());
    FEdit->cbEmployees->setCurrentIndex(FEdit->cbEmployees->findText(name));
  }

  // The editor acts on an override tap only while the box has the focus, as breakOverride shows.
  void TapOverride()
  {
    FEdit->chkBreakMinsOR->setFocus();
    QVERIFY(FEdit->chkBreakMinsOR->hasFocus());
    FEdit->chkBreakMinsOR->click();
  }

private slots:
  // US English fixes the texts compared below, such as "8.00" and the month-first date inside the
  // absentee message.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void init()
  {
    // Clears global state left over from the previous slot.
    ResetGlobals();
    FDir = std::make_unique<TTestDataDir>();
    FForm = std::make_unique<TfrmKestrowClient>();
    // A record added in add mode copies these defaults into LATITUDE and LONGITUDE.
    FForm->FDefLatitude = 44.5;
    FForm->FDefLongitude = -73.25;
    FDm = std::make_unique<TdmTimeClockClient>();
    dmTimeClockClient = FDm.get();
    FSends = 0;
    // Counts sends instead of reaching a server.
    FDm->SetSendChanges([this](TMemTable *) { ++FSends; });
    FDm->SetTimeClockDate(At(Monday));
    FDm->SetEdittingTimeRec(true);
    // Employee 2 works six hours a day, the limit the absentee message quotes.
    LoadTestRows(*FDm->FDMTEmployee, {Employee(1, "Avery Bell"), Employee(2, "Casey Dunn", 6)});
    LoadTestRows(*FDm->FDMTAbsenteeCodes,
                 {{{"ABSENTEE_CODE_ID", qint64(3)}, {"ABS_DESC", Text("Sick")}},
                  {{"ABSENTEE_CODE_ID", qint64(4)}, {"ABS_DESC", Text("Vacation")}}});
    // Record 11 is clocked out from 07:00 to 15:30; record 12 is clocked in at 09:00 with a
    // midnight end.
    LoadTestRows(*Table(), {Record(11, Employee(1, "Avery Bell"), "O", At(Monday, 7), At(Monday, 15, 30)),
                            Record(12, Employee(2, "Casey Dunn", 6), "I", At(Monday, 9), At(Monday))});
    FHost = std::make_unique<QWidget>();
    FHost->resize(480, 800);
    FEdit = new TTimeClockEditFrame(FHost.get());
    FHost->show();
    FHost->activateWindow();
    // The focus checks need an active window, so setup waits until the host is active.
    QVERIFY(QTest::qWaitForWindowActive(FHost.get()));
    FHooks.clear();
  }

  void cleanup()
  {
    // Restores the real clock so a fixed now does not leak into the next slot.
    SetNowForTesting(nullptr);
    // The host goes first, so the editor is deleted while the data module and form it was built on
    // still exist.
    FHost.reset();
    dmTimeClockClient = nullptr;
    FDm.reset();
    FForm.reset();
    FDir.reset();
  }

  void addModeStartsANewOpenRecordOfTheDay()
  {
    // The clock reads 08:00:59 on a later day, yet the new row keeps the editor's date and the
    // minute 08:00 without the seconds.
    SetNowForTesting([] { return At(QDate(2026, 12, 20), 8, 0, 59); });
    Open(true);
    QCOMPARE(Table()->State(), dsInsert);
    QVERIFY(FEdit->RectAddEmployee->isVisible());
    QVERIFY(!FEdit->lbEmpName->isVisible());
    QCOMPARE(FEdit->cbEmployees->currentIndex(), 0);
    // No employee is chosen at first; every employee of the department can be chosen after it.
    QCOMPARE(FEdit->cbEmployees->count(), 3);
    QCOMPARE(FEdit->cbEmployees->itemText(1), QStringLiteral("Avery Bell"));
    QCOMPARE(F("TIME_CLOCK_DATE")->AsDateTime(), At(Monday));
    QCOMPARE(F("StartTime")->AsDateTime(), At(Monday, 8, 0)); // the clock's time, to the minute
    QCOMPARE(F("EndTime")->AsDateTime(), At(Monday));
    QCOMPARE(F("Status")->AsString(), QStringLiteral("I"));
    QCOMPARE(F("LATITUDE")->AsFloat(), 44.5);
    QCOMPARE(F("LONGITUDE")->AsFloat(), -73.25);
    QCOMPARE(FEdit->edStatus->text(), QStringLiteral("IN"));
    // An end of 08:00 is the start's own minute: not before it.
    ChooseEmployee(QStringLiteral("Avery Bell"));
    // The end equals the start's minute; because the seconds were dropped, it is not before the
    // start and passes.
    FEdit->teEndTime->setTime(QTime(8, 0));
    QCOMPARE(FEdit->VerifyTimeRecFields(), QString());
    QCOMPARE(F("EMP_ID")->AsInteger(), 1);
  }

  void editModeShowsTheCurrentRecord()
  {
    Edit(11);
    // Opening a record leaves the table browsing; only a change puts it into edit.
    QCOMPARE(Table()->State(), dsBrowse);
    QVERIFY(!FEdit->RectAddEmployee->isVisible());
    QCOMPARE(FEdit->lbEmpName->text(), QStringLiteral("Avery Bell"));
    QCOMPARE(FEdit->teStartTime->time(), QTime(7, 0));
    QCOMPARE(FEdit->teEndTime->time(), QTime(15, 30));
    QCOMPARE(FDm->FDMTEmployee->FieldByName(QStringLiteral("EMP_ID"))->AsInteger(), 1);
    QCOMPARE(FEdit->edStatus->text(), QStringLiteral("Clocked Out"));
    // A changed time edits the row and runs the hour rules.
    FEdit->teEndTime->setTime(QTime(16, 0));
    QCOMPARE(Table()->State(), dsEdit);
    QCOMPARE(F("EndTime")->AsDateTime(), At(Monday, 16));
    QCOMPARE(FEdit->edRegHrs->text(), F("REG_HRS")->DisplayText());
    QCOMPARE(FEdit->edRegHrs->text(), QStringLiteral("8.00"));
  }

  void openingARecordWithSecondsChangesNothing()
  {
    // Opening a record whose start has seconds, approved or not, neither truncates the seconds nor
    // puts the table into edit.
    LoadTestRows(*Table(), {Record(13, Employee(1, "Avery Bell"), "O", At(Monday, 7, 0, 42),
                                   At(Monday, 15, 30), {{"TimeRecApproved", true}})});
    Edit(13);
    QCOMPARE(Table()->State(), dsBrowse);
    QVERIFY(F("TimeRecApproved")->AsBoolean());
    QCOMPARE(F("StartTime")->AsDateTime(), At(Monday, 7, 0, 42));
  }

  void checks_data()
  {
    // Each row gives the mode, the record, the times, Next Day, approval, the expected message
    // (empty when saving passes) and the object name that should end up with the focus.
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("record");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("nextDay");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString startAfterEnd =
        QStringLiteral("** Start Time Cannot Be > End Time! *** - Update Rejected!");
    const QString endRequired = QStringLiteral("** End Time is Required! *** - Update Rejected!");
    QTest::newRow("add without employee")
        << true << 0 << QTime(8, 0) << QTime(0, 0) << false << false
        << QStringLiteral("** Employee is Required! *** - Update Rejected!") << QStringLiteral("cbEmployees");
    // Record 12 is clocked in, so its end may stay empty until the record is approved.
    QTest::newRow("no end time") << false << 12 << QTime(14, 0) << QTime(0, 0) << false << false << QString()
                                 << QString();
    QTest::newRow("no end time, approved") << false << 12 << QTime(14, 0) << QTime(0, 0) << false << true
                                           << endRequired << QStringLiteral("teEndTime");
    // 22:00 to 06:00 without Next Day puts the end before the start.
    QTest::newRow("overnight") << false << 12 << QTime(22, 0) << QTime(6, 0) << false << false
                               << startAfterEnd << QStringLiteral("teEndTime");
    // Past midnight with Next Day: the record's own day, 8 hours.
    QTest::newRow("overnight, next day")
        << false << 12 << QTime(22, 0) << QTime(6, 0) << true << false << QString() << QString();
  }

  void checks()
  {
    QFETCH(bool, add);
    QFETCH(int, record);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(bool, nextDay);
    QFETCH(bool, approved);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    if (add)
      Open(true);
    else
      Edit(record);
    SetTimes(start, end, nextDay);
    if (approved)
      FEdit->chkApproved->click();
    // The save button gets the focus first, as it would from a user's click.
    FEdit->btnSaveTimeRec->setFocus();
    FEdit->btnSaveTimeRec->click();
    if (message.isEmpty()) {
      QCOMPARE(DialogText(), QString());
      QCOMPARE(FHooks, QStringList{QStringLiteral("save")});
      return;
    }
    // The message goes through the overlay dialog; the editor stays and nothing is saved.
    QCOMPARE(DialogText(), message);
    QVERIFY(Dialog()->btnOK->isVisibleTo(Dialog()));
    QVERIFY(FHooks.isEmpty());
    // A rejected save moves the focus to the control the failing check names.
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    CloseDialog();
  }

  // The hours of a new record, whichever is entered first, and a start typed over the clock's.
  void hoursOfANewRecord_data()
  {
    QTest::addColumn<bool>("employeeFirst");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<double>("reg");
    QTest::addColumn<int>("breakMins");
    // 07:00 to 15:37 spans 8 h 37 min, and the expected result is 7.75 regular hours with 45 break
    // minutes; the order of entry must not change that.
    QTest::newRow("employee, then times")
        << true << QTime(10, 15) << QTime(7, 0) << QTime(15, 37) << 7.75 << 45;
    QTest::newRow("times, then employee")
        << false << QTime(10, 15) << QTime(7, 0) << QTime(15, 37) << 7.75 << 45;
    // The clock's 42 seconds stay in the start box, yet the stored start is the whole minute
    // 07:00.
    QTest::newRow("start typed over the clock's seconds")
        << true << QTime(10, 15, 42) << QTime(7, 0) << QTime(15, 8) << 7.5 << 45;
  }
  void hoursOfANewRecord()
  {
    QFETCH(bool, employeeFirst);
    QFETCH(QTime, now);
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(double, reg);
    QFETCH(int, breakMins);
    // Pins the clock to Monday at the row's time, seconds included.
    SetNowForTesting([now] { return At(Monday, now.hour(), now.minute(), now.second()); });
    Open(true);
    if (employeeFirst)
      ChooseEmployee(QStringLiteral("Avery Bell"));
    // Typing into an hours-and-minutes box changes those two and leaves the seconds it holds.
    for (auto [edit, time] : {std::pair{FEdit->teStartTime, start}, std::pair{FEdit->teEndTime, end}})
      edit->setTime(QTime(time.hour(), time.minute(), edit->time().second()));
    if (!employeeFirst)
      ChooseEmployee(QStringLiteral("Avery Bell"));
    QCOMPARE(F("StartTime")->AsDateTime(), At(Monday, start.hour(), start.minute()));
    QCOMPARE(F("Status")->AsString(), QStringLiteral("O"));
    QCOMPARE(F("REG_HRS")->AsFloat(), reg);
    QCOMPARE(F("OT_HRS")->AsFloat(), 0.0);
    QCOMPARE(F("CalcBreakMins")->AsInteger(), breakMins);
    QCOMPARE(FEdit->edRegHrs->text(), F("REG_HRS")->DisplayText());
  }

  void absenteeCodeIsRequiredForAbsenteeHours()
  {
    Edit(12);
    // 09:00 to 15:30 on a work day of six hours: with the breaks deducted, short of the day.
    FEdit->teEndTime->setTime(QTime(14, 0));
    QVERIFY(F("ABSENTEE_HRS")->AsFloat() > 0);
    FEdit->btnSaveTimeRec->click();
    QCOMPARE(
        DialogText(),
        QStringLiteral("** Absentee Code is Required When Regular Hours Worked < Employee's Hours Per Day Of "
                       "6.00 ** ") +
            CrLf + QStringLiteral("Employee: Casey Dunn; Date 12/14/2026 - Retry **"));
    // After the rejection the focus sits on the absentee code box.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FEdit->cbAbsenteeCode));
    CloseDialog();
    // A chosen code lets it pass and is written to the record.
    FEdit->cbAbsenteeCode->setCurrentIndex(FEdit->cbAbsenteeCode->findText(QStringLiteral("Vacation")));
    // setCurrentIndex does not emit activated, so the slot emits it as a user's pick would; the
    // code is written on that signal.
    emit FEdit->cbAbsenteeCode->activated(FEdit->cbAbsenteeCode->currentIndex());
    QCOMPARE(F("ABSENTEE_CODE_ID")->AsInteger(), 4);
    FEdit->btnSaveTimeRec->click();
    QCOMPARE(DialogText(), QString());
    QCOMPARE(FHooks, QStringList{QStringLiteral("save")});
  }

  void employeeChoiceCopiesTheEmployeesRules()
  {
    Open(true);
    // A choice made by code, not by the user, copies nothing.
    FEdit->cbEmployees->setCurrentIndex(1);
    QCOMPARE(F("EMP_ID")->AsInteger(), 0);
    ChooseEmployee(QStringLiteral("Casey Dunn"));
    QCOMPARE(F("EMP_ID")->AsInteger(), 2);
    QCOMPARE(F("EMP_NO")->AsInteger(), 102);
    QCOMPARE(F("EmpName")->AsString(), QStringLiteral("Casey Dunn"));
    // Lunch, second break, and OLOT come from ExampleRules, while HOURS_PER_DAY is the 6 given for
    // this employee.
    QCOMPARE(F("LUNCH_MINUTES")->AsInteger(), 30);
    QCOMPARE(F("BREAK_2_START_HRS_INTO_SHIFT")->AsFloat(), 7.0);
    QCOMPARE(F("HOURS_PER_DAY")->AsFloat(), 6.0);
    QCOMPARE(F("OLOT")->AsFloat(), 8.0);
    // Work days and shift type stay empty on a record added here.
    QVERIFY(F("WORK_MONDAY")->IsNull());
    QVERIFY(F("SHIFT_TYPE")->IsNull());
  }

  void employeeChoiceOfANamesakeCopiesTheirOwnRules()
  {
    // Two employees share a name; picking by item data, the id 3, shows that the choice copies
    // that employee's own row and not the first namesake's.
    LoadTestRows(*FDm->FDMTEmployee,
                 {Employee(1, "Avery Bell"), Employee(2, "Casey Dunn", 6), Employee(3, "Casey Dunn", 4)});
    Open(true);
    FEdit->cbEmployees->setFocus();
    QVERIFY(FEdit->cbEmployees->hasFocus());
    FEdit->cbEmployees->setCurrentIndex(FEdit->cbEmployees->findData(3));
    QCOMPARE(F("EMP_ID")->AsInteger(), 3);
    QCOMPARE(F("EMP_NO")->AsInteger(), 103);
    QCOMPARE(F("HOURS_PER_DAY")->AsFloat(), 4.0);
  }

  void breakOverride()
  {
    Edit(11);
    // Break minutes are 0 until a time changes and the rules run.
    QCOMPARE(F("BreakMins")->AsInteger(), 0);
    FEdit->teEndTime->setTime(QTime(16, 0));
    const int computed = F("BreakMins")->AsInteger();
    QVERIFY(computed > 0);
    QVERIFY(!FEdit->edBreakMins->isEnabled());

    // A tap while another control keeps the focus changes only the box's own field.
    FEdit->teStartTime->setFocus();
    // With NoFocus the click cannot take the focus, so the editor ignores it apart from the box's
    // own check state; the next click, made while the start box still has the focus, unticks it
    // again.
    FEdit->chkBreakMinsOR->setFocusPolicy(Qt::NoFocus);
    FEdit->chkBreakMinsOR->click();
    QVERIFY(!FEdit->edBreakMins->isEnabled());
    QCOMPARE(F("BreakMinsOR")->AsInteger(), 0);
    FEdit->chkBreakMinsOR->setFocusPolicy(Qt::StrongFocus);
    FEdit->chkBreakMinsOR->click();
    QVERIFY(!F("BreakOverride")->AsBoolean());

    // On: the minutes can be typed; they count once the edit ends.
    TapOverride();
    QVERIFY(FEdit->edBreakMins->isEnabled());
    QVERIFY(F("BreakOverride")->AsBoolean());
    // Turning the override on seeds the override minutes with the computed ones.
    QCOMPARE(F("BreakMinsOR")->AsInteger(), F("CalcBreakMins")->AsInteger());
    FEdit->edBreakMins->setFocus();
    FEdit->edBreakMins->selectAll();
    QTest::keyClicks(FEdit->edBreakMins, QStringLiteral("5"));
    // The typed 5 counts only after Tab ends the edit.
    QTest::keyClick(FEdit->edBreakMins, Qt::Key_Tab);
    QCOMPARE(F("CalcBreakMins")->AsInteger(), 5);

    // Off: no override minutes, the computed minutes are back in force.
    TapOverride();
    QVERIFY(!FEdit->edBreakMins->isEnabled());
    QVERIFY(!F("BreakOverride")->AsBoolean());
    QCOMPARE(F("BreakMinsOR")->AsInteger(), 0);
    QCOMPARE(F("CalcBreakMins")->AsInteger(), F("BreakMins")->AsInteger());
  }

  void approvedBoxWritesTheRecord()
  {
    Edit(11);
    // The box writes straight into the row, putting the table into edit.
    FEdit->chkApproved->click();
    QCOMPARE(Table()->State(), dsEdit);
    QVERIFY(F("TimeRecApproved")->AsBoolean());
    FEdit->chkApproved->click();
    QVERIFY(!F("TimeRecApproved")->AsBoolean());
  }

  void hooks()
  {
    Edit(11);
    // Cancel and delete only call their hooks, in click order.
    FEdit->btnCancelTimeRec->click();
    FEdit->btnTimeClockDelete->click();
    QCOMPARE(FHooks, (QStringList{QStringLiteral("cancel"), QStringLiteral("delete")}));
    // The editor itself never posts nor cancels.
    FEdit->teEndTime->setTime(QTime(16, 0));
    FEdit->btnCancelTimeRec->click();
    // After Cancel the row is still in edit and nothing was sent; posting or cancelling is left to
    // the hook's owner.
    QCOMPARE(Table()->State(), dsEdit);
    QCOMPARE(FSends, 0);
    QVERIFY(!FEdit->btnTimeClockPrevious->isEnabled());
  }
};

// QTEST_MAIN creates the application and runs each private slot, with init before it and cleanup
// after it.
QTEST_MAIN(TestTimeClockEdit)
#include "tst_TimeClockEdit.moc"
