#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

#include "framework/ems/HttpTransport.h"

// Clients of the SMS service's REST interface. Nothing in the program sends a message yet; the shell
// may call them. Posts block the calling thread without an event loop, like every request of the
// program; a connection that fails raises ENetworkError, every HTTP answer comes back as a response.

struct TTwilioClientResponse {
  bool Success = false;                   // status 200..299 with a JSON body
  std::optional<QJsonValue> ResponseData; // the body as JSON; nothing when it is not JSON
  THttpResponse HTTPResponse;
};

class TTwilioClient {
public:
  // The service's own domain, after the sub-domain a post names ("api" + ".twilio.com").
  static inline const QString DefaultServiceDomain = QStringLiteral(".twilio.com");

  // An empty AccountSid takes the user name (the service's account identifier is its user name).
  TTwilioClient(const QString &UserName, const QString &Password, const QString &AccountSid);
  virtual ~TTwilioClient();
  TTwilioClient(const TTwilioClient &) = delete;
  TTwilioClient &operator=(const TTwilioClient &) = delete;

  // Posts the name=value lines of `params` as a form to
  // "https://" + domain + ServiceDomain + "/" + version + prefix + "/" + resource + ".json", every
  // "{sid}" (any case) replaced by the account identifier. A loopback host is spoken to over http.
  TTwilioClientResponse Post(const QString &resource, const QStringList &params, const QString &domain,
                             const QString &version, const QString &prefix);

  // Where the credentials may go: a host whose name and port end with this text (it begins with a
  // dot), or are exactly this text.
  QString ServiceDomain() const { return FServiceDomain; }
  void SetServiceDomain(const QString &serviceDomain) { FServiceDomain = serviceDomain; }
  int TimeoutMs() const { return FTimeoutMs; }
  void SetTimeoutMs(int timeoutMs) { FTimeoutMs = timeoutMs; }

  // The answer to a server's challenge for `challenged`: the user name and password, but only for the
  // service's host over https (or over http to a loopback host, the stand-in of the tests).
  virtual std::optional<THttpCredential> AuthEvent(const QUrl &challenged) const;

  // The address a post goes to.
  virtual QString Address(const QString &resource, const QString &domain, const QString &version,
                          const QString &prefix) const;

  // Every name and value percent-encoded, so a value holding "&", "=" or "+" stays one value.
  static QByteArray EncodeForm(const QStringList &params);
  // "https://" + authority, or "http://" when the authority's host is a loopback address.
  static QString ServiceURL(const QString &authority);

protected:
  QString FUserName;
  QString FPassword;
  QString FAccountSid;
  QString FServiceDomain = DefaultServiceDomain;
  int FTimeoutMs = 30000;
  std::unique_ptr<THttpTransport> FHttpClient; // own connections, so no other client meets these credentials
};

// The same client, given the whole address of the resource: domain, version and prefix are not used
// and nothing is replaced in it.
class TMyClient : public TTwilioClient {
public:
  using TTwilioClient::TTwilioClient;
  QString Address(const QString &resource, const QString &domain, const QString &version,
                  const QString &prefix) const override;
};
using TMyClientResponse = TTwilioClientResponse;

namespace Global {

// Posts one text message to baseURL + "/" + accountSid + "/Messages.json" with exactly the fields
// From, To and Body, answering the service's challenge with the account identifier and the token.
// Returns the service's answer, so a refused message is told from a sent one; a failed connection
// raises ENetworkError.
TMyClientResponse SendSMS(const QString &baseURL, const QString &accountSid, const QString &authToken,
                          const QString &from, const QString &to, const QString &body);

} // namespace Global
