/*
 * Builds the time-clock screen: a list of the shown day's time records, read from the shared time
 * table, with bars for the date, a cost-center or shift filter, status radios, approval and
 * recalculation. Keystrokes reach the list view, which buffers characters and on Enter hands the
 * text to ProcessScan. ProcessScan looks up the badge, brings the list back to today, finds or
 * inserts the record to clock and posts it through dmTimeClockClient, and CloseScan then restores
 * the saved filter and reloads. Administrators use the record editor, approval mode and
 * recalculation; their yes/no questions come back through the shell to the Set...TimeClockRec
 * methods with a target map, which LocateTarget checks against the table. A post's failure text
 * waits in FPostFailure until the next reload, so a failing reload can show both texts together,
 * and FPostFailureShown then stops ShowRecordError from repeating it.
 */
#include "Frames.TimeClock.h"

#include "Frames.TimeClockEdit.h"
#include "Frames.TimeClockGrid.h"
#include "TimeClockClientdm.h"
#include "TimeClockModule.h"
#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/Logging.h"
#include "framework/data/DataSetModel.h"
#include "framework/data/MemTable.h"
#include "framework/device/InterfaceStyle.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/HttpTransport.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "session/SecurityClientdm.h"
#include "session/Session.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QRadioButton>
#include <QScroller>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Joins the lines of the failure and question texts built below: the post's failure, the reload's
// failure and the back-in question.
const QString CrLf = QStringLiteral("\r\n");
// Heading put before every record failure that ShowRecordError shows, and before a post failure
// that RefreshData shows together with a failed reload.
const QString ScanFailure = QStringLiteral("An Error Occurred Processing Time Record!");
// Shown when a scan finds the list on another date and ProcessScan moves it back to today before
// clocking.
const QString ScanShowsToday = QStringLiteral("Back to today: a scan clocks on today's date.");
// Shown when a yes/no answer arrives but its record can no longer be found with the same status,
// or the back-in question's employee and date no longer match the list.
const QString TargetGone = QStringLiteral(
    "The time record this question was about has changed or is no longer listed. Nothing was changed.");

// The time table shared with dmTimeClockClient; the list model, the filters and every record
// operation here work on its current record, so moving that record changes what TimeField reads.
TMemTable *TimeTable()
{
  return dmTimeClockClient->FDMTTimeClock;
}
// Reads a field of the table's current record by name, so the caller must have moved the table to
// the wanted record first (Locate, SetItemIndex or LocateTarget).
TField *TimeField(const char *name)
{
  return TimeTable()->FieldByName(QLatin1String(name));
}

// A horizontal bar with small margins; a height of 0, the default, leaves the height to the
// layout, and a positive value fixes it, as ToolBar1's 48 does.
QWidget *NewBar(QWidget *parent, const QString &name, int height = 0)
{
  auto *bar = new QWidget(parent);
  bar->setObjectName(name);
  if (height > 0)
    bar->setFixedHeight(height);
  auto *layout = new QHBoxLayout(bar);
  layout->setContentsMargins(4, 2, 4, 2);
  return bar;
}

// Creates a named button parented to the bar; the caller still adds it to the bar's layout with
// AddToBar or to a layout of its own.
QPushButton *NewButton(QWidget *parent, const QString &name, const QString &text)
{
  auto *button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Only the list takes the keyboard focus: the scanner's keystrokes must reach it.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// QWidget::font returns a copy, so the size is set on that copy and assigned back.
void SetFontSize(QWidget *widget, int size)
{
  QFont font = widget->font();
  font.setPointSize(size);
  widget->setFont(font);
}

// Expects the bar to have a layout already, as NewBar gives it; the widgets go in the order
// listed, left to right.
void AddToBar(QWidget *bar, std::initializer_list<QWidget *> widgets)
{
  for (QWidget *widget : widgets)
    bar->layout()->addWidget(widget);
}

// Both roles are set so the colour holds for buttons (ButtonText) and labels (WindowText) alike.
void SetTextColour(QWidget *widget, const QColor &colour)
{
  QPalette palette = widget->palette();
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

// Keeps the trailing widgets of a bar on its first row while everything fits the bar's width, and
// moves them to a second row when not, so that nothing is clipped at phone widths.
class TWrappingRow : public QObject {
public:
  // The trailing widgets start on the first row; the filter on the bar re-checks the fit on each
  // resize and layout request. The row object is a child of the bar and is deleted with it.
  TWrappingRow(QWidget *bar, QHBoxLayout *first, QHBoxLayout *second, QList<QWidget *> trailing)
      : QObject(bar), FBar(bar), FFirst(first), FSecond(second), FTrailing(std::move(trailing))
  {
    for (QWidget *w : FTrailing)
      FFirst->addWidget(w);
    bar->installEventFilter(this);
  }

protected:
  // The event is never consumed: the bar still handles its own resize and layout.
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == FBar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
      Arrange();
    return QObject::eventFilter(watched, event);
  }

private:
  // Adds the bar's side margins, the size hints of its visible direct children and the spacing
  // between them. For example, margins 4 + 4, three widgets of 100, 120 and 90 and spacing 6 give
  // 8 + 310 + 12 = 330, so a bar 320 wide wraps. The moved widgets stay children of the bar, so
  // the sum is the same on either row and the arrangement does not flip back and forth.
  void Arrange()
  {
    int needed = FBar->layout()->contentsMargins().left() + FBar->layout()->contentsMargins().right();
    int count = 0;
    for (QWidget *w : FBar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      if (!w->isHidden()) {
        needed += w->sizeHint().width();
        ++count;
      }
    }
    // A negative spacing, which leaves the gap to the style, counts as 0, and so does a single
    // widget with no gap.
    needed += std::max(0, count - 1) * std::max(0, FFirst->spacing());
    const bool wrap = needed > FBar->width();
    // Widgets move only when the fit changes, so the repeated layout requests caused by moving
    // them end here.
    if (wrap == FWrapped)
      return;
    FWrapped = wrap;
    // Wrapping moves the trailing widgets from the first row to the second; unwrapping moves them
    // back, in their original order.
    QHBoxLayout *from = wrap ? FFirst : FSecond;
    QHBoxLayout *to = wrap ? FSecond : FFirst;
    for (QWidget *w : FTrailing) {
      from->removeWidget(w);
      to->addWidget(w);
    }
  }

  QWidget *FBar;
  QHBoxLayout *FFirst;
  QHBoxLayout *FSecond;
  QList<QWidget *> FTrailing;
  // Matches the constructor, which places the trailing widgets on the first row.
  bool FWrapped = false;
};

} // namespace

// ---- The list view

TTimeClockListView::TTimeClockListView(QWidget *parent) : QListView(parent)
{
  setObjectName(QStringLiteral("ListView1"));
  // Records are changed in the record editor, never in place in the list.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(true);
  setUniformItemSizes(true);
  // The list must be able to hold the keyboard focus, because the scanner's keystrokes are read
  // from it.
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  // Dragged with a finger, as the editor and the grid are.
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Touch dragging scrolls the viewport by pixel instead of selecting rows.
  QScroller::grabGesture(viewport(), QScroller::TouchGesture);
  // The selection is dark enough for white text, focused or not.
  QPalette colours = palette();
  // The inactive group takes the same adjusted active highlight, so a selected row looks the same
  // when the window loses focus.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Highlight,
                     Theme::FillForWhiteText(colours.color(QPalette::Active, QPalette::Highlight)));
    colours.setColor(group, QPalette::HighlightedText, Qt::white);
  }
  setPalette(colours);
}

// Emptied so that typed badge characters never move the selection to a row whose name starts with
// them.
void TTimeClockListView::keyboardSearch(const QString &) {}

void TTimeClockListView::keyPressEvent(QKeyEvent *event)
{
  // Characters and Enter belong to the scan buffer (taken on key up); the arrows still move.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || !event->text().isEmpty()) {
    event->accept();
    return;
  }
  // Keys without text, such as the arrows, Page Up or Home, keep QListView's navigation.
  QListView::keyPressEvent(event);
}

void TTimeClockListView::keyReleaseEvent(QKeyEvent *event)
{
  // Auto-repeat releases are dropped, so a held key adds its character to the scan buffer once, on
  // its final release.
  if (event->isAutoRepeat()) {
    event->accept();
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (OnKeyUp && (enter || !event->text().isEmpty())) {
    event->accept();
    // Enter goes out as key 13 with empty text, which ListView1KeyUp takes as the end of a scan;
    // any other key goes out with its text to be buffered.
    OnKeyUp(enter ? 13 : event->key(), enter ? QString() : event->text());
    return;
  }
  // Reached when no handler is set or the key has no text, as with the arrows.
  QListView::keyReleaseEvent(event);
}

void TTimeClockListView::mouseReleaseEvent(QMouseEvent *event)
{
  // The base class runs first, so the clicked row is already current when the click handler reads
  // the table.
  QListView::mouseReleaseEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid() || !OnItemClickEx)
    return;
  const QPoint at = event->position().toPoint();
  const QRect row = visualRect(index);
  // The same rectangles the delegate paints with; a tap on the check area counts only in edit
  // mode, where the glyph is drawn.
  const bool onButton = TTimeClockItemDelegate::ButtonRect(row).contains(at);
  const bool onCheck = FEditMode && TTimeClockItemDelegate::CheckRect(row).contains(at);
  // The handler gets the row number and which part was hit; a tap on empty space below the rows
  // reports nothing.
  OnItemClickEx(index.row(), onButton, onCheck);
}

// A repeated value does nothing; otherwise the handler is told and the whole viewport is
// repainted, because every row's text offset and check glyph depend on the mode.
void TTimeClockListView::SetEditMode(bool value)
{
  if (FEditMode == value)
    return;
  FEditMode = value;
  if (OnEditModeChange)
    OnEditModeChange();
  viewport()->update();
}

void TTimeClockListView::mouseDoubleClickEvent(QMouseEvent *event)
{
  QListView::mouseDoubleClickEvent(event);
  // Only a double tap on a row counts; one on empty space below the rows is ignored.
  if (OnDblClick && indexAt(event->position().toPoint()).isValid())
    OnDblClick();
}

// ---- Row drawing

QRect TTimeClockItemDelegate::ButtonRect(const QRect &rowRect)
{
  // ButtonWidth wide, 4 px in from the row's right edge and top, and 8 px shorter than the row; a
  // row at top 100 and 60 high gives a button from y 104, 52 high.
  return QRect(rowRect.right() - ButtonWidth - 4, rowRect.top() + 4, ButtonWidth, rowRect.height() - 8);
}

QRect TTimeClockItemDelegate::CheckRect(const QRect &rowRect)
{
  // The leftmost CheckWidth pixels of the row at full height; the delegate shifts the texts right
  // by this width plus 4 in edit mode.
  return QRect(rowRect.left(), rowRect.top(), CheckWidth, rowRect.height());
}

// Every row is RowHeight high, which the list's uniform item sizes rely on.
QSize TTimeClockItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
  // No width of its own: a row takes the width of the list, so the list never scrolls sideways.
  return QSize(0, RowHeight);
}

// The status colour outlines the button, a faint tint of it laid over white fills the plate, and
// the text colour is picked to read against both.
TTimeClockItemDelegate::TButtonColours TTimeClockItemDelegate::ButtonColours(const QString &buttonText)
{
  TButtonColours colours;
  colours.Status = TTimeClockFrame::StatusColour(buttonText);
  QColor tint = colours.Status;
  // An alpha of 40 out of 255 lays about a sixth of the status colour over the white.
  tint.setAlpha(40);
  colours.Plate = Theme::Over(tint, Qt::white);
  colours.Text = Theme::ReadableOn(colours.Status, colours.Plate);
  return colours;
}

namespace {

// A status button's plate, drawn once for each size and colour: every refresh paints a screenful of
// them, and an antialiased rounded outline costs more than the rest of a row.
QPixmap ButtonPlate(const QSize &size, const TTimeClockItemDelegate::TButtonColours &colours, qreal ratio)
{
  // The key holds the size, the screen scale and both colours, so each combination gets its own
  // cached plate; the text colour is left out because the plate draws no text.
  const QString key = QStringLiteral("status-plate:%1x%2@%3:%4:%5")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(ratio)
                          .arg(colours.Status.rgba())
                          .arg(colours.Plate.rgba());
  QPixmap plate;
  if (QPixmapCache::find(key, &plate))
    return plate;
  // The pixmap is made in device pixels and tagged with the ratio, so it paints at the button's
  // logical size and stays sharp on dense screens.
  plate = QPixmap(size * ratio);
  plate.setDevicePixelRatio(ratio);
  plate.fill(Qt::transparent);
  QPainter painter(&plate);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colours.Status, 1.5));
  painter.setBrush(colours.Plate);
  // Inset by half the 1.5 px pen, so the whole stroke lies inside the pixmap.
  painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
  painter.end();
  // The cache may evict plates at any time; a miss only draws the plate again.
  QPixmapCache::insert(key, plate);
  return plate;
}

} // namespace

void TTimeClockItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
  // Text and icon are cleared so the style draws only the row's background, selection and
  // alternating colour; the delegate draws both texts itself.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  background.text.clear();
  background.icon = QIcon();
  // Without a widget there is no style to ask, and the background is skipped.
  if (const QWidget *widget = option.widget)
    widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

  const QRect button = ButtonRect(option.rect);
  // In edit mode the check glyph stands before the texts; only rows that can be approved show it.
  const auto *list = qobject_cast<const TTimeClockListView *>(option.widget);
  const bool editMode = list && list->EditMode();
  // The texts start after the check column plus 4 px in edit mode, or 8 px in otherwise, and stop
  // ButtonWidth + 12 px before the right edge, which leaves an 8 px gap before the button placed 4
  // px from that edge.
  const QRect text = option.rect.adjusted(editMode ? CheckWidth + 4 : 8, 4, -(ButtonWidth + 12), -4);
  const QString mainText = index.data(TTimeClockFrame::TextRole).toString();
  const QString detail = index.data(TTimeClockFrame::DetailRole).toString();
  const QString buttonText = index.data(TTimeClockFrame::ButtonTextRole).toString();
  const TButtonColours colours = ButtonColours(buttonText);
  const bool selected = option.state & QStyle::State_Selected;
  // An unfocused window draws with the inactive colours, which the list's constructor set to match
  // the active highlight.
  const QPalette::ColorGroup group =
      option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  QFont font = option.font;
  font.setPixelSize(Theme::TextPixels);
  font.setBold(true);
  painter->setFont(font);
  // The name takes the upper half of the text area and the detail the lower; a text area 52 high
  // gives 26 px each.
  const QRect nameRect = text.adjusted(0, 0, 0, -text.height() / 2);
  // Elided to the rectangle's width, so a long name ends in an ellipsis instead of running under
  // the button.
  painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(mainText, Qt::ElideRight, nameRect.width()));
  font.setBold(false);
  font.setPixelSize(Theme::MinTextPixels);
  painter->setFont(font);
  const QRect detailRect = text.adjusted(0, text.height() / 2, 0, 0);
  painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(detail, Qt::ElideRight, detailRect.width()));
  // The button is a plate of its own, so its text reads the same on a selected row.
  painter->drawPixmap(button.topLeft(),
                      ButtonPlate(button.size(), colours, painter->device()->devicePixelRatioF()));
  font.setPixelSize(Theme::MinTextPixels);
  font.setBold(true);
  painter->setFont(font);
  painter->setPen(colours.Text);
  // Word wrap lets a two-word status take two lines on the narrow button; 2 px are left clear on
  // each side.
  painter->drawText(button.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, buttonText);
  // Restored before the check glyph, so the style draws it with its own pen and font.
  painter->restore();
  // Only "Clocked Out" rows in edit mode get the glyph, the same test as ItemCheckVisible, which
  // the tap handler uses to decide whether a tap toggles it.
  if (editMode && buttonText == QLatin1String("Clocked Out")) {
    QStyleOptionButton check;
    const QRect area = CheckRect(option.rect);
    const int size = 22;
    // A 22 px square centred in the check column.
    check.rect = QRect(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    check.state = QStyle::State_Enabled |
                  (index.data(TTimeClockFrame::CheckRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    check.palette = option.palette;
    // option.widget is not null here, since edit mode was only found through a cast of that
    // widget.
    option.widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);
  }
}

// ---- The frame

namespace {

// The list's rows read from the time table: name, detail, status text, hidden image and Tag.
class TTimeClockRows : public TDataSetModel {
public:
  using TDataSetModel::TDataSetModel;

  // Reads fields by row position with ViewValue, without moving the table's current record. The
  // image-index and tag roles both give TIME_CLOCK_ID, the display role gives the name as the text
  // role does, and roles not listed go to the base model.
  QVariant data(const QModelIndex &index, int role) const override
  {
    if (!index.isValid())
      return {};
    const char *field = nullptr;
    switch (role) {
    case TTimeClockFrame::TextRole:
      field = "EmpName";
      break;
    case TTimeClockFrame::DetailRole:
      field = "Details";
      break;
    case TTimeClockFrame::ButtonTextRole:
      field = "StatusDesc";
      break;
    case TTimeClockFrame::ImageIndexRole:
    case TTimeClockFrame::TagRole:
      // Converted to int, the type that ItemTag and the Locate calls around it compare.
      return int(ValueAsLargeInt(
          Table()->ViewValue(index.row(), Table()->FieldByName(QStringLiteral("TIME_CLOCK_ID")))));
    case Qt::DisplayRole:
      field = "EmpName";
      break;
    case TTimeClockFrame::CheckRole:
      return ValueAsBoolean(
          Table()->ViewValue(index.row(), Table()->FieldByName(QStringLiteral("TimeRecApproved"))));
    default:
      return TDataSetModel::data(index, role);
    }
    // Name, detail and status text are read as strings from the field picked above.
    return ValueAsString(Table()->ViewValue(index.row(), Table()->FieldByName(QLatin1String(field))));
  }
};

} // namespace

// BuildControls must run first: BindList attaches the model and the handlers to the list it
// creates.
TTimeClockFrame::TTimeClockFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("TimeClockFrame"));
  BuildControls();
  BindList();
}

TTimeClockFrame::~TTimeClockFrame() = default;

// Layout2 holds Layout1, the whole list screen, and later the record editor; hiding Layout1 leaves
// the editor in its place.
void TTimeClockFrame::BuildControls()
{
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  FrameStand1 = new TFrameStand(this);
  Layout2 = new QWidget(this);
  Layout2->setObjectName(QStringLiteral("Layout2"));
  outer->addWidget(Layout2);
  auto *layout2 = new QVBoxLayout(Layout2);
  layout2->setContentsMargins(0, 0, 0, 0);
  Layout1 = new QWidget(Layout2);
  Layout1->setObjectName(QStringLiteral("Layout1"));
  layout2->addWidget(Layout1);
  auto *column = new QVBoxLayout(Layout1);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // ActionListTimeClock
  auto action = [this](const char *name) {
    auto *a = new QAction(QLatin1String(name), this);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  TimeClockEditAction = action("TimeClockEditAction");
  TimeClockRefreshAction = action("TimeClockRefreshAction");
  TimeClockApproveAction = action("TimeClockApproveAction");
  TimeClockGridAction = action("TimeClockGridAction");
  TimeClockAddAction = action("TimeClockAddAction");
  connect(TimeClockEditAction, &QAction::triggered, this,
          [this] { Guarded([this] { TimeClockEditActionExecute(); }); });
  connect(TimeClockRefreshAction, &QAction::triggered, this,
          [this] { Guarded([this] { TimeClockRefreshActionExecute(); }); });
  connect(TimeClockApproveAction, &QAction::triggered, this,
          [this] { Guarded([this] { TimeClockApproveActionExecute(); }); });
  connect(TimeClockGridAction, &QAction::triggered, this,
          [this] { Guarded([this] { TimeClockGridActionExecute(); }); });
  connect(TimeClockAddAction, &QAction::triggered, this,
          [this] { Guarded([this] { TimeClockAddActionExecute(); }); });

  // The top bar holds the add button, the clock that Timer2 updates each second, and the Edit
  // button.
  ToolBar1 = NewBar(Layout1, QStringLiteral("ToolBar1"), 48);
  btnTimeClockAdd = NewButton(ToolBar1, QStringLiteral("btnTimeClockAdd"), QStringLiteral("+"));
  connect(btnTimeClockAdd, &QPushButton::clicked, TimeClockAddAction, &QAction::trigger);
  lbTime = new QLabel(ToolBar1);
  lbTime->setObjectName(QStringLiteral("lbTime"));
  lbTime->setAlignment(Qt::AlignCenter);
  SetFontSize(lbTime, 24);
  btnEditTimeClock = NewButton(ToolBar1, QStringLiteral("btnEditTimeClock"), QStringLiteral("Edit"));
  // Edit goes through the grid action, which opens the editor only when CurrentRecordEditable
  // allows it.
  connect(btnEditTimeClock, &QPushButton::clicked, TimeClockGridAction, &QAction::trigger);
  AddToBar(ToolBar1, {btnTimeClockAdd, lbTime, btnEditTimeClock});

  ToolBar5 = NewBar(Layout1, QStringLiteral("ToolBar5"));
  lbTimeClockDate = new QLabel(QStringLiteral("Date:"), ToolBar5);
  lbTimeClockDate->setObjectName(QStringLiteral("lbTimeClockDate"));
  deTimeClockDate = new QDateEdit(ToolBar5);
  deTimeClockDate->setObjectName(QStringLiteral("deTimeClockDate"));
  deTimeClockDate->setCalendarPopup(true);
  // Never in the focus chain: when a focused control goes away, the scanner's next keystrokes must not
  // land in the date; only a tap on it gives it the keyboard.
  deTimeClockDate->setFocusPolicy(Qt::ClickFocus);
  deTimeClockDate->setAlignment(Qt::AlignCenter);
  SetFontSize(deTimeClockDate, 20);
  // Code sets the date with signals blocked, so only the user's choice reaches
  // deTimeClockDateChange and reloads.
  connect(deTimeClockDate, &QDateEdit::dateChanged, this,
          [this] { Guarded([this] { deTimeClockDateChange(); }); });
  // The refresh symbol, as in the grid: the date keeps the room its text needs.
  btnRefresh = NewButton(ToolBar5, QStringLiteral("btnRefresh"), QStringLiteral("⟳"));
  btnRefresh->setAccessibleName(QStringLiteral("Refresh"));
  btnRefresh->setFixedWidth(Theme::TouchSize);
  connect(btnRefresh, &QPushButton::clicked, TimeClockRefreshAction, &QAction::trigger);
  AddToBar(ToolBar5, {lbTimeClockDate, deTimeClockDate, btnRefresh});

  // The filter bar has two rows: the label and the combos above, and the buttons, which
  // TWrappingRow moves down only when the first row is too narrow for them.
  ToolBarFilter = new QWidget(Layout1);
  ToolBarFilter->setObjectName(QStringLiteral("ToolBarFilter"));
  auto *filterRows = new QVBoxLayout(ToolBarFilter);
  filterRows->setContentsMargins(4, 2, 4, 2);
  filterRows->setSpacing(2);
  auto *filterRow = new QHBoxLayout;
  auto *filterButtons = new QHBoxLayout;
  filterRows->addLayout(filterRow);
  filterRows->addLayout(filterButtons);
  lbFilter = new QLabel(QStringLiteral("Cost Center:"), ToolBarFilter);
  lbFilter->setObjectName(QStringLiteral("lbFilter"));
  // Both holders start hidden; SetFilterParam shows the one that applies. Both combos call the
  // same handler, and SetFilter reads whichever combo the filter parameter picks.
  auto combo = [this](QWidget *&holder, QComboBox *&box, const char *layoutName, const char *name) {
    holder = new QWidget(ToolBarFilter);
    holder->setObjectName(QLatin1String(layoutName));
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    box = new QComboBox(holder);
    box->setObjectName(QLatin1String(name));
    box->setFocusPolicy(Qt::NoFocus);
    box->setMaxVisibleItems(15);
    layout->addWidget(box);
    holder->hide();
    // currentIndexChanged also fires on clear and addItem, which is why FillCombo and
    // ResetPunchList block the combos' signals.
    connect(box, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { cbCostCenterChange(); }); });
  };
  combo(loCostCenter, cbCostCenter, "loCostCenter", "cbCostCenter");
  combo(loShift, cbShift, "loShift", "cbShift");
  btnClearFilter = NewButton(ToolBarFilter, QStringLiteral("btnClearFilter"), QStringLiteral("Clear Filter"));
  connect(btnClearFilter, &QPushButton::clicked, this,
          [this] { Guarded([this] { btnClearFilterClick(); }); });
  btnRecalc = NewButton(ToolBarFilter, QStringLiteral("btnRecalc"), QStringLiteral("Recalc Time"));
  connect(btnRecalc, &QPushButton::clicked, this, [this] { Guarded([this] { btnRecalcClick(); }); });
  for (QWidget *w : {static_cast<QWidget *>(lbFilter), loCostCenter, loShift})
    filterRow->addWidget(w);
  // The row object is parented to the bar and lives as long as it does.
  new TWrappingRow(ToolBarFilter, filterRow, filterButtons, {btnClearFilter, btnRecalc});

  FListView1 = new TTimeClockListView(Layout1);
  // The delegate is parented to the list and deleted with it.
  FListView1->setItemDelegate(new TTimeClockItemDelegate(FListView1));

  ToolBarStatus = NewBar(Layout1, QStringLiteral("ToolBarStatus"));
  auto radio = [this](const char *name, const char *caption) {
    auto *r = new QRadioButton(QLatin1String(caption), ToolBarStatus);
    r->setObjectName(QLatin1String(name));
    r->setFocusPolicy(Qt::NoFocus);
    AddToBar(ToolBarStatus, {r});
    // A user's choice filters; a selection made by code does not.
    connect(r, &QRadioButton::clicked, this, [this, r] { Guarded([this, r] { rgAllChange(r); }); });
    return r;
  };
  rgAll = radio("rgAll", "All");
  rgIN = radio("rgIN", "IN");
  rgOUT = radio("rgOUT", "Clocked Out");
  rgAbsent = radio("rgAbsent", "OUT");

  ToolBarApprove = NewBar(Layout1, QStringLiteral("ToolBarApprove"));
  btnApproveAll = NewButton(ToolBarApprove, QStringLiteral("btnApproveAll"), QStringLiteral("ApproveAll"));
  // The Tag tells btnApproveAllClick which way to go: 0 approves all, 1 unapproves all.
  btnApproveAll->setProperty("Tag", 0);
  SetTextColour(btnApproveAll,
                Theme::ReadableOn(QColor(0xFF008000), btnApproveAll->palette().color(QPalette::Button)));
  btnApprove = NewButton(ToolBarApprove, QStringLiteral("btnApprove"), QStringLiteral("Approve"));
  connect(btnApprove, &QPushButton::clicked, TimeClockApproveAction, &QAction::trigger);
  btnUnapproveAll =
      NewButton(ToolBarApprove, QStringLiteral("btnUnapproveAll"), QStringLiteral("UnApprove All"));
  btnUnapproveAll->setProperty("Tag", 1);
  SetTextColour(btnUnapproveAll,
                Theme::ReadableOn(QColor(0xFFFF0000), btnUnapproveAll->palette().color(QPalette::Button)));
  // Both stay hidden until SetApprovalButtons shows them in approval mode for an administrator.
  btnApproveAll->hide();
  btnUnapproveAll->hide();
  for (QPushButton *b : {btnApproveAll, btnUnapproveAll})
    connect(b, &QPushButton::clicked, this, [this, b] { Guarded([this, b] { btnApproveAllClick(b); }); });
  AddToBar(ToolBarApprove, {btnApproveAll, btnApprove, btnUnapproveAll});

  for (QWidget *w :
       {ToolBar1, ToolBar5, ToolBarFilter, static_cast<QWidget *>(FListView1), ToolBarStatus, ToolBarApprove})
    column->addWidget(w);
  // The list takes all the height the bars leave.
  column->setStretchFactor(FListView1, 1);

  TimerTimeClock = new QTimer(this);
  TimerTimeClock->setObjectName(QStringLiteral("TimerTimeClock"));
  // OpenDataSets sets the real interval from the session's refresh rate before starting it.
  TimerTimeClock->setInterval(0);
  connect(TimerTimeClock, &QTimer::timeout, this, [this] { Guarded([this] { TimerTimeClockTimer(); }); });
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  // One tick a second drives the clock label and the check for a new day.
  Timer2->setInterval(1000);
  connect(Timer2, &QTimer::timeout, this, [this] { Guarded([this] { Timer2Timer(); }); });

  // At phone widths the filter bar shares its row: the combos give way before anything leaves it.
  for (QComboBox *box : {cbCostCenter, cbShift}) {
    // The combos may shrink to six characters before anything else in the filter row has to give
    // way.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
  }
  QCalendarWidget *calendar = deTimeClockDate->calendarWidget();
  calendar->setFont(Theme::SansFont(Theme::MinTextPixels));
  calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  Theme::KeepInsideWindow(calendar->window(), this);
  Theme::MakeTouchFriendly(this);
}

// The model reads the shared time table, and the list's callbacks are routed to the frame's
// handlers, most of them inside Guarded.
void TTimeClockFrame::BindList()
{
  FModel = new TTimeClockRows(TimeTable(), this);
  FListView1->setModel(FModel);
  Theme::SayWhenEmpty(FListView1, QStringLiteral("No time records to show."));
  FListView1->OnKeyUp = [this](int key, const QString &keyChar) { ListView1KeyUp(key, keyChar); };
  FListView1->OnItemClickEx = [this](int row, bool onButton, bool onCheck) {
    Guarded([this, row, onButton, onCheck] { ListView1ItemClickEx(row, onButton, onCheck); });
  };
  FListView1->OnEditModeChange = [this] { ListView1EditModeChange(); };
  FListView1->OnDblClick = [this] { Guarded([this] { ListView1DblClick(); }); };

  // Selecting a row makes its record current, and moving the table's current record selects its row.
  connect(FListView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) {
            // Ignored while code moves the selection (FSyncing), and when the row is already
            // current, so the table is not moved back and forth.
            if (FSyncing || !current.isValid() || current.row() == FModel->CurrentRow())
              return;
            Guarded([this, row = current.row()] { FModel->SetCurrentRow(row); });
          });
  // After a reload or a move of the table's current record, the list selects the matching row.
  connect(FModel, &TDataSetModel::currentRowChanged, this, [this] { SyncListToTable(); });
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { SyncListToTable(); });
}

void TTimeClockFrame::SyncListToTable()
{
  // A current row out of range, such as -1 on an empty table, leaves the list's selection as it
  // is.
  const int row = FModel->CurrentRow();
  FSyncing = true;
  if (row >= 0 && row < FModel->rowCount())
    FListView1->setCurrentIndex(FModel->index(row, 0));
  FSyncing = false;
}

// ---- Session hooks

TTimeClockFrame *TTimeClockFrame::OpenPunchList(IShell *shell)
{
  // One frame per shell slot: it is created on the first login and reused by later ones.
  TFrameInfoBase *&slot = shell->FrameSlot(QLatin1String(TimeClockFrameSlot));
  if (!slot)
    slot = shell->FrameStand()->NewFrame<TTimeClockFrame>(shell->FrameParent(TFrameParent::Content));
  // The slot is filled only with this frame type above, so the cast holds.
  auto *frame = static_cast<TTimeClockFrame *>(slot->FrameWidget());
  // Every post of this session stamps the user who logged in.
  dmTimeClockClient->SetUsername(Session().Username());
  dmTimeClockClient->SetUserLoginID(Session().UserLoginID());
  // Set only when OpenDataSets completes; a load that throws is reported by Guarded and leaves it
  // false.
  bool loaded = false;
  Guarded([frame, &loaded] {
    frame->OpenDataSets();
    loaded = true;
  });
  // The screen is set up for the user even when the first load failed; a refresh loads it later.
  frame->SetFilterParam(Session().FilterParam());
  frame->SetApprovalButtons(Session().TimeClockAdmin());
  slot->Show();
  // The first row is selected only after a successful load that listed something.
  if (loaded && frame->ItemCount() > 0) {
    frame->SetItemIndex(0);
    frame->FListView1->scrollTo(frame->FModel->index(0, 0));
  }
  frame->FocusList();
  return frame;
}

// Clears the signed-in user's editor, approval mode and filter choices before the next login.
void TTimeClockFrame::ResetPunchList()
{
  // The next user must not inherit the editor, the approval mode or the filters of this one.
  if (EditorOpen())
    TimeClockEditCancelClick();
  dmTimeClockClient->SetEdittingTimeRec(false);
  Layout1->show();
  SetApprovalMode(false);
  for (QComboBox *combo : {cbCostCenter, cbShift}) {
    const QSignalBlocker blocker(combo);
    // Back to the "no filter" item, or to no item when a combo is empty; blocked signals mean the
    // table's filter is not rebuilt until the next SetFilter.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
  }
}

// ---- Loading

void TTimeClockFrame::OpenDataSets()
{
  // Loads the lookups for the session's department, then sets the combos, the date, the timers and
  // the status filter.
  TdmTimeClockClient *dm = dmTimeClockClient;
  const qint32 department = Session().DepartmentID();
  try {
    dm->LoadEmployees(department);
    dm->LoadCostCenters(department);
    dm->LoadShifts();
    dm->LoadPayGroups();
    dm->LoadAbsenteeCodes();
  } catch (const std::exception &e) {
    // The lookups after the failed one are not loaded; the screen is set up all the same.
    ShowMessage(QStringLiteral("An Error Occured: ") + ExceptionMessage(e));
  }
  // The combos are filled even after a failed lookup; FillCombo leaves just the empty item for a
  // table that is not active.
  FillCombo(cbCostCenter, QStringLiteral("COST_CENTER_ID"));
  FillCombo(cbShift, QStringLiteral("SHIFT_CNTL_ID"));

  const TDateTime today = Date();
  {
    // Blocked so that moving the date to today does not start a reload of its own; SetFilter below
    // reloads once.
    const QSignalBlocker blocker(deTimeClockDate);
    deTimeClockDate->setDate(today.ToQDate());
  }
  const bool admin = Session().TimeClockAdmin();
  const int refreshRate = Session().RefreshRate();
  // The refresh rate is in minutes: 5 gives 300000 ms. A rate of 0, or an administrator's session,
  // keeps the timer stopped.
  TimerTimeClock->setInterval(refreshRate * 60000);
  if (refreshRate != 0 && !admin)
    TimerTimeClock->start();
  else
    TimerTimeClock->stop();
  dm->SetTimeClockDate(today);
  FFromDate = today;
  FToDate = today;
  Timer2->start();
  (admin ? rgAll : rgIN)->setChecked(true);
  // SetFilter also reloads the records and selects the first row.
  SetFilter();
  FocusList();
}

// The table is chosen by the combo: cbCostCenter reads cost centers, any other combo reads shifts.
void TTimeClockFrame::FillCombo(QComboBox *combo, const QString &idField)
{
  TMemTable *table =
      combo == cbCostCenter ? dmTimeClockClient->FDMTCostCenters : dmTimeClockClient->FDMTShifts;
  const QSignalBlocker blocker(combo);
  combo->clear();
  SetFontSize(combo, 16);
  // Item 0 is "no filter"; the rows follow with their identifiers as Tag.
  combo->addItem(QString(), 0);
  if (table->Active()) {
    TField *id = table->FieldByName(idField);
    TField *description = table->FieldByName(QStringLiteral("Description"));
    // Rows are read by position, in the order the table holds them.
    for (int row = 0; row < table->RecordCount(); ++row)
      combo->addItem(ValueAsString(table->ViewValue(row, description)),
                     int(ValueAsLargeInt(table->ViewValue(row, id))));
  }
  combo->setCurrentIndex(0);
}

// Loads the records of the session's department from FromDate to ToDate into the time table; a
// failure is reported here and ends the operation through Abort.
void TTimeClockFrame::RefreshData(TDateTime FromDate, TDateTime ToDate)
{
  // Asks the shell for its connection before the load is sent.
  Shell()->GetConnection();
  try {
    dmTimeClockClient->LoadTimeClock(Session().DepartmentID(), FromDate, ToDate);
  } catch (const EAbort &) {
    throw;
  } catch (const std::exception &e) {
    // A failed post's text comes first: the reload's failure must not hide it.
    const QString finding =
        QStringLiteral("** An Error Occurred Finding Time Records! - ") + ExceptionMessage(e);
    qCWarning(lcTimeClock) << "The time records were not reloaded:" << ExceptionMessage(e);
    // With no post failure pending only the reload's failure is shown; otherwise both are shown
    // together, and the post's text is moved to FPostFailureShown so that ShowRecordError skips it
    // afterwards.
    if (FPostFailure.isEmpty()) {
      ShowMessage(finding);
    } else {
      FPostFailureShown = std::exchange(FPostFailure, QString());
      ShowRecordFailure(ScanFailure + CrLf + FPostFailureShown + CrLf + CrLf + finding,
                        dmTimeClockClient->IsSendFailureText(FPostFailureShown));
    }
    // The operation that asked for the records ends here, without a further message.
    Abort();
  }
  // After a successful reload the pending text is dropped, because the caller shows the post's
  // failure itself.
  FPostFailure.clear();
}

// Reloads the current date range and selects the first row; Edit and the date are open only to an
// administrator outside approval mode.
void TTimeClockFrame::TimeClockRefreshActionExecute()
{
  RefreshData(FFromDate, FToDate);
  if (ItemCount() > 0)
    SetItemIndex(0);
  const bool edit = Session().TimeClockAdmin() && !FEditMode;
  btnEditTimeClock->setVisible(edit);
  deTimeClockDate->setEnabled(edit);
  FocusList();
}

// A load that aborts or throws is reported by Guarded, and the timer keeps running.
void TTimeClockFrame::TimerTimeClockTimer()
{
  if (dmSecurityClient->BackendAuth->LoggedIn() && !Session().TimeClockAdmin())
    TimeClockRefreshActionExecute();
}

// Updates the clock label, then checks whether the day has turned.
void TTimeClockFrame::Timer2Timer()
{
  const TDateTime now = Now();
  lbTime->setText(now.ToQTime().toString(QStringLiteral("HH:mm:ss")));
  // After a logout the hidden list waits for the next login, which loads the day it starts on.
  // Setting up today's screen loads its records once.
  if (now.DateOf() != ShownDate() && !Session().TimeClockAdmin() && dmSecurityClient->BackendAuth->LoggedIn())
    OpenDataSets();
}

// The chosen date becomes the range for the reload.
void TTimeClockFrame::deTimeClockDateChange()
{
  // Dates set by code come with the signals blocked; this is the user's choice.
  const TDateTime date = ShownDate();
  dmTimeClockClient->SetTimeClockDate(date);
  FFromDate = date;
  FToDate = date;
  TimeClockRefreshActionExecute();
}

void TTimeClockFrame::rgAllChange(QRadioButton *)
{
  SetFilter();
}

void TTimeClockFrame::cbCostCenterChange()
{
  SetFilter();
}

// Builds the table filter from the status radio and one combo. With IN checked and the shift combo
// on an item tagged 7, the text is the IN status term, " AND ", then " SHIFT_CNTL_ID = 7"; with
// All checked and the combo on item 0 the filter is empty.
void TTimeClockFrame::SetFilter()
{
  QString text;
  const auto status = [](const QString &code) { return QStringLiteral("STATUS = '%1' ").arg(code); };
  if (rgIN->isChecked())
    text = status(TimeRecStatus::In);
  else if (rgOUT->isChecked())
    text = status(TimeRecStatus::Out);
  else if (rgAbsent->isChecked())
    text = status(TimeRecStatus::NoTimes);
  auto append = [&text](QComboBox *combo, const char *term) {
    if (combo->currentIndex() < 1)
      return;
    if (!text.isEmpty())
      text += QStringLiteral(" AND ");
    text += QLatin1String(term) + QString::number(combo->currentData().toInt());
  };
  // Only one combo counts: the shift combo when the filter parameter is nonzero, otherwise the
  // cost-center combo.
  if (FFilterParam != 0)
    append(cbShift, " SHIFT_CNTL_ID = ");
  else
    append(cbCostCenter, " COST_CENTER_ID = ");
  // The new filter is applied, then the records are reloaded and the first row is selected.
  TimeTable()->SetFilter(text);
  TimeClockRefreshActionExecute();
}

// 0 filters by cost center, any other value by shift. The table's filter is not rebuilt here; the
// next SetFilter uses the combo shown now.
void TTimeClockFrame::SetFilterParam(int Value)
{
  FFilterParam = Value;
  loCostCenter->setVisible(Value == 0);
  loShift->setVisible(Value != 0);
  lbFilter->setText(Value != 0 ? QStringLiteral("Shift:") : QStringLiteral("Cost Center:"));
}

// Going back to item 0 triggers cbCostCenterChange and so SetFilter; a combo already on item 0
// emits nothing, and nothing reloads.
void TTimeClockFrame::btnClearFilterClick()
{
  (FFilterParam != 0 ? cbShift : cbCostCenter)->setCurrentIndex(0);
}

// The approve-all pair shows only when ButtonState is set in approval mode. isVisibleTo follows
// btnApproveAll even while its bar is hidden, and the four admin-only parts follow the session's
// administrator flag.
void TTimeClockFrame::SetApprovalButtons(bool ButtonState)
{
  SetTextColour(btnApprove, IsDarkInterfaceStyle() ? QColor(0xFFFFFFFF) : QColor(0xFF000000));
  btnApproveAll->setVisible(ButtonState && FEditMode);
  btnUnapproveAll->setVisible(btnApproveAll->isVisibleTo(ToolBarApprove));
  const bool admin = Session().TimeClockAdmin();
  for (QWidget *w : {ToolBarStatus, ToolBarApprove, ToolBarFilter, static_cast<QWidget *>(btnTimeClockAdd)})
    w->setVisible(admin);
}

// Hides or shows all four status radios together.
void TTimeClockFrame::SetRadioButtons(bool Visible)
{
  for (QRadioButton *r : {rgAll, rgIN, rgOUT, rgAbsent})
    r->setVisible(Visible);
}

// ---- Rows

int TTimeClockFrame::ItemCount() const
{
  return FModel->rowCount();
}

// -1 when the list has no current row.
int TTimeClockFrame::ItemIndex() const
{
  const QModelIndex current = FListView1->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Out-of-range rows are ignored. The table moves first, then the list, with FSyncing set so the
// list's currentChanged does not move the table again.
void TTimeClockFrame::SetItemIndex(int row)
{
  if (row < 0 || row >= ItemCount())
    return;
  FModel->SetCurrentRow(row);
  FSyncing = true;
  FListView1->setCurrentIndex(FModel->index(row, 0));
  FSyncing = false;
}

// Read through the same roles the delegate paints with, so the texts match what is shown.
QString TTimeClockFrame::ItemText(int row) const
{
  return FModel->index(row, 0).data(TextRole).toString();
}
QString TTimeClockFrame::ItemDetail(int row) const
{
  return FModel->index(row, 0).data(DetailRole).toString();
}
QString TTimeClockFrame::ItemButtonText(int row) const
{
  return FModel->index(row, 0).data(ButtonTextRole).toString();
}
QColor TTimeClockFrame::ItemButtonColour(int row) const
{
  return StatusColour(ItemButtonText(row));
}
int TTimeClockFrame::ItemTag(int row) const
{
  return FModel->index(row, 0).data(TagRole).toInt();
}

// Each known status text has its own colour; any other text, the empty one included, gets the last
// colour.
QColor TTimeClockFrame::StatusColour(const QString &buttonText)
{
  if (buttonText == QLatin1String("Updated"))
    return QColor::fromRgba(0xFF800000);
  if (buttonText == QLatin1String("Clocked Out"))
    return QColor::fromRgba(0xFF000080);
  if (buttonText == QLatin1String("OUT"))
    return QColor::fromRgba(0xFF008000);
  return QColor::fromRgba(0xFFFF0000);
}

// Rows out of range are ignored.
void TTimeClockFrame::ListView1UpdateObjects(int row)
{
  // The delegate colours the button from its text; the row is drawn again with its new values.
  if (row >= 0 && row < ItemCount())
    FListView1->update(FModel->index(row, 0));
}

// The first row whose tag matches is selected; when no row matches, the selection stays as it is.
void TTimeClockFrame::LocateListViewItem(int TimeClockID)
{
  for (int row = 0; row < ItemCount(); ++row) {
    if (ItemTag(row) == TimeClockID) {
      SetItemIndex(row);
      return;
    }
  }
}

// Selects the first row with that name. It returns true only when that row's record is on the
// shown date, and false when no row has the name.
bool TTimeClockFrame::SelectListView(const QString &EmpName)
{
  for (int row = 0; row < ItemCount(); ++row) {
    if (ItemText(row) == EmpName) {
      SetItemIndex(row);
      // SetItemIndex has just moved the table, so TimeField reads the selected record.
      return TimeField("TIME_CLOCK_DATE")->AsDateTime() == ShownDate();
    }
  }
  return false;
}

// While the editor or the grid hides the list, the focus stays where it is.
void TTimeClockFrame::FocusList()
{
  if (FListView1->isVisible() && FListView1->isEnabled())
    FListView1->setFocus();
}

// ---- Messages and guards

void TTimeClockFrame::ShowMessage(const QString &text)
{
  // Every message of this frame goes through the shell.
  ShowShellMessage(text);
}

// An empty result means the operation was recorded, and nothing is shown.
void TTimeClockFrame::ShowRecordError(const QString &result)
{
  FPostFailure.clear();
  // A post refused by the checks has shown its own message, and one shown with a failed reload has too.
  if (result.isEmpty() || result == EAbort().Message() ||
      result == std::exchange(FPostFailureShown, QString()))
    return;
  // IsSendFailureText tells ShowRecordFailure whether the text comes from a failed send rather
  // than a refused record.
  ShowRecordFailure(ScanFailure + CrLf + result, dmTimeClockClient->IsSendFailureText(result));
}

// ---- Clocking

void TTimeClockFrame::ShowDate(TDateTime date)
{
  {
    const QSignalBlocker blocker(deTimeClockDate);
    deTimeClockDate->setDate(date.ToQDate());
  }
  dmTimeClockClient->SetTimeClockDate(date);
  FFromDate = date;
  FToDate = date;
}

namespace {
// A record operation's result as text: empty when recorded; a refusal by the checks, which showed
// its own message, is the abort's text.
QString ResultText(const TdmTimeClockClient::TPostOutcome &outcome)
{
  if (outcome.Recorded())
    return QString();
  // An empty message on an unrecorded result means a refusal that showed its own message, which
  // callers then recognise by the abort's text.
  const QString message = outcome.Message();
  return message.isEmpty() ? EAbort().Message() : message;
}
} // namespace

// The date the list shows, read from the date control.
TDateTime TTimeClockFrame::ShownDate() const
{
  return TDateTime::FromQDate(deTimeClockDate->date());
}

// The clock time is derived from the shown date and the current time by
// TdmTimeClockClient::ClockTime.
TDateTime TTimeClockFrame::ClockTime() const
{
  return TdmTimeClockClient::ClockTime(ShownDate(), Now());
}

// Characters pile up in TempStr until Enter (13). Only a to z are upper-cased, so "e-42" becomes
// "E-42" and other characters keep their case.
void TTimeClockFrame::ListView1KeyUp(int Key, const QString &KeyChar)
{
  if (Key == 13) {
    const QString scan = TempStr;
    TempStr.clear();
    QString upper = scan;
    for (QChar &c : upper)
      if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        c = QChar(c.unicode() - 'a' + 'A');
    // The buffer is cleared before processing, so a scan that throws does not leave its characters
    // in front of the next one.
    Guarded([this, upper] { ProcessScan(upper); });
    return;
  }
  // A key with no text or a NUL character adds nothing to the buffer.
  if (!KeyChar.isEmpty() && KeyChar != QChar(0))
    TempStr += KeyChar;
}

void TTimeClockFrame::ProcessScan(const QString &ScanData)
{
  // Anything that does not start with "E-" after upper-casing is ignored without a message.
  if (!ScanData.startsWith(QLatin1String("E-")))
    return;
  // The badge lookup, the post and the reloads share one time limit: a server that stops answering
  // holds the kiosk for one limit, not one per request.
  const TActionDeadline deadline(dmTimeClockClient->ActionLimitMs());
  const QString rest = ScanData.mid(2);
  bool ok = false;
  // The rest must be a whole base-10 number: "E-0042" gives 42, while "E-12a" throws
  // EConvertError, which Guarded reports.
  const int empID = rest.toInt(&ok, 10);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(rest));
  FEmpID = empID;

  // The capture module's employee lookup: "Capture/Employee" with Database and EMP_ID.
  if (!dmCaptureClient->Lookup(TdmCaptureClient::TLookup::Employee, QString::number(FEmpID))) {
    // Said out loud: the employee at the scanner would otherwise believe the punch counted.
    ShowRecordError(QStringLiteral("No employee has the badge number %1.").arg(FEmpID));
    return;
  }
  // The looked-up employee's name is used to find the employee's rows in the list.
  TMemTable *employee = dmCaptureClient->FDMTEmployee;
  const QString name = employee->FieldByName(QStringLiteral("EmpName"))->AsString();

  // A scan clocks on today: a list left on another date comes back to today first.
  const TDateTime today = Date();
  if (ShownDate() != today) {
    ShowDate(today);
    ShowMessage(ScanShowsToday);
  }
  // The list is reloaded before the search, so the record to clock is found among current data.
  TimeClockRefreshActionExecute();
  TMemTable *table = TimeTable();
  // The filter in force is restored by CloseScan on every path, thrown or not.
  const QString savedFilter = table->Filter();
  const int scannedEmpID = FEmpID;
  // Cleared so that CloseScan reselects only a record this scan clocked.
  FClockedTimeClockID = 0;
  FPostFailureShown.clear();
  QString result;
  try {
    // The list shows the employee's day with the record to clock selected.
    TdmTimeClockClient::TScanAction action =
        dmTimeClockClient->LocateScannedRecord(scannedEmpID, name, ShownDate());
    bool nightShift = false;
    if (action != TdmTimeClockClient::TScanAction::ClockInOut) {
      // Nothing open today: a night shift begun yesterday is clocked out on its own day.
      const TDateTime yesterday = ShownDate().AddDays(-1);
      // The reload covers yesterday and today, so an open record of yesterday can be found.
      RefreshData(yesterday, ShownDate());
      // Only an open record whose clock time passes IsNightShiftEnd against its start is clocked
      // out; any other open record is left to an administrator.
      if (dmTimeClockClient->LocateOpenRecord(scannedEmpID, name, yesterday)) {
        nightShift = TdmTimeClockClient::IsNightShiftEnd(TimeField("StartTime")->AsDateTime(), ClockTime());
        if (!nightShift)
          ShowMessage(QStringLiteral("an open record of ") +
                      QLocale().toString(yesterday.ToQDate(), QLocale::ShortFormat) +
                      QStringLiteral(" needs an administrator"));
      }
      // The two-day reload moved the table, so today's record is looked up again.
      if (!nightShift)
        action = dmTimeClockClient->LocateScannedRecord(scannedEmpID, name, ShownDate());
    }
    if (nightShift)
      result = UpdateTimeClock();
    else
      switch (action) {
      case TdmTimeClockClient::TScanAction::ClockInOut:
        // A second scan within the minute of the clock-in is a double read, not a clock-out.
        if (TimeField("Status")->AsString() == TimeRecStatus::In &&
            TimeField("StartTime")->AsDateTime() == ClockTime()) {
          ShowMessage(QStringLiteral("clocked in at ") +
                      ClockTime().ToQTime().toString(QStringLiteral("HH:mm")) +
                      QStringLiteral("; scan again after a minute to clock out"));
          break;
        }
        result = UpdateTimeClock();
        break;
      case TdmTimeClockClient::TScanAction::NewRecord:
        // A fresh clock-in has no earlier record of the day, hence EmpTimeID 0; the filter is
        // passed so that the insert keeps it.
        result = InsertTimeClock(scannedEmpID, 0, savedFilter);
        break;
      case TdmTimeClockClient::TScanAction::AskBackIn:
        // Only the question is asked here; the insert happens in SetInsertTimeClockRec when the
        // answer is yes.
        AskBackIn(name, scannedEmpID);
        break;
      }
  } catch (...) {
    CloseScan(savedFilter, scannedEmpID);
    throw;
  }
  if (!FPostFailureShown.isEmpty()) {
    // A reload after the post failed and said so with the post's text: asking again would only say
    // it twice.
    CloseScan(savedFilter, scannedEmpID, false);
    return;
  }
  // The post's failure is shown after the reload, with the reload's own when that fails too.
  FPostFailure = result == EAbort().Message() ? QString() : result;
  try {
    CloseScan(savedFilter, scannedEmpID);
  } catch (...) {
    ShowRecordError(result);
    throw;
  }
  ShowRecordError(result);
}

// The record to select after the reload is the one this scan clocked, or else the current record
// when it belongs to the scanned employee.
void TTimeClockFrame::CloseScan(const QString &savedFilter, int scannedEmpID, bool reload)
{
  TMemTable *table = TimeTable();
  // The scanned employee's record is selected again after the reload when it is still listed.
  int timeClockID = FClockedTimeClockID;
  if (timeClockID <= 0 && table->Active() && table->CurrentRowId() >= 0 &&
      TimeField("EMP_ID")->AsInteger() == scannedEmpID)
    timeClockID = TimeField("TIME_CLOCK_ID")->AsInteger();
  // A pending edit is cancelled before the filter changes, so it is not posted by the change.
  if (table->Editing())
    table->Cancel();
  table->SetFilter(savedFilter);
  // Without a reload only the filter is restored, and no row is selected again.
  if (!reload)
    return;
  TimeClockRefreshActionExecute();
  // When the record is no longer listed, LocateListViewItem leaves the selection as it is.
  if (timeClockID > 0)
    LocateListViewItem(timeClockID);
}

// The question carries the employee and the shown date in milliseconds; SetInsertTimeClockRec
// compares that date with the date shown when the answer arrives.
void TTimeClockFrame::AskBackIn(const QString &name, int empID)
{
  QVariantMap target;
  target.insert(QStringLiteral("EMP_ID"), empID);
  target.insert(QStringLiteral("TIME_CLOCK_DATE"), ShownDate().Ms());
  Shell()->ShowMessageDlg(QStringLiteral("Employee: ") + name + QStringLiteral(" Has Been Clocked Out.") +
                              CrLf + QStringLiteral(" - Clock Employee Back In?"),
                          dtYesNo, msgInsertTimeClockRec, target);
}

// The record's ID and its status at the time of the question; LocateTarget refuses a record whose
// status has changed since, so a late answer does not clock it twice.
QVariant TTimeClockFrame::RecordTarget() const
{
  QVariantMap target;
  target.insert(QStringLiteral("TIME_CLOCK_ID"), TimeField("TIME_CLOCK_ID")->AsInteger());
  target.insert(QStringLiteral("Status"), TimeField("Status")->AsString());
  return target;
}

// True when the record is found with the status it had when the question was asked; the table is
// then on that record and the list selects its row.
bool TTimeClockFrame::LocateTarget(const QVariant &target)
{
  const QVariantMap map = target.toMap();
  if (!map.contains(QStringLiteral("TIME_CLOCK_ID")))
    return false;
  const int id = map.value(QStringLiteral("TIME_CLOCK_ID")).toInt();
  TMemTable *table = TimeTable();
  if (!table->Active())
    return false;
  // The record open in the editor is the target itself: moving off it would post its pending changes.
  const bool editing = table->State() == dsEdit && TimeField("TIME_CLOCK_ID")->AsInteger() == id;
  // A target missing from the table, for example after a reload or a filter change, fails here.
  if (!editing && !table->Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(id)))
    return false;
  if (TimeField("Status")->AsString() != map.value(QStringLiteral("Status")).toString())
    return false;
  // When the editor holds the record the table did not move, and the list is left as it is.
  if (!editing)
    LocateListViewItem(id);
  return true;
}

// Returns an empty string when recorded, otherwise the failure text; exceptions come back as their
// message and are never thrown from here.
QString TTimeClockFrame::UpdateTimeClock()
{
  try {
    TMemTable *table = TimeTable();
    if (!table->Active())
      table->Open();
    // The ID is kept before the post, so CloseScan can select the record again after the reload.
    FClockedTimeClockID = TimeField("TIME_CLOCK_ID")->AsInteger();
    // The post uses the clock time of the shown date and the session's login ID.
    const QString failure = ResultText(dmTimeClockClient->ClockRecord(ClockTime(), Session().UserLoginID()));
    // Only the current row is repainted, to show its new status.
    if (ItemIndex() >= 0)
      ListView1UpdateObjects(ItemIndex());
    return failure;
  } catch (const std::exception &e) {
    return ExceptionMessage(e);
  }
}

// The clock time is taken once, before the post, so the new record can be found afterwards by
// employee and that same start. The post's failure is kept in FPostFailure, so a failed reload
// shows it along with its own.
QString TTimeClockFrame::InsertTimeClock(int EmpID, int EmpTimeID, const QString &sFilter)
{
  const TDateTime t = ClockTime();
  try {
    TMemTable *table = TimeTable();
    const QString sendError = ResultText(
        dmTimeClockClient->InsertClockIn({EmpID, EmpTimeID, ShownDate(), t, Session().DefLatitude(),
                                          Session().DefLongitude(), Session().UserLoginID()}));
    // The filter in force when the clocking began is restored before the reload, so the new record
    // is listed under it if it matches.
    table->SetFilter(sFilter);
    FPostFailure = sendError;
    TimeClockRefreshActionExecute();
    if (table->Locate(QStringLiteral("EMP_ID;StartTime"), {qint64(EmpID), t})) {
      FClockedTimeClockID = TimeField("TIME_CLOCK_ID")->AsInteger();
      LocateListViewItem(FClockedTimeClockID);
    }
    return sendError;
  } catch (const std::exception &e) {
    return ExceptionMessage(e);
  }
}

// The record's ID is kept first; after the reload, a record still listed under it, one whose
// deletion was not taken, is selected again.
QString TTimeClockFrame::DeleteTimeClock()
{
  try {
    TMemTable *table = TimeTable();
    // With the table closed the ID is 0, and nothing is selected afterwards.
    const int id = table->Active() ? TimeField("TIME_CLOCK_ID")->AsInteger() : 0;
    const QString sendError = ResultText(dmTimeClockClient->DeleteCurrentRecord(Session().UserLoginID()));
    if (ItemIndex() >= 0)
      ListView1UpdateObjects(ItemIndex());
    // The record editor stays open on a deletion that was not taken: its row is not reloaded over.
    if (!sendError.isEmpty() && EditorOpen())
      return sendError;
    FPostFailure = sendError;
    RefreshShownRecords();
    if (table->Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(id)))
      LocateListViewItem(id);
    return sendError;
  } catch (const std::exception &e) {
    return ExceptionMessage(e);
  }
}

// Administrators only. A tap counts only on a record whose accrual flag is "T" and that lies on
// the shown date; taps on any other row do nothing.
void TTimeClockFrame::ListView1ItemClickEx(int ItemIndex, bool onButton, bool onCheck)
{
  if (!Session().TimeClockAdmin() || ItemIndex < 0 || ItemIndex >= ItemCount())
    return;
  TMemTable *table = TimeTable();
  // The table moves to the tapped row's record before its fields are read.
  if (!table->Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(ItemTag(ItemIndex))))
    return;
  if (TimeField("ET_ACCRUAL_FLAG")->AsString() != QLatin1String("T") ||
      TimeField("TIME_CLOCK_DATE")->AsDateTime() != ShownDate())
    return;
  FEmpID = TimeField("EMP_ID")->AsInteger();
  // A tap on a visible check toggles the record's approval and repaints the row.
  if (onCheck && ItemCheckVisible(ItemIndex)) {
    // The glyph turns to the other state; the record follows it.
    SetRecordApproved(!TimeField("TimeRecApproved")->AsBoolean());
    ListView1UpdateObjects(ItemIndex);
    return;
  }
  // A tap elsewhere on the row only repaints it in approval mode.
  if (!onButton) {
    if (FEditMode)
      ListView1UpdateObjects(ItemIndex);
    return;
  }
  const QString name = ItemText(ItemIndex);
  // A record already clocked out gets the back-in question instead of a clock question.
  if (ItemButtonText(ItemIndex) == QLatin1String("Clocked Out")) {
    AskBackIn(name, FEmpID);
    return;
  }
  // The verb follows the status: a record clocked in is offered a clock-out, any other a clock-in.
  const QString verb = TimeField("Status")->AsString() == TimeRecStatus::In ? QStringLiteral("Clock Out ")
                                                                            : QStringLiteral("Clock In ");
  Shell()->ShowMessageDlg(verb + QStringLiteral(" Employee: ") + name + QStringLiteral("?"), dtYesNo,
                          msgUpdateTimeClockRec, RecordTarget());
}

// ---- Answers

void TTimeClockFrame::SetUpdateTimeClockRec(bool value, const QVariant &target)
{
  // The answer is kept in the flag; a No does nothing more.
  FUpdateTimeClockRec = value;
  if (!value)
    return;
  Guarded([this, target] {
    // All requests of this answer share one time limit.
    const TActionDeadline deadline(dmTimeClockClient->ActionLimitMs());
    if (!LocateTarget(target)) {
      ShowMessage(TargetGone);
      return;
    }
    ShowRecordError(UpdateTimeClock());
  });
}

void TTimeClockFrame::SetInsertTimeClockRec(bool value, const QVariant &target)
{
  FInsertTimeClockRec = value;
  if (!value) {
    FocusList();
    return;
  }
  Guarded([this, target] {
    const TActionDeadline deadline(dmTimeClockClient->ActionLimitMs());
    const QVariantMap map = target.toMap();
    const int empID = map.value(QStringLiteral("EMP_ID")).toInt();
    const TDateTime date = TDateTime::FromMs(map.value(QStringLiteral("TIME_CLOCK_DATE")).toLongLong());
    // -1 when the target has no employee, its date is no longer the shown date, or
    // CompletedEmpTimeID finds nothing to follow; the question is then dropped with TargetGone.
    const int empTimeID = map.contains(QStringLiteral("EMP_ID")) && date == ShownDate()
                              ? dmTimeClockClient->CompletedEmpTimeID(empID, date)
                              : -1;
    if (empTimeID < 0) {
      ShowMessage(TargetGone);
      return;
    }
    // The current filter is passed on, so the insert keeps the list as filtered now.
    ShowRecordError(InsertTimeClock(empID, empTimeID, TimeTable()->Filter()));
  });
}

void TTimeClockFrame::SetDeleteTimeClockRec(bool value, const QVariant &target)
{
  FDeleteTimeClockRec = value;
  if (!value)
    return;
  Guarded([this, target] {
    const TActionDeadline deadline(dmTimeClockClient->ActionLimitMs());
    if (!LocateTarget(target)) {
      ShowMessage(TargetGone);
      return;
    }
    // DeleteTimeClock reloads on its own; a failure is shown here and the editor stays as it is.
    const QString result = DeleteTimeClock();
    if (!result.isEmpty()) {
      ShowRecordError(result);
      return;
    }
    // After a successful deletion from the editor, the editor closes and the list reloaded by
    // DeleteTimeClock comes back; in grid mode the grid is refreshed as well.
    const bool editorOpen = EditorOpen();
    if (editorOpen)
      CloseEditor();
    if (!editorOpen || GridMode())
      RefreshShownRecords();
  });
}

void TTimeClockFrame::SetApproveTimeClockRecs(bool value, const QVariant &target)
{
  FApproveTimeClockRecs = value;
  // A No leaves the approvals as they are.
  if (value)
    Guarded([this, target] { ApproveTimeClock(target); });
}

// ---- Record editor

bool TTimeClockFrame::EditorOpen() const
{
  // False until the editor has been created, and while it is hidden.
  return FTimeClockEditFrame && FTimeClockEditFrame->Visible();
}

// Only an administrator outside approval mode may edit, and only a record whose accrual flag is
// "T" in an open, non-empty table.
bool TTimeClockFrame::CurrentRecordEditable() const
{
  TMemTable *table = TimeTable();
  return Session().TimeClockAdmin() && !FEditMode && table->Active() && !table->IsEmpty() &&
         TimeField("ET_ACCRUAL_FLAG")->AsString() == QLatin1String("T");
}

// Hides the list and marks the client as editing. The editor frame is made once and reused. The
// filter is lifted while the editor is open so any record can be reached, keeping the current
// record by its ID, and the editor opens on the shown date for a new record or on the record's own
// date.
void TTimeClockFrame::TimeClockEditActionExecute()
{
  TMemTable *table = TimeTable();
  Layout1->hide();
  dmTimeClockClient->SetEdittingTimeRec(true);
  if (!FTimeClockEditFrame)
    FTimeClockEditFrame = FrameStand1->NewFrame<TTimeClockEditFrame>(Layout2);
  TTimeClockEditFrame *editor = FTimeClockEditFrame->Frame();
  try {
    // The filter is saved once per editor session and only when there is one; RestoreListFilter
    // puts it back and clears the saved value.
    if (!FEditorSavedFilter && table->Active() && !table->Filter().isEmpty()) {
      FEditorSavedFilter = table->Filter();
      const qint64 id = table->CurrentRowId() >= 0 ? TimeField("TIME_CLOCK_ID")->AsInteger() : 0;
      table->SetFilter(QString());
      if (id != 0)
        table->Locate(QStringLiteral("TIME_CLOCK_ID"), id);
    }
    const TDateTime date = FAddTimeRec ? ShownDate() : TimeField("TIME_CLOCK_DATE")->AsDateTime();
    editor->dtpTimeClockEdit->setDate(date.ToQDate());
    editor->SetAddTimeRec(FAddTimeRec);
  } catch (...) {
    if (table->Editing())
      table->Cancel();
    RestoreListFilter();
    Layout1->show();
    dmTimeClockClient->SetEdittingTimeRec(false);
    throw;
  }
  // The editor's buttons are connected again each time it opens, each running through Guarded.
  editor->SetOnCancelClick([this] { Guarded([this] { TimeClockEditCancelClick(); }); });
  editor->SetOnSaveClick([this] { Guarded([this] { TimeClockEditSaveClick(); }); });
  editor->SetOnDeleteClick([this] { Guarded([this] { TimeClockEditDeleteClick(); }); });
  editor->chkBreakMinsORChange();
  FTimeClockEditFrame->Show();
}

// The editor is hidden with then run after it, and the filter is restored; the grid or the list
// then comes back, and the editing mark is cleared.
void TTimeClockFrame::CloseEditor(const std::function<void()> &then)
{
  if (FTimeClockEditFrame)
    FTimeClockEditFrame->Hide(0, then);
  RestoreListFilter();
  if (GridMode())
    FTimeClockGridFrame->Show();
  else
    Layout1->show();
  dmTimeClockClient->SetEdittingTimeRec(false);
  FocusList();
}

// Grid mode needs both the session's grid setting and a grid frame that has been created.
bool TTimeClockFrame::GridMode() const
{
  return Session().TimeClockGrid() && FTimeClockGridFrame;
}

void TTimeClockFrame::RefreshShownRecords()
{
  if (GridMode())
    FTimeClockGridFrame->Frame()->TimeClockGridRefreshActionExecute();
  else
    TimeClockRefreshActionExecute();
}

// Does nothing when no filter was saved. The current record is kept by its ID across the filter
// change; if the restored filter hides it, Locate finds nothing and the table stays where the
// filter leaves it.
void TTimeClockFrame::RestoreListFilter()
{
  if (!FEditorSavedFilter)
    return;
  TMemTable *table = TimeTable();
  const QString filter = *FEditorSavedFilter;
  FEditorSavedFilter.reset();
  // Changing the filter would post what the editor left unposted.
  if (table->Editing())
    table->Cancel();
  const qint64 id =
      table->Active() && table->CurrentRowId() >= 0 ? TimeField("TIME_CLOCK_ID")->AsInteger() : 0;
  table->SetFilter(filter);
  if (id != 0)
    table->Locate(QStringLiteral("TIME_CLOCK_ID"), id);
}

// Employee and start are read before the post, because the reload after it can reorder the table.
void TTimeClockFrame::TimeClockEditSaveClick()
{
  const TActionDeadline deadline(dmTimeClockClient->ActionLimitMs());
  // The saved record is selected again after the reload, found by its employee and start.
  const int empID = TimeField("EMP_ID")->AsInteger();
  const TDateTime start = TimeField("StartTime")->AsDateTime();
  const QString result = UpdateTimeClock();
  if (!result.isEmpty()) {
    // Refused or not sent: the editor stays open so that the record can be corrected or saved again.
    ShowRecordError(result);
    return;
  }
  CloseEditor();
  RefreshShownRecords();
  if (TimeTable()->Locate(QStringLiteral("EMP_ID;StartTime"), {qint64(empID), start}))
    LocateListViewItem(TimeField("TIME_CLOCK_ID")->AsInteger());
}

// The client's pending change is dropped first; the table's own edit is cancelled once the editor
// has hidden.
void TTimeClockFrame::TimeClockEditCancelClick()
{
  // What the user gives up goes: the edit, and a change a failed save left unsent.
  dmTimeClockClient->DropRecordChange();
  TMemTable *table = TimeTable();
  CloseEditor([table] {
    if (table->Editing())
      table->Cancel();
  });
}

// Deleting a saved record is asked first; the answer arrives in SetDeleteTimeClockRec with the
// record's target.
void TTimeClockFrame::TimeClockEditDeleteClick()
{
  // A record that was never saved has nothing to delete: leaving it cancels it.
  if (FTimeClockEditFrame->Frame()->AddTimeRec()) {
    TimeClockEditCancelClick();
    return;
  }
  Shell()->ShowMessageDlg(QStringLiteral("Delete Time Record For Employee: ") +
                              TimeField("EmpName")->AsString() + QStringLiteral("?"),
                          dtYesNo, msgDeleteTimeClockRec, RecordTarget());
}

// The flag makes the editor open on the shown date as a new record.
void TTimeClockFrame::TimeClockAddActionExecute()
{
  FAddTimeRec = true;
  TimeClockEditActionExecute();
}

// A record the user may not edit leaves the list as it is, with no message.
void TTimeClockFrame::TimeClockGridActionExecute()
{
  // Only a record that may be edited opens the editor, as with the double tap.
  if (!CurrentRecordEditable())
    return;
  FAddTimeRec = false;
  TimeClockEditActionExecute();
}

void TTimeClockFrame::ListView1DblClick()
{
  if (!CurrentRecordEditable())
    return;
  FAddTimeRec = false;
  TimeClockEditActionExecute();
}

// ---- Approval

void TTimeClockFrame::TimeClockApproveActionExecute()
{
  // The list's Tag holds the mode, 1 in approval mode and 0 otherwise, so each trigger switches
  // it; leaving approval mode reloads the list.
  SetApprovalMode(FListView1->property("Tag").toInt() == 0);
  if (!FEditMode)
    TimeClockRefreshActionExecute();
}

// Approval mode hides the date, the refresh, the radios, Edit, add and the filter bar, and turns
// Approve into Back; turning it off shows them again, the admin-only ones only to an
// administrator.
void TTimeClockFrame::SetApprovalMode(bool on)
{
  FListView1->setProperty("Tag", on ? 1 : 0);
  FEditMode = on;
  FListView1->SetEditMode(on);
  SetApprovalButtons(on);
  const bool admin = Session().TimeClockAdmin();
  for (QWidget *w :
       {static_cast<QWidget *>(btnEditTimeClock), static_cast<QWidget *>(btnTimeClockAdd), ToolBarFilter})
    w->setVisible(!on && admin);
  for (QWidget *w : {static_cast<QWidget *>(btnRefresh), static_cast<QWidget *>(lbTimeClockDate),
                     static_cast<QWidget *>(deTimeClockDate)})
    w->setVisible(!on);
  SetRadioButtons(!on);
  btnApprove->setText(on ? QStringLiteral("Back") : QStringLiteral("Approve"));
}

// The whole viewport is repainted because every row's offset and glyph change with the mode.
void TTimeClockFrame::ListView1EditModeChange()
{
  // Each row's glyph is drawn from its own record's approval.
  FListView1->viewport()->update();
}

// The same test the delegate uses to draw the glyph.
bool TTimeClockFrame::ItemCheckVisible(int row) const
{
  return FEditMode && ItemButtonText(row) == QLatin1String("Clocked Out");
}

bool TTimeClockFrame::ItemChecked(int row) const
{
  return FModel->index(row, 0).data(CheckRole).toBool();
}

// Nothing is sent when the record already has that approval. A refusal with an empty message shows
// nothing here; any other failure is shown with UpdateFailure.
void TTimeClockFrame::SetRecordApproved(bool approved)
{
  if (TimeField("TimeRecApproved")->AsBoolean() == approved)
    return;
  const TdmTimeClockClient::TPostOutcome outcome = dmTimeClockClient->ApproveCurrentRecord(approved);
  if (!outcome.Recorded() && !outcome.Message().isEmpty())
    ShowRecordFailure(UpdateFailure + outcome.Message(), outcome.SendFailed());
}

// The IDs are a snapshot of the rows listed when asked, so a reload before the answer does not
// change which records are approved.
void TTimeClockFrame::btnApproveAllClick(QPushButton *Sender)
{
  FApproveAll = Sender->property("Tag").toInt() == 0;
  // The answer works on the rows listed now.
  QVariantList ids;
  for (int row = 0; row < ItemCount(); ++row)
    ids << ItemTag(row);
  QVariantMap target;
  target.insert(QStringLiteral("ApproveAll"), FApproveAll);
  target.insert(QStringLiteral("TIME_CLOCK_IDs"), ids);
  Shell()->ShowMessageDlg((FApproveAll ? QStringLiteral("Approve All") : QStringLiteral("UnApprove All")) +
                              QStringLiteral(" Completed Time Records For Date: ") +
                              QLocale().toString(ShownDate().ToQDate(), QLocale::ShortFormat) +
                              QStringLiteral("?"),
                          dtYesNo, msgApproveTimeClockRecs, target);
}

// A target without the ApproveAll key falls back to the last button pressed. A failure is shown
// and ends the operation with Abort; on success the rows are repainted with their new approvals.
void TTimeClockFrame::ApproveTimeClock(const QVariant &target)
{
  const QVariantMap map = target.toMap();
  const bool approve = map.value(QStringLiteral("ApproveAll"), FApproveAll).toBool();
  QList<qint64> ids;
  for (const QVariant &id : map.value(QStringLiteral("TIME_CLOCK_IDs")).toList())
    ids << id.toLongLong();
  const TdmTimeClockClient::TPostOutcome outcome =
      dmTimeClockClient->ApproveRecords(ids, approve, Session().Username());
  if (!outcome.Message().isEmpty()) {
    ShowRecordFailure(UpdateFailure + outcome.Message(), outcome.SendFailed());
    Abort();
  }
  FListView1->viewport()->update();
}

// ---- Recalculation

void TTimeClockFrame::btnRecalcClick()
{
  // A snapshot of the listed records: the posts may reorder and refilter the table.
  std::vector<qint64> ids;
  QVariantList listed;
  int approvals = 0;
  TMemTable *table = TimeTable();
  const qint64 current =
      table->Active() && table->CurrentRowId() >= 0 ? TimeField("TIME_CLOCK_ID")->AsInteger() : 0;
  for (int row = 0; row < ItemCount(); ++row) {
    ids.push_back(ItemTag(row));
    listed << ItemTag(row);
    if (table->Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(ItemTag(row))) &&
        TimeField("TimeRecApproved")->AsBoolean())
      ++approvals;
  }
  if (current != 0)
    table->Locate(QStringLiteral("TIME_CLOCK_ID"), current);
  // The recalculation withdraws the day's approvals: never without asking.
  if (approvals > 0) {
    QVariantMap target;
    target.insert(QStringLiteral("TIME_CLOCK_IDs"), listed);
    Shell()->ShowMessageDlg(QStringLiteral("Recalc withdraws %1 approvals. Continue?").arg(approvals),
                            dtYesNo, msgRecalcTimeClock, target);
    return;
  }
  RecalcListed(ids);
}

// A No leaves the records untouched; a Yes recalculates the IDs kept in the question.
void TTimeClockFrame::SetRecalcTimeClock(bool value, const QVariant &target)
{
  if (!value)
    return;
  std::vector<qint64> ids;
  for (const QVariant &id : target.toMap().value(QStringLiteral("TIME_CLOCK_IDs")).toList())
    ids.push_back(id.toLongLong());
  Guarded([this, ids] { RecalcListed(ids); });
}

// A failure is shown and Abort ends the operation, so neither the reload nor the completion
// message follows; on success the list is reloaded and the completion is announced.
void TTimeClockFrame::RecalcListed(const std::vector<qint64> &ids)
{
  const TdmTimeClockClient::TPostOutcome outcome = dmTimeClockClient->RecalcRecords(ids);
  if (!outcome.Recorded()) {
    ShowRecordError(outcome.Message());
    Abort();
  }
  TimeClockRefreshActionExecute();
  ShowMessage(QStringLiteral("Timeclock Recalculation Completed"));
}
