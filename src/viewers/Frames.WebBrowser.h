#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class TWebView;

// A page of the web: one browser control that fills the frame. The owner sets URL and OnClose and
// the origins the page may show; the frame has no close control of its own.
class TWebBrowserFrame : public QWidget {
  Q_OBJECT
public:
  explicit TWebBrowserFrame(QWidget *parent = nullptr);

  TWebView *wbReports = nullptr;

  QString URL() const { return FURL; }
  void SetURL(const QString &value) { FURL = value; }
  std::function<void()> OnClose() const { return FOnClose; }
  void SetOnClose(std::function<void()> value) { FOnClose = std::move(value); }
  // Scheme, host and port of the pages the control may show.
  void SetAllowedOrigins(const QList<QUrl> &origins);
  // Headers that every request to `origin` carries (the session token for the pages of the
  // application server); requests to other origins never carry them. Replaces the earlier ones.
  void SetOriginHeaders(const QUrl &origin, const QList<QPair<QByteArray, QByteArray>> &headers);

  // Hides the control, makes it navigate to URL and shows it again.
  void wbReportsClick();

  // Whether a request of the page may go out: pages and frames only to an allowed origin, other
  // resources only over the network; never to local files or resources.
  static bool MayLoad(const QUrl &url, bool isFrame, const QList<QUrl> &allowedOrigins);

private:
  struct TOrigins {
    QMutex Lock; // the engine's thread reads them
    QList<QUrl> List;
    QUrl HeaderOrigin;
    QList<QPair<QByteArray, QByteArray>> Headers;
  };

  QString FURL;
  std::function<void()> FOnClose;
  std::shared_ptr<TOrigins> FOrigins = std::make_shared<TOrigins>();
};
