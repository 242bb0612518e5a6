/*
 * Builds an in-memory time-record table plus a small code table for filter and view tests. The
 * constructor defines fields, the lookup, two indexes, two per-group aggregates and the
 * calculated-field handler, and only then opens T. Add and AddDay then fill rows. Ids reads the
 * visible order, and Go moves to a row by TIME_CLOCK_ID.
 */
#pragma once

#include "framework/data/MemTable.h"

#include <QStringList>

// A small time-record table: day groups by name and date, an index, two aggregates, a calculated
// field and a lookup into an absentee-code table.
struct TTimeTableFixture {
  // Declared before T so it is built first and destroyed last, since T's lookup field refers to
  // it.
  TMemTable Codes{QStringLiteral("Codes")};
  TMemTable T{QStringLiteral("Times")};
  TField *ID, *EmpName, *Status, *Day, *Start, *Reg, *Breaks, *Approved, *Code, *Details, *CodeName;
  TAggregate *TotalHrs, *RecCount;

  TTimeTableFixture()
  {
    Codes.AddField(QStringLiteral("ABSENTEE_CODE_ID"), ftInteger);
    Codes.AddField(QStringLiteral("ABS_DESC"), ftString, 35);
    Codes.Open();
    AddCode(1, QStringLiteral("Sick"));
    AddCode(2, QStringLiteral("Vacation"));

    ID = T.AddField(QStringLiteral("TIME_CLOCK_ID"), ftInteger);
    EmpName = T.AddField(QStringLiteral("EmpName"), ftString, 10);
    Status = T.AddField(QStringLiteral("Status"), ftString, 1);
    Day = T.AddField(QStringLiteral("TIME_CLOCK_DATE"), ftDateTime);
    Start = T.AddField(QStringLiteral("StartTime"), ftDateTime);
    Reg = T.AddField(QStringLiteral("REG_HRS"), ftBCD);
    Breaks = T.AddField(QStringLiteral("CalcBreakMins"), ftInteger);
    Approved = T.AddField(QStringLiteral("TimeRecApproved"), ftBoolean);
    Code = T.AddField(QStringLiteral("ABSENTEE_CODE_ID"), ftInteger);
    Details = T.AddField(QStringLiteral("Details"), ftString, 20, fkCalculated);
    // Shows ABS_DESC from the Codes row whose ABSENTEE_CODE_ID matches this row's code.
    CodeName = T.AddField(QStringLiteral("AbsenteeCode"), ftString, 35, fkLookup);
    CodeName->SetLookup(&Codes, QStringLiteral("ABSENTEE_CODE_ID"), QStringLiteral("ABS_DESC"),
                        QStringLiteral("ABSENTEE_CODE_ID"));
    T.AddIndex(QStringLiteral("idxNameDateTime"), QStringLiteral("EmpName;TIME_CLOCK_DATE;StartTime"));
    T.AddIndex(QStringLiteral("idxDateNameTime"), QStringLiteral("TIME_CLOCK_DATE;EmpName;StartTime"));
    // Name, date and time order is what Ids reports unless a test switches to the other index.
    T.SetIndexName(QStringLiteral("idxNameDateTime"));
    // The aggregate lambda captures these two field pointers by value rather than the fixture.
    TField *reg = Reg, *breaks = Breaks;
    // Sums, per name-and-date group, REG_HRS plus break minutes over 60. After AddDay, Ann on the
    // 14th gives (4 + 0) + (3.5 + 15/60) = 7.75.
    TotalHrs = T.AddAggregate(
        QStringLiteral("TotalHrsWorked"), TAggregateKind::Sum, QStringLiteral("EmpName;TIME_CLOCK_DATE"),
        [reg, breaks](const TRowValues &r) { return r.AsFloat(reg) + r.AsInteger(breaks) / 60.0; });
    RecCount = T.AddAggregate(QStringLiteral("RecCount"), TAggregateKind::Count,
                              QStringLiteral("EmpName;TIME_CLOCK_DATE"));
    // Details becomes the status, a colon and the REG_HRS text, and is set only when Status has a
    // value.
    T.OnCalcFields = [this](TMemTable *) {
      if (!Status->IsNull())
        Details->SetAsString(Status->AsString() + QLatin1Char(':') + Reg->AsString());
    };
    // Opened after every field, index, aggregate and handler is defined.
    T.Open();
  }

  void AddCode(int id, const QString &name)
  {
    Codes.Append();
    Codes.FieldByName(QStringLiteral("ABSENTEE_CODE_ID"))->SetAsInteger(id);
    Codes.FieldByName(QStringLiteral("ABS_DESC"))->SetAsString(name);
    Codes.Post();
  }

  static TDateTime D(int day, int hour = 0, int minute = 0)
  {
    // Always December 2026. D(day) with no hour is midnight, the value stored in TIME_CLOCK_DATE.
    return TDateTime::Encode(2026, 12, day, hour, minute);
  }

  // Appends and posts a stored row; events are not wired yet when the fixture fills itself.
  void Add(int id, const QString &name, int day, int hour, double reg, int breaks = 0,
           const QString &status = QStringLiteral("O"))
  {
    T.Append();
    ID->SetAsInteger(id);
    EmpName->SetAsString(name);
    Status->SetAsString(status);
    Day->SetAsDateTime(D(day));
    Start->SetAsDateTime(D(day, hour));
    Reg->SetAsFloat(reg);
    Breaks->SetAsInteger(breaks);
    // Code and Approved are not set here, so they stay null unless a test edits them.
    T.Post();
  }

  // The usual rows: Ann has two rows on the 14th, Bob one on the 14th and one on the 15th.
  void AddDay()
  {
    Add(1, QStringLiteral("Ann"), 14, 7, 4, 0);
    Add(2, QStringLiteral("Bob"), 14, 8, 8, 30);
    Add(3, QStringLiteral("Ann"), 14, 12, 3.5, 15);
    Add(4, QStringLiteral("Bob"), 15, 8, 7.75, 0, QStringLiteral("I"));
    T.CommitUpdates();
  }

  // TIME_CLOCK_IDs of the view in order.
  QList<int> Ids()
  {
    QList<int> ids;
    // Reads row by row through ViewValue, so the order follows the active index and any filter.
    for (int row = 0; row < T.RecordCount(); ++row)
      ids << int(ValueAsLargeInt(T.ViewValue(row, ID)));
    return ids;
  }

  // Returns true when a row with that id is found.
  bool Go(int id) { return T.Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(id)); }
};
