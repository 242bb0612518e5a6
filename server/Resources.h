#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "codec/FDJson.h"
#include "codec/SysUtils.h"

// The table of the server's resources. A load is one SQL query with bound parameters whose result
// columns become the columns of a FireDAC table named by the query name; a post applies a delta to
// one SQL table through a fixed list of writable columns. New resources are added to the tables in
// Resources.cpp and need no other code.

// An answer with an error status and the JSON body {"error","description"}.
class EHttpError : public Exception {
public:
  EHttpError(int status, QString error, QString description)
      : Exception(description), FStatus(status), FError(std::move(error))
  {
  }
  int Status() const { return FStatus; }
  const QString &Error() const { return FError; }

private:
  int FStatus;
  QString FError;
};

[[noreturn]] void BadRequest(const QString &description);
[[noreturn]] void Forbidden(const QString &description);
[[noreturn]] void NotFound(const QString &description);

// The largest memo and blob values a post may store (a photo fits).
inline constexpr qsizetype MaxMemoChars = 1024 * 1024;
inline constexpr qsizetype MaxBlobBytes = 12 * 1024 * 1024;

// How a column is stored in SQLite and shown on the wire.
enum class TColumnKind { Integer, Text, Float, Bcd, DateTime, Boolean, Memo, Blob };

struct TServerColumn {
  QString Name;
  TColumnKind Kind = TColumnKind::Integer;
  int Size = 0;     // text columns
  bool Key = false; // the row's identity in posts
  bool AutoInc = false;
  QString Expr; // the SQL expression a load reads it from; the name when empty
};

// What a resource demands of the session's user in the requested database.
enum class TAccess {
  Session,   // any user with a security record there
  TimeClock, // TimeClockAccess "T"; only the user's own department
  OwnRecord, // any signed-in user; one without a security record there gets no rows
};

enum class TParamKind { Integer, Date, Text };

enum class TParamSource {
  Query,         // the request's parameter of that name; absent binds NULL
  OwnDepartment, // may be given, then must be the user's department; absent means the user's
  OwnUser,       // the user's login identifier; never read from the request
  OwnName,       // may be given, then must be the user's name (without regard to case); not bound
  ServerRoot,    // "http://" and the host the client reached this server at; never read from the request
};

struct TServerParam {
  QString Name;
  TParamKind Kind = TParamKind::Integer;
  TParamSource Source = TParamSource::Query;
};

struct TLoadResource {
  QString Path;       // below the base path, e.g. "TimeClock/GetShifts"
  QString QueryName;  // the table name of the answer, e.g. "qryShifts"
  QString SourceName; // the server table it reads
  TAccess Access = TAccess::Session;
  QString From; // "FROM ... WHERE ... ORDER BY ..." with named placeholders ":NAME"
  std::vector<TServerParam> Params;
  std::vector<TServerColumn> Columns; // the result columns, in order
  QString Sql;                        // built once from the columns and From
  std::vector<TFDColumn> WireColumns; // built once from the columns

  QString SelectSql() const;
};

// The session's user as found in the requested database.
struct TUserContext {
  QString EmsUserId;
  QString UserName;
  qint64 UserLoginID = 0;
  qint64 DepartmentID = 0;
  bool TimeClockAccess = false;
};

enum class TPostAction { Insert, Modify, Delete };

// One row of a delta as the post applies it: the key of the stored row (modify, delete) and the
// writable columns to store (insert, modify), already converted to their stored form.
struct TPostRow {
  TPostAction Action = TPostAction::Insert;
  QVariant Key;
  std::map<QString, QVariant> Values;
};

struct TPostContext {
  QSqlDatabase Db;                               // open inside the write lock only
  std::chrono::steady_clock::time_point CheckBy; // when the rows' checks must be done
  TUserContext User;
  QVariant Record; // what a resource's hooks make once for a whole post (a checklist's record)
};

struct TPostResource {
  QString Path;      // e.g. "TimeClock/PostTimeClock"
  QString QueryName; // the delta's table name
  QString TableName; // the SQL table written
  TAccess Access = TAccess::Session;
  QString KeyColumn;      // a column of Columns with Key set
  bool ServerKey = false; // inserts get their key from the server
  bool AllowInsert = false;
  bool AllowDelete = false;
  QString DeleteStatusColumn; // a row posted with this column "D" deletes the record
  // Every changed or new row is stored as a new record with a key of the server's (a checklist's
  // answers: the rows the client changed are the items it answered).
  bool AppendRows = false;
  std::vector<TServerColumn> Columns; // the key and the writable columns
  // When set, each new row is written ahead, in a transaction of its own, with its key in this table
  // (one column, named as KeyColumn) until the post's own transaction takes it out of there; so a
  // large post holds the write lock a row at a time. Whatever reads the table leaves out the rows
  // listed there; the server's start removes the rows a post that never finished left.
  QString PendingTable;
  // Checks a row's values without the database, before the write lock is taken (a picture is
  // decoded here); throws EHttpError to refuse the whole post.
  std::function<void(const TPostContext &, TPostRow &)> Check;
  // Checks and completes a row before it is written; throws EHttpError to refuse the whole post.
  std::function<void(TPostContext &, TPostRow &)> BeforeApply;
};

const std::vector<TLoadResource> &LoadResources();
const std::vector<TPostResource> &PostResources();
const TLoadResource *FindLoadResource(const QString &path);
const TPostResource *FindPostResource(const QString &path);

// The wire column of a server column (name, DataType, size and the usual flags).
TFDColumn FDColumnOf(const TServerColumn &column, int sourceId);

// A stored SQLite value as a wire value of the column's kind, and back. StoredValue throws
// EHttpError (400) when the wire value does not fit the column.
TFDValue WireValue(TColumnKind kind, const QVariant &stored);
QVariant StoredValue(const TServerColumn &column, const TFDValue &wire);
