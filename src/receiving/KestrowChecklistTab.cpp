/*
 * Builds the checklist tab top to bottom and turns what the user does into signals. The parts are
 * the record-type radios, the odometer bar (hidden at first), the grid over the site-hazards
 * table, the comment box and the confirm bar. The grid reads the table through a TDataSetModel the
 * tab holds, seen through a proxy that draws the status column as check boxes. A delegate catches
 * taps on those boxes, so the view never edits the model itself; it emits StatusToggled and the
 * receiver changes the row. The tab changes only its own look: the confirm bar's colour and text,
 * and which description column shows.
 */
#include "KestrowChecklistTab.h"
#include "KestrowChecklist.h"

#include "KestrowPictures.h"
#include "KestrowWidgets.h"
#include "framework/data/DataSetModel.h"
#include "framework/ui/Theme.h"
#include "framework/ui/TitleProxy.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using KestrowWidgets::Fill;

namespace {

// The checklist: its first column, the item's status, is a check box.
class TChecklistProxy : public TTitleProxy {
public:
  using TTitleProxy::TTitleProxy;
  QVariant data(const QModelIndex &index, int role) const override
  {
    // Only the status column is altered; every other column passes through unchanged.
    if (index.column() != 0)
      return TTitleProxy::data(index, role);
    switch (role) {
    case Qt::CheckStateRole:
      // The check state is the truth of the EditRole value, and DisplayRole is emptied so the raw
      // boolean text is not drawn beside the box.
      return TTitleProxy::data(index, Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::DisplayRole:
      return QVariant();
    default:
      return TTitleProxy::data(index, role);
    }
  }
  Qt::ItemFlags flags(const QModelIndex &index) const override
  {
    const Qt::ItemFlags flags = TTitleProxy::flags(index);
    // UserCheckable makes the view draw a live check box, though the toggle itself is done by
    // TCheckDelegate.
    return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
  }
};

// The status column's check boxes: a tap anywhere in the cell or Space toggles the row through the
// table, so the table's change rules run.
class TCheckDelegate : public QStyledItemDelegate {
public:
  TCheckDelegate(std::function<void(int)> toggle, QObject *parent)
      : QStyledItemDelegate(parent), FToggle(std::move(toggle))
  {
  }
  bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
                   const QModelIndex &index) override
  {
    const bool tap = event->type() == QEvent::MouseButtonRelease &&
                     static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    const bool space =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    // A press or double-click is not handled here, so only the release toggles and one tap toggles
    // once.
    if (!tap && !space)
      return false;
    // The event is consumed so the base delegate cannot also flip the state through setData; the
    // row index is passed on unchanged.
    FToggle(index.row());
    return true;
  }

private:
  std::function<void(int)> FToggle;
};

} // namespace

TKestrowChecklistTab::TKestrowChecklistTab(TMemTable *FDMTSiteHazards, QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("tabSiteHazards"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  rectRecType = new QWidget(this);
  rectRecType->setObjectName(QStringLiteral("rectRecType"));
  auto *radios = new QHBoxLayout(rectRecType);
  radios->setContentsMargins(6, 0, 6, 0);
  FRecTypeGroup = new QButtonGroup(this);
  rgSiteHazardLumber = new QRadioButton(QStringLiteral("Lumber"), rectRecType);
  rgSiteHazardFinishing = new QRadioButton(QStringLiteral("Finishing"), rectRecType);
  rgSiteHazardInspection = new QRadioButton(QStringLiteral("Inspection"), rectRecType);
  const char *radioNames[] = {"rgSiteHazardLumber", "rgSiteHazardFinishing", "rgSiteHazardInspection"};
  int i = 0;
  // The names array is in the same order as this list, and i pairs each radio with its name.
  for (QRadioButton *r : {rgSiteHazardLumber, rgSiteHazardFinishing, rgSiteHazardInspection}) {
    r->setObjectName(QLatin1String(radioNames[i++]));
    Theme::SetFontPixels(r, Theme::TextPixels);
    FRecTypeGroup->addButton(r);
    radios->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // toggled fires for the radio losing the check as well as the one gaining it; only the one
      // turning on emits, so one choice gives one signal.
      if (on)
        emit RecTypeChosen();
    });
  }
  // Lumber is checked after the connections, so RecTypeChosen is emitted once during construction,
  // before any outside receiver can be connected.
  rgSiteHazardLumber->setChecked(true);
  layout->addWidget(rectRecType);

  rectMileage = new QWidget(this);
  rectMileage->setObjectName(QStringLiteral("rectMileage"));
  auto *mileage = new QHBoxLayout(rectMileage);
  mileage->setContentsMargins(6, 0, 6, 0);
  auto *odometer = new QLabel(QStringLiteral("  Odometer Reading:"), rectMileage);
  Theme::SetFontPixels(odometer, Theme::TextPixels);
  edOdometerReading = new QLineEdit(rectMileage);
  edOdometerReading->setObjectName(QStringLiteral("edOdometerReading"));
  edOdometerReading->setInputMethodHints(Qt::ImhDigitsOnly);
  // What the server takes: seven digits at most.
  edOdometerReading->setMaxLength(KestrowChecklist::MaxMileageDigits);
  edOdometerReading->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(KestrowChecklist::MaxMileageDigits)),
      edOdometerReading));
  edOdometerReading->setMinimumHeight(Theme::TouchSize);
  Theme::SetFontPixels(edOdometerReading, 18);
  mileage->addWidget(odometer);
  mileage->addWidget(edOdometerReading, 1);
  // The odometer bar starts hidden, and the tab never shows it itself.
  rectMileage->hide();
  layout->addWidget(rectMileage);
  // textEdited fires only for the user's edits, not for setText, so filling the field in code
  // emits no OdometerEdited.
  connect(edOdometerReading, &QLineEdit::textEdited, this, &TKestrowChecklistTab::OdometerEdited);

  FModel = std::make_unique<TDataSetModel>(FDMTSiteHazards);
  // The field order gives columns 0, 1 and 2, matching ColStatus, ColShort and ColLong. Both
  // description columns are titled "Description" because only one shows at a time.
  dbgSiteHazards = KestrowWidgets::NewGrid(
      this, "dbgSiteHazards", FModel.get(),
      {QStringLiteral("DEFAULT_STATUS"), QStringLiteral("SHORT_DESCRIPTION"), QStringLiteral("DESCRIPTION")},
      new TChecklistProxy(
          {QStringLiteral("Status"), QStringLiteral("Description"), QStringLiteral("Description")}, nullptr));
  Theme::SetFontPixels(dbgSiteHazards, 20);
  // Stretching the last section is turned off so the short column, not the hidden long one, takes
  // the spare width; the grid starts in the portrait layout.
  dbgSiteHazards->horizontalHeader()->setStretchLastSection(false);
  dbgSiteHazards->horizontalHeader()->setSectionResizeMode(ColShort, QHeaderView::Stretch);
  dbgSiteHazards->setColumnWidth(ColStatus, 80);
  dbgSiteHazards->setColumnWidth(ColLong, 800);
  dbgSiteHazards->setColumnHidden(ColLong, true);
  dbgSiteHazards->setWordWrap(true);
  dbgSiteHazards->setItemDelegateForColumn(
      ColStatus, new TCheckDelegate([this](int row) { emit StatusToggled(row); }, dbgSiteHazards));
  layout->addWidget(dbgSiteHazards, 1);

  gbComment = new QGroupBox(QStringLiteral(" Comment "), this);
  gbComment->setObjectName(QStringLiteral("gbComment"));
  Theme::SetFontPixels(gbComment, Theme::TextPixels);
  auto *comment = new QVBoxLayout(gbComment);
  comment->setContentsMargins(6, 4, 6, 6);
  memComment = new QPlainTextEdit(gbComment);
  memComment->setObjectName(QStringLiteral("memComment"));
  memComment->setFixedHeight(80);
  comment->addWidget(memComment);
  layout->addWidget(gbComment);

  auto *bottom = new QWidget(this);
  auto *bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(0);
  rectSiteHazardButton = new QWidget(bottom);
  rectSiteHazardButton->setObjectName(QStringLiteral("rectSiteHazardButton"));
  rectSiteHazardButton->setMinimumHeight(Theme::TouchSize + 8);
  auto *buttonLayout = new QHBoxLayout(rectSiteHazardButton);
  buttonLayout->setContentsMargins(4, 4, 4, 4);
  btnSiteHazardConfirmed = new QPushButton(QStringLiteral("Confirm"), rectSiteHazardButton);
  btnSiteHazardConfirmed->setObjectName(QStringLiteral("btnSiteHazardConfirmed"));
  btnSiteHazardConfirmed->setFlat(true);
  // NoFocus keeps a tap on Confirm from taking focus away from the odometer field or the comment.
  btnSiteHazardConfirmed->setFocusPolicy(Qt::NoFocus);
  btnSiteHazardConfirmed->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; }"));
  Theme::SetFontPixels(btnSiteHazardConfirmed, 20, true);
  buttonLayout->addWidget(btnSiteHazardConfirmed);
  rectComment = new QWidget(bottom);
  rectComment->setObjectName(QStringLiteral("rectComment"));
  rectComment->setFixedWidth(Theme::TouchSize);
  bottomLayout->addWidget(rectSiteHazardButton, 1);
  bottomLayout->addWidget(rectComment);
  layout->addWidget(bottom);
  // Both bars are filtered so that a tap anywhere on the coloured bar, or on the square beside it,
  // counts as Confirm, not only a tap on the button's text.
  for (QWidget *w : {rectSiteHazardButton, rectComment})
    w->installEventFilter(this);
  connect(btnSiteHazardConfirmed, &QPushButton::clicked, this, &TKestrowChecklistTab::ConfirmClicked);
  // The tab starts unconfirmed: a red fill and "Confirm".
  ShowConfirmation(false);
}

TKestrowChecklistTab::~TKestrowChecklistTab() = default;

void TKestrowChecklistTab::SetCurrentRow(int row)
{
  FModel->SetCurrentRow(row);
}

void TKestrowChecklistTab::ShowConfirmation(bool confirmed)
{
  const QColor colour = QColor::fromRgba(confirmed ? KestrowPictures::Green : KestrowPictures::Red);
  // The colour is passed through FillForWhiteText because the style sheet draws the button's text
  // in white.
  Fill(rectSiteHazardButton, Theme::FillForWhiteText(colour));
  btnSiteHazardConfirmed->setText(confirmed ? QStringLiteral("Confirmed") : QStringLiteral("Confirm"));
}

void TKestrowChecklistTab::SetPortraitColumns(bool portrait)
{
  // Exactly one description column shows, and that one is set to Stretch; in portrait, for
  // example, ColShort shows and stretches while ColLong is hidden.
  dbgSiteHazards->setColumnHidden(ColShort, !portrait);
  dbgSiteHazards->setColumnHidden(ColLong, portrait);
  dbgSiteHazards->horizontalHeader()->setSectionResizeMode(portrait ? ColShort : ColLong,
                                                           QHeaderView::Stretch);
}

int TKestrowChecklistTab::MinimumUsefulHeight() const
{
  constexpr int rows = 2;
  // For example, a 30-pixel header and 40-pixel rows give 30 + 2 × 40 = 110 for the grid.
  const int grid = dbgSiteHazards->horizontalHeader()->sizeHint().height() +
                   rows * dbgSiteHazards->verticalHeader()->defaultSectionSize();
  // The taller of the radio bar and the odometer bar is counted, and the comment box is left out.
  return std::max(rectRecType->sizeHint().height(), rectMileage->sizeHint().height()) + grid +
         rectSiteHazardButton->minimumHeight();
}

bool TKestrowChecklistTab::eventFilter(QObject *watched, QEvent *event)
{
  // A release on the button itself goes to the button and arrives through clicked, not through
  // this filter, so one tap emits once.
  if ((watched == rectSiteHazardButton || watched == rectComment) &&
      event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
    emit ConfirmClicked();
  // The event is never consumed here and always goes on to the base handling.
  return QWidget::eventFilter(watched, event);
}
