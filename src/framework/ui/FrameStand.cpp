#include "FrameStand.h"

#include <QEvent>
#include <QTimer>

void TFrameInfoBase::Show()
{
  if (!FFrame)
    return;
  TFrameStand::FillParent(FFrame);
  FFrame->raise();
  FFrame->show();
  if (FStand)
    FStand->KeepTopMostOnTop();
}

void TFrameInfoBase::Hide(int delayMs, std::function<void()> then)
{
  auto finish = [frame = FFrame, then = std::move(then)] {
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
  if (event->type() == QEvent::Resize) {
    for (QObject *child : watched->children()) {
      auto *frame = qobject_cast<QWidget *>(child);
      if (frame && frame->property("qvxFillParent").toBool())
        FillParent(frame);
    }
  }
  return QObject::eventFilter(watched, event);
}
