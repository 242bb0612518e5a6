#pragma once

#include "ImageViewer.h"

#include <QPixmap>
#include <QPointer>

// The full-screen view of a captured picture, zoomed with two fingers. It is made once and kept:
// closing hides it, and the next showing takes the new picture at the size the last zoom left.
class TPinchZoom : public TImageViewer {
  Q_OBJECT
public:
  explicit TPinchZoom(QWidget *owner);

  void FormGesture(QObject *Sender, const TGestureEventInfo &EventInfo, bool &Handled);
  void btnCloseClick();

  static constexpr int DesignWidth = 326;
  static constexpr int DesignHeight = 325;

protected:
  void Gesture(const TGestureEventInfo &EventInfo) override;
  void CloseClicked() override { btnCloseClick(); }
};

// The zoom form, empty until first used.
extern QPointer<TPinchZoom> PinchZoom;

// The picture the zoom form shows; the receiving frame writes it.
QPixmap &CapturedImage();

// The distance of the last zoom event, shared by the zoom form and the main form's content.
int &ImageZoomLastDistance();

// The main form's picture action: makes the zoom form on first use (owned by owner's window), gives
// it CapturedImage and shows it full screen, on top.
void ShowPictureActionExecute(QWidget *owner);

// The gestures of the main form's content: pinch zoom of any image on it, and a double or long tap
// on the receiving frame's attachments grid or picture list.
void Layout1Gesture(QWidget *layout, const TGestureEventInfo &EventInfo, IPictureTaps *taps);
