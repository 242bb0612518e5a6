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
constexpr qint64 MsBetween(TDateTime a, TDateTime b) { return a.Ms() - b.Ms(); }
