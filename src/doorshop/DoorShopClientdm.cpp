/*
 * Builds the door-shop data module: six in-memory tables with fixed field lists, each paired with
 * its own server client, plus the indexes, filters, master links, door-count aggregates and event
 * hooks that tie them together. The regular and additional line tables both load from the same
 * configurator resource. They are split by the Additional flag and narrowed to the current door
 * order by SO_ID. The first module constructed becomes the global dmDoorShopClient. Comment edits
 * on regular lines raise the session's comment-change flag, and each post of a regular line sets
 * marks telling whether each comment departs from what the server sent.
 */
#include "DoorShopClientdm.h"

#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/ems/EmsFireDacClient.h"
#include "session/SecurityClientdm.h"
#include "session/Session.h"

// The global module, set by the first constructed instance and cleared only by that same
// instance's destructor.
TdmDoorShopClient *dmDoorShopClient = nullptr;

namespace {

// Creates a heap table with the given fields; the module deletes it in its destructor.
TMemTable *NewTable(const char *name, std::initializer_list<TFieldDef> fields)
{
  auto *table = new TMemTable(QString::fromLatin1(name));
  table->AddFields(fields);
  return table;
}

// Every client is built on the security module's provider and authentication object, so each
// door-shop request goes through them; the resource given here is set again by each load.
TEmsFireDacClient *NewClient(const char *resource)
{
  // The security module is created first and lives as long as the program.
  return new TEmsFireDacClient(dmSecurityClient->EMSProvider, dmSecurityClient->BackendAuth,
                               QString::fromLatin1(resource));
}

// The fields of a configurator line; the regular lines add the two comment marks.
constexpr TFieldDef LineFields[] = {
    {"SO_ID", ftInteger},
    {"LHQty", ftInteger},
    {"Size", ftString, 10},
    {"RHQty", ftInteger},
    {"SlabQty", ftInteger},
    {"DDQty", ftInteger},
    {"Hinges", ftString, 30},
    {"Finish", ftString, 30},
    {"Jamb", ftString, 30},
    {"DoorStop", ftString, 30},
    {"Drilling", ftString, 30},
    {"Height", ftString, 30},
    {"DOUBLE_DOOR", ftBoolean},
    {"FRENCH_DOOR", ftBoolean},
    {"HdrComment", ftMemo},
    {"DetailComment", ftMemo},
    {"Salesperson", ftString, 50},
    {"DEFAULT_JAMB", ftBoolean},
    {"FB_RC_QUANTITY", ftInteger},
    {"FBRCMC", ftString, 30},
    {"NoOfDoors", ftInteger},
    {"Specifications", ftString, 512, fkCalculated},
    {"ClassDesc", ftString, 255},
    {"Buyin", ftBoolean},
    {"DrillHeight", ftString, 20},
    {"DrillBackSet", ftString, 20},
    {"BFQty", ftInteger},
    {"Additional", ftBoolean},
    {"CONFIGURATOR_HDR_ID", ftInteger},
    {"CONFIGURATOR_DETAIL_ID", ftInteger},
};

// Both line tables get the same thirty fields; only the regular table takes the two comment marks
// that FDMTConfiguratorBeforePost writes, so that hook must stay on the regular table alone.
TMemTable *NewLineTable(const char *name, bool commentMarks)
{
  auto *table = new TMemTable(QString::fromLatin1(name));
  table->AddFields(LineFields);
  if (commentMarks)
    table->AddFields({{"HdrCommentUpdated", ftBoolean}, {"DetailCommentUpdated", ftBoolean}});
  return table;
}

// Adds a sum over NoOfDoors; the field is looked up once and captured, so each row is read by
// pointer rather than by name. Shown lines of 2 and 3 doors total 5.
TAggregate *AddTotalDoors(TMemTable *table)
{
  const TField *doors = table->FieldByName(QStringLiteral("NoOfDoors"));
  return table->AddAggregate(QStringLiteral("TotalDoors"), TAggregateKind::Sum, QString(),
                             [doors](const TRowValues &row) { return row.AsFloat(doors); });
}

// A comment's text against the value the server sent, compared as variants: a NULL sent value
// differs from every text.
bool CommentDiffers(const TField *field)
{
  // OldValue is the value as loaded. A loaded "Rush" edited to "Rush " differs and sets the mark;
  // a comment left as loaded clears it.
  const TFDValue old = field->OldValue();
  return std::holds_alternative<std::monostate>(old) || field->AsString() != ValueAsString(old);
}

} // namespace

// The tables are created before the clients, and the body then pairs each table with its own
// client; both line clients start on the GetConfigurator resource.
TdmDoorShopClient::TdmDoorShopClient(QObject *parent)
    : QObject(parent), FDMTDoorShop(NewTable("FDMTDoorShop", {{"SO_ID", ftInteger},
                                                              {"STATUS", ftString, 1},
                                                              {"JOB_SCHEDULE_ID", ftInteger},
                                                              {"SUBJECT", ftString, 100},
                                                              {"COLOR", ftInteger},
                                                              {"NUMBER_OF_DOORS", ftInteger},
                                                              {"SO_NO", ftInteger},
                                                              {"SoStatus", ftString, 10},
                                                              {"HOLD", ftString, 1},
                                                              {"QVX_NO", ftString, 10},
                                                              {"EXP_SHIP_DATE", ftDateTime},
                                                              {"SCHEDULE_DATE", ftDateTime},
                                                              {"SalesPerson", ftString, 25},
                                                              {"PONO", ftString, 30},
                                                              {"InProgress", ftInteger},
                                                              {"RESOURCE_ID", ftInteger},
                                                              {"JobStarts", ftInteger},
                                                              {"StartingResourceID", ftInteger},
                                                              {"EndingResourceID", ftInteger},
                                                              {"COMMENT", ftMemo},
                                                              {"JobStarted", ftInteger}})),
      FDMTStatuses(NewTable("FDMTStatuses", {{"STATUS_CNTL_ID", ftInteger},
                                             {"STATUS_CNTL_CODE", ftString, 10},
                                             {"DESCRIPTION", ftString, 30},
                                             {"COLOR", ftInteger},
                                             {"FONT_COLOR", ftInteger}})),
      FDMTConfigurator(NewLineTable("FDMTConfigurator", true)),
      FDMTAdditional(NewLineTable("FDMTAdditional", false)),
      FDMTResources(NewTable("FDMTResources", {{"DESCRIPTION", ftString, 30},
                                               {"RESOURCE_TYPE_ID", ftInteger},
                                               {"RESOURCE_ID", ftInteger},
                                               {"COLOR", ftInteger},
                                               {"ALPHA_COLOR", ftLargeint}})),
      FDMTShippingTags(NewTable("FDMTShippingTags", {{"Status", ftString, 20}})),
      EMSFDClientDoorShop(NewClient("DoorShop/GetDoorShop")),
      EMSFDClientStatuses(NewClient("DoorShop/GetStatuses")),
      EMSFDClientConfigurator(NewClient("DoorShop/GetConfigurator")),
      EMSFDClientAdditional(NewClient("DoorShop/GetConfigurator")),
      EMSFDClientResources(NewClient("DoorShop/GetResources")),
      EMSFDShippingTags(NewClient("doorshop/PostShippingTags"))
{
  // Only the first instance claims the global pointer; a later one is reachable only through its
  // own reference.
  if (!dmDoorShopClient)
    dmDoorShopClient = this;
  FInstanceOwner = true;

  EMSFDClientDoorShop->AddTable(FDMTDoorShop);
  EMSFDClientStatuses->AddTable(FDMTStatuses);
  EMSFDClientConfigurator->AddTable(FDMTConfigurator);
  EMSFDClientAdditional->AddTable(FDMTAdditional);
  EMSFDClientResources->AddTable(FDMTResources);
  EMSFDShippingTags->AddTable(FDMTShippingTags);

  // Door orders sort by schedule date, then by order number within the same date.
  FDMTDoorShop->SetIndexFieldNames(QStringLiteral("SCHEDULE_DATE;SO_NO"));
  // Both line tables share one sort: by order, bought-in flag, height, then size.
  const QString lineIndex = QStringLiteral("SO_ID;Buyin;Height;Size");
  FDMTConfigurator->SetIndexFieldNames(lineIndex);
  FDMTAdditional->SetIndexFieldNames(lineIndex);
  // Both line tables receive the same configurator rows; these filters split them into regular
  // lines (Additional false) and additional lines (Additional true).
  FDMTConfigurator->SetFilter(QStringLiteral("Additional=0"));
  FDMTAdditional->SetFilter(QStringLiteral("Additional=1"));
  // The master link keeps only lines whose SO_ID matches the current door order, so moving through
  // the order list changes the lines both tables show, and the aggregates below total only those.
  FDMTConfigurator->SetMasterSource(FDMTDoorShop, QStringLiteral("SO_ID"));
  FDMTAdditional->SetMasterSource(FDMTDoorShop, QStringLiteral("SO_ID"));
  FConfiguratorTotalDoors = AddTotalDoors(FDMTConfigurator);
  FAdditionalTotalDoors = AddTotalDoors(FDMTAdditional);

  // Specifications is a calculated field, computed for both tables by one handler from the row's
  // class, door type and drilling.
  FDMTConfigurator->OnCalcFields = [this](TMemTable *DataSet) { FDMTConfiguratorCalcFields(DataSet); };
  FDMTAdditional->OnCalcFields = [this](TMemTable *DataSet) { FDMTConfiguratorCalcFields(DataSet); };
  // BeforePost is hooked on the regular table only, the one that has the comment-mark fields.
  FDMTConfigurator->BeforePost = [this](TMemTable *DataSet) { FDMTConfiguratorBeforePost(DataSet); };
  // Editing either comment of a regular line runs CommentFieldChange, which rechecks both comments
  // of the current row.
  for (const char *name : {"HdrComment", "DetailComment"})
    FDMTConfigurator->FieldByName(QLatin1String(name))->OnChange = [this](TField *) { CommentFieldChange(); };
}

// The clients, which were given the tables with AddTable, are deleted before the tables.
TdmDoorShopClient::~TdmDoorShopClient()
{
  for (TEmsFireDacClient *client : {EMSFDClientDoorShop, EMSFDClientStatuses, EMSFDClientConfigurator,
                                    EMSFDClientAdditional, EMSFDClientResources, EMSFDShippingTags})
    delete client;
  // the lines before the orders they follow
  for (TMemTable *table :
       {FDMTConfigurator, FDMTAdditional, FDMTShippingTags, FDMTResources, FDMTStatuses, FDMTDoorShop})
    delete table;
  // The global is cleared only when it points to this instance, leaving another module's claim
  // intact.
  if (dmDoorShopClient == this)
    dmDoorShopClient = nullptr;
}

TAggregate *TdmDoorShopClient::ConfiguratorTotalDoors() const
{
  return FConfiguratorTotalDoors;
}
TAggregate *TdmDoorShopClient::AdditionalTotalDoors() const
{
  return FAdditionalTotalDoors;
}

// Shared load step: names the table's server query, points the client at the resource, adds the
// Database parameter from the global settings and fetches; a failure of GetData reaches the
// caller.
void TdmDoorShopClient::Load(TMemTable *table, TEmsFireDacClient *client, const QString &queryName,
                             const QString &resource)
{
  table->SetServerTableName(queryName);
  client->SetResource(resource);
  client->AddParameter(QStringLiteral("Database"), Global::Database);
  client->GetData();
}

void TdmDoorShopClient::LoadStatuses()
{
  Load(FDMTStatuses, EMSFDClientStatuses, QStringLiteral("qryStatuses"),
       QStringLiteral("DoorShop/GetStatuses"));
}

void TdmDoorShopClient::LoadResources()
{
  Load(FDMTResources, EMSFDClientResources, QStringLiteral("qryResources"),
       QStringLiteral("DoorShop/GetResources"));
}

void TdmDoorShopClient::LoadDoorShop(qint32 resourceID)
{
  // ResourceID is added in decimal text before the common parameters; 42 is sent as "42".
  EMSFDClientDoorShop->AddParameter(QStringLiteral("ResourceID"), QString::number(resourceID));
  Load(FDMTDoorShop, EMSFDClientDoorShop, QStringLiteral("qryDoorShop"),
       QStringLiteral("DoorShop/GetDoorShop"));
}

void TdmDoorShopClient::LoadConfigurator()
{
  Load(FDMTConfigurator, EMSFDClientConfigurator, QStringLiteral("qryConfigurator"),
       QStringLiteral("DoorShop/GetConfigurator"));
}

void TdmDoorShopClient::LoadAdditional()
{
  // Same resource and query name as LoadConfigurator, but through its own client into its own
  // table, where the Additional=1 filter keeps the additional lines.
  Load(FDMTAdditional, EMSFDClientAdditional, QStringLiteral("qryConfigurator"),
       QStringLiteral("DoorShop/GetConfigurator"));
}

void TdmDoorShopClient::CancelOrderChanges()
{
  TMemTable *lines = FDMTConfigurator;
  // Works on the regular lines only; an inactive table has nothing to undo.
  if (!lines->Active())
    return;
  // Cancel drops a pending edit first, so RevertRecord then undoes the changes already posted to
  // the cache.
  lines->Cancel();
  // The current row id is kept so the cursor can return to it after the reverts have moved through
  // the rows.
  const TRowId current = lines->CurrentRowId();
  // The ids are gathered from the view before any revert, so each revert reaches its row by id
  // rather than by view position; the view holds only the current order's regular lines, so other
  // orders keep their changes.
  std::vector<TRowId> ids;
  for (int row = 0; row < lines->RecordCount(); ++row)
    ids.push_back(lines->ViewRowId(row));
  for (TRowId id : ids)
    if (lines->GotoRow(id))
      lines->RevertRecord();
  // A negative id means there was no current row, so none is restored.
  if (current >= 0)
    lines->GotoRow(current);
}

bool TdmDoorShopClient::LocateResource(qint32 resourceID)
{
  // An inactive table returns false without searching; the id is widened to 64 bits for the
  // comparison with RESOURCE_ID.
  return FDMTResources->Active() && FDMTResources->Locate(QStringLiteral("RESOURCE_ID"), qint64(resourceID));
}

void TdmDoorShopClient::SetScheduleFilter(bool allActive, const QDate &date)
{
  // All active clears the filter, so every loaded order shows.
  if (allActive) {
    FDMTDoorShop->SetFilter(QString());
    return;
  }
  // The day's window runs from midnight of date up to, but not including, midnight of the next
  // day: an order at any time that day passes, one at the next midnight does not.
  const TDateTime day = TDateTime::FromQDate(date);
  const TDateTime next = TDateTime::FromQDate(date.addDays(1));
  FDMTDoorShop->SetFilter(
      std::vector<TFilterTerm>{{QStringLiteral("SCHEDULE_DATE"), TFilterOp::GreaterEqual, day},
                               {QStringLiteral("SCHEDULE_DATE"), TFilterOp::Less, next}});
}

QString TdmDoorShopClient::Specifications(const QString &classDesc, bool frenchDoor, bool buyin,
                                          const QString &drillHeight, const QString &drillBackSet)
{
  // Class "Flush", not French, not bought in, drilling "36" and "2-3/8" gives "Flush; 36@2-3/8; ";
  // the same line as a French door gives "Flush; French Door: " with no drilling.
  QString text = classDesc + QStringLiteral("; ");
  if (frenchDoor)
    return text + QStringLiteral("French Door: ");
  if (!buyin)
    text += drillHeight + QLatin1Char('@') + drillBackSet + QStringLiteral("; ");
  return text;
}

void TdmDoorShopClient::FDMTConfiguratorCalcFields(TMemTable *DataSet)
{
  // DataSet is whichever line table is calculating, so fields are looked up on it rather than on
  // FDMTConfigurator.
  auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
  field("Specifications")
      ->SetAsString(Specifications(field("ClassDesc")->AsString(), field("FRENCH_DOOR")->AsBoolean(),
                                   field("Buyin")->AsBoolean(), field("DrillHeight")->AsString(),
                                   field("DrillBackSet")->AsString()));
}

void TdmDoorShopClient::FDMTConfiguratorBeforePost(TMemTable *DataSet)
{
  auto field = [DataSet](const char *name) { return DataSet->FieldByName(QLatin1String(name)); };
  // Both marks are set on every post of a regular line, so a comment returned to its loaded text
  // clears its mark again.
  field("HdrCommentUpdated")->SetAsBoolean(CommentDiffers(field("HdrComment")));
  field("DetailCommentUpdated")->SetAsBoolean(CommentDiffers(field("DetailComment")));
}

void TdmDoorShopClient::CommentFieldChange()
{
  // Only a text that really differs from the server's counts as a change worth asking about.
  for (const char *name : {"HdrComment", "DetailComment"}) {
    const TField *comment = FDMTConfigurator->FieldByName(QLatin1String(name));
    // Unlike CommentDiffers, the loaded value is compared here only through its text form.
    if (comment->AsString() != ValueAsString(comment->OldValue())) {
      Session().SetCommentChange(true);
      return;
    }
  }
}
