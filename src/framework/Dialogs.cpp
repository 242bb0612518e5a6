/*
 * Keeps one process-wide dialog service, starting as a silent one whose calls do nothing and never
 * invoke their close handlers; SetDialogService swaps another in and returns the old.
 */
#include "Dialogs.h"

namespace {
class TSilentDialogService final : public IDialogService {
public:
  void MessageDialog(const QString &, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn, TDialogCloseProc) override {}
  void InputQuery(const QString &, const QStringList &, const QStringList &, TInputCloseProc) override {}
};

std::unique_ptr<IDialogService> &Installed()
{
  static std::unique_ptr<IDialogService> service = std::make_unique<TSilentDialogService>();
  return service;
}
} // namespace

IDialogService &DialogService()
{
  return *Installed();
}

std::unique_ptr<IDialogService> SetDialogService(std::unique_ptr<IDialogService> service)
{
  // A null argument reinstalls the silent service, so DialogService never dereferences null.
  if (!service)
    service = std::make_unique<TSilentDialogService>();
  std::swap(service, Installed());
  return service;
}

void ShowMessage(const QString &message)
{
  DialogService().MessageDialog(message, TMsgDlgType::mtInformation, mbOK, mbOK, {});
}
