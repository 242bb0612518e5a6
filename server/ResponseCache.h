#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

// Answers of loads, kept per company database until the next change to that database. Every write
// goes through the server's posts, which call Changed after their commit; a load reads the
// generation before it queries, so an answer computed while a post commits is never served as
// current.
class TResponseCache {
public:
  explicit TResponseCache(const QStringList &databases);

  // Per database; the oldest answers make room for new ones. A larger answer is not kept.
  static constexpr size_t MaxEntries = 512;
  static constexpr qsizetype MaxBytes = 16 * 1024 * 1024;

  quint64 Generation(const QString &database) const;
  // The answer stored under `key` at `generation`; empty when there is none.
  QByteArray Find(const QString &database, const QString &key, quint64 generation) const;
  void Store(const QString &database, const QString &key, quint64 generation, const QByteArray &answer);
  void Changed(const QString &database);
  // The answer that was stored under `key` before the last change, once: the next answer is written into
  // its memory (a day's answer is megabytes, and memory the system hands out afresh costs a page fault
  // a page). Answers no load asked for again are let go at the next change.
  QByteArray TakeSpare(const QString &database, const QString &key);

private:
  struct TEntry {
    quint64 Generation = 0;
    QByteArray Answer;
  };
  struct TDatabase {
    std::atomic<quint64> Generation{0};
    mutable std::shared_mutex Lock;
    std::unordered_map<QString, TEntry> Entries;
    std::deque<QString> Order;                      // keys, oldest first
    qsizetype Bytes = 0;                            // of the answers and keys kept
    std::unordered_map<QString, QByteArray> Spares; // the answers the last change dropped
  };
  TDatabase &Of(const QString &database) const;

  std::map<QString, std::unique_ptr<TDatabase>> FDatabases; // fixed at construction
};
