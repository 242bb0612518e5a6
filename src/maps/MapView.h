#pragma once

#include "maps/MapTypes.h"

class QWidget;

// The map control: markers by index, polylines, grouped updates, zoom to bounds and the traffic
// layer. Initialize starts the map's engine; before it nothing but the state is kept.
class IMapView {
public:
  virtual ~IMapView() = default;
  virtual QWidget *Widget() = 0;
  virtual void Initialize() = 0;

  virtual int MarkerCount() const = 0;
  virtual TMapMarker Marker(int index) const = 0;
  virtual void SetMarker(int index, const TMapMarker &marker) = 0;
  // Every marker's coordinate, hidden ones included.
  TMapCoordinates MarkerCoordinates() const
  {
    TMapCoordinates result;
    for (int i = 0; i < MarkerCount(); ++i)
      result.append(Marker(i).Coordinate());
    return result;
  }

  virtual void AddPolyline(const TMapPolyline &polyline) = 0;
  virtual QList<TMapPolyline> Polylines() const = 0;
  virtual void ClearPolylines() = 0;

  // Changes between BeginUpdate and EndUpdate reach the screen together.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void ZoomToBounds(const TMapCoordinates &coordinates) = 0;

  virtual bool ShowTraffic() const = 0;
  virtual void SetShowTraffic(bool value) = 0;
};
