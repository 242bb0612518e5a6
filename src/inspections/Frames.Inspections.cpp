/*
 * Builds the inspection-reports screen: a toolbar with back and print buttons over a
 * single-selection grid of the capture module's inspections, and a web browser frame over the grid
 * for the chosen inspection's report. A model and a table listener follow the shared table,
 * keeping the grid's selection and FSoSiteHazardHdrID in step with its current row. The print
 * action builds the report URL from the global server settings and opens it with the session
 * token. ToolBar2's tag records whether the report is up, so the back button either closes the
 * report or hands over to the owner's OnClose.
 */
#include "Frames.Inspections.h"

#include "capture/CaptureClientdm.h"
#include "common/Global.h"
#include "framework/data/DataSetModel.h"
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ui/Shell.h"
#include "framework/ui/Theme.h"
#include "framework/ui/WebView.h"
#include "session/SecurityClientdm.h"
#include "viewers/Frames.WebBrowser.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int RowHeight = 48;

// Null before the capture module exists; all three users of the table check for it, so the screen
// can be built without one.
TMemTable *Inspections()
{
  return dmCaptureClient ? dmCaptureClient->FDMTInspections : nullptr;
}

// Drawn at 64 by 64 on a transparent pixmap; the print button shows it at 30 by 30.
QIcon PrinterIcon()
{
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x1a, 0x1a, 0x1a);
  p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(18, 6, 28, 16)); // paper going in
  p.setBrush(ink);
  p.drawRoundedRect(QRectF(6, 22, 52, 24), 4, 4); // the body
  p.setBrush(Qt::white);
  p.drawRect(QRectF(18, 38, 28, 20)); // the printed sheet
  return QIcon(pixmap);
}

} // namespace

TInspectionFrame::TInspectionFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("InspectionFrame"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#InspectionFrame { background: #ffffff; }"
                               "#ToolBar2 { background: #f2f2f2; border-bottom: 1px solid #c8c8c8; }"
                               "#ToolBar2 QToolButton { color: #1a1a1a; }"
                               "#lbMessageConfig { color: #1a1a1a; }"
                               "#dbgInspections { color: #1a1a1a; background: #ffffff; }"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ToolBar2 = new QWidget(this);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  ToolBar2->setAttribute(Qt::WA_StyledBackground);
  ToolBar2->setFixedHeight(48);
  // Starts at 0, the list showing; it becomes 1 while a report is up.
  SetTag(ToolBar2, 0);
  auto *bar = new QHBoxLayout(ToolBar2);
  bar->setContentsMargins(4, 0, 4, 0);
  btnTabConfigurationPrev = new QToolButton(ToolBar2);
  btnTabConfigurationPrev->setObjectName(QStringLiteral("btnTabConfigurationPrev"));
  Theme::MakeBackButton(btnTabConfigurationPrev, QStringLiteral("Cancel"));
  lbMessageConfig = new QLabel(QStringLiteral("Inspection Reports"), ToolBar2);
  lbMessageConfig->setObjectName(QStringLiteral("lbMessageConfig"));
  lbMessageConfig->setTextFormat(Qt::PlainText);
  lbMessageConfig->setAlignment(Qt::AlignCenter);
  Theme::SetFontPixels(lbMessageConfig, 22);
  btnPrint = new QToolButton(ToolBar2);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnPrint->setFixedSize(Theme::TouchSize, Theme::TouchSize);
  btnPrint->setIconSize(QSize(30, 30));
  WebBrowserAction = new QAction(PrinterIcon(), QStringLiteral("Printer"), this);
  WebBrowserAction->setObjectName(QStringLiteral("WebBrowserAction"));
  WebBrowserAction->setToolTip(QStringLiteral("Show the report"));
  btnPrint->setDefaultAction(WebBrowserAction);
  bar->addWidget(btnTabConfigurationPrev);
  bar->addWidget(lbMessageConfig, 1);
  bar->addWidget(btnPrint);
  column->addWidget(ToolBar2);

  Layout1 = new QWidget(this);
  Layout1->setObjectName(QStringLiteral("Layout1"));
  auto *content = new QVBoxLayout(Layout1);
  content->setContentsMargins(0, 0, 0, 0);
  dbgInspections = new QTableView(Layout1);
  Theme::SayWhenEmpty(dbgInspections, QStringLiteral("No inspection reports to show."));
  dbgInspections->setObjectName(QStringLiteral("dbgInspections"));
  dbgInspections->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgInspections->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgInspections->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgInspections->verticalHeader()->hide();
  // The hidden vertical header still sets the height of every row.
  dbgInspections->verticalHeader()->setDefaultSectionSize(RowHeight);
  dbgInspections->horizontalHeader()->setStretchLastSection(true);
  dbgInspections->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  dbgInspections->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  dbgInspections->setWordWrap(true);
  Theme::SetFontPixels(dbgInspections, 16);
  Theme::SetFontPixels(dbgInspections->horizontalHeader(), 16, true);
  content->addWidget(dbgInspections);
  column->addWidget(Layout1, 1);

  FrameStand1 = new TFrameStand(this);

  if (TMemTable *table = Inspections()) {
    FInspectionsModel = std::make_unique<TDataSetModel>(table);
    FInspectionsModel->SetFieldNames({QStringLiteral("Description")});
    dbgInspections->setModel(FInspectionsModel.get());
    // A click makes the clicked row the table's current row through the model.
    connect(dbgInspections, &QTableView::clicked, this, [this](const QModelIndex &index) {
      Guarded([&] { FInspectionsModel->SetCurrentRow(index.row()); });
    });
    // Keeps the grid's selection on the table's current row however it moved; a negative row means
    // none and clears the selection.
    connect(FInspectionsModel.get(), &TDataSetModel::currentRowChanged, this, [this](int row) {
      if (row >= 0)
        dbgInspections->selectRow(row);
      else
        dbgInspections->clearSelection();
    });
    // Both a move of the current row and a change of its data re-read the identifier, so it
    // follows edits and reloads as well as moves.
    FInspectionsListener = std::make_unique<TMemTableListener>(table);
    FInspectionsListener->OnCurrentChanged = [this] { bsFAInspectionsSubDataSourceDataChange(); };
    FInspectionsListener->OnDataChanged = [this] { bsFAInspectionsSubDataSourceDataChange(); };
    // A row that was current before the connection was made gets no signal, so it is selected
    // here.
    if (FInspectionsModel->CurrentRow() >= 0)
      dbgInspections->selectRow(FInspectionsModel->CurrentRow());
    // A list loaded before the screen was made shows its current row at once.
    if (table->State() != dsInactive)
      bsFAInspectionsSubDataSourceDataChange();
  }

  connect(WebBrowserAction, &QAction::triggered, this,
          [this] { Guarded([this] { WebBrowserActionExecute(); }); });
  connect(btnTabConfigurationPrev, &QToolButton::clicked, this,
          [this] { Guarded([this] { btnTabConfigurationPrevClick(); }); });
}

TInspectionFrame::~TInspectionFrame() = default;

int TInspectionFrame::Tag(const QWidget *widget)
{
  return widget->property("Tag").toInt();
}

void TInspectionFrame::SetTag(QWidget *widget, int value)
{
  widget->setProperty("Tag", value);
}

QUrl TInspectionFrame::ReportURL(const QString &host, int port, const QString &database,
                                 int soSiteHazardHdrID)
{
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  // An unusable host leaves the host empty or the URL invalid, and either way the caller gets an
  // invalid URL.
  url.setHost(host.trimmed(), QUrl::StrictMode);
  url.setPort(port);
  url.setPath(QStringLiteral("/reporting/GetInspectionReport"));
  // The database name is percent-encoded by hand, so an ampersand or equals sign in it cannot
  // start another query item; the identifier is a plain number.
  url.setQuery(QStringLiteral("Database=") + QString::fromLatin1(QUrl::toPercentEncoding(database)) +
                   QStringLiteral("&SO_SITE_HAZARD_HDR_ID=") + QString::number(soSiteHazardHdrID),
               QUrl::StrictMode);
  // A port outside 1 to 65535 yields an empty URL rather than a partly built one; for example,
  // port 0 or 70000 is refused.
  if (url.host().isEmpty() || port < 1 || port > 65535)
    return QUrl();
  return url;
}

void TInspectionFrame::bsFAInspectionsSubDataSourceDataChange()
{
  TMemTable *table = Inspections();
  if (!table)
    return;
  // An empty table reads as a null identifier, that is 0.
  FSoSiteHazardHdrID =
      table->IsEmpty() ? 0 : table->FieldByName(QStringLiteral("SO_SITE_HAZARD_HDR_ID"))->AsInteger();
}

void TInspectionFrame::WebBrowserActionExecute()
{
  // Without a current inspection there is no report to show.
  TMemTable *table = Inspections();
  if (!table || table->IsEmpty())
    return;
  // FSoSiteHazardHdrID is the value the listener last read, so the report is for the row that was
  // current at that moment.
  const QUrl url = ReportURL(Global::IPAddress, Global::PortNumber, Global::Database, FSoSiteHazardHdrID);
  if (!url.isValid())
    throw Exception(
        QStringLiteral("The server address \"%1\" cannot be used for a report.").arg(Global::IPAddress));

  // The browser frame is made once, over Layout1, and reused for every later report.
  if (!FWebBrowserFrame)
    FWebBrowserFrame = FrameStand1->NewFrame<TWebBrowserFrame>(Layout1);
  TWebBrowserFrame *page = FWebBrowserFrame->Frame();
  // The handler is set again each time; the back button reaches it through OnClose() while the tag
  // is 1.
  page->SetOnClose([this] { CloseReport(); });
  page->wbReports->setVisible(false);
  // Path and query are dropped, so the page may load only from the report server's scheme, host
  // and port.
  const QUrl origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery);
  page->SetAllowedOrigins({origin});
  // The page belongs to the user's session: the server asks for its token as it does of every call.
  QList<QPair<QByteArray, QByteArray>> headers;
  // Without the security module the request carries no session header.
  if (dmSecurityClient)
    headers.append({QByteArrayLiteral("X-Embarcadero-Session-Token"),
                    dmSecurityClient->BackendAuth->SessionToken().toUtf8()});
  page->SetOriginHeaders(origin, headers);
  page->SetURL(url.toString(QUrl::FullyEncoded));
  page->wbReportsClick();
  TFrameStand::FillParent(page);
  FWebBrowserFrame->Show();
  // Marks the report as showing, so the back button closes it instead of leaving the screen.
  SetTag(ToolBar2, 1);
}

void TInspectionFrame::CloseReport()
{
  SetTag(ToolBar2, 0);
  FWebBrowserFrame->Frame()->wbReports->setVisible(false);
  FWebBrowserFrame->Hide();
}

void TInspectionFrame::btnTabConfigurationPrevClick()
{
  if (Tag(ToolBar2) != 0) {
    // The page's handler is CloseReport once a report has been shown; the tag is reset here as
    // well, in case no handler is set.
    if (FWebBrowserFrame && FWebBrowserFrame->Frame()->OnClose())
      FWebBrowserFrame->Frame()->OnClose()();
    SetTag(ToolBar2, 0);
  } else if (FOnClose) {
    FOnClose();
  }
}
