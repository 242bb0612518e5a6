#pragma once

#include "receiving/KestrowChecklist.h"
#include "receiving/KestrowChecklistTab.h"
#include "receiving/KestrowPictures.h"
#include "receiving/KestrowPicturesTab.h"
#include "receiving/KestrowScan.h"
#include "receiving/ReceivingModule.h"
#include "viewers/Gestures.h"

#include <QImage>
#include <QSet>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TBarCodeScannerPopup;
class TDataSetModel;
class TField;
class TImage;
class TKestrowDestination;
class TKestrowSend;
class ISendProgress;
class TMemTableListener;

// The yard-receiving screen: a document is identified by its scanned or typed code, its goods are
// photographed, its site-hazard or inspection checklist is filled in, and everything is sent to the
// server. The road of a code is TKestrowScan's; the frame shows what it decides.
class TKestrowFrame : public QWidget, public IKestrowView, public IReceivingFrame, public IPictureTaps {
  Q_OBJECT
public:
  // Works on dmCaptureClient, which must exist; asks and reports through the running shell.
  explicit TKestrowFrame(QWidget *parent = nullptr);
  ~TKestrowFrame() override;

  // What a picture item of lstHistory carries besides its text (the picture's name).
  using TPictureRole = TKestrowPicturesTab::TPictureRole;
  static constexpr TPictureRole PictureBitmapRole = TKestrowPicturesTab::PictureBitmapRole;
  static constexpr TPictureRole PictureDetailRole = TKestrowPicturesTab::PictureDetailRole;
  static constexpr TPictureRole PictureTagRole = TKestrowPicturesTab::PictureTagRole;
  static constexpr TPictureRole PictureIdRole = TKestrowPicturesTab::PictureIdRole;
  // The tabs of tcKestrow, in order.
  enum TKestrowTab : int { TabPictures = 0, TabSiteHazards = 1, TabAttachments = 2, TabReceiving = 3 };

  // Bottom tool bar
  QWidget *ToolBar3 = nullptr;
  QPushButton *btnSend = nullptr;
  QPushButton *btnCamera = nullptr;
  QPushButton *btnLoad = nullptr;
  QPushButton *btnScanReset = nullptr;
  // Message bar and address
  QWidget *Rectangle1 = nullptr;
  QLabel *lbMessage = nullptr;
  QLabel *lbAddress = nullptr;
  QTabWidget *tcKestrow = nullptr;
  // Pictures: the tab's own widgets
  TKestrowPicturesTab *tabPictures = nullptr;
  QListWidget *lstHistory = nullptr;
  TImage *imgCameraView = nullptr;
  QPushButton *btnDeletePicture = nullptr; // removes the selected picture
  // Site hazards / inspection: the tab's own widgets
  TKestrowChecklistTab *tabSiteHazards = nullptr;
  QWidget *rectRecType = nullptr;
  QRadioButton *rgSiteHazardLumber = nullptr;
  QRadioButton *rgSiteHazardFinishing = nullptr;
  QRadioButton *rgSiteHazardInspection = nullptr;
  QWidget *rectMileage = nullptr;
  QLineEdit *edOdometerReading = nullptr;
  QTableView *dbgSiteHazards = nullptr;
  QGroupBox *gbComment = nullptr;
  QPlainTextEdit *memComment = nullptr;
  QWidget *rectSiteHazardButton = nullptr;
  QPushButton *btnSiteHazardConfirmed = nullptr;
  QWidget *rectComment = nullptr;
  // Attachments and receiving
  QWidget *tabAttachments = nullptr;
  QTableView *dbgImage = nullptr;
  QWidget *tabReceiving = nullptr;
  QTableView *dbgPODetail = nullptr;

  // ActionListKestrow
  QAction *TakePhotoFromCameraAction1 = nullptr;
  QAction *TakePhotoFromLibraryAction = nullptr;
  QAction *btnLoadAction = nullptr;
  QAction *GetFAAttachAction = nullptr;

  // The camera scanner; made at the first scan.
  TBarCodeScannerPopup *TMSFMXNativeBarCodeScannerPopup1 = nullptr;

  // The document (the code's road keeps it).
  TKestrowScan &Scan() { return *FScan; }
  QString ScanData() const { return FScan->ScanData(); }
  int SoNo() const { return FScan->SoNo(); }
  int FAHdrID() const { return FScan->FAHdrID(); }
  QString Destination() const { return FScan->Destination(); }
  bool InspectionStatus() const { return FInspectionStatus; }
  bool PortraitOrientation() const { return FPortraitOrientation; }
  bool SendingAttachments() const { return FSendingAttachments; }

  // The road of a code
  void ParseBarCode(const QString &AResult) override;
  void SetMobileLabels(bool ButtonState) override;
  void SetTabControls();
  void SetMessageText();
  void ProcessBarcode();
  void btnScanResetClick() override;
  // The Yes of the discard question; the code that waited for it, if any, is taken.
  void DiscardAnswered(const QString &pendingCode) override;

  // Pictures
  void TakePhotoFromCameraAction1DidFinishTaking(const QImage &Image);
  void TakePhotoFromLibraryActionDidFinishTaking(const QImage &Image);
  void DoDidFinishLibrary(const QImage &Image) override;
  QList<QImage> Pictures() const override;
  void TakePhotoFromLibrary() override;
  void ShowInPreview(const QImage &Image) override;
  void DoIt();
  void lstHistoryItemClick(QListWidgetItem *item);
  void lstHistoryDeleteItem(int AIndex);
  void imgCameraViewClick();
  void ShowPicture(const QImage &bitmap);
  void lstHistoryDblClick() override;
  void OnInputQueryImageDesc_Close(int AResult, const QStringList &AValues);
  void ActivateSendButton() override;
  void dbgImageDblClick() override;
  void ToolBar3Click() {}
  void dbgImageTap() {}
  void btnLoadActionExecute();
  // The pictures of the document, in list order: what the list shows and the upload sends.
  const TKestrowPictures &PictureList() const { return FPictures; }
  // Test builds install the two test hooks; in the program they do nothing.
  struct TTestHooks {
    std::function<void(TKestrowFrame &)> btnLoadActionExecute;
    std::function<void(TKestrowFrame &)> dbgImageDblClick;
  };
  static TTestHooks &TestHooks();
  // Adds a picture named after the document (the camera, library and test-load road).
  void AddPicture(const QImage &Image, const QString &name, const QString &path = {});

  // Checklist and odometer
  bool SiteHazardConfirmed() const override { return FScan->SiteHazardConfirmed(); }
  void SetSiteHazardConfirmed(bool Value) override;
  void btnSiteHazardConfirmedClick();
  bool InspectionFailed() const override;
  void rgSiteHazardLumberChange();
  void bsSiteHazardsSubDataSourceDataChange(TField *Field);
  void edOdometerReadingChangeTracking();
  void SetPortraitOrientation(bool Value);
  void SetOrientation();
  void dbgSiteHazardsEditingDone(int ACol, int ARow);
  void bsSiteHazardsSubDataSourceStateChange();
  void StoreSeverity(int severity) override;
  bool HoldsUnsent() const override;
  void ResetAtLogout() override;
  // Forces the checklist's layout, or leaves it to the window's shape (Auto).
  void SetOrientationSetting(KestrowChecklist::TOrientationSetting value);

  // Sending
  void btnSendClick();
  void ResendAnswered(bool yes) override;
  QString SendAttachments() override;
  // Pictures whose last send got no answer: the server may hold them.
  int UnsettledCount() const;
  // The checklist tab is shown with items: it must be confirmed, and goes with the send.
  bool ChecklistApplies() const;
  // Every picture and the confirmed checklist is on the server: Send has nothing to do.
  bool NothingNewToSend() const;
  void SetInspectionStatus(bool Value) override { FInspectionStatus = Value; }

  // What the screen shows (the code's road drives it).
  void SetMessageText(const QString &text) override;
  void SetAddressText(const QString &text) override;
  void SetAddressVisible(bool visible) override;
  void SetLoadVisible(bool visible) override;
  void SetCameraActive(bool active) override;
  void SetLongDescriptionVisible(bool visible) override;
  void SetMileageBarVisible(bool visible) override;
  void SetRecTypeVisible(bool visible) override;
  void SelectLumber() override;
  void SetSiteHazardTabText(const QString &text) override;
  void SetSiteHazardTabVisible(bool visible) override;
  void SetAttachmentsTabVisible(bool visible) override;
  void ShowSiteHazardTab() override;
  void ShowPicturesTab() override;
  void SetScanResetButton(const QString &text, int tag) override;
  int PictureCount() const override;
  void ClearPictures() override;
  void ClearComment() override;
  void ClearOdometer() override;
  void ClearPreview() override;
  void SiteHazardConfirmedChanged() override;
  void AskDiscardPictures(const QString &pendingCode) override;
  void ShowError(const QString &text) override;

  // btnScanReset's Tag: 0 in scan mode, 1 once a code is scanned.
  int ScanResetTag() const { return FScanResetTag; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void BuildToolBar();
  void BuildMessageBar();
  void BuildPictures();
  void BuildSiteHazards();
  void BuildAttachments();
  void BuildReceiving();
  void SetTabTextColour(int tab, QColor colour);
  void SetTabVisible(int tab, bool visible);
  // The confirm button's colour and text and the checklist tab's colour.
  void ShowConfirmation();
  // Pictures and checklist: their wiring, after the layout is built.
  void ConnectPictures();
  void ConnectChecklist();
  void ToggleStatus(int row);
  // A picture the server has keeps its name: the user is told so.
  bool RefusedAsSent(quint64 id);
  void AskSeverity();
  // The truss question for QVX numbers, else the send question.
  void ContinueSend();

  std::unique_ptr<TKestrowDestination> FDestination;
  std::unique_ptr<TKestrowScan> FScan;
  std::unique_ptr<TDataSetModel> FAttachmentsModel;
  std::unique_ptr<TDataSetModel> FPODetailModel;
  int FScanResetTag = 0;
  bool FInspectionStatus = false;
  bool FPortraitOrientation = true;
  bool FSendingAttachments = false;
  TKestrowPictures FPictures;
  quint64 FRenameId = 0; // the picture whose rename question is open; 0 none
  // The reading of an open same-reading question: kept as CurrentMileage only when confirmed.
  bool FSameMileagePending = false;
  int FPendingMileage = 0;
  mutable qint64 FSeverityRow = -1; // the first failing row InspectionFailed found
  KestrowChecklist::TOrientationSetting FOrientationSetting = KestrowChecklist::TOrientationSetting::Auto;
  std::unique_ptr<TMemTableListener> FSiteHazardsListener;
  std::unique_ptr<ISendProgress> FSendProgress;
  std::unique_ptr<TKestrowSend> FSend;
  QSet<quint64> FSentPictures;      // ids of the pictures the server accepted
  QSet<quint64> FUnsettledPictures; // ids of the pictures whose last send got no answer
  bool FResendUnsettled = false;    // the user said they go again
  // Encodes the pictures taken, leaving a core to the screen. Last, so it is gone (its encodes
  // finished) before the pictures.
  QThreadPool FEncoders;
};
