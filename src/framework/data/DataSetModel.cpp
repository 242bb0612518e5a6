/*
 * Adapts a memory table to Qt's table model. An observer registered with the table turns each
 * notice into the matching begin/end call or dataChanged. Columns are resolved to field pointers
 * in SetFieldNames, and data reads cells from the table's view by row and column field. Rows are
 * 0-based here and 1-based (RecNo) in the table.
 */
#include "DataSetModel.h"

#include <QDateTime>

namespace {

// BCD reaches Qt as a double and a date-time as a QDateTime; NULL becomes an invalid QVariant.
QVariant ToVariant(const TFDValue &v)
{
  return std::visit(
      [](const auto &x) -> QVariant {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return QVariant();
        else if constexpr (std::is_same_v<T, qint64>)
          return QVariant(qlonglong(x));
        else if constexpr (std::is_same_v<T, TBcd>)
          return QVariant(BcdToDouble(x));
        else if constexpr (std::is_same_v<T, TDateTime>)
          return QVariant(x.ToQDateTime());
        else
          return QVariant(x);
      },
      v);
}

} // namespace

// Turns the table's notices into the model's signals, one to one.
class TDataSetModel::TObserver : public TMemTableObserver {
public:
  explicit TObserver(TDataSetModel *model) : FModel(model) {}

  // RecNo is 1-based, so the record being edited is model row RecNo - 1.
  void FieldChanged(TField *) override
  {
    // the row being edited shows its buffer
    TMemTable *t = FModel->FTable;
    if (t && t->State() == dsEdit)
      RowChanged(t->RecNo() - 1);
  }
  void CurrentChanged() override { FModel->EmitCurrent(); }
  // Qt's begin and end calls are paired through the table's own before and after notices.
  void RowsAboutToBeInserted(int first, int last) override
  {
    FModel->beginInsertRows(QModelIndex(), first, last);
  }
  void RowsInserted(int, int) override { FModel->endInsertRows(); }
  void RowsAboutToBeRemoved(int first, int last) override
  {
    FModel->beginRemoveRows(QModelIndex(), first, last);
  }
  void RowsRemoved(int, int) override { FModel->endRemoveRows(); }
  void RowAboutToBeMoved(int from, int to) override
  {
    // A single row moves; `to` is passed straight as Qt's destination row.
    FModel->beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
  }
  void RowMoved(int, int) override { FModel->endMoveRows(); }
  void RowChanged(int row) override
  {
    // Rows outside the current count, or a model with no columns, would give invalid indexes, so
    // such notices are dropped.
    if (row < 0 || row >= FModel->rowCount() || FModel->columnCount() == 0)
      return;
    emit FModel->dataChanged(FModel->index(row, 0), FModel->index(row, FModel->columnCount() - 1));
  }
  void AboutToReset() override { FModel->beginResetModel(); }
  void Reset() override { FModel->endResetModel(); }
  // The column pointers belong to the table that is gone and are dropped with it; FTable becomes
  // null so the destructor no longer unregisters.
  void TableDestroyed() override
  {
    FModel->beginResetModel();
    FModel->FTable = nullptr;
    FModel->FColumns.clear();
    FModel->endResetModel();
  }

private:
  TDataSetModel *FModel;
};

// The observer is added before the columns are filled, and an empty name list selects every field.
TDataSetModel::TDataSetModel(TMemTable *table, QObject *parent)
    : QAbstractTableModel(parent), FTable(table), FObserver(std::make_unique<TObserver>(this))
{
  if (FTable) {
    FTable->AddObserver(FObserver.get());
    SetFieldNames(QStringList());
  }
}

TDataSetModel::~TDataSetModel()
{
  if (FTable)
    FTable->RemoveObserver(FObserver.get());
}

void TDataSetModel::SetFieldNames(const QStringList &names)
{
  beginResetModel();
  FFieldNames = names;
  FColumns.clear();
  if (FTable) {
    if (names.isEmpty()) {
      for (int i = 0; i < FTable->FieldCount(); ++i)
        FColumns.push_back(FTable->Fields(i));
    } else {
      for (const QString &n : names)
        FColumns.push_back(FTable->FieldByName(n));
    }
  }
  endResetModel();
}

TField *TDataSetModel::ColumnField(int column) const
{
  return column >= 0 && column < int(FColumns.size()) ? FColumns[size_t(column)] : nullptr;
}

int TDataSetModel::CurrentRow() const
{
  // While inserting, the new record is not in the view, so no row is current.
  if (!FTable || FTable->State() == dsInsert)
    return -1;
  return FTable->RecNo() - 1;
}

void TDataSetModel::SetCurrentRow(int row)
{
  // Model row 2 becomes RecNo 3; nothing happens while the table is inactive.
  if (FTable && FTable->Active())
    FTable->SetRecNo(row + 1);
}

void TDataSetModel::EmitCurrent()
{
  FLastCurrent = CurrentRow();
  emit currentRowChanged(FLastCurrent);
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
  // A flat table: children of a valid index have no rows.
  return parent.isValid() || !FTable ? 0 : FTable->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
  return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
  if (!FTable || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return QVariant();
  try {
    const int row = index.row();
    if (role == Qt::DisplayRole)
      return FTable->ViewDisplayText(row, FColumns[size_t(index.column())]);
    if (role == Qt::EditRole)
      return ToVariant(FTable->ViewValue(row, FColumns[size_t(index.column())]));
    // These roles map to field indexes whatever columns are chosen: FieldRole + 2 shows the third
    // field.
    if (role >= FieldRole && role < FieldRole + FTable->FieldCount())
      return FTable->ViewDisplayText(row, FTable->Fields(role - FieldRole));
  } catch (const std::exception &) {
    // a failing calculation shows as an empty cell; it must not reach the event loop
  }
  return QVariant();
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (role != Qt::DisplayRole)
    return QVariant();
  if (orientation == Qt::Horizontal) {
    const TField *f = ColumnField(section);
    return f ? QVariant(f->FieldName()) : QVariant();
  }
  // Vertical headers number rows from 1.
  return section + 1;
}

QHash<int, QByteArray> TDataSetModel::roleNames() const
{
  QHash<int, QByteArray> roles = QAbstractTableModel::roleNames();
  // Role names are the field names in UTF-8, so a list delegate can refer to a field by name.
  if (FTable)
    for (int i = 0; i < FTable->FieldCount(); ++i)
      roles.insert(FieldRole + i, FTable->Fields(i)->FieldName().toUtf8());
  return roles;
}
