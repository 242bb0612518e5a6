#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The yard-receiving and inspection message types, answered through the overlay dialog.
enum TReceivingMsgType : int {
  msgSendAttachments = 2,     // send the pictures and checklist
  msgScanReset = 3,           // after the send, or discard the scan
  msgSiteHazard = 13,         // the site-hazard confirmation
  msgInspectionStatus = 14,   // passed or failed inspection
  msgInspectionSeverity = 15, // the severity of a failed inspection
  msgResendPictures = 21,     // pictures whose last send got no answer: send them again
};

// The shell's slot of the yard-receiving frame.
inline constexpr char KestrowFrameSlot[] = "FKestrowFrame";

// What the answers ask of the yard-receiving frame.
class IReceivingFrame {
public:
  virtual ~IReceivingFrame() = default;
  // Empty on success, else why the upload failed.
  virtual QString SendAttachments() = 0;
  virtual void btnScanResetClick() = 0;
  virtual void SetMobileLabels(bool buttonState) = 0;
  // The Yes of the discard question: the screen is reset and the code that waited for the answer, if
  // any, is taken.
  virtual void DiscardAnswered(const QString &pendingCode) = 0;
  virtual bool SiteHazardConfirmed() const = 0;
  virtual void SetSiteHazardConfirmed(bool value) = 0;
  virtual bool InspectionFailed() const = 0;
  virtual void SetInspectionStatus(bool value) = 0;
  // The checklist's current row takes the severity and is posted locally.
  virtual void StoreSeverity(int severity) = 0;
  // The answer to whether pictures whose last send got no answer go again; the send goes on.
  virtual void ResendAnswered(bool) {}
  // A scanned document with pictures or a confirmed checklist the server does not have yet.
  virtual bool HoldsUnsent() const { return false; }
  // Nothing of the user's document stays for the next user: pictures, document, checklist, odometer.
  virtual void ResetAtLogout() {}

  // What the main form's manual entries and photo operations hand over.
  virtual void ParseBarCode(const QString &AResult) = 0;
  virtual QList<QImage> Pictures() const = 0; // the picture list's bitmaps, in list order
  virtual void TakePhotoFromLibrary() = 0;    // executes the frame's photo-library action
  virtual void DoDidFinishLibrary(const QImage &Image) = 0;
  virtual void ShowInPreview(const QImage &Image) = 0;
};

// The receiving frame the shell holds; null until KestrowAction made it.
IReceivingFrame *ReceivingFrame();

// The send question: the host is probed, then "Send Information To Server?" is asked, or the
// connection error shown.
void DoAttachments();

// KestrowAction: the receiving frame, made on first use, is shown in the main area.
void KestrowActionExecute();

// The drawer's "Kestrow" item (shown while TimeClock is true), KestrowAction and the answers of the
// receiving message types.
void RegisterReceivingModule();
