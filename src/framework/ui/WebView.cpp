#include "WebView.h"

#include "framework/ProgramLibrary.h"
#include "framework/SysUtils.h"

namespace {

using TNewWebView = TWebView *(*)(QWidget *parent);

TNewWebView LoadEngine(QString &error)
{
  return reinterpret_cast<TNewWebView>(ProgramLibrary::Resolve(
      ProgramLibrary::Places(QStringLiteral("libqvx_webengine.so")), "QvxNewWebView", error));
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
