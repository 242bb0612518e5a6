#pragma once

class THttpFront;

// Canned answers of the map web services under /maps/api/ (directions, geocoding, distance
// matrix), worked out from the demo data's places, so that the map runs without the outside world.
void RegisterMapsApi(THttpFront &http);
