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

// The main form made and shown (the configuration screen that opens without a configured host
// dismissed) and the security module logged in as the demo `user` of `company` at `server`. Empty when
// done, else why not.
inline QString ShowProgramLoggedIn(TfrmKestrowClient *&form, TTestServer &server, const QString &company,
                                   const QString &user, int width, int height, bool mustBeActive)
{
  form = new TfrmKestrowClient;
  form->resize(width, height);
  form->show();
  form->ConfigCancelActionExecute();
  QApplication::setActiveWindow(form);
  if (!QTest::qWaitForWindowActive(form) && mustBeActive)
    return QStringLiteral("the main form did not become active");
  Global::Database = company;
  Global::IPAddress = server.Host();
  Global::PortNumber = server.Port();
  dmSecurityClient->EMSProvider->SetURLHost(server.Host());
  dmSecurityClient->EMSProvider->SetURLPort(server.Port());
  dmSecurityClient->BackendAuth->SetUserName(user);
  dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
  dmSecurityClient->BackendAuth->Login();
  if (!dmSecurityClient->BackendAuth->LoggedIn())
    return QStringLiteral("the login failed");
  return QString();
}

// The overlay dialog of a form: the frame, whether it is shown, and closing every open message
// (questions answered with No).
inline TWaitFrame *OverlayDialog(const TfrmKestrowClient *form)
{
  return form->FWaitFrame ? form->FWaitFrame->Frame() : nullptr;
}
inline bool OverlayShown(const TfrmKestrowClient *form)
{
  return form->FWaitFrame && form->FWaitFrame->Visible();
}
inline void CloseOverlays(const TfrmKestrowClient *form)
{
  for (int i = 0; i < 10 && OverlayShown(form); ++i) {
    TWaitFrame *dialog = OverlayDialog(form);
    (dialog->btnOK->isVisibleTo(dialog) ? dialog->btnOK : dialog->btnNo)->click();
  }
}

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
    return ShowProgramLoggedIn(FForm, FServer, Company, user, width, height, mustBeActive);
  }

  // ---- The overlay dialog

  TWaitFrame *Dialog() const { return OverlayDialog(FForm); }
  bool DialogShown() const { return OverlayShown(FForm); }
  QString DialogText() const { return DialogShown() ? Dialog()->MessageText() : QString(); }
  void CloseDialogs() { CloseOverlays(FForm); }
};
