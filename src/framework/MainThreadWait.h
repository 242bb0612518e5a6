#pragma once

#include <QFuture>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

// How the main thread waits for a server answer, a probe or a worker: it never runs the event loop
// while it waits, so no timer, key, tap, queued call or answer of the program runs in the middle of a
// load or a post; they stay queued, in order, and run once the wait is over. The window still paints:
// every slice of the wait hands the windows' pending layout and repaint requests to them (and nothing
// else; a wait over within its first slice paints nothing), and a wait that lasts shows the shell's
// "Working..." until it ends. On any other thread, or without a window, a wait just blocks.
namespace MainThreadWait {

using TMilliseconds = std::chrono::milliseconds;

// One slice of the wait: waits up to the given time and says whether what is awaited is there.
using TWaitSlice = std::function<bool(TMilliseconds)>;

// What the window layer does while the main thread waits (installed with the first window).
struct THooks {
  std::function<void()> Paint;       // delivers pending layout and repaint requests, nothing else
  std::function<bool()> ShowWorking; // shows "Working..." unless a message is open; true when it did
  std::function<void()> HideWorking; // hides what ShowWorking showed
};

inline constexpr TMilliseconds SliceTime{15};     // the longest a window goes unpainted while waiting
inline constexpr TMilliseconds WorkingAfter{250}; // a wait this long shows "Working..."

void SetHooks(THooks hooks);
const THooks &Hooks();

// Waits until `slice` says the awaited thing is there. Returns at once when the first slice does.
void Wait(const TWaitSlice &slice);

// Waits for a future of Qt's (a worker's result), as Wait does.
template <class T> void WaitFor(const QFuture<T> &future)
{
  if (future.isFinished())
    return;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // Runs on the thread that finishes the future, whatever its result (a value, an exception, cancelled).
  QFuture<T>(future).then(QtFuture::Launch::Sync, [done](const QFuture<T> &) { done->set_value(); });
  Wait([&](TMilliseconds slice) { return finished.wait_for(slice) == std::future_status::ready; });
}

// Lets the window paint what changed, without waiting (main thread; nothing else runs).
void Paint();

// Whether the main thread is inside a wait now.
bool Waiting();

} // namespace MainThreadWait
