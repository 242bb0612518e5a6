#pragma once

#include "framework/ui/FrameStand.h"
#include "maps/MapServices.h"
#include "maps/MapView.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class TWebBrowserFrame;

// Where the route goes: kept by the map's owner, read by the frame's navigation page.
struct TMapRoute {
  TTMSFNCMapsCoordinateRec FOriginRec;
  TTMSFNCMapsCoordinateRec FDestinationRec;
  QString DirectionsHost;
};

// The map screen: the map with its markers, route and traffic layer, the distance over its foot and
// a navigation page over it. Tags: btnGoogleMapPrev's is the page (0 map, 1 navigation),
// btnTraffic's the traffic state (0 off, 1 on); read them with Tag().
class TGoogleMapsFrame : public QWidget {
  Q_OBJECT
public:
  explicit TGoogleMapsFrame(QWidget *parent = nullptr);

  // The map control and the directions service, owned by the caller; set once, before first use.
  void Attach(IMapView *map, IDirections *directions, const TMapRoute *route);

  QWidget *ToolBar9 = nullptr;
  QToolButton *btnGoogleMapPrev = nullptr;
  QToolButton *btnTraffic = nullptr;
  QToolButton *btnNavigate = nullptr;
  IMapView *TMSFNCGoogleMaps1 = nullptr;
  IDirections *TMSFNCDirections1 = nullptr;
  QLabel *lbDirections = nullptr;
  QWidget *Layout1 = nullptr;
  TFrameStand *FrameStand1 = nullptr;
  TFrameInfo<TWebBrowserFrame> *FWebBrowserFrame = nullptr;

  // Set by the owner: its traffic action and its action that hides the map.
  std::function<void()> OnTraffic;
  std::function<void()> OnPrev;

  static int Tag(const QWidget *widget);
  static void SetTag(QWidget *widget, int value);

  void btnGoogleMapPrevClick();
  void btnTrafficClick();
  void btnNavigateClick();
  void TMSFNCDirections1GetDirections(const TDirectionsRequest &ARequest);
  // The route's distance and time, over the foot of the map; empty hides it.
  void ShowDistance(const QString &text);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void CloseNavigation();
  void PlaceDistance();

  const TMapRoute *FRoute = nullptr;
};
