/*
 * Opens, versions and seeds the server's SQLite files and hands each thread its own connections
 * and prepared statements. Prepare runs once at start: it checks the folder can be written, brings
 * every file to SchemaVersion through EnsureSchema, and seeds demo data. Later, Connection and
 * Prepared lazily open per-thread handles kept in a thread_local map keyed by instance serial and
 * file name. Writers serialize through each file's TWriteLock. CommitCheckpointingLater queues a
 * file for the checkpointer thread, which runs passive checkpoints at most one per second.
 */
#include "ServerDatabases.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "DemoSeed.h"
#include "DoorShop.h"
#include "Inspections.h"
#include "Passwords.h"
#include "codec/SysUtils.h"

const QString TServerDatabases::UsersDatabase = QStringLiteral("EMS_USERS");

namespace {

// Gives each instance a distinct serial so two instances in one process never share thread-local
// entries or connection names.
std::atomic<quint64> NextSerial{1};
// Makes every opened connection name unique across threads, because Qt's connection registry is
// process-wide.
std::atomic<quint64> NextConnection{1};

// Connections and statements of one thread, closed when the thread ends.
struct TThreadConnections {
  struct TEntry {
    QString ConnectionName;
    std::map<QString, std::unique_ptr<QSqlQuery>> Statements;
  };
  // Keyed by instance serial and file name, so one thread can hold connections for several
  // instances.
  std::map<std::pair<quint64, QString>, TEntry> Entries;

  // Runs when the thread ends. The statements are destroyed before their connection is closed and
  // removed, so no QSqlQuery outlives its database.
  ~TThreadConnections()
  {
    for (auto &[key, entry] : Entries) {
      entry.Statements.clear();
      QSqlDatabase::database(entry.ConnectionName, false).close();
      QSqlDatabase::removeDatabase(entry.ConnectionName);
    }
  }
};

thread_local TThreadConnections ThreadConnections;

void Exec(QSqlDatabase &db, const QString &sql)
{
  QSqlQuery q(db);
  if (!q.exec(sql))
    throw Exception(QStringLiteral("Database schema statement failed: %1").arg(q.lastError().text()));
}

// SQLite keeps memory statistics under one process-wide lock taken on every allocation, and reading
// a text column allocates, so threads answering at once queue on that lock. The server never reads
// the statistics. The setting only takes before SQLite's first use; it is reached through the
// library that the Qt driver has loaded, so the server needs no SQLite of its own.
void DisableSqliteMemoryStatistics()
{
  static std::once_flag once;
  std::call_once(once, [] {
    void *library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
      return;
    constexpr int ConfigMemStatus = 9; // SQLITE_CONFIG_MEMSTATUS
    if (auto config = reinterpret_cast<int (*)(int, ...)>(dlsym(library, "sqlite3_config")))
      config(ConfigMemStatus, 0); // refused, and harmless, once SQLite is in use
    dlclose(library);
  });
}

QSqlDatabase OpenFile(const QString &connectionName, const QString &path)
{
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
  // Called after addDatabase has loaded the driver, so RTLD_NOLOAD can find the library, and
  // before open.
  DisableSqliteMemoryStatistics();
  db.setDatabaseName(path);
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
  if (!db.open())
    throw Exception(QStringLiteral("Cannot open database %1: %2").arg(path, db.lastError().text()));
  QSqlQuery q(db);
  q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
  q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
  // A day's records are sorted for their answer: in memory, not in a temporary file.
  q.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
  return db;
}

// Step 0 of the company files: the tables of a new file.
const char *const CompanySchema[] = {
    // Hours (BCD) are stored as integers scaled by 10^4, date-times as milliseconds since
    // 1899-12-30 00:00, Booleans as 0 and 1.
    "CREATE TABLE DEPARTMENTS (DEPARTMENT_ID INTEGER PRIMARY KEY, Description TEXT NOT NULL)",
    "CREATE TABLE SECURITY (USER_LOGIN_ID INTEGER PRIMARY KEY, NAME TEXT NOT NULL, DEPARTMENT_ID INTEGER, "
    "FULL_NAME TEXT, LATITUDE REAL, LONGITUDE REAL, TimeClockAccess TEXT, TimeClockAdmin TEXT, EMS_USER "
    "INTEGER, "
    "MobileDeviceType INTEGER, MobileDeviceName TEXT, MobileDeviceID TEXT, EMS_USER_ID TEXT UNIQUE, "
    "AppVersion TEXT, CompanyEMSID TEXT, CompanyBaseURL TEXT)",
    "CREATE TABLE COST_CENTERS (COST_CENTER_ID INTEGER PRIMARY KEY, DEPARTMENT_ID INTEGER NOT NULL, "
    "Description TEXT NOT NULL)",
    "CREATE TABLE SHIFTS (SHIFT_CNTL_ID INTEGER PRIMARY KEY, Description TEXT NOT NULL)",
    "CREATE TABLE PAY_GROUPS (PAY_GROUP_ID INTEGER PRIMARY KEY, Description TEXT NOT NULL)",
    "CREATE TABLE PAY_PERIODS (PAY_PERIOD_ID INTEGER PRIMARY KEY, PAY_GROUP_ID INTEGER NOT NULL, "
    "TAX_YEAR INTEGER NOT NULL, PW_WEEK INTEGER NOT NULL, PW_START INTEGER NOT NULL, PW_END INTEGER NOT "
    "NULL)",
    "CREATE TABLE ABSENTEE_CODES (ABSENTEE_CODE_ID INTEGER PRIMARY KEY, ABS_DESC TEXT NOT NULL, "
    "EARN_CODE_ID INTEGER, PAID TEXT, APPROVED TEXT)",
    "CREATE TABLE EMPLOYEES (EMP_ID INTEGER PRIMARY KEY, EMP_NO INTEGER NOT NULL, EmpName TEXT NOT NULL, "
    "DEPARTMENT_ID INTEGER NOT NULL, COST_CENTER_ID INTEGER, SHIFT_CNTL_ID INTEGER, PAY_GROUP_ID INTEGER, "
    "PICTURE_COUNT INTEGER, ATTACHMENT_PATH TEXT, "
    "BREAK_1_PAID TEXT, BREAK_1_MINIMUM_HRS REAL, BREAK_1_MINUTES INTEGER, BREAK_1_START_HRS_INTO_SHIFT "
    "REAL, "
    "LUNCH_PAID TEXT, LUNCH_MINIMUM_HRS REAL, LUNCH_MINUTES INTEGER, LUNCH_START_HRS_INTO_SHIFT REAL, "
    "BREAK_2_PAID TEXT, BREAK_2_MINIMUM_HRS REAL, BREAK_2_MINUTES INTEGER, BREAK_2_START_HRS_INTO_SHIFT "
    "REAL, "
    "OLOT REAL, OLDT REAL, OLWeekOT REAL, OLWeekDT REAL, HOURS_PER_DAY REAL, "
    "WORK_MONDAY TEXT, WORK_TUESDAY TEXT, WORK_WEDNESDAY TEXT, WORK_THURSDAY TEXT, WORK_FRIDAY TEXT, "
    "WORK_SATURDAY TEXT, WORK_SUNDAY TEXT, SHIFT_TYPE TEXT)",
    "CREATE INDEX EMPLOYEES_DEPARTMENT ON EMPLOYEES (DEPARTMENT_ID)",
    "CREATE TABLE TIME_CLOCK (TIME_CLOCK_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "EMP_ID INTEGER NOT NULL REFERENCES EMPLOYEES (EMP_ID), Status TEXT, StartTime INTEGER, EndTime INTEGER, "
    "BreakMins INTEGER, TimeRecApproved INTEGER, LATITUDE REAL, LONGITUDE REAL, EMP_TIME_ID INTEGER, "
    "USER_LOGIN_ID INTEGER, TIME_CLOCK_DATE INTEGER, ET_ACCRUAL_FLAG TEXT, USERNAME TEXT, SHIFT_CNTL_ID "
    "INTEGER, "
    "COST_CENTER_ID INTEGER, BreakMinsOR INTEGER, BreakOverride INTEGER, PAY_GROUP_ID INTEGER, OT_HRS "
    "INTEGER, "
    "DT_HRS INTEGER, REG_HRS INTEGER, ABSENTEE_HRS REAL, ABSENTEE_CODE_ID INTEGER, NEXT_DAY INTEGER, "
    "PROCESS_REC INTEGER, CalcStartTime INTEGER, CalcEndTime INTEGER, SaveRegHrs INTEGER, SaveOTHrs INTEGER, "
    "SaveDTHrs INTEGER, SaveBreakMins INTEGER, HistFlag TEXT, CalcBreakMins INTEGER, RawHrs REAL)",
    "CREATE INDEX TIME_CLOCK_DAY ON TIME_CLOCK (TIME_CLOCK_DATE, EMP_ID)",
};

// Version 2: the documents that scanned codes name, their attachments and inspections, the site-hazard
// and inspection checklist, and what the receiving module uploads.
const char *const CaptureSchema[] = {
    "CREATE TABLE SALES_ORDERS (SO_ID INTEGER PRIMARY KEY, SO_NO INTEGER NOT NULL UNIQUE, SO_DETAIL_ID "
    "INTEGER, "
    "SHIP_TO_ADD_1 TEXT, SHIP_TO_CITY TEXT, SHIP_TO_STATE TEXT, PICTURE_COUNT INTEGER, LATITUDE REAL, "
    "LONGITUDE REAL, WO_HDR_ID INTEGER, HouseComponent TEXT)",
    "CREATE TABLE WORK_ORDERS (WO_HDR_ID INTEGER PRIMARY KEY, WO_NO INTEGER NOT NULL UNIQUE, SO_ID INTEGER, "
    "SO_DETAIL_ID INTEGER, PICTURE_COUNT INTEGER, HouseComponent TEXT, ATTACHMENT_PATH TEXT)",
    "CREATE TABLE PURCHASE_ORDERS (PO_ID INTEGER PRIMARY KEY, PO TEXT NOT NULL, PODesc TEXT, PICTURE_COUNT "
    "INTEGER, "
    "ATTACHMENT_PATH TEXT, LATITUDE REAL, LONGITUDE REAL, SO_ID INTEGER, PO_ADD1 TEXT, PO_CITY TEXT, "
    "PO_STATE TEXT)",
    "CREATE TABLE FIXED_ASSETS (FA_HDR_ID INTEGER PRIMARY KEY, DESCRIPTION TEXT, PICTURE_COUNT INTEGER, "
    "SERIAL_NO TEXT, Location TEXT, ATTACHMENT_PATH TEXT, CURRENT_MILEAGE INTEGER, UNIT_NO TEXT, "
    "FA_CLASS_ID INTEGER)",
    "CREATE TABLE FA_SERIALIZED (FA_SERIALIZED_ID INTEGER PRIMARY KEY, FA_HDR_ID INTEGER, DESCRIPTION TEXT, "
    "PICTURE_COUNT INTEGER, SERIAL_NO TEXT, Location TEXT, FA_CLASS_ID INTEGER)",
    "CREATE TABLE FA_ATTACHMENTS (FA_ATTACH_ID INTEGER PRIMARY KEY, FA_HDR_ID INTEGER NOT NULL, DESCRIPTION "
    "TEXT, "
    "COMMAND TEXT)",
    "CREATE TABLE ENG_JOBS (ENG_JOBS_HDR_ID INTEGER PRIMARY KEY, QVX_NO TEXT NOT NULL UNIQUE, ADDRESS_1 "
    "TEXT, "
    "CITY TEXT, PROVINCE TEXT, LATITUDE REAL, LONGITUDE REAL)",
    "CREATE TABLE QVX_ATTACHMENTS (QVX_ATTACH_ID INTEGER PRIMARY KEY, QVX_NO TEXT NOT NULL, DESCRIPTION "
    "TEXT, "
    "COMMAND TEXT)",
    "CREATE TABLE SO_SITE_HAZARD_HDR (SO_SITE_HAZARD_HDR_ID INTEGER PRIMARY KEY, FA_HDR_ID INTEGER, "
    "DATE_SAVED INTEGER, ODOMETER_READING INTEGER)",
    "CREATE TABLE SITE_HAZARD_CNTL (SITE_HAZARD_CNTL_ID INTEGER PRIMARY KEY, FA_CLASS_ID INTEGER, SEQ "
    "INTEGER, "
    "REC_TYPE TEXT, DESCRIPTION TEXT, SHORT_DESCRIPTION TEXT, DEFAULT_STATUS INTEGER)",
    "CREATE TABLE SITE_HAZARD_ANSWERS (ANSWER_ID INTEGER PRIMARY KEY AUTOINCREMENT, SITE_HAZARD_CNTL_ID "
    "INTEGER, "
    "SEQ INTEGER, REC_TYPE TEXT, DESCRIPTION TEXT, ProcessRec INTEGER, SO_ID INTEGER, WO_HDR_ID INTEGER, "
    "USER_LOGIN_ID INTEGER, ENG_JOBS_HDR_ID INTEGER, DEFAULT_STATUS INTEGER, COMMENT TEXT, FA_HDR_ID "
    "INTEGER, "
    "CURRENT_MILEAGE INTEGER, PO_ID INTEGER, SEVERITY INTEGER)",
    "CREATE TABLE ATTACHMENTS (ATTACHMENT_ID INTEGER PRIMARY KEY AUTOINCREMENT, USER_LOGIN_ID INTEGER, "
    "REC_TYPE TEXT, LATITUDE REAL, LONGITUDE REAL, DOCUMENT_ID INTEGER, BITMAP BLOB, Modified INTEGER, "
    "DESCRIPTION TEXT, TRUSS_INSPECTION_STATUS INTEGER)",
};

const char *const UsersSchema[] = {
    "CREATE TABLE EMS_USERS (EMS_USER_ID TEXT PRIMARY KEY, USERNAME TEXT NOT NULL UNIQUE COLLATE NOCASE, "
    "PASSWORD_HASH TEXT NOT NULL, CREATED TEXT NOT NULL, CREATOR TEXT, DEMO INTEGER NOT NULL DEFAULT 0)",
};

// The statements that bring a file from one version to the next: steps[v] from version v to v + 1.
using TSchemaSteps = std::vector<std::vector<const char *>>;

// Four steps, from version 0 up to SchemaVersion 4. A file at version 1 runs only steps 1 to 3.
const TSchemaSteps &CompanySteps()
{
  static const TSchemaSteps steps = {{std::begin(CompanySchema), std::end(CompanySchema)},
                                     {std::begin(CaptureSchema), std::end(CaptureSchema)},
                                     Inspections::SchemaStep(),
                                     Inspections::PendingSchemaStep()};
  return steps;
}

const TSchemaSteps &UsersSteps()
{
  // The three empty steps only carry the users' file to the same version number as the company
  // files.
  static const TSchemaSteps steps = {{std::begin(UsersSchema), std::end(UsersSchema)}, {}, {}, {}};
  return steps;
}

// Creates the schema of a new file or brings an older one up to the current version. Returns the
// version the file had (0: new).
int EnsureSchema(QSqlDatabase &db, const TSchemaSteps &steps)
{
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
    throw Exception(QStringLiteral("Cannot read the schema version of %1").arg(db.databaseName()));
  const int version = q.value(0).toInt();
  q.finish();
  if (version == TServerDatabases::SchemaVersion)
    return version;
  // A negative version or one above SchemaVersion cannot be mapped to steps, so the file is
  // refused instead of altered.
  if (version < 0 || version > TServerDatabases::SchemaVersion)
    throw Exception(QStringLiteral("%1 has schema version %2; this server knows version %3")
                        .arg(db.databaseName())
                        .arg(version)
                        .arg(TServerDatabases::SchemaVersion));
  // Set outside the transaction, because SQLite will not switch into WAL mode inside one.
  Exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
  if (!db.transaction())
    throw Exception(QStringLiteral("Cannot start the schema transaction"));
  // A file at version 2 runs the Inspections step and then the pending step. A new file runs every
  // step.
  for (size_t step = size_t(version); step < steps.size(); ++step)
    for (const char *statement : steps[step])
      Exec(db, QLatin1String(statement));
  // The version is written in the same transaction as the steps, so both are committed together.
  Exec(db, QStringLiteral("PRAGMA user_version = %1").arg(TServerDatabases::SchemaVersion));
  if (!db.commit())
    throw Exception(QStringLiteral("Cannot commit the schema of %1").arg(db.databaseName()));
  return version;
}

} // namespace

const QStringList &TServerDatabases::CompanyDatabases()
{
  static const QStringList names = {QStringLiteral("CV_CORVETH"), QStringLiteral("CV_DUNMERE"),
                                    QStringLiteral("LKYTAHO_FHCATXG"), QStringLiteral("WCMWHCQ_EANU")};
  return names;
}

bool TServerDatabases::IsCompanyDatabase(const QString &name)
{
  return CompanyDatabases().contains(name);
}

// The set of write locks is fixed here, one per file. WriteLock's at() throws for any other name.
TServerDatabases::TServerDatabases(QString dataDir) : FDataDir(std::move(dataDir)), FSerial(NextSerial++)
{
  FWriteLocks[UsersDatabase] = std::make_unique<TWriteLock>();
  for (const QString &name : CompanyDatabases())
    FWriteLocks[name] = std::make_unique<TWriteLock>();
}

TServerDatabases::~TServerDatabases()
{
  {
    // FStopping is set under the lock so the checkpointer's wait predicates cannot miss it.
    // notify_all wakes both its waits.
    std::lock_guard lock(FCheckpointLock);
    FStopping = true;
  }
  FCheckpointWanted.notify_all();
  if (FCheckpointer.joinable())
    FCheckpointer.join(); // what is left is checkpointed when the last connection closes
}

bool TServerDatabases::CommitCheckpointingLater(QSqlDatabase &db, const QString &name)
{
  // SQLite's usual automatic checkpoint threshold, restored after the commit.
  constexpr int SqliteDefaultPages = 1000;
  QSqlQuery q(db);
  // Turns off the automatic checkpoint for this connection only, so the commit below skips it. It
  // is restored whether the commit succeeded or not.
  q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
  q.finish();
  const bool committed = db.commit();
  q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(SqliteDefaultPages));
  if (committed) {
    // FCheckpointsDue is a set, so many commits to one file before the checkpointer runs leave one
    // pending checkpoint. The thread starts lazily under the lock, so only one is ever started.
    std::lock_guard lock(FCheckpointLock);
    FCheckpointsDue.insert(name);
    if (!FCheckpointer.joinable())
      FCheckpointer = std::thread([this] { Checkpoints(); });
  }
  FCheckpointWanted.notify_one();
  return committed;
}

void TServerDatabases::Checkpoints()
{
  std::unique_lock lock(FCheckpointLock);
  while (true) {
    // Names are taken one at a time in the set's order. The lock is released while the checkpoint
    // runs, so commits can queue further names.
    FCheckpointWanted.wait(lock, [this] { return FStopping || !FCheckpointsDue.empty(); });
    if (FStopping)
      return;
    const QString name = *FCheckpointsDue.begin();
    FCheckpointsDue.erase(FCheckpointsDue.begin());
    lock.unlock();
    // Passive: it never waits for readers or writers; what it cannot copy now, the next one does.
    // A failure loses nothing: the log keeps the pages and a later checkpoint copies them.
    try {
      // This thread's own connection, which it opens on first use and closes when it ends.
      QSqlQuery q(Connection(name));
      const bool ok = q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
      if (!ok)
        std::fprintf(stderr, "qvx-server: checkpoint of %s failed: %s\n", qPrintable(name),
                     qPrintable(q.lastError().text()));
    } catch (const std::exception &e) {
      std::fprintf(stderr, "qvx-server: checkpoint of %s failed: %s\n", qPrintable(name), e.what());
    }
    lock.lock();
    // Each checkpoint syncs the files, and a commit that comes meanwhile can wait for the sync: one
    // a second at most, however many commits there were.
    FCheckpointWanted.wait_for(lock, std::chrono::seconds(1), [this] { return FStopping; });
  }
}

QString TServerDatabases::FilePath(const QString &name) const
{
  // Only names of the allow-list (or the users' file) reach here; each maps to a fixed file name.
  if (name != UsersDatabase && !IsCompanyDatabase(name))
    throw Exception(QStringLiteral("Unknown database"));
  // The file name comes only from the allow-list entry, e.g. UsersDatabase gives EMS_USERS.sqlite
  // in the data folder.
  return QDir(FDataDir).filePath(name + QStringLiteral(".sqlite"));
}

void TServerDatabases::Prepare(bool demo, int passwordIterations, const QDateTime &now)
{
  std::error_code created;
  // Only a real failure sets the error code. An existing folder sets none.
  std::filesystem::create_directories(std::filesystem::path(FDataDir.toStdString()), created);
  if (created)
    throw Exception(QStringLiteral("Cannot create the data folder %1: %2")
                        .arg(FDataDir, QString::fromLocal8Bit(created.message())));
  // SQLite opens a file it cannot write for reading alone and fails later with a vaguer text.
  QStringList paths = {FDataDir, FilePath(UsersDatabase)};
  for (const QString &name : CompanyDatabases())
    paths << FilePath(name);
  // Only files that exist are checked; a missing one is created later by OpenFile.
  for (const QString &path : paths)
    if (QFileInfo::exists(path) && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
      throw Exception(
          QStringLiteral("Cannot write to %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  // Includes the serial, so Prepare's connections never clash with those of another instance or
  // with Connection's names.
  const QString prefix = QStringLiteral("qvx-prepare-%1-").arg(FSerial);
  const QDate today = now.date();
  {
    QSqlDatabase users = OpenFile(prefix + UsersDatabase, FilePath(UsersDatabase));
    // Users are seeded only into a new file. An existing users' file is never reseeded.
    if (EnsureSchema(users, UsersSteps()) == 0 && demo)
      DemoSeed::SeedUsers(users, passwordIterations);
    // The users' identifiers read from the users' file, given to SeedCompany.
    std::map<QString, QString> emsIds = DemoSeed::UserIds(users);
    for (int i = 0; i < CompanyDatabases().size(); ++i) {
      const QString &name = CompanyDatabases()[i];
      QSqlDatabase db = OpenFile(prefix + name, FilePath(name));
      // Version 0 gets the full demo data and version 1 only the capture data. Files at version 2
      // or 3 get no seed.
      const int version = EnsureSchema(db, CompanySteps());
      if (version == 0 && demo)
        DemoSeed::SeedCompany(db, i, emsIds, now);
      else if (version == 1 && demo)
        DemoSeed::SeedCapture(db, i); // demo data of a file from before the capture tables
      // These two run on every start, whatever the file's version.
      DoorShop::EnsureTables(db, demo, today);
      Inspections::RemoveUnfinishedPosts(db);
      // Each QSqlDatabase handle must be gone before removeDatabase. The block scope destroys
      // users and the loop destroys db before the removals below.
      db.close();
    }
    users.close();
  }
  for (const QString &name : CompanyDatabases())
    QSqlDatabase::removeDatabase(prefix + name);
  QSqlDatabase::removeDatabase(prefix + UsersDatabase);
}

bool TServerDatabases::HasDemoUsers()
{
  const QString connection = QStringLiteral("qvx-demo-check-%1").arg(FSerial);
  bool any = false;
  {
    QSqlDatabase users = OpenFile(connection, FilePath(UsersDatabase));
    QSqlQuery q(users);
    // False when the query fails as well as when no row has DEMO set.
    any = q.exec(QStringLiteral("SELECT COUNT(*) FROM EMS_USERS WHERE DEMO <> 0")) && q.next() &&
          q.value(0).toInt() > 0;
  }
  QSqlDatabase::removeDatabase(connection);
  return any;
}

int TServerDatabases::UsualPasswordIterations()
{
  // Goes through the calling thread's cached statement, so finish() below releases it for the next
  // use.
  QSqlQuery &q = Prepared(UsersDatabase, QStringLiteral("SELECT PASSWORD_HASH FROM EMS_USERS"));
  std::map<int, int> counts;
  if (q.exec())
    while (q.next())
      ++counts[Passwords::IterationsOf(q.value(0).toString())];
  q.finish();
  // Drops the hashes IterationsOf counts as 0. With no others, counts is empty and 0 is returned.
  counts.erase(0);
  // The map is ordered by iteration count and max_element keeps the first maximum, so a tie goes
  // to the smaller count. For example {1000: 3, 2000: 3} gives 1000.
  const auto usual = std::max_element(counts.begin(), counts.end(),
                                      [](const auto &a, const auto &b) { return a.second < b.second; });
  return usual == counts.end() ? 0 : usual->first;
}

QSqlDatabase TServerDatabases::Connection(const QString &name)
{
  // operator[] creates an empty entry. If OpenFile throws, the name stays empty and the next call
  // tries again.
  auto &entry = ThreadConnections.Entries[{FSerial, name}];
  if (entry.ConnectionName.isEmpty()) {
    const QString connection = QStringLiteral("qvx-%1-%2-%3").arg(FSerial).arg(name).arg(NextConnection++);
    OpenFile(connection, FilePath(name));
    entry.ConnectionName = connection;
  }
  // Looks up the open connection without opening it again.
  return QSqlDatabase::database(entry.ConnectionName, false);
}

QSqlQuery &TServerDatabases::Prepared(const QString &name, const QString &sql)
{
  QSqlDatabase db = Connection(name);
  auto &statements = ThreadConnections.Entries[{FSerial, name}].Statements;
  // Cached by SQL text on this thread. Two callers using the same text on one thread get the same
  // QSqlQuery and must not interleave.
  std::unique_ptr<QSqlQuery> &statement = statements[sql];
  if (!statement) {
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    // On failure the slot stays empty, so the next call prepares again.
    if (!q->prepare(sql))
      throw Exception(QStringLiteral("Cannot prepare a statement: %1").arg(q->lastError().text()));
    statement = std::move(q);
  }
  return *statement;
}

bool TWriteLock::try_lock_until(std::chrono::steady_clock::time_point until)
{
  std::unique_lock lock(FLock);
  // The fast path is taken only with no one waiting, so a new caller never overtakes the queue.
  if (!FHeld && FQueue.empty()) {
    FHeld = true;
    return true;
  }
  const uint64_t ticket = FNext++;
  FQueue.push_back(ticket);
  // Each waiter proceeds only when the lock is free and its ticket is at the front, which gives
  // first-come order.
  const bool turn = FFree.wait_until(lock, until, [&] { return !FHeld && FQueue.front() == ticket; });
  // Removes its ticket whether it got the lock or timed out.
  FQueue.erase(std::find(FQueue.begin(), FQueue.end(), ticket));
  if (turn)
    FHeld = true;
  else
    FFree.notify_all(); // the next in line may be free to go now
  return turn;
}

void TWriteLock::unlock()
{
  {
    std::lock_guard lock(FLock);
    FHeld = false;
  }
  // Wakes every waiter, because only the one at the front may take the lock and a single notify
  // could wake another.
  FFree.notify_all();
}

TWriteLock &TServerDatabases::WriteLock(const QString &name)
{
  return *FWriteLocks.at(name);
}
