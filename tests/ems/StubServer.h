#pragma once

#include <httplib.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP server on a loopback port that answers whatever the test tells it to, records
// every request, and can hold an answer back to make the client time out.
class TStubServer {
public:
  using THandler = std::function<void(const httplib::Request &, httplib::Response &)>;

  struct TSeen {
    std::string Method;
    std::string Target; // the request target as sent, still percent-encoded
    std::string Path;
    httplib::Headers Headers;
    httplib::Params Params;
    std::string Body;
  };

  TStubServer()
  {
    auto route = [this](const httplib::Request &request, httplib::Response &response) {
      THandler handler;
      {
        std::lock_guard guard(FLock);
        FSeen.push_back(
            {request.method, request.target, request.path, request.headers, request.params, request.body});
        handler = FHandler;
      }
      if (handler)
        handler(request, response);
    };
    FServer.Get(".*", route);
    FServer.Post(".*", route);
    // One request per connection, so that stop() need not wait out idle keep-alive connections.
    FServer.set_keep_alive_max_count(1);
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  ~TStubServer()
  {
    Release();
    FServer.stop();
    FThread.join();
  }

  int Port() const { return FPort; }

  void Answer(THandler handler)
  {
    std::lock_guard guard(FLock);
    FHandler = std::move(handler);
  }

  // Answers every request with this status, content type and body.
  void Answer(int status, const std::string &contentType, const std::string &body)
  {
    Answer([=](const httplib::Request &, httplib::Response &response) {
      response.status = status;
      if (!contentType.empty())
        response.set_header("Content-Type", contentType);
      response.body = body;
    });
  }

  // Holds every answer back until Release (or the destructor), then answers 200 with `body`.
  void Stall(const std::string &body = "late")
  {
    Answer([this, body](const httplib::Request &, httplib::Response &response) {
      std::unique_lock lock(FStallLock);
      FStallWake.wait_for(lock, std::chrono::seconds(20), [this] { return FReleased; });
      response.set_content(body, "text/plain");
    });
  }

  void Release()
  {
    std::lock_guard guard(FStallLock);
    FReleased = true;
    FStallWake.notify_all();
  }

  std::vector<TSeen> Seen() const
  {
    std::lock_guard guard(FLock);
    return FSeen;
  }

  TSeen Last() const
  {
    std::lock_guard guard(FLock);
    return FSeen.empty() ? TSeen{} : FSeen.back();
  }

private:
  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  mutable std::mutex FLock;
  THandler FHandler;
  std::vector<TSeen> FSeen;
  std::mutex FStallLock;
  std::condition_variable FStallWake;
  bool FReleased = false;
};

inline QString ToQString(const std::string &text)
{
  return QString::fromStdString(text);
}
