#include "HttpTransport.h"

#include "DirectHttp.h"
#include "codec/SysUtils.h"
#include "framework/Logging.h"
#include "framework/MainThreadWait.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

struct THttpTransport::TOperation {
  THttpRequest Request;
  std::promise<THttpResponse> Promise;
  std::atomic<bool> Settled{false};
  std::chrono::steady_clock::time_point Deadline; // the request's limit, from when the caller made it
  bool TimedOut = false;                          // network thread only
  QIODevice *Body = nullptr;                      // network thread only: the reply's, while it lives
  bool ChallengeAnswered = false;                 // network thread only

  void Resolve(THttpResponse response)
  {
    if (!Settled.exchange(true))
      Promise.set_value(std::move(response));
  }
  void Fail(const QString &text, bool mayHaveArrived = true)
  {
    if (!Settled.exchange(true))
      Promise.set_exception(std::make_exception_ptr(ENetworkError(text, mayHaveArrived)));
  }
};

namespace HttpTransportText {

QString Host(const QUrl &url)
{
  return QStringLiteral("%1:%2").arg(url.host()).arg(url.port(80));
}

QString Timeout(const THttpRequest &request)
{
  return QStringLiteral("No answer from the server at %1 within %2 seconds")
      .arg(Host(request.Url), QString::number(request.TimeoutMs / 1000.0));
}

QString Refused(const QUrl &url)
{
  return QStringLiteral("Connection refused by the server at %1").arg(Host(url));
}

QString ClosedWithoutAnswer(const QUrl &url)
{
  return QStringLiteral("The server at %1 closed the connection without answering").arg(Host(url));
}

QString NotHttp(const QUrl &url)
{
  return QStringLiteral("The server at %1 did not answer in HTTP").arg(Host(url));
}

} // namespace HttpTransportText

namespace {

using TClockPoint = std::chrono::steady_clock::time_point;

TClockPoint SteadyNow()
{
  return std::chrono::steady_clock::now();
}

using namespace HttpTransportText;

// Qt's HTTP client leaves Nagle's algorithm on and writes a request body in pieces of 16 KB, so the
// last piece of a larger body (a delta of the time table is about 18 KB) waits for the server's
// delayed acknowledgement: 40 ms on Linux, up to 200 ms on a Windows server, on every such post.
// Qt has no option for the sockets of its HTTP client, so once the server has answered, Nagle is
// turned off on this process's connections to its port (by address too, when the host is one).
void NoDelayOnConnectionsTo(const QUrl &url)
{
#ifdef Q_OS_LINUX
  const quint16 port = quint16(url.port(80));
  const QHostAddress host(url.host());
  DIR *fds = opendir("/proc/self/fd");
  if (!fds)
    return;
  while (const dirent *entry = readdir(fds)) {
    bool ok = false;
    const int fd = QByteArray(entry->d_name).toInt(&ok);
    if (!ok)
      continue;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
      continue; // not a connected socket
    QHostAddress address;
    quint16 peerPort = 0;
    if (peer.ss_family == AF_INET) {
      const auto *in = reinterpret_cast<const sockaddr_in *>(&peer);
      address.setAddress(ntohl(in->sin_addr.s_addr));
      peerPort = ntohs(in->sin_port);
    } else if (peer.ss_family == AF_INET6) {
      const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&peer);
      address.setAddress(in6->sin6_addr.s6_addr);
      peerPort = ntohs(in6->sin6_port);
    } else {
      continue;
    }
    int type = 0;
    socklen_t typeLength = sizeof type;
    if (peerPort != port || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 ||
        type != SOCK_STREAM)
      continue;
    if (!host.isNull() && !address.isEqual(host, QHostAddress::ConvertV4MappedToIPv4))
      continue;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  closedir(fds);
#else
  Q_UNUSED(url);
#endif
}

// Errors below the HTTP layer: the status (if any) cannot be trusted and the body may be cut short.
bool IsTransportError(QNetworkReply::NetworkError error)
{
  return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
         error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// Errors that end a request before any of it can have reached the server.
bool MayHaveArrived(QNetworkReply::NetworkError error)
{
  switch (error) {
  case QNetworkReply::ConnectionRefusedError:
  case QNetworkReply::HostNotFoundError:
  case QNetworkReply::SslHandshakeFailedError:
  case QNetworkReply::TemporaryNetworkFailureError:
  case QNetworkReply::NetworkSessionFailedError:
  case QNetworkReply::ProxyConnectionRefusedError:
  case QNetworkReply::ProxyNotFoundError:
    return false;
  default:
    return true;
  }
}

// A request body Qt's client can read once only. Qt sends a request again by itself when its connection
// breaks after the request was written (a kept one, or one reset while the answer is awaited); a post
// must not go twice, so a rewind after any byte was read fails, and Qt ends the request with
// ContentReSendError instead. Once an answer has come (a challenge, a redirect: the server said no),
// Qt's rewind to answer it or to ready a redirect is allowed.
class TSendOnceBody : public QIODevice {
public:
  explicit TSendOnceBody(const QByteArray &data) : FData(data)
  {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return false; }
  qint64 size() const override { return FData.size(); }
  // The server answered: a rewind sends nothing twice that it took.
  void AllowRewind() { FRead = false; }
  bool seek(qint64 pos) override
  {
    if (FRead && pos < FAt)
      return false;
    if (!QIODevice::seek(pos))
      return false;
    FAt = pos;
    return true;
  }

protected:
  qint64 readData(char *data, qint64 maxSize) override
  {
    const qint64 count = std::min<qint64>(maxSize, FData.size() - FAt);
    if (count <= 0)
      return FAt >= FData.size() ? -1 : 0;
    std::memcpy(data, FData.constData() + FAt, size_t(count));
    FAt += count;
    FRead = true;
    return count;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  const QByteArray FData;
  qint64 FAt = 0;
  bool FRead = false;
};

QString ErrorText(QNetworkReply::NetworkError error, const QNetworkReply &reply, const THttpRequest &request)
{
  const QString host = Host(request.Url);
  switch (error) {
  case QNetworkReply::ConnectionRefusedError:
    return Refused(request.Url);
  case QNetworkReply::HostNotFoundError:
    return QStringLiteral("Server host not found: %1").arg(request.Url.host());
  case QNetworkReply::TimeoutError:
    return Timeout(request);
  case QNetworkReply::RemoteHostClosedError:
    return ClosedWithoutAnswer(request.Url);
  case QNetworkReply::SslHandshakeFailedError:
    return QStringLiteral("Secure connection (TLS) to %1 failed: %2").arg(host, reply.errorString());
  case QNetworkReply::TemporaryNetworkFailureError:
  case QNetworkReply::NetworkSessionFailedError:
    return QStringLiteral("The network is not available");
  case QNetworkReply::OperationCanceledError:
    return QStringLiteral("The request to %1 was cancelled").arg(host);
  case QNetworkReply::ContentReSendError:
    return QStringLiteral("The connection to %1 broke after the request went out").arg(host);
  default:
    break;
  }
  if (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
    return QStringLiteral("Proxy error: %1").arg(reply.errorString());
  return QStringLiteral("Network error talking to %1: %2").arg(host, reply.errorString());
}

} // namespace

THttpTransport::THttpTransport() : FDirect(std::make_unique<TDirectHttp>()) {}

// The thread and its manager start with the first request, not with the transport: the program makes
// its transport with its data modules, long before the login screen needs the network.
void THttpTransport::StartThread()
{
  std::call_once(FStarted, [this] {
    FThread.setObjectName(QStringLiteral("qvx-network"));
    FThread.start();
    FContext = new QObject;
    FContext->moveToThread(&FThread);
  });
}

QNetworkAccessManager &THttpTransport::Manager()
{
  if (!FManager) {
    FManager = new QNetworkAccessManager(FContext);
    QObject::connect(FManager, &QNetworkAccessManager::authenticationRequired, FContext,
                     [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                       const auto found = FChallenged.constFind(reply);
                       if (found != FChallenged.constEnd())
                         AnswerChallenge(**found, reply->url(), authenticator);
                     });
  }
  return *FManager;
}

void THttpTransport::AnswerChallenge(TOperation &operation, const QUrl &challenged,
                                     QAuthenticator *authenticator)
{
  // A second challenge means the server refused the credentials: leaving the authenticator empty
  // ends the request with the server's 401 instead of sending them again and again.
  if (operation.ChallengeAnswered)
    return;
  operation.ChallengeAnswered = true;
  std::optional<THttpCredential> credential;
  try {
    credential = operation.Request.Challenge(challenged);
  } catch (...) {
    // A failing answer declines; the request then ends with the server's 401.
    qCWarning(lcNet) << "No credentials for" << challenged.host() << "-" << CurrentFailure();
    return;
  }
  if (!credential)
    return;
  if (auto *body = dynamic_cast<TSendOnceBody *>(operation.Body))
    body->AllowRewind();
  authenticator->setUser(credential->User);
  authenticator->setPassword(credential->Password);
}

THttpTransport::~THttpTransport()
{
  if (!FContext)
    return; // never used: no thread was started
  // Pending callers get their one result (cancelled) before the manager goes away.
  QMetaObject::invokeMethod(
      FContext,
      [this] {
        if (FManager)
          for (QNetworkReply *reply : FManager->findChildren<QNetworkReply *>())
            reply->abort();
      },
      Qt::BlockingQueuedConnection);
  FContext->deleteLater();
  FThread.quit();
  FThread.wait();
}

THttpTransport &THttpTransport::Instance()
{
  static std::mutex lock;
  static THttpTransport *instance = nullptr;
  std::lock_guard guard(lock);
  if (!instance) {
    instance = new THttpTransport;
    qAddPostRoutine([] {
      std::lock_guard guard(lock);
      delete instance;
      instance = nullptr;
    });
  }
  return *instance;
}

namespace {

thread_local TActionDeadline *CurrentDeadline = nullptr;

// The slowest an upload may go and still arrive: its body adds this much time to its limit.
constexpr qint64 MinimumUploadBytesPerSecond = 16 * 1024;

// The request with its time limit fixed for good (see THttpTransport).
THttpRequest Limited(const THttpRequest &given)
{
  THttpRequest request = given;
  // Whole seconds: a small body adds none.
  qint64 ms = request.TimeoutMs + request.Body.size() / MinimumUploadBytesPerSecond * 1000;
  // The action's deadline bounds the body's time too: the action ends within it as a whole.
  if (const std::optional<qint64> left = TActionDeadline::RemainingMs()) {
    if (*left <= 0)
      throw ENetworkError(QStringLiteral("The time for this action ran out before the request to %1 was sent")
                              .arg(Host(request.Url)),
                          false);
    ms = std::min(ms, *left);
  }
  request.TimeoutMs = int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
  return request;
}

} // namespace

TActionDeadline::TActionDeadline(int ms)
    : FOuter(CurrentDeadline), FEnd(SteadyNow() + std::chrono::milliseconds(ms))
{
  if (FOuter)
    FEnd = std::min(FEnd, FOuter->FEnd);
  CurrentDeadline = this;
}

TActionDeadline::~TActionDeadline()
{
  CurrentDeadline = FOuter;
}

std::optional<qint64> TActionDeadline::RemainingMs()
{
  if (!CurrentDeadline)
    return std::nullopt;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(CurrentDeadline->FEnd - SteadyNow());
  return std::max<qint64>(0, left.count());
}

THttpResponse THttpTransport::Execute(const THttpRequest &given)
{
  if (QThread::currentThread() == &FThread)
    throw ENetworkError(QStringLiteral("A request cannot wait on the network thread itself"), false);
  const THttpRequest request = Limited(given);
  if (FDirect->Takes(request))
    return FDirect->Execute(request);
  StartThread();
  auto operation = std::make_shared<TOperation>();
  operation->Request = request;
  operation->Deadline = SteadyNow() + std::chrono::milliseconds(request.TimeoutMs);
  std::future<THttpResponse> result = operation->Promise.get_future();
  QMetaObject::invokeMethod(
      FContext, [this, operation] { Start(operation); }, Qt::QueuedConnection);

  // The network thread always settles the request at its deadline; the margin only guards the
  // caller against a network thread that cannot run at all.
  const auto limit = SteadyNow() + std::chrono::milliseconds(request.TimeoutMs) + std::chrono::seconds(5);
  MainThreadWait::Wait([&](MainThreadWait::TMilliseconds slice) {
    const auto until = std::min(limit, SteadyNow() + slice);
    return result.wait_until(until) == std::future_status::ready || SteadyNow() >= limit;
  });
  if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    operation->Fail(Timeout(request));
    if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      throw ENetworkError(Timeout(request));
  }
  return result.get();
}

void THttpTransport::Start(const std::shared_ptr<TOperation> &operation)
{
  const THttpRequest &request = operation->Request;
  if (!request.Url.isValid() || request.Url.host().isEmpty()) {
    // the query may carry a key or a session: the address is told without it
    operation->Fail(
        QStringLiteral("Invalid server address: %1")
            .arg(request.Url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)),
        false);
    return;
  }
  QNetworkRequest networkRequest(request.Url);
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
  for (const auto &[name, value] : request.Headers)
    networkRequest.setRawHeader(name, value);

  QNetworkAccessManager &manager = Manager();
  QNetworkReply *reply = nullptr;
  if (request.Method == "GET")
    reply = manager.get(networkRequest);
  else if (request.Method == "HEAD")
    reply = manager.head(networkRequest);
  else {
    // Anything but a load may change what the server holds: its body goes once only.
    auto *body = new TSendOnceBody(request.Body);
    reply = request.Method == "POST" ? manager.post(networkRequest, body)
                                     : manager.sendCustomRequest(networkRequest, request.Method, body);
    body->setParent(reply);
    operation->Body = body;
    // The answer's head comes before Qt rewinds for a redirect.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, body, [body] { body->AllowRewind(); });
  }

  if (request.Challenge)
    FChallenged.insert(reply, operation);

  auto *deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  // A coarse timer may fire 5% early: the request would end before its limit, and the action's next
  // request would go out with a few milliseconds left.
  deadline->setTimerType(Qt::PreciseTimer);
  QObject::connect(deadline, &QTimer::timeout, reply, [reply, operation] {
    operation->TimedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, operation] {
    FChallenged.remove(reply);
    reply->deleteLater();
    const THttpRequest &request = operation->Request;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (operation->TimedOut)
      operation->Fail(Timeout(request));
    else if (IsTransportError(error) || error == QNetworkReply::ContentReSendError)
      operation->Fail(ErrorText(error, *reply, request), MayHaveArrived(error));
    else if (!status.isValid())
      operation->Fail(NotHttp(request.Url));
    else {
      NoDelayOnConnectionsTo(request.Url);
      operation->Resolve({status.toInt(), reply->rawHeader("Content-Type"), reply->readAll(),
                          reply->rawHeader("Retry-After")});
    }
  });
  // The limit counts from the caller's call, not from when this thread got to it.
  deadline->start(int(std::max<qint64>(
      0, std::chrono::ceil<std::chrono::milliseconds>(operation->Deadline - SteadyNow()).count())));
}
