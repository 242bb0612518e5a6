#pragma once

#include <QString>

#include <memory>

#include "HttpFront.h"
#include "Passwords.h"
#include "ServerClock.h"
#include "SmsService.h"

struct TServerOptions {
  QString Host = QStringLiteral("127.0.0.1");
  int Port = 8080; // 0: any free port
  QString DataDir;
  bool Demo = false;
  int PasswordIterations = Passwords::DefaultIterations; // for hashes made by this server
  int Threads = 0;                                       // 0: twice the processors, at least 8
  int SessionIdleSeconds = 24 * 60 * 60;                 // a session unused this long ends
  THttpLimits Http;                                      // sizes and times a request may take
  TSmsServiceOptions Sms;
  TServerClock Clock; // of sessions and the login throttle; empty: the system clock
};

// The stand-in application server: the application server's login and logout and the resources
// of the resource table over the SQLite files of its data folder.
class TQvxServer {
public:
  explicit TQvxServer(TServerOptions options);
  ~TQvxServer();

  TQvxServer(const TQvxServer &) = delete;
  TQvxServer &operator=(const TQvxServer &) = delete;

  // Sets how the process's heap hands memory back, before the first thread starts: called by main, and
  // by anything else that hosts the server and means to run it as it runs.
  static void ConfigureHeap();

  // Prepares the databases and binds the port; then serves on a thread of its own until Stop.
  // Throws Exception when the data folder or the port cannot be used.
  void Start();
  void Stop();

  QString Host() const;
  int Port() const; // the bound port, once started
  bool HasDemoUsers() const;
  const TSmsService &Sms() const;
  QString BaseUrl() const; // http://host:port/RADServer11/EMSServer.dll

  static const QString BasePath; // "RADServer11/EMSServer.dll"

private:
  class TImpl;
  std::unique_ptr<TImpl> F;
};
