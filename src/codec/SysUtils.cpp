/*
 * Holds the program's one clock, which a test can swap for a stored function, and Abort, which
 * throws EAbort.
 */
#include "SysUtils.h"

#include <QDateTime>

namespace {
std::function<TDateTime()> &TestClock()
{
  // A function-local static exists on first use, so it is never read before construction; empty
  // means the system clock.
  static std::function<TDateTime()> clock;
  return clock;
}
} // namespace

void Abort()
{
  throw EAbort();
}

TDateTime Now()
{
  if (const auto &clock = TestClock())
    return clock();
  return TDateTime::FromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
  return Now().DateOf();
}

void SetNowForTesting(std::function<TDateTime()> clock)
{
  TestClock() = std::move(clock);
}
