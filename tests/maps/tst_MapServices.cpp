/*
 * Tests the map service helpers: GetDistance's parsing of distance answers, the request it sends
 * and its failure texts, polyline decoding, directions parsing, coordinate and link texts,
 * settings read from the config file, the rule for what the map page may load, and the canned
 * services of a local test server. Distance tests go through Lookup, which runs GetDistance
 * against a stub server and returns a TDistance whose fields start at sentinel values so any
 * output left unwritten shows. Tests that change process-wide state, the default locale or the
 * data folder, put it back right after the call under test and before any comparison, since a
 * failed comparison returns early.
 */
#include "StubServer.h"
#include "TestServer.h"

#include "maps/MapServices.h"
#include "maps/MapSettings.h"

#include "framework/device/AppPaths.h"
#include "session/ConfigIni.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// A key with characters that mean something in a query, and that no answer or error may repeat.
const QString Key = QStringLiteral("s3cr3t+k=y&x");
// The leading part of Key; searching for it still finds the key when its query characters were
// escaped in a text.
const QString KeyCore = QStringLiteral("s3cr3t");
// Every failure text from GetDistance starts with this, as the failure cases check.
const QString ErrorPrefix = QStringLiteral("Error Calculating Distance! - Error: ");

// Sentinels: a case that leaves a number unwritten keeps -1, as in "no duration: distance kept",
// where Min stays -1.
struct TDistance {
  double Km = -1;
  double Min = -1;
  QString Text = QStringLiteral("left over");
};

// The default origin and destination serve most cases; distanceRequest passes its own to check how
// they are written.
TDistance Lookup(const QString &apiBase, double oLat = 49.25, double oLng = -122.98, double dLat = 49.2,
                 double dLng = -122.9)
{
  TDistance d;
  GetDistance({apiBase, Key}, oLat, oLng, dLat, dLng, d.Km, d.Min, d.Text);
  return d;
}

// GetDistance appends its own path to this base: the request arrives at
// /maps/api/distancematrix/json.
QString StubBase(const TStubServer &stub)
{
  return QStringLiteral("http://127.0.0.1:%1/maps/api").arg(stub.Port());
}

// One row holding one element: Element("OK", Legs) gives
// {"rows":[{"elements":[{"status":"OK",...}]}]}; rest must begin with a comma.
QByteArray Element(const char *status, const char *rest = "")
{
  return QByteArray(R"({"rows":[{"elements":[{"status":")") + status + "\"" + rest + "}]}]}";
}

// 12345 m and 930 s, which the OK case expects as 12.345 km and 930 / 60 = 15.5 minutes.
const char *const Legs =
    R"(,"distance":{"text":"12.3 km","value":12345},"duration":{"text":"16 mins","value":930})";

} // namespace

class TestMapServices : public QObject {
  Q_OBJECT
private slots:
  void distanceAnswers_data();
  void distanceAnswers();
  void distanceRequest();
  void distanceFailures_data();
  void distanceFailures();
  void decodePolyline_data();
  void decodePolyline();
  void directionsAnswers_data();
  void directionsAnswers();
  void coordinateTexts();
  void settingsFromConfigIni();
  void apiBaseURLSetting_data();
  void apiBaseURLSetting();
  void badServiceAddressHidesTheKey_data();
  void badServiceAddressHidesTheKey();
  void mapPageMayLoad_data();
  void mapPageMayLoad();
  void cannedServicesOfTheServer();
};

void TestMapServices::distanceAnswers_data()
{
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<double>("km");
  QTest::addColumn<double>("minutes");
  QTest::addColumn<QString>("text"); // a text ending in "..." is a prefix

  // The text joins the distance and duration texts with "; ".
  QTest::newRow("OK") << Element("OK", Legs) << 12.345 << 15.5 << "12.3 km; 16 mins";
  // Numeric strings are accepted too: "2500" m gives 2.5 km and "90" s gives 1.5 minutes.
  QTest::newRow("values as text")
      << Element("OK", R"(,"distance":{"text":"a","value":"2500"},"duration":{"text":"b","value":"90"})")
      << 2.5 << 1.5 << "a; b";
  // A non-OK element status becomes the text and leaves both numbers at -1.
  QTest::newRow("element not found") << Element("NOT_FOUND") << -1.0 << -1.0 << "NOT_FOUND";
  // Status matching is case-sensitive: "ok" is treated as a failed status.
  QTest::newRow("status in lower case") << Element("ok", Legs) << -1.0 << -1.0 << "ok";
  QTest::newRow("element without status")
      << QByteArray(R"({"rows":[{"elements":[{}]}]})") << -1.0 << -1.0 << "";
  // With no rows, the answer's top-level status becomes the text.
  QTest::newRow("refused: no rows, its status")
      << QByteArray(
             R"({"status":"REQUEST_DENIED","error_message":"The provided API key is invalid.","rows":[]})")
      << -1.0 << -1.0 << "REQUEST_DENIED";
  QTest::newRow("no rows, no status") << QByteArray(R"({"rows":[]})") << -1.0 << -1.0 << "";
  // Rows are walked in order; a row with no elements is passed over.
  QTest::newRow("row without elements skipped")
      << QByteArray(R"({"rows":[{"elements":[]},{"elements":[{"status":"OK")") + Legs + "}]}]}" << 12.345
      << 15.5 << "12.3 km; 16 mins";
  // A later row overwrites the text but keeps the numbers the earlier OK row wrote.
  QTest::newRow("later row overwrites") << QByteArray(R"({"rows":[{"elements":[{"status":"OK")") + Legs +
                                               R"(}]},{"elements":[{"status":"ZERO_RESULTS"}]}]})"
                                        << 12.345 << 15.5 << "ZERO_RESULTS";
  // Bodies that are not a JSON object with rows give the error prefix plus some detail.
  QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << -1.0 << -1.0 << ErrorPrefix + "...";
  QTest::newRow("not an object") << QByteArray("[1,2]") << -1.0 << -1.0 << ErrorPrefix + "...";
  QTest::newRow("no rows member") << QByteArray(R"({"status":"OK"})") << -1.0 << -1.0 << ErrorPrefix + "...";
  // The distance is written before the missing duration is found, so Km keeps 12.345 while Min
  // stays -1.
  QTest::newRow("no duration: distance kept")
      << Element("OK", R"(,"distance":{"text":"12.3 km","value":12345})") << 12.345 << -1.0
      << ErrorPrefix + "...";
  // A non-numeric value fails before either number is written.
  QTest::newRow("value not a number")
      << Element("OK", R"(,"distance":{"text":"x","value":"far"},"duration":{"text":"y","value":1})") << -1.0
      << -1.0 << ErrorPrefix + "...";
}

void TestMapServices::distanceAnswers()
{
  QFETCH(QByteArray, body);
  QFETCH(double, km);
  QFETCH(double, minutes);
  QFETCH(QString, text);
  TStubServer stub;
  stub.Answer(200, "application/json", body.toStdString());
  const TDistance d = Lookup(StubBase(stub));
  QCOMPARE(d.Km, km);
  QCOMPARE(d.Min, minutes);
  // chopped(3) drops the "..."; the text must start with the rest and be longer, so some detail
  // follows the prefix.
  if (text.endsWith(QLatin1String("...")))
    QVERIFY2(d.Text.startsWith(text.chopped(3)) && d.Text.size() > text.size() - 3, qPrintable(d.Text));
  else
    QCOMPARE(d.Text, text);
  // No answer, in any case, may echo the key.
  QVERIFY(!d.Text.contains(KeyCore));
}

void TestMapServices::distanceRequest()
{
  // German writes decimals with a comma; the expected query below has dots, so the request does
  // not follow the default locale.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // a comma as decimal separator
  TStubServer stub;
  stub.Answer(200, "application/json", Element("OK", Legs).toStdString());
  // 49.123456789012345 must be sent as 49.1234567890123, fifteen significant digits.
  Lookup(StubBase(stub), 49.123456789012345, -122.5, 11.75, 21.5);
  // Restored before the checks, because a failing QCOMPARE returns and would leave the locale
  // changed for later tests.
  QLocale::setDefault(QLocale::c());
  const TStubServer::TSeen seen = stub.Last();
  QCOMPARE(ToQString(seen.Path), QStringLiteral("/maps/api/distancematrix/json"));
  const QUrlQuery query(QUrl(ToQString(seen.Target)).query());
  // FullyDecoded compares the key with its +, = and & as written; the items must come in this
  // order.
  QCOMPARE(query.queryItems(QUrl::FullyDecoded),
           (QList<QPair<QString, QString>>{
               {"origins", "49.1234567890123,-122.5"}, {"destinations", "11.75,21.5"}, {"key", Key}}));
  QCOMPARE(ToQString(seen.Headers.find("Accept")->second),
           QStringLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,"));
}

void TestMapServices::distanceFailures_data()
{
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("contains");
  // Status 0 means no server answers at all.
  QTest::newRow("server error page") << 500 << "(HTTP 500)";
  QTest::newRow("nobody listening") << 0 << "Connection refused";
}

void TestMapServices::distanceFailures()
{
  QFETCH(int, status);
  QFETCH(QString, contains);
  QString base;
  std::unique_ptr<TStubServer> stub;
  if (status) {
    stub = std::make_unique<TStubServer>();
    stub->Answer(status, "text/html", "<html>failed</html>");
    base = StubBase(*stub);
  } else {
    TStubServer closed;
    base = StubBase(closed); // its port is free again once it is gone
  }
  const TDistance d = Lookup(base);
  // A 500 answer shows "(HTTP 500)"; a port nobody listens on shows the connection error.
  QVERIFY2(d.Text.startsWith(ErrorPrefix) && d.Text.contains(contains), qPrintable(d.Text));
  // The failure text names neither the key nor the query's origins.
  QVERIFY2(!d.Text.contains(KeyCore) && !d.Text.contains(QLatin1String("origins")), qPrintable(d.Text));
  QCOMPARE(d.Km, -1.0);
}

void TestMapServices::decodePolyline_data()
{
  QTest::addColumn<QByteArray>("points");
  QTest::addColumn<QList<double>>("latLngs");
  QTest::newRow("the format's own example") << QByteArray("_p~iF~ps|U_ulLnnqC_mqNvxq`@")
                                            << QList<double>{38.5, -120.2, 40.7, -120.95, 43.252, -126.453};
  QTest::newRow("empty") << QByteArray() << QList<double>{};
  // Input cut off mid-way keeps only the points completed before the cut.
  QTest::newRow("cut off after a point") << QByteArray("_p~iF~ps|U_ulL") << QList<double>{38.5, -120.2};
  // Bytes outside the encoding alphabet end decoding, keeping the points before them.
  QTest::newRow("bytes outside the format")
      << QByteArray("_p~iF~ps|U\x01\x02") << QList<double>{38.5, -120.2};
}

void TestMapServices::decodePolyline()
{
  QFETCH(QByteArray, points);
  QFETCH(QList<double>, latLngs);
  const TMapCoordinates decoded = MapAnswers::DecodePolyline(points);
  // One decoded point per pair of expected numbers.
  QCOMPARE(decoded.size(), latLngs.size() / 2);
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    QCOMPARE(decoded[i].Latitude, latLngs[2 * i]);
    QCOMPARE(decoded[i].Longitude, latLngs[2 * i + 1]);
  }
}

void TestMapServices::directionsAnswers_data()
{
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<int>("items");
  // Each route carries overview points that decode to two coordinates, which directionsAnswers
  // checks per item.
  const QByteArray route =
      R"({"overview_polyline":{"points":"_p~iF~ps|U_ulLnnqC"},"legs":[{"distance":{"value":10}}]})";
  QTest::newRow("three routes") << "{\"status\":\"OK\",\"routes\":[" + route + "," + route + "," + route +
                                       "]}"
                                << 3;
  QTest::newRow("no route") << QByteArray(R"({"status":"ZERO_RESULTS","routes":[]})") << 0;
  QTest::newRow("refused") << QByteArray(R"({"status":"REQUEST_DENIED"})") << 0;
  // A route without overview points gives no item.
  QTest::newRow("route without points") << QByteArray(R"({"status":"OK","routes":[{"legs":[]}]})") << 0;
  QTest::newRow("not JSON") << QByteArray("oops") << 0;
}

void TestMapServices::directionsAnswers()
{
  QFETCH(QByteArray, body);
  QFETCH(int, items);
  const TDirectionsRequest request = MapAnswers::Directions(body);
  QCOMPARE(request.Items.size(), items);
  for (const TDirectionsItem &item : request.Items)
    QCOMPARE(item.Coordinates.size(), 2);
}

void TestMapServices::coordinateTexts()
{
  // French also writes decimals with a comma; the texts below must still use dots.
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  // Records are longitude first, so {20.25, 10.5} is written as latitude then longitude:
  // origin=10.5,20.25.
  QCOMPARE(MapText::NavigationLink(QStringLiteral("https://maps.example/"), {20.25, 10.5}, {21.5, 11.75}),
           QStringLiteral("https://maps.example/maps/dir/?api=1&origin=10.5,20.25,&destination=11.75,21.5"
                          "&dir_action=navigate"));
  // A tiny value comes out in exponent form with 15 significant digits.
  QCOMPARE(MapText::Coordinate(-0.000012345678901234567), QStringLiteral("-1.23456789012346e-05"));
  QLocale::setDefault(QLocale::c());
  // Spaces in the icon path are percent-encoded, and base and path are joined at the slash.
  QCOMPARE(MapText::IconURL(QStringLiteral("https://firm.example/static"),
                            QStringLiteral("/Bitmaps/Red Pin 64 x 64.ico")),
           QStringLiteral("https://firm.example/static/Bitmaps/Red%20Pin%2064%20x%2064.ico"));
}

void TestMapServices::settingsFromConfigIni()
{
  QTemporaryDir dir;
  // Points ConfigIni::FileName into the temporary folder; it is reset right after Read, before the
  // comparisons.
  AppPaths::SetDataDir(dir.path());
  QFile file(ConfigIni::FileName());
  QVERIFY(file.open(QIODevice::WriteOnly));
  // "key" in lower case is still read as Key; DefaultLongitude=181 lies outside the valid range.
  file.write("[Data]\nIPAddress=127.0.0.1\n[Maps]\nkey=abc\nDefaultLatitude=53.5\nDefaultLongitude=181\n"
             "APIBaseURL=http://127.0.0.1:8080/maps/api\nTileURL=http://tiles.example/{z}/{x}/{y}.png\n");
  file.close();
  const TMapSettings s = TMapSettings::Read();
  AppPaths::SetDataDir(QString());
  const TMapSettings defaults;
  QCOMPARE(s.Key, QStringLiteral("abc"));
  QCOMPARE(s.DefaultLatitude, 53.5);
  QCOMPARE(s.DefaultLongitude, defaults.DefaultLongitude); // out of range
  QCOMPARE(s.APIBaseURL, QStringLiteral("http://127.0.0.1:8080/maps/api"));
  QCOMPARE(s.TileURL, QStringLiteral("http://tiles.example/{z}/{x}/{y}.png"));
  // Settings absent from the file keep their defaults, and the traffic tile address stays empty.
  QCOMPARE(s.DirectionsHost, defaults.DirectionsHost);
  QVERIFY(s.TrafficTileURL.isEmpty());
}

// An empty APIBaseURL line, or one that is no web address, means the service's own address.
void TestMapServices::apiBaseURLSetting_data()
{
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("expected"); // empty: the default
  QTest::newRow("empty") << QByteArray("APIBaseURL=\n") << QString();
  QTest::newRow("blanks") << QByteArray("APIBaseURL=   \n") << QString();
  QTest::newRow("no scheme") << QByteArray("APIBaseURL=maps.googleapis.com/maps/api\n") << QString();
  QTest::newRow("host and port, no scheme")
      << QByteArray("APIBaseURL=localhost:8080/maps/api\n") << QString();
  QTest::newRow("https") << QByteArray("APIBaseURL=https://maps.example/maps/api\n")
                         << QStringLiteral("https://maps.example/maps/api");
}

void TestMapServices::apiBaseURLSetting()
{
  QFETCH(QByteArray, line);
  QFETCH(QString, expected);
  QTemporaryDir dir;
  AppPaths::SetDataDir(dir.path());
  QFile file(ConfigIni::FileName());
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("[Maps]\nKey=abc\n" + line);
  file.close();
  const TMapSettings s = TMapSettings::Read();
  AppPaths::SetDataDir(QString());
  // The default is taken from a freshly constructed TMapSettings, so the test follows any change
  // to it.
  QCOMPARE(s.APIBaseURL, expected.isEmpty() ? TMapSettings().APIBaseURL : expected);
}

// A service address that is no address fails the lookup with a text that holds neither the key nor
// the query.
void TestMapServices::badServiceAddressHidesTheKey_data()
{
  QTest::addColumn<QString>("base");
  QTest::newRow("empty") << QString();
  QTest::newRow("no scheme") << QStringLiteral("maps.googleapis.com/maps/api");
  QTest::newRow("no host") << QStringLiteral("http:///maps/api");
}

void TestMapServices::badServiceAddressHidesTheKey()
{
  QFETCH(QString, base);
  const TDistance d = Lookup(base);
  QVERIFY2(d.Text.startsWith(ErrorPrefix), qPrintable(d.Text));
  // Not even the parameter name "key" may appear in the failure text.
  QVERIFY2(!d.Text.contains(KeyCore) && !d.Text.contains(QLatin1String("key")) &&
               !d.Text.contains(QLatin1String("origins")),
           qPrintable(d.Text));
}

void TestMapServices::mapPageMayLoad_data()
{
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("allowed");
  // Files below the Leaflet folder are allowed.
  QTest::newRow("Leaflet") << "file:///opt/leaflet/leaflet.js" << true;
  QTest::newRow("Leaflet's images") << "file:///opt/leaflet/images/marker-icon.png" << true;
  // A path that climbs out of the folder with ".." is refused.
  QTest::newRow("out of the Leaflet folder") << "file:///opt/leaflet/../../etc/passwd" << false;
  // A folder whose name merely starts like the Leaflet folder is refused, so the check is by
  // folder, not by string prefix.
  QTest::newRow("a folder beside it") << "file:///opt/leaflet-other/x.js" << false;
  // Only the web channel script is allowed among the resources.
  QTest::newRow("web channel") << "qrc:///qtwebchannel/qwebchannel.js" << true;
  QTest::newRow("another resource") << "qrc:///maps/other" << false;
  QTest::newRow("tile") << "http://tiles.example/3/4/5.png" << true;
  // Host alone is not enough: the port must match the tile address too.
  QTest::newRow("tile host, other port") << "http://tiles.example:8081/3/4/5.png" << false;
  QTest::newRow("traffic tile") << "https://traffic.example/1/2/3.png" << true;
  QTest::newRow("icon") << "https://firm.example/static/Bitmaps/x.ico" << true;
  QTest::newRow("elsewhere") << "https://evil.example/x.js" << false;
  // The scheme must match the configured address.
  QTest::newRow("other scheme") << "ftp://tiles.example/x" << false;
}

void TestMapServices::mapPageMayLoad()
{
  QFETCH(QString, url);
  QFETCH(bool, allowed);
  TMapSettings s;
  s.TileURL = QStringLiteral("http://tiles.example/{z}/{x}/{y}.png");
  s.TrafficTileURL = QStringLiteral("https://traffic.example/{z}/{x}/{y}.png");
  s.IconBaseURL = QStringLiteral("https://firm.example/static");
  // The third argument is the Leaflet folder, /opt/leaflet, that the file cases are judged
  // against.
  QCOMPARE(MapPageMayLoad(QUrl(url), s, QStringLiteral("/opt/leaflet")), allowed);
}

void TestMapServices::cannedServicesOfTheServer()
{
  TTestServer server;
  QVERIFY2(server.Start(), qPrintable(server.ErrorString()));
  const QString base = server.RootUrl() + QStringLiteral("/maps/api");

  // Between a demo yard and a demo delivery address.
  const TDistance d = Lookup(base, 49.2488, -122.9805, 49.2050, -122.9110);
  QVERIFY2(d.Text.contains(QLatin1String(" km; ")), qPrintable(d.Text));
  // The canned distance between these points lies between 5 and 15 km.
  QVERIFY(d.Km > 5 && d.Km < 15);
  QVERIFY(d.Min > 5);
  TDistance refused;
  // An empty key is refused with REQUEST_DENIED as the whole text.
  GetDistance({base, QString()}, 49.2488, -122.9805, 49.2050, -122.9110, refused.Km, refused.Min,
              refused.Text);
  QCOMPARE(refused.Text, QStringLiteral("REQUEST_DENIED"));

  TRestDirections directions(base);
  directions.SetAPIKey(Key);
  QList<TDirectionsRequest> answers;
  directions.OnGetDirections = [&](const TDirectionsRequest &r) { answers.append(r); };
  directions.GetDirections({-122.9805, 49.2488}, {-122.9110, 49.2050});
  // Answers arrive through the callback once the reply comes in; QTRY_COMPARE spins the event loop
  // until one is there.
  QTRY_COMPARE(answers.size(), 1);
  QCOMPARE(answers[0].Items.size(), 1);
  const TMapCoordinates route = answers[0].Items[0].Coordinates;
  QVERIFY(route.size() > 2);
  // The canned route starts and ends at the requested points, records longitude first.
  QCOMPARE(route.first(), (TTMSFNCMapsCoordinateRec{-122.9805, 49.2488}));
  QCOMPARE(route.last(), (TTMSFNCMapsCoordinateRec{-122.911, 49.205}));

  TRestGeocoder geocoder(base);
  geocoder.SetAPIKey(Key);
  QList<TGeocodingRequest> places;
  geocoder.OnGetGeocoding = [&](const TGeocodingRequest &r) { places.append(r); };
  geocoder.GetGeocoding(QStringLiteral("44 Cedar Lane, Burnaby"));
  geocoder.GetGeocoding(QStringLiteral("1 Nowhere Road"));
  // Both replies may come in either order, so each is matched by its address.
  QTRY_COMPARE(places.size(), 2);
  for (const TGeocodingRequest &r : places) {
    if (r.Address.startsWith(QLatin1String("44"))) {
      QCOMPARE(r.Items.size(), 1);
      QCOMPARE(r.Items[0].Coordinate, (TTMSFNCMapsCoordinateRec{-122.861, 49.255}));
    } else {
      QCOMPARE(r.Status, QStringLiteral("ZERO_RESULTS"));
    }
  }
  // The server's log must not hold the key either.
  QVERIFY(!server.Log().contains(KeyCore));
}

QTEST_MAIN(TestMapServices)
#include "tst_MapServices.moc"
