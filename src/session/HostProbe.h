#pragma once

#include <QString>

// Whether the application server's host accepts a TCP connection at all: connect and close at once.
namespace HostProbe {

inline constexpr int ConnectTimeoutMs = 3000; // nothing is read, so no read timeout applies

// The probe itself; blocks its (worker) thread. An empty host or a port outside 1..65535 gives false
// at once; any failure to connect within the timeout gives false. Never throws.
// Why it failed goes to reason (when given), as the system put it.
bool DetectInternet(const QString &host, qint32 port, QString *reason = nullptr);

// Despite the name, these block the caller until the probe ends (at most ConnectTimeoutMs): the probe
// runs on the thread pool, its future is kept in Global::HostFuture, and the caller waits for its value.
// The host and port are those of the configuration unless a candidate is given.
bool DetectInternetAsync();
bool DetectInternetAsync(const QString &host, qint32 port);

// The host and port the last probe of DetectInternetAsync tried and why it failed
// ("host:port: reason", or that no host is configured); empty after a probe that answered.
QString LastFailure();

} // namespace HostProbe
