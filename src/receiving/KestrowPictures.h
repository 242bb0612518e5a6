#pragma once

#include <QFuture>
#include <QImage>
#include <QList>
#include <QString>

class QThreadPool;
class TMemTable;

// A picture as PNG, or why it could not be made.
struct TEncodedPicture {
  QByteArray Png;
  QString Error;
};

// One picture of the yard-receiving screen's list.
struct TPicture {
  quint64 Id = 0; // stable while the picture is in the list
  QString Path;   // the file it was picked from; empty for a camera picture
  QImage Bitmap;  // as taken; empty once its encode is started: then the PNG alone holds it
  QString Text;   // its name: the document's number + "-IMG" + its number, or what the user typed
  QString Detail; // the whole code it was taken under
  qint64 Tag = 0; // 1 once the user renamed it
  // Made in the background when the picture is taken (what the upload sends); not started for a
  // picture added without it.
  QFuture<TEncodedPicture> Png = {};
  bool Encoding = false;

  // The picture: as taken, or read back from its PNG.
  QImage Picture() const;
};

// The pictures of the scanned document, in the order taken. The screen's list shows them; the upload
// reads them.
class TKestrowPictures {
public:
  int Count() const { return int(FItems.size()); }
  bool IsEmpty() const { return FItems.isEmpty(); }
  const QList<TPicture> &Items() const { return FItems; }
  const TPicture &At(int index) const { return FItems.at(index); }
  // -1 when no picture has that id (any more).
  int IndexOf(quint64 id) const;

  // Appends the picture with a new id; returns its index.
  int Append(TPicture picture);
  // Removes the picture; returns the index of the picture to preview next: the one before it, or the
  // new first one when the first was removed; -1 when none is left.
  int Delete(int index);
  // The picture gets the name and the tag 1; false when it is no longer in the list.
  bool Rename(quint64 id, const QString &name);
  // The picture's PNG is being made: the list lets go of its pixels (a camera photo holds 12 MB of
  // them, its PNG a third of that).
  void DropBitmap(quint64 id);
  void Clear() { FItems.clear(); }

private:
  QList<TPicture> FItems;
  quint64 FNextId = 1;
};

namespace KestrowPictures {

// The picture as PNG (zlib level 4); throws when it cannot be encoded.
QByteArray EncodePng(const QImage &image);
// EncodePng on a worker of the pool; the future never throws.
QFuture<TEncodedPicture> EncodeLater(QThreadPool *pool, const QImage &image);

// The picture at 8 bits a channel (a 16-bit or floating-point one converted, alpha kept): what the
// list holds and the server is sent.
QImage EightBitsAChannel(const QImage &image);

// "12345-IMG1": a picture's name after the document.
QString PictureName(const QString &Suffix, int PictureNumber);

// After the list removed the picture at AIndex and `remaining` are left: the picture to preview.
int PreviewAfterDelete(int AIndex, int remaining);

// When Send is enabled.
struct TSendState {
  bool CaptureEnabled = false; // the camera or the test-load button: only in the scanned state
  int PictureCount = 0;
  int FAHdrID = 0; // an asset may be sent without pictures
  bool SiteHazardConfirmed = false;
  bool SiteHazardInfo = false; // the site-hazard option
  QString Prefix;
  bool AlreadySent = false; // every picture and the confirmed checklist is on the server
  bool NoChecklist = false; // the code brought no checklist to confirm
};
bool SendEnabled(const TSendState &state);

inline constexpr quint32 Green = 0xFF008000;
inline constexpr quint32 Red = 0xFFFF0000;
// The text colour of the "Pictures" tab: green with at least one picture, else red.
quint32 PicturesTabColour(int pictureCount);

inline constexpr int MaxNameLength = 100;
// Why a typed picture name cannot be a file name (path separators, "..", control or reserved
// characters, longer than MaxNameLength); empty when it can. The name is already trimmed.
QString NameRefusal(const QString &name);

// Two path parts joined with "/" (none added when the left part ends in one); a right part that is
// itself absolute replaces the left.
QString JoinPath(const QString &left, const QString &right);
// Where a renamed asset picture is stored: the asset's attachment path / its description / name.bmp,
// each part trimmed.
QString AttachmentPath(const QString &ATTACHMENT_PATH, const QString &DESCRIPTION, const QString &name);
// Whether an attachment of the asset (FDMTFAAttach) has that path as its COMMAND, in any letter case.
bool AttachmentExists(TMemTable *FDMTFAAttach, const QString &path);

// The rename of an asset picture: the message that refuses the trimmed name, or empty when it may
// be taken. A blank name is no rename at all (IsBlank).
inline bool IsBlank(const QString &value)
{
  return value.trimmed().isEmpty();
}
QString RenameRefusal(const QString &value, const QString &ATTACHMENT_PATH, const QString &DESCRIPTION,
                      TMemTable *FDMTFAAttach);
// The server keeps a picture under the name it was sent with, and a send never sends it again.
inline const QString SentPictureRefusal = QStringLiteral("Picture Already Sent - It Cannot Be Renamed!");

} // namespace KestrowPictures
