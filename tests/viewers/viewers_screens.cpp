// Shows one picture viewer for a look at the screen (not a test):
//   viewers_screens <width> <height> <zoom|picture|bitmap|pdf> <seconds>
// Under Xvfb, take the picture with `import -window root` while it runs.
#include "viewers/Frames.Bitmap.h"
#include "viewers/Frames.Picture.h"
#include "viewers/ImageControl.h"
#include "viewers/ImageZoomU.h"
#include "viewers/xPlat.OpenPDF.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A 640x480 test picture with a band and a centred caption, used by every view except the PDF.
QPixmap SamplePicture()
{
  QPixmap pixmap(640, 480);
  pixmap.fill(QColor(0x70, 0x90, 0xB0));
  QPainter p(&pixmap);
  p.fillRect(80, 300, 480, 120, QColor(0x8B, 0x5A, 0x2B));
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(40);
  p.setFont(font);
  p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("12345-IMG1"));
  return pixmap;
}

} // namespace

int main(int argc, char **argv)
{
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  // Four arguments plus the program name are needed.
  if (args.size() < 5) {
    qWarning("usage: viewers_screens <width> <height> <zoom|picture|bitmap|pdf> <seconds>");
    return 2;
  }
  // Arguments that are not numbers become 0.
  const int width = args[1].toInt(), height = args[2].toInt();
  QWidget main;
  main.setGeometry(0, 0, width, height);
  // Created here so that the generated PDF lasts until the program exits.
  QTemporaryDir dir;
  const QString &view = args[3];
  if (view == QLatin1String("zoom")) {
    main.show();
    CapturedImage() = SamplePicture();
    ShowPictureActionExecute(&main);
    // Set after the form is shown, so it fills exactly the requested size.
    PinchZoom->setGeometry(0, 0, width, height);
  } else if (view == QLatin1String("picture") || view == QLatin1String("bitmap")) {
    // The cast gives the two branches one common type, which holds Image1.
    TImageViewer *frame = view == QLatin1String("picture")
                              ? static_cast<TImageViewer *>(new TPictureFrame(&main))
                              : new TBitmapFrame(&main);
    frame->Image1->SetBitmap(SamplePicture());
    frame->setGeometry(0, 0, width, height);
    main.show();
  } else {
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    {
      QPdfWriter writer(pdf);
      QPainter p(&writer);
      QFont font = p.font();
      font.setPointSize(24);
      p.setFont(font);
      p.drawText(QRect(0, 0, writer.width(), 2000), Qt::AlignCenter, QStringLiteral("Inspection report"));
    }
    // The static form settings must be set before Open for the viewer to use them.
    TOpenPDF::FormPosition = QPoint(0, 0);
    TOpenPDF::FormWidth = width;
    TOpenPDF::FormHeight = height;
    TOpenPDF::Open(pdf);
  }
  // Quits after the given number of seconds. A value of 0 quits almost at once.
  QTimer::singleShot(args[4].toInt() * 1000, &app, &QApplication::quit);
  return app.exec();
}
