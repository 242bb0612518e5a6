#pragma once

#include "common/Global.h"
#include "framework/device/AppPaths.h"
#include "session/ConfigIni.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtConcurrent>

// Global state back to what a fresh program starts with.
inline void ResetGlobals()
{
  Global::Database.clear();
  Global::IPAddress.clear();
  Global::PortNumber = 0;
  Global::Testing = false;
  Global::CorvethDB.clear();
  Global::DunmereDB.clear();
  Global::CorvethTestDB.clear();
  Global::DunmereTestDB.clear();
  Global::BaseURL.clear();
  Global::ResourceID = 0;
  Global::CompanyEMSID.clear();
  Global::CompanyBaseURL.clear();
  Global::HostFuture = QtFuture::makeReadyFuture(false);
}

inline void WriteConfigIni(const QByteArray &text)
{
  QFile file(ConfigIni::FileName());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write Config.ini");
  file.write(text);
}

inline QByteArray ReadConfigIni()
{
  QFile file(ConfigIni::FileName());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fresh data folder for each test, with no Config.ini in it.
class TTestDataDir {
public:
  TTestDataDir() { AppPaths::SetDataDir(FDir.path()); }
  ~TTestDataDir() { AppPaths::SetDataDir(QString()); }
  QString Path() const { return FDir.path(); }

private:
  QTemporaryDir FDir;
};

// A loopback port that accepts connections; the kernel accepts them even while no event loop runs.
class TLoopbackHost {
public:
  TLoopbackHost()
  {
    if (!FServer.listen(QHostAddress::LocalHost, 0))
      qFatal("cannot listen on loopback");
  }
  quint16 Port() const { return FServer.serverPort(); }

private:
  QTcpServer FServer;
};

// A loopback port on which nothing listens.
inline quint16 ClosedLoopbackPort()
{
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0))
    qFatal("cannot listen on loopback");
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

inline QByteArray ConfigFor(const QString &host, quint16 port, const QByteArray &extra = {})
{
  return "[Data]\nIPAddress=" + host.toUtf8() + "\nPortNumber=" + QByteArray::number(port) + "\n" + extra;
}
