#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

// A web page in a widget. The web engine is large: it lives in a library of its own that is loaded
// when the first view is made, so a program run that shows no page neither loads nor starts it.
class TWebView : public QWidget {
public:
  // Whether the page may load a URL (isFrame: a page or a frame of it, else a resource). Called on
  // the engine's own thread: it must only read what it holds.
  using TRequestFilter = std::function<bool(const QUrl &url, bool isFrame)>;
  // The headers a request to `url` carries besides the engine's own (a session token for the pages
  // of its server). Called on the engine's own thread, like the filter.
  using THeaderSource = std::function<QList<QPair<QByteArray, QByteArray>>(const QUrl &url)>;

  using QWidget::QWidget;

  // Nothing of the page is kept on disk. Set the filter and objects before the first load.
  virtual void SetRequestFilter(TRequestFilter filter) = 0;
  virtual void SetRequestHeaders(THeaderSource source) = 0;
  // An object the page's scripts may call through the web channel; its invokable methods and
  // signals are all they reach.
  virtual void RegisterObject(const QString &name, QObject *object) = 0;
  // Shows a page of our own; it cannot navigate away from it.
  virtual void SetHtml(const QString &html, const QUrl &baseUrl) = 0;
  virtual void SetUrl(const QUrl &url) = 0;
  virtual QUrl Url() const = 0;
  // For those who watch the page from outside (tests, benchmarks); the page cannot reach it.
  virtual void Evaluate(const QString &script, const std::function<void(const QVariant &)> &done) = 0;

  // A new view; throws Exception when the web engine cannot be loaded or may not start.
  static TWebView *New(QWidget *parent);

  // Why the web engine may not start, with what to do; empty when it may. As root the engine ends the
  // whole program unless its sandbox is off (the variable set, or "--no-sandbox" in its flags).
  static QString StartRefusal(bool root, const QByteArray &disableSandbox, const QByteArray &chromiumFlags);
};
