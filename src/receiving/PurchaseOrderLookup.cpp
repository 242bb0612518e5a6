/*
 * Asks the company web service for the identifier of a typed purchase-order number. IsPONumber
 * screens the typed text. LookupPOID builds the address from the base, the encoded number and the
 * company, sends one blocking GET through the shared transport, and maps the status and JSON body
 * onto a TPOLookup. IdText normalises PO_ID, which may arrive as text or as a JSON number.
 */
#include "PurchaseOrderLookup.h"

#include "framework/ems/HttpTransport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

bool IsPONumber(const QString &typed)
{
  // Blanks around the number are ignored, so " 123 " passes; an all-blank text trims to empty and
  // is refused.
  const QString number = typed.trimmed();
  if (number.isEmpty())
    return false;
  // Only ASCII digits count: signs, a decimal point and non-ASCII digits all fail.
  for (const QChar c : number)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

namespace {

// The identifier as text: a number in its decimal form, a text as it stands; empty when there is none.
QString IdText(const QJsonValue &value)
{
  if (value.isString())
    return value.toString().trimmed();
  if (value.isDouble()) {
    const double d = value.toDouble();
    const qint64 whole = qint64(d);
    // A whole value such as 1234567 is written "1234567" instead of the exponent form that 'g'
    // could give; a fraction keeps 17 significant digits.
    return double(whole) == d ? QString::number(whole) : QString::number(d, 'g', 17);
  }
  // Arrays, objects, booleans, null and a missing key all give empty, which the caller counts as
  // Invalid.
  return QString();
}

} // namespace

TPOLookup LookupPOID(const QString &companyBaseUrl, const QString &number, const QString &companyId,
                     int timeoutMs)
{
  TPOLookup lookup;
  QString base = companyBaseUrl.trimmed();
  while (base.endsWith(u'/'))
    base.chop(1);
  QUrl url(base + QStringLiteral("/AP/GetPOID/") + QString::fromLatin1(QUrl::toPercentEncoding(number)),
           QUrl::StrictMode);
  if (base.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty()) {
    lookup.Error = base.isEmpty()
                       ? QStringLiteral("The company web service has no address.")
                       : QStringLiteral("The company web service's address is not valid: %1").arg(base);
    return lookup;
  }
  url.setQuery(QStringLiteral("ID=") + QString::fromLatin1(QUrl::toPercentEncoding(companyId)));

  THttpRequest request;
  request.Url = url;
  request.Headers = {{"Accept", "application/json"}};
  request.TimeoutMs = timeoutMs;
  THttpResponse response;
  try {
    response = THttpTransport::Instance().Execute(request);
  } catch (const ENetworkError &e) {
    lookup.Error = e.Message();
    return lookup;
  }
  lookup.Status = response.StatusCode;
  if (response.StatusCode == 404) {
    lookup.Result = TPOLookup::TResult::Invalid;
    return lookup;
  }
  if (response.StatusCode != 200) {
    lookup.Result = TPOLookup::TResult::Refused;
    return lookup;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(response.Body, &error);
  if (!doc.isObject()) {
    lookup.Error =
        error.error != QJsonParseError::NoError
            ? QStringLiteral("The company web service's answer is not JSON: %1").arg(error.errorString())
            : QStringLiteral("The company web service's answer is not a JSON object.");
    return lookup;
  }
  lookup.POID = IdText(doc.object().value(QStringLiteral("PO_ID")));
  // A 200 whose PO_ID is missing or empty is treated like a 404.
  lookup.Result = lookup.POID.isEmpty() ? TPOLookup::TResult::Invalid : TPOLookup::TResult::Found;
  return lookup;
}
