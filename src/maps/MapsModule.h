#pragma once

#include "framework/ui/FrameStand.h"
#include "maps/Frames.GoogleMaps.h"
#include "maps/MapServices.h"
#include "maps/MapSettings.h"

#include <QObject>

#include <functional>
#include <memory>

class TGoogleMapsFrame;

// What the map needs of the shell.
struct TMapsHost {
  QWidget *Parent = nullptr; // the map frame's parent
  TFrameStand *FrameStand = nullptr;
  std::function<double()> DefLatitude; // the user's default position, from the login
  std::function<double()> DefLongitude;
  std::function<bool()> Scanned; // a document was scanned: the destination marker is shown
};

// The shell's part of the map: the frame, the route state and the actions that open, close and
// drive it. The frame is created hidden at once; the map's engine starts at the first opening.
class TMapsModule : public QObject {
  Q_OBJECT
public:
  using TMapViewFactory = std::function<IMapView *(const TMapSettings &)>;
  using TDistanceLookup =
      std::function<void(double originLat, double originLng, double destLat, double destLng,
                         double &distanceKm, double &durationMin, QString &resultText)>;

  TMapsModule(const TMapsHost &host, const TMapSettings &settings, const TMapViewFactory &newMapView,
              std::unique_ptr<IDirections> directions, std::unique_ptr<IGeocoder> geocoder,
              TDistanceLookup distance, QObject *parent = nullptr);
  // The real map: Leaflet in a web view, and the map web services of the settings.
  static std::unique_ptr<TMapsModule> Create(const TMapsHost &host, const TMapSettings &settings,
                                             QObject *parent = nullptr);
  ~TMapsModule() override;

  TFrameInfo<TGoogleMapsFrame> *FGoogleMapsFrame = nullptr;
  TMapRoute Route; // FOriginRec, FDestinationRec
  IGeocoder *GeoCode() const { return FGeoCode.get(); }
  const TMapSettings &Settings() const { return FSettings; }

  // Marker indexes: the user's default position, the destination, the device's place (never shown).
  enum : int { MarkerOrigin = 0, MarkerDestination = 1, MarkerCurrentLocation = 2 };

  void GoogleMapsActionExecute();
  void GoogleMapsPrevActionExecute();
  void btnTrafficActionExecute();
  void DisplayRoute();
  void ClearMarkers(int index);
  // Does nothing on purpose: on a phone it switched the location sensor on and off again without
  // reading a position; the desktop has no sensor, and the map keeps the user's default position.
  void SetLatLng() {}

  // The map of the running shell, made at the first call after the main form is made; null before.
  static TMapsModule *Current();

private:
  TGoogleMapsFrame *Frame() const;

  TMapsHost FHost;
  TMapSettings FSettings;
  std::unique_ptr<IDirections> FDirections;
  std::unique_ptr<IGeocoder> FGeoCode;
  TDistanceLookup FDistance;
  bool FMapInitialized = false;
};

// The shell's slot for the map frame.
inline constexpr char GoogleMapsFrameSlot[] = "FGoogleMapsFrame";

// The map in the shell: its settings read with the main form, its frame made hidden at its first use,
// and the map button's, the back button's and the traffic button's actions.
void RegisterMapsModule();
