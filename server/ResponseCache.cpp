/*
 * Keeps each company database's load answers in memory, each stamped with the generation it was
 * computed at. A load reads Generation first, queries, then calls Store with that number. Store
 * drops the answer if Changed has run since, and Find returns only entries whose generation still
 * matches. Changed raises the generation and moves every answer into Spares, and TakeSpare hands
 * each spare buffer out once. A per-database shared_mutex lets Find calls run together while
 * Store, Changed and TakeSpare run alone.
 */
#include "ResponseCache.h"

#include <mutex>

TResponseCache::TResponseCache(const QStringList &databases)
{
  for (const QString &name : databases)
    FDatabases[name] = std::make_unique<TDatabase>();
}

TResponseCache::TDatabase &TResponseCache::Of(const QString &database) const
{
  // at() throws std::out_of_range for a name not given to the constructor, so the set of databases
  // never grows.
  return *FDatabases.at(database);
}

quint64 TResponseCache::Generation(const QString &database) const
{
  return Of(database).Generation.load();
}

QByteArray TResponseCache::Find(const QString &database, const QString &key, quint64 generation) const
{
  TDatabase &db = Of(database);
  std::shared_lock lock(db.Lock);
  const auto it = db.Entries.find(key);
  if (it == db.Entries.end() || it->second.Generation != generation)
    return QByteArray();
  return it->second.Answer;
}

void TResponseCache::Store(const QString &database, const QString &key, quint64 generation,
                           const QByteArray &answer)
{
  TDatabase &db = Of(database);
  std::unique_lock lock(db.Lock);
  // The key counts at two bytes per QChar. A 1000-byte answer under a 20-character key costs 1040
  // bytes against MaxBytes.
  const qsizetype size = answer.size() + key.size() * qsizetype(sizeof(QChar));
  if (generation != db.Generation.load() || size > MaxBytes || db.Entries.count(key))
    return;
  // Evicts the oldest first until one more entry fits both limits. The size check above guarantees
  // the loop ends before Order is empty.
  while (!db.Order.empty() && (db.Entries.size() >= MaxEntries || db.Bytes + size > MaxBytes)) {
    const auto oldest = db.Entries.find(db.Order.front());
    db.Bytes -= oldest->second.Answer.size() + oldest->first.size() * qsizetype(sizeof(QChar));
    db.Entries.erase(oldest);
    db.Order.pop_front();
  }
  db.Entries.emplace(key, TEntry{generation, answer});
  db.Order.push_back(key);
  db.Bytes += size;
}

void TResponseCache::Changed(const QString &database)
{
  TDatabase &db = Of(database);
  std::unique_lock lock(db.Lock);
  ++db.Generation;
  db.Spares.clear();
  for (auto &[key, entry] : db.Entries)
    db.Spares.emplace(key, std::move(entry.Answer));
  db.Entries.clear();
  db.Order.clear();
  db.Bytes = 0;
}

QByteArray TResponseCache::TakeSpare(const QString &database, const QString &key)
{
  TDatabase &db = Of(database);
  std::unique_lock lock(db.Lock);
  const auto it = db.Spares.find(key);
  if (it == db.Spares.end())
    return QByteArray();
  QByteArray spare = std::move(it->second);
  db.Spares.erase(it);
  return spare;
}
