#pragma once

#include "ProgramTestSession.h"

#include "doorshop/DoorShopClientdm.h"
#include "doorshop/DoorShopModule.h"
#include "doorshop/Frames.DoorShop.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "session/SecurityClientdm.h"
#include "session/Session.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A shell that hosts the door shop, as no screen of the program does: qvx-server with its demo data,
// the program's data modules with the security module logged in as the demo clerk, the door-shop
// data module, the main form with its overlay dialog, and the door-shop frame created after the
// module and shown in the form's client area through the shell's door-shop slot.
class TDoorShopTestHost : public TProgramTestSession {
public:
  TDoorShopFrame *FFrame = nullptr;

  // Empty when the host stands, else why it does not.
  QString Start(int width = 1280, int height = 900, bool mustBeActive = true)
  {
    QString failure = StartProgram();
    if (!failure.isEmpty())
      return failure;
    new TdmDoorShopClient;
    failure = ShowFormLoggedIn(QStringLiteral("clerk"), width, height, mustBeActive);
    if (!failure.isEmpty())
      return failure;
    FForm->SetUsername(QStringLiteral("clerk"));
    IShell *shell = Shell();
    TFrameInfoBase *&slot = shell->FrameSlot(QLatin1String(DoorShopFrameSlot));
    auto *info = shell->FrameStand()->NewFrame<TDoorShopFrame>(shell->FrameParent(TFrameParent::Client));
    slot = info;
    info->Show();
    FFrame = info->Frame();
    return QString();
  }

  void Stop()
  {
    delete FForm; // the frame with it
    FForm = nullptr;
    FFrame = nullptr;
    delete dmDoorShopClient;
    FModules.reset();
    AppPaths::SetDataDir(QString());
  }

  // ---- The overlay dialog

  // The dialog's message is what the user sees at its place, not something under another screen.
  bool DialogOnTop() const
  {
    if (!DialogShown())
      return false;
    QWidget *label = Dialog()->MessageLabel;
    const QPoint at = label->mapTo(FForm, label->rect().center());
    for (QWidget *w = FForm->childAt(at); w; w = w->parentWidget())
      if (w == Dialog())
        return true;
    return false;
  }
  void Answer(bool yes) { (yes ? Dialog()->btnYes : Dialog()->btnNo)->click(); }
};
