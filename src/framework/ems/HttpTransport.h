#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QThread>
#include <QUrl>

#include "framework/SysUtils.h"

class QNetworkAccessManager;

struct THttpRequest {
  QByteArray Method = "GET";
  QUrl Url;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QByteArray Body;
  int TimeoutMs = 15000;
};

struct THttpResponse {
  int StatusCode = 0;
  QByteArray ContentType; // the header as sent, empty when absent
  QByteArray Body;
};

// A request that ended without an HTTP answer (refused, host unknown, timed out, TLS...).
class ENetworkError : public Exception {
public:
  using Exception::Exception;
};

// All HTTP of the program goes through one of these: one QNetworkAccessManager on its own thread.
// Execute may be called from any other thread and blocks that thread until the answer or the
// timeout, without running an event loop there, so timers, scans and dialog answers cannot run in
// the middle of a load or a post. Every request ends in exactly one result: a response or an
// ENetworkError with a text for the user. HTTP error statuses are responses, not errors, and
// redirects are not followed (the caller sees the 3xx).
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
  void Start(const std::shared_ptr<TOperation> &operation);

  QThread FThread;
  QObject *FContext = nullptr; // lives on FThread; parent of the manager
  QNetworkAccessManager *FManager = nullptr;
};
