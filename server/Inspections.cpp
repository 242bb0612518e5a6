#include "Inspections.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <semaphore>

#include <zlib.h>

#include "HttpFront.h"
#include "ServerDatabases.h"
#include "framework/SysUtils.h"
#include "framework/data/DateTime.h"

namespace Inspections {

namespace {

using K = TColumnKind;

TServerColumn Column(const char *name, TColumnKind kind, int size = 0)
{
  return TServerColumn{QLatin1String(name), kind, size, false, false, QString()};
}

TServerColumn ServerKey(const char *name)
{
  TServerColumn c = Column(name, K::Integer);
  c.Key = true;
  c.AutoInc = true;
  return c;
}

[[noreturn]] void Failed(const QSqlQuery &q)
{
  std::fprintf(stderr, "qvx-server: an inspection statement failed: %s\n", qPrintable(q.lastError().text()));
  throw EHttpError(500, QStringLiteral("Internal Server Error"),
                   QStringLiteral("The request could not be completed"));
}

void Exec(QSqlQuery &q)
{
  if (!q.exec())
    Failed(q);
}

QVariant ValueOf(const TPostRow &row, const char *name)
{
  const auto it = row.Values.find(QLatin1String(name));
  return it == row.Values.end() ? QVariant() : it->second;
}

bool IsZeroOrNull(const QVariant &v)
{
  return v.isNull() || v.toLongLong() == 0;
}

// Pictures and checklist lines are only ever added, and always in the name of the session's user,
// whatever the rows say.
void OnlyNewRowsOfTheUser(TPostContext &ctx, TPostRow &row)
{
  if (row.Action != TPostAction::Insert)
    Forbidden(QStringLiteral("Records can only be added here"));
  row.Values[QStringLiteral("USER_LOGIN_ID")] = ctx.User.UserLoginID;
}

// The largest picture stored: a phone camera's full size (4,032 x 3,024) with room to spare. A
// JPEG is decoded once before it is stored; two at a time keep the server's memory bounded.
constexpr qint64 MaxPicturePixels = 24'000'000;
constexpr int MaxPictureSide = 10'000;
std::counting_semaphore<2> Decoding{2};

[[noreturn]] void NotAPicture(const QString &reason)
{
  BadRequest(QStringLiteral("BITMAP must hold a PNG or JPEG picture: %1").arg(reason));
}

// What is wrong with a PNG past its header (read already), or nothing: every chunk must fit and
// match its checksum, image data among them, up to the closing IEND. This finds a picture cut
// short or damaged on its way as decoding would, but in a pass of CRC instead of inflating and
// unfiltering every pixel (about 1 ms against 115 ms for a camera photo).
QString PngDamage(const QByteArray &bytes)
{
  constexpr qsizetype Signature = 8, Framing = 12; // length, type, ..., CRC
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
  bool data = false;
  for (qsizetype at = Signature;;) {
    if (bytes.size() - at < Framing)
      return QStringLiteral("it is cut short");
    const quint32 length = qFromBigEndian<quint32>(p + at);
    if (length > quint64(bytes.size() - at - Framing))
      return QStringLiteral("it is cut short");
    const uchar *type = p + at + 4;
    if (crc32(crc32(0, nullptr, 0), type, uInt(length + 4)) != qFromBigEndian<quint32>(type + 4 + length))
      return QStringLiteral("it is damaged");
    at += Framing + length;
    if (std::memcmp(type, "IDAT", 4) == 0)
      data = true;
    else if (std::memcmp(type, "IEND", 4) == 0)
      return data ? QString() : QStringLiteral("it holds no image");
  }
}

// Whatever is stored as a picture is later decoded by the report and the client: only a whole PNG
// or a JPEG that decodes, within the pixel limit, is taken.
void CheckPicture(const QVariant &stored)
{
  const QByteArray bytes = stored.toByteArray();
  if (bytes.isEmpty())
    NotAPicture(QStringLiteral("it is empty"));
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg")
    NotAPicture(QStringLiteral("it is not one"));
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty())
    NotAPicture(QStringLiteral("its size cannot be read"));
  if (size.width() > MaxPictureSide || size.height() > MaxPictureSide ||
      qint64(size.width()) * size.height() > MaxPicturePixels)
    NotAPicture(QStringLiteral("%1 x %2 pixels is more than the %3 megapixels a picture may have")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(MaxPicturePixels / 1'000'000));
  if (format == "png") {
    if (const QString damage = PngDamage(bytes); !damage.isEmpty())
      NotAPicture(damage);
    return;
  }
  Decoding.acquire();
  const QImage image = reader.read();
  Decoding.release();
  if (image.isNull())
    NotAPicture(QStringLiteral("it does not decode (%1)").arg(reader.errorString()));
}

// The picture's name is kept as text: nothing of the server builds a file path from it.
void AttachmentBeforeApply(TPostContext &ctx, TPostRow &row)
{
  OnlyNewRowsOfTheUser(ctx, row);
  CheckPicture(ValueOf(row, "BITMAP"));
  row.Values[QStringLiteral("DATE_SAVED")] = Now().Ms();
}

// One record per post: an inspection when the lines name a fixed asset, else a hazard record. It
// takes the document, odometer and comment of the first line and the asset's pictures that the user
// sent since their last inspection of it; an inspection's odometer becomes the asset's mileage.
qint64 NewRecord(TPostContext &ctx, const TPostRow &first)
{
  const QVariant asset = ValueOf(first, "FA_HDR_ID");
  const QVariant odometer = IsZeroOrNull(asset) ? QVariant() : ValueOf(first, "CURRENT_MILEAGE");
  QSqlQuery q(ctx.Db);
  q.prepare(
      QStringLiteral("INSERT INTO SO_SITE_HAZARD_HDR (FA_HDR_ID, DATE_SAVED, ODOMETER_READING, REC_TYPE, "
                     "SO_ID, WO_HDR_ID, PO_ID, ENG_JOBS_HDR_ID, USER_LOGIN_ID, COMMENT) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  q.addBindValue(IsZeroOrNull(asset) ? QVariant() : asset);
  q.addBindValue(Now().Ms());
  q.addBindValue(odometer);
  q.addBindValue(ValueOf(first, "REC_TYPE"));
  for (const char *name : {"SO_ID", "WO_HDR_ID", "PO_ID", "ENG_JOBS_HDR_ID"})
    q.addBindValue(ValueOf(first, name));
  q.addBindValue(ctx.User.UserLoginID);
  q.addBindValue(ValueOf(first, "COMMENT"));
  Exec(q);
  const qint64 record = q.lastInsertId().toLongLong();
  if (IsZeroOrNull(asset))
    return record;

  QSqlQuery link(ctx.Db);
  link.prepare(
      QStringLiteral("UPDATE ATTACHMENTS SET SO_SITE_HAZARD_HDR_ID = ? WHERE SO_SITE_HAZARD_HDR_ID IS NULL "
                     "AND USER_LOGIN_ID = ? "
                     "AND ((REC_TYPE = 'F-' AND DOCUMENT_ID = ?) OR (REC_TYPE = 'FS' AND DOCUMENT_ID IN "
                     "(SELECT FA_SERIALIZED_ID FROM FA_SERIALIZED WHERE FA_HDR_ID = ?)))"));
  link.addBindValue(record);
  link.addBindValue(ctx.User.UserLoginID);
  link.addBindValue(asset);
  link.addBindValue(asset);
  Exec(link);

  if (!odometer.isNull()) {
    QSqlQuery mileage(ctx.Db);
    mileage.prepare(QStringLiteral("UPDATE FIXED_ASSETS SET CURRENT_MILEAGE = ? WHERE FA_HDR_ID = ? "
                                   "AND (CURRENT_MILEAGE IS NULL OR CURRENT_MILEAGE < ?)"));
    mileage.addBindValue(odometer);
    mileage.addBindValue(asset);
    mileage.addBindValue(odometer);
    Exec(mileage);
  }
  return record;
}

// What the checklist can send: a severity of 0 (no failure) or 1 to 3 (high, medium, low), and an
// odometer that a vehicle can show; anything else would be stored, shown blank or raise the asset's
// mileage for good.
constexpr qint64 MaxOdometer = 9'999'999;

void CheckAnswer(const TPostRow &row)
{
  const QVariant severity = ValueOf(row, "SEVERITY");
  if (!severity.isNull() && (severity.toLongLong() < 0 || severity.toLongLong() > 3))
    BadRequest(QStringLiteral("SEVERITY must be 0 (no failure), 1 (high), 2 (medium) or 3 (low), not %1")
                   .arg(severity.toLongLong()));
  const QVariant odometer = ValueOf(row, "CURRENT_MILEAGE");
  if (!odometer.isNull() && (odometer.toLongLong() < 0 || odometer.toLongLong() > MaxOdometer))
    BadRequest(QStringLiteral("CURRENT_MILEAGE must be an odometer reading from 0 to %1, not %2")
                   .arg(MaxOdometer)
                   .arg(odometer.toLongLong()));
}

void HazardBeforeApply(TPostContext &ctx, TPostRow &row)
{
  OnlyNewRowsOfTheUser(ctx, row);
  CheckAnswer(row);
  if (ctx.Record.isNull())
    ctx.Record = NewRecord(ctx, row);
  row.Values[QStringLiteral("SO_SITE_HAZARD_HDR_ID")] = ctx.Record;
}

// --- The report page ---

QString Html(const QVariant &value)
{
  return value.toString().toHtmlEscaped();
}

QString DateText(const QVariant &stored)
{
  if (stored.isNull())
    return QString();
  const TDateTime saved = TDateTime::FromMs(stored.toLongLong());
  const QDate date = saved.ToQDate();
  const QTime time = saved.ToQTime();
  const QLocale c = QLocale::c();
  const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return QStringLiteral("%1. %2 %3/%4, %5:%6 %7")
      .arg(c.dayName(date.dayOfWeek(), QLocale::ShortFormat), c.monthName(date.month(), QLocale::LongFormat))
      .arg(date.day())
      .arg(date.year())
      .arg(hour12, 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString SeverityText(const QVariant &severity)
{
  switch (severity.toInt()) {
  case 1:
    return QStringLiteral("High");
  case 2:
    return QStringLiteral("Med");
  case 3:
    return QStringLiteral("Low");
  default:
    return QString();
  }
}

QString Param(const httplib::Request &req, const char *name)
{
  return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}

QString DatabaseOf(const httplib::Request &req)
{
  const QString database = Param(req, "Database");
  if (database.isEmpty())
    BadRequest(QStringLiteral("Database is required"));
  if (!TServerDatabases::IsCompanyDatabase(database))
    NotFound(QStringLiteral("Unknown database"));
  return database;
}

qint64 IdOf(const httplib::Request &req, const char *name)
{
  bool ok = false;
  const qint64 id = Param(req, name).trimmed().toLongLong(&ok);
  if (!ok)
    BadRequest(QStringLiteral("%1 must be an integer").arg(QLatin1String(name)));
  return id;
}

const char *const PageStyle =
    "body{font-family:sans-serif;margin:0;padding:12px;color:#1a1a1a;background:#fff;font-size:16px}"
    "h1{font-size:22px;margin:0 0 8px}table{border-collapse:collapse;width:100%}"
    "th,td{border:1px solid #9a9a9a;padding:8px;text-align:left;vertical-align:top}"
    "th{background:#e8e8e8}dl{display:grid;grid-template-columns:max-content 1fr;gap:4px 12px;margin:0 0 "
    "12px}"
    "dt{font-weight:bold}dd{margin:0}.pass{color:#006100}.fail{color:#b00020;font-weight:bold}"
    "figure{margin:12px 0}figure img{max-width:100%;height:auto;border:1px solid #9a9a9a}"
    "p.comment{white-space:pre-wrap}";

void SendPage(httplib::Response &res, int status, const QString &title, const QString &body)
{
  const QString page =
      QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                     "<title>%1</title><style>%2</style></head><body>%3</body></html>")
          .arg(title.toHtmlEscaped(), QLatin1String(PageStyle), body);
  const QByteArray bytes = page.toUtf8();
  res.status = status;
  // The page shows stored text and the server's own pictures, and runs nothing.
  res.set_header("Content-Security-Policy", "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
  res.set_content(bytes.constData(), size_t(bytes.size()), "text/html; charset=utf-8");
}

void Guarded(httplib::Response &res, const std::function<void()> &handler)
{
  try {
    handler();
  } catch (const EHttpError &e) {
    SendPage(
        res, e.Status(), e.Error(),
        QStringLiteral("<h1>%1</h1><p>%2</p>").arg(e.Error().toHtmlEscaped(), e.Message().toHtmlEscaped()));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "qvx-server: a report failed: %s\n", e.what());
    SendPage(res, 500, QStringLiteral("Internal Server Error"),
             QStringLiteral("<h1>Internal Server Error</h1><p>The report could not be made.</p>"));
  }
}

QString Report(QSqlDatabase db, const QString &database, qint64 id)
{
  QSqlQuery h(db);
  h.prepare(QStringLiteral(
      "SELECT h.FA_HDR_ID, f.DESCRIPTION, f.UNIT_NO, f.SERIAL_NO, h.DATE_SAVED, h.ODOMETER_READING, "
      "h.COMMENT, "
      "COALESCE(s.FULL_NAME, s.NAME), so.SO_NO, w.WO_NO, p.PO, j.QVX_NO "
      "FROM SO_SITE_HAZARD_HDR h LEFT JOIN FIXED_ASSETS f ON f.FA_HDR_ID = h.FA_HDR_ID "
      "LEFT JOIN SECURITY s ON s.USER_LOGIN_ID = h.USER_LOGIN_ID LEFT JOIN SALES_ORDERS so ON so.SO_ID = "
      "h.SO_ID "
      "LEFT JOIN WORK_ORDERS w ON w.WO_HDR_ID = h.WO_HDR_ID LEFT JOIN PURCHASE_ORDERS p ON p.PO_ID = h.PO_ID "
      "LEFT JOIN ENG_JOBS j ON j.ENG_JOBS_HDR_ID = h.ENG_JOBS_HDR_ID WHERE h.SO_SITE_HAZARD_HDR_ID = ?"));
  h.addBindValue(id);
  Exec(h);
  if (!h.next())
    NotFound(QStringLiteral("There is no inspection %1").arg(id));
  const bool inspection = !h.value(0).isNull();

  QString body =
      QStringLiteral("<h1>%1</h1><dl>")
          .arg(inspection ? QStringLiteral("Inspection Report") : QStringLiteral("Site Hazard Report"));
  auto item = [&body](const QString &term, const QString &escaped) {
    if (!escaped.isEmpty())
      body += QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(term, escaped);
  };
  if (inspection) {
    QString asset = Html(h.value(1));
    if (!h.value(2).toString().isEmpty())
      asset += QStringLiteral(" (Unit %1)").arg(Html(h.value(2)));
    item(QStringLiteral("Asset"), asset.isEmpty() ? QString::number(h.value(0).toLongLong()) : asset);
    item(QStringLiteral("Serial No."), Html(h.value(3)));
  }
  item(QStringLiteral("Sales Order"), Html(h.value(8)));
  item(QStringLiteral("Work Order"), Html(h.value(9)));
  item(QStringLiteral("Purchase Order"), Html(h.value(10)));
  item(QStringLiteral("QVX#"), Html(h.value(11)));
  item(QStringLiteral("Date"), DateText(h.value(4)).toHtmlEscaped());
  if (inspection)
    item(QStringLiteral("Odometer"), Html(h.value(5)));
  item(QStringLiteral("Inspected By"), Html(h.value(7)));
  body += QStringLiteral("</dl>");
  const QString comment = h.value(6).toString();
  h.finish();

  QSqlQuery lines(db);
  lines.prepare(
      QStringLiteral("SELECT a.SEQ, COALESCE(c.DESCRIPTION, a.DESCRIPTION), a.DEFAULT_STATUS, a.SEVERITY "
                     "FROM SITE_HAZARD_ANSWERS a LEFT JOIN SITE_HAZARD_CNTL c "
                     "ON c.SITE_HAZARD_CNTL_ID = a.SITE_HAZARD_CNTL_ID "
                     "WHERE a.SO_SITE_HAZARD_HDR_ID = ? ORDER BY a.ANSWER_ID"));
  lines.addBindValue(id);
  Exec(lines);
  QString rows;
  while (lines.next()) {
    const bool pass = lines.value(2).toLongLong() != 0;
    rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"%3\">%4</td><td>%5</td></tr>")
                .arg(Html(lines.value(0)), Html(lines.value(1)),
                     pass ? QStringLiteral("pass") : QStringLiteral("fail"),
                     pass ? QStringLiteral("Pass") : QStringLiteral("Fail"),
                     pass ? QString() : SeverityText(lines.value(3)));
  }
  if (rows.isEmpty())
    body += QStringLiteral("<p>No checklist items were stored with this record.</p>");
  else
    body += QStringLiteral(
                "<table><thead><tr><th>#</th><th>Item</th><th>Result</th><th>Severity</th></tr></thead>"
                "<tbody>%1</tbody></table>")
                .arg(rows);
  if (!comment.isEmpty())
    body += QStringLiteral("<h2>Comment</h2><p class=\"comment\">%1</p>").arg(comment.toHtmlEscaped());

  QSqlQuery pictures(db);
  pictures.prepare(QStringLiteral("SELECT ATTACHMENT_ID, DESCRIPTION FROM ATTACHMENTS "
                                  "WHERE SO_SITE_HAZARD_HDR_ID = ? ORDER BY ATTACHMENT_ID"));
  pictures.addBindValue(id);
  Exec(pictures);
  bool any = false;
  while (pictures.next()) {
    if (!any)
      body += QStringLiteral("<h2>Pictures</h2>");
    any = true;
    const QString address = QStringLiteral("GetInspectionPicture?Database=%1&ATTACHMENT_ID=%2")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(database)))
                                .arg(pictures.value(0).toLongLong());
    body += QStringLiteral("<figure><img src=\"%1\" alt=\"%2\"><figcaption>%2</figcaption></figure>")
                .arg(address.toHtmlEscaped(), Html(pictures.value(1)));
  }
  return body;
}

} // namespace

const std::vector<const char *> &SchemaStep()
{
  static const std::vector<const char *> statements = {
      "ALTER TABLE SO_SITE_HAZARD_HDR ADD COLUMN REC_TYPE TEXT",
      "ALTER TABLE SO_SITE_HAZARD_HDR ADD COLUMN SO_ID INTEGER",
      "ALTER TABLE SO_SITE_HAZARD_HDR ADD COLUMN WO_HDR_ID INTEGER",
      "ALTER TABLE SO_SITE_HAZARD_HDR ADD COLUMN PO_ID INTEGER",
      "ALTER TABLE SO_SITE_HAZARD_HDR ADD COLUMN ENG_JOBS_HDR_ID INTEGER",
      "ALTER TABLE SO_SITE_HAZARD_HDR ADD COLUMN USER_LOGIN_ID INTEGER",
      "ALTER TABLE SO_SITE_HAZARD_HDR ADD COLUMN COMMENT TEXT",
      "CREATE INDEX SO_SITE_HAZARD_HDR_ASSET ON SO_SITE_HAZARD_HDR (FA_HDR_ID)",
      "ALTER TABLE SITE_HAZARD_ANSWERS ADD COLUMN SO_SITE_HAZARD_HDR_ID INTEGER",
      "CREATE INDEX SITE_HAZARD_ANSWERS_RECORD ON SITE_HAZARD_ANSWERS (SO_SITE_HAZARD_HDR_ID)",
      "ALTER TABLE ATTACHMENTS ADD COLUMN DATE_SAVED INTEGER",
      "ALTER TABLE ATTACHMENTS ADD COLUMN SO_SITE_HAZARD_HDR_ID INTEGER",
      "CREATE INDEX ATTACHMENTS_RECORD ON ATTACHMENTS (SO_SITE_HAZARD_HDR_ID)",
      "CREATE INDEX ATTACHMENTS_DOCUMENT ON ATTACHMENTS (DOCUMENT_ID, REC_TYPE)",
  };
  return statements;
}

std::vector<TPostResource> PostResources()
{
  std::vector<TPostResource> r;

  TPostResource attachments;
  attachments.Path = QStringLiteral("Capture/PostAttachments");
  attachments.QueryName = QStringLiteral("FDMTAttachments");
  attachments.TableName = QStringLiteral("ATTACHMENTS");
  attachments.KeyColumn = QStringLiteral("ATTACHMENT_ID");
  attachments.ServerKey = true;
  attachments.AllowInsert = true;
  attachments.Columns = {ServerKey("ATTACHMENT_ID"),          Column("USER_LOGIN_ID", K::Integer),
                         Column("REC_TYPE", K::Text, 5),      Column("LATITUDE", K::Float),
                         Column("LONGITUDE", K::Float),       Column("DOCUMENT_ID", K::Integer),
                         Column("BITMAP", K::Blob),           Column("Modified", K::Boolean),
                         Column("DESCRIPTION", K::Text, 100), Column("TRUSS_INSPECTION_STATUS", K::Boolean),
                         Column("DATE_SAVED", K::DateTime)};
  attachments.BeforeApply = AttachmentBeforeApply;
  r.push_back(attachments);

  TPostResource hazards;
  hazards.Path = QStringLiteral("Capture/PostHazards");
  hazards.QueryName = QStringLiteral("qrySiteHazards");
  hazards.TableName = QStringLiteral("SITE_HAZARD_ANSWERS");
  hazards.KeyColumn = QStringLiteral("ANSWER_ID");
  hazards.ServerKey = true;
  hazards.AllowInsert = true;
  hazards.AppendRows = true;
  hazards.Columns = {ServerKey("ANSWER_ID")};
  for (const char *name :
       {"SITE_HAZARD_CNTL_ID", "SEQ", "SO_ID", "WO_HDR_ID", "USER_LOGIN_ID", "ENG_JOBS_HDR_ID", "FA_HDR_ID",
        "CURRENT_MILEAGE", "PO_ID", "SEVERITY", "SO_SITE_HAZARD_HDR_ID"})
    hazards.Columns.push_back(Column(name, K::Integer));
  for (const TServerColumn &c :
       {Column("REC_TYPE", K::Text, 1), Column("DESCRIPTION", K::Text, 100), Column("ProcessRec", K::Boolean),
        Column("DEFAULT_STATUS", K::Boolean), Column("COMMENT", K::Memo)})
    hazards.Columns.push_back(c);
  hazards.BeforeApply = HazardBeforeApply;
  r.push_back(hazards);
  return r;
}

void RegisterReport(THttpFront &http, TServerDatabases &dbs, TAuthorize authorize)
{
  http.Get("/reporting/GetInspectionReport", [&dbs, authorize](const httplib::Request &req,
                                                               httplib::Response &res) {
    Guarded(res, [&] {
      const QString database = DatabaseOf(req);
      authorize(req, database);
      const qint64 id = IdOf(req, "SO_SITE_HAZARD_HDR_ID");
      SendPage(res, 200, QStringLiteral("Inspection Report"), Report(dbs.Connection(database), database, id));
    });
  });
  http.Get("/reporting/GetInspectionPicture",
           [&dbs, authorize](const httplib::Request &req, httplib::Response &res) {
             Guarded(res, [&] {
               const QString database = DatabaseOf(req);
               authorize(req, database);
               const qint64 id = IdOf(req, "ATTACHMENT_ID");
               // Only the pictures of a report are shown here.
               QSqlQuery q(dbs.Connection(database));
               q.prepare(QStringLiteral("SELECT BITMAP FROM ATTACHMENTS WHERE ATTACHMENT_ID = ? "
                                        "AND SO_SITE_HAZARD_HDR_ID IS NOT NULL"));
               q.addBindValue(id);
               Exec(q);
               if (!q.next())
                 NotFound(QStringLiteral("There is no picture %1").arg(id));
               const QByteArray png = q.value(0).toByteArray();
               res.status = 200;
               res.set_header("X-Content-Type-Options", "nosniff");
               res.set_header("Cache-Control", "no-store");
               res.set_content(png.constData(), size_t(png.size()), "image/png");
             });
           });
}

} // namespace Inspections
