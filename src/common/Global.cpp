/*
 * Defines the process-wide settings and stateless helpers for addresses, padding, rounding and
 * QVariant conversion. Each helper works on its arguments alone, and the two converters throw
 * EConvertError rather than return a guess.
 */
#include "Global.h"

#include "codec/SysUtils.h"

#include <QtConcurrent>

#include <cmath>
#include <limits>

namespace Global {

QString Database;
QString IPAddress;
qint32 PortNumber = 0;
bool Testing = false;
QString CorvethDB;
QString DunmereDB;
QString CorvethTestDB;
QString DunmereTestDB;
QString BaseURL;
qint32 ResourceID = 0;
QString CompanyEMSID;
QString CompanyBaseURL;
QFuture<bool> HostFuture = QtFuture::makeReadyFuture(false);

QString JoinAddress(const QString &street, const QString &city, const QString &region)
{
  // The region follows with a space, not a comma: ("1 Main St", "Town", "NY") gives "1 Main St,
  // Town NY".
  QString result = street + QStringLiteral(", ") + city;
  if (!region.isEmpty())
    result += QLatin1Char(' ') + region;
  return result;
}

QString PadString(const QString &text, const QString &side, const QString &pad, qint32 width)
{
  // Counted in 64 bits so a negative width cannot overflow; a width at or below the text's length
  // returns the text unchanged.
  const qint64 count = qint64(width) - text.size();
  if (count < 1)
    return text;
  QString result;
  result.reserve(text.size() + count * pad.size());
  // Only "L" pads on the left; any other side pads on the right. ("7", "L", "0", 3) gives "007".
  // Each step appends the whole pad, so a two-character pad adds twice the length.
  if (side == QLatin1String("L")) {
    for (qint64 i = 0; i < count; ++i)
      result += pad;
    result += text;
  } else {
    result = text;
    for (qint64 i = 0; i < count; ++i)
      result += pad;
  }
  return result;
}

double RoundValue(qint32 decimals, const QString &mode, double value)
{
  // Negative decimals leave the value as it is.
  if (decimals < 0)
    return value;
  double scale = 1.0;
  for (qint32 i = 0; i < decimals; ++i)
    scale *= 10.0;
  // Rounding runs on the magnitude and the sign is restored at the end, so negatives round away
  // from zero like positives.
  double x = std::fabs(value);
  if (decimals >= 1)
    x *= scale;
  // "D" truncates, "U" raises any fraction, any other mode rounds half up.
  const bool down = mode == QLatin1String("D");
  const bool up = mode == QLatin1String("U");
  double whole = std::trunc(x);
  double fraction = x - whole;
  if (down || up) {
    // 0.29 * 100 is 28.999999999999996: a decimal input on a step must stay where it is.
    const double nearest = std::round(x);
    // The snap applies to "D" and "U" only; the default mode's threshold already absorbs such
    // noise.
    if (std::fabs(x - nearest) < 1e-9) {
      whole = nearest;
      fraction = 0.0;
    }
  }
  if (up) {
    if (fraction > 0.0)
      whole += 1.0;
  } else if (!down) {
    // The threshold sits slightly below a half: at 2 decimals 1.234951 becomes 123.4951, whose
    // fraction 0.4951 rounds up to 1.24.
    if (fraction >= 0.495)
      whole += 1.0;
  }
  x = whole;
  if (decimals >= 1)
    x /= scale;
  return value < 0 ? -x : x;
}

double RoundDownToMultiple(double value, double step)
{
  // A zero step would divide by zero, so the value is returned unchanged.
  if (step == 0.0)
    return value;
  const double quotient = value / step;
  // A value already on a multiple stays there, whatever the division's last bit says.
  const double nearest = std::round(quotient);
  // The tolerance grows with the quotient's size. 0.3 / 0.1 is 2.9999999999999996, which snaps to
  // 3 steps instead of flooring to 2.
  const double ulps = 8 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(quotient));
  double floored = std::fabs(quotient - nearest) <= ulps ? nearest : std::floor(quotient);
  // Clamped to the qint32 range because converting an out-of-range double to qint32 is undefined;
  // huge quotients saturate.
  floored = std::clamp(floored, double(std::numeric_limits<qint32>::min()),
                       double(std::numeric_limits<qint32>::max()));
  return double(qint32(floored)) * step;
}

TDateTime RoundDownToMultiple(TDateTime value, qint64 stepMs)
{
  return value.TruncTo(stepMs);
}

namespace {
bool IsNullVariant(const QVariant &value)
{
  // An invalid QVariant and a null one both count as null and give zero.
  return !value.isValid() || value.isNull();
}

[[noreturn]] void ConversionFailed(const QVariant &value, const char *target)
{
  throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                          .arg(QString::fromLatin1(value.typeName()), QString::fromLatin1(target)));
}
} // namespace

qint32 NullToZeroInt(const QVariant &value)
{
  if (IsNullVariant(value))
    return 0;
  bool ok = false;
  qint32 result = 0;
  if (value.typeId() == QMetaType::QString) {
    // Blanks are trimmed, but the text must be a whole integer: "1.5" fails and throws.
    result = value.toString().trimmed().toInt(&ok);
  } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
    const double d = value.toDouble();
    // The range is checked before the cast, which would be undefined outside it; NaN and
    // infinities fail.
    ok = std::isfinite(d) && d >= std::numeric_limits<qint32>::min() &&
         d <= std::numeric_limits<qint32>::max();
    if (ok)
      result = qint32(std::nearbyint(d)); // banker's rounding, as the platform converts
  } else {
    // Every other type goes through toLongLong and must fit 32 bits; a type with no integer
    // conversion throws.
    const qlonglong wide = value.toLongLong(&ok);
    ok = ok && wide >= std::numeric_limits<qint32>::min() && wide <= std::numeric_limits<qint32>::max();
    result = qint32(wide);
  }
  if (!ok)
    ConversionFailed(value, "Integer");
  return result;
}

double NullToZeroFloat(const QVariant &value)
{
  if (IsNullVariant(value))
    return 0.0;
  bool ok = false;
  const double result =
      value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
  if (!ok)
    ConversionFailed(value, "Double");
  return result;
}

QString StripChar(const QString &text, const QString &ch)
{
  // Only a one-character ch is stripped, every occurrence of it; any other length returns the text
  // unchanged.
  if (ch.size() != 1)
    return text;
  QString result;
  result.reserve(text.size());
  for (const QChar c : text)
    if (c != ch.at(0))
      result += c;
  return result;
}

} // namespace Global
