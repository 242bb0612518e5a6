#pragma once

#include <QObject>
#include <QString>

#include <vector>

#include "codec/DateTime.h"
#include "framework/ems/EmsFireDacClient.h"

class TMemTable;

// The lookups of scanned codes (sales orders, work orders, purchase orders, fixed assets with their
// attachments and inspections, serialized assets, employees, QVX numbers with their attachments), the
// site-hazard and inspection checklist, and the uploads of pictures and checklist rows. Every client
// runs on the security module's provider and authentication, in the logged-in user's session.
// Failures of a load or a post reach the caller. Main thread only.
class TdmCaptureClient : public QObject {
  Q_OBJECT

public:
  explicit TdmCaptureClient(QObject *parent = nullptr);
  ~TdmCaptureClient() override;

  // Lookups through the shared client EMSFDClientCapture.
  TMemTable *const FDMTSoHdr;
  TMemTable *const FDMTWOHdr;
  TMemTable *const FDMTPOHdr;
  TMemTable *const FDMTFAHdr;
  TMemTable *const FDMTFASerialized;
  TMemTable *const FDMTEmployee;
  TEmsFireDacClient *const EMSFDClientCapture;

  // Tables with a client of their own.
  TMemTable *const FDMTQVXNo;
  TEmsFireDacClient *const EMSFDClientQVXNo;
  TMemTable *const FDMTQVXAttachments;
  TEmsFireDacClient *const EMSFDClientQVXAttachments;
  TMemTable *const FDMTFAAttach;
  TEmsFireDacClient *const EMSFDClientFAAttach;
  TMemTable *const FDMTInspections;
  TEmsFireDacClient *const EMSFDClientInspections;
  TMemTable *const FDMTSiteHazards; // filtered to REC_TYPE = 'L' until a caller says otherwise
  TEmsFireDacClient *const EMSFDClientSiteHazards;
  TMemTable *const FDMTAttachments; // filled row by row, then uploaded
  TEmsFireDacClient *const EMSFDClientAttachments;

  // Purchase-order lines: the receiving frame shows the table, nothing loads it.
  TMemTable *const FDMTPODetail;
  TEmsFireDacClient *const EMSFDClientPODetail;

  enum class TLookup {
    SoHdr,
    WOHdr,
    POHdr,
    FAHdr,
    FASerialized,
    Employee,
    QVXNo,
    QVXAttachments,
    FAAttach,
    Inspections,
    SiteHazards
  };

  // A lookup by its key: the table's server query name and the client's resource are set, `Database`
  // and the key parameter are added (replacing those of the same name; other parameters of earlier
  // lookups through the same client stay and are sent again), and the answer's table of that name
  // replaces the table's rows. Tables of the shared client that this lookup does not name keep the
  // rows of their own last lookup. Returns whether the document was found (the table is not empty).
  bool Lookup(TLookup lookup, const QString &keyValue);
  TMemTable *LookupTable(TLookup lookup) const;
  TEmsFireDacClient *LookupClient(TLookup lookup) const;

  // The uploads: the cached changes of the table go to "Capture/PostAttachments?Database=" or
  // "Capture/PostHazards?Database=" + the database, with no request parameters; an empty answer commits
  // them, anything else raises and keeps them. `run` runs the request (see TEmsFireDacClient).
  void PostAttachments(const TEmsFireDacClient::TRunner &run = {});
  void PostHazards(const TEmsFireDacClient::TRunner &run = {});

  // The inspection's text: "Tue. March 5/2024, 02:30 PM; Mileage: 12345".
  void FDMTInspectionsCalcFields(TMemTable *DataSet);
  static QString InspectionDescription(TDateTime saved, qint64 odometer);

private:
  struct TLookupDef;
  const TLookupDef &Def(TLookup lookup) const;
  void Upload(TEmsFireDacClient *client, const QString &resource, TMemTable *table,
              const TEmsFireDacClient::TRunner &run);

  std::vector<TLookupDef> FLookups; // by TLookup
  bool FInstanceOwner = false;
};

extern TdmCaptureClient *dmCaptureClient;
