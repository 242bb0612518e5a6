#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

#include "DateTime.h"
#include "codec/SysUtils.h"

// The FireDAC JSON dataset document of the wire, as plain values. One reader (lenient) and one
// writer (strict key order, defaults left out) serve the client and the stand-in server.

// A fixed-point decimal with 4 decimals: the value times 10^4.
struct TBcd {
  qint64 Scaled = 0;
  friend constexpr auto operator<=>(const TBcd &, const TBcd &) = default;
};

// NULL is std::monostate. Integers of every width are qint64; Single/Double/Extended are double;
// BCD/FmtBCD/Currency are TBcd; DateTime/DateTimeStamp/Date/Time are TDateTime (a Time on day 0);
// every text type is QString; Blob/ByteString are QByteArray.
using TFDValue = std::variant<std::monostate, bool, qint64, double, TBcd, TDateTime, QString, QByteArray>;

enum class TFDValueKind { Boolean, Integer, Float, Bcd, DateTime, Date, Time, String, Blob };

// The kind of value a wire DataType name carries; throws EFDJsonError for a name the system does not use.
TFDValueKind FDValueKindOf(QStringView dataType);

// Column flags, in the order the writer emits them.
enum TFDColumnFlag : std::uint32_t {
  cfSearchable = 1u << 0,
  cfAllowNull = 1u << 1,
  cfFixedLen = 1u << 2,
  cfBlobData = 1u << 3,
  cfReadOnly = 1u << 4,
  cfAutoInc = 1u << 5,
  cfROWID = 1u << 6,
  cfDefault = 1u << 7,
  cfRowVersion = 1u << 8,
  cfInternal = 1u << 9,
  cfCalculated = 1u << 10,
  cfVolatile = 1u << 11,
  cfUnnamed = 1u << 12,
  cfVirtual = 1u << 13,
  cfBase = 1u << 14,
  cfExpr = 1u << 15,
  cfOAllowNull = 1u << 16,
  cfOUnique = 1u << 17,
  cfOReadOnly = 1u << 18,
  cfOInUpdate = 1u << 19,
  cfOInWhere = 1u << 20,
  cfOInKey = 1u << 21,
  cfOAfterInsChanged = 1u << 22,
  cfOAfterUpdChanged = 1u << 23,
};

struct TFDColumn {
  QString Name;
  QString SourceName;
  int SourceID = 0;
  QString DataType; // as on the wire ("Int32", "WideString", ...)
  int Precision = 0;
  int Scale = 0;
  int Size = 0;
  std::uint32_t Flags = 0;
  int AutoIncrementSeed = 0;
  int AutoIncrementStep = 0;
  QString OriginTabName;
  QString OriginColName;
  int SourcePrecision = 0;
  int SourceScale = 0;
  int SourceSize = 0;
  // Not on the wire: the table came without a ColumnList, so the name and type were read from the
  // rows' values (Boolean, Int64, FmtBCD, Double or WideString; dates and blobs arrive as text).
  bool Inferred = false;
};

// The wire types a column is written with.
enum class TFDColumnType {
  Int32,
  Int64,
  Double,
  BCD,
  Boolean,
  WideString,
  WideMemo,
  DateTime,
  DateTimeStamp,
  Blob
};
// Sets the column's DataType with what goes with it: the precision and scale of a BCD (18, 4), the size
// of a string (size), the blob flag of a memo or a blob.
void SetFDColumnType(TFDColumn &column, TFDColumnType type, int size = 0);

enum class TFDRowState { Unchanged, Inserted, Modified, Deleted };

// Values are aligned with the table's Columns. An unchanged row has Original only, an inserted row
// Current only, a modified row both, a deleted row Original.
struct TFDRow {
  int RowID = 0;
  TFDRowState RowState = TFDRowState::Unchanged;
  bool HasOriginal = false;
  bool HasCurrent = false;
  std::vector<TFDValue> Original;
  std::vector<TFDValue> Current;
};

struct TFDTable {
  QString Name; // the server query name, e.g. "qryTimeClock"
  QString SourceName;
  int SourceID = 0;
  int TabID = 0;
  std::vector<TFDColumn> Columns;
  std::vector<TFDRow> Rows;

  int ColumnIndex(QStringView name) const; // without regard to case; -1 when absent
};

struct TFDChange {
  int TabID = 0;
  int RowID = 0;
  int ChangeNumber = 0;
};

struct TFDDocument {
  std::vector<TFDTable> Tables;
  std::vector<TFDChange> Changes; // the updates journal

  const TFDTable *FindTable(QStringView name) const; // exact name; nullptr when absent
};

// A document that cannot be read: the text says what and where.
class EFDJsonError : public Exception {
public:
  using Exception::Exception;
};

// Reads a document leniently (leading BOM, any key order, unknown keys ignored, null accepted).
// A table without a ColumnList (or with an empty one) takes its columns from the keys of its rows'
// values, in order of first appearance, each typed by its values; values of one key that mix kinds
// (a number and a text) are an error. Throws EFDJsonError on anything malformed; never crashes on
// hostile input.
TFDDocument FDJsonRead(QByteArrayView bytes);

// The wire's text of a date-time: "yyyymmdd", "yyyymmddThhnnss" or a time of day "hhnnss", the
// times optionally with ".zzz". False when the text is none of these.
bool FDJsonParseDateTime(QStringView text, TDateTime &out);

// A text as a date-time, as either side of the wire takes it: the wire's own date and date-time
// forms above ("yyyymmdd", "yyyymmddThhnnss") and the ISO ones ("yyyy-mm-dd", with " hh:nn[:ss[.zzz]]"
// or "Thh:nn:ss[.zzz]"). Blanks around the text are ignored. False when it is none of these.
bool TextToDateTime(const QString &text, TDateTime &out);

// Writes a compact document in the format's key order, leaving out keys at their defaults.
// `memory`: an earlier answer's bytes the writer may write into instead of fresh memory (when no one else
// holds them; their content does not matter).
QByteArray FDJsonWrite(const TFDDocument &document, QByteArray memory = QByteArray());
