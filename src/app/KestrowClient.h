#pragma once

#include "framework/device/Orientation.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "session/Session.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QRectF>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class TConfigFrame;
class TImageList;
class TLoginFrame;
class TMultiView;
class TOverlayDialog;
class TProgressFrame;
class QPushButton;
class TScanGuard;
class TSpeedButton;
class TVertScrollBox;
class TWaitFrame;

// A field of the main form that lives in the session: reads and assignments go to the session.
class TSessionDouble {
public:
  using TGet = double (TSession::*)() const;
  using TSet = void (TSession::*)(double);
  TSessionDouble(TSession &session, TGet get, TSet set) : FSession(session), FGet(get), FSet(set) {}
  TSessionDouble(const TSessionDouble &) = delete;
  operator double() const { return (FSession.*FGet)(); }
  TSessionDouble &operator=(double value)
  {
    (FSession.*FSet)(value);
    return *this;
  }

private:
  TSession &FSession;
  TGet FGet;
  TSet FSet;
};

// The main form: the shell of the program. It owns the session, hosts every screen as a frame,
// carries the tool bar and the side drawer, shows the overlay dialog and dispatches its answers to
// the registered modules.
class TfrmKestrowClient : public QMainWindow, public IShell {
  Q_OBJECT
  // First, so that the members below that refer to them can.
  TSession FSession;
  std::map<QString, TFrameInfoBase *> FFrameSlots;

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

  // Hosted screens: empty until first needed, then kept for the life of the form. The modules' frames
  // are held by their base in the frame slots of the same names, which the modules fill.
  TFrameInfo<TLoginFrame> *FLoginFrame = nullptr;
  TFrameInfo<TConfigFrame> *FConfigFrame = nullptr;
  TFrameInfo<TWaitFrame> *FWaitFrame = nullptr;
  TFrameInfoBase *&FGoogleMapsFrame = FFrameSlots[QStringLiteral("FGoogleMapsFrame")];
  TFrameInfoBase *&FInspectionFrame = FFrameSlots[QStringLiteral("FInspectionFrame")];
  TFrameInfoBase *&FTimeClockFrame = FFrameSlots[QStringLiteral("FTimeClockFrame")];
  TFrameInfoBase *&FKestrowFrame = FFrameSlots[QStringLiteral("FKestrowFrame")];
  TFrameInfo<TProgressFrame> *FProgressFrame = nullptr;
  // What to do when the configuration screen opened at start was cancelled: no server is connected.
  // Retry probes the host again and opens the login screen once it answers.
  TFrameInfo<QWidget> *FNoServerFrame = nullptr;
  QLabel *lbNoServer = nullptr;
  QPushButton *btnRetry = nullptr;

  // The user's default position, from the login.
  TSessionDouble FDefLatitude{FSession, &TSession::DefLatitude, &TSession::SetDefLatitude};
  TSessionDouble FDefLongitude{FSession, &TSession::DefLongitude, &TSession::SetDefLongitude};

  // Keyboard state: the keyboard's bounds in client coordinates (zero while none is shown) and
  // whether the content is shifted for it.
  QRectF FKBBounds;
  bool FNeedOffset = false;

  // Session state, kept in the session.
  TSession &SessionState() { return FSession; }
  QString Username() const { return FSession.Username(); }
  void SetUsername(const QString &value) { FSession.SetUsername(value); }
  QString Password() const { return FSession.Password(); }
  void SetPassword(const QString &value) { FSession.SetPassword(value); }
  qint32 UserLoginID() const { return FSession.UserLoginID(); }
  void SetUserLoginID(qint32 value) { FSession.SetUserLoginID(value); }
  qint32 DepartmentID() const { return FSession.DepartmentID(); }
  void SetDepartmentID(qint32 value) { FSession.SetDepartmentID(value); }
  bool TimeClockAdmin() const { return FSession.TimeClockAdmin(); }
  void SetTimeClockAdmin(bool value) { FSession.SetTimeClockAdmin(value); }
  bool AllowTimeClockAccess() const { return FSession.AllowTimeClockAccess(); }
  void SetAllowTimeClockAccess(bool value) { FSession.SetAllowTimeClockAccess(value); }
  bool LoggedIn() const { return FSession.LoggedIn(); }
  void SetLoggedIn(bool value) { FSession.SetLoggedIn(value); }
  bool HostConnected() const { return FSession.HostConnected(); }
  void SetHostConnected(bool value) { FSession.SetHostConnected(value); }
  qint32 RefreshRate() const { return FSession.RefreshRate(); }
  void SetRefreshRate(qint32 value) { FSession.SetRefreshRate(value); }
  qint32 FilterParam() const { return FSession.FilterParam(); }
  void SetFilterParam(qint32 value) { FSession.SetFilterParam(value); }
  bool SiteHazardInfo() const { return FSession.SiteHazardInfo(); }
  void SetSiteHazardInfo(bool value) { FSession.SetSiteHazardInfo(value); }
  bool Scanned() const { return FSession.Scanned(); }
  void SetScanned(bool value) { FSession.SetScanned(value); }
  bool TimeClock() const { return FSession.TimeClock(); }
  void SetTimeClock(bool value) { FSession.SetTimeClock(value); }
  bool TimeClockGrid() const { return FSession.TimeClockGrid(); }
  void SetTimeClockGrid(bool value) { FSession.SetTimeClockGrid(value); }

  // The overlay dialog (TDialogType). The message type says what the answer is for; target is what a
  // question asks about, handed back with the answer. A message that arrives while a question waits is
  // queued and shown after the answer.
  void ShowMessageDlg(const QString &sMessage, int DialogType, int ThisMsgType,
                      const QVariant &target = {}) override;
  // Hides a "Working..." dialog; a question that waits for its answer stays, and a "Working..."
  // queued behind it is dropped.
  void HideMessageDlg() override;
  void UpdateMessageText(const QString &text) override;
  void SetMessageProgress(int value, int max) override;
  int MsgType() const;
  void SetMsgType(int value);
  QVariant MsgTarget() const;
  int MsgResult() const;
  // Stores the answer and acts on it by MsgType: the dispatcher. The shell answers its own types and
  // hands every other to the module that registered it.
  void SetMsgResult(int value);
  // The overlay dialog's queue and dispatcher.
  TOverlayDialog *Overlay() const { return FOverlay; }

  // Host probe: HostConnected := the probe of the configured host.
  void GetConnection() override;
  // Waits for the probe's answer (it is not asynchronous for its caller).
  bool DetectInternetAsync() override;

  // The rest of the shell contract.
  QAction *Action(const QString &name) const override;
  TFrameStand *FrameStand() const override { return FrameStand1; }
  QWidget *FrameParent(TFrameParent where) const override;
  TFrameInfoBase *&FrameSlot(const QString &name) override { return FFrameSlots[name]; }
  void HideDrawer() override;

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
  // The receiving module's send question, which that module asks itself (its DoAttachments): nothing
  // here calls into a module.
  void DoAttachments();
  // Does nothing on purpose: the device's position is never read, and the map starts at the user's
  // default position by itself.
  void SetLatLng();

  void UpdateLogo();
  static QString VersionMessage();
  // "** Cannot Connect To Host **" and, on the next line, the host and port the last probe tried and
  // why it failed.
  static QString CannotConnectText();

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
  class TWaitFrameView;

  void FormCreate();
  QString SavedPassword(const QString &filePassword);
  void ShowLoginFrame();
  void ShowNoServer();
  void RetryConnection();
  void LoadSecurityRecord();
  void DoPostLogin();
  void RollBackLogin(const QString &message);
  void FormShow();
  void FormActivate();
  void MultiView1StartShowing();
  void MultiView1StartHiding();
  // The registered module's control takes the keyboard (the punch list, for the badge scanner).
  void FocusPunchList();
  // A screen or message closed: the module's control takes the keyboard back once nothing covers it.
  void ScreenClosed();
  void FocusModuleControl(TFocusMoment moment);
  void HideModuleFrames();
  void UpdateKBBounds();
  void RestorePosition();
  // A wait on the server that lasts: "Working..." unless a message is open (true when shown).
  bool ShowWaiting();
  void HideWaiting();
  // The shell's own answer: log out on Yes.
  void LogOutAnswer(int result);
  QAction *NewAction(const QString &name, const QString &text = {}); // the text defaults to the name
  void BuildImageList();
  void BuildDrawer();
  QListWidgetItem *NewDrawerItem(const QString &name, const QString &text);
  // The registered modules' actions and drawer items.
  void AddModules();
  void ListBox1ItemClick(QListWidgetItem *item);

  TOverlayDialog *FOverlay = nullptr;
  TScanGuard *FScanGuard = nullptr;
  std::unique_ptr<TWaitFrameView> FWaitFrameView;
  QHash<QListWidgetItem *, TDrawerItem> FModuleItems;
};

extern TfrmKestrowClient *frmKestrowClient;
