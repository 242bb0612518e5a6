#include "PaintingWait.h"

#include "framework/MainThreadWait.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

void PaintPending()
{
  // Only these two kinds of posted event are delivered early; every other one (queued calls, input
  // handed on by code, deferred deletes) stays in the queue in its order.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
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
