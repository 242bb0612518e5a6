/*
 * Keeps one full-screen zoom window for the captured picture and routes the main form's gestures.
 * A guarded pointer tracks the window, so it is made again only if it has been destroyed. The
 * window and the main form's content zoom with the same stored finger distance.
 */
#include "ImageZoomU.h"

#include "ImageControl.h"

#include <QGuiApplication>
#include <QScreen>

QPointer<TPinchZoom> PinchZoom;

QPixmap &CapturedImage()
{
  // A function-local static is built on its first use, so it does not depend on the order in which
  // other files' statics are initialised.
  static QPixmap image;
  return image;
}

int &ImageZoomLastDistance()
{
  static int distance = 0;
  return distance;
}

TPinchZoom::TPinchZoom(QWidget *owner) : TImageViewer(owner, Qt::Window, QSize(DesignWidth, DesignHeight))
{
  setObjectName(QStringLiteral("PinchZoom"));
  setWindowTitle(QStringLiteral("Picture"));
}

void TPinchZoom::Gesture(const TGestureEventInfo &EventInfo)
{
  bool handled = false;
  FormGesture(this, EventInfo, handled);
}

void TPinchZoom::FormGesture(QObject *, const TGestureEventInfo &EventInfo, bool &)
{
  Zoom(EventInfo, ImageZoomLastDistance());
}

void TPinchZoom::btnCloseClick()
{
  close();
}

void ShowPictureActionExecute(QWidget *owner)
{
  if (!PinchZoom)
    PinchZoom = new TPinchZoom(owner ? owner->window() : nullptr);
  // The bitmap is set again at every showing, so a reused window shows the newest capture.
  PinchZoom->Image1->SetBitmap(CapturedImage());
  // The whole screen also where the platform has no full-screen state of its own.
  if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
    PinchZoom->setGeometry(screen->geometry());
  PinchZoom->showFullScreen();
  PinchZoom->raise();
  PinchZoom->activateWindow();
}

void Layout1Gesture(QWidget *layout, const TGestureEventInfo &EventInfo, IPictureTaps *taps)
{
  ZoomGesture(layout, EventInfo, ImageZoomLastDistance());
  TapDispatch(layout, EventInfo, taps);
}
