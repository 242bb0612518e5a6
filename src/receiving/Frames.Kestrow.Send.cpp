// The yard-receiving screen's Send: the truss question for QVX numbers, the send question, and the
// upload of pictures and checklist behind the overlay dialog.
#include "Frames.Kestrow.h"

#include "capture/CaptureClientdm.h"
#include "framework/ui/Shell.h"
#include "receiving/BarCodeScannerPopup.h"
#include "receiving/KestrowSend.h"
#include "session/Session.h"

#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// The running shell's overlay dialog in its "Working..." form.
class TShellProgress : public ISendProgress {
public:
  // Shows the running shell's dialog in its working form; with no shell running, nothing is shown
  // and no error is raised.
  void Open(const QString &text) override
  {
    if (IShell *shell = Shell())
      shell->ShowMessageDlg(text, dtWorking, msgNone);
  }
  void SetText(const QString &text) override
  {
    if (IShell *shell = Shell())
      shell->UpdateMessageText(text);
  }
  // Keeps max so that each later SetBarValue reports against it, then starts the bar at zero.
  void ShowBar(int max) override
  {
    FMax = max;
    SetBarValue(0);
  }
  void SetBarValue(int value) override
  {
    if (IShell *shell = Shell())
      shell->SetMessageProgress(value, FMax);
  }
  // Resets the top to 0 and reports 0 of 0, so a later SetBarValue without a new ShowBar also
  // reports against 0.
  void HideBar() override
  {
    FMax = 0;
    SetBarValue(0);
  }
  void Close() override
  {
    if (IShell *shell = Shell())
      shell->HideMessageDlg();
  }

private:
  // The top of the bar given to the shell: set by ShowBar and 0 after HideBar.
  int FMax = 0;
};

} // namespace

void TKestrowFrame::btnSendClick()
{
  // Cleared first so an earlier answer never carries into this send; only the resend question sets
  // it again.
  FResendUnsettled = false;
  // Sending them again could store them twice: the user, having looked on the server, decides.
  if (const int unsettled = UnsettledCount(); unsettled > 0) {
    if (IShell *shell = Shell())
      shell->ShowMessageDlg(QStringLiteral("The Server May Already Hold %1 of These Pictures: Their Last "
                                           "Send Got No Answer. Send Them Again?")
                                .arg(unsettled),
                            dtYesNo, msgResendPictures);
    // The send goes on only from the answer to the question asked above, not from here.
    return;
  }
  ContinueSend();
}

void TKestrowFrame::ResendAnswered(bool yes)
{
  FResendUnsettled = yes;
  // A Yes and a No both go on with the send; the answer reaches SendAttachments as its last
  // argument.
  ContinueSend();
}

int TKestrowFrame::UnsettledCount() const
{
  // Counts list pictures marked unsettled that are not also marked sent: with ids 1, 2 and 3
  // listed, unsettled {2, 3, 9} and sent {3}, the count is 1, because 3 is sent and 9 is no longer
  // listed.
  int count = 0;
  for (const TPicture &p : FPictures.Items())
    count += FUnsettledPictures.contains(p.Id) && !FSentPictures.contains(p.Id) ? 1 : 0;
  return count;
}

void TKestrowFrame::ContinueSend()
{
  // Only the prefix "QV" asks the truss question; every other prefix goes straight to the
  // attachments.
  if (FScan->Prefix() == u"QV") {
    if (IShell *shell = Shell())
      shell->ShowMessageDlg(QStringLiteral("Did The Truss Pass Inspection"), dtYesNo, msgInspectionStatus);
  } else {
    DoAttachments();
  }
}

QString TKestrowFrame::SendAttachments()
{
  // Made at the first send and kept for the frame's life; the progress is made first because the
  // sender is given a reference to it.
  if (!FSend) {
    FSendProgress = std::make_unique<TShellProgress>();
    FSend = std::make_unique<TKestrowSend>(*dmCaptureClient, *FSendProgress);
  }
  TSendDocument document;
  document.Prefix = FScan->Prefix();
  document.Suffix = FScan->Suffix();
  document.Latitude = FScan->Latitude();
  document.Longitude = FScan->Longitude();
  document.UserLoginID = Session().UserLoginID();
  document.InspectionStatus = FInspectionStatus;
  document.FAHdrID = FScan->FAHdrID();
  document.CurrentMileage = FScan->CurrentMileage();
  const TKestrowScan::TDocumentIds &ids = FScan->DocumentIds();
  document.SoId = ids.SoId;
  document.WoHdrId = ids.WoHdrId;
  document.PoId = ids.PoId;
  document.EngJobsHdrId = ids.EngJobsHdrId;
  document.ChecklistShown = ChecklistApplies();
  document.ChecklistConfirmed = FScan->SiteHazardConfirmed();
  document.ChecklistSent = FScan->ChecklistSent();
  document.AnsweredLists = FScan->AnsweredLists();
  document.Comment = memComment->toPlainText();

  const QList<TPicture> &items = FPictures.Items();
  std::vector<TSendPicture> pictures;
  pictures.reserve(size_t(items.size()));
  // The entries keep the list's order, so entry i belongs to items[i], which the loop after the
  // send depends on.
  for (const TPicture &p : items)
    pictures.push_back({p.Bitmap, p.Text, p.Tag == 1, FSentPictures.contains(p.Id), p.Png, p.Encoding,
                        FUnsettledPictures.contains(p.Id)});

  // Both flags are cleared on the throwing path and on the normal path alike, so a failed send
  // neither leaves the screen marked as sending nor carries the resend answer into the next Send.
  FSendingAttachments = true;
  QString result;
  try {
    result = FSend->SendAttachments(document, pictures, FResendUnsettled);
  } catch (...) {
    FSendingAttachments = false;
    FResendUnsettled = false;
    throw;
  }
  FSendingAttachments = false;
  FResendUnsettled = false;
  // Reads each entry's flags after the call: a picture marked sent joins the sent ids and is never
  // taken out here, while the unsettled mark is set or cleared to match the entry.
  for (size_t i = 0; i < pictures.size(); ++i) {
    const quint64 id = items[qsizetype(i)].Id;
    if (pictures[i].Sent)
      FSentPictures.insert(id);
    if (pictures[i].Unsettled)
      FUnsettledPictures.insert(id);
    else
      FUnsettledPictures.remove(id);
  }
  if (FSend->ChecklistStored())
    FScan->SetChecklistSent(true);
  // Works out the button again from the updated sets.
  ActivateSendButton();
  return result;
}

bool TKestrowFrame::ChecklistApplies() const
{
  return tcKestrow->isTabVisible(TabSiteHazards) && FScan->HasChecklist();
}

bool TKestrowFrame::NothingNewToSend() const
{
  // Any picture not on the server means there is something to send; with every picture sent, the
  // checklist alone decides: it is new only when it applies, is confirmed and is not yet stored,
  // so an empty list with no checklist gives true.
  for (const TPicture &p : FPictures.Items())
    if (!FSentPictures.contains(p.Id))
      return false;
  return !(ChecklistApplies() && FScan->SiteHazardConfirmed() && !FScan->ChecklistSent());
}

bool TKestrowFrame::HoldsUnsent() const
{
  // Only once a code is scanned, which is when the tag is not 0, can the screen hold unsent work.
  return FScanResetTag != 0 && !NothingNewToSend();
}

void TKestrowFrame::ResetAtLogout()
{
  if (TMSFMXNativeBarCodeScannerPopup1)
    TMSFMXNativeBarCodeScannerPopup1->hide();
  // Drops the open rename and same-reading questions and the truss answer before the scan forgets
  // its document.
  FRenameId = 0;
  FSameMileagePending = false;
  FInspectionStatus = false;
  FScan->Forget();
}
