#pragma once

#include "maps/MapTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

// Where the map web services are and the key they take.
struct TMapService {
  QString APIBaseURL; // host and "/maps/api"
  QString Key;
};

inline constexpr int MapServiceTimeoutMs = 10000;

// Routes from an origin to a destination; the answer comes later, on the GUI thread, through
// OnGetDirections (also when the request failed: then with no items).
class IDirections {
public:
  virtual ~IDirections() = default;
  virtual void SetAPIKey(const QString &key) = 0;
  virtual void GetDirections(const TTMSFNCMapsCoordinateRec &origin,
                             const TTMSFNCMapsCoordinateRec &destination) = 0;
  std::function<void(const TDirectionsRequest &)> OnGetDirections;
};

// Coordinates of an address; the answer comes later, on the GUI thread, through OnGetGeocoding.
class IGeocoder {
public:
  virtual ~IGeocoder() = default;
  virtual void SetAPIKey(const QString &key) = 0;
  virtual void GetGeocoding(const QString &address) = 0;
  std::function<void(const TGeocodingRequest &)> OnGetGeocoding;
};

// The service's "directions/json" and "geocode/json" over HTTP.
class TRestDirections : public QObject, public IDirections {
  Q_OBJECT
public:
  explicit TRestDirections(const QString &apiBaseURL, QObject *parent = nullptr);
  void SetAPIKey(const QString &key) override { FService.Key = key; }
  void GetDirections(const TTMSFNCMapsCoordinateRec &origin,
                     const TTMSFNCMapsCoordinateRec &destination) override;

private:
  TMapService FService;
};

class TRestGeocoder : public QObject, public IGeocoder {
  Q_OBJECT
public:
  explicit TRestGeocoder(const QString &apiBaseURL, QObject *parent = nullptr);
  void SetAPIKey(const QString &key) override { FService.Key = key; }
  void GetGeocoding(const QString &address) override;

private:
  TMapService FService;
};

namespace MapAnswers {
// The points of an encoded polyline (the service's overview polyline format).
TMapCoordinates DecodePolyline(const QByteArray &points);
// The routes of a "directions/json" answer; none unless its status is "OK".
TDirectionsRequest Directions(const QByteArray &body);
TGeocodingRequest Geocoding(const QByteArray &body);

// What the road distance lookup makes of a "distancematrix/json" answer. Throws on a body that is
// not a JSON object or lacks a member it needs; the outputs keep what was set until then.
void Distance(const QByteArray &body, double &distanceKm, double &durationMin, QString &resultText);
} // namespace MapAnswers

// The road distance and travel time between two coordinates; waits for the answer. Every failure
// ends in resultText; distance and duration change only with an "OK" element.
void GetDistance(const TMapService &service, double originLat, double originLng, double destLat,
                 double destLng, double &distanceKm, double &durationMin, QString &resultText);
