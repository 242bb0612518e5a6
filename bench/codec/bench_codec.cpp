// Times FDJsonRead on a 5,000-row time-record document, alone and followed by loading the rows into a
// memory table set up like the time-record table, against QJsonDocument::fromJson alone on the same
// bytes; prints the times and the ratios (goal: 2.0 or less).
//
//   bench_codec [rows] [rounds]

#include "codec/FDJson.h"
#include "framework/data/MemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {

// One column of the time-record table: its name, its type as the wire spells it, and a size that
// is 0 for types with no length; the one list below feeds both the document's columns and the
// memory table's fields, so the two agree.
struct TColumnDef {
  const char *Name;
  const char *DataType;
  int Size;
};

// The data fields of the time records, as the server sends them.
const TColumnDef TimeRecordColumns[] = {
    {"TIME_CLOCK_ID", "Int32", 0},
    {"EMP_ID", "Int32", 0},
    {"EmpName", "WideString", 50},
    {"Status", "WideString", 10},
    {"StartTime", "DateTime", 0},
    {"EndTime", "DateTime", 0},
    {"BreakMins", "Int32", 0},
    {"TimeRecApproved", "Boolean", 0},
    {"LATITUDE", "Double", 0},
    {"LONGITUDE", "Double", 0},
    {"EMP_NO", "Int32", 0},
    {"EMP_TIME_ID", "Int32", 0},
    {"USER_LOGIN_ID", "Int32", 0},
    {"TIME_CLOCK_DATE", "DateTime", 0},
    {"ET_ACCRUAL_FLAG", "WideString", 1},
    {"USERNAME", "WideString", 10},
    {"SHIFT_CNTL_ID", "Int32", 0},
    {"COST_CENTER_ID", "Int32", 0},
    {"BreakMinsOR", "Int32", 0},
    {"BreakOverride", "Boolean", 0},
    {"PAY_GROUP_ID", "Int32", 0},
    {"LUNCH_PAID", "WideString", 1},
    {"LUNCH_MINIMUM_HRS", "Double", 0},
    {"LUNCH_MINUTES", "Int32", 0},
    {"BREAK_1_PAID", "WideString", 1},
    {"BREAK_1_MINUTES", "Int32", 0},
    {"OLOT", "Double", 0},
    {"OLDT", "Double", 0},
    {"OT_HRS", "FmtBCD", 0},
    {"DT_HRS", "FmtBCD", 0},
    {"REG_HRS", "FmtBCD", 0},
    {"ABSENTEE_HRS", "Double", 0},
    {"ABSENTEE_CODE_ID", "Int32", 0},
    {"HOURS_PER_DAY", "Double", 0},
    {"WORK_MONDAY", "WideString", 1},
    {"SHIFT_TYPE", "WideString", 1},
    {"NEXT_DAY", "Boolean", 0},
    {"PROCESS_REC", "Boolean", 0},
    {"CalcStartTime", "DateTime", 0},
    {"CalcEndTime", "DateTime", 0},
    {"SaveRegHrs", "FmtBCD", 0},
    {"notes", "WideMemo", 0},
};

// Several names hold letters outside ASCII, so the decoded strings include multi-byte UTF-8 text.
const char *const Names[] = {"Anderson, Kim", "Bąk, Zoë",        "Carter, Lee", "Díaz, José",
                             "Evans, Pat",    "Fischer, Jürgen", "Garcia, Ana", "Hughes, Sam"};

// Builds a document of one table with the column list above and rowCount rows holding original
// values only. The generator has a fixed seed, so every run encodes the same bytes.
TFDDocument TimeRecords(int rowCount)
{
  std::mt19937 random(20240105);
  // Returns 0 to n-1 by modulo, so n must be positive; pick(180) gives 0 to 179.
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  TFDDocument doc;
  TFDTable &t = doc.Tables.emplace_back();
  t.Name = QStringLiteral("qryTimeClock");
  t.SourceName = QStringLiteral("TIME_CLOCK");
  t.SourceID = 1;
  for (const TColumnDef &d : TimeRecordColumns) {
    TFDColumn &c = t.Columns.emplace_back();
    c.Name = c.SourceName = c.OriginColName = QString::fromLatin1(d.Name);
    // Taken after emplace_back, so the columns are numbered from 1.
    c.SourceID = int(t.Columns.size());
    c.DataType = QString::fromLatin1(d.DataType);
    c.Size = c.SourceSize = d.Size;
    c.Flags = cfSearchable | cfAllowNull | cfBase | cfOAllowNull | cfOInUpdate | cfOInWhere;
    // Only the BCD columns get a precision and scale; the others keep their defaults.
    if (c.DataType == u"FmtBCD") {
      c.Precision = 18;
      c.Scale = 4;
    }
  }
  t.Rows.reserve(size_t(rowCount));
  const TDateTime day = TDateTime::Encode(2024, 1, 5);
  for (int i = 0; i < rowCount; ++i) {
    TFDRow &r = t.Rows.emplace_back();
    r.RowID = i;
    r.HasOriginal = true;
    // Start falls 6 h plus 0 to 179 minutes into the day: pick(180) = 45 gives 06:45. End follows
    // 4 h plus 0 to 299 minutes later.
    const TDateTime start = day.AddMs((6 * 60 + pick(180)) * TDateTime::MsPerMinute);
    const TDateTime end = start.AddMs((4 * 60 + pick(300)) * TDateTime::MsPerMinute);
    for (const TFDColumn &c : t.Columns) {
      // Each column adds one value in column order, so Original lines up with Columns index for
      // index.
      const TFDValueKind kind = FDValueKindOf(c.DataType);
      TFDValue v;
      switch (kind) {
      case TFDValueKind::Integer:
        v = qint64(pick(100000));
        break;
      case TFDValueKind::Float:
        // One float in four is zero; the rest run from 0.00 to 999.99 in steps of 0.01.
        v = pick(4) == 0 ? 0.0 : pick(100000) / 100.0;
        break;
      case TFDValueKind::Bcd:
        // Raw BCD values are multiples of 2,500, from 0 to 117,500.
        v = TBcd{qint64(pick(48)) * 2500};
        break;
      case TFDValueKind::Boolean:
        v = pick(2) == 0;
        break;
      case TFDValueKind::DateTime:
      case TFDValueKind::Date:
      case TFDValueKind::Time:
        // Columns named End… or CalcEnd… get the end time; every other date or time column,
        // TIME_CLOCK_DATE included, gets the start.
        v = c.Name.startsWith(u"End") || c.Name.startsWith(u"CalcEnd") ? end : start;
        break;
      // EmpName takes one of the eight names, notes gets the sentence one time in three and a
      // default value otherwise, and every other string is one letter picked from five.
      case TFDValueKind::String:
        if (c.Name == u"EmpName")
          v = QString::fromUtf8(Names[pick(8)]);
        else if (c.Name == u"notes")
          v = pick(3) == 0
                  ? TFDValue(QStringLiteral("Left early – doctor’s appointment, approved by the foreman."))
                  : TFDValue();
        else
          v = QString(QChar(u"IONDT"[pick(5)])).left(std::max(1, c.Size));
        break;
      case TFDValueKind::Blob:
        break;
      }
      // A value is pushed even when left default, so each row still has one entry per column.
      r.Original.push_back(std::move(v));
    }
  }
  return doc;
}

// The memory table of the time records: fields of the document's columns, ordered by name, date and
// start as the punch list shows them.
void DesignTimeRecords(TMemTable &table)
{
  // Maps each wire type to a field type; any type not listed, such as WideString, becomes ftString
  // with the column's size.
  for (const TColumnDef &d : TimeRecordColumns) {
    const QString type = QString::fromLatin1(d.DataType);
    const TFieldType fieldType = type == u"Int32"      ? ftInteger
                                 : type == u"Double"   ? ftFloat
                                 : type == u"FmtBCD"   ? ftBCD
                                 : type == u"Boolean"  ? ftBoolean
                                 : type == u"DateTime" ? ftDateTime
                                 : type == u"WideMemo" ? ftMemo
                                                       : ftString;
    table.AddField(QString::fromLatin1(d.Name), fieldType, d.Size);
  }
  // The index is made current before the load, so the timed load also keeps the rows in name, date
  // and start order.
  table.AddIndex(QStringLiteral("idxNameDateTime"), QStringLiteral("EmpName;TIME_CLOCK_DATE;StartTime"));
  table.SetIndexName(QStringLiteral("idxNameDateTime"));
}

// Sorts a copy and returns the upper middle sample: of 4 sorted samples it returns index 2. It
// needs at least one sample, which main guarantees because rounds is at least 1.
double MedianMs(std::vector<double> samples)
{
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  // A non-numeric argument makes atoi return 0, which is raised to 1.
  const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 21;

  // Encodes once, so every contestant parses the same bytes.
  const QByteArray bytes = FDJsonWrite(TimeRecords(rows));
  std::printf("document: %d rows, %zu columns, %lld bytes\n", rows, std::size(TimeRecordColumns),
              static_cast<long long>(bytes.size()));

  // The contestants run in turn so that both see the same machine state; the median is reported.
  std::vector<std::pair<const char *, std::function<void()>>> runs = {
      {"QJsonDocument::fromJson",
       [&] {
         const QJsonDocument doc = QJsonDocument::fromJson(bytes);
         // Aborts on a failed parse, so a parse that stops early cannot report a fast time.
         if (!doc.isObject())
           std::abort();
       }},
      {"FDJsonRead",
       [&] {
         const TFDDocument doc = FDJsonRead(bytes);
         if (doc.Tables.at(0).Rows.size() != size_t(rows))
           std::abort();
       }},
      {"FDJsonRead + LoadFromFDTable",
       [&] {
         // The table is made and designed inside the timed call, so its setup counts in this
         // contestant's time.
         TMemTable table(QStringLiteral("FDMTTimeClock"));
         DesignTimeRecords(table);
         table.LoadFromFDTable(FDJsonRead(bytes).Tables.at(0));
         if (table.RecordCount() != rows)
           std::abort();
       }},
  };
  std::vector<std::vector<double>> samples(runs.size());
  // One extra round: with 21 rounds there are 22 passes, and each contestant keeps 21 samples.
  for (int round = 0; round < rounds + 1; ++round) {
    for (size_t i = 0; i < runs.size(); ++i) {
      QElapsedTimer timer;
      timer.start();
      runs[i].second();
      if (round > 0) // the first round warms up
        samples[i].push_back(double(timer.nsecsElapsed()) / 1e6);
    }
  }
  // The baseline is the fromJson median, because that contestant is first in the list.
  const double base = MedianMs(samples[0]);
  for (size_t i = 0; i < runs.size(); ++i)
    std::printf("%-30s %8.2f ms (median of %d)\n", runs[i].first, MedianMs(samples[i]), rounds);
  // Starts at 1 because the baseline's ratio to itself is not printed.
  for (size_t i = 1; i < runs.size(); ++i) {
    const double ratio = MedianMs(samples[i]) / base;
    std::printf("ratio %s / fromJson: %.2f (goal 2.0 or less: %s)\n", runs[i].first, ratio,
                ratio <= 2.0 ? "met" : "missed");
  }
  return 0;
}
