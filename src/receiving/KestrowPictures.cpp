/*
 * Implements the pictures list and the pictures tab's rules. A picture holds a bitmap, a PNG
 * encode running on a thread pool, or both. After DropBitmap, Picture() decodes the PNG on demand,
 * first waiting if the encode has not finished. Ids come from a counter that only grows, so
 * lookups by id still work after deletes shift positions. The namespace functions cover the
 * picture's name, the preview after a delete, the PNG encode, the bit-depth reduction, when Send
 * is enabled, and the checks on a rename against the attachments table.
 */
#include "KestrowPictures.h"

#include "codec/SysUtils.h"
#include "framework/MainThreadWait.h"
#include "framework/data/MemTable.h"

#include <QBuffer>
#include <QtConcurrent>

#include <algorithm>

QImage TPicture::Picture() const
{
  // The bitmap is returned while it is held, and also whenever no encode exists, in which case it
  // may be null.
  if (!Bitmap.isNull() || !Encoding)
    return Bitmap;
  if (!Png.isFinished())
    MainThreadWait::WaitFor(Png); // a picture just taken: its encode is under way
  // A failed encode carries no bytes, so the decode gives a null image.
  return QImage::fromData(Png.result().Png, "PNG");
}

void TKestrowPictures::DropBitmap(quint64 id)
{
  const int index = IndexOf(id);
  // A bitmap is dropped only when an encode exists, so a picture never loses its only copy.
  if (index >= 0 && FItems[index].Encoding)
    FItems[index].Bitmap = QImage();
}

int TKestrowPictures::IndexOf(quint64 id) const
{
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i].Id == id)
      return i;
  return -1;
}

int TKestrowPictures::Append(TPicture picture)
{
  // Ids are never reused, because FNextId only increases.
  picture.Id = FNextId++;
  FItems.append(std::move(picture));
  return int(FItems.size()) - 1;
}

int TKestrowPictures::Delete(int index)
{
  if (index < 0 || index >= FItems.size())
    return FItems.isEmpty() ? -1 : 0;
  FItems.removeAt(index);
  return KestrowPictures::PreviewAfterDelete(index, int(FItems.size()));
}

bool TKestrowPictures::Rename(quint64 id, const QString &name)
{
  const int index = IndexOf(id);
  if (index < 0)
    return false;
  FItems[index].Text = name;
  FItems[index].Tag = 1;
  return true;
}

namespace KestrowPictures {

QString PictureName(const QString &Suffix, int PictureNumber)
{
  // For example, suffix "AB12" and number 3 give "AB12-IMG3".
  return Suffix + QStringLiteral("-IMG") + QString::number(PictureNumber);
}

int PreviewAfterDelete(int AIndex, int remaining)
{
  if (remaining <= 0)
    return -1;
  // Deleting index 2 of 5 leaves 4 and gives preview 1; deleting index 0 gives 0; deleting the
  // only picture gives -1.
  return std::clamp(AIndex - 1, 0, remaining - 1);
}

// zlib level 4 (the writer's quality 50) instead of its default 6: on a camera photo's noise the
// default spends over three times as long for no smaller a file (about 1.8 s against 0.5 s of one
// core for a 2,048 x 1,536 photo; 4.2 MB either way). The pixels stored are the same.
constexpr int PngQuality = 50;

QByteArray EncodePng(const QImage &image)
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A null image is refused before saving; either failure throws.
  if (image.isNull() || !image.save(&buffer, "PNG", PngQuality))
    throw Exception(QStringLiteral("The picture could not be encoded as PNG"));
  buffer.close();
  // The buffer grew by steps to half as much again as the PNG: the list holds it for as long as the
  // picture, so it keeps what it needs.
  bytes.squeeze();
  return bytes;
}

QFuture<TEncodedPicture> EncodeLater(QThreadPool *pool, const QImage &image)
{
  // The image is captured by value, so the caller may change or drop its own copy while the encode
  // runs.
  return QtConcurrent::run(pool, [image]() -> TEncodedPicture {
    try {
      return {EncodePng(image), QString()};
    } catch (const std::exception &e) {
      return {QByteArray(), QString::fromUtf8(e.what())};
    }
  });
}

QImage EightBitsAChannel(const QImage &image)
{
  // Deep formats are brought down to 8 bits a channel; for example RGBA64 becomes ARGB32 and
  // Grayscale16 becomes Grayscale8, while any other format is returned unchanged.
  switch (image.format()) {
  case QImage::Format_Grayscale16:
    return image.convertToFormat(QImage::Format_Grayscale8);
  case QImage::Format_RGBX64:
  case QImage::Format_RGBA64:
  case QImage::Format_RGBA64_Premultiplied:
  case QImage::Format_RGBX16FPx4:
  case QImage::Format_RGBA16FPx4:
  case QImage::Format_RGBA16FPx4_Premultiplied:
  case QImage::Format_RGBX32FPx4:
  case QImage::Format_RGBA32FPx4:
  case QImage::Format_RGBA32FPx4_Premultiplied:
  case QImage::Format_BGR30:
  case QImage::Format_A2BGR30_Premultiplied:
  case QImage::Format_RGB30:
  case QImage::Format_A2RGB30_Premultiplied:
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  default:
    return image;
  }
}

bool SendEnabled(const TSendState &s)
{
  // The prefixes DS, ST and CL have no checklist.
  const bool noChecklist =
      s.Prefix == QLatin1String("DS") || s.Prefix == QLatin1String("ST") || s.Prefix == QLatin1String("CL");
  // An asset's inspection goes only once confirmed, whatever the site-hazard option says.
  const bool checklistDone =
      s.SiteHazardConfirmed || s.NoChecklist || (s.FAHdrID == 0 && (!s.SiteHazardInfo || noChecklist));
  // For example, enabled and not yet sent with no pictures and FAHdrID 0 gives false; the same
  // with one picture and SiteHazardInfo false gives true.
  return s.CaptureEnabled && !s.AlreadySent && (s.PictureCount > 0 || s.FAHdrID != 0) && checklistDone;
}

quint32 PicturesTabColour(int pictureCount)
{
  return pictureCount > 0 ? Green : Red;
}

QString NameRefusal(const QString &name)
{
  if (name.size() > MaxNameLength)
    return QStringLiteral("Filename Must Be %1 Characters or Less - Retry!").arg(MaxNameLength);
  static const QString reserved = QStringLiteral("/\\:*?\"<>|");
  bool bad = name.contains(QLatin1String(".."));
  // A name is refused if it contains "..", any of the reserved characters, or any control or
  // format character.
  for (const QChar c : name)
    bad = bad || reserved.contains(c) || c.category() == QChar::Other_Control ||
          c.category() == QChar::Other_Format;
  return bad ? QStringLiteral("Invalid Filename - Retry!") : QString();
}

QString JoinPath(const QString &left, const QString &right)
{
  // A right side starting with "/" wins; for example ("a", "b") and ("a/", "b") both give "a/b",
  // while ("a", "/b") gives "/b".
  if (left.isEmpty() || right.startsWith(QLatin1Char('/')))
    return right;
  if (right.isEmpty())
    return left;
  return left.endsWith(QLatin1Char('/')) ? left + right : left + QLatin1Char('/') + right;
}

QString AttachmentPath(const QString &ATTACHMENT_PATH, const QString &DESCRIPTION, const QString &name)
{
  // Path and description are trimmed before joining, and ".bmp" is added to the name.
  return JoinPath(JoinPath(ATTACHMENT_PATH.trimmed(), DESCRIPTION.trimmed()), name + QStringLiteral(".bmp"));
}

bool AttachmentExists(TMemTable *FDMTFAAttach, const QString &path)
{
  // With no table, or an inactive one, no attachment counts as existing.
  if (!FDMTFAAttach || !FDMTFAAttach->Active())
    return false;
  const TField *command = FDMTFAAttach->FieldByName(QStringLiteral("COMMAND"));
  for (int i = 0; i < FDMTFAAttach->RecordCount(); ++i)
    if (FDMTFAAttach->ViewDisplayText(i, command).compare(path, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString RenameRefusal(const QString &value, const QString &ATTACHMENT_PATH, const QString &DESCRIPTION,
                      TMemTable *FDMTFAAttach)
{
  // The name is trimmed before both checks, so " x " and "x" count as the same name.
  const QString name = value.trimmed();
  if (QString refusal = NameRefusal(name); !refusal.isEmpty())
    return refusal;
  if (AttachmentExists(FDMTFAAttach, AttachmentPath(ATTACHMENT_PATH, DESCRIPTION, name)))
    return QStringLiteral("Filename Already Exists - Retry!");
  return {};
}

} // namespace KestrowPictures
