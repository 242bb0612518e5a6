#include "Frames.Kestrow.h"

#include "receiving/KestrowSend.h"

#include "BarCodeScannerPopup.h"
#include "KestrowDestination.h"
#include "framework/data/DataSetModel.h"
#include "framework/data/MemTable.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "framework/ui/TitleProxy.h"
#include "session/CaptureClientdm.h"
#include "session/Session.h"
#include "viewers/ImageControl.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QColor Green(0x00, 0x80, 0x00);
const QColor Red(0xFF, 0, 0);
const QColor Chartreuse(0x7F, 0xFF, 0x00);
const QColor RoyalBlue(0x41, 0x69, 0xE1);

const QString ScanPrompt = QStringLiteral("Press 'Scan' To Scan Barcode...");

// The checklist: its first column, the item's status, is a check box.
class TChecklistProxy : public TTitleProxy {
public:
  using TTitleProxy::TTitleProxy;
  QVariant data(const QModelIndex &index, int role) const override
  {
    if (index.column() != 0)
      return TTitleProxy::data(index, role);
    switch (role) {
    case Qt::CheckStateRole:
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
    return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
  }
};

QTableView *NewGrid(QWidget *parent, const char *name, TDataSetModel *model, const QStringList &fields,
                    TTitleProxy *titles)
{
  model->SetFieldNames(fields);
  auto *grid = new QTableView(parent);
  grid->setObjectName(QLatin1String(name));
  titles->setParent(grid);
  titles->setSourceModel(model);
  grid->setModel(titles);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(Theme::TouchSize);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setMinimumHeight(Theme::TouchSize);
  grid->horizontalHeader()->setStretchLastSection(true);
  Theme::SetFontPixels(grid, Theme::TextPixels);
  return grid;
}

void Fill(QWidget *widget, const QColor &colour)
{
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

} // namespace

TKestrowFrame::TKestrowFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("KestrowFrame"));
  Fill(this, QColor(0xF4, 0xF4, 0xF4));
  FDestination = std::make_unique<TKestrowDestination>();
  FScan = std::make_unique<TKestrowScan>(*dmCaptureClient, *this, *FDestination);

  TakePhotoFromCameraAction1 = new QAction(QStringLiteral("TakePhotoFromCameraAction1"), this);
  TakePhotoFromLibraryAction = new QAction(QStringLiteral("TakePhotoFromLibraryAction"), this);
  btnLoadAction = new QAction(QStringLiteral("btnLoadAction"), this);
  GetFAAttachAction = new QAction(QStringLiteral("GetFAAttachAction"), this);
  for (QAction *a :
       {TakePhotoFromCameraAction1, TakePhotoFromLibraryAction, btnLoadAction, GetFAAttachAction})
    a->setObjectName(a->text());
  connect(btnLoadAction, &QAction::triggered, this, [this] { Guarded([this] { btnLoadActionExecute(); }); });

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildMessageBar();
  layout->addWidget(Rectangle1);
  layout->addWidget(lbAddress);
  tcKestrow = new QTabWidget(this);
  tcKestrow->setObjectName(QStringLiteral("tcKestrow"));
  tcKestrow->setDocumentMode(true);
  // Four tabs side by side on a phone: narrow padding, and a name that still does not fit is cut short.
  tcKestrow->tabBar()->setExpanding(true);
  tcKestrow->tabBar()->setUsesScrollButtons(false);
  tcKestrow->tabBar()->setElideMode(Qt::ElideRight);
  tcKestrow->tabBar()->setStyleSheet(
      QStringLiteral("QTabBar::tab { min-height: %1px; padding: 0px 6px; }").arg(Theme::TouchSize));
  Theme::SetFontPixels(tcKestrow->tabBar(), 15);
  layout->addWidget(tcKestrow, 1);
  BuildPictures();
  BuildSiteHazards();
  BuildAttachments();
  BuildReceiving();
  BuildToolBar();
  layout->addWidget(ToolBar3);

  // The design state: the attachments tab in front, the checklist hidden, no camera before a scan.
  tcKestrow->setTabVisible(TabSiteHazards, false);
  tcKestrow->setCurrentIndex(TabAttachments);
  ConnectPictures();
  ConnectChecklist();
  Theme::MakeTouchFriendly(this);
}

TKestrowFrame::~TKestrowFrame() = default;

// ---- Layout

void TKestrowFrame::BuildMessageBar()
{
  Rectangle1 = new QWidget(this);
  Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
  Fill(Rectangle1, Chartreuse);
  auto *bar = new QVBoxLayout(Rectangle1);
  bar->setContentsMargins(8, 6, 8, 6);
  lbMessage = new QLabel(ScanPrompt, Rectangle1);
  lbMessage->setObjectName(QStringLiteral("lbMessage"));
  lbMessage->setAlignment(Qt::AlignCenter);
  lbMessage->setWordWrap(true);
  lbMessage->setMinimumHeight(Theme::TouchSize);
  QPalette text = lbMessage->palette();
  text.setColor(QPalette::WindowText, Qt::black);
  lbMessage->setPalette(text);
  Theme::SetFontPixels(lbMessage, 20, true);
  bar->addWidget(lbMessage);

  lbAddress = new QLabel(this);
  lbAddress->setObjectName(QStringLiteral("lbAddress"));
  lbAddress->setAlignment(Qt::AlignCenter);
  lbAddress->setWordWrap(true);
  lbAddress->setContentsMargins(8, 4, 8, 4);
  Theme::SetFontPixels(lbAddress, 16);
  lbAddress->hide();
}

void TKestrowFrame::BuildToolBar()
{
  ToolBar3 = new QWidget(this);
  ToolBar3->setObjectName(QStringLiteral("ToolBar3"));
  const QColor tint = Theme::FillForWhiteText(RoyalBlue);
  Fill(ToolBar3, tint);
  auto *bar = new QHBoxLayout(ToolBar3);
  bar->setContentsMargins(6, 4, 6, 4);
  bar->setSpacing(6);
  auto button = [this, tint](const char *name, const QString &text) {
    auto *b = new QPushButton(text, ToolBar3);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(88, Theme::TouchSize);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: 1px solid white;"
                                    " border-radius: 6px; padding: 4px 10px; }"
                                    "QPushButton:disabled { color: #D0D0D0; border-color: #D0D0D0; }"
                                    "QPushButton:pressed { background: %2; }")
                         .arg(tint.name(), tint.darker(130).name()));
    Theme::SetFontPixels(b, Theme::TextPixels, true);
    return b;
  };
  btnSend = button("btnSend", QStringLiteral("Send"));
  btnCamera = button("btnCamera", QStringLiteral("Camera"));
  btnLoad = button("btnLoad", QStringLiteral("Load"));
  btnScanReset = button("btnScanReset", QStringLiteral("Scan"));
  btnCamera->setEnabled(false);
  btnLoad->setEnabled(false);
  bar->addWidget(btnSend);
  bar->addStretch(1);
  bar->addWidget(btnCamera);
  bar->addWidget(btnLoad);
  bar->addStretch(1);
  bar->addWidget(btnScanReset);
  ToolBar3->installEventFilter(this);

  connect(btnSend, &QPushButton::clicked, this, [this] { Guarded([this] { btnSendClick(); }); });
  connect(btnCamera, &QPushButton::clicked, TakePhotoFromCameraAction1, &QAction::trigger);
  connect(btnLoad, &QPushButton::clicked, btnLoadAction, &QAction::trigger);
  connect(btnScanReset, &QPushButton::clicked, this, [this] { Guarded([this] { btnScanResetClick(); }); });
}

void TKestrowFrame::BuildPictures()
{
  tabPictures = new QWidget(tcKestrow);
  tabPictures->setObjectName(QStringLiteral("tabPictures"));
  auto *layout = new QVBoxLayout(tabPictures);
  layout->setContentsMargins(6, 6, 6, 6);
  imgCameraView = new TImage(tabPictures);
  imgCameraView->setObjectName(QStringLiteral("imgCameraView"));
  imgCameraView->setMinimumHeight(120);
  imgCameraView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  imgCameraView->installEventFilter(this);
  layout->addWidget(imgCameraView, 3);
  lstHistory = new QListWidget(tabPictures);
  lstHistory->setObjectName(QStringLiteral("lstHistory"));
  lstHistory->setIconSize(QSize(64, 64));
  lstHistory->setStyleSheet(
      QStringLiteral("QListWidget::item { min-height: 68px; color: black; }"
                     "QListWidget::item:selected { background: #1F5FA8; color: white; }"));
  Theme::SetFontPixels(lstHistory, Theme::TextPixels);
  layout->addWidget(lstHistory, 2);
  connect(lstHistory, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *item) { Guarded([&] { lstHistoryItemClick(item); }); });
  connect(lstHistory, &QListWidget::itemDoubleClicked, this,
          [this] { Guarded([this] { lstHistoryDblClick(); }); });
  tcKestrow->addTab(tabPictures, QStringLiteral("Pictures"));
}

void TKestrowFrame::BuildSiteHazards()
{
  TdmCaptureClient *dm = dmCaptureClient;
  tabSiteHazards = new QWidget(tcKestrow);
  tabSiteHazards->setObjectName(QStringLiteral("tabSiteHazards"));
  auto *layout = new QVBoxLayout(tabSiteHazards);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  rectRecType = new QWidget(tabSiteHazards);
  rectRecType->setObjectName(QStringLiteral("rectRecType"));
  auto *radios = new QHBoxLayout(rectRecType);
  radios->setContentsMargins(6, 0, 6, 0);
  FRecTypeGroup = new QButtonGroup(this);
  rgSiteHazardLumber = new QRadioButton(QStringLiteral("Lumber"), rectRecType);
  rgSiteHazardFinishing = new QRadioButton(QStringLiteral("Finishing"), rectRecType);
  rgSiteHazardInspection = new QRadioButton(QStringLiteral("Inspection"), rectRecType);
  const char *radioNames[] = {"rgSiteHazardLumber", "rgSiteHazardFinishing", "rgSiteHazardInspection"};
  int i = 0;
  for (QRadioButton *r : {rgSiteHazardLumber, rgSiteHazardFinishing, rgSiteHazardInspection}) {
    r->setObjectName(QLatin1String(radioNames[i++]));
    Theme::SetFontPixels(r, Theme::TextPixels);
    FRecTypeGroup->addButton(r);
    radios->addWidget(r);
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        Guarded([this] { rgSiteHazardLumberChange(); });
    });
  }
  rgSiteHazardLumber->setChecked(true);
  layout->addWidget(rectRecType);

  rectMileage = new QWidget(tabSiteHazards);
  rectMileage->setObjectName(QStringLiteral("rectMileage"));
  auto *mileage = new QHBoxLayout(rectMileage);
  mileage->setContentsMargins(6, 0, 6, 0);
  auto *odometer = new QLabel(QStringLiteral("  Odometer Reading:"), rectMileage);
  Theme::SetFontPixels(odometer, Theme::TextPixels);
  edOdometerReading = new QLineEdit(rectMileage);
  edOdometerReading->setObjectName(QStringLiteral("edOdometerReading"));
  edOdometerReading->setInputMethodHints(Qt::ImhDigitsOnly);
  edOdometerReading->setMinimumHeight(Theme::TouchSize);
  Theme::SetFontPixels(edOdometerReading, 18);
  mileage->addWidget(odometer);
  mileage->addWidget(edOdometerReading, 1);
  rectMileage->hide();
  layout->addWidget(rectMileage);
  connect(edOdometerReading, &QLineEdit::textEdited, this,
          [this] { Guarded([this] { edOdometerReadingChangeTracking(); }); });

  FSiteHazardsModel = std::make_unique<TDataSetModel>(dm->FDMTSiteHazards);
  dbgSiteHazards = NewGrid(
      tabSiteHazards, "dbgSiteHazards", FSiteHazardsModel.get(),
      {QStringLiteral("DEFAULT_STATUS"), QStringLiteral("SHORT_DESCRIPTION"), QStringLiteral("DESCRIPTION")},
      new TChecklistProxy(
          {QStringLiteral("Status"), QStringLiteral("Description"), QStringLiteral("Description")}, nullptr));
  Theme::SetFontPixels(dbgSiteHazards, 20);
  dbgSiteHazards->setStyleSheet(QStringLiteral("QTableView::indicator { width: 28px; height: 28px; }"));
  dbgSiteHazards->horizontalHeader()->setStretchLastSection(false);
  dbgSiteHazards->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  dbgSiteHazards->setColumnWidth(0, 80);
  dbgSiteHazards->setColumnWidth(2, 800);
  dbgSiteHazards->setColumnHidden(2, true);
  dbgSiteHazards->setWordWrap(true);
  layout->addWidget(dbgSiteHazards, 1);

  gbComment = new QGroupBox(QStringLiteral(" Comment "), tabSiteHazards);
  gbComment->setObjectName(QStringLiteral("gbComment"));
  Theme::SetFontPixels(gbComment, Theme::TextPixels);
  auto *comment = new QVBoxLayout(gbComment);
  comment->setContentsMargins(6, 4, 6, 6);
  memComment = new QPlainTextEdit(gbComment);
  memComment->setObjectName(QStringLiteral("memComment"));
  memComment->setFixedHeight(80);
  comment->addWidget(memComment);
  layout->addWidget(gbComment);

  auto *bottom = new QWidget(tabSiteHazards);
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
  for (QWidget *w : {rectSiteHazardButton, rectComment})
    w->installEventFilter(this);
  connect(btnSiteHazardConfirmed, &QPushButton::clicked, this,
          [this] { Guarded([this] { btnSiteHazardConfirmedClick(); }); });
  tcKestrow->addTab(tabSiteHazards, QStringLiteral("Site Hazards"));
  ShowConfirmation();
}

void TKestrowFrame::BuildAttachments()
{
  tabAttachments = new QWidget(tcKestrow);
  tabAttachments->setObjectName(QStringLiteral("tabAttachments"));
  auto *layout = new QVBoxLayout(tabAttachments);
  layout->setContentsMargins(0, 0, 0, 0);
  FAttachmentsModel = std::make_unique<TDataSetModel>(dmCaptureClient->FDMTQVXAttachments);
  dbgImage = NewGrid(tabAttachments, "dbgImage", FAttachmentsModel.get(), {QStringLiteral("DESCRIPTION")},
                     new TTitleProxy({QStringLiteral("Description")}, nullptr));
  connect(dbgImage, &QTableView::doubleClicked, this, [this] { Guarded([this] { dbgImageDblClick(); }); });
  connect(dbgImage, &QTableView::clicked, this, [this] { dbgImageTap(); });
  layout->addWidget(dbgImage);
  tcKestrow->addTab(tabAttachments, QStringLiteral("Attachments"));
}

void TKestrowFrame::BuildReceiving()
{
  tabReceiving = new QWidget(tcKestrow);
  tabReceiving->setObjectName(QStringLiteral("tabReceiving"));
  auto *layout = new QVBoxLayout(tabReceiving);
  layout->setContentsMargins(0, 0, 0, 0);
  FPODetailModel = std::make_unique<TDataSetModel>(dmCaptureClient->FDMTPODetail);
  dbgPODetail = NewGrid(tabReceiving, "dbgPODetail", FPODetailModel.get(),
                        {QStringLiteral("PART_NO_DESC"), QStringLiteral("QTY_ORDERED"), QStringLiteral("UOM"),
                         QStringLiteral("QTY_OS")},
                        new TTitleProxy({QStringLiteral("Description"), QStringLiteral("Quantity"),
                                         QStringLiteral("U/M"), QStringLiteral("Qty O/S")},
                                        nullptr));
  dbgPODetail->horizontalHeader()->setStretchLastSection(false);
  dbgPODetail->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < 4; ++column)
    dbgPODetail->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  Theme::SayWhenEmpty(dbgPODetail, QStringLiteral("No purchase-order lines to show."));
  layout->addWidget(dbgPODetail);
  tcKestrow->addTab(tabReceiving, QStringLiteral("Receiving"));
}

void TKestrowFrame::SetTabTextColour(int tab, QColor colour)
{
  const QColor background = tcKestrow->tabBar()->palette().color(QPalette::Window);
  tcKestrow->tabBar()->setTabTextColor(tab, Theme::ReadableOn(colour, background));
}

bool TKestrowFrame::eventFilter(QObject *watched, QEvent *event)
{
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    if (watched == rectSiteHazardButton || watched == rectComment)
      Guarded([this] { btnSiteHazardConfirmedClick(); });
    else if (watched == imgCameraView)
      Guarded([this] { imgCameraViewClick(); });
    else if (watched == ToolBar3)
      ToolBar3Click();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- The road of a code

void TKestrowFrame::ParseBarCode(const QString &AResult)
{
  FScan->ParseBarCode(AResult);
}

void TKestrowFrame::SetMobileLabels(bool ButtonState)
{
  FScan->SetMobileLabels(ButtonState);
}

void TKestrowFrame::DiscardAnswered(const QString &pendingCode)
{
  FScan->DiscardAnswered(pendingCode);
}

void TKestrowFrame::SetTabControls()
{
  if (Session().HostConnected())
    SetMessageText();
  else
    TriggerShellAction(QStringLiteral("ConfigAction"));
}

void TKestrowFrame::SetMessageText()
{
  FScan->SetMessageText();
}

void TKestrowFrame::ProcessBarcode()
{
  TMSFMXNativeBarCodeScannerPopup1->Show();
}

void TKestrowFrame::btnScanResetClick()
{
  FDestination->SetLatLng();
  if (FScanResetTag != 0) {
    FScan->Reset();
    return;
  }
  if (!TMSFMXNativeBarCodeScannerPopup1) {
    TMSFMXNativeBarCodeScannerPopup1 = new TBarCodeScannerPopup(this);
    connect(TMSFMXNativeBarCodeScannerPopup1, &TBarCodeScannerPopup::codeCaptured, this,
            [this](const QString &code) { Guarded([&] { ParseBarCode(code); }); });
  }
  if (IShell *shell = Shell())
    shell->GetConnection();
  SetTabControls();
  if (Session().HostConnected())
    ProcessBarcode();
}

// ---- Pictures: Frames.Kestrow.Pictures.cpp; checklist and odometer: Frames.Kestrow.Checklist.cpp

void TKestrowFrame::SiteHazardConfirmedChanged()
{
  ++FChecklistChanges;
  ShowConfirmation();
  ActivateSendButton();
}

void TKestrowFrame::ShowConfirmation()
{
  const bool confirmed = FScan->SiteHazardConfirmed();
  Fill(rectSiteHazardButton, Theme::FillForWhiteText(confirmed ? Green : Red));
  SetTabTextColour(TabSiteHazards, confirmed ? Green : Red);
  btnSiteHazardConfirmed->setText(confirmed ? QStringLiteral("Confirmed") : QStringLiteral("Confirm"));
}

// ---- Sending

// ---- What the screen shows

void TKestrowFrame::SetMessageText(const QString &text)
{
  lbMessage->setText(text);
}

void TKestrowFrame::SetAddressText(const QString &text)
{
  lbAddress->setText(text);
}

void TKestrowFrame::SetAddressVisible(bool visible)
{
  lbAddress->setVisible(visible);
}

void TKestrowFrame::SetLoadVisible(bool visible)
{
  btnLoad->setVisible(visible);
}

void TKestrowFrame::SetCameraActive(bool active)
{
  btnCamera->setVisible(active);
  btnCamera->setEnabled(active);
}

void TKestrowFrame::SetLongDescriptionVisible(bool visible)
{
  dbgSiteHazards->setColumnHidden(2, !visible);
}

void TKestrowFrame::SetMileageBarVisible(bool visible)
{
  rectMileage->setVisible(visible);
}

void TKestrowFrame::SetRecTypeVisible(bool visible)
{
  rectRecType->setVisible(visible);
}

void TKestrowFrame::SelectLumber()
{
  const QSignalBlocker blocker(rgSiteHazardLumber);
  rgSiteHazardLumber->setChecked(true);
}

void TKestrowFrame::SetSiteHazardTabText(const QString &text)
{
  tcKestrow->setTabText(TabSiteHazards, text);
}

void TKestrowFrame::SetSiteHazardTabVisible(bool visible)
{
  SetTabVisible(TabSiteHazards, visible);
}

void TKestrowFrame::SetAttachmentsTabVisible(bool visible)
{
  SetTabVisible(TabAttachments, visible);
}

void TKestrowFrame::SetTabVisible(int tab, bool visible)
{
  // A tab hidden while in front leaves the pictures in front, not whichever tab comes next.
  const bool inFront = tcKestrow->currentIndex() == tab;
  tcKestrow->setTabVisible(tab, visible);
  if (!visible && inFront)
    tcKestrow->setCurrentIndex(TabPictures);
}

void TKestrowFrame::ShowSiteHazardTab()
{
  tcKestrow->setCurrentIndex(TabSiteHazards);
}

void TKestrowFrame::ShowPicturesTab()
{
  tcKestrow->setCurrentIndex(TabPictures);
}

void TKestrowFrame::SetScanResetButton(const QString &text, int tag)
{
  btnScanReset->setText(text);
  FScanResetTag = tag;
}

int TKestrowFrame::PictureCount() const
{
  return FPictures.Count();
}

void TKestrowFrame::ClearPictures()
{
  FPictures.Clear();
  lstHistory->clear();
}

void TKestrowFrame::ClearComment()
{
  memComment->clear();
}

void TKestrowFrame::ClearOdometer()
{
  edOdometerReading->clear();
}

void TKestrowFrame::ClearPreview()
{
  ShowInPreview(QImage());
}

void TKestrowFrame::AskDiscardPictures(const QString &pendingCode)
{
  if (IShell *shell = Shell())
    shell->ShowMessageDlg(QStringLiteral("All Pictures Will Be Discarded - Continue?"), dtYesNo, msgScanReset,
                          QVariant(pendingCode));
}

void TKestrowFrame::ShowError(const QString &text)
{
  ShowShellMessage(text);
}
