/*
 * Routes gestures to the viewer's zoom and the back button to the owner's OnClose. Unlike the
 * bitmap frame, every picture frame zooms against one shared last distance.
 */
#include "Frames.Picture.h"

TPictureFrame::TPictureFrame(QWidget *parent) : TImageViewer(parent, {})
{
  setObjectName(QStringLiteral("PictureFrame"));
}

int &TPictureFrame::LastDistance()
{
  // A function-local static is created once and shared by all instances.
  static int distance = 0;
  return distance;
}

void TPictureFrame::Gesture(const TGestureEventInfo &EventInfo)
{
  bool handled = false;
  FrameGesture(this, EventInfo, handled);
}

void TPictureFrame::FrameGesture(QObject *, const TGestureEventInfo &EventInfo, bool &)
{
  Zoom(EventInfo, LastDistance()); // a tap on the frame does nothing
}

void TPictureFrame::btnCloseClick()
{
  if (FOnClose)
    FOnClose();
}
