#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <optional>

// The application server's login sessions, kept in memory: a random token per login, gone at
// logout (or when the server stops).
struct TSession {
  QString EmsUserId;
  QString UserName;
};

class TSessionStore {
public:
  QString Create(const TSession &session);
  std::optional<TSession> Find(const QString &token) const;
  void Remove(const QString &token);

  // New records reach the client with a temporary negative key; when the client sends that row
  // again before reloading, the key it carries is the temporary one. These map such keys, per
  // session and database, to the keys the server gave the records.
  void RememberKey(const QString &token, const QString &database, qint64 temporary, qint64 real);
  std::optional<qint64> ResolveKey(const QString &token, const QString &database, qint64 temporary) const;

private:
  struct TEntry {
    TSession Session;
    std::map<std::pair<QString, qint64>, qint64> Keys;
  };
  mutable std::mutex FLock;
  std::map<QString, TEntry> FSessions;
};
