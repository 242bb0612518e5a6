#include "HostProbe.h"

#include "common/Global.h"
#include "framework/Logging.h"
#include "framework/MainThreadWait.h"

#include <QTcpSocket>
#include <QtConcurrent>

#include <memory>

namespace HostProbe {

namespace {

QString &LastFailureText()
{
  static QString text;
  return text;
}

} // namespace

bool DetectInternet(const QString &host, qint32 port, QString *reason)
{
  auto fail = [&host, port, reason](const QString &why) {
    // Where the user is not shown why, the trace says it.
    qCWarning(lcSession) << "Host" << host << "port" << port << "does not answer:" << why;
    if (reason)
      *reason = why;
    return false;
  };
  if (host.trimmed().isEmpty())
    return fail(QStringLiteral("no host is configured"));
  if (port < 1 || port > 65535)
    return fail(QStringLiteral("%1 is not a port (1 to 65535)").arg(port));
  try {
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    // The connect is bounded by the timeout; a host name is resolved first, by the system's resolver.
    if (!socket.waitForConnected(ConnectTimeoutMs))
      return fail(socket.errorString());
    socket.disconnectFromHost(); // nothing is sent or read: the socket closes at once
    return true;
  } catch (const std::exception &e) {
    return fail(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    return fail(QStringLiteral("unknown failure"));
  }
}

bool DetectInternetAsync()
{
  return DetectInternetAsync(Global::IPAddress, Global::PortNumber);
}

bool DetectInternetAsync(const QString &host, qint32 port)
{
  // Read once the future is done: the main thread waits for it.
  auto reason = std::make_shared<QString>();
  Global::HostFuture =
      QtConcurrent::run([host, port, reason] { return DetectInternet(host, port, reason.get()); });
  MainThreadWait::WaitFor(Global::HostFuture);
  const bool answered = Global::HostFuture.result();
  if (answered)
    LastFailureText().clear();
  else if (host.trimmed().isEmpty())
    LastFailureText() = QStringLiteral("No host is configured");
  else
    LastFailureText() = QStringLiteral("%1:%2: %3").arg(host).arg(port).arg(*reason);
  return answered;
}

QString LastFailure()
{
  return LastFailureText();
}

} // namespace HostProbe
