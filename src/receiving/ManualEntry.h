#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

struct TShellModule;

// The main form's ways to hand a document code or a picture to the yard-receiving frame without its
// scanner: the typed sales-order, QVX and purchase-order numbers, the barcodes in a photo, and the
// photo library. Each goes to the receiving frame the shell holds; while there is none the user is
// told and nothing is handed over. Main thread only; nothing here waits in an event loop.
namespace ManualEntry {

// The drawer's entries: each hides the drawer and asks for its number.
void ManualInputActionExecute();    // "Manual Input SO#"
void ManualInputQVXActionExecute(); // "Manual Input QVX#"
void lbiManualPOClick();            // "Manual Input PO#"

// The answers of the three questions (AResult: mrOk or mrCancel; AValues: the typed text).
void OnInputQuery_Close(int AResult, const QStringList &AValues);
void OnInputQueryQVX_Close(int AResult, const QStringList &AValues);
void OnInputQueryPO_Close(int AResult, const QStringList &AValues);

// The camera action: asks the camera for a photo, whose barcodes go to the frame's code parser.
void TakePhotoFromCameraAction1Execute();
void TakePhotoFromCameraAction1DidFinishTaking(const QImage &Image);

// The photo library: the frame's pictures saved to it, or one of its pictures taken into the frame.
void SavePhotosToGalleryActionExecute();
void LoadFromPhotosActionExecute();

// Hooks that hand a picture to the frame: into its preview, or into its picture list.
void DoDidFinish(const QImage &Image);
void DoDidFinishLibrary(const QImage &Image);

// The drawer item "Manual Input PO#" and the actions above, in the receiving module's registration.
void Register(TShellModule &module);

} // namespace ManualEntry
