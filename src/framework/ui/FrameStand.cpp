#include "FrameStand.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include <QTimer>
#include <cmath>

void TFrameInfoBase::Show()
{
  if (!FFrame)
    return;
  TFrameStand::FillParent(FFrame);
  FFrame->raise();
  FFrame->show();
  if (FStand) {
    FStand->KeepTopMostOnTop();
    FStand->FClosedAt.invalidate(); // the taps that follow are for the screen that just opened
  }
}

void TFrameInfoBase::Hide(int delayMs, std::function<void()> then)
{
  auto finish = [frame = FFrame, stand = QPointer<TFrameStand>(FStand), then = std::move(then)] {
    if (frame && frame->isVisible() && stand)
      stand->ScreenClosing(frame);
    if (frame)
      frame->hide();
    if (then)
      then();
  };
  if (delayMs <= 0 || !FFrame) {
    finish();
    return;
  }
  // Tied to the frame: a frame destroyed in the meantime takes its pending hide with it.
  QTimer::singleShot(delayMs, FFrame.data(), std::move(finish));
}

TFrameStand::TFrameStand(QObject *owner) : QObject(owner)
{
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);
}

void TFrameStand::ScreenClosing(QWidget *frame)
{
  // Closed by a tap on it a moment ago; a screen closed by the program or long after a tap is not.
  if (!FLastPressAt.isValid() || FLastPressAt.elapsed() > ClosingTapMs || !FLastPressOn ||
      !frame->isAncestorOf(FLastPressOn))
    return;
  FClosingTap = FLastPress;
  FClosedAt.start();
}

void TFrameStand::FillParent(QWidget *frame)
{
  if (frame && frame->parentWidget())
    frame->setGeometry(frame->parentWidget()->rect());
}

void TFrameStand::KeepTopMostOnTop()
{
  if (FTopMost && FTopMost->Visible())
    FTopMost->FrameWidget()->raise();
}

void TFrameStand::Adopt(QWidget *frame, QWidget *parent, std::unique_ptr<TFrameInfoBase> info)
{
  info->FStand = this;
  frame->hide();
  frame->setProperty("qvxFillParent", true);
  FillParent(frame);
  if (parent)
    parent->installEventFilter(this);
  FInfos.push_back(std::move(info));
}

bool TFrameStand::eventFilter(QObject *watched, QEvent *event)
{
  const QEvent::Type type = event->type();
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched->isWidgetType()) {
    const QPointF at = static_cast<QMouseEvent *>(event)->globalPosition();
    const QPointF moved = at - FClosingTap;
    if (FClosedAt.isValid() && FClosedAt.elapsed() <= ClosingTapMs &&
        std::abs(moved.x()) + std::abs(moved.y()) <= ClosingTapDistance) {
      FClosedAt.start(); // a run of taps is swallowed whole
      FSwallowRelease = true;
      return true;
    }
    // A press its receiver leaves travels up the parents: the first receiver is the one tapped.
    if (event != FLastPressEvent || !FLastPressOn || !watched->isWidgetType() ||
        !static_cast<QWidget *>(watched)->isAncestorOf(FLastPressOn)) {
      FLastPressEvent = event;
      FLastPressOn = static_cast<QWidget *>(watched);
    }
    FLastPress = at;
    FLastPressAt.start();
    FClosedAt.invalidate();
    return false;
  }
  if (type == QEvent::MouseButtonRelease && FSwallowRelease && watched->isWidgetType()) {
    FSwallowRelease = false;
    return true;
  }
  if (type == QEvent::Resize) {
    for (QObject *child : watched->children()) {
      auto *frame = qobject_cast<QWidget *>(child);
      if (frame && frame->property("qvxFillParent").toBool())
        FillParent(frame);
    }
  }
  return QObject::eventFilter(watched, event);
}
