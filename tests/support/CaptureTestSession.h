#pragma once

#include "common/Global.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"

#include "RecordingProxy.h"
#include "TestServer.h"

#include <memory>

// qvx-server with its demo companies, a recording proxy in front of it, and the security module logged
// in as admin through the proxy on the company CV_CORVETH: what the capture lookups run in.
// Link qvx_session, qvx_test_server and PkgConfig::CPPHTTPLIB.
struct TCaptureTestSession {
  TTestServer Server;
  std::unique_ptr<TRecordingProxy> Proxy;
  std::unique_ptr<TdmSecurityClient> Security;

  // Empty when the session runs, else why not.
  QString Start()
  {
    if (!Server.Start())
      return Server.ErrorString();
    Proxy = std::make_unique<TRecordingProxy>(Server.Host(), Server.Port());
    Security = std::make_unique<TdmSecurityClient>();
    Security->EMSProvider->SetURLHost(QStringLiteral("127.0.0.1"));
    Security->EMSProvider->SetURLPort(Proxy->Port());
    Security->BackendAuth->SetUserName(QStringLiteral("admin"));
    Security->BackendAuth->SetPassword(QStringLiteral("demo"));
    Security->BackendAuth->Login();
    if (!Security->BackendAuth->LoggedIn())
      return QStringLiteral("admin could not log in");
    Global::Database = QStringLiteral("CV_CORVETH");
    return QString();
  }
  void Stop()
  {
    Security.reset();
    Proxy.reset();
  }
};
