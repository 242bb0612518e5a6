/*
 * Finds a shared library in a fixed list of places and returns one of its entry points, or null
 * with the reason in error.
 */
#include "ProgramLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace ProgramLibrary {

QStringList Places(const QString &fileName)
{
  QDir dir(QCoreApplication::applicationDirPath());
  QStringList files{dir.filePath(fileName)};
  // Beside the executable first, then lib/qvx under up to three parent directories: from
  // /opt/x/bin that is /opt/x/lib/qvx, /opt/lib/qvx and /lib/qvx.
  for (int up = 0; up < 3 && dir.cdUp(); ++up)
    files << dir.filePath(QStringLiteral("lib/qvx/") + fileName);
  return files;
}

QFunctionPointer Resolve(const QStringList &files, const char *symbol, QString &error)
{
  error.clear();
  for (const QString &path : files) {
    if (!QFile::exists(path))
      continue;
    QLibrary library(path);
    if (!library.load()) {
      error = library.errorString(); // kept unless a later place has a good one
      continue;
    }
    if (QFunctionPointer entry = library.resolve(symbol)) {
      error.clear();
      return entry;
    }
    error = QStringLiteral("%1 has no entry %2").arg(path, QLatin1String(symbol));
  }
  // Still empty here only when none of the listed files exists.
  if (error.isEmpty())
    error = QStringLiteral("%1 is not installed").arg(files.join(QStringLiteral(", ")));
  return nullptr;
}

} // namespace ProgramLibrary
