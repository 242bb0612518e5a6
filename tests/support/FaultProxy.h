#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <list>
#include <mutex>
#include <thread>

// What the proxy does to a request it was told to spoil.
enum class TFault {
  None,
  ResetBeforeForward, // the client's connection is reset; the server never sees the request
  ResetAfterStored,   // forwarded, the server answered, the client gets a reset and no answer
  DelayPastLimit,     // the answer is held for the delay (SetDelayMs), then delivered
  CutAnswer,          // half the answer, then the connection is closed
  Status500, // after forwarding: the server stored it, the client gets that status from the "gateway"
  Status502,
  Status503,
  NeverAnswer, // forwarded, the answer swallowed, the connection kept open
  // As ResetAfterStored, for requests that come on a kept connection (not its first) only; a first request
  // passes. A transport that sends such a request again on a new connection gets it through.
  ResetAfterStoredOnReuse,
};

// A loopback TCP proxy in front of a server (qvx-server in tests) that spoils chosen requests as a bad
// network or a gateway would. It runs on threads of its own: a client that waits for an answer without
// running its event loop still gets one. Keeps the client's connections open as the client does, one
// upstream connection for each.
class TFaultProxy {
public:
  explicit TFaultProxy(quint16 upstreamPort);
  ~TFaultProxy();
  TFaultProxy(const TFaultProxy &) = delete;
  TFaultProxy &operator=(const TFaultProxy &) = delete;

  quint16 Port() const { return FPort; }

  // Spoils the next `times` requests (-1: all) whose request line starts with `methodAndPathPrefix`
  // ("POST ", "POST /RADServer11/EMSServer.dll/TimeClock"; empty: every request); the others pass.
  void SetFault(TFault fault, const QByteArray &methodAndPathPrefix = {}, int times = -1);
  // Spoils the first request that starts with `methodAndPathPrefix` and every request after it, of any
  // kind: a server gone from that request on.
  void SetFaultFrom(TFault fault, const QByteArray &methodAndPathPrefix);
  void SetDelayMs(int ms) { FDelayMs = ms; } // how long DelayPastLimit holds an answer (default 2 s)
  int Faulted() const { return FFaulted; }   // requests spoiled so far
  int Requests() const { return FRequests; } // requests read from clients so far, spoiled or not
  int Connections() const { return FConnections; }

private:
  void Listen();
  void Serve(int client);
  TFault Take(const QByteArray &request, bool reused);

  int FListen = -1;
  quint16 FPort = 0;
  quint16 FUpstreamPort;
  std::atomic<bool> FStop{false};
  std::atomic<int> FDelayMs{2000};
  std::atomic<int> FFaulted{0};
  std::atomic<int> FRequests{0};
  std::atomic<int> FConnections{0};
  std::mutex FLock;
  TFault FFault = TFault::None;
  QByteArray FPrefix;
  int FTimes = 0;
  bool FFrom = false; // once the prefix matched, every request
  std::thread FListener;
  std::list<std::thread> FServing; // under FLock
};
