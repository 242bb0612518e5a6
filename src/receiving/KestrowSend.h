#pragma once

#include "receiving/KestrowPictures.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <vector>

class TdmCaptureClient;

// One picture of the picture list as the upload takes it.
struct TSendPicture {
  QImage Image;
  QString Name;          // the item's text: DESCRIPTION
  bool Modified = false; // renamed by the user
  bool Sent = false;     // the server has it from an earlier send: not sent again
  // Its PNG, when the list made it already (else the upload makes it).
  QFuture<TEncodedPicture> Png = {};
  bool Encoding = false;
  // An earlier send of it got no answer, so the server may hold it: sent again only when the user,
  // having looked, says so (nothing the server offers lists a document's pictures to read back).
  bool Unsettled = false;
};

// The document and checklist the upload sends, as the yard-receiving screen holds them.
struct TSendDocument {
  QString Prefix;
  QString Suffix;
  double Latitude = 0;
  double Longitude = 0;
  int UserLoginID = 0;
  bool InspectionStatus = false; // the truss answer, for QVX numbers
  int FAHdrID = 0;
  int CurrentMileage = 0;
  // The verified document's identifiers (0: none).
  int SoId = 0;
  int WoHdrId = 0;
  int PoId = 0;
  int EngJobsHdrId = 0;
  bool ChecklistShown = false;     // the checklist tab is visible with items: they go too, once confirmed
  bool ChecklistConfirmed = false; // an asset's inspection goes only once confirmed
  bool ChecklistSent = false;      // the server has this confirmation's checklist already
  // The record types whose rows the worker answered, in the order sent; empty: the shown list.
  QStringList AnsweredLists;
  QString Comment;
};

// The overlay dialog in its "Working..." form, as the upload drives it.
class ISendProgress {
public:
  virtual ~ISendProgress() = default;
  virtual void Open(const QString &text) = 0; // shows the dialog with the text
  virtual void SetText(const QString &text) = 0;
  virtual void ShowBar(int max) = 0; // value 0
  virtual void SetBarValue(int value) = 0;
  virtual void HideBar() = 0;
  virtual void Close() = 0; // hides the dialog
};

// The upload of the yard-receiving screen: every picture not yet sent as one attachment row, then
// the checklist's shown rows, each stage posted at once. Runs on the main thread; the dialog keeps
// painting throughout (pictures are encoded to PNG on worker threads and the requests run on a worker)
// while nothing else of the program runs in between (MainThreadWait).
class TKestrowSend {
public:
  static const QString PicturesError; // "** An Error Occurred Sending Pictures! - "
  static const QString ChecklistFailedAfterPictures;
  static const QString AlreadySending;
  static const QString NotConfirmed;
  static const QString NothingNew;
  static const QString PictureRefused; // before the names of the pictures the server would not take
  static const QString HeldBack;       // before the names of unsettled pictures not sent again
  // What one post of pictures may carry: well within the server's limit for the attachment post
  // (ten camera pictures, about 191 MB), and few enough PNGs held at once to keep the client small.
  static constexpr qint64 PostBudget = 48 * 1024 * 1024;
  // A picture's share of a post's body.
  static qint64 PostSize(qsizetype pngBytes);

  TKestrowSend(TdmCaptureClient &capture, ISendProgress &progress);

  // Empty on success, else the text to show. Pictures the server accepted are marked Sent, so a
  // retry after a failed checklist sends the checklist alone; pictures whose post got no answer are
  // marked Unsettled and go again only with `resendUnsettled`.
  QString SendAttachments(const TSendDocument &document, std::vector<TSendPicture> &pictures,
                          bool resendUnsettled = false);
  // What the user is told when a post of `count` pictures got no answer; `notSent` more were not sent.
  static QString UnsettledText(const QString &failure, const QString &code, int count, int notSent);

  bool Sending() const { return FSending; }
  // The last send stored the checklist.
  bool ChecklistStored() const { return FChecklistStored; }

  // DOCUMENT_ID: the suffix as an integer; throws with the conversion's message.
  static int DocumentId(const QString &suffix);
  // The picture as PNG; throws when it cannot be encoded.
  static QByteArray EncodePng(const QImage &image);

private:
  QString SendPictures(const TSendDocument &document, std::vector<TSendPicture> &pictures,
                       bool resendUnsettled);
  QString SendChecklist(const TSendDocument &document);
  void AppendPicture(const TSendDocument &document, int documentId, const TSendPicture &picture,
                     const QByteArray &png);
  void PostPictures();

  // Runs the work of what it is handed on a worker of FWorkers while the dialog keeps painting.
  void RunPainting(const std::function<void()> &work);

  TdmCaptureClient &FCapture;
  ISendProgress &FProgress;
  bool FSending = false;
  bool FChecklistStored = false;
  QStringList FRefused; // pictures of this send the server would not take: name - its reason
  // The send's own workers: the painter draws on the program's global pool, which busy encoders would
  // keep it waiting for.
  QThreadPool FWorkers;
};
