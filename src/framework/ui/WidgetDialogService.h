#pragma once

#include "framework/Dialogs.h"

// The platform message box and input query as widgets. Each opens with open(), never exec(): the call
// returns at once and the close handler runs when the user answers.
class TWidgetDialogService final : public IDialogService {
public:
  void MessageDialog(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                     TMsgDlgBtn defaultButton, TDialogCloseProc onClose) override;
  void InputQuery(const QString &caption, const QStringList &prompts, const QStringList &defaults,
                  TInputCloseProc onClose) override;
};
