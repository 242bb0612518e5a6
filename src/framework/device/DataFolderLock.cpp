#include "DataFolderLock.h"

#include <QDir>

TDataFolderLock::TDataFolderLock(const QString &dataDir)
    : FDataDir(dataDir), FLock(QDir(dataDir).filePath(QStringLiteral("QVXTimeClock.lock")))
{
  // A lock is never stale by its age: a program may run for weeks.
  FLock.setStaleLockTime(0);
}

bool TDataFolderLock::TryLock()
{
  return FLock.tryLock(0) || FLock.error() != QLockFile::LockFailedError;
}

QString TDataFolderLock::AlreadyRunningText() const
{
  return QStringLiteral("QVX Time Clock is already running on this data folder:\r\n%1\r\n\r\nThis second "
                        "copy ends; use the one that is open.")
      .arg(QDir::toNativeSeparators(FDataDir));
}
