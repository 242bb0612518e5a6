#pragma once

#include <QString>

#include <cstddef>

#include "codec/FDJson.h"

// Values of memory-table fields. A field stores a TFDValue of one kind fixed by its type (or NULL):
//   ftInteger, ftLargeint -> qint64 (ftInteger within 32 bits)   ftFloat -> double
//   ftBCD -> TBcd (4 decimals)   ftBoolean -> bool   ftString, ftMemo -> QString
//   ftDateTime -> TDateTime   ftBlob -> QByteArray
enum TFieldType { ftInteger, ftLargeint, ftFloat, ftBCD, ftBoolean, ftString, ftMemo, ftDateTime, ftBlob };

QString FieldTypeName(TFieldType type);

// Converts a value of any kind to the stored kind of a field of `type` (strings cut to `size` when
// size > 0). NULL stays NULL, and so does empty text for every type but the text types. Throws
// EConvertError with a readable text when the value cannot be represented (text that is no number,
// an integer out of the 32-bit range of ftInteger, a Boolean text other than a prefix of True/False...).
TFDValue ConvertFieldValue(const TFDValue &value, TFieldType type, int size = 0);

// Total order used by indexes and comparisons: NULL first; numbers of every kind compare by value
// (integers and BCD exactly); text ordinal and case-sensitive; date-times to the millisecond.
// Values of unrelated kinds order by kind.
int CompareFieldValues(const TFDValue &a, const TFDValue &b);
inline bool FieldValuesEqual(const TFDValue &a, const TFDValue &b)
{
  return CompareFieldValues(a, b) == 0;
}
// Consistent with FieldValuesEqual for values of one field (one kind).
std::size_t HashFieldValue(const TFDValue &value, std::size_t seed = 0);

// Typed readers of a stored value; NULL (and a kind that does not convert) gives 0, false or "".
qint64 ValueAsLargeInt(const TFDValue &value);
double ValueAsFloat(const TFDValue &value);
TBcd ValueAsBcd(const TFDValue &value);
bool ValueAsBoolean(const TFDValue &value);
TDateTime ValueAsDateTime(const TFDValue &value);
QByteArray ValueAsBytes(const TFDValue &value);
// Text form: integers decimal, floats with up to 15 significant digits, BCD without trailing zeros,
// Booleans "True"/"False", date-times "yyyy-mm-dd hh:nn:ss.zzz" (date only at midnight), blobs raw.
QString ValueAsString(const TFDValue &value);

// A date-time as the platform's default field text: the locale's short date (four-digit year), then
// the time only when it is not midnight.
QString DateTimeDefaultText(TDateTime value);

// BCD helpers: rounding half away from zero to 4 decimals.
TBcd BcdFromDouble(double value);
double BcdToDouble(TBcd value);
QString BcdToString(TBcd value);

// Display formats of the framework's pattern language, the subset the system uses.
// Numbers: "0", "0.00", "#,##0.00" (digits after the point fixed; "," groups thousands).
QString FormatFloatPattern(const QString &format, double value);
// Date-times: yyyy yy mm m dd d hh h nn n ss s zzz am/pm ampm, "/" and ":" literal, '...' quoted;
// "mm"/"m" right after an hour means minutes (so "HH:MM" gives hours and minutes).
QString FormatDateTimePattern(const QString &format, TDateTime value);
