// Recalculating every record of a busy day: the hour rules read the day's aggregates for each
// record, so the cost per record must not grow with the day.
#include "TimeClockRows.h"

#include "timeclock/TimeClockClientdm.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

TTestRow Record(int id, int employee, int startHour, int endHour)
{
  const TDateTime day = TDateTime::Encode(2026, 12, 14);
  return {
      {"TIME_CLOCK_ID", qint64(id)},
      {"EMP_ID", qint64(employee)},
      {"EmpName", QStringLiteral("Employee %1").arg(employee, 5, 10, QLatin1Char('0'))},
      {"Status", QStringLiteral("O")},
      {"TIME_CLOCK_DATE", day},
      {"StartTime", day.AddMs(startHour * TDateTime::MsPerHour)},
      {"EndTime", day.AddMs(endHour * TDateTime::MsPerHour)},
      {"RawHrs", double(endHour - startHour)},
      {"REG_HRS", double(endHour - startHour)},
      {"BREAK_1_PAID", QStringLiteral("D")},
      {"BREAK_1_MINIMUM_HRS", 4.0},
      {"BREAK_1_MINUTES", qint64(15)},
      {"LUNCH_PAID", QStringLiteral("D")},
      {"LUNCH_MINIMUM_HRS", 6.0},
      {"LUNCH_MINUTES", qint64(30)},
      {"BREAK_2_PAID", QStringLiteral("P")},
      {"BREAK_2_MINIMUM_HRS", 8.0},
      {"BREAK_2_MINUTES", qint64(15)},
      {"BREAK_2_START_HRS_INTO_SHIFT", 7.0},
      {"OLOT", 8.0},
      {"OLDT", 12.0},
      {"HOURS_PER_DAY", 8.0},
      {"SHIFT_TYPE", QStringLiteral("I")},
  };
}

// A day of `records` records, two per employee (morning and afternoon).
void LoadDay(TdmTimeClockClient &dm, int records)
{
  QList<TTestRow> rows;
  for (int i = 0; i < records; ++i)
    rows << (i % 2 == 0 ? Record(i + 1, i / 2, 6, 11) : Record(i + 1, i / 2, 12, 17));
  LoadTestRows(*dm.FDMTTimeClock, rows);
}

void BM_CalcTimeRecValuesOverDay(benchmark::State &state)
{
  TdmTimeClockClient dm;
  LoadDay(dm, int(state.range(0)));
  TMemTable *t = dm.FDMTTimeClock;
  for (auto _ : state) {
    for (t->First(); !t->Eof(); t->Next()) {
      dm.CalcTimeRecValues(true);
      t->Cancel();
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CalcTimeRecValuesOverDay)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The same with every record posted, as the punch list's recalculation does: each post sends and
// redistributes the employee's day. The current row after a post is not defined, so the records
// are visited by identity.
void BM_RecalculateAndPostDay(benchmark::State &state)
{
  TdmTimeClockClient dm;
  dm.SetSendChanges([](TMemTable *) {});
  LoadDay(dm, int(state.range(0)));
  TMemTable *t = dm.FDMTTimeClock;
  TField *endTime = t->FieldByName(QStringLiteral("EndTime"));
  std::vector<TRowId> rows;
  for (int row = 0; row < t->RecordCount(); ++row)
    rows.push_back(t->ViewRowId(row));
  for (auto _ : state) {
    for (TRowId row : rows) {
      t->GotoRow(row);
      t->Edit();
      endTime->SetAsDateTime(endTime->AsDateTime());
      t->Post();
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecalculateAndPostDay)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The usual table, then the 2,000-record day against its goal (50 ms or less) and the time per
// record at each size, which stays level when the recalculation is linear.
class TGoalReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, so that figures sent to a file read as text.
  TGoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  // The machine's context as the library prints it, less its warning that the library itself was built
  // for debugging (Debian's package is): the code measured is ours, built with optimisation.
  bool ReportContext(const Context &context) override
  {
    std::ostream &err = GetErrorStream();
    std::ostringstream text;
    SetErrorStream(&text);
    const bool ok = ConsoleReporter::ReportContext(context);
    SetErrorStream(&err);
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);)
      if (line.find("Library was built as DEBUG") == std::string::npos)
        err << line << '\n';
    return ok;
  }

  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const std::string name = run.benchmark_name();
      const std::string prefix = "BM_CalcTimeRecValuesOverDay/";
      if (run.run_type == Run::RT_Iteration && name.rfind(prefix, 0) == 0)
        FDay[std::stoi(name.substr(prefix.size()))] = run.GetAdjustedRealTime(); // in ms, the unit asked
    }
  }

  void Finalize() override
  {
    ConsoleReporter::Finalize();
    if (FDay.count(2000)) {
      const double ms = FDay[2000];
      std::printf("\nrecalculating a 2,000-record day: %.2f ms; ratio to the goal of 50 ms: %.2f (%s)\n", ms,
                  ms / 50, ms <= 50 ? "met" : "missed");
    }
    for (const auto &[records, ms] : FDay)
      std::printf("  %d records: %.2f ms, %.2f us per record\n", records, ms, ms * 1000 / records);
  }

private:
  std::map<int, double> FDay;
};

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TGoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
