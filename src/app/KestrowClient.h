#pragma once

#include "framework/device/Orientation.h"
#include "framework/ui/FrameStand.h"

#include <QList>
#include <QMainWindow>
#include <QRectF>
#include <QVariant>

#include <functional>

class QAction;
class QListWidget;
class QListWidgetItem;
class TConfigFrame;
class TImageList;
class TLoginFrame;
class TMultiView;
class TProgressFrame;
class TSpeedButton;
class TVertScrollBox;
class TWaitFrame;

// What the main form asks of the punch list (the time-clock frame). A question's answer carries the
// target the question was asked about (the record or the employee and date), as the caller gave it.
class IPunchList {
public:
  virtual ~IPunchList() = default;
  virtual void SetUpdateTimeClockRec(bool value, const QVariant &target) = 0;
  virtual void SetDeleteTimeClockRec(bool value, const QVariant &target) = 0;
  virtual void SetInsertTimeClockRec(bool value, const QVariant &target) = 0;
  virtual void SetApproveTimeClockRecs(bool value, const QVariant &target) = 0;
  // The list that keeps the keyboard focus for the badge scanner.
  virtual QWidget *ListView1() const = 0;
  // Logout: the next user starts without the editor, the approval mode or the filters of this one.
  virtual void ResetPunchList() = 0;
};

// What the main form asks of the yard-receiving frame.
class IReceivingFrame {
public:
  virtual ~IReceivingFrame() = default;
  // Empty on success, else why the upload failed.
  virtual QString SendAttachments() = 0;
  virtual void btnScanResetClick() = 0;
  virtual void SetMobileLabels(bool buttonState) = 0;
  virtual bool SiteHazardConfirmed() const = 0;
  virtual void SetSiteHazardConfirmed(bool value) = 0;
  virtual bool InspectionFailed() const = 0;
  virtual void SetInspectionStatus(bool value) = 0;
  // The checklist's current row takes the severity and is posted locally.
  virtual void StoreSeverity(int severity) = 0;
};

// The main form: the shell of the program. It holds the session state, hosts every screen as a frame,
// carries the tool bar and the side drawer, shows the overlay dialog and dispatches its answers.
class TfrmKestrowClient : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmKestrowClient(QWidget *parent = nullptr);
  ~TfrmKestrowClient() override;

  // Controls
  QWidget *TopToolBar = nullptr;
  TSpeedButton *btnConfig = nullptr;
  TSpeedButton *btnLogo = nullptr;
  TSpeedButton *btnMap = nullptr;
  QWidget *ClientArea = nullptr; // the form's client area below the tool bar: parent of the frames
  TVertScrollBox *VertScrollBox2 = nullptr;
  QWidget *Layout1 = nullptr;
  QWidget *Layout8 = nullptr;
  TMultiView *MultiView1 = nullptr;
  QListWidget *ListBox1 = nullptr;
  QListWidgetItem *lbiConfiguration = nullptr;
  QListWidgetItem *lbiSaveToPhone = nullptr;
  QListWidgetItem *lbiLoadFromPhotos = nullptr;
  QListWidgetItem *lbiManualInput = nullptr;
  QListWidgetItem *lbiTimeClock = nullptr;
  QListWidgetItem *lbiKestrow = nullptr;
  QListWidgetItem *lbiManualInputQVX = nullptr;
  QListWidgetItem *lbiFAInspection = nullptr;
  QListWidgetItem *lbiManualPO = nullptr;
  TFrameStand *FrameStand1 = nullptr;
  TImageList *ImageList1 = nullptr;

  // ActionListMain
  QAction *LoginAction = nullptr;
  QAction *LogoutAction = nullptr;
  QAction *ConfigAction = nullptr;
  QAction *ConfigSaveAction = nullptr;
  QAction *ConfigCancelAction = nullptr;
  QAction *VersionAction = nullptr;
  QAction *KestrowAction = nullptr;
  QAction *ManualInputAction = nullptr;
  QAction *ManualInputQVXAction = nullptr;
  QAction *SavePhotosToGalleryAction = nullptr;
  QAction *LoadFromPhotosAction = nullptr;
  QAction *AndroidScanAction = nullptr;
  QAction *TakePhotoFromCameraAction1 = nullptr;
  QAction *GoogleMapsAction = nullptr;
  QAction *GoogleMapsPrevAction = nullptr;
  QAction *btnTrafficAction = nullptr;
  QAction *FAInspectionReportAction = nullptr;
  QAction *ShowPictureAction = nullptr;
  QAction *CloseImageZoomAction = nullptr;
  QList<QAction *> ActionListMain() const;

  // Hosted screens: empty until first needed, then kept for the life of the form. The frames of other
  // units are held by their base; PunchList() and ReceivingFrame() reach them through their interfaces.
  TFrameInfo<TLoginFrame> *FLoginFrame = nullptr;
  TFrameInfo<TConfigFrame> *FConfigFrame = nullptr;
  TFrameInfo<TWaitFrame> *FWaitFrame = nullptr;
  TFrameInfoBase *FGoogleMapsFrame = nullptr;
  TFrameInfoBase *FInspectionFrame = nullptr;
  TFrameInfoBase *FTimeClockFrame = nullptr;
  TFrameInfoBase *FKestrowFrame = nullptr;
  TFrameInfo<TProgressFrame> *FProgressFrame = nullptr;
  IPunchList *PunchList() const;
  IReceivingFrame *ReceivingFrame() const;

  // Opens the punch list as the home screen after the login of a user with time-clock access; set by
  // the punch-list unit. A failure it raises rolls the login back.
  std::function<void()> OpenPunchListHook;

  // The user's default position, from the login.
  double FDefLatitude = 0;
  double FDefLongitude = 0;
  bool FCommentChange = false;

  // Keyboard state: the keyboard's bounds in client coordinates (zero while none is shown) and
  // whether the content is shifted for it.
  QRectF FKBBounds;
  bool FNeedOffset = false;

  // Session state
  QString Username() const { return FUsername; }
  void SetUsername(const QString &value) { FUsername = value; }
  QString Password() const { return FPassword; }
  void SetPassword(const QString &value) { FPassword = value; }
  qint32 UserLoginID() const { return FUserLoginID; }
  void SetUserLoginID(qint32 value) { FUserLoginID = value; }
  qint32 DepartmentID() const { return FDepartmentID; }
  void SetDepartmentID(qint32 value) { FDepartmentID = value; }
  bool TimeClockAdmin() const { return FTimeClockAdmin; }
  void SetTimeClockAdmin(bool value) { FTimeClockAdmin = value; }
  bool AllowTimeClockAccess() const { return FAllowTimeClockAccess; }
  void SetAllowTimeClockAccess(bool value) { FAllowTimeClockAccess = value; }
  bool LoggedIn() const { return FLoggedIn; }
  void SetLoggedIn(bool value) { FLoggedIn = value; }
  bool HostConnected() const { return FHostConnected; }
  void SetHostConnected(bool value) { FHostConnected = value; }
  qint32 RefreshRate() const { return FRefreshRate; }
  void SetRefreshRate(qint32 value) { FRefreshRate = value; }
  qint32 FilterParam() const { return FFilterParam; }
  void SetFilterParam(qint32 value) { FFilterParam = value; }
  bool SiteHazardInfo() const { return FSiteHazardInfo; }
  void SetSiteHazardInfo(bool value) { FSiteHazardInfo = value; }
  bool Scanned() const { return FScanned; }
  void SetScanned(bool value) { FScanned = value; }
  bool TimeClock() const { return FTimeClock; }
  void SetTimeClock(bool value) { FTimeClock = value; }
  bool TimeClockGrid() const { return FTimeClockGrid; }
  void SetTimeClockGrid(bool value) { FTimeClockGrid = value; }

  // The overlay dialog. Dialog types: 0 Yes/No, 1 OK, 2 and others "Working..." (no buttons),
  // 3 High/Med/Low. The message type says what the answer is for; target is what a question asks
  // about, handed back with the answer. A message that arrives while a question waits is queued and
  // shown after the answer.
  void ShowMessageDlg(const QString &sMessage, int DialogType, int ThisMsgType, const QVariant &target = {});
  // Hides a "Working..." dialog; a question that waits for its answer stays, and a "Working..."
  // queued behind it is dropped.
  void HideMessageDlg();
  int MsgType() const { return FMsgType; }
  void SetMsgType(int value) { FMsgType = value; }
  QVariant MsgTarget() const { return FMsgTarget; }
  int MsgResult() const { return FMsgResult; }
  // Stores the answer and acts on it by MsgType: the dispatcher.
  void SetMsgResult(int value);

  // Host probe: HostConnected := the probe of the configured host.
  void GetConnection();
  bool DetectInternetAsync();

  // Action handlers
  void LoginActionExecute();
  void LogoutActionExecute();
  QString LogOut();
  void ConfigActionExecute();
  void ConfigSaveActionExecute();
  void ConfigCancelActionExecute();
  void VersionActionExecute();
  void KestrowActionExecute();
  void AndroidScanActionExecute();
  void CloseImageZoomActionExecute();
  void lbiConfigurationClick();
  void lbiManualPOClick();
  // Receiving module: probes the host and asks whether to send the pictures and checklist.
  void DoAttachments();
  // Map: puts the user's default position on the map.
  void SetLatLng();

  void UpdateLogo();
  static QString VersionMessage();

  // Keyboard avoidance and orientation
  void FormVirtualKeyboardShown(bool keyboardVisible, const QRectF &bounds);
  void FormVirtualKeyboardHidden(bool keyboardVisible, const QRectF &bounds);
  void FormFocusChanged();
  void CalcContentBoundsProc(QRectF &contentBounds);
  void DoOrientationChanged();
  void ChangeiOSorientation(int toOrientation, TScreenOrientations possibleOrientations);

protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;

private:
  struct TPendingMessage {
    QString Message;
    int DialogType = 0;
    int MsgType = 0;
    QVariant Target;
  };

  void FormCreate();
  QString SavedPassword(const QString &filePassword);
  void ShowLoginFrame();
  void LoadSecurityRecord();
  void DoPostLogin();
  void RollBackLogin(const QString &message);
  void FormShow();
  void FormActivate();
  void MultiView1StartShowing();
  void MultiView1StartHiding();
  void FocusPunchList();
  void ScreenClosed();
  void UpdateKBBounds();
  void RestorePosition();
  void StoreSeverity(int severity);
  void OpenMessageDlg(const TPendingMessage &message);
  // The target is a copy: the dialog's closure that holds it is dropped while answering.
  void AnswerMessageDlg(int msgType, QVariant target);
  void ShowNextMessage();
  void Dispatch(int result);
  QAction *NewAction(const QString &name, const QString &text = {}); // the text defaults to the name
  void BuildImageList();
  void BuildDrawer();
  void ListBox1ItemClick(QListWidgetItem *item);

  QString FUsername;
  QString FPassword;
  qint32 FUserLoginID = 0;
  qint32 FDepartmentID = 0;
  bool FTimeClockAdmin = false;
  bool FAllowTimeClockAccess = false;
  bool FLoggedIn = false;
  bool FHostConnected = false;
  qint32 FRefreshRate = 0;
  qint32 FFilterParam = 0;
  bool FSiteHazardInfo = false;
  bool FScanned = false;
  bool FTimeClock = false;
  bool FTimeClockGrid = false;
  int FMsgType = 0;
  int FMsgResult = 0;
  QVariant FMsgTarget;
  bool FQuestionPending = false;
  QList<TPendingMessage> FMessageQueue;
};

extern TfrmKestrowClient *frmKestrowClient;
