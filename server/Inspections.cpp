/*
 * Serves the inspection side of the server. It describes two posted resources, pictures and
 * checklist answers, with hooks that check and complete each row before it is written, and it
 * registers two report routes on the HTTP front. A posted picture must pass CheckPicture, then
 * takes the session's user and a save time. The first answer of a post creates the record in
 * SO_SITE_HAZARD_HDR, every answer of that post points to it, and the record takes the user's
 * unlinked pictures of the asset. The report reads a record, its answers and its linked pictures
 * back as one HTML page, and RemoveUnfinishedPosts clears pictures left by posts cut off midway.
 */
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <semaphore>
#include <vector>

#include <zlib.h>

#include "HttpFront.h"
#include "ServerDatabases.h"
#include "codec/DateTime.h"
#include "codec/SysUtils.h"

namespace Inspections {

namespace {

using K = TColumnKind;

// Every column starts as neither key nor auto-incremented; ServerKey turns both on for the one
// column whose value the server assigns.
TServerColumn Column(const char *name, TColumnKind kind, int size = 0)
{
  return TServerColumn{QLatin1String(name), kind, size, false, false, QString()};
}

// The integer key the server assigns on insert; both resources below use it for their key column.
TServerColumn ServerKey(const char *name)
{
  TServerColumn c = Column(name, K::Integer);
  c.Key = true;
  c.AutoInc = true;
  return c;
}

// The driver's error text goes only to the server's log, and the client sees a generic 500 with no
// SQL in it. Because it throws, every caller of Exec stops at the first failed statement.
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

// A column the row did not send reads as a null QVariant, which IsZeroOrNull treats as absent and
// a bind stores as SQL NULL.
QVariant ValueOf(const TPostRow &row, const char *name)
{
  const auto it = row.Values.find(QLatin1String(name));
  return it == row.Values.end() ? QVariant() : it->second;
}

bool IsZeroOrNull(const QVariant &v)
{
  // A value that does not convert to a number also gives 0, so it too counts as absent. NewRecord
  // uses this to tell an inspection, which names a real asset, from a hazard record.
  return v.isNull() || v.toLongLong() == 0;
}

// Pictures and checklist lines are only ever added, and always in the name of the session's user,
// whatever the rows say.
void OnlyNewRowsOfTheUser(TPostContext &ctx, TPostRow &row)
{
  // Any action other than an insert is refused before anything is written.
  if (row.Action != TPostAction::Insert)
    Forbidden(QStringLiteral("Records can only be added here"));
  // Set after the check, so it replaces whatever USER_LOGIN_ID the client sent; NewRecord's
  // picture links match on this value.
  row.Values[QStringLiteral("USER_LOGIN_ID")] = ctx.User.UserLoginID;
}

// The largest picture stored: a phone camera's full size (4,032 x 3,024) with room to spare. A
// JPEG is decoded once before it is stored; two at a time keep the server's memory bounded.
constexpr qint64 MaxPicturePixels = 24'000'000;
// Both bounds hold at once. 10,000 x 2,400 is exactly 24 million and passes, while 5,000 x 5,000
// (25 million) fits both sides but is refused by the pixel bound.
constexpr int MaxPictureSide = 10'000;
// Shared by every request: at most two JPEG decodes run at once, and a third waits only until its
// post's deadline.
std::counting_semaphore<2> Decoding{2};
// A camera writes one scan (baseline) or about ten (progressive); each scan costs a pass over every
// block of the picture, so their number bounds the work of a decode.
constexpr int MaxJpegScans = 100;

using CheckClock = std::chrono::steady_clock;

// Every refusal of a picture leaves through here as a bad request that names its reason.
[[noreturn]] void NotAPicture(const QString &reason)
{
  BadRequest(QStringLiteral("BITMAP must hold a PNG or JPEG picture: %1").arg(reason));
}

[[noreturn]] void TooSlow()
{
  NotAPicture(QStringLiteral("it takes too long to decode"));
}

// The bytes of a picture handed to the decoder a little at a time, and none after the deadline: the
// decoder then finds the picture's end, finishes at once, and the picture is refused.
class TDeadlineReader : public QIODevice {
public:
  // Keeps a reference to the bytes, so they must live as long as the reader; CheckPicture declares
  // them before the device. Unbuffered makes every read by the decoder reach readData, where the
  // deadline is checked.
  TDeadlineReader(const QByteArray &bytes, CheckClock::time_point by) : FBytes(bytes), FBy(by)
  {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool Late() const { return FLate; }
  // The whole length is reported, so the image reader can size and seek the picture even though
  // bytes arrive only in pieces.
  qint64 size() const override { return FBytes.size(); }

protected:
  qint64 readData(char *data, qint64 maxSize) override
  {
    if (CheckClock::now() >= FBy) {
      FLate = true;
      return -1;
    }
    // At most 16 KiB per call, so a long decode keeps coming back here and meets the deadline
    // check often; pos() is where the previous read stopped.
    const qint64 n = std::min({maxSize, qint64(16 * 1024), FBytes.size() - pos()});
    // Zero at the end of the bytes tells the decoder the data is over.
    if (n <= 0)
      return n < 0 ? -1 : 0;
    std::memcpy(data, FBytes.constData() + pos(), size_t(n));
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  const QByteArray &FBytes;
  CheckClock::time_point FBy;
  // Set once a read found the deadline passed, so CheckPicture can tell a cut-off decode from a
  // damaged picture.
  bool FLate = false;
};

// The bytes of the image data a PNG's header promises: a filter byte and the packed pixels of each
// row, of each of the seven passes when interlaced.
qint64 PngDataBytes(quint32 width, quint32 height, int depth, int colour, bool interlaced)
{
  // Samples per pixel by PNG colour type: greyscale and palette one, truecolour three, greyscale
  // with alpha two, truecolour with alpha four. Any other type has no defined size and gives -1.
  int channels = 0;
  switch (colour) {
  case 0:
  case 3:
    channels = 1;
    break;
  case 2:
    channels = 3;
    break;
  case 4:
    channels = 2;
    break;
  case 6:
    channels = 4;
    break;
  default:
    return -1;
  }
  const qint64 bits = qint64(channels) * depth;
  // Each row is one filter byte plus its pixel bits rounded up to whole bytes; a pass with no
  // columns or rows adds nothing. Example: 4,032 x 3,024 truecolour at depth 8 has 24 bits a
  // pixel, 1 + 12,096 = 12,097 bytes a row, and 36,581,328 bytes in all.
  auto rows = [bits](qint64 w, qint64 h) { return w > 0 && h > 0 ? h * (1 + (w * bits + 7) / 8) : 0; };
  if (!interlaced)
    return rows(width, height);
  // The seven Adam7 passes as start column, start row, column step and row step.
  static constexpr int Passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  qint64 total = 0;
  for (const auto &[x, y, dx, dy] : Passes)
    total += rows((qint64(width) - x + dx - 1) / dx, (qint64(height) - y + dy - 1) / dy);
  return total;
}

// What is wrong with a PNG, or nothing: every chunk must fit and match its checksum up to the
// closing IEND, with nothing after it, and the image data must inflate to exactly the rows its
// header promises. The pixels are not unfiltered: a picture that inflates whole decodes.
QString PngDamage(const QByteArray &bytes, CheckClock::time_point by)
{
  // The eight signature bytes are skipped unread, because CheckPicture calls this only after the
  // image reader took the content for a PNG.
  constexpr qsizetype Signature = 8, Framing = 12; // length, type, ..., CRC
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
  std::vector<std::pair<qsizetype, quint32>> data; // the image data chunks: where, how long
  quint32 width = 0, height = 0;
  int depth = 0, colour = 0;
  bool interlaced = false;
  for (qsizetype at = Signature;;) {
    if (bytes.size() - at < Framing)
      return QStringLiteral("it is cut short");
    const quint32 length = qFromBigEndian<quint32>(p + at);
    // Compared with what remains after the 12 framing bytes, so a length that would run past the
    // end is caught before anything is read. bytes.size() - at is at least 12 here, so the
    // subtraction cannot go negative.
    if (length > quint64(bytes.size() - at - Framing))
      return QStringLiteral("it is cut short");
    const uchar *type = p + at + 4;
    // The CRC covers the chunk's type and data, length + 4 bytes, starting from zlib's initial
    // value.
    if (crc32(crc32(0, nullptr, 0), type, uInt(length + 4)) != qFromBigEndian<quint32>(type + 4 + length))
      return QStringLiteral("it is damaged");
    // The first chunk must be IHDR with its 13 bytes: width, height, depth and colour type, with
    // the interlace method at data offset 12.
    if (at == Signature) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length < 13)
        return QStringLiteral("it is damaged");
      width = qFromBigEndian<quint32>(type + 4);
      height = qFromBigEndian<quint32>(type + 8);
      depth = type[12];
      colour = type[13];
      interlaced = type[16] != 0;
    }
    // The data starts 8 bytes into the chunk, after its length and type; all IDAT chunks together
    // form one zlib stream.
    if (std::memcmp(type, "IDAT", 4) == 0)
      data.emplace_back(at + 8, length);
    at += Framing + length;
    // The end is tested after advancing, so `at` then points just past IEND's CRC and must equal
    // the size.
    if (std::memcmp(type, "IEND", 4) == 0) {
      if (at != bytes.size())
        return QStringLiteral("it has data after its end");
      break;
    }
  }
  if (data.empty())
    return QStringLiteral("it holds no image");
  const qint64 expected = PngDataBytes(width, height, depth, colour, interlaced);
  // This also catches a zero width or height, which rows() turns into 0, and an unknown colour
  // type, which gives -1.
  if (expected <= 0)
    return QStringLiteral("it is damaged");

  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    return QStringLiteral("it cannot be checked");
  // inflateEnd runs on every return, and also when TooSlow throws.
  std::unique_ptr<z_stream, decltype(&inflateEnd)> end(&z, inflateEnd);
  // The inflated bytes are only counted, never kept, so one 64 KiB buffer on the stack serves a
  // picture of any size.
  char out[64 * 1024];
  qint64 produced = 0;
  int rc = Z_OK;
  for (const auto &[at, length] : data) {
    z.next_in = const_cast<Bytef *>(p + at);
    z.avail_in = uInt(length);
    while (z.avail_in > 0 && rc != Z_STREAM_END) {
      // Checked before each 64 KiB of output, so a highly compressed stream cannot keep inflating
      // past the post's deadline.
      if (CheckClock::now() >= by)
        TooSlow();
      z.next_out = reinterpret_cast<Bytef *>(out);
      z.avail_out = sizeof out;
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END)
        return QStringLiteral("its image data does not decode");
      produced += qint64(sizeof out - z.avail_out);
      // Stops as soon as the output passes what the header promises, which bounds the work a small
      // stream that inflates to far more can cause.
      if (produced > expected)
        return QStringLiteral("its image data is longer than its size");
    }
  }
  // A stream that never reaches its end is refused, and so is one that ends short of the promised
  // rows.
  if (rc != Z_STREAM_END || produced != expected)
    return QStringLiteral("its image data is cut short");
  return QString();
}

// What is wrong with a JPEG's structure, or nothing: the segments and scans from the start of the
// image to its end, with nothing after it, and no more than MaxJpegScans scans. Read from the
// markers alone, before anything is decoded.
QString JpegDamage(const QByteArray &bytes)
{
  const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
  const qsizetype size = bytes.size();
  // A JPEG must open with the start-of-image marker FF D8.
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
    return QStringLiteral("it is not one");
  int scans = 0;
  qsizetype at = 2;
  while (true) {
    if (at + 2 > size)
      return QStringLiteral("it has no end");
    if (p[at] != 0xFF)
      return QStringLiteral("it is damaged");
    // Extra FF bytes before a marker are fill; `at + 2 < size` keeps the marker byte itself within
    // the bytes.
    while (at + 2 < size && p[at + 1] == 0xFF) // fill bytes
      ++at;
    const uchar marker = p[at + 1];
    at += 2;
    // End of image: the picture must end exactly here.
    if (marker == 0xD9)
      return at == size ? QString() : QStringLiteral("it has data after its end");
    // TEM and the restart markers stand alone with no length, so the walk moves straight on to the
    // next marker.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
      continue;
    if (at + 2 > size)
      return QStringLiteral("it has no end");
    // A segment's length counts its own two bytes, so anything below 2 is impossible, and adding
    // the length lands on what follows the segment.
    const qsizetype length = qFromBigEndian<quint16>(p + at);
    if (length < 2)
      return QStringLiteral("it is damaged");
    if (at + length > size)
      return QStringLiteral("it has no end");
    at += length;
    if (marker != 0xDA)
      continue;
    // Only start-of-scan segments count toward MaxJpegScans. The scan's header was skipped just
    // above, and its coded data follows.
    if (++scans > MaxJpegScans)
      return QStringLiteral("it has more than %1 scans").arg(MaxJpegScans);
    // The scan's coded data runs to the next marker that is not a stuffed byte or a restart.
    while (true) {
      const void *ff = std::memchr(p + at, 0xFF, size_t(size - at));
      if (!ff)
        return QStringLiteral("it has no end");
      at = static_cast<const uchar *>(ff) - p;
      if (at + 1 >= size)
        return QStringLiteral("it has no end");
      const uchar next = p[at + 1];
      // FF 00 is a stuffed data byte and FF D0 to FF D7 are restarts, both part of the scan. FF FF
      // is fill, stepped over one byte at a time so that the last FF is read as the marker's lead.
      // Any other pair ends the scan with `at` on that marker.
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
        at += 2;
      else if (next == 0xFF)
        ++at;
      else
        break;
    }
  }
}

// Whatever is stored as a picture is later decoded by the report and the client: only a PNG or JPEG
// that decodes, within the pixel limit and with nothing after its end, is taken. The work is
// bounded before decoding (size, scans) and the decoding by the post's deadline.
void CheckPicture(const QVariant &stored, CheckClock::time_point by)
{
  // A null or missing BITMAP converts to empty bytes and is refused at once.
  const QByteArray bytes = stored.toByteArray();
  if (bytes.isEmpty())
    NotAPicture(QStringLiteral("it is empty"));
  TDeadlineReader device(bytes, by);
  QImageReader reader(&device);
  // The format comes from the bytes alone, and the reader reads only the head to find it and the
  // size.
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg")
    NotAPicture(QStringLiteral("it is not one"));
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty())
    NotAPicture(QStringLiteral("its size cannot be read"));
  if (size.width() > MaxPictureSide || size.height() > MaxPictureSide)
    NotAPicture(QStringLiteral("%1 x %2 pixels has a side longer than the %3 pixels a picture may have")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(MaxPictureSide));
  if (qint64(size.width()) * size.height() > MaxPicturePixels)
    NotAPicture(QStringLiteral("%1 x %2 pixels is more than the %3 megapixels a picture may have")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(MaxPicturePixels / 1'000'000));
  // A PNG is not decoded here. Its structure, checksums and exact inflated length are checked
  // instead, and PngDamage watches the deadline itself.
  if (format == "png") {
    if (const QString damage = PngDamage(bytes, by); !damage.isEmpty())
      NotAPicture(damage);
    return;
  }
  // The markers are walked first, so a picture with too many scans or with trailing bytes is
  // refused before any decode is paid for.
  if (const QString damage = JpegDamage(bytes); !damage.isEmpty())
    NotAPicture(damage);
  // Decoded at an eighth of its size: every coefficient is still read and checked, but the
  // transform and the pixels cost a sixty-fourth.
  reader.setScaledSize(QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
  // Waits for one of the two decode slots no later than the deadline; if none frees up by then,
  // the picture is refused as too slow rather than waiting longer.
  if (!Decoding.try_acquire_until(by))
    TooSlow();
  const QImage image = reader.read();
  // Released right after the read, before any of the refusals below can throw.
  Decoding.release();
  // Checked before isNull because a decode cut off by the deadline also yields a null image; it is
  // then reported as too slow, not as undecodable.
  if (device.Late())
    TooSlow();
  if (image.isNull())
    NotAPicture(QStringLiteral("it does not decode (%1)").arg(reader.errorString()));
}

// Only new rows are taken (a change is refused before it is written).
void AttachmentCheck(const TPostContext &ctx, TPostRow &row)
{
  // ctx.CheckBy is the deadline of the whole post, so every picture in it decodes within that one
  // budget.
  if (row.Action == TPostAction::Insert)
    CheckPicture(ValueOf(row, "BITMAP"), ctx.CheckBy);
}

// The picture's name is kept as text: nothing of the server builds a file path from it.
void AttachmentBeforeApply(TPostContext &ctx, TPostRow &row)
{
  OnlyNewRowsOfTheUser(ctx, row);
  // A save time in milliseconds from the server's clock replaces any the client sent.
  row.Values[QStringLiteral("DATE_SAVED")] = Now().Ms();
}

// One record per post: an inspection when the lines name a fixed asset, else a hazard record. It
// takes the document, odometer and comment of the first line and the asset's pictures that the user
// sent since their last inspection of it; an inspection's odometer becomes the asset's mileage.
qint64 NewRecord(TPostContext &ctx, const TPostRow &first)
{
  const QVariant asset = ValueOf(first, "FA_HDR_ID");
  // Only an inspection keeps an odometer reading: with no asset it is dropped, so neither the
  // record nor any mileage receives it.
  const QVariant odometer = IsZeroOrNull(asset) ? QVariant() : ValueOf(first, "CURRENT_MILEAGE");
  QSqlQuery q(ctx.Db);
  q.prepare(
      QStringLiteral("INSERT INTO SO_SITE_HAZARD_HDR (FA_HDR_ID, DATE_SAVED, ODOMETER_READING, REC_TYPE, "
                     "SO_ID, WO_HDR_ID, PO_ID, ENG_JOBS_HDR_ID, USER_LOGIN_ID, COMMENT) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  // A zero asset is stored as NULL, which is how Report later tells a hazard record from an
  // inspection.
  q.addBindValue(IsZeroOrNull(asset) ? QVariant() : asset);
  q.addBindValue(Now().Ms());
  q.addBindValue(odometer);
  q.addBindValue(ValueOf(first, "REC_TYPE"));
  for (const char *name : {"SO_ID", "WO_HDR_ID", "PO_ID", "ENG_JOBS_HDR_ID"})
    q.addBindValue(ValueOf(first, name));
  q.addBindValue(ctx.User.UserLoginID);
  q.addBindValue(ValueOf(first, "COMMENT"));
  Exec(q);
  // The new record's key, which HazardBeforeApply gives to every answer of the post.
  const qint64 record = q.lastInsertId().toLongLong();
  if (IsZeroOrNull(asset))
    return record;

  QSqlQuery link(ctx.Db);
  // Links every picture of the user that is on no record yet and is not still being posted:
  // REC_TYPE 'F-' pictures of the asset itself and 'FS' pictures of its serialized items. A linked
  // picture no longer matches IS NULL, so each picture joins one record only.
  link.prepare(QStringLiteral(
      "UPDATE ATTACHMENTS SET SO_SITE_HAZARD_HDR_ID = ? WHERE SO_SITE_HAZARD_HDR_ID IS NULL "
      "AND USER_LOGIN_ID = ? AND ATTACHMENT_ID NOT IN (SELECT ATTACHMENT_ID FROM PICTURES_BEING_POSTED) "
      "AND ((REC_TYPE = 'F-' AND DOCUMENT_ID = ?) OR (REC_TYPE = 'FS' AND DOCUMENT_ID IN "
      "(SELECT FA_SERIALIZED_ID FROM FA_SERIALIZED WHERE FA_HDR_ID = ?)))"));
  link.addBindValue(record);
  link.addBindValue(ctx.User.UserLoginID);
  link.addBindValue(asset);
  link.addBindValue(asset);
  Exec(link);

  if (!odometer.isNull()) {
    QSqlQuery mileage(ctx.Db);
    // Mileage only rises. At 50,000, a reading of 49,000 leaves it unchanged while 51,000 replaces
    // it, and a NULL mileage takes any reading.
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

// A null value passes, so a line may leave either field out; the bounds apply to the value read as
// a 64-bit integer.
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
  // ctx.Record is null until the first answer of the post creates the record; the later answers
  // reuse it, so one post makes one record. The checks above run first, so a refused first line
  // creates no record.
  if (ctx.Record.isNull())
    ctx.Record = NewRecord(ctx, row);
  row.Values[QStringLiteral("SO_SITE_HAZARD_HDR_ID")] = ctx.Record;
}

// --- The report page ---

QString Html(const QVariant &value)
{
  // Every stored value put into the page goes through here or through toHtmlEscaped.
  return value.toString().toHtmlEscaped();
}

QString DateText(const QVariant &stored)
{
  if (stored.isNull())
    return QString();
  // Day and month names come from the C locale, so they are English whatever the server's locale.
  // The hour is shown on a 12-hour clock: hour 0 reads as 12 AM and hour 13 as 01 PM.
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
  // Any other severity, including 0 and null, shows as blank.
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
  // A missing parameter and an empty one both read as empty.
  return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}

QString DatabaseOf(const httplib::Request &req)
{
  const QString database = Param(req, "Database");
  // A missing name is a bad request; a name that is not a company database is answered as not
  // found.
  if (database.isEmpty())
    BadRequest(QStringLiteral("Database is required"));
  if (!TServerDatabases::IsCompanyDatabase(database))
    NotFound(QStringLiteral("Unknown database"));
  return database;
}

qint64 IdOf(const httplib::Request &req, const char *name)
{
  bool ok = false;
  // Surrounding spaces are allowed, so " 42 " gives 42, while an empty value, "4x" or a missing
  // parameter gives a bad request.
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
  // Only the title is escaped here; the body goes in as it is, so callers pass HTML whose stored
  // values they have already escaped.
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
  // An EHttpError becomes a page with its own status and text. Any other std::exception is logged
  // and shown as a 500 without its message; anything not derived from std::exception passes on to
  // the caller.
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
  // No row means there is no record with that ID, which is answered as not found.
  if (!h.next())
    NotFound(QStringLiteral("There is no inspection %1").arg(id));
  // A record with an asset is an inspection, since NewRecord stores NULL as the asset of every
  // other record.
  const bool inspection = !h.value(0).isNull();

  QString body =
      QStringLiteral("<h1>%1</h1><dl>")
          .arg(inspection ? QStringLiteral("Inspection Report") : QStringLiteral("Site Hazard Report"));
  // An item with empty text is left out of the list; values are escaped before the test, so
  // escaping alone never empties one.
  auto item = [&body](const QString &term, const QString &escaped) {
    if (!escaped.isEmpty())
      body += QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(term, escaped);
  };
  if (inspection) {
    QString asset = Html(h.value(1));
    if (!h.value(2).toString().isEmpty())
      asset += QStringLiteral(" (Unit %1)").arg(Html(h.value(2)));
    // Falls back to the asset's ID when the asset has neither a description nor a unit number.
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
  // The comment is read before finish(), which releases the record's result before the next
  // queries run on the same connection.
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
    // A line with a nonzero DEFAULT_STATUS passed; only failed lines show a severity.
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
    // A relative address beside this page, which the img-src 'self' policy admits. The database
    // name is percent-encoded for the URL, and the whole address is HTML-escaped, so its & is
    // written as &amp; in the attribute.
    const QString address = QStringLiteral("GetInspectionPicture?Database=%1&ATTACHMENT_ID=%2")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(database)))
                                .arg(pictures.value(0).toLongLong());
    body += QStringLiteral("<figure><img src=\"%1\" alt=\"%2\"><figcaption>%2</figcaption></figure>")
                .arg(address.toHtmlEscaped(), Html(pictures.value(1)));
  }
  return body;
}

} // namespace

// Statements that add the record's columns and indexes to existing tables, one column per ALTER.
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

const std::vector<const char *> &PendingSchemaStep()
{
  // A table holding the keys of pictures whose post is still being written; NewRecord never links
  // these, and RemoveUnfinishedPosts deletes them.
  static const std::vector<const char *> statements = {
      "CREATE TABLE PICTURES_BEING_POSTED (ATTACHMENT_ID INTEGER PRIMARY KEY)"};
  return statements;
}

// Deletes every picture listed in PICTURES_BEING_POSTED, then the list itself, in one transaction,
// so a post cut off midway leaves no pictures behind. The && chain stops at the first step that
// fails, and the whole transaction is rolled back.
void RemoveUnfinishedPosts(QSqlDatabase &db)
{
  QSqlQuery q(db);
  const bool done = db.transaction() &&
                    q.exec(QStringLiteral("DELETE FROM ATTACHMENTS WHERE ATTACHMENT_ID IN (SELECT "
                                          "ATTACHMENT_ID FROM PICTURES_BEING_POSTED)")) &&
                    q.exec(QStringLiteral("DELETE FROM PICTURES_BEING_POSTED")) && db.commit();
  if (!done) {
    // The failed statement's error is preferred; when it has none, the failure came from the
    // transaction calls.
    const QString error = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
    db.rollback();
    throw Exception(QStringLiteral("Cannot remove the pictures of unfinished posts from %1: %2")
                        .arg(db.databaseName(), error));
  }
}

std::vector<TPostResource> PostResources()
{
  std::vector<TPostResource> r;

  // Pictures get a key from the server and are taken only as new rows. Each one is checked as a
  // picture and stamped with the session's user and a save time.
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
  // Ten camera pictures are 80 MB and more: written in one transaction they would hold the file's
  // write lock for a second, and every punch with it.
  attachments.PendingTable = QStringLiteral("PICTURES_BEING_POSTED");
  attachments.Check = AttachmentCheck;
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
  // ANSWER_ID is assigned by the server. The other columns are the answer's fields, among them
  // SO_SITE_HAZARD_HDR_ID, which HazardBeforeApply fills whatever the client sent.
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
  // dbs is captured by reference, so it must outlive the front's routes; authorize is copied into
  // each route.
  http.Get("/reporting/GetInspectionReport", [&dbs, authorize](const httplib::Request &req,
                                                               httplib::Response &res) {
    Guarded(res, [&] {
      const QString database = DatabaseOf(req);
      // The database is validated first, so authorize is only ever given a known company database.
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
