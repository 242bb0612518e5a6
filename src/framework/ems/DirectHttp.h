#pragma once

#include "HttpTransport.h"

#include <memory>
#include <mutex>
#include <vector>

// Plain HTTP/1.1 spoken by the calling thread itself, for a server given by its numeric address (the
// configuration's IPAddress): no name lookup is needed, so nothing can stall before the connection, and
// no thread stands between the caller and the server. Each hand-over between threads costs far more
// here than the server takes for a small answer, and a badge scan makes four requests.
// The caller waits as THttpTransport::Execute says (MainThreadWait). Connections are kept open for the
// next request; each is tested before it is written to (one the server has closed meanwhile is replaced),
// and a request is sent again, once on a new connection, only when its kept connection broke before a
// byte of it was written. One that may have reached the server is never sent again.
class TDirectHttp {
public:
  TDirectHttp();
  ~TDirectHttp(); // closes the idle connections; a request still running closes its own

  // Whether this road takes the request: plain http to a numeric address, no challenge to answer (only
  // Qt's client answers those) and no proxy for that server in the program's or the system's settings
  // (asked at the first request to each server). Linux only.
  bool Takes(const THttpRequest &request);

  THttpResponse Execute(const THttpRequest &request);

  struct TPool; // idle connections, shared with the requests running

private:
  std::shared_ptr<TPool> FPool;
};
