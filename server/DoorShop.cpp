/*
 * Creates the door-shop tables in a company's SQLite database, optionally fills them with demo
 * rows, and describes the four session-access load resources that read them. EnsureTables looks
 * for DOOR_SCHEDULE in sqlite_master and, only when it is absent, runs the Schema statements and
 * then Seed inside one transaction, rolling back on any exception. Seed writes every date relative
 * to `today` as TDateTime milliseconds and finishes by deriving each schedule row's door count
 * from the configurator lines it has just inserted. LoadResources assembles path, query name,
 * source table, FROM clause, parameters and columns through the helpers C, Key, Constant and Load.
 */
#include "DoorShop.h"

#include "DemoSeed.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "codec/DateTime.h"
#include "codec/SysUtils.h"

namespace DoorShop {

namespace {

using K = TColumnKind;

// Size stays 0 where callers pass none, which in the lists below is every Integer, DateTime, Memo,
// Boolean and Float column; only Text columns are given a length.
TServerColumn C(const char *name, TColumnKind kind, int size = 0)
{
  TServerColumn c;
  c.Name = QLatin1String(name);
  c.Kind = kind;
  c.Size = size;
  return c;
}

// Key columns are always Integer here; the flag marks each resource's row identifier
// (STATUS_CNTL_ID, RESOURCE_ID, JOB_SCHEDULE_ID, CONFIGURATOR_DETAIL_ID).
TServerColumn Key(const char *name)
{
  TServerColumn c = C(name, K::Integer);
  c.Key = true;
  return c;
}

// A column carrying an expression instead of a stored field; both uses pass "0" as Boolean, so
// HdrCommentUpdated and DetailCommentUpdated read false on every configurator row.
TServerColumn Constant(const char *name, const char *expr, TColumnKind kind)
{
  TServerColumn c = C(name, kind);
  c.Expr = QLatin1String(expr);
  return c;
}

// Every resource built here gets TAccess::Session access. Columns keep the order given, which need
// not match the table's, e.g. GetResources lists DESCRIPTION before RESOURCE_ID.
TLoadResource Load(const char *path, const char *queryName, const char *source, const char *from,
                   std::vector<TServerParam> params, std::vector<TServerColumn> columns)
{
  TLoadResource r;
  r.Path = QLatin1String(path);
  r.QueryName = QLatin1String(queryName);
  r.SourceName = QLatin1String(source);
  r.Access = TAccess::Session;
  r.From = QLatin1String(from);
  r.Params = std::move(params);
  r.Columns = std::move(columns);
  return r;
}

// Run in array order by EnsureTables, so DOOR_SCHEDULE must precede its index. The (RESOURCE_ID,
// ACTIVE) index matches the GetDoorShop filter; ACTIVE defaults to 1 and Additional to 0 when an
// insert leaves them out.
const char *const Schema[] = {
    // Date-times as milliseconds since 1899-12-30 00:00, Booleans as 0 and 1.
    "CREATE TABLE DOOR_RESOURCES (RESOURCE_ID INTEGER PRIMARY KEY, DESCRIPTION TEXT NOT NULL, "
    "RESOURCE_TYPE_ID INTEGER, COLOR INTEGER, ALPHA_COLOR INTEGER)",
    "CREATE TABLE DOOR_STATUSES (STATUS_CNTL_ID INTEGER PRIMARY KEY, STATUS_CNTL_CODE TEXT NOT NULL, "
    "DESCRIPTION TEXT, COLOR INTEGER, FONT_COLOR INTEGER)",
    // One row per scheduled job of a resource; SO_ID 0 is a schedule entry without an order.
    "CREATE TABLE DOOR_SCHEDULE (JOB_SCHEDULE_ID INTEGER PRIMARY KEY, SO_ID INTEGER NOT NULL, STATUS TEXT, "
    "SUBJECT TEXT, COLOR INTEGER, NUMBER_OF_DOORS INTEGER, SO_NO INTEGER, SoStatus TEXT, HOLD TEXT, QVX_NO "
    "TEXT, "
    "EXP_SHIP_DATE INTEGER, SCHEDULE_DATE INTEGER, SalesPerson TEXT, PONO TEXT, InProgress INTEGER, "
    "RESOURCE_ID INTEGER NOT NULL, JobStarts INTEGER, StartingResourceID INTEGER, EndingResourceID INTEGER, "
    "COMMENT TEXT, JobStarted INTEGER, ACTIVE INTEGER NOT NULL DEFAULT 1)",
    "CREATE INDEX DOOR_SCHEDULE_RESOURCE ON DOOR_SCHEDULE (RESOURCE_ID, ACTIVE)",
    "CREATE TABLE DOOR_CONFIGURATOR (CONFIGURATOR_DETAIL_ID INTEGER PRIMARY KEY, CONFIGURATOR_HDR_ID "
    "INTEGER, "
    "SO_ID INTEGER NOT NULL, LHQty INTEGER, Size TEXT, RHQty INTEGER, SlabQty INTEGER, DDQty INTEGER, "
    "Hinges TEXT, Finish TEXT, Jamb TEXT, DoorStop TEXT, Drilling TEXT, Height TEXT, DOUBLE_DOOR INTEGER, "
    "FRENCH_DOOR INTEGER, HdrComment TEXT, DetailComment TEXT, Salesperson TEXT, DEFAULT_JAMB INTEGER, "
    "FB_RC_QUANTITY INTEGER, FBRCMC TEXT, NoOfDoors INTEGER, ClassDesc TEXT, Buyin INTEGER, DrillHeight "
    "TEXT, "
    "DrillBackSet TEXT, BFQty INTEGER, Additional INTEGER NOT NULL DEFAULT 0)",
};

// Any failing statement throws with the driver's error text; inside EnsureTables this unwinds to
// the rollback.
void Exec(QSqlDatabase &db, const QString &sql)
{
  QSqlQuery q(db);
  if (!q.exec(sql))
    throw Exception(QStringLiteral("Door-shop table setup failed: %1").arg(q.lastError().text()));
}

// One demo schedule row. InProgress fills InProgress, JobStarts and JobStarted alike, and Resource
// fills RESOURCE_ID, StartingResourceID and EndingResourceID.
struct TOrder {
  int JobId;
  int SoId;
  const char *Status;
  const char *Subject;
  int SoNo;
  int Days; // scheduled today + Days
  int InProgress;
  int Resource;
  const char *SalesPerson;
  const char *PoNo;
  const char *Comment;
  bool Active;
};

// Quantities per door kind for one configurator line; DD counts pairs, so the door total counts it
// twice.
struct TLine {
  int SoId;
  int LH, RH, DD, Slab, BF;
  const char *Size;
  const char *Height;
  const char *Jamb;
  bool DefaultJamb;
  const char *Stop;
  const char *Hinges;
  const char *Finish;
  const char *Fbrcmc;
  int FbrcQty;
  const char *Drilling;
  bool French;
  bool Buyin;
  const char *ClassDesc;
  const char *Product; // an additional line's product (its header comment); null for a regular line
  const char *Comment;
};

// Colours are stored as the signed 32-bit value of their ARGB bits.
qint32 Argb(quint32 argb)
{
  // With the alpha byte at FF the top bit is set, so the value turns negative: 0xFF1E90FF
  // (4280193279) is stored as -14774017.
  return qint32(argb);
}

// Inserts resources, statuses, orders and lines, then runs an UPDATE that must come last: it sets
// NUMBER_OF_DOORS from the regular lines (Additional = 0) with the same SO_ID, and COALESCE gives
// 0 where there are none, as for job 9003 with SO_ID 0.
void Seed(QSqlDatabase &db, const QDate &today)
{
  const struct {
    int Id;
    const char *Name;
    quint32 Color;
  } resources[] = {{1, "Prehang", 0xFF1E90FF}, {2, "Machining", 0xFF3CB371}, {3, "Assembly", 0xFFFF8C00}};
  // COLOR gets the signed value, while ALPHA_COLOR gets the unsigned bits widened to 64 bits
  // (4280193279 for Prehang), which GetResources reads as Float.
  for (const auto &r : resources)
    DemoSeed::Insert(db, QStringLiteral("DOOR_RESOURCES"),
                     {{"RESOURCE_ID", r.Id},
                      {"DESCRIPTION", QLatin1String(r.Name)},
                      {"RESOURCE_TYPE_ID", 4},
                      {"COLOR", Argb(r.Color)},
                      {"ALPHA_COLOR", qint64(r.Color)}});
  const struct {
    int Id;
    const char *Code;
    const char *Text;
  } statuses[] = {{1, "W", "Waiting"}, {2, "R", "Released"}, {3, "S", "Started"}, {4, "C", "Completed"}};
  // Every status shares COLOR 0xFFFFFF00 and FONT_COLOR 0xFF000000; only codes and descriptions
  // differ.
  for (const auto &s : statuses)
    DemoSeed::Insert(db, QStringLiteral("DOOR_STATUSES"),
                     {{"STATUS_CNTL_ID", s.Id},
                      {"STATUS_CNTL_CODE", QLatin1String(s.Code)},
                      {"DESCRIPTION", QLatin1String(s.Text)},
                      {"COLOR", Argb(0xFFFFFF00)},
                      {"FONT_COLOR", Argb(0xFF000000)}});

  // Job 9003 has SO_ID 0, so it gets no QVX number and no lines. Job 9006 is inactive, so neither
  // GetDoorShop nor GetConfigurator return it. Only 9007 sits on resource 2; the rest are on
  // resource 1.
  const TOrder orders[] = {
      {9001, DemoOrderSevenDoors, "W", "Harbourview Homes - Lot 14", 50101, 0, 0, 1, "Dana Whitfield",
       "PO-88213", "Deliver to the side entrance. Call before arrival.", true},
      {9002, DemoOrderInProgress, "R", "Birchwood Construction", 50102, 0, 1, 1, "Marc Ellery", "BW-2291",
       "Double doors for the lobby; French doors for the den.", true},
      {9003, 0, "W", "Shop maintenance", 0, 0, 0, 1, "", "", "", true},
      {9004, 7103, "R", "Lakeside Renovations", 50103, 1, 0, 1, "Dana Whitfield", "LR-104", "", true},
      {9005, 7104, "S", "Northgate Apartments", 50104, -1, 1, 1, "Priya Banerjee", "NG-7731",
       "Second phase of the apartment block.", true},
      {9006, 7105, "C", "Old Mill Cottage", 50105, -3, 0, 1, "Marc Ellery", "OM-12", "Shipped.", false},
      {9007, 7106, "R", "Cedar Ridge Estates", 50106, 0, 0, 2, "Priya Banerjee", "CR-550", "", true},
  };
  for (const TOrder &o : orders) {
    // Days shifts the schedule date from today, e.g. -3 for job 9006 gives three days ago; the
    // expected ship date below is always five days after it.
    const qint64 scheduled = TDateTime::FromQDate(today.addDays(o.Days)).Ms();
    // QVX_NO is "Q" plus the sales order number (Q50101 for job 9001), or null when SO_ID is 0.
    // NUMBER_OF_DOORS starts at 0 until the closing UPDATE.
    DemoSeed::Insert(db, QStringLiteral("DOOR_SCHEDULE"),
                     {{"JOB_SCHEDULE_ID", o.JobId},
                      {"SO_ID", o.SoId},
                      {"STATUS", QLatin1String(o.Status)},
                      {"SUBJECT", QLatin1String(o.Subject)},
                      {"COLOR", 0},
                      {"NUMBER_OF_DOORS", 0},
                      {"SO_NO", o.SoNo},
                      {"SoStatus", QStringLiteral("Open")},
                      {"HOLD", QStringLiteral("N")},
                      {"QVX_NO", o.SoId ? QVariant(QStringLiteral("Q%1").arg(o.SoNo)) : QVariant()},
                      {"EXP_SHIP_DATE", TDateTime::FromQDate(today.addDays(o.Days + 5)).Ms()},
                      {"SCHEDULE_DATE", scheduled},
                      {"SalesPerson", QLatin1String(o.SalesPerson)},
                      {"PONO", QLatin1String(o.PoNo)},
                      {"InProgress", o.InProgress},
                      {"RESOURCE_ID", o.Resource},
                      {"JobStarts", o.InProgress},
                      {"StartingResourceID", o.Resource},
                      {"EndingResourceID", o.Resource},
                      {"COMMENT", QLatin1String(o.Comment)},
                      {"JobStarted", o.InProgress},
                      {"ACTIVE", o.Active ? 1 : 0}});
  }

  // One shared height string for the lines that use the 6' 8" height.
  const char *const h68 = "6' 8\"";
  // clang-format off
  const TLine lines[] = {
      // SO_ID, LH, RH, DD, Slab, BF, size, height, jamb, default jamb, stop, hinges, finish, FB/RC/MC, its
      // quantity, drilling, French, bought in, class, product (additional lines), comment
      // today's waiting order: 3 + 4 regular doors and one additional line
      {DemoOrderSevenDoors, 2, 1, 0, 0, 0, "2'8\"", h68, "4 9/16\" Primed", true, "Colonial", "3 1/2\" Satin Nickel",
       "Primed", "", 0, "2 3/8\" Backset", false, false, "Masonite Safe 'N Sound", nullptr, "Bedrooms"},
      {DemoOrderSevenDoors, 0, 0, 1, 1, 1, "3'0\"", "7' 0\"", "6 9/16\" Oak", false, "Ranch", "4\" Black",
       "Stained Oak", "Flush Bolt", 1, "Double Bore", false, false, "Oak Flush", nullptr, "Main entry"},
      {DemoOrderSevenDoors, 2, 0, 0, 0, 0, "", "", "", false, "", "", "", "", 0, "", false, false, "Interior Trim",
       "Casing 2 1/4\" Primed", "Pack with the doors"},
      // today's running order: a French door and a bought-in door
      {DemoOrderInProgress, 0, 0, 2, 0, 0, "5'0\"", h68, "4 9/16\" Primed", true, "Colonial", "3 1/2\" Brass",
       "White", "Astragal", 2, "Passage", true, false, "French 15 Lite", nullptr, nullptr},
      {DemoOrderInProgress, 1, 1, 0, 0, 0, "2'6\"", h68, "", true, "", "", "", "", 0, "", false, true,
       "Bought-in Bifold", nullptr, nullptr},
      {7103, 3, 3, 0, 0, 0, "2'10\"", h68, "4 9/16\" Pine", true, "Colonial", "3 1/2\" Satin Nickel", "Primed", "",
       0, "2 3/4\" Backset", false, false, "Shaker 2 Panel", nullptr, nullptr},
      {7104, 4, 4, 0, 0, 0, "2'8\"", "8' 0\"", "4 9/16\" Primed", true, "Colonial", "4\" Satin Nickel", "Primed", "",
       0, "2 3/8\" Backset", false, false, "Tall Shaker", nullptr, nullptr},
      {7106, 1, 0, 0, 0, 0, "2'4\"", h68, "4 9/16\" Primed", true, "Colonial", "3 1/2\" Satin Nickel", "Primed", "",
       0, "Privacy", false, false, "Flush Hollow Core", nullptr, nullptr},
  };
  // clang-format on
  int detail = 11001;
  // Detail identifiers run from 11001 upward in array order, so GetConfigurator's ORDER BY SO_ID,
  // CONFIGURATOR_DETAIL_ID keeps each order's lines as listed here.
  for (const TLine &l : lines) {
    // A line with a product is additional: its product goes to HdrComment, Additional becomes 1,
    // and the door-count UPDATE skips it.
    const bool additional = l.Product != nullptr;
    // Double doors count two leaves each. For DemoOrderSevenDoors the first line gives 2 + 1 = 3
    // and the second 0 + 0 + 1*2 + 1 + 1 = 4, so the schedule shows 7; the additional line
    // computes 2, but that is not added.
    const int doors = l.LH + l.RH + l.DD * 2 + l.Slab + l.BF;
    // Only a null pointer becomes a null value; an empty literal is stored as an empty string.
    const auto text = [](const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
    // The header id derives from the order id, e.g. 7103 gives 10000 + 103 = 10103. Salesperson,
    // drill height and backset are the same fixed values on every line.
    DemoSeed::Insert(db, QStringLiteral("DOOR_CONFIGURATOR"),
                     {{"CONFIGURATOR_DETAIL_ID", detail},
                      {"CONFIGURATOR_HDR_ID", 10000 + l.SoId % 1000},
                      {"SO_ID", l.SoId},
                      {"LHQty", l.LH},
                      {"Size", text(l.Size)},
                      {"RHQty", l.RH},
                      {"SlabQty", l.Slab},
                      {"DDQty", l.DD},
                      {"Hinges", text(l.Hinges)},
                      {"Finish", text(l.Finish)},
                      {"Jamb", text(l.Jamb)},
                      {"DoorStop", text(l.Stop)},
                      {"Drilling", text(l.Drilling)},
                      {"Height", text(l.Height)},
                      {"DOUBLE_DOOR", l.DD > 0 ? 1 : 0},
                      {"FRENCH_DOOR", l.French ? 1 : 0},
                      {"HdrComment", additional ? text(l.Product) : QVariant()},
                      {"DetailComment", text(l.Comment)},
                      {"Salesperson", QStringLiteral("Dana Whitfield")},
                      {"DEFAULT_JAMB", l.DefaultJamb ? 1 : 0},
                      {"FB_RC_QUANTITY", l.FbrcQty},
                      {"FBRCMC", text(l.Fbrcmc)},
                      {"NoOfDoors", doors},
                      {"ClassDesc", text(l.ClassDesc)},
                      {"Buyin", l.Buyin ? 1 : 0},
                      {"DrillHeight", QStringLiteral("36\"")},
                      {"DrillBackSet", QStringLiteral("2 3/8\"")},
                      {"BFQty", l.BF},
                      {"Additional", additional ? 1 : 0}});
    ++detail;
  }
  // the schedule shows each order's door count
  Exec(db,
       QStringLiteral("UPDATE DOOR_SCHEDULE SET NUMBER_OF_DOORS = (SELECT COALESCE(SUM(c.NoOfDoors), 0) "
                      "FROM DOOR_CONFIGURATOR c WHERE c.SO_ID = DOOR_SCHEDULE.SO_ID AND c.Additional = 0)"));
}

} // namespace

// Builds a fresh list on each call, in this order: statuses, resources, door-shop jobs,
// configurator lines. Only GetDoorShop takes a parameter, bound to :ResourceID.
std::vector<TLoadResource> LoadResources()
{
  std::vector<TLoadResource> r;
  // Ordered by identifier, so the demo statuses arrive as W, R, S, C.
  r.push_back(Load("DoorShop/GetStatuses", "qryStatuses", "DOOR_STATUSES",
                   "FROM DOOR_STATUSES ORDER BY STATUS_CNTL_ID", {},
                   {Key("STATUS_CNTL_ID"), C("STATUS_CNTL_CODE", K::Text, 10), C("DESCRIPTION", K::Text, 30),
                    C("COLOR", K::Integer), C("FONT_COLOR", K::Integer)}));
  // Ordered by description, then identifier, so the demo resources arrive as Assembly, Machining,
  // Prehang.
  r.push_back(Load("DoorShop/GetResources", "qryResources", "DOOR_RESOURCES",
                   "FROM DOOR_RESOURCES ORDER BY DESCRIPTION, RESOURCE_ID", {},
                   {C("DESCRIPTION", K::Text, 30), C("RESOURCE_TYPE_ID", K::Integer), Key("RESOURCE_ID"),
                    C("COLOR", K::Integer), C("ALPHA_COLOR", K::Float)}));
  // The active jobs of one resource, whatever their date; the client picks the day.
  r.push_back(Load("DoorShop/GetDoorShop", "qryDoorShop", "DOOR_SCHEDULE",
                   "FROM DOOR_SCHEDULE WHERE RESOURCE_ID = :ResourceID AND ACTIVE = 1 "
                   "ORDER BY SCHEDULE_DATE, SO_NO, JOB_SCHEDULE_ID",
                   {{QStringLiteral("ResourceID"), TParamKind::Integer}},
                   {C("SO_ID", K::Integer),
                    C("STATUS", K::Text, 1),
                    Key("JOB_SCHEDULE_ID"),
                    C("SUBJECT", K::Text, 100),
                    C("COLOR", K::Integer),
                    C("NUMBER_OF_DOORS", K::Integer),
                    C("SO_NO", K::Integer),
                    C("SoStatus", K::Text, 10),
                    C("HOLD", K::Text, 1),
                    C("QVX_NO", K::Text, 10),
                    C("EXP_SHIP_DATE", K::DateTime),
                    C("SCHEDULE_DATE", K::DateTime),
                    C("SalesPerson", K::Text, 25),
                    C("PONO", K::Text, 30),
                    C("InProgress", K::Integer),
                    C("RESOURCE_ID", K::Integer),
                    C("JobStarts", K::Integer),
                    C("StartingResourceID", K::Integer),
                    C("EndingResourceID", K::Integer),
                    C("COMMENT", K::Memo),
                    C("JobStarted", K::Integer)}));
  // Every line of the active orders; the client shows the current order's.
  r.push_back(Load("DoorShop/GetConfigurator", "qryConfigurator", "DOOR_CONFIGURATOR",
                   "FROM DOOR_CONFIGURATOR WHERE SO_ID IN (SELECT SO_ID FROM DOOR_SCHEDULE WHERE ACTIVE = 1) "
                   "ORDER BY SO_ID, CONFIGURATOR_DETAIL_ID",
                   {},
                   {C("SO_ID", K::Integer),
                    C("LHQty", K::Integer),
                    C("Size", K::Text, 10),
                    C("RHQty", K::Integer),
                    C("SlabQty", K::Integer),
                    C("DDQty", K::Integer),
                    C("Hinges", K::Text, 30),
                    C("Finish", K::Text, 30),
                    C("Jamb", K::Text, 30),
                    C("DoorStop", K::Text, 30),
                    C("Drilling", K::Text, 30),
                    C("Height", K::Text, 30),
                    C("DOUBLE_DOOR", K::Boolean),
                    C("FRENCH_DOOR", K::Boolean),
                    C("HdrComment", K::Memo),
                    C("DetailComment", K::Memo),
                    C("Salesperson", K::Text, 50),
                    C("DEFAULT_JAMB", K::Boolean),
                    C("FB_RC_QUANTITY", K::Integer),
                    C("FBRCMC", K::Text, 30),
                    C("NoOfDoors", K::Integer),
                    C("ClassDesc", K::Text, 255),
                    C("Buyin", K::Boolean),
                    C("DrillHeight", K::Text, 20),
                    C("DrillBackSet", K::Text, 20),
                    C("BFQty", K::Integer),
                    C("Additional", K::Boolean),
                    C("CONFIGURATOR_HDR_ID", K::Integer),
                    Key("CONFIGURATOR_DETAIL_ID"),
                    Constant("HdrCommentUpdated", "0", K::Boolean),
                    Constant("DetailCommentUpdated", "0", K::Boolean)}));
  // The configurator subquery takes any SO_ID with at least one active schedule row; ACTIVE itself
  // is not among the returned columns.
  return r;
}

// Only DOOR_SCHEDULE is checked; if it exists nothing is created or seeded, even if another
// door-shop table is missing. With demo false the tables are created empty.
void EnsureTables(QSqlDatabase &db, bool demo, const QDate &today)
{
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'DOOR_SCHEDULE'")))
    throw Exception(QStringLiteral("Cannot read the tables of %1").arg(db.databaseName()));
  // One matching row means the table exists; finish() then ends the SELECT before the transaction
  // and the DDL run on the same connection.
  const bool exists = q.next();
  q.finish();
  if (exists)
    return;
  // Schema and demo rows land together or not at all, since SQLite keeps CREATE statements inside
  // the transaction.
  if (!db.transaction())
    throw Exception(QStringLiteral("Cannot start the door-shop transaction"));
  try {
    for (const char *statement : Schema)
      Exec(db, QLatin1String(statement));
    if (demo)
      Seed(db, today);
  } catch (...) {
    db.rollback();
    throw;
  }
  // A failed commit is reported with the database's name.
  if (!db.commit())
    throw Exception(QStringLiteral("Cannot commit the door-shop tables of %1").arg(db.databaseName()));
}

} // namespace DoorShop
