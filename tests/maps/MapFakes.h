/*
 * Test doubles for the map module's view, directions and geocoder interfaces. Each records what
 * the module tells it in public fields that the tests read directly. TFakeMapView counts
 * BeginUpdate/EndUpdate nesting in UpdateDepth and fails the test if a polyline is added outside
 * an update. TFakeDirections keeps every request and lets the test deliver an answer when it
 * chooses, by calling the OnGetDirections handler itself.
 */
#pragma once

#include "maps/MapServices.h"
#include "maps/MapView.h"

#include <QTest>
#include <QWidget>

// A map control that keeps what it is told.
class TFakeMapView : public QWidget, public IMapView {
public:
  QWidget *Widget() override { return this; }
  void Initialize() override { ++Initialized; }
  int MarkerCount() const override { return int(Markers.size()); }
  TMapMarker Marker(int index) const override { return Markers.value(index); }
  // Pads the list with default markers, so any index can be set before lower ones. Marker() on an
  // index never set returns a default marker through QList::value.
  void SetMarker(int index, const TMapMarker &marker) override
  {
    while (Markers.size() <= index)
      Markers.append(TMapMarker{});
    Markers[index] = marker;
  }
  void AddPolyline(const TMapPolyline &polyline) override
  {
    // The tests later check that UpdateDepth is back at 0, which shows that every update opened
    // was closed.
    QVERIFY2(UpdateDepth > 0, "polylines are added inside an update");
    Lines.append(polyline);
  }
  QList<TMapPolyline> Polylines() const override { return Lines; }
  void ClearPolylines() override { Lines.clear(); }
  void BeginUpdate() override { ++UpdateDepth; }
  void EndUpdate() override { --UpdateDepth; }
  void ZoomToBounds(const TMapCoordinates &coordinates) override { Zooms.append(coordinates); }
  bool ShowTraffic() const override { return Traffic; }
  void SetShowTraffic(bool value) override { Traffic = value; }

  int Initialized = 0;
  QList<TMapMarker> Markers;
  QList<TMapPolyline> Lines;
  int UpdateDepth = 0;
  QList<TMapCoordinates> Zooms;
  bool Traffic = false;
};

// Directions whose answers the test gives.
class TFakeDirections : public IDirections {
public:
  void SetAPIKey(const QString &key) override { Key = key; }
  void GetDirections(const TTMSFNCMapsCoordinateRec &origin,
                     const TTMSFNCMapsCoordinateRec &destination) override
  {
    Asked.append({origin, destination});
  }
  // The answer to the request `asked` (by default the last one), as the service gives it.
  void Answer(const QList<TMapCoordinates> &routes, qsizetype asked = -1)
  {
    TDirectionsRequest request;
    if (!Asked.isEmpty()) {
      const auto &[origin, destination] = Asked.at(asked < 0 ? Asked.size() - 1 : asked);
      request.Origin = origin;
      request.Destination = destination;
    }
    // An empty route list is reported as ZERO_RESULTS, anything else as OK. The answer is
    // delivered synchronously, so the map can be checked right after the call.
    request.Status = routes.isEmpty() ? QStringLiteral("ZERO_RESULTS") : QStringLiteral("OK");
    for (const TMapCoordinates &route : routes)
      request.Items.append({route, {}, 0, 0});
    OnGetDirections(request);
  }

  QString Key;
  // Origin and destination pairs in the order requested. Answer() takes an index into this list.
  QList<QPair<TTMSFNCMapsCoordinateRec, TTMSFNCMapsCoordinateRec>> Asked;
};

class TFakeGeocoder : public IGeocoder {
public:
  void SetAPIKey(const QString &key) override { Key = key; }
  // Geocoding requests are ignored; only the key is kept.
  void GetGeocoding(const QString &) override {}
  QString Key;
};
