/*
 * Hosts one web view whose request filter and header callback read a shared origins record under
 * its mutex, so the setters can replace the lists after the view exists. MayLoad decides which
 * requests go out; SameOrigin decides both the allowed frames and which requests carry the
 * headers.
 */
#include "Frames.WebBrowser.h"

#include "framework/ui/WebView.h"

#include <QVBoxLayout>

namespace {

int PortOf(const QUrl &url)
{
  return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool SameOrigin(const QUrl &a, const QUrl &b)
{
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         PortOf(a) == PortOf(b);
}

} // namespace

TWebBrowserFrame::TWebBrowserFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("WebBrowserFrame"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  wbReports = TWebView::New(this);
  wbReports->setObjectName(QStringLiteral("wbReports"));
  // Each lambda holds its own copy of the shared_ptr, so the record stays alive for as long as the
  // view keeps the callback.
  wbReports->SetRequestFilter([origins = FOrigins](const QUrl &url, bool isFrame) {
    QMutexLocker lock(&origins->Lock);
    return MayLoad(url, isFrame, origins->List);
  });
  wbReports->SetRequestHeaders([origins = FOrigins](const QUrl &url) {
    QMutexLocker lock(&origins->Lock);
    return SameOrigin(url, origins->HeaderOrigin) ? origins->Headers : QList<QPair<QByteArray, QByteArray>>();
  });
  wbReports->setVisible(false);
  layout->addWidget(wbReports);
}

void TWebBrowserFrame::SetAllowedOrigins(const QList<QUrl> &origins)
{
  QMutexLocker lock(&FOrigins->Lock);
  FOrigins->List = origins;
}

void TWebBrowserFrame::SetOriginHeaders(const QUrl &origin,
                                        const QList<QPair<QByteArray, QByteArray>> &headers)
{
  QMutexLocker lock(&FOrigins->Lock);
  FOrigins->HeaderOrigin = origin;
  FOrigins->Headers = headers;
}

void TWebBrowserFrame::wbReportsClick()
{
  wbReports->setVisible(false);
  wbReports->SetUrl(QUrl(FURL));
  wbReports->setVisible(true);
}

bool TWebBrowserFrame::MayLoad(const QUrl &url, bool isFrame, const QList<QUrl> &allowedOrigins)
{
  const QString scheme = url.scheme();
  // Outside http and https, only a data URL passes, and only when isFrame is false; files and
  // every other scheme are refused.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return scheme == QLatin1String("data") && !isFrame;
  if (!isFrame)
    return true;
  for (const QUrl &origin : allowedOrigins)
    if (SameOrigin(url, origin))
      return true;
  return false;
}
