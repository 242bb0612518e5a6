/*
 * Builds the yard-receiving screen top to bottom: a message bar, an address line, a tab widget
 * with four tabs, and a tool bar of four buttons. Button and action clicks run through Guarded,
 * and the scan and reset button creates the barcode popup at its first use. The scan work is
 * handed to TKestrowScan, which calls back into the view methods here to set texts, show or hide
 * parts and clear the document. The order of construction matters: FScan must exist before any
 * layout is built, because building the checklist tab already asks the scan for its confirmation.
 */
#include "Frames.Kestrow.h"

#include "receiving/KestrowSend.h"

#include "BarCodeScannerPopup.h"
#include "KestrowDestination.h"
#include "KestrowWidgets.h"
#include "capture/CaptureClientdm.h"
#include "framework/data/DataSetModel.h"
#include "framework/data/MemTable.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "framework/ui/TitleProxy.h"
#include "session/Session.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

using KestrowWidgets::Fill;
using KestrowWidgets::NewGrid;

namespace {

// The checklist tab's text colours for confirmed and unconfirmed; the other two colour the message
// bar and the tool bar.
const QColor Green = QColor::fromRgba(KestrowPictures::Green);
const QColor Red = QColor::fromRgba(KestrowPictures::Red);
const QColor Chartreuse(0x7F, 0xFF, 0x00);
const QColor RoyalBlue(0x41, 0x69, 0xE1);

const QString ScanPrompt = QStringLiteral("Press 'Scan' To Scan Barcode...");

} // namespace

TKestrowFrame::TKestrowFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("KestrowFrame"));
  Fill(this, QColor(0xF4, 0xF4, 0xF4));
  // Keeps one core for the screen; 8 cores give 7 encoders, and 1 core still gives 1.
  FEncoders.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
  FDestination = std::make_unique<TKestrowDestination>();
  // The destination comes first because the scan is given a reference to it.
  FScan = std::make_unique<TKestrowScan>(*dmCaptureClient, *this, *FDestination);

  TakePhotoFromCameraAction1 = new QAction(QStringLiteral("TakePhotoFromCameraAction1"), this);
  TakePhotoFromLibraryAction = new QAction(QStringLiteral("TakePhotoFromLibraryAction"), this);
  btnLoadAction = new QAction(QStringLiteral("btnLoadAction"), this);
  GetFAAttachAction = new QAction(QStringLiteral("GetFAAttachAction"), this);
  // Each object name equals its action's text.
  for (QAction *a :
       {TakePhotoFromCameraAction1, TakePhotoFromLibraryAction, btnLoadAction, GetFAAttachAction})
    a->setObjectName(a->text());
  // The Load action runs only the test hook, which is empty in the program.
  connect(btnLoadAction, &QAction::triggered, this, [this] { Guarded([this] { btnLoadActionExecute(); }); });

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Creates the message bar and the address label, so both exist before they are added to the
  // layout.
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
  // Each addTab appends, so the order of these calls has to match the TKestrowTab values 0 to 3.
  BuildPictures();
  BuildSiteHazards();
  BuildAttachments();
  BuildReceiving();
  // Comes after the actions are made, since the Camera and Load buttons connect to them.
  BuildToolBar();
  layout->addWidget(ToolBar3);

  // The design state: the attachments tab in front, the checklist hidden, no camera before a scan.
  tcKestrow->setTabVisible(TabSiteHazards, false);
  tcKestrow->setCurrentIndex(TabAttachments);
  // The wiring needs the tabs built above.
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
  // One tint serves for the bar's fill, the buttons' background and, darkened, the pressed state.
  const QColor tint = Theme::FillForWhiteText(RoyalBlue);
  Fill(ToolBar3, tint);
  auto *bar = new QHBoxLayout(ToolBar3);
  bar->setContentsMargins(6, 4, 6, 4);
  bar->setSpacing(6);
  auto button = [this, tint](const char *name, const QString &text) {
    auto *b = new QPushButton(text, ToolBar3);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(88, Theme::TouchSize);
    // The buttons never take focus.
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
  // No camera and no load before a scan; SetCameraActive turns the camera back on.
  btnCamera->setEnabled(false);
  btnLoad->setEnabled(false);
  bar->addWidget(btnSend);
  bar->addStretch(1);
  bar->addWidget(btnCamera);
  bar->addWidget(btnLoad);
  bar->addStretch(1);
  bar->addWidget(btnScanReset);
  // Lets eventFilter see clicks on the bar itself.
  ToolBar3->installEventFilter(this);

  connect(btnSend, &QPushButton::clicked, this, [this] { Guarded([this] { btnSendClick(); }); });
  // The Camera and Load buttons fire their actions, so a button press and a triggered action take
  // the same road.
  connect(btnCamera, &QPushButton::clicked, TakePhotoFromCameraAction1, &QAction::trigger);
  connect(btnLoad, &QPushButton::clicked, btnLoadAction, &QAction::trigger);
  connect(btnScanReset, &QPushButton::clicked, this, [this] { Guarded([this] { btnScanResetClick(); }); });
}

void TKestrowFrame::BuildPictures()
{
  tabPictures = new TKestrowPicturesTab(tcKestrow);
  lstHistory = tabPictures->lstHistory;
  imgCameraView = tabPictures->imgCameraView;
  btnDeletePicture = tabPictures->btnDeletePicture;
  tcKestrow->addTab(tabPictures, QStringLiteral("Pictures"));
}

void TKestrowFrame::BuildSiteHazards()
{
  tabSiteHazards = new TKestrowChecklistTab(dmCaptureClient->FDMTSiteHazards, tcKestrow);
  TKestrowChecklistTab *tab = tabSiteHazards;
  rectRecType = tab->rectRecType;
  rgSiteHazardLumber = tab->rgSiteHazardLumber;
  rgSiteHazardFinishing = tab->rgSiteHazardFinishing;
  rgSiteHazardInspection = tab->rgSiteHazardInspection;
  rectMileage = tab->rectMileage;
  edOdometerReading = tab->edOdometerReading;
  dbgSiteHazards = tab->dbgSiteHazards;
  gbComment = tab->gbComment;
  memComment = tab->memComment;
  rectSiteHazardButton = tab->rectSiteHazardButton;
  btnSiteHazardConfirmed = tab->btnSiteHazardConfirmed;
  rectComment = tab->rectComment;
  tcKestrow->addTab(tabSiteHazards, QStringLiteral("Site Hazards"));
  // Reads the scan's confirmation, which is why FScan is made before the layout.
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
  // Column 0, the description, takes the spare width; the three number columns fit their contents.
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
  // The colour is adjusted against the tab bar's own background so the text stays readable.
  const QColor background = tcKestrow->tabBar()->palette().color(QPalette::Window);
  tcKestrow->tabBar()->setTabTextColor(tab, Theme::ReadableOn(colour, background));
}

bool TKestrowFrame::eventFilter(QObject *watched, QEvent *event)
{
  // Only a left-button release counts as a click on the tool bar.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    if (watched == ToolBar3)
      ToolBar3Click();
  }
  // The event is passed on, not consumed.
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
  // Without a host connection the configuration action is opened instead of setting the message.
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
  // Expects the popup to exist; btnScanResetClick creates it before calling this.
  TMSFMXNativeBarCodeScannerPopup1->Show();
}

void TKestrowFrame::btnScanResetClick()
{
  // The position is refreshed in both modes, before the tag chooses between a reset and a scan.
  FDestination->SetLatLng();
  if (FScanResetTag != 0) {
    FScan->Reset();
    return;
  }
  // Created once, at the first scan; its captured codes go to ParseBarCode.
  if (!TMSFMXNativeBarCodeScannerPopup1) {
    TMSFMXNativeBarCodeScannerPopup1 = new TBarCodeScannerPopup(this);
    connect(TMSFMXNativeBarCodeScannerPopup1, &TBarCodeScannerPopup::codeCaptured, this,
            [this](const QString &code) { Guarded([&] { ParseBarCode(code); }); });
  }
  if (IShell *shell = Shell())
    shell->GetConnection();
  SetTabControls();
  // Asked again after GetConnection, so the scanner opens only when the connection is up.
  if (Session().HostConnected())
    ProcessBarcode();
}

// ---- Pictures: Frames.Kestrow.Pictures.cpp; checklist and odometer: Frames.Kestrow.Checklist.cpp

void TKestrowFrame::SiteHazardConfirmedChanged()
{
  ShowConfirmation();
  ActivateSendButton();
}

void TKestrowFrame::ShowConfirmation()
{
  const bool confirmed = FScan->SiteHazardConfirmed();
  tabSiteHazards->ShowConfirmation(confirmed);
  SetTabTextColour(TabSiteHazards, confirmed ? Green : Red);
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
  // The long description column is hidden or shown first, then the orientation lays the columns
  // out again.
  dbgSiteHazards->setColumnHidden(TKestrowChecklistTab::ColLong, !visible);
  // A wide window shows the long text in place of the short one: an asset's list, already on screen
  // when this runs, would be left with no text column.
  SetOrientation();
}

void TKestrowFrame::SetMileageBarVisible(bool visible)
{
  rectMileage->setVisible(visible);
  // An asset without an inspection set up has nowhere on the server to keep a reading.
  const bool kept = !visible || FScan->HasChecklist();
  edOdometerReading->setEnabled(kept);
  edOdometerReading->setPlaceholderText(kept ? QString() : QStringLiteral("No Inspection"));
}

void TKestrowFrame::SetRecTypeVisible(bool visible)
{
  rectRecType->setVisible(visible);
}

void TKestrowFrame::SelectLumber()
{
  // Checked with its signals blocked, so the radio's change handler does not run.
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
  // Stored for btnScanResetClick and HoldsUnsent, which treat any value other than 0 as a scanned
  // document.
  FScanResetTag = tag;
}

int TKestrowFrame::PictureCount() const
{
  return FPictures.Count();
}

void TKestrowFrame::ClearPictures()
{
  FPictures.Clear();
  // The id sets are cleared with the list, so no old id counts towards the next document's sends.
  FSentPictures.clear();
  FUnsettledPictures.clear();
  tabPictures->Clear();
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
  // The waiting code rides with msgScanReset, so the Yes can hand it on to DiscardAnswered.
  if (IShell *shell = Shell())
    shell->ShowMessageDlg(QStringLiteral("All Pictures Will Be Discarded - Continue?"), dtYesNo, msgScanReset,
                          QVariant(pendingCode));
}

void TKestrowFrame::ShowError(const QString &text)
{
  ShowShellMessage(text);
}
