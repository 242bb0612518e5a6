/*
 * Talks to the map web services over HTTP and turns their JSON answers into the program's route,
 * geocoding and distance records. ServiceRequest builds each address from the base URL, a resource
 * and a query. Fetch runs the request through the shared transport and turns a thrown exception
 * into error text. TRestDirections and TRestGeocoder fetch through FetchLater off the GUI thread,
 * then hand the parsed answer, or the error as its Status, to their callback on the GUI thread.
 * GetDistance instead waits on the transport. The MapAnswers parsers share ParseObject and the
 * Member helpers, which throw an Exception naming what is missing or mistyped.
 */
#include "MapServices.h"

#include "codec/SysUtils.h"
#include "framework/ems/HttpTransport.h"
#include "maps/MapSettings.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>
#include <QtConcurrent>

namespace {

const QByteArray AcceptValue = "application/json, text/plain; q=0.9, text/html;q=0.8,";

// A query value with every character that means something in a query encoded ('+' would read as a space).
QString Encoded(const QString &value)
{
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString LatLng(const TTMSFNCMapsCoordinateRec &c)
{
  // Latitude first, then longitude, joined as one query value such as 48.1,11.5.
  return MapText::Coordinate(c.Latitude) + QLatin1Char(',') + MapText::Coordinate(c.Longitude);
}

THttpRequest ServiceRequest(const TMapService &service, const QString &resource, const QUrlQuery &query)
{
  QString base = service.APIBaseURL;
  // Trailing slashes are removed, so a base given as .../maps/api/ and one given as .../maps/api
  // both yield .../maps/api/directions/json.
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  THttpRequest request;
  request.Url = QUrl(base + QLatin1Char('/') + resource);
  request.Url.setQuery(query);
  request.Headers.append({"Accept", AcceptValue});
  request.TimeoutMs = MapServiceTimeoutMs;
  return request;
}

struct TAnswer {
  QByteArray Body;
  QString Error; // the transport's own text: host and cause, never the address with its query
};

TAnswer Fetch(const THttpRequest &request)
{
  try {
    // Any std::exception from the transport becomes Error with an empty Body; an empty Error is
    // what callers take as success.
    return {THttpTransport::Instance().Execute(request).Body, {}};
  } catch (const std::exception &e) {
    return {{}, QString::fromUtf8(e.what())};
  }
}

// Runs the request off the GUI thread and hands the answer to `then` on the GUI thread, unless the
// receiver is gone by then.
void FetchLater(QObject *receiver, const THttpRequest &request, std::function<void(const TAnswer &)> then)
{
  // The watcher is a child of the receiver, and the receiver is the connection's context. If the
  // receiver is destroyed first, the watcher goes with it and `then` never runs.
  auto *watcher = new QFutureWatcher<TAnswer>(receiver);
  QObject::connect(watcher, &QFutureWatcher<TAnswer>::finished, receiver, [watcher, then = std::move(then)] {
    const TAnswer answer = watcher->result();
    // The result is copied before deleteLater; the watcher itself lives until control returns to
    // the event loop.
    watcher->deleteLater();
    then(answer);
  });
  // The request is captured by value, so the pooled thread works on its own copy after this
  // function returns.
  watcher->setFuture(QtConcurrent::run([request] { return Fetch(request); }));
}

QJsonObject ParseObject(const QByteArray &body)
{
  // Characters outside ASCII become '?' before parsing; the members read are plain ASCII.
  QByteArray ascii = body;
  for (char &c : ascii)
    if (static_cast<unsigned char>(c) > 0x7F)
      c = '?';
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(ascii, &error);
  if (error.error != QJsonParseError::NoError)
    throw Exception(
        QStringLiteral("The answer is not JSON (%1 at %2)").arg(error.errorString()).arg(error.offset));
  if (!doc.isObject())
    throw Exception(QStringLiteral("The answer is not a JSON object"));
  return doc.object();
}

QJsonValue Member(const QJsonObject &object, const QString &name)
{
  const QJsonValue value = object.value(name);
  // Only an absent member fails here; a present null passes on to the typed helpers or to Text.
  if (value.isUndefined())
    throw Exception(QStringLiteral("The answer has no \"%1\"").arg(name));
  return value;
}

QJsonObject MemberObject(const QJsonObject &object, const QString &name)
{
  const QJsonValue value = Member(object, name);
  if (!value.isObject())
    throw Exception(QStringLiteral("\"%1\" is not an object").arg(name));
  return value.toObject();
}

QJsonArray MemberArray(const QJsonObject &object, const QString &name)
{
  const QJsonValue value = Member(object, name);
  if (!value.isArray())
    throw Exception(QStringLiteral("\"%1\" is not an array").arg(name));
  return value.toArray();
}

// A member's text: strings as they stand, numbers in their shortest form.
QString Text(const QJsonValue &value)
{
  if (value.isString())
    return value.toString();
  if (value.isDouble())
    return QString::number(value.toDouble(), 'g', 17);
  if (value.isBool())
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return QString();
}

double Number(const QJsonObject &object, const QString &name)
{
  bool ok = false;
  // Going through Text accepts a JSON number and a string holding one alike: 1234 and "1234" both
  // give 1234.0. A null or an object gives empty text and fails.
  const double value = Text(Member(object, name)).toDouble(&ok);
  if (!ok)
    throw Exception(QStringLiteral("\"%1\" is not a number").arg(name));
  return value;
}

} // namespace

namespace MapAnswers {

TMapCoordinates DecodePolyline(const QByteArray &points)
{
  TMapCoordinates result;
  qint64 lat = 0, lng = 0;
  qsizetype i = 0;
  auto next = [&](qint64 &value) {
    // Each character minus 63 gives a 5-bit group, with 0x20 set on every group but the last;
    // groups stack least significant first. For example, 'A' is 65, giving chunk 2 with no
    // continue flag, so acc is 2.
    qint64 shift = 0, chunk = 0, acc = 0;
    do {
      if (i >= points.size())
        return false;
      chunk = qint64(static_cast<unsigned char>(points[i++])) - 63;
      // A character below 63, or an eighth group (shift past 30), ends decoding, which caps a
      // value at 35 bits.
      if (chunk < 0 || shift > 30)
        return false;
      acc |= (chunk & 0x1F) << shift;
      shift += 5;
    } while (chunk >= 0x20);
    // The lowest bit carries the sign: acc 2 adds 1, and acc 3 adds ~1, which is -2. Values are
    // deltas added to the running lat and lng of the previous point.
    value += (acc & 1) ? ~(acc >> 1) : (acc >> 1);
    return true;
  };
  while (i < points.size()) {
    if (!next(lat) || !next(lng))
      break; // a cut-off point is dropped; the points before it stand
    // Running values are in 1e-5 degree, so 4810000 gives 48.1; the record is braced longitude
    // first, the same order Geocoding and GetDistance use.
    result.append({lng / 1e5, lat / 1e5});
  }
  return result;
}

TDirectionsRequest Directions(const QByteArray &body)
{
  TDirectionsRequest request;
  try {
    const QJsonObject answer = ParseObject(body);
    request.Status = answer.value(QStringLiteral("status")).toString();
    // Any other status word is kept as Status, and no items are added.
    if (request.Status != QLatin1String("OK"))
      return request;
    for (const QJsonValue route : answer.value(QStringLiteral("routes")).toArray()) {
      const QJsonObject r = route.toObject();
      TDirectionsItem item;
      item.Summary = r.value(QStringLiteral("summary")).toString();
      item.Coordinates = DecodePolyline(r.value(QStringLiteral("overview_polyline"))
                                            .toObject()
                                            .value(QStringLiteral("points"))
                                            .toString()
                                            .toLatin1());
      for (const QJsonValue leg : r.value(QStringLiteral("legs")).toArray()) {
        item.Distance += leg[QStringLiteral("distance")][QStringLiteral("value")].toDouble();
        item.Duration += leg[QStringLiteral("duration")][QStringLiteral("value")].toDouble();
      }
      // A route whose polyline decodes to no points is left out, so every item has a line to draw.
      if (!item.Coordinates.isEmpty())
        request.Items.append(item);
    }
  } catch (const std::exception &e) {
    // Parse failures become the Status text, so callers read every failure from one field.
    request.Status = QString::fromUtf8(e.what());
  }
  return request;
}

TGeocodingRequest Geocoding(const QByteArray &body)
{
  TGeocodingRequest request;
  try {
    const QJsonObject answer = ParseObject(body);
    request.Status = answer.value(QStringLiteral("status")).toString();
    if (request.Status != QLatin1String("OK"))
      return request;
    for (const QJsonValue result : answer.value(QStringLiteral("results")).toArray()) {
      const QJsonObject location = result[QStringLiteral("geometry")][QStringLiteral("location")].toObject();
      // Results without numeric lat and lng are skipped instead of failing the whole answer.
      if (!location.value(QStringLiteral("lat")).isDouble() ||
          !location.value(QStringLiteral("lng")).isDouble())
        continue;
      request.Items.append({{location.value(QStringLiteral("lng")).toDouble(),
                             location.value(QStringLiteral("lat")).toDouble()},
                            result[QStringLiteral("formatted_address")].toString()});
    }
  } catch (const std::exception &e) {
    request.Status = QString::fromUtf8(e.what());
  }
  return request;
}

void Distance(const QByteArray &body, double &distanceKm, double &durationMin, QString &resultText)
{
  const QJsonObject answer = ParseObject(body);
  const QJsonArray rows = MemberArray(answer, QStringLiteral("rows"));
  // A refused request (a bad key, a quota) comes with no rows: its status says why.
  if (rows.isEmpty()) {
    // A missing status gives an empty resultText.
    resultText = Text(answer.value(QStringLiteral("status")));
    return;
  }
  // Only each row's first element is read; with several rows, the last one that sets resultText
  // wins.
  for (const QJsonValue row : rows) {
    if (!row.isObject())
      throw Exception(QStringLiteral("A row is not an object"));
    const QJsonArray elements = MemberArray(row.toObject(), QStringLiteral("elements"));
    if (elements.isEmpty())
      continue;
    if (!elements.first().isObject())
      throw Exception(QStringLiteral("An element is not an object"));
    const QJsonObject element = elements.first().toObject();
    // An element without a status leaves resultText as it was; GetDistance clears it first, so
    // such an element is not taken as OK.
    if (element.contains(QStringLiteral("status")))
      resultText = Text(element.value(QStringLiteral("status")));
    if (resultText == QLatin1String("OK")) {
      const QJsonObject distance = MemberObject(element, QStringLiteral("distance"));
      // For example, a distance value of 12345 gives 12.345 km, and a duration value of 900 gives
      // 15 minutes.
      distanceKm = Number(distance, QStringLiteral("value")) / 1000;
      resultText = Text(Member(distance, QStringLiteral("text")));
      const QJsonObject duration = MemberObject(element, QStringLiteral("duration"));
      durationMin = Number(duration, QStringLiteral("value")) / 60;
      // The "OK" in resultText is replaced by the two service texts joined with "; ".
      resultText = resultText + QStringLiteral("; ") + Text(Member(duration, QStringLiteral("text")));
    }
  }
}

} // namespace MapAnswers

TRestDirections::TRestDirections(const QString &apiBaseURL, QObject *parent) : QObject(parent)
{
  FService.APIBaseURL = apiBaseURL;
}

void TRestDirections::GetDirections(const TTMSFNCMapsCoordinateRec &origin,
                                    const TTMSFNCMapsCoordinateRec &destination)
{
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("origin"), LatLng(origin));
  query.addQueryItem(QStringLiteral("destination"), LatLng(destination));
  query.addQueryItem(QStringLiteral("mode"), QStringLiteral("driving"));
  query.addQueryItem(QStringLiteral("key"), Encoded(FService.Key));
  FetchLater(this, ServiceRequest(FService, QStringLiteral("directions/json"), query),
             [this, origin, destination](const TAnswer &answer) {
               TDirectionsRequest request;
               // A transport failure becomes the Status with no items; the callback runs either
               // way, if one is set.
               if (answer.Error.isEmpty())
                 request = MapAnswers::Directions(answer.Body);
               else
                 request.Status = answer.Error;
               request.Origin = origin;
               request.Destination = destination;
               if (OnGetDirections)
                 OnGetDirections(request);
             });
}

TRestGeocoder::TRestGeocoder(const QString &apiBaseURL, QObject *parent) : QObject(parent)
{
  FService.APIBaseURL = apiBaseURL;
}

void TRestGeocoder::GetGeocoding(const QString &address)
{
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("address"), Encoded(address));
  query.addQueryItem(QStringLiteral("key"), Encoded(FService.Key));
  FetchLater(this, ServiceRequest(FService, QStringLiteral("geocode/json"), query),
             [this, address](const TAnswer &answer) {
               TGeocodingRequest request;
               if (answer.Error.isEmpty())
                 request = MapAnswers::Geocoding(answer.Body);
               else
                 request.Status = answer.Error;
               // The address asked for goes back with the answer, so a caller with several lookups
               // pending can match them.
               request.Address = address;
               if (OnGetGeocoding)
                 OnGetGeocoding(request);
             });
}

void GetDistance(const TMapService &service, double originLat, double originLng, double destLat,
                 double destLng, double &distanceKm, double &durationMin, QString &resultText)
{
  // Cleared so the status checks in Distance start from empty text; distanceKm and durationMin are
  // not reset and keep the caller's values unless an OK element arrives.
  resultText.clear();
  QUrlQuery query;
  // The braces take longitude first, so LatLng prints originLat,originLng.
  query.addQueryItem(QStringLiteral("origins"), LatLng({originLng, originLat}));
  query.addQueryItem(QStringLiteral("destinations"), LatLng({destLng, destLat}));
  query.addQueryItem(QStringLiteral("key"), Encoded(service.Key));
  const THttpRequest request = ServiceRequest(service, QStringLiteral("distancematrix/json"), query);
  // The texts below come from the transport's own words or the parser: never the request's
  // address, whose query carries the key.
  try {
    // Execute is called directly, so the calling thread waits for the answer.
    const THttpResponse response = THttpTransport::Instance().Execute(request);
    try {
      MapAnswers::Distance(response.Body, distanceKm, durationMin, resultText);
    } catch (const std::exception &e) {
      // A parse failure also reports the response's HTTP status; a transport failure, caught
      // below, has no response to report.
      resultText = QStringLiteral("Error Calculating Distance! - Error: %1 (HTTP %2)")
                       .arg(QString::fromUtf8(e.what()))
                       .arg(response.StatusCode);
    }
  } catch (const std::exception &e) {
    resultText = QStringLiteral("Error Calculating Distance! - Error: %1").arg(QString::fromUtf8(e.what()));
  }
}
