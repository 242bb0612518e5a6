// Shows the screens people read most at phone and desktop sizes and takes a picture of each window
// as the X server shows it: the login screen (alone and with a message), the configuration screen,
// the punch list, approval mode, the record editor, the time-record grid (in a host of its own, as
// the program opens it nowhere), the drawer's purchase-order question with its answer and the map
// with a route, against qvx-server with its demo data and map services. Run under an X server
// (scripts/screenshots).
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "capture/CaptureClientdm.h"
#include "inspections/Frames.Inspections.h"
#include "inspections/InspectionsModule.h"
#include "maps/Frames.GoogleMaps.h"
#include "maps/MapsModule.h"
#include "session/Frames.Login.h"
#include "session/Session.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockGrid.h"
#include "timeclock/TimeClockClientdm.h"

#include "framework/ui/FrameStand.h"
#include "framework/ui/MultiView.h"
#include "framework/ui/Shell.h"
#include "framework/ui/WebView.h"
#include "framework/ui/WidgetDialogService.h"

#include "PunchListSession.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <QToolButton>

class TScreenShots : public TPunchListSession {
public:
  explicit TScreenShots(const QString &folder) : FFolder(folder) {}

  int Run()
  {
    // The map's services are the stand-in's.
    const QString error = StartSession([this] {
      WriteConfigIni(QStringLiteral("[Maps]\nKey=screens-key\nAPIBaseURL=http://%1:%2/maps/api\n")
                         .arg(FServer.Host())
                         .arg(FServer.Port())
                         .toUtf8());
    });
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

      // The date's calendar pop-up, a window of its own, opened under its field.
      QDateEdit *date = frame->deTimeClockDate;
      if (QCalendarWidget *calendar = date->calendarWidget()) {
        QWidget *popup = calendar->window();
        popup->move(date->mapToGlobal(QPoint(0, date->height())));
        popup->show();
        Shoot(QStringLiteral("calendar") + suffix, true);
        popup->hide();
      }

      ShowGrid(frame);
      Shoot(QStringLiteral("time-record-grid") + suffix);
      frame->FTimeClockGridFrame->Hide(0);
      frame->Layout1->show();

      ShowPurchaseOrderEntry(suffix);
      ShowInspections(suffix);
      ShowMapRoute(suffix);
    }
    StopSession();
    return FFailed ? 1 : 0;
  }

private:
  // The drawer, its "Manual Input PO#" question (a window of its own, so the whole screen is taken)
  // and the answer for 3001 while no receiving screen is open.
  void ShowPurchaseOrderEntry(const QString &suffix)
  {
    std::unique_ptr<IDialogService> previous = SetDialogService(std::make_unique<TWidgetDialogService>());
    Global::CompanyBaseURL = FServer.RootUrl();
    Global::CompanyEMSID = QStringLiteral("CORVETH");
    FForm->MultiView1->ShowMaster();
    Shoot(QStringLiteral("drawer") + suffix);
    emit FForm->ListBox1->itemClicked(FForm->lbiManualPO);
    Settle();
    QDialog *query = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->windowTitle() == u"Enter PO#")
        query = d;
    if (!query) {
      QTextStream(stderr) << "the purchase-order question did not open\n";
      FFailed = true;
    } else {
      Shoot(QStringLiteral("manual-po") + suffix, true);
      query->findChild<QLineEdit *>()->setText(QStringLiteral("3001"));
      query->accept();
      Shoot(QStringLiteral("manual-po-answer") + suffix);
    }
    CloseDialogs();
    SetDialogService(std::move(previous));
  }

  // The inspections of the demo truck from the drawer, then the report of the newest.
  void ShowInspections(const QString &suffix)
  {
    dmCaptureClient->Lookup(TdmCaptureClient::TLookup::Inspections, QStringLiteral("4001"));
    dmCaptureClient->FDMTInspections->First();
    emit FForm->ListBox1->itemClicked(FForm->lbiFAInspection);
    TFrameInfoBase *info = FForm->FrameSlot(QLatin1String(InspectionFrameSlot));
    if (!info) {
      QTextStream(stderr) << "the inspection reports did not open\n";
      FFailed = true;
      return;
    }
    auto *frame = static_cast<TInspectionFrame *>(info->FrameWidget());
    Shoot(QStringLiteral("inspections") + suffix);
    frame->btnPrint->click();
    QTest::qWait(1500); // the page and its pictures load in the engine's own time
    Shoot(QStringLiteral("inspection-report") + suffix);
    frame->btnTabConfigurationPrev->click();
    frame->btnTabConfigurationPrev->click();
  }

  // The map with the route from the yard to a delivery address, the destination set as the
  // receiving screen sets it after a scan.
  void ShowMapRoute(const QString &suffix)
  {
    TMapsModule *maps = TMapsModule::Current();
    if (!maps) {
      QTextStream(stderr) << "the program has no map\n";
      FFailed = true;
      return;
    }
    // What the map says instead of starting the web engine as root with its sandbox on.
    ShowShellMessage(TWebView::StartRefusal(true, {}, {}));
    Shoot(QStringLiteral("map-refused") + suffix);
    CloseDialogs();

    IMapView *map = maps->FGoogleMapsFrame->Frame()->TMSFNCGoogleMaps1;
    maps->Route.FDestinationRec = {-122.9110, 49.2050};
    TMapMarker destination = map->Marker(TMapsModule::MarkerDestination);
    destination.Latitude = 49.2050;
    destination.Longitude = -122.9110;
    destination.Title = QStringLiteral("1200 Quayside Drive, New Westminster, BC");
    map->SetMarker(TMapsModule::MarkerDestination, destination);
    Session().SetScanned(true);
    map->ClearPolylines();
    FForm->GoogleMapsAction->trigger();
    // the route comes with the directions answer, and the page draws it in the engine's own time
    if (!QTest::qWaitFor([map] { return !map->Polylines().isEmpty(); }, 60000)) {
      QTextStream(stderr) << "the map drew no route\n";
      FFailed = true;
    }
    QTest::qWait(1500);
    Shoot(QStringLiteral("map-route") + suffix);
    FForm->GoogleMapsPrevAction->trigger();
  }

  // The grid in the punch list's slot over the demo department's last two weeks.
  void ShowGrid(TTimeClockFrame *frame)
  {
    if (!frame->FTimeClockGridFrame) {
      frame->FTimeClockGridFrame = frame->FrameStand1->NewFrame<TTimeClockGridFrame>(frame->Layout2);
      TTimeClockGridFrame *grid = frame->FTimeClockGridFrame->Frame();
      grid->FillLists();
      grid->SetOnRefreshDataClick(
          [grid] { dmTimeClockClient->LoadTimeClock(Department, grid->RangeStart(), grid->RangeEnd()); });
    }
    TTimeClockGridFrame *grid = frame->FTimeClockGridFrame->Frame();
    FForm->SetTimeClockGrid(true);
    frame->Layout1->hide();
    frame->FTimeClockGridFrame->Show();
    grid->deTimeClockEditStart->setDate(QDate::currentDate().addDays(-13));
    grid->deTimeClockEditEnd->setDate(QDate::currentDate());
    grid->btnTimeCloclEditRefresh->click();
  }

  void Settle()
  {
    for (int i = 0; i < 10; ++i) {
      QApplication::processEvents();
      QTest::qWait(50);
    }
  }

  // The form's window, or the whole screen (a dialog window of its own over it).
  void Shoot(const QString &name, bool wholeScreen = false)
  {
    Settle();
    const QString file = QDir(FFolder).filePath(name);
    const QString window = wholeScreen ? QStringLiteral("root") : QString::number(FForm->winId());
    const int rc = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), window, file});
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
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // for the web engine
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(folder);
  return TScreenShots(folder).Run();
}
