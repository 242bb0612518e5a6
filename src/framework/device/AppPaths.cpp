/*
 * Resolves the data folder in this order: SetDataDir's override, then QVX_DATA_DIR, then the
 * platform's app-data location, then a folder under home.
 */
#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString &OverrideDir()
{
  static QString dir;
  return dir;
}
} // namespace

namespace AppPaths {

QString DataDir()
{
  QString dir = OverrideDir();
  if (dir.isEmpty())
    dir = qEnvironmentVariable("QVX_DATA_DIR");
  if (dir.isEmpty())
    dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty())
    dir = QDir::homePath() + QStringLiteral("/.qvxtimeclock");
  // Created on each call, so paths from DataFile point into a folder that is there.
  QDir().mkpath(dir);
  return dir;
}

void SetDataDir(const QString &dir)
{
  OverrideDir() = dir;
}

QString DataFile(const QString &name)
{
  return QDir(DataDir()).filePath(name);
}

} // namespace AppPaths
