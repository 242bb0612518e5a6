/*
 * Converts, compares, hashes and formats TFDValue, the variant holding a field's value.
 * ConvertFieldValue is the strict path: it fits a value to a field type or throws EConvertError,
 * while the ValueAs functions fall back to zero, false or empty. BCD values are integers scaled by
 * 10^4 and are handled with integer and decimal-text arithmetic. The pattern formatters turn
 * doubles and date-times into text from format strings, taking separators and names from the
 * current locale.
 */
#include "FieldValue.h"

#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Cast from value.index(), so the order must match TFDValue's alternatives; the kinds table in
// ConvertFieldValue uses the same order.
enum ValueIndex { viNull, viBool, viInt, viFloat, viBcd, viDateTime, viString, viBytes };

// A TBcd holds the value times 10^4: 2.5 is stored as 25000.
constexpr qint64 BcdScale = 10000;

[[noreturn]] void ConvertFail(const QString &text)
{
  throw EConvertError(text);
}

QString Quote(const QString &s)
{
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Doubles of the integer range round half to even, as the platform's Round does.
qint64 RoundToInt64(double v, const QString &what)
{
  // The limits are ±2^63, the qint64 range; std::nearbyint under the default rounding mode gives 2
  // for 2.5 and 4 for 3.5.
  if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18)
    ConvertFail(QStringLiteral("%1 is out of the integer range").arg(what));
  return qint64(std::nearbyint(v));
}

qint64 CheckInt32(qint64 v, TFieldType type)
{
  // Only Integer fields are held to 32 bits: 3000000000 fails there and passes for Largeint.
  if (type == ftInteger && (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()))
    ConvertFail(QStringLiteral("%1 is not a valid integer value").arg(v));
  return v;
}

// Examples: 15000 gives 2, 25000 gives 2, 25001 gives 3, -15000 gives -2; the remainder takes the
// sign of `scaled`, hence its magnitude is used.
qint64 BcdRoundDiv(qint64 scaled)
{
  // scaled / 10^4 rounded half to even
  qint64 q = scaled / BcdScale;
  qint64 r = scaled % BcdScale;
  const qint64 twice = 2 * (r < 0 ? -r : r);
  if (twice > BcdScale || (twice == BcdScale && (q % 2 != 0)))
    q += scaled < 0 ? -1 : 1;
  return q;
}

// Exact decimal text to BCD: [sign] digits [. digits] [e exp]; more than 4 decimals round half away.
bool ParseBcd(QStringView text, TBcd &out)
{
  // Example `1.23456`: digits 123456 with 5 decimals, so shift is 4 - 5 = -1; the dropped digit 6
  // rounds up and the result is 12346, i.e. 1.2346.
  const QString s = text.trimmed().toString();
  if (s.isEmpty())
    return false;
  int i = 0;
  bool neg = false;
  if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) {
    neg = s[i] == QLatin1Char('-');
    ++i;
  }
  QString digits;
  int decimals = 0;
  bool point = false;
  bool any = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    // Only ASCII digits count; any other character ends the number, and what remains must be an
    // exponent or nothing.
    if (c.isDigit() && c.unicode() < 128) {
      digits += c;
      any = true;
      if (point)
        ++decimals;
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any)
    return false;
  int exponent = 0;
  if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
    bool ok = false;
    // The exponent must be a whole integer within ±40; `1.5e2` gives digits 15, shift 4 + 2 - 1 =
    // 5, so 1500000, i.e. 150.
    exponent = s.mid(i + 1).toInt(&ok);
    if (!ok || exponent > 40 || exponent < -40)
      return false;
    i = int(s.size());
  }
  if (i != s.size())
    return false;
  // value = digits * 10^(exponent - decimals); we want value * 10^4
  int shift = 4 + exponent - decimals;
  // Leading zeros go first so the drop count and the 18-digit limit see only significant digits:
  // `0.00005` leaves digit 5 with one to drop, which rounds up to 1, i.e. 0.0001.
  while (digits.size() > 1 && digits[0] == QLatin1Char('0'))
    digits.remove(0, 1);
  bool roundUp = false;
  if (shift < 0) {
    const int drop = -shift;
    if (drop >= digits.size()) {
      roundUp = drop == digits.size() && digits[0] >= QLatin1Char('5');
      digits = QStringLiteral("0");
    } else {
      roundUp = digits[digits.size() - drop] >= QLatin1Char('5');
      digits.chop(drop);
    }
    shift = 0;
  }
  // At most 18 digits, which keeps toLongLong below the qint64 limit.
  if (digits.size() + shift > 18)
    return false;
  digits += QString(shift, QLatin1Char('0'));
  bool ok = false;
  qint64 scaled = digits.toLongLong(&ok);
  if (!ok)
    return false;
  if (roundUp)
    ++scaled;
  out.Scaled = neg ? -scaled : scaled;
  return true;
}

// The platform's rule for Boolean text: empty is NULL, else a prefix of "True"/"False" in any case.
bool ParseBooleanText(const QString &text, bool &out)
{
  static const QString t = QStringLiteral("true"), f = QStringLiteral("false");
  const QString s = text.trimmed().toLower();
  // Examples: `t`, `TR` and `Fal` are accepted; `yes` and blank text are not.
  if (!s.isEmpty() && t.startsWith(s)) {
    out = true;
    return true;
  }
  if (!s.isEmpty() && f.startsWith(s)) {
    out = false;
    return true;
  }
  return false;
}

QString FloatText(double v)
{
  // -0.0 equals 0 as well, so both print as `0`; other values keep 15 significant digits.
  if (v == 0)
    return QStringLiteral("0");
  return QString::number(v, 'g', 15);
}

QChar LocaleDateSeparator()
{
  // The first non-letter of the short date format, such as '/' in `M/d/yy`; '/' when there is
  // none.
  const QString f = QLocale().dateFormat(QLocale::ShortFormat);
  for (QChar c : f)
    if (!c.isLetter())
      return c;
  return QLatin1Char('/');
}

QChar LocaleTimeSeparator()
{
  const QString f = QLocale().timeFormat(QLocale::ShortFormat);
  for (QChar c : f)
    if (!c.isLetter() && !c.isSpace())
      return c;
  return QLatin1Char(':');
}

// |v| with `decimals` digits after the point, rounded half away from zero on its 15 significant
// digits (so 7.755 gives 7.76, as the platform's format routine does).
QString RoundedDecimal(double v, int decimals)
{
  // Example 9.99 with one decimal: the digit after the kept `99` is 9, so the carry turns them to
  // `00` and a leading 1 is added, giving 10.0.
  const QString e = QString::number(v, 'e', 14); // d.dddddddddddddde[+-]xx
  const int ePos = int(e.indexOf(QLatin1Char('e')));
  QString mantissa = e.left(ePos);
  mantissa.remove(QLatin1Char('.'));
  const int exponent = e.mid(ePos + 1).toInt();
  // digits d1..d15 with the point after position exponent + 1
  int pointPos = exponent + 1;
  QString all = mantissa;
  if (pointPos <= 0) {
    // Small values get leading zeros: 0.05 has exponent -2, so two zeros are prefixed and one
    // decimal gives `0.1`.
    all = QString(1 - pointPos, QLatin1Char('0')) + all;
    pointPos = 1;
  }
  if (all.size() < pointPos + decimals + 1)
    all += QString(pointPos + decimals + 1 - all.size(), QLatin1Char('0'));
  const bool up = all[pointPos + decimals] >= QLatin1Char('5');
  QString kept = all.left(pointPos + decimals);
  if (up) {
    int i = int(kept.size()) - 1;
    while (i >= 0 && kept[i] == QLatin1Char('9'))
      kept[i--] = QLatin1Char('0');
    if (i >= 0)
      kept[i] = QChar(kept[i].unicode() + 1);
    else {
      kept.prepend(QLatin1Char('1'));
      ++pointPos;
    }
  }
  QString intPart = kept.left(pointPos);
  while (intPart.size() > 1 && intPart[0] == QLatin1Char('0'))
    intPart.remove(0, 1);
  return decimals > 0 ? intPart + QLatin1Char('.') + kept.mid(pointPos) : intPart;
}

} // namespace

QString FieldTypeName(TFieldType type)
{
  switch (type) {
  case ftInteger:
    return QStringLiteral("Integer");
  case ftLargeint:
    return QStringLiteral("Largeint");
  case ftFloat:
    return QStringLiteral("Float");
  case ftBCD:
    return QStringLiteral("BCD");
  case ftBoolean:
    return QStringLiteral("Boolean");
  case ftString:
    return QStringLiteral("String");
  case ftMemo:
    return QStringLiteral("Memo");
  case ftDateTime:
    return QStringLiteral("DateTime");
  case ftBlob:
    return QStringLiteral("Blob");
  }
  return QString();
}

TFDValue ConvertFieldValue(const TFDValue &value, TFieldType type, int size)
{
  // NULL passes through for every type, and blank text becomes NULL for any non-text type, so ' '
  // fitted to an Integer field gives NULL, not an error.
  const auto idx = ValueIndex(value.index());
  if (idx == viNull)
    return value;
  if (idx == viString && type != ftString && type != ftMemo && std::get<QString>(value).trimmed().isEmpty())
    return TFDValue();

  switch (type) {
  case ftInteger:
  case ftLargeint:
    switch (idx) {
    case viBool:
      return qint64(std::get<bool>(value) ? 1 : 0);
    case viInt:
      return CheckInt32(std::get<qint64>(value), type);
    case viFloat:
      // Doubles round half to even first, 2.5 giving 2, and then the Integer range check applies.
      return CheckInt32(RoundToInt64(std::get<double>(value), FloatText(std::get<double>(value))), type);
    case viBcd:
      return CheckInt32(BcdRoundDiv(std::get<TBcd>(value).Scaled), type);
    case viString: {
      bool ok = false;
      const QString s = std::get<QString>(value).trimmed();
      const qint64 v = s.toLongLong(&ok);
      if (!ok)
        ConvertFail(QStringLiteral("%1 is not a valid integer value").arg(Quote(s)));
      return CheckInt32(v, type);
    }
    default:
      break;
    }
    break;
  case ftFloat:
    switch (idx) {
    case viInt:
      return double(std::get<qint64>(value));
    case viFloat:
      return value;
    case viBcd:
      return BcdToDouble(std::get<TBcd>(value));
    case viDateTime:
      // A date-time becomes its day-fraction double.
      return std::get<TDateTime>(value).ToDouble();
    case viString: {
      bool ok = false;
      const QString s = std::get<QString>(value).trimmed();
      const double v = s.toDouble(&ok);
      if (!ok || !std::isfinite(v))
        ConvertFail(QStringLiteral("%1 is not a valid floating point value").arg(Quote(s)));
      return v;
    }
    default:
      break;
    }
    break;
  case ftBCD:
    switch (idx) {
    case viInt: {
      const qint64 v = std::get<qint64>(value);
      // The limit keeps v times 10^4 within qint64.
      if (v > std::numeric_limits<qint64>::max() / BcdScale ||
          v < std::numeric_limits<qint64>::min() / BcdScale)
        ConvertFail(QStringLiteral("%1 is out of the BCD range").arg(v));
      return TBcd{v * BcdScale};
    }
    case viFloat: {
      const double v = std::get<double>(value);
      // 9.2e14 times 10^4 stays under the qint64 limit.
      if (!std::isfinite(v) || std::fabs(v) >= 9.2e14)
        ConvertFail(QStringLiteral("%1 is out of the BCD range").arg(FloatText(v)));
      return BcdFromDouble(v);
    }
    case viBcd:
      return value;
    case viString: {
      TBcd b;
      const QString s = std::get<QString>(value);
      if (!ParseBcd(s, b))
        ConvertFail(QStringLiteral("%1 is not a valid BCD value").arg(Quote(s.trimmed())));
      return b;
    }
    default:
      break;
    }
    break;
  case ftBoolean:
    switch (idx) {
    case viBool:
      return value;
    case viInt:
      return std::get<qint64>(value) != 0;
    case viFloat:
      return std::get<double>(value) != 0;
    case viBcd:
      return std::get<TBcd>(value).Scaled != 0;
    case viString: {
      bool b = false;
      const QString s = std::get<QString>(value);
      if (!ParseBooleanText(s, b))
        ConvertFail(QStringLiteral("%1 is not a valid boolean value").arg(Quote(s)));
      return b;
    }
    default:
      break;
    }
    break;
  case ftString:
  case ftMemo: {
    QString s;
    if (idx == viString)
      s = std::get<QString>(value);
    else if (idx == viBytes)
      s = QString::fromUtf8(std::get<QByteArray>(value));
    else
      s = ValueAsString(value);
    // Only String fields with a positive size are cut to that many characters; Memo text is never
    // cut.
    if (type == ftString && size > 0 && s.size() > size)
      s.truncate(size);
    return s;
  }
  case ftDateTime:
    switch (idx) {
    case viDateTime:
      return value;
    case viFloat: {
      const double v = std::get<double>(value);
      // Doubles are day fractions; magnitudes above 3e6 days are rejected.
      if (!std::isfinite(v) || std::fabs(v) > 3.0e6)
        ConvertFail(QStringLiteral("%1 is not a valid date and time").arg(FloatText(v)));
      return TDateTime::FromDouble(v);
    }
    case viInt: {
      const qint64 v = std::get<qint64>(value);
      if (v > 3000000 || v < -3000000)
        ConvertFail(QStringLiteral("%1 is not a valid date and time").arg(v));
      // An integer counts whole days from 1899-12-30, so 1 gives 1899-12-31 at midnight.
      return TDateTime::FromMs(v * TDateTime::MsPerDay);
    }
    case viString: {
      TDateTime d;
      const QString s = std::get<QString>(value);
      if (!TextToDateTime(s, d))
        ConvertFail(QStringLiteral("%1 is not a valid date and time").arg(Quote(s.trimmed())));
      return d;
    }
    default:
      break;
    }
    break;
  case ftBlob:
    if (idx == viBytes)
      return value;
    if (idx == viString)
      return std::get<QString>(value).toUtf8();
    break;
  }
  // Names each ValueIndex in order, so a Boolean fitted to a DateTime field reads "A Boolean value
  // cannot be converted to a DateTime field".
  static const char *const kinds[] = {"NULL", "Boolean",  "Integer", "Float",
                                      "BCD",  "DateTime", "String",  "Blob"};
  ConvertFail(QStringLiteral("A %1 value cannot be converted to a %2 field")
                  .arg(QLatin1String(kinds[idx]), FieldTypeName(type)));
}

// NULL sorts before everything and equals NULL; numbers of mixed kinds compare by value; other
// mixed kinds by ValueIndex, so a Boolean sorts before any number and a number before text; like
// kinds by value, text case-sensitively by UTF-16 code units.
int CompareFieldValues(const TFDValue &a, const TFDValue &b)
{
  const auto ia = ValueIndex(a.index()), ib = ValueIndex(b.index());
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (ia == viNull || ib == viNull)
    return sign(int(ia != viNull), int(ib != viNull));
  const bool numA = ia == viInt || ia == viFloat || ia == viBcd;
  const bool numB = ib == viInt || ib == viFloat || ib == viBcd;
  if (numA && numB && ia != ib) {
    // A double on either side makes it a double comparison; integer against BCD is compared
    // exactly.
    if (ia == viFloat || ib == viFloat)
      return sign(ValueAsFloat(a), ValueAsFloat(b));
    // integer against BCD, exactly
    const __int128 x =
        ia == viInt ? __int128(std::get<qint64>(a)) * BcdScale : __int128(std::get<TBcd>(a).Scaled);
    // 128 bits because an integer times 10^4 can exceed qint64.
    const __int128 y =
        ib == viInt ? __int128(std::get<qint64>(b)) * BcdScale : __int128(std::get<TBcd>(b).Scaled);
    return sign(x, y);
  }
  if (ia != ib)
    return sign(int(ia), int(ib));
  switch (ia) {
  case viBool:
    return sign(int(std::get<bool>(a)), int(std::get<bool>(b)));
  case viInt:
    return sign(std::get<qint64>(a), std::get<qint64>(b));
  case viFloat:
    return sign(std::get<double>(a), std::get<double>(b));
  case viBcd:
    return sign(std::get<TBcd>(a).Scaled, std::get<TBcd>(b).Scaled);
  case viDateTime:
    return sign(std::get<TDateTime>(a).Ms(), std::get<TDateTime>(b).Ms());
  case viString: {
    const int c = QStringView(std::get<QString>(a)).compare(std::get<QString>(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  case viBytes: {
    const int c = std::get<QByteArray>(a).compare(std::get<QByteArray>(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  default:
    return 0;
  }
}

std::size_t HashFieldValue(const TFDValue &value, std::size_t seed)
{
  std::size_t h = 0;
  switch (ValueIndex(value.index())) {
  case viNull:
    h = 0x9e3779b9u;
    break;
  case viBool:
    h = std::get<bool>(value) ? 1 : 2;
    break;
  case viInt:
    h = std::hash<qint64>()(std::get<qint64>(value));
    break;
  case viFloat: {
    const double d = std::get<double>(value);
    h = std::hash<double>()(d == 0 ? 0.0 : d);
    break;
  }
  case viBcd:
    h = std::hash<qint64>()(std::get<TBcd>(value).Scaled);
    break;
  case viDateTime:
    h = std::hash<qint64>()(std::get<TDateTime>(value).Ms());
    break;
  case viString:
    h = qHash(std::get<QString>(value));
    break;
  case viBytes:
    h = qHash(std::get<QByteArray>(value));
    break;
  }
  return seed ^ (h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// Doubles outside ±9.2e18 or not finite, unreadable text, NULL, date-times and bytes give 0; BCD
// rounds half to even as in ConvertFieldValue.
qint64 ValueAsLargeInt(const TFDValue &value)
{
  switch (ValueIndex(value.index())) {
  case viBool:
    return std::get<bool>(value) ? 1 : 0;
  case viInt:
    return std::get<qint64>(value);
  case viFloat: {
    const double d = std::get<double>(value);
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? qint64(std::nearbyint(d)) : 0;
  }
  case viBcd:
    return BcdRoundDiv(std::get<TBcd>(value).Scaled);
  case viString:
    return std::get<QString>(value).trimmed().toLongLong();
  default:
    return 0;
  }
}

// Text that does not read as a number gives 0, as does NULL; a date-time gives its day-fraction
// double.
double ValueAsFloat(const TFDValue &value)
{
  switch (ValueIndex(value.index())) {
  case viBool:
    return std::get<bool>(value) ? 1 : 0;
  case viInt:
    return double(std::get<qint64>(value));
  case viFloat:
    return std::get<double>(value);
  case viBcd:
    return BcdToDouble(std::get<TBcd>(value));
  case viDateTime:
    return std::get<TDateTime>(value).ToDouble();
  case viString:
    return std::get<QString>(value).trimmed().toDouble();
  default:
    return 0;
  }
}

// Anything ConvertFieldValue rejects for BCD, such as a Boolean or date-time, or fits to NULL,
// such as blank text, gives zero.
TBcd ValueAsBcd(const TFDValue &value)
{
  try {
    const TFDValue v = ConvertFieldValue(value, ftBCD);
    return std::holds_alternative<TBcd>(v) ? std::get<TBcd>(v) : TBcd{};
  } catch (const EConvertError &) {
    return TBcd{};
  }
}

// Text is true only when it is a prefix of `true`; unreadable text and NULL give false.
bool ValueAsBoolean(const TFDValue &value)
{
  switch (ValueIndex(value.index())) {
  case viBool:
    return std::get<bool>(value);
  case viInt:
    return std::get<qint64>(value) != 0;
  case viFloat:
    return std::get<double>(value) != 0;
  case viBcd:
    return std::get<TBcd>(value).Scaled != 0;
  case viString: {
    bool b = false;
    return ParseBooleanText(std::get<QString>(value), b) && b;
  }
  default:
    return false;
  }
}

// Only date-times, doubles within ±3e6 days and readable text convert; anything else, integers
// included, gives the zero instant TDateTime().
TDateTime ValueAsDateTime(const TFDValue &value)
{
  switch (ValueIndex(value.index())) {
  case viDateTime:
    return std::get<TDateTime>(value);
  case viFloat: {
    const double d = std::get<double>(value);
    return std::isfinite(d) && std::fabs(d) < 3.0e6 ? TDateTime::FromDouble(d) : TDateTime();
  }
  case viString: {
    TDateTime d;
    return TextToDateTime(std::get<QString>(value), d) ? d : TDateTime();
  }
  default:
    return TDateTime();
  }
}

QByteArray ValueAsBytes(const TFDValue &value)
{
  switch (ValueIndex(value.index())) {
  case viBytes:
    return std::get<QByteArray>(value);
  case viNull:
    return QByteArray();
  default:
    return ValueAsString(value).toUtf8();
  }
}

// A date-time at midnight prints as yyyy-MM-dd only, others in full with milliseconds; Booleans
// print as True/False.
QString ValueAsString(const TFDValue &value)
{
  switch (ValueIndex(value.index())) {
  case viNull:
    return QString();
  case viBool:
    return std::get<bool>(value) ? QStringLiteral("True") : QStringLiteral("False");
  case viInt:
    return QString::number(std::get<qint64>(value));
  case viFloat:
    return FloatText(std::get<double>(value));
  case viBcd:
    return BcdToString(std::get<TBcd>(value));
  case viDateTime: {
    const TDateTime d = std::get<TDateTime>(value);
    if (d.TimeOfDayMs() == 0)
      return d.ToQDate().toString(QStringLiteral("yyyy-MM-dd"));
    return d.ToIsoString();
  }
  case viString:
    return std::get<QString>(value);
  case viBytes:
    return QString::fromUtf8(std::get<QByteArray>(value));
  }
  return QString();
}

TBcd BcdFromDouble(double value)
{
  // Through the 15-digit decimal text, so binary noise (0.1 + 0.2) does not move the 4th decimal.
  TBcd b;
  // 0.1 + 0.2 prints as `0.3` at 15 digits and becomes 3000; llround is the fallback when that
  // text does not parse, as for an exponent beyond ±40.
  if (ParseBcd(QString::number(value, 'g', 15), b))
    return b;
  return TBcd{qint64(std::llround(value * double(BcdScale)))};
}

double BcdToDouble(TBcd value)
{
  return double(value.Scaled) / double(BcdScale);
}

QString BcdToString(TBcd value)
{
  const bool neg = value.Scaled < 0;
  // Negating as unsigned keeps the smallest qint64 from overflowing. Examples: 25000 gives `2.5`,
  // 30000 gives `3`, -12345 gives `-1.2345`.
  const quint64 mag = neg ? quint64(0) - quint64(value.Scaled) : quint64(value.Scaled);
  QString s = QString::number(mag / BcdScale);
  const quint64 frac = mag % BcdScale;
  if (frac != 0) {
    QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
    while (f.endsWith(QLatin1Char('0')))
      f.chop(1);
    s += QLatin1Char('.') + f;
  }
  return neg ? QLatin1Char('-') + s : s;
}

QString DateTimeDefaultText(TDateTime value)
{
  const QLocale locale;
  QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
  // A two-digit year in the locale format is widened to four; the time is added only when not
  // midnight, from the long time format with its zone letter `t` removed.
  if (!dateFormat.contains(QLatin1String("yyyy")))
    dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  QString text = locale.toString(value.ToQDate(), dateFormat);
  if (value.TimeOfDayMs() != 0) {
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    text += QLatin1Char(' ') + locale.toString(value.ToQTime(), timeFormat.trimmed());
  }
  return text;
}

QString FormatFloatPattern(const QString &format, double value)
{
  // Only the first `;` section is used. Decimals are the run of `0` or `#` after the point, both
  // counted alike; a `,` before the point turns on grouping; text around the pattern characters is
  // kept as prefix and suffix. Example `$#,##0.00` with 1234.5 gives `$1,234.50` where the locale
  // groups with `,` and uses `.` as point.
  QString f = format.section(QLatin1Char(';'), 0, 0);
  const int point = f.indexOf(QLatin1Char('.'));
  int decimals = 0;
  if (point >= 0)
    for (int i = point + 1; i < f.size() && (f[i] == QLatin1Char('0') || f[i] == QLatin1Char('#')); ++i)
      ++decimals;
  const bool grouping = f.left(point < 0 ? f.size() : point).contains(QLatin1Char(','));
  // leading and trailing literal text around the number pattern
  int start = 0;
  while (start < f.size() && !QStringLiteral("0#,.").contains(f[start]))
    ++start;
  int end = int(f.size());
  while (end > start && !QStringLiteral("0#,.").contains(f[end - 1]))
    --end;
  const QString prefix = f.left(start), suffix = f.mid(end);

  if (!std::isfinite(value))
    return QString::number(value);
  const QString digits = RoundedDecimal(std::fabs(value), decimals);
  // A value that rounds to all zeros loses its minus sign: -0.001 with `0.00` gives `0.00`.
  const bool zero = digits.count(QLatin1Char('0')) + digits.count(QLatin1Char('.')) == digits.size();
  QString intPart = digits.section(QLatin1Char('.'), 0, 0);
  const QString fracPart = digits.section(QLatin1Char('.'), 1, 1);
  const QLocale locale;
  if (grouping) {
    const QString sep = locale.groupSeparator();
    for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
      intPart.insert(i, sep);
  }
  QString text = intPart;
  if (decimals > 0)
    text += locale.decimalPoint() + fracPart;
  if (value < 0 && !zero)
    text.prepend(QLatin1Char('-'));
  return prefix + text + suffix;
}

// Runs of one letter in any case form a token; quoted text is copied without quotes, to the end if
// unclosed; `/` and `:` become the locale separators; other characters are copied. Hours run 1 to
// 12 whenever am/pm or ampm appears anywhere in the format.
QString FormatDateTimePattern(const QString &format, TDateTime value)
{
  const QDate date = value.ToQDate();
  const QTime time = value.ToQTime();
  const bool hasAmPm = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                       format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
  QString out;
  QChar lastToken;
  const int n = int(format.size());
  int i = 0;
  auto run = [&](QChar c) {
    int k = 0;
    while (i + k < n && format[i + k].toUpper() == c)
      ++k;
    return k;
  };
  auto pad = [](int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
  while (i < n) {
    const QChar c = format[i];
    const QChar u = c.toUpper();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const int close = format.indexOf(c, i + 1);
      const int stop = close < 0 ? n : close;
      out += format.mid(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    // `am/pm` takes its case from its first letter; `ampm` below always prints AM or PM.
    if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
      out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
      if (format[i].isUpper())
        out = out.left(out.size() - 2) + (time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
      i += 5;
      continue;
    }
    if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
      out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
      i += 4;
      continue;
    }
    if (u == QLatin1Char('Y')) {
      const int k = run(u);
      // One or two y give a two-digit year, three or more the full year.
      out += k <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
      i += k;
      lastToken = u;
    } else if (u == QLatin1Char('M')) {
      const int k = run(u);
      // M right after an hour token means minutes, so `hh:mm` gives minutes while `dd/mm` gives
      // the month; separators do not reset the last token.
      if (lastToken == QLatin1Char('H'))
        out += k >= 2 ? pad(time.minute(), 2) : QString::number(time.minute());
      else if (k >= 4)
        out += QLocale().monthName(date.month());
      else if (k == 3)
        out += QLocale().monthName(date.month(), QLocale::ShortFormat);
      else
        out += k == 2 ? pad(date.month(), 2) : QString::number(date.month());
      i += k;
      // After minutes the last token is N, so a following M reads as a month again.
      lastToken = lastToken == QLatin1Char('H') ? QChar(QLatin1Char('N')) : u;
    } else if (u == QLatin1Char('D')) {
      const int k = run(u);
      if (k >= 4)
        out += QLocale().dayName(date.dayOfWeek());
      else if (k == 3)
        out += QLocale().dayName(date.dayOfWeek(), QLocale::ShortFormat);
      else
        out += k == 2 ? pad(date.day(), 2) : QString::number(date.day());
      i += k;
      lastToken = u;
    } else if (u == QLatin1Char('H')) {
      const int k = run(u);
      int h = time.hour();
      if (hasAmPm) {
        h %= 12;
        if (h == 0)
          h = 12;
      }
      out += k >= 2 ? pad(h, 2) : QString::number(h);
      i += k;
      lastToken = u;
    } else if (u == QLatin1Char('N')) {
      const int k = run(u);
      out += k >= 2 ? pad(time.minute(), 2) : QString::number(time.minute());
      i += k;
      lastToken = u;
    } else if (u == QLatin1Char('S')) {
      const int k = run(u);
      out += k >= 2 ? pad(time.second(), 2) : QString::number(time.second());
      i += k;
      lastToken = u;
    } else if (u == QLatin1Char('Z')) {
      const int k = run(u);
      // Three or more z give zero-padded milliseconds.
      out += k >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
      i += k;
      lastToken = u;
    } else if (c == QLatin1Char('/')) {
      out += LocaleDateSeparator();
      ++i;
    } else if (c == QLatin1Char(':')) {
      out += LocaleTimeSeparator();
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}
