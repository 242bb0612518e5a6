#pragma once

#include "TestServer.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "common/Global.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "receiving/DoorShopClientdm.h"
#include "receiving/Frames.DoorShop.h"
#include "session/SecurityClientdm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// A shell that hosts the door shop, as nothing in the program does: qvx-server with its demo data,
// the security module logged in as the demo clerk, the door-shop data module, the main form with its
// overlay dialog, and the door-shop frame created after the module and shown in the form's client
// area. The answers of the frame's questions go back to it.
class TDoorShopTestHost : public IDoorShopHost {
public:
  static inline const QString Company = QStringLiteral("CV_CORVETH");

  QTemporaryDir FDataDir;
  TTestServer FServer;
  TfrmKestrowClient *FForm = nullptr;
  TDoorShopFrame *FFrame = nullptr;

  // Empty when the host stands, else why it does not.
  QString Start(int width = 1280, int height = 900, bool mustBeActive = true)
  {
    AppPaths::SetDataDir(FDataDir.path());
    if (!FServer.Start())
      return FServer.ErrorString();
    new TdmSecurityClient;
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
    FFrame = new TDoorShopFrame(FForm->ClientArea);
    FFrame->SetHost(this);
    for (int msgType : {TDoorShopFrame::MsgTypeOperation, TDoorShopFrame::MsgTypeShippingTags})
      FForm->SetModuleAnswer(msgType, [this, msgType](int result, const QVariant &target) {
        FFrame->MessageAnswered(msgType, result, target);
      });
    TFrameStand::FillParent(FFrame);
    FFrame->show();
    FFrame->raise();
    return QString();
  }

  void Stop()
  {
    delete FForm; // the frame with it
    FForm = nullptr;
    FFrame = nullptr;
    delete dmDoorShopClient;
    delete dmSecurityClient;
    AppPaths::SetDataDir(QString());
  }

  // IDoorShopHost, through the main form as the door shop needs it
  void ShowMessageDlg(const QString &sMessage, int DialogType, int ThisMsgType,
                      const QVariant &target) override
  {
    FForm->ShowMessageDlg(sMessage, DialogType, ThisMsgType, target);
  }
  bool GetConnection() override
  {
    FForm->GetConnection();
    return FForm->HostConnected();
  }
  QString Username() const override { return FForm->Username(); }
  bool CommentChange() const override { return FForm->FCommentChange; }
  void SetCommentChange(bool value) override { FForm->FCommentChange = value; }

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
