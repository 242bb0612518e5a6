/*
 * Holds the one running shell and the registry of shell modules, and routes messages and failures
 * to that shell. Modules register answers by message type; registration refuses a type another
 * module already answers, so Answer finds at most one. Failures go through ShowFailure: send
 * failures get their own message type, and aborts show nothing. Every function that shows
 * something does nothing while no shell is set.
 */
#include "Shell.h"

#include "codec/SysUtils.h"
#include "framework/ems/SendOutcome.h"

#include <QAction>

#include <algorithm>

namespace {

IShell *RunningShell = nullptr;

std::vector<TShellModule> &Modules()
{
  static std::vector<TShellModule> modules;
  return modules;
}

} // namespace

IShell *Shell()
{
  return RunningShell;
}

void SetShell(IShell *shell)
{
  RunningShell = shell;
}

void ShowShellMessage(const QString &message)
{
  if (RunningShell)
    RunningShell->ShowMessageDlg(message, dtOK, msgNone);
}

void ShowSendFailure(const QString &message)
{
  if (RunningShell)
    RunningShell->ShowMessageDlg(message, dtOK, msgSendFailure);
}

void ShowFailure(const std::exception &e)
{
  if (dynamic_cast<const ESendFailed *>(&e))
    ShowSendFailure(ExceptionMessage(e));
  else if (!dynamic_cast<const EAbort *>(&e))
    ShowShellMessage(ExceptionMessage(e));
}

void Guarded(const std::function<void()> &handler)
{
  try {
    // Only std::exception is caught; anything else propagates to the caller.
    handler();
  } catch (const std::exception &e) {
    ShowFailure(e);
  }
}

void TriggerShellAction(const QString &name)
{
  if (RunningShell)
    if (QAction *action = RunningShell->Action(name))
      action->trigger();
}

void TShellModules::Register(TShellModule module)
{
  std::vector<TShellModule> &modules = Modules();
  auto same = std::find_if(modules.begin(), modules.end(),
                           [&](const TShellModule &m) { return m.Name == module.Name; });
  for (const auto &[msgType, answer] : module.Answers) {
    // msgNone and msgLogOut are reserved and never handed to a module.
    bool taken = msgType == msgNone || msgType == msgLogOut;
    for (auto m = modules.begin(); !taken && m != modules.end(); ++m)
      taken = m != same && m->Answers.count(msgType) > 0;
    if (taken)
      throw Exception(
          QStringLiteral("Message type %1 of module %2 is answered already").arg(msgType).arg(module.Name));
  }
  // Registering a module again replaces it.
  if (same != modules.end())
    *same = std::move(module);
  else
    modules.push_back(std::move(module));
}

const std::vector<TShellModule> &TShellModules::All()
{
  return Modules();
}

const std::function<void(int, const QVariant &)> *TShellModules::Answer(int msgType)
{
  for (const TShellModule &module : Modules())
    if (auto it = module.Answers.find(msgType); it != module.Answers.end())
      return &it->second;
  return nullptr;
}

void TShellModules::Clear()
{
  Modules().clear();
}
