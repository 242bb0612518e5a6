/*
 * Answers three map web-service endpoints from the fixed DemoPlaces table and flat geometry, with
 * no outside service. Each handler first checks for a key through Refused, then reads "lat,lng"
 * text with LatLng, measures with RouteMetres as a north-south plus east-west path, and formats
 * results with DistanceOf, DurationOf and AddressOf; directions also add EncodePolyline over
 * RoutePoints. Every reply goes out through Send as compact JSON, and nothing is shared between
 * requests but the read-only DemoPlaces table. The routes exist only once RegisterMapsApi has been
 * called.
 */
#include "MapsApi.h"

#include "HttpFront.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

namespace {

// A place is matched both ways: geocoding compares against Address by prefix, and AddressOf
// compares against the coordinates.
struct TPlace {
  const char *Address;
  double Latitude;
  double Longitude;
};

// The demo data's yards and delivery addresses.
const TPlace DemoPlaces[] = {
    {"4500 Still Creek Drive, Burnaby, BC", 49.2488, -122.9805},
    {"10250 101 Street, Edmonton, AB", 53.5461, -113.4938},
    {"1200 Quayside Drive, New Westminster, BC", 49.2050, -122.9110},
    {"44 Cedar Lane, Burnaby, BC", 49.2550, -122.8610},
    {"9 Mill Road, Surrey, BC", 49.2050, -122.9110},
    {"77 Harbour Street, Vancouver, BC", 49.1850, -122.9310},
    {"1200 Quayside Drive, Edmonton, AB", 53.5232, -113.5263},
    {"44 Cedar Lane, St. Albert, AB", 53.5732, -113.4763},
    {"9 Mill Road, Leduc, AB", 53.5232, -113.5263},
    {"77 Harbour Street, Sherwood Park, AB", 53.5032, -113.5463},
    // Documents without coordinates of their own, which the client geocodes.
    {"5 Orchard Road, Langley BC", 49.1042, -122.6604},
    {"8 Ridge Crescent, Coquitlam BC", 49.2838, -122.7932},
};

// What the real service answers in one request; a bigger one is refused before any work.
constexpr int MaxOrigins = 25;
// A request within the first two limits can still break the third: 11 origins by 10 destinations
// is 110 elements and is refused.
constexpr int MaxDestinations = 25;
constexpr int MaxElements = 100;

// Metres along one degree of latitude, and along one of longitude at the equator; RouteMetres
// scales the longitude part by the cosine of the middle latitude.
constexpr double MetresPerDegree = 111195.0;
// About 13.9 metres a second, so DurationOf turns 2,224 m into 160 s.
constexpr double MetresPerSecond = 50.0 / 3.6; // 50 km/h through town

struct TPoint {
  double Latitude = 0;
  double Longitude = 0;
};

// No handler here sets res.status: the JSON status field carries each outcome, as the real
// service's answers do.
void Send(httplib::Response &res, const QJsonObject &body)
{
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  res.set_content(bytes.constData(), size_t(bytes.size()), "application/json; charset=UTF-8");
}

QString Param(const httplib::Request &req, const char *name)
{
  // A missing parameter gives a null string; a present one is read as UTF-8 without trimming.
  return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}

// The service's refusal of a request without a key.
bool Refused(const httplib::Request &req, httplib::Response &res, const QJsonObject &empty)
{
  // A key of only spaces counts as none; any other key is accepted without being checked.
  if (!Param(req, "key").trimmed().isEmpty())
    return false;
  // Starting from the endpoint's empty answer keeps the arrays that a client of that endpoint
  // reads, even in a refusal.
  QJsonObject body = empty;
  body[QStringLiteral("status")] = QStringLiteral("REQUEST_DENIED");
  body[QStringLiteral("error_message")] =
      QStringLiteral("You must use an API key to authenticate each request.");
  Send(res, body);
  return true;
}

std::optional<TPoint> LatLng(const QString &text)
{
  // Exactly one comma is accepted: "49.2,-122.9" gives two parts, while a third value or a missing
  // comma is refused.
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 2)
    return std::nullopt;
  bool okLat = false, okLng = false;
  // The C locale reads '.' as the decimal point whatever the server's own locale is.
  const TPoint p{QLocale::c().toDouble(parts[0].trimmed(), &okLat),
                 QLocale::c().toDouble(parts[1].trimmed(), &okLng)};
  // NaN, infinities and values beyond 90 degrees of latitude or 180 of longitude are refused, so
  // the sums that follow get only real coordinates.
  if (!okLat || !okLng || !std::isfinite(p.Latitude) || !std::isfinite(p.Longitude) ||
      std::abs(p.Latitude) > 90 || std::abs(p.Longitude) > 180)
    return std::nullopt;
  return p;
}

QString AddressOf(const TPoint &p)
{
  // The first place in table order whose two coordinates both lie within 0.002 degrees wins, so
  // places sharing coordinates always answer with the earlier address.
  for (const TPlace &place : DemoPlaces)
    if (std::abs(place.Latitude - p.Latitude) < 0.002 && std::abs(place.Longitude - p.Longitude) < 0.002)
      return QString::fromLatin1(place.Address);
  // Any other point is named by its own coordinates, six decimals each, as in
  // "49.100000,-122.600000".
  return QStringLiteral("%1,%2").arg(p.Latitude, 0, 'f', 6).arg(p.Longitude, 0, 'f', 6);
}

// The demo's roads run north-south, then east-west: the route turns once.
QList<TPoint> RoutePoints(const TPoint &from, const TPoint &to)
{
  QList<TPoint> points;
  const TPoint corner{to.Latitude, from.Longitude};
  constexpr int Steps = 8;
  // Eight points run up to, but not including, the corner, then nine run from the corner to `to`
  // inclusive: 17 points, the first being `from` and the last `to`. Equal ends give 17 equal
  // points.
  for (int i = 0; i < Steps; ++i)
    points.append({from.Latitude + (corner.Latitude - from.Latitude) * i / Steps, from.Longitude});
  for (int i = 0; i <= Steps; ++i)
    points.append({corner.Latitude, corner.Longitude + (to.Longitude - corner.Longitude) * i / Steps});
  return points;
}

double RouteMetres(const TPoint &from, const TPoint &to)
{
  const double midLat = (from.Latitude + to.Latitude) / 2 * M_PI / 180;
  // At the equator, 0.01 degrees north plus 0.01 east gives 1,111.95 + 1,111.95 = 2,223.9, rounded
  // to 2,224 m.
  return std::round(std::abs(to.Latitude - from.Latitude) * MetresPerDegree +
                    std::abs(to.Longitude - from.Longitude) * MetresPerDegree * std::cos(midLat));
}

QJsonObject DistanceOf(double metres)
{
  // Below 1,000 m the text shows whole metres, as "640 m"; from 1,000 m it shows kilometres to one
  // decimal, so 2,224 becomes "2.2 km". The value field keeps the metres.
  const QString text = metres < 1000 ? QStringLiteral("%1 m").arg(metres)
                                     : QStringLiteral("%1 km").arg(metres / 1000, 0, 'f', 1);
  return {{QStringLiteral("text"), text}, {QStringLiteral("value"), metres}};
}

QJsonObject DurationOf(double metres)
{
  const double seconds = std::round(metres / MetresPerSecond);
  // Rounded to the nearest minute but never below one: 0 m gives 0 s yet "1 min", and 160 s is
  // 2.67 minutes, so "3 mins".
  const int minutes = std::max(1, int(std::lround(seconds / 60)));
  const int hours = minutes / 60;
  // From 60 minutes the text splits into hours and minutes: 90,000 m is 6,480 s, or 108 minutes,
  // which reads "1 hour 48 mins".
  const QString text =
      minutes >= 60
          ? QStringLiteral("%1 hour%2 %3 mins").arg(hours).arg(hours == 1 ? "" : "s").arg(minutes % 60)
          : QStringLiteral("%1 min%2").arg(minutes).arg(minutes == 1 ? "" : "s");
  return {{QStringLiteral("text"), text}, {QStringLiteral("value"), seconds}};
}

// The service's encoded polyline format.
QString EncodePolyline(const QList<TPoint> &points)
{
  QString out;
  // Each point is sent as its difference from the previous one; the first is measured from 0,0.
  long long lastLat = 0, lastLng = 0;
  auto put = [&out](long long delta) {
    // Doubling frees the lowest bit for the sign, and a negative delta's bits are then inverted so
    // that small negatives stay small: -1 becomes 1, and 3 becomes 6.
    unsigned long long v = delta < 0 ? ~(static_cast<unsigned long long>(delta) << 1)
                                     : static_cast<unsigned long long>(delta) << 1;
    // Five bits go out at a time, lowest first; 0x20 marks that more chunks follow, and adding 63
    // keeps each character printable. For example, 6 is below 0x20 and goes out as the single
    // character 'E' (6 + 63 = 69).
    while (v >= 0x20) {
      out += QChar(char((0x20 | (v & 0x1F)) + 63));
      v >>= 5;
    }
    out += QChar(char(v + 63));
  };
  for (const TPoint &p : points) {
    // Coordinates are rounded to 1e-5 degrees before differences are taken, so rounding errors do
    // not add up along the line.
    const long long lat = std::llround(p.Latitude * 1e5), lng = std::llround(p.Longitude * 1e5);
    put(lat - lastLat);
    put(lng - lastLng);
    lastLat = lat;
    lastLng = lng;
  }
  return out;
}

void Directions(const httplib::Request &req, httplib::Response &res)
{
  if (Refused(req, res, {{QStringLiteral("routes"), QJsonArray()}}))
    return;
  const auto from = LatLng(Param(req, "origin"));
  const auto to = LatLng(Param(req, "destination"));
  // Either end being unreadable makes the whole answer INVALID_REQUEST with an empty routes array.
  if (!from || !to) {
    Send(res, {{QStringLiteral("status"), QStringLiteral("INVALID_REQUEST")},
               {QStringLiteral("routes"), QJsonArray()}});
    return;
  }
  const double metres = RouteMetres(*from, *to);
  const QJsonObject leg{{QStringLiteral("distance"), DistanceOf(metres)},
                        {QStringLiteral("duration"), DurationOf(metres)},
                        {QStringLiteral("start_address"), AddressOf(*from)},
                        {QStringLiteral("end_address"), AddressOf(*to)}};
  const QJsonObject route{{QStringLiteral("summary"), QStringLiteral("Demo roads")},
                          {QStringLiteral("legs"), QJsonArray{leg}},
                          {QStringLiteral("overview_polyline"),
                           QJsonObject{{QStringLiteral("points"), EncodePolyline(RoutePoints(*from, *to))}}}};
  Send(res,
       {{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("routes"), QJsonArray{route}}});
}

void Geocode(const httplib::Request &req, httplib::Response &res)
{
  if (Refused(req, res, {{QStringLiteral("results"), QJsonArray()}}))
    return;
  // simplified() trims the text and collapses inner runs of spaces, so "44  Cedar Lane" matches
  // like "44 Cedar Lane".
  const QString address = Param(req, "address").simplified();
  QJsonArray results;
  for (const TPlace &place : DemoPlaces) {
    const QString known = QString::fromLatin1(place.Address);
    // This is a case-insensitive prefix match: "44 cedar lane" finds both the Burnaby and the St.
    // Albert place. An empty address matches nothing rather than everything.
    if (address.isEmpty() || !known.startsWith(address, Qt::CaseInsensitive))
      continue;
    results.append(QJsonObject{
        {QStringLiteral("formatted_address"), known},
        {QStringLiteral("geometry"),
         QJsonObject{{QStringLiteral("location"), QJsonObject{{QStringLiteral("lat"), place.Latitude},
                                                              {QStringLiteral("lng"), place.Longitude}}}}}});
  }
  Send(res,
       {{QStringLiteral("status"), results.isEmpty() ? QStringLiteral("ZERO_RESULTS") : QStringLiteral("OK")},
        {QStringLiteral("results"), results}});
}

void DistanceMatrix(const httplib::Request &req, httplib::Response &res)
{
  const QJsonObject empty{{QStringLiteral("origin_addresses"), QJsonArray()},
                          {QStringLiteral("destination_addresses"), QJsonArray()},
                          {QStringLiteral("rows"), QJsonArray()}};
  if (Refused(req, res, empty))
    return;
  // Several points are joined by '|'; one that cannot be read makes the request invalid.
  const QStringList originTexts = Param(req, "origins").split(QLatin1Char('|'));
  const QStringList destinationTexts = Param(req, "destinations").split(QLatin1Char('|'));
  // Sizes are checked on the raw texts, before any is parsed. An absent parameter splits into one
  // empty text, which passes this check and then fails parsing as INVALID_REQUEST.
  if (originTexts.size() > MaxOrigins || destinationTexts.size() > MaxDestinations ||
      originTexts.size() * destinationTexts.size() > MaxElements) {
    QJsonObject body = empty;
    body[QStringLiteral("status")] = QStringLiteral("MAX_ELEMENTS_EXCEEDED");
    body[QStringLiteral("error_message")] =
        QStringLiteral("At most %1 origins, %2 destinations and %3 elements a request.")
            .arg(MaxOrigins)
            .arg(MaxDestinations)
            .arg(MaxElements);
    Send(res, body);
    return;
  }
  // Gives none as soon as one text fails, so a single bad point voids the whole list.
  const auto points = [](const QStringList &texts) {
    QList<TPoint> result;
    for (const QString &text : texts) {
      const auto p = LatLng(text);
      if (!p)
        return std::optional<QList<TPoint>>();
      result.append(*p);
    }
    return std::optional<QList<TPoint>>(result);
  };
  const auto origins = points(originTexts);
  const auto destinations = points(destinationTexts);
  if (!origins || !destinations) {
    QJsonObject body = empty;
    body[QStringLiteral("status")] = QStringLiteral("INVALID_REQUEST");
    Send(res, body);
    return;
  }
  QJsonArray originAddresses, destinationAddresses, rows;
  for (const TPoint &o : *origins)
    originAddresses.append(AddressOf(o));
  for (const TPoint &d : *destinations)
    destinationAddresses.append(AddressOf(d));
  // Rows follow the origins and elements follow the destinations, both in request order; every
  // element is OK because any two valid points have a route here.
  for (const TPoint &o : *origins) {
    QJsonArray elements;
    for (const TPoint &d : *destinations) {
      const double metres = RouteMetres(o, d);
      elements.append(QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")},
                                  {QStringLiteral("distance"), DistanceOf(metres)},
                                  {QStringLiteral("duration"), DurationOf(metres)}});
    }
    rows.append(QJsonObject{{QStringLiteral("elements"), elements}});
  }
  Send(res, {{QStringLiteral("status"), QStringLiteral("OK")},
             {QStringLiteral("origin_addresses"), originAddresses},
             {QStringLiteral("destination_addresses"), destinationAddresses},
             {QStringLiteral("rows"), rows}});
}

} // namespace

// Registers the three endpoints as GET routes on the given front; the handlers keep no state
// between calls.
void RegisterMapsApi(THttpFront &http)
{
  http.Get("/maps/api/directions/json", Directions);
  http.Get("/maps/api/geocode/json", Geocode);
  http.Get("/maps/api/distancematrix/json", DistanceMatrix);
}
