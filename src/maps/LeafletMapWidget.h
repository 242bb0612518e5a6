#pragma once

#include "maps/MapSettings.h"
#include "maps/MapView.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class TWebView;

// What the map page may ask and be told: the state to draw, and its reports back. Nothing else of
// the program is reachable from the page.
class TMapBridge : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Called by the page once its channel is up, and after each state it has drawn.
  Q_INVOKABLE void PageReady();
  Q_INVOKABLE void Drawn(int serial);

signals:
  // The whole state to draw: markers, polylines, traffic, and the bounds of the last zoom.
  void StateChanged(const QJsonObject &state);
  void Ready();
  void StateDrawn(int serial);
};

// The map control: Leaflet from the installed files in a web view of its own. The web engine starts
// in Initialize, so a map that is never opened costs nothing.
class TLeafletMapView : public QWidget, public IMapView {
  Q_OBJECT
public:
  explicit TLeafletMapView(const TMapSettings &settings, QWidget *parent = nullptr);
  ~TLeafletMapView() override;

  QWidget *Widget() override { return this; }
  void Initialize() override;
  bool Initialized() const { return FView != nullptr; }
  TWebView *View() const { return FView; }

  int MarkerCount() const override { return int(FMarkers.size()); }
  TMapMarker Marker(int index) const override { return FMarkers.value(index); }
  void SetMarker(int index, const TMapMarker &marker) override;
  void AddPolyline(const TMapPolyline &polyline) override;
  QList<TMapPolyline> Polylines() const override { return FPolylines; }
  void ClearPolylines() override;
  void BeginUpdate() override { ++FUpdateCount; }
  void EndUpdate() override;
  void ZoomToBounds(const TMapCoordinates &coordinates) override;
  bool ShowTraffic() const override { return FShowTraffic; }
  void SetShowTraffic(bool value) override;

  static QString LeafletDir();

signals:
  // The page has drawn everything set so far.
  void Drawn();

private:
  void Changed();
  void Push();
  QJsonObject State() const;

  TMapSettings FSettings;
  QList<TMapMarker> FMarkers;
  QList<TMapPolyline> FPolylines;
  TMapCoordinates FBounds;
  bool FShowTraffic = false;
  int FUpdateCount = 0;
  bool FPushQueued = false;
  bool FPageReady = false;
  int FSerial = 0;     // of the state last sent to the page
  int FZoomSerial = 0; // of the last zoom asked for

  TWebView *FView = nullptr;
  TMapBridge *FBridge = nullptr;
};
