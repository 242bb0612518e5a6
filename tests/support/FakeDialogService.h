/*
 * A test double for the dialog service. Message dialogs and input queries are queued with their
 * close callbacks instead of being shown, and the test resolves message dialogs oldest first
 * through Answer. TFakeDialogScope installs a fake for its own lifetime, keeps a raw pointer to it
 * for the test, and restores the previous service when destroyed.
 */
#pragma once

#include "framework/Dialogs.h"

#include <QList>

// Records every dialog and lets the test answer it later.
class TFakeDialogService final : public IDialogService {
public:
  struct TShown {
    QString Message;
    TMsgDlgType Type = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons = 0;
    TDialogCloseProc OnClose;
  };
  struct TQuery {
    QString Caption;
    QStringList Prompts;
    QStringList Defaults;
    TInputCloseProc OnClose;
  };

  QList<TShown> Shown;
  QList<TQuery> Queries;

  // The default-button argument is dropped; only message, type, buttons and callback are kept.
  void MessageDialog(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn,
                     TDialogCloseProc onClose) override
  {
    Shown.append({message, type, buttons, std::move(onClose)});
  }
  void InputQuery(const QString &caption, const QStringList &prompts, const QStringList &defaults,
                  TInputCloseProc onClose) override
  {
    Queries.append({caption, prompts, defaults, std::move(onClose)});
  }

  // Answers the oldest open message box.
  void Answer(int modalResult)
  {
    // Call only while a message is queued. The entry is removed before its callback runs, so a
    // callback that shows another dialog queues it behind the rest.
    TShown shown = Shown.takeFirst();
    if (shown.OnClose)
      shown.OnClose(modalResult);
  }
  QStringList Messages() const
  {
    QStringList texts;
    for (const TShown &s : Shown)
      texts << s.Message;
    return texts;
  }
};

// Installs a fake for the lifetime of a test and puts the previous service back.
class TFakeDialogScope {
public:
  TFakeDialogScope()
  {
    auto fake = std::make_unique<TFakeDialogService>();
    // The raw pointer is taken before ownership moves into the service, and stays usable while
    // that service holds the fake.
    FFake = fake.get();
    FPrevious = SetDialogService(std::move(fake));
  }
  ~TFakeDialogScope() { SetDialogService(std::move(FPrevious)); }
  TFakeDialogService &operator*() const { return *FFake; }
  TFakeDialogService *operator->() const { return FFake; }

private:
  TFakeDialogService *FFake = nullptr;
  std::unique_ptr<IDialogService> FPrevious;
};
