#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <semaphore>
#include <string>
#include <vector>

// Bounds on what one request may cost before any handler sees it.
struct THttpLimits {
  size_t HeaderBytes = 16 * 1024; // request line and headers together
  size_t HeaderCount = 100;
  size_t BodyBytes = 32 * 1024 * 1024;     // as sent
  size_t InflatedBytes = 32 * 1024 * 1024; // after gzip or deflate
  size_t BodyBudget = 192 * 1024 * 1024;   // the bodies of all connections being read at once
  int HeaderMs = 10000;                    // from a request's first byte to its blank line
  // A body keeps coming at BodyRate bytes a second at least, measured over windows of BodyWindowMs:
  // a phone's uplink at any usable speed gets a large body through, a trickle is cut.
  size_t BodyRate = 8 * 1024;
  int BodyWindowMs = 10000;
  int IdleMs = 5000;                        // a kept connection waiting for its next request
  int WriteMs = 30000;                      // an answer leaving
  int StopMs = 800;                         // what a stop grants requests being read or written
  int QueueMs = 15000;                      // a complete request waiting for a worker
  size_t WaitingAnswers = 64 * 1024 * 1024; // of answers being sent, waiting for slow readers
  size_t Connections = 4096;
  int Workers = 8;
  int LargeWorkers = 2; // of the requests with large bodies, apart from the others
};

// The server's HTTP/1.1 front. One thread reads and writes every connection without blocking, so a
// slow or idle client never holds a worker; only a complete request reaches the pool of workers
// that run the handlers. Requests and answers are the HTTP library's types.
class THttpFront {
public:
  using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;
  using Logger = std::function<void(const httplib::Request &, const httplib::Response &)>;

  explicit THttpFront(THttpLimits limits = {});
  ~THttpFront();

  THttpFront(const THttpFront &) = delete;
  THttpFront &operator=(const THttpFront &) = delete;

  // A route: `pattern` is a regular expression the whole decoded path must match.
  void Get(const std::string &pattern, Handler handler);
  void Post(const std::string &pattern, Handler handler);
  void SetLogger(Logger logger);
  THttpLimits &Limits() { return FLimits; }

  // Decides from a request's head alone, before any of its body is read: empty to read it, else the
  // status and text that answer it at once.
  using Admission = std::function<std::optional<std::pair<int, std::string>>(const httplib::Request &)>;
  // Posts to a path matching `pattern` may carry bodies of up to `bodyBytes` (more than the limits'
  // BodyBytes), once `admit` has let their head in. Set before Start.
  void AllowLargeBody(const std::string &pattern, size_t bodyBytes, Admission admit);

  // Binds and listens; throws Exception with the system's reason. Returns the bound port.
  int Bind(const std::string &host, int port);
  // Serves on threads of its own until Stop.
  void Start();
  // Stops accepting, closes idle connections, finishes the requests already read and ends.
  void Stop();

  // A handler about to build a large answer asks first, on its worker: it waits up to `within` until
  // no other such answer is being built or not yet counted, and the answers waiting for slow readers
  // hold no more than the limits' WaitingAnswers. The answer then holds the room from here until
  // its worker counts it with its size among those waiting, so answers count from the start of
  // their build. False when there is no room yet.
  bool ReserveAnswerRoom(std::chrono::milliseconds within) const;

private:
  // What a worker does with a complete request: inflates its body and runs its route.
  void Dispatch(httplib::Request &req, httplib::Response &res) const;

  struct TRoute {
    std::string Method;
    std::regex Pattern;
    Handler Run;
  };
  class TLoop;
  struct TLargeBody {
    std::regex Pattern;
    size_t BodyBytes;
    Admission Admit;
  };
  // The largest body the request may carry; throws the admission's refusal.
  size_t BodyLimitFor(const httplib::Request &head) const;

  THttpLimits FLimits;
  std::vector<TRoute> FRoutes;
  std::vector<TLargeBody> FLargeBodies;
  Logger FLogger;
  int FListener = -1;
  mutable std::counting_semaphore<> FInflating{4};
  mutable std::timed_mutex FBuildingLarge; // held by the large answer being built, until it is counted
  std::unique_ptr<TLoop> FLoop;
};
