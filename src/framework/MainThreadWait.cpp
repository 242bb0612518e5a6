#include "MainThreadWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace MainThreadWait {

namespace {

THooks &Installed()
{
  static THooks hooks;
  return hooks;
}

bool &Inside()
{
  static bool inside = false;
  return inside;
}

bool OnMainThread()
{
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

} // namespace

void SetHooks(THooks hooks)
{
  Installed() = std::move(hooks);
}

const THooks &Hooks()
{
  return Installed();
}

bool Waiting()
{
  return Inside();
}

void Paint()
{
  if (OnMainThread() && Installed().Paint)
    Installed().Paint();
}

void Wait(const TWaitSlice &slice)
{
  if (slice(TMilliseconds::zero()))
    return;
  // A wait inside a wait (the hooks themselves never wait) or off the main thread only blocks.
  if (!OnMainThread() || Inside() || !Installed().Paint) {
    while (!slice(std::chrono::hours(1))) {
    }
    return;
  }
  Inside() = true;
  const THooks hooks = Installed();
  bool asked = false; // once: nothing can close an open message while the wait lasts
  bool working = false;
  bool painted = false;
  QElapsedTimer waited;
  waited.start();
  try {
    while (!slice(SliceTime)) {
      if (!asked && hooks.ShowWorking && waited.elapsed() >= WorkingAfter.count()) {
        asked = true;
        working = hooks.ShowWorking();
      }
      hooks.Paint();
      painted = true;
    }
  } catch (...) {
    if (working && hooks.HideWorking)
      hooks.HideWorking();
    Inside() = false;
    throw;
  }
  if (working && hooks.HideWorking)
    hooks.HideWorking();
  // A wait over within its first slice leaves the painting to the event loop: the caller goes on
  // changing the window (a load empties a list and fills it again), and a paint of every state in
  // between would cost more than the wait itself.
  if (painted)
    hooks.Paint();
  Inside() = false;
}

} // namespace MainThreadWait
