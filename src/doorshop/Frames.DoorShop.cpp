/*
 * Builds and drives the door-shop screen: a top bar choosing the production resource, then two
 * stacked pages, the order list and the order view with one panel per line of the open order. The
 * screen works on the tables of the global door-shop module taken at construction, and table
 * listeners redraw the resource list, order footer, line panels and door count whenever data or
 * the current row changes. User actions run inside Guard, so a thrown std::exception becomes an OK
 * dialog. Questions go to the shell's dialog and return through MessageAnswered with a target map
 * whose Question entry tells them apart. Comments reach the cached lines when their editor loses
 * focus.
 */
#include "Frames.DoorShop.h"

#include "DoorShopClientdm.h"
#include "DoorShopColours.h"
#include "DoorShopModule.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/data/DataSetModel.h"
#include "framework/data/MemTable.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "framework/ui/TitleProxy.h"
#include "session/ConfigIni.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

using namespace DoorShopColours;

namespace {

// Order-list row height; the delegate's buttons and dot are sized from the cell.
constexpr int RowHeight = 50;
// Fixed height of one line panel: the 30-pixel row of edits, the class line and the comment box.
constexpr int PanelHeight = 113;

QColor ToQColor(TAlphaColor c)
{
  // TAlphaColor is ARGB like QRgb, so it converts directly with its alpha kept.
  return QColor::fromRgba(c);
}

void SetFontSize(QWidget *w, int pixels, const QString &family = QString())
{
  QFont f = w->font();
  if (!family.isEmpty())
    f.setFamily(family);
  f.setPixelSize(pixels);
  w->setFont(f);
}

TField *Field(TMemTable *table, const char *name)
{
  return table->FieldByName(QLatin1String(name));
}

// Columns of the order list: the start button, six fields, the ">" button.
enum TOrderCol {
  // Each enumerator indexes OrderFields, OrderTitles and OrderWidths, so the three arrays must
  // keep this order and length.
  colStart,
  colSubject,
  colScheduled,
  colSalesPerson,
  colPono,
  colDoors,
  colShipDate,
  colIndicator
};
// SO_ID backs both button columns, so they exist in the model and carry the row, while the proxy
// blanks their text.
const char *const OrderFields[] = {"SO_ID", "SUBJECT",         "SCHEDULE_DATE", "SalesPerson",
                                   "PONO",  "NUMBER_OF_DOORS", "EXP_SHIP_DATE", "SO_ID"};
const char *const OrderTitles[] = {"",     "Customer", "Scheduled", "SalesPerson",
                                   "PONO", "Doors",    "Ship Date", ""};
// the widths of the original columns, widened where the text of the data font would be cut and where a
// button would be narrower than a finger
const int OrderWidths[] = {110, 400, 130, 170, 170, 64, 130, 50};

// The order list's titles, the MM/DD/YYYY dates and empty text under the two button columns.
class TOrdersProxy : public TTitleProxy {
public:
  explicit TOrdersProxy(QObject *parent)
      : TTitleProxy(QStringList(std::begin(OrderTitles), std::end(OrderTitles)), parent)
  {
  }
  QVariant data(const QModelIndex &index, int role) const override
  {
    if (role == Qt::DisplayRole) {
      if (index.column() == colStart || index.column() == colIndicator)
        return QString();
      if (index.column() == colScheduled || index.column() == colShipDate) {
        // The date is read from the source's edit role, replacing the model's own display text; an
        // invalid date shows empty.
        const QDateTime dt = QIdentityProxyModel::data(index, Qt::EditRole).toDateTime();
        return dt.isValid() ? dt.toString(QStringLiteral("MM/dd/yyyy")) : QString();
      }
    }
    return TTitleProxy::data(index, role);
  }
};

// A button drawn on its cell's colour: its face is the cell's fill, its frame and caption in the
// text colour that reads best on that fill.
void DrawButton(QPainter *p, const QRectF &r, const QString &caption, const QFont &font,
                const std::optional<TAlphaColor> &face = std::nullopt)
{
  // Without a face the button is light grey with a grey frame and black text; on green, whose
  // contrast favours white, the frame and caption are white.
  const QColor text = ToQColor(face ? ContrastingTextColor(*face) : Black);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(QPen(face ? text : QColor(0x80, 0x80, 0x80), 1));
  p->setBrush(face ? ToQColor(*face) : QColor(0xF2, 0xF2, 0xF2));
  p->drawRoundedRect(r, 4, 4);
  p->setPen(text);
  p->setFont(font);
  p->drawText(r, Qt::AlignCenter, caption);
  p->restore();
}

// The current row keeps its cells' colours and is framed instead of highlighted.
void DrawCurrentRowFrame(QPainter *p, const QRect &cell, int column)
{
  // Top and bottom strips go on every cell, the left strip only on the start column and the right
  // one only on the indicator column, so the row's cells together make one 3-pixel frame.
  constexpr int Width = 3;
  const QColor frame = ToQColor(Navy);
  p->fillRect(QRect(cell.left(), cell.top(), cell.width(), Width), frame);
  p->fillRect(QRect(cell.left(), cell.bottom() - Width + 1, cell.width(), Width), frame);
  if (column == colStart)
    p->fillRect(QRect(cell.left(), cell.top(), Width, cell.height()), frame);
  if (column == colIndicator)
    p->fillRect(QRect(cell.right() - Width + 1, cell.top(), Width, cell.height()), frame);
}

// The order list's cells, coloured from the order drawn.
class TOrderDelegate : public QStyledItemDelegate {
public:
  TOrderDelegate(TDoorShopFrame *frame, TMemTable *orders)
      : QStyledItemDelegate(frame), FFrame(frame), FOrders(orders)
  {
  }

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
  {
    // the view has painted the row's highlight under the cell already
    if (option.state & QStyle::State_Selected)
      p->fillRect(option.rect, option.palette.brush(QPalette::Base));
    // The cell is painted over the cleared area, then a selected row gets its frame on top, so no
    // fill hides the frame.
    PaintCell(p, option, index);
    if (option.state & QStyle::State_Selected)
      DrawCurrentRowFrame(p, option.rect, index.column());
  }

private:
  void PaintCell(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
  {
    // The row is read from the table's view at the proxy's row number, so view order and model
    // order must match; SO_ID, InProgress and STATUS decide the style.
    const TOrderRow row{ValueAsLargeInt(FOrders->ViewValue(index.row(), Field(FOrders, "SO_ID"))),
                        ValueAsLargeInt(FOrders->ViewValue(index.row(), Field(FOrders, "InProgress"))),
                        ValueAsString(FOrders->ViewValue(index.row(), Field(FOrders, "STATUS")))};
    const TOrderColumn column = index.column() == colStart       ? TOrderColumn::Start
                                : index.column() == colIndicator ? TOrderColumn::Indicator
                                                                 : TOrderColumn::Other;
    // The caption travels through the frame: SetStartCaption stores the style's caption and
    // btnStartEndCaption reads it back below, so when the style carries none, as while an
    // operation is rejected, the caption stored last is drawn.
    const TOrderCellStyle style = OrderCellStyle(column, row, FFrame->OperationRejected());
    if (style.StartCaption)
      FFrame->SetStartCaption(*style.StartCaption);
    const QRectF cell = option.rect;
    // A None colour counts as no fill, so a row without an order keeps the grid's background.
    const bool filled = style.BackColor && *style.BackColor != None;
    if (filled)
      p->fillRect(cell, ToQColor(*style.BackColor));
    if (column == TOrderColumn::Other) {
      // Data columns use the default painting on a copy of the option, with the order's colour as
      // background.
      QStyleOptionViewItem opt = option;
      opt.state &= ~QStyle::State_Selected; // the highlight would hide the order's colour
      if (filled)
        opt.backgroundBrush = ToQColor(*style.BackColor);
      QStyledItemDelegate::paint(p, opt, index);
      return;
    }
    // A row without an order shows no button in the start or indicator column.
    if (!style.DrawDefault)
      return;
    // Buttons sit 3 pixels inside the cell on every side.
    const QRectF button = cell.adjusted(3, 3, -3, -3);
    if (column == TOrderColumn::Indicator) {
      DrawButton(p, button, QStringLiteral(">"), option.font);
      return;
    }
    // The start button's face is the cell's red or green, so its caption picks black or white from
    // that colour.
    DrawButton(p, button, FFrame->btnStartEndCaption(), option.font, style.BackColor);
    if (const std::optional<TOrderDot> dot = OrderDot(cell, row)) {
      // the dot has the cell's colour, so a ring in the caption's colour keeps it visible
      p->save();
      p->setRenderHint(QPainter::Antialiasing);
      p->setPen(QPen(ToQColor(ContrastingTextColor(dot->Color)), 2));
      p->setBrush(ToQColor(dot->Color));
      p->drawEllipse(dot->Rect);
      p->restore();
    }
  }

  TDoorShopFrame *FFrame;
  TMemTable *FOrders;
};

// Fields of the hidden configurator grid: field, title, width.
const struct {
  // Field name in the lines table; the proxy also passes it to the colour rules by column index.
  const char *Field;
  const char *Title;
  int Width;
} ConfiguratorColumns[] = {
    {"Height", "Height", 50},      {"Size", "Size", 50},          {"LHQty", "LHQty", 45},
    {"RHQty", "RHQty", 45},        {"DDQty", "DDQty", 45},        {"SlabQty", "SlabQty", 50},
    {"Jamb", "Jamb", 181},         {"DoorStop", "DoorStop", 80},  {"Hinges", "Hinges", 80},
    {"Finish", "Finish", 100},     {"FRENCH_DOOR", "F/D", 26},    {"FBRCMC", "FB/RC/MC", 80},
    {"FB_RC_QUANTITY", "Qty", 30}, {"Drilling", "Drilling", 100}, {"NoOfDoors", "Doors", 40}};

TDoorLine LineOf(TMemTable *lines, int viewRow)
{
  // Builds the colour-rule input from one view row; the quantities, jamb, default-jamb flag and
  // height are all the rules read.
  auto v = [&](const char *name) { return lines->ViewValue(viewRow, Field(lines, name)); };
  TDoorLine l;
  l.LHQty = ValueAsLargeInt(v("LHQty"));
  l.RHQty = ValueAsLargeInt(v("RHQty"));
  l.DDQty = ValueAsLargeInt(v("DDQty"));
  l.SlabQty = ValueAsLargeInt(v("SlabQty"));
  l.BFQty = ValueAsLargeInt(v("BFQty"));
  l.Jamb = ValueAsString(v("Jamb"));
  l.DefaultJamb = ValueAsBoolean(v("DEFAULT_JAMB"));
  l.Height = ValueAsString(v("Height"));
  return l;
}

// The hidden configurator grid: titles and cells coloured by the same rules as the line panels.
class TConfiguratorProxy : public QIdentityProxyModel {
public:
  TConfiguratorProxy(TMemTable *lines, QObject *parent) : QIdentityProxyModel(parent), FLines(lines) {}
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override
  {
    // Only horizontal sections within ConfiguratorColumns are renamed or coloured; every other
    // header falls through to the source.
    if (orientation == Qt::Horizontal && section >= 0 && size_t(section) < std::size(ConfiguratorColumns)) {
      if (role == Qt::DisplayRole)
        return QString::fromLatin1(ConfiguratorColumns[section].Title);
      if (role == Qt::BackgroundRole)
        if (const auto c = ConfiguratorTitleColor(QLatin1String(ConfiguratorColumns[section].Field)))
          return QBrush(ToQColor(*c));
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
  }
  QVariant data(const QModelIndex &index, int role) const override
  {
    // The background is decided per cell from that view row, so a LHQty cell turns yellow only on
    // lines with at least one left-hand door.
    if (role == Qt::BackgroundRole && size_t(index.column()) < std::size(ConfiguratorColumns))
      if (const auto c = ConfiguratorCellColor(QLatin1String(ConfiguratorColumns[index.column()].Field),
                                               LineOf(FLines, index.row())))
        return QBrush(ToQColor(*c));
    return QIdentityProxyModel::data(index, role);
  }

private:
  TMemTable *FLines;
};

// The order view's header cells and the line edits under them: label, width, header colour, edit
// name, field.
const struct {
  // The header cell and each panel's edit are built from the same entry in the same order, which
  // keeps the values under their titles.
  const char *Title;
  int Width;
  // Header fill; None means the neutral grey header.
  TAlphaColor Colour;
  const char *Edit;
  const char *Field;
} LineColumns[] = {
    {"Height", 40, None, "edHeight", "Height"},
    {"Size", 40, None, "edSize", "Size"},
    {"L/H", 40, Yellow, "edLH", "LHQty"},
    {"R/H", 40, Pink, "edRH", "RHQty"},
    {"D/D", 40, Orange, "edDD", "DDQty"},
    {"Slab", 40, SkyBlue, "edSlab", "SlabQty"},
    {"B/F", 40, Orchid, "edBF", "BFQty"},
    {"Jamb", 192, None, "edJamb", "Jamb"},
    {"Stop", 165, None, "edStop", "DoorStop"},
    {"Hinges", 110, None, "edHinges", "Hinges"},
    {"Finish", 96, None, "edFinish", "Finish"},
    {"RC/FB/MC", 69, None, "edFBRCMC", "FBRCMC"},
    {"Qty", 30, None, "edFBRCMCQty", "FB_RC_QUANTITY"},
    {"Drilling", 88, None, "edDrilling", "Drilling"},
    {"Drs", 30, None, "edDrs", "NoOfDoors"},
};

// Sum of the design widths, 1060 pixels: the starting width of the header row and every panel
// until FitLineColumns widens them.
int LinesWidth()
{
  int w = 0;
  for (const auto &c : LineColumns)
    w += c.Width;
  return w;
}

// Sets one palette role on a copy of the widget's palette, leaving the other roles as they were.
void Paint(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
  QPalette p = w->palette();
  p.setColor(role, colour);
  w->setPalette(p);
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TResourceComboBox::hidePopup()
{
  // Emitted after the popup closes, whether or not the choice changed; the screen commits the
  // resource on it.
  QComboBox::hidePopup();
  emit popupClosed();
}

// ---------------------------------------------------------------------------------------------

TLinePanel::TLinePanel(qint64 rowId, QWidget *parent) : QWidget(parent), FRowId(rowId)
{
  // The panel starts at the design width of the header row; FitLineColumns later resizes both
  // together.
  setFixedHeight(PanelHeight);
  setFixedWidth(LinesWidth());
  setAutoFillBackground(true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(2);
  auto *details = new QWidget(this);
  details->setObjectName(QStringLiteral("loConfiguratorDetails"));
  details->setFixedHeight(30);
  auto *row = new QHBoxLayout(details);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const auto &c : LineColumns) {
    auto *edit = new QLineEdit(details);
    edit->setObjectName(QLatin1String(c.Edit));
    // The edits only display and take no focus, so presses on them reach the panel through its
    // event filter.
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFixedWidth(c.Width);
    // short values centred under their header cell; longer texts from the left, where they start
    edit->setAlignment(c.Width > 40 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    // The filter turns a press or focus on any part of the panel into OnActivate.
    edit->installEventFilter(this);
    row->addWidget(edit);
  }
  row->addStretch();
  layout->addWidget(details);

  // Adds a row with an 80-pixel caption and the field stretched after it.
  auto labelled = [this, layout](const QString &caption, QWidget *field) {
    auto *line = new QHBoxLayout;
    line->setContentsMargins(4, 0, 4, 0);
    auto *label = new QLabel(caption, this);
    label->setFixedWidth(80);
    line->addWidget(label);
    line->addWidget(field, 1);
    layout->addLayout(line);
  };
  auto *edClass = new QLineEdit(this);
  edClass->setObjectName(QStringLiteral("edClass"));
  edClass->setReadOnly(true);
  edClass->setFocusPolicy(Qt::NoFocus);
  edClass->installEventFilter(this);
  labelled(QStringLiteral("Class:"), edClass);
  // Memo2, the one editable part, holds the line's detail comment; losing focus hands its text to
  // OnCommentLeft.
  Memo2 = new QPlainTextEdit(this);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setMinimumHeight(44);
  Memo2->installEventFilter(this);
  labelled(QStringLiteral("Comment:"), Memo2);
}

void TLinePanel::Show(TdmDoorShopClient *dm, int viewRow, bool alternate, bool current)
{
  // viewRow is the line's position in the table's current view, which must still match this
  // panel's FRowId.
  TMemTable *lines = dm->FDMTConfigurator;
  const TDoorLine line = LineOf(lines, viewRow);
  // The stripe flag is stored before SetCurrent, which reads it.
  FAlternate = alternate;
  SetCurrent(current);
  for (const auto &c : LineColumns) {
    auto *edit = findChild<QLineEdit *>(QLatin1String(c.Edit));
    edit->setText(lines->ViewDisplayText(viewRow, Field(lines, c.Field)));
    const TPanelStyle style = LinePanelStyle(QLatin1String(c.Edit), line);
    // Without a rule the edit is white; on Purple, whose lightness is about 0.25, the text falls
    // back to white, while Yellow keeps black.
    const QColor back = style.BackColor ? ToQColor(*style.BackColor) : QColor(Qt::white);
    // where a rule leaves the text colour, it stays readable on a dark background (purple)
    const QColor text = style.FontColor           ? ToQColor(*style.FontColor)
                        : back.lightnessF() < 0.4 ? QColor(Qt::white)
                                                  : QColor(Qt::black);
    Paint(edit, QPalette::Base, back);
    Paint(edit, QPalette::Text, text);
  }
  findChild<QLineEdit *>(QStringLiteral("edClass"))
      ->setText(lines->ViewDisplayText(viewRow, Field(lines, "Specifications")));
  const QString comment = lines->ViewDisplayText(viewRow, Field(lines, "DetailComment"));
  // The comment is left alone while being typed in, and rewritten only when it differs, so a
  // redraw does not reset the cursor.
  if (!Memo2->hasFocus() && Memo2->toPlainText() != comment)
    Memo2->setPlainText(comment);
}

void TLinePanel::SetCurrent(bool current)
{
  // the current line stands out in light blue; the others alternate in grey
  Paint(this, QPalette::Window,
        current      ? QColor(0xCC, 0xE0, 0xF5)
        : FAlternate ? QColor(0xE4, 0xE4, 0xE4)
                     : QColor(0xF0, 0xF0, 0xF0));
}

void TLinePanel::mousePressEvent(QMouseEvent *event)
{
  // A press on the panel's own background makes this line current.
  if (OnActivate)
    OnActivate(FRowId);
  QWidget::mousePressEvent(event);
}

bool TLinePanel::eventFilter(QObject *watched, QEvent *event)
{
  // A press or focus on any watched child activates the line; a press on the comment activates it
  // and then gives the comment focus.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
    if (OnActivate)
      OnActivate(FRowId);
  } else if (watched == Memo2 && event->type() == QEvent::FocusOut) {
    // The text is handed over on every focus loss; WriteComment skips it when unchanged.
    if (OnCommentLeft)
      OnCommentLeft(FRowId, Memo2->toPlainText());
  }
  // Returning the base result lets each event reach its widget as usual.
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

TDoorShopFrame::TDoorShopFrame(QWidget *parent) : QWidget(parent), FDm(dmDoorShopClient)
{
  // FDm is the global module at construction time, so that module must exist before the screen is
  // made.
  setObjectName(QStringLiteral("DoorShopFrame"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildTopPanel(layout);
  // Two pages, the order list and the order view, switched by SetTransition.
  tcDoorShop = new QStackedWidget(this);
  layout->addWidget(tcDoorShop, 1);
  BuildOrders();
  BuildRecordView();
  tcDoorShop->setCurrentWidget(tabOrders);

  // Listeners tie table events to the screen: resource data refills the combo box, order moves
  // refresh the footer and repaint the list, line changes rebuild or refresh the panels,
  // additional-line changes update the door count.
  FResourcesListener = std::make_unique<TMemTableListener>(FDm->FDMTResources);
  FResourcesListener->OnDataChanged = [this] { FillResources(); };
  FResourcesListener->OnCurrentChanged = [this] { ShowCurrentResource(); };
  FOrdersListener = std::make_unique<TMemTableListener>(FDm->FDMTDoorShop);
  FOrdersListener->OnCurrentChanged = [this] { ShowCurrentOrder(); };
  FOrdersListener->OnDataChanged = [this] { ShowCurrentOrder(); };
  FLinesListener = std::make_unique<TMemTableListener>(FDm->FDMTConfigurator);
  FLinesListener->OnDataChanged = [this] { ShowLines(); };
  FLinesListener->OnCurrentChanged = [this] { ShowCurrentLine(); };
  FAdditionalListener = std::make_unique<TMemTableListener>(FDm->FDMTAdditional);
  FAdditionalListener->OnDataChanged = [this] { UpdateDoorCount(); };
  // The first display comes from whatever the tables hold now, before any load.
  FillResources();
  ShowCurrentOrder();
  ShowLines();
}

TDoorShopFrame::~TDoorShopFrame() = default;

void TDoorShopFrame::BuildTopPanel(QVBoxLayout *layout)
{
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(49);
  auto *row = new QHBoxLayout(Panel1);
  row->setContentsMargins(6, 2, 6, 2);
  Label1 = new QLabel(QStringLiteral("Operation:"), Panel1);
  SetFontSize(Label1, 16);
  Label1->setWordWrap(true);
  cbResources = new TResourceComboBox(Panel1);
  cbResources->setObjectName(QStringLiteral("cbResources"));
  cbResources->setMinimumWidth(140); // 179 where there is room
  cbResources->setMaximumWidth(179);
  cbResources->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbResources->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  cbResources->setMinimumHeight(44);
  cbResources->setMaxVisibleItems(10);
  SetFontSize(cbResources, 16);
  // A list view with tall rows and a large font gives the popup touch-sized items.
  auto *list = new QListView(cbResources);
  list->setStyleSheet(QStringLiteral("QListView::item { min-height: 36px; }"));
  SetFontSize(list, 24);
  cbResources->setView(list);
  lbUsername = new QLabel(QStringLiteral("Username:"), Panel1);
  SetFontSize(lbUsername, 16);
  lbUsername->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbUsername->setWordWrap(true);
  row->addWidget(Label1);
  row->addStretch();
  row->addWidget(cbResources);
  row->addStretch();
  row->addWidget(lbUsername);
  layout->addWidget(Panel1);
  // Fills and selections made by code set FFillingResources, so only a user's choice moves the
  // table; index -1 comes from clearing.
  connect(cbResources, &QComboBox::currentIndexChanged, this, [this](int index) {
    // the list tracks the resources table: a choice moves its current row (and so the Tag)
    if (FFillingResources || index < 0)
      return;
    // The item data is the RESOURCE_ID stored by FillResources.
    Guard([&] { FDm->LocateResource(cbResources->itemData(index).toInt()); });
  });
  // The choice is committed to the settings only when the popup closes.
  connect(cbResources, &TResourceComboBox::popupClosed, this,
          [this] { Guard([this] { cbResourcesClosePopup(); }); });
}

void TDoorShopFrame::BuildOrders()
{
  tabOrders = new QWidget(tcDoorShop);
  tabOrders->setObjectName(QStringLiteral("tabOrders"));
  auto *layout = new QVBoxLayout(tabOrders);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *toolBar = new QWidget(tabOrders);
  toolBar->setObjectName(QStringLiteral("ToolBar5"));
  // the date and the buttons side by side, or one above the other on a narrow screen (resizeEvent)
  FToolBarRows = new QBoxLayout(QBoxLayout::LeftToRight, toolBar);
  FToolBarRows->setContentsMargins(6, 2, 6, 2);
  auto *row = new QHBoxLayout;
  auto *buttons = new QHBoxLayout;
  FToolBarRows->addLayout(row);
  FToolBarRows->addLayout(buttons);
  lbTimeClockDate = new QLabel(QStringLiteral("Date:"), toolBar);
  SetFontSize(lbTimeClockDate, 16);
  // The date starts at today; showEvent moves it on when the screen returns on a new day.
  deScheduleDate = new QDateEdit(Date().ToQDate(), toolBar);
  deScheduleDate->setObjectName(QStringLiteral("deScheduleDate"));
  deScheduleDate->setCalendarPopup(true);
  Theme::UseShortDate(deScheduleDate);
  deScheduleDate->setMinimumWidth(150);
  deScheduleDate->setMinimumHeight(44);
  SetFontSize(deScheduleDate, 20);
  btnRefresh = new QToolButton(toolBar);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  btnRefresh->setText(QStringLiteral("Refresh"));
  btnRefresh->setMinimumSize(64, 44);
  btnDateFilter = new QPushButton(QStringLiteral("All Active"), toolBar);
  btnDateFilter->setObjectName(QStringLiteral("btnDateFilter"));
  btnDateFilter->setMinimumHeight(44);
  btnShippingTags = new QPushButton(QStringLiteral("Print\nShipping Tags"), toolBar);
  btnShippingTags->setObjectName(QStringLiteral("btnShippingTags"));
  btnShippingTags->setMinimumHeight(44);
  row->addWidget(lbTimeClockDate);
  row->addWidget(deScheduleDate);
  row->addStretch();
  buttons->addStretch();
  buttons->addWidget(btnRefresh);
  buttons->addWidget(btnDateFilter);
  buttons->addWidget(btnShippingTags);
  layout->addWidget(toolBar);

  dbgDoorShopOrders = new QTableView(tabOrders);
  dbgDoorShopOrders->setObjectName(QStringLiteral("dbgDoorShopOrders"));
  // The model exposes the door orders table with the eight OrderFields as its columns, in
  // TOrderCol order.
  FOrdersModel = std::make_unique<TDataSetModel>(FDm->FDMTDoorShop);
  QStringList fields;
  for (const char *f : OrderFields)
    fields << QLatin1String(f);
  FOrdersModel->SetFieldNames(fields);
  // The proxy supplies titles and dates; the delegate draws the colours and buttons.
  auto *proxy = new TOrdersProxy(dbgDoorShopOrders);
  proxy->setSourceModel(FOrdersModel.get());
  dbgDoorShopOrders->setModel(proxy);
  dbgDoorShopOrders->setItemDelegate(new TOrderDelegate(this, FDm->FDMTDoorShop));
  dbgDoorShopOrders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgDoorShopOrders->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgDoorShopOrders->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgDoorShopOrders->verticalHeader()->hide();
  dbgDoorShopOrders->verticalHeader()->setDefaultSectionSize(RowHeight);
  dbgDoorShopOrders->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  dbgDoorShopOrders->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  SetFontSize(dbgDoorShopOrders, 18);
  // colIndicator is the last column, so this sets all eight widths.
  for (int c = 0; c <= colIndicator; ++c)
    dbgDoorShopOrders->setColumnWidth(c, OrderWidths[c]);
  layout->addWidget(dbgDoorShopOrders, 1);
  // Viewport resizes reach eventFilter, which moves the open column to where it fits.
  dbgDoorShopOrders->viewport()->installEventFilter(this);
  Theme::SayWhenEmpty(dbgDoorShopOrders, QStringLiteral("No door orders to show."));
  connect(dbgDoorShopOrders, &QTableView::clicked, this, [this](const QModelIndex &index) {
    Guard([&] {
      // index.column() is the model's column even after PlaceOpenColumn moves ">" visually, so the
      // dispatch stays right.
      if (index.column() == colStart)
        btnStartEndClick(index.row());
      else if (index.column() == colIndicator)
        btnIndicatorActionExecute(index.row());
      else
        FOrdersModel->SetCurrentRow(index.row());
    });
  });
  // The table's current row drives the view's selection, so a move made by code shows the same row
  // a click would.
  connect(FOrdersModel.get(), &TDataSetModel::currentRowChanged, this, [this](int row) {
    if (row >= 0)
      dbgDoorShopOrders->selectRow(row);
    else
      dbgDoorShopOrders->clearSelection();
  });

  gbNotes = new QGroupBox(QStringLiteral(" Notes "), tabOrders);
  gbNotes->setFixedHeight(115);
  auto *notes = new QVBoxLayout(gbNotes);
  memOrdersFooter = new QPlainTextEdit(gbNotes);
  memOrdersFooter->setObjectName(QStringLiteral("memOrdersFooter"));
  memOrdersFooter->setReadOnly(true);
  notes->addWidget(memOrdersFooter);
  layout->addWidget(gbNotes);
  tcDoorShop->addWidget(tabOrders);

  connect(btnRefresh, &QToolButton::clicked, this, [this] { Guard([this] { btnRefreshActionExecute(); }); });
  connect(btnDateFilter, &QPushButton::clicked, this,
          [this] { Guard([this] { btnDateFilterActionExecute(); }); });
  connect(btnShippingTags, &QPushButton::clicked, this,
          [this] { Guard([this] { btnShippingTagsActionExecute(); }); });
  // A date change reapplies the filter and reloads everything.
  connect(deScheduleDate, &QDateEdit::dateChanged, this,
          [this] { Guard([this] { deScheduleDateChange(); }); });
}

void TDoorShopFrame::BuildRecordView()
{
  tabRecordView = new QWidget(tcDoorShop);
  tabRecordView->setObjectName(QStringLiteral("tabRecordView"));
  auto *layout = new QVBoxLayout(tabRecordView);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *toolBar = new QWidget(tabRecordView);
  toolBar->setObjectName(QStringLiteral("ToolBar2"));
  auto *row = new QHBoxLayout(toolBar);
  row->setContentsMargins(6, 2, 6, 2);
  SpeedButton1 = new QToolButton(toolBar);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  // SpeedButton1 is the order view's back button.
  Theme::MakeBackButton(SpeedButton1);
  SpeedButton1->setToolTip(QStringLiteral("Back"));
  SpeedButton3 = new QToolButton(toolBar);
  // SpeedButton3 is a disabled blank that only holds room; resizeEvent hides it on narrow screens.
  SpeedButton3->setEnabled(false);
  SpeedButton3->setMinimumSize(44, 44);
  lbConfiguratorSONo = new QLabel(QStringLiteral("Order#"), toolBar);
  lbConfiguratorSONo->setObjectName(QStringLiteral("lbConfiguratorSONo"));
  SetFontSize(lbConfiguratorSONo, OrderTitlePixels, QStringLiteral("Times New Roman"));
  lbConfiguratorSONo->setAlignment(Qt::AlignCenter);
  lbConfiguratorSONo->setWordWrap(true);
  lbConfiguratorSONo->setMinimumWidth(1);
  // Its resizes reach eventFilter, which fits the title's font.
  lbConfiguratorSONo->installEventFilter(this);
  lbNoofDoors = new QLabel(toolBar);
  lbNoofDoors->setObjectName(QStringLiteral("lbNoofDoors"));
  SetFontSize(lbNoofDoors, 24, QStringLiteral("Times New Roman"));
  row->addWidget(SpeedButton1);
  row->addWidget(SpeedButton3);
  row->addWidget(lbConfiguratorSONo, 1);
  row->addWidget(lbNoofDoors);
  layout->addWidget(toolBar);
  // Going back passes through the comments question first.
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guard([this] { btnStartActionExecute(); }); });

  // the header cells and the line panels scroll together, so the values stay under their titles
  sbLines = new QScrollArea(tabRecordView);
  sbLines->setObjectName(QStringLiteral("sbLines"));
  sbLines->setWidgetResizable(true);
  auto *content = new QWidget(sbLines);
  auto *contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(0);
  logConfiguration = new QWidget(content);
  logConfiguration->setObjectName(QStringLiteral("logConfiguration"));
  // The header row is fixed at the design width and 27 pixels high; FitLineColumns widens it
  // together with the panels.
  logConfiguration->setFixedSize(LinesWidth(), 27);
  auto *header = new QHBoxLayout(logConfiguration);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(0);
  for (const auto &c : LineColumns) {
    auto *cell = new QLabel(QLatin1String(c.Title), logConfiguration);
    cell->setFixedWidth(c.Width);
    cell->setAlignment(Qt::AlignCenter);
    cell->setAutoFillBackground(true);
    // The quantity headers carry their colour, the rest neutral grey, all with black titles.
    Paint(cell, QPalette::Window, c.Colour == None ? QColor(0xD0, 0xD0, 0xD0) : ToQColor(c.Colour));
    Paint(cell, QPalette::WindowText, Qt::black);
    header->addWidget(cell);
  }
  contentLayout->addWidget(logConfiguration);

  // the configurator grid, built from the same colour rules; the order view does not show it
  wwDataGrid1 = new QTableView(content);
  wwDataGrid1->setObjectName(QStringLiteral("wwDataGrid1"));
  FConfiguratorModel = std::make_unique<TDataSetModel>(FDm->FDMTConfigurator);
  QStringList fields;
  for (const auto &c : ConfiguratorColumns)
    fields << QLatin1String(c.Field);
  FConfiguratorModel->SetFieldNames(fields);
  auto *configurator = new TConfiguratorProxy(FDm->FDMTConfigurator, wwDataGrid1);
  configurator->setSourceModel(FConfiguratorModel.get());
  wwDataGrid1->setModel(configurator);
  wwDataGrid1->verticalHeader()->setDefaultSectionSize(25);
  wwDataGrid1->setAlternatingRowColors(true);
  for (size_t c = 0; c < std::size(ConfiguratorColumns); ++c)
    wwDataGrid1->setColumnWidth(int(c), ConfiguratorColumns[c].Width);
  // The grid is built and fed but kept hidden.
  wwDataGrid1->setVisible(false);
  contentLayout->addWidget(wwDataGrid1);

  logOrders = new QWidget(content);
  logOrders->setObjectName(QStringLiteral("logOrders"));
  auto *panels = new QVBoxLayout(logOrders);
  panels->setContentsMargins(0, 0, 0, 0);
  panels->setSpacing(1);
  // The stretch stays last; ShowLines inserts panels before it, so they pack at the top.
  panels->addStretch();
  contentLayout->addWidget(logOrders, 1);
  sbLines->setWidget(content);
  layout->addWidget(sbLines, 1);

  gbHeaderComments = new QGroupBox(QStringLiteral(" Header Comments/Notes "), tabRecordView);
  auto *comments = new QVBoxLayout(gbHeaderComments);
  Memo1 = new QPlainTextEdit(gbHeaderComments);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setFixedHeight(80);
  // Memo1 edits the current line's header comment; its focus loss is caught in eventFilter.
  Memo1->installEventFilter(this);
  comments->addWidget(Memo1);
  layout->addWidget(gbHeaderComments);

  dgAdditional = new QTableView(tabRecordView);
  dgAdditional->setObjectName(QStringLiteral("dgAdditional"));
  FAdditionalModel = std::make_unique<TDataSetModel>(FDm->FDMTAdditional);
  // The additional lines show their HdrComment as the product and LHQty as the quantity.
  FAdditionalModel->SetFieldNames({QStringLiteral("HdrComment"), QStringLiteral("LHQty"),
                                   QStringLiteral("DetailComment"), QStringLiteral("NoOfDoors")});
  auto *titles = new TTitleProxy({QStringLiteral("Product"), QStringLiteral("Quantity"),
                                  QStringLiteral("Comment"), QStringLiteral("Doors")},
                                 dgAdditional);
  titles->setSourceModel(FAdditionalModel.get());
  dgAdditional->setModel(titles);
  const int widths[] = {500, 85, 500, 50};
  for (int c = 0; c < 4; ++c)
    dgAdditional->setColumnWidth(c, widths[c]);
  dgAdditional->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  dgAdditional->verticalHeader()->hide();
  dgAdditional->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgAdditional->setMaximumHeight(140);
  // A yellow background sets the additional lines apart from the regular panels.
  dgAdditional->setStyleSheet(QStringLiteral("QTableView { background: #FFFF00; color: black; }"));
  layout->addWidget(dgAdditional);
  tcDoorShop->addWidget(tabRecordView);
}

void TDoorShopFrame::Ask(const QString &message, int dialogType, int msgType, const QVariant &target)
{
  // Without a shell the question is dropped and no answer ever arrives.
  if (IShell *shell = Shell())
    shell->ShowMessageDlg(message, dialogType, msgType, target);
}

void TDoorShopFrame::Guard(const std::function<void()> &action)
{
  // Only std::exception is caught; anything else leaves the handler.
  try {
    action();
  } catch (const std::exception &e) {
    Ask(QStringLiteral("An Error Occured: ") + ExceptionMessage(e), dtOK, msgNone);
  }
}

// ---- Loading and filtering

void TDoorShopFrame::OpenDataSets()
{
  try {
    lbUsername->setText(QStringLiteral("Username: ") + Session().Username());
    // an unreachable host is told before the loads, instead of the first load's failure
    if (IShell *shell = Shell())
      shell->GetConnection();
    if (!Session().HostConnected())
      throw Exception(QStringLiteral("The server at %1:%2 does not answer.")
                          .arg(Global::IPAddress)
                          .arg(Global::PortNumber));
    FDm->LoadStatuses();
    FDm->LoadResources();
    // A nonzero saved resource is made current, which the resources listener shows in the combo
    // box; zero skips the locate.
    if (Global::ResourceID != 0)
      FDm->LocateResource(Global::ResourceID);
    // Orders load for the global resource, then the lines, which the master link narrows to the
    // current order.
    FDm->LoadDoorShop(Global::ResourceID);
    FDm->LoadConfigurator();
    FDm->LoadAdditional();
  } catch (const std::exception &e) {
    // The first failure stops the remaining loads; tables loaded before it keep their new rows.
    Ask(QStringLiteral("An Error Occured: ") + ExceptionMessage(e), dtOK, msgNone);
  }
  // The filter is applied even after a failure, so the list matches the date control.
  SetFilter();
}

void TDoorShopFrame::SetFilter()
{
  // A nonzero tag shows all active orders; zero filters to the chosen date.
  FDm->SetScheduleFilter(FDateFilterTag != 0, deScheduleDate->date());
}

void TDoorShopFrame::btnRefreshActionExecute()
{
  OpenDataSets();
}

void TDoorShopFrame::btnDateFilterActionExecute()
{
  // Tag 0 (date filter) is captioned "All Active", tag 1 (all orders) "Today": the caption names
  // what the next press shows.
  if (FDateFilterTag != 0) {
    FDateFilterTag = 0;
    btnDateFilter->setText(QStringLiteral("All Active"));
  } else {
    FDateFilterTag = 1;
    btnDateFilter->setText(QStringLiteral("Today"));
  }
  SetFilter();
  // After the filter changes, the first shown order becomes current.
  if (FDm->FDMTDoorShop->Active())
    FDm->FDMTDoorShop->First();
}

void TDoorShopFrame::deScheduleDateChange()
{
  SetFilter();
  // The reload applies the filter again at its end.
  btnRefreshActionExecute();
}

// ---- Resources

void TDoorShopFrame::FillResources()
{
  TMemTable *resources = FDm->FDMTResources;
  // clear and addItem change the current index; the flag keeps those changes from moving the
  // table.
  FFillingResources = true;
  cbResources->clear();
  const TField *name = Field(resources, "DESCRIPTION");
  const TField *id = Field(resources, "RESOURCE_ID");
  // Items follow the table's view order, so item i stands for view row i; the id is cut to int.
  for (int row = 0; row < resources->RecordCount(); ++row)
    cbResources->addItem(resources->ViewDisplayText(row, name),
                         int(ValueAsLargeInt(resources->ViewValue(row, id))));
  FFillingResources = false;
  ShowCurrentResource();
}

void TDoorShopFrame::ShowCurrentResource()
{
  TMemTable *resources = FDm->FDMTResources;
  FResourcesTag = Field(resources, "RESOURCE_ID")->AsInteger();
  FFillingResources = true;
  // RecNo counts from 1, so record 3 is item 2; the flag keeps this selection from locating again.
  cbResources->setCurrentIndex(resources->RecNo() - 1);
  FFillingResources = false;
}

void TDoorShopFrame::cbResourcesClosePopup()
{
  // Nothing is written when no resource is chosen (tag 0) or the choice is the one in use.
  if (FResourcesTag == 0 || FResourcesTag == Global::ResourceID)
    return;
  try {
    // The settings file is written before the global changes, so a failed write leaves both
    // unchanged.
    ConfigIni::WriteResourceID(FResourcesTag);
  } catch (...) {
    // the file keeps the resource in use, and so does the screen
    FDm->LocateResource(Global::ResourceID);
    throw;
  }
  Global::ResourceID = FResourcesTag;
  // The refresh loads the orders of the newly chosen resource.
  btnRefreshActionExecute();
}

// ---- Order list

void TDoorShopFrame::ShowCurrentOrder()
{
  memOrdersFooter->setPlainText(Field(FDm->FDMTDoorShop, "COMMENT")->AsString());
  // The repaint redraws the current-row frame and the per-row colours.
  dbgDoorShopOrders->viewport()->update();
}

void TDoorShopFrame::btnStartEndClick(int row)
{
  TMemTable *orders = FDm->FDMTDoorShop;
  // The clicked row becomes current before the question, so the answer concerns this order.
  FOrdersModel->SetCurrentRow(row);
  const qint64 soId = Field(orders, "SO_ID")->AsLargeInt();
  if (soId != 0 && orders->Locate(QStringLiteral("SO_ID"), soId)) {
    // InProgress of 1 or more asks to end the operation; anything lower asks to start it.
    const bool running = Field(orders, "InProgress")->AsInteger() >= 1;
    Ask(running ? QStringLiteral("Please Confirm End of Operation.")
                : QStringLiteral("Please Confirm Start of Operation."),
        0, msgDoorShopOperation,
        QVariantMap{{QStringLiteral("Question"), running ? QStringLiteral("End") : QStringLiteral("Start")},
                    {QStringLiteral("SO_ID"), soId}});
  }
  // Each press clears the rejected state, so the list's start captions are computed again.
  FOperationRejected = false;
}

void TDoorShopFrame::btnShippingTagsActionExecute()
{
  // The target carries only the question; the answer arrives in MessageAnswered.
  Ask(QStringLiteral("Print Shipping Tags?"), 0, msgDoorShopShippingTags,
      QVariantMap{{QStringLiteral("Question"), QStringLiteral("ShippingTags")}});
}

// ---- Order view

void TDoorShopFrame::btnIndicatorActionExecute(int row)
{
  TMemTable *orders = FDm->FDMTDoorShop;
  FOrdersModel->SetCurrentRow(row);
  // Schedule rows without an order do not open the order view.
  if (Field(orders, "SO_ID")->AsLargeInt() == 0)
    return; // no ">" button on a schedule row without an order
  lbConfiguratorSONo->setText(QStringLiteral("Order#: ") + Field(orders, "SUBJECT")->AsString());
  FitOrderTitle();
  // Opens the order view, whose lines already follow the current order through the master link.
  SetTransition(false);
}

void TDoorShopFrame::SetTransition(bool Reverse)
{
  if (Reverse) {
    tcDoorShop->setCurrentWidget(tabOrders);
    cbResources->setEnabled(true);
    return;
  }
  // The additional grid shows only when the current order has additional lines.
  dgAdditional->setVisible(!FDm->FDMTAdditional->IsEmpty());
  tcDoorShop->setCurrentWidget(tabRecordView);
  // Resource choice is locked while the order view is open and unlocked on the way back.
  cbResources->setEnabled(false);
}

void TDoorShopFrame::btnStartActionExecute()
{
  // the comment being typed counts too
  if (Memo1->hasFocus())
    Memo1->clearFocus();
  // Clearing focus fires the FocusOut that writes the comment, which can raise the comment flag
  // checked next.
  for (TLinePanel *panel : FPanels)
    if (panel->Memo2->hasFocus())
      panel->Memo2->clearFocus();
  // Unsaved comment changes lead to a question; otherwise the list comes back at once.
  if (Session().CommentChange())
    Ask(QStringLiteral("Save Changes to Comments?\n"
                       "Comments are kept on this device until the next refresh; "
                       "they are not sent to the server."),
        0, msgDoorShopOperation, QVariantMap{{QStringLiteral("Question"), QStringLiteral("Comments")}});
  else
    SetTransition(true);
}

void TDoorShopFrame::LeaveOrderView(bool keepComments)
{
  TMemTable *lines = FDm->FDMTConfigurator;
  if (keepComments) {
    // Keeping posts any pending edit; WriteComment has already posted each changed comment.
    lines->Post();
  } else {
    // Discarding reverts every cached change of the current order's regular lines.
    FDm->CancelOrderChanges();
  }
  // The flag is cleared either way, so the next order starts without a pending question.
  Session().SetCommentChange(false);
  SetTransition(true);
}

void TDoorShopFrame::MessageAnswered(int msgType, int msgResult, const QVariant &target)
{
  // The target map's Question entry, set when the question was asked, tells the dialogs apart.
  const QString question = target.toMap().value(QStringLiteral("Question")).toString();
  Guard([&] {
    if (msgType == msgDoorShopOperation && question == QLatin1String("Comments")) {
      // The comments question is settled either way: Yes keeps, any other result discards, and
      // both return to the list.
      LeaveOrderView(msgResult == mrYes);
      return;
    }
    if (msgResult != mrYes)
      return;
    QString what;
    if (msgType == msgDoorShopOperation && question == QLatin1String("Start"))
      what = QStringLiteral("the start of the operation");
    else if (msgType == msgDoorShopOperation && question == QLatin1String("End"))
      what = QStringLiteral("the end of the operation");
    else if (msgType == msgDoorShopShippingTags)
      what = QStringLiteral("shipping tags");
    // A Yes to start, end or shipping tags gets a notice that nothing was recorded; an unknown
    // question shows nothing.
    if (!what.isEmpty())
      Ask(QStringLiteral("Not recorded: this server offers no way to record %1. "
                         "Nothing was changed.")
              .arg(what),
          1, 0);
  });
}

// ---- Lines

void TDoorShopFrame::ShowLines()
{
  TMemTable *lines = FDm->FDMTConfigurator;
  // The panels are matched to the lines by row id, in view order.
  std::vector<qint64> ids;
  for (int row = 0; row < lines->RecordCount(); ++row)
    ids.push_back(lines->ViewRowId(row));
  bool same = ids.size() == FPanels.size();
  for (size_t i = 0; same && i < ids.size(); ++i)
    same = FPanels[i]->RowId() == ids[i];
  // Only a different set or order of lines rebuilds the panels: ids 4, 7, 9 against panels 4, 7, 9
  // reuse them, while 4, 9 replaces them all.
  if (!same) {
    for (TLinePanel *panel : FPanels) {
      panel->hide();
      panel->deleteLater(); // may be the sender of the event being handled
    }
    FPanels.clear();
    auto *layout = static_cast<QVBoxLayout *>(logOrders->layout());
    for (qint64 id : ids) {
      auto *panel = new TLinePanel(id, logOrders);
      // Activating a panel moves the table only when its line is not already current, so no extra
      // current change is raised.
      panel->OnActivate = [this](qint64 rowId) {
        Guard([&] {
          if (FDm->FDMTConfigurator->CurrentRowId() != rowId)
            FDm->FDMTConfigurator->GotoRow(rowId);
        });
      };
      panel->OnCommentLeft = [this](qint64 rowId, const QString &text) {
        Guard([&] { WriteComment(rowId, "DetailComment", text); });
      };
      // Inserted before the trailing stretch.
      layout->insertWidget(layout->count() - 1, panel);
      FPanels.push_back(panel);
    }
  }
  // Panel i shows view row i; odd rows get the alternate stripe and the current line its
  // highlight.
  const qint64 current = lines->CurrentRowId();
  for (size_t i = 0; i < FPanels.size(); ++i)
    FPanels[i]->Show(FDm, int(i), i % 2 == 1, FPanels[i]->RowId() == current);
  // Widths are fitted after the texts are set, since they are measured from them.
  FitLineColumns();
  ShowCurrentLine();
}

// Every title and value whole: a column takes the width its title or its widest value needs, and
// never less than its width in the order view's design.
void TDoorShopFrame::FitLineColumns()
{
  const QList<QLabel *> cells = logConfiguration->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
  int total = 0;
  // Columns pair by index with the header labels, the direct QLabel children of logConfiguration
  // in creation order.
  for (size_t c = 0; c < std::size(LineColumns) && c < size_t(cells.size()); ++c) {
    const auto &column = LineColumns[c];
    // A column takes the largest of its design width, its title plus 12 and each panel's value
    // plus 16; Jamb at 192 with a 230-pixel value becomes 246.
    int width =
        std::max(column.Width, cells[int(c)]->fontMetrics().horizontalAdvance(cells[int(c)]->text()) + 12);
    for (TLinePanel *panel : FPanels)
      if (auto *edit = panel->findChild<QLineEdit *>(QLatin1String(column.Edit)))
        width = std::max(width, edit->fontMetrics().horizontalAdvance(edit->text()) + 16);
    cells[int(c)]->setFixedWidth(width);
    for (TLinePanel *panel : FPanels)
      if (auto *edit = panel->findChild<QLineEdit *>(QLatin1String(column.Edit)))
        edit->setFixedWidth(width);
    total += width;
  }
  // The header row and every panel take the summed width, so the scroll area moves them together.
  logConfiguration->setFixedWidth(total);
  for (TLinePanel *panel : FPanels)
    panel->setFixedWidth(total);
}

// Where the columns do not fit, the ">" that opens an order stands beside the start button, where the
// finger is; the list keeps its columns' order when it shows them all.
void TDoorShopFrame::PlaceOpenColumn()
{
  QHeaderView *header = dbgDoorShopOrders->horizontalHeader();
  const int room = dbgDoorShopOrders->viewport()->width();
  // The customer, the list's first reading, is never cut by the screen's edge: where the columns do not
  // fit it takes the room beside the buttons and wraps (the other columns scroll in after it).
  int customer = OrderWidths[colSubject];
  const int fixed = OrderWidths[colStart] + OrderWidths[colIndicator];
  // With 500 pixels of room, 160 for the buttons plus 400 for the customer overflow, so the
  // customer takes 340, and never less than 160.
  if (fixed + customer > room)
    customer = std::max(160, room - fixed);
  if (header->sectionSize(colSubject) != customer)
    header->resizeSection(colSubject, customer);
  int total = 0;
  for (int c = 0; c <= colIndicator; ++c)
    total += c == colSubject ? customer : OrderWidths[c];
  // The full columns then total 1164, more than 500, so ">" moves to visual position 1 beside the
  // start button; with 1300 pixels the total of 1224 fits and it stays last.
  const int wanted = total <= room ? colIndicator : colStart + 1;
  if (header->visualIndex(colIndicator) != wanted)
    header->moveSection(header->visualIndex(colIndicator), wanted);
}

void TDoorShopFrame::ShowCurrentLine()
{
  TMemTable *lines = FDm->FDMTConfigurator;
  const qint64 current = lines->CurrentRowId();
  for (TLinePanel *panel : FPanels)
    panel->SetCurrent(panel->RowId() == current);
  const QString header = Field(lines, "HdrComment")->AsString();
  // The header comment is not rewritten while Memo1 is being typed in, nor when it already
  // matches.
  if (!Memo1->hasFocus() && Memo1->toPlainText() != header)
    Memo1->setPlainText(header);
  // With no current line there is nowhere to write the header comment.
  Memo1->setEnabled(current >= 0);
  UpdateDoorCount();
}

void TDoorShopFrame::UpdateDoorCount()
{
  // the total of the current order's regular lines, shown while there is a current line
  TMemTable *lines = FDm->FDMTConfigurator;
  // No current line, or an empty NoOfDoors on it, leaves the count blank; otherwise the aggregate
  // over the order's regular lines shows, as "Doors:5".
  if (lines->CurrentRowId() < 0 || Field(lines, "NoOfDoors")->AsString().isEmpty())
    lbNoofDoors->setText(QString());
  else
    lbNoofDoors->setText(QStringLiteral("Doors:") +
                         QString::number(FDm->ConfiguratorTotalDoors()->AsInteger()));
}

// A comment reaches its line when its editor loses the focus, and only when its text changed; the
// line is stored in the local cache at once.
void TDoorShopFrame::WriteComment(qint64 rowId, const char *field, const QString &text)
{
  TMemTable *lines = FDm->FDMTConfigurator;
  // A row outside the current view, such as a line of another order, is not written.
  if (!lines->Active() || lines->ViewRowOf(rowId) < 0)
    return;
  // The row must be current, since the field accessors act on the current row.
  if (lines->CurrentRowId() != rowId && !lines->GotoRow(rowId))
    return;
  TField *comment = Field(lines, field);
  // An unchanged text starts no edit, so nothing is posted and no comment mark changes.
  if (comment->AsString() == text)
    return;
  // Setting the text fires the comment's OnChange, and Post runs BeforePost, which sets the
  // comment marks.
  lines->Edit();
  comment->SetAsString(text);
  lines->Post();
}

void TDoorShopFrame::FitOrderTitle()
{
  // a phone leaves the title a third of the bar: a smaller type keeps it to two lines
  const int width = lbConfiguratorSONo->width();
  // A width of 1 or less means the label has not been laid out yet.
  if (width <= 1)
    return;
  QFont f = lbConfiguratorSONo->font();
  const int before = f.pixelSize();
  // Steps down 2 pixels at a time from OrderTitlePixels until the wrapped title needs at most two
  // lines; if none fits, the smallest size tried stays.
  for (int pixels = OrderTitlePixels; pixels >= OrderTitleMinPixels; pixels -= 2) {
    f.setPixelSize(pixels);
    const QFontMetrics metrics(f);
    const QRect need = metrics.boundingRect(QRect(0, 0, width, 10000), Qt::AlignCenter | Qt::TextWordWrap,
                                            lbConfiguratorSONo->text());
    if (need.height() <= 2 * metrics.lineSpacing())
      break;
  }
  // The font is set only when the size changed.
  if (f.pixelSize() != before)
    lbConfiguratorSONo->setFont(f);
}

void TDoorShopFrame::resizeEvent(QResizeEvent *event)
{
  // Below 640 pixels the date and buttons stack, and the blank button is hidden.
  const bool narrow = width() < 640;
  FToolBarRows->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  // the blank button gives its room to the order's title on a phone
  SpeedButton3->setVisible(!narrow);
  QWidget::resizeEvent(event);
}

void TDoorShopFrame::showEvent(QShowEvent *event)
{
  // a screen shown again after midnight starts at the new day; the host's load follows
  const QDate today = Date().ToQDate();
  if (deScheduleDate->date() != today) {
    // The blocker keeps dateChanged from starting a reload; only the filter is applied again.
    const QSignalBlocker quiet(deScheduleDate);
    deScheduleDate->setDate(today);
    SetFilter();
  }
  QWidget::showEvent(event);
}

bool TDoorShopFrame::eventFilter(QObject *watched, QEvent *event)
{
  // A resized order list places the open column again.
  if (watched == dbgDoorShopOrders->viewport() && event->type() == QEvent::Resize)
    PlaceOpenColumn();
  if (watched == lbConfiguratorSONo && event->type() == QEvent::Resize)
    FitOrderTitle();
  if (watched == Memo1 && event->type() == QEvent::FocusOut)
    Guard([&] {
      // The header comment goes to the current line; with no current line it is dropped.
      if (FDm->FDMTConfigurator->CurrentRowId() >= 0)
        WriteComment(FDm->FDMTConfigurator->CurrentRowId(), "HdrComment", Memo1->toPlainText());
    });
  return QWidget::eventFilter(watched, event);
}
