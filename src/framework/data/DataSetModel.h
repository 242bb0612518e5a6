#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include "MemTable.h"

// A Qt table model over a memory table's filtered, ordered view. It follows the table through
// TMemTableObserver notices (rows inserted, removed, moved, changed, resets) and exposes the table's
// current row. Columns are the chosen fields (all fields by default).
//
// Roles: Qt::DisplayRole the field's DisplayText, Qt::EditRole the value (QVariant: qlonglong,
// double, bool, QString, QDateTime, QByteArray; NULL an invalid QVariant), and for list views one
// role per field, FieldRole + field index, named after the field (roleNames), giving its DisplayText.
class TDataSetModel : public QAbstractTableModel {
  Q_OBJECT
  Q_PROPERTY(int currentRow READ CurrentRow WRITE SetCurrentRow NOTIFY currentRowChanged)

public:
  static constexpr int FieldRole = Qt::UserRole + 1;

  explicit TDataSetModel(TMemTable *table, QObject *parent = nullptr);
  ~TDataSetModel() override;

  TMemTable *Table() const { return FTable; }
  // The fields shown as columns, by name; empty: every field of the table.
  void SetFieldNames(const QStringList &names);
  TField *ColumnField(int column) const;

  // The table's current row as a model row; -1 when none.
  int CurrentRow() const;
  // Makes a model row current in the table (a pending edit is settled first, like any navigation).
  void SetCurrentRow(int row);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

signals:
  void currentRowChanged(int row);

private:
  class TObserver;
  void EmitCurrent();

  TMemTable *FTable;
  std::unique_ptr<TObserver> FObserver;
  std::vector<TField *> FColumns;
  QStringList FFieldNames;
  int FLastCurrent = -1;
};
