// Shows the receiving screen in the program for a look at it (not a test):
//   receiving_screens <width> <height> <view> <seconds>
// Views: "design" (as KestrowAction opens it), "scanner" (the pop-up), "order" (a sales order with two
// pictures), "checklist" (its site-hazard list), "asset" (a fixed asset's inspection), "assetnolist"
// (an asset without an inspection set up: the odometer takes no reading), "qvx" (a QVX number's
// attachments), "invalid" (an unknown code), "discard" (the question of a reset with pictures), "map" (the
// map with the route to a sales order's address). Under Xvfb, take the picture with `import -window root`
// while it runs.
#include "KestrowTestHost.h"

#include "receiving/BarCodeScannerPopup.h"
#include "session/Session.h"

#include <QPainter>
#include <QTabWidget>
#include <QTimer>

namespace {

QImage Picture(const QColor &colour, const QString &text)
{
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(64);
  painter.setFont(font);
  painter.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // the web engine's views, as the program
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    qWarning("usage: receiving_screens <width> <height> <view> <seconds>");
    return 2;
  }
  TKestrowTestHost host;
  const QString error = host.Start(args[1].toInt(), args[2].toInt());
  if (!error.isEmpty()) {
    qWarning("%s", qPrintable(error));
    return 1;
  }
  // The host logs in without the login screen, which would hide the no-server screen.
  if (host.FForm->FNoServerFrame)
    host.FForm->FNoServerFrame->Hide(0);
  TKestrowFrame *frame = host.FFrame;
  const QString &view = args[3];
  Session().SetSiteHazardInfo(true);
  if (view == QLatin1String("scanner")) {
    frame->btnScanReset->click();
  } else if (view == QLatin1String("order") || view == QLatin1String("checklist") ||
             view == QLatin1String("discard")) {
    frame->ParseBarCode(QStringLiteral("S-1001"));
    frame->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::darkGreen, QStringLiteral("Load 1")));
    frame->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::darkBlue, QStringLiteral("Load 2")));
    if (view == QLatin1String("checklist"))
      frame->tcKestrow->setCurrentWidget(frame->tabSiteHazards);
    if (view == QLatin1String("discard"))
      frame->btnScanReset->click();
  } else if (view == QLatin1String("asset")) {
    frame->ParseBarCode(QStringLiteral("F-4001"));
  } else if (view == QLatin1String("assetnolist")) {
    frame->ParseBarCode(QStringLiteral("F-4003"));
  } else if (view == QLatin1String("qvx")) {
    frame->ParseBarCode(QStringLiteral("QV8101"));
    frame->tcKestrow->setCurrentWidget(frame->tabAttachments);
  } else if (view == QLatin1String("map")) {
    // the yard the login would take from the user's security record
    host.FForm->FDefLatitude = 49.2488;
    host.FForm->FDefLongitude = -122.9805;
    frame->ParseBarCode(QStringLiteral("S-1001"));
    // the destination may wait for the geocoder's answer
    QTimer::singleShot(1500, &app, [&host] { host.FForm->GoogleMapsAction->trigger(); });
  } else if (view == QLatin1String("invalid")) {
    frame->ParseBarCode(QStringLiteral("XY123"));
  }
  QTimer::singleShot(args[4].toInt() * 1000, &app, &QApplication::quit);
  const int result = app.exec();
  host.Stop();
  return result;
}
