#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

// A loopback HTTP proxy in front of a test server that records every request it passes on, so a test
// can see exactly what the client sent (and what it did not). Link PkgConfig::CPPHTTPLIB.
class TRecordingProxy {
public:
  struct TRequest {
    QString Method;
    QString Path; // without the query
    QUrlQuery Query;
    QByteArray Body;
    QByteArray SessionToken;
  };

  TRecordingProxy(const QString &upstreamHost, int upstreamPort)
      : FUpstreamHost(upstreamHost.toStdString()), FUpstreamPort(upstreamPort)
  {
    const auto forward = [this](const httplib::Request &req, httplib::Response &res) { Forward(req, res); };
    FServer.Get(".*", forward);
    FServer.Post(".*", forward);
    // One request a connection, so stopping never waits for an idle keep-alive connection.
    FServer.set_keep_alive_max_count(1);
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // A stop before the server runs would be lost and leave it listening.
    while (FPort > 0 && !FServer.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TRecordingProxy() { Stop(); }
  TRecordingProxy(const TRecordingProxy &) = delete;
  TRecordingProxy &operator=(const TRecordingProxy &) = delete;

  int Port() const { return FPort; }
  // Closes the port: from now on connections are refused, as by a server that is down.
  void Stop()
  {
    FServer.stop();
    if (FThread.joinable())
      FThread.join();
  }

  QList<TRequest> Requests() const
  {
    std::lock_guard guard(FLock);
    return FRequests;
  }
  // The requests whose path ends with `suffix` ("users/login", "Security/PostLogin").
  QList<TRequest> RequestsTo(const QString &suffix) const
  {
    QList<TRequest> found;
    for (const TRequest &r : Requests())
      if (r.Path.endsWith(suffix))
        found << r;
    return found;
  }
  void Clear()
  {
    std::lock_guard guard(FLock);
    FRequests.clear();
  }

private:
  void Forward(const httplib::Request &req, httplib::Response &res)
  {
    TRequest record;
    record.Method = QString::fromStdString(req.method);
    const QString target = QString::fromStdString(req.target);
    const qsizetype mark = target.indexOf(QLatin1Char('?'));
    record.Path = QUrl::fromPercentEncoding(target.left(mark < 0 ? target.size() : mark).toUtf8());
    if (mark >= 0)
      record.Query = QUrlQuery(target.mid(mark + 1));
    record.Body = QByteArray::fromStdString(req.body);
    record.SessionToken = QByteArray::fromStdString(req.get_header_value("X-Embarcadero-Session-Token"));
    {
      std::lock_guard guard(FLock);
      FRequests << record;
    }

    httplib::Client upstream(FUpstreamHost, FUpstreamPort);
    upstream.set_read_timeout(30, 0);
    httplib::Headers headers;
    for (const char *name : {"X-Embarcadero-Api-Version", "X-Embarcadero-Session-Token", "Accept"})
      if (req.has_header(name))
        headers.emplace(name, req.get_header_value(name));
    const std::string contentType = req.get_header_value("Content-Type");
    const httplib::Result result = req.method == "GET"
                                       ? upstream.Get(req.target, headers)
                                       : upstream.Post(req.target, headers, req.body, contentType);
    if (!result) {
      res.status = 502;
      return;
    }
    res.status = result->status;
    res.set_content(result->body, result->get_header_value("Content-Type"));
    if (result->has_header("Retry-After"))
      res.set_header("Retry-After", result->get_header_value("Retry-After"));
  }

  std::string FUpstreamHost;
  int FUpstreamPort;
  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  mutable std::mutex FLock;
  QList<TRequest> FRequests;
};
