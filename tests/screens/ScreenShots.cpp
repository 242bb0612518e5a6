// Shows the screens people read most at phone and desktop sizes and takes a picture of each window
// as the X server shows it: the login screen (alone and with a message), the configuration screen,
// the punch list, approval mode and the record editor, against qvx-server with its demo data. Run under an X server (scripts/screenshots).
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "session/Frames.Login.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockEdit.h"

#include "PunchListSession.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>

class TScreenShots : public TPunchListSession {
public:
  explicit TScreenShots(const QString &folder) : FFolder(folder) {}

  int Run()
  {
    const QString error = StartSession();
    if (!error.isEmpty()) {
      QTextStream(stderr) << "no session: " << error << '\n';
      return 1;
    }
    FForm->move(0, 0);
    for (const QSize size : {QSize(360, 640), QSize(420, 800), QSize(1280, 800)}) {
      const QString suffix = QStringLiteral("-%1x%2.png").arg(size.width()).arg(size.height());
      FForm->resize(size);
      Settle();

      // The login screen, "Log In" tapped with the fields empty.
      FForm->SetUsername(QString());
      FForm->SetPassword(QString());
      FForm->LoginAction->trigger();
      Shoot(QStringLiteral("login") + suffix);
      FForm->ConfigAction->trigger();
      Shoot(QStringLiteral("configuration") + suffix);
      FForm->ConfigCancelAction->trigger();
      FForm->FLoginFrame->Frame()->btnLogin->click();
      Shoot(QStringLiteral("login-message") + suffix);
      CloseDialogs();

      // The administrator's punch list of the demo department's day.
      FForm->FLoginFrame->Hide(0);
      FForm->SetTimeClockAdmin(true);
      FForm->SetUserLoginID(1);
      FForm->SetUsername(QStringLiteral("admin"));
      FForm->SetLoggedIn(true);
      TTimeClockFrame *frame = TTimeClockFrame::OpenPunchList(FForm);
      if (frame->ItemCount() > 1)
        frame->SetItemIndex(1); // a selected row that is not the first
      Shoot(QStringLiteral("punch-list") + suffix);

      frame->TimeClockApproveAction->trigger();
      Shoot(QStringLiteral("approval") + suffix);
      frame->TimeClockApproveAction->trigger();

      for (int row = 0; row < frame->ItemCount() && !frame->EditorOpen(); ++row) {
        frame->SetItemIndex(row);
        frame->TimeClockGridAction->trigger();
      }
      Shoot(QStringLiteral("record-editor") + suffix);
      frame->ResetPunchList();
      CloseDialogs();
    }
    StopSession();
    return FFailed ? 1 : 0;
  }

private:
  void Settle()
  {
    for (int i = 0; i < 10; ++i) {
      QApplication::processEvents();
      QTest::qWait(50);
    }
  }

  void Shoot(const QString &name)
  {
    Settle();
    const QString file = QDir(FFolder).filePath(name);
    const int rc = QProcess::execute(QStringLiteral("import"),
                                     {QStringLiteral("-window"), QString::number(FForm->winId()), file});
    if (rc != 0) {
      QTextStream(stderr) << "could not take " << file << '\n';
      FFailed = true;
    } else {
      QTextStream(stdout) << file << '\n';
    }
  }

  QString FFolder;
  bool FFailed = false;
};

int main(int argc, char *argv[])
{
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(folder);
  return TScreenShots(folder).Run();
}
