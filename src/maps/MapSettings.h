#pragma once

#include "maps/MapTypes.h"

#include <QString>
#include <QUrl>

// The map's settings: section [Maps] of Config.ini, read at start-up. The key goes to the map
// services only; it is never shown, logged or put in a message.
struct TMapSettings {
  QString Key;
  double DefaultLatitude = 49.2488; // the map's centre until it has markers to show
  double DefaultLongitude = -122.9805;
  QString IconBaseURL; // the marker icons' paths are appended to it
  QString DirectionsHost = QStringLiteral("https://www.google.com"); // the navigation link's host
  QString APIBaseURL = QStringLiteral("https://maps.googleapis.com/maps/api");
  QString TileURL;        // {z}/{x}/{y} template; empty: markers and routes on a plain background
  QString TrafficTileURL; // empty: the traffic toggle only changes its state

  static TMapSettings Read(); // from Config.ini; a missing or unreadable value keeps its default
};

namespace MapText {
// A coordinate as the map services read it: up to 15 significant digits, a point as separator.
QString Coordinate(double value);
// base + path, the path's spaces and other characters encoded.
QString IconURL(const QString &base, const QString &path);
// The navigation link of the directions page from origin to destination.
QString NavigationLink(const QString &directionsHost, const TTMSFNCMapsCoordinateRec &origin,
                       const TTMSFNCMapsCoordinateRec &destination);
} // namespace MapText

// What the map page may load: itself, the installed Leaflet files, the web channel script and the
// configured tile and icon hosts; nothing else, on disk or on the network.
bool MapPageMayLoad(const QUrl &url, const TMapSettings &settings, const QString &leafletDir);
