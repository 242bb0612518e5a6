#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <compare>
#include <cstdint>

// A local date and time with no zone, held as whole milliseconds from 1899-12-30 00:00.
// Arithmetic and truncation are exact; the day-fraction double exists only for formulas that need it.
class TDateTime {
public:
  static constexpr qint64 MsPerSecond = 1000;
  static constexpr qint64 MsPerMinute = 60 * MsPerSecond;
  static constexpr qint64 MsPerHour = 60 * MsPerMinute;
  static constexpr qint64 MsPerDay = 24 * MsPerHour;

  constexpr TDateTime() = default;
  static constexpr TDateTime FromMs(qint64 ms)
  {
    TDateTime d;
    d.FMs = ms;
    return d;
  }
  static TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int msec = 0);

  // The proleptic Gregorian calendar in whole days from 1899-12-30 (day 0), exact for any year.
  struct TCivil {
    qint64 Year;
    unsigned Month;
    unsigned Day;
  };
  static constexpr qint64 DayNumber(qint64 y, unsigned m, unsigned d)
  {
    return DaysFromCivil(y, m, d) - EpochOffset;
  }
  static constexpr TCivil CivilFromDayNumber(qint64 day) { return CivilFromDays(day + EpochOffset); }
  static constexpr bool IsLeapYear(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
  static constexpr unsigned DaysInMonth(qint64 y, unsigned m)
  {
    constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
  }
  // The calendar date of this date-time.
  constexpr TCivil Civil() const { return CivilFromDayNumber(FloorDiv(FMs, MsPerDay)); }
  static TDateTime FromQDate(const QDate &date, const QTime &time = QTime(0, 0));
  static TDateTime FromQDateTime(const QDateTime &dt);
  // Day fraction as the platform writes it: whole days since 1899-12-30 plus the time as fraction.
  static TDateTime FromDouble(double days);

  constexpr qint64 Ms() const { return FMs; }
  double ToDouble() const;
  QDate ToQDate() const;
  QTime ToQTime() const;
  QDateTime ToQDateTime() const;

  // The date part (midnight of the same day) and the time of day in ms.
  constexpr TDateTime DateOf() const { return FromMs(FloorDiv(FMs, MsPerDay) * MsPerDay); }
  constexpr qint64 TimeOfDayMs() const { return FMs - DateOf().FMs; }
  // Truncates toward minus infinity to a multiple of stepMs (a step of 0 returns the value).
  constexpr TDateTime TruncTo(qint64 stepMs) const
  {
    return stepMs == 0 ? *this : FromMs(FloorDiv(FMs, stepMs) * stepMs);
  }
  constexpr TDateTime TruncToMinute() const { return TruncTo(MsPerMinute); }

  constexpr TDateTime AddMs(qint64 ms) const { return FromMs(FMs + ms); }
  constexpr TDateTime AddDays(qint64 days) const { return FromMs(FMs + days * MsPerDay); }

  // "yyyy-mm-dd hh:nn:ss.zzz", unambiguous whatever the locale.
  QString ToIsoString() const;

  constexpr auto operator<=>(const TDateTime &) const = default;

private:
  // Howard Hinnant's civil calendar algorithms; day 0 is 1970-01-01.
  static constexpr qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
  {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
  }
  static constexpr TCivil CivilFromDays(qint64 z)
  {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
  }
  static constexpr qint64 EpochOffset = -25569; // 1899-12-30 from 1970-01-01

  static constexpr qint64 FloorDiv(qint64 a, qint64 b)
  {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
      --q;
    return q;
  }

  qint64 FMs = 0;
};

// Milliseconds between two date-times (a - b).
constexpr qint64 MsBetween(TDateTime a, TDateTime b)
{
  return a.Ms() - b.Ms();
}
