#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "codec/SysUtils.h"

class QAuthenticator;
class QNetworkAccessManager;
class TDirectHttp;

struct THttpCredential {
  QString User;
  QString Password;
};

struct THttpRequest {
  QByteArray Method = "GET";
  QUrl Url;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  int TimeoutMs = 15000;
  // Answers the server's authentication challenge for `challenged` (the requested address), or
  // declines with nothing. Runs on the network thread while the caller waits; asked at most once a
  // request, so credentials the server refused are not sent again. Empty: no challenge is answered.
  // Proxy challenges are never answered.
  std::function<std::optional<THttpCredential>(const QUrl &challenged)> Challenge;
};

struct THttpResponse {
  int StatusCode = 0;
  QByteArray ContentType; // the header as sent, empty when absent
  QByteArray Body;
  QByteArray RetryAfter; // the header as sent (seconds or an HTTP date), empty when absent
};

// A request that ended without an HTTP answer (refused, host unknown, timed out, TLS...).
class ENetworkError : public Exception {
public:
  explicit ENetworkError(const QString &text, bool mayHaveArrived = true)
      : Exception(text), FMayHaveArrived(mayHaveArrived)
  {
  }
  // False only when nothing of the request can have reached the server: the connection was refused, the
  // host is unknown, or nothing of the request was written.
  bool MayHaveArrived() const { return FMayHaveArrived; }

private:
  bool FMayHaveArrived;
};

// One time limit for a whole action (a scan, a save, a send): while one lives on the calling thread, each
// request's limit is at most what is left of it, and a request is not sent once nothing is left. One made
// inside another never extends it. Thread-local; made and ended on the same thread.
class TActionDeadline {
public:
  explicit TActionDeadline(int ms = 15000);
  ~TActionDeadline();
  TActionDeadline(const TActionDeadline &) = delete;
  TActionDeadline &operator=(const TActionDeadline &) = delete;

  // What is left of the innermost one on this thread, 0 when it has run out; none when none lives.
  static std::optional<qint64> RemainingMs();

private:
  TActionDeadline *FOuter;
  std::chrono::steady_clock::time_point FEnd;
};

// All HTTP of the program goes through one of these. Plain http to a numeric address is spoken by the
// calling thread itself (TDirectHttp); everything else goes through one QNetworkAccessManager on its own
// thread, both started by the first request that needs them.
// Execute may be called from any other thread and waits there until the answer or the timeout; on
// the main thread the window keeps painting meanwhile and nothing else runs (MainThreadWait), so
// timers, scans and dialog answers cannot run in the middle of a load or a post. Every request ends in
// exactly one result: a response or an ENetworkError with a text for the user. A request's time limit is
// fixed when it starts: its TimeoutMs plus the time its body takes at 16 KB a second (whole seconds), so
// an upload that moves arrives and one that trickles ends, cut to what is left of the action's deadline
// (TActionDeadline). A request that may have reached the server is never sent again. HTTP error statuses are
// responses, not errors, and redirects are not followed (the caller sees the 3xx). Only a request's own
// Challenge answers a server's challenge; Qt may send the credentials it gave again on later requests of the
// same transport to the same host, so a client with credentials of its own owns its transport.
class THttpTransport {
public:
  THttpTransport();
  ~THttpTransport();
  THttpTransport(const THttpTransport &) = delete;
  THttpTransport &operator=(const THttpTransport &) = delete;

  // The program's transport, created on first use and shut down with the application object.
  static THttpTransport &Instance();

  THttpResponse Execute(const THttpRequest &request);

private:
  struct TOperation;
  void StartThread();
  QNetworkAccessManager &Manager(); // network thread only
  void Start(const std::shared_ptr<TOperation> &operation);
  static void AnswerChallenge(TOperation &operation, const QUrl &challenged, QAuthenticator *authenticator);

  std::unique_ptr<TDirectHttp> FDirect;
  std::once_flag FStarted;
  QThread FThread;
  QObject *FContext = nullptr;                               // lives on FThread; parent of the manager
  QNetworkAccessManager *FManager = nullptr;                 // network thread only, made at its first request
  QHash<QObject *, std::shared_ptr<TOperation>> FChallenged; // network thread only: replies with a Challenge
};

// The error texts of both of the transport's roads.
namespace HttpTransportText {
QString Host(const QUrl &url);                // "host:port", as every error text names the server
QString Timeout(const THttpRequest &request); // no answer within the request's time limit
QString Refused(const QUrl &url);             // nothing listens at the port
QString ClosedWithoutAnswer(const QUrl &url); // the connection ended before a whole answer came
QString NotHttp(const QUrl &url);             // what came back is not an HTTP answer
} // namespace HttpTransportText
