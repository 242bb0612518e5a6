/*
 * Turns a scanned or typed code into the current document of the yard-receiving screen.
 * ParseBarCode and DiscardAnswered reach TakeCode, which splits the code into a two-character
 * prefix and a suffix on a local candidate, looks it up through the capture module in VerifiedData
 * and LoadChecklist, and only when it is found copies it into the members in Apply. Apply then
 * drives the view, the checklist tab and the destination. SetMobileLabels switches between the
 * scanned and the reset state and, on reset, clears the pictures, ids and destination. FGeneration
 * rises with each Apply and each reset, so a late geocoder answer for an earlier document is
 * ignored.
 */
#include "KestrowScan.h"

#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "session/Session.h"

#include <QRegularExpression>

#include <algorithm>

using TLookup = TdmCaptureClient::TLookup;

namespace {

// Filters of the site-hazard table: the lumber checklist for documents, the asset one for fixed
// assets.
const QString LumberFilter = QStringLiteral("REC_TYPE = 'L' ");
const QString AssetFilter = QStringLiteral("REC_TYPE = 'A' ");

// Str, Int and Float read the named field of the table's current row, which a successful Lookup
// leaves on the found record.
QString Str(TMemTable *table, const char *field)
{
  return table->FieldByName(QString::fromLatin1(field))->AsString();
}

int Int(TMemTable *table, const char *field)
{
  return table->FieldByName(QString::fromLatin1(field))->AsInteger();
}

double Float(TMemTable *table, const char *field)
{
  return table->FieldByName(QString::fromLatin1(field))->AsFloat();
}

// A decimal integer within 32 bits, nothing around it.
bool IntegerKey(const QString &text, int &value)
{
  // Only an optional sign and digits match, so " 12", "12a" and "" are refused before toInt; toInt
  // then refuses a value beyond int range, such as "99999999999", through ok.
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
  if (!decimal.match(text).hasMatch())
    return false;
  bool ok = false;
  value = text.toInt(&ok, 10);
  return ok;
}

// A scanner's line end or any other control character is no part of a document's code.
bool HasControlCharacter(const QString &text)
{
  // A code ending in a carriage return, for example, is refused whole rather than trimmed.
  return std::any_of(text.cbegin(), text.cend(),
                     [](QChar ch) { return ch.category() == QChar::Other_Control; });
}

bool IsAssetPrefix(const QString &prefix)
{
  // Both count as assets for the tabs, the filters and the checklist.
  return prefix == QLatin1String("F-") || prefix == QLatin1String("FS");
}

} // namespace

struct TKestrowScan::TCandidate {
  QString ScanData;
  QString Prefix;
  QString Suffix;
  int SoNo = 0;
  int FAHdrID = 0;
  int PreviousMileage = 0;
  TDocumentIds Ids;
  QString AssetAttachmentPath;
  QString AssetDescription;
  QString Message;
  bool ChecklistLoaded = false;
  bool ChecklistEmpty = false;
  // The destination: an address always shown with its point (or geocoded), or the purchase order's
  // address, which is kept without being shown.
  bool ShowsDestination = false;
  QString Address;
  double Latitude = 0;
  double Longitude = 0;
};

TKestrowScan::TKestrowScan(TdmCaptureClient &capture, IKestrowView &view, IKestrowDestination &destination)
    : FCapture(capture), FView(view), FDest(destination)
{
}

bool TKestrowScan::IsAsset() const
{
  return IsAssetPrefix(FPrefix);
}

void TKestrowScan::SetSiteHazardConfirmed(bool value)
{
  // Only the change from unconfirmed to confirmed clears FChecklistSent, so a fresh confirmation
  // is stored again; unconfirming keeps it. The view is told on every call, changed or not.
  if (value && !FSiteHazardConfirmed)
    FChecklistSent = false;
  FSiteHazardConfirmed = value;
  FView.SiteHazardConfirmedChanged();
}

void TKestrowScan::MarkAnswered(const QString &recType)
{
  if (!recType.isEmpty())
    FAnswered.insert(recType);
}

QStringList TKestrowScan::AnsweredLists() const
{
  QStringList lists;
  // The order is fixed whatever the order of answers: answered {"A", "L"} gives ["L", "A"]. A type
  // outside these four stays in the set but is never listed.
  for (const char *type : {"L", "F", "I", "A"})
    if (FAnswered.contains(QLatin1String(type)))
      lists << QLatin1String(type);
  return lists;
}

void TKestrowScan::Forget()
{
  // The reset runs first; it leaves the code, prefix, suffix and asset fields, which are cleared
  // here together with every lookup, attachment and site-hazard table.
  SetMobileLabels(false);
  FScanData.clear();
  FPrefix.clear();
  FSuffix.clear();
  FPreviousMileage = 0;
  FAssetAttachmentPath.clear();
  FAssetDescription.clear();
  EmptyLookupTables();
  for (TMemTable *table : {FCapture.FDMTFAAttach, FCapture.FDMTQVXAttachments, FCapture.FDMTSiteHazards})
    table->EmptyDataSet();
  FView.ActivateSendButton();
}

void TKestrowScan::SetMessageText()
{
  FView.SetMessageText(FSoNo != 0 ? QStringLiteral("Sales Order: ") + QString::number(FSoNo)
                                  : QStringLiteral("Press 'Scan' To Scan Barcode."));
}

void TKestrowScan::ParseBarCode(const QString &AResult)
{
  // "S-" alone is refused; "S-1" goes on to the lookup.
  if (AResult.size() < 3)
    return; // a bare prefix names nothing
  // Pictures are never sent under another document than the one they were taken for.
  if (IsScanned() && FPictureNumber >= 1 && FView.PictureCount() >= 1 && AResult != FScanData) {
    FView.AskDiscardPictures(AResult);
    return;
  }
  TakeCode(AResult, false);
}

void TKestrowScan::DiscardAnswered(const QString &pendingCode)
{
  // An empty pending code comes from Reset and only resets; otherwise the reset waits in TakeCode
  // until the new code is found, so an invalid code after Yes leaves the old document and its
  // pictures.
  if (pendingCode.isEmpty())
    SetMobileLabels(false);
  else
    TakeCode(pendingCode, true);
}

bool TKestrowScan::Reset()
{
  // The question is asked only when pictures were both taken and are still listed; the reset then
  // happens on its Yes through DiscardAnswered.
  if (FPictureNumber >= 1 && FView.PictureCount() >= 1) {
    FView.AskDiscardPictures(QString());
    return false;
  }
  SetMobileLabels(false);
  return true;
}

void TKestrowScan::TakeCode(const QString &code, bool discarded)
{
  TCandidate c;
  c.ScanData = code;
  c.Prefix = code.left(2);
  c.Suffix = code.mid(2);
  bool found = false;
  try {
    found = VerifiedData(c);
  } catch (const std::exception &e) {
    // The lookup did not answer: the document being worked on stays as it was.
    FView.ShowError(QString::fromUtf8(e.what()));
    return;
  }
  if (!found) {
    FView.SetMessageText(QStringLiteral("** Invalid Data: ") + code);
    return;
  }
  // The pictures are discarded only now that a valid replacement document exists.
  if (discarded)
    SetMobileLabels(false);
  Apply(c);
}

void TKestrowScan::EmptyLookupTables()
{
  // A document is read from the rows of its own lookup only, never from an earlier one's.
  for (TLookup lookup : {TLookup::SoHdr, TLookup::WOHdr, TLookup::POHdr, TLookup::FAHdr,
                         TLookup::FASerialized, TLookup::Employee, TLookup::QVXNo})
    FCapture.LookupTable(lookup)->EmptyDataSet();
}

bool TKestrowScan::VerifiedData(TCandidate &c)
{
  // Emptied first, so a failed lookup leaves no earlier document's rows to be read by Str or Int.
  EmptyLookupTables();
  if (HasControlCharacter(c.ScanData))
    return false;
  const QString &p = c.Prefix;
  // A cut code's suffix ends at its first dash: "CL1234-2" looks up 1234; without a dash the
  // suffix becomes empty and IntegerKey refuses it.
  const bool cut = p == QLatin1String("CL") || p == QLatin1String("CW");
  if (cut) {
    const int dash = c.Suffix.indexOf(QLatin1Char('-'));
    c.Suffix = dash < 0 ? QString() : c.Suffix.left(dash);
  }
  const bool qvx = p == QLatin1String("QV");
  int key = 0;
  // A QVX number is looked up as text, but its pictures are stored under it as an integer: one of
  // letters could be scanned and never sent.
  if (!IntegerKey(c.Suffix, key))
    return false; // no lookup could find it
  // With QvxNoLength 10, "QV00000000012" (eleven digits) is refused although its value is 12.
  if (qvx && c.Suffix.size() > QvxNoLength)
    return false; // cut to its length it would name another number
  // The key text is normalised: "+0012" is looked up as "12". The QVX lookup alone uses the raw
  // suffix.
  const QString keyText = QString::number(key);
  bool found = false;

  // These four prefixes are sales orders; SoNo comes from the key and is kept only if the lookup
  // finds it.
  if (p == QLatin1String("S-") || p == QLatin1String("DS") || p == QLatin1String("ST") ||
      p == QLatin1String("CL")) {
    c.SoNo = key;
    TMemTable *t = FCapture.FDMTSoHdr;
    if ((found = FCapture.Lookup(TLookup::SoHdr, keyText))) {
      c.Message = QStringLiteral("Sales Order: ") + Str(t, "SO_NO");
      c.Ids.SoId = Int(t, "SO_ID");
      c.ShowsDestination = true;
      c.Address =
          Global::JoinAddress(Str(t, "SHIP_TO_ADD_1"), Str(t, "SHIP_TO_CITY"), Str(t, "SHIP_TO_STATE"));
      c.Latitude = Float(t, "LATITUDE");
      c.Longitude = Float(t, "LONGITUDE");
    }
  } else if (p == QLatin1String("W-") || p == QLatin1String("WO") || p == QLatin1String("CW")) {
    TMemTable *t = FCapture.FDMTWOHdr;
    if ((found = FCapture.Lookup(TLookup::WOHdr, keyText))) {
      const int soNo = Int(t, "SO_NO");
      // The message names the sales order when the work order has one, else the work order itself.
      c.Message = soNo != 0 ? QStringLiteral("Sales Order: ") + QString::number(soNo)
                            : QStringLiteral("Work Order: ") + Str(t, "WO_NO");
      c.SoNo = soNo;
      c.Ids.SoId = Int(t, "SO_ID");
      c.Ids.WoHdrId = Int(t, "WO_HDR_ID");
      // The work order's own row carries its sales order's ship-to address and point.
      c.ShowsDestination = soNo != 0;
      c.Address =
          Global::JoinAddress(Str(t, "SHIP_TO_ADD_1"), Str(t, "SHIP_TO_CITY"), Str(t, "SHIP_TO_STATE"));
      c.Latitude = Float(t, "LATITUDE");
      c.Longitude = Float(t, "LONGITUDE");
    }
  } else if (p == QLatin1String("F-")) {
    c.FAHdrID = key;
    TMemTable *t = FCapture.FDMTFAHdr;
    if ((found = FCapture.Lookup(TLookup::FAHdr, keyText))) {
      c.Message = QStringLiteral("Fixed Asset: ") + Str(t, "DESCRIPTION");
      c.PreviousMileage = Int(t, "CURRENT_MILEAGE");
      c.AssetAttachmentPath = Str(t, "ATTACHMENT_PATH");
      c.AssetDescription = Str(t, "DESCRIPTION");
      // Their results are not checked: these lookups only fill the asset's attachment and
      // inspection tables.
      FCapture.Lookup(TLookup::FAAttach, keyText);
      FCapture.Lookup(TLookup::Inspections, keyText);
    }
  } else if (p == QLatin1String("FS")) {
    TMemTable *t = FCapture.FDMTFASerialized;
    if ((found = FCapture.Lookup(TLookup::FASerialized, keyText))) {
      c.Message = QStringLiteral("Fixed Asset: ") + Str(t, "DESCRIPTION");
      c.FAHdrID = Int(t, "FA_HDR_ID");
      c.Ids.FaSerializedId = Int(t, "FA_SERIALIZED_ID");
      // Its asset's header and attachments: the previous mileage and the picture names are its own.
      const QString asset = QString::number(c.FAHdrID);
      // When the header is not found the serialized asset still counts as found, with mileage 0
      // and an empty path and description.
      if (FCapture.Lookup(TLookup::FAHdr, asset)) {
        TMemTable *header = FCapture.FDMTFAHdr;
        c.PreviousMileage = Int(header, "CURRENT_MILEAGE");
        c.AssetAttachmentPath = Str(header, "ATTACHMENT_PATH");
        c.AssetDescription = Str(header, "DESCRIPTION");
      }
      FCapture.Lookup(TLookup::FAAttach, asset);
    }
  } else if (p == QLatin1String("E-")) {
    TMemTable *t = FCapture.FDMTEmployee;
    if ((found = FCapture.Lookup(TLookup::Employee, keyText))) {
      c.Message = QStringLiteral("Employee: ") + Str(t, "EmpName");
      c.Ids.EmpId = Int(t, "EMP_ID");
    }
  } else if (p == QLatin1String("P-")) {
    TMemTable *t = FCapture.FDMTPOHdr;
    if ((found = FCapture.Lookup(TLookup::POHdr, keyText))) {
      c.Message = QStringLiteral("Purchase Order: ") + Str(t, "PODesc");
      c.Ids.PoId = Int(t, "PO_ID");
      // The address is kept without ShowsDestination: SetDestination keeps it for a purchase order
      // without placing a marker.
      c.Address = Global::JoinAddress(Str(t, "PO_ADD1"), Str(t, "PO_CITY"), Str(t, "PO_STATE"));
    }
  } else if (qvx) {
    const QString &qvxNo = c.Suffix;
    TMemTable *t = FCapture.FDMTQVXNo;
    if ((found = FCapture.Lookup(TLookup::QVXNo, qvxNo))) {
      c.Message = QStringLiteral("QVX#: ") + Str(t, "QVX_NO") + QStringLiteral(" - ") + Str(t, "ADDRESS_1");
      c.Ids.EngJobsHdrId = Int(t, "ENG_JOBS_HDR_ID");
      c.ShowsDestination = true;
      c.Address = Global::JoinAddress(Str(t, "ADDRESS_1"), Str(t, "CITY"), Str(t, "PROVINCE"));
      c.Latitude = Float(t, "LATITUDE");
      c.Longitude = Float(t, "LONGITUDE");
      FCapture.Lookup(TLookup::QVXAttachments, qvxNo);
    }
  }
  if (!found)
    return false;
  // A checklist comes with any code that has a sales order number, a QVX, a purchase order, a "W-"
  // work order or an asset: "WO55" whose work order has SO_NO 0 gets none, "W-55" does, and an
  // employee never does.
  if (c.SoNo != 0 || qvx || p == QLatin1String("P-") || p == QLatin1String("W-") || IsAssetPrefix(p))
    LoadChecklist(c);
  return true;
}

void TKestrowScan::LoadChecklist(TCandidate &c)
{
  const bool asset = IsAssetPrefix(c.Prefix);
  FCapture.FDMTSiteHazards->SetFilter(asset ? AssetFilter : LumberFilter);
  // Documents use class "0"; an asset uses FA_CLASS_ID from the current row of its header or
  // serialized table, still on the found record because VerifiedData looked them up last.
  QString classId = QStringLiteral("0");
  if (c.Prefix == QLatin1String("F-"))
    classId = Str(FCapture.FDMTFAHdr, "FA_CLASS_ID");
  else if (c.Prefix == QLatin1String("FS"))
    classId = Str(FCapture.FDMTFASerialized, "FA_CLASS_ID");
  c.ChecklistLoaded = true;
  // ChecklistEmpty is set when the site-hazard lookup finds no items for that class.
  c.ChecklistEmpty = !FCapture.Lookup(TLookup::SiteHazards, classId);
}

void TKestrowScan::Apply(TCandidate &c)
{
  ++FGeneration; // a geocoder answer for the document before is dropped
  FScanData = c.ScanData;
  FPrefix = c.Prefix;
  FSuffix = c.Suffix;
  FSoNo = c.SoNo;
  FFAHdrID = c.FAHdrID;
  FPreviousMileage = c.PreviousMileage;
  FIds = c.Ids;
  FAssetAttachmentPath = c.AssetAttachmentPath;
  FAssetDescription = c.AssetDescription;
  // What belonged to the document before goes with it.
  if (!IsAssetPrefix(FPrefix))
    FCapture.FDMTFAAttach->EmptyDataSet();
  if (FPrefix != QLatin1String("QV"))
    FCapture.FDMTQVXAttachments->EmptyDataSet();
  SetSiteHazardConfirmed(false);
  FHasChecklist = c.ChecklistLoaded && !c.ChecklistEmpty;
  FAnswered.clear();
  FChecklistSent = false;
  FCurrentMileage = 0;
  FView.ClearOdometer();
  FLatitude = 0;
  FLongitude = 0;
  FDestination.clear();

  // A checklist loaded empty replaces the lookup's message with the set-up warning.
  FView.SetMessageText(c.ChecklistLoaded && c.ChecklistEmpty ? QStringLiteral("Site Hazard Info Not Setup!")
                                                             : c.Message);
  if (!c.ShowsDestination)
    FView.SetAddressText(QString());
  if (c.ChecklistLoaded) {
    FDest.SetLatLng();
    // DS, ST and CL load a checklist but never show its tab; an asset shows it whatever the
    // session's option and switches to it.
    const bool noChecklist =
        FPrefix == QLatin1String("DS") || FPrefix == QLatin1String("ST") || FPrefix == QLatin1String("CL");
    const bool visible = (Session().SiteHazardInfo() || IsAsset()) && !noChecklist;
    FView.SetSiteHazardTabVisible(visible);
    if (visible && IsAsset())
      FView.ShowSiteHazardTab();
  } else {
    // No checklist comes with this code: none is shown, confirmed or sent for it.
    FView.SetSiteHazardTabVisible(false);
  }
  // The destination is set before SetMobileLabels(true), which leaves the address line alone.
  SetDestination(c);
  SetMobileLabels(true);
}

void TKestrowScan::SetDestination(const TCandidate &c)
{
  // A purchase order keeps its address as the destination but gets no address line or marker, and
  // its point stays 0, 0.
  if (FPrefix == QLatin1String("P-")) {
    FDestination = c.Address;
    FDest.ClearDestination();
    return;
  }
  if (!c.ShowsDestination) {
    FDest.ClearDestination();
    return;
  }
  FDestination = c.Address;
  FLatitude = c.Latitude;
  FLongitude = c.Longitude;
  FView.SetAddressVisible(true);
  FView.SetAddressText(FDestination);
  // Either coordinate at zero counts as no point: latitude 45.1 with longitude 0 is geocoded.
  if (FLatitude != 0 && FLongitude != 0) {
    PlaceMarker();
    return;
  }
  FDest.ClearDestination();
  // The generation is captured so that the answer is compared with FGeneration when it arrives.
  const quint64 generation = FGeneration;
  FDest.GeoCode(FDestination, [this, generation](bool found, double latitude, double longitude) {
    if (!found || generation != FGeneration)
      return; // no result, or the screen has moved on
    FLatitude = latitude;
    FLongitude = longitude;
    PlaceMarker();
  });
}

void TKestrowScan::PlaceMarker()
{
  FDest.ShowDestination(FLatitude, FLongitude, FDestination);
}

void TKestrowScan::SetMobileLabels(bool ButtonState)
{
  // These steps run in both states: the test button hidden, the camera and Session's scanned flag
  // following the state, and the send button rechecked.
  FView.SetLoadVisible(false);
  FView.SetCameraActive(ButtonState);
  FView.SetLongDescriptionVisible(false);
  FView.ActivateSendButton();
  Session().SetScanned(ButtonState);
  if (ButtonState) {
    // A document shows the record-type radios and the lumber checklist; its attachments tab shows
    // only for a QVX.
    if (!IsAsset()) {
      FView.SetMileageBarVisible(false);
      FView.SetRecTypeVisible(true);
      FCapture.FDMTSiteHazards->SetFilter(LumberFilter);
      FView.SelectLumber();
      FView.SetSiteHazardTabText(QStringLiteral("Site Hazards"));
      FView.SetAttachmentsTabVisible(FPrefix == QLatin1String("QV"));
    } else {
      FView.SetMileageBarVisible(true);
      FView.SetRecTypeVisible(false);
      FView.SetAttachmentsTabVisible(true);
      FCapture.FDMTSiteHazards->SetFilter(AssetFilter);
      FView.SetSiteHazardTabText(QStringLiteral("Inspection"));
    }
    FView.SetScanResetButton(QStringLiteral("Reset"), 1);
    // A tag of 1 is what makes IsScanned true.
    FScanResetTag = 1;
    return;
  }
  // The reset keeps the code, prefix, suffix and asset fields; only Forget clears them.
  ++FGeneration; // a geocoder answer that arrives after the reset is dropped
  FView.ShowPicturesTab();
  FView.SetMessageText(QStringLiteral("Press 'Scan' To Scan Barcode."));
  FView.SetScanResetButton(QStringLiteral("Scan"), 0);
  FScanResetTag = 0;
  // The picture numbering restarts at 0 along with the emptied list, so the next picture is
  // numbered anew.
  FPictureNumber = 0;
  FView.ClearPictures();
  FSoNo = 0;
  FFAHdrID = 0;
  FCurrentMileage = 0;
  FIds = {};
  FDestination.clear();
  FView.ClearComment();
  FView.SetAddressVisible(false);
  FView.SetAddressText(QString());
  FView.ClearOdometer();
  FView.ClearPreview();
  // Goes through the setter so that the view updates the send button and the tab colour.
  SetSiteHazardConfirmed(false);
  FHasChecklist = false;
  FAnswered.clear();
  FChecklistSent = false;
  FView.SelectLumber();
  FCapture.FDMTSiteHazards->SetFilter(LumberFilter);
  FView.SetSiteHazardTabVisible(false);
  FView.SetAttachmentsTabVisible(false);
  FLatitude = 0;
  FLongitude = 0;
  FDest.ClearDestination();
}
