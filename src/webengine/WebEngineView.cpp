// The web engine's side of TWebView, built as a library of its own and loaded at the first view.

#include "framework/ui/WebView.h"

#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <memory>

namespace {

// Decides for each request whether it may load and which headers it carries; when no filter is
// set, every request is blocked.
class TRequestInterceptor : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  TWebView::TRequestFilter Filter; // set before the first load, then only read
  TWebView::THeaderSource Headers; // likewise

  void interceptRequest(QWebEngineUrlRequestInfo &info) override
  {
    // isFrame is true for main-frame and sub-frame documents and false for scripts, images and
    // other resources.
    const bool isFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
                         info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
    if (!Filter || !Filter(info.requestUrl(), isFrame)) {
      info.block(true);
      return;
    }
    if (Headers)
      for (const auto &[name, value] : Headers(info.requestUrl()))
        info.setHttpHeader(name, value);
  }
};

// Once Pinned is set, the page accepts only the first navigation request it sees and refuses every
// later one.
class TPage : public QWebEnginePage {
public:
  using QWebEnginePage::QWebEnginePage;
  bool Pinned = false; // a page of our own: after its first load it stays

protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
  {
    if (!Pinned)
      return true;
    // FLoaded advances only while the page is pinned, so navigations from SetUrl before any
    // SetHtml do not use up the one that is allowed.
    const bool first = !FLoaded;
    FLoaded = true;
    return first;
  }

private:
  bool FLoaded = false;
};

class TWebEngineView : public TWebView {
public:
  explicit TWebEngineView(QWidget *parent) : TWebView(parent)
  {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FProfile = std::make_unique<QWebEngineProfile>(); // off the record
    // The interceptor is a child of the profile, so the profile frees it.
    FInterceptor = new TRequestInterceptor(FProfile.get());
    FProfile->setUrlRequestInterceptor(FInterceptor);
    FView = new QWebEngineView(this);
    // The page is a child of the view, so deleting the view deletes the page.
    FPage = new TPage(FProfile.get(), FView);
    QWebEngineSettings *settings = FPage->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    FView->setPage(FPage);
    FView->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(FView);
  }

  ~TWebEngineView() override
  {
    // Without this line the view, a child widget, would be freed by the base destructor, which
    // runs after the profile member is already gone.
    delete FView; // the page goes before its profile
  }

  void SetRequestFilter(TRequestFilter filter) override { FInterceptor->Filter = std::move(filter); }
  void SetRequestHeaders(THeaderSource source) override { FInterceptor->Headers = std::move(source); }

  void RegisterObject(const QString &name, QObject *object) override
  {
    // The channel is made and attached only at the first registration, so a page with no
    // registered objects never gets one.
    if (!FChannel) {
      FChannel = new QWebChannel(this);
      FPage->setWebChannel(FChannel);
    }
    FChannel->registerObject(name, object);
  }

  void SetHtml(const QString &html, const QUrl &baseUrl) override
  {
    // Pinned is set before loading, so from this point the first navigation the page sees is the
    // only one it accepts.
    FPage->Pinned = true;
    FPage->setHtml(html, baseUrl);
  }

  void SetUrl(const QUrl &url) override { FView->setUrl(url); }
  QUrl Url() const override { return FView->url(); }

  void Evaluate(const QString &script, const std::function<void(const QVariant &)> &done) override
  {
    // runJavaScript hands its result to done asynchronously.
    FPage->runJavaScript(script, done);
  }

private:
  std::unique_ptr<QWebEngineProfile> FProfile;
  TRequestInterceptor *FInterceptor = nullptr;
  QWebEngineView *FView = nullptr;
  TPage *FPage = nullptr;
  QWebChannel *FChannel = nullptr;
};

} // namespace

// extern "C" keeps the name unmangled so it can be looked up by name in the library; the view is a
// child of parent like any widget.
extern "C" Q_DECL_EXPORT TWebView *QvxNewWebView(QWidget *parent)
{
  return new TWebEngineView(parent);
}
