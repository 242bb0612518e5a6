// Times the memory table on the time clock's load: filling 5,000 rows from a wire table, and one pass
// over a day (edit, read the day aggregates, assign with change events, post) for 2,000 and 8,000
// rows, so that the per-row cost shows whether the pass stays linear.

#include "framework/data/MemTable.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct TBenchTable {
  TMemTable T{QStringLiteral("FDMTTimeClock")};
  TField *EmpName, *Status, *Day, *Start, *End, *Reg, *Ot, *Breaks, *Raw, *Absentee;
  TAggregate *Total, *Count;

  TBenchTable()
  {
    T.AddField(QStringLiteral("EMP_ID"), ftInteger);
    EmpName = T.AddField(QStringLiteral("EmpName"), ftString, 50);
    Status = T.AddField(QStringLiteral("Status"), ftString, 10);
    Start = T.AddField(QStringLiteral("StartTime"), ftDateTime);
    End = T.AddField(QStringLiteral("EndTime"), ftDateTime);
    Day = T.AddField(QStringLiteral("TIME_CLOCK_DATE"), ftDateTime);
    Reg = T.AddField(QStringLiteral("REG_HRS"), ftBCD);
    Ot = T.AddField(QStringLiteral("OT_HRS"), ftBCD);
    Breaks = T.AddField(QStringLiteral("CalcBreakMins"), ftInteger);
    Raw = T.AddField(QStringLiteral("RawHrs"), ftFloat);
    Absentee = T.AddField(QStringLiteral("ABSENTEE_HRS"), ftFloat);
    for (int i = 0; i < 40; ++i) // the rest of the record's columns
      T.AddField(QStringLiteral("COL_%1").arg(i), i % 2 ? ftFloat : ftString, 10);
    T.AddField(QStringLiteral("Details"), ftString, 50, fkCalculated);
    T.SetIndexFieldNames(QStringLiteral("EmpName;TIME_CLOCK_DATE;StartTime"));
    TField *reg = Reg, *ot = Ot, *breaks = Breaks, *raw = Raw;
    const QString day = QStringLiteral("EmpName;TIME_CLOCK_DATE");
    Total = T.AddAggregate(QStringLiteral("TotalHrsWorked"), TAggregateKind::Sum, day, [=](const TRowValues &r) {
      return r.AsFloat(reg) + r.AsFloat(ot) + r.AsInteger(breaks) / 60.0;
    });
    Count = T.AddAggregate(QStringLiteral("RecCount"), TAggregateKind::Count, day);
    T.AddAggregate(QStringLiteral("TotalRawHrs"), TAggregateKind::Sum, day,
                   [=](const TRowValues &r) { return r.AsFloat(raw); });
    // a short change chain like the status rule's
    End->OnChange = [this](TField *) {
      Status->SetAsString(QStringLiteral("O"));
      Raw->SetAsFloat(double(MsBetween(End->AsDateTime(), Start->AsDateTime())) / TDateTime::MsPerHour);
    };
  }
};

TFDTable WireTable(int rows)
{
  TFDTable t;
  t.Name = QStringLiteral("qryTimeClock");
  auto col = [&](const QString &name, const QString &type) {
    TFDColumn c;
    c.Name = name;
    c.DataType = type;
    t.Columns.push_back(c);
  };
  col(QStringLiteral("EMP_ID"), QStringLiteral("Int32"));
  col(QStringLiteral("EmpName"), QStringLiteral("WideString"));
  col(QStringLiteral("Status"), QStringLiteral("WideString"));
  col(QStringLiteral("StartTime"), QStringLiteral("DateTime"));
  col(QStringLiteral("EndTime"), QStringLiteral("DateTime"));
  col(QStringLiteral("TIME_CLOCK_DATE"), QStringLiteral("DateTime"));
  col(QStringLiteral("REG_HRS"), QStringLiteral("BCD"));
  col(QStringLiteral("OT_HRS"), QStringLiteral("BCD"));
  col(QStringLiteral("CalcBreakMins"), QStringLiteral("Int32"));
  for (int i = 0; i < 40; ++i)
    col(QStringLiteral("COL_%1").arg(i), i % 2 ? QStringLiteral("Double") : QStringLiteral("WideString"));
  const TDateTime day = TDateTime::Encode(2026, 12, 14);
  for (int i = 0; i < rows; ++i) {
    TFDRow r;
    r.RowID = i;
    r.HasOriginal = true;
    const TDateTime start = day.AddMs((6 + i % 4) * TDateTime::MsPerHour);
    r.Original = {qint64(i / 4), QStringLiteral("Employee %1").arg(i / 4), QStringLiteral("O"), start,
                  start.AddMs(4 * TDateTime::MsPerHour), day, TBcd{40000}, TBcd{0}, qint64(15)};
    for (int c = 0; c < 40; ++c)
      r.Original.push_back(c % 2 ? TFDValue(double(c)) : TFDValue(QStringLiteral("text %1").arg(c)));
    t.Rows.push_back(std::move(r));
  }
  return t;
}

// Median over `runs` of the time `timed` takes on a table that `setUp` prepared.
double MedianMs(int runs, const std::function<void(TBenchTable &)> &setUp,
                const std::function<void(TBenchTable &)> &timed)
{
  std::vector<double> samples;
  for (int run = 0; run < runs; ++run) {
    TBenchTable b;
    setUp(b);
    QElapsedTimer timer;
    timer.start();
    timed(b);
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

double LoadMs(const TFDTable &wire)
{
  return MedianMs(7, [](TBenchTable &) {}, [&](TBenchTable &b) { b.T.LoadFromFDTable(wire); });
}

void LoadFiltered(TBenchTable &b, const TFDTable &wire)
{
  b.T.LoadFromFDTable(wire);
  b.T.SetFilter(QStringLiteral("Status <> 'D'"));
}

double DayPassMs(int rows)
{
  const TFDTable wire = WireTable(rows);
  return MedianMs(7, [&](TBenchTable &b) { LoadFiltered(b, wire); }, [](TBenchTable &b) {
    for (b.T.First(); !b.T.Eof(); b.T.Next()) {
      b.T.Edit();
      const double day = b.Total->AsFloat();
      const int count = b.Count->AsInteger();
      b.End->SetAsDateTime(b.End->AsDateTime());
      b.Reg->SetAsFloat(count > 0 ? day / count : 0);
      b.Ot->SetAsFloat(0);
      b.Absentee->SetAsFloat(std::max(0.0, 8 - day));
      b.T.Post();
    }
  });
}

// Each post re-posts the employee's day under a narrowed filter and puts the filter back, as the day
// redistribution does after every post of a time record.
double RedistributionPassMs(int rows)
{
  const TFDTable wire = WireTable(rows);
  bool inside = false;
  auto setUp = [&](TBenchTable &b) {
    LoadFiltered(b, wire);
    b.T.AfterPost = [&b, &inside](TMemTable *t, TRowId) {
      if (inside || b.Count->AsInteger() < 2)
        return;
      inside = true;
      const QString saved = t->Filter();
      t->SetFilter({{QStringLiteral("EmpName"), TFilterOp::Equal, b.EmpName->AsString()},
                    {QStringLiteral("Status"), TFilterOp::Equal, QStringLiteral("O")},
                    {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, b.Day->AsDateTime()}});
      t->First();
      const double raw = t->AggregateByName(QStringLiteral("TotalRawHrs"))->AsFloat();
      for (; !t->Eof(); t->Next()) {
        t->Edit();
        b.Reg->SetAsFloat(raw / 2);
        t->Post();
      }
      t->SetFilter(saved);
      inside = false;
    };
  };
  return MedianMs(5, setUp, [](TBenchTable &b) {
    std::vector<TRowId> ids;
    for (int row = 0; row < b.T.RecordCount(); ++row)
      ids.push_back(b.T.ViewRowId(row));
    for (TRowId id : ids) {
      b.T.GotoRow(id);
      b.T.Edit();
      b.End->SetAsDateTime(b.End->AsDateTime());
      b.T.Post();
    }
  });
}

} // namespace

int main()
{
  const double load = LoadMs(WireTable(5000));
  std::printf("load of 5,000 rows of 49 columns: %.2f ms\n", load);
  const double small = DayPassMs(2000);
  const double large = DayPassMs(8000);
  std::printf("day pass over 2,000 rows: %.2f ms (goal 50 ms: %s)\n", small, small <= 50 ? "met" : "missed");
  std::printf("day pass over 8,000 rows: %.2f ms; per row %.2f us against %.2f us (linear when close)\n", large,
              large * 1000 / 8000, small * 1000 / 2000);
  const double redistSmall = RedistributionPassMs(2000);
  const double redistLarge = RedistributionPassMs(8000);
  std::printf("posts with the day redistribution over 2,000 rows: %.2f ms; over 8,000: %.2f ms; per row %.2f us "
              "against %.2f us\n",
              redistSmall, redistLarge, redistLarge * 1000 / 8000, redistSmall * 1000 / 2000);
  return 0;
}
