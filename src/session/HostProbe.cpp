#include "HostProbe.h"

#include "common/Global.h"
#include "framework/MainThreadWait.h"

#include <QTcpSocket>
#include <QtConcurrent>

namespace HostProbe {

bool DetectInternet(const QString &host, qint32 port)
{
  if (host.trimmed().isEmpty() || port < 1 || port > 65535)
    return false;
  try {
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    // The connect is bounded by the timeout; a host name is resolved first, by the system's resolver.
    if (!socket.waitForConnected(ConnectTimeoutMs))
      return false;
    socket.disconnectFromHost(); // nothing is sent or read: the socket closes at once
    return true;
  } catch (...) {
    return false;
  }
}

bool DetectInternetAsync()
{
  return DetectInternetAsync(Global::IPAddress, Global::PortNumber);
}

bool DetectInternetAsync(const QString &host, qint32 port)
{
  Global::HostFuture = QtConcurrent::run(&DetectInternet, host, port);
  MainThreadWait::WaitFor(Global::HostFuture);
  return Global::HostFuture.result();
}

} // namespace HostProbe
