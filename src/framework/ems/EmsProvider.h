#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include "HttpTransport.h"

class TBackendAuth;

struct TEmsParam {
  QString Name;
  QString Value;
};
using TEmsParams = QList<TEmsParam>;

// The application server refused a request (status 300 or more). Carries the status, the
// server's `error` and `description`, and how many seconds it asked the client to wait before
// trying again (its Retry-After; -1 when it named none).
class EEmsHttpError : public Exception {
public:
  EEmsHttpError(int code, QString error, QString description, int retryAfter = -1);
  int Code() const { return FCode; }
  const QString &Error() const { return FError; }
  const QString &Description() const { return FDescription; }
  int RetryAfter() const { return FRetryAfter; }

private:
  int FCode;
  QString FError;
  QString FDescription;
  int FRetryAfter;
};

// The seconds a Retry-After header asks for (a number of seconds or an HTTP date, from now); -1 for
// an empty or unreadable header.
int RetryAfterSeconds(const QByteArray &header, const QDateTime &now);

// Throws EEmsHttpError for a status of 300 or more (and for a 1xx, which no request expects).
void CheckEmsResponse(const THttpResponse &response);

// The media type of a Content-Type header, lower case, without parameters.
QByteArray MediaType(const QByteArray &contentType);

// Where the application server is and how to talk to it. Host and port are set before every
// login; the timeout applies to each request made through this provider.
class TEmsProvider {
public:
  static constexpr int DefaultTimeoutMs = 15000;

  explicit TEmsProvider(THttpTransport *transport = nullptr); // nullptr: the program's transport

  const QString &URLHost() const { return FURLHost; }
  void SetURLHost(const QString &host) { FURLHost = host; }
  int URLPort() const { return FURLPort; }
  void SetURLPort(int port) { FURLPort = port; }
  const QString &URLBasePath() const { return FURLBasePath; }
  void SetURLBasePath(const QString &path) { FURLBasePath = path; }
  const QString &ApiVersion() const { return FApiVersion; }
  void SetApiVersion(const QString &version) { FApiVersion = version; }
  int Timeout() const { return FTimeoutMs; }
  void SetTimeout(int ms) { FTimeoutMs = ms; }

  // base/resource?query. Every path segment and every query name and value is percent-encoded.
  // A resource may carry one query item of its own ("TimeClock/PostTimeClock?Database=Corveth
  // Live"): everything after its first '=' is the value, as typed; `params` follow it.
  QUrl ResourceUrl(const QString &resource, const TEmsParams &params = {}) const;

  // Sends one request to a resource with the API version header and, when `auth` holds a
  // session, its token. Throws ENetworkError when no answer arrives; statuses are left to the caller.
  THttpResponse Execute(const QByteArray &method, const QString &resource, const TEmsParams &params,
                        const TBackendAuth *auth, QList<QPair<QByteArray, QByteArray>> headers = {},
                        const QByteArray &body = {}) const;

private:
  THttpTransport *FTransport;
  QString FURLHost;
  int FURLPort = 8080;
  QString FURLBasePath = QStringLiteral("RADServer11/EMSServer.dll");
  QString FApiVersion = QStringLiteral("1");
  int FTimeoutMs = DefaultTimeoutMs;
};
