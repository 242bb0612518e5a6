#pragma once

#include "codec/FDJson.h"
#include "framework/data/MemTable.h"

#include <QMap>

#include <initializer_list>
#include <utility>

// Time records as the server sends them, for filling a data module's tables without a server.
// A row is a map of field name to value; fields left out are NULL.
using TTestRow = QMap<QString, TFDValue>;

inline TTestRow MergeRows(TTestRow base, const TTestRow &extra)
{
  for (auto it = extra.cbegin(); it != extra.cend(); ++it)
    base.insert(it.key(), it.value());
  return base;
}

// The hour rules of the reference days: first break "D" 4 h 15 min, lunch "D" 6 h 30 min, second
// break "P" between 7 and 8 h 15 min, overtime above 8 h, double time above 12 h, Monday to Friday.
inline TTestRow ExampleRules(double hoursPerDay = 8)
{
  const auto text = [](const char *value) { return TFDValue(QString::fromLatin1(value)); };
  return {
      {"BREAK_1_PAID", text("D")},
      {"BREAK_1_MINIMUM_HRS", 4.0},
      {"BREAK_1_MINUTES", qint64(15)},
      {"BREAK_1_START_HRS_INTO_SHIFT", 0.0},
      {"LUNCH_PAID", text("D")},
      {"LUNCH_MINIMUM_HRS", 6.0},
      {"LUNCH_MINUTES", qint64(30)},
      {"LUNCH_START_HRS_INTO_SHIFT", 0.0},
      {"BREAK_2_PAID", text("P")},
      {"BREAK_2_MINIMUM_HRS", 8.0},
      {"BREAK_2_MINUTES", qint64(15)},
      {"BREAK_2_START_HRS_INTO_SHIFT", 7.0},
      {"OLOT", 8.0},
      {"OLDT", 12.0},
      {"HOURS_PER_DAY", hoursPerDay},
      {"SHIFT_TYPE", text("I")},
  };
}

// The wire table of a memory table's data fields holding `rows`, as a load would receive it.
inline TFDTable TestWireTable(const TMemTable &table, const QList<TTestRow> &rows)
{
  TFDTable wire;
  wire.Name = table.ServerTableName();
  std::vector<TField *> fields;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField *field = table.Fields(i);
    if (field->FieldKind() != fkData)
      continue;
    fields.push_back(field);
    TFDColumn column;
    column.Name = field->FieldName();
    column.SourceName = field->FieldName();
    column.SourceID = int(wire.Columns.size()) + 1;
    switch (field->DataType()) {
    case ftInteger:
      column.DataType = QStringLiteral("Int32");
      break;
    case ftLargeint:
      column.DataType = QStringLiteral("Int64");
      break;
    case ftFloat:
      column.DataType = QStringLiteral("Double");
      break;
    case ftBCD:
      column.DataType = QStringLiteral("BCD");
      column.Precision = 18;
      column.Scale = 4;
      break;
    case ftBoolean:
      column.DataType = QStringLiteral("Boolean");
      break;
    case ftString:
      column.DataType = QStringLiteral("WideString");
      column.Size = field->Size();
      break;
    case ftMemo:
      column.DataType = QStringLiteral("WideMemo");
      break;
    case ftDateTime:
      column.DataType = QStringLiteral("DateTime");
      break;
    case ftBlob:
      column.DataType = QStringLiteral("Blob");
      break;
    }
    column.Flags = cfSearchable | cfAllowNull | cfBase;
    wire.Columns.push_back(column);
  }
  int rowId = 0;
  for (const TTestRow &row : rows) {
    TFDRow wireRow;
    wireRow.RowID = rowId++;
    wireRow.HasOriginal = true;
    for (TField *field : fields) {
      TFDValue value;
      for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (it.key().compare(field->FieldName(), Qt::CaseInsensitive) == 0)
          value = it.value();
      wireRow.Original.push_back(value);
    }
    wire.Rows.push_back(std::move(wireRow));
  }
  return wire;
}

inline void LoadTestRows(TMemTable &table, const QList<TTestRow> &rows)
{
  table.LoadFromFDTable(TestWireTable(table, rows));
}
