#pragma once

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The login screen: user name and password, the log-in button, the configuration button and the
// version message behind the logo. It logs in with the saved user at once when opened.
class TLoginFrame : public QWidget {
  Q_OBJECT
public:
  explicit TLoginFrame(QWidget *parent = nullptr);
  ~TLoginFrame() override;

  QLabel *BackgroundImage = nullptr;
  QWidget *LogoCircle = nullptr;
  QToolButton *LogoImage = nullptr;
  QWidget *TopBar = nullptr;
  QToolButton *btnConfig = nullptr;
  QLabel *WelcomeLabel = nullptr;
  QToolButton *SpacerButton = nullptr;
  QWidget *FormLayout = nullptr;
  QLineEdit *edUsername = nullptr;
  QLineEdit *edPassword = nullptr;
  QWidget *SignInRectBTN = nullptr;
  QLabel *lbButton = nullptr;
  QPushButton *btnLogin = nullptr;
  QAction *LoginAction = nullptr;

  // Called on the main thread once the user's security record has been loaded and saved.
  std::function<void()> OnClick;
  // The session token of the running or last login.
  QString SessionToken() const;

  void btnLoginClick();
  void edUsernameKeyDown(int key);
  void edPasswordKeyDown(int key);
  void LoginActionExecute();
  void btnConfigClick();
  void LogoImageClick();

  // Starts a login and returns at once; the outcome arrives later through OnClick or a message.
  void ValidLogin(const QString &AUserName, const QString &APassword);
  // Gives `control` the focus from a short-lived thread that hands the change to the main thread.
  static void DelayedSetFocus(QWidget *control);
  void HideKeyboard();
  // The picture behind the screen, drawn anew before each showing.
  void LoadBackground();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

  // What a failed server login tells the user: a refused name or password, too many failed logins
  // (with the wait the server asked for), or a server that cannot be reached at host:port and why.
  static QString LoginFailureText(const std::exception &e, const QString &host, int port);

private:
  struct TLoginState;
  static void LoginBody(const std::shared_ptr<TLoginState> &state);
  void LoadSecurity();
  void EndServerSession();

  std::shared_ptr<TLoginState> FState; // shared with the login worker
};
