#include "KestrowPictures.h"

#include "framework/data/MemTable.h"

#include <algorithm>

int TKestrowPictures::IndexOf(quint64 id) const
{
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i].Id == id)
      return i;
  return -1;
}

int TKestrowPictures::Append(TPicture picture)
{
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
  return Suffix + QStringLiteral("-IMG") + QString::number(PictureNumber);
}

int PreviewAfterDelete(int AIndex, int remaining)
{
  if (remaining <= 0)
    return -1;
  return std::clamp(AIndex - 1, 0, remaining - 1);
}

bool SendEnabled(const TSendState &s)
{
  const bool noChecklist =
      s.Prefix == QLatin1String("DS") || s.Prefix == QLatin1String("ST") || s.Prefix == QLatin1String("CL");
  // An asset's inspection goes only once confirmed, whatever the site-hazard option says.
  const bool checklistDone = s.SiteHazardConfirmed || (s.FAHdrID == 0 && (!s.SiteHazardInfo || noChecklist));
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
  for (const QChar c : name)
    bad = bad || reserved.contains(c) || c.category() == QChar::Other_Control ||
          c.category() == QChar::Other_Format;
  return bad ? QStringLiteral("Invalid Filename - Retry!") : QString();
}

QString JoinPath(const QString &left, const QString &right)
{
  if (left.isEmpty() || right.startsWith(QLatin1Char('/')))
    return right;
  if (right.isEmpty())
    return left;
  return left.endsWith(QLatin1Char('/')) ? left + right : left + QLatin1Char('/') + right;
}

QString AttachmentPath(const QString &ATTACHMENT_PATH, const QString &DESCRIPTION, const QString &name)
{
  return JoinPath(JoinPath(ATTACHMENT_PATH.trimmed(), DESCRIPTION.trimmed()), name + QStringLiteral(".bmp"));
}

bool AttachmentExists(TMemTable *FDMTFAAttach, const QString &path)
{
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
  const QString name = value.trimmed();
  if (QString refusal = NameRefusal(name); !refusal.isEmpty())
    return refusal;
  if (AttachmentExists(FDMTFAAttach, AttachmentPath(ATTACHMENT_PATH, DESCRIPTION, name)))
    return QStringLiteral("Filename Already Exists - Retry!");
  return {};
}

} // namespace KestrowPictures
