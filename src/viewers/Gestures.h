#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>

class QWidget;
class TImage;

// The platform's interactive gesture identifiers.
enum TInteractiveGesture : int {
  igiZoom = 259,
  igiLongTap = 264,
  igiDoubleTap = 265,
};

enum TInteractiveGestureFlag : int {
  gfBegin = 1,
  gfEnd = 2,
};

// One event of a gesture, whatever produced it. Location is in the coordinates of the widget that
// handles the gesture (the form or frame), so a window that does not fill the screen is no different.
struct TGestureEventInfo {
  int GestureID = 0;
  QPointF Location;
  int Flags = 0;    // TInteractiveGestureFlag
  int Distance = 0; // zoom: the current distance between the two fingers
};

// An image zoomed by d pixels on both sides around its centre. A shrink never takes a side below
// MinImageSide (nor below what it already is, for an image smaller than that).
inline constexpr int MinImageSide = 16;
QRectF PinchZoomBounds(const QRectF &bounds, int d);

// The pinch rule of every picture viewer: a zoom event over an image of owner grows or shrinks it by
// the change of the distance since the last event, its centre kept; every zoom event over an image
// (its beginning and end too) keeps its distance in lastDistance. Anything else changes nothing.
void ZoomGesture(QWidget *owner, const TGestureEventInfo &EventInfo, int &lastDistance);

// What a double or long tap on the main form reaches: the receiving frame's two edit operations.
class IPictureTaps {
public:
  virtual ~IPictureTaps() = default;
  virtual void dbgImageDblClick() = 0;
  virtual void lstHistoryDblClick() = 0;
};

// The control a tap names: the one under the point, or the nearest of its parents with a name of its
// own (a list's scrolling viewport stands for the list). Null when there is none under owner.
QWidget *NamedControlAt(QWidget *owner, const QPointF &location);

// A double or long tap on the control named "dbgImage" or "lstHistory" calls that operation of taps;
// every other gesture and control is ignored.
void TapDispatch(QWidget *owner, const TGestureEventInfo &EventInfo, IPictureTaps *taps);

// Turns what the user does over a widget and its children into gesture events for that widget:
// a two-finger pinch (touch screen or touch pad), Ctrl + mouse wheel as a short zoom gesture, a
// double click as a double tap, a press held still as a long tap. The events still reach the
// controls under them.
class TGestureFeeder : public QObject {
public:
  using THandler = std::function<void(const TGestureEventInfo &)>;

  TGestureFeeder(QWidget *owner, THandler handler);
  ~TGestureFeeder() override;

  // How long a press must be held still to be a long tap, and how far it may move.
  static constexpr int LongTapMs = 600;
  static constexpr int LongTapSlop = 10;
  // One notch of the wheel (120 units) changes a zoomed image by this many pixels on a side.
  static constexpr int WheelStep = 20;
  // The finger distance a pinch starts from, scaled by the pinch's factor.
  static constexpr int PinchBase = 200;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool Covers(QObject *watched) const;
  bool SeenBefore(QWidget *receiver, QEvent *event);
  void Feed(int id, const QPointF &globalPos, int flags = 0, int distance = 0);
  void LongTapFired();

  QPointer<QWidget> FOwner;
  THandler FHandler;
  QTimer FLongTap;
  QPoint FPressGlobal;
  double FNativeScale = 1;
  // The last input event taken: Qt hands one event to each parent in turn until one accepts it.
  int FLastType = 0;
  quint64 FLastTimestamp = 0;
  QPointF FLastGlobal;
  QPointer<QWidget> FLastReceiver;
};
