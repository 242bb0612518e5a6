#pragma once

#include <QString>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include "ServerClock.h"

class TServerDatabases;

// The application server's login sessions: a random token per login, kept in the users' file (as
// a hash, never the token itself) so that a restart keeps every device signed in. A session ends at
// logout or after it has not been used for the idle time.
struct TSession {
  QString EmsUserId;
  QString UserName;
};

class TSessionStore {
public:
  TSessionStore(TServerDatabases &dbs, std::chrono::seconds idle, TServerClock clock = {});

  // Creates the sessions' table when missing and forgets the sessions idle for too long.
  void Prepare();

  QString Create(const TSession &session);
  std::optional<TSession> Find(const QString &token);
  void Remove(const QString &token);

  // New records reach the client with a temporary negative key; when the client sends that row
  // again before reloading, the key it carries is the temporary one. These map such keys, per
  // session and database, to the keys the server gave the records.
  void RememberKey(const QString &token, const QString &database, qint64 temporary, qint64 real);
  std::optional<qint64> ResolveKey(const QString &token, const QString &database, qint64 temporary) const;

private:
  using TClock = std::chrono::system_clock;
  struct TEntry {
    TSession Session;
    TClock::time_point LastUsed;
    TClock::time_point LastWritten; // of LastUsed to the file
    std::map<std::pair<QString, qint64>, qint64> Keys;
  };
  void Write(const QString &sql, std::initializer_list<QVariant> values);
  void Sweep(TClock::time_point now);

  TServerDatabases &FDbs;
  std::chrono::seconds FIdle;
  TServerClock FClock;
  mutable std::mutex FLock;
  std::map<QString, TEntry> FSessions; // by token hash; the ones used since the start
  TClock::time_point FLastSweep;
};
