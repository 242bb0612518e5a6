#include "WebView.h"

#include "framework/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

using TNewWebView = TWebView *(*)(QWidget *parent);

// Found from the program's own folder, so that no path of the build is compiled in: beside the program,
// then lib/qvx/ in the folders above it (<prefix>/lib/qvx for <prefix>/bin; the build's lib/qvx for
// programs one or two folders below the build folder).
QStringList EngineFiles()
{
  const QString name = QStringLiteral("libqvx_webengine.so");
  QDir dir(QCoreApplication::applicationDirPath());
  QStringList files{dir.filePath(name)};
  for (int up = 0; up < 3 && dir.cdUp(); ++up)
    files << dir.filePath(QStringLiteral("lib/qvx/") + name);
  return files;
}

TNewWebView LoadEngine(QString &error)
{
  const QStringList files = EngineFiles();
  for (const QString &path : files) {
    if (!QFile::exists(path))
      continue;
    QLibrary library(path);
    if (auto create = reinterpret_cast<TNewWebView>(library.resolve("QvxNewWebView")))
      return create; // the library stays loaded for the rest of the run
    error = library.errorString();
  }
  if (error.isEmpty())
    error = QStringLiteral("%1 is not installed").arg(files.join(QStringLiteral(", ")));
  return nullptr;
}

} // namespace

TWebView *TWebView::New(QWidget *parent)
{
  static QString error;
  static const TNewWebView create = LoadEngine(error);
  if (!create)
    throw Exception(QStringLiteral("The web view cannot be started: %1").arg(error));
  return create(parent);
}
