/*
 * Tests how a memory table loads a server's table answer and how it builds a delta that goes back
 * in the same wire shape. Answer() builds a table whose columns differ from the fixture's design,
 * and TEveryTypeFixture feeds JSON rows with no column list through FDJsonRead. The tests check
 * that values are matched and converted by column name. They check that a bad value rejects the
 * whole load and leaves rows, cursor, change log and filter untouched. They also check that
 * BuildDelta repeats the received columns, row states and change numbers. Each test builds its own
 * fixture, so no state carries between tests.
 */
#include "MemTableFixture.h"

#include <QtTest>

namespace {

// Name and SourceName get the same text. The default flags only make the column searchable and
// nullable, so key or auto-increment columns must pass their own flags.
TFDColumn Column(const QString &name, const QString &type, std::uint32_t flags = cfSearchable | cfAllowNull)
{
  TFDColumn c;
  c.Name = name;
  c.SourceName = name;
  c.DataType = type;
  c.Flags = flags;
  return c;
}

// The values are positional and must follow the order of the table's Columns. HasOriginal is set
// because a loaded row carries only original values.
TFDRow Row(int id, std::vector<TFDValue> values)
{
  TFDRow r;
  r.RowID = id;
  r.HasOriginal = true;
  r.Original = std::move(values);
  return r;
}

// A server answer for the fixture's table: column names in another case, one column missing
// (ABSENTEE_CODE_ID), one the design does not know (EXTRA), integers where the design has BCD.
TFDTable Answer()
{
  TFDTable t;
  t.Name = QStringLiteral("qryTimeClock");
  t.SourceName = QStringLiteral("TIME_CLOCK");
  t.SourceID = 1;
  t.TabID = 3;
  t.Columns = {Column(QStringLiteral("time_clock_id"), QStringLiteral("Int32"), cfAutoInc | cfOInKey),
               Column(QStringLiteral("EMPNAME"), QStringLiteral("WideString")),
               Column(QStringLiteral("EXTRA"), QStringLiteral("WideString")),
               Column(QStringLiteral("Status"), QStringLiteral("WideString")),
               Column(QStringLiteral("TIME_CLOCK_DATE"), QStringLiteral("DateTime")),
               Column(QStringLiteral("StartTime"), QStringLiteral("DateTimeStamp")),
               Column(QStringLiteral("REG_HRS"), QStringLiteral("BCD")),
               Column(QStringLiteral("CalcBreakMins"), QStringLiteral("Int16")),
               Column(QStringLiteral("TimeRecApproved"), QStringLiteral("Boolean"))};
  // Ann's REG_HRS is a BCD with Scaled 40000, which loadMatchesColumnsByName reads back as 4.0. So
  // Scaled holds four decimal places.
  const TDateTime day = TDateTime::Encode(2026, 12, 14);
  t.Rows.push_back(Row(0, {qint64(11), QStringLiteral("Ann"), QStringLiteral("x1"), QStringLiteral("O"), day,
                           day.AddMs(7 * TDateTime::MsPerHour), TBcd{40000}, qint64(15), true}));
  // Bob's row leaves EXTRA and CalcBreakMins empty and gives REG_HRS as the plain integer 8. The
  // load must turn that integer into a BCD.
  t.Rows.push_back(Row(1, {qint64(12), QStringLiteral("Bob"), TFDValue(), QStringLiteral("I"), day,
                           day.AddMs(8 * TDateTime::MsPerHour), qint64(8), TFDValue(), false}));
  return t;
}

// A table with a field of every type, for answers that come without their column list.
struct TEveryTypeFixture {
  TMemTable T{QStringLiteral("Every")};

  TEveryTypeFixture()
  {
    // This field order fixes the column order of Rows(): ID|BIG|RATE|HRS|OK|NAME|NOTE|AT|PHOTO.
    // NAME is limited to 10 characters.
    T.AddFields({{"ID", ftInteger},
                 {"BIG", ftLargeint},
                 {"RATE", ftFloat},
                 {"HRS", ftBCD},
                 {"OK", ftBoolean},
                 {"NAME", ftString, 10},
                 {"NOTE", ftMemo},
                 {"AT", ftDateTime},
                 {"PHOTO", ftBlob}});
    T.Open();
  }

  // Reads a document whose one table has only its rows and loads it.
  void Load(const QByteArray &rows)
  {
    // The table entry has a RowList but no column list, so LoadFromFDTable has to match each row's
    // keys to fields by name. The raw strings and the QByteArray join into one JSON text.
    const TFDDocument doc =
        FDJsonRead(R"({"FDBS":{"Manager":{"TableList":[{"Name":"qryEvery","RowList":[)" + rows + "]}]}}}");
    T.LoadFromFDTable(doc.Tables.at(0));
  }

  // The rows in load order, each as its fields' texts ("NULL" for none, blobs in hex, date-times ISO).
  QStringList Rows()
  {
    QStringList rows;
    // The loop walks the whole table and leaves the cursor at Eof.
    for (T.First(); !T.Eof(); T.Next()) {
      QStringList values;
      for (int i = 0; i < T.FieldCount(); ++i) {
        const TField *f = T.Fields(i);
        // toHex writes lowercase hex, so a blob loaded from "00FF1A" prints as "00ff1a". Null is
        // tested first, so a null blob or date still prints "NULL".
        values << (f->IsNull()                   ? QStringLiteral("NULL")
                   : f->DataType() == ftBlob     ? QString::fromLatin1(f->AsBytes().toHex())
                   : f->DataType() == ftDateTime ? f->AsDateTime().ToIsoString()
                                                 : f->AsString());
      }
      rows << values.join(u'|');
    }
    return rows;
  }
};

} // namespace

class TestMemTableWire : public QObject {
  Q_OBJECT

private slots:
  // The answer spells names in another case, lacks ABSENTEE_CODE_ID and adds EXTRA. The test
  // passes only if columns are found by name, case-insensitively, and unmatched ones are skipped.
  void loadMatchesColumnsByName()
  {
    TTimeTableFixture f;
    f.T.LoadFromFDTable(Answer());
    QCOMPARE(f.T.State(), dsBrowse);
    QCOMPARE(f.T.RecordCount(), 2);
    QCOMPARE(f.T.ChangeCount(), 0);
    QVERIFY(f.Go(11));
    QCOMPARE(f.EmpName->AsString(), QStringLiteral("Ann"));
    QCOMPARE(f.Reg->AsFloat(), 4.0);
    QCOMPARE(f.Breaks->AsInteger(), 15);
    QVERIFY(f.Approved->AsBoolean());
    QVERIFY(f.Code->IsNull()); // missing column
    QCOMPARE(f.TotalHrs->AsFloat(), 4.25);
    QVERIFY(f.Go(12));
    // The integer 8 lands with the same scale as Ann's 40000, which reads as 4.0: 8 × 10000 =
    // 80000.
    QCOMPARE(f.Reg->AsBcd().Scaled, qint64(80000)); // an integer into a BCD field
    QVERIFY(f.Breaks->IsNull());
  }

  // Each case puts an unusable value into one cell of Answer's row 1 (Bob). The column index is a
  // position in Answer's Columns: 0 TIME_CLOCK_ID, 4 TIME_CLOCK_DATE, 6 REG_HRS, 8
  // TimeRecApproved.
  void badValueLeavesTheTableAsItWas_data()
  {
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("bad"); // text put into that column of row 1
    QTest::newRow("text into an integer") << 0 << QVariant(QStringLiteral("twelve"));
    QTest::newRow("text into a date-time") << 4 << QVariant(QStringLiteral("yesterday"));
    QTest::newRow("huge number into an integer") << 0 << QVariant(1e300);
    QTest::newRow("text into a BCD") << 6 << QVariant(QStringLiteral("1..2"));
    QTest::newRow("text into a Boolean") << 8 << QVariant(QStringLiteral("maybe"));
  }

  void badValueLeavesTheTableAsItWas()
  {
    QFETCH(int, column);
    QFETCH(QVariant, bad);
    TTimeTableFixture f;
    // These steps build state the failed load must keep: the day's rows, a filter, record 3 as
    // current, and one pending edit in the change log.
    f.AddDay();
    f.T.SetFilter(QStringLiteral("EmpName = 'Ann'"));
    f.Go(3);
    f.T.Edit();
    f.Reg->SetAsFloat(1);
    f.T.Post();
    TFDTable answer = Answer();
    TFDValue &cell = answer.Rows[1].Original[size_t(column)];
    // 1e300 goes in as a double so the number path is tested, because an integer column cannot
    // hold it. All other bad values go in as text.
    if (bad.typeId() == QMetaType::Double)
      cell = bad.toDouble();
    else
      cell = bad.toString();
    try {
      f.T.LoadFromFDTable(answer);
      QFAIL("the load should fail");
    } catch (const Exception &e) {
      // The message has to name the column as the answer spells it and give "row 1", the position
      // of the bad row in Rows.
      QVERIFY2(e.Message().contains(answer.Columns[size_t(column)].Name), qPrintable(e.Message()));
      QVERIFY(e.Message().contains(QStringLiteral("row 1")));
    }
    // The visible ids, the current record, the single logged change and the filter all survive.
    // This shows the load changes nothing unless every row converts.
    QCOMPARE(f.Ids(), (QList<int>{1, 3}));
    QCOMPARE(f.ID->AsInteger(), 3);
    QCOMPARE(f.T.ChangeCount(), 1);
    QCOMPARE(f.T.Filter(), QStringLiteral("EmpName = 'Ann'"));
  }

  // Answers without a column list: each value converted to its field's type by the column's name.
  void loadWithoutColumnList_data()
  {
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QStringList>("expected");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. The expected text
    // therefore proves BIG is read as an integer. AT uses the compact form date T time.
    QTest::newRow("every type")
        << QByteArray(
               R"({"RowID":0,"Original":{"ID":7,"BIG":9007199254740993,"RATE":0.125,"HRS":7.25,"OK":true,)"
               R"("NAME":"Zoë","NOTE":"line 1\nline 2","AT":"20261214T083000","PHOTO":"00FF1A"}})")
        << QStringList{
               "7|9007199254740993|0.125|7.25|True|Zoë|line 1\nline 2|2026-12-14 08:30:00.000|00ff1a"};
    // Keys missing from a row load as NULL. A date with no time becomes midnight. An empty PHOTO
    // string gives an empty blob, not NULL, which is why the first expected row ends in a bare
    // "|".
    QTest::newRow("keys in other orders, in another case, missing from a row")
        << QByteArray(R"({"RowID":0,"Original":{"photo":"","at":"20261214","name":"Ann","id":1}},)"
                      R"({"RowID":1,"Original":{"Ok":false,"ID":2,"Rate":1.5}},)"
                      R"({"RowID":2,"Original":{"RATE":-3,"NAME":"Cid","ID":3,"HRS":0.5}})")
        << QStringList{"1|NULL|NULL|NULL|NULL|Ann|NULL|2026-12-14 00:00:00.000|",
                       "2|NULL|1.5|NULL|False|NULL|NULL|NULL|NULL", "3|NULL|-3|0.5|NULL|Cid|NULL|NULL|NULL"};
    // Text, numbers and Booleans are converted to each field's type. HRS 0.123456 is rounded to
    // four places, giving 0.1235. Time-only text "173000.250" lands on 1899-12-30, the zero day of
    // TDateTime.
    QTest::newRow("values of another kind than the field")
        << QByteArray(R"({"RowID":0,"Original":{"ID":"42","BIG":4.0,"RATE":2,"HRS":0.123456,"OK":"T",)"
                      R"("NAME":12,"NOTE":true,"AT":"2026-12-14 08:30:00"}},)"
                      R"({"RowID":1,"Original":{"ID":"-1","HRS":3,"OK":"false","AT":"173000.250"}})")
        << QStringList{"42|4|2|0.1235|True|12|True|2026-12-14 08:30:00.000|NULL",
                       "-1|NULL|NULL|3|False|NULL|NULL|1899-12-30 17:30:00.250|NULL"};
  }

  void loadWithoutColumnList()
  {
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, expected);
    TEveryTypeFixture f;
    f.Load(rows);
    QCOMPARE(f.Rows(), expected);
  }

  // A value its field cannot hold is refused with the column's name, and the table stays as it was.
  void loadWithoutColumnListRefuses_data()
  {
    // Each case adds one bad key to row 1. 2147483648 is 2^31, one past the largest 32-bit
    // integer. "20260230" names February 30.
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QString>("column");
    QTest::newRow("a fraction into an integer") << QByteArray(R"("ID":7.5)") << "ID";
    QTest::newRow("a fraction into a large integer") << QByteArray(R"("BIG":1.0001)") << "BIG";
    QTest::newRow("past 32 bits into an integer") << QByteArray(R"("ID":2147483648)") << "ID";
    QTest::newRow("a word into a large integer") << QByteArray(R"("BIG":"seven")") << "BIG";
    QTest::newRow("a word into a date-time") << QByteArray(R"("AT":"yesterday")") << "AT";
    QTest::newRow("an impossible date") << QByteArray(R"("AT":"20260230")") << "AT";
    QTest::newRow("a Boolean into a date-time") << QByteArray(R"("AT":true)") << "AT";
    QTest::newRow("no hex into a blob") << QByteArray(R"("PHOTO":"0G")") << "PHOTO";
    QTest::newRow("a word into a Boolean") << QByteArray(R"("OK":"maybe")") << "OK";
    QTest::newRow("a word into a BCD") << QByteArray(R"("HRS":"1..2")") << "HRS";
  }

  void loadWithoutColumnListRefuses()
  {
    QFETCH(QByteArray, values);
    QFETCH(QString, column);
    TEveryTypeFixture f;
    // The first load gives a known state. The second load fails on its row 1, and the table must
    // still show only the first load's single row.
    f.Load(R"({"RowID":0,"Original":{"ID":1,"NAME":"Ann"}})");
    try {
      f.Load(R"({"RowID":0,"Original":{"ID":1}},{"RowID":1,"Original":{"NAME":"Bob",)" + values + "}}");
      QFAIL("the load should fail");
    } catch (const Exception &e) {
      QVERIFY2(e.Message().contains(QStringLiteral("row 1, column '%1'").arg(column)),
               qPrintable(e.Message()));
    }
    QCOMPARE(f.Rows(), QStringList{"1|NULL|NULL|NULL|NULL|Ann|NULL|NULL|NULL"});
  }

  // The delta describes the columns the answer did not list by their fields, so the server gets
  // dates and blobs in their own forms.
  void deltaOfATableLoadedWithoutColumnList()
  {
    TEveryTypeFixture f;
    // EXTRA matches no field, yet it is kept with the row. ID, BIG and the other fields missing
    // from this row do not show up in the delta's columns.
    f.Load(R"({"RowID":4,"Original":{"NAME":"Ann","AT":"20261214T083000","PHOTO":"00FF","EXTRA":"kept"}})");
    f.T.First();
    f.T.Edit();
    f.T.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Anna"));
    f.T.Post();
    const TFDDocument delta = f.T.BuildDelta();
    const TFDTable &t = delta.Tables.at(0);
    QStringList columns;
    for (const TFDColumn &c : t.Columns)
      columns << c.Name + u':' + c.DataType;
    // Only the row's own keys become columns, in the order they came. Their wire types come from
    // the fields (AT:DateTime, PHOTO:Blob), and EXTRA, which has no field, is sent as WideString.
    QCOMPARE(columns.join(u' '), QStringLiteral("NAME:WideString AT:DateTime PHOTO:Blob EXTRA:WideString"));
    const QByteArray written = FDJsonWrite(delta);
    QVERIFY2(
        written.contains(R"("Current":{"NAME":"Anna","AT":"20261214T083000","PHOTO":"00FF","EXTRA":"kept"})"),
        written.constData());
  }

  // The pending insert of Cid is dropped by the load. The Status = 'I' filter then shows only Bob
  // (id 12), and the active index survives.
  void loadKeepsFilterAndIndexAndDropsTheLog()
  {
    TTimeTableFixture f;
    f.T.SetFilter(QStringLiteral("Status = 'I'"));
    f.AddDay();
    f.Add(9, QStringLiteral("Cid"), 14, 6, 1, 0, QStringLiteral("I"));
    QCOMPARE(f.T.ChangeCount(), 1);
    f.T.LoadFromFDTable(Answer());
    QCOMPARE(f.T.ChangeCount(), 0);
    QCOMPARE(f.Ids(), (QList<int>{12}));
    QCOMPARE(f.T.IndexName(), QStringLiteral("idxNameDateTime"));
  }

  void deltaEchoesTheReceivedShape()
  {
    TTimeTableFixture f;
    // The field is not auto-increment, but the answer flags TIME_CLOCK_ID with cfAutoInc. The
    // delta's columns must keep the answer's flags.
    f.ID->SetAutoIncrement(false);
    f.T.SetServerTableName(QStringLiteral("qryTimeClock"));
    const TFDTable answer = Answer();
    f.T.LoadFromFDTable(answer);
    QVERIFY(f.Go(12));
    f.T.Edit();
    f.Reg->SetAsFloat(7.5);
    f.EmpName->SetAsString(QStringLiteral("Bobby"));
    f.T.Post();
    f.T.Append(); // TIME_CLOCK_ID is an auto-increment column on the wire
    f.EmpName->SetAsString(QStringLiteral("Cid"));
    f.T.Post();
    QVERIFY(f.Go(11));
    f.T.Delete();

    const TFDDocument delta = f.T.BuildDelta();
    QCOMPARE(delta.Tables.size(), size_t(1));
    const TFDTable &t = delta.Tables[0];
    QCOMPARE(t.Name, answer.Name);
    QCOMPARE(t.TabID, 3);
    QCOMPARE(t.SourceName, answer.SourceName);
    QCOMPARE(t.Columns.size(), answer.Columns.size());
    for (size_t j = 0; j < t.Columns.size(); ++j) {
      QCOMPARE(t.Columns[j].Name, answer.Columns[j].Name);
      QCOMPARE(t.Columns[j].DataType, answer.Columns[j].DataType);
      QCOMPARE(t.Columns[j].Flags, answer.Columns[j].Flags);
    }
    QCOMPARE(t.Rows.size(), size_t(3));

    // Delta rows come in the order of the changes: the edit, then the append, then the delete. The
    // same order appears in Changes with RowIDs 1, 2, 0.
    const TFDRow &modified = t.Rows[0];
    QCOMPARE(modified.RowID, 1);
    QCOMPARE(modified.RowState, TFDRowState::Modified);
    QVERIFY(modified.HasOriginal && modified.HasCurrent);
    QCOMPARE(std::get<QString>(modified.Original[1]), QStringLiteral("Bob"));
    QCOMPARE(std::get<QString>(modified.Current[1]), QStringLiteral("Bobby"));
    QCOMPARE(std::get<TBcd>(modified.Original[6]).Scaled, qint64(80000));
    // 7.5 × 10000 = 75000, the same four-place scale as the loaded 80000.
    QCOMPARE(std::get<TBcd>(modified.Current[6]).Scaled, qint64(75000));
    QVERIFY(std::holds_alternative<std::monostate>(modified.Current[2])); // EXTRA was NULL
    QCOMPARE(std::get<qint64>(modified.Current[0]), qint64(12));

    const TFDRow &inserted = t.Rows[1];
    QCOMPARE(inserted.RowState, TFDRowState::Inserted);
    // The appended row gets RowID 2, the next number after the loaded rows 0 and 1.
    QCOMPARE(inserted.RowID, 2);
    QVERIFY(!inserted.HasOriginal && inserted.HasCurrent);
    QVERIFY(std::get<qint64>(inserted.Current[0]) < 0); // a temporary key

    const TFDRow &deleted = t.Rows[2];
    QCOMPARE(deleted.RowState, TFDRowState::Deleted);
    QCOMPARE(deleted.RowID, 0);
    QVERIFY(deleted.HasOriginal && !deleted.HasCurrent);
    QCOMPARE(std::get<QString>(deleted.Original[2]), QStringLiteral("x1")); // the unknown column echoed
    QCOMPARE(std::get<qint64>(deleted.Original[7]), qint64(15));            // Int16 travels as an integer

    QCOMPARE(delta.Changes.size(), size_t(3));
    const int rowIds[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(delta.Changes[size_t(i)].TabID, 3);
      QCOMPARE(delta.Changes[size_t(i)].RowID, rowIds[i]);
      QCOMPARE(delta.Changes[size_t(i)].ChangeNumber, i + 1);
    }

    // a failed send changes nothing; a commit empties the log
    QCOMPARE(f.T.BuildDelta().Tables[0].Rows.size(), size_t(3));
    f.T.CommitUpdates();
    QCOMPARE(f.T.BuildDelta().Tables[0].Rows.size(), size_t(0));
    QVERIFY(f.T.BuildDelta().Changes.empty());
  }

  // Nothing was loaded, so the columns come from the field definitions. The auto-increment seed is
  // -1, and that is the key the appended row receives.
  void deltaOfATableNeverLoaded()
  {
    TTimeTableFixture f;
    f.ID->SetAutoIncrement(true);
    f.T.SetServerTableName(QStringLiteral("qryTimeClock"));
    f.T.Append();
    f.EmpName->SetAsString(QStringLiteral("Ann"));
    f.Reg->SetAsFloat(1.5);
    f.T.Post();
    const TFDDocument delta = f.T.BuildDelta();
    const TFDTable &t = delta.Tables[0];
    QCOMPARE(t.Name, QStringLiteral("qryTimeClock"));
    QCOMPARE(t.Columns.size(), size_t(9)); // data fields only
    QCOMPARE(t.Columns[0].Name, QStringLiteral("TIME_CLOCK_ID"));
    QCOMPARE(t.Columns[0].DataType, QStringLiteral("Int32"));
    QVERIFY(t.Columns[0].Flags & cfAutoInc);
    QCOMPARE(t.Columns[0].AutoIncrementSeed, -1);
    QCOMPARE(t.Columns[1].DataType, QStringLiteral("WideString"));
    QCOMPARE(t.Columns[1].Size, 10);
    QCOMPARE(t.Columns[5].DataType, QStringLiteral("BCD"));
    QCOMPARE(t.Rows.size(), size_t(1));
    QCOMPARE(std::get<qint64>(t.Rows[0].Current[0]), qint64(-1));
    // 1.5 becomes Scaled 15000, using the same four decimal places as loaded BCD values.
    QCOMPARE(std::get<TBcd>(t.Rows[0].Current[5]).Scaled, qint64(15000));
    QCOMPARE(delta.Changes.size(), size_t(1));
    QCOMPARE(delta.Changes[0].ChangeNumber, 1);
  }

  void loadsFiveThousandRows()
  {
    TTimeTableFixture f;
    TFDTable big = Answer();
    const TFDRow proto = big.Rows[0];
    big.Rows.clear();
    // The names cycle through E0 to E96. The loop after the load checks that the active index
    // returns them in ascending string order.
    for (int i = 0; i < 5000; ++i) {
      TFDRow r = proto;
      r.RowID = i;
      r.Original[0] = qint64(i);
      r.Original[1] = QStringLiteral("E%1").arg(i % 97);
      big.Rows.push_back(std::move(r));
    }
    f.T.LoadFromFDTable(big);
    QCOMPARE(f.T.RecordCount(), 5000);
    f.T.First();
    QString last;
    int n = 0;
    for (; !f.T.Eof(); f.T.Next(), ++n) {
      QVERIFY(last <= f.EmpName->AsString());
      last = f.EmpName->AsString();
    }
    QCOMPARE(n, 5000);
    QVERIFY(f.Go(4999));
    // Row 4999 is named E52 because 4999 % 97 = 52. The expected count is 5000 / 97 = 51 full
    // cycles, plus 1 because 52 < 5000 % 97 = 53, giving 52 rows named E52.
    QCOMPARE(f.RecCount->AsInteger(), 5000 / 97 + (4999 % 97 < 5000 % 97 ? 1 : 0));
  }
};

// This runs the tests without a GUI. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMemTableWire)
#include "tst_MemTableWire.moc"
