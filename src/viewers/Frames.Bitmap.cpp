/*
 * Routes gestures to the viewer's zoom, keeping the pinch distance in this frame's own field, and
 * hands the back button to the owner's OnClose.
 */
#include "Frames.Bitmap.h"

TBitmapFrame::TBitmapFrame(QWidget *parent) : TImageViewer(parent, {}, QSize(DesignWidth, DesignHeight))
{
  setObjectName(QStringLiteral("BitmapFrame"));
}

void TBitmapFrame::Gesture(const TGestureEventInfo &EventInfo)
{
  bool handled = false;
  FrameGesture(this, EventInfo, handled);
}

void TBitmapFrame::FrameGesture(QObject *, const TGestureEventInfo &EventInfo, bool &)
{
  Zoom(EventInfo, FLastDistance);
}

void TBitmapFrame::btnCloseClick()
{
  if (FOnClose)
    FOnClose();
}
