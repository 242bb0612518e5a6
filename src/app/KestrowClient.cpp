/*
 * Builds and runs the main window. It has a tool bar of three speed buttons above a client area, a
 * drawer whose list holds the commands, and a frame stand that shows the login, configuration,
 * no-server and overlay dialog screens. The shell modules in TShellModules add actions, drawer
 * items and hooks, and the form calls those hooks at creation, after login, at logout and when the
 * focus has to move. On show, the form probes the host and then either starts the login or opens
 * the configuration screen. A login copies the security record into FSession, hands over to the
 * modules' AfterLogin hooks, and rolls back on any failure. Messages and questions go through the
 * TOverlayDialog queue into one TWaitFrame, and the virtual keyboard's bounds decide whether the
 * scroll box is shifted.
 */
#include "KestrowClient.h"

#include "app/Frames.Progress.h"
#include "app/Frames.Wait.h"
#include "codec/SysUtils.h"
#include "common/AppVersion.h"
#include "common/Global.h"
#include "framework/Dialogs.h"
#include "framework/Logging.h"
#include "framework/device/CredentialStore.h"
#include "framework/device/InterfaceStyle.h"
#include "framework/device/VirtualKeyboard.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ui/ImageList.h"
#include "framework/ui/KeyboardAvoidance.h"
#include "framework/ui/MultiView.h"
#include "framework/ui/OverlayDialog.h"
#include "framework/ui/PaintingWait.h"
#include "framework/ui/ScanGuard.h"
#include "framework/ui/Theme.h"
#include "framework/ui/VertScrollBox.h"
#include "session/ConfigIni.h"
#include "session/Frames.Config.h"
#include "session/Frames.Login.h"
#include "session/HostProbe.h"
#include "session/SecurityClientdm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

// Set by the first form constructed and cleared only by that form's destructor, so a later form
// never takes it over.
TfrmKestrowClient *frmKestrowClient = nullptr;

namespace {

// Indices into ImageList1. BuildImageList draws an icon for each one, and UpdateLogo chooses which
// of the three logo indices btnLogo shows.
constexpr int ImageFirstLogo = 1;
constexpr int ImageCog = 2;
constexpr int ImageMap = 3;
constexpr int ImageSecondLogo = 9;
constexpr int ImageTestSystem = 14;

// Draws a filled circle with a white three-pixel ring in a 64 by 64 box, with bold centred text on
// it. Text longer than one character gets a 16-pixel font, so "TEST" fits where a single letter
// such as "C" is drawn at 30 pixels.
QIcon Badge(const QString &text, const QColor &colour)
{
  return DrawnIcon([&](QPainter &p) {
    p.setBrush(colour);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(QRectF(4, 4, 56, 56));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(text.size() > 1 ? 16 : 30);
    p.setFont(font);
    p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, text);
  });
}

// Copies the widget's palette, changes one role and sets the copy back, so every other role keeps
// its value.
void SetTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

} // namespace

// The overlay queue's view of the dialog frame, created under the window itself, above the client
// widget that holds every screen, so that no screen, wherever it is hosted, can cover it.
class TfrmKestrowClient::TWaitFrameView : public IOverlayView {
public:
  // FWaitFrame belongs to the form, not to this view. The form's ScreenClosed and the view's own
  // members both read its visibility and its frame.
  explicit TWaitFrameView(TfrmKestrowClient *form) : FForm(form)
  {
    FForm->FWaitFrame = FForm->FrameStand1->NewFrame<TWaitFrame>(FForm);
    FForm->FrameStand1->SetTopMost(FForm->FWaitFrame);
  }

  // Prepares the one dialog frame for the next message. The default button is the one whose Tag
  // equals defaultResult. OK shows only for dtOK, Yes and No only for dtYesNo, and the severity
  // panel only for dtSeverity, so a type such as dtWorking shows none of these buttons. A refusal
  // text left over from the previous message is hidden.
  void Open(const QString &text, int dialogType, int defaultResult,
            std::function<void(int)> onAnswer) override
  {
    TWaitFrame *dialog = Dialog();
    for (QPushButton *button : {dialog->btnYes, dialog->btnNo, dialog->btnOK})
      button->setDefault(button->property("Tag").toInt() == defaultResult);
    dialog->lbRefused->hide();
    dialog->btnOK->setVisible(dialogType == dtOK);
    // White text on a dark interface style and black otherwise. It is set on the message label and
    // on each of the three confirmation buttons.
    const QColor colour = IsDarkInterfaceStyle() ? QColor(Qt::white) : QColor(Qt::black);
    SetTextColour(dialog->MessageLabel, QPalette::WindowText, colour);
    for (QPushButton *button : {dialog->btnYes, dialog->btnNo, dialog->btnOK})
      SetTextColour(button, QPalette::ButtonText, colour);
    dialog->btnYes->setVisible(dialogType == dtYesNo);
    dialog->btnNo->setVisible(dialogType == dtYesNo);
    dialog->UpdateMessageText(text, true);
    dialog->SetSeverity(dialogType == dtSeverity);
    dialog->lbDialogType->setText(DialogCaption(dialogType));
    // The queue's callback moves into OnClick and gets the frame's ButtonPressed value when a
    // button reports a press. Close clears it again.
    dialog->OnClick = [dialog, onAnswer = std::move(onAnswer)] { onAnswer(dialog->ButtonPressed()); };
    FForm->FWaitFrame->Show();
  }
  void Close(std::function<void()> then) override
  {
    Dialog()->OnClick = nullptr; // one answer per message
    // Hide gets a zero argument and the queue's follow-up; the answer callback is already gone by
    // then.
    FForm->FWaitFrame->Hide(0, std::move(then));
  }
  bool IsOpen() const override { return FForm->FWaitFrame->Visible(); }
  QWidget *Widget() const override { return Dialog(); }
  // Clicks the visible button whose Tag equals result, searching every QPushButton under the
  // frame, severity buttons included. isVisibleTo(dialog) judges each button against the frame
  // rather than the screen. If no visible button carries that Tag, nothing happens.
  void Press(int result) override
  {
    TWaitFrame *dialog = Dialog();
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
      if (button->isVisibleTo(dialog) && button->property("Tag").toInt() == result) {
        button->click();
        return;
      }
  }
  // The label keeps this text until the next Open hides it. The colour is chosen again on each
  // call, so it follows a change of interface style.
  void ShowRefusal(const QString &text) override
  {
    QLabel *label = Dialog()->lbRefused;
    SetTextColour(label, QPalette::WindowText,
                  IsDarkInterfaceStyle() ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x00, 0x20));
    Dialog()->SetRefusalText(text);
    label->show();
  }
  void SetText(const QString &text) override { Dialog()->UpdateMessageText(text, true); }
  // With max zero or below, the bar keeps its earlier range and value and only its visibility
  // changes. With value 3 and max 10, the range becomes 0 to 10 and the bar stands at 3.
  void SetProgress(int value, int max, bool shown) override
  {
    QProgressBar *bar = Dialog()->ProgressBar1;
    bar->setTextVisible(
        false); // the message says "n of m"; the style's percentage on its fill is hard to read
    if (max > 0) {
      bar->setRange(0, max);
      bar->setValue(value);
    }
    bar->setVisible(shown);
  }

private:
  // The frame stand's wrapper owns the TWaitFrame, so each member reaches the frame through it
  // instead of holding its own pointer.
  TWaitFrame *Dialog() const { return FForm->FWaitFrame->Frame(); }
  TfrmKestrowClient *FForm;
};

// The first form becomes both frmKestrowClient and the shell. Only the shell installs the painting
// wait, whose show and hide callbacks map to ShowWaiting and HideWaiting.
TfrmKestrowClient::TfrmKestrowClient(QWidget *parent) : QMainWindow(parent)
{
  if (!frmKestrowClient)
    frmKestrowClient = this;
  if (!Shell())
    SetShell(this);
  if (Shell() == this)
    InstallPaintingWait([this] { return ShowWaiting(); }, [this] { HideWaiting(); });
  resize(420, 800);
  Theme::ApplyProgramLook();
  // Every screen is hosted in the form and takes its family and size from it.
  setFont(Theme::SansFont());

  // The central widget stacks the tool bar over the client area. FrameParent(Form) returns it, and
  // the login and configuration screens are created under it.
  auto *central = new QWidget(this);
  central->setObjectName(QStringLiteral("FormClient"));
  setCentralWidget(central);
  auto *column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ImageList1 = new TImageList(this);
  BuildImageList();

  TopToolBar = new QWidget(central);
  TopToolBar->setObjectName(QStringLiteral("TopToolBar"));
  // The bar's height equals the 44-pixel buttons, so they fill it with no margin.
  TopToolBar->setFixedHeight(44);
  TopToolBar->setAttribute(Qt::WA_StyledBackground);
  // The white icons stay on blue when a button is hovered, pressed or holds the drawer open.
  TopToolBar->setStyleSheet(QStringLiteral(
      "#TopToolBar { background-color: #0000FF; }"
      " #TopToolBar QToolButton { border: none; background: transparent; }"
      " #TopToolBar QToolButton:hover, #TopToolBar QToolButton:pressed, #TopToolBar QToolButton:checked"
      " { background-color: #3333FF; }"));
  auto *bar = new QHBoxLayout(TopToolBar);
  bar->setContentsMargins(0, 0, 0, 0);
  // Each tool button is a 44-pixel square with a 36-pixel icon, taken from ImageList1 by index, so
  // SetImageIndex can later swap the picture, as UpdateLogo does.
  auto newSpeedButton = [this](const QString &name, int image) {
    auto *button = new TSpeedButton(TopToolBar);
    button->setObjectName(name);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(36, 36));
    button->SetImages(ImageList1);
    button->SetImageIndex(image);
    return button;
  };
  btnConfig = newSpeedButton(QStringLiteral("btnConfig"), ImageCog);
  btnLogo = newSpeedButton(QStringLiteral("btnLogo"), ImageFirstLogo);
  btnMap = newSpeedButton(QStringLiteral("btnMap"), ImageMap);
  bar->addWidget(btnConfig);
  // The two stretches centre the logo between the cog on the left and the map button on the right.
  bar->addStretch();
  bar->addWidget(btnLogo);
  bar->addStretch();
  bar->addWidget(btnMap);
  column->addWidget(TopToolBar);

  // The client area takes all the height the tool bar leaves (stretch 1). Its column holds the
  // scroll box and the empty Layout8.
  ClientArea = new QWidget(central);
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  column->addWidget(ClientArea, 1);
  auto *client = new QVBoxLayout(ClientArea);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(0);
  // The scroll box carries Layout1, which FrameParent(Content) returns and under which the
  // no-server screen is created. Keyboard avoidance moves this box's viewport.
  VertScrollBox2 = new TVertScrollBox(ClientArea);
  VertScrollBox2->setObjectName(QStringLiteral("VertScrollBox2"));
  Layout1 = new QWidget;
  Layout1->setObjectName(QStringLiteral("Layout1"));
  VertScrollBox2->SetContentControl(Layout1);
  Layout8 = new QWidget(ClientArea);
  Layout8->setObjectName(QStringLiteral("Layout8"));
  // Empty: the screens that hide it keep doing so, but it takes no strip off every screen.
  Layout8->setFixedHeight(0);
  client->addWidget(VertScrollBox2, 1);
  client->addWidget(Layout8);

  FrameStand1 = new TFrameStand(this);
  // Before the overlay: an application's filters run last installed first, and the overlay's rules
  // come first while it shows.
  FScanGuard = new TScanGuard(this);
  // The overlay builds its view through this factory. FWaitFrameView owns the view, so the view
  // lives as long as the form.
  FOverlay = new TOverlayDialog(
      [this] {
        FWaitFrameView = std::make_unique<TWaitFrameView>(this);
        return FWaitFrameView.get();
      },
      this);
  // Answers to msgLogOut messages go to LogOutAnswer. Each time an overlay message closes,
  // ScreenClosed decides whether the punch list takes the focus again.
  FOverlay->SetOwnAnswer(msgLogOut, [this](int result) { LogOutAnswer(result); });
  FOverlay->OnClosed = [this] { ScreenClosed(); };

  // Each action is a direct child of the form, named like its field, so Action(name) and
  // ActionListMain can find it. An action given no text shows its name instead.
  LoginAction = NewAction(QStringLiteral("LoginAction"), QStringLiteral("Login"));
  LogoutAction = NewAction(QStringLiteral("LogoutAction"), QStringLiteral("Log Out"));
  ConfigAction = NewAction(QStringLiteral("ConfigAction"));
  ConfigSaveAction = NewAction(QStringLiteral("ConfigSaveAction"), QStringLiteral("Save"));
  ConfigCancelAction = NewAction(QStringLiteral("ConfigCancelAction"), QStringLiteral("Cancel"));
  VersionAction = NewAction(QStringLiteral("VersionAction"));
  KestrowAction = NewAction(QStringLiteral("KestrowAction"));
  ManualInputAction = NewAction(QStringLiteral("ManualInputAction"));
  ManualInputQVXAction = NewAction(QStringLiteral("ManualInputQVXAction"));
  SavePhotosToGalleryAction = NewAction(QStringLiteral("SavePhotosToGalleryAction"));
  LoadFromPhotosAction = NewAction(QStringLiteral("LoadFromPhotosAction"));
  AndroidScanAction = NewAction(QStringLiteral("AndroidScanAction"));
  TakePhotoFromCameraAction1 = NewAction(QStringLiteral("TakePhotoFromCameraAction1"));
  GoogleMapsAction = NewAction(QStringLiteral("GoogleMapsAction"));
  GoogleMapsPrevAction = NewAction(QStringLiteral("GoogleMapsPrevAction"));
  btnTrafficAction = NewAction(QStringLiteral("btnTrafficAction"), QStringLiteral("Show Traffic"));
  FAInspectionReportAction = NewAction(QStringLiteral("FAInspectionReportAction"));
  ShowPictureAction = NewAction(QStringLiteral("ShowPictureAction"));
  CloseImageZoomAction = NewAction(QStringLiteral("CloseImageZoomAction"));

  // Runs each handler inside Guarded, the same way module handlers, drawer clicks, FormShow and
  // the Retry button run.
  auto bind = [this](QAction *action, void (TfrmKestrowClient::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  bind(LoginAction, &TfrmKestrowClient::LoginActionExecute);
  bind(LogoutAction, &TfrmKestrowClient::LogoutActionExecute);
  bind(ConfigAction, &TfrmKestrowClient::ConfigActionExecute);
  bind(ConfigSaveAction, &TfrmKestrowClient::ConfigSaveActionExecute);
  bind(ConfigCancelAction, &TfrmKestrowClient::ConfigCancelActionExecute);
  bind(VersionAction, &TfrmKestrowClient::VersionActionExecute);
  bind(KestrowAction, &TfrmKestrowClient::KestrowActionExecute);
  bind(AndroidScanAction, &TfrmKestrowClient::AndroidScanActionExecute);
  bind(CloseImageZoomAction, &TfrmKestrowClient::CloseImageZoomActionExecute);
  // The map (GoogleMapsAction, GoogleMapsPrevAction, btnTrafficAction), the manual entries, the photo
  // actions, the inspection reports and the picture view bind their handlers in their own units.
  connect(btnLogo, &QToolButton::clicked, VersionAction, &QAction::trigger);
  connect(btnMap, &QToolButton::clicked, GoogleMapsAction, &QAction::trigger);

  // The drawer and its list must exist before AddModules, which looks up and adds items in
  // ListBox1.
  BuildDrawer();
  AddModules();

  connect(&VirtualKeyboardService(), &TVirtualKeyboardService::KeyboardShown, this,
          [this](const QRectF &bounds) { FormVirtualKeyboardShown(true, bounds); });
  connect(&VirtualKeyboardService(), &TVirtualKeyboardService::KeyboardHidden, this,
          [this] { FormVirtualKeyboardHidden(false, QRectF()); });
  // Only focus moves to a widget inside this window update the keyboard avoidance; focus leaving
  // the window, or a null target, is ignored.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
    if (now && isAncestorOf(now))
      FormFocusChanged();
  });

  // FormCreate loads the configuration into the globals and the session before any module's
  // FormCreated hook runs, so the hooks see the loaded values.
  FormCreate();
  for (const TShellModule &module : TShellModules::All())
    if (module.FormCreated)
      Guarded(module.FormCreated);
}

// Undoes only what this instance claimed in the constructor, so destroying a second form leaves
// the first one's registration in place.
TfrmKestrowClient::~TfrmKestrowClient()
{
  if (frmKestrowClient == this)
    frmKestrowClient = nullptr;
  if (Shell() == this) {
    RemovePaintingWait();
    SetShell(nullptr);
  }
}

// When text is empty the name is used, e.g. NewAction("VersionAction") shows "VersionAction".
QAction *TfrmKestrowClient::NewAction(const QString &name, const QString &text)
{
  auto *action = new QAction(text.isEmpty() ? name : text, this);
  action->setObjectName(name);
  return action;
}

// Only direct children are listed, so actions owned by child widgets, such as the login frame's
// own LoginAction, are not included.
QList<QAction *> TfrmKestrowClient::ActionListMain() const
{
  return findChildren<QAction *>(Qt::FindDirectChildrenOnly);
}

// Returns null when no direct child has that name. AddModules relies on this to decide whether to
// create the action.
QAction *TfrmKestrowClient::Action(const QString &name) const
{
  return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Client, and any value outside the three cases, falls through to ClientArea.
QWidget *TfrmKestrowClient::FrameParent(TFrameParent where) const
{
  switch (where) {
  case TFrameParent::Content:
    return Layout1;
  case TFrameParent::Form:
    return centralWidget();
  case TFrameParent::Client:
    break;
  }
  return ClientArea;
}

void TfrmKestrowClient::HideDrawer()
{
  MultiView1->HideMaster();
}

// Draws every icon at run time. The cog is eight teeth rotated 45 degrees apart around a ring. The
// ring's inner circle and the pin's dot come out as holes because QPainterPath fills with the
// odd-even rule by default.
void TfrmKestrowClient::BuildImageList()
{
  ImageList1->SetImage(ImageFirstLogo, Badge(QStringLiteral("C"), QColor(0x1f, 0x4e, 0x9c)));
  ImageList1->SetImage(ImageCog, DrawnIcon([](QPainter &p) {
                         p.setPen(Qt::NoPen);
                         p.setBrush(Qt::white);
                         p.translate(32, 32);
                         for (int i = 0; i < 8; ++i) {
                           p.drawRect(QRectF(-5, -28, 10, 14));
                           p.rotate(45);
                         }
                         QPainterPath ring;
                         ring.addEllipse(QPointF(0, 0), 20, 20);
                         ring.addEllipse(QPointF(0, 0), 8, 8);
                         p.drawPath(ring);
                       }));
  ImageList1->SetImage(ImageMap, DrawnIcon([](QPainter &p) {
                         QPainterPath pin;
                         pin.moveTo(32, 60);
                         pin.cubicTo(8, 32, 12, 6, 32, 6);
                         pin.cubicTo(52, 6, 56, 32, 32, 60);
                         pin.addEllipse(QPointF(32, 24), 8, 8);
                         p.setPen(Qt::NoPen);
                         p.setBrush(Qt::white);
                         p.drawPath(pin);
                       }));
  ImageList1->SetImage(ImageSecondLogo, Badge(QStringLiteral("D"), QColor(0x9c, 0x2a, 0x1f)));
  ImageList1->SetImage(ImageTestSystem, Badge(QStringLiteral("TEST"), QColor(0xd0, 0x80, 0x00)));
}

// The item's name is kept under Qt::UserRole, which AddModules compares to find an existing item.
// Its height is Theme::TouchSize.
QListWidgetItem *TfrmKestrowClient::NewDrawerItem(const QString &name, const QString &text)
{
  auto *item = new QListWidgetItem(text, ListBox1);
  item->setData(Qt::UserRole, name);
  item->setSizeHint(QSize(0, Theme::TouchSize));
  return item;
}

void TfrmKestrowClient::BuildDrawer()
{
  // The drawer sits in ClientArea and opens from btnConfig. It is 500 wide, and swipes are caught
  // in a 15-pixel touch area.
  MultiView1 = new TMultiView(ClientArea);
  MultiView1->setObjectName(QStringLiteral("MultiView1"));
  MultiView1->SetDrawerWidth(500);
  MultiView1->SetTouchAreaSize(15);
  MultiView1->SetMode(TMultiView::TMode::Drawer);
  MultiView1->SetMasterButton(btnConfig);
  ListBox1 = new QListWidget(MultiView1->Panel());
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setFocusPolicy(Qt::NoFocus); // the badge scanner's keystrokes stay with the punch list
  auto *layout = new QVBoxLayout(MultiView1->Panel());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ListBox1);
  auto newItem = [this](const QString &name, const QString &text) { return NewDrawerItem(name, text); };
  lbiConfiguration = newItem(QStringLiteral("lbiConfiguration"), QStringLiteral("Configuration"));
  lbiSaveToPhone = newItem(QStringLiteral("lbiSaveToPhone"), QStringLiteral("Save to Phone"));
  lbiLoadFromPhotos = newItem(QStringLiteral("lbiLoadFromPhotos"), QStringLiteral("Load From Photos"));
  lbiManualInput = newItem(QStringLiteral("lbiManualInput"), QStringLiteral("Manual Input SO#"));
  lbiTimeClock = newItem(QStringLiteral("lbiTimeClock"), QStringLiteral("Time Clock"));
  lbiKestrow = newItem(QStringLiteral("lbiKestrow"), QStringLiteral("Kestrow"));
  lbiManualInputQVX = newItem(QStringLiteral("lbiManualInputQVX"), QStringLiteral("Manual Input QVX#"));
  lbiFAInspection = newItem(QStringLiteral("lbiFAInspection"), QStringLiteral("Inspection Reports"));
  lbiManualPO = newItem(QStringLiteral("lbiManualPO"), QStringLiteral("Manual Input PO#"));
  // Drawer clicks run inside Guarded like the actions. ListBox1ItemClick decides whether a module
  // or the form handles each item.
  connect(ListBox1, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *item) { Guarded([&] { ListBox1ItemClick(item); }); });
  // Opening the drawer recomputes which items show. Closing it hands the focus back to the module
  // control through FocusPunchList.
  connect(MultiView1, &TMultiView::StartShowing, this, &TfrmKestrowClient::MultiView1StartShowing);
  connect(MultiView1, &TMultiView::StartHiding, this, &TfrmKestrowClient::MultiView1StartHiding);
}

// For each module, an action the form already made is reused by name, and any other is created. A
// module can therefore attach handlers to ManualInputAction, and each connect adds a handler
// without replacing one. Drawer items are matched the same way by their UserRole name, and
// FModuleItems records the module's entry for the item.
void TfrmKestrowClient::AddModules()
{
  for (const TShellModule &module : TShellModules::All()) {
    for (const auto &[name, handler] : module.Actions) {
      QAction *action = Action(name);
      if (!action)
        action = NewAction(name);
      connect(action, &QAction::triggered, this, [handler = handler] { Guarded(handler); });
    }
    for (const TDrawerItem &drawerItem : module.DrawerItems) {
      QListWidgetItem *item = nullptr;
      // Linear search that stops at the first item with the same name. If no item matches, a new
      // one is appended at the bottom of the list.
      for (int i = 0; i < ListBox1->count() && !item; ++i)
        if (ListBox1->item(i)->data(Qt::UserRole).toString() == drawerItem.Name)
          item = ListBox1->item(i);
      if (!item)
        item = NewDrawerItem(drawerItem.Name, drawerItem.Text);
      FModuleItems.insert(item, drawerItem);
    }
  }
}

// Module entries are checked first, so a module that claims one of the form's own items overrides
// its built-in action. A module entry with no Click callback makes the tap do nothing.
void TfrmKestrowClient::ListBox1ItemClick(QListWidgetItem *item)
{
  if (auto it = FModuleItems.constFind(item); it != FModuleItems.constEnd()) {
    if (it->Click)
      it->Click();
  } else if (item == lbiConfiguration)
    lbiConfigurationClick();
  else if (item == lbiSaveToPhone)
    SavePhotosToGalleryAction->trigger();
  else if (item == lbiLoadFromPhotos)
    LoadFromPhotosAction->trigger();
  else if (item == lbiManualInput)
    ManualInputAction->trigger();
  else if (item == lbiKestrow)
    KestrowAction->trigger();
  else if (item == lbiManualInputQVX)
    ManualInputQVXAction->trigger();
  else if (item == lbiFAInspection)
    FAInspectionReportAction->trigger();
  else if (item == lbiManualPO)
    lbiManualPOClick();
  // lbiTimeClock does nothing.
}

// ---- Creation, showing, activation

void TfrmKestrowClient::FormCreate()
{
  // The configuration screen's spin box and the scroll box depend on what is set here: the
  // keyboard always shows on its own, and the content bounds are recomputed through
  // CalcContentBoundsProc.
  setWindowTitle(QStringLiteral("Time Clock"));
  VirtualKeyboardService().SetAutoShowAlways(true);
  VertScrollBox2->SetOnCalcContentBounds([this](QRectF &bounds) { CalcContentBoundsProc(bounds); });
  connect(&OrientationService(), &TOrientationService::OrientationChanged, this,
          &TfrmKestrowClient::DoOrientationChanged);

  // Fills the config values with what the globals and the session hold now. ConfigIni::Read
  // receives them, and its returned set is copied back field by field.
  ConfigIni::TConfigValues current;
  current.IPAddress = Global::IPAddress;
  current.PortNumber = Global::PortNumber;
  current.Database = Global::Database;
  current.ResourceID = Global::ResourceID;
  current.Username = FSession.Username();
  current.Password = FSession.Password();
  current.UserLoginID = FSession.UserLoginID();
  const ConfigIni::TConfigValues config = ConfigIni::Read(current);
  Global::IPAddress = config.IPAddress;
  Global::PortNumber = config.PortNumber;
  Global::Database = config.Database;
  Global::CorvethDB = config.CorvethDB;
  Global::DunmereDB = config.DunmereDB;
  Global::CorvethTestDB = config.CorvethTestDB;
  Global::DunmereTestDB = config.DunmereTestDB;
  Global::Testing = config.Testing;
  SetFilterParam(config.FilterParam);
  SetSiteHazardInfo(config.SiteHazardInfo);
  FSession.SetUsername(config.Username);
  // Config.ini's password goes through SavedPassword, which moves it into the credential store and
  // prefers a stored one.
  FSession.SetPassword(SavedPassword(config.Password));
  FSession.SetUserLoginID(config.UserLoginID);
  Global::ResourceID = config.ResourceID;
  Global::BaseURL = QStringLiteral("http://%1:%2").arg(Global::IPAddress).arg(Global::PortNumber);
  SetRefreshRate(config.RefreshRate);
}

// Only a non-spontaneous show, one the program caused itself, runs FormShow. A show delivered by
// the window system does not run it again.
void TfrmKestrowClient::showEvent(QShowEvent *event)
{
  QMainWindow::showEvent(event);
  if (!event->spontaneous())
    Guarded([this] { FormShow(); });
}

// Resets the drawer to a hidden master with a shadow, then probes the host. If the host is
// connected the login starts; otherwise the configuration screen opens with the probe's failure
// shown.
void TfrmKestrowClient::FormShow()
{
  MultiView1->SetMode(TMultiView::TMode::Drawer);
  MultiView1->SetShadowEnabled(true);
  MultiView1->HideMaster();
  GetConnection();
  if (FSession.HostConnected())
    LoginAction->trigger();
  else {
    ConfigAction->trigger();
    if (FConfigFrame)
      FConfigFrame->Frame()->ShowHostFailure(CannotConnectText());
  }
  SetLatLng();
  UpdateLogo();
  btnConfig->setEnabled(true);
}

// Each window activation puts the focus back on the module control before the base class handles
// the event.
bool TfrmKestrowClient::event(QEvent *event)
{
  if (event->type() == QEvent::WindowActivate)
    FormActivate();
  return QMainWindow::event(event);
}

void TfrmKestrowClient::FormActivate()
{
  FocusPunchList();
}

// Five of the form's own items are always hidden, and Kestrow shows only when the session's
// TimeClock is set. Module items with a Visible callback are hidden when it returns false; those
// without one keep their current state.
void TfrmKestrowClient::MultiView1StartShowing()
{
  for (QListWidgetItem *item :
       {lbiManualInput, lbiManualInputQVX, lbiTimeClock, lbiSaveToPhone, lbiLoadFromPhotos})
    item->setHidden(true);
  lbiKestrow->setHidden(!FSession.TimeClock());
  for (auto it = FModuleItems.constBegin(); it != FModuleItems.constEnd(); ++it)
    if (it->Visible)
      it.key()->setHidden(!it->Visible());
}

void TfrmKestrowClient::MultiView1StartHiding()
{
  FocusPunchList();
}

void TfrmKestrowClient::ScreenClosed()
{
  // Whatever had the focus on the closed screen, the badge scanner's keystrokes must not fall to the
  // next control in line (the date): once the punch list is on top again, its list takes the focus.
  for (const TFrameInfoBase *over :
       std::initializer_list<const TFrameInfoBase *>{FLoginFrame, FConfigFrame, FWaitFrame})
    if (over && over->Visible())
      return;
  FocusModuleControl(TFocusMoment::ScreenClosed);
}

void TfrmKestrowClient::FocusPunchList()
{
  FocusModuleControl(TFocusMoment::Activated);
}

// Modules are asked in TShellModules order, and the first control that is visible, enabled and
// accepts the focus receives it. A module without FocusControl, or one returning null, is skipped.
// If none qualifies, the focus does not move.
void TfrmKestrowClient::FocusModuleControl(TFocusMoment moment)
{
  for (const TShellModule &module : TShellModules::All()) {
    QWidget *control = module.FocusControl ? module.FocusControl(moment) : nullptr;
    if (control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
      control->setFocus();
      return;
    }
  }
}

void TfrmKestrowClient::HideModuleFrames()
{
  // Hides every module frame in FFrameSlots with a zero argument, skipping empty slots.
  for (const auto &[name, frame] : FFrameSlots)
    if (frame)
      frame->Hide(0);
}

void TfrmKestrowClient::UpdateLogo()
{
  // Testing takes precedence over the database, so a test system shows ImageTestSystem even on a
  // database that would otherwise pick ImageSecondLogo. Any other database shows ImageFirstLogo.
  int image = ImageFirstLogo;
  if (Global::Testing)
    image = ImageTestSystem;
  else if (Global::Database == Global::DunmereDB || Global::Database == Global::DunmereTestDB)
    image = ImageSecondLogo;
  btnLogo->SetImageIndex(image);
}

QString TfrmKestrowClient::VersionMessage()
{
  // Lines are joined with CR LF, with an empty line before the version.
  const QString crlf = QStringLiteral("\r\n");
  return QStringLiteral("Application: ") + QApplication::applicationDisplayName() + crlf +
         QStringLiteral("Owner: Corveth and Dunmere Building Materials") + crlf +
         QStringLiteral("Author: QVX Time Clock Development") + crlf + crlf + QStringLiteral("Version: ") +
         GetAppVersion();
}

void TfrmKestrowClient::VersionActionExecute()
{
  DialogService().MessageDialog(VersionMessage(), TMsgDlgType::mtInformation, mbOK, mbOK, {});
}

void TfrmKestrowClient::KestrowActionExecute()
{
  // The only effect is closing the drawer.
  MultiView1->HideMaster();
}

void TfrmKestrowClient::AndroidScanActionExecute()
{
  // Just forwards to the camera action, so whatever handler that action has does the work.
  TakePhotoFromCameraAction1->trigger();
}

void TfrmKestrowClient::CloseImageZoomActionExecute() {}

// Opens the configuration screen first and then closes the drawer.
void TfrmKestrowClient::lbiConfigurationClick()
{
  ConfigAction->trigger();
  MultiView1->HideMaster();
}

void TfrmKestrowClient::lbiManualPOClick()
{
  // The purchase-order entry opens here once its unit exists.
}

void TfrmKestrowClient::DoAttachments()
{
  // Asked by the receiving module itself.
}

void TfrmKestrowClient::SetLatLng()
{
  // Empty on purpose (see the header).
}

// ---- Login and logout

QString TfrmKestrowClient::SavedPassword(const QString &filePassword)
{
  // The password belongs in the credential store: one found in Config.ini moves there and leaves the
  // file at once, even when the store cannot take it (the next login saves it again).
  std::optional<QString> stored;
  // A failing read is only logged, and stored stays empty, so the file's password is used.
  try {
    stored = CredentialStore().ReadPassword();
  } catch (const std::exception &e) {
    qCWarning(lcSession) << "The saved password cannot be read:" << ExceptionMessage(e);
  }
  // The file's password is copied into the store only when the store has none. The file is cleared
  // either way, so a stored password wins over the file's.
  if (!filePassword.isEmpty()) {
    if (!stored) {
      try {
        CredentialStore().WritePassword(filePassword);
      } catch (const std::exception &e) {
        qCWarning(lcSession) << "The password of Config.ini cannot be moved to the credential store:"
                             << ExceptionMessage(e);
      }
    }
    try {
      ConfigIni::ClearPassword();
    } catch (const std::exception &e) {
      qCWarning(lcSession) << "The password was not removed from Config.ini:" << ExceptionMessage(e);
    }
  }
  // With an empty store and a file password "x", this session still gets "x" even if writing it to
  // the store failed.
  return stored ? *stored : filePassword;
}

// The frame is created once under the central widget. Each call hides the no-server screen and
// refills the name and password from the session. It also sets OnClick to hide the frame first and
// only then load the security record.
void TfrmKestrowClient::ShowLoginFrame()
{
  if (!FLoginFrame) {
    FLoginFrame = FrameStand1->NewFrame<TLoginFrame>(centralWidget());
    FLoginFrame->Frame()->btnConfig->setIcon(ImageList1->Image(ImageCog));
  }
  if (FNoServerFrame)
    FNoServerFrame->Hide(0);
  TLoginFrame *frame = FLoginFrame->Frame();
  frame->edUsername->setText(FSession.Username());
  TFrameStand::FillParent(frame);
  frame->FormLayout->setVisible(true);
  frame->edPassword->setText(FSession.Password());
  frame->LoadBackground();
  if (IsDarkInterfaceStyle())
    for (QLineEdit *edit : {frame->edUsername, frame->edPassword})
      SetTextColour(edit, QPalette::Text, Qt::white);
  frame->OnClick = [this] { FLoginFrame->Hide(0, [this] { LoadSecurityRecord(); }); };
  FLoginFrame->Show();
}

void TfrmKestrowClient::LoginActionExecute()
{
  ShowLoginFrame();
  // The saved user logs in without a tap.
  FLoginFrame->Frame()->LoginAction->trigger();
}

// The session is marked logged in before the server read. If any step fails, RollBackLogin sets it
// back to false, and DoPostLogin runs only when the whole record has been applied.
void TfrmKestrowClient::LoadSecurityRecord()
{
  TBackendAuth *auth = dmSecurityClient->BackendAuth;
  try {
    FSession.SetLoggedIn(true);
    FSession.SetUsername(auth->UserName());
    FSession.SetPassword(auth->Password());
    const TdmSecurityClient::TSecurityRecord record = dmSecurityClient->ReadSecurityRecord();
    FSession.SetDepartmentID(record.DepartmentID);
    FSession.SetUserLoginID(record.UserLoginID);
    dmSecurityClient->SetUserName(record.FullName);
    FSession.SetAllowTimeClockAccess(record.TimeClockAccess);
    FSession.SetTimeClockAdmin(record.TimeClockAdmin);
    FDefLatitude = record.Latitude;
    FDefLongitude = record.Longitude;
    Global::CompanyEMSID = record.CompanyEMSID;
    Global::CompanyBaseURL = record.CompanyBaseURL;
  } catch (const std::exception &e) {
    RollBackLogin(QStringLiteral("Error: ") + ExceptionMessage(e));
    return;
  }
  DoPostLogin();
}

void TfrmKestrowClient::DoPostLogin()
{
  // A failed device registration is only reported; the modules' start still follows.
  try {
    dmSecurityClient->RegisterDevice(Global::Database);
  } catch (const std::exception &e) {
    ShowMessageDlg(QStringLiteral("An Error Occured: ") + ExceptionMessage(e), dtOK, msgNone);
  }
  // The modules' own start (the punch list as the home screen); a failure rolls the login back.
  try {
    // The first AfterLogin that throws stops the modules after it and rolls the whole login back.
    for (const TShellModule &module : TShellModules::All())
      if (module.AfterLogin)
        module.AfterLogin();
  } catch (const std::exception &e) {
    RollBackLogin(QStringLiteral("Error: ") + ExceptionMessage(e));
  }
}

void TfrmKestrowClient::RollBackLogin(const QString &message)
{
  // The session could not be completed: the server session ends and the login screen comes back with
  // the typed credentials, without logging in again by itself.
  FSession.SetLoggedIn(false);
  // A failed server logout is only logged. The authentication is reset to Default whether or not
  // the logout succeeded.
  TBackendAuth *auth = dmSecurityClient->BackendAuth;
  try {
    auth->Logout();
  } catch (const std::exception &e) {
    qCWarning(lcSession) << "The server session of a rolled-back login was not ended:" << ExceptionMessage(e);
  }
  auth->SetAuthentication(TBackendAuthentication::Default);
  HideModuleFrames();
  ShowLoginFrame();
  ShowMessageDlg(message, dtOK, msgNone);
}

void TfrmKestrowClient::LogoutActionExecute()
{
  // The first module that returns a non-empty question replaces the plain one. In both cases the
  // answer comes back to LogOutAnswer under msgLogOut.
  for (const TShellModule &module : TShellModules::All())
    if (module.DiscardAtLogout)
      if (const QString question = module.DiscardAtLogout(); !question.isEmpty()) {
        ShowMessageDlg(question, dtYesNo, msgLogOut);
        return;
      }
  ShowMessageDlg(QStringLiteral("Log Out of Application?"), dtYesNo, msgLogOut);
}

QString TfrmKestrowClient::LogOut()
{
  // The local part always completes; what failed is reported afterwards.
  QStringList errors;
  try {
    ConfigIni::WriteLogout(FSession.TimeClock(), FSession.RefreshRate());
  } catch (const std::exception &e) {
    errors << ExceptionMessage(e);
  }
  try {
    CredentialStore().DeletePassword();
  } catch (const std::exception &e) {
    errors << ExceptionMessage(e);
  }
  if (FConfigFrame)
    FConfigFrame->Hide(0);
  FSession.SetUsername(QString());
  FSession.SetPassword(QString());
  FSession.SetLoggedIn(false);
  // The busy flag belongs to a running login, which clears it itself.
  try {
    // dmSecurityClient is checked because it may not exist at this point.
    if (dmSecurityClient)
      dmSecurityClient->BackendAuth->Logout();
  } catch (const std::exception &e) {
    errors << ExceptionMessage(e);
  }
  // The modules' AtLogout hooks run after the session has been cleared. Then the module frames
  // hide and the login screen returns.
  for (const TShellModule &module : TShellModules::All())
    if (module.AtLogout)
      module.AtLogout();
  HideModuleFrames();
  LoginAction->trigger();
  // Errors are joined with CR LF. An empty result means every step succeeded.
  return errors.join(QStringLiteral("\r\n"));
}

// ---- Host probe

void TfrmKestrowClient::GetConnection()
{
  // The probe's result becomes the session's HostConnected, which FormShow and RetryConnection
  // read right afterwards.
  SetHostConnected(DetectInternetAsync());
}

bool TfrmKestrowClient::DetectInternetAsync()
{
  return HostProbe::DetectInternetAsync();
}

// ---- Configuration screen

void TfrmKestrowClient::ConfigActionExecute()
{
  // The frame is created once. Every call below refills it from the current globals and session.
  if (!FConfigFrame) // beside the login screen, so that it opens above it
    FConfigFrame = FrameStand1->NewFrame<TConfigFrame>(centralWidget());
  TConfigFrame *frame = FConfigFrame->Frame();
  frame->edIPAddress->setText(Global::IPAddress);
  frame->edPortNumber->setText(QString::number(Global::PortNumber));
  // A database that is none of the four leaves both companies unchecked.
  frame->Company->setExclusive(false);
  frame->rbCorveth->setChecked(Global::Database == Global::CorvethDB ||
                               Global::Database == Global::CorvethTestDB);
  frame->rbDunmere->setChecked(Global::Database == Global::DunmereDB ||
                               Global::Database == Global::DunmereTestDB);
  frame->Company->setExclusive(true);
  frame->chkTesting->setChecked(Global::Testing);
  frame->btnLogOut->setVisible(FSession.LoggedIn());
  // Same method for the filter: FilterParam 0 checks cost centre, 1 checks shift, and any other
  // value checks neither.
  frame->Filter->setExclusive(false);
  frame->rbCostCenter->setChecked(FSession.FilterParam() == 0);
  frame->rbShift->setChecked(FSession.FilterParam() == 1);
  frame->Filter->setExclusive(true);
  frame->SetConfigurationBtns();
  frame->ShowHostFailure(QString());
  {
    // Blocking the spin box's signals keeps this programmatic value from reaching its valueChanged
    // handlers.
    const QSignalBlocker blocker(frame->spinRefreshRate);
    frame->spinRefreshRate->setValue(FSession.RefreshRate());
  }
  FConfigFrame->Show();
}

void TfrmKestrowClient::ConfigSaveActionExecute()
{
  if (!FConfigFrame)
    return;
  const TConfigFrame::TCandidate candidate = FConfigFrame->Frame()->Candidate();
  // The candidate server is probed; nothing in memory changes unless it answers, not even what is
  // known of the configured host, which the next login would otherwise probe again.
  const QFuture<bool> configuredHost = Global::HostFuture;
  SetHostConnected(HostProbe::DetectInternetAsync(candidate.IPAddress, candidate.PortNumber));
  if (!FSession.HostConnected()) {
    Global::HostFuture = configuredHost;
    ShowMessageDlg(CannotConnectText(), dtOK, msgNone);
    return;
  }
  // Only after the candidate answers do the globals, the refresh rate and the filter change.
  Global::Testing = candidate.Testing;
  Global::Database = candidate.Database;
  Global::IPAddress = candidate.IPAddress;
  Global::PortNumber = candidate.PortNumber;
  Global::BaseURL = QStringLiteral("http://%1:%2").arg(Global::IPAddress).arg(Global::PortNumber);
  SetRefreshRate(candidate.RefreshRate);
  SetFilterParam(candidate.FilterParam);
  ConfigIni::TConfigSave save;
  save.IPAddress = candidate.IPAddress;
  save.PortNumber = candidate.PortNumber;
  save.SiteHazardInfo = FSession.SiteHazardInfo();
  save.Database = candidate.Database;
  save.Testing = candidate.Testing;
  save.RefreshRate = candidate.RefreshRate;
  save.FilterParam = candidate.FilterParam;
  // Written before the login starts, so that the punch list it opens sees the new settings.
  QString error;
  try {
    ConfigIni::WriteConfigSave(save);
  } catch (const std::exception &e) {
    error = ExceptionMessage(e); // shown once the screen is gone; the login goes on with the new settings
  }
  // The logo follows the database and Testing values just saved.
  UpdateLogo();
  FConfigFrame->Hide(0);
  if (!error.isEmpty())
    ShowMessageDlg(error, dtOK, msgNone);
  LoginAction->trigger();
}

void TfrmKestrowClient::ConfigCancelActionExecute()
{
  if (FConfigFrame)
    FConfigFrame->Hide(0);
  // Cancelled before any login screen was shown: the window would be empty but for the tool bar.
  if (!FSession.LoggedIn() && !(FLoginFrame && FLoginFrame->Visible()))
    ShowNoServer();
  // Runs even when the no-server screen has just opened, but ScreenClosed does nothing while the
  // login or dialog frame is still visible.
  ScreenClosed();
}

QString TfrmKestrowClient::CannotConnectText()
{
  // The failure text from HostProbe follows the heading on its own line.
  return QStringLiteral("** Cannot Connect To Host **\r\n") + HostProbe::LastFailure();
}

void TfrmKestrowClient::ShowNoServer()
{
  // Built once; each later call only refreshes the text and shows the screen again.
  if (!FNoServerFrame) {
    FNoServerFrame = FrameStand1->NewFrame<QWidget>(Layout1); // under every screen that opens later
    QWidget *screen = FNoServerFrame->Frame();
    screen->setObjectName(QStringLiteral("NoServerFrame"));
    screen->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    lbNoServer = new QLabel(screen);
    lbNoServer->setObjectName(QStringLiteral("lbNoServer"));
    lbNoServer->setTextFormat(Qt::PlainText);
    lbNoServer->setWordWrap(true);
    lbNoServer->setAlignment(Qt::AlignCenter);
    column->addWidget(lbNoServer);
    // A server that comes up later is found without going through the configuration.
    btnRetry = new QPushButton(QStringLiteral("Retry"), screen);
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    btnRetry->setMinimumSize(120, Theme::TouchSize);
    column->addWidget(btnRetry, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(btnRetry, &QPushButton::clicked, this, [this] { Guarded([this] { RetryConnection(); }); });
  }
  // The probe's failure is added only when HostProbe has one to report.
  QString text = QStringLiteral("Not connected to a server.");
  if (!HostProbe::LastFailure().isEmpty())
    text += QStringLiteral("\n\n") + CannotConnectText();
  text += QStringLiteral("\n\nTap Retry once the server runs, or tap the cog button at the top left, choose "
                         "\"Configuration\" and enter the server's host and port.");
  lbNoServer->setText(text);
  FNoServerFrame->Show();
}

// Probes again. On success the login starts; otherwise this screen is refreshed with the new
// failure.
void TfrmKestrowClient::RetryConnection()
{
  GetConnection();
  if (FSession.HostConnected())
    LoginAction->trigger(); // the login screen covers this one
  else
    ShowNoServer(); // with the new failure
}

// ---- Overlay dialog and dispatcher

void TfrmKestrowClient::ShowMessageDlg(const QString &sMessage, int DialogType, int ThisMsgType,
                                       const QVariant &target)
{
  // Every message and question goes through the overlay queue, which shows one at a time in the
  // TWaitFrame.
  FOverlay->Show(sMessage, DialogType, ThisMsgType, target);
}

void TfrmKestrowClient::HideMessageDlg()
{
  FOverlay->HideWorking();
}

void TfrmKestrowClient::UpdateMessageText(const QString &text)
{
  FOverlay->UpdateText(text);
}

void TfrmKestrowClient::SetMessageProgress(int value, int max)
{
  FOverlay->SetProgress(value, max);
}

int TfrmKestrowClient::MsgType() const
{
  return FOverlay->MsgType();
}

void TfrmKestrowClient::SetMsgType(int value)
{
  FOverlay->SetMsgType(value);
}

QVariant TfrmKestrowClient::MsgTarget() const
{
  return FOverlay->MsgTarget();
}

int TfrmKestrowClient::MsgResult() const
{
  return FOverlay->MsgResult();
}

// FOverlay is still null while the constructor installs the painting wait, so the check keeps an
// early paint from opening anything. Returns true only when this call opened the waiting message.
bool TfrmKestrowClient::ShowWaiting()
{
  if (!FOverlay || FOverlay->IsOpen())
    return false; // a message or question stays as it is
  // dtWorking shows none of the confirmation buttons, so the user cannot close this message;
  // HideWaiting closes it.
  FOverlay->Show(QStringLiteral("Waiting for the server..."), dtWorking, msgNone);
  return true;
}

void TfrmKestrowClient::HideWaiting()
{
  HideMessageDlg();
}

void TfrmKestrowClient::SetMsgResult(int value)
{
  FOverlay->SetMsgResult(value);
}

void TfrmKestrowClient::LogOutAnswer(int result)
{
  // Only mrYes logs out; any other answer leaves the session as it is.
  if (result != mrYes)
    return;
  const QString error = LogOut();
  if (!error.isEmpty())
    ShowMessageDlg(QStringLiteral("An Error Occurred Logging Out!\r\n") + error, dtOK, msgLogOut);
}

// ---- Keyboard avoidance

void TfrmKestrowClient::FormVirtualKeyboardShown(bool, const QRectF &bounds)
{
  const QWidget *client = centralWidget();
  // Maps the keyboard's two global corners into central-widget coordinates, the same frame
  // UpdateKBBounds uses for the focused control.
  FKBBounds = QRectF(client->mapFromGlobal(bounds.topLeft()), client->mapFromGlobal(bounds.bottomRight()));
  UpdateKBBounds();
}

void TfrmKestrowClient::FormVirtualKeyboardHidden(bool, const QRectF &)
{
  // An empty rectangle means no keyboard. The offset flag drops before the viewport is restored.
  FKBBounds = QRectF();
  FNeedOffset = false;
  RestorePosition();
}

void TfrmKestrowClient::FormFocusChanged()
{
  UpdateKBBounds();
}

// A focus outside the form counts as no focused control. When CalcKeyboardOffset asks for an
// offset, the content switches to horizontal alignment and is realigned, and the viewport moves to
// ViewportY while keeping its x. Otherwise the position and Client alignment are restored.
void TfrmKestrowClient::UpdateKBBounds()
{
  FNeedOffset = false;
  std::optional<QRectF> focused;
  if (QWidget *control = QApplication::focusWidget(); control && isAncestorOf(control))
    focused = QRectF(QPointF(control->mapTo(centralWidget(), QPoint(0, 0))), QSizeF(control->size()));
  const TKeyboardOffset offset = CalcKeyboardOffset(focused, VertScrollBox2->ViewportPosition(), FKBBounds);
  if (offset.NeedOffset) {
    FNeedOffset = true;
    VertScrollBox2->SetContentAlign(TVertScrollBox::TAlign::Horizontal);
    VertScrollBox2->RealignContent();
    VertScrollBox2->SetViewportPosition(QPointF(VertScrollBox2->ViewportPosition().x(), offset.ViewportY));
  }
  if (!FNeedOffset)
    RestorePosition();
}

// Scrolls back to the top before Client alignment is set again, keeping the viewport's x.
void TfrmKestrowClient::RestorePosition()
{
  VertScrollBox2->SetViewportPosition(QPointF(VertScrollBox2->ViewportPosition().x(), 0));
  VertScrollBox2->SetContentAlign(TVertScrollBox::TAlign::Client);
  VertScrollBox2->RealignContent();
}

void TfrmKestrowClient::CalcContentBoundsProc(QRectF &contentBounds)
{
  // Only the bottom changes, to what CalcContentBottom computes from the offset flag, the central
  // widget's height and the keyboard bounds.
  contentBounds.setBottom(
      CalcContentBottom(FNeedOffset, contentBounds.bottom(), centralWidget()->height(), FKBBounds));
}

// ---- Orientation

void TfrmKestrowClient::DoOrientationChanged()
{
  // Portrait and inverted portrait both ask for soPortrait; any other orientation allows either
  // landscape.
  const TScreenOrientation orientation = OrientationService().CurrentOrientation();
  if (orientation == soPortrait || orientation == soInvertedPortrait)
    ChangeiOSorientation(1, soPortrait);
  else
    ChangeiOSorientation(1, soLandscape | soInvertedLandscape);
}

void TfrmKestrowClient::ChangeiOSorientation(int toOrientation, TScreenOrientations possibleOrientations)
{
  // Hands the request straight to the orientation service.
  OrientationService().ChangeOrientation(toOrientation, possibleOrientations);
}
