#include "HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "codec/SysUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint64_t ListenerId = 0;
constexpr uint64_t WakeId = 1;
// The largest answer body a worker keeps for its next answer (a day of a department is a few MB).
constexpr size_t KeptBodyBytes = 8 * 1024 * 1024;

// Whether the handler running on this worker holds the room of a large answer (ReserveAnswerRoom).
thread_local bool HoldsAnswerRoom = false;
// A closing connection waits this long for more of what the peer sends, and no longer than the
// bound in all.
constexpr auto LingerQuiet = 2000ms;
constexpr auto LingerMax = 30s;

// A request the front answers itself, before any handler.
struct TRefusal {
  int Status;
  std::string Description;
};

const char *Reason(int status)
{
  switch (status) {
  case 100:
    return "Continue";
  case 200:
    return "OK";
  case 201:
    return "Created";
  case 204:
    return "No Content";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 408:
    return "Request Timeout";
  case 409:
    return "Conflict";
  case 411:
    return "Length Required";
  case 413:
    return "Payload Too Large";
  case 414:
    return "URI Too Long";
  case 415:
    return "Unsupported Media Type";
  case 429:
    return "Too Many Requests";
  case 431:
    return "Request Header Fields Too Large";
  case 500:
    return "Internal Server Error";
  case 501:
    return "Not Implemented";
  case 503:
    return "Service Unavailable";
  case 505:
    return "HTTP Version Not Supported";
  default:
    return status < 400 ? "OK" : "Error";
  }
}

std::string JsonText(std::string_view text)
{
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    if (static_cast<unsigned char>(c) < 0x20)
      continue;
    out += c;
  }
  return out + '"';
}

void SetError(httplib::Response &res, int status, const std::string &description)
{
  res.status = status;
  res.set_content("{\"error\":" + JsonText(Reason(status)) + ",\"description\":" + JsonText(description) +
                      "}",
                  "application/json");
}

bool IsToken(std::string_view s)
{
  if (s.empty())
    return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
  });
}

std::string_view Trim(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

int HexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Percent-decoding; a malformed escape or a NUL (which would end a value early further on) refuses
// the request.
std::string Decode(std::string_view in, bool plusIsSpace)
{
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      const int hi = i + 2 < in.size() ? HexDigit(in[i + 1]) : -1;
      const int lo = i + 2 < in.size() ? HexDigit(in[i + 2]) : -1;
      if (hi < 0 || lo < 0)
        throw TRefusal{400, "The address holds a malformed percent escape"};
      c = char(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      c = ' ';
    }
    if (c == '\0')
      throw TRefusal{400, "The address holds a NUL character"};
    out += c;
  }
  return out;
}

void ParseQuery(std::string_view query, httplib::Params &params)
{
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (item.empty())
      continue;
    const size_t eq = item.find('=');
    params.emplace(Decode(item.substr(0, eq), true),
                   eq == std::string_view::npos ? std::string() : Decode(item.substr(eq + 1), true));
  }
}

// The request line and the headers, up to (not including) the blank line.
void ParseHead(std::string_view head, httplib::Request &req, const THttpLimits &limits)
{
  const size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    throw TRefusal{400, "The request line is malformed"};
  req.method = std::string(line.substr(0, sp1));
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  req.version = std::string(line.substr(sp2 + 1));
  if (!IsToken(req.method))
    throw TRefusal{400, "The request line is malformed"};
  if (req.version != "HTTP/1.1" && req.version != "HTTP/1.0")
    throw TRefusal{505, "Only HTTP/1.0 and HTTP/1.1 are spoken here"};
  if (req.target.empty() || req.target.front() != '/')
    throw TRefusal{400, "The request target must be a path"};
  for (const char c : req.target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      throw TRefusal{400, "The request target holds a control character"};
  const size_t question = req.target.find('?');
  req.path = Decode(std::string_view(req.target).substr(0, question), false);
  if (question != std::string::npos)
    ParseQuery(std::string_view(req.target).substr(question + 1), req.params);

  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  size_t count = 0;
  while (!rest.empty()) {
    const size_t end = rest.find("\r\n");
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    if (++count > limits.HeaderCount)
      throw TRefusal{431, "The request has more than " + std::to_string(limits.HeaderCount) + " headers"};
    const size_t colon = field.find(':');
    if (colon == std::string_view::npos || !IsToken(field.substr(0, colon)))
      throw TRefusal{400, "A header line is malformed"};
    const std::string_view value = Trim(field.substr(colon + 1));
    for (const char c : value)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
        throw TRefusal{400, "A header holds a control character"};
    req.headers.emplace(std::string(field.substr(0, colon)), std::string(value));
  }
}

// The body's length from the headers; -1 for a chunked body.
long long BodyLength(const httplib::Request &req, size_t limit)
{
  const bool chunked = req.has_header("Transfer-Encoding");
  if (chunked) {
    if (req.get_header_value_count("Transfer-Encoding") != 1 ||
        !EqualNoCase(req.get_header_value("Transfer-Encoding"), "chunked"))
      throw TRefusal{501, "Only the chunked transfer coding is understood"};
    if (req.has_header("Content-Length"))
      throw TRefusal{400, "A request cannot have both a length and a transfer coding"};
    return -1;
  }
  if (!req.has_header("Content-Length"))
    return 0;
  const size_t n = req.get_header_value_count("Content-Length");
  const std::string text = req.get_header_value("Content-Length");
  for (size_t i = 1; i < n; ++i)
    if (req.get_header_value("Content-Length", i) != text)
      throw TRefusal{400, "The request has conflicting lengths"};
  if (text.empty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    throw TRefusal{400, "The request's Content-Length is not a number"};
  const long long length = std::stoll(text);
  if (size_t(length) > limit)
    throw TRefusal{413, "The body is larger than " + std::to_string(limit) + " bytes"};
  return length;
}

// Inflates a gzip or deflate body into at most `limit` bytes.
void Inflate(std::string &body, bool gzip, size_t limit)
{
  z_stream z{};
  if (inflateInit2(&z, gzip ? 15 + 16 : 15) != Z_OK)
    throw TRefusal{500, "The body cannot be inflated"};
  std::string out;
  z.next_in = reinterpret_cast<Bytef *>(body.data());
  z.avail_in = uInt(body.size());
  char buffer[64 * 1024];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef *>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      throw TRefusal{400, "The compressed body is damaged"};
    }
    const size_t produced = sizeof buffer - z.avail_out;
    if (out.size() + produced > limit) {
      inflateEnd(&z);
      throw TRefusal{413, "The inflated body is larger than " + std::to_string(limit) + " bytes"};
    }
    // Grows by doubling, but never past the limit.
    if (out.size() + produced > out.capacity())
      out.reserve(std::min(limit, std::max(out.size() + produced, 2 * out.capacity())));
    out.append(buffer, produced);
    if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
      inflateEnd(&z);
      throw TRefusal{400, "The compressed body is cut short"};
    }
  }
  inflateEnd(&z);
  body = std::move(out);
}

// An answer as it goes out: the status line and headers, then the body as the handler made it,
// sent together without copying the body once more.
struct TAnswer {
  std::string Head;
  std::string Body;
  size_t Sent = 0; // of Head and Body together

  bool Done() const { return Sent == Head.size() + Body.size(); }
};

// `keepAlive`: an HTTP/1.0 client that asked to keep the connection is told it is kept.
TAnswer Serialize(httplib::Response &res, bool close, bool keepAlive = false)
{
  TAnswer a;
  a.Head = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
  for (const auto &[name, value] : res.headers) {
    if (EqualNoCase(name, "Content-Length") || EqualNoCase(name, "Connection") ||
        EqualNoCase(name, "Transfer-Encoding"))
      continue;
    a.Head += name + ": " + value + "\r\n";
  }
  a.Head += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  if (close)
    a.Head += "Connection: close\r\n";
  else if (keepAlive)
    a.Head += "Connection: keep-alive\r\n";
  a.Head += "\r\n";
  a.Body = std::move(res.body);
  return a;
}

enum class TSendResult { Done, Blocked, Failed };

// Sends what the socket takes without waiting.
TSendResult SendSome(int fd, TAnswer &a)
{
  while (!a.Done()) {
    iovec parts[2];
    int count = 0;
    if (a.Sent < a.Head.size())
      parts[count++] = {a.Head.data() + a.Sent, a.Head.size() - a.Sent};
    const size_t bodyFrom = a.Sent > a.Head.size() ? a.Sent - a.Head.size() : 0;
    if (bodyFrom < a.Body.size())
      parts[count++] = {a.Body.data() + bodyFrom, a.Body.size() - bodyFrom};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = size_t(count);
    const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return TSendResult::Blocked;
    if (n <= 0)
      return TSendResult::Failed;
    a.Sent += size_t(n);
  }
  return TSendResult::Done;
}

std::string SystemError(int error)
{
  return std::strerror(error);
}

} // namespace

// The event loop and the workers.
class THttpFront::TLoop {
public:
  TLoop(THttpFront &front, int listener) : Front(front), Limits(front.FLimits), Listener(listener) {}
  ~TLoop();

  void Start();
  void Stop();
  // Bytes of answers left to the event thread, not yet taken by their slow readers.
  std::atomic<size_t> AnswersWaiting{0};

private:
  enum class TState { Idle, Header, Body, Working, Writing, Lingering };

  struct TConnection {
    uint64_t Id = 0;
    int Fd = -1;
    TState State = TState::Idle;
    Clock::time_point Deadline;
    std::string In;
    size_t Scanned = 0; // bytes of In already searched for the end of the head
    std::unique_ptr<httplib::Request> Req;
    long long Length = 0;   // of the body; -1 chunked
    size_t BodyLimit = 0;   // of the request being read
    size_t Reserved = 0;    // of the body budget: the body's bytes received so far
    size_t WindowBytes = 0; // of the body, received in the current window of its minimum rate
    size_t BodyBytes = 0;   // of the body, received so far
    bool Waiting = false;   // for its share of the body budget, not read meanwhile
    // Of a body waiting for the budget since its last byte; empty once a byte came (the one chosen to
    // read on past the budget reads while still marked waiting).
    Clock::time_point WaitEnd;
    bool Close = false;          // after the answer being written
    Clock::time_point LingerEnd; // a closing connection reads what the peer still sends until then
    TAnswer Out;
    size_t OutCounted = 0; // of Out, in the bytes of answers waiting
    std::string RemoteAddr;
    int RemotePort = 0;
    std::string LocalAddr; // the address the client reached, whatever its Host header says
    int LocalPort = 0;
  };

  // A complete request keeps its share of the body budget until its answer is written out.
  // While a connection's request is being worked on, the event thread neither reads, writes nor
  // closes it, so the worker may send the answer itself; only what the socket does not take at
  // once is left to the event thread.
  struct TJob {
    uint64_t Connection;
    int Fd;
    std::unique_ptr<httplib::Request> Req;
    bool Close;
    size_t Reserved;
    Clock::time_point Queued;
  };
  struct TDone {
    uint64_t Connection;
    TAnswer Out; // partly sent by the worker
    bool Failed; // the peer is gone
    bool Close;
    size_t Reserved;
    size_t Counted; // of Out, in the bytes of answers waiting
  };

  void Run();
  // `large`: a worker of the requests with large bodies (pictures), which never take the others'.
  void Work(bool large);
  void Accept();
  void Wake();
  void Readable(TConnection &c);
  void Advance(TConnection &c);
  bool BodyComplete(TConnection &c);
  void Refuse(TConnection &c, const TRefusal &refusal);
  // `counted`: of the answer's bytes, already in AnswersWaiting (all of them when not given).
  void Answer(TConnection &c, TAnswer out, bool close, size_t counted = SIZE_MAX);
  void Writable(TConnection &c);
  void Close(uint64_t id);
  void Release(TConnection &c);
  // How much of its body a connection may read now: within the budget, and within its share of it
  // while others wait.
  size_t Allowance(const TConnection &c);
  void Wait(TConnection &c);
  // Reads on the connections that waited for the budget, as far as it now allows.
  void Resume();
  void Expire();
  void BeginStop();
  void Log(const httplib::Request &req, const httplib::Response &res) const;

  THttpFront &Front;
  const THttpLimits &Limits;
  int Listener;
  int Epoll = -1;
  int WakeFd = -1;
  std::thread Thread;
  std::vector<std::thread> Workers;
  std::map<uint64_t, std::unique_ptr<TConnection>> Connections;
  uint64_t NextId = 2;
  size_t Budget = 0; // body bytes reserved
  std::deque<uint64_t> BudgetWaits;
  // When bodies wait, the one of them closest to its end reads on past the budget, so that one
  // always finishes: the bodies read at once take at most the budget and one body more.
  uint64_t Finisher = 0;
  bool ResumeSoon = false;
  // Connections that had more to read when their turn ended: read again after the others' events.
  std::vector<uint64_t> ReadAgain;

  std::atomic<bool> StopAsked{false};
  bool Stopping = false;
  Clock::time_point StopDeadline;

  std::mutex Lock; // guards the queues below
  std::condition_variable JobReady;
  std::condition_variable LargeJobReady;
  std::deque<TJob> Jobs;
  std::deque<TJob> LargeJobs;
  std::deque<TDone> Done;
  bool WorkersEnd = false;
};

THttpFront::TLoop::~TLoop()
{
  Stop();
  for (auto &[id, c] : Connections)
    ::close(c->Fd);
  if (WakeFd >= 0)
    ::close(WakeFd);
  if (Epoll >= 0)
    ::close(Epoll);
}

void THttpFront::TLoop::Start()
{
  Epoll = epoll_create1(EPOLL_CLOEXEC);
  WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (Epoll < 0 || WakeFd < 0)
    throw Exception(
        QStringLiteral("Cannot start the server: %1").arg(QString::fromStdString(SystemError(errno))));
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = ListenerId;
  epoll_ctl(Epoll, EPOLL_CTL_ADD, Listener, &ev);
  ev.data.u64 = WakeId;
  epoll_ctl(Epoll, EPOLL_CTL_ADD, WakeFd, &ev);
  for (int i = 0; i < std::max(1, Limits.Workers); ++i)
    Workers.emplace_back([this] { Work(false); });
  for (int i = 0; i < std::max(1, Limits.LargeWorkers); ++i)
    Workers.emplace_back([this] { Work(true); });
  Thread = std::thread([this] { Run(); });
}

void THttpFront::TLoop::Stop()
{
  if (Thread.joinable()) {
    StopAsked = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
    Thread.join();
  }
  {
    std::lock_guard lock(Lock);
    WorkersEnd = true;
  }
  JobReady.notify_all();
  LargeJobReady.notify_all();
  for (std::thread &t : Workers)
    t.join();
  Workers.clear();
}

void THttpFront::TLoop::Log(const httplib::Request &req, const httplib::Response &res) const
{
  if (Front.FLogger)
    Front.FLogger(req, res);
}

void THttpFront::TLoop::Run()
{
  epoll_event events[256];
  auto lastScan = Clock::now();
  while (true) {
    if (StopAsked && !Stopping)
      BeginStop();
    if (Stopping && Connections.empty())
      break;
    if (ResumeSoon) {
      ResumeSoon = false;
      Resume();
    }
    const int n = epoll_wait(Epoll, events, int(std::size(events)), ReadAgain.empty() ? 50 : 0);
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[i].data.u64;
      if (id == ListenerId) {
        Accept();
        continue;
      }
      if (id == WakeId) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = ::read(WakeFd, &count, sizeof count);
        std::deque<TDone> done;
        {
          std::lock_guard lock(Lock);
          done.swap(Done);
        }
        for (TDone &d : done) {
          Budget -= d.Reserved;
          ResumeSoon = ResumeSoon || (d.Reserved > 0 && !BudgetWaits.empty());
          const auto it = Connections.find(d.Connection);
          if (it == Connections.end() || d.Failed) {
            AnswersWaiting -= d.Counted;
            if (it != Connections.end())
              Close(d.Connection);
            continue;
          }
          Answer(*it->second, std::move(d.Out), d.Close || Stopping, d.Counted);
        }
        continue;
      }
      const auto it = Connections.find(id);
      if (it == Connections.end())
        continue;
      TConnection &c = *it->second;
      if (events[i].events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) {
        if (c.State == TState::Writing)
          Writable(c);
        if (!Connections.count(id))
          continue;
      }
      if (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP))
        Readable(c);
    }
    std::vector<uint64_t> again;
    again.swap(ReadAgain);
    for (const uint64_t id : again)
      if (const auto it = Connections.find(id); it != Connections.end())
        Readable(*it->second);
    const auto now = Clock::now();
    if (now - lastScan >= 50ms) {
      lastScan = now;
      Expire();
    }
  }
}

void THttpFront::TLoop::BeginStop()
{
  Stopping = true;
  StopDeadline = Clock::now() + std::chrono::milliseconds(Limits.StopMs);
  epoll_ctl(Epoll, EPOLL_CTL_DEL, Listener, nullptr);
  std::vector<uint64_t> idle;
  for (auto &[id, c] : Connections) {
    c->Close = true;
    if (c->State == TState::Idle)
      idle.push_back(id);
    else if (c->State != TState::Working)
      c->Deadline = std::min(c->Deadline, StopDeadline);
  }
  for (const uint64_t id : idle)
    Close(id);
}

void THttpFront::TLoop::Accept()
{
  while (true) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int fd = accept4(Listener, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
      return; // EAGAIN, or a connection gone before it was taken
    if (Stopping || Connections.size() >= Limits.Connections) {
      ::close(fd);
      continue;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_unique<TConnection>();
    c->Id = NextId++;
    c->Fd = fd;
    c->Deadline = Clock::now() + std::chrono::milliseconds(Limits.IdleMs);
    char host[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
      const auto *in = reinterpret_cast<const sockaddr_in *>(&addr);
      inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
      c->RemotePort = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto *in = reinterpret_cast<const sockaddr_in6 *>(&addr);
      inet_ntop(AF_INET6, &in->sin6_addr, host, sizeof host);
      c->RemotePort = ntohs(in->sin6_port);
    }
    c->RemoteAddr = host;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) == 0) {
      char name[INET6_ADDRSTRLEN] = {};
      if (local.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&local);
        inet_ntop(AF_INET, &in->sin_addr, name, sizeof name);
        c->LocalPort = ntohs(in->sin_port);
        c->LocalAddr = name;
      } else if (local.ss_family == AF_INET6) {
        const auto *in = reinterpret_cast<const sockaddr_in6 *>(&local);
        inet_ntop(AF_INET6, &in->sin6_addr, name, sizeof name);
        c->LocalPort = ntohs(in->sin6_port);
        c->LocalAddr = std::string("[") + name + "]";
      }
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.u64 = c->Id;
    if (epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
      ::close(fd);
      continue;
    }
    Connections.emplace(c->Id, std::move(c));
  }
}

void THttpFront::TLoop::Readable(TConnection &c)
{
  const uint64_t id = c.Id;
  char buffer[64 * 1024];
  // A turn of one connection reads this much at most: a large body arriving over loopback would
  // otherwise keep the thread until it is all in, and a punch's few bytes would wait behind it.
  constexpr size_t Turn = 1024 * 1024;
  size_t taken = 0;
  while (c.State == TState::Idle || c.State == TState::Header || c.State == TState::Body ||
         c.State == TState::Lingering) {
    if (taken >= Turn) {
      ReadAgain.push_back(id);
      return;
    }
    const bool body = c.State == TState::Body;
    size_t want = sizeof buffer;
    if (body) {
      want = std::min(want, Allowance(c));
      if (want == 0) {
        Wait(c);
        return;
      }
    }
    const ssize_t n = ::recv(c.Fd, buffer, want, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return;
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // The peer is gone or done sending; a request not complete by now never will be.
      Close(id);
      return;
    }
    taken += size_t(n);
    if (c.State == TState::Lingering) {
      c.Deadline = std::min(Clock::now() + LingerQuiet, c.LingerEnd);
      continue;
    }
    c.In.append(buffer, size_t(n));
    if (body) {
      c.WaitEnd = {};
      Budget += size_t(n);
      c.Reserved += size_t(n);
      c.BodyBytes += size_t(n);
      c.WindowBytes += size_t(n);
      if (c.WindowBytes >= Limits.BodyRate * size_t(Limits.BodyWindowMs) / 1000) {
        c.WindowBytes = 0;
        c.Deadline = Clock::now() + std::chrono::milliseconds(Limits.BodyWindowMs);
      }
    }
    Advance(c);
    if (!Connections.count(id))
      return;
  }
}

void THttpFront::TLoop::Advance(TConnection &c)
{
  try {
    while (true) {
      if (c.State == TState::Idle) {
        // Empty lines between requests are allowed.
        const size_t start = c.In.find_first_not_of("\r\n");
        c.In.erase(0, start == std::string::npos ? c.In.size() : start);
        if (c.In.empty())
          return;
        c.State = TState::Header;
        c.Scanned = 0;
        c.Deadline = Clock::now() + std::chrono::milliseconds(Limits.HeaderMs);
      }
      if (c.State == TState::Header) {
        const size_t end = c.In.find("\r\n\r\n", c.Scanned > 3 ? c.Scanned - 3 : 0);
        c.Scanned = c.In.size();
        if ((end == std::string::npos ? c.In.size() : end + 4) > Limits.HeaderBytes) {
          const std::string limit = std::to_string(Limits.HeaderBytes);
          if (std::min(c.In.find("\r\n"), c.In.size()) > Limits.HeaderBytes)
            throw TRefusal{414, "The request line is longer than " + limit + " bytes"};
          throw TRefusal{431, "The request's headers are longer than " + limit + " bytes"};
        }
        if (end == std::string::npos)
          return;
        c.Req = std::make_unique<httplib::Request>();
        c.Req->remote_addr = c.RemoteAddr;
        c.Req->remote_port = c.RemotePort;
        c.Req->local_addr = c.LocalAddr;
        c.Req->local_port = c.LocalPort;
        ParseHead(std::string_view(c.In).substr(0, end), *c.Req, Limits);
        c.In.erase(0, end + 4);
        c.BodyLimit = Front.BodyLimitFor(*c.Req);
        c.Length = BodyLength(*c.Req, c.BodyLimit);
        const size_t need = c.Length < 0 ? 0 : size_t(c.Length);
        // The budget is taken as the body arrives, not as its head announces it: what came with
        // the head now.
        Budget += c.In.size();
        c.Reserved = c.In.size();
        c.BodyBytes = c.WindowBytes = c.In.size();
        const std::string connection = c.Req->get_header_value("Connection");
        if (EqualNoCase(connection, "close") ||
            (c.Req->version == "HTTP/1.0" && !EqualNoCase(connection, "keep-alive")))
          c.Close = true;
        c.State = TState::Body;
        c.Deadline = Clock::now() + std::chrono::milliseconds(Limits.BodyWindowMs);
        c.In.reserve(need); // the body arrives into its final size, without doubling
        if (c.Length != 0 && c.In.empty() && EqualNoCase(c.Req->get_header_value("Expect"), "100-continue")) {
          static const char Continue[] = "HTTP/1.1 100 Continue\r\n\r\n";
          [[maybe_unused]] const ssize_t n = ::send(c.Fd, Continue, sizeof Continue - 1, MSG_NOSIGNAL);
        }
      }
      if (c.State == TState::Body) {
        if (!BodyComplete(c))
          return;
        c.State = TState::Working;
        if (Finisher == c.Id)
          Finisher = 0;
        const bool large = c.BodyLimit > Limits.BodyBytes;
        {
          std::lock_guard lock(Lock);
          (large ? LargeJobs : Jobs)
              .push_back(TJob{c.Id, c.Fd, std::move(c.Req), c.Close, c.Reserved, Clock::now()});
        }
        c.Reserved = 0;
        (large ? LargeJobReady : JobReady).notify_one();
        return;
      }
      return;
    }
  } catch (const TRefusal &refusal) {
    Refuse(c, refusal);
  }
}

// Moves the body from the input into the request once it is all there.
bool THttpFront::TLoop::BodyComplete(TConnection &c)
{
  if (c.Length >= 0) {
    if (c.In.size() < size_t(c.Length))
      return false;
    if (c.In.size() == size_t(c.Length)) {
      c.Req->body = std::move(c.In);
      c.In = std::string();
    } else {
      c.Req->body = c.In.substr(0, size_t(c.Length));
      c.In.erase(0, size_t(c.Length));
      c.In.shrink_to_fit();
    }
    return true;
  }
  // Chunked: size line, data, CRLF, ... a zero size, trailers, a blank line.
  while (true) {
    const size_t lineEnd = c.In.find("\r\n");
    if (lineEnd == std::string::npos) {
      if (c.In.size() > 1024)
        throw TRefusal{400, "A chunk size line is malformed"};
      return false;
    }
    const std::string_view sizeText = std::string_view(c.In).substr(0, std::min(lineEnd, c.In.find(';')));
    if (sizeText.empty() || sizeText.size() > 8 ||
        !std::all_of(sizeText.begin(), sizeText.end(), [](char ch) { return HexDigit(ch) >= 0; }))
      throw TRefusal{400, "A chunk size line is malformed"};
    const size_t size = std::stoul(std::string(sizeText), nullptr, 16);
    if (size == 0) {
      const size_t trailerEnd =
          c.In.compare(lineEnd + 2, 2, "\r\n") == 0 ? lineEnd + 2 : c.In.find("\r\n\r\n", lineEnd);
      if (trailerEnd == std::string::npos) {
        if (c.In.size() > Limits.HeaderBytes)
          throw TRefusal{431, "The request's trailers are too long"};
        return false;
      }
      c.In.erase(0, trailerEnd + 2 + (trailerEnd == lineEnd + 2 ? 0 : 2));
      return true;
    }
    if (c.Req->body.size() + size > c.BodyLimit)
      throw TRefusal{413, "The body is larger than " + std::to_string(c.BodyLimit) + " bytes"};
    if (c.In.size() < lineEnd + 2 + size + 2)
      return false;
    if (c.In.compare(lineEnd + 2 + size, 2, "\r\n") != 0)
      throw TRefusal{400, "A chunk does not end where its size says"};
    c.Req->body.append(c.In, lineEnd + 2, size);
    c.In.erase(0, lineEnd + 2 + size + 2);
  }
}

void THttpFront::TLoop::Release(TConnection &c)
{
  if (Finisher == c.Id)
    Finisher = 0;
  c.Waiting = false;
  c.WaitEnd = {};
  const bool freed = c.Reserved > 0;
  Budget -= c.Reserved;
  c.Reserved = 0;
  if (freed && !BudgetWaits.empty())
    ResumeSoon = true;
}

size_t THttpFront::TLoop::Allowance(const TConnection &c)
{
  if (c.Id == Finisher)
    return SIZE_MAX;
  size_t free = Budget < Limits.BodyBudget ? Limits.BodyBudget - Budget : 0;
  const bool othersWait = BudgetWaits.size() > (c.Waiting ? 1u : 0u);
  if (free > 0 && othersWait) {
    size_t reading = 0;
    for (const auto &[id, other] : Connections)
      reading += other->State == TState::Body ? 1 : 0;
    const size_t share = Limits.BodyBudget / std::max<size_t>(1, reading);
    free = c.Reserved < share ? std::min(free, share - c.Reserved) : 0;
  }
  return free;
}

void THttpFront::TLoop::Wait(TConnection &c)
{
  if (!c.Waiting) {
    c.Waiting = true;
    BudgetWaits.push_back(c.Id);
  }
  // As long as a complete request may wait for a worker.
  if (c.WaitEnd == Clock::time_point())
    c.WaitEnd = Clock::now() + std::chrono::milliseconds(Limits.QueueMs);
  if (Finisher != 0)
    return;
  // The waiting body with the fewest bytes still to come reads on.
  TConnection *closest = nullptr;
  for (const uint64_t id : BudgetWaits) {
    const auto it = Connections.find(id);
    if (it == Connections.end() || !it->second->Waiting)
      continue;
    TConnection &w = *it->second;
    const size_t left = w.Length < 0 ? SIZE_MAX : size_t(w.Length) - std::min(size_t(w.Length), w.BodyBytes);
    const size_t best = !closest || closest->Length < 0
                            ? SIZE_MAX
                            : size_t(closest->Length) - std::min(size_t(closest->Length), closest->BodyBytes);
    if (!closest || left < best)
      closest = &w;
  }
  if (closest) {
    Finisher = closest->Id;
    ResumeSoon = true;
  }
}

void THttpFront::TLoop::Resume()
{
  std::deque<uint64_t> waiting;
  waiting.swap(BudgetWaits);
  for (const uint64_t id : waiting) {
    const auto it = Connections.find(id);
    if (it == Connections.end() || !it->second->Waiting)
      continue;
    TConnection &c = *it->second;
    c.Waiting = false;
    // The time it waited is the server's: its minimum rate counts again from now.
    c.WindowBytes = 0;
    c.Deadline = Clock::now() + std::chrono::milliseconds(Limits.BodyWindowMs);
    Readable(c);
  }
}

void THttpFront::TLoop::Refuse(TConnection &c, const TRefusal &refusal)
{
  Release(c);
  httplib::Response res;
  SetError(res, refusal.Status, refusal.Description);
  httplib::Request req = c.Req ? std::move(*c.Req) : httplib::Request();
  Log(req, res);
  c.Req.reset();
  c.In.clear();
  Answer(c, Serialize(res, true), true);
}

void THttpFront::TLoop::Answer(TConnection &c, TAnswer out, bool close, size_t counted)
{
  c.Out = std::move(out);
  if (counted == SIZE_MAX) {
    counted = c.Out.Head.size() + c.Out.Body.size() - c.Out.Sent;
    AnswersWaiting += counted;
  }
  c.OutCounted = counted;
  c.Close = c.Close || close;
  c.State = TState::Writing;
  c.Deadline = Clock::now() + std::chrono::milliseconds(Limits.WriteMs);
  if (Stopping)
    c.Deadline = std::min(c.Deadline, std::max(StopDeadline, Clock::now() + 200ms));
  Writable(c);
}

void THttpFront::TLoop::Writable(TConnection &c)
{
  const uint64_t id = c.Id;
  const TSendResult result = SendSome(c.Fd, c.Out);
  if (result == TSendResult::Blocked)
    return;
  if (result == TSendResult::Failed) {
    Close(id);
    return;
  }
  c.Out = TAnswer();
  AnswersWaiting -= c.OutCounted;
  c.OutCounted = 0;
  if (c.Close) {
    // Reads what the peer still sends, so that closing does not reset the connection before the
    // peer has read the answer: a client refused early often writes its whole body before it
    // reads. While it keeps sending, up to a bound, the connection stays.
    ::shutdown(c.Fd, SHUT_WR);
    c.State = TState::Lingering;
    c.LingerEnd = Clock::now() + (Stopping ? 100ms : LingerMax);
    c.Deadline = std::min(Clock::now() + LingerQuiet, c.LingerEnd);
    Readable(c);
    return;
  }
  c.State = TState::Idle;
  c.Deadline = Clock::now() + std::chrono::milliseconds(Limits.IdleMs);
  Advance(c);
  if (Connections.count(id))
    Readable(c);
}

void THttpFront::TLoop::Close(uint64_t id)
{
  const auto it = Connections.find(id);
  if (it == Connections.end())
    return;
  Release(*it->second);
  AnswersWaiting -= it->second->OutCounted;
  if (it->second->State == TState::Working) {
    // Its worker still answers; the answer then finds no connection.
    ::shutdown(it->second->Fd, SHUT_RDWR);
  }
  epoll_ctl(Epoll, EPOLL_CTL_DEL, it->second->Fd, nullptr);
  ::close(it->second->Fd);
  Connections.erase(it);
}

void THttpFront::TLoop::Expire()
{
  const auto now = Clock::now();
  std::vector<uint64_t> late;
  for (auto &[id, c] : Connections)
    if (c->State != TState::Working &&
        (c->Waiting && !Stopping ? c->WaitEnd != Clock::time_point() && c->WaitEnd <= now
                                 : c->Deadline <= now))
      late.push_back(id);
  for (const uint64_t id : late) {
    TConnection &c = *Connections.at(id);
    if (c.Waiting && !Stopping)
      Refuse(c, TRefusal{503, "The server is busy; try again shortly"});
    else if ((c.State == TState::Header || c.State == TState::Body) && !Stopping)
      Refuse(c, TRefusal{408, "The request did not arrive in time"});
    else
      Close(id);
  }
}

void THttpFront::TLoop::Work(bool large)
{
  // The body of this worker's last answer, kept for the next one: a day's load asked again after
  // every post would otherwise fault a fresh buffer of its size in, page by page.
  std::string spare;
  while (true) {
    TJob job;
    {
      std::unique_lock lock(Lock);
      std::deque<TJob> &jobs = large ? LargeJobs : Jobs;
      (large ? LargeJobReady : JobReady).wait(lock, [&] { return WorkersEnd || !jobs.empty(); });
      if (jobs.empty())
        return;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    httplib::Response res;
    res.body = std::exchange(spare, std::string()); // spare is empty until an answer is kept again
    res.body.clear();
    try {
      if (Clock::now() - job.Queued > std::chrono::milliseconds(Limits.QueueMs))
        throw TRefusal{503, "The server is busy; try again shortly"};
      Front.Dispatch(*job.Req, res);
    } catch (const TRefusal &refusal) {
      SetError(res, refusal.Status, refusal.Description);
    } catch (const std::exception &) {
      SetError(res, 500, "The request could not be completed");
    }
    Log(*job.Req, res);
    TAnswer out = Serialize(res, job.Close, job.Req->version == "HTTP/1.0");
    // An answer to HEAD is that to GET without its body (its length still said).
    if (job.Req->method == "HEAD")
      out.Body.clear();
    job.Req.reset();
    // Counted from here on, so that a large answer being made waits for this one too.
    size_t counted = out.Head.size() + out.Body.size();
    AnswersWaiting += counted;
    if (std::exchange(HoldsAnswerRoom, false))
      Front.FBuildingLarge.unlock();
    // A client that reads at a normal pace gets the whole answer from here; a slow one holds the
    // worker only briefly before the event thread takes over.
    const auto patience = Clock::now() + 100ms;
    TSendResult result;
    while ((result = SendSome(job.Fd, out)) == TSendResult::Blocked) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(patience - Clock::now()).count();
      pollfd p{job.Fd, POLLOUT, 0};
      if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
        break;
    }
    if (result != TSendResult::Blocked) {
      if (out.Body.capacity() <= KeptBodyBytes)
        spare = std::move(out.Body);
      out = TAnswer(); // freed by the thread that made it
    }
    const size_t left = out.Head.size() + out.Body.size() - out.Sent;
    AnswersWaiting -= counted - left;
    counted = left;
    {
      std::lock_guard lock(Lock);
      Done.push_back(TDone{job.Connection, std::move(out), result == TSendResult::Failed, job.Close,
                           job.Reserved, counted});
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
  }
}

THttpFront::THttpFront(THttpLimits limits) : FLimits(limits) {}

THttpFront::~THttpFront()
{
  Stop();
  if (FListener >= 0)
    ::close(FListener);
}

void THttpFront::Get(const std::string &pattern, Handler handler)
{
  FRoutes.push_back(TRoute{"GET", std::regex(pattern), std::move(handler)});
}

void THttpFront::Post(const std::string &pattern, Handler handler)
{
  FRoutes.push_back(TRoute{"POST", std::regex(pattern), std::move(handler)});
}

void THttpFront::AllowLargeBody(const std::string &pattern, size_t bodyBytes, Admission admit)
{
  FLargeBodies.push_back(TLargeBody{std::regex(pattern), bodyBytes, std::move(admit)});
}

size_t THttpFront::BodyLimitFor(const httplib::Request &head) const
{
  if (head.method == "POST") {
    for (const TLargeBody &large : FLargeBodies) {
      if (!std::regex_match(head.path, large.Pattern))
        continue;
      if (const auto refusal = large.Admit(head))
        throw TRefusal{refusal->first, refusal->second};
      return std::max(large.BodyBytes, FLimits.BodyBytes);
    }
  }
  return FLimits.BodyBytes;
}

void THttpFront::SetLogger(Logger logger)
{
  FLogger = std::move(logger);
}

int THttpFront::Bind(const std::string &host, int port)
{
  const QString where = QStringLiteral("%1:%2").arg(QString::fromStdString(host)).arg(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo *found = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0)
    throw Exception(
        QStringLiteral("Cannot listen on %1: %2").arg(where, QString::fromUtf8(gai_strerror(rc))));
  int error = 0;
  for (addrinfo *a = found; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // Address reuse lets a restart bind while old connections linger; sharing the port with a
    // running server (SO_REUSEPORT) is never wanted.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
      FListener = fd;
      break;
    }
    error = errno;
    ::close(fd);
  }
  freeaddrinfo(found);
  if (FListener < 0)
    throw Exception(
        QStringLiteral("Cannot listen on %1: %2").arg(where, QString::fromStdString(SystemError(error))));
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  getsockname(FListener, reinterpret_cast<sockaddr *>(&addr), &len);
  return addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_port)
                                    : ntohs(reinterpret_cast<const sockaddr_in *>(&addr)->sin_port);
}

void THttpFront::Start()
{
  FLoop = std::make_unique<TLoop>(*this, FListener);
  FLoop->Start();
}

void THttpFront::Stop()
{
  if (FLoop) {
    FLoop->Stop();
    FLoop.reset();
  }
  if (FListener >= 0) {
    ::close(FListener);
    FListener = -1;
  }
}

bool THttpFront::ReserveAnswerRoom(std::chrono::milliseconds within) const
{
  if (HoldsAnswerRoom)
    return true;
  const auto until = Clock::now() + within;
  if (!FBuildingLarge.try_lock_until(until))
    return false;
  while (FLoop && FLoop->AnswersWaiting.load() > FLimits.WaitingAnswers) {
    if (Clock::now() >= until) {
      FBuildingLarge.unlock();
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  HoldsAnswerRoom = true;
  return true;
}

void THttpFront::Dispatch(httplib::Request &req, httplib::Response &res) const
{
  const std::string encoding = req.get_header_value("Content-Encoding");
  if (!encoding.empty() && !EqualNoCase(encoding, "identity")) {
    const bool gzip = EqualNoCase(encoding, "gzip") || EqualNoCase(encoding, "x-gzip");
    if (!gzip && !EqualNoCase(encoding, "deflate"))
      throw TRefusal{415, "The body's content coding is not understood: " + encoding};
    // A few at a time, so that inflated bodies together stay within a known size and the
    // workers stay free for other requests.
    if (!FInflating.try_acquire())
      throw TRefusal{503, "The server is busy; try again shortly"};
    try {
      Inflate(req.body, gzip, FLimits.InflatedBytes);
    } catch (...) {
      FInflating.release();
      throw;
    }
    FInflating.release();
  }
  bool pathKnown = false;
  const std::string method = req.method == "HEAD" ? std::string("GET") : req.method;
  for (const TRoute &route : FRoutes) {
    if (!std::regex_match(req.path, req.matches, route.Pattern))
      continue;
    pathKnown = true;
    if (route.Method != method)
      continue;
    route.Run(req, res);
    if (res.status == -1)
      res.status = 200;
    return;
  }
  req.matches = httplib::Match();
  if (pathKnown)
    SetError(res, 405, "The resource does not take " + req.method);
  else
    SetError(res, 404, "Unknown resource");
}
