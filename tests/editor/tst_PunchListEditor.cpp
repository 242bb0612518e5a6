// The punch list's approval mode and record editor driven as an administrator drives them, against
// a running qvx-server: the check glyphs, approve-all, and adding, editing, cancelling and deleting
// records through the editor.
#include "FakeDialogService.h"
#include "PunchListSession.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockEdit.h"
#include "timeclock/TimeClockClientdm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

namespace {

// Demo employees of the department: 1 works the full pattern of the hour rules; 5 too, with nights.
constexpr int Abbott = 1;
// Brennan's records here are an open clock-in, an absence, or the other employee's record that a
// save or delete must leave alone.
constexpr int Brennan = 2;
constexpr int Easton = 5;

// Adds h hours and m minutes, in milliseconds, to the given day; At(FDay, 15, 37) is FDay plus 937
// minutes.
TDateTime At(TDateTime day, int h, int m)
{
  return day.AddMs((h * 60 + m) * TDateTime::MsPerMinute);
}

// One TIME_CLOCK row as Stored reads it. Only returns a default one (Id 0, Status empty, Approved
// false) when there is not exactly one row.
struct TStored {
  qint64 Id = 0;
  int EmpID = 0;
  QString Status;
  TDateTime Start, End;
  bool Approved = false;
  bool BreakOverride = false;
  int BreakMinsOR = 0;
  int CostCenter = 0, Shift = 0;
  int AbsenteeCode = 0;
  double Absentee = 0;
  // Regular hours as plain hours; Stored divides the stored REG_HRS by 10000 to get them.
  double Reg = 0;
};

} // namespace

// Helpers used unqualified here, such as Exec, Db, FForm, the dialog checks and EmployeeName, come
// from TPunchListSession or the included headers; QObject carries the QtTest slots.
class TestPunchListEditor : public QObject, public TPunchListSession {
  Q_OBJECT

  TTimeClockFrame *FFrame = nullptr;
  // Recreated in each init and dropped in cleanup, so MessageBoxes holds only the current test's
  // messages.
  std::unique_ptr<TFakeDialogScope> FMessageBoxes;
  // The current test's Monday; every stored record and every query uses it as TIME_CLOCK_DATE.
  TDateTime FDay;
  // Counts test runs so far; init uses it to put each run a week after the previous one.
  int FDays = 0;

  // ---- Server data

  // A stored record of the test's day; an end of 0 means none.
  qint64 AddRecord(int empID, const QString &status, TDateTime start, TDateTime end, bool approved = false,
                   const QString &accrual = QStringLiteral("T"))
  {
    // Only a completed ("O") record gets hours: 07:00-15:00 is 28,800,000 ms / 3,600,000 = 8. A
    // clock-in gets 0, since its end is passed as FDay and the difference would be negative.
    const double hours = status == QLatin1String("O") ? (end.Ms() - start.Ms()) / 3600000.0 : 0;
    // INSERT ... SELECT copies shift, cost centre and pay group from the EMPLOYEES row, so an
    // unknown employee inserts nothing. REG_HRS is written in ten-thousandths (8 h as 80000) and
    // RawHrs in plain hours. Breaks, overtime, absentee, override and NEXT_DAY all start at zero.
    // The tests use the result as the new TIME_CLOCK_ID.
    return Exec(QStringLiteral("INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, TIME_CLOCK_DATE, "
                               "ET_ACCRUAL_FLAG, CalcStartTime, "
                               "CalcEndTime, EMP_TIME_ID, SHIFT_CNTL_ID, COST_CENTER_ID, PAY_GROUP_ID, "
                               "ABSENTEE_CODE_ID, ABSENTEE_HRS, "
                               "TimeRecApproved, BreakOverride, NEXT_DAY, REG_HRS, OT_HRS, DT_HRS, "
                               "CalcBreakMins, BreakMins, BreakMinsOR, RawHrs) "
                               "SELECT ?, ?, ?, ?, ?, ?, ?, ?, 0, SHIFT_CNTL_ID, COST_CENTER_ID, "
                               "PAY_GROUP_ID, 0, 0, ?, 0, 0, ?, 0, 0, 0, 0, 0, ? "
                               "FROM EMPLOYEES WHERE EMP_ID = ?"),
                {empID, status, start.Ms(), end.Ms(), FDay.Ms(), accrual, start.Ms(), end.Ms(),
                 approved ? 1 : 0, qint64(hours * 10000), hours, empID});
  }

  // Every record of the employee on FDay, ordered by start and then by id, so records[0] is the
  // earliest.
  QList<TStored> Stored(int empID)
  {
    QSqlQuery q(Db());
    // Bound values follow the order of the placeholders: employee, then day.
    q.prepare(QStringLiteral(
        "SELECT TIME_CLOCK_ID, EMP_ID, Status, StartTime, EndTime, TimeRecApproved, BreakOverride, "
        "BreakMinsOR, COST_CENTER_ID, SHIFT_CNTL_ID, ABSENTEE_CODE_ID, ABSENTEE_HRS, REG_HRS "
        "FROM TIME_CLOCK WHERE EMP_ID = ? AND TIME_CLOCK_DATE = ? ORDER BY StartTime, TIME_CLOCK_ID"));
    q.addBindValue(empID);
    q.addBindValue(FDay.Ms());
    // A failed query ends the whole run through qFatal, not just the current test.
    if (!q.exec())
      qFatal("%s", qPrintable(q.lastError().text()));
    QList<TStored> records;
    while (q.next()) {
      TStored r;
      r.Id = q.value(0).toLongLong();
      r.EmpID = q.value(1).toInt();
      r.Status = q.value(2).toString();
      // Times are stored as millisecond values and rebuilt with FromMs, so they compare directly
      // with At(...).
      r.Start = TDateTime::FromMs(q.value(3).toLongLong());
      r.End = TDateTime::FromMs(q.value(4).toLongLong());
      r.Approved = q.value(5).toInt() != 0;
      r.BreakOverride = q.value(6).toInt() != 0;
      r.BreakMinsOR = q.value(7).toInt();
      r.CostCenter = q.value(8).toInt();
      r.Shift = q.value(9).toInt();
      r.AbsenteeCode = q.value(10).toInt();
      r.Absentee = q.value(11).toDouble();
      // 80000 stored becomes 8.0; 37500 becomes 3.75.
      r.Reg = q.value(12).toLongLong() / 10000.0;
      records << r;
    }
    return records;
  }

  // Reads false both when NEXT_DAY is 0 and when no row has the id; the exec result is not
  // checked.
  bool StoredNextDay(qint64 id)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT NEXT_DAY FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"));
    q.addBindValue(id);
    q.exec();
    // q.next() is checked first, so a missing row reads false rather than a value from an invalid
    // position.
    return q.next() && q.value(0).toInt() != 0;
  }

  // Assertions on the result of a lookup that found zero or several records compare against
  // TStored's defaults; the Id of 0 matches no real record.
  TStored Only(int empID)
  {
    const QList<TStored> records = Stored(empID);
    // A single record is copied out; any other count falls back to the defaults.
    return records.size() == 1 ? records[0] : TStored{};
  }

  // Pair order is cost centre, then shift, matching how addAWorkedRecord builds its comparison
  // from TStored.
  QPair<int, int> EmployeeCostCenterAndShift(int empID)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT COST_CENTER_ID, SHIFT_CNTL_ID FROM EMPLOYEES WHERE EMP_ID = ?"));
    q.addBindValue(empID);
    q.exec();
    q.next();
    // The result of q.next() is not checked before the values are read.
    return {q.value(0).toInt(), q.value(1).toInt()};
  }

  // ---- The screen

  void Open()
  {
    // Admin rights, login id and username are set on both the form and the time clock data module
    // before the punch list opens.
    FForm->SetTimeClockAdmin(true);
    FForm->SetUserLoginID(1);
    FForm->SetUsername(QStringLiteral("admin"));
    dmTimeClockClient->SetUserLoginID(1);
    dmTimeClockClient->SetUsername(QStringLiteral("admin"));
    // The opened frame is kept in FFrame; cleanup and every helper below reach the list and the
    // editor through it.
    FFrame = TTimeClockFrame::OpenPunchList(FForm);
    // The administrator picks the test's day.
    FFrame->deTimeClockDate->setFocus();
    // Focus first and then the date, as a user sets it; ShownDate must then equal FDay or every
    // query of the test would miss.
    FFrame->deTimeClockDate->setDate(FDay.ToQDate());
    // A failing QCOMPARE inside a helper returns only from the helper; the calling test then goes
    // on.
    QCOMPARE(FFrame->ShownDate(), FDay);
  }

  // Needs a question dialog open, then clicks Yes or No on it.
  void Answer(bool yes)
  {
    QVERIFY(DialogShown());
    (yes ? Dialog()->btnYes : Dialog()->btnNo)->click();
  }
  // The texts the fake dialog scope has collected during the current test.
  QStringList MessageBoxes() const { return (*FMessageBoxes)->Messages(); }

  // A linear search of the list rows by tag. It returns -1 when no row carries the id, which
  // deleteFromTheEditor expects after a deletion.
  int RowOf(qint64 id) const
  {
    for (int row = 0; row < FFrame->ItemCount(); ++row)
      if (FFrame->ItemTag(row) == id)
        return row;
    return -1;
  }

  // scrollTo comes before visualRect so the row's rectangle is on screen. CheckRect narrows it to
  // the glyph, and the click lands on the glyph's centre in viewport coordinates.
  void TapCheck(qint64 id)
  {
    const int row = RowOf(id);
    QVERIFY(row >= 0);
    QListView *list = FFrame->ListView1();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QRect rect = TTimeClockItemDelegate::CheckRect(list->visualRect(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }

  // Null until the punch list has made its edit frame.
  TTimeClockEditFrame *Editor() const
  {
    return FFrame->FTimeClockEditFrame ? FFrame->FTimeClockEditFrame->Frame() : nullptr;
  }
  bool EditorShown() const { return FFrame->EditorOpen(); }

  // Selects the record by id, checks that the selection took, then presses Edit as the user would.
  void EditRecord(qint64 id)
  {
    FFrame->LocateListViewItem(int(id));
    QCOMPARE(FFrame->ItemTag(FFrame->ItemIndex()), int(id));
    QTest::mouseClick(FFrame->btnEditTimeClock, Qt::LeftButton);
    QVERIFY(EditorShown());
  }

  // Picks the employee by displayed name. If findText fails, the index is -1 and the QCOMPARE on
  // the item data catches the miss.
  void ChooseEmployee(int empID)
  {
    QComboBox *box = Editor()->cbEmployees;
    box->setFocus();
    box->setCurrentIndex(box->findText(EmployeeName(empID)));
    QCOMPARE(box->currentData().toInt(), empID);
  }

  // selectAll makes the typed digits replace the old minutes. The Tab ends the entry as a user
  // would before callers read the hours the editor shows.
  void TypeBreakMinutes(int minutes)
  {
    QLineEdit *edit = Editor()->edBreakMins;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(minutes));
    QTest::keyClick(edit, Qt::Key_Tab);
  }

  // A click toggles the override, so a second call turns it back off.
  void TapOverride()
  {
    Editor()->chkBreakMinsOR->setFocus();
    Editor()->chkBreakMinsOR->click();
  }

  // Only clicks Save; each test checks dialogs, message boxes and stored rows itself.
  void Save() { QTest::mouseClick(Editor()->btnSaveTimeRec, Qt::LeftButton); }

  // The editor closed and the list back, with the record selected.
  void VerifyClosedOn(qint64 id)
  {
    // The editor is gone, the list layout is back, no edit is pending, and the edited record is
    // the selected row.
    QVERIFY(!EditorShown());
    QVERIFY(FFrame->Layout1->isVisible());
    QVERIFY(!dmTimeClockClient->EdittingTimeRec());
    QVERIFY(FFrame->ItemIndex() >= 0);
    QCOMPARE(FFrame->ItemTag(FFrame->ItemIndex()), int(id));
  }

private slots:
  // With the en_US locale, QLocale() formats the dates in the approve-all question and in the
  // absentee message the same way the app does.
  void initTestCase()
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // An empty string means the session started; anything else is the reason it could not.
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }
  void cleanupTestCase() { StopSession(); }

  void init()
  {
    // Each test works on a Monday of its own, weeks after the demo data.
    TDateTime day = Date().AddDays(7 * (++FDays + 1));
    // Walks forward at most six days to a Monday. QtTest runs init before every data row too, so
    // each row gets its own week and records never collide.
    while (day.ToQDate().dayOfWeek() != Qt::Monday)
      day = day.AddDays(1);
    FDay = day;
    // The clock is held at 17:00 of the test day for as long as the test runs.
    SetNowForTesting([day] { return At(day, 17, 0); });
    FMessageBoxes = std::make_unique<TFakeDialogScope>();
  }

  // Dialogs are closed first. ResetPunchList then leaves the editor and approval mode, as
  // logoutLeavesTheEditorAndTheApprovalMode shows.
  void cleanup()
  {
    CloseDialogs();
    if (FFrame)
      FFrame->ResetPunchList();
    FMessageBoxes.reset();
  }

  // ---- Approval

  void enteringAndLeavingApprovalMode()
  {
    // A completed record, an open clock-in, and a completed record with accrual flag "F" that the
    // list treats as not editable.
    const qint64 out = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    const qint64 in = AddRecord(Brennan, QStringLiteral("I"), At(FDay, 8, 0), FDay);
    const qint64 locked =
        AddRecord(Easton, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0), false, QStringLiteral("F"));
    Open();
    // Outside approval mode the button reads Approve and approve-all is hidden.
    QCOMPARE(FFrame->btnApprove->text(), QStringLiteral("Approve"));
    QVERIFY(!FFrame->btnApproveAll->isVisible());

    // The first click enters approval mode and turns the button into Back.
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    QCOMPARE(FFrame->btnApprove->text(), QStringLiteral("Back"));
    QVERIFY(FFrame->EditMode());
    QVERIFY(FFrame->ListView1()->EditMode());
    QVERIFY(FFrame->btnApproveAll->isVisible());
    QVERIFY(FFrame->btnUnapproveAll->isVisible());
    // Everything that adds, edits, refreshes, changes the day or filters is hidden while
    // approving.
    for (QWidget *w :
         {static_cast<QWidget *>(FFrame->btnEditTimeClock), static_cast<QWidget *>(FFrame->btnTimeClockAdd),
          static_cast<QWidget *>(FFrame->btnRefresh), static_cast<QWidget *>(FFrame->lbTimeClockDate),
          static_cast<QWidget *>(FFrame->deTimeClockDate), FFrame->ToolBarFilter,
          static_cast<QWidget *>(FFrame->rgAll), static_cast<QWidget *>(FFrame->rgOUT)})
      QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    // Only completed records carry a glyph; a record that may not be edited reads "Updated".
    QVERIFY(FFrame->ItemCheckVisible(RowOf(out)));
    // An open clock-in has no glyph, so it cannot be approved.
    QVERIFY(!FFrame->ItemCheckVisible(RowOf(in)));
    QCOMPARE(FFrame->ItemButtonText(RowOf(locked)), QStringLiteral("Updated"));
    QVERIFY(!FFrame->ItemCheckVisible(RowOf(locked)));

    // The second click on the same button leaves approval mode.
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    QCOMPARE(FFrame->btnApprove->text(), QStringLiteral("Approve"));
    QVERIFY(!FFrame->EditMode());
    QVERIFY(!FFrame->btnApproveAll->isVisible());
    for (QWidget *w :
         {static_cast<QWidget *>(FFrame->btnEditTimeClock), static_cast<QWidget *>(FFrame->btnTimeClockAdd),
          static_cast<QWidget *>(FFrame->btnRefresh), static_cast<QWidget *>(FFrame->deTimeClockDate),
          FFrame->ToolBarFilter, static_cast<QWidget *>(FFrame->rgAll)})
      QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    // Glyphs disappear with approval mode.
    QVERIFY(!FFrame->ItemCheckVisible(RowOf(out)));
  }

  void glyphTapPostsTheApproval()
  {
    // The locked record checks that a tap on it posts nothing.
    const qint64 out = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    const qint64 locked =
        AddRecord(Easton, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0), false, QStringLiteral("F"));
    Open();
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    // Each tap posts at once: the database is read right after, with no Save.
    TapCheck(out);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QVERIFY(Only(Abbott).Approved);
    QVERIFY(FFrame->ItemChecked(RowOf(out)));
    // A second tap on the same glyph posts the unapproval.
    TapCheck(out);
    QVERIFY(!Only(Abbott).Approved);
    QVERIFY(!FFrame->ItemChecked(RowOf(out)));
    // A record that may not be edited is left as it is.
    TapCheck(locked);
    QVERIFY(!Only(Easton).Approved);
    QVERIFY(!FFrame->ItemChecked(RowOf(locked)));
    // Back on the list, the rows show what was posted.
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    // The last tap unapproved the record, so its detail line must not say Approved.
    QVERIFY(!FFrame->ItemDetail(RowOf(out)).contains(QStringLiteral("Approved")));
  }

  void failedSendIsShownOnApproval()
  {
    // The tests below log the session out and back in around one action to make exactly that send
    // fail.
    const qint64 out = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    Open();
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    // Logged out, the next post is refused by the server.
    dmSecurityClient->BackendAuth->Logout();
    TapCheck(out);
    // Logging back in before the checks lets the rest of the test, and later tests, reach the
    // server.
    dmSecurityClient->BackendAuth->Login();
    // The prefix is compared with the app's own spelling of the text.
    QVERIFY(DialogText().startsWith(QStringLiteral("An Error Occured Updating the Time Record - ")));
    CloseDialogs();
    QVERIFY(!Only(Abbott).Approved);
  }

  void failedSendIsShownOnApproveAll()
  {
    // Two completed records, so approve-all has more than one record to post when the send fails.
    AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    AddRecord(Easton, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 14, 0));
    Open();
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    QTest::mouseClick(FFrame->btnApproveAll, Qt::LeftButton);
    // Logout falls between the click and the answer, so the question shows while logged in and the
    // refused post follows the Yes.
    dmSecurityClient->BackendAuth->Logout();
    Answer(true);
    dmSecurityClient->BackendAuth->Login();
    QVERIFY(DialogText().startsWith(QStringLiteral("An Error Occured Updating the Time Record - ")));
    CloseDialogs();
    // Neither record is approved after the refused send.
    QVERIFY(!Only(Abbott).Approved);
    QVERIFY(!Only(Easton).Approved);
  }

  void approveAll_data()
  {
    // Four rows cross the direction, approve or unapprove, with the answer, Yes or No.
    QTest::addColumn<bool>("approve");
    QTest::addColumn<bool>("yes");
    QTest::newRow("approve all, yes") << true << true;
    QTest::newRow("approve all, no") << true << false;
    QTest::newRow("unapprove all, yes") << false << true;
    QTest::newRow("unapprove all, no") << false << false;
  }

  void approveAll()
  {
    QFETCH(bool, approve);
    QFETCH(bool, yes);
    // Completed records, half of them already in the wanted state, and records approve-all leaves alone.
    const bool before = !approve;
    // Abbott starts in the opposite state, Easton already in the wanted state, Brennan has only a
    // clock-in, and employee 7's record is locked by flag "F".
    AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0), before);
    AddRecord(Easton, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 14, 0), approve);
    AddRecord(Brennan, QStringLiteral("I"), At(FDay, 8, 0), FDay, before);
    AddRecord(7, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0), before, QStringLiteral("F"));
    Open();
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    QTest::mouseClick(approve ? FFrame->btnApproveAll : FFrame->btnUnapproveAll, Qt::LeftButton);
    // ApproveAll() reports which of the two buttons started the question.
    QCOMPARE(FFrame->ApproveAll(), approve);
    // The question names the direction and the day in the locale's short date format.
    QCOMPARE(DialogText(), (approve ? QStringLiteral("Approve All") : QStringLiteral("UnApprove All")) +
                               QStringLiteral(" Completed Time Records For Date: ") +
                               QLocale().toString(FDay.ToQDate(), QLocale::ShortFormat) +
                               QStringLiteral("?"));
    Answer(yes);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    // Only Abbott's record depends on the answer: Yes gives approve, No keeps before. Brennan's
    // and employee 7's records never change.
    QCOMPARE(Only(Abbott).Approved, yes ? approve : before);
    QCOMPARE(Only(Easton).Approved, approve);
    QCOMPARE(Only(Brennan).Approved, before);
    QCOMPARE(Only(7).Approved, before);
    // Every glyph shows its own record's state.
    for (int row = 0; row < FFrame->ItemCount(); ++row)
      if (FFrame->ItemCheckVisible(row))
        QCOMPARE(FFrame->ItemChecked(row), yes                                             ? approve
                                           : FFrame->ItemText(row) == EmployeeName(Easton) ? approve
                                                                                           : before);
  }

  void employeeWithTwoCompletedRecordsKeepsBothApproved()
  {
    // Two completed records for one employee on the same day, with a break between them.
    AddRecord(Abbott, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 10, 0));
    AddRecord(Abbott, QStringLiteral("O"), At(FDay, 10, 30), At(FDay, 16, 15));
    Open();
    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    QTest::mouseClick(FFrame->btnApproveAll, Qt::LeftButton);
    Answer(true);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const QList<TStored> records = Stored(Abbott);
    // Both records still exist after approve-all, and both are approved.
    QCOMPARE(records.size(), 2);
    QVERIFY(records[0].Approved);
    QVERIFY(records[1].Approved);
    for (const TStored &r : records)
      QVERIFY(FFrame->ItemChecked(RowOf(r.Id)));
  }

  // ---- Record editor

  void addAWorkedRecord()
  {
    Open();
    // Add opens the editor in place of the list and starts an edit in the data module.
    QTest::mouseClick(FFrame->btnTimeClockAdd, Qt::LeftButton);
    QVERIFY(EditorShown());
    QVERIFY(!FFrame->Layout1->isVisible());
    QVERIFY(dmTimeClockClient->EdittingTimeRec());
    // A new record starts on the list's day.
    QCOMPARE(Editor()->dtpTimeClockEdit->date(), FDay.ToQDate());
    ChooseEmployee(Abbott);
    Editor()->teStartTime->setTime(QTime(7, 0));
    Editor()->teEndTime->setTime(QTime(15, 30));
    // The override is ticked before the minutes are typed, so the typed 30 replace the rules'
    // break.
    TapOverride();
    TypeBreakMinutes(30);
    Save();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QVERIFY2(MessageBoxes().isEmpty(), qPrintable(MessageBoxes().join(u'|')));
    const TStored r = Only(Abbott);
    QCOMPARE(r.Status, QStringLiteral("O"));
    QCOMPARE(r.Start, At(FDay, 7, 0));
    QCOMPARE(r.End, At(FDay, 15, 30));
    QVERIFY(r.BreakOverride);
    QCOMPARE(r.BreakMinsOR, 30);
    // 07:00-15:30 is 8.5 hours less the 30 override minutes, which stores 8 regular.
    QCOMPARE(r.Reg, 8.0);
    // The server gives a new record the employee's cost centre and shift.
    QCOMPARE((QPair<int, int>{r.CostCenter, r.Shift}), EmployeeCostCenterAndShift(Abbott));
    VerifyClosedOn(r.Id);
  }

  // The break minutes in force are the server's to compute: a record whose stored minutes differ
  // from them takes an override, and a change of it, like any other record.
  void breakOverrideCanBeChangedAgain()
  {
    // 07:00-16:00, then stored breaks of 45 minutes, an override value of 30 and calculated 30,
    // while BreakOverride stays 0 as AddRecord wrote it.
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 16, 0));
    Exec(QStringLiteral("UPDATE TIME_CLOCK SET BreakMins = 45, BreakMinsOR = 30, CalcBreakMins = 30 "
                        "WHERE TIME_CLOCK_ID = ?"),
         {id});
    Open();
    // Each pass opens, edits and saves the same record again.
    for (int minutes : {31, 32}) {
      EditRecord(id);
      // Only the first pass ticks the override; on the second it is already stored, and a tap
      // would clear it.
      if (minutes == 31)
        TapOverride();
      TypeBreakMinutes(minutes);
      Save();
      QVERIFY2(!DialogShown(), qPrintable(DialogText()));
      QVERIFY2(MessageBoxes().isEmpty(), qPrintable(MessageBoxes().join(u'|')));
      const TStored r = Only(Abbott);
      QVERIFY(r.BreakOverride);
      QCOMPARE(r.BreakMinsOR, minutes);
      VerifyClosedOn(id);
    }
  }

  void addAnAbsenceRecord()
  {
    Open();
    QTest::mouseClick(FFrame->btnTimeClockAdd, Qt::LeftButton);
    // The absence runs 00:00-00:00 with the Sick code and no worked time.
    ChooseEmployee(Brennan);
    Editor()->teStartTime->setTime(QTime(0, 0));
    Editor()->teEndTime->setTime(QTime(0, 0));
    QComboBox *codes = Editor()->cbAbsenteeCode;
    codes->setCurrentIndex(codes->findText(QStringLiteral("Sick")));
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand to run the
    // editor's handler for a user's pick.
    emit codes->activated(codes->currentIndex());
    Save();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const TStored r = Only(Brennan);
    // The server stores the absence with status "N", code 1 and 10 absentee hours.
    QCOMPARE(r.Status, QStringLiteral("N"));
    QCOMPARE(r.AbsenteeCode, 1);
    QCOMPARE(r.Absentee, 10.0);
    VerifyClosedOn(r.Id);
  }

  void addWithoutEmployeeIsRefused()
  {
    Open();
    QTest::mouseClick(FFrame->btnTimeClockAdd, Qt::LeftButton);
    // Save with no employee chosen is refused with a dialog, and the editor stays open.
    Save();
    QCOMPARE(DialogText(), QStringLiteral("** Employee is Required! *** - Update Rejected!"));
    CloseDialogs();
    QVERIFY(EditorShown());
    // Delete on a record never saved cancels it: no question, nothing posted.
    QTest::mouseClick(Editor()->btnTimeClockDelete, Qt::LeftButton);
    QVERIFY(!DialogShown());
    QVERIFY(!EditorShown());
    QVERIFY(!dmTimeClockClient->EdittingTimeRec());
    // The table back in browse state shows the unsaved insert was cancelled, not posted.
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->State(), dsBrowse);
    QCOMPARE(FFrame->ItemCount(), 0);
  }

  void editARecord()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    // Brennan's record checks that the save touches only the edited record.
    AddRecord(Brennan, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 16, 0));
    Open();
    EditRecord(id);
    // The employee picker is hidden for an existing record; its employee shows as a label.
    QVERIFY(!Editor()->RectAddEmployee->isVisible());
    QCOMPARE(Editor()->lbEmpName->text(), EmployeeName(Abbott));
    QCOMPARE(Editor()->teEndTime->time(), QTime(15, 0));
    Editor()->teEndTime->setTime(QTime(16, 0));
    Save();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QVERIFY2(MessageBoxes().isEmpty(), qPrintable(MessageBoxes().join(u'|')));
    const TStored r = Only(Abbott);
    QCOMPARE(r.End, At(FDay, 16, 0));
    // 07:00-16:00 is 9 hours; after breaks the stored regular hours are 8.
    QCOMPARE(r.Reg, 8.0);
    VerifyClosedOn(id);
  }

  // The editor's hours count the employee's whole day whatever the list shows, and the list's filter
  // is back when the editor closes.
  void editUnderAFilterCountsTheWholeDay_data()
  {
    QTest::addColumn<bool>("filterIN");
    QTest::addColumn<bool>("save");
    // Each row sets the filter (All or IN), whether the edit is saved, and the rows listed
    // afterwards.
    QTest::addColumn<int>("listed"); // rows listed afterwards
    // Under All both records show. Under IN a saved record is now out and leaves none; a cancelled
    // one stays in and leaves one.
    QTest::newRow("All, save") << false << true << 2;
    QTest::newRow("IN, save") << true << true << 0;
    QTest::newRow("IN, cancel") << true << false << 1;
  }
  void editUnderAFilterCountsTheWholeDay()
  {
    QFETCH(bool, filterIN);
    QFETCH(bool, save);
    QFETCH(int, listed);
    // The morning, 07:00-11:00, counts 4 hours; the open clock-in at 11:30 is the record edited.
    AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 11, 0));
    const qint64 id = AddRecord(Abbott, QStringLiteral("I"), At(FDay, 11, 30), FDay);
    Open();
    if (filterIN)
      QTest::mouseClick(FFrame->rgIN, Qt::LeftButton, {}, QPoint(8, FFrame->rgIN->height() / 2));
    // The filter before editing, compared after the editor closes.
    const QString filter = dmTimeClockClient->FDMTTimeClock->Filter();
    EditRecord(id);
    Editor()->teEndTime->setTime(QTime(16, 0));
    // 8.5 hours less the day's 45 break minutes.
    QCOMPARE(Editor()->edRegHrs->text(), QStringLiteral("3.75"));
    // A day of 7.75 worked hours leaves 8 - 7.75 = 0.25 absent.
    QCOMPARE(Editor()->edAbsenteeHrs->text(), QStringLiteral("0.25"));
    if (save) {
      // The 0.25 absent hours need an absentee code before the save is accepted.
      QComboBox *codes = Editor()->cbAbsenteeCode;
      codes->setCurrentIndex(codes->findText(QStringLiteral("Sick")));
      emit codes->activated(codes->currentIndex());
      Save();
      QVERIFY2(!DialogShown(), qPrintable(DialogText()));
      const QList<TStored> records = Stored(Abbott);
      QCOMPARE(records.size(), 2);
      // The morning keeps its 4 hours; the edited record takes 3.75 regular and 0.25 absent.
      QCOMPARE((QList<double>{records[0].Reg, records[1].Reg, records[1].Absentee}),
               (QList<double>{4, 3.75, 0.25}));
      QCOMPARE(records[1].AbsenteeCode, 1);
    } else {
      QTest::mouseClick(Editor()->btnCancelTimeRec, Qt::LeftButton);
      // After Cancel the edited record is still a clock-in.
      QCOMPARE(Stored(Abbott).at(1).Status, QStringLiteral("I"));
    }
    QVERIFY(!EditorShown());
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->Filter(), filter);
    QCOMPARE(FFrame->ItemCount(), listed);
  }

  void saveRefusedByTheChecks_data()
  {
    QTest::addColumn<bool>("overnight");
    QTest::addColumn<QString>("message");
    // The editor's own checks: an end before the start without Next Day; the absentee hours that the
    // typed break leaves (07:00-16:00 less 120 minutes: 7 hours, 1 absent) without a code.
    QTest::newRow("overnight without Next Day")
        << true << QStringLiteral("** Start Time Cannot Be > End Time! *** - Update Rejected!");
    QTest::newRow("absentee hours without a code")
        << false
        << QStringLiteral(
               "** Absentee Code is Required When Regular Hours Worked < Employee's Hours Per Day Of 8.00 ** "
               "\r\nEmployee: %1; Date %2 - Retry **");
  }

  void saveRefusedByTheChecks()
  {
    QFETCH(bool, overnight);
    QFETCH(QString, message);
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 16, 0));
    Open();
    EditRecord(id);
    if (overnight) {
      // 22:00 to 06:00 without Next Day makes the end earlier than the start.
      Editor()->teStartTime->setTime(QTime(22, 0));
      Editor()->teEndTime->setTime(QTime(6, 0));
    } else {
      // Break minutes typed by hand count at once: the shown day is short.
      TapOverride();
      TypeBreakMinutes(120);
      QCOMPARE(Editor()->edAbsenteeHrs->text(), QStringLiteral("1.00"));
      // Fills in the employee's name and the day as M/d/yyyy, the two values the message template
      // leaves open.
      message =
          message.arg(EmployeeName(Abbott), QLocale().toString(FDay.ToQDate(), QStringLiteral("M/d/yyyy")));
    }
    Save();
    QCOMPARE(DialogText(), message);
    // The refusal is a question dialog, not a message box.
    QVERIFY(MessageBoxes().isEmpty());
    // Nothing is stored; the editor stays open on the record being edited.
    QVERIFY(EditorShown());
    // The table stays in edit state, so the user can correct the record and save again.
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->State(), dsEdit);
    QCOMPARE(Only(Abbott).Start, At(FDay, 7, 0));
    QCOMPARE(Only(Abbott).End, At(FDay, 16, 0));
    QVERIFY(!Only(Abbott).BreakOverride);
  }

  // A night shift is the day it began: Easton's Monday record clocked in at 22:00 and ended at 06:00
  // with Next Day gets the figures of 07:00-15:00 (8 raw hours; breaks 15 + 30, the paid one not, as
  // 8 is not below 8: 45 minutes; 7.25 regular, 0 overtime, 0.75 absent). Tuesday gets no record.
  void nightShiftIsPaid_data()
  {
    // Ticking Next Day before or after setting the end must give the same figures.
    QTest::addColumn<bool>("nextDayFirst");
    QTest::newRow("end, then Next Day") << false;
    QTest::newRow("Next Day, then end") << true;
  }
  void nightShiftIsPaid()
  {
    QFETCH(bool, nextDayFirst);
    // An open clock-in that began at 22:00 on Monday.
    const qint64 id = AddRecord(Easton, QStringLiteral("I"), At(FDay, 22, 0), FDay);
    Open();
    EditRecord(id);
    if (nextDayFirst)
      Editor()->chkNextDay->click();
    Editor()->teEndTime->setTime(QTime(6, 0));
    if (!nextDayFirst)
      Editor()->chkNextDay->click();
    // The figures in the comment above: 7.25 regular and 0.75 absent; the status now reads Clocked
    // Out.
    QCOMPARE(Editor()->edRegHrs->text(), QStringLiteral("7.25"));
    QCOMPARE(Editor()->edAbsenteeHrs->text(), QStringLiteral("0.75"));
    QCOMPARE(Editor()->edStatus->text(), QStringLiteral("Clocked Out"));
    QComboBox *codes = Editor()->cbAbsenteeCode;
    // The 0.75 absent hours need a code before the save is accepted.
    codes->setCurrentIndex(codes->findText(QStringLiteral("Sick")));
    emit codes->activated(codes->currentIndex());
    Save();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QVERIFY2(MessageBoxes().isEmpty(), qPrintable(MessageBoxes().join(u'|')));
    const TStored r = Only(Easton);
    QCOMPARE(r.Status, QStringLiteral("O"));
    QCOMPARE(r.End, At(FDay, 6, 0)); // its time of day on Monday, with Next Day
    // The next-day flag is stored on the record itself.
    QVERIFY(StoredNextDay(id));
    QCOMPARE((QList<double>{r.Reg, r.Absentee}), (QList<double>{7.25, 0.75}));
    QCOMPARE(r.AbsenteeCode, 1);
    // Nothing is stored on Tuesday.
    QCOMPARE(RecordsOn(Easton, FDay.AddDays(1)), 0);
    VerifyClosedOn(id);
  }

  // Minutes typed under the override are the record's break at once: the hours shown are the hours
  // stored. Abbott 07:00-15:37: 8.62 raw hours, a day of q(8.62) = 8.5; overtime above 8.
  //   0 min: 8.62 -> 8 regular, q(0.62) = 0.5 overtime; 8.5 worked, none absent.
  //  20 min: 8.62 - 0.33 = 8.29 -> 8 regular, q(0.29) = 0.25 overtime; 8.5 - 0.33 = 8.17 worked.
  //  30 min: 8.12 -> 8 regular, q(0.12) = 0 overtime; 8.5 - 0.5 = 8 worked, none absent.
  // No absentee code is asked for (45 minutes, the rules' own, would leave 0.25 absent).
  void overrideMinutesRecomputeTheHours_data()
  {
    // Each row gives the minutes typed and the regular and overtime hours expected, as worked out
    // in the comment above.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("ot");
    QTest::newRow("0 minutes") << 0 << "8.00"
                               << "0.50";
    QTest::newRow("20 minutes") << 20 << "8.00"
                                << "0.25";
    QTest::newRow("30 minutes") << 30 << "8.00"
                                << "0.00";
  }
  void overrideMinutesRecomputeTheHours()
  {
    QFETCH(int, minutes);
    QFETCH(QString, reg);
    QFETCH(QString, ot);
    // 07:00-15:37 is 8.62 raw hours, as in the comment above.
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 37));
    Open();
    EditRecord(id);
    TapOverride();
    TypeBreakMinutes(minutes);
    QCOMPARE(Editor()->edRegHrs->text(), reg);
    QCOMPARE(Editor()->edOTHrs->text(), ot);
    // No case leaves absentee hours, so no code is needed to save.
    QCOMPARE(Editor()->edAbsenteeHrs->text(), QStringLiteral("0.00"));
    Save();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QVERIFY2(MessageBoxes().isEmpty(), qPrintable(MessageBoxes().join(u'|')));
    const TStored r = Only(Abbott);
    // The stored hours are formatted to two places and compared with the same text the editor
    // showed.
    QCOMPARE(QString::number(r.Reg, 'f', 2), reg);
    QCOMPARE(r.Absentee, 0.0);
    QVERIFY(r.BreakOverride);
    QCOMPARE(r.BreakMinsOR, minutes);
    VerifyClosedOn(id);
  }

  void failedSendIsShownOnSave()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    Open();
    EditRecord(id);
    Editor()->teEndTime->setTime(QTime(16, 0));
    // The session has ended on the server: the send is refused.
    dmSecurityClient->BackendAuth->Logout();
    // The send is refused while logged out.
    Save();
    dmSecurityClient->BackendAuth->Login();
    QVERIFY(DialogText().startsWith(QStringLiteral("An Error Occurred Processing Time Record!\r\n")));
    CloseDialogs();
    // The refused save stored nothing.
    QCOMPARE(Only(Abbott).End, At(FDay, 15, 0));
    QVERIFY(EditorShown());
    // Saved again once the server answers.
    Save();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(Only(Abbott).End, At(FDay, 16, 0));
    VerifyClosedOn(id);
  }

  // A new record whose send was refused: saved again it is stored once, as a first save stores it
  // (07:00-15:37: 8.62 h less 45 min = 7.87, 7.75 regular), or cancelled it leaves nothing behind.
  void failedAddIsSavedAgainOrCancelled_data()
  {
    QTest::addColumn<bool>("saveAgain");
    QTest::newRow("saved again") << true;
    QTest::newRow("cancelled") << false;
  }
  // A new record of 07:00-15:37 with the Sick code, since 7.75 regular hours leave 0.25 absent.
  void failedAddIsSavedAgainOrCancelled()
  {
    QFETCH(bool, saveAgain);
    Open();
    QTest::mouseClick(FFrame->btnTimeClockAdd, Qt::LeftButton);
    ChooseEmployee(Abbott);
    Editor()->teStartTime->setTime(QTime(7, 0));
    Editor()->teEndTime->setTime(QTime(15, 37));
    QComboBox *codes = Editor()->cbAbsenteeCode;
    codes->setCurrentIndex(codes->findText(QStringLiteral("Sick")));
    emit codes->activated(codes->currentIndex());
    dmSecurityClient->BackendAuth->Logout();
    Save();
    dmSecurityClient->BackendAuth->Login();
    QVERIFY2(DialogText().startsWith(QStringLiteral("An Error Occurred Processing Time Record!\r\n")),
             qPrintable(DialogText()));
    CloseDialogs();
    QVERIFY(EditorShown());
    // The refused add stored nothing.
    QVERIFY(Stored(Abbott).isEmpty());
    if (saveAgain) {
      Save();
      QVERIFY2(!DialogShown(), qPrintable(DialogText()));
      QVERIFY2(MessageBoxes().isEmpty(), qPrintable(MessageBoxes().join(u'|')));
      const TStored r = Only(Abbott);
      // Saved again, it is stored once, with the 7.75 regular hours a first save gives.
      QCOMPARE(r.Reg, 7.75);
      QCOMPARE(r.Status, QStringLiteral("O"));
      VerifyClosedOn(r.Id);
    } else {
      QTest::mouseClick(Editor()->btnCancelTimeRec, Qt::LeftButton);
      QVERIFY(!EditorShown());
      // After Cancel the table holds no pending change, and no Abbott row is listed.
      QCOMPARE(dmTimeClockClient->FDMTTimeClock->ChangeCount(), 0);
      for (int row = 0; row < FFrame->ItemCount(); ++row)
        QVERIFY(FFrame->ItemText(row) != EmployeeName(Abbott));
      QVERIFY(Stored(Abbott).isEmpty());
    }
  }

  // Cancel after a failed save gives the change up: the record is as stored, and the next record
  // saved goes alone.
  void cancelAfterAFailedSaveDropsTheChange()
  {
    // Abbott's record gets the refused change; Brennan's is saved later to show it goes alone.
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    const qint64 other = AddRecord(Brennan, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 17, 0));
    Open();
    EditRecord(id);
    Editor()->teEndTime->setTime(QTime(16, 0));
    dmSecurityClient->BackendAuth->Logout();
    Save();
    dmSecurityClient->BackendAuth->Login();
    CloseDialogs();
    QTest::mouseClick(Editor()->btnCancelTimeRec, Qt::LeftButton);
    TMemTable *table = dmTimeClockClient->FDMTTimeClock;
    // No pending change is left; the located row is back at its stored end of 15:00.
    QCOMPARE(table->ChangeCount(), 0);
    QVERIFY(table->Locate(QStringLiteral("TIME_CLOCK_ID"), id));
    QCOMPARE(table->FieldByName(QStringLiteral("EndTime"))->AsDateTime(), At(FDay, 15, 0));

    // Another employee's full day (11 h less the day's hour of breaks) saved after it goes alone.
    EditRecord(other);
    // 07:00-18:00 is the 11 hours of the comment above.
    Editor()->teEndTime->setTime(QTime(18, 0));
    Save();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    // Abbott's refused change was not posted along with Brennan's save.
    QCOMPARE(Only(Abbott).End, At(FDay, 15, 0));
    QCOMPARE(Only(Brennan).End, At(FDay, 18, 0));
  }

  void cancelAfterChangesPostsNothing()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    Open();
    EditRecord(id);
    // Both the start time and the approval are changed before Cancel.
    Editor()->teStartTime->setTime(QTime(6, 0));
    Editor()->chkApproved->click();
    QTest::mouseClick(Editor()->btnCancelTimeRec, Qt::LeftButton);
    QVERIFY(!EditorShown());
    QVERIFY(FFrame->Layout1->isVisible());
    QVERIFY(!dmTimeClockClient->EdittingTimeRec());
    TMemTable *table = dmTimeClockClient->FDMTTimeClock;
    QCOMPARE(table->State(), dsBrowse);
    // Cancel leaves no pending change; the in-memory row is back at 07:00.
    QCOMPARE(table->ChangeCount(), 0);
    QCOMPARE(table->FieldByName(QStringLiteral("StartTime"))->AsDateTime(), At(FDay, 7, 0));
    const TStored r = Only(Abbott);
    QCOMPARE(r.Start, At(FDay, 7, 0));
    // Nothing reached the server; the selection stays on the edited record.
    QVERIFY(!r.Approved);
    QCOMPARE(FFrame->ItemTag(FFrame->ItemIndex()), int(id));
  }

  void deleteFromTheEditor_data()
  {
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
  }

  void deleteFromTheEditor()
  {
    QFETCH(bool, yes);
    // Brennan's record checks that the delete touches only the record it names.
    AddRecord(Brennan, QStringLiteral("O"), At(FDay, 6, 0), At(FDay, 16, 0));
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    Open();
    EditRecord(id);
    QTest::mouseClick(Editor()->btnTimeClockDelete, Qt::LeftButton);
    // The question names the employee whose record is deleted.
    QCOMPARE(DialogText(), QStringLiteral("Delete Time Record For Employee: ") + EmployeeName(Abbott) +
                               QStringLiteral("?"));
    Answer(yes);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(Only(Brennan).Status, QStringLiteral("O"));
    // With No, the record stays stored and the editor stays open; the test ends here.
    if (!yes) {
      QCOMPARE(Only(Abbott).Status, QStringLiteral("O"));
      QVERIFY(EditorShown());
      return;
    }
    // The server takes the deletion request as a deletion; the list is reloaded without it.
    QVERIFY(Stored(Abbott).isEmpty());
    QVERIFY(!EditorShown());
    QVERIFY(FFrame->Layout1->isVisible());
    QVERIFY(!dmTimeClockClient->EdittingTimeRec());
    QCOMPARE(RowOf(id), -1);
    // One row is left and it is selected.
    QCOMPARE(FFrame->ItemCount(), 1);
    QCOMPARE(FFrame->ItemIndex(), 0);
  }

  // C27: 07:00-11:07 and 11:30-16:00; the afternoon deleted. The morning alone is what a scan in and
  // out or Recalc Time gives it: 4.12 raw hours, a day of q(4.12) = 4; the first break (from 4 h)
  // 15 minutes; 4.12 - 0.25 = 3.87 -> 3.75 regular; 4 - 0.25 = 3.75 worked, 8 - 3.75 = 4.25 absent.
  void deletionLeavesTheDayOfTheRecordsThatRemain()
  {
    // The morning is 07:00-11:07 and the afternoon 11:30-16:00, the records of the comment above.
    const qint64 morning = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 11, 7));
    const qint64 afternoon = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 11, 30), At(FDay, 16, 0));
    Open();
    // The day as the posts leave it: redistributed over both records.
    QTest::mouseClick(FFrame->btnRecalc, Qt::LeftButton);
    CloseDialogs();
    EditRecord(afternoon);
    QTest::mouseClick(Editor()->btnTimeClockDelete, Qt::LeftButton);
    Answer(true);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    const TStored r = Only(Abbott);
    QCOMPARE(r.Id, morning);
    // The figures worked out in the comment above: 3.75 regular and 4.25 absent.
    QCOMPARE((QList<double>{r.Reg, r.Absentee}), (QList<double>{3.75, 4.25}));
  }

  void deleteRefusedByTheChecksKeepsTheRecord()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    Open();
    EditRecord(id);
    // An overnight time without Next Day, so the checks refuse the delete.
    Editor()->teStartTime->setTime(QTime(22, 0));
    Editor()->teEndTime->setTime(QTime(6, 0));
    QTest::mouseClick(Editor()->btnTimeClockDelete, Qt::LeftButton);
    Answer(true);
    // The refusal is a message box, with its own wording of the text.
    QCOMPARE(MessageBoxes(),
             QStringList{QStringLiteral("** Start Time Cannot Be > EndTime - ** Update Rejected **")});
    // The record is as it was before the delete: a later save cannot post the deletion.
    TMemTable *table = dmTimeClockClient->FDMTTimeClock;
    QVERIFY(EditorShown());
    QCOMPARE(table->State(), dsEdit);
    // The in-memory row keeps the edits made before the delete, while the stored row is still "O".
    QCOMPARE(table->FieldByName(QStringLiteral("Status"))->AsString(), QStringLiteral("I"));
    QCOMPARE(table->FieldByName(QStringLiteral("StartTime"))->AsDateTime(), At(FDay, 22, 0));
    QCOMPARE(Only(Abbott).Status, QStringLiteral("O"));
    CloseDialogs();
    QTest::mouseClick(Editor()->btnCancelTimeRec, Qt::LeftButton);
    // Cancelling after the refused delete leaves the stored record unchanged.
    QCOMPARE(Only(Abbott).Status, QStringLiteral("O"));
  }

  void logoutLeavesTheEditorAndTheApprovalMode()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0));
    Open();
    EditRecord(id);
    Editor()->teEndTime->setTime(QTime(16, 0));
    // ResetPunchList closes the editor and drops the unsaved end time.
    FFrame->ResetPunchList();
    QVERIFY(!EditorShown());
    QVERIFY(!dmTimeClockClient->EdittingTimeRec());
    QCOMPARE(dmTimeClockClient->FDMTTimeClock->State(), dsBrowse);
    QCOMPARE(Only(Abbott).End, At(FDay, 15, 0));

    QTest::mouseClick(FFrame->btnApprove, Qt::LeftButton);
    QVERIFY(FFrame->EditMode());
    // ResetPunchList also leaves approval mode and shows the list's own controls again.
    FFrame->ResetPunchList();
    QVERIFY(!FFrame->EditMode());
    QVERIFY(!FFrame->ListView1()->EditMode());
    QCOMPARE(FFrame->btnApprove->text(), QStringLiteral("Approve"));
    QVERIFY(!FFrame->btnApproveAll->isVisible());
    QVERIFY(FFrame->deTimeClockDate->isVisible());
  }

  void editButtonOpensOnlyAnEditableRecord()
  {
    // A record locked by flag "F", the only one listed.
    AddRecord(Abbott, QStringLiteral("O"), At(FDay, 7, 0), At(FDay, 15, 0), false, QStringLiteral("F"));
    Open();
    QCOMPARE(FFrame->ItemCount(), 1);
    // Edit on a locked record opens nothing.
    QTest::mouseClick(FFrame->btnEditTimeClock, Qt::LeftButton);
    QVERIFY(!EditorShown());
    QVERIFY(FFrame->Layout1->isVisible());
    // An empty list opens nothing either.
    QTest::mouseClick(FFrame->rgIN, Qt::LeftButton, {}, QPoint(8, FFrame->rgIN->height() / 2));
    QCOMPARE(FFrame->ItemCount(), 0);
    QTest::mouseClick(FFrame->btnEditTimeClock, Qt::LeftButton);
    QVERIFY(!EditorShown());
    QVERIFY(!dmTimeClockClient->EdittingTimeRec());
  }
};

QTEST_MAIN(TestPunchListEditor)
#include "tst_PunchListEditor.moc"
