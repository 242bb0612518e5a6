#include "WebView.h"

#include "framework/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifndef QVX_WEBENGINE_PLUGIN
#define QVX_WEBENGINE_PLUGIN ""
#endif

namespace {

using TNewWebView = TWebView *(*)(QWidget *parent);

// Beside the program first, then where the build put it.
TNewWebView LoadEngine(QString &error)
{
  const QString name = QStringLiteral("libqvx_webengine.so");
  for (const QString &path :
       {QDir(QCoreApplication::applicationDirPath()).filePath(name), QStringLiteral(QVX_WEBENGINE_PLUGIN)}) {
    if (path.isEmpty() || !QFile::exists(path))
      continue;
    QLibrary library(path);
    if (auto create = reinterpret_cast<TNewWebView>(library.resolve("QvxNewWebView")))
      return create; // the library stays loaded for the rest of the run
    error = library.errorString();
  }
  if (error.isEmpty())
    error = QStringLiteral("%1 is not installed").arg(name);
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
