/*
 * Keeps login sessions in two places, both keyed by the SHA-256 hex of the token: a map in memory
 * of the sessions used since the start, and the SESSIONS table of the users' database. Create
 * writes the row first and then the map entry. Find looks in the map, falls back to the table for
 * sessions of an earlier run, and drops any session idle past FIdle. Every table change goes
 * through Write under the database's write lock, while FLock guards only the map, and no method
 * here holds both at once. Prepare must run first so the table exists.
 */
#include "Sessions.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include "ServerDatabases.h"
#include "codec/SysUtils.h"

namespace {

using namespace std::chrono_literals;

// Lowercase hex of SHA-256 over the token's Latin-1 bytes, 64 characters; only this value reaches
// the table or the map.
QString HashOf(const QString &token)
{
  return QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

// Accepts exactly 64 lowercase hexadecimal characters, the form Create hands out, so malformed or
// uppercase tokens are refused before any hashing or database access.
bool IsToken(const QString &token)
{
  return token.size() == 64 && std::all_of(token.begin(), token.end(),
                                           [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

// Milliseconds since 1970, the unit of the CREATED and LAST_USED columns.
qint64 Ms(std::chrono::system_clock::time_point t)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

} // namespace

TSessionStore::TSessionStore(TServerDatabases &dbs, std::chrono::seconds idle, TServerClock clock)
    : FDbs(dbs), FIdle(idle), FClock(std::move(clock))
{
}

void TSessionStore::Prepare()
{
  // CREATED and LAST_USED in milliseconds since 1970.
  Write(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS SESSIONS (TOKEN_HASH TEXT PRIMARY KEY, EMS_USER_ID TEXT NOT NULL, "
            "USERNAME TEXT NOT NULL, CREATED INTEGER NOT NULL, LAST_USED INTEGER NOT NULL)"),
        {});
  Sweep(ClockNow(FClock));
}

void TSessionStore::Write(const QString &sql, std::initializer_list<QVariant> values)
{
  std::lock_guard lock(FDbs.WriteLock(TServerDatabases::UsersDatabase));
  QSqlQuery &q = FDbs.Prepared(TServerDatabases::UsersDatabase, sql);
  for (const QVariant &v : values)
    q.addBindValue(v);
  // The error text is taken before finish(), and finish() runs before the throw, so the shared
  // prepared query is released whether or not it succeeded.
  const bool ok = q.exec();
  const QString error = q.lastError().text();
  q.finish();
  if (!ok)
    throw Exception(QStringLiteral("Writing the sessions failed: %1").arg(error));
}

// Forgets sessions idle for longer than the idle time, in memory and in the file.
void TSessionStore::Sweep(TClock::time_point now)
{
  FLastSweep = now;
  // Rows whose last recorded use is older than now minus the idle time go; with 1440 minutes idle,
  // that is anything last written more than 86,400,000 ms ago.
  Write(QStringLiteral("DELETE FROM SESSIONS WHERE LAST_USED < ?"), {Ms(now - FIdle)});
  std::lock_guard lock(FLock);
  for (auto it = FSessions.begin(); it != FSessions.end();)
    it = now - it->second.LastUsed > FIdle ? FSessions.erase(it) : std::next(it);
}

QString TSessionStore::Create(const TSession &session)
{
  QByteArray bytes(32, Qt::Uninitialized);
  // 32 bytes from the system generator, filled as eight 32-bit words, become a 64-character
  // lowercase hex token that IsToken accepts.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
  const QString token = QString::fromLatin1(bytes.toHex());
  const QString hash = HashOf(token);
  const TClock::time_point now = ClockNow(FClock);
  // The row goes in before the map entry, so a failed write throws without leaving a session only
  // in memory.
  Write(QStringLiteral("INSERT INTO SESSIONS (TOKEN_HASH, EMS_USER_ID, USERNAME, CREATED, LAST_USED) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {hash, session.EmsUserId, session.UserName, Ms(now), Ms(now)});
  bool sweep = false;
  {
    std::lock_guard lock(FLock);
    FSessions[hash] = TEntry{session, now, now, {}};
    // Sweeps ride on Create: once more than the idle time, or an hour if that is shorter, has
    // passed since the last sweep. With 30 minutes idle that is every 30 minutes; with 1440
    // minutes it is hourly.
    sweep = now - FLastSweep > std::min<std::chrono::seconds>(FIdle, 1h);
  }
  if (sweep)
    Sweep(now);
  // The plain token is returned once and kept nowhere; losing it ends the session for its holder.
  return token;
}

std::optional<TSession> TSessionStore::Find(const QString &token)
{
  // Anything not shaped like a token is simply unknown.
  if (!IsToken(token))
    return std::nullopt;
  const QString hash = HashOf(token);
  const TClock::time_point now = ClockNow(FClock);
  std::optional<TSession> known;
  bool expired = false;
  bool write = false;
  {
    std::lock_guard lock(FLock);
    const auto it = FSessions.find(hash);
    if (it != FSessions.end()) {
      TEntry &entry = it->second;
      // An entry idle past FIdle is erased here, and its row is deleted after the lock is
      // released.
      if (now - entry.LastUsed > FIdle) {
        FSessions.erase(it);
        expired = true;
      } else {
        entry.LastUsed = now;
        known = entry.Session;
        // The file learns of use now and then, often enough for an idle time of the setting's size.
        write = now - entry.LastWritten >= std::min<std::chrono::seconds>(FIdle / 10, 1min);
        // With 1440 minutes idle the interval is min(144 min, 1 min), so one minute; with one
        // minute idle it is 6 seconds (60 / 10).
        if (write)
          entry.LastWritten = now;
      }
    }
  }
  if (expired) {
    Write(QStringLiteral("DELETE FROM SESSIONS WHERE TOKEN_HASH = ?"), {hash});
    return std::nullopt;
  }
  if (known) {
    if (write)
      Write(QStringLiteral("UPDATE SESSIONS SET LAST_USED = ? WHERE TOKEN_HASH = ?"), {Ms(now), hash});
    return known;
  }
  // A session of an earlier run of the server, or one that is gone.
  QSqlQuery &q = FDbs.Prepared(
      TServerDatabases::UsersDatabase,
      QStringLiteral("SELECT EMS_USER_ID, USERNAME, LAST_USED FROM SESSIONS WHERE TOKEN_HASH = ?"));
  q.addBindValue(hash);
  if (!q.exec())
    throw Exception(QStringLiteral("Reading the sessions failed: %1").arg(q.lastError().text()));
  // No row: the token was never issued, was removed, or was swept.
  if (!q.next()) {
    q.finish();
    return std::nullopt;
  }
  const TSession session{q.value(0).toString(), q.value(1).toString()};
  const qint64 lastUsed = q.value(2).toLongLong();
  q.finish();
  // The same idle rule as the map, computed in milliseconds from the stored LAST_USED.
  if (Ms(now) - lastUsed > std::chrono::duration_cast<std::chrono::milliseconds>(FIdle).count()) {
    Write(QStringLiteral("DELETE FROM SESSIONS WHERE TOKEN_HASH = ?"), {hash});
    return std::nullopt;
  }
  // A surviving row is touched and cached with a fresh LastWritten, so the next write waits a full
  // interval.
  Write(QStringLiteral("UPDATE SESSIONS SET LAST_USED = ? WHERE TOKEN_HASH = ?"), {Ms(now), hash});
  std::lock_guard lock(FLock);
  // try_emplace keeps an entry that another call may have added since the map was checked; a
  // reloaded session starts with no remembered keys.
  FSessions.try_emplace(hash, TEntry{session, now, now, {}});
  return session;
}

void TSessionStore::Remove(const QString &token)
{
  if (!IsToken(token))
    return;
  const QString hash = HashOf(token);
  // Table first, then map; a failed delete throws and leaves the entry in memory.
  Write(QStringLiteral("DELETE FROM SESSIONS WHERE TOKEN_HASH = ?"), {hash});
  std::lock_guard lock(FLock);
  FSessions.erase(hash);
}

void TSessionStore::RememberKey(const QString &token, const QString &database, qint64 temporary, qint64 real)
{
  std::lock_guard lock(FLock);
  // Only sessions in memory hold keys. The token is not shape-checked here, this does not count as
  // use, and a mapping for the same database and temporary key is overwritten.
  const auto it = FSessions.find(HashOf(token));
  if (it != FSessions.end())
    it->second.Keys[{database, temporary}] = real;
}

std::optional<qint64> TSessionStore::ResolveKey(const QString &token, const QString &database,
                                                qint64 temporary) const
{
  std::lock_guard lock(FLock);
  const auto it = FSessions.find(HashOf(token));
  if (it == FSessions.end())
    return std::nullopt;
  // An unknown session gives nothing, and so does one reloaded from the table, whose Keys start
  // empty.
  const auto key = it->second.Keys.find({database, temporary});
  if (key == it->second.Keys.end())
    return std::nullopt;
  return key->second;
}
