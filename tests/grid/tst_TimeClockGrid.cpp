// The time-record grid in a host of the tests' own (the program itself never opens it), against a
// running qvx-server: the host puts the grid in the punch list's slot, its refresh hook loads the
// grid's range, and the tests drive it as an administrator does.
#include "PunchListSession.h"

#include "app/Frames.Wait.h"
#include "framework/data/MemTable.h"
#include "framework/ui/FrameStand.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockGrid.h"
#include "timeclock/TimeClockClientdm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

namespace {

// Abbott's break and daily-hour rules are the basis for every hours figure the tests below expect.
constexpr int Abbott = 1; // a day worker: breaks at 4 h and 6 h, a paid break from 7 h, 8 hours a day
constexpr int Brennan = 2;
// AddWorked files records here by default; clockOutStoresTheDaysHours files the morning under
// AbbottsCostCentre + 1 so that a cost-centre filter hides it.
constexpr int AbbottsCostCentre = 101;

// Appended to the editor's refusal text; the expected refusal dialogs are the message followed by
// this suffix.
const QString Rejected = QStringLiteral(" *** - Update Rejected!");

TDateTime At(TDateTime day, int h, int m)
{
  // Adds whole minutes to the day's start, e.g. At(day, 7, 30) is day plus 450 minutes.
  return day.AddMs((h * 60 + m) * TDateTime::MsPerMinute);
}

// WCAG contrast ratio of two colours.
double Contrast(const QColor &a, const QColor &b)
{
  // Relative luminance: each sRGB channel is linearised, then weighted so that green counts most.
  const auto luminance = [](const QColor &c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Lighter over darker, each offset by 0.05, so black on white gives 1.05 / 0.05 = 21 and equal
  // colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The user's choice of an item of a box.
void Choose(QComboBox *combo, int index)
{
  // setCurrentIndex alone does not emit activated, which is the signal that stands for a user's
  // pick; emitting it here lets the grid's handlers run as they would for a click.
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

} // namespace

// Each slot puts its own records into TIME_CLOCK with SQL, shows them in the grid, changes them
// through the grid's model and navigator, and reads the stored row back with SQL to check what the
// server kept.
class TestTimeClockGrid : public QObject, public TPunchListSession {
  Q_OBJECT

  TTimeClockFrame *FPunchList = nullptr;
  // The grid frame under test, taken from the punch list's frame stand in initTestCase and shared
  // by every slot.
  TTimeClockGridFrame *FGrid = nullptr;
  // Counts the calls of the host's refresh hook, i.e. each reload of the grid's range; slots reset
  // it before the action they check.
  int FRefreshes = 0;
  // The Monday whose two days, FDay and FDay + 1, the current slot's records and range use.
  TDateTime FDay;
  // Grows by one in each init, so every slot and data row gets a later week than the one before.
  int FDays = 0;

  // The client data module's memory table, which holds the grid's loaded records, filter, index
  // and pending changes.
  TMemTable *Table() const { return dmTimeClockClient->FDMTTimeClock; }
  TField *Field(const char *name) const { return Table()->FieldByName(QLatin1String(name)); }

  // Takes the shift, cost centre and pay group from the EMPLOYEES row, so nothing is inserted for
  // an unknown employee; the tests use the returned value as the TIME_CLOCK_ID.
  qint64 AddRecord(int empID, const QString &status, TDateTime day, int h1, int h2,
                   const QString &accrual = QStringLiteral("T"), const QString &hist = QString())
  {
    const TDateTime start = At(day, h1, 0);
    // Only a clocked-out record gets an end of h2; for any other status the end is the bare day,
    // and h2 is ignored.
    const TDateTime end = status == QLatin1String("O") ? At(day, h2, 0) : day;
    // Hours start at zero, with 30 computed and stored break minutes and an override value of 45;
    // that 45 is what ticking O/R brings up in columnStatesFollowTheRecord.
    return Exec(QStringLiteral("INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, TIME_CLOCK_DATE, "
                               "ET_ACCRUAL_FLAG, HistFlag, "
                               "CalcStartTime, CalcEndTime, EMP_TIME_ID, SHIFT_CNTL_ID, COST_CENTER_ID, "
                               "PAY_GROUP_ID, ABSENTEE_CODE_ID, "
                               "ABSENTEE_HRS, TimeRecApproved, BreakOverride, NEXT_DAY, REG_HRS, OT_HRS, "
                               "DT_HRS, CalcBreakMins, BreakMins, "
                               "BreakMinsOR, RawHrs) "
                               "SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, SHIFT_CNTL_ID, COST_CENTER_ID, "
                               "PAY_GROUP_ID, 0, 0, 0, 0, 0, 0, 0, 0, "
                               "30, 30, 45, 0 FROM EMPLOYEES WHERE EMP_ID = ?"),
                {empID, status, start.Ms(), end.Ms(), day.Ms(), accrual, hist, start.Ms(), end.Ms(), empID});
  }

  // A record of Abbott's with the hours the rules gave it while it was the day's only one.
  qint64 AddWorked(const QString &status, TDateTime day, QTime start, QTime end, double raw, double reg,
                   int breakMins, double absentee, int costCentre = AbbottsCostCentre)
  {
    // An invalid QTime stands for no time, and the field then holds the day itself; "I" and "N"
    // records are made this way.
    const TDateTime from = start.isValid() ? day.AddMs(start.msecsSinceStartOfDay()) : day;
    const TDateTime to = end.isValid() ? day.AddMs(end.msecsSinceStartOfDay()) : day;
    // Always one of Abbott's records, flagged as accrued; REG_HRS is stored times 10000 (3.75
    // becomes 37500), while ABSENTEE_HRS keeps its plain value.
    return Exec(
        QStringLiteral("INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, TIME_CLOCK_DATE, "
                       "ET_ACCRUAL_FLAG, CalcStartTime, CalcEndTime, EMP_TIME_ID, SHIFT_CNTL_ID, "
                       "COST_CENTER_ID, PAY_GROUP_ID, ABSENTEE_CODE_ID, ABSENTEE_HRS, TimeRecApproved, "
                       "BreakOverride, NEXT_DAY, REG_HRS, OT_HRS, DT_HRS, CalcBreakMins, BreakMins, "
                       "BreakMinsOR, RawHrs) "
                       "SELECT ?, ?, ?, ?, ?, 'T', ?, ?, 0, SHIFT_CNTL_ID, ?, PAY_GROUP_ID, 0, ?, 0, 0, "
                       "0, ?, 0, 0, ?, ?, 0, ? FROM EMPLOYEES WHERE EMP_ID = ?"),
        {Abbott, status, from.Ms(), to.Ms(), day.Ms(), from.Ms(), to.Ms(), costCentre, absentee,
         qRound64(reg * 10000), breakMins, breakMins, raw, Abbott});
  }

  // What the server stored for a record: the end and three hour totals, all zero when no row is
  // found.
  struct TStoredHours {
    TDateTime End;
    double Reg = 0, OT = 0, Absentee = 0;
  };
  // Reads the row straight from the database, so it shows what was posted and not what the grid
  // holds.
  TStoredHours Stored(qint64 id)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral(
        "SELECT EndTime, REG_HRS, OT_HRS, ABSENTEE_HRS FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"));
    q.addBindValue(id);
    q.exec();
    if (!q.next())
      return {};
    // REG_HRS and OT_HRS are divided by 10000 to undo the scaling AddWorked applies, e.g. 37500
    // becomes 3.75; ABSENTEE_HRS is read as it is.
    return {TDateTime::FromMs(q.value(0).toLongLong()), q.value(1).toLongLong() / 10000.0,
            q.value(2).toLongLong() / 10000.0, q.value(3).toDouble()};
  }

  // Types a time into the open cell editor of a clock-time column of the current record.
  QTimeEdit *TypeTime(const char *field, QTime time)
  {
    // The record is the table's current one, so callers Locate it or ShowRange it first.
    const QModelIndex cell = Cell(field);
    FGrid->gridTimeClockEdit->setCurrentIndex(cell);
    FGrid->gridTimeClockEdit->edit(cell);
    // Null when the cell's editor is not a QTimeEdit or did not open; callers QVERIFY the result
    // before using it.
    auto *editor = qobject_cast<QTimeEdit *>(FGrid->gridTimeClockEdit->indexWidget(cell));
    if (editor)
      editor->setTime(time);
    return editor;
  }

  // Returns a null string when the row is gone, so a check of != "O" after a delete holds whether
  // the row was removed or had its status changed.
  QString StoredStatus(qint64 id)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT Status FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"));
    q.addBindValue(id);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
  }

  // False both when the flag is zero and when the row is missing.
  bool StoredNextDay(qint64 id)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT NEXT_DAY FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"));
    q.addBindValue(id);
    q.exec();
    return q.next() && q.value(0).toInt() != 0;
  }

  // A default TDateTime when the row is missing.
  TDateTime StoredStart(qint64 id)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT StartTime FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"));
    q.addBindValue(id);
    q.exec();
    return q.next() ? TDateTime::FromMs(q.value(0).toLongLong()) : TDateTime();
  }

  // Shows the test's two days and selects a record.
  void ShowRange(qint64 select = 0)
  {
    {
      // The blockers keep the two setDate calls from emitting their change signals, so the refresh
      // click below is the only action the new range causes.
      const QSignalBlocker a(FGrid->deTimeClockEditStart);
      const QSignalBlocker b(FGrid->deTimeClockEditEnd);
      FGrid->deTimeClockEditStart->setDate(FDay.ToQDate());
      FGrid->deTimeClockEditEnd->setDate(FDay.AddDays(1).ToQDate());
    }
    // Runs the host's hook, which loads FDay to FDay + 1 through LoadTimeClock and counts one
    // refresh.
    FGrid->btnTimeCloclEditRefresh->click();
    if (select != 0)
      QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), select));
  }

  bool Editable(const char *field) const
  {
    // Reads the model's flags for the current record's cell; check-box columns report
    // user-checkable rather than editable, so both flags count.
    const int column = FGrid->Column(QLatin1String(field));
    // RecNo() - 1 turns the table's record number into a model row, so RecNo 1 is row 0.
    const QModelIndex index = FGrid->gridTimeClockEdit->model()->index(Table()->RecNo() - 1, column);
    return index.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
  }

  QModelIndex Cell(const char *field) const
  {
    // The current record's cell in the named column, used to set data as the grid's delegates
    // would.
    return FGrid->gridTimeClockEdit->model()->index(Table()->RecNo() - 1,
                                                    FGrid->Column(QLatin1String(field)));
  }

private slots:
  void initTestCase()
  {
    // Fixes the default locale so that formatted dates and numbers do not change with the machine
    // running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Starts the session against the server; every other slot needs it, so a failure stops the run
    // here.
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Logs in as a time-clock administrator, the user the grid is for.
    FForm->SetTimeClockAdmin(true);
    FForm->SetUserLoginID(1);
    FForm->SetUsername(QStringLiteral("admin"));
    FPunchList = TTimeClockFrame::OpenPunchList(FForm);

    // The host: the grid in the punch list's slot, every hook assigned, shown in place of the list.
    FPunchList->FTimeClockGridFrame =
        FPunchList->FrameStand1->NewFrame<TTimeClockGridFrame>(FPunchList->Layout2);
    // The grid frame is created inside the punch list's layout, the same slot the punch list's own
    // grid field refers to.
    FGrid = FPunchList->FTimeClockGridFrame->Frame();
    // Fills the employee, pay group, cost centre and shift boxes; the filter tests need more than
    // their first item.
    FGrid->FillLists();
    // The host's refresh: it loads the department's records for the grid's current range, so every
    // reload the tests count goes through here.
    FGrid->SetOnRefreshDataClick([this] {
      ++FRefreshes;
      dmTimeClockClient->LoadTimeClock(Department, FGrid->RangeStart(), FGrid->RangeEnd());
    });
    FForm->SetTimeClockGrid(true);
    // The punch list's own layout is hidden so the grid is shown in its place; later checks of
    // isVisible depend on this.
    FPunchList->Layout1->hide();
    FPunchList->FTimeClockGridFrame->Show();
    QVERIFY(FGrid->isVisible());
  }
  void cleanupTestCase() { StopSession(); }

  void init()
  {
    // With FDays at 1 the day is today + 14, at 2 it is today + 21, and so on; moving forward to
    // the next Monday keeps each slot in its own week, clear of the records earlier slots left on
    // the server.
    TDateTime day = Date().AddDays(7 * (++FDays + 1));
    while (day.ToQDate().dayOfWeek() != Qt::Monday)
      day = day.AddDays(1);
    FDay = day;
    // Discards any edit a failed slot left open, so the filter reset below does not post it.
    if (Table()->Active() && (Table()->State() == dsEdit || Table()->State() == dsInsert))
      Table()->Cancel();
    // Clears the add hook, so the navigator's Insert adds a row in the grid unless a slot sets the
    // hook itself.
    FGrid->SetOnAddClick({});
    FGrid->rgStatusAll->setChecked(true);
    // Status All and no filter: this is the state every filter expectation starts from.
    FGrid->TimeClockGridClearFilterActionExecute();
    FRefreshes = 0;
  }

  void cleanup() { CloseDialogs(); }

  // ---- Filters

  void filters_data()
  {
    // The objectName of the radio to click.
    QTest::addColumn<QString>("status");    // the status radio clicked
    // Per box, 0 leaves its first item (no condition) and 1 chooses its second item, whose data
    // fills the placeholder.
    QTest::addColumn<QList<int>>("chosen"); // employee, pay group, cost centre, shift: 1 chosen
    // The table's filter as the grid builds it, double spaces around AND included.
    QTest::addColumn<QString>("expected");  // %1 employee, %2 pay group, %3 cost centre, %4 shift
    QTest::newRow("IN") << "rgStatusIN" << QList<int>{0, 0, 0, 0} << "STATUS = 'I' ";
    QTest::newRow("OUT is without times") << "rgStatusOut" << QList<int>{0, 0, 0, 0} << "STATUS = 'N' ";
    QTest::newRow("Clocked Out") << "rgStatusClockedOut" << QList<int>{0, 0, 0, 0} << "STATUS = 'O' ";
    QTest::newRow("All, nothing chosen") << "rgStatusAll" << QList<int>{0, 0, 0, 0} << "";
    QTest::newRow("IN, employee and cost centre")
        << "rgStatusIN" << QList<int>{1, 0, 1, 0}
        << "STATUS = 'I'  AND  EMP_ID = %1 AND  COST_CENTER_ID = %3";
    // With both a cost centre and a shift chosen, only the cost centre makes it into the filter.
    QTest::newRow("cost centre and shift: the cost centre only")
        << "rgStatusAll" << QList<int>{0, 0, 1, 1} << " COST_CENTER_ID = %3";
    QTest::newRow("shift") << "rgStatusAll" << QList<int>{0, 0, 0, 1} << " SHIFT_CNTL_ID = %4";
    QTest::newRow("employee and pay group") << "rgStatusClockedOut" << QList<int>{1, 1, 0, 0}
                                            << "STATUS = 'O'  AND  EMP_ID = %1 AND  PAY_GROUP_ID = %2";
  }
  void filters()
  {
    QFETCH(QString, status);
    QFETCH(QList<int>, chosen);
    QFETCH(QString, expected);
    // In the order of the placeholders %1 to %4.
    QComboBox *boxes[] = {FGrid->cbTimeClockEmployee, FGrid->cbPayGroup, FGrid->cbTimeClockCostCenter,
                          FGrid->cbTimeClockShift};
    QString text = expected;
    for (int i = 0; i < 4; ++i) {
      QVERIFY(boxes[i]->count() > 1);
      // setCurrentIndex emits no activated signal, so choosing items here does not reload; only
      // the radio or the action below does, which is why exactly one refresh is expected.
      boxes[i]->setCurrentIndex(chosen[i]);
      // Replaces %1 to %4 with the item data at index 1, e.g. %3 with the id of the second item in
      // the cost centre box.
      text.replace(QLatin1Char('%') + QString::number(i + 1), QString::number(boxes[i]->itemData(1).toInt()));
    }
    auto *radio = FGrid->findChild<QRadioButton *>(status);
    // Clicking a radio that is already checked does not change it, so for All, which init checks,
    // the filter action is triggered directly.
    if (radio->isChecked())
      FGrid->TimeClockGridFilterAction->trigger();
    else
      QTest::mouseClick(radio, Qt::LeftButton);
    QCOMPARE(Table()->Filter(), text);
    // One filter change, one reload.
    QCOMPARE(FRefreshes, 1);
  }

  void firstItemRemovesItsCondition()
  {
    for (QComboBox *box : {FGrid->cbTimeClockEmployee, FGrid->cbPayGroup, FGrid->cbTimeClockCostCenter,
                           FGrid->cbTimeClockShift}) {
      // Choosing an item other than the first adds a condition and reloads; choosing the first
      // item again removes it and reloads.
      Choose(box, 1);
      QVERIFY(!Table()->Filter().isEmpty());
      Choose(box, 0);
      QCOMPARE(Table()->Filter(), QString());
    }
    // Two reloads for each of the four boxes.
    QCOMPARE(FRefreshes, 8);
  }

  // The tax year shown is the range's, from the first opening on and as the user moves the range.
  void taxYearIsTheRangeYear()
  {
    // A frame of its own, outside the host and with no hooks, so its defaults and date handling
    // are tested alone.
    TTimeClockGridFrame fresh;
    QCOMPARE(fresh.cbTaxYear->currentText(), QString::number(QDate::currentDate().year()));
    // A range start in another year switches the tax year box to that year.
    fresh.deTimeClockEditStart->setDate(QDate(2026, 12, 14));
    QCOMPARE(fresh.cbTaxYear->currentText(), QStringLiteral("2026"));
    fresh.deTimeClockEditStart->setDate(QDate(2024, 1, 2));
    QCOMPARE(fresh.cbTaxYear->currentText(), QStringLiteral("2024"));
  }

  // ---- Pay periods, from the server

  void payPeriodChoice()
  {
    const TDateTime today = Date();
    {
      // Moves the range start to today without a reload.
      const QSignalBlocker blocker(FGrid->deTimeClockEditStart);
      FGrid->deTimeClockEditStart->setDate(today.ToQDate());
    }
    // Switching to selection by pay period shows the period box, with the tax year taken from the
    // range start.
    QTest::mouseClick(FGrid->rgSelByPayPeriod, Qt::LeftButton);
    QVERIFY(FGrid->cbPayPeriod->isVisible());
    QCOMPARE(FGrid->cbTaxYear->currentText(), QString::number(today.ToQDate().year()));

    // The periods come from the server for the chosen pay group and tax year; "Hourly Weekly" has
    // weekly periods.
    Choose(FGrid->cbPayGroup, FGrid->cbPayGroup->findText(QStringLiteral("Hourly Weekly")));
    QVERIFY(FGrid->cbPayPeriod->count() > 50);
    QCOMPARE(FGrid->cbPayPeriod->itemText(0), QStringLiteral("(Select Pay Period)"));
    // The period of the range start is chosen and sets the range: a week from Monday to Sunday.
    const QDate monday = today.ToQDate().addDays(1 - today.ToQDate().dayOfWeek());
    QCOMPARE(FGrid->deTimeClockEditStart->date(), monday);
    QCOMPARE(FGrid->deTimeClockEditEnd->date(), monday.addDays(6));
    QVERIFY(FGrid->cbPayPeriod->currentText().contains(monday.toString(QStringLiteral("MM/dd/yyyy"))));
    // Choosing the pay group put the period in and reloaded once.
    QCOMPARE(FRefreshes, 1);

    // Another period moves the range and reloads it.
    const int other = FGrid->cbPayPeriod->currentIndex() > 1 ? 1 : 2;
    Choose(FGrid->cbPayPeriod, other);
    QVERIFY(FGrid->deTimeClockEditStart->date() != monday);
    QVERIFY(FGrid->cbPayPeriod->currentText().contains(
        FGrid->deTimeClockEditStart->date().toString(QStringLiteral("MM/dd/yyyy"))));
    QCOMPARE(FGrid->deTimeClockEditEnd->date(), FGrid->deTimeClockEditStart->date().addDays(6));
    QCOMPARE(FRefreshes, 2);

    // A tax year without periods for the range start: the chosen year stays, the range too.
    const QDate start = FGrid->deTimeClockEditStart->date();
    // In 2020 there is no period for the current range start.
    Choose(FGrid->cbTaxYear, FGrid->cbTaxYear->findText(QStringLiteral("2020")));
    QCOMPARE(FGrid->cbTaxYear->currentText(), QStringLiteral("2020"));
    Choose(FGrid->cbPayGroup, FGrid->cbPayGroup->findText(QStringLiteral("Hourly Weekly")));
    QCOMPARE(FGrid->deTimeClockEditStart->date(), start);
    // Index 0 is the "(Select Pay Period)" placeholder and -1 is an empty box; either means no
    // period is chosen, so the range is left alone.
    QVERIFY(FGrid->cbPayPeriod->currentIndex() <= 0);

    // Returns to date selection; init does not reset this choice, so it is undone here for later
    // slots.
    QTest::mouseClick(FGrid->rgSelByDate, Qt::LeftButton);
    QVERIFY(!FGrid->cbPayPeriod->isVisible());
  }

  // ---- Editing

  void rowEditability_data()
  {
    QTest::addColumn<QString>("accrual");
    QTest::addColumn<QString>("hist");
    QTest::addColumn<bool>("editable");
    // Only an accrued record that is not in history can be edited.
    QTest::newRow("accrued, not in history") << "T"
                                             << "" << true;
    QTest::newRow("in history") << "T"
                                << "T" << false;
    QTest::newRow("not accrued") << "F"
                                 << "" << false;
  }
  void rowEditability()
  {
    QFETCH(QString, accrual);
    QFETCH(QString, hist);
    QFETCH(bool, editable);
    // A clocked-out record with the row's accrual and history flags.
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15, accrual, hist);
    ShowRange(id);
    QCOMPARE(Editable("CalcStartTime"), editable);
    QCOMPARE(Editable("TimeRecApproved"), editable);
    // The computed hours are never editable, whatever the flags.
    QVERIFY(!Editable("REG_HRS"));
  }

  void columnStatesFollowTheRecord()
  {
    // A clocked-in record with no end, next to a clocked-out one.
    const qint64 in = AddRecord(Brennan, QStringLiteral("I"), FDay, 8, 0);
    const qint64 out = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    ShowRange(in);
    // While a record is still clocked in, it takes no absentee code and cannot be approved, though
    // its start time can still be changed.
    QVERIFY(!Editable("AbsenteeCode"));
    QVERIFY(!Editable("TimeRecApproved"));
    QVERIFY(Editable("CalcStartTime"));
    QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), out));
    QVERIFY(Editable("AbsenteeCode"));
    QVERIFY(Editable("TimeRecApproved"));

    // The minutes are the override's while O/R is ticked, the rules' again once it is not.
    QVERIFY(!Editable("CalcBreakMins"));
    QAbstractItemModel *model = FGrid->gridTimeClockEdit->model();
    // Ticking O/R brings in the record's override minutes: AddRecord stored BreakMinsOR as 45.
    QVERIFY(model->setData(Cell("BreakOverride"), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(Field("CalcBreakMins")->AsInteger(), 45);
    QVERIFY(Editable("CalcBreakMins"));
    QVERIFY(model->setData(Cell("BreakOverride"), Qt::Unchecked, Qt::CheckStateRole));
    // Unticking it puts back the rules' minutes, the stored BreakMins of 30.
    QCOMPARE(Field("CalcBreakMins")->AsInteger(), Field("BreakMins")->AsInteger());
    QVERIFY(!Editable("CalcBreakMins"));
    // Drops the unposted edit so that init and later slots see a browsing table.
    Table()->Cancel();
  }

  // ---- The navigator

  void navigatorDeleteAsksFirst()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    // A record on the range's second day, which must still be there after the reload.
    const qint64 nextDay = AddRecord(Brennan, QStringLiteral("O"), FDay.AddDays(1), 7, 15);
    ShowRange(id);
    BindNavigatorClick(TNavigateButton::Delete);
    // The confirmation names the employee; btnNo keeps the record.
    QCOMPARE(DialogText(), QStringLiteral("Delete Time Record For Employee: ") + EmployeeName(Abbott) +
                               QStringLiteral("?"));
    Dialog()->btnNo->click();
    QCOMPARE(StoredStatus(id), QStringLiteral("O"));
    QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), id));

    // Only the reload caused by the confirmed delete is counted.
    FRefreshes = 0;
    BindNavigatorClick(TNavigateButton::Delete);
    Dialog()->btnYes->click();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QVERIFY(StoredStatus(id) != QLatin1String("O"));
    // The grid's range is reloaded through its host, not the punch list's day.
    QVERIFY(FRefreshes >= 1);
    QVERIFY(!Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), id));
    // The next day's record being present shows that the reload covered the grid's two-day range.
    QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), nextDay));
    QVERIFY(FGrid->isVisible());
  }

  // C27: 07:00-11:07 and 11:30-16:00, the afternoon deleted. Both posted: 8.62 raw, 45 break
  // minutes off the afternoon, the morning q(4.12) = 4 regular with a break of none. Deleted: the
  // morning alone as a scan or Recalc Time gives it: 4.12 - 0.25 = 3.87 -> 3.75 regular, a day of
  // q(4.12) = 4 less 0.25 = 3.75 worked, 4.25 absent.
  void deletionLeavesTheDayOfTheRecordsThatRemain()
  {
    // The morning on its own: 4.12 raw, 15 break minutes, 3.75 regular and 4.25 absent, as the
    // comment above gives.
    const qint64 morning =
        AddWorked(QStringLiteral("O"), FDay, QTime(7, 0), QTime(11, 7), 4.12, 3.75, 15, 4.25);
    // The afternoon, clocked in and without an end until the grid sets 16:00.
    const qint64 afternoon = AddWorked(QStringLiteral("I"), FDay, QTime(11, 30), QTime(), 0, 0, 0, 0);
    ShowRange(afternoon);
    QVERIFY(FGrid->gridTimeClockEdit->model()->setData(Cell("CalcEndTime"), QTime(16, 0), Qt::EditRole));
    BindNavigatorClick(TNavigateButton::Post);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    // Posting the afternoon recomputes the morning too, as part of the whole day.
    QCOMPARE(Stored(morning).Reg, 4.0);

    QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), afternoon));
    BindNavigatorClick(TNavigateButton::Delete);
    Dialog()->btnYes->click();
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QVERIFY(StoredStatus(afternoon) != QLatin1String("O"));
    const TStoredHours h = Stored(morning);
    QCOMPARE((QList<double>{h.Reg, h.OT, h.Absentee}), (QList<double>{3.75, 0, 4.25}));
  }

  // Editing the start cell writes StartTime in the table before any post.
  void navigatorPostReloadsAndKeepsTheRecord()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    ShowRange(id);
    QVERIFY(FGrid->gridTimeClockEdit->model()->setData(Cell("CalcStartTime"), QTime(6, 30), Qt::EditRole));
    QCOMPARE(Field("StartTime")->AsDateTime(), At(FDay, 6, 30));
    FRefreshes = 0;
    // A post sends the record, reloads the range once and comes back to the same record, in browse
    // state.
    BindNavigatorClick(TNavigateButton::Post);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(StoredStart(id), At(FDay, 6, 30));
    QCOMPARE(FRefreshes, 1);
    QCOMPARE(Table()->State(), dsBrowse);
    QCOMPARE(Field("TIME_CLOCK_ID")->AsInteger(), id);
  }

  // The minutes in force are computed by the server's load; an override of them posts, and posts
  // again, even where the stored minutes differ from them.
  void navigatorPostsAnOverrideAgain()
  {
    // Break minutes in force differ from the stored ones, so an override has to post even when it
    // looks like no change against what is stored.
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    Exec(QStringLiteral("UPDATE TIME_CLOCK SET BreakMins = 45 WHERE TIME_CLOCK_ID = ?"), {id});
    auto storedOverride = [&] {
      QSqlQuery q(Db());
      q.prepare(QStringLiteral("SELECT BreakOverride, BreakMinsOR FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"));
      q.addBindValue(id);
      q.exec();
      // -1 when O/R is not stored as ticked, otherwise the stored override minutes.
      return q.next() && q.value(0).toInt() != 0 ? q.value(1).toInt() : -1;
    };
    ShowRange(id);
    QAbstractItemModel *model = FGrid->gridTimeClockEdit->model();
    QVERIFY(model->setData(Cell("BreakOverride"), Qt::Checked, Qt::CheckStateRole));
    // Two posts in a row, the second changing an override the first has just stored.
    for (int minutes : {31, 32}) {
      // The post reloads the table, so the record is found again before each edit.
      QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), id));
      QVERIFY(model->setData(Cell("CalcBreakMins"), minutes, Qt::EditRole));
      BindNavigatorClick(TNavigateButton::Post);
      QVERIFY2(!DialogShown(), qPrintable(DialogText()));
      QCOMPARE(storedOverride(), minutes);
    }
  }

  void navigatorInsertsOnce()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    ShowRange(id);
    int adds = 0;
    // With the hook set, Insert calls it once and leaves the table browsing, with no row added in
    // the grid.
    FGrid->SetOnAddClick([&adds] { ++adds; });
    BindNavigatorClick(TNavigateButton::Insert);
    QCOMPARE(adds, 1);
    QCOMPARE(Table()->State(), dsBrowse);

    FGrid->SetOnAddClick({});
    // Without the hook, Insert opens a new row in the grid itself.
    BindNavigatorClick(TNavigateButton::Insert);
    QCOMPARE(Table()->State(), dsInsert);
    BindNavigatorClick(TNavigateButton::Cancel);
    QCOMPARE(Table()->State(), dsBrowse);
  }

  // ---- Pay: what a post from the grid stores

  // The day worker, 07:00-11:00, then the afternoon clocked out at 16:00 in the grid
  // under each status filter, a cost centre the morning is not in and each grouping: the day's
  // hours as the punch list gives them, 4 + 3.75 regular and 0.25 absentee hours.
  void clockOutStoresTheDaysHours_data()
  {
    QTest::addColumn<QString>("status");    // the status radio's text
    QTest::addColumn<bool>("byDate");       // grouping
    QTest::addColumn<bool>("costCentre");   // Abbott's cost centre chosen; the morning is in another
    QTest::addColumn<QString>("afternoon"); // its status before: clocked in, no times, completed 15:00
    QTest::newRow("All, by employee") << "All" << false << false << "I";
    QTest::newRow("All, by date") << "All" << true << false << "I";
    QTest::newRow("IN, by employee") << "IN" << false << false << "I";
    QTest::newRow("IN, by date") << "IN" << true << false << "I";
    QTest::newRow("OUT, times typed") << "OUT" << false << false << "N";
    QTest::newRow("Clocked Out, end typed again") << "Clocked Out" << true << false << "O";
    QTest::newRow("a cost centre") << "All" << false << true << "I";
  }
  void clockOutStoresTheDaysHours()
  {
    QFETCH(QString, status);
    QFETCH(bool, byDate);
    QFETCH(bool, costCentre);
    QFETCH(QString, afternoon);
    // The morning as Abbott's rules give it alone: 4 raw, 15 break minutes, 3.75 regular and 4.25
    // absent; in the cost-centre row it sits in the next cost centre, outside the filter.
    const qint64 morning = AddWorked(QStringLiteral("O"), FDay, QTime(7, 0), QTime(11, 0), 4, 3.75, 15, 4.25,
                                     costCentre ? AbbottsCostCentre + 1 : AbbottsCostCentre);
    // "O" is already completed at 15:00 with its own figures; "I" has a start of 11:30; "N" has
    // neither time.
    const qint64 id =
        afternoon == QLatin1String("O")
            ? AddWorked(afternoon, FDay, QTime(11, 30), QTime(15, 0), 3.5, 3.25, 15, 4.75)
            : AddWorked(afternoon, FDay, afternoon == QLatin1String("I") ? QTime(11, 30) : QTime(), QTime(),
                        0, 0, 0, 0);
    // init resets neither grouping, so the last line of this slot clicks back to grouping by
    // employee.
    QTest::mouseClick(byDate ? FGrid->rgGroupByDate : FGrid->rgGroupByEmployee, Qt::LeftButton);
    for (QRadioButton *r :
         {FGrid->rgStatusAll, FGrid->rgStatusIN, FGrid->rgStatusOut, FGrid->rgStatusClockedOut})
      if (r->text() == status)
        r->setChecked(true);
    if (costCentre)
      Choose(FGrid->cbTimeClockCostCenter, FGrid->cbTimeClockCostCenter->findData(AbbottsCostCentre));
    // Taken before the post to show that it keeps the grid's filter and index.
    const QString filter = Table()->Filter();
    const QString index = Table()->IndexName();
    ShowRange(id);

    QAbstractItemModel *model = FGrid->gridTimeClockEdit->model();
    // A record without times also needs its start typed.
    if (afternoon == QLatin1String("N"))
      QVERIFY(model->setData(Cell("CalcStartTime"), QTime(11, 30), Qt::EditRole));
    // 11:30 to 16:00 is 4.5 raw; the day's 45 break minutes come off it: 3.75 regular, 7.75 for
    // the day, and 8 - 7.75 = 0.25 absent.
    QVERIFY(model->setData(Cell("CalcEndTime"), QTime(16, 0), Qt::EditRole));
    BindNavigatorClick(TNavigateButton::Post);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));

    const TStoredHours first = Stored(morning);
    const TStoredHours last = Stored(id);
    // The morning is recomputed to 4 regular with no absence even when the filter hides it.
    QCOMPARE((QList<double>{first.Reg, first.OT, first.Absentee}), (QList<double>{4, 0, 0}));
    QCOMPARE((QList<double>{last.Reg, last.OT, last.Absentee}), (QList<double>{3.75, 0, 0.25}));
    QCOMPARE(last.End, At(FDay, 16, 0));
    // The grid keeps its filter and grouping.
    QCOMPARE(Table()->Filter(), filter);
    QCOMPARE(Table()->IndexName(), index);
    QTest::mouseClick(FGrid->rgGroupByEmployee, Qt::LeftButton);
  }

  // A change the server does not take is said through the shell and stays on screen, unsent.
  void refusedSendIsShownAndKept_data()
  {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("reason");
    // A new row with no employee is refused by the server.
    QTest::newRow("an insert without the add hook") << true << "Employee 0 does not exist";
    QTest::newRow("a record deleted meanwhile") << false << "does not exist";
  }
  void refusedSendIsShownAndKept()
  {
    QFETCH(bool, insert);
    QFETCH(QString, reason);
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    ShowRange(id);
    if (insert) {
      BindNavigatorClick(TNavigateButton::Insert);
    } else {
      // The record is removed behind the grid's back, so the edit's post finds nothing to update.
      Exec(QStringLiteral("DELETE FROM TIME_CLOCK WHERE TIME_CLOCK_ID = ?"), {id});
      QVERIFY(FGrid->gridTimeClockEdit->model()->setData(Cell("CalcStartTime"), QTime(6, 30), Qt::EditRole));
    }
    FRefreshes = 0;
    BindNavigatorClick(TNavigateButton::Post);
    QVERIFY2(DialogText().startsWith(QStringLiteral("An Error Occured Updating the Time Record - ")),
             qPrintable(DialogText()));
    QVERIFY2(DialogText().contains(reason), qPrintable(DialogText()));
    // A refused send causes no reload, so the edit stays on screen.
    QCOMPARE(FRefreshes, 0);
    // The one refused change is still pending in the table.
    QCOMPARE(Table()->ChangeCount(), 1);
    if (!insert)
      QCOMPARE(Field("StartTime")->AsDateTime(), At(FDay, 6, 30));
    CloseDialogs();
    // Drops the pending change so that later slots start without it.
    dmTimeClockClient->FDMTTimeClock->CancelUpdates();
  }

  // A change the server refused never goes with another record's post: the next record posted is
  // stored alone, and the refused change is given up.
  void refusedChangeStaysOutOfTheNextPost()
  {
    const qint64 first = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    const qint64 second = AddRecord(Brennan, QStringLiteral("O"), FDay, 7, 15);
    ShowRange(first);
    QAbstractItemModel *model = FGrid->gridTimeClockEdit->model();
    QVERIFY(model->setData(Cell("CalcEndTime"), QTime(16, 0), Qt::EditRole));
    // Logging out makes the post fail on the server side; logging in again straight after lets the
    // rest of the slot run.
    dmSecurityClient->BackendAuth->Logout();
    BindNavigatorClick(TNavigateButton::Post);
    dmSecurityClient->BackendAuth->Login();
    QVERIFY2(DialogText().startsWith(QStringLiteral("An Error Occured Updating the Time Record - ")),
             qPrintable(DialogText()));
    CloseDialogs();
    // The refused end stays in the table.
    QCOMPARE(Field("EndTime")->AsDateTime(), At(FDay, 16, 0)); // on screen, unsent

    QVERIFY(Table()->Locate(QStringLiteral("TIME_CLOCK_ID"), second));
    QVERIFY(model->setData(Cell("CalcEndTime"), QTime(14, 0), Qt::EditRole));
    BindNavigatorClick(TNavigateButton::Post);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    // The second record's post stores only its own change; the first keeps the 15:00 end AddRecord
    // gave it.
    QCOMPARE(Stored(second).End, At(FDay, 14, 0));
    QCOMPARE(Stored(first).End, At(FDay, 15, 0));
  }

  // Times the record editor refuses are refused with its messages, and nothing is stored.
  void impossibleTimesAreRefused_data()
  {
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("nextDay");
    QTest::addColumn<QString>("message");
    // Start 07:00, end 06:00 on the same day.
    QTest::newRow("end before the start") << QTime(7, 0) << QTime(6, 0) << false
                                          << QStringLiteral("** Start Time Cannot Be > End Time!") + Rejected;
    // 22:00 to 06:00 is refused the same way when Next Day is not ticked.
    QTest::newRow("overnight without Next Day")
        << QTime(22, 0) << QTime(6, 0) << false
        << QStringLiteral("** Start Time Cannot Be > End Time!") + Rejected;
  }
  void impossibleTimesAreRefused()
  {
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(bool, nextDay);
    QFETCH(QString, message);
    // A completed day, 07:00 to 15:00 with stored figures, to show afterwards that nothing
    // changed.
    const qint64 id = AddWorked(QStringLiteral("O"), FDay, QTime(7, 0), QTime(15, 0), 8, 7.25, 45, 0.75);
    ShowRange(id);
    QAbstractItemModel *model = FGrid->gridTimeClockEdit->model();
    QVERIFY(model->setData(Cell("CalcStartTime"), start, Qt::EditRole));
    QVERIFY(model->setData(Cell("CalcEndTime"), end, Qt::EditRole));
    // Ticks Next Day; both rows leave it off.
    if (nextDay)
      QVERIFY(model->setData(Cell("NEXT_DAY"), int(Qt::Checked), Qt::CheckStateRole));
    FRefreshes = 0;
    BindNavigatorClick(TNavigateButton::Post);
    QCOMPARE(DialogText(), message);
    QCOMPARE(StoredStatus(id), QStringLiteral("O"));
    QCOMPARE(StoredStart(id), At(FDay, 7, 0));
    QCOMPARE(Stored(id).End, At(FDay, 15, 0));
    QCOMPARE(Stored(id).Reg, 7.25);
    // A refusal causes no reload, and the stored row keeps all of its values.
    QCOMPARE(FRefreshes, 0);
    QVERIFY(Table()->Editing()); // kept for the user to mend
  }

  // A night shift is Monday's: 22:00 to 06:00 with Next Day is 8 raw hours, as 07:00-15:00 is. Abbott's
  // rules: breaks 15 (from 4 h) + 30 (from 6 h), the paid break not (8 is not below 8): 45 minutes;
  // 8 - 0.75 = 7.25 regular, 0 overtime, 8 - 7.25 = 0.75 absent. No record of Tuesday is made.
  void nightShiftIsPaid_data()
  {
    QTest::addColumn<bool>("nextDayFirst"); // ticked before the end is typed
    QTest::newRow("end, then Next Day") << false;
    QTest::newRow("Next Day, then end") << true;
  }
  void nightShiftIsPaid()
  {
    QFETCH(bool, nextDayFirst);
    // Clocked in at 22:00 on Monday, with no end yet.
    const qint64 id = AddRecord(Abbott, QStringLiteral("I"), FDay, 22, 0);
    ShowRange(id);
    QAbstractItemModel *model = FGrid->gridTimeClockEdit->model();
    // Both orders of ticking Next Day and typing the end have to give the same result.
    if (nextDayFirst)
      QVERIFY(model->setData(Cell("NEXT_DAY"), int(Qt::Checked), Qt::CheckStateRole));
    QVERIFY(model->setData(Cell("CalcEndTime"), QTime(6, 0), Qt::EditRole));
    if (!nextDayFirst)
      QVERIFY(model->setData(Cell("NEXT_DAY"), int(Qt::Checked), Qt::CheckStateRole));
    BindNavigatorClick(TNavigateButton::Post);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(StoredStatus(id), QStringLiteral("O"));
    const TStoredHours h = Stored(id);
    QCOMPARE((QList<double>{h.Reg, h.OT, h.Absentee}), (QList<double>{7.25, 0, 0.75}));
    // The end keeps the record's date and NEXT_DAY marks it as the following morning.
    QCOMPARE(h.End, At(FDay, 6, 0)); // the end's time of day on the record's date, with Next Day
    QVERIFY(StoredNextDay(id));
    // The shift is paid to Monday only.
    QCOMPARE(RecordsOn(Abbott, FDay.AddDays(1)), 0);
  }

  // A time typed into an open cell reaches the record and the server whichever way the user goes on.
  void typedValueIsPosted_data()
  {
    QTest::addColumn<QString>("how");
    QTest::newRow("navigator post") << "post";
    QTest::newRow("Enter, then post") << "enter";
    QTest::newRow("another row") << "row";
  }
  void typedValueIsPosted()
  {
    QFETCH(QString, how);
    const qint64 id = AddWorked(QStringLiteral("O"), FDay, QTime(7, 0), QTime(15, 0), 8, 7.25, 45, 0.75);
    // A second record for the "row" case to move to.
    const qint64 other = AddRecord(Brennan, QStringLiteral("O"), FDay, 7, 15);
    ShowRange(id);
    // Opens the end cell's editor and types 16:00, but does not commit it.
    QTimeEdit *editor = TypeTime("CalcEndTime", QTime(16, 0));
    QVERIFY(editor);
    if (how == QLatin1String("enter")) {
      // Return commits the editor into the record without posting it.
      QTest::keyClick(editor, Qt::Key_Return);
      QCOMPARE(Field("EndTime")->AsDateTime(), At(FDay, 16, 0));
      BindNavigatorClick(TNavigateButton::Post);
    } else if (how == QLatin1String("row")) {
      int row = 0;
      // Finds the model row that holds the other record by its TIME_CLOCK_ID.
      while (ValueAsLargeInt(Table()->ViewValue(row, Field("TIME_CLOCK_ID"))) != other)
        ++row;
      // Moving to another row commits the open editor and posts the record being left.
      FGrid->gridTimeClockEdit->setCurrentIndex(FGrid->gridTimeClockEdit->model()->index(row, 1));
    } else {
      BindNavigatorClick(TNavigateButton::Post);
    }
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(Stored(id).End, At(FDay, 16, 0));
    // 9 hours less the 45 minutes' break: 8 regular and a quarter overtime.
    QCOMPARE((QList<double>{Stored(id).Reg, Stored(id).OT}), (QList<double>{8, 0.25}));
  }

  // Changing the status or a filter box while a record is being edited posts it first; a record
  // that cannot be posted keeps its edit and the filter stays.
  void filterChangePostsTheEditFirst_data()
  {
    QTest::addColumn<bool>("box"); // the cost centre box, else the status
    QTest::addColumn<QTime>("end");
    QTest::addColumn<bool>("posted");
    // 16:00 posts; 06:00 is before the 07:00 start and is refused.
    QTest::newRow("status, posted") << false << QTime(16, 0) << true;
    QTest::newRow("box, posted") << true << QTime(16, 0) << true;
    QTest::newRow("status, refused") << false << QTime(6, 0) << false;
    QTest::newRow("box, refused") << true << QTime(6, 0) << false;
  }
  void filterChangePostsTheEditFirst()
  {
    QFETCH(bool, box);
    QFETCH(QTime, end);
    QFETCH(bool, posted);
    const qint64 id = AddWorked(QStringLiteral("O"), FDay, QTime(7, 0), QTime(15, 0), 8, 7.25, 45, 0.75);
    ShowRange(id);
    // The end is edited but not posted; the filter change below has to post it.
    QVERIFY(FGrid->gridTimeClockEdit->model()->setData(Cell("CalcEndTime"), end, Qt::EditRole));
    if (box)
      Choose(FGrid->cbTimeClockCostCenter, FGrid->cbTimeClockCostCenter->findData(AbbottsCostCentre));
    else
      FGrid->rgStatusClockedOut->setChecked(true);
    // The stored end shows whether the edit was posted first.
    QCOMPARE(Stored(id).End, posted ? At(FDay, 16, 0) : At(FDay, 15, 0));
    if (posted) {
      QVERIFY2(!DialogShown(), qPrintable(DialogText()));
      // Once the post succeeds, the filter change goes through.
      QVERIFY(!Table()->Filter().isEmpty());
      return;
    }
    QCOMPARE(DialogText(), QStringLiteral("** Start Time Cannot Be > End Time!") + Rejected);
    // After a refusal the filter change is undone: no filter, the edit still open, All checked and
    // the box back on its first item.
    QCOMPARE(Table()->Filter(), QString());
    QVERIFY(Table()->Editing());
    QVERIFY(FGrid->rgStatusAll->isChecked());
    QCOMPARE(FGrid->cbTimeClockCostCenter->currentIndex(), 0);
  }

  // ---- Drawing and keys

  void statusColours_data()
  {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("background");
    // Only "Updated" has a background colour of its own; the other statuses are drawn on the
    // grid's white.
    QTest::newRow("Updated") << "Updated" << true;
    QTest::newRow("IN") << "IN" << false;
    QTest::newRow("OUT") << "OUT" << false;
    QTest::newRow("Clocked Out") << "Clocked Out" << false;
  }
  void statusColours()
  {
    QFETCH(QString, status);
    QFETCH(bool, background);
    // A pair of background and text colour for a status text.
    const auto [back, text] = TTimeClockGridFrame::StatusColours(status);
    QCOMPARE(back.isValid(), background);
    QVERIFY(text.isValid());
    // Readable on the grid's white, or on its own background.
    QVERIFY2(Contrast(text, back.isValid() ? back : QColor(Qt::white)) >= 4.5, qPrintable(text.name()));
  }

  void statusCellIsColoured()
  {
    const qint64 id = AddRecord(Brennan, QStringLiteral("I"), FDay, 8, 0);
    ShowRange(id);
    // A status code of "I" is shown as "IN", in IN's text colour.
    QCOMPARE(Cell("StatusDesc").data(Qt::DisplayRole).toString(), QStringLiteral("IN"));
    QCOMPARE(Cell("StatusDesc").data(Qt::ForegroundRole).value<QColor>(),
             TTimeClockGridFrame::StatusColours(QStringLiteral("IN")).second);
    // Other columns keep the default text colour.
    QVERIFY(!Cell("EmpName").data(Qt::ForegroundRole).isValid());
  }

  void groupingFollowsTheClickedRadio()
  {
    QVERIFY(FGrid->rgGroupByEmployee->isChecked());
    // Each change of grouping sets the table's index and reloads once.
    QTest::mouseClick(FGrid->rgGroupByDate, Qt::LeftButton);
    QCOMPARE(Table()->IndexName(), QStringLiteral("idxDateNameTime"));
    QCOMPARE(FRefreshes, 1);
    QTest::mouseClick(FGrid->rgGroupByEmployee, Qt::LeftButton);
    QCOMPARE(Table()->IndexName(), QStringLiteral("idxNameDateTime"));
    QCOMPARE(FRefreshes, 2);
    // The ticked radio clicked again keeps its grouping.
    QTest::mouseClick(FGrid->rgGroupByEmployee, Qt::LeftButton);
    QCOMPARE(Table()->IndexName(), QStringLiteral("idxNameDateTime"));
    QTest::mouseClick(FGrid->rgGroupByDate, Qt::LeftButton);
    QTest::mouseClick(FGrid->rgGroupByDate, Qt::LeftButton);
    QCOMPARE(Table()->IndexName(), QStringLiteral("idxDateNameTime"));
    // Back to grouping by employee, which init does not restore.
    QTest::mouseClick(FGrid->rgGroupByEmployee, Qt::LeftButton);
  }

  void enterMovesToTheNextColumn()
  {
    const qint64 id = AddRecord(Abbott, QStringLiteral("O"), FDay, 7, 15);
    ShowRange(id);
    FGrid->gridTimeClockEdit->setFocus();
    // Return on the date cell moves on to the employee name column.
    FGrid->gridTimeClockEdit->setCurrentIndex(Cell("TIME_CLOCK_DATE"));
    QTest::keyClick(FGrid->gridTimeClockEdit, Qt::Key_Return);
    QCOMPARE(FGrid->gridTimeClockEdit->currentIndex().column(), FGrid->Column(QStringLiteral("EmpName")));
  }

  void breakHeaderSpansTwoColumns()
  {
    auto *header = static_cast<TGroupHeaderView *>(FGrid->gridTimeClockEdit->horizontalHeader());
    // Both break columns report the group title "Break" for the header; Next Day reports none.
    QCOMPARE(header->GroupTitle(FGrid->Column(QStringLiteral("BreakOverride"))), QStringLiteral("Break"));
    QCOMPARE(header->GroupTitle(FGrid->Column(QStringLiteral("CalcBreakMins"))), QStringLiteral("Break"));
    QCOMPARE(header->GroupTitle(FGrid->Column(QStringLiteral("NEXT_DAY"))), QString());
  }

  void everyColumnFitsADesktop()
  {
    // A 1280 by 800 window; the QTRY checks wait until the layout has taken the new size.
    FForm->resize(1280, 800);
    QTRY_COMPARE(FForm->width(), 1280);
    QTableView *grid = FGrid->gridTimeClockEdit;
    QTRY_VERIFY(grid->viewport()->width() > 1000);
    // Scrolled fully left, so that section positions are measured from the first column.
    grid->horizontalScrollBar()->setValue(0);
    const QHeaderView *header = grid->horizontalHeader();
    // The logical index at visual position count - 1 - hidden, e.g. 20 sections with 3 hidden
    // gives visual position 16.
    const int last = header->logicalIndex(header->count() - 1 - header->hiddenSectionCount());
    QCOMPARE(header->model()->headerData(last, Qt::Horizontal).toString(), QStringLiteral("Approve"));
    // The right edge of the Approve section has to lie within the viewport, so no column is cut
    // off or needs scrolling to reach.
    const int right = header->sectionViewportPosition(last) + header->sectionSize(last);
    QVERIFY2(
        right <= grid->viewport()->width(),
        qPrintable(QStringLiteral("Approve ends at %1 of %2").arg(right).arg(grid->viewport()->width())));
  }

private:
  // A click on the navigator's button, run through the grid's own handler as the user's click
  // would be.
  void BindNavigatorClick(TNavigateButton button) { FGrid->BindNavigator1->Button(button)->click(); }
};

// Creates the application and runs the private slots in declaration order, with init and cleanup
// around each slot and each data row.
QTEST_MAIN(TestTimeClockGrid)
#include "tst_TimeClockGrid.moc"
