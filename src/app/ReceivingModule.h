#pragma once

#include <QString>

// The yard-receiving and inspection message types, answered through the overlay dialog.
enum TReceivingMsgType : int {
  msgSendAttachments = 2,     // send the pictures and checklist
  msgScanReset = 3,           // after the send, or discard the scan
  msgSiteHazard = 13,         // the site-hazard confirmation
  msgInspectionStatus = 14,   // passed or failed inspection
  msgInspectionSeverity = 15, // the severity of a failed inspection
};

// What the answers ask of the yard-receiving frame, which the shell keeps in the slot
// "FKestrowFrame".
class IReceivingFrame {
public:
  virtual ~IReceivingFrame() = default;
  // Empty on success, else why the upload failed.
  virtual QString SendAttachments() = 0;
  virtual void btnScanResetClick() = 0;
  virtual void SetMobileLabels(bool buttonState) = 0;
  virtual bool SiteHazardConfirmed() const = 0;
  virtual void SetSiteHazardConfirmed(bool value) = 0;
  virtual bool InspectionFailed() const = 0;
  virtual void SetInspectionStatus(bool value) = 0;
  // The checklist's current row takes the severity and is posted locally.
  virtual void StoreSeverity(int severity) = 0;
};

// The answers of the receiving message types. They belong to the receiving module and move into its
// folder with the yard-receiving frame.
void RegisterReceivingModule();
