/*
 * Implements IKestrowDestination over the maps module. It shows or clears the destination marker
 * and the route's destination, and it passes addresses to the map's geocoder, matching its
 * asynchronous answers to queued callbacks. The map is the one given at construction or, failing
 * that, TMapsModule::Current() looked up at each call. Because both are held as QPointer, a
 * destroyed map reads as null. The geocoder's single OnGetGeocoding handler is set whenever a
 * request comes through a different map than before.
 */
#include "KestrowDestination.h"

#include "maps/MapsModule.h"

#include <QLabel>

TKestrowDestination::TKestrowDestination(TMapsModule *maps) : FMaps(maps) {}

TKestrowDestination::~TKestrowDestination()
{
  // The handler captures this, so it is cleared on destruction; otherwise the geocoder would call
  // into a destroyed object.
  if (FListening && FListening->GeoCode())
    FListening->GeoCode()->OnGetGeocoding = nullptr;
}

TMapsModule *TKestrowDestination::Maps() const
{
  // If the given map has been destroyed, the QPointer is null and the running shell's map is used
  // instead.
  return FMaps ? FMaps.data() : TMapsModule::Current();
}

void TKestrowDestination::SetLatLng()
{
  if (TMapsModule *maps = Maps())
    maps->SetLatLng();
}

void TKestrowDestination::ShowDestination(double latitude, double longitude, const QString &title)
{
  TMapsModule *maps = Maps();
  // Without a map or a maps frame, nothing is shown and the route is left unchanged.
  if (!maps || !maps->FGoogleMapsFrame)
    return;
  IMapView *map = maps->FGoogleMapsFrame->Frame()->TMSFNCGoogleMaps1;
  TMapMarker marker = map->Marker(TMapsModule::MarkerDestination);
  marker.Latitude = latitude;
  marker.Longitude = longitude;
  marker.Title = title;
  marker.Visible = true;
  map->SetMarker(TMapsModule::MarkerDestination, marker);
  // The route's destination is kept in step with the marker.
  maps->Route.FDestinationRec.Latitude = latitude;
  maps->Route.FDestinationRec.Longitude = longitude;
}

void TKestrowDestination::ClearDestination()
{
  TMapsModule *maps = Maps();
  if (!maps || !maps->FGoogleMapsFrame)
    return;
  TGoogleMapsFrame *frame = maps->FGoogleMapsFrame->Frame();
  IMapView *map = frame->TMSFNCGoogleMaps1;
  maps->Route.FDestinationRec = {};
  frame->ShowDistance(QString());
  map->ClearPolylines();
  // The view zooms to fit the markers before the destination marker is cleared.
  map->ZoomToBounds(map->MarkerCoordinates());
  maps->ClearMarkers(TMapsModule::MarkerDestination);
}

void TKestrowDestination::GeoCode(const QString &address, TGeoAnswer answer)
{
  TMapsModule *maps = Maps();
  IGeocoder *geocoder = maps ? maps->GeoCode() : nullptr;
  if (!geocoder)
    return;
  // A change of map drops the pending requests, since their answers would come from the earlier
  // geocoder.
  if (FListening != maps) {
    FListening = maps;
    FPending.clear();
    // Answers may come in any order: each goes to the oldest request of its address.
    geocoder->OnGetGeocoding = [this](const TGeocodingRequest &request) {
      qsizetype i = 0;
      while (i < FPending.size() && FPending[i].Address != request.Address)
        ++i;
      // An answer whose address matches no request goes to the oldest one; an answer with nothing
      // pending is ignored.
      if (i == FPending.size()) {
        if (FPending.isEmpty())
          return;
        i = 0; // a service that does not echo the address answers in order
      }
      // The request is removed before its callback runs, so a callback that calls GeoCode again
      // finds the queue consistent. Only the first result item is used.
      const TGeoAnswer pending = FPending.takeAt(i).Answer;
      if (request.Items.isEmpty())
        pending(false, 0, 0);
      else
        pending(true, request.Items.first().Coordinate.Latitude, request.Items.first().Coordinate.Longitude);
    };
  }
  // The request is queued before GetGeocoding, so an answer given during that call still finds it.
  FPending.append({address, std::move(answer)});
  geocoder->GetGeocoding(address);
}
