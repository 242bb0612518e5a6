/*
 * Tests the maps module's Google Maps screen against fake map, directions and geocoder services.
 * Covered are markers, the route request and how its answers are drawn, the distance label, the
 * traffic toggle and the two-page back button. TMapFixture builds a TMapsModule inside a plain
 * window and feeds it the default position and the scanned flag through lambdas over its own
 * fields, so a test changes those fields before opening the map. SetDestination does what a
 * receiving module does after a scan. Directions->Answer then delivers a route result at the
 * moment the test picks. Each test makes its own fixture, whose constructor resets the globals.
 */
#include "MapFakes.h"
#include "ShellTestSupport.h"

#include "common/Global.h"
#include "maps/Frames.GoogleMaps.h"
#include "maps/MapsModule.h"
#include "viewers/Frames.WebBrowser.h"

#include "framework/ui/WebView.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The web views share their GL contexts; Qt wants this before the application object exists.
[[maybe_unused]] static const bool SharedContexts =
    (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);

namespace {

const QString IconBase = QStringLiteral("http://icons.example/firm");

// The map with fake services, hosted in a window of its own as the shell would host it.
struct TMapFixture {
  TMapFixture()
  {
    // Globals are reset first, then the four database names are set, so the icon choice in
    // markerIconByCompany sees known names. The live Corveth database is the default.
    ResetGlobals();
    Global::CorvethDB = QStringLiteral("CV_CORVETH");
    Global::DunmereDB = QStringLiteral("CV_DUNMERE");
    Global::CorvethTestDB = QStringLiteral("LKYTAHO_FHCATXG");
    Global::DunmereTestDB = QStringLiteral("WCMWHCQ_EANU");
    Global::Database = Global::CorvethDB;
    Window.resize(420, 760);
    TMapSettings settings;
    settings.Key = QStringLiteral("map-key");
    settings.IconBaseURL = IconBase;
    // The navigate address is built on this host, as backOnEachPage checks.
    settings.DirectionsHost = QStringLiteral("http://127.0.0.1:9");
    // The module takes ownership of the directions object. The raw pointer is kept so the tests
    // can read its requests and send answers.
    auto directions = std::make_unique<TFakeDirections>();
    Directions = directions.get();
    Module = std::make_unique<TMapsModule>(
        TMapsHost{&Window, &Stand, [this] { return DefLatitude; }, [this] { return DefLongitude; },
                  [this] { return Scanned; }},
        settings,
        [this](const TMapSettings &) {
          // The tests read Map right after construction, so the module calls this factory while it
          // is being built.
          Map = new TFakeMapView;
          return Map;
        },
        std::move(directions), std::make_unique<TFakeGeocoder>(),
        [this](double oLat, double oLng, double dLat, double dLng, double &, double &, QString &text) {
          DistanceAsked.append({oLat, oLng, dLat, dLng});
          text = DistanceText;
        });
    Window.show();
  }

  TGoogleMapsFrame *Frame() const { return Module->FGoogleMapsFrame->Frame(); }

  // What the receiving module does after a verified scan.
  void SetDestination(double latitude, double longitude)
  {
    // The destination record takes longitude first, the same order as Line() below and the
    // coordinate checks in the tests.
    Module->Route.FDestinationRec = {longitude, latitude};
    TMapMarker marker = Map->Marker(TMapsModule::MarkerDestination);
    marker.Latitude = latitude;
    marker.Longitude = longitude;
    Map->SetMarker(TMapsModule::MarkerDestination, marker);
    Scanned = true;
  }

  QWidget Window;
  TFrameStand Stand;
  TFakeMapView *Map = nullptr;
  TFakeDirections *Directions = nullptr;
  std::unique_ptr<TMapsModule> Module;
  double DefLatitude = 49.25;
  double DefLongitude = -122.98;
  bool Scanned = false;
  QString DistanceText = QStringLiteral("12.3 km; 16 mins");
  QList<QList<double>> DistanceAsked;
};

// Takes latitude/longitude pairs and stores them longitude first, e.g. {49.25, -122.98} becomes
// {-122.98, 49.25}.
TMapCoordinates Line(std::initializer_list<std::pair<double, double>> latLngs)
{
  TMapCoordinates result;
  for (const auto &[lat, lng] : latLngs)
    result.append({lng, lat});
  return result;
}

// The widget really drawn at the middle of `area`, or one of its children.
bool OnTop(QWidget *area, QWidget *expected)
{
  // childAt gives the topmost widget at that point, so a sibling drawn over `expected` makes this
  // false.
  QWidget *top = area->childAt(area->rect().center());
  return top && (top == expected || expected->isAncestorOf(top));
}

} // namespace

class TestGoogleMapsFrame : public QObject {
  Q_OBJECT
private slots:
  void createdHiddenWithTheKeyHandedOn();
  void markerIconByCompany_data();
  void markerIconByCompany();
  void noRouteWithoutBothPoints_data();
  void noRouteWithoutBothPoints();
  void routeItemsDrawnInTheirColours();
  void secondOpeningReplacesDistanceAndLines();
  void emptyAnswerKeepsTheMap();
  void lateAnswerIsDropped_data();
  void lateAnswerIsDropped();
  void trafficToggle();
  void backOnEachPage();
  void opensOnTheUsersPosition_data();
  void opensOnTheUsersPosition();
  void backTappedRepeatedlyReachesNothingBehind();
};

void TestGoogleMapsFrame::createdHiddenWithTheKeyHandedOn()
{
  TMapFixture f;
  // The engine is not started at creation. Opening, closing and reopening must start it exactly
  // once.
  QVERIFY(f.Frame()->isHidden());
  QCOMPARE(f.Map->Initialized, 0);
  QCOMPARE(f.Directions->Key, QStringLiteral("map-key"));
  QCOMPARE(static_cast<TFakeGeocoder *>(f.Module->GeoCode())->Key, QStringLiteral("map-key"));
  QVERIFY(!f.Map->Marker(TMapsModule::MarkerCurrentLocation).Visible);
  // The destination pin's icon comes from IconBase, with the spaces in its file name encoded as
  // %20.
  QCOMPARE(f.Map->Marker(TMapsModule::MarkerDestination).IconURL,
           QStringLiteral("http://icons.example/firm/Bitmaps/Red%20Pin%2064%20x%2064.ico"));

  f.Module->GoogleMapsActionExecute();
  f.Module->GoogleMapsPrevActionExecute();
  f.Module->GoogleMapsActionExecute();
  QVERIFY(f.Frame()->isVisible());
  QCOMPARE(f.Map->Initialized, 1); // the engine starts once, at the first opening
}

void TestGoogleMapsFrame::markerIconByCompany_data()
{
  QTest::addColumn<QString>("database");
  QTest::addColumn<QString>("icon");
  // Either Dunmere database name, live or test, selects the Dunmere icon. Every other value,
  // including an empty name and a lowercased one, selects the Corveth icon, so the match is
  // case-sensitive.
  const QString dunmere = IconBase + QStringLiteral("/Bitmaps/DunmereIcon.ico");
  const QString corveth = IconBase + QStringLiteral("/Bitmaps/CorvethIcon.ico");
  QTest::newRow("Dunmere live") << "CV_DUNMERE" << dunmere;
  QTest::newRow("Dunmere test") << "WCMWHCQ_EANU" << dunmere;
  QTest::newRow("Corveth live") << "CV_CORVETH" << corveth;
  QTest::newRow("Corveth test") << "LKYTAHO_FHCATXG" << corveth;
  QTest::newRow("no database") << "" << corveth;
  QTest::newRow("another name") << "cv_dunmere" << corveth;
}

void TestGoogleMapsFrame::markerIconByCompany()
{
  QFETCH(QString, database);
  QFETCH(QString, icon);
  TMapFixture f;
  Global::Database = database;
  f.Module->GoogleMapsActionExecute();
  const TMapMarker origin = f.Map->Marker(TMapsModule::MarkerOrigin);
  QCOMPARE(origin.IconURL, icon);
  QCOMPARE(origin.Latitude, f.DefLatitude);
  QCOMPARE(origin.Longitude, f.DefLongitude);
}

void TestGoogleMapsFrame::noRouteWithoutBothPoints_data()
{
  QTest::addColumn<double>("defLatitude");
  QTest::addColumn<double>("defLongitude");
  QTest::addColumn<double>("destLatitude");
  QTest::addColumn<double>("destLongitude");
  QTest::addColumn<bool>("navigate");
  // A zero latitude at the origin or either zero coordinate at the destination means no route is
  // asked. The navigate button follows the destination alone: it shows in the first two rows,
  // where only the origin is missing.
  QTest::newRow("before any login") << 0.0 << 0.0 << 49.2 << -122.9 << true;
  QTest::newRow("default latitude 0") << 0.0 << -122.98 << 49.2 << -122.9 << true;
  QTest::newRow("no destination") << 49.25 << -122.98 << 0.0 << 0.0 << false;
  QTest::newRow("destination latitude 0") << 49.25 << -122.98 << 0.0 << -122.9 << false;
  QTest::newRow("destination longitude 0") << 49.25 << -122.98 << 49.2 << 0.0 << false;
}

void TestGoogleMapsFrame::noRouteWithoutBothPoints()
{
  QFETCH(double, defLatitude);
  QFETCH(double, defLongitude);
  QFETCH(double, destLatitude);
  QFETCH(double, destLongitude);
  QFETCH(bool, navigate);
  TMapFixture f;
  f.DefLatitude = defLatitude;
  f.DefLongitude = defLongitude;
  f.SetDestination(destLatitude, destLongitude);
  f.Module->GoogleMapsActionExecute();

  const TMapMarker origin = f.Map->Marker(TMapsModule::MarkerOrigin);
  QCOMPARE(origin.Latitude, defLatitude);
  QCOMPARE(origin.Longitude, defLongitude);
  QVERIFY(f.Directions->Asked.isEmpty());
  QVERIFY(f.DistanceAsked.isEmpty());
  QVERIFY(f.Frame()->lbDirections->text().isEmpty());
  // No route to take in: the view is at most the user's own position.
  for (const TMapCoordinates &zoom : f.Map->Zooms) {
    QCOMPARE(zoom.size(), 1);
    QCOMPARE(zoom[0].Latitude, defLatitude);
    QCOMPARE(zoom[0].Longitude, defLongitude);
  }
  QCOMPARE(f.Frame()->btnNavigate->isVisible(), navigate);
}

void TestGoogleMapsFrame::routeItemsDrawnInTheirColours()
{
  TMapFixture f;
  f.SetDestination(49.2, -122.9);
  f.Module->GoogleMapsActionExecute();
  QCOMPARE(f.Directions->Asked.size(), 1);
  // The origin comes from the default position and the destination from SetDestination, both
  // longitude first.
  QCOMPARE(f.Directions->Asked[0].first, (TTMSFNCMapsCoordinateRec{-122.98, 49.25}));
  QCOMPARE(f.Directions->Asked[0].second, (TTMSFNCMapsCoordinateRec{-122.9, 49.2}));
  QCOMPARE(f.DistanceAsked, (QList<QList<double>>{{49.25, -122.98, 49.2, -122.9}}));
  // The view takes in the origin and the destination, not the hidden marker at the design point.
  QCOMPARE(f.Map->Zooms, (QList<TMapCoordinates>{Line({{49.25, -122.98}, {49.2, -122.9}})}));

  const QList<TMapCoordinates> routes{Line({{49.25, -122.98}, {49.2, -122.9}}),
                                      Line({{49.25, -122.98}, {49.3, -122.9}}),
                                      Line({{49.25, -122.98}, {49.1, -122.9}})};
  // Three routes are answered. The first is drawn in one colour and the two alternatives in
  // another, all with width 4, inside a single closed update.
  f.Directions->Answer(routes);
  QCOMPARE(f.Map->UpdateDepth, 0);
  const QList<TMapPolyline> expected{{routes[0], false, 0xFF00008B, 4},
                                     {routes[1], false, 0xFFB8860B, 4},
                                     {routes[2], false, 0xFFB8860B, 4}};
  QCOMPARE(f.Map->Lines, expected);
  QVERIFY(f.Frame()->btnNavigate->isVisible());
}

void TestGoogleMapsFrame::secondOpeningReplacesDistanceAndLines()
{
  TMapFixture f;
  f.SetDestination(49.2, -122.9);
  const TMapCoordinates route = Line({{49.25, -122.98}, {49.2, -122.9}});
  f.Module->GoogleMapsActionExecute();
  f.Directions->Answer({route});
  // The distance text from the callback is shown with a "Distance: " prefix.
  QCOMPARE(f.Frame()->lbDirections->text(), QStringLiteral("Distance: 12.3 km; 16 mins"));
  // The map reaches the screen's foot; the distance lies over it, whole.
  QWidget *map = f.Map->Widget();
  // QTRY waits for the layout to settle after events are processed. The map's bottom edge must
  // meet the frame's bottom edge.
  QTRY_COMPARE(map->mapTo(f.Frame(), QPoint(0, map->height())).y(), f.Frame()->height());
  QLabel *distance = f.Frame()->lbDirections;
  QVERIFY(distance->isVisible());
  // On failure the message prints the label's geometry.
  QVERIFY2(map->geometry().contains(distance->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                          .arg(distance->x())
                                                                          .arg(distance->y())
                                                                          .arg(distance->width())
                                                                          .arg(distance->height())));
  // The label must be wide enough for its whole text, with nothing cut.
  QVERIFY(distance->contentsRect().width() >= distance->fontMetrics().horizontalAdvance(distance->text()));

  // A second opening must ask again, show the new text, even an error text, with the same prefix,
  // and keep one line rather than two. There are two zooms, one per opening.
  f.DistanceText = QStringLiteral("Error Calculating Distance! - Error: Connection refused");
  f.Module->GoogleMapsPrevActionExecute();
  f.Module->GoogleMapsActionExecute();
  f.Directions->Answer({route});
  QCOMPARE(f.Directions->Asked.size(), 2);
  QCOMPARE(f.Frame()->lbDirections->text(),
           QStringLiteral("Distance: Error Calculating Distance! - Error: Connection refused"));
  QCOMPARE(f.Map->Lines.size(), 1);
  QCOMPARE(f.Map->Zooms.size(), 2);
}

void TestGoogleMapsFrame::emptyAnswerKeepsTheMap()
{
  TMapFixture f;
  f.SetDestination(49.2, -122.9);
  f.Module->GoogleMapsActionExecute();
  f.Directions->Answer({Line({{49.25, -122.98}, {49.2, -122.9}})});
  f.Directions->Answer({}); // a failed request draws nothing and removes nothing
  QCOMPARE(f.Map->Lines.size(), 1);
  QCOMPARE(f.Map->UpdateDepth, 0);
}

// An answer for a destination that is no longer set (reset, or another document scanned since)
// draws nothing; the answer for the destination now set still draws.
void TestGoogleMapsFrame::lateAnswerIsDropped_data()
{
  QTest::addColumn<bool>("newDestination"); // else a reset
  QTest::newRow("after a reset") << false;
  QTest::newRow("after a new destination") << true;
}

void TestGoogleMapsFrame::lateAnswerIsDropped()
{
  QFETCH(bool, newDestination);
  TMapFixture f;
  f.SetDestination(49.2, -122.9);
  f.Module->GoogleMapsActionExecute();
  // Either path leaves the first request, index 0, for a destination no longer set.
  if (newDestination) {
    f.SetDestination(49.3, -122.7);
    f.Module->GoogleMapsActionExecute();
  } else {
    // what the receiving module's reset does
    f.Module->ClearMarkers(TMapsModule::MarkerDestination);
    f.Module->Route.FDestinationRec = {};
    f.Map->ClearPolylines();
  }
  // The late answer for the first destination must draw nothing, and the update it may open must
  // be closed.
  f.Directions->Answer({Line({{49.25, -122.98}, {49.2, -122.9}})}, 0);
  QVERIFY(f.Map->Lines.isEmpty());
  QCOMPARE(f.Map->UpdateDepth, 0);
  if (newDestination) {
    // The last request's answer still draws, ending at the new destination, longitude first.
    f.Directions->Answer({Line({{49.25, -122.98}, {49.3, -122.7}})});
    QCOMPARE(f.Map->Lines.size(), 1);
    QCOMPARE(f.Map->Lines[0].Coordinates.last(), (TTMSFNCMapsCoordinateRec{-122.7, 49.3}));
  }
}

void TestGoogleMapsFrame::trafficToggle()
{
  TMapFixture f;
  f.Module->GoogleMapsActionExecute();
  QToolButton *traffic = f.Frame()->btnTraffic;
  // Each click flips the button text, its Tag and the map's traffic flag together.
  const struct {
    QString Text;
    int Tag;
    bool Shown;
  } steps[] = {{QStringLiteral("Clear Traffic"), 1, true},
               {QStringLiteral("Show Traffic"), 0, false},
               {QStringLiteral("Clear Traffic"), 1, true}};
  QCOMPARE(traffic->text(), QStringLiteral("Show Traffic"));
  for (const auto &step : steps) {
    QTest::mouseClick(traffic, Qt::LeftButton);
    QCOMPARE(traffic->text(), step.Text);
    QCOMPARE(TGoogleMapsFrame::Tag(traffic), step.Tag);
    QCOMPARE(f.Map->Traffic, step.Shown);
  }
  // The state outlives closing and reopening the map.
  f.Module->GoogleMapsPrevActionExecute();
  f.Module->GoogleMapsActionExecute();
  QCOMPARE(traffic->text(), QStringLiteral("Clear Traffic"));
  QVERIFY(f.Map->Traffic);
}

void TestGoogleMapsFrame::backOnEachPage()
{
  // Coordinates go out with a point whatever the user's locale.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TMapFixture f;
  f.DefLatitude = 10.5;
  f.DefLongitude = 20.25;
  f.SetDestination(11.75, 21.5);
  f.Module->GoogleMapsActionExecute();
  TGoogleMapsFrame *frame = f.Frame();
  QVERIFY(OnTop(&f.Window, frame));

  QTest::mouseClick(frame->btnNavigate, Qt::LeftButton);
  QVERIFY(frame->FWebBrowserFrame);
  TWebBrowserFrame *page = frame->FWebBrowserFrame->Frame();
  // The navigate address is built on DirectionsHost from the default position and the scanned
  // destination.
  QCOMPARE(page->URL(),
           QStringLiteral("http://127.0.0.1:9/maps/dir/?api=1&origin=10.5,20.25,&destination=11.75,"
                          "21.5&dir_action=navigate"));
  QCOMPARE(page->wbReports->Url(), QUrl(page->URL()));
  // The back button's Tag marks the page: 1 on the navigation page, 0 on the map.
  QCOMPARE(TGoogleMapsFrame::Tag(frame->btnGoogleMapPrev), 1);
  QVERIFY(OnTop(frame->Layout1, page));
  QVERIFY(!f.Map->isVisible());
  QVERIFY(!frame->btnTraffic->isVisible());
  QVERIFY(!frame->btnNavigate->isVisible());
  QVERIFY(frame->btnGoogleMapPrev->isVisible());

  QTest::mouseClick(frame->btnGoogleMapPrev, Qt::LeftButton); // back to the map page
  QCOMPARE(TGoogleMapsFrame::Tag(frame->btnGoogleMapPrev), 0);
  QVERIFY(page->isHidden());
  QVERIFY(!page->wbReports->isVisible());
  QVERIFY(f.Map->isVisible());
  QVERIFY(frame->btnTraffic->isVisible());
  QVERIFY(frame->btnNavigate->isVisible());
  QVERIFY(frame->isVisible());

  // The second back, with Tag at 0, closes the screen.
  QTest::mouseClick(frame->btnGoogleMapPrev, Qt::LeftButton); // and out of the map
  QVERIFY(frame->isHidden());
  QLocale::setDefault(QLocale::c());
}

void TestGoogleMapsFrame::opensOnTheUsersPosition_data()
{
  QTest::addColumn<QString>("database");
  QTest::addColumn<double>("latitude");
  QTest::addColumn<double>("longitude");
  // Two databases with different positions. In each, the last zoom covers only the user's
  // position, one point.
  QTest::newRow("Corveth") << "CV_CORVETH" << 49.2488 << -122.9805;
  QTest::newRow("Dunmere") << "CV_DUNMERE" << 53.5461 << -113.4938;
}

// Without a scanned destination the map opens on the user's position with the pin in view, far
// from the configured centre or not.
void TestGoogleMapsFrame::opensOnTheUsersPosition()
{
  QFETCH(QString, database);
  QFETCH(double, latitude);
  QFETCH(double, longitude);
  TMapFixture f;
  Global::Database = database;
  f.DefLatitude = latitude;
  f.DefLongitude = longitude;
  f.Module->GoogleMapsActionExecute();
  QVERIFY(f.Map->Marker(TMapsModule::MarkerOrigin).Visible);
  QVERIFY(!f.Map->Zooms.isEmpty());
  const TMapCoordinates view = f.Map->Zooms.last();
  QCOMPARE(view.size(), 1);
  QCOMPARE(view[0].Latitude, latitude);
  QCOMPARE(view[0].Longitude, longitude);
}

// Back tapped five times in a row: the first closes the map, and the other four, meant for it, reach
// nobody (not the punch list's "+" that lies under Back); a tap elsewhere is taken at once.
void TestGoogleMapsFrame::backTappedRepeatedlyReachesNothingBehind()
{
  TMapFixture f;
  // `behind` is placed under the back button's centre, and `elsewhere` near the window's foot.
  QPushButton behind(QStringLiteral("+"), &f.Window);
  QPushButton elsewhere(QStringLiteral("Refresh"), &f.Window);
  int behindTaps = 0, elsewhereTaps = 0;
  QObject::connect(&behind, &QPushButton::clicked, [&] { ++behindTaps; });
  QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewhereTaps; });
  f.Module->GoogleMapsActionExecute();
  TGoogleMapsFrame *frame = f.Frame();
  QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
  const QPoint back = frame->btnGoogleMapPrev->mapTo(&f.Window, frame->btnGoogleMapPrev->rect().center());
  behind.setGeometry(QRect(back - QPoint(30, 20), QSize(60, 44)));
  elsewhere.setGeometry(QRect(QPoint(10, f.Window.height() - 60), QSize(120, 50)));
  behind.show();
  elsewhere.show();
  // The back button must be the topmost widget at that point before the taps begin.
  QCOMPARE(f.Window.childAt(back), static_cast<QWidget *>(frame->btnGoogleMapPrev));

  // The five taps are offset by 0 to 2 pixels and sent to the window at that point. Once the first
  // hides the frame, the rest land on whatever lies beneath.
  for (int tap = 0; tap < 5; ++tap)
    QTest::mouseClick(f.Window.windowHandle(), Qt::LeftButton, {}, back + QPoint(tap % 2, tap % 3));
  QVERIFY(frame->isHidden());
  // No tap after the first reached the button beneath.
  QCOMPARE(behindTaps, 0);

  // A tap away from Back must be taken right after the repeated taps.
  QTest::mouseClick(f.Window.windowHandle(), Qt::LeftButton, {}, elsewhere.geometry().center());
  QCOMPARE(elsewhereTaps, 1);
}

QTEST_MAIN(TestGoogleMapsFrame)
#include "tst_GoogleMapsFrame.moc"
