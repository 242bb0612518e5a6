#pragma once

#include "TestServer.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "common/Global.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ui/FrameStand.h"
#include "framework/ui/Shell.h"
#include "receiving/DoorShopClientdm.h"
#include "receiving/DoorShopModule.h"
#include "receiving/Frames.DoorShop.h"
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
class TDoorShopTestHost {
public:
  static inline const QString Company = QStringLiteral("CV_CORVETH");

  QTemporaryDir FDataDir;
  TTestServer FServer;
  std::unique_ptr<TProgramModules> FModules;
  TfrmKestrowClient *FForm = nullptr;
  TDoorShopFrame *FFrame = nullptr;

  // Empty when the host stands, else why it does not.
  QString Start(int width = 1280, int height = 900, bool mustBeActive = true)
  {
    AppPaths::SetDataDir(FDataDir.path());
    if (!FServer.Start())
      return FServer.ErrorString();
    FModules = std::make_unique<TProgramModules>();
    new TdmDoorShopClient;
    FForm = new TfrmKestrowClient;
    FForm->resize(width, height);
    FForm->show();
    FForm->ConfigCancelActionExecute(); // no configured host: the configuration screen opened first
    QApplication::setActiveWindow(FForm);
    if (!QTest::qWaitForWindowActive(FForm) && mustBeActive)
      return QStringLiteral("the main form did not become active");
    Global::Database = Company;
    Global::IPAddress = FServer.Host();
    Global::PortNumber = FServer.Port();
    dmSecurityClient->EMSProvider->SetURLHost(FServer.Host());
    dmSecurityClient->EMSProvider->SetURLPort(FServer.Port());
    dmSecurityClient->BackendAuth->SetUserName(QStringLiteral("clerk"));
    dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
    dmSecurityClient->BackendAuth->Login();
    if (!dmSecurityClient->BackendAuth->LoggedIn())
      return QStringLiteral("the login failed");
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

  TWaitFrame *Dialog() const { return FForm->FWaitFrame ? FForm->FWaitFrame->Frame() : nullptr; }
  bool DialogShown() const { return FForm->FWaitFrame && FForm->FWaitFrame->Visible(); }
  QString DialogText() const { return DialogShown() ? Dialog()->MessageText() : QString(); }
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
  void CloseDialogs()
  {
    for (int i = 0; i < 10 && DialogShown(); ++i)
      (Dialog()->btnOK->isVisibleTo(Dialog()) ? Dialog()->btnOK : Dialog()->btnNo)->click();
  }
};
