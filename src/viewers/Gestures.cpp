/*
 * Turns mouse, wheel, pinch and native zoom events inside an owner widget into gesture records for
 * a handler; ZoomGesture and TapDispatch act on those records. TGestureFeeder watches every
 * application event: pinch gestures only on the owner, the rest on the owner or any descendant,
 * with copies passed up to parents dropped. Zoom distances start at PinchBase, so handlers use the
 * change since the previous event.
 */
#include "Gestures.h"

#include "ImageControl.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

QRectF PinchZoomBounds(const QRectF &bounds, int d)
{
  // Each side changes by d but never drops below MinImageSide, or below its current size if that
  // is already smaller. If MinImageSide is 50, width 60 with d -20 gives 50, and width 40 with d
  // -20 stays 40.
  const auto side = [d](qreal now) { return std::max(now + d, std::min<qreal>(now, MinImageSide)); };
  const qreal w = side(bounds.width());
  const qreal h = side(bounds.height());
  const QPointF centre = bounds.center();
  return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

void ZoomGesture(QWidget *owner, const TGestureEventInfo &EventInfo, int &lastDistance)
{
  if (EventInfo.GestureID != igiZoom || !owner)
    return;
  // The point is already in owner coordinates, since Feed maps it there.
  auto *image = qobject_cast<TImage *>(owner->childAt(EventInfo.Location.toPoint()));
  if (!image)
    return;
  // Begin and end events only set the baseline, so the image resizes by the steps between updates.
  if (!(EventInfo.Flags & (gfBegin | gfEnd)))
    image->SetBoundsRect(PinchZoomBounds(image->BoundsRect(), EventInfo.Distance - lastDistance));
  lastDistance = EventInfo.Distance;
}

QWidget *NamedControlAt(QWidget *owner, const QPointF &location)
{
  if (!owner)
    return nullptr;
  // Walks up from the deepest child to the first widget with a name of its own, skipping Qt's
  // internal qt_ names; it never returns the owner itself.
  for (QWidget *w = owner->childAt(location.toPoint()); w && w != owner; w = w->parentWidget()) {
    const QString name = w->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
      return w;
  }
  return nullptr;
}

void TapDispatch(QWidget *owner, const TGestureEventInfo &EventInfo, IPictureTaps *taps)
{
  if (EventInfo.GestureID != igiDoubleTap && EventInfo.GestureID != igiLongTap)
    return;
  QWidget *control = NamedControlAt(owner, EventInfo.Location);
  if (!control || !taps)
    return;
  if (control->objectName() == QLatin1String("dbgImage"))
    taps->dbgImageDblClick();
  else if (control->objectName() == QLatin1String("lstHistory"))
    taps->lstHistoryDblClick();
}

TGestureFeeder::TGestureFeeder(QWidget *owner, THandler handler)
    : QObject(owner), FOwner(owner), FHandler(std::move(handler))
{
  FLongTap.setSingleShot(true);
  FLongTap.setInterval(LongTapMs);
  connect(&FLongTap, &QTimer::timeout, this, &TGestureFeeder::LongTapFired);
  // Qt delivers a pinch only to a widget that grabbed it.
  owner->grabGesture(Qt::PinchGesture);
  qApp->installEventFilter(this);
}

TGestureFeeder::~TGestureFeeder()
{
  qApp->removeEventFilter(this);
}

bool TGestureFeeder::Covers(QObject *watched) const
{
  if (!FOwner || !watched->isWidgetType())
    return false;
  auto *w = static_cast<QWidget *>(watched);
  return w == FOwner || FOwner->isAncestorOf(w);
}

bool TGestureFeeder::SeenBefore(QWidget *receiver, QEvent *event)
{
  const auto *input = static_cast<QSinglePointEvent *>(event);
  // An ignored mouse event is sent on to the parent. The same type, timestamp and position
  // reaching an ancestor of the last receiver is that copy, so a press or double click counts
  // once.
  const bool seen = FLastType == event->type() && FLastTimestamp == input->timestamp() &&
                    FLastGlobal == input->globalPosition() && FLastReceiver &&
                    receiver->isAncestorOf(FLastReceiver);
  FLastType = event->type();
  FLastTimestamp = input->timestamp();
  FLastGlobal = input->globalPosition();
  FLastReceiver = receiver;
  return seen;
}

void TGestureFeeder::Feed(int id, const QPointF &globalPos, int flags, int distance)
{
  if (!FOwner || !FHandler)
    return;
  FHandler({id, FOwner->mapFromGlobal(globalPos), flags, distance});
}

void TGestureFeeder::LongTapFired()
{
  Feed(igiLongTap, FPressGlobal);
}

bool TGestureFeeder::eventFilter(QObject *watched, QEvent *event)
{
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel:
  case QEvent::NativeGesture:
    break;
  case QEvent::Gesture:
    if (watched == FOwner) {
      auto *pinch =
          static_cast<QPinchGesture *>(static_cast<QGestureEvent *>(event)->gesture(Qt::PinchGesture));
      if (pinch) {
        // Doubling the finger span gives twice PinchBase.
        const int distance = qRound(PinchBase * pinch->totalScaleFactor());
        const int flags = pinch->state() == Qt::GestureStarted ? gfBegin
                          : pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled
                              ? gfEnd
                              : 0;
        Feed(igiZoom, pinch->centerPoint(), flags, distance);
      }
    }
    return false;
  default:
    return false;
  }
  if (!Covers(watched))
    return false;
  auto *receiver = static_cast<QWidget *>(watched);
  if (SeenBefore(receiver, event))
    return false;

  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton) {
      FPressGlobal = mouse->globalPosition().toPoint();
      FLongTap.start();
    }
    break;
  }
  case QEvent::MouseMove:
    if ((static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - FPressGlobal).manhattanLength() >
        LongTapSlop)
      FLongTap.stop();
    break;
  case QEvent::MouseButtonRelease:
    FLongTap.stop();
    break;
  case QEvent::MouseButtonDblClick:
    if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
      Feed(igiDoubleTap, static_cast<QMouseEvent *>(event)->globalPosition());
    break;
  case QEvent::Wheel: {
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
      break;
    // One notch is 120 angle units, so a notch gives WheelStep; a delta that rounds to 0 is
    // ignored.
    const int step = qRound(wheel->angleDelta().y() / 120.0 * WheelStep);
    if (step == 0)
      break;
    // Each notch is played as a whole begin, update and end gesture, so ZoomGesture applies
    // exactly one step.
    Feed(igiZoom, wheel->globalPosition(), gfBegin, PinchBase);
    Feed(igiZoom, wheel->globalPosition(), 0, PinchBase + step);
    Feed(igiZoom, wheel->globalPosition(), gfEnd, PinchBase + step);
    break;
  }
  case QEvent::NativeGesture: {
    auto *native = static_cast<QNativeGestureEvent *>(event);
    switch (native->gestureType()) {
    case Qt::BeginNativeGesture:
      FNativeScale = 1;
      Feed(igiZoom, native->globalPosition(), gfBegin, PinchBase);
      break;
    case Qt::ZoomNativeGesture:
      // Native zoom values are relative increments, so they compound: 0.1 twice gives a scale of
      // 1.21.
      FNativeScale *= 1 + native->value();
      Feed(igiZoom, native->globalPosition(), 0, qRound(PinchBase * FNativeScale));
      break;
    case Qt::EndNativeGesture:
      Feed(igiZoom, native->globalPosition(), gfEnd, qRound(PinchBase * FNativeScale));
      break;
    default:
      break;
    }
    break;
  }
  default:
    break;
  }
  // The filter returns false on every path, so the widgets still receive every event.
  return false;
}
