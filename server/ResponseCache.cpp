#include "ResponseCache.h"

#include <mutex>


TResponseCache::TResponseCache(const QStringList &databases)
{
  for (const QString &name : databases)
    FDatabases[name] = std::make_unique<TDatabase>();
}

TResponseCache::TDatabase &TResponseCache::Of(const QString &database) const
{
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

void TResponseCache::Store(const QString &database, const QString &key, quint64 generation, const QByteArray &answer)
{
  TDatabase &db = Of(database);
  std::unique_lock lock(db.Lock);
  if (generation != db.Generation.load())
    return;
  if (db.Entries.size() >= MaxEntries)
    db.Entries.clear();
  db.Entries[key] = TEntry{generation, answer};
}

void TResponseCache::Changed(const QString &database)
{
  TDatabase &db = Of(database);
  std::unique_lock lock(db.Lock);
  ++db.Generation;
  db.Entries.clear();
}
