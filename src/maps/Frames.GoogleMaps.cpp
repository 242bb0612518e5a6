/*
 * Builds the map screen: a toolbar with back, traffic and a centred navigate button over a content
 * area that receives the map widget from Attach, with the route distance floating over the map's
 * foot. The navigation and directions paths use the map, directions source and route that Attach
 * stores. Each answer to a directions request redraws the route as polylines. The navigate button
 * swaps the map for a web browser frame showing a navigation link, and the back button's tag
 * records whether that page is up, so back closes it first.
 */
#include "Frames.GoogleMaps.h"

#include "framework/ui/ImageList.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "framework/ui/WebView.h"
#include "maps/MapSettings.h"
#include "viewers/Frames.WebBrowser.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr quint32 RouteColour = 0xFF00008B;       // dark blue: the route
constexpr quint32 AlternativeColour = 0xFFB8860B; // dark goldenrod: every further route item
constexpr int RouteWidth = 4;

// A red pin with a hole: the circle is added to the same path and is cut out by the path's default
// odd-even fill.
QIcon MapMarker()
{
  return DrawnIcon([](QPainter &p) {
    QPainterPath pin;
    pin.moveTo(32, 62);
    pin.cubicTo(6, 32, 10, 2, 32, 2);
    pin.cubicTo(54, 2, 58, 32, 32, 62);
    pin.addEllipse(QPointF(32, 23), 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc6, 0x28, 0x28));
    p.drawPath(pin);
  });
}

} // namespace

TGoogleMapsFrame::TGoogleMapsFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("GoogleMapsFrame"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#GoogleMapsFrame { background: #ffffff; }"
                               "#ToolBar9 { background: #f2f2f2; border-bottom: 1px solid #c8c8c8; }"
                               "#ToolBar9 QToolButton { color: #1a1a1a; font-size: 15px; }"
                               "#lbDirections { color: #1a1a1a; background: #ffffff; font-size: 14px; "
                               "border: 1px solid #767676; border-radius: 4px; padding: 4px 8px; }"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ToolBar9 = new QWidget(this);
  ToolBar9->setObjectName(QStringLiteral("ToolBar9"));
  ToolBar9->setAttribute(Qt::WA_StyledBackground);
  ToolBar9->setFixedHeight(44);
  btnGoogleMapPrev = new QToolButton(ToolBar9);
  btnGoogleMapPrev->setObjectName(QStringLiteral("btnGoogleMapPrev"));
  Theme::MakeBackButton(btnGoogleMapPrev);
  btnGoogleMapPrev->setToolTip(QStringLiteral("Back"));
  btnGoogleMapPrev->setFixedSize(44, 44);
  btnTraffic = new QToolButton(ToolBar9);
  btnTraffic->setObjectName(QStringLiteral("btnTraffic"));
  btnTraffic->setText(QStringLiteral("Show Traffic"));
  btnTraffic->setFixedSize(122, 44);
  btnNavigate = new QToolButton(ToolBar9);
  btnNavigate->setObjectName(QStringLiteral("btnNavigate"));
  btnNavigate->setIcon(MapMarker());
  btnNavigate->setIconSize(QSize(32, 32));
  btnNavigate->setToolTip(QStringLiteral("Navigate"));
  btnNavigate->setFixedSize(44, 44); // a touch target of 44 at least
  btnNavigate->setVisible(false);
  // A back-button tag of 0 means the map shows; it becomes 1 while the navigation page is up.
  SetTag(btnGoogleMapPrev, 0);
  SetTag(btnTraffic, 0);
  // The navigation button sits in the middle whatever the widths of the other two.
  auto *bar = new QGridLayout(ToolBar9);
  bar->setContentsMargins(0, 0, 0, 0);
  // All three share one cell and are placed only by their alignment within it.
  bar->addWidget(btnGoogleMapPrev, 0, 0, Qt::AlignLeft);
  bar->addWidget(btnNavigate, 0, 0, Qt::AlignHCenter);
  bar->addWidget(btnTraffic, 0, 0, Qt::AlignRight);
  column->addWidget(ToolBar9);

  Layout1 = new QWidget(this);
  Layout1->setObjectName(QStringLiteral("Layout1"));
  auto *content = new QVBoxLayout(Layout1);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(0);
  // the distance floats over the map's foot: a strip of its own would cut the map short on every screen
  lbDirections = new QLabel(Layout1);
  lbDirections->setObjectName(QStringLiteral("lbDirections"));
  lbDirections->setAlignment(Qt::AlignCenter);
  lbDirections->hide();
  // The label is not in the layout; this filter re-places it whenever Layout1 is resized.
  Layout1->installEventFilter(this);
  column->addWidget(Layout1, 1);

  FrameStand1 = new TFrameStand(this);

  connect(btnGoogleMapPrev, &QToolButton::clicked, this,
          [this] { Guarded([this] { btnGoogleMapPrevClick(); }); });
  connect(btnTraffic, &QToolButton::clicked, this, [this] { Guarded([this] { btnTrafficClick(); }); });
  connect(btnNavigate, &QToolButton::clicked, this, [this] { Guarded([this] { btnNavigateClick(); }); });
}

void TGoogleMapsFrame::Attach(IMapView *map, IDirections *directions, const TMapRoute *route)
{
  TMSFNCGoogleMaps1 = map;
  TMSFNCDirections1 = directions;
  FRoute = route;
  // Inserted at index 0 with stretch 1 so the map fills Layout1, while the distance label stays
  // outside the layout, over it.
  static_cast<QVBoxLayout *>(Layout1->layout())->insertWidget(0, map->Widget(), 1);
  // The directions source reports its answers through this handler, which captures this frame.
  directions->OnGetDirections = [this](const TDirectionsRequest &request) {
    TMSFNCDirections1GetDirections(request);
  };
}

void TGoogleMapsFrame::ShowDistance(const QString &text)
{
  lbDirections->setText(text);
  // Empty text hides the label; any other text shows it and places it again.
  lbDirections->setVisible(!text.isEmpty());
  PlaceDistance();
}

void TGoogleMapsFrame::PlaceDistance()
{
  // A hidden label is placed when ShowDistance next shows it.
  if (lbDirections->isHidden())
    return;
  const int margin = 8;
  // With Layout1 400 wide and the label 200 wide after adjustSize, x is 100 and the label's foot
  // sits 8 above Layout1's bottom; its width is capped at 384.
  lbDirections->setMaximumWidth(std::max(0, Layout1->width() - 2 * margin));
  lbDirections->adjustSize();
  lbDirections->move((Layout1->width() - lbDirections->width()) / 2,
                     Layout1->height() - lbDirections->height() - margin);
  // Raised above the map widget, which Attach inserts after the label was created and which would
  // otherwise stack over it.
  lbDirections->raise();
}

bool TGoogleMapsFrame::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == Layout1 && event->type() == QEvent::Resize)
    PlaceDistance();
  // The event is never consumed, so Layout1 still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

int TGoogleMapsFrame::Tag(const QWidget *widget)
{
  return widget->property("Tag").toInt();
}

void TGoogleMapsFrame::SetTag(QWidget *widget, int value)
{
  widget->setProperty("Tag", value);
}

void TGoogleMapsFrame::btnGoogleMapPrevClick()
{
  // While the navigation page shows, back closes it through the page's handler, CloseNavigation;
  // otherwise the owner's OnPrev runs.
  if (Tag(btnGoogleMapPrev) != 0) {
    if (FWebBrowserFrame && FWebBrowserFrame->Frame()->OnClose())
      FWebBrowserFrame->Frame()->OnClose()();
  } else if (OnPrev) {
    OnPrev();
  }
}

void TGoogleMapsFrame::btnTrafficClick()
{
  if (OnTraffic)
    OnTraffic();
}

void TGoogleMapsFrame::btnNavigateClick()
{
  // The link is built from the route's directions host and both ends; the page is then allowed to
  // load only from that host.
  const QString link =
      MapText::NavigationLink(FRoute->DirectionsHost, FRoute->FOriginRec, FRoute->FDestinationRec);
  // The browser frame is made once, over Layout1, and reused for later navigations.
  if (!FWebBrowserFrame)
    FWebBrowserFrame = FrameStand1->NewFrame<TWebBrowserFrame>(Layout1);
  TWebBrowserFrame *page = FWebBrowserFrame->Frame();
  page->SetAllowedOrigins({QUrl(FRoute->DirectionsHost)});
  page->SetOnClose([this] { CloseNavigation(); });
  SetTag(btnGoogleMapPrev, 1);
  // The map, the navigate button and the traffic button are all hidden, which leaves only back on
  // the bar.
  TMSFNCGoogleMaps1->Widget()->setVisible(false);
  btnNavigate->setVisible(false);
  btnTraffic->setVisible(false);
  page->wbReports->setVisible(false);
  page->SetURL(link);
  page->wbReportsClick();
  TFrameStand::FillParent(page);
  FWebBrowserFrame->Show();
}

void TGoogleMapsFrame::CloseNavigation()
{
  FWebBrowserFrame->Frame()->wbReports->setVisible(false);
  // Navigate comes back only when the route has a destination.
  btnNavigate->setVisible(FRoute->FDestinationRec.IsSet());
  btnTraffic->setVisible(true);
  SetTag(btnGoogleMapPrev, 0);
  FWebBrowserFrame->Hide();
  TMSFNCGoogleMaps1->Widget()->setVisible(true);
}

void TGoogleMapsFrame::TMSFNCDirections1GetDirections(const TDirectionsRequest &ARequest)
{
  if (ARequest.Items.isEmpty())
    return;
  // An answer that arrives after a reset or a new destination is for a route nobody wants now.
  if (!FRoute || !FRoute->FDestinationRec.IsSet() || !(ARequest.Destination == FRoute->FDestinationRec))
    return;
  TMSFNCGoogleMaps1->BeginUpdate();
  // A new route replaces the one drawn before; lines of earlier openings would pile up.
  TMSFNCGoogleMaps1->ClearPolylines();
  // Item 0 is the route itself in RouteColour and each later item uses AlternativeColour, all
  // RouteWidth wide; three items give one dark blue line and two goldenrod lines.
  for (qsizetype i = 0; i < ARequest.Items.size(); ++i)
    TMSFNCGoogleMaps1->AddPolyline(
        {ARequest.Items[i].Coordinates, false, i == 0 ? RouteColour : AlternativeColour, RouteWidth});
  TMSFNCGoogleMaps1->EndUpdate();
}
