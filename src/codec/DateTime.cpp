/*
 * Converts between TDateTime's millisecond count, where day 0 is Epoch, and Qt's date and time
 * types, plus the day-fraction double and ISO text.
 */
#include "DateTime.h"

#include <cmath>

namespace {
const QDate Epoch(1899, 12, 30);
}

TDateTime TDateTime::Encode(int year, int month, int day, int hour, int minute, int second, int msec)
{
  return FromQDate(QDate(year, month, day), QTime(hour, minute, second, msec));
}

TDateTime TDateTime::FromQDate(const QDate &date, const QTime &time)
{
  const qint64 days = Epoch.daysTo(date);
  // An invalid time counts as midnight, keeping just the date's days.
  const qint64 ms = time.isValid() ? time.msecsSinceStartOfDay() : 0;
  return FromMs(days * MsPerDay + ms);
}

TDateTime TDateTime::FromQDateTime(const QDateTime &dt)
{
  return FromQDate(dt.date(), dt.time());
}

TDateTime TDateTime::FromDouble(double days)
{
  return FromMs(std::llround(days * double(MsPerDay)));
}

double TDateTime::ToDouble() const
{
  return double(FMs) / double(MsPerDay);
}

QDate TDateTime::ToQDate() const
{
  // FloorDiv keeps times before Epoch on the earlier day: -1 ms gives 1899-12-29, with a time of
  // 23:59:59.999.
  return Epoch.addDays(FloorDiv(FMs, MsPerDay));
}

QTime TDateTime::ToQTime() const
{
  return QTime::fromMSecsSinceStartOfDay(int(TimeOfDayMs()));
}

QDateTime TDateTime::ToQDateTime() const
{
  return QDateTime(ToQDate(), ToQTime());
}

QString TDateTime::ToIsoString() const
{
  return ToQDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
         ToQTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}
