#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The platform message box and input query, without widgets, so that the data modules can use them.
// Nothing here runs a modal loop: the call returns at once and the close handler runs on the answer.
// The program installs the widget form at start-up; tests install a fake that records and answers.

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
};
using TMsgDlgButtons = unsigned;

// Button results, with the platform's values.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

using TDialogCloseProc = std::function<void(int modalResult)>;
using TInputCloseProc = std::function<void(int modalResult, const QStringList &values)>;

class IDialogService {
public:
  virtual ~IDialogService() = default;
  virtual void MessageDialog(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                             TMsgDlgBtn defaultButton, TDialogCloseProc onClose) = 0;
  virtual void InputQuery(const QString &caption, const QStringList &prompts, const QStringList &defaults,
                          TInputCloseProc onClose) = 0;
};

// The installed service. Before one is installed, a service that answers nothing and forgets is used.
IDialogService &DialogService();
// Takes ownership; returns the service it replaces.
std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> service);

// Information box with an OK button.
void ShowMessage(const QString &message);
