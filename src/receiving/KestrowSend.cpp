#include "KestrowSend.h"

#include "framework/MainThreadWait.h"
#include "framework/SysUtils.h"
#include "framework/data/MemTable.h"
#include "session/CaptureClientdm.h"

#include <QBuffer>
#include <QtConcurrent>

#include <algorithm>
#include <exception>

const QString TKestrowSend::PicturesError = QStringLiteral("** An Error Occurred Sending Pictures! - ");
const QString TKestrowSend::ChecklistFailedAfterPictures =
    QStringLiteral("Pictures were Sent, the Checklist was Not! - ");
const QString TKestrowSend::AlreadySending = QStringLiteral("Sending Is Already Under Way!");
const QString TKestrowSend::NotConfirmed = QStringLiteral("The Inspection Must Be Confirmed Before Sending!");

namespace {

struct TEncoded {
  QByteArray Png;
  QString Error;
};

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

// zlib level 4 (the writer's quality 50) instead of its default 6: on a camera photo's noise the
// default spends over three times as long for no smaller a file (about 1.8 s against 0.5 s of one
// core for a 2,048 x 1,536 photo; 4.2 MB either way). The pixels stored are the same.
constexpr int PngQuality = 50;

QString Of(int position, int count)
{
  return QString::number(position) + QStringLiteral(" of ") + QString::number(count);
}

} // namespace

TKestrowSend::TKestrowSend(TdmCaptureClient &capture, ISendProgress &progress)
    : FCapture(capture), FProgress(progress)
{
  FWorkers.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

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
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG", PngQuality))
    throw Exception(QStringLiteral("The picture could not be encoded as PNG"));
  return bytes;
}

QString TKestrowSend::SendAttachments(const TSendDocument &document, std::vector<TSendPicture> &pictures)
{
  if (FSending)
    return AlreadySending;
  if (document.FAHdrID != 0 && !document.ChecklistConfirmed)
    return NotConfirmed;
  FSending = true;
  QString result;
  try {
    result = SendPictures(document, pictures);
    if (result.isEmpty() && document.ChecklistShown) {
      result = SendChecklist(document);
      const bool picturesSent =
          std::any_of(pictures.begin(), pictures.end(), [](const TSendPicture &p) { return p.Sent; });
      if (!result.isEmpty() && picturesSent)
        result = ChecklistFailedAfterPictures + result;
    }
  } catch (...) {
    FSending = false;
    throw;
  }
  FSending = false;
  return result;
}

QString TKestrowSend::SendPictures(const TSendDocument &document, std::vector<TSendPicture> &pictures)
{
  std::vector<TSendPicture *> waiting;
  for (TSendPicture &picture : pictures)
    if (!picture.Sent)
      waiting.push_back(&picture);
  if (waiting.empty())
    return QString();
  const int count = int(waiting.size());

  TMemTable *table = FCapture.FDMTAttachments;
  QString result;
  FProgress.Open(QStringLiteral("Sending Pictures - Please Wait..."));
  Paint();
  try {
    table->Close();
    table->Open();
    FProgress.ShowBar(count);
    bool built = false;
    try {
      const int documentId = DocumentId(document.Suffix);
      // Every picture is encoded at once on the pool's threads; the rows still take them in order.
      // Up to twice as many threads as cores: ten pictures on eight threads would leave six cores
      // idle while the last two are encoded, a third of the wait.
      const int cores = std::max(2, QThread::idealThreadCount());
      FWorkers.setMaxThreadCount(std::clamp(count, cores, 2 * cores));
      std::vector<QFuture<TEncoded>> encoded;
      encoded.reserve(waiting.size());
      for (const TSendPicture *picture : waiting)
        encoded.push_back(QtConcurrent::run(&FWorkers, [image = picture->Image]() -> TEncoded {
          try {
            return {EncodePng(image), QString()};
          } catch (const std::exception &e) {
            return {QByteArray(), QString::fromUtf8(e.what())};
          }
        }));
      for (int i = 0; i < count; ++i) {
        FProgress.SetText(QStringLiteral("Processing Image: ") + Of(i + 1, count));
        FProgress.SetBarValue(i + 1);
        Paint();
        const TEncoded png = Await(encoded[size_t(i)]);
        if (!png.Error.isEmpty())
          throw Exception(png.Error);
        const TSendPicture &picture = *waiting[size_t(i)];
        table->Append();
        table->FieldByName(QStringLiteral("REC_TYPE"))->SetAsString(document.Prefix);
        table->FieldByName(QStringLiteral("DOCUMENT_ID"))->SetAsInteger(documentId);
        table->FieldByName(QStringLiteral("LATITUDE"))->SetAsFloat(document.Latitude);
        table->FieldByName(QStringLiteral("LONGITUDE"))->SetAsFloat(document.Longitude);
        table->FieldByName(QStringLiteral("USER_LOGIN_ID"))->SetAsInteger(document.UserLoginID);
        table->FieldByName(QStringLiteral("Modified"))->SetAsBoolean(picture.Modified);
        table->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(picture.Name);
        table->FieldByName(QStringLiteral("BITMAP"))->SetAsBytes(png.Png);
        if (document.Prefix == u"QV")
          table->FieldByName(QStringLiteral("TRUSS_INSPECTION_STATUS"))
              ->SetAsBoolean(document.InspectionStatus);
        table->Post();
      }
      built = true;
    } catch (const std::exception &e) {
      if (table->State() == dsInsert)
        table->Cancel();
      result = PicturesError + QString::fromUtf8(e.what());
    }
    if (built) {
      try {
        FCapture.PostAttachments([this](const std::function<void()> &work) { RunPainting(work); });
        for (TSendPicture *picture : waiting)
          picture->Sent = true;
      } catch (const std::exception &e) {
        result = QString::fromUtf8(e.what());
      }
    }
  } catch (...) {
    FProgress.HideBar();
    table->Close();
    FProgress.Close();
    throw;
  }
  FProgress.HideBar();
  table->Close();
  FProgress.Close();
  return result;
}

QString TKestrowSend::SendChecklist(const TSendDocument &document)
{
  TMemTable *table = FCapture.FDMTSiteHazards;
  QString result;
  FProgress.Open(QStringLiteral("Sending Hazard Information - Please Wait..."));
  Paint();
  const int count = table->RecordCount();
  FProgress.ShowBar(count);
  const QString label = document.FAHdrID != 0 ? QStringLiteral("Processing Inspection: ")
                                              : QStringLiteral("Processing Hazard: ");
  try {
    int position = 0;
    for (table->First(); !table->Eof(); table->Next()) {
      ++position;
      FProgress.SetText(label + Of(position, count));
      FProgress.SetBarValue(position);
      Paint();
      if (table->State() != dsEdit)
        table->Edit();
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
    FCapture.PostHazards([this](const std::function<void()> &work) { RunPainting(work); });
  } catch (const std::exception &e) {
    if (table->State() == dsEdit)
      table->Cancel();
    result = QString::fromUtf8(e.what());
  }
  table->First();
  FProgress.HideBar();
  return result;
}
