#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

// A file's write lock, taken in the order it was asked for: a post that writes its pictures one
// transaction after the other lets a punch that waits in between go first, where a plain mutex
// would let the post take it again at once. Lockable and TimedLockable.
class TWriteLock {
public:
  void lock() { try_lock_until(std::chrono::steady_clock::time_point::max()); }
  bool try_lock_for(std::chrono::steady_clock::duration wait)
  {
    return try_lock_until(std::chrono::steady_clock::now() + wait);
  }
  bool try_lock_until(std::chrono::steady_clock::time_point until);
  void unlock();

private:
  std::mutex FLock;
  std::condition_variable FFree;
  bool FHeld = false;
  std::deque<uint64_t> FQueue; // the waiting, first come first
  uint64_t FNext = 0;
};

// The server's SQLite files in its data folder: one per company database of the allow-list and one
// for the application server's own users. A request names a company database; the file is found
// by looking the name up in the allow-list, never by building a path from it.
//
// QSqlDatabase connections belong to the thread that opened them, so every thread gets its own
// connection per file and its own cache of prepared statements. Writers take the file's write
// lock, so transactions never wait on each other inside SQLite.
class TServerDatabases {
public:
  static constexpr int SchemaVersion = 4;
  static const QString UsersDatabase; // the key of the users' file

  static const QStringList &CompanyDatabases();
  static bool IsCompanyDatabase(const QString &name);

  explicit TServerDatabases(QString dataDir);
  ~TServerDatabases();

  TServerDatabases(const TServerDatabases &) = delete;
  TServerDatabases &operator=(const TServerDatabases &) = delete;

  // Creates every missing file with the current schema, seeding the demo data into the files it
  // creates when `demo` is set. Throws Exception on a file it cannot open or a newer schema.
  // `now` is the server's clock: the demo's days end there.
  void Prepare(bool demo, int passwordIterations, const QDateTime &now);

  // Whether accounts with the well-known demo password exist.
  bool HasDemoUsers();
  // The iteration count most of the stored password hashes have; 0 when there are none.
  int UsualPasswordIterations();

  // The calling thread's connection to a file (a company database name or UsersDatabase).
  QSqlDatabase Connection(const QString &name);
  // The calling thread's prepared statement for `sql`, prepared on first use.
  QSqlQuery &Prepared(const QString &name, const QString &sql);
  TWriteLock &WriteLock(const QString &name);
  // Commits the calling thread's transaction on a file without the checkpoint that SQLite would run
  // inside the commit once the log is long (copying every page written into the file and syncing
  // it: about a quarter of a second after a post of ten pictures); a thread of its own runs it right
  // after, so the answer does not wait for it.
  bool CommitCheckpointingLater(QSqlDatabase &db, const QString &name);

  QString FilePath(const QString &name) const;

private:
  QString FDataDir;
  quint64 FSerial;
  std::map<QString, std::unique_ptr<TWriteLock>> FWriteLocks;

  void Checkpoints();
  std::mutex FCheckpointLock;
  std::condition_variable FCheckpointWanted;
  std::set<QString> FCheckpointsDue;
  bool FStopping = false;
  std::thread FCheckpointer; // started by the first commit that leaves a checkpoint
};
