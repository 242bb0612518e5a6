/*
 * Builds the address of a resource on the application server, sends one request through a
 * transport and turns a refusing answer into an exception. Execute builds the URL with
 * ResourceUrl, adds the API version and session headers, and hands the request to the transport.
 * Callers then pass the response to CheckEmsResponse, which builds an EEmsHttpError from the
 * server's JSON `error` and `description` and its Retry-After header. MediaType lets callers
 * compare content types without their parameters.
 */
#include "EmsProvider.h"

#include "BackendAuth.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// For example, code 400, error "Bad" and description "No DB" give "Bad. No DB (HTTP 400)"; with
// both empty, 503 gives the gateway text and 404 the refusal text.
QString HttpErrorText(int code, const QString &error, const QString &description)
{
  QString text = error;
  if (!description.isEmpty())
    text = text.isEmpty() ? description : text + QStringLiteral(". ") + description;
  // 502, 503 and 504 without the server's own words come from a gateway in front of it: no refusal.
  if (text.isEmpty() && (code == 502 || code == 503 || code == 504))
    return QStringLiteral("A gateway answered HTTP %1 in place of the server").arg(code);
  if (text.isEmpty())
    return QStringLiteral("The server refused the request (HTTP %1)").arg(code);
  return QStringLiteral("%1 (HTTP %2)").arg(text).arg(code);
}

// Empty segments are dropped and each one is encoded on its own, so "/a//b c/" becomes "a/b%20c".
QByteArray EncodePath(const QString &path)
{
  QByteArrayList segments;
  for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    segments << QUrl::toPercentEncoding(segment);
  return segments.join('/');
}

QByteArray QueryItem(const QString &name, const QString &value)
{
  // '=' and '&' inside a name or value are encoded, so they cannot split the item.
  return QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
}

} // namespace

EEmsHttpError::EEmsHttpError(int code, QString error, QString description, int retryAfter)
    : Exception(HttpErrorText(code, error, description)), FCode(code), FError(std::move(error)),
      FDescription(std::move(description)), FRetryAfter(retryAfter)
{
}

// "120" gives 120, "-5" gives -1, and a date already past gives 0.
int RetryAfterSeconds(const QByteArray &header, const QDateTime &now)
{
  const QByteArray value = header.trimmed();
  if (value.isEmpty())
    return -1;
  bool ok = false;
  const int seconds = value.toInt(&ok);
  if (ok)
    return seconds >= 0 ? seconds : -1;
  // An HTTP date ends in "GMT", which Qt's RFC 2822 reader does not take as a zone.
  QString date = QString::fromLatin1(value);
  if (date.endsWith(QLatin1String(" GMT")))
    date = date.chopped(4) + QStringLiteral(" +0000");
  const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
  if (!at.isValid())
    return -1;
  // A date in the past gives 0, never a negative wait.
  return int(std::max<qint64>(0, now.secsTo(at)));
}

QByteArray MediaType(const QByteArray &contentType)
{
  const qsizetype end = contentType.indexOf(';');
  // "text/html; charset=UTF-8" gives "text/html".
  return (end < 0 ? contentType : contentType.left(end)).trimmed().toLower();
}

void CheckEmsResponse(const THttpResponse &response)
{
  if (response.StatusCode >= 200 && response.StatusCode < 300)
    return;
  QString error;
  QString description;
  // A body that is not a JSON object gives an empty object, so both texts stay empty and
  // HttpErrorText falls back to its own wording.
  const QJsonObject body = QJsonDocument::fromJson(response.Body).object();
  error = body.value(QLatin1String("error")).toString();
  description = body.value(QLatin1String("description")).toString();
  throw EEmsHttpError(response.StatusCode, error, description,
                      RetryAfterSeconds(response.RetryAfter, QDateTime::currentDateTimeUtc()));
}

TEmsProvider::TEmsProvider(THttpTransport *transport)
    : FTransport(transport ? transport : &THttpTransport::Instance())
{
}

QUrl TEmsProvider::ResourceUrl(const QString &resource, const TEmsParams &params) const
{
  // Only the first '?' splits; the rest is one item cut at its first '=', so "R?a=1&b=2" sends
  // name "a" with value "1%262", followed by `params`.
  const qsizetype queryStart = resource.indexOf(QLatin1Char('?'));
  const QString path = queryStart < 0 ? resource : resource.left(queryStart);
  QByteArrayList query;
  if (queryStart >= 0) {
    const QString item = resource.mid(queryStart + 1);
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    query << (equals < 0 ? QUrl::toPercentEncoding(item)
                         : QueryItem(item.left(equals), item.mid(equals + 1)));
  }
  for (const TEmsParam &param : params)
    query << QueryItem(param.Name, param.Value);

  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(FURLHost, QUrl::StrictMode);
  url.setPort(FURLPort);
  // Base "RADServer11/EMSServer.dll" and resource "TimeClock" give
  // "/RADServer11/EMSServer.dll/TimeClock".
  url.setPath(QString::fromLatin1('/' + EncodePath(FURLBasePath) + '/' + EncodePath(path)), QUrl::StrictMode);
  if (!query.isEmpty())
    url.setQuery(QString::fromLatin1(query.join('&')), QUrl::StrictMode);
  // The false flag marks the request as never sent; a port outside 1..65535 is refused here,
  // before the transport.
  if (!url.isValid() || url.host().isEmpty() || FURLPort <= 0 || FURLPort > 65535)
    throw ENetworkError(QStringLiteral("Invalid server address: %1:%2").arg(FURLHost).arg(FURLPort), false);
  return url;
}

THttpResponse TEmsProvider::Execute(const QByteArray &method, const QString &resource,
                                    const TEmsParams &params, const TBackendAuth *auth,
                                    QList<QPair<QByteArray, QByteArray>> headers,
                                    const QByteArray &body) const
{
  THttpRequest request;
  request.Method = method;
  request.Url = ResourceUrl(resource, params);
  request.Headers = std::move(headers);
  // Appended after the caller's headers, so every request carries the version.
  request.Headers.append({"X-Embarcadero-Api-Version", FApiVersion.toUtf8()});
  if (auth) {
    const QString token = auth->RequestSessionToken();
    // With no session, no token header is sent at all.
    if (!token.isEmpty())
      request.Headers.append({"X-Embarcadero-Session-Token", token.toUtf8()});
  }
  request.Body = body;
  // The transport may lengthen this limit for a large body or shorten it to the current action's
  // deadline.
  request.TimeoutMs = FTimeoutMs;
  return FTransport->Execute(request);
}
