#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "DataFilter.h"
#include "FieldValue.h"
#include "codec/FDJson.h"
#include "codec/SysUtils.h"

// The in-memory table with cached updates that the data modules keep their rows in.
// Everything runs on the thread that created the table (the main thread).

class TMemTable;
class TField;
struct TLookupCache;
struct TAggregateGroups;
struct THashIndex;
struct THashIndexes;
struct TMasterLink;

enum TFieldKind { fkData, fkCalculated, fkLookup };
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };

// One field of a table's design, for TMemTable::AddFields.
struct TFieldDef {
  const char *Name;
  TFieldType Type;
  int Size = 0;
  TFieldKind Kind = fkData;
  const char *DisplayFormat = nullptr;
};

// A row's identity: unique within the table for its lifetime, kept through sorting and filtering.
using TRowId = qint64;

using TDataSetNotifyEvent = std::function<void(TMemTable *DataSet)>;
using TFieldNotifyEvent = std::function<void(TField *Sender)>;
// The after-post event gets the identity of the row just stored.
using TAfterPostEvent = std::function<void(TMemTable *DataSet, TRowId PostedRow)>;

// A column of the table, fixed by the design. Reads and writes go to the table's active row: the edit
// buffer while editing or inserting, else the current row. A field without a value (NULL) reads as 0,
// false or empty text; IsNull tells it apart.
class TField {
public:
  ~TField();
  TField(const TField &) = delete;
  TField &operator=(const TField &) = delete;

  const QString &FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  TFieldKind FieldKind() const { return FFieldKind; }
  int Size() const { return FSize; }   // text length limit (0: none)
  int Index() const { return FIndex; } // position in the table's field list
  TMemTable *DataSet() const { return FDataSet; }

  const QString &DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const QString &format) { FDisplayFormat = format; }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }
  // An auto-increment key: a new row gets -1, -2, ... here until the server assigns real keys.
  bool AutoIncrement() const { return FAutoIncrement; }
  void SetAutoIncrement(bool value) { FAutoIncrement = value; }

  // Lookup fields (fkLookup): the value of lookupResultField in the row of lookupDataSet whose
  // lookupKeyFields equal this table's keyFields ("A;B" for several). No match or a closed lookup
  // table gives NULL.
  void SetLookup(TMemTable *lookupDataSet, const QString &lookupKeyFields, const QString &lookupResultField,
                 const QString &keyFields);

  // Runs after every assignment while the row is edited or inserted, also of the same value.
  TFieldNotifyEvent OnChange;

  bool IsNull() const;
  TFDValue Value() const;
  // The active row's value at the last load or commit (what the server sent); NULL for a new row.
  TFDValue OldValue() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  TBcd AsBcd() const;
  bool AsBoolean() const;
  QString AsString() const;
  TDateTime AsDateTime() const;
  QByteArray AsBytes() const;
  // AsString formatted by DisplayFormat when set: numbers "0", "0.00", "#,##0.00"; date-times with
  // yyyy mm dd hh nn ss zzz (mm after hh means minutes; "HH:MM" gives hours and minutes).
  QString DisplayText() const;

  // Assignments convert to the field's type (EConvertError when they cannot). In browse state, or on
  // a closed table, they throw Exception; calculated fields take values only inside OnCalcFields.
  void SetAsInteger(int value);
  void SetAsLargeInt(qint64 value);
  void SetAsFloat(double value);
  void SetAsBcd(TBcd value);
  void SetAsBoolean(bool value);
  void SetAsString(const QString &value); // Boolean fields accept "T"/"F" (any prefix of True/False)
  void SetAsDateTime(TDateTime value);
  void SetAsBytes(const QByteArray &value);
  void SetValue(const TFDValue &value);
  void Clear();

private:
  friend class TMemTable;
  TField(TMemTable *dataSet, QString name, TFieldType type, int size, TFieldKind kind, int index);

  TMemTable *FDataSet;
  QString FFieldName;
  TFieldType FDataType;
  int FSize;
  TFieldKind FFieldKind;
  int FIndex;
  QString FDisplayFormat;
  int FTag = 0;
  bool FAutoIncrement = false;

  TMemTable *FLookupDataSet = nullptr;
  QStringList FLookupKeyFields;
  QString FLookupResultField;
  QStringList FKeyFields;
  // cache of the lookup table: key -> result, valid for one generation of that table
  mutable std::unique_ptr<TLookupCache> FLookupCache;
};

// Read-only view of one stored row, for aggregate value functions and row predicates.
class TRowValues {
public:
  TRowValues(const TMemTable &table, const std::vector<TFDValue> &values) : FTable(table), FValues(values) {}
  const TFDValue &Value(const TField *field) const { return FValues[size_t(field->Index())]; }
  const TFDValue &Value(const QString &fieldName) const; // throws when there is no such field
  bool IsNull(const TField *field) const;
  int AsInteger(const TField *field) const;
  qint64 AsLargeInt(const TField *field) const;
  double AsFloat(const TField *field) const;
  TBcd AsBcd(const TField *field) const;
  bool AsBoolean(const TField *field) const;
  QString AsString(const TField *field) const;
  TDateTime AsDateTime(const TField *field) const;

private:
  const TMemTable &FTable;
  const std::vector<TFDValue> &FValues;
};

enum class TAggregateKind { Sum, Count };
// The per-row term of a sum; NULL inputs read as 0 through TRowValues.
using TAggregateValueFunc = std::function<double(const TRowValues &row)>;

// A grouped aggregate over the rows that pass the table's filter, using their stored (posted)
// values: a row being edited counts with its values from before the edit, an unposted insert not at
// all. Its value for the current row is that of the group whose group fields equal the active row's
// (the edit buffer while editing or inserting). No matching row gives NULL. Independent of the index.
class TAggregate {
public:
  ~TAggregate();
  TAggregate(const TAggregate &) = delete;
  TAggregate &operator=(const TAggregate &) = delete;

  const QString &Name() const { return FName; }
  TAggregateKind Kind() const { return FKind; }
  const QStringList &GroupFields() const { return FGroupFieldNames; }

  TFDValue Value() const; // NULL, a double (Sum) or a qint64 (Count)
  bool IsNull() const;
  double AsFloat() const;
  int AsInteger() const;

private:
  friend class TMemTable;
  TAggregate(TMemTable *table, QString name, TAggregateKind kind, QStringList groupFields,
             TAggregateValueFunc value);

  TMemTable *FTable;
  QString FName;
  TAggregateKind FKind;
  QStringList FGroupFieldNames;
  std::vector<int> FGroupFields; // field indexes
  TAggregateValueFunc FValueFunc;
  std::unique_ptr<TAggregateGroups> FGroups; // maintained by the table
};

// Notices for views such as TDataSetModel, sent synchronously. Rows are 0-based positions in the
// filtered, ordered view (an unposted insert is not part of it). The *AboutTo* notices come before
// the view changes; an observer must not touch the table from them. FieldChanged may assign other
// fields (it nests a change chain like a field's OnChange).
class TMemTableObserver {
public:
  virtual ~TMemTableObserver() = default;
  virtual void FieldChanged(TField *field) {}
  virtual void StateChanged() {}
  virtual void CurrentChanged() {} // another row (or none) became current, or the current row moved
  virtual void RowsAboutToBeInserted(int first, int last) {}
  virtual void RowsInserted(int first, int last) {}
  virtual void RowsAboutToBeRemoved(int first, int last) {}
  virtual void RowsRemoved(int first, int last) {}
  // Qt's convention: the row at `from` goes before the row now at `to` (to > from + 1 or to < from).
  virtual void RowAboutToBeMoved(int from, int to) {}
  virtual void RowMoved(int from, int to) {}
  virtual void RowChanged(int row) {} // stored values of a view row changed
  virtual void AboutToReset() {}      // the whole view changes: open, close, load, filter, index...
  virtual void Reset() {}
  virtual void TableDestroyed() {}
};

// Callback form of the observer for frames and bind sources: registers itself with the table and
// unregisters when destroyed (or when the table goes first).
class TMemTableListener : public TMemTableObserver {
public:
  explicit TMemTableListener(TMemTable *table);
  ~TMemTableListener() override;
  TMemTableListener(const TMemTableListener &) = delete;
  TMemTableListener &operator=(const TMemTableListener &) = delete;

  std::function<void(TField *field)> OnFieldChanged; // every assignment to the active row
  std::function<void()> OnStateChanged;
  std::function<void()> OnCurrentChanged;
  std::function<void()> OnDataChanged; // after any change of the view's rows or their stored values

  void FieldChanged(TField *field) override;
  void StateChanged() override;
  void CurrentChanged() override;
  void RowsInserted(int first, int last) override;
  void RowsRemoved(int first, int last) override;
  void RowMoved(int from, int to) override;
  void RowChanged(int row) override;
  void Reset() override;
  void TableDestroyed() override;

private:
  TMemTable *FTable;
};

class TMemTable {
public:
  explicit TMemTable(QString name = QString());
  ~TMemTable();
  TMemTable(const TMemTable &) = delete;
  TMemTable &operator=(const TMemTable &) = delete;

  const QString &Name() const { return FName; }

  // --- Design: fields, indexes and aggregates are added while the table is closed. ---
  // Types: ftString with size n cuts text to n characters; others ignore size.
  TField *AddField(const QString &name, TFieldType type, int size = 0, TFieldKind kind = fkData);
  void AddFields(std::span<const TFieldDef> defs);
  void AddFields(std::initializer_list<TFieldDef> defs) { AddFields(std::span(defs.begin(), defs.size())); }
  int FieldCount() const { return int(FFields.size()); }
  TField *Fields(int index) const { return FFields[size_t(index)].get(); }
  TField *FindField(const QString &name) const;   // without regard to case; nullptr when absent
  TField *FieldByName(const QString &name) const; // throws Exception "Field 'X' not found"

  // Named index definitions ("EmpName;TIME_CLOCK_DATE;StartTime"), ascending, NULL first, stable.
  void AddIndex(const QString &name, const QString &fields);
  void SetIndexName(const QString &name); // throws for an unknown name; empty: no order (load order)
  const QString &IndexName() const { return FIndexName; }
  void SetIndexFieldNames(const QString &fields); // an ad-hoc index; clears IndexName
  QString IndexFieldNames() const;

  // A grouped aggregate (see TAggregate). `value` is the per-row term of a Sum; Count ignores it.
  TAggregate *AddAggregate(const QString &name, TAggregateKind kind, const QString &groupFields,
                           TAggregateValueFunc value = {});
  TAggregate *FindAggregate(const QString &name) const;   // without regard to case
  TAggregate *AggregateByName(const QString &name) const; // throws when absent

  // --- Events (plain callbacks; exceptions pass through to the caller of the operation). ---
  TDataSetNotifyEvent AfterOpen;
  TDataSetNotifyEvent BeforeInsert;
  TDataSetNotifyEvent OnNewRecord; // runs in insert state: field change events fire inside it
  TDataSetNotifyEvent AfterInsert;
  TDataSetNotifyEvent BeforeEdit;
  TDataSetNotifyEvent AfterEdit;  // after a stored row enters edit state; never for an insert
  TDataSetNotifyEvent BeforePost; // may refuse the post by throwing (EAbort silently)
  TAfterPostEvent AfterPost;      // out of edit state, bookkeeping done; may edit and post other rows
  TDataSetNotifyEvent BeforeCancel;
  TDataSetNotifyEvent AfterCancel;
  TDataSetNotifyEvent BeforeDelete;
  TDataSetNotifyEvent AfterDelete;
  TDataSetNotifyEvent BeforeScroll;
  TDataSetNotifyEvent AfterScroll;
  // Sets the calculated fields of the active row; every computation starts with them NULL.
  TDataSetNotifyEvent OnCalcFields;

  void AddObserver(TMemTableObserver *observer);
  void RemoveObserver(TMemTableObserver *observer);

  // --- Open, close, state ---
  void Open();  // a closed table becomes open and empty; fetches nothing
  void Close(); // drops rows, any edit or insert (no events) and the change log
  bool Active() const { return FState != dsInactive; }
  TDataSetState State() const { return FState; }
  bool Modified() const { return FModified; } // the row being edited or inserted was assigned
  // Removes every row and the change log, without events; opens a closed table.
  void EmptyDataSet();

  // --- Server bridge ---
  void SetServerTableName(const QString &name) { FServerTableName = name; }
  QString ServerTableName() const { return FServerTableName; }
  // Close and fill from a wire table: columns match design fields by name without regard to case; a
  // missing column is NULL, an extra one ignored (kept for the delta). Rows load as unchanged
  // (Current when present, else Original; deleted rows skipped). A value that cannot be converted
  // throws Exception naming the column and row and leaves the table as it was.
  void LoadFromFDTable(const TFDTable &table);
  // A document of this one table: the columns, Name and TabID as received (from the design fields
  // when never loaded), the changed rows with RowState/Original/Current, and the journal numbered
  // 1, 2, 3 in change order.
  TFDDocument BuildDelta() const;

  // --- Navigation over the filtered, ordered view. Each first settles a pending edit or insert:
  //     posts it when modified, else cancels it. ---
  void First();
  void Next();  // on the last row sets Eof and stays
  void Prior(); // on the first row sets Bof and stays
  void Last();
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecordCount() const;  // rows of the view; 0 when closed
  int RecNo() const;        // 1-based position of the current row in the view; 0 when none (or inserting)
  void SetRecNo(int recNo); // moves to that row (settles first); out of range does nothing
  // Exact match on one or more fields ("EMP_ID;StartTime"), searched in the view in index order; the
  // first match becomes current (true), else the current row stays (false). Text is case-sensitive,
  // date-times exact to the ms, numbers by value; a NULL key value matches a NULL field.
  bool Locate(const QString &keyFields, const std::vector<TFDValue> &keyValues);
  bool Locate(const QString &keyField, const TFDValue &keyValue);
  TRowId CurrentRowId() const; // -1 when there is no current row
  bool GotoRow(TRowId row);    // makes that row current when the view shows it (settles first)

  // --- Editing ---
  // In one of the edit modes (edit, insert, set-key): the row has a pending buffer.
  bool Editing() const { return FState == dsEdit || FState == dsInsert || FState == dsSetKey; }
  void Edit();   // browse with a current row -> edit, then AfterEdit; while editing: nothing; empty: error
  void Insert(); // settles, then a new row in insert state: BeforeInsert, OnNewRecord, AfterInsert
  void Append(); // as Insert
  // Browse: nothing. Else BeforePost (when it throws, the state and the buffer stay, nothing is stored,
  // and the error reaches the caller); then the row is stored and logged (an inserted row stays
  // inserted, an unchanged row becomes modified keeping its originals), the state becomes browse, the
  // view is re-sorted and re-filtered (the posted row stays current when the filter admits it, else the
  // row now at its former position), and last AfterPost runs with the posted row's identity.
  void Post();
  void Cancel(); // edit: restore; insert: drop; browse: nothing
  void Delete(); // deletes the current row (an insert is cancelled); empty table: error

  // --- Filter (always on; an empty text shows every row). Changing it settles a pending edit and
  //     makes the first row of the new view current. ---
  void SetFilter(const QString &text); // parsed once; throws Exception for a bad text (filter unchanged)
  void SetFilter(const std::vector<TFilterTerm> &terms); // Filter() is then FilterText(terms)
  const QString &Filter() const { return FFilter.Text(); }

  // --- Master-detail. The table shows only the rows whose detailFields (default: the same names)
  //     equal masterFields of the master's active row (its edit buffer while edited) and follows
  //     that key: a change of it settles a pending edit here, then the first row of the new range
  //     becomes current, as after a filter change. The range applies with the filter to the view,
  //     Locate, the models and the aggregates. No current master row, a closed master or a NULL in
  //     the key shows no rows. An insert starts with the master's key. nullptr ends the link. ---
  void SetMasterSource(TMemTable *master, const QString &masterFields,
                       const QString &detailFields = QString());
  TMemTable *MasterSource() const;

  // --- Change log (whole table, whatever the filter) ---
  bool UpdatesPending() const { return ChangeCount() > 0; }
  int ChangeCount() const;
  void CommitUpdates(); // the log empties; originals become the current values
  void CancelUpdates(); // every logged change is undone; a pending edit is cancelled
  // Undoes the logged change of the current row only (a pending edit is cancelled first); the other
  // rows keep theirs.
  void RevertRecord();
  // Undoes the logged changes of the rows `which` picks (a pending edit is cancelled first, when
  // there is any to undo); the others keep theirs.
  void RevertRows(const std::function<bool(TRowId)> &which);

  // --- Reading rows of the view without moving the cursor (models, reports) ---
  // The view row's value of any field (calculated and lookup fields computed for that row). The
  // current row shows its edit buffer while it is edited.
  TFDValue ViewValue(int row, const TField *field);
  QString ViewDisplayText(int row, const TField *field);
  TRowId ViewRowId(int row) const;
  int ViewRowOf(TRowId row) const; // -1 when the view does not show it

private:
  friend class TField;
  friend class TAggregate;
  friend class TRowValues;
  friend struct TAggregateGroups;
  friend struct TLookupCache;
  friend struct THashIndex;
  friend struct TMasterLink;
  struct TRecord;
  struct TIndexDef {
    QString Name;
    QString Fields;
  };

  QString DisplayName() const;

  // values of the active row (edit buffer, current row, or the row being calculated)
  const std::vector<TFDValue> *ActiveValues() const;
  TFDValue ReadField(const TField *field);
  TFDValue ReadOldValue(const TField *field) const;
  TFDValue FieldValueOf(const TField *field, const std::vector<TFDValue> &values);
  TFDValue CalcFieldValue(const TField *field, const std::vector<TFDValue> &values);
  TFDValue LookupValue(const TField *field, const std::vector<TFDValue> &values);
  void WriteField(TField *field, const TFDValue &value);

  // order and view
  std::vector<int> ResolveFields(const QString &names) const;
  TDataFilter::TFieldResolver Resolver() const;
  bool PassesFilter(const TRecord *record) const;
  bool InRange(const std::vector<TFDValue> &values) const;
  bool MasterKey(std::vector<TFDValue> &key) const;
  const std::vector<TRecord *> *RangeBucket();
  void MasterChanged(bool force);
  bool IndexLess(const TRecord *a, const TRecord *b) const;
  int LowerBound(const std::vector<TRecord *> &rows, const TRecord *record) const;
  int ViewPosition(const TRecord *record) const;
  void RebuildOrder();
  void RebuildView(bool keepCachedViews = false);
  void ApplyFilter(TDataFilter filter);
  void ShowNewView();
  void ApplyIndex(const QString &name, const QString &fields);
  void RemoveFromView(int pos);
  void ClearRows();
  std::unique_ptr<TRecord> TakeRecord(TRecord *record);

  // cursor and state
  TRecord *CurrentRecord() const;
  void CheckActive() const;
  void CheckNotCalculating() const;
  void UndoChanges(const std::function<bool(const TRecord *)> &which);
  void CheckBrowseMode();
  void Settle();
  void MoveTo(const TRecord *target);
  void MoveToEnd(bool last);
  void BeginInsert();
  void SetState(TDataSetState state);

  void LogChange(TRecord *record);

  void AggregatesInvalidate();
  void AggregatesRemove(const TRecord *record);
  void AggregatesAdd(const TRecord *record);
  TFDValue AggregateValue(const TAggregate *aggregate);

  THashIndex &HashIndexOf(int field);
  const std::vector<TRecord *> *SmallestBucket();
  void HashIndexesAdd(TRecord *record);
  void HashIndexesRemove(TRecord *record);
  std::vector<size_t> HashIndexesDetach(TRecord *record, const std::vector<TFDValue> &next);
  void HashIndexesAttach(TRecord *record, const std::vector<size_t> &indexes);
  void HashIndexesClear();

  int PlaceIn(const TDataFilter &filter, const std::vector<TRecord *> &view, const TRecord *record) const;
  std::vector<int> CachedViewPlaces(const TRecord *record) const;
  void CachedViewsUpdate(TRecord *record, const std::vector<int> &places, bool keysUnchanged);
  void CachedViewsInsert(TRecord *record);
  void CachedViewsRemove(const TRecord *record);

  template <typename F> void Notify(F &&f);

  QString FName;
  QString FServerTableName;
  Qt::HANDLE FThread;
  std::vector<std::unique_ptr<TField>> FFields;
  QHash<QString, int> FFieldIndex; // lower-case name -> index
  std::vector<TIndexDef> FIndexes;
  QString FIndexName;
  std::vector<int> FIndexFields;
  std::vector<std::unique_ptr<TAggregate>> FAggregates;
  std::vector<TMemTableObserver *> FObservers;

  TDataSetState FState = dsInactive;
  bool FModified = false;
  bool FEof = true;
  bool FBof = true;

  std::vector<std::unique_ptr<TRecord>> FRecords; // live rows, any order (TRecord::Slot)
  std::vector<TRecord *> FOrdered;                // all live rows in index order (ties by row id)
  std::vector<TRecord *> FView;                   // FOrdered filtered
  std::unordered_map<TRowId, TRecord *> FById;
  std::vector<std::unique_ptr<TRecord>> FDeleted; // deleted rows still in the change log
  std::map<qint64, TRecord *> FChangeLog;         // change number -> row, in change order
  int FCurrent = -1;                              // position in FView
  TRowId FNextRowId = 1;
  qint64 FNextChange = 1;
  int FNextRowID = 0; // the wire's RowID for new rows
  qint64 FNextAutoInc = -1;
  quint64 FGeneration = 0; // bumped by every change of the stored rows or the view (lookup caches)

  // edit buffer and calculation
  TRecord *FEditRecord = nullptr; // the stored row being edited; nullptr while inserting
  std::vector<TFDValue> FBuffer;
  std::vector<TFDValue> FCalcBuffer;
  const std::vector<TFDValue> *FCalcSource = nullptr; // the row being calculated

  TDataFilter FFilter;
  // the views of the last few other filters, for code that narrows the filter and puts it back
  struct TCachedView {
    TDataFilter Filter;
    std::vector<TRecord *> View;
  };
  static constexpr size_t MaxCachedViews = 3;
  std::vector<TCachedView> FCachedViews;
  quint64 FFilterGeneration = 1;
  std::unique_ptr<THashIndexes> FHashIndexes;
  std::unique_ptr<TMasterLink> FMasterLink;

  // the wire shape as received
  bool FLoaded = false;
  TFDTable FWireShape;            // Name, SourceName, SourceID, TabID, Columns (no rows)
  std::vector<int> FColumnField;  // column -> field index or -1
  std::vector<int> FExtraColumns; // columns without a design field
  std::vector<bool> FWireAutoInc; // field -> received as an auto-increment column
};
