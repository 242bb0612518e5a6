#pragma once

#include "framework/Dialogs.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QWidget;
class TFrameInfoBase;
class TFrameStand;

// The overlay dialog's kinds.
enum TDialogType : int {
  dtYesNo = 0,    // "Confirmation": Yes and No
  dtOK = 1,       // "Information": OK
  dtWorking = 2,  // "Working...": no buttons (every other number shows the same)
  dtSeverity = 3, // "Severity": High, Med and Low
};

// The overlay dialog's answers (the pressed button's tag): mrOk, mrYes and mrNo of TModalResult, and
// for a severity question:
enum TSeverityResult : int {
  srHigh = 1,
  srMed = 2,
  srLow = 3,
};

// What an answer is for: the shell's own message types. A module names its own in its registration;
// two modules never share a number.
enum TShellMsgType : int {
  msgNone = 0, // the answer does nothing
  msgLogOut = 9,
  // An information that a send failed (not sent, refused, or outcome unknown); the answer does nothing.
  // It stays until tapped: a scan typed meanwhile is refused, not taken, and a later message waits.
  msgSendFailure = 99,
};

// Where a frame is hosted.
enum class TFrameParent {
  Client,  // the client area below the tool bar
  Content, // the scrolling content of the client area (moves up for the on-screen keyboard)
  Form,    // the whole form, tool bar included
};

// What frames and modules ask of the shell (the main form implements it).
class IShell {
public:
  virtual ~IShell() = default;

  // The overlay dialog: shows sMessage as DialogType; the answer goes to the answer registered for
  // ThisMsgType, with target handed back. A message that arrives while a question waits is queued.
  virtual void ShowMessageDlg(const QString &sMessage, int DialogType, int ThisMsgType,
                              const QVariant &target = {}) = 0;
  // Hides a "Working..." dialog; a question that waits for its answer stays.
  virtual void HideMessageDlg() = 0;
  // While a "Working..." dialog shows: its text, and its progress bar (shown at value of max; hidden
  // when max is 0).
  virtual void UpdateMessageText(const QString &text) {}
  virtual void SetMessageProgress(int value, int max) {}

  // Probes the configured host and keeps the answer as the session's HostConnected.
  virtual void GetConnection() = 0;
  // Probes the configured host and, despite the name, waits for the answer (up to
  // HostProbe::ConnectTimeoutMs); true when the host accepted the connection.
  virtual bool DetectInternetAsync() = 0;

  // One of the shell's actions by name ("ConfigAction", "LogoutAction", ...); null when none.
  virtual QAction *Action(const QString &name) const = 0;

  // Frame hosting: the stand that creates the frames, and the widget a frame fills.
  virtual TFrameStand *FrameStand() const = 0;
  virtual QWidget *FrameParent(TFrameParent where) const = 0;
  // The frame a module keeps in the shell under a name ("FTimeClockFrame"); null until created.
  virtual TFrameInfoBase *&FrameSlot(const QString &name) = 0;

  // Closes the side drawer.
  virtual void HideDrawer() = 0;
};

// The running shell; null while there is none (a data module on its own, a test without the form).
IShell *Shell();
void SetShell(IShell *shell);

// The user's message for a failure, on the running shell's overlay dialog (an OK dialog without an
// answer); nothing without a shell.
void ShowShellMessage(const QString &message);
// A send's failure on the running shell's overlay dialog, as msgSendFailure; nothing without a shell.
void ShowSendFailure(const QString &message);
// The one way a failure reaches the user: its message on the running shell's overlay dialog. An
// EAbort is the silent refusal and shows nothing; an ESendFailed shows as ShowSendFailure.
void ShowFailure(const std::exception &e);
// Runs what the user or a timer set off; what it throws is shown by ShowFailure and never reaches the
// event loop.
void Guarded(const std::function<void()> &handler);

// Triggers the running shell's action of that name; nothing without a shell.
void TriggerShellAction(const QString &name);

// A drawer item: created in the drawer unless the shell has one of that name already, in which case
// the registration gives it its visibility and its click.
struct TDrawerItem {
  QString Name; // "lbiTimeClock"
  QString Text;
  std::function<bool()> Visible; // asked each time the drawer opens; empty: always shown
  std::function<void()> Click;   // empty: the item does nothing
};

// When the shell hands the keyboard to a module's control.
enum class TFocusMoment {
  Activated,    // the form was activated or the drawer closed
  ScreenClosed, // a screen or message closed and nothing covers the module's frame
};

// What a module gives the shell, registered once before the main form is made.
struct TShellModule {
  QString Name;
  std::vector<TDrawerItem> DrawerItems;
  // Handlers of the shell's named actions ("GoogleMapsAction"); an action the shell lacks is made.
  std::vector<std::pair<QString, std::function<void()>>> Actions;
  // The answers of the module's message types: (answer, target) -> what it does.
  std::map<int, std::function<void(int, const QVariant &)>> Answers;
  // Runs once the main form is made, before it is first shown: a module whose screen exists from the
  // start makes it here.
  std::function<void()> FormCreated;
  // Runs after a login; what it throws rolls the login back with its message.
  std::function<void()> AfterLogin;
  // Runs at logout, before the login screen comes back, and when a login is rolled back.
  std::function<void()> AtLogout;
  // What a logout would drop unsent: the question asked instead of the logout's (its Yes logs out);
  // empty when nothing would be lost.
  std::function<QString()> DiscardAtLogout;
  // The module's control that takes the keyboard at that moment (the badge scanner types into it);
  // null when it has none then.
  std::function<QWidget *(TFocusMoment)> FocusControl;
  // Whether a line typed before Enter is one of the module's scans (the badge scanner's): typed while
  // an information shows, it closes the information and goes on to the screen behind it.
  std::function<bool(const QString &)> IsScan;
  // The control that takes the module's scans while nothing covers it; null while its screen is
  // closed. A scan typed anywhere else is refused (TScanGuard).
  std::function<QWidget *()> ScanControl;
};

// The registered modules, in the order of registration.
class TShellModules {
public:
  // Registering a module of the same name again replaces it. Throws when another module already
  // answers one of its message types, or when it answers one of the shell's own.
  static void Register(TShellModule module);
  static const std::vector<TShellModule> &All();
  // The answer of a message type; null when no module registered it.
  static const std::function<void(int, const QVariant &)> *Answer(int msgType);
  // Forgets every module (tests).
  static void Clear();
};
