#pragma once

#include <QList>
#include <QString>

// The map pack's coordinate record: degrees; a coordinate equal to 0 counts as not set.
struct TTMSFNCMapsCoordinateRec {
  double Longitude = 0;
  double Latitude = 0;

  bool IsSet() const { return Latitude != 0 && Longitude != 0; }
  friend bool operator==(const TTMSFNCMapsCoordinateRec &, const TTMSFNCMapsCoordinateRec &) = default;
};

using TMapCoordinates = QList<TTMSFNCMapsCoordinateRec>;

struct TMapMarker {
  double Latitude = 0;
  double Longitude = 0;
  QString IconURL;
  QString Title;
  bool Visible = true;

  TTMSFNCMapsCoordinateRec Coordinate() const { return {Longitude, Latitude}; }
  friend bool operator==(const TMapMarker &, const TMapMarker &) = default;
};

struct TMapPolyline {
  TMapCoordinates Coordinates;
  bool Closed = false;
  quint32 StrokeColor = 0xFF000000; // ARGB
  int StrokeWidth = 1;
  friend bool operator==(const TMapPolyline &, const TMapPolyline &) = default;
};

// One route of a directions answer.
struct TDirectionsItem {
  TMapCoordinates Coordinates;
  QString Summary;
  double Distance = 0; // metres
  double Duration = 0; // seconds
};

// What a directions request delivers: no items when it failed or found no route.
struct TDirectionsRequest {
  TTMSFNCMapsCoordinateRec Origin;
  TTMSFNCMapsCoordinateRec Destination;
  QList<TDirectionsItem> Items;
  QString Status; // the service's status word, or why the request failed
};

struct TGeocodingItem {
  TTMSFNCMapsCoordinateRec Coordinate;
  QString Address;
};

struct TGeocodingRequest {
  QString Address;
  QList<TGeocodingItem> Items;
  QString Status;
};
