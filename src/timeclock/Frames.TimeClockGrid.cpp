/*
 * Shows the time table's records for a date range in a grid, filtered by status, employee, pay
 * group and cost centre or shift. A model maps the Columns table onto the table's fields, one
 * column per entry. Cells can be edited only on the current row, and only when
 * gridTimeClockEditRowChanged and CellEditable allow it. Leaving a row, applying a filter,
 * regrouping and the navigator's Post all go through PostEdit, which commits the open cell editor,
 * checks the times and posts through the data module. When the post fails, the grid puts the
 * previous row, filter or grouping back on screen. A table listener recomputes the hours when the
 * break fields change, and host hooks do the loading, adding and approving.
 */
#include "Frames.TimeClockGrid.h"

#include "Frames.TimeClockEdit.h"
#include "TimeClockClientdm.h"
#include "TimeClockModule.h"
#include "codec/SysUtils.h"
#include "framework/data/DataSetModel.h"
#include "framework/data/MemTable.h"
#include "framework/ui/FlowLayout.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Every part of the grid works on this one table of the data module.
TMemTable *TimeTable()
{
  return dmTimeClockClient->FDMTTimeClock;
}
// Reads the time table's current record, not whichever grid row is being drawn.
TField *TimeField(const char *name)
{
  return TimeTable()->FieldByName(QLatin1String(name));
}

// Roles of the grid's cells beyond Qt's.
constexpr int ClockTimeRole = Qt::UserRole + 2000; // a clock-time cell's QTime

// One grid column. A Width of 0 leaves the column at its header's size hint, and Edit chooses both
// the editor the delegate makes and the branch that setData takes.
struct TColumnDef {
  const char *Field;
  const char *Title; // nullptr: a hidden column
  int Width;
  enum TEdit { ReadOnly, Time, Check, Number, Absentee } Edit;
};

// The grid's columns: the shown ones in order, then the hidden ones it keeps.
const TColumnDef Columns[] = {
    {"TIME_CLOCK_DATE", "Date", 60, TColumnDef::ReadOnly},
    {"EmpName", "EmpName", 140, TColumnDef::ReadOnly},
    {"CalcStartTime", "Start", 40, TColumnDef::Time},
    {"CalcEndTime", "End", 40, TColumnDef::Time},
    {"BreakOverride", "O/R", 50, TColumnDef::Check},
    {"CalcBreakMins", "Minutes", 51, TColumnDef::Number},
    {"NEXT_DAY", "Next Day", 57, TColumnDef::Check},
    {"REG_HRS", "Reg Hrs", 62, TColumnDef::ReadOnly},
    {"OT_HRS", "OT Hrs", 62, TColumnDef::ReadOnly},
    {"DT_HRS", "DT Hrs", 61, TColumnDef::ReadOnly},
    {"ABSENTEE_HRS", "Absent Hrs", 68, TColumnDef::ReadOnly},
    {"StatusDesc", "Status", 76, TColumnDef::ReadOnly},
    // as wide as its title, and the name column narrower than before: wider pushes Approve past a
    // desktop's edge; a long name or code wraps
    {"AbsenteeCode", "Absentee Code", 0, TColumnDef::Absentee},
    {"TimeRecApproved", "Approve", 54, TColumnDef::Check},
    {"RegHrs", nullptr, 0, TColumnDef::ReadOnly},
    {"BreakMins", nullptr, 0, TColumnDef::ReadOnly},
    {"EMP_TIME_ID", nullptr, 0, TColumnDef::ReadOnly},
    {"Details", nullptr, 0, TColumnDef::ReadOnly},
    {"USER_LOGIN_ID", nullptr, 0, TColumnDef::ReadOnly},
    {"ET_ACCRUAL_FLAG", nullptr, 0, TColumnDef::ReadOnly},
    {"USERNAME", nullptr, 0, TColumnDef::ReadOnly},
    {"SHIFT_CNTL_ID", nullptr, 0, TColumnDef::ReadOnly},
    {"COST_CENTER_ID", nullptr, 0, TColumnDef::ReadOnly},
    {"BreakMinsOR", nullptr, 0, TColumnDef::ReadOnly},
    {"BreakOverride", nullptr, 0, TColumnDef::ReadOnly},
    {"PAY_GROUP_ID", nullptr, 0, TColumnDef::ReadOnly},
    {"RawHrs", nullptr, 0, TColumnDef::ReadOnly},
    {"LUNCH_PAID", nullptr, 0, TColumnDef::ReadOnly},
    {"LUNCH_MINIMUM_HRS", nullptr, 0, TColumnDef::ReadOnly},
    {"LUNCH_MINUTES", nullptr, 0, TColumnDef::ReadOnly},
    {"LUNCH_START_HRS_INTO_SHIFT", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_1_PAID", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_1_MINIMUM_HRS", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_1_MINUTES", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_1_START_HRS_INTO_SHIFT", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_2_PAID", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_2_MINIMUM_HRS", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_2_MINUTES", nullptr, 0, TColumnDef::ReadOnly},
    {"BREAK_2_START_HRS_INTO_SHIFT", nullptr, 0, TColumnDef::ReadOnly},
    {"OLOT", nullptr, 0, TColumnDef::ReadOnly},
    {"OLDT", nullptr, 0, TColumnDef::ReadOnly},
    {"OLWeekOT", nullptr, 0, TColumnDef::ReadOnly},
    {"OLWeekDT", nullptr, 0, TColumnDef::ReadOnly},
    {"OTHrs", nullptr, 0, TColumnDef::ReadOnly},
    {"DTHrs", nullptr, 0, TColumnDef::ReadOnly},
};
// Counts the hidden columns too; the model has exactly this many columns.
constexpr int ColumnCount = int(std::size(Columns));

QTime TimeOfDay(const TDateTime &value)
{
  return QTime::fromMSecsSinceStartOfDay(int(value.TimeOfDayMs()));
}

// A combo box of the selection panel: 15 rows in its drop-down.
QComboBox *NewCombo(QWidget *parent, const char *name, int listFontSize = 0)
{
  // Each box has a 44 px minimum height as a touch target. A listFontSize of 0 keeps the default
  // font.
  auto *combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->setMaxVisibleItems(15);
  combo->setMinimumHeight(44);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(8);
  if (listFontSize > 0) {
    QFont font = combo->font();
    font.setPointSize(listFontSize);
    combo->setFont(font);
  }
  return combo;
}

QRadioButton *NewRadio(QWidget *parent, const char *name, const QString &text)
{
  auto *radio = new QRadioButton(text, parent);
  radio->setObjectName(QLatin1String(name));
  // Same 44 px touch height as the combo boxes.
  radio->setMinimumHeight(44);
  return radio;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &text)
{
  auto *button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  // At least 44 by 44 px so that icon-only buttons stay tappable.
  button->setMinimumSize(44, 44);
  return button;
}

// Fills a box from a table: item 0 is no choice; each row's text with its identifier as data.
void FillCombo(QComboBox *combo, TMemTable *table, const QString &textField, const QString &idField)
{
  // Blocked so that refilling a box never applies a filter through its activated connection.
  const QSignalBlocker blocker(combo);
  combo->clear();
  combo->addItem(QString(), 0);
  // An inactive table leaves only the blank item, whose data is 0.
  if (table->Active()) {
    TField *text = table->FieldByName(textField);
    TField *id = table->FieldByName(idField);
    for (int row = 0; row < table->RecordCount(); ++row)
      combo->addItem(ValueAsString(table->ViewValue(row, text)),
                     int(ValueAsLargeInt(table->ViewValue(row, id))));
  }
  // Selects the blank item explicitly, so no condition from this box is active after a fill.
  combo->setCurrentIndex(0);
}

} // namespace

// ---- The grid's model: the time table with editable cells

class TTimeClockGridModel : public TDataSetModel {
public:
  TTimeClockGridModel(TTimeClockGridFrame *frame, TMemTable *table)
      : TDataSetModel(table, frame), FFrame(frame)
  {
    // Field names are passed in array order, so model column i is Columns[i]. BreakOverride
    // appears twice, so two columns show the same field.
    QStringList names;
    for (const TColumnDef &c : Columns)
      names << QLatin1String(c.Field);
    SetFieldNames(names);
  }

  Qt::ItemFlags flags(const QModelIndex &index) const override
  {
    Qt::ItemFlags f = TDataSetModel::flags(index);
    if (!index.isValid())
      return f;
    const TColumnDef &c = Columns[index.column()];
    // Check columns are made checkable first and then lose that flag again below unless their cell
    // may be edited.
    if (c.Edit == TColumnDef::Check)
      f |= Qt::ItemIsUserCheckable;
    // A cell becomes editable only when its column is not read-only, it lies on the current row,
    // and the frame allows it. For example, the Minutes cell on the current row with the override
    // off stays read-only.
    if (c.Edit != TColumnDef::ReadOnly && index.row() == CurrentRow() && FFrame->CellEditable(index.column()))
      f |= (c.Edit == TColumnDef::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
    else if (c.Edit == TColumnDef::Check)
      f &= ~Qt::ItemIsUserCheckable;
    return f;
  }

  QVariant data(const QModelIndex &index, int role) const override
  {
    if (!index.isValid() || !Table())
      return {};
    const TColumnDef &c = Columns[index.column()];
    TField *field = ColumnField(index.column());
    switch (role) {
    case Qt::DisplayRole:
      // Check columns show only their tick and no text.
      if (c.Edit == TColumnDef::Check)
        return {};
      // Times are shown as HH:mm, whatever the date part of the stored value.
      if (c.Edit == TColumnDef::Time)
        return TimeOfDay(ValueAsDateTime(Table()->ViewValue(index.row(), field)))
            .toString(QStringLiteral("HH:mm"));
      // Column 0 is the record's date, shown in the locale's short-date format.
      if (index.column() == 0)
        return QLocale().toString(ValueAsDateTime(Table()->ViewValue(index.row(), field)).ToQDate(),
                                  Theme::ShortDateFormat());
      break;
    case Qt::CheckStateRole:
      if (c.Edit != TColumnDef::Check)
        return {};
      return ValueAsBoolean(Table()->ViewValue(index.row(), field)) ? Qt::Checked : Qt::Unchecked;
    // The delegate reads this role to start its time editor at the cell's clock time.
    case ClockTimeRole:
      return TimeOfDay(ValueAsDateTime(Table()->ViewValue(index.row(), field)));
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
      // Only the Status column is coloured. An invalid colour gives an empty variant, which leaves
      // the view's default colour.
      if (qstrcmp(c.Field, "StatusDesc") == 0) {
        const auto [background, text] =
            TTimeClockGridFrame::StatusColours(ValueAsString(Table()->ViewValue(index.row(), field)));
        const QColor colour = role == Qt::BackgroundRole ? background : text;
        return colour.isValid() ? QVariant(colour) : QVariant();
      }
      return {};
    case Qt::TextAlignmentRole:
      return c.Edit == TColumnDef::Check ? QVariant(Qt::AlignCenter) : QVariant();
    default:
      break;
    }
    // Every other role and column falls back to the base model.
    return TDataSetModel::data(index, role);
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    // Hidden columns are titled by their field name.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
      return Columns[section].Title ? QString::fromLatin1(Columns[section].Title)
                                    : QString::fromLatin1(Columns[section].Field);
    return TDataSetModel::headerData(section, orientation, role);
  }

  bool setData(const QModelIndex &index, const QVariant &value, int role) override
  {
    // Flags are checked again, so no write reaches a cell the view would refuse, such as one on a
    // row other than the current one.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
      return false;
    TMemTable *t = Table();
    const TColumnDef &c = Columns[index.column()];
    TField *field = ColumnField(index.column());
    // The first write puts the row into edit; the post happens when the row is left or through the
    // navigator.
    if (!t->Editing())
      t->Edit();
    switch (c.Edit) {
    case TColumnDef::Check:
      // A check column accepts only a check-state write.
      if (role != Qt::CheckStateRole)
        return false;
      field->SetAsBoolean(value.toInt() == Qt::Checked);
      break;
    case TColumnDef::Time: {
      const QTime time = value.toTime();
      const TDateTime day = TimeField("TIME_CLOCK_DATE")->AsDateTime().DateOf();
      // Only the record's date is kept and the seconds are dropped. For example, 07:30:45 picked
      // on a record dated D stores D at 07:30.
      field->SetAsDateTime(day.AddMs(qint64(QTime(time.hour(), time.minute()).msecsSinceStartOfDay())));
      break;
    }
    case TColumnDef::Number:
      field->SetAsInteger(value.toInt());
      break;
    case TColumnDef::Absentee:
      // Writes the code's id field, not the AbsenteeCode field that the column shows.
      TimeField("ABSENTEE_CODE_ID")->SetAsInteger(value.toInt());
      break;
    case TColumnDef::ReadOnly:
      return false;
    }
    return true;
  }

private:
  TTimeClockGridFrame *FFrame;
};

// ---- The navigator

TBindNavigator::TBindNavigator(TMemTable *table, QWidget *parent) : QWidget(parent), FTable(table)
{
  setObjectName(QStringLiteral("BindNavigator1"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  // First, Prior, Next, Last, Insert, Delete, Post, Cancel.
  const QString glyphs[] = {QStringLiteral("|◀"), QStringLiteral("◀"), QStringLiteral("▶"),
                            QStringLiteral("▶|"), QStringLiteral("+"), QStringLiteral("−"),
                            QStringLiteral("✓"),  QStringLiteral("✕")};
  // Button i calls Click(TNavigateButton(i)), so the glyph and name arrays must follow that enum's
  // order.
  const char *names[] = {"First", "Prior", "Next", "Last", "Insert", "Delete", "Post", "Cancel"};
  for (size_t i = 0; i < FButtons.size(); ++i) {
    auto *button = new QPushButton(glyphs[i], this);
    button->setObjectName(QLatin1String("nb") + QLatin1String(names[i]));
    button->setToolTip(QLatin1String(names[i]));
    button->setAccessibleName(QLatin1String(names[i]));
    button->setMinimumSize(44, 44);
    // The buttons take no focus, so tapping one leaves an open cell editor in place for
    // BeforeAction to commit.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, i] {
      try {
        // An EAbort ends the action without a message; any other exception goes to OnError when
        // one is set.
        Click(TNavigateButton(i));
      } catch (const EAbort &) {
      } catch (const std::exception &e) {
        if (OnError)
          OnError(e);
      }
    });
    layout->addWidget(button);
    FButtons[i] = button;
  }
}

void TBindNavigator::Click(TNavigateButton button)
{
  // BeforeAction can set cancel to take over the action or stop it.
  bool cancel = false;
  if (BeforeAction)
    BeforeAction(button, cancel);
  // Nothing moves or changes while the table is inactive.
  if (cancel || !FTable->Active())
    return;
  switch (button) {
  case TNavigateButton::First:
    FTable->First();
    break;
  case TNavigateButton::Prior:
    FTable->Prior();
    break;
  case TNavigateButton::Next:
    FTable->Next();
    break;
  case TNavigateButton::Last:
    FTable->Last();
    break;
  case TNavigateButton::Insert:
    FTable->Insert();
    break;
  case TNavigateButton::Delete:
    // Delete is skipped on an empty table, and Post when the row is not being edited.
    if (!FTable->IsEmpty())
      FTable->Delete();
    break;
  case TNavigateButton::Post:
    if (FTable->Editing())
      FTable->Post();
    break;
  case TNavigateButton::Cancel:
    FTable->Cancel();
    break;
  }
}

// ---- The header with a column group

TGroupHeaderView::TGroupHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
  setSectionsMovable(true);
  setSectionsClickable(true);
  setMinimumHeight(40);
}

void TGroupHeaderView::SetGroup(int first, int last, const QString &title)
{
  // The group covers the logical sections from first to last, both included.
  FFirst = first;
  FLast = last;
  FTitle = title;
  // Repaints so the new group title shows at once.
  viewport()->update();
}

QString TGroupHeaderView::GroupTitle(int logicalIndex) const
{
  return logicalIndex >= FFirst && logicalIndex <= FLast ? FTitle : QString();
}

void TGroupHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
  // Sections outside the group keep the normal one-line header.
  if (GroupTitle(logicalIndex).isEmpty()) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // The lower half: the column's own title.
  const QRect lower(rect.left(), rect.top() + rect.height() / 2, rect.width(),
                    rect.height() - rect.height() / 2);
  painter->save();
  QHeaderView::paintSection(painter, lower, logicalIndex);
  painter->restore();
  // The upper half: the group's title, drawn across the group's columns and clipped to this one.
  int left = sectionViewportPosition(FFirst);
  int right = left;
  for (int i = FFirst; i <= FLast; ++i) {
    // Hidden sections add nothing to the group's span.
    if (isSectionHidden(i))
      continue;
    left = std::min(left, sectionViewportPosition(i));
    right = std::max(right, sectionViewportPosition(i) + sectionSize(i));
  }
  const QRect upper(rect.left(), rect.top(), rect.width(), rect.height() / 2);
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  opt.rect = QRect(left, rect.top(), right - left, rect.height() / 2);
  opt.text = FTitle;
  opt.textAlignment = Qt::AlignCenter;
  // Drawn as a single cell, so the style adds no joins between the group's sections.
  opt.position = QStyleOptionHeader::OnlyOneSection;
  painter->save();
  painter->setClipRect(upper);
  style()->drawControl(QStyle::CE_Header, &opt, painter, this);
  painter->restore();
}

// ---- The view

void TTimeClockGridView::keyPressEvent(QKeyEvent *event)
{
  // Enter moves on like Tab, committing the cell being edited.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    // With tab-key navigation on, the synthetic Tab moves the view to the next cell.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QTableView::keyPressEvent(&tab);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TTimeClockGridView::CommitOpenEditor()
{
  // Outside editing state there is nothing to commit.
  if (state() != QAbstractItemView::EditingState)
    return;
  if (QWidget *editor = indexWidget(currentIndex())) {
    // Writes the editor's value through the delegate's setModelData before the editor is closed.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

// ---- Delegates

QWidget *TTimeClockGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
  // Only time and absentee cells get custom editors; number cells use the default editor.
  const TColumnDef &c = Columns[index.column()];
  if (c.Edit == TColumnDef::Time) {
    auto *edit = new QTimeEdit(parent);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
  }
  if (c.Edit == TColumnDef::Absentee) {
    auto *combo = new QComboBox(parent);
    combo->setMaxVisibleItems(15);
    // Item 0 is the blank entry with data 0, followed by the absentee codes in view order.
    combo->addItem(QString(), 0);
    TMemTable *codes = dmTimeClockClient->FDMTAbsenteeCodes;
    if (codes->Active()) {
      TField *desc = codes->FieldByName(QStringLiteral("ABS_DESC"));
      TField *id = codes->FieldByName(QStringLiteral("ABSENTEE_CODE_ID"));
      for (int row = 0; row < codes->RecordCount(); ++row)
        combo->addItem(ValueAsString(codes->ViewValue(row, desc)),
                       int(ValueAsLargeInt(codes->ViewValue(row, id))));
    }
    // Only the drop-down list is widened to 279 px, as in the edit frame.
    combo->view()->setMinimumWidth(279);
    return combo;
  }
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void TTimeClockGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
  if (auto *edit = qobject_cast<QTimeEdit *>(editor)) {
    // Reads the cell's QTime rather than its HH:mm display text.
    edit->setTime(index.data(ClockTimeRole).toTime());
    return;
  }
  if (auto *combo = qobject_cast<QComboBox *>(editor)) {
    // Reads the current record, which is the only row whose cells can be edited.
    const int id = TimeField("ABSENTEE_CODE_ID")->AsInteger();
    // A code missing from the list, with findData returning -1, selects the blank item.
    combo->setCurrentIndex(std::max(0, combo->findData(id)));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TTimeClockGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
  if (auto *edit = qobject_cast<QTimeEdit *>(editor)) {
    // The model keeps only the hours and minutes of this time.
    model->setData(index, edit->time(), Qt::EditRole);
    return;
  }
  if (auto *combo = qobject_cast<QComboBox *>(editor)) {
    // The chosen item's data is the code's id, or 0 for the blank item.
    model->setData(index, combo->currentData(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

bool TTimeClockGridDelegate::eventFilter(QObject *object, QEvent *event)
{
  auto *editor = qobject_cast<QWidget *>(object);
  // Return inside an open editor commits the value and moves to the next cell, like Enter on the
  // view itself.
  if (editor && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
      // The key is consumed, so the editor does not act on it as well.
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---- The frame

TTimeClockGridFrame::TTimeClockGridFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("TimeClockGridFrame"));
  // BuildControls creates the column layout that BuildGrid inserts the grid into, and FillLists
  // fills boxes that BuildControls has made.
  BuildControls();
  BuildGrid();
  FillLists();
}

TTimeClockGridFrame::~TTimeClockGridFrame() = default;

void TTimeClockGridFrame::BuildControls()
{
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);

  auto action = [this](const char *name) {
    auto *a = new QAction(this);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  SetTimeClockGridControlsAction = action("SetTimeClockGridControlsAction");
  TimeClockGridPrevAction = action("TimeClockGridPrevAction");
  TimeClockGridClearFilterAction = action("TimeClockGridClearFilterAction");
  TimeClockGridPrintAction = action("TimeClockGridPrintAction");
  TimeClockGridFilterAction = action("TimeClockGridFilterAction");
  TimeClockGridRefreshAction = action("TimeClockGridRefreshAction");
  TimeClockGridGroupByAction = action("TimeClockGridGroupByAction");
  TimeClockGridApprovalAction = action("TimeClockGridApprovalAction");
  TimeClockGridUnapproveAction = action("TimeClockGridUnapproveAction");
  TimeClockGridAddAction = action("TimeClockGridAddAction");
  // Every bound action runs its handler inside Guarded.
  const auto bind = [this](QAction *a, void (TTimeClockGridFrame::*handler)()) {
    connect(a, &QAction::triggered, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  };
  bind(SetTimeClockGridControlsAction, &TTimeClockGridFrame::SetTimeClockGridControlsActionExecute);
  bind(TimeClockGridPrevAction, &TTimeClockGridFrame::TimeClockGridPrevActionExecute);
  bind(TimeClockGridClearFilterAction, &TTimeClockGridFrame::TimeClockGridClearFilterActionExecute);
  bind(TimeClockGridFilterAction, &TTimeClockGridFrame::TimeClockGridFilterActionExecute);
  bind(TimeClockGridRefreshAction, &TTimeClockGridFrame::TimeClockGridRefreshActionExecute);
  bind(TimeClockGridApprovalAction, &TTimeClockGridFrame::TimeClockGridApprovalActionExecute);
  bind(TimeClockGridUnapproveAction, &TTimeClockGridFrame::TimeClockGridUnapproveActionExecute);
  bind(TimeClockGridAddAction, &TTimeClockGridFrame::TimeClockGridAddActionExecute);

  // The top bar: back, the date range, refresh, the hooks' buttons.
  auto *top = new QWidget(this);
  auto *topRow = new TFlowLayout(top);
  SpeedButton5 = NewButton(top, "SpeedButton5", QString());
  Theme::MakeBackButton(SpeedButton5);
  connect(SpeedButton5, &QPushButton::clicked, TimeClockGridPrevAction, &QAction::trigger);
  // Both ends of the range start on today.
  const QDate today = Date().ToQDate();
  deTimeClockEditStart = new QDateEdit(today, top);
  deTimeClockEditStart->setObjectName(QStringLiteral("deTimeClockEditStart"));
  deTimeClockEditEnd = new QDateEdit(today, top);
  deTimeClockEditEnd->setObjectName(QStringLiteral("deTimeClockEditEnd"));
  for (QDateEdit *edit : {deTimeClockEditStart, deTimeClockEditEnd}) {
    edit->setCalendarPopup(true);
    edit->setMinimumHeight(44);
    // A date typed or picked by the user refreshes; dates set by the grid do not.
    connect(edit, &QDateEdit::dateChanged, this, [this, edit] {
      if (edit->hasFocus())
        TimeClockGridRefreshAction->trigger();
    });
  }
  // The range stays on one line: start, dash, end.
  auto *range = new QWidget(top);
  auto *rangeRow = new TFlowLayout(range);
  auto *dash = new QLabel(QStringLiteral("-"), range);
  btnTimeCloclEditRefresh = NewButton(top, "btnTimeCloclEditRefresh", QStringLiteral("⟳"));
  btnTimeCloclEditRefresh->setAccessibleName(QStringLiteral("Refresh"));
  connect(btnTimeCloclEditRefresh, &QPushButton::clicked, TimeClockGridRefreshAction, &QAction::trigger);
  btnApproveAll = NewButton(top, "btnApproveAll", QStringLiteral("Approve All"));
  connect(btnApproveAll, &QPushButton::clicked, TimeClockGridApprovalAction, &QAction::trigger);
  btnUnapproveAll = NewButton(top, "btnUnapproveAll", QStringLiteral("Unapprove All"));
  connect(btnUnapproveAll, &QPushButton::clicked, TimeClockGridUnapproveAction, &QAction::trigger);
  rangeRow->addWidget(deTimeClockEditStart);
  rangeRow->addWidget(dash);
  rangeRow->addWidget(deTimeClockEditEnd);
  topRow->addWidget(SpeedButton5);
  topRow->addWidget(range);
  topRow->addWidget(btnTimeCloclEditRefresh);
  topRow->addWidget(btnApproveAll);
  topRow->addWidget(btnUnapproveAll);

  // The radio groups: selection, cost centre or shift, grouping, status.
  auto *radios = new QWidget(this);
  auto *radioRow = new TFlowLayout(radios, 0);
  // Each radio group sits in its own flow box with an 8 px right margin, so the group moves as one
  // unit when the bar wraps.
  auto group = [radios, radioRow](std::initializer_list<QRadioButton *> buttons) {
    auto *box = new QWidget(radios);
    auto *row = new TFlowLayout(box, 0);
    row->setContentsMargins(0, 0, 8, 0);
    for (QRadioButton *b : buttons)
      row->addWidget(b);
    radioRow->addWidget(box);
  };
  rgSelByDate = NewRadio(radios, "rgSelByDate", QStringLiteral("Date"));
  rgSelByPayPeriod = NewRadio(radios, "rgSelByPayPeriod", QStringLiteral("Pay Period"));
  rgSelByCostCenter = NewRadio(radios, "rgSelByCostCenter", QStringLiteral("Cost Center"));
  rgSelByShift = NewRadio(radios, "rgSelByShift", QStringLiteral("Shift"));
  rgGroupByDate = NewRadio(radios, "rgGroupByDate", QStringLiteral("Date"));
  rgGroupByEmployee = NewRadio(radios, "rgGroupByEmployee", QStringLiteral("Employee"));
  rgStatusAll = NewRadio(radios, "rgStatusAll", QStringLiteral("All"));
  rgStatusIN = NewRadio(radios, "rgStatusIN", QStringLiteral("IN"));
  rgStatusOut = NewRadio(radios, "rgStatusOut", QStringLiteral("OUT"));
  rgStatusClockedOut = NewRadio(radios, "rgStatusClockedOut", QStringLiteral("Clocked Out"));
  group({rgSelByDate, rgSelByPayPeriod});
  group({rgSelByCostCenter, rgSelByShift});
  group({rgGroupByDate, rgGroupByEmployee});
  group({rgStatusAll, rgStatusIN, rgStatusOut, rgStatusClockedOut});
  // These are the starting choices. FAppliedStatus matches the default, so a failed post before
  // any filter puts All back.
  rgSelByDate->setChecked(true);
  rgSelByCostCenter->setChecked(true);
  rgGroupByEmployee->setChecked(true);
  rgStatusAll->setChecked(true);
  FAppliedStatus = rgStatusAll;
  // toggled fires for the button being unticked and for the one being ticked; only the ticked one
  // applies the controls.
  for (QRadioButton *r : {rgSelByDate, rgSelByPayPeriod, rgSelByCostCenter, rgSelByShift})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        SetTimeClockGridControlsAction->trigger();
    });
  // Grouping follows the radio clicked, ticked already or not.
  for (QRadioButton *r : {rgGroupByDate, rgGroupByEmployee})
    connect(r, &QRadioButton::clicked, this,
            [this, r] { Guarded([this, r] { TimeClockGridGroupByActionExecute(r); }); });
  // Each status change applies the filter, which posts any pending edit first.
  for (QRadioButton *r : {rgStatusAll, rgStatusIN, rgStatusOut, rgStatusClockedOut})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        TimeClockGridFilterAction->trigger();
    });

  // The selection boxes and the filter buttons.
  FSelectionBar = new QWidget(this);
  new TFlowLayout(FSelectionBar);
  cbTaxYear = NewCombo(FSelectionBar, "cbTaxYear");
  // The list holds the tax years 2020 to 2029, followed by one blank item.
  for (int year = 2020; year <= 2029; ++year)
    cbTaxYear->addItem(QString::number(year));
  cbTaxYear->addItem(QString());
  // The year of the range shown, from the start (the first item, 2020, said so over any range).
  auto showRangeYear = [this] {
    const QSignalBlocker blocker(cbTaxYear);
    // A year outside the list gives -1, which leaves no item selected.
    cbTaxYear->setCurrentIndex(cbTaxYear->findText(QString::number(deTimeClockEditStart->date().year())));
  };
  showRangeYear();
  // Keeps the tax year in step with every change of the start date not made under SetRange's
  // blocker.
  connect(deTimeClockEditStart, &QDateEdit::dateChanged, this, showRangeYear);
  cbPayGroup = NewCombo(FSelectionBar, "cbPayGroup");
  cbPayPeriod = NewCombo(FSelectionBar, "cbPayPeriod");
  cbTimeClockEmployee = NewCombo(FSelectionBar, "cbTimeClockEmployee", 14);
  cbTimeClockCostCenter = NewCombo(FSelectionBar, "cbTimeClockCostCenter", 14);
  cbTimeClockShift = NewCombo(FSelectionBar, "cbTimeClockShift", 14);
  btnTimeClockEditClearFilter =
      NewButton(FSelectionBar, "btnTimeClockEditClearFilter", QStringLiteral("Clear Filters"));
  btnPrint = NewButton(FSelectionBar, "btnPrint", QStringLiteral("Print"));
  connect(btnTimeClockEditClearFilter, &QPushButton::clicked, TimeClockGridClearFilterAction,
          &QAction::trigger);
  connect(btnPrint, &QPushButton::clicked, TimeClockGridPrintAction, &QAction::trigger);
  // Only the user's choices act (activated); the boxes the grid sets itself never cascade.
  connect(cbTaxYear, &QComboBox::activated, this, [this] {
    Guarded([this] {
      // The chosen tax year stays: only the rest of the selection state is applied.
      const int year = cbTaxYear->currentIndex();
      SetTimeClockGridControlsActionExecute();
      const QSignalBlocker blocker(cbTaxYear);
      cbTaxYear->setCurrentIndex(year);
    });
  });
  connect(cbPayGroup, &QComboBox::activated, this, [this] { Guarded([this] { cbPayGroupChange(); }); });
  connect(cbPayPeriod, &QComboBox::activated, this, [this] { Guarded([this] { cbPayPeriodChange(); }); });
  // Choosing an employee, cost centre or shift applies the filter at once.
  for (QComboBox *combo : {cbTimeClockEmployee, cbTimeClockCostCenter, cbTimeClockShift})
    connect(combo, &QComboBox::activated, TimeClockGridFilterAction, &QAction::trigger);
  // Places the boxes under their captions in the selection bar.
  LayOutSelection();

  // The navigator works on the same time table as the grid.
  BindNavigator1 = new TBindNavigator(TimeTable(), this);
  BindNavigator1->BeforeAction = [this](TNavigateButton button, bool &cancel) {
    BindNavigator1BeforeAction(button, cancel);
  };
  // Navigator failures are shown as a plain shell message.
  BindNavigator1->OnError = [](const std::exception &e) { ShowShellMessage(ExceptionMessage(e)); };

  // Created but hidden and never added to a layout.
  cbAbsenteeCodeLU = NewCombo(this, "cbAbsenteeCodeLU");
  cbAbsenteeCodeLU->hide();

  // The bars wrap at phone widths, so every control stays whole and in reach without a sideways scroll.
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("SelectionPanel"));
  auto *panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(Theme::FocusWidth, 0, Theme::FocusWidth, 0);
  panelColumn->addWidget(top);
  panelColumn->addWidget(radios);
  panelColumn->addWidget(FSelectionBar);
  // Up to half the screen; a phone scrolls the rest of the bars.
  auto *scroller = new QScrollArea(this);
  scroller->setObjectName(QStringLiteral("SelectionScroller"));
  scroller->setWidget(panel);
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QScroller::grabGesture(scroller->viewport(), QScroller::TouchGesture);
  // Kept so that resizeEvent can cap the panel's height.
  FSelectionScroller = scroller;
  column->addWidget(scroller);
  // The grid is inserted later, between the scroller and the navigator.
  column->addWidget(BindNavigator1);
}

void TTimeClockGridFrame::LayOutSelection()
{
  // From the left: tax year, pay group, pay period, employee, then cost centre or shift.
  // Each box says what it filters.
  QLayout *row = FSelectionBar->layout();
  const std::pair<QComboBox *, const char *> boxes[] = {{cbTaxYear, "Tax Year"},
                                                        {cbPayGroup, "Pay Group"},
                                                        {cbPayPeriod, "Pay Period"},
                                                        {cbTimeClockEmployee, "Employee"},
                                                        {cbTimeClockCostCenter, "Cost Center"},
                                                        {cbTimeClockShift, "Shift"}};
  for (const auto &[box, caption] : boxes)
    row->addWidget(Theme::Labelled(box, QLatin1String(caption)));
  row->addWidget(btnTimeClockEditClearFilter);
  row->addWidget(btnPrint);
}

void TTimeClockGridFrame::BuildGrid()
{
  gridTimeClockEdit = new TTimeClockGridView(this);
  gridTimeClockEdit->setObjectName(QStringLiteral("gridTimeClockEdit"));
  // Model column i is Columns[i].
  FModel = new TTimeClockGridModel(this, TimeTable());
  auto *header = new TGroupHeaderView(gridTimeClockEdit);
  gridTimeClockEdit->setHorizontalHeader(header);
  gridTimeClockEdit->setModel(FModel);
  Theme::SayWhenEmpty(gridTimeClockEdit, QStringLiteral("No time records to show."));
  gridTimeClockEdit->setItemDelegate(new TTimeClockGridDelegate(gridTimeClockEdit));
  gridTimeClockEdit->setSelectionBehavior(QAbstractItemView::SelectItems);
  gridTimeClockEdit->setSelectionMode(QAbstractItemView::SingleSelection);
  // These starting triggers are replaced for each row by gridTimeClockEditRowChanged.
  gridTimeClockEdit->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  gridTimeClockEdit->setTabKeyNavigation(true);
  // One cell is selected at a time: the corner's select-all has nothing to do, and is no target.
  gridTimeClockEdit->setCornerButtonEnabled(false);
  gridTimeClockEdit->setWordWrap(true);
  // A row of touch height inside its grid line.
  gridTimeClockEdit->verticalHeader()->setDefaultSectionSize(Theme::TouchSize + 1);
  header->setFixedHeight(40);
  header->setSectionResizeMode(QHeaderView::Interactive);
  for (int i = 0; i < ColumnCount; ++i) {
    if (Columns[i].Title) {
      // The laid-down width, widened where the title or a time or date would be cut off.
      const QString sample = Columns[i].Edit == TColumnDef::Time ? QStringLiteral("00:00")
                             : i == 0 ? QLocale().toString(QDate(2026, 12, 30), Theme::ShortDateFormat())
                                      : QString();
      // For example, if "00:00" measures 34 px, the content width is 50, so the Start column grows
      // from its laid-down 40 to 50.
      const int content = gridTimeClockEdit->fontMetrics().horizontalAdvance(sample) + 16;
      header->resizeSection(i, std::max({Columns[i].Width, content, header->sectionSizeHint(i)}));
    } else
      gridTimeClockEdit->setColumnHidden(i, true);
  }
  // Column returns the first match, so BreakOverride finds the shown O/R column at 4, and the
  // group covers columns 4 and 5.
  header->SetGroup(Column(QStringLiteral("BreakOverride")), Column(QStringLiteral("CalcBreakMins")),
                   QStringLiteral("Break"));
  // Index 1 places the grid after the selection scroller and before the navigator, and lets it
  // take the spare height.
  static_cast<QVBoxLayout *>(layout())->insertWidget(1, gridTimeClockEdit, 1);

  // The grid's current cell follows the table's current row, and the other way round.
  connect(gridTimeClockEdit->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) {
            // A move within the same row, such as to another cell, changes nothing in the table.
            if (!current.isValid() || current.row() == FModel->CurrentRow())
              return;
            Guarded([this, current] {
              // Leaving a record posts it first; the post may move the rows, the target keeps its identity.
              TMemTable *t = TimeTable();
              // The row id is taken before the post, because the post may reorder the view.
              const TRowId target = t->ViewRowId(current.row());
              if (!PostEdit()) {
                // When the post is refused, the view returns to the record's row in the same
                // column.
                gridTimeClockEdit->setCurrentIndex(FModel->index(FModel->CurrentRow(), current.column()));
                return;
              }
              // When the target is no longer in view, for example because it was filtered out, -1
              // leaves the current row where the post put it.
              const int row = t->ViewRowOf(target);
              if (row >= 0)
                FModel->SetCurrentRow(row);
            });
          });
  // When the table's current row moves, for instance through the navigator or a Locate, the view
  // follows and keeps its column.
  connect(FModel, &TDataSetModel::currentRowChanged, this, [this](int row) {
    if (row >= 0 && gridTimeClockEdit->currentIndex().row() != row)
      gridTimeClockEdit->setCurrentIndex(
          FModel->index(row, std::max(0, gridTimeClockEdit->currentIndex().column())));
    gridTimeClockEditRowChanged();
  });
  // A reset, such as after a reload, also recomputes whether the row can be edited.
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { gridTimeClockEditRowChanged(); });

  // The field-change listener drives the break and status rules in
  // bsTimeClockSubDataSourceDataChange.
  FBindSource = std::make_unique<TMemTableListener>(TimeTable());
  FBindSource->OnFieldChanged = [this](TField *field) { bsTimeClockSubDataSourceDataChange(field); };
}

int TTimeClockGridFrame::Column(const QString &fieldName) const
{
  // Matches without regard to case, returns the first matching column, and returns -1 when none
  // matches.
  for (int i = 0; i < ColumnCount; ++i)
    if (fieldName.compare(QLatin1String(Columns[i].Field), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

TDateTime TTimeClockGridFrame::RangeStart() const
{
  // Only the date is used, so the range starts at midnight.
  return TDateTime::FromQDate(deTimeClockEditStart->date());
}

TDateTime TTimeClockGridFrame::RangeEnd() const
{
  return TDateTime::FromQDate(deTimeClockEditEnd->date());
}

void TTimeClockGridFrame::SetRange(TDateTime start, TDateTime end)
{
  // Blocking both boxes stops the refresh on dateChanged and also the tax-year update connected to
  // the start date.
  const QSignalBlocker a(deTimeClockEditStart);
  const QSignalBlocker b(deTimeClockEditEnd);
  deTimeClockEditStart->setDate(start.ToQDate());
  deTimeClockEditEnd->setDate(end.ToQDate());
}

// ---- Lists and selection

void TTimeClockGridFrame::FillLists()
{
  TdmTimeClockClient *dm = dmTimeClockClient;
  // Each box starts with its blank item, so no condition is active until the user chooses.
  FillCombo(cbPayGroup, dm->FDMTPayGroups, QStringLiteral("Description"), QStringLiteral("PAY_GROUP_ID"));
  FillCombo(cbTimeClockEmployee, dm->FDMTEmployee, QStringLiteral("EmpName"), QStringLiteral("EMP_ID"));
  FillCombo(cbTimeClockCostCenter, dm->FDMTCostCenters, QStringLiteral("Description"),
            QStringLiteral("COST_CENTER_ID"));
  FillCombo(cbTimeClockShift, dm->FDMTShifts, QStringLiteral("Description"), QStringLiteral("SHIFT_CNTL_ID"));
}

void TTimeClockGridFrame::SetTimeClockGridControlsActionExecute()
{
  // The tax year, pay group and pay period boxes show only under the Pay Period selection.
  const bool byPeriod = rgSelByPayPeriod->isChecked();
  for (QWidget *w : std::initializer_list<QWidget *>{cbTaxYear, cbPayGroup, cbPayPeriod})
    w->setVisible(byPeriod);
  cbTimeClockEmployee->setVisible(true);
  cbTimeClockCostCenter->setVisible(rgSelByCostCenter->isChecked());
  cbTimeClockShift->setVisible(rgSelByShift->isChecked());
  // The five boxes go back to their first item with signals blocked; the filter is not applied
  // again here.
  for (QComboBox *combo :
       {cbTimeClockCostCenter, cbTimeClockEmployee, cbPayPeriod, cbPayGroup, cbTimeClockShift}) {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
  }
  const QSignalBlocker blocker(cbTaxYear);
  // The tax year shows the range's start year, or nothing when that year is not in the list.
  cbTaxYear->setCurrentIndex(cbTaxYear->findText(QString::number(deTimeClockEditStart->date().year())));
}

void TTimeClockGridFrame::TimeClockGridFilterActionExecute()
{
  QString text;
  // The status radios map as follows: IN gives 'I', Clocked Out gives 'O' and OUT gives 'N'. All
  // adds no condition.
  if (rgStatusIN->isChecked())
    text = QStringLiteral("STATUS = 'I' ");
  else if (rgStatusClockedOut->isChecked())
    text = QStringLiteral("STATUS = 'O' ");
  else if (rgStatusOut->isChecked())
    text = QStringLiteral("STATUS = 'N' ");
  // A box on its blank item adds nothing; the return value says whether a condition was added.
  const auto append = [&text](QComboBox *combo, const char *term) {
    if (combo->currentIndex() < 1)
      return false;
    if (!text.isEmpty())
      text += QStringLiteral(" AND ");
    // For example, IN with employee 12 and cost centre 3 gives "STATUS = 'I'  AND  EMP_ID = 12 AND
    // COST_CENTER_ID = 3".
    text += QLatin1String(term) + QString::number(combo->currentData().toInt());
    return true;
  };
  append(cbTimeClockEmployee, " EMP_ID = ");
  append(cbPayGroup, " PAY_GROUP_ID = ");
  // The shift condition is used only when no cost centre is chosen.
  if (!append(cbTimeClockCostCenter, " COST_CENTER_ID = "))
    append(cbTimeClockShift, " SHIFT_CNTL_ID = ");
  // A record being edited is posted under the filter it was edited in; one that cannot be keeps
  // its edit and the filter stays as it was.
  if (!PostEdit()) {
    ShowAppliedFilter();
    return;
  }
  // The table filters its rows by this text; an empty text shows every row.
  TimeTable()->SetFilter(text);
  // The choices just applied are remembered so a later refused post can show them again.
  KeepAppliedFilter();
  // The host reloads the data for the new filter.
  if (FOnRefreshDataClick)
    FOnRefreshDataClick();
}

void TTimeClockGridFrame::KeepAppliedFilter()
{
  for (QRadioButton *r : {rgStatusAll, rgStatusIN, rgStatusOut, rgStatusClockedOut})
    if (r->isChecked())
      FAppliedStatus = r;
  // The order is employee, pay group, cost centre, shift, which matches the boxes array in
  // ShowAppliedFilter.
  FAppliedBoxes = {cbTimeClockEmployee->currentIndex(), cbPayGroup->currentIndex(),
                   cbTimeClockCostCenter->currentIndex(), cbTimeClockShift->currentIndex()};
}

void TTimeClockGridFrame::ShowAppliedFilter()
{
  {
    // Blocked so that restoring the radio does not apply the filter again.
    const QSignalBlocker a(rgStatusAll), b(rgStatusIN), c(rgStatusOut), d(rgStatusClockedOut);
    FAppliedStatus->setChecked(true);
  }
  const QComboBox *boxes[] = {cbTimeClockEmployee, cbPayGroup, cbTimeClockCostCenter, cbTimeClockShift};
  for (size_t i = 0; i < FAppliedBoxes.size(); ++i) {
    auto *box = const_cast<QComboBox *>(boxes[i]);
    const QSignalBlocker blocker(box);
    // Clamped to the last item in case a refill left the box with fewer items.
    box->setCurrentIndex(std::min(FAppliedBoxes[i], box->count() - 1));
  }
}

void TTimeClockGridFrame::TimeClockGridClearFilterActionExecute()
{
  // The status radio and the tax year are kept; the pay period is cleared with the other boxes.
  for (QComboBox *combo :
       {cbTimeClockCostCenter, cbTimeClockShift, cbTimeClockEmployee, cbPayGroup, cbPayPeriod}) {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
  }
  // Applies the cleared filter, which posts any pending edit and asks the host to reload.
  TimeClockGridFilterActionExecute();
}

void TTimeClockGridFrame::TimeClockGridGroupByActionExecute(QRadioButton *clicked)
{
  const bool byDate = clicked == rgGroupByDate;
  if (!PostEdit()) {
    // The grouping stays as it was, and so does its radio.
    const QSignalBlocker a(rgGroupByDate), b(rgGroupByEmployee);
    (TimeTable()->IndexName() == QLatin1String("idxDateNameTime") ? rgGroupByDate : rgGroupByEmployee)
        ->setChecked(true);
    return;
  }
  // The grid orders its rows by date, then name, then time, or by name, then date, then time.
  TimeTable()->SetIndexName(byDate ? QStringLiteral("idxDateNameTime") : QStringLiteral("idxNameDateTime"));
  TimeClockGridRefreshActionExecute();
}

void TTimeClockGridFrame::cbPayGroupChange()
{
  // No pay group: its condition goes; the periods loaded stay.
  if (cbPayGroup->currentIndex() < 1) {
    TimeClockGridFilterActionExecute();
    return;
  }
  bool yearOk = false;
  // The blank item does not parse as a number, so yearOk is false.
  int year = cbTaxYear->currentText().toInt(&yearOk);
  // Without a tax year the periods of the range's year are asked for.
  if (!yearOk)
    year = deTimeClockEditStart->date().year();
  // The periods for this year and pay group go into the data module's pay-period table, which the
  // lines below read.
  dmTimeClockClient->LoadPayPeriods(year, cbPayGroup->currentData().toInt());
  {
    TMemTable *periods = dmTimeClockClient->FDMTPayPeriods;
    const QSignalBlocker blocker(cbPayPeriod);
    cbPayPeriod->clear();
    TField *desc = periods->FieldByName(QStringLiteral("Description"));
    TField *week = periods->FieldByName(QStringLiteral("PW_WEEK"));
    // The first item is no choice: without a week-0 row from the server, the first week would be it.
    if (periods->RecordCount() == 0 || ValueAsLargeInt(periods->ViewValue(0, week)) != 0)
      cbPayPeriod->addItem(QStringLiteral("(Select Pay Period)"), 0);
    for (int row = 0; row < periods->RecordCount(); ++row)
      cbPayPeriod->addItem(ValueAsString(periods->ViewValue(row, desc)),
                           int(ValueAsLargeInt(periods->ViewValue(row, week))));
    // The placeholder, or a week-0 row from the server, is selected first.
    cbPayPeriod->setCurrentIndex(cbPayPeriod->count() > 0 ? 0 : -1);
  }
  // Applies the filter with the pay group's condition and asks the host to reload.
  TimeClockGridFilterActionExecute();
  // Then moves the range to the period that contains the start date, with signals blocked, so no
  // second refresh follows.
  LocatePayPeriod(RangeStart());
}

void TTimeClockGridFrame::LocatePayPeriod(TDateTime SelDate)
{
  TMemTable *periods = dmTimeClockClient->FDMTPayPeriods;
  if (!periods->Active())
    return;
  TField *start = periods->FieldByName(QStringLiteral("PW_START"));
  TField *end = periods->FieldByName(QStringLiteral("PW_END"));
  TField *week = periods->FieldByName(QStringLiteral("PW_WEEK"));
  const TDateTime day = SelDate.DateOf();
  for (int row = 0; row < periods->RecordCount(); ++row) {
    const TDateTime first = ValueAsDateTime(periods->ViewValue(row, start));
    const TDateTime last = ValueAsDateTime(periods->ViewValue(row, end));
    // Both ends are inclusive, and the first matching period is used. With no match, the range and
    // the box stay as they are.
    if (first.DateOf() <= day && day <= last.DateOf()) {
      const QSignalBlocker blocker(cbPayPeriod);
      cbPayPeriod->setCurrentIndex(
          cbPayPeriod->findData(int(ValueAsLargeInt(periods->ViewValue(row, week)))));
      // SetRange blocks the date boxes' signals, so neither a refresh nor a tax-year update
      // follows from it.
      SetRange(first, last);
      return;
    }
  }
}

void TTimeClockGridFrame::cbPayPeriodChange()
{
  // The placeholder or blank item changes nothing.
  if (cbPayPeriod->currentIndex() < 1)
    return;
  TMemTable *periods = dmTimeClockClient->FDMTPayPeriods;
  if (!periods->Active() ||
      !periods->Locate(QStringLiteral("PW_WEEK"), qint64(cbPayPeriod->currentData().toInt())))
    return;
  // Moves the range to the chosen period's bounds; applying the filter then posts and asks the
  // host to reload.
  SetRange(periods->FieldByName(QStringLiteral("PW_START"))->AsDateTime(),
           periods->FieldByName(QStringLiteral("PW_END"))->AsDateTime());
  TimeClockGridFilterActionExecute();
}

// ---- Hooks

void TTimeClockGridFrame::TimeClockGridRefreshActionExecute()
{
  if (FOnRefreshDataClick)
    FOnRefreshDataClick();
}

void TTimeClockGridFrame::TimeClockGridPrevActionExecute()
{
  if (!FOnPrevClick)
    return;
  // The data module's editing flag is cleared before the host's back hook runs. Without a hook,
  // neither happens.
  dmTimeClockClient->SetEdittingTimeRec(false);
  FOnPrevClick();
}

void TTimeClockGridFrame::TimeClockGridApprovalActionExecute()
{
  if (FOnApprovalClick)
    FOnApprovalClick();
}

void TTimeClockGridFrame::TimeClockGridUnapproveActionExecute()
{
  if (FOnUnApprovalClick)
    FOnUnApprovalClick();
}

void TTimeClockGridFrame::TimeClockGridAddActionExecute()
{
  if (FOnAddClick)
    FOnAddClick();
}

// ---- Rows, columns and field changes

void TTimeClockGridFrame::gridTimeClockEditRowChanged()
{
  TMemTable *t = TimeTable();
  // A row can be edited only when ET_ACCRUAL_FLAG is "T" and HistFlag is not "T".
  const bool editable = t->Active() && t->CurrentRowId() >= 0 &&
                        TimeField("ET_ACCRUAL_FLAG")->AsString() == QLatin1String("T") &&
                        TimeField("HistFlag")->AsString() != QLatin1String("T");
  gridTimeClockEdit->setEditTriggers(
      editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
               : QAbstractItemView::NoEditTriggers);
  // Stored on the view for CellEditable, which the model's flags ask for each cell.
  gridTimeClockEdit->setProperty("RowEditable", editable);
  // Repaints so the cells show their new editability.
  gridTimeClockEditUpdateColumnControl();
}

bool TTimeClockGridFrame::CellEditable(int column) const
{
  if (column < 0 || column >= ColumnCount || !gridTimeClockEdit->property("RowEditable").toBool())
    return false;
  const TColumnDef &c = Columns[column];
  if (c.Edit == TColumnDef::ReadOnly)
    return false;
  const QString field = QLatin1String(c.Field);
  TMemTable *t = TimeTable();
  if (!t->Active() || t->CurrentRowId() < 0)
    return false;
  // The absentee code and approval stay locked while the record's status is In.
  if ((field == QLatin1String("AbsenteeCode") || field == QLatin1String("TimeRecApproved")) &&
      TimeField("Status")->AsString() == TimeRecStatus::In)
    return false;
  // The break minutes can be edited only under the override.
  if (field == QLatin1String("CalcBreakMins") && !TimeField("BreakOverride")->AsBoolean())
    return false;
  return true;
}

void TTimeClockGridFrame::gridTimeClockEditUpdateColumnControl()
{
  // The cells' editability is read from the current record by the model; the view draws it again.
  gridTimeClockEdit->viewport()->update();
}

void TTimeClockGridFrame::bsTimeClockSubDataSourceDataChange(TField *Field)
{
  // The rules below assign fields themselves; those assignments are theirs, not the user's.
  // The day's redistribution sets the fields of its records itself.
  if (!Field || FInFieldChange || !isVisible() || dmTimeClockClient->DayRecalcInProgress())
    return;
  // The rules below write fields themselves, and those writes come back to this handler. The flag
  // makes those nested calls return at once.
  FInFieldChange = true;
  try {
    const QString &name = Field->FieldName();
    TdmTimeClockClient *dm = dmTimeClockClient;
    if (name == QLatin1String("BreakOverride")) {
      // For example, with the override on and BreakMinsOR at 45, the break becomes 45; with it off
      // and BreakMins at 30, the break becomes 30.
      TimeField("CalcBreakMins")
          ->SetAsInteger(TimeField(Field->AsBoolean() ? "BreakMinsOR" : "BreakMins")->AsInteger());
      dm->CalcTimeRecValues(true);
      // The Minutes cell can be edited only under the override, so the cells are redrawn.
      gridTimeClockEditUpdateColumnControl();
    } else if (name == QLatin1String("CalcBreakMins")) {
      // A typed break recomputes the hours at once.
      dm->CalcTimeRecValues(true);
    } else if (name.compare(QLatin1String("STATUS"), Qt::CaseInsensitive) == 0) {
      // The status decides whether the absentee code and approval can be edited.
      gridTimeClockEditUpdateColumnControl();
    }
  } catch (...) {
    // The flag is reset before the rethrow, so later field changes are not ignored.
    FInFieldChange = false;
    throw;
  }
  FInFieldChange = false;
}

bool TTimeClockGridFrame::PostEdit()
{
  // Committed first, so a value typed into a cell reaches the table and puts the row into edit.
  gridTimeClockEdit->CommitOpenEditor();
  TMemTable *t = TimeTable();
  // With nothing being edited there is nothing to post, and callers go ahead.
  if (!t->Active() || !t->Editing())
    return true;
  // Only the times are checked here: an end before the start, or on the next day.
  TdmTimeClockClient::TEntry entry;
  entry.Date = TimeField("TIME_CLOCK_DATE")->AsDateTime().DateOf();
  entry.StartMs = TimeField("StartTime")->AsDateTime().TimeOfDayMs();
  entry.EndMs = TimeField("EndTime")->AsDateTime().TimeOfDayMs();
  entry.NextDay = TimeField("NEXT_DAY")->AsBoolean();
  // Marked as chosen, so the absentee-code check cannot refuse the post here.
  entry.AbsenteeCodeChosen = true;
  const TdmTimeClockClient::TEntryCheck check = dmTimeClockClient->CheckEntry(entry);
  if (check != TdmTimeClockClient::TEntryCheck::Passed) {
    ShowShellMessage(TTimeClockEditFrame::CheckMessage(check));
    return false;
  }
  const TdmTimeClockClient::TPostOutcome outcome = dmTimeClockClient->PostRecord();
  // The row was stored, so the caller may go on to move, filter or reload.
  if (outcome.Recorded())
    return true;
  if (!outcome.Message().isEmpty())
    ShowRecordFailure(UpdateFailure + outcome.Message(), outcome.SendFailed());
  return false;
}

std::pair<QColor, QColor> TTimeClockGridFrame::StatusColours(const QString &statusDesc)
{
  // Darker than pure red so that the text keeps a 4.5:1 contrast on white (and white on it).
  static const QColor Red = QColor::fromRgba(0xFFC00000);
  // Only these four exact texts are coloured; any other status gets two invalid colours, which
  // leave the view's defaults.
  if (statusDesc == QLatin1String("Updated"))
    return {Red, QColor::fromRgba(0xFFFFFFFF)};
  if (statusDesc == QLatin1String("IN"))
    return {QColor(), Red};
  if (statusDesc == QLatin1String("OUT"))
    return {QColor(), QColor::fromRgba(0xFF008000)};
  if (statusDesc == QLatin1String("Clocked Out"))
    return {QColor(), QColor::fromRgba(0xFF0000FF)};
  return {QColor(), QColor()};
}

// ---- The navigator's actions

void TTimeClockGridFrame::BindNavigator1BeforeAction(TNavigateButton Button, bool &cancel)
{
  TMemTable *t = TimeTable();
  switch (Button) {
  case TNavigateButton::Post: {
    // The navigator's own post is always cancelled, because this one posts through PostEdit and
    // then reloads.
    cancel = true;
    gridTimeClockEdit->CommitOpenEditor();
    if (!t->Editing())
      return;
    // The record's id is kept so it can be found again after the reload.
    const qint64 id = TimeField("TIME_CLOCK_ID")->AsInteger();
    // Refused or not taken by the server: the change stays on screen, not reloaded over.
    if (!PostEdit())
      return;
    TimeClockGridRefreshActionExecute();
    // After the reload the grid returns to the posted record.
    t->Locate(QStringLiteral("TIME_CLOCK_ID"), id);
    return;
  }
  case TNavigateButton::Delete: {
    // The navigator never deletes by itself; at most, a confirmation is asked for here.
    cancel = true;
    if (!t->Active() || t->CurrentRowId() < 0)
      return;
    QVariantMap target;
    // The record's id and status go with the dialog under msgDeleteTimeClockRec, so the answer can
    // find the record; nothing is deleted here.
    target.insert(QStringLiteral("TIME_CLOCK_ID"), TimeField("TIME_CLOCK_ID")->AsInteger());
    target.insert(QStringLiteral("Status"), TimeField("Status")->AsString());
    // With no shell there is no dialog, and nothing is deleted.
    if (Shell())
      Shell()->ShowMessageDlg(QStringLiteral("Delete Time Record For Employee: ") +
                                  TimeField("EmpName")->AsString() + QStringLiteral("?"),
                              dtYesNo, msgDeleteTimeClockRec, target);
    return;
  }
  case TNavigateButton::Insert:
    // The add hook adds the record itself; a second insert would leave an empty one behind.
    if (FOnAddClick) {
      // The add hook is called here and the navigator's insert is cancelled.
      TimeClockGridAddActionExecute();
      cancel = true;
    }
    // Without an add hook, the navigator inserts a row itself.
    return;
  default:
    return;
  }
}

void TTimeClockGridFrame::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  if (QWidget *panel = FSelectionScroller->widget()) {
    // A panel without height-for-width returns a value of 0 or less here, and its size hint is
    // used instead.
    const int wanted = panel->heightForWidth(FSelectionScroller->width());
    // For example, a frame 800 px high with a panel wanting 500 px caps the scroller at 400 px.
    FSelectionScroller->setFixedHeight(
        std::min(wanted > 0 ? wanted : panel->sizeHint().height(), height() / 2));
  }
}
