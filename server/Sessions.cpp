#include "Sessions.h"

#include <QByteArray>
#include <QRandomGenerator>

QString TSessionStore::Create(const TSession &session)
{
  QByteArray bytes(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
  const QString token = QString::fromLatin1(bytes.toHex());
  std::lock_guard lock(FLock);
  FSessions[token] = TEntry{session, {}};
  return token;
}

std::optional<TSession> TSessionStore::Find(const QString &token) const
{
  std::lock_guard lock(FLock);
  const auto it = FSessions.find(token);
  if (it == FSessions.end())
    return std::nullopt;
  return it->second.Session;
}

void TSessionStore::Remove(const QString &token)
{
  std::lock_guard lock(FLock);
  FSessions.erase(token);
}

void TSessionStore::RememberKey(const QString &token, const QString &database, qint64 temporary, qint64 real)
{
  std::lock_guard lock(FLock);
  const auto it = FSessions.find(token);
  if (it != FSessions.end())
    it->second.Keys[{database, temporary}] = real;
}

std::optional<qint64> TSessionStore::ResolveKey(const QString &token, const QString &database, qint64 temporary) const
{
  std::lock_guard lock(FLock);
  const auto it = FSessions.find(token);
  if (it == FSessions.end())
    return std::nullopt;
  const auto key = it->second.Keys.find({database, temporary});
  if (key == it->second.Keys.end())
    return std::nullopt;
  return key->second;
}
