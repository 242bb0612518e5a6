#pragma once

#include <QString>

#include "codec/DateTime.h"

// The arithmetic of the time clock's hour rules, free of any table, so that the data module only
// reads fields, calls these and writes the results back.
namespace TimeClockRules {

// Hour amounts are sums of doubles (BCD hours plus minutes / 60); two amounts closer than this are
// the same amount, so a threshold that is exactly met counts as met.
inline constexpr double HoursTolerance = 1e-9;

inline bool HoursLess(double a, double b)
{
  return a < b - HoursTolerance;
}
inline bool HoursGreater(double a, double b)
{
  return a > b + HoursTolerance;
}
inline bool HoursAtLeast(double a, double b)
{
  return !HoursLess(a, b);
}
inline bool HoursAtMost(double a, double b)
{
  return !HoursGreater(a, b);
}

// Rounds to whole quarter hours (a remainder of 0.495 quarter or more rounds away from zero) and
// returns an exact multiple of 0.25: 7 stays 7.
double QuarterHours(double hours);

// Hours from start to end (negative when the end lies before the start), rounded to 2 decimals.
double HoursBetween(TDateTime start, TDateTime end);

// The end of a record as a moment. A record that ends on the next day keeps its end's time of day on
// its own date (the day it began, whose hours it is) and says so with Next Day; its end is then a day
// later, so 22:00-06:00 counts 8 hours.
TDateTime RecordEnd(TDateTime date, TDateTime end, bool nextDay);
// Whether the record has an end: an end on the record's date at 00:00 is no end, unless it ends on the
// next day (at midnight).
bool HasEnd(TDateTime date, TDateTime end, bool nextDay);

// One of an employee's three break rules. Code "D": the minutes are due once the day reaches the
// minimum hours. Code "P": due when the day lies strictly between the start and the minimum hours.
struct TBreakRule {
  QString Paid;
  double MinimumHrs = 0;
  int Minutes = 0;
  double StartHrsIntoShift = 0;
};
int BreakMinutesDue(const TBreakRule &rule, double dayHours);

// Regular hours split by the daily overtime limit OLOT (0: no limit) and double-time threshold OLDT.
struct THourSplit {
  double Reg = 0;
  double OT = 0;
  double DT = 0;
};
THourSplit SplitHours(double hours, double olot, double oldt);

// ISO day of week (Monday 1 .. Sunday 7). Shift type "S" works every day, "I" Monday to Friday, any
// other type the days whose flag is exactly "T" (flags[0] Monday .. flags[6] Sunday).
bool IsRegularWorkDay(const QString &shiftType, int isoDayOfWeek, const QString (&workFlags)[7]);

} // namespace TimeClockRules
