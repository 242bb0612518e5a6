/*
 * On Linux, sends plain http requests to a literal IP address over its own non-blocking sockets
 * instead of Qt's client, and keeps finished connections open for reuse. Takes decides whether a
 * request may go this way: no challenge, no user info, an IPv4 or IPv6 host without scope, and
 * either loopback or no proxy for that peer, which is looked up once per peer. Execute builds a
 * TPeer, takes an idle pooled connection if one is open, and steps a TExchange through
 * MainThreadWait::Wait. TExchange connects, writes head and body, and feeds received bytes to
 * TAnswer, which parses the status line, headers and body framing. On other systems Takes refuses
 * every request.
 */
#include "DirectHttp.h"

#include "framework/MainThreadWait.h"

#include <QHash>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include <algorithm>
#include <chrono>
#include <cstring>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX

namespace {

using namespace HttpTransportText;
using TClock = std::chrono::steady_clock;

// Without the blank line that ends the head within this many bytes, the answer is taken as not
// HTTP.
constexpr qsizetype MaxHeadBytes = 64 * 1024; // of an answer's status line and headers
// How far the receive buffer grows for each recv that does not go straight into a known-length
// body.
constexpr qsizetype ReadPiece = 64 * 1024;

// The host has already passed Takes as an IP literal, so no name lookup happens; a missing port
// means 80.
struct TPeer {
  sockaddr_storage Address{};
  socklen_t Length = 0;
  QByteArray Key; // address and port, as the pool files its connections

  explicit TPeer(const QUrl &url)
  {
    const QHostAddress host(url.host());
    const quint16 port = quint16(url.port(80));
    // Anything but IPv4 is built as IPv6; Takes admits only these two protocols.
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
      auto *in = reinterpret_cast<sockaddr_in *>(&Address);
      in->sin_family = AF_INET;
      in->sin_port = htons(port);
      in->sin_addr.s_addr = htonl(host.toIPv4Address());
      Length = sizeof(sockaddr_in);
    } else {
      auto *in6 = reinterpret_cast<sockaddr_in6 *>(&Address);
      in6->sin6_family = AF_INET6;
      in6->sin6_port = htons(port);
      const Q_IPV6ADDR bytes = host.toIPv6Address();
      std::memcpy(in6->sin6_addr.s6_addr, bytes.c, 16);
      Length = sizeof(sockaddr_in6);
    }
    Key = host.toString().toLatin1() + ':' + QByteArray::number(port);
  }
};

// Matches one entry of a comma-separated header list, ignoring case and spaces: "Keep-Alive,
// Upgrade" holds "keep-alive".
bool IsToken(const QByteArray &list, QByteArrayView token)
{
  for (const QByteArray &part : list.split(','))
    if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// One answer taken apart as its bytes come in.
struct TAnswer {
  // Length follows Content-Length, Chunked decodes chunks, UntilClose runs until the server
  // closes, and None means no body.
  enum class TFraming { Length, Chunked, UntilClose, None };

  QByteArray In; // bytes read and not yet taken
  bool HaveHead = false;
  int Status = 0;
  bool Http10 = false;
  bool CloseAfter = false;
  TFraming Framing = TFraming::None;
  qint64 Remaining = 0;     // body bytes still to come (Length), or of the current chunk
  bool InChunkData = false; // between a chunk's size line and its end
  bool InTrailers = false;
  QByteArray ContentType;
  QByteArray RetryAfter;
  QByteArray Body;

  enum class TProgress { More, Done, Bad };

  // Consumes In as far as it can. It loops over heads because an interim 1xx answer is dropped and
  // the next head parsed.
  TProgress Take(bool headRequest)
  {
    while (!HaveHead) {
      const qsizetype end = In.indexOf("\r\n\r\n");
      // Until the blank line arrives, the answer is Bad once it exceeds the limit or its first
      // bytes cannot begin "HTTP/". "HT" is still More; "XYZ" is Bad.
      if (end < 0)
        return In.size() > MaxHeadBytes || (!In.isEmpty() && !QByteArray("HTTP/").startsWith(In.left(5)))
                   ? TProgress::Bad
                   : TProgress::More;
      const QByteArray head = In.left(end);
      In.remove(0, end + 4);
      if (!ReadHead(head, headRequest))
        return TProgress::Bad;
    }
    switch (Framing) {
    case TFraming::None:
      return TProgress::Done;
    // Never Done here; Advance ends such a body when recv reports the close.
    case TFraming::UntilClose:
      Body += In;
      In.clear();
      return TProgress::More;
    case TFraming::Length:
      MoveBody();
      return Remaining == 0 ? TProgress::Done : TProgress::More;
    case TFraming::Chunked:
      return TakeChunks();
    }
    return TProgress::Bad;
  }

  // Moves what has come of the body part still expected (Remaining bytes) from In to Body.
  void MoveBody()
  {
    // With Remaining 100 and 30 bytes in In, all 30 move and Remaining becomes 70.
    const qsizetype now = qsizetype(std::min<qint64>(Remaining, In.size()));
    Body += QByteArrayView(In).first(now);
    In.remove(0, now);
    Remaining -= now;
  }

  // The status line needs at least "HTTP/1.x NNN" (12 characters). The code sits at 9 to 11 and
  // must be followed by a space or the end.
  bool ReadHead(const QByteArray &head, bool headRequest)
  {
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray status = lines.first().trimmed();
    // "HTTP/1.1 200 OK"
    if (status.size() < 12 || !status.startsWith("HTTP/1.") || status[8] != ' ')
      return false;
    bool ok = false;
    Status = status.mid(9, 3).toInt(&ok);
    if (!ok || Status < 100 || Status > 999 || (status.size() > 12 && status[12] != ' '))
      return false;
    // Read from the minor version digit; a 1.0 answer closes afterwards unless it asked for
    // keep-alive.
    Http10 = status[7] == '0';
    bool keepAlive = false, chunked = false, haveLength = false;
    qint64 length = 0;
    CloseAfter = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0)
        return false;
      const QByteArray name = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (name == "content-length") {
        const qint64 n = value.toLongLong(&ok);
        // A repeated Content-Length is accepted only with the same value; differing values make
        // the answer Bad.
        if (!ok || n < 0 || (haveLength && n != length))
          return false;
        haveLength = true;
        length = n;
      } else if (name == "transfer-encoding") {
        // Any transfer coding list without "chunked" is refused, since no other coding is decoded.
        chunked = IsToken(value, "chunked");
        if (!chunked)
          return false;
      } else if (name == "connection") {
        CloseAfter = CloseAfter || IsToken(value, "close");
        keepAlive = keepAlive || IsToken(value, "keep-alive");
      } else if (name == "content-type" && ContentType.isEmpty()) {
        ContentType = value;
      } else if (name == "retry-after" && RetryAfter.isEmpty()) {
        RetryAfter = value;
      }
    }
    if (Http10 && !keepAlive)
      CloseAfter = true;
    // A 1xx answer resets the fields only the first header sets, so the final head's values count;
    // HaveHead stays false and Take parses on.
    if (Status < 200) {
      if (Status == 101)
        return false; // no protocol is switched to
      ContentType.clear();
      RetryAfter.clear();
      return true; // an interim answer: the real one follows
    }
    HaveHead = true;
    // HEAD answers, 204 and 304 carry no body whatever their headers say.
    if (headRequest || Status == 204 || Status == 304)
      Framing = TFraming::None;
    else if (chunked)
      Framing = TFraming::Chunked;
    else if (haveLength) {
      // Content-Length 0 means no body, so Take reports Done at once. The reserve is capped at 64
      // MiB so a large announced length is not allocated up front.
      Framing = length ? TFraming::Length : TFraming::None;
      Remaining = length;
      Body.reserve(qsizetype(std::min<qint64>(length, 64 * 1024 * 1024)));
    } else {
      // With neither length nor chunks the body ends only at the close, so the connection cannot
      // be kept.
      Framing = TFraming::UntilClose;
      CloseAfter = true;
    }
    return true;
  }

  // Walks a size line, then that many data bytes with their CRLF, and repeats until a zero size.
  // Trailers follow the zero size and end with an empty line.
  TProgress TakeChunks()
  {
    for (;;) {
      if (InTrailers) {
        // trailers are read and dropped, up to the empty line
        const qsizetype end = In.indexOf("\r\n");
        if (end < 0)
          return In.size() > MaxHeadBytes ? TProgress::Bad : TProgress::More;
        In.remove(0, end + 2);
        // An empty line ends the trailers and the answer.
        if (end == 0)
          return TProgress::Done;
        continue;
      }
      if (InChunkData) {
        MoveBody();
        // Both the rest of the chunk and its closing CRLF must have arrived before the next size
        // line.
        if (Remaining > 0 || In.size() < 2)
          return TProgress::More;
        if (!In.startsWith("\r\n"))
          return TProgress::Bad;
        In.remove(0, 2);
        InChunkData = false;
        continue;
      }
      const qsizetype end = In.indexOf("\r\n");
      if (end < 0)
        return In.size() > 1024 ? TProgress::Bad : TProgress::More;
      QByteArray size = In.left(end);
      In.remove(0, end + 2);
      // Chunk extensions are dropped: "1a;name=x" gives 26 bytes.
      if (const qsizetype extension = size.indexOf(';'); extension >= 0)
        size.truncate(extension);
      bool ok = false;
      Remaining = size.trimmed().toLongLong(&ok, 16);
      if (!ok || Remaining < 0)
        return TProgress::Bad;
      if (Remaining == 0)
        InTrailers = true;
      else
        InChunkData = true;
    }
  }
};

// Builds the origin-form request line, the Host header and the caller's headers, leaving out the
// four the transport sets itself. It then adds a Content-Type default and Content-Length.
QByteArray RequestHead(const THttpRequest &request)
{
  static const QList<QByteArray> ours = {"host", "content-length", "connection", "transfer-encoding"};
  const QUrl &url = request.Url;
  QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  // An empty path becomes "/".
  if (!target.startsWith('/'))
    target.prepend('/');
  const QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  QByteArray head =
      request.Method + ' ' + target + " HTTP/1.1\r\nHost: " + (host.contains(':') ? '[' + host + ']' : host);
  if (url.port(80) != 80)
    head += ':' + QByteArray::number(url.port());
  head += "\r\n";
  bool typed = false;
  for (const auto &[name, value] : request.Headers) {
    // Rejected before any byte is sent, so the error says nothing arrived at the server.
    if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains(':') ||
        value.contains('\r') || value.contains('\n'))
      throw ENetworkError(QStringLiteral("The header %1 cannot be sent: it holds a line break")
                              .arg(QString::fromLatin1(name.left(40))),
                          false);
    // Compared in lower case, so "Content-Length" from the caller is dropped too.
    if (ours.contains(name.toLower()))
      continue;
    typed = typed || name.compare("content-type", Qt::CaseInsensitive) == 0;
    head += name + ": " + value + "\r\n";
  }
  if (!typed && request.Method == "POST" && !request.Body.isEmpty())
    head += "Content-Type: application/x-www-form-urlencoded\r\n"; // what Qt's client assumes too
  // POST and PUT always carry a length, 0 when their body is empty.
  if (!request.Body.isEmpty() || request.Method == "POST" || request.Method == "PUT")
    head += "Content-Length: " + QByteArray::number(request.Body.size()) + "\r\n";
  head += "\r\n";
  return head;
}

// One request on one socket. It owns the socket until ReleaseSocket and holds references to the
// request and peer, which Execute keeps alive around it.
class TExchange {
public:
  enum class TEnd { Answered, Failed, Retry };

  // fd -1 means connect anew; reused marks a pooled connection, which may be found broken.
  TExchange(const THttpRequest &request, const TPeer &peer, int fd, bool reused)
      : FRequest(request), FPeer(peer), FFd(fd), FReused(reused), FHead(RequestHead(request)),
        FHeadRequest(request.Method == "HEAD"),
        FDeadline(TClock::now() + std::chrono::milliseconds(request.TimeoutMs))
  {
  }

  ~TExchange()
  {
    if (FFd >= 0)
      ::close(FFd);
  }

  // Goes on with the request until it ends or `slice` has passed; true when it has ended.
  bool Step(std::chrono::milliseconds slice)
  {
    // A slice over an hour counts as unlimited, so now plus slice cannot overflow.
    const auto sliceEnd = slice > std::chrono::hours(1) ? TClock::time_point::max() : TClock::now() + slice;
    for (;;) {
      if (Advance())
        return true;
      const auto now = TClock::now();
      if (now >= FDeadline)
        return End(TEnd::Failed, Timeout(FRequest));
      // Waits until the nearer of the deadline and the slice's end.
      const auto until = std::min(FDeadline, sliceEnd);
      if (now >= until)
        return false;
      // While the request is still going out, readable is awaited too, since the server may answer
      // early.
      pollfd wanted{FFd, short(FState == TState::Receiving ? POLLIN : POLLOUT | POLLIN), 0};
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
      // Each poll waits at most a minute and the loop checks the deadline again; EINTR just loops.
      if (::poll(&wanted, 1, int(std::min<long long>(wait.count(), 60000))) < 0 && errno != EINTR)
        return End(TEnd::Failed, SystemText(errno));
    }
  }

  TEnd Outcome() const { return FEnd; }
  const QString &Failure() const { return FFailure; }
  // Whether any of the request went out: a server can only have acted on what was written.
  bool MayHaveArrived() const { return FSentBytes > 0; }
  bool Reusable() const
  {
    // Kept only when the answer ended normally, no close was asked for, the whole request went out
    // and no extra bytes follow.
    return FEnd == TEnd::Answered && !FAnswer.CloseAfter && FSent && FAnswer.In.isEmpty();
  }
  // After this the destructor no longer closes the socket.
  int ReleaseSocket() { return std::exchange(FFd, -1); }

  THttpResponse Response()
  {
    return {FAnswer.Status, FAnswer.ContentType, std::move(FAnswer.Body), FAnswer.RetryAfter};
  }

private:
  enum class TState { Connecting, Sending, Receiving };

  // Always true, so callers return End(...) to report that the exchange is over.
  bool End(TEnd end, const QString &failure = {})
  {
    FEnd = end;
    FFailure = failure;
    return true;
  }

  QString SystemText(int error) const
  {
    return QStringLiteral("Network error talking to %1: %2")
        .arg(Host(FRequest.Url), QString::fromLocal8Bit(std::strerror(error)));
  }

  // The connection broke. Only a kept connection found broken before a byte of the request went out gets
  // the request again: once any of it is written, the server may have acted on it, so sending it again
  // could store it twice.
  bool Broke(int error)
  {
    // A reused connection that broke before any byte was written is retried; Execute retries on a
    // fresh connection.
    if (FReused && FSentBytes == 0)
      return End(TEnd::Retry);
    if (error == ECONNREFUSED)
      return End(TEnd::Failed, Refused(FRequest.Url));
    // Error 0 stands for recv returning 0, the peer having closed.
    if (error == 0 || error == ECONNRESET || error == EPIPE)
      return End(TEnd::Failed, ClosedWithoutAnswer(FRequest.Url));
    return End(TEnd::Failed, SystemText(error));
  }

  // Non-blocking steps as far as the socket allows; true when the request has ended.
  bool Advance()
  {
    if (FState == TState::Connecting) {
      // The first call starts a non-blocking connect, usually with EINPROGRESS. Later calls poll
      // for writability and read SO_ERROR.
      if (FFd < 0) {
        FFd = ::socket(FPeer.Address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (FFd < 0)
          return End(TEnd::Failed, SystemText(errno));
        const int on = 1;
        // Disables Nagle's delay so the head and a small body leave at once.
        setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(FFd, reinterpret_cast<const sockaddr *>(&FPeer.Address), FPeer.Length) != 0) {
          if (errno != EINPROGRESS)
            return Broke(errno);
          return false;
        }
      } else {
        pollfd ready{FFd, POLLOUT, 0};
        if (::poll(&ready, 1, 0) <= 0)
          return false;
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0)
          return Broke(error);
      }
      FState = TState::Sending;
    }
    if (FState == TState::Sending) {
      // Gathers the unsent rest of head and body into one sendmsg. With a 200-byte head, a
      // 1000-byte body and 250 sent, only the body from byte 50 remains.
      while (FSentBytes < FHead.size() + FRequest.Body.size()) {
        iovec parts[2];
        int count = 0;
        if (FSentBytes < FHead.size())
          parts[count++] =
              iovec{const_cast<char *>(FHead.constData()) + FSentBytes, size_t(FHead.size() - FSentBytes)};
        const qsizetype bodyFrom = std::max<qsizetype>(0, FSentBytes - FHead.size());
        if (bodyFrom < FRequest.Body.size())
          parts[count++] = iovec{const_cast<char *>(FRequest.Body.constData()) + bodyFrom,
                                 size_t(FRequest.Body.size() - bodyFrom)};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        const ssize_t sent = ::sendmsg(FFd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
          // The socket buffer is full; Step's poll waits for room.
          if (errno == EAGAIN || errno == EINTR)
            break;
          // The server may have answered and closed before the body was all sent (a refusal): read it.
          FState = TState::Receiving;
          FSendError = errno;
          break;
        }
        FSentBytes += sent;
      }
      // After a send error FSent stays false, so that connection is never reused.
      if (FSentBytes == FHead.size() + FRequest.Body.size()) {
        FSent = true;
        FState = TState::Receiving;
      }
    }
    // An answer is read whenever it comes, even while the request is still going out.
    for (;;) {
      // A body of known length goes straight into place; anything else through the answer's buffer.
      const bool straight = FAnswer.HaveHead && FAnswer.Framing == TAnswer::TFraming::Length &&
                            FAnswer.In.isEmpty() && FAnswer.Remaining > 0;
      // Straight reads take at most 1 MiB per recv.
      QByteArray &into = straight ? FAnswer.Body : FAnswer.In;
      const qsizetype want = straight ? qsizetype(std::min<qint64>(FAnswer.Remaining, 1 << 20)) : ReadPiece;
      const qsizetype had = into.size();
      into.resize(had + want);
      const ssize_t got = ::recv(FFd, into.data() + had, size_t(want), MSG_DONTWAIT);
      // The buffer shrinks back to what actually arrived, or to its old size on an error.
      into.resize(had + std::max<ssize_t>(got, 0));
      // Straight bytes skip MoveBody, so Remaining is counted down here.
      if (straight && got > 0)
        FAnswer.Remaining -= got;
      if (got < 0) {
        if (errno == EINTR)
          continue;
        if (errno != EAGAIN)
          return Broke(errno);
        if (FSendError != 0)
          return Broke(FSendError);
        return false;
      }
      // A close ends an UntilClose body; anywhere else it is a broken connection.
      if (got == 0) {
        if (FAnswer.HaveHead && FAnswer.Framing == TAnswer::TFraming::UntilClose) {
          // Moves what is left in In into Body before finishing.
          FAnswer.Take(FHeadRequest);
          return End(TEnd::Answered);
        }
        return Broke(0);
      }
      switch (FAnswer.Take(FHeadRequest)) {
      case TAnswer::TProgress::Done:
        return End(TEnd::Answered);
      case TAnswer::TProgress::Bad:
        return End(TEnd::Failed, NotHttp(FRequest.Url));
      case TAnswer::TProgress::More:
        break;
      }
      // Returns so Step can poll for room to send the rest.
      if (FState == TState::Sending)
        return false; // back to sending
    }
  }

  // References: both must outlive the exchange.
  const THttpRequest &FRequest;
  const TPeer &FPeer;
  int FFd;
  const bool FReused;
  const QByteArray FHead;
  const bool FHeadRequest;
  const TClock::time_point FDeadline;
  TState FState = TState::Connecting;
  qsizetype FSentBytes = 0;
  bool FSent = false;
  int FSendError = 0;
  TAnswer FAnswer;
  // Stays Failed unless End sets another outcome.
  TEnd FEnd = TEnd::Failed;
  QString FFailure;
};

} // namespace

// Shared through shared_ptr, so each Execute keeps it alive for its call. Closed stops connections
// from being kept after the TDirectHttp is destroyed.
struct TDirectHttp::TPool {
  struct TIdle {
    int Fd;
    QByteArray Peer;
  };
  std::mutex Lock;
  std::vector<TIdle> Idle;
  bool Closed = false;
  std::mutex ProxyLock;
  // Caches per peer whether no proxy stands before it, whether the answer was direct or not.
  QHash<QByteArray, bool> Unproxied; // by peer: no proxy stands before it

  // An idle connection to the peer that is still open, or -1.
  int Take(const QByteArray &peer)
  {
    std::lock_guard guard(Lock);
    for (;;) {
      // Searches from the end, so the connection given back most recently is tried first.
      const auto found =
          std::find_if(Idle.rbegin(), Idle.rend(), [&](const TIdle &idle) { return idle.Peer == peer; });
      if (found == Idle.rend())
        return -1;
      const int fd = found->Fd;
      Idle.erase(std::next(found).base());
      char byte;
      // EAGAIN means open with nothing waiting. A close, unrequested data or another error closes
      // the socket, and the next one is tried.
      if (::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN)
        return fd;
      ::close(fd); // closed by the server, or holding bytes nobody asked for
    }
  }

  void Give(int fd, const QByteArray &peer)
  {
    std::lock_guard guard(Lock);
    // At most 8 idle connections are kept; more are closed.
    if (Closed || Idle.size() >= 8)
      ::close(fd);
    else
      Idle.push_back({fd, peer});
  }

  void Close()
  {
    std::lock_guard guard(Lock);
    Closed = true;
    for (const TIdle &idle : Idle)
      ::close(idle.Fd);
    Idle.clear();
  }
};

TDirectHttp::TDirectHttp() : FPool(std::make_shared<TPool>()) {}

TDirectHttp::~TDirectHttp()
{
  // Connections still in use are closed by Give when they come back, since Closed is now set.
  FPool->Close();
}

bool TDirectHttp::Takes(const THttpRequest &request)
{
  const QUrl &url = request.Url;
  // Challenge requests, other schemes and URLs with user info are left to Qt's client.
  if (request.Challenge || !url.isValid() || url.scheme() != QLatin1String("http") ||
      !url.userInfo().isEmpty())
    return false;
  // A host name rather than an address gives a null QHostAddress and is refused; so is a scoped
  // IPv6 address.
  const QHostAddress host(url.host());
  if (host.isNull() || !host.scopeId().isEmpty() ||
      (host.protocol() != QAbstractSocket::IPv4Protocol && host.protocol() != QAbstractSocket::IPv6Protocol))
    return false;
  if (host.isLoopback())
    return true; // Qt's client never sends these through a proxy either
  // Whether a proxy stands between the program and this server is asked once a server.
  const QByteArray peer = TPeer(url).Key;
  std::lock_guard guard(FPool->ProxyLock);
  const auto known = FPool->Unproxied.constFind(peer);
  if (known != FPool->Unproxied.constEnd())
    return *known;
  const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
  // Direct when the factory lists no proxy or its first choice is NoProxy.
  const bool direct = proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
  FPool->Unproxied.insert(peer, direct);
  return direct;
}

THttpResponse TDirectHttp::Execute(const THttpRequest &request)
{
  const TPeer peer(request.Url);
  // Holds the pool for the whole call, even if the TDirectHttp is destroyed while it waits.
  std::shared_ptr<TPool> pool = FPool;
  for (bool first = true;; first = false) {
    // Only the first attempt may use a pooled connection. A fresh connection never ends in Retry,
    // so a request is retried at most once.
    const int idle = first ? pool->Take(peer.Key) : -1;
    TExchange exchange(request, peer, idle, idle >= 0);
    // The exchange advances only inside Step, with the slices MainThreadWait::Wait hands it.
    MainThreadWait::Wait([&](MainThreadWait::TMilliseconds slice) { return exchange.Step(slice); });
    switch (exchange.Outcome()) {
    case TExchange::TEnd::Retry:
      continue;
    case TExchange::TEnd::Failed:
      // Tells the caller whether any byte went out, so it can judge whether the server may have
      // acted.
      throw ENetworkError(exchange.Failure(), exchange.MayHaveArrived());
    case TExchange::TEnd::Answered:
      // A connection that cannot be kept is closed by the exchange's destructor.
      if (exchange.Reusable())
        pool->Give(exchange.ReleaseSocket(), peer.Key);
      return exchange.Response();
    }
  }
}

#else

TDirectHttp::TDirectHttp() = default;
TDirectHttp::~TDirectHttp() = default;

// Without the Linux transport every request stays with Qt's client.
bool TDirectHttp::Takes(const THttpRequest &)
{
  return false;
}

THttpResponse TDirectHttp::Execute(const THttpRequest &)
{
  throw ENetworkError(QStringLiteral("Not available on this system"), false);
}

#endif
