/*
 * Uploads a receiving document's pictures as attachment rows and then its confirmed checklist
 * rows, driving the progress dialog throughout. SendAttachments rejects a second call while one is
 * under way and an unconfirmed inspection, then calls SendPictures and, only if that returns no
 * error, SendChecklist. SendPictures encodes PNGs ahead on FWorkers, packs whole pictures into
 * posts that fit PostBudget, and posts each batch. Blocking posts run through RunPainting, so they
 * run on a worker while the dialog paints. The Sent and Unsettled flags, written into the caller's
 * pictures, carry state from one call to the next, so a retry sends only what the server has not
 * confirmed.
 */
#include "KestrowSend.h"

#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "framework/MainThreadWait.h"
#include "framework/data/MemTable.h"
#include "framework/ems/SendOutcome.h"

#include <QBuffer>
#include <QtConcurrent>

#include <algorithm>
#include <exception>

const QString TKestrowSend::PicturesError = QStringLiteral("** An Error Occurred Sending Pictures! - ");
const QString TKestrowSend::ChecklistFailedAfterPictures =
    QStringLiteral("Pictures were Sent, the Checklist was Not! - ");
const QString TKestrowSend::AlreadySending = QStringLiteral("Sending Is Already Under Way!");
const QString TKestrowSend::NotConfirmed = QStringLiteral("The Inspection Must Be Confirmed Before Sending!");
const QString TKestrowSend::PictureRefused = QStringLiteral("Not Stored by the Server: ");
const QString TKestrowSend::HeldBack = QStringLiteral("Not Sent Again, the Server May Already Hold Them: ");
const QString TKestrowSend::NothingNew = QStringLiteral("Nothing New To Send - Everything Was Already Sent.");

namespace {

// Lets the dialog paint what changed; nothing else runs meanwhile.
void Paint()
{
  MainThreadWait::Paint();
}

// Waits for a worker's result with the dialog painting and nothing else running.
template <class T> T Await(const QFuture<T> &future)
{
  MainThreadWait::WaitFor(future);
  return future.result();
}

QString Of(int position, int count)
{
  return QString::number(position) + QStringLiteral(" of ") + QString::number(count);
}

} // namespace

TKestrowSend::TKestrowSend(TdmCaptureClient &capture, ISendProgress &progress)
    : FCapture(capture), FProgress(progress)
{
  // At least two threads. SendPictures later resizes the pool to its read-ahead count for each
  // send.
  FWorkers.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

// The worker catches everything into an exception_ptr because an exception cannot cross threads by
// itself. The main thread rethrows it once Await returns, so callers see the work's own exception
// type.
void TKestrowSend::RunPainting(const std::function<void()> &work)
{
  // What the work throws is thrown here.
  const std::exception_ptr failure = Await(QtConcurrent::run(&FWorkers, [work]() -> std::exception_ptr {
    try {
      work();
      return nullptr;
    } catch (...) {
      return std::current_exception();
    }
  }));
  if (failure)
    std::rethrow_exception(failure);
}

// The suffix is trimmed first, so " 123 " gives 123. "12a" or an empty suffix throws.
int TKestrowSend::DocumentId(const QString &suffix)
{
  bool ok = false;
  const int id = suffix.trimmed().toInt(&ok);
  if (!ok)
    throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(suffix));
  return id;
}

QByteArray TKestrowSend::EncodePng(const QImage &image)
{
  return KestrowPictures::EncodePng(image);
}

// Example: failure "timeout", code "QV42", count 3, notSent 2 gives the failure line, then "3 of
// QV42's pictures may be stored…", then " 2 more not sent.". With notSent 0 the last sentence is
// left out.
QString TKestrowSend::UnsettledText(const QString &failure, const QString &code, int count, int notSent)
{
  QString text = failure + QStringLiteral("\n") +
                 QStringLiteral("%1 of %2's pictures may be stored: no answer said so, and the server has no "
                                "list of a document's pictures to read back. Look for them on the server; "
                                "Send asks before sending them again.")
                     .arg(count)
                     .arg(code);
  if (notSent > 0)
    text += QStringLiteral(" %1 more not sent.").arg(notSent);
  return text;
}

QString TKestrowSend::SendAttachments(const TSendDocument &document, std::vector<TSendPicture> &pictures,
                                      bool resendUnsettled)
{
  // A call made while a send is under way returns at once, leaving every flag and picture
  // untouched.
  if (FSending)
    return AlreadySending;
  // Only an asset inspection (FAHdrID non-zero) is refused while its shown checklist is
  // unconfirmed. For other documents an unconfirmed checklist is simply not sent.
  if (document.FAHdrID != 0 && document.ChecklistShown && !document.ChecklistConfirmed)
    return NotConfirmed;
  // A checklist is stored once per confirmation; a picture once.
  const bool checklist = document.ChecklistShown && document.ChecklistConfirmed && !document.ChecklistSent;
  // Lists unsent Unsettled pictures only when the user did not ask to resend them. It returns an
  // empty string otherwise.
  const auto held = [&pictures, resendUnsettled] {
    QStringList names;
    if (!resendUnsettled)
      for (const TSendPicture &p : pictures)
        if (!p.Sent && p.Unsettled)
          names << p.Name;
    return names.isEmpty() ? QString() : HeldBack + names.join(QStringLiteral(", "));
  };
  // Nothing to do when no checklist is due and every picture is Sent or held back. An empty
  // picture list with no checklist also lands here, since all_of on an empty range is true.
  if (!checklist && std::all_of(pictures.begin(), pictures.end(), [resendUnsettled](const TSendPicture &p) {
        return p.Sent || (p.Unsettled && !resendUnsettled);
      })) {
    const QString heldBack = held();
    return heldBack.isEmpty() ? NothingNew : heldBack;
  }
  // Reset before sending so ChecklistStored reports this send only, including a send that fails.
  FChecklistStored = false;
  FSending = true;
  QString result;
  try {
    result = SendPictures(document, pictures, resendUnsettled);
    // A picture the server refuses is named; the others and the checklist still go.
    const QString refused =
        FRefused.isEmpty() ? QString() : PictureRefused + FRefused.join(QStringLiteral("\n"));
    // The checklist goes only when SendPictures returned no error. Refused pictures sit in
    // FRefused, not in result, so they do not stop it.
    if (result.isEmpty() && checklist) {
      result = SendChecklist(document);
      FChecklistStored = result.isEmpty();
      // Counts any picture marked Sent, whether from this send or an earlier one, so a retry that
      // fails on the checklist still gets the prefix.
      const bool picturesSent =
          std::any_of(pictures.begin(), pictures.end(), [](const TSendPicture &p) { return p.Sent; });
      if (!result.isEmpty() && picturesSent)
        result = ChecklistFailedAfterPictures + result;
    }
    // Order of the text shown: refused pictures first, then the error, then the held-back names.
    if (result.isEmpty())
      result = refused;
    else if (!refused.isEmpty())
      result = refused + QStringLiteral("\n") + result;
    // Pictures the user chose not to send again are not reported as sent.
    if (const QString heldBack = held(); !heldBack.isEmpty())
      result = result.isEmpty() ? heldBack : result + QStringLiteral("\n") + heldBack;
  } catch (...) {
    // Cleared before rethrowing so a later call is not turned away as AlreadySending.
    FSending = false;
    throw;
  }
  FSending = false;
  return result;
}

// Only adds a row to the local attachment table. Nothing reaches the server until PostPictures.
// TRUSS_INSPECTION_STATUS is written for the QV prefix only.
void TKestrowSend::AppendPicture(const TSendDocument &document, int documentId, const TSendPicture &picture,
                                 const QByteArray &png)
{
  TMemTable *table = FCapture.FDMTAttachments;
  table->Append();
  table->FieldByName(QStringLiteral("REC_TYPE"))->SetAsString(document.Prefix);
  table->FieldByName(QStringLiteral("DOCUMENT_ID"))->SetAsInteger(documentId);
  table->FieldByName(QStringLiteral("LATITUDE"))->SetAsFloat(document.Latitude);
  table->FieldByName(QStringLiteral("LONGITUDE"))->SetAsFloat(document.Longitude);
  table->FieldByName(QStringLiteral("USER_LOGIN_ID"))->SetAsInteger(document.UserLoginID);
  table->FieldByName(QStringLiteral("Modified"))->SetAsBoolean(picture.Modified);
  table->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(picture.Name);
  table->FieldByName(QStringLiteral("BITMAP"))->SetAsBytes(png);
  if (document.Prefix == u"QV")
    table->FieldByName(QStringLiteral("TRUSS_INSPECTION_STATUS"))->SetAsBoolean(document.InspectionStatus);
  table->Post();
}

void TKestrowSend::PostPictures()
{
  FCapture.PostAttachments([this](const std::function<void()> &work) { RunPainting(work); });
}

// Example: a 1,000,000-byte PNG counts as 2,001,024 bytes against PostBudget.
qint64 TKestrowSend::PostSize(qsizetype pngBytes)
{
  // Hex text, two digits a byte, and the row's other values.
  return 2 * qint64(pngBytes) + 1024;
}

// Returns empty on success, or the text to show. Refused pictures go to FRefused instead, and the
// remaining posts still go.
QString TKestrowSend::SendPictures(const TSendDocument &document, std::vector<TSendPicture> &pictures,
                                   bool resendUnsettled)
{
  FRefused.clear();
  std::vector<TSendPicture *> waiting;
  // waiting points into the caller's vector, so that vector must not be resized until this
  // returns.
  for (TSendPicture &picture : pictures)
    if (!picture.Sent && (!picture.Unsettled || resendUnsettled))
      waiting.push_back(&picture);
  if (waiting.empty())
    return QString();
  const int count = int(waiting.size());
  const QString code = document.Prefix + document.Suffix;
  // Only a stored post clears Unsettled. A post with no answer sets it instead.
  const auto stored = [](TSendPicture *picture) {
    picture->Sent = true;
    picture->Unsettled = false;
  };

  TMemTable *table = FCapture.FDMTAttachments;
  QString result;
  FProgress.Open(QStringLiteral("Sending Pictures - Please Wait..."));
  Paint();
  // Encodes run ahead of the rows on the pool's threads, up to twice as many as cores (ten pictures on
  // eight threads would leave six cores idle while the last two are encoded); a PNG is held only
  // until its post is stored.
  const int cores = std::max(2, QThread::idealThreadCount());
  // Examples with 8 cores: 10 pictures give 10 encodes ahead, 3 give 8, and 40 give 16. cores is
  // at least 2, so the clamp's bounds are always in order.
  const int ahead = std::clamp(count, cores, 2 * cores);
  FWorkers.setMaxThreadCount(ahead);
  std::vector<QFuture<TEncodedPicture>> encoded(waiting.size());
  int started = 0;
  // started only grows, so each picture is encoded at most once. A PNG the list is already making
  // is reused rather than encoded again.
  const auto startEncodes = [&](int upTo) {
    for (; started < std::min(count, upTo); ++started) {
      const TSendPicture &picture = *waiting[size_t(started)];
      encoded[size_t(started)] =
          picture.Encoding ? picture.Png : KestrowPictures::EncodeLater(&FWorkers, picture.Image);
    }
  };
  try {
    FProgress.ShowBar(count);
    int documentId = 0;
    try {
      // A bad suffix sets result, which skips the post loop, so the progress dialog still closes
      // below.
      documentId = DocumentId(document.Suffix);
    } catch (const std::exception &e) {
      result = PicturesError + QString::fromUtf8(e.what());
    }
    // Posts of whole pictures, in list order, each within what the server takes in one.
    int done = 0;
    // Each pass builds and posts one batch. Any error text in result ends the loop. A single
    // refused picture leaves result empty, so the next batch goes on.
    while (result.isEmpty() && done < count) {
      table->Close();
      table->Open();
      const int first = done;
      std::vector<QByteArray> pngs;
      // The 4096 counts against the budget before any picture is added.
      qint64 size = 4096;
      try {
        while (done < count) {
          // Keeps up to `ahead` encodes in flight past the picture being appended. At done 0 with
          // ahead 8, pictures 0 to 7 are started.
          startEncodes(done + ahead);
          FProgress.SetText(QStringLiteral("Processing Image: ") + Of(done + 1, count));
          FProgress.SetBarValue(done + 1);
          Paint();
          const TEncodedPicture png = Await(encoded[size_t(done)]);
          if (!png.Error.isEmpty())
            throw Exception(png.Error);
          // The first picture of a post always goes in, even over budget. Example: 20,000,000-byte
          // PNGs each count 40,001,024, so a second would pass 48 MiB and each post carries one.
          if (done > first && size + PostSize(png.Png.size()) > PostBudget)
            break; // the next post takes it
          AppendPicture(document, documentId, *waiting[size_t(done)], png.Png);
          size += PostSize(png.Png.size());
          // Kept so a refused batch can be sent again one picture at a time without encoding
          // again.
          pngs.push_back(png.Png);
          encoded[size_t(done)] = QFuture<TEncodedPicture>(); // the rows hold the PNG now
          ++done;
        }
      } catch (const std::exception &e) {
        // On an encode error the loop ends here. Rows already appended to this batch are never
        // posted, and their pictures stay unsent.
        if (table->State() == dsInsert)
          table->Cancel();
        result = PicturesError + QString::fromUtf8(e.what());
        break;
      }
      try {
        PostPictures();
        for (int i = first; i < done; ++i)
          stored(waiting[size_t(i)]);
      } catch (const ESendFailed &e) {
        // With an unknown outcome the batch is marked Unsettled and result is set, so the continue
        // ends the loop. count - done counts the pictures never batched.
        if (e.Kind() == TSendFailure::Unknown) {
          // The server may have stored the post: never sent again blind.
          for (int i = first; i < done; ++i)
            waiting[size_t(i)]->Unsettled = true;
          result = UnsettledText(QString::fromUtf8(e.what()), code, done - first, count - done);
          continue;
        }
        const bool refused = e.Kind() == TSendFailure::Refused && e.Status() == 400;
        // A refused batch of one is named and the send goes on. Any other failure becomes the
        // result and ends the send.
        if (!refused || done - first == 1) {
          if (refused)
            FRefused << waiting[size_t(first)]->Name + QStringLiteral(" - ") + QString::fromUtf8(e.what());
          else
            result = QString::fromUtf8(e.what());
          continue;
        }
        // The server refuses a post whole for one picture it cannot take: each goes alone, so the
        // others are stored and the refused one is named.
        for (int i = first; i < done; ++i) {
          table->Close();
          table->Open();
          // pngs is indexed from the batch's first picture, hence i - first.
          AppendPicture(document, documentId, *waiting[size_t(i)], pngs[size_t(i - first)]);
          try {
            PostPictures();
            stored(waiting[size_t(i)]);
          } catch (const ESendFailed &single) {
            if (single.Kind() == TSendFailure::Unknown) {
              waiting[size_t(i)]->Unsettled = true;
              // Example: a batch of pictures 0 to 4 (done 5) out of 8, failing at i 2, gives 5 - 2
              // - 1 + 3 = 5 not sent.
              result = UnsettledText(QString::fromUtf8(single.what()), code, 1, done - i - 1 + count - done);
              break;
            }
            // Any failure other than a 400 refusal stops the one-by-one pass. The later pictures
            // of the batch stay unsent.
            if (single.Kind() != TSendFailure::Refused || single.Status() != 400) {
              result = QString::fromUtf8(single.what());
              break;
            }
            FRefused << waiting[size_t(i)]->Name + QStringLiteral(" - ") + QString::fromUtf8(single.what());
          }
        }
      } catch (const std::exception &e) {
        result = QString::fromUtf8(e.what());
      }
    }
  } catch (...) {
    // The same cleanup as below, done before rethrowing, so no encode is left running.
    for (QFuture<TEncodedPicture> &f : encoded)
      f.waitForFinished();
    FProgress.HideBar();
    table->Close();
    FProgress.Close();
    throw;
  }
  // No encode outlives the send (a worker must not be writing while the pictures go away).
  for (QFuture<TEncodedPicture> &f : encoded)
    f.waitForFinished();
  FProgress.HideBar();
  table->Close();
  FProgress.Close();
  return result;
}

// Writes the document's identifiers and the comment into each answered hazard row, then posts them
// together. Returns empty on success, or the error text.
QString TKestrowSend::SendChecklist(const TSendDocument &document)
{
  TMemTable *table = FCapture.FDMTSiteHazards;
  // The filter the screen shows. It is restored on every path before returning.
  const QString shown = table->Filter();
  // The lists the worker answered; a list only looked at is no answer (its items would be stored as
  // failures).
  QStringList filters;
  for (const QString &type : document.AnsweredLists)
    filters << QStringLiteral("REC_TYPE = '%1' ").arg(type);
  // When no list was answered, the rows the screen shows are sent.
  if (filters.isEmpty())
    filters << shown;
  QString result;
  FProgress.Open(QStringLiteral("Sending Hazard Information - Please Wait..."));
  Paint();
  int count = 0;
  // Counts rows across every filter first, so the bar's maximum matches the rows the loop below
  // visits.
  for (const QString &filter : filters) {
    table->SetFilter(filter);
    count += table->RecordCount();
  }
  FProgress.ShowBar(count);
  const QString label = document.FAHdrID != 0 ? QStringLiteral("Processing Inspection: ")
                                              : QStringLiteral("Processing Hazard: ");
  try {
    int position = 0;
    // Every row sent carries the document and the comment: the server takes its record's from the
    // first.
    for (const QString &filter : filters) {
      table->SetFilter(filter);
      for (table->First(); !table->Eof(); table->Next()) {
        ++position;
        FProgress.SetText(label + Of(position, count));
        FProgress.SetBarValue(position);
        Paint();
        if (table->State() != dsEdit)
          table->Edit();
        // SO_ID is not written for QV documents.
        if (document.SoId != 0 && document.Prefix != u"QV")
          table->FieldByName(QStringLiteral("SO_ID"))->SetAsInteger(document.SoId);
        if (document.FAHdrID != 0) {
          table->FieldByName(QStringLiteral("FA_HDR_ID"))->SetAsInteger(document.FAHdrID);
          table->FieldByName(QStringLiteral("CURRENT_MILEAGE"))->SetAsInteger(document.CurrentMileage);
        }
        if (document.PoId != 0)
          table->FieldByName(QStringLiteral("PO_ID"))->SetAsInteger(document.PoId);
        if (document.EngJobsHdrId != 0)
          table->FieldByName(QStringLiteral("ENG_JOBS_HDR_ID"))->SetAsInteger(document.EngJobsHdrId);
        if (document.WoHdrId != 0)
          table->FieldByName(QStringLiteral("WO_HDR_ID"))->SetAsInteger(document.WoHdrId);
        table->FieldByName(QStringLiteral("USER_LOGIN_ID"))->SetAsInteger(document.UserLoginID);
        table->FieldByName(QStringLiteral("ProcessRec"))->SetAsBoolean(true);
        // Written at every send, so an emptied memo does not leave the text of an earlier one.
        if (document.Comment.isEmpty())
          table->FieldByName(QStringLiteral("COMMENT"))->Clear();
        else
          table->FieldByName(QStringLiteral("COMMENT"))->SetAsString(document.Comment);
        table->Post();
      }
    }
    // Restored before posting, so the screen's filter is back even if the post throws.
    table->SetFilter(shown);
    // No rows under any filter is an error, and nothing is posted.
    if (position == 0)
      throw Exception(QStringLiteral("The checklist has no items to send"));
    FCapture.PostHazards([this](const std::function<void()> &work) { RunPainting(work); });
  } catch (const std::exception &e) {
    // Drops a row left in edit when a write fails part way.
    if (table->State() == dsEdit)
      table->Cancel();
    result = QString::fromUtf8(e.what());
  }
  // Covers a failure thrown before the filter was restored above.
  if (table->Filter() != shown)
    table->SetFilter(shown);
  table->First();
  FProgress.HideBar();
  return result;
}
