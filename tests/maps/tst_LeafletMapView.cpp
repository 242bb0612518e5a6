/*
 * Drives a shown TLeafletMapView and checks what its web page actually drew by running script in
 * the page and reading the answer back. Each test calls Initialize, waits for the Drawn signal,
 * then changes markers, polylines, bounds or size. Before waiting again it clears the spy, so the
 * next wait sees the redraw that follows those changes and not an earlier one. Report then reads
 * the page's markers, polylines, centre, zoom and traffic state for the comparisons.
 */
#include "maps/LeafletMapWidget.h"

#include "framework/ui/WebView.h"
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

// The web views share their GL contexts; Qt wants this before the application object exists.
[[maybe_unused]] static const bool SharedContexts =
    (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);

namespace {

// What the page has drawn, asked from outside the page.
QVariantMap Report(TLeafletMapView &map)
{
  // Evaluate answers through a callback, so the result and a done flag are captured by reference
  // and the event loop is spun until the flag is set.
  QVariant result;
  bool done = false;
  map.View()->Evaluate(QStringLiteral("qvxMapReport()"), [&](const QVariant &v) {
    result = v;
    done = true;
  });
  // On timeout an empty map comes back, so every lookup by the caller yields a default value and
  // its comparison fails instead of hanging.
  if (!QTest::qWaitFor([&] { return done; }, 20000))
    return {};
  return result.toMap();
}

// Turns a two-element list from the page into [latitude, longitude]; a missing entry reads as 0,
// because QList::value returns a default QVariant when out of range.
QList<double> LatLng(const QVariant &point)
{
  const QVariantList p = point.toList();
  return {p.value(0).toDouble(), p.value(1).toDouble()};
}

} // namespace

class TestLeafletMapView : public QObject {
  Q_OBJECT
private slots:
  void markersAndRouteReachThePage();
  void zoomButtonsFitAFinger();
  void samePlaceKeepsTheMapWorking();
};

void TestLeafletMapView::markersAndRouteReachThePage()
{
  TMapSettings settings; // no tiles: a plain background
  TLeafletMapView map(settings);
  map.resize(420, 600);
  map.show();
  // Markers set before Initialize must still reach the page: the report below counts them.
  QVERIFY(!map.Initialized());
  map.SetMarker(0, {49.2488, -122.9805, {}, QStringLiteral("Yard"), true});
  map.SetMarker(1, {49.205, -122.911, {}, QStringLiteral("Site"), true});
  map.SetMarker(2, {10, 10, {}, {}, false});

  // The spy exists before Initialize so the first Drawn cannot be missed.
  QSignalSpy drawn(&map, &TLeafletMapView::Drawn);
  map.Initialize();
  QVERIFY2(drawn.wait(60000), "the page never reported its markers drawn");

  map.BeginUpdate();
  // Coordinate records here are written longitude first, while the marker records above take
  // latitude first; the page reports points as [lat, lng]. The colour is ARGB with an opaque alpha
  // byte.
  map.AddPolyline({{{-122.9805, 49.2488}, {-122.9805, 49.205}, {-122.911, 49.205}}, false, 0xFF00008B, 4});
  map.AddPolyline({{{-122.9805, 49.2488}, {-122.911, 49.2488}}, false, 0xFFB8860B, 4});
  // Both lines are sent as one batch; the test waits only for the Drawn that follows the whole
  // batch plus the zoom and traffic calls.
  map.EndUpdate();
  map.ZoomToBounds({{-122.9805, 49.2488}, {-122.911, 49.205}});
  map.SetShowTraffic(true); // no traffic tiles configured: only the state changes
  // Without this, the wait below could be satisfied by a Drawn left over from initialization.
  drawn.clear();
  QVERIFY(drawn.wait(20000));

  const QVariantMap report = Report(map);
  const QVariantList markers = report.value(QStringLiteral("markers")).toList();
  QCOMPARE(markers.size(), 2); // the hidden one is not drawn
  // The page keeps marker order: index 0 is the first marker, index 1 the second.
  QCOMPARE(markers[0].toMap().value(QStringLiteral("lat")).toDouble(), 49.2488);
  QCOMPARE(markers[1].toMap().value(QStringLiteral("lng")).toDouble(), -122.911);
  const QVariantList lines = report.value(QStringLiteral("polylines")).toList();
  QCOMPARE(lines.size(), 2);
  const QVariantMap route = lines[0].toMap();
  // 0xFF00008B comes back as "#00008b": the alpha byte is dropped and the rest is written as
  // lower-case hex.
  QCOMPARE(route.value(QStringLiteral("color")).toString(), QStringLiteral("#00008b"));
  QCOMPARE(route.value(QStringLiteral("weight")).toInt(), 4);
  const QVariantList points = route.value(QStringLiteral("points")).toList();
  QCOMPARE(points.size(), 3);
  // The last point added, {-122.911, 49.205} as longitude and latitude, is reported latitude
  // first.
  QCOMPARE(LatLng(points[2]), (QList<double>{49.205, -122.911}));
  QCOMPARE(lines[1].toMap().value(QStringLiteral("color")).toString(), QStringLiteral("#b8860b"));
  QCOMPARE(report.value(QStringLiteral("traffic")).toBool(), false);
  // The zoom takes in both markers.
  const QList<double> centre = LatLng(report.value(QStringLiteral("center")));
  // Strict bounds: the centre must lie inside the box spanned by the two markers, not on its edge.
  QVERIFY(centre[0] > 49.205 && centre[0] < 49.2488);
  QVERIFY(centre[1] > -122.9805 && centre[1] < -122.911);

  // Clearing alone must cause a redraw, since the test waits for Drawn without any further change.
  map.ClearPolylines();
  drawn.clear();
  QVERIFY(drawn.wait(20000));
  QVERIFY(Report(map).value(QStringLiteral("polylines")).toList().isEmpty());
}

// The page's own zoom buttons are touch targets like any other, at phone and desktop widths.
void TestLeafletMapView::zoomButtonsFitAFinger()
{
  TMapSettings settings;
  TLeafletMapView map(settings);
  map.resize(360, 640);
  map.show();
  QSignalSpy drawn(&map, &TLeafletMapView::Drawn);
  map.Initialize();
  QVERIFY2(drawn.wait(60000), "the page never reported its state drawn");
  // 360 and 420 are phone widths, 1280 a desktop width; each resize is measured without waiting
  // for Drawn, only for the script's answer.
  for (const int width : {360, 420, 1280}) {
    map.resize(width, 640);
    QVariant sizes;
    bool done = false;
    // Collects [offsetWidth, offsetHeight] for each link in the zoom control, giving a list of
    // pairs.
    map.View()->Evaluate(QStringLiteral("Array.from(document.querySelectorAll('.leaflet-control-zoom a'))"
                                        ".map(a => [a.offsetWidth, a.offsetHeight])"),
                         [&](const QVariant &v) {
                           sizes = v;
                           done = true;
                         });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 20000));
    const QVariantList buttons = sizes.toList();
    // Exactly two links: zoom in and zoom out.
    QCOMPARE(buttons.size(), 2);
    for (const QVariant &button : buttons) {
      const QVariantList size = button.toList();
      // Both dimensions must be at least 44 px; the failure message names the window width and the
      // measured size.
      QVERIFY2(size.value(0).toInt() >= 44 && size.value(1).toInt() >= 44,
               qPrintable(QStringLiteral("%1 px: %2 x %3")
                              .arg(width)
                              .arg(size.value(0).toInt())
                              .arg(size.value(1).toInt())));
    }
  }
}

// A route whose origin and destination are the same place zooms to a finite level, and a later
// route is drawn and fitted as usual.
void TestLeafletMapView::samePlaceKeepsTheMapWorking()
{
  TMapSettings settings; // no tiles: no layer limits the zoom
  TLeafletMapView map(settings);
  map.resize(420, 600);
  map.show();
  QSignalSpy drawn(&map, &TLeafletMapView::Drawn);
  map.Initialize();
  QVERIFY2(drawn.wait(60000), "the page never reported its state drawn");

  // Record order is longitude first, so yard.Latitude is 49.2488.
  const TTMSFNCMapsCoordinateRec yard{-122.9805, 49.2488};
  map.SetMarker(0, {yard.Latitude, yard.Longitude, {}, QStringLiteral("Yard"), true});
  // Two markers on one point and a bounds box whose corners coincide give a box of zero size; the
  // zoom must still come out finite, from 1 to 19.
  map.SetMarker(1, {yard.Latitude, yard.Longitude, {}, QStringLiteral("Yard"), true});
  map.ZoomToBounds({yard, yard});
  map.AddPolyline({{yard, yard}, false, 0xFF00008B, 4});
  drawn.clear();
  QVERIFY(drawn.wait(20000));
  QVariantMap report = Report(map);
  double zoom = report.value(QStringLiteral("zoom")).toDouble();
  QVERIFY2(qIsFinite(zoom) && zoom >= 1 && zoom <= 19, qPrintable(QString::number(zoom)));
  const QList<double> yardCentre = LatLng(report.value(QStringLiteral("center")));
  // The longitude check adds 122.9805 because the yard's longitude is negative.
  QVERIFY(qAbs(yardCentre[0] - 49.2488) < 1e-6 && qAbs(yardCentre[1] + 122.9805) < 1e-6);

  // The second phase reuses the same map to show a zero-size fit left it working: the cleared line
  // must be gone and only the new one counted.
  map.ClearPolylines();
  map.SetMarker(1, {49.205, -122.911, {}, QStringLiteral("Site"), true});
  map.AddPolyline({{yard, {-122.911, 49.205}}, false, 0xFF00008B, 4});
  map.ZoomToBounds({yard, {-122.911, 49.205}});
  drawn.clear();
  QVERIFY(drawn.wait(20000));
  report = Report(map);
  zoom = report.value(QStringLiteral("zoom")).toDouble();
  QVERIFY2(qIsFinite(zoom) && zoom >= 1 && zoom <= 19, qPrintable(QString::number(zoom)));
  const QList<double> centre = LatLng(report.value(QStringLiteral("center")));
  QVERIFY2(centre[0] > 49.205 && centre[0] < 49.2488 && centre[1] > -122.9805 && centre[1] < -122.911,
           qPrintable(QStringLiteral("%1, %2").arg(centre[0]).arg(centre[1])));
  QCOMPARE(report.value(QStringLiteral("polylines")).toList().size(), 1);
}

QTEST_MAIN(TestLeafletMapView)
#include "tst_LeafletMapView.moc"
