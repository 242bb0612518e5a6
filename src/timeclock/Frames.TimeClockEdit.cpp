/*
 * Edits one record of the time table in place on its current row, either a new row it inserts or
 * the row already current. Each control handler first puts the row into edit state through EditRow
 * and then writes its field. A table listener redraws the controls through UpdateBoundControls
 * while the editor is shown. FUpdatingControls makes the control handlers ignore the changes that
 * this redraw causes. The host calls SetAddTimeRec each time the editor opens, and that call
 * refills the lists, inserts or loads the row, and redraws. Save writes any pending break minutes,
 * checks the controls' values with the data module and then calls the host's hook; Cancel and
 * Delete only call their hooks.
 */
#include "Frames.TimeClockEdit.h"

#include "TimeClockClientdm.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/data/FieldValue.h"
#include "framework/data/MemTable.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Joins the two lines of the absentee-code refusal built in CheckMessage.
const QString CrLf = QStringLiteral("\r\n");
// Appended to every refusal from CheckMessage except the absentee-code one, which ends with its
// own retry text.
const QString Rejected = QStringLiteral(" *** - Update Rejected!");

// Every control here reads and writes this one table of the data module, and Field looks its
// fields up through it.
TMemTable *TimeTable()
{
  return dmTimeClockClient->FDMTTimeClock;
}

// A time of day as the time table stores one without a date.
TDateTime TimeOnly(const QTime &time)
{
  // The value holds only the milliseconds since midnight; for example, 08:15 gives 28,800,000 +
  // 900,000 = 29,700,000 ms.
  return TDateTime::FromMs(qint64(time.msecsSinceStartOfDay()));
}

QTime TimeOfDay(TDateTime value)
{
  // Keeps only the part after midnight, so the date part of a stored value never reaches the time
  // boxes.
  return QTime::fromMSecsSinceStartOfDay(int(value.TimeOfDayMs()));
}

QLineEdit *NewDisplayEdit(QWidget *parent, const QString &name)
{
  // The computed values are shown in these edits, which start disabled. edBreakMins is the one
  // that chkBreakMinsORClick enables later.
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setEnabled(false);
  return edit;
}

void SetButtonColour(QPushButton *button, const QColor &colour)
{
  // A flat fill in the button's colour, deep enough for its white text to be read.
  const QColor fill = Theme::FillForWhiteText(colour);
  // The pressed state uses the same fill darkened by a factor of 130, meaning QColor::darker
  // divides its brightness by 1.3.
  button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                       " border-radius: 4px; padding: 0 16px; }"
                                       " QPushButton:pressed { background-color: %2; }")
                            .arg(fill.name(), fill.darker(130).name()));
}

} // namespace

void TClickFirstCheckBox::nextCheckState()
{
  // Qt calls nextCheckState during a click before the state flips and before clicked is emitted,
  // so OnClick still sees the old state.
  if (OnClick)
    OnClick();
  QCheckBox::nextCheckState();
}

TTimeClockEditFrame::TTimeClockEditFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("TimeClockEditFrame"));
  setAutoFillBackground(true);
  BuildControls();
  // The listener is created after BuildControls because each of its callbacks redraws those
  // controls.
  FBinding = std::make_unique<TMemTableListener>(TimeTable());
  // The controls follow the record while the editor is shown; opening it shows them afresh.
  auto follow = [this] {
    // Table changes made while the editor is hidden are not drawn; SetAddTimeRec draws everything
    // when the editor opens again.
    if (!isHidden())
      UpdateBoundControls();
  };
  // Each kind of table notification leads to the same redraw, and the guard inside
  // UpdateBoundControls stops one redraw from starting another.
  FBinding->OnFieldChanged = [follow](TField *) { follow(); };
  FBinding->OnCurrentChanged = follow;
  FBinding->OnStateChanged = follow;
  FBinding->OnDataChanged = follow;
}

TTimeClockEditFrame::~TTimeClockEditFrame() = default;

TField *TTimeClockEditFrame::Field(const QString &name) const
{
  return TimeTable()->FieldByName(name);
}

void TTimeClockEditFrame::BuildControls()
{
  // Wraps each handler so that an EAbort ends it without a message and any other std::exception is
  // shown through ShowError instead of leaving the Qt slot.
  auto action = [this](const char *name, void (TTimeClockEditFrame::*handler)()) {
    auto *a = new QAction(QLatin1String(name), this);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, handler] {
      try {
        (this->*handler)();
      } catch (const EAbort &) {
      } catch (const std::exception &e) {
        ShowError(e);
      }
    });
    return a;
  };
  TimeClockSaveAction = action("TimeClockSaveAction", &TTimeClockEditFrame::TimeClockSaveActionExecute);
  TimeClockCancelAction = action("TimeClockCancelAction", &TTimeClockEditFrame::TimeClockCancelActionExecute);
  TimeClockDeleteAction = action("TimeClockDeleteAction", &TTimeClockEditFrame::TimeClockDeleteActionExecute);

  auto *column = new QVBoxLayout(this);

  auto *top = new QHBoxLayout;
  btnTimeClockPrevious = new QPushButton(this);
  btnTimeClockPrevious->setObjectName(QStringLiteral("btnTimeClockPrevious"));
  Theme::MakeBackButton(btnTimeClockPrevious);
  btnTimeClockPrevious->setEnabled(false);
  btnTimeClockDelete = new QPushButton(QStringLiteral("Delete"), this);
  btnTimeClockDelete->setObjectName(QStringLiteral("btnTimeClockDelete"));
  btnTimeClockDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  // The button triggers the action rather than the handler, so every way of triggering it takes
  // the same guarded path.
  connect(btnTimeClockDelete, &QPushButton::clicked, TimeClockDeleteAction, &QAction::trigger);
  top->addWidget(btnTimeClockPrevious);
  top->addStretch(1);
  top->addWidget(btnTimeClockDelete);
  column->addLayout(top);

  dtpTimeClockEdit = new QDateEdit(this);
  dtpTimeClockEdit->setObjectName(QStringLiteral("dtpTimeClockEdit"));
  dtpTimeClockEdit->setEnabled(false);
  dtpTimeClockEdit->setAlignment(Qt::AlignCenter);
  QFont dateFont = dtpTimeClockEdit->font();
  dateFont.setPointSize(20);
  dtpTimeClockEdit->setFont(dateFont);
  column->addWidget(dtpTimeClockEdit);

  lbEmpName = new QLabel(this);
  lbEmpName->setObjectName(QStringLiteral("lbEmpName"));
  lbEmpName->setAlignment(Qt::AlignCenter);
  lbEmpName->setTextFormat(Qt::PlainText);
  lbEmpName->setFont(QFont(QStringLiteral("Times New Roman"), 24));
  column->addWidget(lbEmpName);

  RectAddEmployee = new QWidget(this);
  RectAddEmployee->setObjectName(QStringLiteral("RectAddEmployee"));
  auto *employeeBand = new QHBoxLayout(RectAddEmployee);
  employeeBand->setContentsMargins(0, 0, 0, 0);
  cbEmployees = new QComboBox(RectAddEmployee);
  cbEmployees->setObjectName(QStringLiteral("cbEmployees"));
  cbEmployees->setMaxVisibleItems(15);
  employeeBand->addWidget(cbEmployees);
  column->addWidget(RectAddEmployee);
  // currentIndexChanged also fires for changes made in code. cbEmployeesChange returns unless the
  // box has focus and the row is being edited, so the reset to item 0 in SetAddTimeRec assigns
  // nothing.
  connect(cbEmployees, &QComboBox::currentIndexChanged, this, [this] {
    try {
      cbEmployeesChange();
    } catch (const std::exception &e) {
      ShowError(e);
    }
  });

  auto *form = new QFormLayout;
  form->setRowWrapPolicy(QFormLayout::WrapLongRows); // a phone puts a wide field under its label
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto timeEdit = [this](const char *name, int tag) {
    auto *edit = new QTimeEdit(this);
    edit->setObjectName(QLatin1String(name));
    // Tag 0 marks the start box and tag 1 the end box; teStartTimeChange picks StartTime or
    // EndTime by this tag.
    edit->setProperty("Tag", tag);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // timeChanged also fires for the setTime calls in SetAddTimeRec. teStartTimeChange skips those
    // calls when their minutes match the stored value.
    connect(edit, &QTimeEdit::timeChanged, this, [this, edit] {
      try {
        teStartTimeChange(edit);
      } catch (const std::exception &e) {
        ShowError(e);
      }
    });
    return edit;
  };
  teStartTime = timeEdit("teStartTime", 0);
  teEndTime = timeEdit("teEndTime", 1);
  chkNextDay = new QCheckBox(QStringLiteral("Next Day"), this);
  chkNextDay->setObjectName(QStringLiteral("chkNextDay"));
  // The new state is taken from the signal's argument rather than from the box. EditRow can cause
  // a state-change redraw that resets the box from the record before the field is written.
  connect(chkNextDay, &QCheckBox::clicked, this, [this](bool checked) {
    try {
      EditRow();
      Field("NEXT_DAY")->SetAsBoolean(checked);
    } catch (const std::exception &e) {
      ShowError(e);
    }
  });
  form->addRow(QStringLiteral("Start Time:"), teStartTime);
  form->addRow(QStringLiteral("End Time:"), teEndTime);
  // A line of its own: beside the end time it was cut to "Next D" at 420 px.
  form->addRow(QString(), chkNextDay);

  edRegHrs = NewDisplayEdit(this, QStringLiteral("edRegHrs"));
  edOTHrs = NewDisplayEdit(this, QStringLiteral("edOTHrs"));
  edDTHrs = NewDisplayEdit(this, QStringLiteral("edDTHrs"));
  form->addRow(QStringLiteral("Reg Hrs:"), edRegHrs);
  form->addRow(QStringLiteral("OT Hrs:"), edOTHrs);
  form->addRow(QStringLiteral("DT Hrs:"), edDTHrs);

  edBreakMins = NewDisplayEdit(this, QStringLiteral("edBreakMins"));
  // Accepts whole minutes from 0 to 1440, which is one day.
  edBreakMins->setValidator(new QIntValidator(0, 24 * 60, edBreakMins));
  // editingFinished fires on Return or when focus leaves the edit. The save action also calls
  // edBreakMinsExit itself.
  connect(edBreakMins, &QLineEdit::editingFinished, this, [this] {
    try {
      edBreakMinsExit();
    } catch (const std::exception &e) {
      ShowError(e);
    }
  });
  chkBreakMinsOR = new TClickFirstCheckBox(QStringLiteral("OverRide"), this);
  chkBreakMinsOR->setObjectName(QStringLiteral("chkBreakMinsOR"));
  // This runs first, while the box still holds its old state; the clicked handler below runs
  // afterwards with the new state.
  chkBreakMinsOR->OnClick = [this] {
    try {
      chkBreakMinsORClick();
    } catch (const std::exception &e) {
      ShowError(e);
    }
  };
  // The binding stores the new state after the click handler has run; the hours shown are then those
  // of the new state, as the save will store them.
  connect(chkBreakMinsOR, &QCheckBox::clicked, this, [this](bool checked) {
    try {
      // As with Next Day, the signal's checked value is used because EditRow's redraw may reset
      // the box.
      EditRow();
      Field("BreakOverride")->SetAsBoolean(checked);
      RecalcCompletedRecord();
    } catch (const std::exception &e) {
      ShowError(e);
    }
  });
  auto *breakRow = new QHBoxLayout;
  breakRow->addWidget(edBreakMins, 1);
  breakRow->addWidget(chkBreakMinsOR);
  form->addRow(QStringLiteral("Break Mins:"), breakRow);

  edAbsenteeHrs = NewDisplayEdit(this, QStringLiteral("edAbsenteeHrs"));
  edAbsenteeHrs->setReadOnly(true);
  form->addRow(QStringLiteral("Absentee Hrs:"), edAbsenteeHrs);
  edStatus = NewDisplayEdit(this, QStringLiteral("edStatus"));
  edStatus->setReadOnly(true);
  form->addRow(QStringLiteral("Status:"), edStatus);

  cbAbsenteeCode = new QComboBox(this);
  cbAbsenteeCode->setObjectName(QStringLiteral("cbAbsenteeCode"));
  cbAbsenteeCode->setToolTip(QStringLiteral("AbsenteeCode"));
  // Only the drop-down list gets the 279 px minimum; the closed box keeps the narrow size set
  // further down.
  cbAbsenteeCode->view()->setMinimumWidth(279);
  // activated fires only for a user's choice, so UpdateBoundControls setting the index never
  // writes to the record.
  connect(cbAbsenteeCode, &QComboBox::activated, this, [this] {
    try {
      cbAbsenteeCodeExit();
    } catch (const std::exception &e) {
      ShowError(e);
    }
  });
  form->addRow(QStringLiteral("Absentee Code:"), cbAbsenteeCode);

  chkApproved = new QCheckBox(QStringLiteral("Approved"), this);
  chkApproved->setObjectName(QStringLiteral("chkApproved"));
  // clicked, like activated above, comes only from the user and not from the setChecked calls in
  // UpdateBoundControls.
  connect(chkApproved, &QCheckBox::clicked, this, [this] {
    try {
      chkApprovedChange();
    } catch (const std::exception &e) {
      ShowError(e);
    }
  });
  form->addRow(QString(), chkApproved);
  // Rows of touch height do not fit a phone's height: the form scrolls, the buttons stay in view.
  for (int row = 0; row < form->rowCount(); ++row)
    if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole); label && label->widget())
      label->widget()->setMinimumHeight(Theme::TouchSize);
  // The form sits in its own widget inside the scroll area, while the top bar and the Save/Cancel
  // row stay outside it in the column.
  auto *formHost = new QWidget;
  formHost->setLayout(form);
  auto *scroller = new QScrollArea(this);
  scroller->setObjectName(QStringLiteral("FormScroller"));
  scroller->setWidget(formHost);
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus); // a container: the fields in it take the focus
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScroller::grabGesture(scroller->viewport(), QScroller::TouchGesture);
  column->addWidget(scroller, 1);

  // Computed values are shown in disabled edits: their text stays readable on their background.
  QPalette colours = palette();
  // Starts from the disabled Base colour and keeps whichever of Window and Button has a lower
  // luminance. For example, Window replaces Base when Window is darker.
  QColor darkest = colours.color(QPalette::Disabled, QPalette::Base);
  for (const QPalette::ColorRole back : {QPalette::Window, QPalette::Button})
    if (Theme::Luminance(colours.color(QPalette::Disabled, back)) < Theme::Luminance(darkest))
      darkest = colours.color(QPalette::Disabled, back);
  // Each disabled text role is adjusted against that darkest background, so it stays readable on
  // all three backgrounds.
  for (const QPalette::ColorRole text : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    colours.setColor(QPalette::Disabled, text,
                     Theme::ReadableOn(colours.color(QPalette::Disabled, text), darkest));
  setPalette(colours);
  // Both boxes may shrink to 8 characters plus an icon, so a long employee name or code does not
  // set the form's width.
  for (QComboBox *box : {cbEmployees, cbAbsenteeCode}) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
  }

  auto *bottom = new QHBoxLayout;
  btnSaveTimeRec = new QPushButton(QStringLiteral("Save"), this);
  btnSaveTimeRec->setObjectName(QStringLiteral("btnSaveTimeRec"));
  SetButtonColour(btnSaveTimeRec, QColor(0xFF008000));
  connect(btnSaveTimeRec, &QPushButton::clicked, TimeClockSaveAction, &QAction::trigger);
  btnCancelTimeRec = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancelTimeRec->setObjectName(QStringLiteral("btnCancelTimeRec"));
  SetButtonColour(btnCancelTimeRec, QColor(0xFFFF0000));
  connect(btnCancelTimeRec, &QPushButton::clicked, TimeClockCancelAction, &QAction::trigger);
  bottom->addWidget(btnSaveTimeRec);
  bottom->addStretch(1);
  bottom->addWidget(btnCancelTimeRec);
  column->addLayout(bottom);
  Theme::MakeTouchFriendly(this);
}

// Sets the font and centring on each item through item roles, so it works only on items that
// already exist. A refill clears them, and this must then run again.
void TTimeClockEditFrame::StyleComboBoxItems(QComboBox *ComboBox, int Size)
{
  QFont font(QStringLiteral("Times New Roman"), Size);
  font.setBold(true);
  for (int i = 0; i < ComboBox->count(); ++i) {
    ComboBox->setItemData(i, font, Qt::FontRole);
    ComboBox->setItemData(i, int(Qt::AlignCenter), Qt::TextAlignmentRole);
  }
}

// Fills a selection list from a lookup table: item 0 stands for no choice, then one item per row
// with the row's identifier as the item's Tag.
void TTimeClockEditFrame::FillComboBox(QComboBox *combo, TMemTable *table, const QString &textField,
                                       const QString &idField)
{
  // Signals are blocked so that clearing and refilling never reach cbEmployeesChange. The first
  // addItem leaves the current index at item 0.
  const QSignalBlocker blocker(combo);
  combo->clear();
  combo->addItem(QString(), 0);
  // With an inactive table the list holds only the blank item, whose data is 0.
  if (!table->Active())
    return;
  TField *text = table->FieldByName(textField);
  TField *id = table->FieldByName(idField);
  for (int row = 0; row < table->RecordCount(); ++row)
    combo->addItem(ValueAsString(table->ViewValue(row, text)),
                   int(ValueAsLargeInt(table->ViewValue(row, id))));
}

void TTimeClockEditFrame::SetAddTimeRec(bool value)
{
  // Both lists are refilled each time the editor opens, so rows loaded since the last opening
  // appear. Only the employee list gets the 20-point style.
  FillComboBox(cbEmployees, dmTimeClockClient->FDMTEmployee, QStringLiteral("EmpName"),
               QStringLiteral("EMP_ID"));
  FillComboBox(cbAbsenteeCode, dmTimeClockClient->FDMTAbsenteeCodes, QStringLiteral("ABS_DESC"),
               QStringLiteral("ABSENTEE_CODE_ID"));
  StyleComboBoxItems(cbEmployees, 20);
  FAddTimeRec = value;
  // A new record picks its employee from the list, while an existing record only shows the name.
  RectAddEmployee->setVisible(value);
  lbEmpName->setVisible(!value);
  TMemTable *table = TimeTable();
  if (value) {
    // The blank employee is chosen before the insert, so VerifyTimeRecFields refuses with
    // EmployeeRequired until the user picks one.
    cbEmployees->setCurrentIndex(0);
    table->Insert();
    // The time of day now, to the minute: a start typed over it must not keep the clock's seconds.
    const QTime now = Now().ToQTime();
    teStartTime->setTime(QTime(now.hour(), now.minute()));
    teEndTime->setTime(QTime(0, 0));
    Field("TIME_CLOCK_DATE")->SetAsDateTime(TDateTime::FromQDate(dtpTimeClockEdit->date()));
    // The time boxes' timeChanged handlers may already have written StartTime and EndTime together
    // with the date. These lines write them again as time-only values and make the Calc copies
    // match.
    Field("StartTime")->SetAsDateTime(TimeOnly(teStartTime->time()));
    Field("EndTime")->SetAsDateTime(TimeOnly(teEndTime->time()));
    Field("CalcStartTime")->SetAsDateTime(TimeOnly(teStartTime->time()));
    Field("CalcEndTime")->SetAsDateTime(TimeOnly(teEndTime->time()));
    // A record added here takes its position from the session's default latitude and longitude.
    Field("LATITUDE")->SetAsFloat(Session().DefLatitude());
    Field("LONGITUDE")->SetAsFloat(Session().DefLongitude());
  } else {
    // Loading the stored times fires timeChanged, but teStartTimeChange finds the same minutes and
    // leaves the row out of edit state.
    teStartTime->setTime(TimeOfDay(Field("StartTime")->AsDateTime()));
    teEndTime->setTime(TimeOfDay(Field("EndTime")->AsDateTime()));
    // Moves the employee table to the record's employee; the name label itself is read from the
    // time record.
    dmTimeClockClient->FDMTEmployee->Locate(QStringLiteral("EMP_ID"), qint64(Field("EMP_ID")->AsInteger()));
    lbEmpName->setText(Field("EmpName")->AsString());
  }
  // The date box, the time boxes and the name are set above; UpdateBoundControls draws the rest
  // from the row.
  UpdateBoundControls();
}

void TTimeClockEditFrame::EditRow()
{
  TMemTable *table = TimeTable();
  // Edit is called only when the row is not already being edited, so a freshly inserted row stays
  // in insert state.
  if (!table->Editing())
    table->Edit();
}

void TTimeClockEditFrame::teStartTimeChange(QTimeEdit *Sender)
{
  // While UpdateBoundControls is filling the controls, this handler writes nothing.
  if (FUpdatingControls)
    return;
  TField *field = Field(Sender->property("Tag").toInt() == 0 ? "StartTime" : "EndTime");
  // The editor's times are whole minutes, as its checks count them.
  const QTime time(Sender->time().hour(), Sender->time().minute());
  // A stored time with seconds shown in the box is no change.
  const QTime stored = TimeOfDay(field->AsDateTime());
  // For example, a stored 08:15:30 and a box showing 08:15 compare equal, so nothing is written
  // and the row stays out of edit.
  if (QTime(stored.hour(), stored.minute()) == time)
    return;
  EditRow();
  // The end's time of day stays on the record's date; the record's Next Day puts it a day later.
  field->SetAsDateTime(TDateTime::FromQDate(dtpTimeClockEdit->date(), time));
}

void TTimeClockEditFrame::cbEmployeesChange()
{
  TMemTable *table = TimeTable();
  if (!table->Editing() || !cbEmployees->hasFocus())
    return;
  // Hands the chosen item's data to the data module: the employee's id, or 0 for the blank item.
  dmTimeClockClient->AssignEmployee(cbEmployees->currentData().toInt());
}

void TTimeClockEditFrame::chkBreakMinsORClick()
{
  // Acts only when the box has focus; the clicked handler below still stores BreakOverride either
  // way.
  if (!chkBreakMinsOR->hasFocus())
    return;
  EditRow();
  // This is the state from before the tap, so true means the override is being turned off.
  const bool ticked = chkBreakMinsOR->isChecked();
  // The minutes edit is enabled only when the override is being turned on.
  edBreakMins->setEnabled(!ticked);
  if (ticked) {
    // Turning the override off clears the override minutes, and the break falls back to BreakMins.
    // For example, BreakMins of 30 makes CalcBreakMins 30.
    Field("BreakMinsOR")->SetAsInteger(0);
    Field("CalcBreakMins")->SetAsInteger(Field("BreakMins")->AsInteger());
  } else {
    // Turning the override on copies the current break into BreakMinsOR, and CalcBreakMins keeps
    // the same number. For example, 30 stays 30 until the user types another value.
    Field("BreakMinsOR")->SetAsInteger(Field("CalcBreakMins")->AsInteger());
    Field("CalcBreakMins")->SetAsInteger(Field("BreakMinsOR")->AsInteger());
  }
  // The hours are computed here with the break set above, before BreakOverride changes. The
  // clicked handler then recomputes a clocked-out record once more.
  dmTimeClockClient->CalcTimeRecValues(true);
}

void TTimeClockEditFrame::edBreakMinsExit()
{
  // Ignores calls made during a redraw, and does nothing while the table holds no data.
  if (FUpdatingControls || !TimeTable()->Active())
    return;
  TField *field = Field("CalcBreakMins");
  const QString text = edBreakMins->text().trimmed();
  // Text equal to the stored value, such as "30" against 30, writes nothing and leaves the row out
  // of edit state.
  if (text == field->AsString())
    return;
  EditRow();
  // A blank box clears the field instead of storing 0.
  if (text.isEmpty())
    field->Clear();
  else
    field->SetAsInteger(text.toInt());
  // Minutes typed under the override are the record's break: the hours follow, as for a new time.
  if (Field("BreakOverride")->AsBoolean())
    RecalcCompletedRecord();
}

void TTimeClockEditFrame::RecalcCompletedRecord()
{
  // Only a record with the Out status is recomputed; records with any other status are left as
  // they stand.
  if (Field("Status")->AsString() == TimeRecStatus::Out)
    dmTimeClockClient->CalcTimeRecValues(true);
}

void TTimeClockEditFrame::cbAbsenteeCodeExit()
{
  // Read before the edit starts: entering edit state shows the record's values again.
  const int code = cbAbsenteeCode->currentData().toInt();
  EditRow();
  TField *field = Field("ABSENTEE_CODE_ID");
  // The blank item's data of 0 clears the code instead of storing 0.
  if (code == 0)
    field->Clear();
  else
    field->SetAsInteger(code);
}

void TTimeClockEditFrame::chkApprovedChange()
{
  // Read before EditRow because a state-change redraw resets the box from the record.
  const bool approved = chkApproved->isChecked();
  EditRow();
  Field("TimeRecApproved")->SetAsBoolean(approved);
}

void TTimeClockEditFrame::UpdateBoundControls()
{
  if (FUpdatingControls)
    return;
  TMemTable *table = TimeTable();
  // A row counts when the table is active and is either inserting or positioned on a row. Without
  // one, every control is blanked or unticked.
  const bool hasRow = table->Active() && (table->State() == dsInsert || table->CurrentRowId() >= 0);
  // Set before any control changes, so the control handlers that check it write nothing back to
  // the record.
  FUpdatingControls = true;
  // Each value is shown with its field's own display formatting.
  auto text = [this, hasRow](const char *name) { return hasRow ? Field(name)->DisplayText() : QString(); };
  edRegHrs->setText(text("REG_HRS"));
  edOTHrs->setText(text("OT_HRS"));
  edDTHrs->setText(text("DT_HRS"));
  // An edit that has focus keeps the text being typed instead of having it replaced by the stored
  // minutes.
  if (!edBreakMins->hasFocus())
    edBreakMins->setText(hasRow ? Field("CalcBreakMins")->AsString() : QString());
  edAbsenteeHrs->setText(text("ABSENTEE_HRS"));
  edStatus->setText(text("StatusDesc"));
  {
    const QSignalBlocker blockOverride(chkBreakMinsOR);
    chkBreakMinsOR->setChecked(hasRow && Field("BreakOverride")->AsBoolean());
  }
  {
    const QSignalBlocker blockNextDay(chkNextDay);
    chkNextDay->setChecked(hasRow && Field("NEXT_DAY")->AsBoolean());
  }
  {
    const QSignalBlocker blockApproved(chkApproved);
    chkApproved->setChecked(hasRow && Field("TimeRecApproved")->AsBoolean());
  }
  {
    const QSignalBlocker blockCode(cbAbsenteeCode);
    const int code = hasRow ? Field("ABSENTEE_CODE_ID")->AsInteger() : 0;
    const int index = cbAbsenteeCode->findData(code);
    // A code of 0, or one missing from the list, shows the blank item at index 0.
    cbAbsenteeCode->setCurrentIndex(code != 0 && index > 0 ? index : 0);
  }
  FUpdatingControls = false;
}

QString TTimeClockEditFrame::VerifyTimeRecFields()
{
  using TCheck = TdmTimeClockClient::TEntryCheck;
  // The entry is built from the controls rather than the row's fields, so values that are shown
  // but not yet written are what get checked.
  TdmTimeClockClient::TEntry entry;
  entry.NewRecord = FAddTimeRec;
  // Item 0 is the blank entry, so any index above 0 means an employee was picked.
  entry.EmployeeChosen = cbEmployees->currentIndex() > 0;
  entry.Date = TDateTime::FromQDate(dtpTimeClockEdit->date());
  entry.StartMs = teStartTime->time().msecsSinceStartOfDay();
  entry.EndMs = teEndTime->time().msecsSinceStartOfDay();
  entry.NextDay = chkNextDay->isChecked();
  entry.Approved = chkApproved->isChecked();
  // The blank item has empty text, so any visible text counts as a chosen code.
  entry.AbsenteeCodeChosen = !cbAbsenteeCode->currentText().isEmpty();
  // The data module returns one result; the switch below moves focus to the control that failed.
  const TCheck check = dmTimeClockClient->CheckEntry(entry);
  switch (check) {
  case TCheck::Passed:
    break;
  case TCheck::EmployeeRequired:
    cbEmployees->setFocus();
    break;
  case TCheck::StartAfterEnd:
  case TCheck::EndRequired:
    teEndTime->setFocus();
    break;
  case TCheck::AbsenteeCodeRequired:
    cbAbsenteeCode->setFocus();
    break;
  }
  if (check != TCheck::Passed)
    return CheckMessage(check);
  if (FAddTimeRec) {
    // A new record whose save failed is saved again from its stored row.
    EditRow();
    // EMP_ID is written only after every check passes. For example, an item with data 42 gives
    // EMP_ID 42.
    Field("EMP_ID")->SetAsInteger(cbEmployees->currentData().toInt());
  }
  return QString();
}

QString TTimeClockEditFrame::CheckMessage(TdmTimeClockClient::TEntryCheck check)
{
  using TCheck = TdmTimeClockClient::TEntryCheck;
  // Reads the time table's current row, so the absentee message names that row's employee, date
  // and daily hours.
  TMemTable *t = TimeTable();
  const auto field = [t](const char *name) { return t->FieldByName(QLatin1String(name)); };
  switch (check) {
  case TCheck::Passed:
    break;
  case TCheck::EmployeeRequired:
    return QStringLiteral("** Employee is Required!") + Rejected;
  case TCheck::StartAfterEnd:
    return QStringLiteral("** Start Time Cannot Be > End Time!") + Rejected;
  case TCheck::EndRequired:
    return QStringLiteral("** End Time is Required!") + Rejected;
  case TCheck::AbsenteeCodeRequired:
    return QStringLiteral(
               "** Absentee Code is Required When Regular Hours Worked < Employee's Hours Per Day Of ") +
           FormatFloatPattern(QStringLiteral("0.00"), field("HOURS_PER_DAY")->AsFloat()) +
           QStringLiteral(" ** ") + CrLf + QStringLiteral("Employee: ") + field("EmpName")->AsString() +
           QStringLiteral("; Date ") + DateTimeDefaultText(field("TIME_CLOCK_DATE")->AsDateTime()) +
           QStringLiteral(" - Retry **");
  }
  // A passed check gives an empty message.
  return QString();
}

void TTimeClockEditFrame::TimeClockSaveActionExecute()
{
  // A value being typed counts as entered, as leaving its box would make it.
  edBreakMinsExit();
  // An empty message means every check passed, and only then is the host's hook reached.
  const QString message = VerifyTimeRecFields();
  if (!message.isEmpty()) {
    // A refusal is shown in the shell and the host is not called, so the row stays in edit for
    // correction.
    ShowShellMessage(message);
    return;
  }
  // With no hook set, a save that passes its checks does nothing further.
  if (FOnSaveClick)
    FOnSaveClick();
}

void TTimeClockEditFrame::TimeClockCancelActionExecute()
{
  if (FOnCancelClick)
    FOnCancelClick();
}

void TTimeClockEditFrame::TimeClockDeleteActionExecute()
{
  if (FOnDeleteClick)
    FOnDeleteClick();
}

void TTimeClockEditFrame::ShowError(const std::exception &e)
{
  // Every handler wrapped in BuildControls reports through this one path.
  ShowFailure(e);
}
