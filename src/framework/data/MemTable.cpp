/*
 * Implements an in-memory table of typed rows with a cursor, an edit buffer, a change log, an
 * index order, filters, master-detail ranges, aggregates and lookup fields. Each TRecord is owned
 * by FRecords or, once deleted, by FDeleted. FOrdered, FView, cached views, hash-index buckets,
 * aggregate groups, FById and the change log all hold plain pointers to the same records, so every
 * stored change (Post, Delete, undo, load, clear) must update them together. Fields read through
 * the table, which picks the edit buffer, the current row or the row being calculated by state;
 * writes go only to FBuffer between Edit or Insert and Post. Observers get AboutToReset and Reset
 * around whole-view rebuilds and single-row notices around single-row changes, and BuildDelta
 * turns the change log into a wire document.
 */
#include "MemTable.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

// Layout: FRecords owns the live rows; FOrdered holds them in index order (ties by row id, which is
// load/insert order); FView is FOrdered filtered by the stored values. A post moves one row in both
// vectors by binary search, so no operation on one row is worse than a memmove of pointers.
// Aggregates keep their groups' members per key and recompute a group's sum only when it changed.
// Callbacks may re-enter the table at any point; no code holds an iterator or reference into the
// row vectors across a callback.

struct TMemTable::TRecord {
  // Unique and ascending, taken from FNextRowId; IndexLess breaks ties with it, FById maps it back
  // to the record, and callers keep it because it stays valid when view positions shift.
  TRowId Id = 0;
  int RowID = 0;                // the wire's RowID
  std::vector<TFDValue> Values; // stored values, one per field (calculated and lookup slots stay NULL)
  std::vector<TFDValue> Extra;  // received columns without a design field
  // Unchanged until the first post or delete since the last commit logs the row; an Inserted row
  // has no Original, and a Deleted row is owned by FDeleted instead of FRecords.
  TFDRowState LogState = TFDRowState::Unchanged;
  std::vector<TFDValue> Original; // values at the last commit (modified and deleted rows)
  qint64 ChangeNumber = 0;        // key in FChangeLog while logged
  size_t Slot = 0;                // position in FRecords
};

namespace {

// A tuple of field values used as a hash-map key by lookup caches and aggregate groups; equality
// goes through FieldValuesEqual, whose total order puts NULL equal to NULL, so callers that must
// not match NULL keys check KeyHasNull first.
struct TKey {
  std::vector<TFDValue> Values;
  bool operator==(const TKey &o) const
  {
    if (Values.size() != o.Values.size())
      return false;
    for (size_t i = 0; i < Values.size(); ++i)
      if (!FieldValuesEqual(Values[i], o.Values[i]))
        return false;
    return true;
  }
};

// Chains HashFieldValue over the values, each result seeding the next, so the order of the values
// matters; it agrees with TKey equality as long as each position holds values of one field.
struct TKeyHash {
  std::size_t operator()(const TKey &k) const
  {
    std::size_t h = 0;
    for (const TFDValue &v : k.Values)
      h = HashFieldValue(v, h);
    return h;
  }
};

// Copies the values at the given field indexes in the given order; the indexes must be in range,
// which holds for any record's Values since a record has one slot per field.
TKey KeyOf(const std::vector<TFDValue> &values, const std::vector<int> &fields)
{
  TKey k;
  k.Values.reserve(fields.size());
  for (int f : fields)
    k.Values.push_back(values[size_t(f)]);
  return k;
}

// True when any part of the key is NULL; LookupValue uses it so a row with an unfilled key part
// finds nothing.
bool KeyHasNull(const TKey &k)
{
  return std::any_of(k.Values.begin(), k.Values.end(),
                     [](const TFDValue &v) { return std::holds_alternative<std::monostate>(v); });
}

// Splits on ';' or ',' and trims each part, dropping empty ones: "A; B,,C" gives A, B and C.
QStringList SplitFieldList(const QString &names)
{
  QStringList out;
  for (const QString &part : names.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
    const QString t = part.trimmed();
    if (!t.isEmpty())
      out << t;
  }
  return out;
}

// The wire type of a design field, for a table that was never loaded.
void DesignColumn(const TField *f, TFDColumn &c)
{
  c.Name = f->FieldName();
  c.SourceName = f->FieldName();
  c.OriginColName = f->FieldName();
  // Every design column starts searchable, nullable and used in update and where clauses; the
  // autoincrement branch below then drops both nullability flags.
  c.Flags = cfSearchable | cfAllowNull | cfBase | cfOAllowNull | cfOInUpdate | cfOInWhere;
  using T = TFDColumnType;
  switch (f->DataType()) {
  case ftInteger:
    SetFDColumnType(c, T::Int32);
    break;
  case ftLargeint:
    SetFDColumnType(c, T::Int64);
    break;
  case ftFloat:
    SetFDColumnType(c, T::Double);
    break;
  case ftBCD:
    SetFDColumnType(c, T::BCD);
    break;
  case ftBoolean:
    SetFDColumnType(c, T::Boolean);
    break;
  case ftString:
    SetFDColumnType(c, T::WideString, f->Size());
    break;
  case ftMemo:
    SetFDColumnType(c, T::WideMemo);
    break;
  case ftDateTime:
    SetFDColumnType(c, T::DateTime);
    break;
  case ftBlob:
    SetFDColumnType(c, T::Blob);
    break;
  }
  // An autoincrement field becomes a non-null key column whose value changes after insert; seed
  // and step -1 agree with the temporary values BeginInsert hands out, -1, -2 and so on from
  // FNextAutoInc.
  if (f->AutoIncrement()) {
    c.Flags = (c.Flags & ~(cfAllowNull | cfOAllowNull)) | cfAutoInc | cfOInKey | cfOAfterInsChanged;
    c.AutoIncrementSeed = -1;
    c.AutoIncrementStep = -1;
  }
}

// A value of a column the reader typed from the values alone (the table came without its column
// list): dates and blobs arrive as the wire's text, and a number with a fraction is no integer.
TFDValue ConvertInferredValue(const TFDValue &value, TFieldType type, int size)
{
  // Only text arriving for a date-time or blob, and the fraction check for integer fields, differ
  // from ConvertFieldValue; every other case falls through to it.
  if (const QString *text = std::get_if<QString>(&value)) {
    if (type == ftDateTime) {
      TDateTime d;
      // Text that does not parse as a wire date-time is left to ConvertFieldValue, which may still
      // read it or throw.
      if (FDJsonParseDateTime(*text, d))
        return d;
    } else if (type == ftBlob) {
      // Accepts only whole pairs of hex digits: "0A1B" gives two bytes, while "0A1" throws.
      static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
      if (!hex.match(*text).hasMatch())
        throw EConvertError(QStringLiteral("'%1' is not a hexadecimal text").arg(*text));
      return QByteArray::fromHex(text->toLatin1());
    }
  } else if (type == ftInteger || type == ftLargeint) {
    const auto *number = std::get_if<double>(&value);
    const auto *bcd = std::get_if<TBcd>(&value);
    // Refuses rather than rounds: a double 2.5 throws, and so does a BCD 2.5 (Scaled 25000, not a
    // multiple of 10000, as BCD keeps 4 decimals), while a double 3.0 or BCD Scaled 30000 passes
    // on.
    if ((number && std::trunc(*number) != *number) || (bcd && bcd->Scaled % 10000 != 0))
      throw EConvertError(QStringLiteral("%1 is not a whole number").arg(ValueAsString(value)));
  }
  return ConvertFieldValue(value, type, size);
}

// The stored kind that a wire column of this DataType carries; false for a name the codec does not know.
bool WireFieldType(const QString &dataType, TFieldType &type)
{
  // Integers of every width map to ftLargeint, text to ftMemo so no size cuts it, and date, time
  // and date-time to ftDateTime. An unknown DataType makes FDValueKindOf throw EFDJsonError, which
  // becomes false so BuildDelta sends that column's values in the field's own kind.
  try {
    switch (FDValueKindOf(dataType)) {
    case TFDValueKind::Boolean:
      type = ftBoolean;
      break;
    case TFDValueKind::Integer:
      type = ftLargeint;
      break;
    case TFDValueKind::Float:
      type = ftFloat;
      break;
    case TFDValueKind::Bcd:
      type = ftBCD;
      break;
    case TFDValueKind::DateTime:
    case TFDValueKind::Date:
    case TFDValueKind::Time:
      type = ftDateTime;
      break;
    case TFDValueKind::String:
      type = ftMemo;
      break;
    case TFDValueKind::Blob:
      type = ftBlob;
      break;
    }
    return true;
  } catch (const EFDJsonError &) {
    return false;
  }
}

} // namespace

// Hash and equality functors that let field values key the hash-index buckets, with
// FieldValuesEqual deciding which bucket a value falls in.
struct TValueHash {
  std::size_t operator()(const TFDValue &v) const { return HashFieldValue(v); }
};
struct TValueEqual {
  bool operator()(const TFDValue &a, const TFDValue &b) const { return FieldValuesEqual(a, b); }
};

// Maps each distinct stored value of one field to the rows holding it; a record sits in exactly
// the bucket of its current stored value, and order inside a bucket carries no meaning.
struct THashIndex {
  int Field = -1;
  std::unordered_map<TFDValue, std::vector<TMemTable::TRecord *>, TValueHash, TValueEqual> Buckets;

  // Swap-and-pop removal, so bucket order changes; RebuildView sorts rows taken from a bucket
  // anyway. An emptied bucket is erased, so a miss in Buckets means no stored row holds the value,
  // which SmallestBucket and RangeBucket rely on.
  void Remove(const TFDValue &key, const TMemTable::TRecord *record)
  {
    const auto it = Buckets.find(key);
    if (it == Buckets.end())
      return;
    auto &rows = it->second;
    const auto r = std::find(rows.begin(), rows.end(), record);
    if (r != rows.end()) {
      *r = rows.back();
      rows.pop_back();
    }
    if (rows.empty())
      Buckets.erase(it);
  }
};

// HashIndexOf appends an index on first use; HashIndexesDetach returns indexes by position, so
// nothing may add or drop one between a detach and its attach.
struct THashIndexes {
  std::vector<THashIndex> Indexes;
};

// Belongs to one lookup field and maps the key tuple of each row in the lookup table's view to the
// converted result. It is valid only for the table and FGeneration it was built from; that
// generation rises with every view rebuild or post there, so any such change rebuilds the map on
// the next read.
struct TLookupCache {
  const TMemTable *Table = nullptr;
  quint64 Generation = 0;
  bool Valid = false;
  std::vector<int> OwnKey; // key fields in the looking-up table
  std::unordered_map<TKey, TFDValue, TKeyHash> Map;
};

// Groups of one aggregate keyed by the group fields' values. While Built is false the map is stale
// or empty: AggregatesAdd and AggregatesRemove skip it, and AggregateValue fills it from FRecords
// on the next read.
struct TAggregateGroups {
  struct TGroup {
    std::vector<const TMemTable::TRecord *> Members; // every stored row of the group
    bool Valid = false;
    quint64 FilterGeneration = 0; // the filter Sum and Count were computed under
    double Sum = 0;
    qint64 Count = 0; // rows that pass the filter
  };
  bool Built = false;
  std::unordered_map<TKey, TGroup, TKeyHash> Map;
};

// The detail side of a master-detail link: watches the master and re-ranges the detail when the
// master's key changes.
struct TMasterLink : TMemTableObserver {
  TMemTable *Detail = nullptr;
  TMemTable *Master = nullptr;
  std::vector<int> MasterFields;
  std::vector<int> DetailFields;
  std::vector<TFDValue> Key; // in the detail fields' types
  bool HasKey = false;

  // Only a change of one of the master's key fields matters; any other field edit there is
  // ignored. Every notice ends in MasterChanged(false), which compares the key with the one
  // followed and does nothing when it is the same.
  void FieldChanged(TField *field) override
  {
    if (std::find(MasterFields.begin(), MasterFields.end(), field->Index()) != MasterFields.end())
      Detail->MasterChanged(false);
  }
  void StateChanged() override { Detail->MasterChanged(false); }
  void CurrentChanged() override { Detail->MasterChanged(false); }
  void Reset() override { Detail->MasterChanged(false); }
  void TableDestroyed() override
  {
    // Clearing Master first makes MasterKey report no key, so the detail shows no rows, and keeps
    // the detail's destructor and SetMasterSource from unregistering from the table being
    // destroyed.
    Master = nullptr;
    Detail->MasterChanged(false);
  }
};

namespace {

QString FieldText(const TField *f, const TFDValue &v)
{
  // NULL gives empty text; date-times use the locale's default text instead of the fixed form
  // ValueAsString writes.
  if (std::holds_alternative<std::monostate>(v))
    return QString();
  if (f->DataType() == ftDateTime)
    return DateTimeDefaultText(ValueAsDateTime(v));
  return ValueAsString(v);
}

QString FieldDisplayText(const TField *f, const TFDValue &v)
{
  if (std::holds_alternative<std::monostate>(v))
    return QString();
  // A display format applies only to numeric and date-time fields, with integers and BCD formatted
  // through ValueAsFloat; text, Boolean and blob fields ignore it and show FieldText.
  if (!f->DisplayFormat().isEmpty()) {
    switch (f->DataType()) {
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD:
      return FormatFloatPattern(f->DisplayFormat(), ValueAsFloat(v));
    case ftDateTime:
      return FormatDateTimePattern(f->DisplayFormat(), ValueAsDateTime(v));
    default:
      break;
    }
  }
  return FieldText(f, v);
}

// The field's value converted for a typed reader; NULL stays NULL.
TFDValue ReadAs(const TField *f, TFieldType type)
{
  // ConvertFieldValue is not guarded here, so a typed reader on a value that cannot convert, such
  // as AsInteger on a text field holding "abc", throws EConvertError instead of returning 0.
  const TFDValue v = f->Value();
  if (std::holds_alternative<std::monostate>(v))
    return v;
  return ConvertFieldValue(v, type);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TMemTable *dataSet, QString name, TFieldType type, int size, TFieldKind kind, int index)
    : FDataSet(dataSet), FFieldName(std::move(name)), FDataType(type), FSize(size), FFieldKind(kind),
      FIndex(index)
{
}

TField::~TField() = default;

void TField::SetLookup(TMemTable *lookupDataSet, const QString &lookupKeyFields,
                       const QString &lookupResultField, const QString &keyFields)
{
  // Only names are stored here; LookupValue resolves them on the next read, and resetting the
  // cache forces that, so a bad name throws at read time, not now.
  FLookupDataSet = lookupDataSet;
  FLookupKeyFields = SplitFieldList(lookupKeyFields);
  FLookupResultField = lookupResultField.trimmed();
  FKeyFields = SplitFieldList(keyFields);
  FLookupCache.reset();
}

bool TField::IsNull() const
{
  return std::holds_alternative<std::monostate>(Value());
}
TFDValue TField::Value() const
{
  return FDataSet->ReadField(this);
}
TFDValue TField::OldValue() const
{
  return FDataSet->ReadOldValue(this);
}

int TField::AsInteger() const
{
  const TFDValue v = ReadAs(this, ftInteger);
  // ReadAs converted to ftInteger, which refuses values outside 32 bits, so this cast never cuts a
  // value.
  return std::holds_alternative<qint64>(v) ? int(std::get<qint64>(v)) : 0;
}

qint64 TField::AsLargeInt() const
{
  const TFDValue v = ReadAs(this, ftLargeint);
  return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : 0;
}

double TField::AsFloat() const
{
  const TFDValue v = ReadAs(this, ftFloat);
  return std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
}

TBcd TField::AsBcd() const
{
  const TFDValue v = ReadAs(this, ftBCD);
  return std::holds_alternative<TBcd>(v) ? std::get<TBcd>(v) : TBcd{};
}

bool TField::AsBoolean() const
{
  // Text is judged by its first character here instead of going through ConvertFieldValue, so
  // "Yes" reads true and "no" or "x" read false without an exception; every other kind goes to
  // ValueAsBoolean.
  const TFDValue v = Value();
  if (const auto *s = std::get_if<QString>(&v)) // text: true when it starts with T or Y
    return !s->isEmpty() && QStringLiteral("TtYy").contains(s->at(0));
  return ValueAsBoolean(v);
}

QString TField::AsString() const
{
  // Date-times come out in the locale's default text, unlike TRowValues::AsString, which uses
  // ValueAsString.
  return FieldText(this, Value());
}

TDateTime TField::AsDateTime() const
{
  const TFDValue v = ReadAs(this, ftDateTime);
  return std::holds_alternative<TDateTime>(v) ? std::get<TDateTime>(v) : TDateTime();
}

QByteArray TField::AsBytes() const
{
  return ValueAsBytes(Value());
}
QString TField::DisplayText() const
{
  return FieldDisplayText(this, Value());
}

void TField::SetAsInteger(int value)
{
  // Widened to qint64, the kind ftInteger stores; WriteField converts it to the field's type and
  // checks its range there.
  FDataSet->WriteField(this, qint64(value));
}
void TField::SetAsLargeInt(qint64 value)
{
  FDataSet->WriteField(this, value);
}
void TField::SetAsFloat(double value)
{
  FDataSet->WriteField(this, value);
}
void TField::SetAsBcd(TBcd value)
{
  FDataSet->WriteField(this, value);
}
void TField::SetAsBoolean(bool value)
{
  FDataSet->WriteField(this, value);
}
void TField::SetAsString(const QString &value)
{
  FDataSet->WriteField(this, value);
}
void TField::SetAsDateTime(TDateTime value)
{
  FDataSet->WriteField(this, value);
}
void TField::SetAsBytes(const QByteArray &value)
{
  FDataSet->WriteField(this, value);
}
void TField::SetValue(const TFDValue &value)
{
  FDataSet->WriteField(this, value);
}
void TField::Clear()
{
  // Writes NULL, which ConvertFieldValue keeps NULL for every type.
  FDataSet->WriteField(this, TFDValue());
}

// ---------------------------------------------------------------------------------------------
// TRowValues

const TFDValue &TRowValues::Value(const QString &fieldName) const
{
  // Looks up the name in the owning table and throws through FieldByName when it is unknown. The
  // index is the field's slot in the value vector, which records keep NULL for calculated and
  // lookup fields.
  return FValues[size_t(FTable.FieldByName(fieldName)->Index())];
}
bool TRowValues::IsNull(const TField *field) const
{
  return std::holds_alternative<std::monostate>(Value(field));
}
int TRowValues::AsInteger(const TField *field) const
{
  // Unlike TField::AsInteger there is no ConvertFieldValue step: the stored value is read as it
  // is, and NULL or a kind that does not convert gives 0 instead of throwing.
  return int(ValueAsLargeInt(Value(field)));
}
qint64 TRowValues::AsLargeInt(const TField *field) const
{
  return ValueAsLargeInt(Value(field));
}
double TRowValues::AsFloat(const TField *field) const
{
  return ValueAsFloat(Value(field));
}
TBcd TRowValues::AsBcd(const TField *field) const
{
  return ValueAsBcd(Value(field));
}
bool TRowValues::AsBoolean(const TField *field) const
{
  return ValueAsBoolean(Value(field));
}
QString TRowValues::AsString(const TField *field) const
{
  // Uses ValueAsString, so a date-time reads in the fixed "yyyy-mm-dd hh:nn:ss.zzz" form rather
  // than the locale text of TField::AsString.
  return ValueAsString(Value(field));
}
TDateTime TRowValues::AsDateTime(const TField *field) const
{
  return ValueAsDateTime(Value(field));
}

// ---------------------------------------------------------------------------------------------
// TAggregate

TAggregate::TAggregate(TMemTable *table, QString name, TAggregateKind kind, QStringList groupFields,
                       TAggregateValueFunc value)
    : FTable(table), FName(std::move(name)), FKind(kind), FGroupFieldNames(std::move(groupFields)),
      FValueFunc(std::move(value)), FGroups(std::make_unique<TAggregateGroups>())
{
}

TAggregate::~TAggregate() = default;

TFDValue TAggregate::Value() const
{
  // The value of the group the active row belongs to; NULL when the table is closed, has no active
  // row, or no row of that group passes the filter.
  return FTable->AggregateValue(this);
}
bool TAggregate::IsNull() const
{
  return std::holds_alternative<std::monostate>(Value());
}
double TAggregate::AsFloat() const
{
  return ValueAsFloat(Value());
}
int TAggregate::AsInteger() const
{
  return int(ValueAsLargeInt(Value()));
}

// ---------------------------------------------------------------------------------------------
// TMemTableListener

TMemTableListener::TMemTableListener(TMemTable *table) : FTable(table)
{
  // Registers on construction and unregisters on destruction; TableDestroyed clears FTable so a
  // listener that outlives its table does not call into it.
  if (FTable)
    FTable->AddObserver(this);
}

TMemTableListener::~TMemTableListener()
{
  if (FTable)
    FTable->RemoveObserver(this);
}

void TMemTableListener::FieldChanged(TField *field)
{
  if (OnFieldChanged)
    OnFieldChanged(field);
}
void TMemTableListener::StateChanged()
{
  if (OnStateChanged)
    OnStateChanged();
}
void TMemTableListener::CurrentChanged()
{
  if (OnCurrentChanged)
    OnCurrentChanged();
}
void TMemTableListener::RowsInserted(int, int)
{
  // Every row-level notice collapses into OnDataChanged, and the positions are dropped.
  if (OnDataChanged)
    OnDataChanged();
}
void TMemTableListener::RowsRemoved(int, int)
{
  if (OnDataChanged)
    OnDataChanged();
}
void TMemTableListener::RowMoved(int, int)
{
  if (OnDataChanged)
    OnDataChanged();
}
void TMemTableListener::RowChanged(int)
{
  if (OnDataChanged)
    OnDataChanged();
}
void TMemTableListener::Reset()
{
  if (OnDataChanged)
    OnDataChanged();
}
void TMemTableListener::TableDestroyed()
{
  FTable = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TMemTable: design

TMemTable::TMemTable(QString name)
    : FName(std::move(name)), FThread(QThread::currentThreadId()),
      FHashIndexes(std::make_unique<THashIndexes>())
{
}

TMemTable::~TMemTable()
{
  // Unhooks its own master link from the master first, then tells each observer on a copy of the
  // list, since a handler may unregister itself or others.
  if (FMasterLink && FMasterLink->Master)
    FMasterLink->Master->RemoveObserver(FMasterLink.get());
  const auto observers = FObservers;
  for (TMemTableObserver *o : observers)
    o->TableDestroyed();
}

QString TMemTable::DisplayName() const
{
  // Used in every error message; an unnamed table calls itself "Table".
  return FName.isEmpty() ? QStringLiteral("Table") : FName;
}

TField *TMemTable::AddField(const QString &name, TFieldType type, int size, TFieldKind kind)
{
  // Fields are added only while closed, because every record's Values has one slot per field at
  // the time it was made. Names are unique case-insensitively, through FFieldIndex keyed by the
  // lower-case name.
  if (Active())
    throw Exception(QStringLiteral("%1: Cannot add field '%2' to an open table").arg(DisplayName(), name));
  if (name.trimmed().isEmpty() || FindField(name))
    throw Exception(QStringLiteral("%1: Duplicate or empty field name '%2'").arg(DisplayName(), name));
  const int index = int(FFields.size());
  FFields.push_back(std::unique_ptr<TField>(new TField(this, name, type, size, kind, index)));
  FFieldIndex.insert(name.toLower(), index);
  return FFields.back().get();
}

void TMemTable::AddFields(std::span<const TFieldDef> defs)
{
  // Names and formats come as Latin-1 C strings; a null DisplayFormat leaves the field's format
  // unset.
  for (const TFieldDef &def : defs) {
    TField *field = AddField(QString::fromLatin1(def.Name), def.Type, def.Size, def.Kind);
    if (def.DisplayFormat)
      field->SetDisplayFormat(QString::fromLatin1(def.DisplayFormat));
  }
}

TField *TMemTable::FindField(const QString &name) const
{
  // Case-insensitive and trims the name; an unknown name gives nullptr rather than an exception.
  const int i = FFieldIndex.value(name.trimmed().toLower(), -1);
  return i < 0 ? nullptr : FFields[size_t(i)].get();
}

TField *TMemTable::FieldByName(const QString &name) const
{
  if (TField *f = FindField(name))
    return f;
  throw Exception(QStringLiteral("%1: Field '%2' not found").arg(DisplayName(), name));
}

std::vector<int> TMemTable::ResolveFields(const QString &names) const
{
  // Turns a ';'- or ','-separated list into field indexes, throwing for an unknown name or for a
  // calculated or lookup field, since only data fields have stored values to order, group or link
  // on. An empty list gives an empty vector.
  std::vector<int> out;
  for (const QString &n : SplitFieldList(names)) {
    const TField *f = FieldByName(n);
    if (f->FieldKind() != fkData)
      throw Exception(QStringLiteral("%1: Field '%2' is not a data field").arg(DisplayName(), n));
    out.push_back(f->Index());
  }
  return out;
}

TDataFilter::TFieldResolver TMemTable::Resolver() const
{
  // The callback a filter binds its field names with: it answers false for an unknown name or a
  // non-data field instead of throwing.
  return [this](const QString &name, int &index, TFieldType &type) {
    const TField *f = FindField(name);
    if (!f || f->FieldKind() != fkData)
      return false;
    index = f->Index();
    type = f->DataType();
    return true;
  };
}

void TMemTable::AddIndex(const QString &name, const QString &fields)
{
  // Resolving first makes a bad list throw before anything is stored. Redefining the index in use
  // reapplies it at once; any other definition takes effect only through SetIndexName.
  ResolveFields(fields);
  for (TIndexDef &d : FIndexes)
    if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
      d.Fields = fields;
      if (FIndexName.compare(name, Qt::CaseInsensitive) == 0)
        ApplyIndex(d.Name, d.Fields);
      return;
    }
  FIndexes.push_back({name, fields});
}

void TMemTable::SetIndexName(const QString &name)
{
  // A blank name clears the index fields, which leaves rows in load/insert order.
  if (name.trimmed().isEmpty()) {
    ApplyIndex(QString(), QString());
    return;
  }
  for (const TIndexDef &d : FIndexes)
    if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
      ApplyIndex(d.Name, d.Fields);
      return;
    }
  throw Exception(QStringLiteral("%1: Index '%2' not found").arg(DisplayName(), name));
}

void TMemTable::SetIndexFieldNames(const QString &fields)
{
  // An order by field list without a name; FIndexName becomes empty.
  ApplyIndex(QString(), fields);
}

QString TMemTable::IndexFieldNames() const
{
  // Always joined with ';', whatever separator the list was given with.
  QStringList names;
  for (int f : FIndexFields)
    names << FFields[size_t(f)]->FieldName();
  return names.join(QLatin1Char(';'));
}

void TMemTable::ApplyIndex(const QString &name, const QString &fields)
{
  // Resolving before any change lets an invalid list throw with the old order intact; a pending
  // edit is then posted or canceled, because Post finds rows by binary search in the order they
  // were sorted by.
  std::vector<int> resolved = ResolveFields(fields);
  if (Active())
    CheckBrowseMode();
  FIndexName = name;
  FIndexFields = std::move(resolved);
  if (!Active())
    return;
  // The current row is remembered by pointer and found again in the rebuilt view; when it is no
  // longer visible the first row becomes current.
  TRecord *current = CurrentRecord();
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  RebuildOrder();
  RebuildView();
  FCurrent = current ? ViewPosition(current) : (FView.empty() ? -1 : 0);
  if (FCurrent < 0 && !FView.empty())
    FCurrent = 0;
  Notify([](TMemTableObserver *o) { o->Reset(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
}

TAggregate *TMemTable::AddAggregate(const QString &name, TAggregateKind kind, const QString &groupFields,
                                    TAggregateValueFunc value)
{
  // Names are unique case-insensitively. Sum needs a value function; Count counts the rows of the
  // group that pass the filter. Group fields must be data fields, and an empty list makes one
  // group of all rows.
  if (FindAggregate(name))
    throw Exception(QStringLiteral("%1: Duplicate aggregate '%2'").arg(DisplayName(), name));
  if (kind == TAggregateKind::Sum && !value)
    throw Exception(QStringLiteral("%1: Aggregate '%2' has no value").arg(DisplayName(), name));
  std::unique_ptr<TAggregate> a(
      new TAggregate(this, name, kind, SplitFieldList(groupFields), std::move(value)));
  a->FGroupFields = ResolveFields(groupFields);
  FAggregates.push_back(std::move(a));
  return FAggregates.back().get();
}

TAggregate *TMemTable::FindAggregate(const QString &name) const
{
  for (const auto &a : FAggregates)
    if (a->Name().compare(name, Qt::CaseInsensitive) == 0)
      return a.get();
  return nullptr;
}

TAggregate *TMemTable::AggregateByName(const QString &name) const
{
  if (TAggregate *a = FindAggregate(name))
    return a;
  throw Exception(QStringLiteral("%1: Aggregate '%2' not found").arg(DisplayName(), name));
}

void TMemTable::AddObserver(TMemTableObserver *observer)
{
  // A duplicate registration is ignored, so each observer gets each notice once; a null observer
  // is ignored too.
  if (observer && std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end())
    FObservers.push_back(observer);
}

void TMemTable::RemoveObserver(TMemTableObserver *observer)
{
  FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

template <typename F> void TMemTable::Notify(F &&f)
{
  if (FObservers.empty())
    return;
  const auto observers = FObservers; // an observer may unregister itself or another
  for (TMemTableObserver *o : observers)
    if (std::find(FObservers.begin(), FObservers.end(), o) != FObservers.end())
      f(o);
}

// ---------------------------------------------------------------------------------------------
// Values of the active row

const std::vector<TFDValue> *TMemTable::ActiveValues() const
{
  // In dsCalcFields the row being calculated, while editing or inserting the buffer, in browse the
  // current row, and otherwise nothing: a closed table, an empty view or another state reads NULL.
  switch (FState) {
  case dsCalcFields:
    return FCalcSource;
  case dsEdit:
  case dsInsert:
    return &FBuffer;
  case dsBrowse: {
    const TRecord *r = CurrentRecord();
    return r ? &r->Values : nullptr;
  }
  default:
    return nullptr;
  }
}

TFDValue TMemTable::ReadField(const TField *field)
{
  // A field always reads through the table that made it, so a read routed through another table is
  // forwarded to the owner.
  if (field->FDataSet != this)
    return field->FDataSet->ReadField(field);
  // Inside OnCalcFields a calculated field reads what the handler wrote so far, which keeps it
  // from calling CalcFieldValue again for the same row.
  if (field->FieldKind() == fkCalculated && FState == dsCalcFields)
    return FCalcBuffer.size() > size_t(field->Index()) ? FCalcBuffer[size_t(field->Index())] : TFDValue();
  const std::vector<TFDValue> *values = ActiveValues();
  if (!values)
    return TFDValue();
  return FieldValueOf(field, *values);
}

TFDValue TMemTable::ReadOldValue(const TField *field) const
{
  // An old value exists only for data fields of a stored row: the insert buffer and rows inserted
  // since the last commit give NULL, an unchanged row gives its stored value, and a modified one
  // its value at the last commit.
  if (field->FieldKind() != fkData || !Active() || FState == dsInsert)
    return TFDValue();
  const TRecord *r = FState == dsEdit && FEditRecord ? FEditRecord : CurrentRecord();
  if (!r || r->LogState == TFDRowState::Inserted)
    return TFDValue();
  const std::vector<TFDValue> &values = r->LogState == TFDRowState::Modified ? r->Original : r->Values;
  return values[size_t(field->Index())];
}

TFDValue TMemTable::FieldValueOf(const TField *field, const std::vector<TFDValue> &values)
{
  switch (field->FieldKind()) {
  case fkData:
    return values[size_t(field->Index())];
  case fkCalculated:
    return CalcFieldValue(field, values);
  case fkLookup:
    return LookupValue(field, values);
  }
  return TFDValue();
}

TFDValue TMemTable::CalcFieldValue(const TField *field, const std::vector<TFDValue> &values)
{
  // Runs OnCalcFields for the whole row on every read of a calculated field and returns the one
  // slot asked for; the handler reads the row through ActiveValues and writes into a fresh
  // FCalcBuffer.
  if (!OnCalcFields)
    return TFDValue();
  // The destructor restores state, source and buffer even when the handler throws, and lets a
  // calculation nest inside another, for example a handler reading a calculated field of another
  // view row, without losing the outer buffer.
  struct TRestore {
    TMemTable *T;
    TDataSetState State;
    const std::vector<TFDValue> *Source;
    std::vector<TFDValue> Buffer;
    ~TRestore()
    {
      T->FState = State;
      T->FCalcSource = Source;
      T->FCalcBuffer = std::move(Buffer);
    }
  } restore{this, FState, FCalcSource, std::move(FCalcBuffer)};
  FCalcBuffer.assign(FFields.size(), TFDValue());
  FCalcSource = &values;
  FState = dsCalcFields;
  OnCalcFields(this);
  return FCalcBuffer[size_t(field->Index())];
}

TFDValue TMemTable::LookupValue(const TField *field, const std::vector<TFDValue> &values)
{
  // An unset or closed lookup table gives NULL. Rows hidden by the lookup table's own filter or
  // range are never found, and for duplicate keys try_emplace keeps the first row in its view
  // order.
  TMemTable *lookup = field->FLookupDataSet;
  if (!lookup || !lookup->Active())
    return TFDValue();
  auto &cache = field->FLookupCache;
  if (!cache)
    cache = std::make_unique<TLookupCache>();
  if (!cache->Valid || cache->Table != lookup || cache->Generation != lookup->FGeneration) {
    cache->Map.clear();
    cache->OwnKey = ResolveFields(field->FKeyFields.join(QLatin1Char(';')));
    const std::vector<int> keys = lookup->ResolveFields(field->FLookupKeyFields.join(QLatin1Char(';')));
    const TField *result = lookup->FieldByName(field->FLookupResultField);
    for (const TRecord *r : lookup->FView) {
      // A calculated or lookup result field has no stored value and yields NULL; a result that
      // does not convert to this field's type becomes NULL instead of failing the read.
      TFDValue v = result->FieldKind() == fkData ? r->Values[size_t(result->Index())] : TFDValue();
      try {
        v = ConvertFieldValue(v, field->DataType(), field->Size());
      } catch (const EConvertError &) {
        v = TFDValue();
      }
      cache->Map.try_emplace(KeyOf(r->Values, keys), std::move(v));
    }
    cache->Table = lookup;
    cache->Generation = lookup->FGeneration;
    cache->Valid = true;
  }
  const TKey key = KeyOf(values, cache->OwnKey);
  // A NULL part never matches, even though TKey equality would pair NULL with NULL.
  if (KeyHasNull(key))
    return TFDValue();
  const auto it = cache->Map.find(key);
  return it == cache->Map.end() ? TFDValue() : it->second;
}

void TMemTable::WriteField(TField *field, const TFDValue &value)
{
  // Calculated fields may be written only from inside OnCalcFields; data fields only in edit or
  // insert state and never during a calculation; lookup fields never.
  Q_ASSERT(QThread::currentThreadId() == FThread);
  const size_t index = size_t(field->Index());
  if (field->FieldKind() == fkCalculated) {
    if (FState != dsCalcFields)
      throw Exception(
          QStringLiteral("%1: Field '%2' cannot be modified").arg(DisplayName(), field->FieldName()));
    FCalcBuffer[index] = ConvertFieldValue(value, field->DataType(), field->Size());
    return;
  }
  if (field->FieldKind() == fkLookup || FState == dsCalcFields)
    throw Exception(
        QStringLiteral("%1: Field '%2' cannot be modified").arg(DisplayName(), field->FieldName()));
  if (!Editing())
    throw Exception(QStringLiteral("%1: Dataset not in edit or insert mode").arg(DisplayName()));
  // Converted before storing, so a failing conversion throws and leaves the buffer as it was; text
  // is cut to the field's size here.
  TFDValue converted = ConvertFieldValue(value, field->DataType(), field->Size());
  FBuffer[index] = std::move(converted);
  // FModified makes CheckBrowseMode post instead of cancel on the next navigation.
  FModified = true;
  // OnChange runs before the observers, and either may re-enter the table; nothing here is touched
  // after them.
  if (field->OnChange)
    field->OnChange(field);
  Notify([field](TMemTableObserver *o) { o->FieldChanged(field); });
}

// ---------------------------------------------------------------------------------------------
// Order, filter, view

bool TMemTable::IndexLess(const TRecord *a, const TRecord *b) const
{
  // Compares the index fields in turn, then the Id, so the order is strict and total and no two
  // records tie; that lets a binary search find a record's exact slot. With no index fields rows
  // stay in Id order.
  for (int f : FIndexFields) {
    const int c = CompareFieldValues(a->Values[size_t(f)], b->Values[size_t(f)]);
    if (c != 0)
      return c < 0;
  }
  return a->Id < b->Id;
}

int TMemTable::LowerBound(const std::vector<TRecord *> &rows, const TRecord *record) const
{
  // Because the order is total, a record present in rows sits exactly at this position and an
  // absent one belongs here. The record's values must be the ones it was sorted by, which is why
  // Post takes a row out of FOrdered before changing its index fields.
  const auto it = std::lower_bound(rows.begin(), rows.end(), record,
                                   [this](const TRecord *x, const TRecord *y) { return IndexLess(x, y); });
  return int(it - rows.begin());
}

int TMemTable::ViewPosition(const TRecord *record) const
{
  // Tests filter and range first, then searches in O(log n); a match at the found position proves
  // the record is in the view, otherwise -1, as for a null record.
  if (!record || !PassesFilter(record))
    return -1;
  const int pos = LowerBound(FView, record);
  return pos < int(FView.size()) && FView[size_t(pos)] == record ? pos : -1;
}

bool TMemTable::PassesFilter(const TRecord *record) const
{
  return FFilter.Matches(record->Values) && InRange(record->Values);
}

bool TMemTable::InRange(const std::vector<TFDValue> &values) const
{
  // Without a link every row is in range. With a link but no master key, for a closed or empty
  // master or a NULL or unconvertible key, no row is.
  if (!FMasterLink)
    return true;
  if (!FMasterLink->HasKey)
    return false;
  for (size_t k = 0; k < FMasterLink->DetailFields.size(); ++k)
    if (!FieldValuesEqual(values[size_t(FMasterLink->DetailFields[k])], FMasterLink->Key[k]))
      return false;
  return true;
}

// The rows whose first detail field holds the master's key; nullptr without a link.
const std::vector<TMemTable::TRecord *> *TMemTable::RangeBucket()
{
  // The empty vector stands for a link that currently admits no row, as against nullptr, which
  // means no link at all.
  static const std::vector<TRecord *> none;
  if (!FMasterLink)
    return nullptr;
  if (!FMasterLink->HasKey)
    return &none;
  // Only the first detail field is looked up by hash; callers pass the candidates through
  // PassesFilter, whose InRange checks the other key fields.
  const THashIndex &index = HashIndexOf(FMasterLink->DetailFields.front());
  const auto it = index.Buckets.find(FMasterLink->Key.front());
  return it == index.Buckets.end() ? &none : &it->second;
}

void TMemTable::RebuildOrder()
{
  // Collects FRecords in slot order and sorts them by IndexLess; it must run before RebuildView,
  // which copies from FOrdered or sorts against the same order.
  FOrdered.clear();
  FOrdered.reserve(FRecords.size());
  for (const auto &r : FRecords)
    FOrdered.push_back(r.get());
  const auto less = [this](const TRecord *a, const TRecord *b) { return IndexLess(a, b); };
  // A server's answer comes in the index's order as a rule: one comparison a row tells so.
  if (!std::is_sorted(FOrdered.begin(), FOrdered.end(), less))
    std::sort(FOrdered.begin(), FOrdered.end(), less);
}

void TMemTable::RebuildView(bool keepCachedViews)
{
  // Takes candidates from the cheapest source: the master's range, all of FOrdered when there is
  // no filter, a small hash bucket, or a full scan. Callers that reorder or reload rows pass
  // false, since a cached view is sorted by the old order and holds the rows it saw.
  if (!keepCachedViews)
    FCachedViews.clear();
  FView.clear();
  if (const std::vector<TRecord *> *range = RangeBucket()) {
    // a detail: only the rows of the master's key are candidates
    for (TRecord *r : *range)
      if (PassesFilter(r))
        FView.push_back(r);
    std::sort(FView.begin(), FView.end(),
              [this](const TRecord *x, const TRecord *y) { return IndexLess(x, y); });
  } else if (FFilter.IsEmpty()) {
    // An unfiltered, unlinked view is a copy of FOrdered, already in index order.
    FView = FOrdered;
  } else if (const std::vector<TRecord *> *bucket = SmallestBucket()) {
    // a selective equality term: test only the rows of its bucket, then put them in index order
    for (TRecord *r : *bucket)
      if (PassesFilter(r))
        FView.push_back(r);
    std::sort(FView.begin(), FView.end(),
              [this](const TRecord *x, const TRecord *y) { return IndexLess(x, y); });
  } else {
    for (TRecord *r : FOrdered)
      if (PassesFilter(r))
        FView.push_back(r);
  }
  // Tells lookup caches built on this table's view that they are stale.
  ++FGeneration;
}

void TMemTable::SetFilter(const QString &text)
{
  ApplyFilter(TDataFilter::Parse(text, Resolver()));
}

void TMemTable::SetFilter(const std::vector<TFilterTerm> &terms)
{
  ApplyFilter(TDataFilter::FromTerms(terms, Resolver()));
}

void TMemTable::ApplyFilter(TDataFilter filter)
{
  // Inside a calculation changing the filter is refused; a pending edit is posted or canceled
  // first, since the view is about to be rebuilt.
  if (Active()) {
    CheckNotCalculating();
    CheckBrowseMode();
  }
  TDataFilter previous = std::exchange(FFilter, std::move(filter));
  ++FFilterGeneration; // aggregates recompute their groups under the new filter
  if (!Active()) {
    FCachedViews.clear();
    return;
  }
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  // Code that narrows the filter for its own work and puts the text back gets the earlier view back
  // from the cache, kept up to date by every stored change, instead of filtering every row again.
  std::vector<TRecord *> previousView = std::move(FView);
  // Cached views are matched by filter text, so a filter given again by the same text gets its
  // view back.
  const auto cached = std::find_if(FCachedViews.begin(), FCachedViews.end(), [this](const TCachedView &c) {
    return c.Filter.Text() == FFilter.Text();
  });
  if (cached != FCachedViews.end()) {
    FView = std::move(cached->View);
    FCachedViews.erase(cached);
    ++FGeneration;
  } else {
    RebuildView(true);
  }
  // The outgoing view is kept only when it had a filter and differs from the new one; an
  // unfiltered view is just FOrdered. The newest entry goes to the front and the oldest is dropped
  // beyond MaxCachedViews.
  if (previous.Text() != FFilter.Text() && !previous.IsEmpty()) {
    FCachedViews.insert(FCachedViews.begin(), TCachedView{std::move(previous), std::move(previousView)});
    if (FCachedViews.size() > MaxCachedViews)
      FCachedViews.pop_back();
  }
  ShowNewView();
}

// After the view was replaced (filter, master key): the first row becomes current.
void TMemTable::ShowNewView()
{
  // The first row becomes current and Bof is set; Eof is set only when the view is empty.
  FCurrent = FView.empty() ? -1 : 0;
  FBof = true;
  FEof = FView.empty();
  Notify([](TMemTableObserver *o) { o->Reset(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
  if (AfterScroll)
    AfterScroll(this);
}

// ---------------------------------------------------------------------------------------------
// Open, close, load

void TMemTable::ClearRows()
{
  // Drops every row together with every structure pointing at rows, so no pointer outlives its
  // record. FNextRowId and FNextChange are kept, so ids and change numbers stay unique across
  // reloads; FNextAutoInc restarts at -1.
  FRecords.clear();
  FOrdered.clear();
  FView.clear();
  FDeleted.clear();
  FChangeLog.clear();
  FById.clear();
  FBuffer.clear();
  FEditRecord = nullptr;
  FModified = false;
  FCurrent = -1;
  FEof = FBof = true;
  FNextAutoInc = -1;
  AggregatesInvalidate();
  HashIndexesClear();
  FCachedViews.clear();
  ++FGeneration;
}

void TMemTable::SetState(TDataSetState state)
{
  // Observers hear of a state change only when the state really changes.
  if (FState == state)
    return;
  FState = state;
  Notify([](TMemTableObserver *o) { o->StateChanged(); });
}

void TMemTable::Open()
{
  Q_ASSERT(QThread::currentThreadId() == FThread);
  // Opening an open table does nothing. A table opens empty: design fields, no rows, and observers
  // get AboutToReset and Reset around the clearing, then the state and current-row notices, then
  // the after-open and after-scroll events.
  if (Active())
    return;
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  ClearRows();
  FState = dsBrowse;
  Notify([](TMemTableObserver *o) { o->Reset(); });
  Notify([](TMemTableObserver *o) { o->StateChanged(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
  if (AfterOpen)
    AfterOpen(this);
  if (AfterScroll)
    AfterScroll(this);
}

void TMemTable::Close()
{
  Q_ASSERT(QThread::currentThreadId() == FThread);
  if (!Active())
    return;
  // Refused during a calculation, where clearing would free the values being calculated.
  CheckNotCalculating();
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  ClearRows();
  FState = dsInactive;
  Notify([](TMemTableObserver *o) { o->Reset(); });
  Notify([](TMemTableObserver *o) { o->StateChanged(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
}

void TMemTable::EmptyDataSet()
{
  Q_ASSERT(QThread::currentThreadId() == FThread);
  // Leaves the table open and empty whatever its state, opening a closed one too; a pending edit
  // is dropped rather than posted, and the change log and deleted rows go with it.
  CheckNotCalculating();
  const TDataSetState old = FState;
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  ClearRows();
  FState = dsBrowse;
  Notify([](TMemTableObserver *o) { o->Reset(); });
  if (old != dsBrowse)
    Notify([](TMemTableObserver *o) { o->StateChanged(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
}

void TMemTable::LoadFromFDTable(const TFDTable &table)
{
  Q_ASSERT(QThread::currentThreadId() == FThread);
  CheckNotCalculating();
  // Everything is converted before the table is touched, so a bad value leaves it as it was.
  const size_t columns = table.Columns.size();
  std::vector<int> columnField(columns, -1);
  std::vector<int> extraColumns;
  std::vector<bool> mapped(FFields.size(), false);
  // Columns bind to data fields by name, case-insensitively; a field takes the first column of its
  // name, and unmatched or repeated columns become extra columns kept per row for the delta.
  for (size_t j = 0; j < columns; ++j) {
    const TField *f = FindField(table.Columns[j].Name);
    if (f && f->FieldKind() == fkData && !mapped[size_t(f->Index())]) {
      columnField[j] = f->Index();
      mapped[size_t(f->Index())] = true;
    } else {
      extraColumns.push_back(int(j));
    }
  }

  std::vector<std::unique_ptr<TRecord>> rows;
  rows.reserve(table.Rows.size());
  TRowId nextId = FNextRowId;
  int nextRowID = 0;
  for (const TFDRow &row : table.Rows) {
    // Rows deleted on the other side are skipped. A row without current values but with original
    // ones is loaded from its originals.
    if (row.RowState == TFDRowState::Deleted)
      continue;
    const std::vector<TFDValue> &source = row.HasCurrent || !row.HasOriginal ? row.Current : row.Original;
    // An empty value list is allowed and gives a row of NULL field values and NULL extras.
    if (!source.empty() && source.size() != columns)
      throw Exception(QStringLiteral("Table '%1', row %2: %3 values for %4 columns")
                          .arg(table.Name)
                          .arg(row.RowID)
                          .arg(source.size())
                          .arg(columns));
    auto record = std::make_unique<TRecord>();
    record->Values.resize(FFields.size());
    if (!source.empty()) {
      for (size_t j = 0; j < columns; ++j) {
        const int f = columnField[j];
        if (f < 0)
          continue;
        const TField *field = FFields[size_t(f)].get();
        try {
          // Inferred columns go through ConvertInferredValue: a double 3.0 loads into an integer
          // field while 3.5 throws; typed columns go straight to ConvertFieldValue.
          record->Values[size_t(f)] = table.Columns[j].Inferred
                                          ? ConvertInferredValue(source[j], field->DataType(), field->Size())
                                          : ConvertFieldValue(source[j], field->DataType(), field->Size());
        } catch (const Exception &e) {
          // The message names table, row and column; the throw leaves the table as it was because
          // nothing has been replaced yet.
          throw Exception(QStringLiteral("Table '%1', row %2, column '%3': %4")
                              .arg(table.Name)
                              .arg(row.RowID)
                              .arg(table.Columns[j].Name, e.Message()));
        }
      }
      record->Extra.reserve(extraColumns.size());
      for (int j : extraColumns)
        record->Extra.push_back(source[size_t(j)]);
    } else {
      record->Extra.resize(extraColumns.size());
    }
    // Ids continue from FNextRowId, while the next RowID for inserts becomes one past the largest
    // wire RowID loaded: rows 0, 7 and 3 make it 8.
    record->Id = nextId++;
    record->RowID = row.RowID;
    nextRowID = std::max(nextRowID, row.RowID + 1);
    rows.push_back(std::move(record));
  }

  const TDataSetState old = FState;
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  ClearRows();
  FRecords = std::move(rows);
  FById.reserve(FRecords.size());
  for (size_t i = 0; i < FRecords.size(); ++i) {
    FRecords[i]->Slot = i;
    FById.emplace(FRecords[i]->Id, FRecords[i].get());
  }
  FNextRowId = nextId;
  FNextRowID = nextRowID;
  // Only the header and columns are kept for BuildDelta, no rows.
  FWireShape = TFDTable();
  FWireShape.Name = table.Name;
  FWireShape.SourceName = table.SourceName;
  FWireShape.SourceID = table.SourceID;
  FWireShape.TabID = table.TabID;
  FWireShape.Columns = table.Columns;
  // A delta describes a column the answer did not list by its field, so the server reads its type.
  for (size_t j = 0; j < columns; ++j) {
    TFDColumn &c = FWireShape.Columns[j];
    if (c.Inferred && columnField[j] >= 0) {
      const QString name = c.Name;
      c = TFDColumn();
      DesignColumn(FFields[size_t(columnField[j])].get(), c);
      c.Name = name;
      // A rebuilt column is numbered by its position, the first being 1.
      c.SourceID = int(j) + 1;
    }
  }
  // A field gets negative temporary values in BeginInsert when its received column is
  // autoincrement, not only when its design says so.
  FWireAutoInc.assign(FFields.size(), false);
  for (size_t j = 0; j < columns; ++j)
    if (columnField[j] >= 0 && (table.Columns[j].Flags & cfAutoInc))
      FWireAutoInc[size_t(columnField[j])] = true;
  FColumnField = std::move(columnField);
  FExtraColumns = std::move(extraColumns);
  // From now on BuildDelta writes the received shape instead of one made from the design.
  FLoaded = true;
  FState = dsBrowse;
  RebuildOrder();
  RebuildView();
  FCurrent = FView.empty() ? -1 : 0;
  FBof = true;
  FEof = FView.empty();
  Notify([](TMemTableObserver *o) { o->Reset(); });
  if (old != dsBrowse)
    Notify([](TMemTableObserver *o) { o->StateChanged(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
  if (AfterOpen)
    AfterOpen(this);
  if (AfterScroll)
    AfterScroll(this);
}

TFDDocument TMemTable::BuildDelta() const
{
  // Writes the change log as one wire table. Each logged row carries its RowID and state, original
  // values when modified or deleted and current values when inserted or modified, and each gets a
  // change entry numbered from 1.
  TFDTable out;
  std::vector<int> columnField;
  std::vector<int> columnExtra;
  if (FLoaded) {
    out.Name = FWireShape.Name;
    out.SourceName = FWireShape.SourceName;
    out.SourceID = FWireShape.SourceID;
    out.TabID = FWireShape.TabID;
    out.Columns = FWireShape.Columns;
    columnField = FColumnField;
    // columnExtra maps a wire column to its slot in a record's Extra, -1 for a column bound to a
    // field.
    columnExtra.assign(out.Columns.size(), -1);
    for (size_t k = 0; k < FExtraColumns.size(); ++k)
      columnExtra[size_t(FExtraColumns[k])] = int(k);
  } else {
    // A table never loaded names itself by FServerTableName when set, else by its own name, and
    // lists only data fields, in field order.
    out.Name = FServerTableName.isEmpty() ? FName : FServerTableName;
    for (const auto &f : FFields) {
      if (f->FieldKind() != fkData)
        continue;
      TFDColumn c;
      DesignColumn(f.get(), c);
      c.SourceID = int(out.Columns.size()) + 1;
      out.Columns.push_back(c);
      columnField.push_back(f->Index());
      columnExtra.push_back(-1);
    }
  }
  // the kind each column carries on the wire
  std::vector<TFieldType> wireType(out.Columns.size(), ftMemo);
  std::vector<bool> convert(out.Columns.size(), false);
  for (size_t j = 0; j < out.Columns.size(); ++j)
    convert[j] = WireFieldType(out.Columns[j].DataType, wireType[j]);

  auto wireValues = [&](const TRecord *r, const std::vector<TFDValue> &values) {
    std::vector<TFDValue> v(out.Columns.size());
    for (size_t j = 0; j < v.size(); ++j) {
      if (columnField[j] >= 0) {
        v[j] = values[size_t(columnField[j])];
        if (convert[j]) {
          try {
            v[j] = ConvertFieldValue(v[j], wireType[j]);
          } catch (const EConvertError &) {
            // keep the field's own kind; the writer states the column type
          }
        }
      } else if (columnExtra[j] >= 0 && size_t(columnExtra[j]) < r->Extra.size()) {
        // An extra column is sent as it was received; a row inserted here holds NULL in each, from
        // the slots Post made.
        v[j] = r->Extra[size_t(columnExtra[j])];
      }
    }
    return v;
  };

  TFDDocument doc;
  int number = 1;
  // FChangeLog is keyed by change number, so rows come out in the order they were first changed. A
  // row modified and then deleted appears once, as deleted, with its values at the last commit as
  // originals.
  for (const auto &[change, r] : FChangeLog) {
    TFDRow row;
    row.RowID = r->RowID;
    row.RowState = r->LogState;
    if (r->LogState == TFDRowState::Modified || r->LogState == TFDRowState::Deleted) {
      row.HasOriginal = true;
      row.Original = wireValues(r, r->Original);
    }
    if (r->LogState == TFDRowState::Inserted || r->LogState == TFDRowState::Modified) {
      row.HasCurrent = true;
      row.Current = wireValues(r, r->Values);
    }
    out.Rows.push_back(std::move(row));
    doc.Changes.push_back({out.TabID, r->RowID, number++});
  }
  doc.Tables.push_back(std::move(out));
  return doc;
}

// ---------------------------------------------------------------------------------------------
// Cursor

TMemTable::TRecord *TMemTable::CurrentRecord() const
{
  // nullptr for FCurrent -1 or a position past the end of a view that shrank.
  return FCurrent >= 0 && FCurrent < int(FView.size()) ? FView[size_t(FCurrent)] : nullptr;
}

void TMemTable::CheckNotCalculating() const
{
  if (FState == dsCalcFields)
    throw Exception(QStringLiteral("%1: Not allowed while calculating fields").arg(DisplayName()));
}

void TMemTable::CheckActive() const
{
  Q_ASSERT(QThread::currentThreadId() == FThread);
  if (FState == dsInactive)
    throw Exception(
        QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(DisplayName()));
  CheckNotCalculating();
}

void TMemTable::CheckBrowseMode()
{
  // Leaving an edit by navigation posts it when anything was written and cancels it otherwise; a
  // throwing BeforePost stops the navigation with the edit still open.
  if (Editing()) {
    if (FModified)
      Post();
    else
      Cancel();
  }
}

// Settles a pending edit; the after-post event it may run can even close the table.
void TMemTable::Settle()
{
  CheckBrowseMode();
  // Checked again because the handlers of the post may have closed the table.
  CheckActive();
}

void TMemTable::MoveTo(const TRecord *target)
{
  // Moves to a record, not a position: BeforeScroll may change the view, so the target's position
  // is found only afterwards.
  if (BeforeScroll)
    BeforeScroll(this);
  const int pos = ViewPosition(target);
  if (pos < 0)
    return; // the before-scroll handler changed the view
  FCurrent = pos;
  FEof = FBof = false;
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
  if (AfterScroll)
    AfterScroll(this);
}

void TMemTable::First()
{
  MoveToEnd(false);
}
void TMemTable::Last()
{
  MoveToEnd(true);
}

void TMemTable::MoveToEnd(bool last)
{
  CheckActive();
  Settle();
  if (BeforeScroll)
    BeforeScroll(this);
  // On an empty view Bof and Eof are both set; otherwise First sets only Bof and Last only Eof.
  const bool empty = FView.empty();
  FCurrent = empty ? -1 : (last ? int(FView.size()) - 1 : 0);
  FBof = empty || !last;
  FEof = empty || last;
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
  if (AfterScroll)
    AfterScroll(this);
}

void TMemTable::Next()
{
  CheckActive();
  Settle();
  // At the last row, or without one, nothing moves and no scroll event runs: Eof is set, and Bof
  // only when the view is empty.
  if (FCurrent >= 0 && FCurrent + 1 < int(FView.size())) {
    MoveTo(FView[size_t(FCurrent) + 1]);
  } else {
    FEof = true;
    FBof = FView.empty();
  }
}

void TMemTable::Prior()
{
  CheckActive();
  Settle();
  // At the first row, or without one, nothing moves: Bof is set, and Eof only when the view is
  // empty.
  if (FCurrent > 0 && FCurrent - 1 < int(FView.size())) {
    MoveTo(FView[size_t(FCurrent - 1)]);
  } else {
    FBof = true;
    FEof = FView.empty();
  }
}

bool TMemTable::Eof() const
{
  return !Active() || FEof;
}
bool TMemTable::Bof() const
{
  return !Active() || FBof;
}
int TMemTable::RecordCount() const
{
  return Active() ? int(FView.size()) : 0;
}

int TMemTable::RecNo() const
{
  // The view position counted from 1; 0 for a closed table, during an insert or without a current
  // row.
  if (!Active() || FState == dsInsert || !CurrentRecord())
    return 0;
  return FCurrent + 1;
}

void TMemTable::SetRecNo(int recNo)
{
  CheckActive();
  Settle();
  // A number outside 1 to RecordCount is ignored without error.
  if (recNo >= 1 && recNo <= int(FView.size()))
    MoveTo(FView[size_t(recNo - 1)]);
}

bool TMemTable::Locate(const QString &keyFields, const std::vector<TFDValue> &keyValues)
{
  CheckActive();
  const QStringList names = SplitFieldList(keyFields);
  // Fields and values must pair up, at least one of each. Keys are converted before settling, so a
  // value that cannot convert throws before any pending edit is posted.
  if (names.isEmpty() || size_t(names.size()) != keyValues.size())
    throw Exception(QStringLiteral("%1: Locate with %2 fields and %3 values")
                        .arg(DisplayName())
                        .arg(names.size())
                        .arg(keyValues.size()));
  std::vector<const TField *> fields;
  std::vector<TFDValue> keys;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const TField *f = FieldByName(names[i]);
    fields.push_back(f);
    // Size 0 keeps a key text whole, so a text longer than the field never matches a stored value,
    // which is cut to the size.
    keys.push_back(ConvertFieldValue(keyValues[size_t(i)], f->DataType(), 0));
  }
  Settle();
  // Scans the view in order and goes to the first match; calculated and lookup fields compare
  // their computed values, and a NULL key matches a NULL value.
  for (size_t pos = 0; pos < FView.size(); ++pos) {
    TRecord *r = FView[pos];
    bool match = true;
    for (size_t k = 0; k < fields.size() && match; ++k) {
      const TFDValue v = fields[k]->FieldKind() == fkData ? r->Values[size_t(fields[k]->Index())]
                                                          : FieldValueOf(fields[k], r->Values);
      match = CompareFieldValues(v, keys[k]) == 0;
    }
    if (match) {
      MoveTo(r);
      return true;
    }
  }
  return false;
}

bool TMemTable::Locate(const QString &keyField, const TFDValue &keyValue)
{
  return Locate(keyField, std::vector<TFDValue>{keyValue});
}

TRowId TMemTable::CurrentRowId() const
{
  // The row being edited or the current one; -1 for a closed table, during an insert or without a
  // row.
  if (!Active() || FState == dsInsert)
    return -1;
  const TRecord *r = FState == dsEdit && FEditRecord ? FEditRecord : CurrentRecord();
  return r ? r->Id : -1;
}

bool TMemTable::GotoRow(TRowId row)
{
  CheckActive();
  Settle();
  // An unknown id, or a row the filter or range hides, gives false and leaves the cursor where it
  // is.
  const auto it = FById.find(row);
  if (it == FById.end() || ViewPosition(it->second) < 0)
    return false;
  MoveTo(it->second);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

void TMemTable::Edit()
{
  CheckActive();
  // Edit on a row already in edit or insert does nothing; an empty view throws.
  if (Editing())
    return;
  if (!CurrentRecord())
    throw Exception(
        QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(DisplayName()));
  if (BeforeEdit)
    BeforeEdit(this);
  // BeforeEdit may have posted, moved or closed; only a table still browsing enters edit, and the
  // current row is taken again after the handler.
  if (FState != dsBrowse)
    return;
  TRecord *r = CurrentRecord();
  if (!r)
    throw Exception(
        QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(DisplayName()));
  FEditRecord = r;
  // The buffer starts as a copy of the stored values, and the stored row stays as it is until
  // Post.
  FBuffer = r->Values;
  FModified = false;
  SetState(dsEdit);
  if (AfterEdit)
    AfterEdit(this);
}

void TMemTable::Insert()
{
  BeginInsert();
}
void TMemTable::Append()
{
  BeginInsert();
}

void TMemTable::BeginInsert()
{
  // Insert and Append build the same unplaced buffer; where the row lands is decided by the index
  // order at Post.
  CheckActive();
  Settle();
  if (BeforeInsert)
    BeforeInsert(this);
  if (BeforeScroll)
    BeforeScroll(this);
  Settle(); // a handler may have started an edit, or closed the table
  FBuffer.assign(FFields.size(), TFDValue());
  // Autoincrement fields take -1, -2 and so on from FNextAutoInc, so new rows hold distinct
  // temporary keys.
  for (const auto &f : FFields)
    if (f->FieldKind() == fkData && (f->AutoIncrement() || (size_t(f->Index()) < FWireAutoInc.size() &&
                                                            FWireAutoInc[size_t(f->Index())])))
      FBuffer[size_t(f->Index())] = ConvertFieldValue(qint64(FNextAutoInc--), f->DataType());
  FEditRecord = nullptr;
  FModified = false;
  SetState(dsInsert);
  try {
    if (FMasterLink && FMasterLink->HasKey) {
      const std::vector<TFDValue> key = FMasterLink->Key; // a change event may move the master
      const std::vector<int> fields = FMasterLink->DetailFields;
      // The loop stops once a change event has ended the insert.
      for (size_t k = 0; k < fields.size() && FState == dsInsert; ++k)
        WriteField(FFields[size_t(fields[k])].get(), key[k]);
    }
    if (OnNewRecord)
      OnNewRecord(this);
  } catch (...) {
    // A failing handler ends the insert, unless it ended it itself, and the exception goes on to
    // the caller.
    if (FState == dsInsert) {
      FBuffer.clear();
      FModified = false;
      SetState(dsBrowse);
    }
    throw;
  }
  // as the platform does: defaults alone do not make the new row worth posting on navigation
  FModified = false;
  if (AfterInsert)
    AfterInsert(this);
  if (AfterScroll)
    AfterScroll(this);
}

void TMemTable::Post()
{
  // Posting outside edit or insert does nothing. The buffer becomes a stored row while FRecords,
  // FById, the change log, FOrdered, aggregates, hash indexes and cached views are updated in
  // step; FView is then adjusted with the smallest notice that fits.
  CheckActive();
  if (!Editing())
    return;
  if (BeforePost)
    BeforePost(this);
  if (!Editing())
    return; // the handler finished the edit itself

  TRecord *record = nullptr;
  int oldView = -1;
  bool keysUnchanged = false;
  std::vector<int> cachedPlaces;
  if (FState == dsInsert) {
    auto owned = std::make_unique<TRecord>();
    // Id orders ties in the index and keys FById; RowID is the number the wire sees.
    owned->Id = FNextRowId++;
    owned->RowID = FNextRowID++;
    owned->Values = std::move(FBuffer);
    // One NULL slot per received extra column, so BuildDelta can index Extra for this row.
    owned->Extra.resize(FExtraColumns.size());
    owned->LogState = TFDRowState::Inserted;
    owned->Slot = FRecords.size();
    record = owned.get();
    FRecords.push_back(std::move(owned));
    FById.emplace(record->Id, record);
    LogChange(record);
    // Inserted by binary search only after the values are in the record, since IndexLess reads
    // them.
    FOrdered.insert(FOrdered.begin() + LowerBound(FOrdered, record), record);
    AggregatesAdd(record);
    HashIndexesAdd(record);
    CachedViewsInsert(record);
  } else {
    record = FEditRecord;
    // View position and cached places are taken while the stored values are still the old ones the
    // row is sorted by.
    oldView = ViewPosition(record);
    cachedPlaces = CachedViewPlaces(record);
    // Removed from its aggregate group under the old values; AggregatesAdd after the change files
    // it under the new ones.
    AggregatesRemove(record);
    // most posts leave the index fields alone: the row then keeps its place without moving pointers
    keysUnchanged = std::all_of(FIndexFields.begin(), FIndexFields.end(), [&](int f) {
      return FieldValuesEqual(record->Values[size_t(f)], FBuffer[size_t(f)]);
    });
    if (!keysUnchanged)
      FOrdered.erase(FOrdered.begin() + LowerBound(FOrdered, record));
    // Only the first change since the last commit logs the row and saves Original; later edits
    // keep both, so Original stays the committed values.
    if (record->LogState == TFDRowState::Unchanged) {
      record->Original = record->Values;
      record->LogState = TFDRowState::Modified;
      LogChange(record);
    }
    // Indexes of fields that change lose the row under the old value now and get it back under the
    // new value after the store.
    const std::vector<size_t> rehash = HashIndexesDetach(record, FBuffer);
    record->Values = std::move(FBuffer);
    HashIndexesAttach(record, rehash);
    AggregatesAdd(record);
    if (!keysUnchanged)
      FOrdered.insert(FOrdered.begin() + LowerBound(FOrdered, record), record);
    CachedViewsUpdate(record, cachedPlaces, keysUnchanged);
  }
  FBuffer.clear();
  FEditRecord = nullptr;
  FModified = false;
  FState = dsBrowse;
  ++FGeneration;

  // Four cases follow: the row stays in place, moves within the view, leaves it, or enters it.
  const bool admitted = PassesFilter(record);
  if (oldView >= 0 && admitted && keysUnchanged) {
    Notify([oldView](TMemTableObserver *o) { o->RowChanged(oldView); });
    FCurrent = oldView;
    FEof = FBof = false;
  } else if (oldView >= 0 && admitted) {
    // The row is first taken out to find its new place by binary search, then put back so
    // observers are told of the move against the layout they still show.
    FView.erase(FView.begin() + oldView);
    const int newView = LowerBound(FView, record);
    FView.insert(FView.begin() + oldView, record);
    if (newView == oldView) {
      Notify([oldView](TMemTableObserver *o) { o->RowChanged(oldView); });
    } else {
      // dest counts places before the row leaves, as item models do: old 2 and new 5 give dest 6,
      // while old 5 and new 2 give dest 2.
      const int dest = newView > oldView ? newView + 1 : newView;
      Notify([oldView, dest](TMemTableObserver *o) { o->RowAboutToBeMoved(oldView, dest); });
      FView.erase(FView.begin() + oldView);
      FView.insert(FView.begin() + newView, record);
      Notify([oldView, dest](TMemTableObserver *o) { o->RowMoved(oldView, dest); });
      Notify([newView](TMemTableObserver *o) { o->RowChanged(newView); });
    }
    FCurrent = newView;
    FEof = FBof = false;
  } else if (oldView >= 0) {
    // A row the filter no longer shows leaves the view, and the row after it becomes current.
    RemoveFromView(oldView);
  } else if (admitted) {
    // A new row the filter shows is inserted at its sorted place and becomes current.
    const int newView = LowerBound(FView, record);
    Notify([newView](TMemTableObserver *o) { o->RowsAboutToBeInserted(newView, newView); });
    FView.insert(FView.begin() + newView, record);
    Notify([newView](TMemTableObserver *o) { o->RowsInserted(newView, newView); });
    FCurrent = newView;
    FEof = FBof = false;
  }
  // else: an insert that the filter does not show; the row current before it stays current

  Notify([](TMemTableObserver *o) { o->StateChanged(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
  // The id is taken before AfterPost because the handler may delete the row or reload the table.
  const TRowId posted = record->Id;
  if (AfterPost)
    AfterPost(this, posted);
}

void TMemTable::RemoveFromView(int pos)
{
  Notify([pos](TMemTableObserver *o) { o->RowsAboutToBeRemoved(pos, pos); });
  FView.erase(FView.begin() + pos);
  Notify([pos](TMemTableObserver *o) { o->RowsRemoved(pos, pos); });
  // the row that took its place becomes current; past the end, the last row with Eof set
  if (FView.empty()) {
    FCurrent = -1;
    FEof = FBof = true;
  } else if (pos >= int(FView.size())) {
    FCurrent = int(FView.size()) - 1;
    FEof = true;
    FBof = false;
  } else {
    FCurrent = pos;
    FEof = FBof = false;
  }
}

void TMemTable::Cancel()
{
  CheckActive();
  // Canceling outside edit or insert does nothing. The buffer is dropped and the stored row is
  // left as it was; BeforeCancel may end the edit itself.
  if (!Editing())
    return;
  if (BeforeCancel)
    BeforeCancel(this);
  if (!Editing())
    return;
  const bool wasInsert = FState == dsInsert;
  const TRecord *edited = FEditRecord;
  FBuffer.clear();
  FEditRecord = nullptr;
  FModified = false;
  SetState(dsBrowse);
  // The edited row is repainted because ViewValue showed the buffer's values for it during the
  // edit.
  if (edited) {
    const int row = ViewPosition(edited);
    if (row >= 0)
      Notify([row](TMemTableObserver *o) { o->RowChanged(row); });
  }
  if (AfterCancel)
    AfterCancel(this);
  // After a canceled insert the cursor is back on the row current before it, hence the
  // after-scroll event.
  if (wasInsert && AfterScroll)
    AfterScroll(this);
}

void TMemTable::Delete()
{
  CheckActive();
  // Deleting during an insert only cancels it, here or after a handler started one.
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (!CurrentRecord())
    throw Exception(
        QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(DisplayName()));
  if (BeforeDelete)
    BeforeDelete(this);
  if (BeforeScroll)
    BeforeScroll(this);
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  // In edit the row being edited is deleted and its pending changes are dropped.
  TRecord *record = FState == dsEdit && FEditRecord ? FEditRecord : CurrentRecord();
  if (!record)
    throw Exception(
        QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(DisplayName()));
  const bool wasEdit = FState == dsEdit;
  FBuffer.clear();
  FEditRecord = nullptr;
  FModified = false;
  FState = dsBrowse;

  // The view position is found before removal. Each structure removes the row by its stored
  // values, which the dropped buffer never changed.
  const int pos = ViewPosition(record);
  AggregatesRemove(record);
  HashIndexesRemove(record);
  CachedViewsRemove(record);
  FOrdered.erase(FOrdered.begin() + LowerBound(FOrdered, record));
  FById.erase(record->Id);
  // TakeRecord hands over ownership. A row inserted since the last commit leaves the log and is
  // destroyed with owned when the method ends; any other row keeps its committed values as
  // Original and moves to FDeleted for the delta and for undo.
  std::unique_ptr<TRecord> owned = TakeRecord(record);
  if (record->LogState == TFDRowState::Inserted) {
    FChangeLog.erase(record->ChangeNumber);
  } else {
    if (record->LogState == TFDRowState::Unchanged) {
      record->Original = record->Values;
      LogChange(record);
    }
    record->LogState = TFDRowState::Deleted;
    FDeleted.push_back(std::move(owned));
  }
  ++FGeneration;
  if (pos >= 0)
    RemoveFromView(pos);
  if (wasEdit)
    Notify([](TMemTableObserver *o) { o->StateChanged(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
  if (AfterDelete)
    AfterDelete(this);
  if (AfterScroll)
    AfterScroll(this);
}

std::unique_ptr<TMemTable::TRecord> TMemTable::TakeRecord(TRecord *record)
{
  // Swap-and-pop: the last record fills the gap and its Slot is updated, so removal costs O(1) and
  // Slot stays each record's index in FRecords.
  const size_t slot = record->Slot;
  std::unique_ptr<TRecord> owned = std::move(FRecords[slot]);
  if (slot + 1 != FRecords.size()) {
    FRecords[slot] = std::move(FRecords.back());
    FRecords[slot]->Slot = slot;
  }
  FRecords.pop_back();
  return owned;
}

// ---------------------------------------------------------------------------------------------
// Master-detail

void TMemTable::SetMasterSource(TMemTable *master, const QString &masterFields, const QString &detailFields)
{
  // The new link is checked completely before the table is touched. An empty detail list makes the
  // detail use the master's field names in its own fields, and nullptr removes the link.
  Q_ASSERT(QThread::currentThreadId() == FThread);
  std::unique_ptr<TMasterLink> link;
  if (master) {
    if (master == this)
      throw Exception(QStringLiteral("%1: A table cannot be its own master").arg(DisplayName()));
    link = std::make_unique<TMasterLink>();
    link->Detail = this;
    link->Master = master;
    link->MasterFields = master->ResolveFields(masterFields);
    link->DetailFields = ResolveFields(detailFields.trimmed().isEmpty() ? masterFields : detailFields);
    if (link->MasterFields.empty() || link->MasterFields.size() != link->DetailFields.size())
      throw Exception(QStringLiteral("%1: Master fields '%2' do not match detail fields '%3'")
                          .arg(DisplayName(), masterFields, detailFields));
  }
  if (Active()) {
    CheckNotCalculating();
    CheckBrowseMode();
  }
  if (FMasterLink && FMasterLink->Master)
    FMasterLink->Master->RemoveObserver(FMasterLink.get());
  FMasterLink = std::move(link);
  // The link watches the master, and MasterChanged(true) rebuilds the view even when the new key
  // equals the old one.
  if (FMasterLink)
    master->AddObserver(FMasterLink.get());
  MasterChanged(true);
}

TMemTable *TMemTable::MasterSource() const
{
  return FMasterLink ? FMasterLink->Master : nullptr;
}

// The master's key in the detail fields' types; false when there is none to follow.
bool TMemTable::MasterKey(std::vector<TFDValue> &key) const
{
  key.clear();
  const TMemTable *master = FMasterLink ? FMasterLink->Master : nullptr;
  if (!master || !master->Active())
    return false;
  // Reads the master's active values, so while the master is in edit or insert the detail follows
  // the key in its buffer.
  const std::vector<TFDValue> *values = master->ActiveValues();
  if (!values)
    return false;
  for (size_t k = 0; k < FMasterLink->MasterFields.size(); ++k) {
    const TFDValue &v = (*values)[size_t(FMasterLink->MasterFields[k])];
    // A NULL part of the master's key, or one that does not convert to the detail field's type,
    // means no key, and the detail shows no rows.
    if (std::holds_alternative<std::monostate>(v))
      return false;
    try {
      key.push_back(ConvertFieldValue(v, FFields[size_t(FMasterLink->DetailFields[k])]->DataType()));
    } catch (const EConvertError &) {
      return false;
    }
  }
  return true;
}

// Called on every notice of the master; the view changes only when the key does (or force).
void TMemTable::MasterChanged(bool force)
{
  if (FMasterLink) {
    std::vector<TFDValue> key;
    const bool hasKey = MasterKey(key);
    const bool same =
        hasKey == FMasterLink->HasKey &&
        (!hasKey || std::equal(key.begin(), key.end(), FMasterLink->Key.begin(), FieldValuesEqual));
    if (same && !force)
      return;
    if (Active() && Editing()) {
      CheckBrowseMode(); // the handlers this runs may move the master again: take its key afterwards
      if (!FMasterLink)
        return;
      FMasterLink->HasKey = MasterKey(FMasterLink->Key);
    } else {
      FMasterLink->Key = std::move(key);
      FMasterLink->HasKey = hasKey;
    }
  }
  ++FFilterGeneration; // aggregates recompute their groups over the new range
  // Cached views hold rows of the old range.
  FCachedViews.clear();
  if (!Active())
    return;
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  RebuildView();
  ShowNewView();
}

// ---------------------------------------------------------------------------------------------
// Change log

void TMemTable::LogChange(TRecord *record)
{
  // Change numbers only grow, so FChangeLog iterates in first-change order.
  record->ChangeNumber = FNextChange++;
  FChangeLog.emplace(record->ChangeNumber, record);
}

int TMemTable::ChangeCount() const
{
  return int(FChangeLog.size());
}

void TMemTable::CommitUpdates()
{
  // The current values become the committed ones: logged rows turn Unchanged and lose their
  // Original, and the deleted rows are freed.
  for (auto &[number, record] : FChangeLog) {
    record->Original.clear();
    record->ChangeNumber = 0;
    if (record->LogState != TFDRowState::Deleted)
      record->LogState = TFDRowState::Unchanged;
  }
  FChangeLog.clear();
  FDeleted.clear();
}

void TMemTable::CancelUpdates()
{
  // Undoes every logged change; a closed table is left alone.
  if (Active())
    UndoChanges([](const TRecord *) { return true; });
}

void TMemTable::RevertRecord()
{
  if (!Active())
    return;
  // A pending edit is canceled first, then only the current row's logged changes are undone; a
  // deleted row is not in the view, so it cannot be current here.
  CheckNotCalculating();
  Cancel();
  const TRecord *record = CurrentRecord();
  if (record && record->LogState != TFDRowState::Unchanged)
    UndoChanges([record](const TRecord *r) { return r == record; });
}

void TMemTable::RevertRows(const std::function<bool(TRowId)> &which)
{
  if (!Active())
    return;
  CheckNotCalculating();
  // Nothing to undo leaves the table, its edit and its views alone.
  if (std::none_of(FChangeLog.begin(), FChangeLog.end(),
                   [&which](const auto &entry) { return which(entry.second->Id); }))
    return;
  Cancel();
  UndoChanges([&which](const TRecord *r) { return which(r->Id); });
}

void TMemTable::UndoChanges(const std::function<bool(const TRecord *)> &which)
{
  // Two passes: selected logged rows are either destroyed when inserted or given their Original
  // back, then selected rows in FDeleted return to FRecords with their committed values. Every
  // derived structure is then rebuilt, so this path costs a full regroup, reorder and refilter.
  CheckNotCalculating();
  const bool wasEditing = Editing();
  TRecord *current = CurrentRecord();
  Notify([](TMemTableObserver *o) { o->AboutToReset(); });
  FBuffer.clear();
  FEditRecord = nullptr;
  FModified = false;
  FState = dsBrowse;
  for (auto it = FChangeLog.begin(); it != FChangeLog.end();) {
    TRecord *record = it->second;
    // Deleted rows are left to the second pass because FDeleted owns them.
    if (!which(record) || record->LogState == TFDRowState::Deleted) {
      ++it;
      continue;
    }
    if (record->LogState == TFDRowState::Inserted) {
      // The remembered current row must not point at a record about to be destroyed.
      if (record == current)
        current = nullptr;
      FById.erase(record->Id);
      TakeRecord(record); // destroyed here
    } else {
      record->Values = std::move(record->Original);
      record->Original.clear();
      record->ChangeNumber = 0;
      record->LogState = TFDRowState::Unchanged;
    }
    it = FChangeLog.erase(it);
  }
  for (auto it = FDeleted.begin(); it != FDeleted.end();) {
    std::unique_ptr<TRecord> &record = *it;
    if (!which(record.get())) {
      ++it;
      continue;
    }
    // The deleted row's log entry is dropped too, so it is not sent in the next delta.
    FChangeLog.erase(record->ChangeNumber);
    record->Values = std::move(record->Original);
    record->Original.clear();
    record->ChangeNumber = 0;
    record->LogState = TFDRowState::Unchanged;
    record->Slot = FRecords.size();
    FById.emplace(record->Id, record.get());
    FRecords.push_back(std::move(record));
    it = FDeleted.erase(it);
  }
  AggregatesInvalidate();
  HashIndexesClear();
  RebuildOrder();
  RebuildView();
  // The remembered row stays current when still visible; otherwise the first row does.
  FCurrent = current ? ViewPosition(current) : -1;
  if (FCurrent < 0)
    FCurrent = FView.empty() ? -1 : 0;
  // Bof and Eof are both set only for an empty view, and both cleared otherwise.
  FEof = FBof = FView.empty();
  Notify([](TMemTableObserver *o) { o->Reset(); });
  if (wasEditing)
    Notify([](TMemTableObserver *o) { o->StateChanged(); });
  Notify([](TMemTableObserver *o) { o->CurrentChanged(); });
}

// ---------------------------------------------------------------------------------------------
// Aggregates

void TMemTable::AggregatesInvalidate()
{
  // Marks every aggregate stale; the next AggregateValue regroups all stored rows.
  for (auto &a : FAggregates) {
    a->FGroups->Built = false;
    a->FGroups->Map.clear();
  }
}

// Groups hold every stored row, whatever the filter; the filter applies when a group's value is
// computed, so a filter change costs nothing until a value is read.
void TMemTable::AggregatesAdd(const TRecord *record)
{
  for (auto &a : FAggregates) {
    // An aggregate never read has no groups to keep current.
    if (!a->FGroups->Built)
      continue;
    auto &group = a->FGroups->Map[KeyOf(record->Values, a->FGroupFields)];
    group.Members.push_back(record);
    group.Valid = false;
  }
}

void TMemTable::AggregatesRemove(const TRecord *record)
{
  for (auto &a : FAggregates) {
    if (!a->FGroups->Built)
      continue;
    // Must run with the values the row was grouped under, which is why Post calls it before
    // storing the buffer.
    const auto it = a->FGroups->Map.find(KeyOf(record->Values, a->FGroupFields));
    if (it == a->FGroups->Map.end())
      continue;
    auto &members = it->second.Members;
    const auto m = std::find(members.begin(), members.end(), record);
    if (m != members.end()) {
      *m = members.back();
      members.pop_back();
    }
    it->second.Valid = false;
    // Empty groups are dropped so the map does not keep values that no longer occur.
    if (members.empty())
      a->FGroups->Map.erase(it);
  }
}

TFDValue TMemTable::AggregateValue(const TAggregate *aggregate)
{
  // Returns the value for the group of the active row, taken from the buffer while editing.
  // Example: Sum of Amount grouped by Customer, current customer 7 with amounts 10, 20 and 5 where
  // 5 fails the filter, gives count 2 and sum 30.
  if (!Active())
    return TFDValue();
  const std::vector<TFDValue> *values = ActiveValues();
  if (!values)
    return TFDValue();
  TAggregateGroups &groups = *aggregate->FGroups;
  if (!groups.Built) {
    groups.Map.clear();
    for (const auto &r : FRecords)
      groups.Map[KeyOf(r->Values, aggregate->FGroupFields)].Members.push_back(r.get());
    groups.Built = true;
  }
  const auto it = groups.Map.find(KeyOf(*values, aggregate->FGroupFields));
  if (it == groups.Map.end())
    return TFDValue();
  auto &group = it->second;
  // A group's result is cached until a member is added or removed or the filter generation moves.
  if (!group.Valid || group.FilterGeneration != FFilterGeneration) {
    // a detail counts only its master's rows: take them from the range when that is the smaller set
    std::vector<const TRecord *> ranged;
    std::vector<const TRecord *> *rows = &group.Members;
    // Range rows are narrowed to this group's key here; PassesFilter below still checks the filter
    // and the rest of the link.
    if (const std::vector<TRecord *> *range = RangeBucket(); range && range->size() < group.Members.size()) {
      for (const TRecord *r : *range)
        if (KeyOf(r->Values, aggregate->FGroupFields) == it->first)
          ranged.push_back(r);
      rows = &ranged;
    }
    // a fixed order (load/insert order), so the same rows always give the same sum
    std::sort(rows->begin(), rows->end(), [](const TRecord *a, const TRecord *b) { return a->Id < b->Id; });
    double sum = 0;
    qint64 count = 0;
    for (const TRecord *r : *rows) {
      if (!PassesFilter(r))
        continue;
      ++count;
      if (aggregate->FKind == TAggregateKind::Sum)
        sum += aggregate->FValueFunc(TRowValues(*this, r->Values));
    }
    group.Sum = sum;
    group.Count = count;
    group.Valid = true;
    group.FilterGeneration = FFilterGeneration;
  }
  // A group with no row passing the filter gives NULL, not 0, for Count as well as Sum.
  if (group.Count == 0)
    return TFDValue();
  if (aggregate->FKind == TAggregateKind::Count)
    return group.Count;
  return group.Sum;
}

// ---------------------------------------------------------------------------------------------
// Hash indexes of single fields, built when an equality term of a filter first needs one and kept
// up to date by every stored change.

THashIndex &TMemTable::HashIndexOf(int field)
{
  // Returns the index of one field, built from every stored row on first request and kept current
  // by the add, remove, detach and attach helpers until ClearRows or UndoChanges drops all
  // indexes.
  for (auto &index : FHashIndexes->Indexes)
    if (index.Field == field)
      return index;
  THashIndex &index = FHashIndexes->Indexes.emplace_back();
  index.Field = field;
  for (const auto &r : FRecords)
    index.Buckets[r->Values[size_t(field)]].push_back(r.get());
  return index;
}

const std::vector<TMemTable::TRecord *> *TMemTable::SmallestBucket()
{
  static const std::vector<TRecord *> none;
  // Below 64 rows a scan is cheap, so no index is built.
  if (FOrdered.size() < 64)
    return nullptr;
  const std::vector<TRecord *> *best = nullptr;
  // Each equality term of the filter narrows to its bucket; a term whose literal the field cannot
  // hold, or with no bucket, proves the view empty.
  for (const auto &[field, literal] : FFilter.EqualityTerms()) {
    // the literal as the field stores it; a literal the field cannot hold matches nothing
    TFDValue key;
    try {
      key = ConvertFieldValue(literal, FFields[size_t(field)]->DataType());
    } catch (const EConvertError &) {
      return &none;
    }
    // A literal that conversion changes, such as 2.5 for an integer field, cannot equal any stored
    // value, whether it was rounded or cut.
    if (CompareFieldValues(key, literal) != 0)
      return &none;
    const THashIndex &index = HashIndexOf(field);
    const auto it = index.Buckets.find(key);
    if (it == index.Buckets.end())
      return &none;
    if (!best || it->second.size() < best->size())
      best = &it->second;
  }
  // The smallest bucket is used only when it holds at most a quarter of the rows: of 1000 rows a
  // bucket of 250 qualifies, one of 251 falls back to the full scan.
  return best && best->size() * 4 <= FOrdered.size() ? best : nullptr;
}

void TMemTable::HashIndexesAdd(TRecord *record)
{
  // Files a new row under its value in every index built so far.
  for (auto &index : FHashIndexes->Indexes)
    index.Buckets[record->Values[size_t(index.Field)]].push_back(record);
}

void TMemTable::HashIndexesRemove(TRecord *record)
{
  // Must run with the values the row was filed under.
  for (auto &index : FHashIndexes->Indexes)
    index.Remove(record->Values[size_t(index.Field)], record);
}

std::vector<size_t> TMemTable::HashIndexesDetach(TRecord *record, const std::vector<TFDValue> &next)
{
  // Takes the row out of the buckets of indexes whose field changes from its stored values to next
  // and returns their positions; indexes of unchanged fields keep it where it is.
  std::vector<size_t> moved;
  for (size_t i = 0; i < FHashIndexes->Indexes.size(); ++i) {
    THashIndex &index = FHashIndexes->Indexes[i];
    const size_t f = size_t(index.Field);
    if (!FieldValuesEqual(record->Values[f], next[f])) {
      index.Remove(record->Values[f], record);
      moved.push_back(i);
    }
  }
  return moved;
}

void TMemTable::HashIndexesAttach(TRecord *record, const std::vector<size_t> &indexes)
{
  for (size_t i : indexes) {
    THashIndex &index = FHashIndexes->Indexes[i];
    index.Buckets[record->Values[size_t(index.Field)]].push_back(record);
  }
}

void TMemTable::HashIndexesClear()
{
  FHashIndexes->Indexes.clear();
}

// ---------------------------------------------------------------------------------------------
// Views of earlier filters, kept like FView itself

int TMemTable::PlaceIn(const TDataFilter &filter, const std::vector<TRecord *> &view,
                       const TRecord *record) const
{
  // A record's position in a cached view sorted by IndexLess, or -1 when that view's filter or the
  // range excludes it; ViewPosition for another filter.
  if (!filter.Matches(record->Values) || !InRange(record->Values))
    return -1;
  const int pos = LowerBound(view, record);
  return pos < int(view.size()) && view[size_t(pos)] == record ? pos : -1;
}

std::vector<int> TMemTable::CachedViewPlaces(const TRecord *record) const
{
  std::vector<int> places;
  for (const TCachedView &c : FCachedViews)
    places.push_back(PlaceIn(c.Filter, c.View, record));
  return places;
}

void TMemTable::CachedViewsUpdate(TRecord *record, const std::vector<int> &places, bool keysUnchanged)
{
  // The same four cases Post applies to FView: keep the row in place, remove it, reinsert it at
  // its new sorted place, or add it. places must come from CachedViewPlaces taken before the
  // values changed.
  for (size_t i = 0; i < FCachedViews.size() && i < places.size(); ++i) {
    TCachedView &c = FCachedViews[i];
    const bool admitted = c.Filter.Matches(record->Values) && InRange(record->Values);
    if (places[i] >= 0 && admitted && keysUnchanged)
      continue;
    if (places[i] >= 0)
      c.View.erase(c.View.begin() + places[i]);
    if (admitted)
      c.View.insert(c.View.begin() + LowerBound(c.View, record), record);
  }
}

void TMemTable::CachedViewsInsert(TRecord *record)
{
  // A new row enters each cached view whose filter and range admit it, at its sorted place.
  for (TCachedView &c : FCachedViews)
    if (c.Filter.Matches(record->Values) && InRange(record->Values))
      c.View.insert(c.View.begin() + LowerBound(c.View, record), record);
}

void TMemTable::CachedViewsRemove(const TRecord *record)
{
  // Found by binary search with the row's stored values, so this must run before anything frees
  // the record.
  for (TCachedView &c : FCachedViews) {
    const int pos = PlaceIn(c.Filter, c.View, record);
    if (pos >= 0)
      c.View.erase(c.View.begin() + pos);
  }
}

// ---------------------------------------------------------------------------------------------
// Rows of the view

TFDValue TMemTable::ViewValue(int row, const TField *field)
{
  // Values of any view row, as grids read them: the row in edit shows the buffer, an out-of-range
  // row or a closed table gives NULL, and a calculated field runs OnCalcFields for that row.
  if (!Active() || row < 0 || row >= int(FView.size()))
    return TFDValue();
  const TRecord *r = FView[size_t(row)];
  const std::vector<TFDValue> &values = FState == dsEdit && r == FEditRecord ? FBuffer : r->Values;
  return FieldValueOf(field, values);
}

QString TMemTable::ViewDisplayText(int row, const TField *field)
{
  return FieldDisplayText(field, ViewValue(row, field));
}

TRowId TMemTable::ViewRowId(int row) const
{
  // View position to stable row id; -1 for a closed table or a position outside the view.
  return Active() && row >= 0 && row < int(FView.size()) ? FView[size_t(row)]->Id : -1;
}

int TMemTable::ViewRowOf(TRowId row) const
{
  // Stable row id to view position; -1 for an unknown id or a row the filter or range hides.
  const auto it = FById.find(row);
  return it == FById.end() ? -1 : ViewPosition(it->second);
}
