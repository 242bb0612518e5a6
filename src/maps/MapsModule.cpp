#include "MapsModule.h"

#include "common/Global.h"
#include "framework/ui/Shell.h"
#include "maps/LeafletMapWidget.h"
#include "session/Session.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include <utility>

namespace {
QPointer<TMapsModule> CurrentMaps;
// Makes the running shell's map at its first use: the start shows no map, and its frame and view are
// many widgets. Empty once made, or without a main form.
std::function<TMapsModule *()> MakeMaps;
} // namespace

TMapsModule::TMapsModule(const TMapsHost &host, const TMapSettings &settings,
                         const TMapViewFactory &newMapView, std::unique_ptr<IDirections> directions,
                         std::unique_ptr<IGeocoder> geocoder, TDistanceLookup distance, QObject *parent)
    : QObject(parent), FHost(host), FSettings(settings), FDirections(std::move(directions)),
      FGeoCode(std::move(geocoder)), FDistance(std::move(distance))
{
  Route.DirectionsHost = FSettings.DirectionsHost;
  FGoogleMapsFrame = FHost.FrameStand->NewFrame<TGoogleMapsFrame>(FHost.Parent);
  TGoogleMapsFrame *frame = Frame();
  frame->setVisible(false);
  IMapView *map = newMapView(FSettings);
  frame->Attach(map, FDirections.get(), &Route);
  frame->OnTraffic = [this] { btnTrafficActionExecute(); };
  frame->OnPrev = [this] { GoogleMapsPrevActionExecute(); };

  // The design's three markers, all at the design point.
  const auto icon = [this](const QString &path) { return MapText::IconURL(FSettings.IconBaseURL, path); };
  const double lat = FSettings.DefaultLatitude, lng = FSettings.DefaultLongitude;
  map->SetMarker(MarkerOrigin, {lat, lng, icon(QStringLiteral("/Bitmaps/CorvethIcon.ico")), {}, true});
  map->SetMarker(MarkerDestination,
                 {lat, lng, icon(QStringLiteral("/Bitmaps/Red Pin 64 x 64.ico")), {}, true});
  map->SetMarker(MarkerCurrentLocation,
                 {lat, lng, icon(QStringLiteral("/Bitmaps/CurrentLocation.png")), {}, false});

  FDirections->SetAPIKey(FSettings.Key);
  FGeoCode->SetAPIKey(FSettings.Key);
}

TMapsModule::~TMapsModule() = default;

std::unique_ptr<TMapsModule> TMapsModule::Create(const TMapsHost &host, const TMapSettings &settings,
                                                 QObject *parent)
{
  const TMapService service{settings.APIBaseURL, settings.Key};
  return std::make_unique<TMapsModule>(
      host, settings, [](const TMapSettings &s) { return new TLeafletMapView(s); },
      std::make_unique<TRestDirections>(settings.APIBaseURL),
      std::make_unique<TRestGeocoder>(settings.APIBaseURL),
      [service](double oLat, double oLng, double dLat, double dLng, double &km, double &min, QString &text) {
        GetDistance(service, oLat, oLng, dLat, dLng, km, min, text);
      },
      parent);
}

TGoogleMapsFrame *TMapsModule::Frame() const
{
  return FGoogleMapsFrame->Frame();
}

void TMapsModule::GoogleMapsActionExecute()
{
  if (!FGoogleMapsFrame)
    return;
  TGoogleMapsFrame *frame = Frame();
  IMapView *map = frame->TMSFNCGoogleMaps1;
  ClearMarkers(MarkerDestination);
  Route.FOriginRec = {};
  TMapMarker origin = map->Marker(MarkerOrigin);
  const bool dunmere = Global::Database == Global::DunmereDB || Global::Database == Global::DunmereTestDB;
  origin.IconURL =
      MapText::IconURL(FSettings.IconBaseURL, dunmere ? QStringLiteral("/Bitmaps/DunmereIcon.ico")
                                                      : QStringLiteral("/Bitmaps/CorvethIcon.ico"));
  origin.Latitude = FHost.DefLatitude();
  origin.Longitude = FHost.DefLongitude();
  map->SetMarker(MarkerOrigin, origin);
  // The route always starts at the user's default position, never at the device's.
  Route.FOriginRec.Latitude = FHost.DefLatitude();
  Route.FOriginRec.Longitude = FHost.DefLongitude();
  frame->btnNavigate->setVisible(Route.FDestinationRec.IsSet());
  TFrameStand::FillParent(frame);
  if (FHost.Scanned()) {
    TMapMarker destination = map->Marker(MarkerDestination);
    destination.Visible = true;
    map->SetMarker(MarkerDestination, destination);
  }
  FGoogleMapsFrame->Show();
  if (!FMapInitialized) {
    try {
      map->Initialize();
    } catch (...) {
      FGoogleMapsFrame->Hide(); // the screen the user was on stays, under the reason
      throw;
    }
    FMapInitialized = true;
  }
  DisplayRoute();
  // Without a route the map opens on the user's position, not on the configured centre (another
  // company's users are elsewhere).
  if (!Route.FDestinationRec.IsSet() && Route.FOriginRec.IsSet())
    map->ZoomToBounds({Route.FOriginRec});
}

void TMapsModule::GoogleMapsPrevActionExecute()
{
  if (FGoogleMapsFrame)
    FGoogleMapsFrame->Hide();
}

void TMapsModule::btnTrafficActionExecute()
{
  TGoogleMapsFrame *frame = Frame();
  const bool on = TGoogleMapsFrame::Tag(frame->btnTraffic) == 0;
  frame->TMSFNCGoogleMaps1->SetShowTraffic(on);
  frame->btnTraffic->setText(on ? QStringLiteral("Clear Traffic") : QStringLiteral("Show Traffic"));
  TGoogleMapsFrame::SetTag(frame->btnTraffic, on ? 1 : 0);
}

void TMapsModule::DisplayRoute()
{
  if (!Route.FOriginRec.IsSet() || !Route.FDestinationRec.IsSet())
    return;
  TGoogleMapsFrame *frame = Frame();
  FDirections->GetDirections(Route.FOriginRec, Route.FDestinationRec);
  double distanceKm = 0, durationMin = 0;
  QString text;
  FDistance(Route.FOriginRec.Latitude, Route.FOriginRec.Longitude, Route.FDestinationRec.Latitude,
            Route.FDestinationRec.Longitude, distanceKm, durationMin, text);
  frame->ShowDistance(QStringLiteral("Distance: ") + text);
  // The view takes in the origin and the destination; the hidden marker of the device's place
  // would pull it to the design point.
  TMapCoordinates shown;
  for (int i = 0; i < frame->TMSFNCGoogleMaps1->MarkerCount(); ++i)
    if (frame->TMSFNCGoogleMaps1->Marker(i).Visible)
      shown.append(frame->TMSFNCGoogleMaps1->Marker(i).Coordinate());
  frame->TMSFNCGoogleMaps1->ZoomToBounds(shown);
}

void TMapsModule::ClearMarkers(int index)
{
  IMapView *map = Frame()->TMSFNCGoogleMaps1;
  if (index < 0 || index >= map->MarkerCount())
    return;
  TMapMarker marker = map->Marker(index);
  marker.Visible = false;
  map->SetMarker(index, marker);
}

TMapsModule *TMapsModule::Current()
{
  if (!CurrentMaps && MakeMaps)
    CurrentMaps = std::exchange(MakeMaps, {})();
  return CurrentMaps.data();
}

void RegisterMapsModule()
{
  TShellModule module;
  module.Name = QStringLiteral("maps");
  module.FormCreated = [] {
    IShell *shell = Shell();
    TMapsHost host;
    host.Parent = shell->FrameParent(TFrameParent::Client);
    host.FrameStand = shell->FrameStand();
    host.DefLatitude = [] { return Session().DefLatitude(); };
    host.DefLongitude = [] { return Session().DefLongitude(); };
    host.Scanned = [] { return Session().Scanned(); };
    // The settings as they are when the form is made; the map itself at its first use.
    CurrentMaps = nullptr;
    MakeMaps = [shell, host, settings = TMapSettings::Read(), stand = QPointer<QObject>(host.FrameStand)] {
      if (!stand)
        return static_cast<TMapsModule *>(nullptr); // that form is gone
      // Lives as long as the frame stand, that is as the main form.
      TMapsModule *maps = TMapsModule::Create(host, settings, host.FrameStand).release();
      shell->FrameSlot(QLatin1String(GoogleMapsFrameSlot)) = maps->FGoogleMapsFrame;
      return maps;
    };
  };
  auto action = [](void (TMapsModule::*handler)()) {
    return [handler] {
      if (TMapsModule *maps = TMapsModule::Current())
        (maps->*handler)();
    };
  };
  module.Actions = {
      {QStringLiteral("GoogleMapsAction"), action(&TMapsModule::GoogleMapsActionExecute)},
      {QStringLiteral("GoogleMapsPrevAction"), action(&TMapsModule::GoogleMapsPrevActionExecute)},
      {QStringLiteral("btnTrafficAction"), action(&TMapsModule::btnTrafficActionExecute)}};
  TShellModules::Register(std::move(module));
}
