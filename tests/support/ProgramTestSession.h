#pragma once

#include "TestServer.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "common/Global.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The program as the screen tests drive it: qvx-server with its demo data, the program's data
// modules, and the main form shown with the security module logged in to the demo company. Link
// `qvx_test_server`.
class TProgramTestSession {
public:
  static inline const QString Company = QStringLiteral("CV_CORVETH");

  QTemporaryDir FDataDir;
  TTestServer FServer;
  std::unique_ptr<TProgramModules> FModules;
  TfrmKestrowClient *FForm = nullptr;

  // The server and the data modules. Empty when they stand, else why they do not.
  QString StartProgram()
  {
    AppPaths::SetDataDir(FDataDir.path());
    if (!FServer.Start())
      return FServer.ErrorString();
    FModules = std::make_unique<TProgramModules>();
    return QString();
  }

  // The main form shown and active, and the demo `user` logged in. Without a configured host the
  // configuration screen opens first; the test logs in itself. Empty when done, else why not.
  QString ShowFormLoggedIn(const QString &user, int width, int height, bool mustBeActive = true)
  {
    FForm = new TfrmKestrowClient;
    FForm->resize(width, height);
    FForm->show();
    FForm->ConfigCancelActionExecute();
    QApplication::setActiveWindow(FForm);
    if (!QTest::qWaitForWindowActive(FForm) && mustBeActive)
      return QStringLiteral("the main form did not become active");
    Global::Database = Company;
    Global::IPAddress = FServer.Host();
    Global::PortNumber = FServer.Port();
    dmSecurityClient->EMSProvider->SetURLHost(FServer.Host());
    dmSecurityClient->EMSProvider->SetURLPort(FServer.Port());
    dmSecurityClient->BackendAuth->SetUserName(user);
    dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
    dmSecurityClient->BackendAuth->Login();
    if (!dmSecurityClient->BackendAuth->LoggedIn())
      return QStringLiteral("the login failed");
    return QString();
  }

  // ---- The overlay dialog

  TWaitFrame *Dialog() const { return FForm->FWaitFrame ? FForm->FWaitFrame->Frame() : nullptr; }
  bool DialogShown() const { return FForm->FWaitFrame && FForm->FWaitFrame->Visible(); }
  QString DialogText() const { return DialogShown() ? Dialog()->MessageText() : QString(); }
  // Closes every open message, answering questions with No.
  void CloseDialogs()
  {
    for (int i = 0; i < 10 && DialogShown(); ++i)
      (Dialog()->btnOK->isVisibleTo(Dialog()) ? Dialog()->btnOK : Dialog()->btnNo)->click();
  }
};
