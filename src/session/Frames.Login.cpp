/*
 * Builds the login screen and runs the login. Log In, or Enter in the password field, leads to
 * ValidLogin. It waits for the host probe, points the EMS provider at the configured host and
 * port, marks the backend auth busy and runs LoginBody on a pool thread. LoginBody logs in, keeps
 * the session token in the shared TLoginState under its mutex and, through Synchronize, calls
 * LoadSecurity. LoadSecurity fetches the user's security record, checks time-clock access, saves
 * user name and password and calls OnClick. A shared_ptr lets the worker outlive the frame, and
 * the QPointer tells it whether the frame still exists.
 */
#include "Frames.Login.h"

#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/Logging.h"
#include "framework/MainThreadWait.h"
#include "framework/Synchronize.h"
#include "framework/data/MemTable.h"
#include "framework/device/CredentialStore.h"
#include "framework/device/VirtualKeyboard.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ui/ImageList.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "session/ConfigIni.h"
#include "session/HostProbe.h"
#include "session/SecurityClientdm.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>
#include <thread>

// Shared between the frame and the login worker, and kept alive as long as either holds it.
struct TLoginFrame::TLoginState {
  QPointer<TLoginFrame> Frame; // read on the main thread only
  // Keeps the backend auth used by the worker alive for as long as the state is held.
  std::shared_ptr<TBackendAuth> Auth;
  // Guards SessionToken only; mutable so the const Token can lock it.
  mutable std::mutex Lock;
  QString SessionToken;

  QString Token() const
  {
    std::lock_guard guard(Lock);
    return SessionToken;
  }
  void SetToken(const QString &token)
  {
    std::lock_guard guard(Lock);
    SessionToken = token;
  }
};

namespace {

QIcon LogoIcon()
{
  // Drawn at 96 pixels, the size of LogoImage's icon.
  return DrawnIcon(
      [](QPainter &p) {
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(QColor(0x1f, 0x4e, 0x9c));
        p.drawEllipse(QRectF(6, 6, 84, 84));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(30);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 96, 96), Qt::AlignCenter, QStringLiteral("QVX"));
      },
      96);
}

// The login picture: a gradient from the top of the picture to its bottom.
void PaintBackground(QWidget *picture)
{
  QPainter p(picture);
  // A vertical gradient: x stays 0 while y runs from 0 to the picture's height.
  QLinearGradient gradient(0, 0, 0, picture->height());
  gradient.setColorAt(0, QColor(0x10, 0x2a, 0x5c));
  gradient.setColorAt(1, QColor(0x3a, 0x6e, 0xb5));
  p.fillRect(picture->rect(), gradient);
}

} // namespace

TLoginFrame::TLoginFrame(QWidget *parent) : QWidget(parent), FState(std::make_shared<TLoginState>())
{
  // The QPointer turns null when the frame is destroyed, and the worker checks it before touching
  // the frame.
  FState->Frame = this;
  setObjectName(QStringLiteral("LoginFrame"));

  // The picture fills the frame and lies behind everything else.
  BackgroundImage = new QLabel(this);
  BackgroundImage->setObjectName(QStringLiteral("BackgroundImage"));
  BackgroundImage->lower();
  // Its paint events go to eventFilter, which draws the gradient instead of the label's own
  // painting.
  BackgroundImage->installEventFilter(this);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  TopBar = new QWidget(this);
  TopBar->setObjectName(QStringLiteral("TopBar"));
  TopBar->setFixedHeight(50);
  auto *bar = new QHBoxLayout(TopBar);
  bar->setContentsMargins(4, 0, 4, 0);
  btnConfig = new QToolButton(TopBar);
  btnConfig->setObjectName(QStringLiteral("btnConfig"));
  btnConfig->setIconSize(QSize(36, 36));
  btnConfig->setAutoRaise(true);
  btnConfig->setFocusPolicy(Qt::NoFocus);
  WelcomeLabel = new QLabel(QStringLiteral("W E L C O M E"), TopBar);
  WelcomeLabel->setObjectName(QStringLiteral("WelcomeLabel"));
  WelcomeLabel->setAlignment(Qt::AlignCenter);
  WelcomeLabel->setFont(QFont(QStringLiteral("Times New Roman"), 24));
  WelcomeLabel->setStyleSheet(QStringLiteral("color: white;"));
  SpacerButton = new QToolButton(TopBar);
  SpacerButton->setObjectName(QStringLiteral("SpacerButton"));
  SpacerButton->setEnabled(false);
  SpacerButton->setAutoRaise(true);
  SpacerButton->setFixedSize(44, 44);
  bar->addWidget(btnConfig);
  bar->addWidget(WelcomeLabel, 1);
  bar->addWidget(SpacerButton);
  column->addWidget(TopBar);

  LogoCircle = new QWidget(this);
  LogoCircle->setObjectName(QStringLiteral("LogoCircle"));
  auto *logoRow = new QHBoxLayout(LogoCircle);
  LogoImage = new QToolButton(LogoCircle);
  LogoImage->setObjectName(QStringLiteral("LogoImage"));
  LogoImage->setIcon(LogoIcon());
  LogoImage->setIconSize(QSize(96, 96));
  LogoImage->setAutoRaise(true);
  LogoImage->setFocusPolicy(Qt::NoFocus);
  auto *opacity = new QGraphicsOpacityEffect(LogoImage);
  // The logo is shown at 75% opacity.
  opacity->setOpacity(0.75);
  LogoImage->setGraphicsEffect(opacity);
  logoRow->addStretch();
  logoRow->addWidget(LogoImage);
  logoRow->addStretch();
  column->addWidget(LogoCircle);

  FormLayout = new QWidget(this);
  FormLayout->setObjectName(QStringLiteral("FormLayout"));
  auto *form = new QVBoxLayout(FormLayout);
  form->setContentsMargins(24, 0, 24, 0);
  edUsername = new QLineEdit(FormLayout);
  edUsername->setObjectName(QStringLiteral("edUsername"));
  edUsername->setPlaceholderText(QStringLiteral("Username"));
  edUsername->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  edPassword = new QLineEdit(FormLayout);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setPlaceholderText(QStringLiteral("Password"));
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
  form->addWidget(edUsername);
  form->addWidget(edPassword);

  SignInRectBTN = new QWidget(FormLayout);
  SignInRectBTN->setObjectName(QStringLiteral("SignInRectBTN"));
  SignInRectBTN->setFixedHeight(44);
  SignInRectBTN->setAttribute(Qt::WA_StyledBackground);
  SignInRectBTN->setStyleSheet(
      QStringLiteral("#SignInRectBTN { background-color: royalblue; border-radius: 5px; }"));
  auto *stack = new QStackedLayout(SignInRectBTN);
  // StackAll shows every page at once, so the label and the transparent button overlap.
  stack->setStackingMode(QStackedLayout::StackAll);
  lbButton = new QLabel(QStringLiteral("Log In"), SignInRectBTN);
  lbButton->setObjectName(QStringLiteral("lbButton"));
  lbButton->setAlignment(Qt::AlignCenter);
  lbButton->setFont(QFont(QStringLiteral("Times New Roman"), 18));
  lbButton->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  btnLogin = new QPushButton(SignInRectBTN);
  btnLogin->setObjectName(QStringLiteral("btnLogin"));
  btnLogin->setFlat(true);
  btnLogin->setAutoDefault(false);
  btnLogin->setFocusPolicy(Qt::NoFocus);
  btnLogin->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  stack->addWidget(btnLogin);
  stack->addWidget(lbButton);
  // Raised above the label so that it, not the label, receives the clicks.
  btnLogin->raise();
  form->addWidget(SignInRectBTN);
  column->addWidget(FormLayout);
  column->addStretch(1);

  LoginAction = new QAction(QStringLiteral("Login"), this);
  LoginAction->setObjectName(QStringLiteral("LoginAction"));
  connect(LoginAction, &QAction::triggered, this, &TLoginFrame::LoginActionExecute);
  connect(btnLogin, &QPushButton::clicked, this, &TLoginFrame::btnLoginClick);
  connect(btnConfig, &QToolButton::clicked, this, &TLoginFrame::btnConfigClick);
  connect(LogoImage, &QToolButton::clicked, this, &TLoginFrame::LogoImageClick);
  // Enter in either field is intercepted in eventFilter.
  edUsername->installEventFilter(this);
  edPassword->installEventFilter(this);
  LoadBackground();
  Theme::MakeTouchFriendly(this);
}

TLoginFrame::~TLoginFrame() = default;

QString TLoginFrame::SessionToken() const
{
  return FState->Token();
}

bool TLoginFrame::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == BackgroundImage && event->type() == QEvent::Paint) {
    PaintBackground(BackgroundImage);
    return true;
  }
  if (event->type() == QEvent::KeyPress && (watched == edUsername || watched == edPassword)) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Return and Enter are consumed so the line edit does not handle them too; other keys pass on.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == edUsername)
        edUsernameKeyDown(key);
      else
        edPasswordKeyDown(key);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TLoginFrame::resizeEvent(QResizeEvent *event)
{
  // After the base handler, the picture is refitted to the new size.
  QWidget::resizeEvent(event);
  // The picture reaches 100 beyond the top and bottom edges.
  BackgroundImage->setGeometry(0, -100, width(), height() + 200);
}

void TLoginFrame::LoadBackground()
{
  // The picture is painted at its own size whenever it paints (PaintBackground): a picture made at start
  // and stretched to fit cost a full-size image and its scaling before the first paint.
  BackgroundImage->setGeometry(0, -100, width(), height() + 200);
  BackgroundImage->update();
}

void TLoginFrame::btnLoginClick()
{
  // Either field empty gives a message and no login; only with both filled does LoginAction fire.
  if (edUsername->text().isEmpty())
    ShowShellMessage(QStringLiteral("** Username is Required!"));
  else if (edPassword->text().isEmpty())
    ShowShellMessage(QStringLiteral("** Password is Required!"));
  else
    LoginAction->trigger();
}

void TLoginFrame::edUsernameKeyDown(int key)
{
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    DelayedSetFocus(edPassword);
}

void TLoginFrame::edPasswordKeyDown(int key)
{
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The virtual keyboard is hidden before the login starts.
    HideKeyboard();
    btnLoginClick();
  }
}

void TLoginFrame::LoginActionExecute()
{
  ValidLogin(edUsername->text(), edPassword->text());
}

void TLoginFrame::btnConfigClick()
{
  TriggerShellAction(QStringLiteral("ConfigAction"));
}

void TLoginFrame::LogoImageClick()
{
  TriggerShellAction(QStringLiteral("VersionAction"));
}

void TLoginFrame::DelayedSetFocus(QWidget *control)
{
  // The focus is set later, from a separate thread through Synchronize, instead of inside the key
  // handling; the QPointer skips it if the field is gone by then.
  std::thread([target = QPointer<QWidget>(control)] {
    Synchronize([&target] {
      if (target)
        target->setFocus();
    });
  }).detach();
}

void TLoginFrame::HideKeyboard()
{
  VirtualKeyboardService().HideVirtualKeyboard();
}

void TLoginFrame::ValidLogin(const QString &AUserName, const QString &APassword)
{
  // The host answered the last probe, or a fresh probe is started for the next attempt.
  MainThreadWait::WaitFor(Global::HostFuture);
  // A host that did not answer ends this attempt and starts a new probe, through the shell when
  // there is one; the user has to press Log In again.
  if (!Global::HostFuture.result()) {
    if (IShell *shell = Shell())
      shell->DetectInternetAsync();
    else
      HostProbe::DetectInternetAsync();
    return;
  }
  TdmSecurityClient *security = dmSecurityClient;
  if (!security)
    return; // nothing to log in to without the security module (the shell on its own)
  // The provider is pointed at the configured host on every attempt, so a changed configuration
  // takes effect at once.
  security->EMSProvider->SetURLHost(Global::IPAddress);
  security->EMSProvider->SetURLPort(Global::PortNumber);
  if (edUsername->text().isEmpty() || edPassword->text().isEmpty())
    return;
  TBackendAuth *auth = security->BackendAuth;
  // A non-zero Tag marks a login in progress, so a second press is ignored until LoginBody sets it
  // back to 0.
  if (auth->Tag() != 0)
    return; // a login is running
  auth->SetTag(1);
  // The old token is cleared first, so a failed login leaves no token.
  FState->SetToken(QString());
  FState->Auth = security->SharedBackendAuth();
  auth->SetUserName(AUserName);
  auth->SetPassword(APassword);
  // The lambda captures the shared_ptr by value, keeping the state alive while the worker runs.
  QThreadPool::globalInstance()->start([state = FState] { LoginBody(state); });
}

void TLoginFrame::LoginBody(const std::shared_ptr<TLoginState> &state)
{
  TBackendAuth *auth = state->Auth.get();
  try {
    try {
      // Runs on a pool thread; anything that touches widgets goes through Synchronize.
      auth->Login();
    } catch (const std::exception &e) {
      // The user may be told only that the credentials did not do; the reason stays here.
      qCWarning(lcSession) << "Login failed:" << ExceptionMessage(e);
      const QString text = LoginFailureText(e, auth->Provider()->URLHost(), auth->Provider()->URLPort());
      // The message is skipped if the frame was destroyed meanwhile.
      Synchronize([&state, &text] {
        if (state->Frame)
          ShowShellMessage(text);
      });
    }
    // The token is taken only when the login succeeded.
    if (auth->LoggedIn())
      state->SetToken(auth->SessionToken());
    // With a token, later requests use session authentication; without one, the default is
    // restored.
    if (!state->Token().isEmpty()) {
      auth->SetAuthentication(TBackendAuthentication::Session);
      Synchronize([&state] {
        if (state->Frame)
          state->Frame->LoadSecurity();
      });
    } else {
      auth->SetAuthentication(TBackendAuthentication::Default);
    }
  } catch (...) {
    // Nothing may keep the busy flag set.
    qCWarning(lcSession) << "The login ended in a failure:" << CurrentFailure();
  }
  // Reached on every path, failures included, so the next ValidLogin can start.
  auth->SetTag(0);
}

QString TLoginFrame::LoginFailureText(const std::exception &e, const QString &host, int port)
{
  if (dynamic_cast<const ENetworkError *>(&e))
    return QStringLiteral("Cannot reach the server at %1:%2\r\n").arg(host).arg(port) + ExceptionMessage(e);
  if (const auto *http = dynamic_cast<const EEmsHttpError *>(&e); http && http->Code() == 429) {
    const int wait = http->RetryAfter();
    // A negative RetryAfter means no wait was given.
    if (wait < 0)
      return QStringLiteral("Too many failed logins: try again later.");
    if (wait <= 90)
      return QStringLiteral("Too many failed logins: try again in %1 %2.")
          .arg(wait)
          .arg(wait == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
    // Waits above 90 seconds round up to whole minutes: 91 and 120 both give 2, and 121 gives 3.
    const int minutes = (wait + 59) / 60;
    return QStringLiteral("Too many failed logins: try again in %1 minutes.").arg(minutes);
  }
  // Every other failure, other HTTP errors included, gets the same generic text.
  return QStringLiteral("Invalid Login Credentials");
}

void TLoginFrame::EndServerSession()
{
  // A session that cannot be completed is not left open on the server.
  TBackendAuth *auth = dmSecurityClient->BackendAuth;
  try {
    // A failed logout is only logged; the authentication is reset and the token cleared either
    // way.
    auth->Logout();
  } catch (const std::exception &e) {
    qCWarning(lcSession) << "The server session of a failed login was not ended:" << ExceptionMessage(e);
  }
  auth->SetAuthentication(TBackendAuthentication::Default);
  FState->SetToken(QString());
}

void TLoginFrame::LoadSecurity()
{
  TdmSecurityClient *security = dmSecurityClient;
  TBackendAuth *auth = security->BackendAuth;
  TEmsFireDacClient *client = security->EMSFDClientSecurity;
  try {
    // Table name, resource and parameters are set before GetData fills FDMTSecurity, sending the
    // company database with the credentials the auth holds.
    security->FDMTSecurity->SetServerTableName(QStringLiteral("qrySecurity"));
    client->SetResource(QStringLiteral("Security/Login"));
    client->AddParameter(QStringLiteral("Database"), Global::Database);
    client->AddParameter(QStringLiteral("USERNAME"), auth->UserName());
    client->AddParameter(QStringLiteral("PASSWORD"), auth->Password());
    client->GetData();
  } catch (const std::exception &e) {
    // A failed fetch ends the server session before the message is shown.
    EndServerSession();
    ShowShellMessage(QStringLiteral("Error: ") + ExceptionMessage(e) +
                     QStringLiteral("; Invalid Login Credentials!"));
    return;
  }
  if (security->FDMTSecurity->IsEmpty()) {
    // The server knows the user but this company holds no record of them.
    EndServerSession();
    ShowShellMessage(QStringLiteral("Invalid Login Credentials"));
    return;
  }
  // Access is checked before anything is saved.
  if (!security->ReadSecurityRecord().TimeClockAccess) {
    // Without the right the program has no screen to show: the user stays here, and nothing is saved.
    qCWarning(lcSession) << "Login refused: the user" << auth->UserName() << "has no time-clock access in"
                         << Global::Database;
    EndServerSession();
    ShowShellMessage(QStringLiteral("This user has no access to the time clock"));
    return;
  }
  // Without OnClick the checks still run, but nothing is saved and no screen follows.
  if (!OnClick)
    return;

  // Failing to remember the user costs only the automatic login of the next start.
  QStringList warnings;
  // Each save is tried on its own; a failure becomes a warning and the login goes on.
  try {
    ConfigIni::WriteLoginUsername(auth->UserName());
  } catch (const std::exception &e) {
    warnings << ExceptionMessage(e);
  }
  try {
    CredentialStore().WritePassword(auth->Password());
  } catch (const std::exception &e) {
    // The credential-store failure is reported only once, since CredentialStoreWarned stays set
    // afterwards.
    if (!security->CredentialStoreWarned)
      warnings << ExceptionMessage(e);
    security->CredentialStoreWarned = true;
  }
  if (!warnings.isEmpty())
    ShowShellMessage(QStringLiteral("Warning: ") + warnings.join(QStringLiteral("\r\n")));
  try {
    // An error from OnClick is shown, but the login is not undone.
    OnClick();
  } catch (const std::exception &e) {
    ShowShellMessage(QStringLiteral("Error: ") + ExceptionMessage(e));
  }
}
