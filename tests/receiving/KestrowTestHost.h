#pragma once

#include "ProgramTestSession.h"
#include "TestServer.h"

#include "ShellTestSupport.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "framework/device/AppPaths.h"
#include "framework/ui/FrameStand.h"
#include "receiving/Frames.Kestrow.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The program with its receiving screen, as no screen of the program reaches it: qvx-server with its
// demo data (its map services too), the program's data modules with the security module logged in as
// admin, the main form, and KestrowAction executed on it.
class TKestrowTestHost {
public:
  static inline const QString Company = QStringLiteral("CV_CORVETH");

  QTemporaryDir FDataDir;
  TTestServer FOwnServer;
  TTestServer *FServer = &FOwnServer;
  std::unique_ptr<TProgramModules> FModules;
  TfrmKestrowClient *FForm = nullptr;
  TKestrowFrame *FFrame = nullptr;

  // Empty when the host stands, else why it does not. A running server may be shared by several hosts
  // (the data the tests read is not changed by them).
  QString Start(int width = 1280, int height = 900, TTestServer *server = nullptr)
  {
    ResetGlobals();
    AppPaths::SetDataDir(FDataDir.path());
    if (server)
      FServer = server;
    else if (!FServer->Start())
      return FServer->ErrorString();
    // The map's services are the stand-in's.
    WriteConfigIni(QStringLiteral("[Maps]\nKey=test-key\nAPIBaseURL=http://%1:%2/maps/api\n")
                       .arg(FServer->Host())
                       .arg(FServer->Port())
                       .toUtf8());
    FModules = std::make_unique<TProgramModules>();
    if (QString error =
            ShowProgramLoggedIn(FForm, *FServer, Company, QStringLiteral("admin"), width, height, false);
        !error.isEmpty())
      return error;
    FForm->SetUsername(QStringLiteral("admin"));
    FForm->KestrowAction->trigger();
    if (!FForm->FKestrowFrame)
      return QStringLiteral("KestrowAction made no receiving frame");
    FFrame = static_cast<TKestrowFrame *>(FForm->FKestrowFrame->FrameWidget());
    return QString();
  }

  void Stop()
  {
    delete FForm; // the frame with it
    FForm = nullptr;
    FFrame = nullptr;
    FModules.reset();
    AppPaths::SetDataDir(QString());
  }

  // ---- The overlay dialog

  TWaitFrame *Dialog() const { return OverlayDialog(FForm); }
  bool DialogShown() const { return OverlayShown(FForm); }
  QString DialogText() const { return DialogShown() ? Dialog()->MessageText() : QString(); }
  void Answer(bool yes) { (yes ? Dialog()->btnYes : Dialog()->btnNo)->click(); }
  void CloseDialogs() { CloseOverlays(FForm); }

  // What the user sees at the centre of a widget belongs to `owner`.
  bool OnTop(QWidget *widget, QWidget *owner) const
  {
    const QPoint at = widget->mapTo(FForm, widget->rect().center());
    for (QWidget *w = FForm->childAt(at); w; w = w->parentWidget())
      if (w == owner)
        return true;
    return false;
  }
};
