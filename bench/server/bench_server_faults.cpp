// qvx-server under load, faults and attack, on loopback: many keep-alive clients beside slow
// sockets, floods of bodies, gzip bodies and headers, floods of oversized distance requests, large
// loads one after the other, many clients changing one record at once and deletions from stale
// reads; pictures posted beside punches (a JPEG with a scan repeated 50,000 times, ten camera JPEGs),
// unread large answers, four photos over an 8 Mbit/s uplink and four senders beside a trickling one.
// For each scenario it prints the requests sent, served, refused and lost, and whether its goal is
// met; it ends by itself (about a minute) and exits non-zero when a goal is missed.
//
//   bench_server_faults [seconds per load scenario] [scenarios: slow,floods,maps,punches,trickle,uplink,
//                                                    loads,records,kill; all when none]

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "TestImages.h"
#include "TestServer.h"
#include "codec/FDJson.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Path prefix of the server's endpoints; the hand-built request heads below join it too.
const std::string Base = "/RADServer11/EMSServer.dll/";

// For Count, each request adds to Sent and to exactly one of Served, Refused or Lost; OneRecord
// and KillDuringPosts also add to Lost the losses they find afterwards, and KillDuringPosts takes
// cut-off posts out of Sent again.
struct TTally {
  std::atomic<long> Sent{0};
  std::atomic<long> Served{0};  // 2xx
  std::atomic<long> Refused{0}; // an error status
  std::atomic<long> Lost{0};    // no answer
  // Guards Ms, and in FloodScenario the map of statuses as well.
  std::mutex Lock;
  std::vector<double> Ms; // latencies of served requests

  void Count(const httplib::Result &r, double ms)
  {
    ++Sent;
    if (!r) {
      ++Lost;
      return;
    }
    // Only 2xx latencies go to Ms, so percentiles describe served requests alone; any other
    // status, 3xx included, counts as refused.
    if (r->status >= 200 && r->status < 300) {
      ++Served;
      std::lock_guard lock(Lock);
      Ms.push_back(ms);
    } else {
      ++Refused;
    }
  }
  // Sorts Ms in place and picks index p × size, clamped to the last: of 200 latencies p = 0.5
  // gives index 100, p = 0.99 gives 198, and p = 1.0 gives 200, clamped to 199, the slowest. An
  // empty tally gives 0, which passes any "under" goal.
  double Percentile(double p)
  {
    std::lock_guard lock(Lock);
    if (Ms.empty())
      return 0;
    std::sort(Ms.begin(), Ms.end());
    return Ms[std::min(Ms.size() - 1, size_t(p * double(Ms.size())))];
  }
};

// Cleared by any missed goal or by a scenario that cannot set itself up; main's exit status reads
// it.
bool AllGoalsMet = true;

// Prints one scenario on two lines, the second indented by an empty %34s so the goal sits under
// the figures, and folds the goal into AllGoalsMet.
void Report(const char *scenario, TTally &t, const QString &figures, bool goal, const char *goalText)
{
  AllGoalsMet = AllGoalsMet && goal;
  std::printf("%-34s sent %7ld  served %7ld  refused %6ld  lost %4ld  %s\n%34s goal: %s -> %s\n", scenario,
              t.Sent.load(), t.Served.load(), t.Refused.load(), t.Lost.load(), qPrintable(figures), "",
              goalText, goal ? "met" : "NOT MET");
  std::fflush(stdout);
}

// Resident memory of a process in MB, and the largest seen while sampling.
class TRssSampler {
public:
  // The thread starts in the initializer list and its Run reads FPid, FStop and FPeakKb, so
  // FThread must stay declared after them to start only once they are initialized.
  explicit TRssSampler(qint64 pid) : FPid(pid), FThread([this] { Run(); }) {}
  // Stops and joins the sampler; the scopes in LargeLoads and UnreadAnswers rely on this to end
  // sampling before their "a second after" reading.
  ~TRssSampler()
  {
    FStop = true;
    FThread.join();
  }
  // FPeakKb holds kB as read from VmRSS; divided by 1,024 for MB.
  double PeakMb() const { return double(FPeakKb.load()) / 1024.0; }
  // The VmRSS line of /proc/<pid>/status, in kB; 0 when the file cannot be read, as when the
  // process is gone.
  static long CurrentKb(qint64 pid)
  {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
      return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:"))
        return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
  }

private:
  void Run()
  {
    while (!FStop) {
      // Only this thread writes FPeakKb, so the read and store need no compare-exchange. A peak
      // shorter than the 20 ms between samples can go unseen.
      FPeakKb = std::max(FPeakKb.load(), CurrentKb(FPid));
      std::this_thread::sleep_for(20ms);
    }
  }
  qint64 FPid;
  std::atomic<bool> FStop{false};
  std::atomic<long> FPeakKb{0};
  std::thread FThread;
};

// Returns a socket connected to the loopback port, or -1 when the connection is refused.
int Connect(int port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // 15 s limits on blocking send and recv, so a server that neither reads nor answers ends a flood
  // or a trickle instead of hanging it; SendPost raises them to 120 s.
  timeval tv{15, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(quint16(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `head`, then `body` over and over up to `bodyBytes` (or until the server stops reading), and
// returns the answer's status; 0 when none came.
int Flood(int port, const std::string &head, const std::string &body, size_t bodyBytes)
{
  const int fd = Connect(port);
  if (fd < 0)
    return 0;
  // MSG_NOSIGNAL turns a write to a socket the server closed into an error return instead of
  // SIGPIPE ending the program; every send here uses it.
  bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
  // Each send starts again at the start of `body`, so a short body is repeated: 64 KB of junk
  // 1,024 times makes the 64 MB sent after a head announcing 2 GB. The loop stops early once the
  // server stops reading or closes.
  for (size_t sent = 0; open && sent < bodyBytes;) {
    const size_t n = std::min(body.size(), bodyBytes - sent);
    const ssize_t r = ::send(fd, body.data(), n, MSG_NOSIGNAL);
    open = r > 0;
    sent += open ? size_t(r) : 0;
  }
  char answer[64] = {};
  const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
  ::close(fd);
  // "HTTP/1.1 " is 9 bytes and the code 3 more, so fewer than 12 bytes, another protocol line, or
  // nothing within the 15 s limit all give 0.
  return n >= 12 && std::strncmp(answer, "HTTP/1.1 ", 9) == 0 ? std::atoi(answer + 9) : 0;
}

// Empty string when the login fails or its answer has no sessionToken; main treats empty as not
// logged in.
std::string Login(int port)
{
  httplib::Client client("127.0.0.1", port);
  const httplib::Result r =
      client.Post(Base + "users/login", R"({"username":"admin","password":"demo"})", "application/json");
  if (!r || r->status != 200)
    return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("sessionToken")]
      .toString()
      .toStdString();
}

// One day as both start and end date in MM/dd/yyyy, for department 10; daysBack = 1 is yesterday.
httplib::Params DayParams(int daysBack = 0)
{
  const std::string day =
      QDate::currentDate().addDays(-daysBack).toString(QStringLiteral("MM/dd/yyyy")).toStdString();
  return {{"Database", "CV_CORVETH"}, {"DEPARTMENT_ID", "10"}, {"START_DATE", day}, {"END_DATE", day}};
}

// Yesterday's time records into `table` (today's may not have begun yet, early in the morning);
// false when the load fails or holds none.
bool LoadDay(httplib::Client &client, const httplib::Headers &headers, TFDTable &table)
{
  const httplib::Result r = client.Get(Base + "TimeClock/GetTimeClock", DayParams(1), headers);
  if (!r || r->status != 200)
    return false;
  // Reads the FireDAC JSON answer; only its first table is kept.
  TFDDocument doc = FDJsonRead(QByteArray::fromStdString(r->body));
  if (doc.Tables.empty() || doc.Tables.front().Rows.empty())
    return false;
  table = std::move(doc.Tables.front());
  return true;
}

// 200 keep-alive clients loading a day at random pauses while 16 sockets trickle a header a byte at
// a time and reconnect whenever the server lets them go.
void KeepAliveAndSlow(int port, const std::string &token, int seconds)
{
  TTally t;
  std::atomic<bool> stop{false};
  std::vector<std::thread> slow;
  // Each slow socket sends the head one byte at a time, wrapping at its end through k %
  // head.size(), so the header never ends with an empty line and the request is never complete.
  for (int i = 0; i < 16; ++i)
    slow.emplace_back([&] {
      const std::string head = "GET " + Base + "TimeClock/GetShifts?Database=CV_CORVETH HTTP/1.1\r\nX-Slow: ";
      while (!stop) {
        const int fd = Connect(port);
        // A refused connection ends this socket's loop for good.
        if (fd < 0)
          break;
        // The 4 s between bytes is slept in 100 ms steps so stop is seen within 100 ms; when a
        // send fails because the server let the socket go, it is closed and the outer loop
        // connects again.
        for (size_t k = 0; !stop && ::send(fd, head.data() + (k % head.size()), 1, MSG_NOSIGNAL) == 1; ++k)
          for (int w = 0; w < 40 && !stop; ++w)
            std::this_thread::sleep_for(100ms); // a byte every 4 s
        ::close(fd);
      }
    });
  // Lets the slow sockets connect before the clients start.
  std::this_thread::sleep_for(500ms);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  for (int i = 0; i < 200; ++i)
    clients.emplace_back([&, i] {
      std::mt19937 random{unsigned(i)};
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(15, 0);
      const httplib::Headers headers = {{"X-Embarcadero-Session-Token", token}};
      while (Clock::now() < end) {
        const auto start = Clock::now();
        httplib::Result r = client.Get(Base + "TimeClock/GetTimeClock", DayParams(), headers);
        if (!r) // a kept connection the server had just closed: one retry, as every HTTP client does
          r = client.Get(Base + "TimeClock/GetTimeClock", DayParams(), headers);
        // The latency includes the retry, when one was made.
        t.Count(r, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 3000));
      }
    });
  for (std::thread &c : clients)
    c.join();
  stop = true;
  for (std::thread &s : slow)
    s.join();
  const double p50 = t.Percentile(0.5);
  const double p99 = t.Percentile(0.99);
  // Goal: every load served, none refused or lost, p99 under 500 ms.
  Report("200 keep-alive + 16 slow sockets", t,
         QStringLiteral("p50 %1 ms, p99 %2 ms").arg(p50, 0, 'f', 1).arg(p99, 0, 'f', 1),
         t.Lost == 0 && t.Refused == 0 && p99 < 500, "all served, p99 < 500 ms");
}

// Floods of 16 connections at once, each `rounds` times; every one must be refused.
void FloodScenario(const char *name, qint64 pid, int port, const std::string &head, const std::string &body,
                   size_t bodyBytes, int rounds)
{
  // 16 × rounds connections, 64 with 4 rounds. A status of 400 or more counts as refused, 0 as
  // lost, anything else as served, so the goal needs every connection answered with an error.
  TTally t;
  std::map<int, int> statuses;
  TRssSampler rss(pid);
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < rounds; ++k) {
        const int status = Flood(port, head, body, bodyBytes);
        ++t.Sent;
        (status >= 400 ? t.Refused : status == 0 ? t.Lost : t.Served)++;
        std::lock_guard lock(t.Lock);
        ++statuses[status];
      }
    });
  for (std::thread &th : threads)
    th.join();
  // Gives the sampler time for a reading after the last flood.
  std::this_thread::sleep_for(200ms);
  const double peak = rss.PeakMb();
  QStringList answers;
  for (const auto &[status, count] : statuses)
    answers << QStringLiteral("%1 x%2").arg(status).arg(count);
  Report(name, t, QStringLiteral("answers %1; peak RSS %2 MB").arg(answers.join(u", ")).arg(peak, 0, 'f', 0),
         t.Refused == t.Sent && peak < 500, "each refused at once, RSS < 500 MB");
}

// A gzip stream (window bits 15 + 16 choose zlib's gzip wrapper) of `inflated` zero bytes, fed 1
// MiB at a time: for 1 GiB, 1,024 blocks, the last with Z_FINISH.
std::string GzipBomb(size_t inflated)
{
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string zeros(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  for (size_t done = 0; done < inflated; done += zeros.size()) {
    z.next_in = reinterpret_cast<Bytef *>(zeros.data());
    z.avail_in = uInt(zeros.size());
    const int flush = done + zeros.size() >= inflated ? Z_FINISH : Z_NO_FLUSH;
    // Drains deflate until it leaves room in the 64 KiB buffer, which means it has taken all of
    // this block's input and, on Z_FINISH, written the stream's end.
    do {
      z.next_out = reinterpret_cast<Bytef *>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// 200 clients read one record, add one to a counter of it and post, over and over. Every
// acknowledged post must show in the final count.
void OneRecord(int port, const std::string &token, int seconds)
{
  TTally t;
  const httplib::Headers headers = {{"X-Embarcadero-Session-Token", token}};
  auto load = [&](httplib::Client &client, TFDTable &table) { return LoadDay(client, headers, table); };
  // BreakMinsOR of the table's first row as read; a value not held as an integer counts as 0.
  // Callers put the one record first before asking.
  auto counter = [](const TFDTable &table) {
    const TFDValue &v = table.Rows.front().Original[size_t(table.ColumnIndex(u"BreakMinsOR"))];
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : 0;
  };
  httplib::Client first("127.0.0.1", port);
  TFDTable start;
  if (!load(first, start)) {
    std::printf("one record: cannot load the day\n");
    AllGoalsMet = false;
    return;
  }
  // The first row of the first load picks the record every client changes.
  const TFDValue recordId = start.Rows.front().Original[size_t(start.ColumnIndex(u"TIME_CLOCK_ID"))];
  const qint64 before = counter(start);
  std::atomic<long> acknowledged{0};
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  for (int i = 0; i < 200; ++i)
    clients.emplace_back([&] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(30, 0);
      while (Clock::now() < end) {
        TFDTable table;
        // A failed load retries at once without counting.
        if (!load(client, table))
          continue;
        // The record first, as the one changed row.
        const int idIndex = table.ColumnIndex(u"TIME_CLOCK_ID");
        const auto row = std::find_if(table.Rows.begin(), table.Rows.end(), [&](const TFDRow &r) {
          return r.Original[size_t(idIndex)] == recordId;
        });
        if (row == table.Rows.end())
          continue;
        // A copy of the read row marked Modified, with Current equal to Original plus one in
        // BreakMinsOR, so the post carries both the value read and the new one.
        TFDRow changed = *row;
        changed.RowState = TFDRowState::Modified;
        changed.HasCurrent = true;
        changed.Current = changed.Original;
        const size_t column = size_t(table.ColumnIndex(u"BreakMinsOR"));
        const TFDValue &old = changed.Original[column];
        changed.Current[column] = (std::holds_alternative<qint64>(old) ? std::get<qint64>(old) : 0) + 1;
        TFDDocument delta;
        // The delta keeps the table's columns but only this row, with one change entry naming it.
        table.Rows = {changed};
        delta.Changes.push_back({table.TabID, changed.RowID, 1});
        delta.Tables.push_back(std::move(table));
        const QByteArray body = FDJsonWrite(delta);
        const auto started = Clock::now();
        const httplib::Result r = client.Post(Base + "TimeClock/PostTimeClock?Database=CV_CORVETH", headers,
                                              body.toStdString(), "application/vnd.embarcadero.firedac+json");
        t.Count(r, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (r && r->status == 200)
          ++acknowledged;
      }
    });
  for (std::thread &c : clients)
    c.join();
  TFDTable after;
  load(first, after);
  const auto row = std::find_if(after.Rows.begin(), after.Rows.end(), [&](const TFDRow &r) {
    return r.Original[size_t(after.ColumnIndex(u"TIME_CLOCK_ID"))] == recordId;
  });
  after.Rows = {*row};
  // Each acknowledged post should raise the counter by one; two posts built on the same read that
  // both succeed raise it by one only: 500 acknowledged and a rise of 498 give 2 lost updates.
  // Refused posts change nothing and count in neither figure.
  const long lost = acknowledged - long(counter(after) - before);
  // Adds the lost updates to Lost, beside requests that went unanswered.
  t.Lost += lost;
  Report("200 clients, one record", t,
         QStringLiteral("%1 acknowledged, counter rose by %2, lost updates %3")
             .arg(acknowledged.load())
             .arg(counter(after) - before)
             .arg(lost),
         lost == 0 && acknowledged > 0, "0 lost updates (refusals allowed)");
}

// 32 clients without a login ask the distance service for 500 x 500 elements (10 KB a request), one
// request in ten a 10 x 10 one that must still be answered.
void MapFlood(qint64 pid, int port, int seconds)
{
  TTally t;
  // Counted under `lock` by any client whose oversized request came back OK.
  long oversizedAnswered = 0;
  std::mutex lock;
  // n points joined by '|', each of the form "4d,-1d" with d running 0 to 9.
  auto points = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
      text += (i ? "|" : "") + std::to_string(40 + i % 10) + ",-1" + std::to_string(i % 10); // 10 KB
    return text;
  };
  const std::string large = points(500);
  const std::string small = points(10);
  TRssSampler rss(pid);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  for (int i = 0; i < 32; ++i)
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(30, 0);
      for (int k = 0; Clock::now() < end; ++k) {
        // Nine requests in ten are oversized; the offset i staggers the small ones across clients:
        // client 3 sends its small ones at k = 7, 17, 27 and so on.
        const bool oversized = (k + i) % 10 != 0;
        const std::string &p = oversized ? large : small;
        const auto started = Clock::now();
        // No session token: only the key parameter, with an arbitrary value.
        const httplib::Result r =
            client.Get("/maps/api/distancematrix/json", {{"origins", p}, {"destinations", p}, {"key", "any"}},
                       httplib::Headers());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        const QString status =
            r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("status")]
                    .toString()
              : QString();
        // An answer whose JSON status is not OK counts as refused even with a 2xx code, so
        // Percentile covers only answers with status OK.
        if (!r) {
          t.Count(r, ms);
        } else if (status == u"OK") {
          t.Count(r, ms);
          if (oversized) {
            std::lock_guard guard(lock);
            ++oversizedAnswered;
          }
        } else {
          ++t.Sent;
          ++t.Refused;
        }
      }
    });
  for (std::thread &c : clients)
    c.join();
  const double p99 = t.Percentile(0.99);
  Report("map requests of 500 x 500", t,
         QStringLiteral("%1 oversized answered, p99 of the 10 x 10 ones %2 ms, peak resident %3 MB")
             .arg(oversizedAnswered)
             .arg(p99, 0, 'f', 1)
             .arg(rss.PeakMb(), 0, 'f', 0),
         oversizedAnswered == 0 && t.Lost == 0 && p99 < 500 && rss.PeakMb() < 500,
         "every oversized one refused, the rest served, p99 < 500 ms, resident < 500 MB");
}

void UnreadAnswers(TTestServer &server, const std::string &token);

// 66,000 time records of one year, loaded 100 times (five clients at once, each range a day shorter
// so that no answer comes from the cache): resident memory at the peak and a second after; then
// twenty of its answers asked for and never read.
void LargeLoads(TTestServer &server, const std::string &token)
{
  TTally t;
  const qint64 pid = server.ProcessId();
  const int port = server.Port();
  // Every TIME_CLOCK column except the id and the five date and time columns the insert sets
  // itself.
  const QString columns =
      server
          .DatabaseValue(
              QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('TIME_CLOCK') WHERE name "
                             "NOT IN ('TIME_CLOCK_ID', 'StartTime', 'EndTime', 'CalcStartTime', "
                             "'CalcEndTime', 'TIME_CLOCK_DATE')"))
          .toString();
  // Start of a year apart from the demo's records; everything on or after it is deleted at the
  // end.
  const qint64 first = TDateTime::FromQDate(QDate(2031, 1, 1)).Ms();
  // 66,000 copies (i = 0 to 65,999) of the department's lowest-id record, dated i % 365 days after
  // the first, 180 or 181 a day across 2031; start and end times are 7 h (25,200,000 ms) and 15.5
  // h (55,800,000 ms) after midnight. A non-empty returned string is taken as the error.
  const QString error = server.DatabaseExec(
      QStringLiteral(
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 65999) "
          "INSERT INTO TIME_CLOCK (%1, StartTime, EndTime, CalcStartTime, CalcEndTime, TIME_CLOCK_DATE) "
          "SELECT %1, d + 25200000, d + 55800000, d + 25200000, d + 55800000, d FROM "
          "(SELECT n.i, %2 + (n.i % 365) * 86400000 AS d FROM n), "
          "(SELECT %1 FROM TIME_CLOCK t WHERE t.TIME_CLOCK_ID = (SELECT MIN(t2.TIME_CLOCK_ID) FROM "
          "TIME_CLOCK t2 JOIN EMPLOYEES e ON e.EMP_ID = t2.EMP_ID WHERE e.DEPARTMENT_ID = 10)) AS t")
          .arg(columns)
          .arg(first));
  if (!error.isEmpty()) {
    std::printf("large loads: cannot add the records: %s\n", qPrintable(error));
    AllGoalsMet = false;
    return;
  }
  // Resident MB before the loads, the baseline of the "within 64 MB" goal.
  const long before = TRssSampler::CurrentKb(pid) / 1024;
  std::atomic<long long> bytes{0};
  double peak = 0;
  {
    TRssSampler rss(pid);
    for (int round = 0; round < 20; ++round) {
      std::vector<std::thread> clients;
      for (int c = 0; c < 5; ++c)
        clients.emplace_back([&, round, c] {
          httplib::Client client("127.0.0.1", port);
          client.set_read_timeout(120, 0);
          // Client c of a round ends its range round × 5 + c days before December 31, 0 to 99 days
          // in all, so the 100 ranges all differ.
          const std::string last = QDate(2031, 12, 31)
                                       .addDays(-(round * 5 + c))
                                       .toString(QStringLiteral("MM/dd/yyyy"))
                                       .toStdString();
          const auto started = Clock::now();
          const httplib::Result r = client.Get(Base + "TimeClock/GetTimeClock",
                                               {{"Database", "CV_CORVETH"},
                                                {"DEPARTMENT_ID", "10"},
                                                {"START_DATE", "01/01/2031"},
                                                {"END_DATE", last}},
                                               {{"X-Embarcadero-Session-Token", token}});
          t.Count(r, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
          // Keeps the size of the largest answer for the report.
          if (r)
            bytes = std::max<long long>(bytes, (long long)r->body.size());
        });
      for (std::thread &c : clients)
        c.join();
    }
    peak = rss.PeakMb();
  }
  std::this_thread::sleep_for(1s);
  const long after = TRssSampler::CurrentKb(pid) / 1024;
  Report("100 loads of 66,000 records", t,
         QStringLiteral(
             "answers up to %1 MB, p99 %2 ms; resident %3 MB before, peak %4 MB, %5 MB a second after")
             .arg(double(bytes) / 1e6, 0, 'f', 1)
             .arg(t.Percentile(0.99), 0, 'f', 0)
             .arg(before)
             .arg(peak, 0, 'f', 0)
             .arg(after),
         t.Served == 100 && peak < 500 && after <= before + 64,
         "all served; resident < 500 MB, and back within 64 MB of the start a second after");
  // Runs while the year of records still exists; the delete after it restores the table for the
  // scenarios that follow.
  UnreadAnswers(server, token);
  server.DatabaseExec(QStringLiteral("DELETE FROM TIME_CLOCK WHERE TIME_CLOCK_DATE >= %1").arg(first));
}

// Twenty clients ask for a year each (a range a day shorter than the one before) and never read the
// answer, while one more loads the year and reads it: resident memory at the peak, the reader's wait.
void UnreadAnswers(TTestServer &server, const std::string &token)
{
  TTally t;
  const qint64 pid = server.ProcessId();
  const int port = server.Port();
  const long before = TRssSampler::CurrentKb(pid) / 1024;
  double peak = 0;
  // Sockets whose answers are never read, closed only after the peak is taken.
  std::vector<int> unread;
  {
    TRssSampler rss(pid);
    for (int i = 0; i < 20; ++i) {
      const int fd = Connect(port);
      // A 4 KB receive buffer lets each of these sockets take little of its answer.
      const int small = 4096;
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      // Ranges end December 30 back to December 11, one per socket.
      const std::string last =
          QDate(2031, 12, 31).addDays(-i - 1).toString(QStringLiteral("MM/dd/yyyy")).toStdString();
      // Built by hand because the answer must never be read; the dates' slashes go unencoded.
      const std::string request = "GET " + Base +
                                  "TimeClock/GetTimeClock?Database=CV_CORVETH&DEPARTMENT_ID=10&START_DATE=01/"
                                  "01/2031&END_DATE=" +
                                  last + " HTTP/1.1\r\nX-Embarcadero-Session-Token: " + token + "\r\n\r\n";
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      unread.push_back(fd);
    }
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    // The reader's three loads end November 30, 29 and 28, read in full.
    for (int i = 0; i < 3; ++i) {
      const auto started = Clock::now();
      const httplib::Result r = client.Get(
          Base + "TimeClock/GetTimeClock",
          {{"Database", "CV_CORVETH"},
           {"DEPARTMENT_ID", "10"},
           {"START_DATE", "01/01/2031"},
           {"END_DATE", QDate(2031, 11, 30 - i).toString(QStringLiteral("MM/dd/yyyy")).toStdString()}},
          {{"X-Embarcadero-Session-Token", token}});
      t.Count(r, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
    // The unread ones are let go by the server's write limit (30 s).
    std::this_thread::sleep_for(32s);
    // The peak is read after the 32 s wait, so it covers the whole time the unread answers were
    // pending.
    peak = rss.PeakMb();
  }
  // Closed only after the sampler stopped; `after` is read a second later.
  for (const int fd : unread)
    ::close(fd);
  std::this_thread::sleep_for(1s);
  const long after = TRssSampler::CurrentKb(pid) / 1024;
  // Only the memory goal counts; the reader's p99 is reported alongside.
  Report(
      "20 unread year answers", t,
      QStringLiteral("a reader's year loads beside them: p99 %1 ms; resident %2 MB before, peak %3 MB, %4 MB "
                     "a second after")
          .arg(t.Percentile(0.99), 0, 'f', 0)
          .arg(before)
          .arg(peak, 0, 'f', 0)
          .arg(after),
      peak < 500, "resident < 500 MB");
}

// A post of `count` copies of a picture to Capture/PostAttachments, as its body.
std::string PicturesPost(const QByteArray &picture, int count)
{
  // Every row is an insert of the same picture for document 1001, with ids -1, -2 and so on so no
  // two rows share one, and one change entry per row.
  TFDTable table;
  table.Name = QStringLiteral("FDMTAttachments");
  for (const auto &[name, type] : {std::pair{"ATTACHMENT_ID", "Int32"}, std::pair{"REC_TYPE", "WideString"},
                                   std::pair{"DOCUMENT_ID", "Int32"}, std::pair{"BITMAP", "Blob"}}) {
    TFDColumn c;
    c.Name = QLatin1String(name);
    c.DataType = QLatin1String(type);
    table.Columns.push_back(c);
  }
  TFDDocument doc;
  for (int i = 0; i < count; ++i) {
    TFDRow row;
    row.RowID = i;
    row.RowState = TFDRowState::Inserted;
    row.HasCurrent = true;
    // Values in the order of the four columns above.
    row.Current = {qint64(-1 - i), QStringLiteral("S-"), qint64(1001), picture};
    table.Rows.push_back(std::move(row));
    doc.Changes.push_back({table.TabID, i, i + 1});
  }
  doc.Tables.push_back(std::move(table));
  return FDJsonWrite(doc).toStdString();
}

// Content-Length is the caller's figure, so SendPost and the trickler write the body at their own
// pace, or never.
std::string PostHead(const std::string &token, size_t length)
{
  return "POST " + Base +
         "Capture/PostAttachments?Database=CV_CORVETH HTTP/1.1\r\n"
         "Content-Type: application/vnd.embarcadero.firedac+json\r\nX-Embarcadero-Session-Token: " +
         token + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Sends a post on a socket of its own at `bytesPerSecond` (0: as fast as loopback takes it) and
// returns the answer's status; 0 when none came.
int SendPost(int port, const std::string &head, const std::string &body, double bytesPerSecond)
{
  const int fd = Connect(port);
  if (fd < 0)
    return 0;
  // Replaces Connect's 15 s limits, since a throttled post of several MB and its answer take
  // longer.
  timeval tv{120, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const std::string all = head + body;
  const auto started = Clock::now();
  bool open = true;
  // Sends chunks of up to 64 KiB from the joined head and body, each continuing where the last
  // send left off.
  for (size_t sent = 0; open && sent < all.size();) {
    const size_t n = std::min<size_t>(64 * 1024, all.size() - sent);
    const ssize_t r = ::send(fd, all.data() + sent, n, MSG_NOSIGNAL);
    open = r > 0;
    sent += open ? size_t(r) : 0;
    // Sleeps until sent / rate seconds after the start, so later pauses make up for slow sends: at
    // 1,000,000 bytes/s, after 655,360 bytes it waits until 0.655 s after the start.
    if (bytesPerSecond > 0) // the uplink's pace, kept on average from the start
      std::this_thread::sleep_until(started +
                                    std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(double(sent) / bytesPerSecond)));
  }
  char answer[64] = {};
  const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
  ::close(fd);
  return n >= 12 && std::strncmp(answer, "HTTP/1.1 ", 9) == 0 ? std::atoi(answer + 9) : 0;
}

// Counts every stored attachment; scenarios compare the count before and after their own posts.
long StoredPictures(TTestServer &server)
{
  return server.DatabaseValue(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS")).toLongLong();
}

// Four phone photos (2,048 x 1,536 of noise, the largest a picture is sent) in one post over an
// 8 Mbit/s uplink, throttled here.
void SlowUplink(TTestServer &server, const std::string &token, const std::string &fourPhotos)
{
  TTally t;
  const long before = StoredPictures(server);
  const auto started = Clock::now();
  // 1e6 bytes/s is the 8 Mbit/s uplink.
  const int status = SendPost(server.Port(), PostHead(token, fourPhotos.size()), fourPhotos, 1e6);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  ++t.Sent;
  // 200 counts as served, another status as refused, 0 (no answer) as lost.
  ++(status == 200 ? t.Served : status ? t.Refused : t.Lost);
  // Four pictures per post, so the goal wants exactly 4 new rows.
  const long stored = StoredPictures(server) - before;
  Report("4 photos at 8 Mbit/s", t,
         QStringLiteral("%1 MB in %2 s, status %3, %4 pictures stored")
             .arg(double(fourPhotos.size()) / 1e6, 0, 'f', 1)
             .arg(seconds, 0, 'f', 1)
             .arg(status)
             .arg(stored),
         status == 200 && stored == 4, "answered 200 and all four stored");
}

// A clerk announcing 191 MB and sending a byte every 2 s (again whenever let go), beside four clerks
// sending four photos each at once.
void TrickleBesideSenders(TTestServer &server, const std::string &token, const std::string &fourPhotos)
{
  TTally t;
  const int port = server.Port();
  const long before = StoredPictures(server);
  std::atomic<bool> stop{false};
  std::atomic<int> trickles{0};
  // Announces 191,000,000 bytes and sends the digit 0 every 2 s; when a send fails the socket is
  // closed and a new one connects, each connection counted in `trickles`.
  std::thread trickler([&] {
    while (!stop) {
      const int fd = Connect(port);
      const std::string head = PostHead(token, 191000000);
      bool open = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      ++trickles;
      while (open && !stop) {
        // The 2 s wait is slept in 100 ms steps so stop ends it soon.
        for (int i = 0; i < 20 && !stop; ++i)
          std::this_thread::sleep_for(100ms);
        open = ::send(fd, "0", 1, MSG_NOSIGNAL) == 1;
      }
      ::close(fd);
    }
  });
  // Lets the trickler connect before the senders start.
  std::this_thread::sleep_for(500ms);
  std::vector<std::thread> senders;
  std::vector<int> statuses(4, 0);
  const auto started = Clock::now();
  for (int i = 0; i < 4; ++i)
    senders.emplace_back([&, i] {
      const auto sent = Clock::now();
      // Each thread writes only its own element, so statuses needs no lock; latencies go straight
      // into Ms under the tally's lock, since SendPost returns only a status.
      statuses[size_t(i)] = SendPost(port, PostHead(token, fourPhotos.size()), fourPhotos, 0);
      ++t.Sent;
      std::lock_guard lock(t.Lock);
      t.Ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    });
  for (std::thread &s : senders)
    s.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  stop = true;
  trickler.join();
  // Classified after the join, with the rule of SlowUplink.
  for (const int status : statuses)
    ++(status == 200 ? t.Served : status ? t.Refused : t.Lost);
  // Four posts of four pictures each: 16 new rows.
  const long stored = StoredPictures(server) - before;
  Report("1 trickling, 4 sending 4 photos", t,
         QStringLiteral("statuses %1 %2 %3 %4 in %5 s (slowest %6 ms); %7 pictures stored; %8 trickling "
                        "connection(s)")
             .arg(statuses[0])
             .arg(statuses[1])
             .arg(statuses[2])
             .arg(statuses[3])
             .arg(seconds, 0, 'f', 1)
             .arg(t.Percentile(1.0), 0, 'f', 0)
             .arg(stored)
             .arg(trickles.load()),
         t.Served == 4 && stored == 16, "all four answered 200 and stored");
}

// A clerk punching (a change of yesterday's first record, read before) over and over while `work` runs;
// the punches' latencies go to `t`.
void PunchWhile(int port, const std::string &token, TTally &t, const std::function<void()> &work)
{
  // `work` runs on the caller's thread while one puncher loops until it returns; every punch is a
  // load followed by a post, and only the post is timed.
  std::atomic<bool> done{false};
  std::thread puncher([&] {
    const httplib::Headers headers = {{"X-Embarcadero-Session-Token", token}};
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    // As the app's client sends: without it a post's body waits for the ack of its head (40 ms).
    client.set_tcp_nodelay(true);
    client.set_read_timeout(30, 0);
    qint64 serial = 0;
    while (!done) {
      TFDTable table;
      // A failed load retries at once, uncounted.
      if (!LoadDay(client, headers, table))
        continue;
      TFDRow changed = table.Rows.front();
      changed.RowState = TFDRowState::Modified;
      changed.HasCurrent = true;
      changed.Current = changed.Original;
      // The value set cycles 1 to 49, then 0, from one punch to the next.
      changed.Current[size_t(table.ColumnIndex(u"BreakMinsOR"))] = qint64(++serial % 50);
      TFDDocument delta;
      table.Rows = {changed};
      delta.Changes.push_back({table.TabID, changed.RowID, 1});
      delta.Tables.push_back(std::move(table));
      const std::string body = FDJsonWrite(delta).toStdString();
      const auto started = Clock::now();
      const httplib::Result r = client.Post(Base + "TimeClock/PostTimeClock?Database=CV_CORVETH", headers,
                                            body, "application/vnd.embarcadero.firedac+json");
      t.Count(r, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    }
  });
  work();
  done = true;
  puncher.join();
}

// A JPEG of 5,999 x 4,000 pixels whose last scan repeats 50,000 times, then ten camera JPEGs in one
// post, each beside a clerk punching.
void PicturesBesidePunches(TTestServer &server, const std::string &token)
{
  const int port = server.Port();
  {
    TTally t;
    const QByteArray repeated = RepeatLastScan(JpegOf(NoisyPicture(QSize(5999, 4000), 1), true), 50000);
    const std::string body = PicturesPost(repeated, 1);
    int status = 0;
    double ms = 0;
    PunchWhile(port, token, t, [&] {
      // The pauses before and after the send keep punches running on both sides of it.
      std::this_thread::sleep_for(300ms);
      const auto started = Clock::now();
      status = SendPost(port, PostHead(token, body.size()), body, 0);
      ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      std::this_thread::sleep_for(300ms);
    });
    // Goal: the picture refused with 400 within 10 s, and no punch refused, lost or slower than 1
    // s.
    Report("scan repeated 50,000 times", t,
           QStringLiteral("%1 MB picture refused with %2 in %3 ms; punches max %4 ms, p99 %5 ms")
               .arg(double(repeated.size()) / 1e6, 0, 'f', 1)
               .arg(status)
               .arg(ms, 0, 'f', 0)
               .arg(t.Percentile(1.0), 0, 'f', 0)
               .arg(t.Percentile(0.99), 0, 'f', 1),
           status == 400 && ms < 10000 && t.Refused == 0 && t.Lost == 0 && t.Percentile(1.0) < 1000,
           "picture refused within 10 s, every punch answered within 1 s");
  }
  {
    TTally t;
    // One camera-sized JPEG, posted as ten copies in a single body.
    const QByteArray camera = JpegOf(NoisyPicture(QSize(4032, 3024), 64), false, 95);
    const std::string body = PicturesPost(camera, 10);
    const long before = StoredPictures(server);
    int status = 0;
    double ms = 0;
    PunchWhile(port, token, t, [&] {
      std::this_thread::sleep_for(300ms);
      const auto started = Clock::now();
      status = SendPost(port, PostHead(token, body.size()), body, 0);
      ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      std::this_thread::sleep_for(300ms);
    });
    const long stored = StoredPictures(server) - before;
    // Goal: 200 and ten new rows, with no punch over 100 ms.
    Report("ten camera JPEGs", t,
           QStringLiteral("%1 MB post answered %2 in %3 ms, %4 stored; punches max %5 ms, p99 %6 ms")
               .arg(double(body.size()) / 1e6, 0, 'f', 1)
               .arg(status)
               .arg(ms, 0, 'f', 0)
               .arg(stored)
               .arg(t.Percentile(1.0), 0, 'f', 0)
               .arg(t.Percentile(0.99), 0, 'f', 1),
           status == 200 && stored == 10 && t.Refused == 0 && t.Lost == 0 && t.Percentile(1.0) < 100,
           "all stored, no punch over 100 ms");
  }
}

// Client A reads the day, client B changes a record, A deletes it from its stale read: each deletion
// must be refused and B's change kept.
void StaleDeletes(int port, const std::string &token, int rounds)
{
  TTally t;
  const httplib::Headers headers = {{"X-Embarcadero-Session-Token", token}};
  httplib::Client client("127.0.0.1", port);
  auto load = [&](TFDTable &table) { return LoadDay(client, headers, table); };
  // Takes the table by value so the caller's rows stay as loaded, and posts the one row as the
  // only change.
  auto post = [&](TFDTable table, const TFDRow &row) {
    TFDDocument delta;
    table.Rows = {row};
    delta.Changes.push_back({table.TabID, row.RowID, 1});
    delta.Tables.push_back(std::move(table));
    return client.Post(Base + "TimeClock/PostTimeClock?Database=CV_CORVETH", headers,
                       FDJsonWrite(delta).toStdString(), "application/vnd.embarcadero.firedac+json");
  };
  long accepted = 0, changesLost = 0;
  for (int i = 0; i < rounds; ++i) {
    TFDTable stale, fresh;
    // Two loads back to back: `stale` plays client A's read, `fresh` client B's.
    if (!load(stale) || !load(fresh))
      break;
    const size_t breakColumn = size_t(fresh.ColumnIndex(u"BreakMinsOR"));
    const size_t idColumn = size_t(fresh.ColumnIndex(u"TIME_CLOCK_ID"));
    // A different row each round, wrapping at the day's row count: 100 rounds over 40 rows visit
    // each 2 or 3 times.
    const TFDRow &target = fresh.Rows[size_t(i) % fresh.Rows.size()];
    TFDRow change = target;
    change.RowState = TFDRowState::Modified;
    change.HasCurrent = true;
    change.Current = change.Original;
    // Distinct per round, so the later check finds this round's change only.
    const qint64 mark = 100000 + i;
    change.Current[breakColumn] = mark;
    const httplib::Result b = post(fresh, change);
    // When B's change is not taken, the round is skipped and counts nothing.
    if (!b || b->status != 200)
      continue;
    const auto row = std::find_if(stale.Rows.begin(), stale.Rows.end(), [&](const TFDRow &r) {
      return r.Original[idColumn] == target.Original[idColumn];
    });
    // The stale row still holds the values from before B's change.
    TFDRow deletion = *row;
    deletion.RowState = TFDRowState::Deleted;
    const httplib::Result a = post(stale, deletion);
    ++t.Sent;
    // Only 409 counts as refused; any other answer, error or not, counts as accepted.
    if (!a)
      ++t.Lost;
    else if (a->status == 409)
      ++t.Refused;
    else
      ++t.Served, ++accepted;
    TFDTable after;
    load(after);
    // B's change is kept when the target row is still there with this round's mark.
    const bool kept = std::any_of(after.Rows.begin(), after.Rows.end(), [&](const TFDRow &r) {
      return r.Original[idColumn] == target.Original[idColumn] && r.Original[breakColumn] == TFDValue(mark);
    });
    changesLost += kept ? 0 : 1;
  }
  Report("deletions from stale reads", t,
         QStringLiteral("%1 accepted, %2 changes of others lost").arg(accepted).arg(changesLost),
         t.Sent > 0 && accepted == 0 && changesLost == 0 && t.Lost == 0,
         "every one refused (409), no change lost");
}

// 50 clients add time records while the server is killed (SIGKILL) in the middle; after a restart
// every record whose post was acknowledged must be there.
void KillDuringPosts(TTestServer &server, const std::string &token, int seconds)
{
  TTally t;
  const int port = server.Port();
  httplib::Client reader("127.0.0.1", port);
  const httplib::Result day =
      reader.Get(Base + "TimeClock/GetTimeClock", DayParams(), {{"X-Embarcadero-Session-Token", token}});
  if (!day || day->status != 200) {
    std::printf("kill during posts: cannot load the day\n");
    AllGoalsMet = false;
    return;
  }
  TFDTable table = FDJsonRead(QByteArray::fromStdString(day->body)).Tables.front();
  std::mutex lock;
  // Guarded by `lock`; read only after every client has joined.
  std::vector<double> acknowledged; // the LATITUDE of each record, unique per post
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int i = 0; i < 50; ++i)
    clients.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      for (int k = 0; !stop; ++k) {
        // Unique per thread and post while k stays under 10,000: thread 3's 25th post (k = 24) is
        // 1003.0024.
        const double mark = 1000 + i + k / 10000.0;
        TFDRow row;
        row.RowState = TFDRowState::Inserted;
        row.HasCurrent = true;
        // Columns not set below stay as a default-constructed TFDValue.
        row.Current.resize(table.Columns.size());
        row.Current[size_t(table.ColumnIndex(u"TIME_CLOCK_ID"))] = qint64(-1);
        row.Current[size_t(table.ColumnIndex(u"EMP_ID"))] = qint64(4);
        row.Current[size_t(table.ColumnIndex(u"Status"))] = QStringLiteral("I");
        row.Current[size_t(table.ColumnIndex(u"TIME_CLOCK_DATE"))] =
            TDateTime::FromQDate(QDate::currentDate());
        row.Current[size_t(table.ColumnIndex(u"LATITUDE"))] = mark;
        // Copies the loaded table for its columns and identity, with this row as its only one.
        TFDTable delta = table;
        delta.Rows = {row};
        TFDDocument doc;
        doc.Changes.push_back({delta.TabID, row.RowID, 1});
        doc.Tables.push_back(std::move(delta));
        const httplib::Result r = client.Post(
            Base + "TimeClock/PostTimeClock?Database=CV_CORVETH", {{"X-Embarcadero-Session-Token", token}},
            FDJsonWrite(doc).toStdString(), "application/vnd.embarcadero.firedac+json");
        ++t.Sent;
        if (r && r->status == 200) {
          ++t.Served;
          std::lock_guard guard(lock);
          acknowledged.push_back(mark);
        } else if (r) {
          ++t.Refused;
        } else {
          // No answer means the server is gone; the thread stops instead of retrying.
          break; // the server is gone
        }
      }
    });
  // Kills halfway through `seconds`: 2,000 ms for main's 4.
  std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 1000 / 2));
  server.Kill();
  stop = true;
  for (std::thread &c : clients)
    c.join();
  // Unanswered posts are the ones cut off by the kill; they may or may not be stored.
  const long cutOff = t.Sent - t.Served - t.Refused;
  // Cut-off posts leave Sent, so they count as neither lost nor refused.
  t.Sent -= cutOff;
  std::sort(acknowledged.begin(), acknowledged.end());
  // Starts with every acknowledged mark missing; if the restart fails it stays so and the goal is
  // missed.
  long missing = long(acknowledged.size());
  // Restarts on the same data directory, so what was stored before the kill is what gets read.
  if (server.Start(true, server.DataDir())) {
    QStringList marks;
    for (const double m : acknowledged)
      marks << QString::number(m, 'g', 17);
    const QVariant stored = server.DatabaseValue(
        QStringLiteral("SELECT COUNT(DISTINCT LATITUDE) FROM TIME_CLOCK WHERE LATITUDE IN (%1)")
            .arg(marks.join(u',')));
    // DISTINCT, so a mark stored twice still counts once.
    missing -= long(stored.toLongLong());
  }
  t.Lost += missing;
  Report("SIGKILL during 50 clients' posts", t,
         QStringLiteral("%1 acknowledged, %2 missing after the restart, %3 cut off unanswered")
             .arg(acknowledged.size())
             .arg(missing)
             .arg(cutOff),
         missing == 0 && !acknowledged.empty(), "nothing acknowledged lost");
}

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  // At least 2 s per load scenario; 15 when not given.
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 15;

  TTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "qvx-server did not start: %s\n", qPrintable(server.ErrorString()));
    // Exit 2 for a server that will not start or a failed login, 1 for a missed goal.
    return 2;
  }
  const int port = server.Port();
  const qint64 pid = server.ProcessId();
  const std::string token = Login(port);
  if (token.empty()) {
    std::fprintf(stderr, "cannot log in\n");
    return 2;
  }
  std::printf("qvx-server on port %d, resident %ld MB at start\n", port, TRssSampler::CurrentKb(pid) / 1024);

  // Only the scenarios named in the second argument (comma-separated), when given.
  const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(u',') : QStringList();
  // With no list every scenario runs; names are matched whole.
  auto wanted = [&](const char *name) { return only.isEmpty() || only.contains(QLatin1String(name)); };

  if (wanted("slow"))
    KeepAliveAndSlow(port, token, seconds);

  if (wanted("floods")) {
    const std::string post = "POST " + Base +
                             "TimeClock/PostTimeClock?Database=CV_CORVETH HTTP/1.1\r\n"
                             "Content-Type: application/vnd.embarcadero.firedac+json\r\n";
    const std::string junk(1 << 16, 'x');
    // Bodies announced as 2 GB of which 64 MB are sent, 64 connections in all, with no token.
    FloodScenario("2 GB bodies without a token", pid, port, post + "Content-Length: 2147483648\r\n\r\n", junk,
                  size_t(64) << 20, 4);
    // 31,457,280 is 30 × 1,048,576, so the whole announced body is sent.
    FloodScenario("30 MB bodies without a token", pid, port, post + "Content-Length: 31457280\r\n\r\n", junk,
                  size_t(30) << 20, 4);
    // 1 GiB of zeros compressed; unlike the floods before it, this one carries the token and runs
    // 8 rounds.
    const std::string bomb = GzipBomb(size_t(1) << 30);
    FloodScenario(qPrintable(QStringLiteral("gzip %1 KB to 1 GB").arg(bomb.size() / 1024)), pid, port,
                  post + "X-Embarcadero-Session-Token: " + token +
                      "\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) +
                      "\r\n\r\n",
                  bomb, bomb.size(), 8);
    std::string headers;
    // 100,000 distinct header lines of 8 to 12 bytes, repeated by Flood up to 48,000,000 bytes.
    for (int i = 0; i < 100000; ++i)
      headers += "X-" + std::to_string(i) + ": 1\r\n";
    FloodScenario("4 million headers", pid, port, "GET " + Base + "TimeClock/GetShifts HTTP/1.1\r\n", headers,
                  size_t(4000000) * 12, 4);
  }
  if (wanted("maps"))
    MapFlood(pid, port, seconds);
  if (wanted("punches"))
    PicturesBesidePunches(server, token);
  if (wanted("trickle") || wanted("uplink")) {
    // Built once for both scenarios: four copies of one PNG of 2,048 x 1,536 noise.
    const std::string fourPhotos = PicturesPost(PngOf(NoisyPicture(QSize(2048, 1536))), 4);
    if (wanted("trickle"))
      TrickleBesideSenders(server, token, fourPhotos);
    if (wanted("uplink"))
      SlowUplink(server, token, fourPhotos);
  }
  if (wanted("loads"))
    LargeLoads(server, token);
  if (wanted("records")) {
    // OneRecord and StaleDeletes both change yesterday's records.
    OneRecord(port, token, seconds);
    StaleDeletes(port, token, 100);
  }

  // VmHWM is the server's peak since it started, read before the kill below ends the process it
  // belongs to.
  std::printf("peak resident memory of the server over the run: %ld MB\n", [&] {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("VmHWM:"))
        return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return 0L;
  }());
  // Runs last because it kills the server; with four seconds the kill comes at 2 s.
  if (wanted("kill"))
    KillDuringPosts(server, token, 4);
  server.Stop();
  // Exit 0 only when every goal that ran was met.
  return AllGoalsMet ? 0 : 1;
}
