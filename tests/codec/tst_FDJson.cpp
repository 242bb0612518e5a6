/*
 * Exercises the dataset JSON codec: FDJsonWrite turns a TFDDocument of tables, columns, rows and a
 * change journal into bytes, and FDJsonRead parses bytes back, throwing EFDJsonError on any fault.
 * The helpers in the anonymous namespace build small documents (one column, the shifts example, a
 * mixed-kind canonical text, tables given by rows alone) and turn values into comparable text.
 * Most tests write, check the exact bytes, read back and write again, expecting the second write
 * to equal the first, so reader and writer are held to one byte form. Each data-driven slot pairs
 * with an X_data slot that supplies its rows, as Qt Test requires.
 */
#include "codec/FDJson.h"

#include <QtTest>

// Registers TFDValue with Qt's meta-type system, which QTest::addColumn<TFDValue> and
// QFETCH(TFDValue, ...) in the round-trip table need.
Q_DECLARE_METATYPE(TFDValue)

namespace {

// Removes the layout whitespace of a hand-formatted document (outside strings).
QByteArray Compact(QByteArrayView pretty)
{
  QByteArray out;
  bool inString = false;
  for (qsizetype i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (inString) {
      out.append(c);
      // A backslash copies the byte after it as well, so an escaped quote does not end the string;
      // for example { "a \" b" : 1 } compacts to {"a \" b":1}.
      if (c == '\\')
        out.append(pretty[++i]);
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
      out.append(c);
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out.append(c);
    }
  }
  return out;
}

// Renders a value as text chosen by the variant's alternative index, so QCOMPARE failures print
// readable values; index 0 is the NULL state and any index past 6 is read as a blob.
QString Describe(const TFDValue &v)
{
  switch (v.index()) {
  case 0:
    return QStringLiteral("NULL");
  case 1:
    return std::get<bool>(v) ? QStringLiteral("true") : QStringLiteral("false");
  case 2:
    return QStringLiteral("int %1").arg(std::get<qint64>(v));
  case 3:
    // Seventeen significant digits keep two different doubles from printing alike, e.g. 7.0/3
    // shows as 2.3333333333333335.
    return QStringLiteral("double %1").arg(std::get<double>(v), 0, 'g', 17);
  case 4:
    // The BCD is shown as its scaled integer with four implied decimals: TBcd{72500} prints "bcd
    // 72500e-4", the value 7.25.
    return QStringLiteral("bcd %1e-4").arg(std::get<TBcd>(v).Scaled);
  case 5:
    return QStringLiteral("datetime %1").arg(std::get<TDateTime>(v).ToIsoString());
  case 6:
    return QStringLiteral("string \"%1\"").arg(std::get<QString>(v));
  default:
    return QStringLiteral("blob %1").arg(QString::fromLatin1(std::get<QByteArray>(v).toHex()));
  }
}

// Builds a column whose SourceName equals its Name; every other member keeps the TFDColumn
// default.
TFDColumn Column(const QString &name, const QString &dataType, std::uint32_t flags = 0)
{
  TFDColumn c;
  c.Name = name;
  c.SourceName = name;
  c.DataType = dataType;
  c.Flags = flags;
  return c;
}

// Wraps one value in a document with table qryTest, one column V and one row holding only Original
// values, so the written form contains "Original":{"V":...}}, which roundTrip searches for and the
// reader tests splice into.
TFDDocument OneColumn(const QString &dataType, const TFDValue &value)
{
  TFDDocument doc;
  TFDTable &t = doc.Tables.emplace_back();
  t.Name = QStringLiteral("qryTest");
  t.Columns.push_back(Column(QStringLiteral("V"), dataType));
  TFDRow &r = t.Rows.emplace_back();
  r.HasOriginal = true;
  r.Original = {value};
  return doc;
}

// The document of the protocol note's example: two columns, two unchanged rows.
const char ShiftsExample[] = R"({"FDBS":{"Version":15,"Manager":{"UpdatesRegistry":true,"TableList":[
 {"class":"Table","Name":"qryShifts","SourceName":"SHIFTS","SourceID":1,"TabID":0,"EnforceConstraints":false,
  "MinimumCapacity":50,"ColumnList":[
   {"class":"Column","Name":"SHIFT_CNTL_ID","SourceName":"SHIFT_CNTL_ID","SourceID":1,"DataType":"Int32",
    "Searchable":true,"Base":true,"OInUpdate":true,"OInWhere":true,"OInKey":true,"OriginColName":"SHIFT_CNTL_ID"},
   {"class":"Column","Name":"Description","SourceName":"Description","SourceID":2,"DataType":"WideString",
    "Size":40,"Searchable":true,"AllowNull":true,"Base":true,"OAllowNull":true,"OInUpdate":true,"OInWhere":true,
    "OriginColName":"Description","SourceSize":40}],
  "ConstraintList":[],"ViewList":[],
  "RowList":[{"RowID":0,"Original":{"SHIFT_CNTL_ID":1,"Description":"Days"}},
             {"RowID":1,"Original":{"SHIFT_CNTL_ID":2}}]}],
 "RelationList":[],"UpdatesJournal":{"Changes":[]}}}})";

// Models the table in ShiftsExample: flags, source IDs, sizes and origin names are set so that
// writing it reproduces the example's column members; members not set here, such as TabID and
// MinimumCapacity, must come out of defaults for protocolExample to match.
TFDTable ShiftsTable()
{
  TFDTable t;
  t.Name = QStringLiteral("qryShifts");
  t.SourceName = QStringLiteral("SHIFTS");
  t.SourceID = 1;
  TFDColumn id = Column(QStringLiteral("SHIFT_CNTL_ID"), QStringLiteral("Int32"),
                        cfSearchable | cfBase | cfOInUpdate | cfOInWhere | cfOInKey);
  id.SourceID = 1;
  id.OriginColName = id.Name;
  TFDColumn desc = Column(QStringLiteral("Description"), QStringLiteral("WideString"),
                          cfSearchable | cfAllowNull | cfBase | cfOAllowNull | cfOInUpdate | cfOInWhere);
  desc.SourceID = 2;
  desc.Size = 40;
  desc.SourceSize = 40;
  desc.OriginColName = desc.Name;
  t.Columns = {id, desc};
  return t;
}

// HasOriginal and HasCurrent follow from whether the vector passed is empty, so an all-NULL row
// must still pass one NULL per column, as nullLeftOut does; an empty vector means that side is
// absent.
TFDRow Row(int id, TFDRowState state, std::vector<TFDValue> original, std::vector<TFDValue> current)
{
  TFDRow r;
  r.RowID = id;
  r.RowState = state;
  r.HasOriginal = !original.empty();
  r.HasCurrent = !current.empty();
  r.Original = std::move(original);
  r.Current = std::move(current);
  return r;
}

// A small document of every kind of value; the variations below must all read to the same.
const char Canonical[] =
    R"({"FDBS":{"Version":15,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table","Name":"qryMix","TabID":3,)"
    R"("EnforceConstraints":false,"MinimumCapacity":50,"ColumnList":[)"
    R"({"class":"Column","Name":"ID","DataType":"Int32","AutoInc":true,"AutoIncrementSeed":-1,"AutoIncrementStep":-1,"OInKey":true},)"
    R"({"class":"Column","Name":"Name","DataType":"WideString","Size":20},)"
    R"({"class":"Column","Name":"Hours","DataType":"FmtBCD","Precision":18,"Scale":4},)"
    R"({"class":"Column","Name":"At","DataType":"DateTime"},)"
    R"({"class":"Column","Name":"Photo","DataType":"Blob","BlobData":true},)"
    R"({"class":"Column","Name":"Ok","DataType":"Boolean"},)"
    R"({"class":"Column","Name":"Rate","DataType":"Double"}],)"
    R"("ConstraintList":[],"ViewList":[],"RowList":[)"
    R"({"RowID":0,"Original":{"ID":7,"Name":"Zoë","Hours":7.25,"At":"20240105T083000","Photo":"00FF1A","Ok":true,"Rate":0.5}},)"
    R"({"RowID":1,"Original":{"ID":8}}]}],"RelationList":[],"UpdatesJournal":{"Changes":[]}}}})";

// A document of one table "qryRows" given by its rows alone; `table` holds the table's other members.
QByteArray RowsOnly(const QByteArray &rows, const QByteArray &table = QByteArray())
{
  // The optional table text is spliced in front of "RowList" and so must end with a comma; rows is
  // spliced raw inside the array, so a caller can close the array and add members, as the null
  // ColumnList case does.
  return R"({"FDBS":{"Version":15,"Manager":{"TableList":[{"class":"Table","Name":"qryRows",)" + table +
         R"("RowList":[)" + rows + "]}]}}}";
}

} // namespace

class TestFDJson : public QObject {
  Q_OBJECT
private slots:
  // Each DataType name maps to one value kind; Currency shares the BCD kind, WideMemo is read as a
  // string, and an unknown name such as Variant throws instead of falling back to a default kind.
  void valueKinds()
  {
    QCOMPARE(FDValueKindOf(u"Int32"), TFDValueKind::Integer);
    QCOMPARE(FDValueKindOf(u"FmtBCD"), TFDValueKind::Bcd);
    QCOMPARE(FDValueKindOf(u"Currency"), TFDValueKind::Bcd);
    QCOMPARE(FDValueKindOf(u"DateTimeStamp"), TFDValueKind::DateTime);
    QCOMPARE(FDValueKindOf(u"WideMemo"), TFDValueKind::String);
    QCOMPARE(FDValueKindOf(u"ByteString"), TFDValueKind::Blob);
    QVERIFY_THROWS_EXCEPTION(EFDJsonError, FDValueKindOf(u"Variant"));
  }

  // Table lookup by name is case-sensitive, while ColumnIndex ignores case and returns -1 when no
  // column matches.
  void lookups()
  {
    TFDDocument doc;
    doc.Tables.push_back(ShiftsTable());
    QCOMPARE(doc.FindTable(u"qryShifts"), &doc.Tables[0]);
    QCOMPARE(doc.FindTable(u"qryshifts"), nullptr);
    QCOMPARE(doc.Tables[0].ColumnIndex(u"description"), 1);
    QCOMPARE(doc.Tables[0].ColumnIndex(u"Nothing"), -1);
  }

  // Each value is written as the wire form given and read back to the same value.
  void roundTrip_data()
  {
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<TFDValue>("value");
    QTest::addColumn<QByteArray>("wire");
    // Wraps any payload in a TFDValue so the value column receives the variant, not the raw type
    // of the literal.
    const auto v = [](auto x) { return TFDValue(x); };
    QTest::newRow("Int32") << "Int32" << v(qint64(-42)) << QByteArray("-42");
    QTest::newRow("Int32 min") << "Int32" << v(qint64(-2147483648LL)) << QByteArray("-2147483648");
    QTest::newRow("Int64 max") << "Int64" << v(qint64(9223372036854775807LL))
                               << QByteArray("9223372036854775807");
    QTest::newRow("Int64 min") << "Int64" << v(std::numeric_limits<qint64>::min())
                               << QByteArray("-9223372036854775808");
    QTest::newRow("float shortest") << "Double" << v(0.1) << QByteArray("0.1");
    QTest::newRow("float whole") << "Double" << v(-8.0) << QByteArray("-8");
    QTest::newRow("float tiny") << "Double" << v(1.25e-300) << QByteArray("1.25e-300");
    // 7.0/3 needs all 17 digits to read back to the same double, while 0.1 and -8 show that
    // shorter values are written in their shortest form.
    QTest::newRow("float from a rule") << "Double" << v(7.0 / 3) << QByteArray("2.3333333333333335");
    // BCD values are integers scaled by 10^4: 123456 is written 12.3456, 72500 drops its trailing
    // zeros as 7.25, -1 becomes -0.0001, and the qint64 limits give the Currency extremes with
    // exactly four decimals.
    QTest::newRow("BCD 4 decimals") << "FmtBCD" << v(TBcd{123456}) << QByteArray("12.3456");
    QTest::newRow("BCD trailing zeros") << "BCD" << v(TBcd{72500}) << QByteArray("7.25");
    QTest::newRow("BCD negative fraction") << "FmtBCD" << v(TBcd{-1}) << QByteArray("-0.0001");
    QTest::newRow("BCD zero") << "FmtBCD" << v(TBcd{0}) << QByteArray("0");
    QTest::newRow("Currency max") << "Currency" << v(TBcd{std::numeric_limits<qint64>::max()})
                                  << QByteArray("922337203685477.5807");
    QTest::newRow("Currency min") << "Currency" << v(TBcd{std::numeric_limits<qint64>::min()})
                                  << QByteArray("-922337203685477.5808");
    QTest::newRow("true") << "Boolean" << v(true) << QByteArray("true");
    QTest::newRow("false") << "Boolean" << v(false) << QByteArray("false");
    QTest::newRow("non-ASCII") << "WideString" << v(QStringLiteral("Zoë Ørsted €5 – ñ"))
                               << QByteArray("\"Zo\xC3\xAB \xC3\x98rsted \xE2\x82\xAC"
                                             "5 \xE2\x80\x93 \xC3\xB1\"");
    QTest::newRow("outside the basic plane")
        << "WideString" << v(QString::fromUtf8("a\xF0\x9F\x98\x80z")) << QByteArray("\"a\\uD83D\\uDE00z\"");
    QTest::newRow("escapes") << "WideString" << v(QStringLiteral("say \"hi\"\\ /\t\x01"))
                             << QByteArray("\"say \\\"hi\\\"\\\\ /\\t\\u0001\"");
    QTest::newRow("lone surrogate kept")
        << "WideString" << v(QString(QChar(0xD800))) << QByteArray("\"\\uD800\"");
    // A null QString and an empty blob both travel as an empty JSON string; the column's DataType
    // decides which one is read back.
    QTest::newRow("empty string") << "WideString" << v(QString()) << QByteArray(R"("")");
    QTest::newRow("memo") << "WideMemo" << v(QStringLiteral("line 1\r\nline 2\n"))
                          << QByteArray("\"line 1\\r\\nline 2\\n\"");
    // DateTime is written yyyyMMddTHHmmss, DateTimeStamp adds .zzz milliseconds, Date drops the
    // time and Time drops the date.
    QTest::newRow("date-time") << "DateTime" << v(TDateTime::Encode(2024, 1, 5, 8, 30, 0))
                               << QByteArray(R"("20240105T083000")");
    QTest::newRow("date-time with ms") << "DateTimeStamp" << v(TDateTime::Encode(2024, 2, 29, 23, 59, 59, 7))
                                       << QByteArray(R"("20240229T235959.007")");
    // 1899-12-30 is the day a time of day alone falls on (see the Time row and readsDateForms),
    // and dates on it or before it must still write as calendar dates.
    QTest::newRow("date-time midnight")
        << "DateTime" << v(TDateTime::Encode(1899, 12, 30)) << QByteArray(R"("18991230T000000")");
    QTest::newRow("date-time before the epoch")
        << "DateTime" << v(TDateTime::Encode(1850, 6, 1, 12)) << QByteArray(R"("18500601T120000")");
    QTest::newRow("date") << "Date" << v(TDateTime::Encode(2000, 3, 1)) << QByteArray(R"("20000301")");
    QTest::newRow("time") << "Time"
                          << v(TDateTime::FromMs(13 * TDateTime::MsPerHour + 5 * TDateTime::MsPerMinute))
                          << QByteArray(R"("130500")");
    // Fills all 256 byte values so the blob row checks that every byte survives as two uppercase
    // hex digits.
    QByteArray all(256, 0);
    for (int i = 0; i < 256; ++i)
      all[i] = char(i);
    QTest::newRow("blob") << "Blob" << v(QByteArray("\x00\x1A\xFF", 3)) << QByteArray(R"("001AFF")");
    QTest::newRow("blob every byte") << "Blob" << v(all) << ('"' + all.toHex().toUpper() + '"');
    QTest::newRow("empty blob") << "Blob" << v(QByteArray()) << QByteArray(R"("")");
  }

  void roundTrip()
  {
    QFETCH(QString, dataType);
    QFETCH(TFDValue, value);
    QFETCH(QByteArray, wire);
    const QByteArray bytes = FDJsonWrite(OneColumn(dataType, value));
    // The value must appear with exactly the expected bytes as the row's only Original member; the
    // whole document is printed when it does not.
    QVERIFY2(bytes.contains("\"Original\":{\"V\":" + wire + "}}"), bytes.constData());
    const TFDDocument back = FDJsonRead(bytes);
    QCOMPARE(back.Tables.size(), size_t(1));
    const TFDRow &row = back.Tables[0].Rows.at(0);
    QVERIFY(row.HasOriginal && !row.HasCurrent);
    // Describe is compared first so a mismatch reports readable values; the direct equality below
    // then confirms both the variant's alternative and its value.
    QCOMPARE(Describe(row.Original.at(0)), Describe(value));
    QVERIFY(row.Original.at(0) == value);
    // Writing the read document must reproduce the same bytes, so nothing is lost or reformatted
    // on the second pass.
    QCOMPARE(FDJsonWrite(back), bytes);
  }

  // NULL values are left out of the row object entirely, giving "Original":{}; reading fills every
  // column without a key with NULL, so the row again has one value per column.
  void nullLeftOut()
  {
    TFDDocument doc;
    doc.Tables.push_back(ShiftsTable());
    doc.Tables[0].Rows.push_back(Row(4, TFDRowState::Unchanged, {TFDValue(), TFDValue()}, {}));
    const QByteArray bytes = FDJsonWrite(doc);
    QVERIFY2(bytes.contains(R"("RowList":[{"RowID":4,"Original":{}}])"), bytes.constData());
    const TFDDocument back = FDJsonRead(bytes);
    const TFDRow &row = back.Tables[0].Rows.at(0);
    QCOMPARE(row.Original.size(), size_t(2));
    QVERIFY(row.Original[0].index() == 0 && row.Original[1].index() == 0);
  }

  // Columns of one name each keep their own value through a write and a read, also with NULLs between.
  void sameNamedColumns()
  {
    TFDDocument doc;
    TFDTable &t = doc.Tables.emplace_back();
    for (const char *name : {"A", "B", "A", "C", "A"})
      t.Columns.push_back(Column(QString::fromLatin1(name), QStringLiteral("Int32")));
    t.Rows.push_back(
        Row(0, TFDRowState::Unchanged, {qint64(1), TFDValue(), qint64(3), TFDValue(), qint64(5)}, {}));
    const QByteArray bytes = FDJsonWrite(doc);
    // Non-NULL values are written in column order under their repeated name, and the byte-equal
    // round trip shows the reader hands the three A keys to columns 0, 2 and 4 in turn rather than
    // letting a later key overwrite an earlier one.
    QVERIFY2(bytes.contains(R"("Original":{"A":1,"A":3,"A":5})"), bytes.constData());
    QCOMPARE(FDJsonWrite(FDJsonRead(bytes)), bytes);
  }

  // Checks both directions against ShiftsExample: the built model writes to its compacted text,
  // and the example reads to column flags equal to the model's and writes back to the same bytes.
  void protocolExample()
  {
    TFDDocument doc;
    TFDTable &t = doc.Tables.emplace_back(ShiftsTable());
    t.Rows.push_back(Row(0, TFDRowState::Unchanged, {qint64(1), QStringLiteral("Days")}, {}));
    t.Rows.push_back(Row(1, TFDRowState::Unchanged, {qint64(2), TFDValue()}, {}));
    // Compact strips the example's line breaks and indentation so it can be compared byte for byte
    // with the writer's output, which carries no layout whitespace.
    const QByteArray expected = Compact(ShiftsExample);
    QCOMPARE(FDJsonWrite(doc), expected);

    const TFDDocument read = FDJsonRead(ShiftsExample);
    QCOMPARE(read.Tables.size(), size_t(1));
    QCOMPARE(read.Tables[0].Columns[1].Flags, t.Columns[1].Flags);
    QCOMPARE(Describe(read.Tables[0].Rows[0].Original[1]), QStringLiteral("string \"Days\""));
    QCOMPARE(FDJsonWrite(read), expected);
  }

  // Written into an earlier answer's memory when no one else holds it; the same bytes whatever is given.
  void writesIntoGivenMemory_data()
  {
    QTest::addColumn<int>("memoryBytes"); // -1: none given
    QTest::addColumn<bool>("heldElsewhere");
    // Whether the answer lies in the memory given: "yes", "no", or "either" where the allocator decides
    // (a block too small may grow in place or move).
    QTest::addColumn<QString>("sameMemory");
    // A memoryBytes of 1 marks a buffer twice the answer's size (see below), while 16 bytes is far
    // below the output of 200 rows.
    QTest::newRow("none") << -1 << false << "no";
    QTest::newRow("smaller than the answer") << 16 << false << "either";
    QTest::newRow("larger, held by no one else") << 1 << false << "yes";
    QTest::newRow("larger, held elsewhere too") << 1 << true << "no";
  }
  void writesIntoGivenMemory()
  {
    QFETCH(int, memoryBytes);
    QFETCH(bool, heldElsewhere);
    QFETCH(QString, sameMemory);
    TFDDocument doc;
    TFDTable &t = doc.Tables.emplace_back(ShiftsTable());
    // Two hundred rows make the answer far larger than 16 bytes, so the small buffer cannot hold
    // it as given.
    for (int i = 0; i < 200; ++i)
      t.Rows.push_back(Row(i, TFDRowState::Unchanged, {qint64(i), QStringLiteral("Shift %1").arg(i)}, {}));
    const QByteArray expected = FDJsonWrite(doc);
    QByteArray memory;
    if (memoryBytes == 1)
      memory = QByteArray(expected.size() * 2, 'x');
    else if (memoryBytes > 0)
      memory = QByteArray(memoryBytes, 'x');
    // Copying the buffer shares its data, so the writer must not write into it; the last check
    // confirms the copy still holds only 'x' bytes.
    const QByteArray elsewhere = heldElsewhere ? memory : QByteArray();
    // The address is taken before the move, because afterwards memory no longer refers to the
    // block.
    const char *given = memory.constData();
    const QByteArray written = FDJsonWrite(doc, std::move(memory));
    QCOMPARE(written, expected);
    // In the "either" row the allocator may grow the block in place or move it, so only the bytes
    // are compared.
    if (sameMemory != QLatin1String("either"))
      QCOMPARE(written.constData() == given, sameMemory == QLatin1String("yes"));
    if (heldElsewhere)
      QCOMPARE(elsewhere, QByteArray(expected.size() * 2, 'x'));
  }

  // Builds one row of each change state plus a journal: Modified writes Original and Current,
  // Inserted only Current, Deleted only Original, and NULLs are still left out, so row 1's
  // Original lists only SHIFT_CNTL_ID.
  void delta()
  {
    TFDDocument doc;
    TFDTable &t = doc.Tables.emplace_back(ShiftsTable());
    t.Rows.push_back(
        Row(1, TFDRowState::Modified, {qint64(2), TFDValue()}, {qint64(2), QStringLiteral("Nights")}));
    t.Rows.push_back(Row(2, TFDRowState::Inserted, {}, {qint64(-1), QStringLiteral("Weekend")}));
    t.Rows.push_back(Row(0, TFDRowState::Deleted, {qint64(1), QStringLiteral("Days")}, {}));
    // Each change is {TabID, RowID, ChangeNumber} in that order, as the expected journal shows:
    // {0, 1, 1} becomes {"TabID":0,"RowID":1,"ChangeNumber":1}.
    doc.Changes = {{0, 1, 1}, {0, 2, 2}, {0, 0, 3}};
    // The example's table with the changed rows and the journal.
    QByteArray expected = Compact(ShiftsExample);
    // The span from "RowList":[ up to the "]}]" that closes the rows, the table and the table list
    // is replaced, so the new text leaves off its closing bracket and reuses the one kept.
    const qsizetype at = expected.indexOf("\"RowList\":[");
    expected.replace(at, expected.indexOf("]}]", at) - at, Compact(R"("RowList":[
       {"RowID":1,"RowState":"Modified","Original":{"SHIFT_CNTL_ID":2},
                                        "Current":{"SHIFT_CNTL_ID":2,"Description":"Nights"}},
       {"RowID":2,"RowState":"Inserted","Current":{"SHIFT_CNTL_ID":-1,"Description":"Weekend"}},
       {"RowID":0,"RowState":"Deleted","Original":{"SHIFT_CNTL_ID":1,"Description":"Days"}})"));
    expected.replace(R"("Changes":[])", Compact(R"("Changes":[{"TabID":0,"RowID":1,"ChangeNumber":1},
       {"TabID":0,"RowID":2,"ChangeNumber":2},{"TabID":0,"RowID":0,"ChangeNumber":3}])"));
    // Guards the splices: the journal must be the last thing in the document, followed only by the
    // closing braces.
    QVERIFY(expected.endsWith(R"({"TabID":0,"RowID":0,"ChangeNumber":3}]}}}})"));
    QCOMPARE(FDJsonWrite(doc), expected);

    const TFDDocument read = FDJsonRead(expected);
    const auto &rows = read.Tables.at(0).Rows;
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].RowState, TFDRowState::Modified);
    QVERIFY(rows[0].HasOriginal && rows[0].HasCurrent);
    QCOMPARE(rows[1].RowState, TFDRowState::Inserted);
    QVERIFY(!rows[1].HasOriginal && rows[1].HasCurrent);
    QCOMPARE(Describe(rows[1].Current[0]), QStringLiteral("int -1"));
    QCOMPARE(rows[2].RowState, TFDRowState::Deleted);
    QVERIFY(rows[2].HasOriginal && !rows[2].HasCurrent);
    QCOMPARE(read.Changes.size(), size_t(3));
    QCOMPARE(read.Changes[2].RowID, 0);
    QCOMPARE(read.Changes[2].ChangeNumber, 3);
    QCOMPARE(FDJsonWrite(read), expected);
  }

  // Hand-written documents in the forms a server may send; each reads to the canonical document.
  void lenientReading_data()
  {
    QTest::addColumn<QByteArray>("document");
    const QByteArray canonical(Canonical);
    // Replaces only the first occurrence of from, and asserts in debug builds that it exists, so a
    // stale pattern cannot silently leave the canonical text unchanged.
    const auto replaced = [&](const char *from, const char *to) {
      QByteArray d = canonical;
      const qsizetype at = d.indexOf(from);
      Q_ASSERT(at >= 0);
      return d.replace(at, qsizetype(strlen(from)), to);
    };
    QTest::newRow("canonical") << canonical;
    QTest::newRow("BOM") << ("\xEF\xBB\xBF" + canonical);
    // Inserting blanks around every comma and colon touches only structure, because no string in
    // Canonical contains either character.
    QTest::newRow("layout whitespace")
        << QByteArray(" \r\n\t" + canonical).replace(",", " ,\n ").replace(":", "\t: ") + "\n";
    // The members removed are ones the writer puts back on its own, so the output still equals
    // Canonical; the chained calls after the first use QByteArray::replace, which replaces every
    // occurrence.
    QTest::newRow("no defaults written")
        << replaced(R"("UpdatesRegistry":true,)", "")
               .replace(R"("EnforceConstraints":false,"MinimumCapacity":50,)", "")
               .replace(R"("ConstraintList":[],"ViewList":[],)", "")
               .replace(R"(,"RelationList":[],"UpdatesJournal":{"Changes":[]})", "")
               .replace(R"("Version":15,)", "");
    // Every object lists its members in shuffled or reversed order, with rows before the columns
    // that type them and the hex in lowercase, so row values come before the ColumnList that gives
    // their types.
    QTest::newRow("rows before columns") << QByteArray(
        R"({"FDBS":{"Manager":{"UpdatesJournal":{"Changes":[]},"TableList":[{"RowList":[)"
        R"({"Original":{"Rate":0.5,"Ok":true,"Photo":"00ff1a","At":"20240105T083000","Hours":7.25,"Name":"Zoë","ID":7},"RowID":0},)"
        R"({"RowID":1,"Original":{"ID":8}}],"ColumnList":[)"
        R"({"Name":"ID","AutoIncrementStep":-1,"AutoIncrementSeed":-1,"OInKey":true,"AutoInc":true,"DataType":"Int32"},)"
        R"({"Size":20,"DataType":"WideString","Name":"Name"},)"
        R"({"Scale":4,"Precision":18,"DataType":"FmtBCD","Name":"Hours"},)"
        R"({"DataType":"DateTime","Name":"At"},)"
        R"({"BlobData":true,"DataType":"Blob","Name":"Photo"},)"
        R"({"DataType":"Boolean","Name":"Ok"},)"
        R"({"DataType":"Double","Name":"Rate"}],"TabID":3,"Name":"qryMix","class":"Table"}]},"Version":15}})");
    // A null member reads as if it were absent: null lists, a null RowState, null column
    // attributes, null Current and null values all give the canonical document.
    QTest::newRow("nulls")
        << replaced(R"("Name":"qryMix",)", R"("Name":"qryMix","SourceName":null,"SourceID":null,)")
               .replace(R"("ConstraintList":[])", R"("ConstraintList":null)")
               .replace(
                   R"({"RowID":1,"Original":{"ID":8}})",
                   R"({"RowID":1,"RowState":null,"Original":{"ID":8,"Name":null,"Hours":null,"At":null,"Photo":null,"Ok":null,"Rate":null},"Current":null})")
               .replace(R"("Changes":[])", R"("Changes":null)")
               .replace(R"("Precision":18,)",
                        R"("Precision":18,"Searchable":null,"Size":null,"OriginColName":null,)");
    // Unknown members at every level are skipped whatever their shape, and a value key that names
    // no column, GONE here, is ignored.
    QTest::newRow("unknown keys")
        << replaced(R"({"FDBS":{)",
                    R"({"Extra":[1,{"a":[]},"x",null,true,false,-2.5e3],"FDBS":{"Stamp":"x",)")
                   .replace(R"("UpdatesRegistry":true,)", R"("UpdatesRegistry":true,"Options":{"k":[{}]},)")
                   .replace(R"("Name":"qryMix",)", R"("Name":"qryMix","Future":{"x":1},)")
                   .replace(R"("DataType":"Double")", R"("DataType":"Double","AttributesX":5)")
                   .replace(R"({"RowID":1,)", R"({"RowPriorState":"Unchanged","RowID":1,)")
                   .replace(R"("Original":{"ID":8})", R"("Original":{"ID":8,"GONE":"x"})") +
               R"()";
    QTest::newRow("escaped keys and text") << replaced(R"("Name":"Zoë")", "\"N\\u0061me\":\"Zo\\u00eb\"")
                                                  .replace(R"({"RowID":1,)", "{\"\\u0052owID\":1,");
    // Value keys match columns regardless of case, and the writer then uses the column's own
    // spelling.
    QTest::newRow("value keys in another case")
        << replaced(R"("Original":{"ID":8})", R"("Original":{"id":8})");
    // Numbers are read by value, not spelling: 7.0e0 is the whole number an Int32 column needs,
    // 725E-2 is exactly 7.25 for the BCD column, and 5e-1 is 0.5.
    QTest::newRow("number forms") << replaced(R"("ID":7,)", R"("ID":7.0e0,)")
                                         .replace(R"("Hours":7.25)", R"("Hours":725E-2)")
                                         .replace(R"("Rate":0.5)", R"("Rate":5e-1)");
  }

  void lenientReading()
  {
    QFETCH(QByteArray, document);
    const TFDDocument doc = FDJsonRead(document);
    QCOMPARE(QString::fromUtf8(FDJsonWrite(doc)), QString::fromUtf8(Canonical));
  }

  // A table sent without its columns: they come from the keys of the rows' values, in order of first
  // appearance, typed by the values; every value is kept.
  void withoutColumnList_data()
  {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("columns");  // name:DataType ...
    QTest::addColumn<QStringList>("rows"); // each row's values (Current if it has them) in column order
    // Inferred types: whole numbers give Int64, decimals with at most four places give FmtBCD,
    // 0.123456 and 1e20 give Double, and text stays WideString even when it looks like a date or
    // hex; a key seen only as null still becomes a WideString column.
    QTest::newRow("every kind")
        << RowsOnly(R"({"RowID":0,"Original":{"ID":7,"Ok":true,"Hours":7.25,"Rate":0.123456,"Big":1e20,)"
                    R"("Name":"Zoë","At":"20241214T083000","Photo":"00FF","Gone":null}})")
        << "ID:Int64 Ok:Boolean Hours:FmtBCD Rate:Double Big:Double Name:WideString At:WideString "
           "Photo:WideString Gone:WideString"
        << QStringList{"int 7|true|bcd 72500e-4|double 0.123456|double 1e+20|string \"Zoë\"|"
                       "string \"20241214T083000\"|string \"00FF\"|NULL"};
    // Keys that differ only in case share one column named as first seen, so c and b fold into C
    // and B, and columns keep the order A, B, C of first appearance.
    QTest::newRow("keys in different orders and cases")
        << RowsOnly(R"({"RowID":0,"Original":{"A":1,"B":"x","C":false}},)"
                    R"({"RowID":1,"Original":{"c":true,"A":2,"b":"y"}},)"
                    R"({"RowID":2,"Original":{"B":"z","C":false,"A":3}})")
        << "A:Int64 B:WideString C:Boolean"
        << QStringList{"int 1|string \"x\"|false", "int 2|string \"y\"|true", "int 3|string \"z\"|false"};
    // A missing key reads as NULL; the row with neither Original nor Current has no values at all,
    // hence its empty description.
    QTest::newRow("a key missing from some rows")
        << RowsOnly(R"({"RowID":0,"Original":{"A":1}},{"RowID":1,"Original":{"B":"b","A":2}},)"
                    R"({"RowID":2,"Original":{"C":2.5}},{"RowID":3})")
        << "A:Int64 B:WideString C:FmtBCD"
        << QStringList{"int 1|NULL|NULL", "int 2|string \"b\"|NULL", "NULL|NULL|bcd 25000e-4", ""};
    QTest::newRow("numbers widen to the kind every value fits")
        << RowsOnly(R"({"Original":{"I":1,"B":1,"F":1,"E":1.0}},{"Original":{"I":-9223372036854775808,)"
                    R"("B":0.0001,"F":0.00001,"E":2e3}},{"Original":{"I":null,"B":-12345678901.5,"F":2.5}})")
        << "I:Int64 B:FmtBCD F:Double E:Int64"
        << QStringList{"int 1|bcd 10000e-4|double 1|int 1",
                       "int -9223372036854775808|bcd 1e-4|double 1.0000000000000001e-05|int 2000",
                       "NULL|bcd -123456789015000e-4|double 2.5|NULL"};
    // Keys of both Original and Current feed inference, so B appears only in a Current object yet
    // still becomes a column.
    QTest::newRow("keys of modified and inserted rows")
        << RowsOnly(R"({"RowID":0,"RowState":"Modified","Original":{"A":1},"Current":{"A":1,"B":"n"}},)"
                    R"({"RowID":1,"RowState":"Inserted","Current":{"C":true,"A":-1}})")
        << "A:Int64 B:WideString C:Boolean" << QStringList{"int 1|string \"n\"|NULL", "int -1|NULL|true"};
    // A second A in one row opens a new column after B instead of replacing the first value, and
    // that column's type comes from its own value.
    QTest::newRow("a key twice in a row")
        << RowsOnly(R"({"Original":{"A":1,"B":2,"A":"x"}},{"Original":{"A":3}})")
        << "A:Int64 B:Int64 A:WideString" << QStringList{"int 1|int 2|string \"x\"", "int 3|NULL|NULL"};
    QTest::newRow("an empty ColumnList")
        << RowsOnly(R"({"Original":{"A":1}})", R"("ColumnList":[],)") << "A:Int64" << QStringList{"int 1"};
    // rows closes the RowList itself, so the table text becomes
    // "RowList":[{...}],"ColumnList":null,"x":[] and a null ColumnList after the rows still leaves
    // the columns to be inferred.
    QTest::newRow("a null ColumnList after the rows")
        << RowsOnly(R"({"Original":{"A":1}}],"ColumnList":null,"x":[)") << "A:Int64" << QStringList{"int 1"};
    // With no rows nothing can be inferred, so the table ends up with no columns.
    QTest::newRow("no rows") << RowsOnly("") << "" << QStringList();
  }

  void withoutColumnList()
  {
    QFETCH(QByteArray, document);
    QFETCH(QString, columns);
    QFETCH(QStringList, rows);
    const TFDDocument doc = FDJsonRead(document);
    const TFDTable &t = doc.Tables.at(0);
    QStringList names;
    for (const TFDColumn &c : t.Columns) {
      // Every column of these tables must be marked as inferred rather than taken from a
      // ColumnList.
      QVERIFY(c.Inferred);
      names << c.Name + u':' + c.DataType;
    }
    QCOMPARE(names.join(u' '), columns);
    QCOMPARE(t.Rows.size(), size_t(rows.size()));
    for (size_t i = 0; i < t.Rows.size(); ++i) {
      const TFDRow &r = t.Rows[i];
      QStringList values;
      // Current is shown when present, so inserted and modified rows are described by their new
      // values.
      for (const TFDValue &v : r.HasCurrent ? r.Current : r.Original)
        values << Describe(v);
      QCOMPARE(values.join(u'|'), rows[qsizetype(i)]);
    }
    // written with the columns found, it reads back to the same document
    const QByteArray written = FDJsonWrite(doc);
    // The written document now carries a ColumnList, and reading it must not change the bytes
    // again.
    QCOMPARE(FDJsonWrite(FDJsonRead(written)), written);
  }

  void readsDecimalsExactly_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("scaled");
    QTest::newRow("plain") << QByteArray("12.3456") << qint64(123456);
    QTest::newRow("no point") << QByteArray("8") << qint64(80000);
    // Extra places round half away from zero on the scaled integer: 12.34565 gives 123457 and
    // -12.34565 gives -123457, while 0.000049999 falls below half and gives 0.
    QTest::newRow("more decimals round half up") << QByteArray("12.34565") << qint64(123457);
    QTest::newRow("more decimals round half away") << QByteArray("-12.34565") << qint64(-123457);
    QTest::newRow("below half") << QByteArray("0.000049999") << qint64(0);
    QTest::newRow("half of the last place") << QByteArray("0.00005") << qint64(1);
    // Sixteen significant digits exceed what a double holds exactly, so this row shows the text is
    // parsed without passing through a double.
    QTest::newRow("beyond double precision") << QByteArray("123456789012.3456") << qint64(1234567890123456);
    QTest::newRow("exponent") << QByteArray("1.5E2") << qint64(1500000);
    QTest::newRow("negative exponent") << QByteArray("1e-4") << qint64(1);
    // An exponent far below the fourth decimal rounds to 0 instead of failing, and the last row
    // shows a large exponent bringing a long fraction back to exactly 1, scaled 10000.
    QTest::newRow("tiny") << QByteArray("1e-999999999999") << qint64(0);
    QTest::newRow("largest") << QByteArray("922337203685477.5807")
                             << qint64(std::numeric_limits<qint64>::max());
    QTest::newRow("many zeros") << QByteArray("0.00000000000000000000000000000000010000e34") << qint64(10000);
  }

  void readsDecimalsExactly()
  {
    QFETCH(QByteArray, text);
    QFETCH(qint64, scaled);
    // Writes a document whose only value is 0.4242, then swaps that wire text for the case's text,
    // so the reader sees it in an otherwise valid FmtBCD column.
    const TFDDocument doc = FDJsonRead(FDJsonWrite(OneColumn(QStringLiteral("FmtBCD"), TBcd{4242}))
                                           .replace("\"V\":0.4242", "\"V\":" + text));
    QCOMPARE(std::get<TBcd>(doc.Tables[0].Rows[0].Original[0]).Scaled, scaled);
  }

  void readsDateForms_data()
  {
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date-time") << "DateTime" << QByteArray("20240105T083012") << "2024-01-05 08:30:12.000";
    // A DateTime column also takes a date alone, and a Time column takes HHmmss, which lands on
    // 1899-12-30.
    QTest::newRow("date only") << "DateTime" << QByteArray("20240105") << "2024-01-05 00:00:00.000";
    QTest::newRow("milliseconds") << "DateTimeStamp" << QByteArray("19991231T235959.999")
                                  << "1999-12-31 23:59:59.999";
    QTest::newRow("leap day") << "Date" << QByteArray("20000229") << "2000-02-29 00:00:00.000";
    QTest::newRow("time") << "Time" << QByteArray("235959") << "1899-12-30 23:59:59.000";
  }

  void readsDateForms()
  {
    QFETCH(QString, dataType);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    // The empty QString writes as "V":"", a slot to splice the date text into; the column's
    // DataType, not the value written, decides the type read back.
    const QByteArray bytes =
        FDJsonWrite(OneColumn(dataType, QString())).replace(R"("V":"")", "\"V\":\"" + text + '"');
    QCOMPARE(std::get<TDateTime>(FDJsonRead(bytes).Tables[0].Rows[0].Original[0]).ToIsoString(), expected);
  }

  // Text taken as a date-time on either side of the wire: the format's own forms and ISO ones.
  void textToDateTime_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::newRow("the format's date-time") << "20071229T000000"
                                            << "2007-12-29 00:00:00.000";
    QTest::newRow("the format's date") << "20071229"
                                       << "2007-12-29 00:00:00.000";
    QTest::newRow("the format's milliseconds") << "19991231T235959.999"
                                               << "1999-12-31 23:59:59.999";
    QTest::newRow("blanks around") << " 20240105T083012 "
                                   << "2024-01-05 08:30:12.000";
    // ISO forms with dashes and colons are accepted here although a DateTime column on the wire
    // refuses them, as the malformed ISO date row checks.
    QTest::newRow("ISO date") << "2007-12-29"
                              << "2007-12-29 00:00:00.000";
    QTest::newRow("ISO date-time") << "2007-12-29T10:11:12"
                                   << "2007-12-29 10:11:12.000";
    QTest::newRow("ISO with a blank") << "2007-12-29 10:11"
                                      << "2007-12-29 10:11:00.000";
    QTest::newRow("no such day") << "20070230"
                                 << "";
    QTest::newRow("no such hour") << "20071229T250000"
                                  << "";
    // A time of day alone is refused here, unlike a Time column on the wire, which reads 235959
    // (see readsDateForms).
    QTest::newRow("a time of day alone") << "235959"
                                         << "";
    QTest::newRow("digits too many") << "200712291"
                                     << "";
    QTest::newRow("words") << "yesterday"
                           << "";
  }
  void textToDateTime()
  {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TDateTime d;
    const bool ok = TextToDateTime(text, d);
    // The result flag must agree with whether an expected text is given, and d is compared only
    // when parsing succeeded.
    QCOMPARE(ok, !expected.isEmpty());
    if (ok)
      QCOMPARE(d.ToIsoString(), expected);
  }

  // Every broken document is refused with a text naming the fault, never a crash.
  void malformed_data()
  {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");
    const QByteArray canonical(Canonical);
    // Same first-occurrence splice as in lenientReading_data, but the replacement is a QByteArray
    // so it can be built from repeated or concatenated text.
    const auto replaced = [&](const char *from, const QByteArray &to) {
      QByteArray d = canonical;
      const qsizetype at = d.indexOf(from);
      Q_ASSERT(at >= 0);
      return d.replace(at, qsizetype(strlen(from)), to);
    };
    QTest::newRow("empty") << QByteArray() << "empty";
    // A document of only a BOM and blanks counts as empty, not as broken JSON.
    QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF  ") << "empty";
    QTest::newRow("an array") << QByteArray("[]") << "object expected";
    QTest::newRow("not a dataset") << QByteArray(R"({"error":"x","description":"y"})") << "FDBS";
    QTest::newRow("HTML") << QByteArray("<html></html>") << "object expected";
    QTest::newRow("trailing data") << (canonical + "x") << "after the document";
    QTest::newRow("two documents") << (canonical + canonical) << "after the document";
    // An empty fragment matches any message, since which fault a half document shows depends on
    // where the cut falls.
    QTest::newRow("truncated") << canonical.left(canonical.size() / 2) << "";
    QTest::newRow("missing colon") << replaced(R"("TabID":3)", R"("TabID" 3)") << "':' expected";
    QTest::newRow("missing comma") << replaced(R"("TabID":3,)", R"("TabID":3 )") << "',' or '}' expected";
    QTest::newRow("trailing comma") << replaced(R"("Ok":true,"Rate":0.5})", R"("Ok":true,"Rate":0.5,})")
                                    << "key expected";
    QTest::newRow("bad literal") << replaced(R"("Ok":true)", R"("Ok":tru)") << "true or false expected";
    QTest::newRow("TableList an object")
        << replaced(R"("TableList":[)", R"("TableList":{"a":[)") << "'[' expected";
    QTest::newRow("Name a number") << replaced(R"("Name":"qryMix")", R"("Name":5)") << "string expected";
    QTest::newRow("RowID a text") << replaced(R"("RowID":0)", R"("RowID":"0")") << "number expected";
    QTest::newRow("flag a text") << replaced(R"("AutoInc":true)", R"("AutoInc":"T")") << "true or false";
    QTest::newRow("unknown RowState")
        << replaced(R"("RowID":1,)", R"("RowID":1,"RowState":"Changed",)") << "Changed";
    QTest::newRow("unsupported DataType") << replaced(R"("DataType":"Double")", R"("DataType":"Variant")")
                                          << "unsupported DataType \"Variant\"";
    // A table may carry only one ColumnList; a second one, even empty, is refused.
    QTest::newRow("a second ColumnList")
        << replaced(R"("ConstraintList")", R"("ColumnList":[],"ConstraintList")") << "second ColumnList";
    // Value errors name the column and its DataType, as in column "ID" (Int32), before the fault
    // itself.
    QTest::newRow("integer as text") << replaced(R"("ID":7)", R"("ID":"7")")
                                     << "column \"ID\" (Int32): a number expected";
    QTest::newRow("integer with a fraction")
        << replaced(R"("ID":7)", R"("ID":7.5)") << "column \"ID\" (Int32): a whole number";
    // 2147483648 is one past the Int32 maximum, so a value that would fit in Int64 is still
    // refused for an Int32 column.
    QTest::newRow("integer over Int32")
        << replaced(R"("ID":7)", R"("ID":2147483648)") << "column \"ID\" (Int32): number out of range";
    QTest::newRow("integer over Int64")
        << replaced(R"("ID":7)", R"("ID":99999999999999999999)") << "out of range";
    QTest::newRow("huge exponent") << replaced(R"("ID":7)", R"("ID":1e999999999999999)") << "out of range";
    // One unit of 10^-4 past the largest scaled qint64, which the Currency max round trip writes
    // as 922337203685477.5807.
    QTest::newRow("BCD over range") << replaced(R"("Hours":7.25)", R"("Hours":922337203685477.5808)")
                                    << "out of range";
    QTest::newRow("BCD as text") << replaced(R"("Hours":7.25)", R"("Hours":"7.25")") << "number expected";
    QTest::newRow("float over range") << replaced(R"("Rate":0.5)", R"("Rate":1e400)") << "out of range";
    // JSON number syntax is enforced: leading zeros, a point or exponent without digits, a plus
    // sign and NaN are each refused.
    QTest::newRow("leading zero") << replaced(R"("Rate":0.5)", R"("Rate":00.5)") << "start with 0";
    QTest::newRow("bare point") << replaced(R"("Rate":0.5)", R"("Rate":1.)") << "digits expected";
    QTest::newRow("bare exponent") << replaced(R"("Rate":0.5)", R"("Rate":1e+)") << "digits expected";
    QTest::newRow("plus sign") << replaced(R"("Rate":0.5)", R"("Rate":+1)") << "number expected";
    QTest::newRow("NaN") << replaced(R"("Rate":0.5)", R"("Rate":NaN)") << "number expected";
    QTest::newRow("Boolean as number") << replaced(R"("Ok":true)", R"("Ok":1)") << "true or false";
    QTest::newRow("string as number")
        << replaced(R"("Name":"Zoë")", R"("Name":5)") << "column \"Name\" (WideString): a string";
    QTest::newRow("date as number") << replaced(R"("At":"20240105T083000")", R"("At":20240105)")
                                    << "date-time text expected";
    QTest::newRow("month 13") << replaced(R"("At":"20240105T083000")", R"("At":"20241305T083000")")
                              << "column \"At\"";
    QTest::newRow("February 30") << replaced(R"("At":"20240105T083000")", R"("At":"20240230")")
                                 << "date-time";
    // 1900 was not a leap year, so its February 29 is refused like February 30.
    QTest::newRow("February 29 of 1900")
        << replaced(R"("At":"20240105T083000")", R"("At":"19000229")") << "date-time";
    QTest::newRow("hour 24") << replaced(R"("At":"20240105T083000")", R"("At":"20240105T240000")")
                             << "date-time";
    QTest::newRow("short date") << replaced(R"("At":"20240105T083000")", R"("At":"2024015")") << "date-time";
    QTest::newRow("ISO date") << replaced(R"("At":"20240105T083000")", R"("At":"2024-01-05T08:30:00")")
                              << "date-time";
    QTest::newRow("seconds missing") << replaced(R"("At":"20240105T083000")", R"("At":"20240105T0830")")
                                     << "date-time";
    QTest::newRow("bad milliseconds")
        << replaced(R"("At":"20240105T083000")", R"("At":"20240105T083000.12")") << "date-time";
    QTest::newRow("year 0") << replaced(R"("At":"20240105T083000")", R"("At":"00000101")") << "date-time";
    QTest::newRow("odd hex") << replaced(R"("Photo":"00FF1A")", R"("Photo":"00FF1")") << "odd length";
    QTest::newRow("bad hex") << replaced(R"("Photo":"00FF1A")", R"("Photo":"00FG1A")") << "invalid hex digit";
    // Cuts the document right after Zo, leaving a string with no closing quote.
    QTest::newRow("unterminated string")
        << canonical.left(canonical.indexOf("Zoë") + 2) << "unterminated string";
    QTest::newRow("escape at the end") << QByteArray("{\"FDBS\":{\"x\":\"ab\\") << "unterminated string";
    QTest::newRow("bad escape") << replaced(R"("Name":"Zoë")", "\"Name\":\"Zo\\x\"") << "invalid escape";
    QTest::newRow("short \\u escape") << replaced(R"("Name":"Zoë")", "\"Name\":\"Zo\\u00e\"") << "\\u escape";
    QTest::newRow("raw control character")
        << replaced(R"("Name":"Zoë")", "\"Name\":\"Zo\n\"") << "control character";
    // A lead byte with nothing after it, an overlong form and an encoded surrogate are each
    // refused as invalid UTF-8, in values and in keys alike.
    QTest::newRow("invalid UTF-8") << replaced(R"("Name":"Zoë")", "\"Name\":\"Zo\xC3\"") << "invalid UTF-8";
    QTest::newRow("overlong UTF-8") << replaced(R"("Name":"Zoë")", "\"Name\":\"Zo\xC0\xAF\"")
                                    << "invalid UTF-8";
    QTest::newRow("UTF-8 surrogate") << replaced(R"("Name":"Zoë")", "\"Name\":\"\xED\xA0\x80\"")
                                     << "invalid UTF-8";
    QTest::newRow("invalid UTF-8 in a key") << replaced(R"("Version")", "\"Ver\xFF\"") << "invalid UTF-8";
    // Inferring columns refuses a key whose values are a number in one row and text in another, an
    // object in place of a value, and a number no Double can hold, naming the column each time.
    QTest::newRow("no ColumnList: a number and a text under one key")
        << RowsOnly(R"({"Original":{"A":1}},{"Original":{"A":"1"}})")
        << "column \"A\": values of different kinds: a number and a text";
    QTest::newRow("no ColumnList: an object as a value")
        << RowsOnly(R"({"Original":{"A":{"x":1}}})") << "column \"A\": a value expected";
    QTest::newRow("no ColumnList: a float out of range")
        << RowsOnly(R"({"Original":{"F":1}},{"Original":{"F":1e400}})")
        << "column \"F\" (Double): number out of range";
    // Nesting placed where Version's value goes must give the depth error, not a type error for
    // Version, both for 100000 arrays and for 1000 objects.
    QTest::newRow("deep nesting") << replaced(R"("Version":15)", "\"Version\":" + QByteArray(100000, '['))
                                  << "nesting too deep";
    QTest::newRow("deep objects") << replaced(R"("Version":15)",
                                              "\"Version\":" + QByteArray("{\"a\":").repeated(1000))
                                  << "nesting too deep";
  }

  void malformed()
  {
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    try {
      FDJsonRead(document);
      QFAIL("the document was accepted");
    } catch (const EFDJsonError &e) {
      // Every message begins with the byte-offset prefix, and the fragment from the data row shows
      // which fault was named.
      QVERIFY2(e.Message().startsWith(u"Malformed dataset document at byte "), qPrintable(e.Message()));
      QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
  }

  // A cut anywhere inside a document is refused.
  void everyTruncation()
  {
    const QByteArray doc(Canonical);
    // Every proper prefix, from zero bytes up to one short of the whole, must throw, so the full
    // length is the only one accepted.
    for (qsizetype n = 0; n < doc.size(); ++n)
      QVERIFY_THROWS_EXCEPTION(EFDJsonError, FDJsonRead(QByteArrayView(doc.constData(), n)));
  }

  // The writer refuses values the wire cannot express: a NaN Double, and a date one day before
  // 0001-01-01, matching the reader's refusal of year 0.
  void writerRefusesWhatTheFormatCannotHold()
  {
    QVERIFY_THROWS_EXCEPTION(EFDJsonError, FDJsonWrite(OneColumn(QStringLiteral("Double"), qQNaN())));
    QVERIFY_THROWS_EXCEPTION(EFDJsonError, FDJsonWrite(OneColumn(QStringLiteral("DateTime"),
                                                                 TDateTime::Encode(1, 1, 1).AddDays(-1))));
  }
};

// Runs the tests without a GUI application; the moc include follows because TestFDJson is declared
// with Q_OBJECT in this source file.
QTEST_GUILESS_MAIN(TestFDJson)
#include "tst_FDJson.moc"
