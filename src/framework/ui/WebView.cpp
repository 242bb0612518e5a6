/*
 * Creates web views through a factory resolved from a separately loaded engine library, after
 * refusing to start as root while the engine's sandbox is on. The resolver's result and error are
 * kept in function statics, so a failed load is resolved only once and is reported with the same
 * error on every later call.
 */
#include "WebView.h"

#include "codec/SysUtils.h"
#include "framework/ProgramLibrary.h"

#include <unistd.h>

namespace {

using TNewWebView = TWebView *(*)(QWidget *parent);

TNewWebView LoadEngine(QString &error)
{
  return reinterpret_cast<TNewWebView>(ProgramLibrary::Resolve(
      ProgramLibrary::Places(QStringLiteral("libqvx_webengine.so")), "QvxNewWebView", error));
}

} // namespace

QString TWebView::StartRefusal(bool root, const QByteArray &disableSandbox, const QByteArray &chromiumFlags)
{
  // Any non-empty value of the variable counts as the sandbox being off; the flags are split on
  // single spaces, so the switch must stand as a whole word.
  if (!root || !disableSandbox.isEmpty() || chromiumFlags.split(' ').contains("--no-sandbox"))
    return QString();
  return QStringLiteral(
      "The web view cannot be started as root: the web engine runs as root only without its "
      "sandbox. Start the program as another user, or with QTWEBENGINE_DISABLE_SANDBOX=1 "
      "to run the web engine without its sandbox.");
}

TWebView *TWebView::New(QWidget *parent)
{
  // Checked before the engine starts: it would end the program, not only this view.
  const QString refusal = StartRefusal(geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                       qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
  if (!refusal.isEmpty())
    throw Exception(refusal);
  static QString error;
  static const TNewWebView create = LoadEngine(error);
  if (!create)
    throw Exception(QStringLiteral("The web view cannot be started: %1").arg(error));
  return create(parent);
}
