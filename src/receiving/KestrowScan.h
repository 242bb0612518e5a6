#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TdmCaptureClient;

// What the yard-receiving screen shows; the scan rules drive it, in the order the screen needs.
class IKestrowView {
public:
  virtual ~IKestrowView() = default;
  virtual void SetMessageText(const QString &text) = 0; // the top message
  virtual void SetAddressText(const QString &text) = 0; // the address line
  virtual void SetAddressVisible(bool visible) = 0;
  virtual void SetLoadVisible(bool visible) = 0;            // the test button
  virtual void SetCameraActive(bool active) = 0;            // visible and enabled
  virtual void SetLongDescriptionVisible(bool visible) = 0; // the checklist's long-description column
  virtual void ActivateSendButton() = 0;
  virtual void SetMileageBarVisible(bool visible) = 0; // the odometer bar
  virtual void SetRecTypeVisible(bool visible) = 0;    // the record-type radios
  virtual void SelectLumber() = 0;
  virtual void SetSiteHazardTabText(const QString &text) = 0;
  virtual void SetSiteHazardTabVisible(bool visible) = 0;
  virtual void SetAttachmentsTabVisible(bool visible) = 0;
  virtual void ShowSiteHazardTab() = 0; // switches to it with a slide
  virtual void ShowPicturesTab() = 0;
  virtual void SetScanResetButton(const QString &text, int tag) = 0;
  virtual int PictureCount() const = 0; // items in the picture list
  virtual void ClearPictures() = 0;
  virtual void ClearComment() = 0;
  virtual void ClearOdometer() = 0;
  virtual void ClearPreview() = 0;
  virtual void SiteHazardConfirmedChanged() = 0; // the send button and the Pictures tab's colour follow
  // "All Pictures Will Be Discarded - Continue?"; a Yes comes back through DiscardAnswered.
  virtual void AskDiscardPictures(const QString &pendingCode) = 0;
  // A failure the user must see (a lookup that did not answer).
  virtual void ShowError(const QString &text) = 0;
};

// Where the document's destination goes: the main form's location, map marker 1, its destination
// coordinates and its geocoder.
class IKestrowDestination {
public:
  virtual ~IKestrowDestination() = default;
  // The map's SetLatLng, which reads no position and changes nothing (kept where the scan calls it).
  virtual void SetLatLng() = 0;
  // Marker 1 at the point with the title, shown; the main form's destination takes the point.
  virtual void ShowDestination(double latitude, double longitude, const QString &title) = 0;
  // Marker 1 hidden, the destination all zero, directions and route cleared, the map zoomed to its markers.
  virtual void ClearDestination() = 0;
  // Answers later, on the main thread: found, and the first result's point. Without a geocoder the
  // answer never comes.
  using TGeoAnswer = std::function<void(bool found, double latitude, double longitude)>;
  virtual void GeoCode(const QString &address, TGeoAnswer answer) = 0;
};

// The road of a scanned or typed code on the yard-receiving screen: its parsing, its lookup through the
// capture data module, the checklist it brings, the destination, and the scanned and reset states.
// A code is looked up on local values: the document being worked on changes only when the new code is
// found. Main thread only.
class TKestrowScan {
public:
  TKestrowScan(TdmCaptureClient &capture, IKestrowView &view, IKestrowDestination &destination);

  // A code from the scanner or a manual entry. While pictures of another document are in the list,
  // the discard question comes first.
  void ParseBarCode(const QString &AResult);
  // The Yes of the discard question: the screen is reset, then a code that waited is taken.
  void DiscardAnswered(const QString &pendingCode);
  // The Reset button: true when the screen was reset at once, false when the discard question was asked.
  bool Reset();
  // The scanned (true) or reset (false) state.
  void SetMobileLabels(bool ButtonState);
  // The reset, and nothing of the document kept: its code, its lookups and its checklist (a logout).
  void Forget();
  // "Sales Order: " + SoNo, or the prompt to scan.
  void SetMessageText();

  QString Prefix() const { return FPrefix; }
  QString Suffix() const { return FSuffix; }
  QString ScanData() const { return FScanData; }
  int SoNo() const { return FSoNo; }
  int FAHdrID() const { return FFAHdrID; }
  int PreviousMileage() const { return FPreviousMileage; }
  int CurrentMileage() const { return FCurrentMileage; }
  void SetCurrentMileage(int value) { FCurrentMileage = value; }
  QString Destination() const { return FDestination; }
  double Latitude() const { return FLatitude; }
  double Longitude() const { return FLongitude; }
  bool SiteHazardConfirmed() const { return FSiteHazardConfirmed; }
  // A confirmation given anew (from unconfirmed) is one more checklist to store.
  void SetSiteHazardConfirmed(bool value);
  // The code brought a checklist with items (none for an employee, a work order without sales order,
  // or a document or asset whose checklist is not set up).
  bool HasChecklist() const { return FHasChecklist; }
  // The record types ("L", "F", "I", "A") whose items the worker answered: a tick changed, or the list
  // shown at Confirm. Only their rows are sent.
  void MarkAnswered(const QString &recType);
  QStringList AnsweredLists() const;
  // The server stored the checklist of the current confirmation.
  bool ChecklistSent() const { return FChecklistSent; }
  void SetChecklistSent(bool value) { FChecklistSent = value; }
  int PictureNumber() const { return FPictureNumber; }
  void SetPictureNumber(int value) { FPictureNumber = value; }
  bool IsScanned() const { return FScanResetTag != 0; }
  bool IsAsset() const;
  // The identifiers of the verified document, for the uploads (0 when the document has none).
  struct TDocumentIds {
    int SoId = 0;
    int WoHdrId = 0;
    int PoId = 0;
    int EngJobsHdrId = 0;
    int EmpId = 0;
    int FaSerializedId = 0;
  };
  const TDocumentIds &DocumentIds() const { return FIds; }
  // The asset's ATTACHMENT_PATH and DESCRIPTION (a serialized asset's come from its asset), where its
  // renamed pictures are stored; empty for other documents.
  QString AssetAttachmentPath() const { return FAssetAttachmentPath; }
  QString AssetDescription() const { return FAssetDescription; }

  static constexpr int QvxNoLength = 10;

private:
  struct TCandidate;
  bool VerifiedData(TCandidate &c);
  void LoadChecklist(TCandidate &c);
  void Apply(TCandidate &c);
  void SetDestination(const TCandidate &c);
  void PlaceMarker();
  void EmptyLookupTables();
  void TakeCode(const QString &code, bool discarded);

  TdmCaptureClient &FCapture;
  IKestrowView &FView;
  IKestrowDestination &FDest;

  QString FPrefix;
  QString FSuffix;
  QString FScanData;
  int FSoNo = 0;
  int FFAHdrID = 0;
  int FPreviousMileage = 0;
  int FCurrentMileage = 0;
  QString FDestination;
  double FLatitude = 0;
  double FLongitude = 0;
  bool FSiteHazardConfirmed = false;
  bool FHasChecklist = false;
  QSet<QString> FAnswered;
  bool FChecklistSent = false;
  int FPictureNumber = 0;
  int FScanResetTag = 0;
  TDocumentIds FIds;
  QString FAssetAttachmentPath;
  QString FAssetDescription;
  // Counts scans and resets, so that a geocoder answer for an older one is dropped.
  quint64 FGeneration = 0;
};
