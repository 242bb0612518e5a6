/*
 * Builds the capture module's memory tables and the EMS clients that load and post them, then runs
 * key lookups and uploads through those pairs. The constructor records eleven lookups in FLookups
 * in TLookup order. Tables with a client of their own are attached to it once. The six tables on
 * EMSFDClientCapture are attached only while their own lookup runs, so one answer fills one table.
 * Lookup resolves a TLookup to its definition, sets the query name, resource and parameters, and
 * calls GetData. The uploads point a client at a resource that carries the database and post a
 * table's cached changes. The inspection table's calculated Description field is filled by
 * InspectionDescription.
 */
#include "CaptureClientdm.h"

#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/ems/EmsFireDacClient.h"
#include "session/SecurityClientdm.h"

#include <QLocale>

// Only the first instance constructed sets this, and only that instance clears it again in its
// destructor.
TdmCaptureClient *dmCaptureClient = nullptr;

namespace {

// The caller owns the returned table; the module's destructor deletes each table it made here.
TMemTable *NewTable(const char *name, std::initializer_list<TFieldDef> fields)
{
  auto *table = new TMemTable(QString::fromLatin1(name));
  table->AddFields(fields);
  return table;
}

// With no resource given, the client is pointed at one later: by Lookup through SetResource, or by
// Upload.
TEmsFireDacClient *NewClient(const QString &resource = QString())
{
  // The security module is created first and lives as long as the program.
  return new TEmsFireDacClient(dmSecurityClient->EMSProvider, dmSecurityClient->BackendAuth, resource);
}

// The first character of a locale format that is not part of a field, else the fallback.
QString SeparatorOf(const QString &format, const QString &fields, const QString &fallback)
{
  // Format letters and quote marks are skipped, and the first other character decides. For
  // "M/d/yy" the first such character is '/'. For "dd.MM.yyyy" it is '.'. For "d MMM yyyy" it is a
  // space, which gives the fallback instead.
  for (const QChar c : format) {
    if (fields.contains(c) || c == QLatin1Char('\''))
      continue;
    return c.isSpace() ? fallback : QString(c);
  }
  // A format made only of field letters and quotes, such as "yyyyMMdd", has no separator and gives
  // the fallback.
  return fallback;
}

} // namespace

// One lookup's settings. Table and Client point at the module's own members and are not owned
// here.
struct TdmCaptureClient::TLookupDef {
  TMemTable *Table;
  TEmsFireDacClient *Client;
  QString QueryName;
  QString Resource;
  QString KeyParam;
  bool Shared; // on EMSFDClientCapture with the other lookup tables
};

// Members are initialised in their declaration order in the header, which this list follows;
// EMSFDClientCapture therefore exists before the lambda below compares against it. Each NewClient
// call dereferences dmSecurityClient, so the security module must be constructed first.
TdmCaptureClient::TdmCaptureClient(QObject *parent)
    : QObject(parent), FDMTSoHdr(NewTable("FDMTSoHdr", {{"SO_DETAIL_ID", ftInteger},
                                                        {"SHIP_TO_ADD_1", ftString, 40},
                                                        {"SHIP_TO_CITY", ftString, 20},
                                                        {"SHIP_TO_STATE", ftString, 2},
                                                        {"PICTURE_COUNT", ftInteger},
                                                        {"SO_ID", ftInteger},
                                                        {"SO_NO", ftInteger},
                                                        {"LATITUDE", ftFloat},
                                                        {"LONGITUDE", ftFloat},
                                                        {"WO_HDR_ID", ftInteger},
                                                        {"HouseComponent", ftString, 40}})),
      FDMTWOHdr(NewTable("FDMTWOHdr", {{"SO_DETAIL_ID", ftInteger},
                                       {"WO_HDR_ID", ftInteger},
                                       {"PICTURE_COUNT", ftInteger},
                                       {"SO_ID", ftInteger},
                                       {"WO_NO", ftInteger},
                                       {"SO_NO", ftInteger},
                                       {"SoPictureCount", ftInteger},
                                       {"HouseComponent", ftString, 40},
                                       {"LATITUDE", ftFloat},
                                       {"LONGITUDE", ftFloat},
                                       {"SHIP_TO_ADD_1", ftString, 40},
                                       {"SHIP_TO_CITY", ftString, 20},
                                       {"SHIP_TO_STATE", ftString, 2},
                                       {"ATTACHMENT_PATH", ftString, 100}})),
      FDMTPOHdr(NewTable("FDMTPOHdr", {{"PICTURE_COUNT", ftInteger},
                                       {"PO", ftString, 20},
                                       {"PO_ID", ftInteger},
                                       {"PODesc", ftString, 50},
                                       {"ATTACHMENT_PATH", ftString, 100},
                                       {"LATITUDE", ftFloat},
                                       {"LONGITUDE", ftFloat},
                                       {"SO_ID", ftInteger},
                                       {"PO_ADD1", ftString, 40},
                                       {"PO_CITY", ftString, 20},
                                       {"PO_STATE", ftString, 15}})),
      FDMTFAHdr(NewTable("FDMTFAHdr", {{"FA_HDR_ID", ftInteger},
                                       {"DESCRIPTION", ftString, 100},
                                       {"PICTURE_COUNT", ftInteger},
                                       {"SERIAL_NO", ftString, 50},
                                       {"Location", ftString, 30},
                                       {"ATTACHMENT_PATH", ftString, 100},
                                       {"CURRENT_MILEAGE", ftInteger},
                                       {"UNIT_NO", ftString, 25},
                                       {"FA_CLASS_ID", ftInteger}})),
      FDMTFASerialized(NewTable("FDMTFASerialized", {{"FA_HDR_ID", ftInteger},
                                                     {"DESCRIPTION", ftString, 100},
                                                     {"PICTURE_COUNT", ftInteger},
                                                     {"SERIAL_NO", ftString, 50},
                                                     {"Location", ftString, 30},
                                                     {"FA_SERIALIZED_ID", ftInteger},
                                                     {"FA_CLASS_ID", ftInteger}})),
      FDMTEmployee(NewTable("FDMTEmployee", {{"PICTURE_COUNT", ftInteger},
                                             {"EMP_NO", ftInteger},
                                             {"EMP_ID", ftInteger},
                                             {"EmpName", ftString, 50},
                                             {"ATTACHMENT_PATH", ftString, 100}})),
      EMSFDClientCapture(NewClient()), FDMTQVXNo(NewTable("FDMTQVXNo", {{"ENG_JOBS_HDR_ID", ftInteger},
                                                                        {"QVX_NO", ftString, 10},
                                                                        {"ADDRESS_1", ftString, 50},
                                                                        {"CITY", ftString, 50},
                                                                        {"PROVINCE", ftString, 50},
                                                                        {"LATITUDE", ftFloat},
                                                                        {"LONGITUDE", ftFloat}})),
      EMSFDClientQVXNo(NewClient()),
      FDMTQVXAttachments(
          NewTable("FDMTQVXAttachments", {{"DESCRIPTION", ftString, 255}, {"COMMAND", ftString, 255}})),
      EMSFDClientQVXAttachments(NewClient()),
      FDMTFAAttach(
          NewTable("FDMTFAAttach",
                   {{"FA_HDR_ID", ftInteger}, {"DESCRIPTION", ftString, 100}, {"COMMAND", ftString, 512}})),
      EMSFDClientFAAttach(NewClient()),
      FDMTInspections(NewTable("FDMTInspections", {{"FA_HDR_ID", ftInteger},
                                                   {"SO_SITE_HAZARD_HDR_ID", ftInteger},
                                                   {"DATE_SAVED", ftDateTime},
                                                   {"ODOMETER_READING", ftInteger},
                                                   {"Description", ftString, 50, fkCalculated}})),
      EMSFDClientInspections(NewClient()),
      FDMTSiteHazards(NewTable("FDMTSiteHazards", {{"SITE_HAZARD_CNTL_ID", ftInteger},
                                                   {"SEQ", ftInteger},
                                                   {"REC_TYPE", ftString, 1},
                                                   {"DESCRIPTION", ftString, 100},
                                                   {"SHORT_DESCRIPTION", ftString, 20},
                                                   {"ProcessRec", ftBoolean},
                                                   {"SO_ID", ftInteger},
                                                   {"WO_HDR_ID", ftInteger},
                                                   {"USER_LOGIN_ID", ftInteger},
                                                   {"ENG_JOBS_HDR_ID", ftInteger},
                                                   {"DEFAULT_STATUS", ftBoolean},
                                                   {"COMMENT", ftMemo},
                                                   {"FA_HDR_ID", ftInteger},
                                                   {"CURRENT_MILEAGE", ftInteger},
                                                   {"PO_ID", ftInteger},
                                                   {"SEVERITY", ftInteger}})),
      EMSFDClientSiteHazards(NewClient(QStringLiteral("Capture/PostHazards"))),
      FDMTAttachments(NewTable("FDMTAttachments", {{"USER_LOGIN_ID", ftInteger},
                                                   {"REC_TYPE", ftString, 5},
                                                   {"LATITUDE", ftFloat},
                                                   {"LONGITUDE", ftFloat},
                                                   {"DOCUMENT_ID", ftInteger},
                                                   {"BITMAP", ftBlob},
                                                   {"Modified", ftBoolean},
                                                   {"DESCRIPTION", ftString, 100},
                                                   {"TRUSS_INSPECTION_STATUS", ftBoolean}})),
      EMSFDClientAttachments(NewClient(QStringLiteral("Capture/PostAttachments"))),
      FDMTPODetail(NewTable("FDMTPODetail", {{"PART_NO_DESC", ftString, 100},
                                             {"UOM", ftString, 6},
                                             {"QTY_ORDERED", ftBCD, 0, fkData, "0.00"},
                                             {"QTY_REC_TODATE", ftBCD},
                                             {"QTY_RTN_TODATE", ftFloat},
                                             {"UPC", ftString, 255},
                                             {"QTY_OS", ftFloat}})),
      EMSFDClientPODetail(NewClient(QStringLiteral("Capture/GetPODetail")))
{
  // A second instance leaves the global pointing at the first one.
  if (!dmCaptureClient)
    dmCaptureClient = this;
  FInstanceOwner = true;

  // Shared is true exactly when the client is EMSFDClientCapture. Each other client gets its table
  // here, once; Lookup swaps the shared tables in and out instead.
  auto lookup = [this](TMemTable *table, TEmsFireDacClient *client, const char *queryName,
                       const char *resource, const char *keyParam) {
    FLookups.push_back({table, client, QString::fromLatin1(queryName), QString::fromLatin1(resource),
                        QString::fromLatin1(keyParam), client == EMSFDClientCapture});
    if (client != EMSFDClientCapture)
      client->AddTable(table);
  };
  // In the order of TLookup.
  lookup(FDMTSoHdr, EMSFDClientCapture, "qrySOInfo", "Capture/SO", "SO_NO");
  // Def indexes FLookups by the enum's value, so these calls must stay in the order of TLookup's
  // members.
  lookup(FDMTWOHdr, EMSFDClientCapture, "qryWOInfo", "Capture/WO", "WO_NO");
  lookup(FDMTPOHdr, EMSFDClientCapture, "qryPOInfo", "Capture/PO", "PO_ID");
  lookup(FDMTFAHdr, EMSFDClientCapture, "qryFAInfo", "Capture/FA", "FA_HDR_ID");
  lookup(FDMTFASerialized, EMSFDClientCapture, "qryFASerInfo", "Capture/FASerialized", "FA_SERIALIZED_ID");
  lookup(FDMTEmployee, EMSFDClientCapture, "qryEmpInfo", "Capture/Employee", "EMP_ID");
  // QVXNo and QVXAttachments are both keyed on QVX_NO but use separate clients, so both tables can
  // hold rows at the same time.
  lookup(FDMTQVXNo, EMSFDClientQVXNo, "qryQVXInfo", "Capture/QVX", "QVX_NO");
  lookup(FDMTQVXAttachments, EMSFDClientQVXAttachments, "qryQVXAttach", "Capture/QVXAttach", "QVX_NO");
  lookup(FDMTFAAttach, EMSFDClientFAAttach, "qryGetFAAttach", "Capture/FAAttachments", "FA_HDR_ID");
  lookup(FDMTInspections, EMSFDClientInspections, "qryGetFAInspections", "Capture/FAInspections",
         "FA_HDR_ID");
  // Site hazards are looked up by FA_CLASS_ID, and the answer goes to a client that PostHazards
  // also uses.
  lookup(FDMTSiteHazards, EMSFDClientSiteHazards, "qrySiteHazards", "Capture/SOHazards", "FA_CLASS_ID");

  // Gives the table its server name before any lookup runs; Lookup sets the same name again from
  // its definition each time.
  FDMTFASerialized->SetServerTableName(QStringLiteral("qryFASerInfo"));
  // Only rows whose REC_TYPE is 'L' are visible until a caller changes the filter.
  FDMTSiteHazards->SetFilter(QStringLiteral("REC_TYPE = 'L'"));
  // The callback captures this, so it is valid only while the module lives; the destructor deletes
  // the table along with the rest.
  FDMTInspections->OnCalcFields = [this](TMemTable *DataSet) { FDMTInspectionsCalcFields(DataSet); };
  // Attachments and purchase-order lines are not lookups, so their tables are bound to their
  // clients here instead of through FLookups.
  EMSFDClientAttachments->AddTable(FDMTAttachments);
  EMSFDClientPODetail->AddTable(FDMTPODetail);
  // Opened at once so that pictures can be appended row by row before any upload.
  FDMTAttachments->Open();
}

// Clients are deleted before the tables they were given, so no client is left holding a deleted
// table.
TdmCaptureClient::~TdmCaptureClient()
{
  for (TEmsFireDacClient *client :
       {EMSFDClientCapture, EMSFDClientQVXNo, EMSFDClientQVXAttachments, EMSFDClientFAAttach,
        EMSFDClientInspections, EMSFDClientSiteHazards, EMSFDClientAttachments, EMSFDClientPODetail})
    delete client;
  for (TMemTable *table :
       {FDMTSoHdr, FDMTWOHdr, FDMTPOHdr, FDMTFAHdr, FDMTFASerialized, FDMTEmployee, FDMTQVXNo,
        FDMTQVXAttachments, FDMTFAAttach, FDMTInspections, FDMTSiteHazards, FDMTAttachments, FDMTPODetail})
    delete table;
  // Another instance may have become the global, so it is cleared only when it points here.
  if (dmCaptureClient == this)
    dmCaptureClient = nullptr;
}

// at() throws std::out_of_range for a value outside FLookups, rather than reading past the end.
const TdmCaptureClient::TLookupDef &TdmCaptureClient::Def(TLookup lookup) const
{
  return FLookups.at(size_t(lookup));
}

// Both accessors return what the definition recorded: for the six shared lookups, the client is
// EMSFDClientCapture.
TMemTable *TdmCaptureClient::LookupTable(TLookup lookup) const
{
  return Def(lookup).Table;
}

TEmsFireDacClient *TdmCaptureClient::LookupClient(TLookup lookup) const
{
  return Def(lookup).Client;
}

bool TdmCaptureClient::Lookup(TLookup lookup, const QString &keyValue)
{
  const TLookupDef &def = Def(lookup);
  // With Lookup(WOHdr, "1234"), all six shared tables are detached from EMSFDClientCapture and
  // only FDMTWOHdr is attached again. The answer's WO table then lands there alone.
  if (def.Shared) {
    // Only the looked-up table takes the answer; the others keep their last lookup's rows.
    for (const TLookupDef &other : FLookups)
      if (other.Shared)
        EMSFDClientCapture->RemoveTable(other.Table);
    EMSFDClientCapture->AddTable(def.Table);
  }
  // Both are set on every call because the shared client serves six queries and six resources in
  // turn.
  def.Table->SetServerTableName(def.QueryName);
  def.Client->SetResource(def.Resource);
  // Database comes from the program-wide setting, and the key goes under the parameter name its
  // definition gives, for example SO_NO for a sales order.
  def.Client->AddParameter(QStringLiteral("Database"), Global::Database);
  def.Client->AddParameter(def.KeyParam, keyValue);
  // Failures of GetData propagate to the caller; the found check below is then never reached.
  def.Client->GetData();
  // An empty answer means nothing matches the key, and the result is false.
  return !def.Table->IsEmpty();
}

// The database travels in the resource's query string. ClearParameters drops the Database and key
// parameters an earlier Lookup left on the same client. This matters for EMSFDClientSiteHazards,
// which serves both Lookup(SiteHazards) and PostHazards. The resource is also overwritten, so the
// next Lookup on that client sets its own again.
void TdmCaptureClient::Upload(TEmsFireDacClient *client, const QString &resource, TMemTable *table,
                              const TEmsFireDacClient::TRunner &run)
{
  client->SetResource(resource + QStringLiteral("?Database=") + Global::Database);
  client->ClearParameters();
  client->PostUpdates(*table, run);
}

void TdmCaptureClient::PostAttachments(const TEmsFireDacClient::TRunner &run)
{
  Upload(EMSFDClientAttachments, QStringLiteral("Capture/PostAttachments"), FDMTAttachments, run);
}

void TdmCaptureClient::PostHazards(const TEmsFireDacClient::TRunner &run)
{
  Upload(EMSFDClientSiteHazards, QStringLiteral("Capture/PostHazards"), FDMTSiteHazards, run);
}

// Traced for 2024-03-05 14:30 with odometer 12345 in a locale whose short date format is "M/d/yy".
// The day name gives "Tue", then ". " and "March 5". The date separator '/' joins "2024", and the
// hour 14 becomes "02". The time separator joins "30", and " PM; Mileage: 12345" ends the text.
QString TdmCaptureClient::InspectionDescription(TDateTime saved, qint64 odometer)
{
  // A default-constructed QLocale, so the names and separators follow whichever locale is the
  // default at call time.
  const QLocale locale;
  const QDate date = saved.ToQDate();
  const QTime time = saved.ToQTime();
  // The letters passed are the QLocale format fields; "/" and ":" are used when the short formats
  // give no usable separator.
  const QString dateSeparator = SeparatorOf(locale.dateFormat(QLocale::ShortFormat),
                                            QStringLiteral("dMyhHmsaAPtz"), QStringLiteral("/"));
  const QString timeSeparator = SeparatorOf(locale.timeFormat(QLocale::ShortFormat),
                                            QStringLiteral("dMyhHmsaAPtz"), QStringLiteral(":"));
  // Hours 0 and 12 both show as 12, and 13 through 23 become 1 through 11; the AM/PM suffix below
  // is chosen from the unreduced hour.
  const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  // The separator goes between the day and the year only; the month name and day are joined by a
  // space.
  const QString text = locale.dayName(date.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(". ") +
                       locale.monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
                       QString::number(date.day()) + dateSeparator + QString::number(date.year()) +
                       QStringLiteral(", ") + QStringLiteral("%1").arg(hour12, 2, 10, QLatin1Char('0')) +
                       timeSeparator + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')) +
                       (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM")) +
                       QStringLiteral("; Mileage: ") + QString::number(odometer);
  return text;
}

// Called through OnCalcFields for the current record, it reads DATE_SAVED and ODOMETER_READING.
// The cut to 50 characters matches the size declared for the calculated Description field.
void TdmCaptureClient::FDMTInspectionsCalcFields(TMemTable *DataSet)
{
  // A text longer than the field is cut to its 50 characters.
  DataSet->FieldByName(QStringLiteral("Description"))
      ->SetAsString(
          InspectionDescription(DataSet->FieldByName(QStringLiteral("DATE_SAVED"))->AsDateTime(),
                                DataSet->FieldByName(QStringLiteral("ODOMETER_READING"))->AsLargeInt())
              .left(50));
}
