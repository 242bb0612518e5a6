#pragma once

#include "receiving/KestrowScan.h"

#include <QList>
#include <QPointer>

class TMapsModule;

// The document's destination on the shell's map: marker 1, the route's destination, the directions
// and the geocoder. Without a map (a shell that has none) nothing is shown and no address is geocoded.
class TKestrowDestination : public IKestrowDestination {
public:
  // The map of the running shell, looked up at each call, unless one is given.
  explicit TKestrowDestination(TMapsModule *maps = nullptr);
  ~TKestrowDestination() override;

  void SetLatLng() override;
  void ShowDestination(double latitude, double longitude, const QString &title) override;
  void ClearDestination() override;
  void GeoCode(const QString &address, TGeoAnswer answer) override;

private:
  struct TPending {
    QString Address;
    TGeoAnswer Answer;
  };
  TMapsModule *Maps() const;

  QPointer<TMapsModule> FMaps;
  QPointer<TMapsModule> FListening; // the map whose geocoder answers to us
  QList<TPending> FPending;
};
