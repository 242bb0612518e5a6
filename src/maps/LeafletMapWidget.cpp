/*
 * Shows a Leaflet map in a web view and keeps the markers, polylines, zoom bounds and traffic flag
 * on the C++ side. Each setter records its change and calls Changed. Changed folds all changes
 * from one event-loop turn, or from one BeginUpdate/EndUpdate span, into a single Push. Push sends
 * the whole state, numbered by FSerial, through the bridge's StateChanged signal once the page has
 * reported PageReady. The page answers with the serial it drew, and Drawn is emitted only for the
 * newest one.
 */
#include "LeafletMapWidget.h"

#include "framework/ui/WebView.h"

#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gives [latitude, longitude] pairs, the order the page receives for polylines and bounds.
QJsonArray Points(const TMapCoordinates &coordinates)
{
  QJsonArray points;
  for (const TTMSFNCMapsCoordinateRec &c : coordinates)
    points.append(QJsonArray{c.Latitude, c.Longitude});
  return points;
}

} // namespace

void TMapBridge::PageReady()
{
  emit Ready();
}

void TMapBridge::Drawn(int serial)
{
  emit StateDrawn(serial);
}

TLeafletMapView::TLeafletMapView(const TMapSettings &settings, QWidget *parent)
    : QWidget(parent), FSettings(settings)
{
  setObjectName(QStringLiteral("TMSFNCGoogleMaps1"));
  auto *layout = new QVBoxLayout(this);
  // No margins, so the web view added in Initialize fills the widget; the filled background shows
  // until then.
  layout->setContentsMargins(0, 0, 0, 0);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xe9, 0xe5, 0xdc));
  setPalette(p);
}

TLeafletMapView::~TLeafletMapView() = default;

QString TLeafletMapView::LeafletDir()
{
  // Debian's libjs-leaflet, found among the system's data folders ($XDG_DATA_DIRS, /usr/share).
  const QString found =
      QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("javascript/leaflet"),
                             QStandardPaths::LocateDirectory);
  return found.isEmpty() ? QStringLiteral("/usr/share/javascript/leaflet") : found;
}

void TLeafletMapView::Initialize()
{
  if (FView)
    return;
  FView = TWebView::New(this);
  FView->setObjectName(QStringLiteral("MapPage"));
  // The filter holds copies of the settings and the Leaflet folder, and lets through only what
  // MapPageMayLoad admits.
  FView->SetRequestFilter([settings = FSettings, leaflet = LeafletDir()](const QUrl &url, bool) {
    return MapPageMayLoad(url, settings, leaflet);
  });
  FBridge = new TMapBridge(this);
  FView->RegisterObject(QStringLiteral("bridge"), FBridge);
  layout()->addWidget(FView);
  // Until the page is ready, Push drops its state; this first Push sends everything set in the
  // meantime.
  connect(FBridge, &TMapBridge::Ready, this, [this] {
    FPageReady = true;
    Push();
  });
  connect(FBridge, &TMapBridge::StateDrawn, this, [this](int serial) {
    // Reports for states already replaced are ignored, so Drawn means the newest state is on
    // screen.
    if (serial == FSerial)
      emit Drawn();
  });

  QFile html(QStringLiteral(":/maps/MapPage.html"));
  html.open(QIODevice::ReadOnly);
  // The page's base is the Leaflet folder, so its relative script and style paths resolve to the
  // installed files the filter admits.
  FView->SetHtml(QString::fromUtf8(html.readAll()), QUrl::fromLocalFile(LeafletDir() + QLatin1Char('/')));
}

void TLeafletMapView::SetMarker(int index, const TMapMarker &marker)
{
  if (index < 0)
    return;
  // Gaps are filled with markers at the default position: SetMarker(2) on an empty list first adds
  // two such markers at 0 and 1.
  while (FMarkers.size() <= index)
    FMarkers.append(TMapMarker{FSettings.DefaultLatitude, FSettings.DefaultLongitude, {}, {}, true});
  FMarkers[index] = marker;
  Changed();
}

void TLeafletMapView::AddPolyline(const TMapPolyline &polyline)
{
  FPolylines.append(polyline);
  Changed();
}

void TLeafletMapView::ClearPolylines()
{
  FPolylines.clear();
  Changed();
}

void TLeafletMapView::EndUpdate()
{
  // An EndUpdate without a matching BeginUpdate changes nothing; only the call that brings the
  // count back to zero pushes.
  if (FUpdateCount > 0 && --FUpdateCount == 0)
    Changed();
}

void TLeafletMapView::ZoomToBounds(const TMapCoordinates &coordinates)
{
  FBounds = coordinates;
  ++FZoomSerial; // a new zoom even to the same bounds
  Changed();
}

void TLeafletMapView::SetShowTraffic(bool value)
{
  FShowTraffic = value;
  Changed();
}

// Changes made in one go reach the page as one state.
void TLeafletMapView::Changed()
{
  // Inside an update span EndUpdate calls back here, so nothing is queued. Once a push is queued,
  // later changes ride on that timer, so SetMarker, AddPolyline and SetShowTraffic in one turn
  // become one push.
  if (FUpdateCount > 0 || FPushQueued)
    return;
  FPushQueued = true;
  QTimer::singleShot(0, this, [this] {
    FPushQueued = false;
    Push();
  });
}

void TLeafletMapView::Push()
{
  if (!FPageReady || FUpdateCount > 0)
    return;
  // Raised before State() so the sent state carries its own serial, which the page's Drawn report
  // is matched against.
  ++FSerial;
  emit FBridge->StateChanged(State());
}

QJsonObject TLeafletMapView::State() const
{
  QJsonArray markers;
  for (int i = 0; i < FMarkers.size(); ++i) {
    const TMapMarker &m = FMarkers[i];
    markers.append(QJsonObject{{QStringLiteral("index"), i},
                               {QStringLiteral("lat"), m.Latitude},
                               {QStringLiteral("lng"), m.Longitude},
                               {QStringLiteral("icon"), m.IconURL},
                               {QStringLiteral("title"), m.Title},
                               {QStringLiteral("visible"), m.Visible}});
  }
  QJsonArray polylines;
  for (const TMapPolyline &p : FPolylines)
    polylines.append(QJsonObject{{QStringLiteral("points"), Points(p.Coordinates)},
                                 {QStringLiteral("closed"), p.Closed},
                                 {QStringLiteral("color"), double(p.StrokeColor)},
                                 {QStringLiteral("width"), p.StrokeWidth}});
  return QJsonObject{
      {QStringLiteral("serial"), FSerial},
      {QStringLiteral("markers"), markers},
      {QStringLiteral("polylines"), polylines},
      {QStringLiteral("bounds"), Points(FBounds)},
      {QStringLiteral("zoomSerial"), FZoomSerial},
      {QStringLiteral("center"), QJsonArray{FSettings.DefaultLatitude, FSettings.DefaultLongitude}},
      {QStringLiteral("tiles"), FSettings.TileURL},
      {QStringLiteral("trafficTiles"), FSettings.TrafficTileURL},
      {QStringLiteral("traffic"), FShowTraffic}};
}
