/*
 * Sends form-encoded POST requests to a messaging REST API and reads each answer as JSON.
 * TTwilioClient builds the address from domain, service domain, version, prefix and resource,
 * replacing {sid} with the account SID; TMyClient takes the resource as the full address.
 * Credentials go out only when the transport reports a challenge over HTTPS, or plain HTTP to a
 * loopback host, whose authority matches the service domain. SendSMS combines these for one
 * message.
 */
#include "TwilioClient.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

bool IsLoopbackHost(const QString &host)
{
  // "localhost" matches in any case; any other name counts only when it parses as a loopback IP
  // address.
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// Host and port as a URL names them, the scheme's own port left out.
QString AuthorityOf(const QUrl &url)
{
  const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
  const int port = url.port(defaultPort);
  QString host = url.host(QUrl::FullyEncoded).toLower();
  if (host.contains(QLatin1Char(':')))
    host = QLatin1Char('[') + host + QLatin1Char(']');
  return port == defaultPort ? host : host + QLatin1Char(':') + QString::number(port);
}

// The body as JSON of any kind (object, array, text, number, true, false, null); nothing when it is
// not valid JSON. QJsonDocument reads only objects and arrays, so the body is read as a one-item array.
std::optional<QJsonValue> ParseJson(const QByteArray &body)
{
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
  // Requiring one item rejects an empty body, which becomes "[]", and a body such as "1,2", which
  // becomes two items.
  if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
    return std::nullopt;
  return document.array().first();
}

} // namespace

TTwilioClient::TTwilioClient(const QString &UserName, const QString &Password, const QString &AccountSid)
    : FUserName(UserName), FPassword(Password), FAccountSid(AccountSid.isEmpty() ? UserName : AccountSid),
      FHttpClient(std::make_unique<THttpTransport>())
{
}

TTwilioClient::~TTwilioClient()
{
  // Pending requests end before the credentials they may still ask for go.
  FHttpClient.reset();
}

QString TTwilioClient::ServiceURL(const QString &authority)
{
  const QUrl probe(QStringLiteral("http://") + authority);
  const bool loopback = probe.isValid() && IsLoopbackHost(probe.host());
  return (loopback ? QStringLiteral("http://") : QStringLiteral("https://")) + authority;
}

QString TTwilioClient::Address(const QString &resource, const QString &domain, const QString &version,
                               const QString &prefix) const
{
  QString address = ServiceURL(domain + FServiceDomain) + QLatin1Char('/') + version + prefix +
                    QLatin1Char('/') + resource + QStringLiteral(".json");
  // Compiled once; every {sid}, in any case, is replaced.
  static const QRegularExpression sid(QStringLiteral("\\{sid\\}"), QRegularExpression::CaseInsensitiveOption);
  return address.replace(sid, FAccountSid);
}

QString TMyClient::Address(const QString &resource, const QString &, const QString &, const QString &) const
{
  return resource;
}

std::optional<THttpCredential> TTwilioClient::AuthEvent(const QUrl &challenged) const
{
  const QString scheme = challenged.scheme().toLower();
  const bool secure = scheme == QLatin1String("https") ||
                      (scheme == QLatin1String("http") && IsLoopbackHost(challenged.host()));
  if (!secure || FServiceDomain.isEmpty())
    return std::nullopt;
  const QString authority = AuthorityOf(challenged);
  const QString service = FServiceDomain.toLower();
  // A service domain starting with '.' admits any authority ending with it (".svc.test" admits
  // "a.svc.test"); otherwise the match must be exact.
  const bool ours = service.startsWith(QLatin1Char('.')) ? authority.endsWith(service) : authority == service;
  if (!ours)
    return std::nullopt;
  return THttpCredential{FUserName, FPassword};
}

QByteArray TTwilioClient::EncodeForm(const QStringList &params)
{
  QByteArray form;
  for (const QString &line : params) {
    // Split at the first '=' only: "a=b=c" sends name "a" with value "b=c"; a line without '='
    // sends an empty value.
    const qsizetype mark = line.indexOf(QLatin1Char('='));
    const QString name = mark < 0 ? line : line.left(mark);
    const QString value = mark < 0 ? QString() : line.mid(mark + 1);
    if (!form.isEmpty())
      form += '&';
    form += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return form;
}

TTwilioClientResponse TTwilioClient::Post(const QString &resource, const QStringList &params,
                                          const QString &domain, const QString &version,
                                          const QString &prefix)
{
  THttpRequest request;
  request.Method = "POST";
  request.Url = QUrl(Address(resource, domain, version, prefix));
  request.Headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  request.Body = EncodeForm(params);
  request.TimeoutMs = FTimeoutMs;
  // The callback captures this, which is why the destructor releases the transport before the
  // credentials.
  request.Challenge = [this](const QUrl &challenged) { return AuthEvent(challenged); };

  TTwilioClientResponse response;
  response.HTTPResponse = FHttpClient->Execute(request);
  response.ResponseData = ParseJson(response.HTTPResponse.Body);
  const int status = response.HTTPResponse.StatusCode;
  // A 2xx status alone is not success: the body must also be valid JSON, so a 204 with an empty
  // body fails.
  response.Success = status >= 200 && status <= 299 && response.ResponseData.has_value();
  return response;
}

namespace Global {

TMyClientResponse SendSMS(const QString &baseURL, const QString &accountSid, const QString &authToken,
                          const QString &from, const QString &to, const QString &body)
{
  // The account SID serves as both user name and account, and the auth token as the password.
  TMyClient client(accountSid, authToken, accountSid);
  // The credentials answer the host of the configured address only.
  client.SetServiceDomain(AuthorityOf(QUrl(baseURL)));
  // The SID is percent-encoded as one path segment; TMyClient uses this address as is, so domain,
  // version and prefix are left empty.
  const QString address = baseURL + QLatin1Char('/') +
                          QString::fromLatin1(QUrl::toPercentEncoding(accountSid)) +
                          QStringLiteral("/Messages.json");
  return client.Post(
      address, {QStringLiteral("From=") + from, QStringLiteral("To=") + to, QStringLiteral("Body=") + body},
      QString(), QString(), QString());
}

} // namespace Global
