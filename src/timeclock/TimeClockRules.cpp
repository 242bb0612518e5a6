#include "TimeClockRules.h"

#include "common/Global.h"

#include <cmath>

namespace TimeClockRules {

double QuarterHours(double hours)
{
  // The amount in hundredths of 25 hours is a whole number of quarters; RoundValue decides the
  // rounding, std::round only removes the noise of the division and the scale.
  const double quarters = std::round(Global::RoundValue(2, QStringLiteral("N"), hours / 25) * 100);
  return quarters / 4 + 0.0; // + 0.0 turns -0 into 0
}

double HoursBetween(TDateTime start, TDateTime end)
{
  return Global::RoundValue(2, QStringLiteral("N"), double(MsBetween(end, start)) / TDateTime::MsPerHour);
}

TDateTime RecordEnd(TDateTime date, TDateTime end, bool nextDay)
{
  // An end already stored on a later day is taken as it is.
  return nextDay && end.DateOf() == date.DateOf() ? end.AddDays(1) : end;
}

bool HasEnd(TDateTime date, TDateTime end, bool nextDay)
{
  return nextDay || end != date;
}

int BreakMinutesDue(const TBreakRule &rule, double dayHours)
{
  if (rule.Paid == QLatin1String("D"))
    return HoursAtLeast(dayHours, rule.MinimumHrs) ? rule.Minutes : 0;
  if (rule.Paid == QLatin1String("P"))
    return HoursGreater(dayHours, rule.StartHrsIntoShift) && HoursLess(dayHours, rule.MinimumHrs)
               ? rule.Minutes
               : 0;
  return 0;
}

THourSplit SplitHours(double hours, double olot, double oldt)
{
  THourSplit split;
  split.Reg = hours < 0 ? 0 : hours;
  if (olot == 0)
    return split;
  if (HoursGreater(split.Reg, olot)) {
    split.OT = split.Reg - olot;
    split.Reg = olot;
  }
  // A double-time threshold below the overtime limit would give negative overtime: the hours above
  // the limit then stay overtime.
  if (!HoursLess(oldt, olot) && HoursGreater(split.Reg + split.OT, oldt)) {
    split.DT = split.Reg + split.OT - oldt;
    split.OT = oldt - olot;
  }
  return split;
}

bool IsRegularWorkDay(const QString &shiftType, int isoDayOfWeek, const QString (&workFlags)[7])
{
  if (shiftType == QLatin1String("S"))
    return true;
  if (shiftType == QLatin1String("I"))
    return isoDayOfWeek >= 1 && isoDayOfWeek <= 5;
  if (isoDayOfWeek < 1 || isoDayOfWeek > 7)
    return false;
  return workFlags[isoDayOfWeek - 1] == QLatin1String("T");
}

} // namespace TimeClockRules
