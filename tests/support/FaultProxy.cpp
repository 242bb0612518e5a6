/*
 * A loopback TCP proxy that relays raw HTTP/1.1 between a client and an upstream port and spoils
 * chosen requests. The constructor binds a kernel-chosen port and starts a listener thread. Each
 * accepted connection gets its own thread with one upstream connection, and that thread loops:
 * read one request, ask Take whether to spoil it, forward it, read one whole answer, then deliver,
 * alter or withhold that answer. Fault settings are guarded by FLock and consumed by Take, while
 * the counters are atomics. The destructor sets FStop, which every poll loop notices within about
 * 20 ms, and then joins all threads.
 */
#include "FaultProxy.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Waits until fd is readable; false when the proxy stops first.
bool Readable(int fd, const std::atomic<bool> &stop)
{
  // Polls in 20 ms slices so FStop is seen even on an idle socket; a hangup or error also counts
  // as ready, and the following recv reports it.
  pollfd wanted{fd, POLLIN, 0};
  while (!stop)
    if (::poll(&wanted, 1, 20) > 0)
      return true;
  return false;
}

// Reads what is there into `into`; false when the peer closed or reset, or the proxy stops.
bool ReadMore(int fd, QByteArray &into, const std::atomic<bool> &stop)
{
  char buffer[65536];
  if (!Readable(fd, stop))
    return false;
  // Reads at most 64 KiB per call; 0 means the peer closed, and a negative value means a reset or
  // error.
  const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  if (got <= 0)
    return false;
  into.append(buffer, got);
  return true;
}

bool SendAll(int fd, QByteArrayView bytes)
{
  while (!bytes.isEmpty()) {
    // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; after a short send, the view advances
    // and the rest is sent.
    const ssize_t sent = ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    bytes = bytes.sliced(sent);
  }
  return true;
}

// Closes with a reset instead of an orderly end.
void Reset(int fd)
{
  // Linger on with a zero timeout makes close send an RST, so the peer sees a reset rather than
  // end-of-stream.
  const linger now{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(fd);
}

QByteArray Header(const QByteArray &head, const QByteArray &name)
{
  for (const QByteArray &line : head.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    // The caller passes a lowercase `name`, and the match ignores case. The first match wins.
    // Trimming also drops the \r left by splitting on \n.
    if (colon > 0 && line.left(colon).trimmed().toLower() == name)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

// One request, head and body (by its Content-Length); empty when the client closed.
QByteArray ReadRequest(int fd, QByteArray &pending, const std::atomic<bool> &stop)
{
  for (;;) {
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end >= 0) {
      // A missing Content-Length gives 0, so the request ends at the blank line. For example, end
      // 100 and length 20 need 124 bytes buffered.
      const qsizetype length = Header(pending.left(end), "content-length").toLongLong();
      if (pending.size() >= end + 4 + length) {
        const QByteArray request = pending.left(end + 4 + length);
        // Bytes past this request stay in `pending` for the next request on the same connection.
        pending.remove(0, request.size());
        return request;
      }
    }
    if (!ReadMore(fd, pending, stop))
      return {};
  }
}

// Where a chunked body that starts at `from` ends, or -1 while it has not all come.
qsizetype ChunkedEnd(const QByteArray &data, qsizetype from)
{
  for (;;) {
    const qsizetype line = data.indexOf("\r\n", from);
    if (line < 0)
      return -1;
    // The chunk size is hex, read before any extension. For example, "1a;x" gives 26, and the next
    // size line starts at line + 2 + 26 + 2.
    const qint64 size = data.mid(from, line - from).split(';').first().trimmed().toLongLong(nullptr, 16);
    if (size == 0) {
      const qsizetype trailers = data.indexOf("\r\n\r\n", line);
      // The last chunk is followed by optional trailers and a blank line. Searching from the size
      // line's own CRLF also finds the bare "0\r\n\r\n".
      return trailers < 0 ? -1 : trailers + 4;
    }
    from = line + 2 + size + 2;
    if (from > data.size())
      return -1;
  }
}

// One whole answer (interim answers included); empty when the server closed first. `closeAfter`: the
// connection ends with it.
QByteArray ReadAnswer(int fd, QByteArray &pending, bool headRequest, bool &closeAfter,
                      const std::atomic<bool> &stop)
{
  qsizetype from = 0; // where the answer being read starts
  for (;;) {
    const qsizetype end = pending.indexOf("\r\n\r\n", from);
    if (end >= 0) {
      const QByteArray head = pending.mid(from, end - from);
      // The status is read at a fixed offset in the status line: "HTTP/1.1 204 No Content" gives
      // 204.
      const int status = head.mid(9, 3).toInt();
      const qsizetype bodyFrom = end + 4;
      qsizetype answerEnd = -1;
      closeAfter = Header(head, "connection").toLower().contains("close");
      // 1xx answers are skipped for parsing but stay in the buffer. Because the cut is made from
      // offset 0, they go out together with the final answer.
      if (status < 200) {
        from = bodyFrom; // the real answer follows
        continue;
      }
      // HEAD answers, 204 and 304 have no body, whatever their headers say.
      if (headRequest || status == 204 || status == 304)
        answerEnd = bodyFrom;
      else if (Header(head, "transfer-encoding").toLower().contains("chunked"))
        answerEnd = ChunkedEnd(pending, bodyFrom);
      else if (const QByteArray length = Header(head, "content-length"); !length.isEmpty())
        answerEnd = pending.size() >= bodyFrom + length.toLongLong() ? bodyFrom + length.toLongLong() : -1;
      else {
        // until the server closes
        while (ReadMore(fd, pending, stop)) {
        }
        closeAfter = true;
        // Without a length or chunking, everything up to the server's close is the answer.
        answerEnd = pending.size();
      }
      if (answerEnd >= 0) {
        const QByteArray answer = pending.left(answerEnd);
        pending.remove(0, answerEnd);
        return answer;
      }
    }
    if (!ReadMore(fd, pending, stop))
      return {};
  }
}

QByteArray GatewayAnswer(int status)
{
  // Any status other than 500 or 502 gets the 503 reason.
  const QByteArray reason = status == 500   ? "Internal Server Error"
                            : status == 502 ? "Bad Gateway"
                                            : "Service Unavailable";
  const QByteArray line = QByteArray::number(status) + ' ' + reason;
  const QByteArray body = "<html><body><h1>" + line + "</h1></body></html>";
  return "HTTP/1.1 " + line +
         "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

TFaultProxy::TFaultProxy(quint16 upstreamPort) : FUpstreamPort(upstreamPort)
{
  // Port 0 in the zeroed address lets the kernel choose the port, which getsockname then reads
  // back.
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(FListen, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(FListen, 64) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    qFatal("the fault proxy cannot listen");
  FPort = ntohs(address.sin_port);
  FListener = std::thread([this] { Listen(); });
}

TFaultProxy::~TFaultProxy()
{
  // The listener is joined first, so FServing stops growing before it is walked.
  FStop = true;
  FListener.join();
  for (std::thread &serving : FServing)
    serving.join();
  ::close(FListen);
}

void TFaultProxy::SetFault(TFault fault, const QByteArray &methodAndPathPrefix, int times)
{
  std::lock_guard guard(FLock);
  FFault = fault;
  FPrefix = methodAndPathPrefix;
  FTimes = times;
  // Each call restarts a count-limited fault and clears the SetFaultFrom mode.
  FFrom = false;
}

void TFaultProxy::SetFaultFrom(TFault fault, const QByteArray &methodAndPathPrefix)
{
  // An unlimited count; with FFrom set, Take clears the prefix on the first match, so every later
  // request matches.
  SetFault(fault, methodAndPathPrefix, -1);
  std::lock_guard guard(FLock);
  FFrom = true;
}

TFault TFaultProxy::Take(const QByteArray &request, bool reused)
{
  std::lock_guard guard(FLock);
  // An exhausted count or a prefix mismatch lets the request pass, and the OnReuse fault also lets
  // each connection's first request through.
  if (FFault == TFault::None || FTimes == 0 || !request.startsWith(FPrefix) ||
      (FFault == TFault::ResetAfterStoredOnReuse && !reused))
    return TFault::None;
  if (FTimes > 0)
    --FTimes;
  if (FFrom)
    FPrefix.clear();
  ++FFaulted;
  return FFault;
}

void TFaultProxy::Listen()
{
  while (Readable(FListen, FStop)) {
    // A failed accept is skipped, and polling resumes.
    const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    ++FConnections;
    std::lock_guard guard(FLock);
    FServing.emplace_back([this, client] { Serve(client); });
  }
}

void TFaultProxy::Serve(int client)
{
  const int on = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // One upstream connection serves all of this client's requests; if the server refuses it, the
  // client is reset at once.
  int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(FUpstreamPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(upstream, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(upstream);
    Reset(client);
    return;
  }
  ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  QByteArray fromClient, fromServer;
  // `reused` is false only for the first request on this connection.
  for (bool reused = false;; reused = true) {
    const QByteArray request = ReadRequest(client, fromClient, FStop);
    if (request.isEmpty())
      break;
    ++FRequests;
    const TFault fault = Take(request, reused);
    if (fault == TFault::ResetBeforeForward) {
      // exchange leaves -1 so the final close skips the socket Reset already closed.
      Reset(std::exchange(client, -1));
      break;
    }
    bool closeAfter = false;
    const QByteArray answer =
        SendAll(upstream, request)
            ? ReadAnswer(upstream, fromServer, request.startsWith("HEAD "), closeAfter, FStop)
            : QByteArray();
    // This is also reached when sending to the server fails.
    if (answer.isEmpty())
      break; // the server closed: so does the proxy
    // A server's Connection: close ends the loop once the answer is delivered.
    bool goOn = !closeAfter;
    switch (fault) {
    case TFault::None:
    case TFault::ResetBeforeForward:
      goOn = SendAll(client, answer) && goOn;
      break;
    case TFault::ResetAfterStored:
    case TFault::ResetAfterStoredOnReuse:
      Reset(std::exchange(client, -1));
      goOn = false;
      break;
    case TFault::DelayPastLimit: {
      // The delay is read when used, so SetDelayMs takes effect for later requests; sleeping in 5
      // ms steps keeps the wait stoppable.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(FDelayMs.load());
      while (!FStop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      goOn = SendAll(client, answer) && goOn;
      break;
    }
    case TFault::CutAnswer:
      // A 1000-byte answer sends 500 bytes, and then the connection is closed.
      SendAll(client, QByteArrayView(answer).first(answer.size() / 2));
      goOn = false;
      break;
    case TFault::Status500:
    case TFault::Status502:
    case TFault::Status503:
      SendAll(client, GatewayAnswer(fault == TFault::Status500   ? 500
                                    : fault == TFault::Status502 ? 502
                                                                 : 503));
      goOn = false;
      break;
    case TFault::NeverAnswer: {
      QByteArray ignored;
      // Reads and discards further client bytes until the client closes or the proxy stops.
      while (ReadMore(client, ignored, FStop))
        ignored.clear(); // until the client gives up
      goOn = false;
      break;
    }
    }
    if (!goOn)
      break;
  }
  ::close(upstream);
  if (client >= 0)
    ::close(client);
}
