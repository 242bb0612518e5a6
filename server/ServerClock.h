#pragma once

#include <chrono>
#include <functional>

// The clock that sessions and the login throttle read. Empty: the system clock; tests give one they
// move by hand, so that waiting an hour takes no time.
using TServerClock = std::function<std::chrono::system_clock::time_point()>;

inline std::chrono::system_clock::time_point ClockNow(const TServerClock &clock)
{
  return clock ? clock() : std::chrono::system_clock::now();
}
