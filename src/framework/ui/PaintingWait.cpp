#include "PaintingWait.h"

#include "framework/MainThreadWait.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

void PaintPending()
{
  // Only these kinds of posted event are delivered early; every other one (queued calls, input
  // handed on by code, deferred deletes) stays in the queue in its order.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // An update asked for while a widget paints comes as UpdateLater, which becomes an UpdateRequest.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace

void InstallPaintingWait(std::function<bool()> showWorking, std::function<void()> hideWorking)
{
  MainThreadWait::SetHooks({&PaintPending, std::move(showWorking), std::move(hideWorking)});
}

void RemovePaintingWait()
{
  MainThreadWait::SetHooks({});
}
