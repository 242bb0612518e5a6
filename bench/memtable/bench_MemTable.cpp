// Times the memory table on the time clock's load: filling 5,000 rows from a wire table, and one pass
// over a day (edit, read the day aggregates, assign with change events, post) for 2,000 and 8,000
// rows, so that the per-row cost shows whether the pass stays linear. Also a walk over every order of a
// master whose lines table follows it, reading the lines and their total at each order, for 1,000 and
// 10,000 orders of 6 lines: the cost per order should not grow with the table.

#include "framework/data/MemTable.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Holds a memory table shaped like the time-record table, with pointers to the fields the passes
// use. MedianMs makes a new one for each run, so runs share no table state.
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
    // Forty filler columns alternate string (even i) and float (odd i), each with size 10.
    for (int i = 0; i < 40; ++i) // the rest of the record's columns
      T.AddField(QStringLiteral("COL_%1").arg(i), i % 2 ? ftFloat : ftString, 10);
    T.AddField(QStringLiteral("Details"), ftString, 50, fkCalculated);
    T.SetIndexFieldNames(QStringLiteral("EmpName;TIME_CLOCK_DATE;StartTime"));
    // The aggregate lambdas capture these pointer copies by value, not the object.
    TField *reg = Reg, *ot = Ot, *breaks = Breaks, *raw = Raw;
    const QString day = QStringLiteral("EmpName;TIME_CLOCK_DATE");
    // Sums, over the rows sharing EmpName and TIME_CLOCK_DATE, reg plus ot plus the break minutes
    // in hours: reg 4, ot 0 and 15 minutes give 4.25.
    Total =
        T.AddAggregate(QStringLiteral("TotalHrsWorked"), TAggregateKind::Sum, day, [=](const TRowValues &r) {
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

// Builds 49 columns: 9 named ones and 40 fillers of the same types as the table's. Row i belongs
// to employee i / 4, so each employee has four records that start at 6, 7, 8 and 9 h and last 4 h:
// row 5 is employee 1, 07:00 to 11:00.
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
  // Every row shares this day, so each day group is one employee's four rows.
  const TDateTime day = TDateTime::Encode(2026, 12, 14);
  for (int i = 0; i < rows; ++i) {
    TFDRow r;
    r.RowID = i;
    r.HasOriginal = true;
    const TDateTime start = day.AddMs((6 + i % 4) * TDateTime::MsPerHour);
    r.Original = {qint64(i / 4),
                  QStringLiteral("Employee %1").arg(i / 4),
                  QStringLiteral("O"),
                  start,
                  start.AddMs(4 * TDateTime::MsPerHour),
                  day,
                  TBcd{40000},
                  TBcd{0},
                  qint64(15)};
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
    // setUp runs before the timer starts, so only `timed` is measured.
    TBenchTable b;
    setUp(b);
    QElapsedTimer timer;
    timer.start();
    timed(b);
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(samples.begin(), samples.end());
  // With 7 runs this is the fourth fastest sample, index 3.
  return samples[samples.size() / 2];
}

double LoadMs(const TFDTable &wire)
{
  return MedianMs(
      7, [](TBenchTable &) {}, [&](TBenchTable &b) { b.T.LoadFromFDTable(wire); });
}

void LoadFiltered(TBenchTable &b, const TFDTable &wire)
{
  b.T.LoadFromFDTable(wire);
  // All wire rows have Status "O", so the filter hides nothing, yet it is in force during the
  // pass.
  b.T.SetFilter(QStringLiteral("Status <> 'D'"));
}

double DayPassMs(int rows)
{
  // Built once, outside the runs, so building it is never timed.
  const TFDTable wire = WireTable(rows);
  return MedianMs(
      7, [&](TBenchTable &b) { LoadFiltered(b, wire); },
      [](TBenchTable &b) {
        for (b.T.First(); !b.T.Eof(); b.T.Next()) {
          b.T.Edit();
          const double day = b.Total->AsFloat();
          const int count = b.Count->AsInteger();
          b.End->SetAsDateTime(b.End->AsDateTime());
          // The count guard avoids a division by zero on an empty group.
          b.Reg->SetAsFloat(count > 0 ? day / count : 0);
          b.Ot->SetAsFloat(0);
          // Absentee hours are 8 minus the day total, floored at 0: a 9.5 h day gives 0.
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
  // Shared by every handler of the runs. It stops the posts made inside the handler from starting
  // the handler again; it outlives the runs because MedianMs returns before this function does.
  bool inside = false;
  auto setUp = [&](TBenchTable &b) {
    LoadFiltered(b, wire);
    b.T.AfterPost = [&b, &inside](TMemTable *t, TRowId) {
      // Days with fewer than two records are skipped.
      if (inside || b.Count->AsInteger() < 2)
        return;
      inside = true;
      // The filter is saved and put back, so the outer walk goes on under its own filter.
      const QString saved = t->Filter();
      // Narrows the table to the same employee, status and day; with WireTable that is that
      // employee's four rows.
      t->SetFilter({{QStringLiteral("EmpName"), TFilterOp::Equal, b.EmpName->AsString()},
                    {QStringLiteral("Status"), TFilterOp::Equal, QStringLiteral("O")},
                    {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, b.Day->AsDateTime()}});
      t->First();
      // Read once, before the loop, so every row of the day gets half of the same total.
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
    // The ids are collected first because each post's handler moves the current row and changes
    // the filter; going by saved ids visits each row once.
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

// Walks every order of a master with `orders` orders; its detail holds 6 lines per order, half of
// them shown by its filter. Returns the time per order in microseconds (median of 5).
double MasterWalkUs(int orders)
{
  TMemTable master(QStringLiteral("FDMTDoorShop"));
  TField *orderId = master.AddField(QStringLiteral("SO_ID"), ftInteger);
  master.Open();
  TMemTable lines(QStringLiteral("FDMTConfigurator"));
  TField *lineOrder = lines.AddField(QStringLiteral("SO_ID"), ftInteger);
  TField *height = lines.AddField(QStringLiteral("Height"), ftString, 30);
  TField *doors = lines.AddField(QStringLiteral("NoOfDoors"), ftInteger);
  TField *additional = lines.AddField(QStringLiteral("Additional"), ftBoolean);
  lines.SetIndexFieldNames(QStringLiteral("SO_ID;Height"));
  // A sum of NoOfDoors with no group fields.
  TAggregate *total = lines.AddAggregate(QStringLiteral("TotalDoors"), TAggregateKind::Sum, QString(),
                                         [doors](const TRowValues &r) { return r.AsFloat(doors); });
  lines.Open();
  for (int o = 1; o <= orders; ++o) {
    master.Append();
    orderId->SetAsInteger(o);
    master.Post();
    for (int l = 0; l < 6; ++l) {
      lines.Append();
      lineOrder->SetAsInteger(o);
      // Heights cycle through 6, 7 and 8 feet.
      height->SetAsString(QStringLiteral("%1' 0\"").arg(6 + l % 3));
      doors->SetAsInteger(l + 1);
      additional->SetAsBoolean(l % 2 == 1);
      lines.Post();
    }
  }
  // Filter and master are set after filling, so the appends run without them.
  lines.SetFilter(QStringLiteral("Additional=0"));
  lines.SetMasterSource(&master, QStringLiteral("SO_ID"));
  std::vector<double> runs;
  double sum = 0;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer timer;
    timer.start();
    for (master.First(); !master.Eof(); master.Next()) {
      for (lines.First(); !lines.Eof(); lines.Next())
        sum += doors->AsInteger();
      sum += total->AsFloat();
    }
    // Nanoseconds become microseconds per order: 5,000,000 ns over 1,000 orders is 5 us.
    runs.push_back(double(timer.nsecsElapsed()) / 1000.0 / orders);
  }
  std::sort(runs.begin(), runs.end());
  if (sum < 0)
    std::printf("%f", sum); // keeps the reads
  // The middle of the five sorted runs.
  return runs[runs.size() / 2];
}

} // namespace

int main()
{
  const double load = LoadMs(WireTable(5000));
  std::printf("load of 5,000 rows of 49 columns: %.2f ms\n", load);
  // The per-row figures are compared below: 2,000 rows at 20 ms and 8,000 at 80 ms give the same
  // 10 us per row.
  const double small = DayPassMs(2000);
  const double large = DayPassMs(8000);
  std::printf("day pass over 2,000 rows: %.2f ms (goal 50 ms: %s)\n", small, small <= 50 ? "met" : "missed");
  std::printf("day pass over 8,000 rows: %.2f ms; per row %.2f us against %.2f us (linear when close)\n",
              large, large * 1000 / 8000, small * 1000 / 2000);
  const double redistSmall = RedistributionPassMs(2000);
  const double redistLarge = RedistributionPassMs(8000);
  std::printf(
      "posts with the day redistribution over 2,000 rows: %.2f ms; over 8,000: %.2f ms; per row %.2f us "
      "against %.2f us\n",
      redistSmall, redistLarge, redistLarge * 1000 / 8000, redistSmall * 1000 / 2000);
  const double walkSmall = MasterWalkUs(1000);
  const double walkLarge = MasterWalkUs(10000);
  std::printf("lines following their order, per order: %.2f us at 1,000 orders, %.2f us at 10,000 (flat when "
              "close)\n",
              walkSmall, walkLarge);
  return 0;
}
