/*
 * Implements the receiving module's drawer item and actions that hand document codes and pictures
 * to the receiving frame without its scanner. Typed numbers come back through InputQuery
 * callbacks. Each gets a prefix ("S-", "QV", or "P-" with the looked-up id) and goes to the
 * frame's ParseBarCode. Photos from the camera are read for barcodes, and the library actions pass
 * pictures to or from the frame. Receiver looks up ReceivingFrame at each call, so no frame is
 * held between calls. Register adds everything to a TShellModule.
 */
#include "ManualEntry.h"

#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/Dialogs.h"
#include "framework/device/Photos.h"
#include "framework/ui/PhotoBarcodes.h"
#include "framework/ui/Shell.h"
#include "receiving/PurchaseOrderLookup.h"
#include "receiving/ReceivingModule.h"
#include "session/Session.h"

namespace ManualEntry {

namespace {

void HideDrawer()
{
  if (IShell *shell = Shell())
    shell->HideDrawer();
}

// With no shell the message is silently dropped.
void Message(const QString &text, int msgType = msgNone)
{
  if (IShell *shell = Shell())
    shell->ShowMessageDlg(text, dtOK, msgType);
}

// The frame that takes the hand-over; while there is none the user is told what was not taken.
IReceivingFrame *Receiver(const QString &notTaken)
{
  IReceivingFrame *frame = ReceivingFrame();
  if (!frame)
    Message(QStringLiteral("No Receiving Screen Is Open - %1").arg(notTaken));
  return frame;
}

// With no frame, one message lists every code not taken. Otherwise the codes are parsed in the
// order given.
void HandOver(const QStringList &codes)
{
  if (IReceivingFrame *frame = Receiver(codes.join(QStringLiteral(", ")) + QStringLiteral(" Was Not Taken.")))
    for (const QString &code : codes)
      frame->ParseBarCode(code);
}

// Returns at once. The answer arrives later in onClose, run inside Guarded.
void Ask(const QString &caption, const QString &prompt, void (*onClose)(int, const QStringList &))
{
  HideDrawer();
  DialogService().InputQuery(
      caption, {prompt}, {QString()},
      [onClose](int result, const QStringList &values) { Guarded([&] { onClose(result, values); }); });
}

// The typed text of an answer: empty when it was cancelled or holds only blanks.
QString Typed(int AResult, const QStringList &AValues)
{
  // Examples: " 123 " gives "123"; a cancel, blanks only, or no value at all gives empty.
  return AResult == mrOk ? AValues.value(0).trimmed() : QString();
}

} // namespace

void ManualInputActionExecute()
{
  Ask(QStringLiteral("Enter Sales Order"), QStringLiteral("Sales Order#:"), OnInputQuery_Close);
}

void ManualInputQVXActionExecute()
{
  Ask(QStringLiteral("Enter QVX#"), QStringLiteral("QVX#:"), OnInputQueryQVX_Close);
}

void lbiManualPOClick()
{
  Ask(QStringLiteral("Enter PO#"), QStringLiteral("PO#:"), OnInputQueryPO_Close);
}

void OnInputQuery_Close(int AResult, const QStringList &AValues)
{
  // Example: "123" is handed over as "S-123".
  if (const QString number = Typed(AResult, AValues); !number.isEmpty())
    HandOver({QStringLiteral("S-") + number});
}

void OnInputQueryQVX_Close(int AResult, const QStringList &AValues)
{
  if (const QString number = Typed(AResult, AValues); !number.isEmpty())
    HandOver({QStringLiteral("QV") + number});
}

void OnInputQueryPO_Close(int AResult, const QStringList &AValues)
{
  const QString number = Typed(AResult, AValues);
  if (number.isEmpty())
    return;
  const QString invalid = QStringLiteral("** Invalid PO#: ") + number;
  // The format is checked locally first, so an invalid number never reaches the lookup.
  if (!IsPONumber(number))
    return Message(invalid);
  const TPOLookup lookup = LookupPOID(Global::CompanyBaseURL, number, Global::CompanyEMSID);
  switch (lookup.Result) {
  case TPOLookup::TResult::Found:
    // The looked-up POID is handed over, not the typed number.
    HandOver({QStringLiteral("P-") + lookup.POID});
    break;
  case TPOLookup::TResult::Invalid:
    Message(invalid);
    break;
  case TPOLookup::TResult::Refused:
    Message(
        QStringLiteral("** PO# %1 Could Not Be Looked Up: the company web service answered with status %2.")
            .arg(number)
            .arg(lookup.Status));
    break;
  case TPOLookup::TResult::Failed:
    DialogService().MessageDialog(lookup.Error, TMsgDlgType::mtError, mbOK, mbOK, {});
    break;
  }
}

void TakePhotoFromCameraAction1Execute()
{
  CameraService().TakePhoto(
      [](const QImage &image) { Guarded([&] { TakePhotoFromCameraAction1DidFinishTaking(image); }); });
}

void TakePhotoFromCameraAction1DidFinishTaking(const QImage &Image)
{
  // A document is already scanned: its codes come from the receiving screen now.
  if (Session().Scanned())
    return;
  // Every barcode found in the photo is handed over, in the order returned.
  const QStringList codes = ReadBarcodesWaiting(Image);
  if (codes.isEmpty())
    Message(QStringLiteral("No Barcode Detected"));
  else
    HandOver(codes);
}

void SavePhotosToGalleryActionExecute()
{
  TPhotoLibraryService &library = PhotoLibraryService();
  // With no library it returns before hiding the drawer.
  if (!library.Available())
    return;
  HideDrawer();
  IReceivingFrame *frame = Receiver(QStringLiteral("There Are No Pictures To Save."));
  if (!frame)
    return;
  const QList<QImage> pictures = frame->Pictures();
  try {
    // Stops at the first failure. Pictures saved before it stay in the library.
    for (const QImage &picture : pictures)
      library.AddToSavedPhotosAlbum(picture);
  } catch (const std::exception &e) {
    // An information only: its OK must not reset the receiving screen.
    return Message(QStringLiteral("An Error Occured: ") + ExceptionMessage(e));
  }
  // msgScanReset is passed only on success.
  Message(QString::number(pictures.size()) +
              QStringLiteral(" Pictures Have Been Saved to the Photo Library."),
          msgScanReset);
}

void LoadFromPhotosActionExecute()
{
  // The drawer is hidden whether or not a frame took the request.
  if (IReceivingFrame *frame = Receiver(QStringLiteral("No Picture Can Be Loaded.")))
    frame->TakePhotoFromLibrary();
  HideDrawer();
}

void DoDidFinish(const QImage &Image)
{
  if (IReceivingFrame *frame = Receiver(QStringLiteral("The Picture Was Not Taken.")))
    frame->ShowInPreview(Image);
}

void DoDidFinishLibrary(const QImage &Image)
{
  if (IReceivingFrame *frame = Receiver(QStringLiteral("The Picture Was Not Taken.")))
    frame->DoDidFinishLibrary(Image);
  HideDrawer();
}

void Register(TShellModule &module)
{
  // Only the PO entry is a drawer item here. The sales-order and QVX inputs are registered as
  // actions alone.
  module.DrawerItems.push_back(
      {QStringLiteral("lbiManualPO"), QStringLiteral("Manual Input PO#"), {}, lbiManualPOClick});
  module.Actions.emplace_back(QStringLiteral("ManualInputAction"), ManualInputActionExecute);
  module.Actions.emplace_back(QStringLiteral("ManualInputQVXAction"), ManualInputQVXActionExecute);
  module.Actions.emplace_back(QStringLiteral("SavePhotosToGalleryAction"), SavePhotosToGalleryActionExecute);
  module.Actions.emplace_back(QStringLiteral("LoadFromPhotosAction"), LoadFromPhotosActionExecute);
  module.Actions.emplace_back(QStringLiteral("TakePhotoFromCameraAction1"),
                              TakePhotoFromCameraAction1Execute);
}

} // namespace ManualEntry
