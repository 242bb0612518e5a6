#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// Runs qvx-server as a child process on a free loopback port, with its databases in a fresh
// temporary folder (or a given one), for integration tests. Link `qvx_test_server`.
//
//   TTestServer server;
//   QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
//   ... server.BaseUrl() ...  // "http://127.0.0.1:<port>/RADServer11/EMSServer.dll"
//
// The demo users are `admin` and `clerk` with the password "demo". Passwords are hashed with few
// iterations to keep tests fast. The server's standard error goes to LogPath().
class TTestServer {
public:
  TTestServer();
  ~TTestServer();

  TTestServer(const TTestServer &) = delete;
  TTestServer &operator=(const TTestServer &) = delete;

  // Starts the server and waits for its "listening on" line. `dataDir` empty: a fresh folder.
  bool Start(bool demo = true, const QString &dataDir = QString(), int timeoutMs = 20000);
  void Stop();
  void Kill(); // SIGKILL: no chance to finish anything
  bool IsRunning() const;

  QString Host() const { return FHost; }
  int Port() const { return FPort; }
  QString RootUrl() const; // http://host:port
  QString BaseUrl() const; // RootUrl() + "/RADServer11/EMSServer.dll"
  QString DataDir() const { return FDataDir; }
  QString LogPath() const;
  QString Log() const; // what the server wrote to standard error so far
  QString ErrorString() const { return FError; }
  qint64 ProcessId() const { return FProcess.processId(); }

  // Straight to the server's file of `database`, behind the server's back: the first value of the
  // first row (invalid when there is none or the statement fails), and a statement's error text
  // (empty when it ran).
  QVariant DatabaseValue(const QString &sql, const QString &database = QStringLiteral("CV_CORVETH")) const;
  QString DatabaseExec(const QString &sql, const QString &database = QStringLiteral("CV_CORVETH")) const;

  // The qvx-server program: $QVX_SERVER_EXE, else the one built with the tests.
  static QString Executable();

private:
  QTemporaryDir FDir;
  QProcess FProcess;
  QString FHost;
  int FPort = 0;
  QString FDataDir;
  QString FError;
};
