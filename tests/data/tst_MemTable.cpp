/*
 * Exercises TMemTable, an in-memory dataset with browse, edit and insert states, before and after
 * events, typed fields, calculated and lookup fields, group aggregates, indexes, text and
 * structured filters, and a change log that can be exported as a delta, reverted or committed.
 * TEventLog hooks every event of the fixture's table and records their names, so eventOrder can
 * replay a script of operations and compare the exact sequence. Most tests start from the
 * fixture's four-row day (ids 1, 3, 2, 4 in the default name, date and time order). The last large
 * test checks the view and the aggregates against a plain scan of a reference copy after each
 * random step.
 */
#include "MemTableFixture.h"

#include <QtTest>

// Records every event of the fixture's table.
struct TEventLog {
  // Event names, in the order they fired.
  QStringList Log;

  // Called after the fixture is set up, so the setup's own events are never logged.
  void Wire(TTimeTableFixture &f)
  {
    TMemTable &t = f.T;
    // Builds a handler that appends a fixed name. The names are string literals, so each captured
    // pointer stays valid for as long as the handlers exist.
    auto ev = [this](const char *name) { return [this, name](TMemTable *) { Log << QLatin1String(name); }; };
    t.BeforeInsert = ev("BeforeInsert");
    t.AfterInsert = ev("AfterInsert");
    t.BeforeEdit = ev("BeforeEdit");
    t.AfterEdit = ev("AfterEdit");
    t.BeforePost = ev("BeforePost");
    // AfterPost takes the posted row id as well, so it cannot use the shared factory.
    t.AfterPost = [this](TMemTable *, TRowId) { Log << QStringLiteral("AfterPost"); };
    t.BeforeCancel = ev("BeforeCancel");
    t.AfterCancel = ev("AfterCancel");
    t.BeforeDelete = ev("BeforeDelete");
    t.AfterDelete = ev("AfterDelete");
    t.BeforeScroll = ev("BeforeScroll");
    t.AfterScroll = ev("AfterScroll");
    TField *reg = f.Reg;
    // Assigning a default here is why every insert sequence shows REG_HRS.Change between NewRecord
    // and AfterInsert.
    t.OnNewRecord = [this, reg](TMemTable *) {
      Log << QStringLiteral("NewRecord");
      reg->SetAsFloat(0);
    };
    f.Reg->OnChange = [this](TField *) { Log << QStringLiteral("REG_HRS.Change"); };
  }
};

class TestMemTable : public QObject {
  Q_OBJECT

private slots:
  // Each row holds a comma-separated script of operations, the expected comma-joined event log,
  // and the record count expected afterwards.
  void eventOrder_data()
  {
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("count");

    // The sequence shared by Insert and Append: the scroll events surround the new record, and the
    // default's change event comes before AfterInsert.
    const QString insert =
        QStringLiteral("BeforeInsert,BeforeScroll,NewRecord,REG_HRS.Change,AfterInsert,AfterScroll");
    QTest::newRow("edit, assign, post") << "Edit,Set,Post"
                                        << "BeforeEdit,AfterEdit,REG_HRS.Change,BeforePost,AfterPost" << 4;
    // A second Edit, and the final one, fire nothing. Nothing is posted, so the count stays 4.
    QTest::newRow("edit while editing runs after-edit once") << "Edit,Edit,Set,Edit"
                                                             << "BeforeEdit,AfterEdit,REG_HRS.Change" << 4;
    QTest::newRow("edit, cancel") << "Edit,Set,Cancel"
                                  << "BeforeEdit,AfterEdit,REG_HRS.Change,BeforeCancel,AfterCancel" << 4;
    // The posted insert adds a fifth row.
    QTest::newRow("insert with a default, post")
        << "Insert,Set,Post" << insert + ",REG_HRS.Change,BeforePost,AfterPost" << 5;
    // Cancelling an append fires AfterScroll again, after AfterCancel, as the cursor returns to a
    // stored row.
    QTest::newRow("append, cancel") << "Append,Cancel" << insert + ",BeforeCancel,AfterCancel,AfterScroll"
                                    << 4;
    QTest::newRow("edit during insert does nothing") << "Insert,Edit" << insert << 4;
    QTest::newRow("delete") << "Delete"
                            << "BeforeDelete,BeforeScroll,AfterDelete,AfterScroll" << 3;
    // Delete in insert state cancels the new record instead of deleting a stored row, so the count
    // stays 4.
    QTest::newRow("delete while inserting cancels")
        << "Insert,Delete" << insert + ",BeforeCancel,AfterCancel,AfterScroll" << 4;
    // The expected log is empty: in browse state Post and Cancel fire no events.
    QTest::newRow("post and cancel in browse do nothing") << "Post,Cancel"
                                                          << "" << 4;
    QTest::newRow("navigation posts a modified edit")
        << "Edit,Set,Next"
        << "BeforeEdit,AfterEdit,REG_HRS.Change,BeforePost,AfterPost,"
           "BeforeScroll,AfterScroll"
        << 4;
    // A pending edit with no assignment is cancelled, not posted, before the cursor moves.
    QTest::newRow("navigation cancels an unmodified edit") << "Edit,Next"
                                                           << "BeforeEdit,AfterEdit,BeforeCancel,AfterCancel,"
                                                              "BeforeScroll,AfterScroll"
                                                           << 4;
    QTest::newRow("insert posts a modified edit first") << "Edit,Set,Insert"
                                                        << "BeforeEdit,AfterEdit,REG_HRS.Change,BeforePost,"
                                                           "AfterPost," +
                                                               insert
                                                        << 4;
    // A value set only by OnNewRecord does not count as a change. First cancels the insert and
    // then scrolls.
    QTest::newRow("defaults alone do not post on navigation")
        << "Insert,First"
        << insert + ",BeforeCancel,AfterCancel,AfterScroll,"
                    "BeforeScroll,AfterScroll"
        << 4;
  }

  // Runs the script one operation at a time against a four-row table whose cursor is on the first
  // row.
  void eventOrder()
  {
    QFETCH(QString, ops);
    QFETCH(QString, events);
    QFETCH(int, count);
    TTimeTableFixture f;
    f.AddDay();
    f.T.First();
    TEventLog log;
    log.Wire(f);
    // An unknown operation name fails the test instead of being skipped.
    for (const QString &op : ops.split(QLatin1Char(','))) {
      if (op == QLatin1String("Edit"))
        f.T.Edit();
      else if (op == QLatin1String("Set"))
        f.Reg->SetAsFloat(1.25);
      else if (op == QLatin1String("Post"))
        f.T.Post();
      else if (op == QLatin1String("Cancel"))
        f.T.Cancel();
      else if (op == QLatin1String("Insert"))
        f.T.Insert();
      else if (op == QLatin1String("Append"))
        f.T.Append();
      else if (op == QLatin1String("Delete"))
        f.T.Delete();
      else if (op == QLatin1String("Next"))
        f.T.Next();
      else if (op == QLatin1String("First"))
        f.T.First();
      else
        QFAIL(qPrintable(op));
    }
    QCOMPARE(log.Log.join(QLatin1Char(',')), events);
    QCOMPARE(f.T.RecordCount(), count);
  }

  // On an open but empty table, Edit and Delete throw, and so does an assignment in browse state.
  void editOnEmptyTableFailsAndClosedTableReadsEmpty()
  {
    TTimeTableFixture f;
    QVERIFY_THROWS_EXCEPTION(Exception, f.T.Edit());
    QVERIFY_THROWS_EXCEPTION(Exception, f.T.Delete());
    QVERIFY_THROWS_EXCEPTION(Exception, f.Reg->SetAsFloat(1)); // browse state
    QVERIFY(f.T.IsEmpty());
    QVERIFY(f.T.Eof());
    f.T.Close();
    QCOMPARE(f.T.State(), dsInactive);
    // A closed table reads as type defaults (0, empty string, false), while an aggregate reads as
    // NULL.
    QCOMPARE(f.Reg->AsFloat(), 0.0);
    QCOMPARE(f.EmpName->AsString(), QString());
    QCOMPARE(f.Approved->AsBoolean(), false);
    QVERIFY(f.TotalHrs->IsNull());
    QVERIFY_THROWS_EXCEPTION(Exception, f.T.First());
  }

  // Close throws away a pending edit, the change log and the rows themselves, and fires no events.
  // After Open the table is empty again and in browse state.
  void closeDropsEditRowsAndLogWithoutEvents()
  {
    TTimeTableFixture f;
    f.AddDay();
    f.T.First();
    f.T.Edit();
    f.Reg->SetAsFloat(9);
    TEventLog log;
    log.Wire(f);
    f.T.Close();
    QVERIFY(log.Log.isEmpty());
    QCOMPARE(f.T.ChangeCount(), 0);
    f.T.Open();
    QCOMPARE(f.T.RecordCount(), 0);
    QCOMPARE(f.T.State(), dsBrowse);
  }

  // Covers insert or edit, refused either through Abort, which Post must report as EAbort, or
  // through a plain Exception.
  void beforePostRefusal_data()
  {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("silent");
    QTest::newRow("edit, abort") << false << true;
    QTest::newRow("edit, error") << false << false;
    QTest::newRow("insert, abort") << true << true;
    QTest::newRow("insert, error") << true << false;
  }

  void beforePostRefusal()
  {
    QFETCH(bool, insert);
    QFETCH(bool, silent);
    TTimeTableFixture f;
    f.AddDay();
    f.Go(2);
    bool afterPost = false;
    // The handler assigns to the buffer and then refuses, to show that a refused post keeps the
    // buffer as it stands.
    f.T.BeforePost = [&](TMemTable *) {
      f.Status->SetAsString(QStringLiteral("X")); // kept in the buffer
      if (silent)
        Abort();
      throw Exception(QStringLiteral("refused"));
    };
    f.T.AfterPost = [&](TMemTable *, TRowId) { afterPost = true; };
    if (insert)
      f.T.Insert();
    else
      f.T.Edit();
    f.Reg->SetAsFloat(6);
    if (silent)
      QVERIFY_THROWS_EXCEPTION(EAbort, f.T.Post());
    else
      QVERIFY_THROWS_EXCEPTION(Exception, f.T.Post());
    // After a refusal the state, both assignments, the empty change log and the row count stay as
    // they were, and AfterPost has not run.
    QCOMPARE(f.T.State(), insert ? dsInsert : dsEdit);
    QCOMPARE(f.Status->AsString(), QStringLiteral("X"));
    QCOMPARE(f.Reg->AsFloat(), 6.0);
    QVERIFY(!afterPost);
    QCOMPARE(f.T.ChangeCount(), 0);
    QCOMPARE(f.T.RecordCount(), 4);
    // Cancel then restores id 2's stored values: status O and 8 hours.
    f.T.Cancel();
    QVERIFY(f.Go(2));
    QCOMPARE(f.Status->AsString(), QStringLiteral("O"));
    QCOMPARE(f.Reg->AsFloat(), 8.0);
  }

  // The after-post event re-enters the table: it filters to the employee's day, edits and posts each
  // row (whose own after-post does nothing more), and puts the filter back.
  void afterPostRedistributesTheDay()
  {
    TTimeTableFixture f;
    f.AddDay();
    f.T.SetFilter(QStringLiteral("Status <> 'X'"));
    // Guards against the inner posts running the redistribution again.
    bool inRecalc = false;
    QList<TRowId> posted;
    f.T.AfterPost = [&](TMemTable *t, TRowId row) {
      posted << row;
      QCOMPARE(t->State(), dsBrowse);
      QCOMPARE(t->CurrentRowId(), row);
      // A day of one row has nothing to redistribute, and while the redistribution runs each inner
      // post returns at once.
      if (inRecalc || f.RecCount->AsInteger() < 2)
        return;
      inRecalc = true;
      // The text filter is saved and put back, around a structured filter that selects the
      // employee's day.
      const QString saved = t->Filter();
      t->SetFilter({{QStringLiteral("EmpName"), TFilterOp::Equal, f.EmpName->AsString()},
                    {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, f.Day->AsDateTime()}});
      t->First();
      while (!t->Eof()) {
        t->Edit();
        f.Breaks->SetAsInteger(0);
        t->Post();
        t->Next();
      }
      t->SetFilter(saved);
      inRecalc = false;
    };
    // Id 3 and id 1 make up Ann's day on the 14th, so the handler edits both.
    QVERIFY(f.Go(3));
    f.T.Edit();
    f.Reg->SetAsFloat(5);
    f.T.Post();
    QCOMPARE(posted.size(), 3); // the outer post and the two rows of Ann's day
    QCOMPARE(f.T.Filter(), QStringLiteral("Status <> 'X'"));
    QCOMPARE(f.T.RecordCount(), 4);
    // Id 3 is posted twice but is logged once, so two changes remain.
    QCOMPARE(f.T.ChangeCount(), 2);
    QVERIFY(f.Go(1));
    QCOMPARE(f.TotalHrs->AsFloat(), 9.0); // 4 + 5, breaks zeroed
    QVERIFY(f.Go(2));
    QCOMPARE(f.Breaks->AsInteger(), 30); // Bob untouched
  }

  void changeEventsRunAfterEveryAssignment_data()
  {
    // Sets how many times F0 is assigned and how many fields long the chain of nested handlers is.
    QTest::addColumn<int>("assignments");
    QTest::addColumn<int>("depth");
    QTest::newRow("same value three times") << 3 << 1;
    QTest::newRow("chain of five levels") << 1 << 5;
    QTest::newRow("chain of five, twice") << 2 << 5;
  }

  // Shows that a change event runs on every assignment, even of the same value, and that the
  // listener hears about a field only after that field's handler returns. With depth 5 this gives
  // F0 to F4, then obs:F4 back to obs:F0.
  void changeEventsRunAfterEveryAssignment()
  {
    QFETCH(int, assignments);
    QFETCH(int, depth);
    TMemTable t;
    QList<TField *> fields;
    for (int i = 0; i < 5; ++i)
      fields << t.AddField(QStringLiteral("F%1").arg(i), ftInteger);
    QStringList log;
    for (int i = 0; i < 5; ++i) {
      // The handlers are set before Open. Each one checks that the value is already stored and
      // that the record is marked modified when it runs.
      fields[i]->OnChange = [&, i](TField *sender) {
        QCOMPARE(sender, fields[i]);
        QCOMPARE(sender->AsInteger(), 7); // stored before the handler runs
        QVERIFY(t.Modified());
        log << QStringLiteral("F%1").arg(i);
        if (i + 1 < depth)
          fields[i + 1]->SetAsInteger(7); // nested assignment from inside a handler
      };
    }
    TMemTableListener listener(&t);
    listener.OnFieldChanged = [&](TField *f) { log << QLatin1String("obs:") + f->FieldName(); };
    t.Open();
    t.Append();
    // Append alone does not mark the record as modified.
    QVERIFY(!t.Modified());
    for (int a = 0; a < assignments; ++a)
      fields[0]->SetAsInteger(7);
    QStringList one;
    for (int i = 0; i < depth; ++i)
      one << QStringLiteral("F%1").arg(i);
    // The listener's notifications unwind from the innermost assignment outwards.
    for (int i = depth - 1; i >= 0; --i)
      one << QStringLiteral("obs:F%1").arg(i);
    QStringList expected;
    for (int a = 0; a < assignments; ++a)
      expected << one;
    QCOMPARE(log, expected);
  }

  void calculatedAndLookupFields()
  {
    TTimeTableFixture f;
    f.AddDay();
    int calcRuns = 0;
    // Wraps the fixture's own calculation so the test can count runs and check that each run
    // starts from NULL.
    auto calc = f.T.OnCalcFields;
    f.T.OnCalcFields = [&](TMemTable *t) {
      ++calcRuns;
      QVERIFY(f.Details->IsNull()); // every computation starts from NULL
      calc(t);
    };
    QVERIFY(f.Go(4));
    QCOMPARE(f.Details->AsString(), QStringLiteral("I:7.75"));
    f.T.Edit();
    // With no status the calculation leaves Details NULL.
    f.Status->Clear(); // the handler then leaves Details alone
    QVERIFY(f.Details->IsNull());
    f.Code->SetAsInteger(2);
    // The lookup is computed from the edit buffer. Code 0 matches no code row and gives NULL.
    QCOMPARE(f.CodeName->AsString(), QStringLiteral("Vacation")); // computed from the buffer
    f.Code->SetAsInteger(0);
    QVERIFY(f.CodeName->IsNull());
    f.T.Cancel();
    QVERIFY(calcRuns > 0);
    // A calculated field cannot be assigned.
    QVERIFY_THROWS_EXCEPTION(Exception, f.Details->SetAsString(QStringLiteral("x")));
    // a lookup table that changes or closes
    f.T.Edit();
    f.Code->SetAsInteger(1);
    QCOMPARE(f.CodeName->AsString(), QStringLiteral("Sick"));
    f.Codes.Locate(QStringLiteral("ABSENTEE_CODE_ID"), qint64(1));
    f.Codes.Edit();
    f.Codes.FieldByName(QStringLiteral("abs_desc"))->SetAsString(QStringLiteral("Ill"));
    f.Codes.Post();
    // The lookup follows a post in the codes table, and it turns NULL once that table closes.
    QCOMPARE(f.CodeName->AsString(), QStringLiteral("Ill"));
    f.Codes.Close();
    QVERIFY(f.CodeName->IsNull());
  }

  void fieldTypes()
  {
    TMemTable t;
    TField *b = t.AddField(QStringLiteral("B"), ftBoolean);
    TField *s = t.AddField(QStringLiteral("S"), ftString, 3);
    TField *n = t.AddField(QStringLiteral("N"), ftBCD);
    TField *d = t.AddField(QStringLiteral("D"), ftDateTime);
    TField *i = t.AddField(QStringLiteral("I"), ftInteger);
    TField *fl = t.AddField(QStringLiteral("F"), ftFloat);
    t.Open();
    t.Append();
    // A boolean field accepts "T" and "F" as text. Any other text raises EConvertError.
    b->SetAsString(QStringLiteral("T"));
    QCOMPARE(b->AsBoolean(), true);
    b->SetAsString(QStringLiteral("F"));
    QCOMPARE(b->AsBoolean(), false);
    QCOMPARE(b->IsNull(), false);
    QVERIFY_THROWS_EXCEPTION(EConvertError, b->SetAsString(QStringLiteral("X")));
    s->SetAsString(QStringLiteral("abcdef"));
    // The string field's size of 3 truncates longer text.
    QCOMPARE(s->AsString(), QStringLiteral("abc"));
    n->SetAsFloat(7.123456);
    // The BCD value keeps four decimals, rounded: 7.123456 becomes 7.1235, stored scaled by 10000
    // as 71235.
    QCOMPARE(n->AsBcd().Scaled, qint64(71235));
    n->SetAsString(QStringLiteral("0.30"));
    QCOMPARE(n->AsBcd().Scaled, qint64(3000));
    // The text form drops trailing zeros: 3000 reads back as "0.3".
    QCOMPARE(n->AsString(), QStringLiteral("0.3"));
    const TDateTime exact = TDateTime::Encode(2026, 12, 14, 7, 0, 0, 1);
    d->SetAsDateTime(exact);
    // The date-time keeps its millisecond.
    QCOMPARE(d->AsDateTime(), exact);
    // 2^40 does not fit the integer field, so the assignment is refused.
    QVERIFY_THROWS_EXCEPTION(EConvertError, i->SetAsLargeInt(qint64(1) << 40));
    i->SetAsInteger(5);
    QVERIFY_THROWS_EXCEPTION(EConvertError, i->SetAsString(QStringLiteral("5x")));
    QCOMPARE(i->AsInteger(), 5); // a failed assignment changes nothing
    i->Clear();
    QVERIFY(i->IsNull());
    // A cleared field is NULL and reads as 0.
    QCOMPARE(i->AsInteger(), 0);
    fl->SetAsFloat(2.5);
    fl->SetDisplayFormat(QStringLiteral("0.00"));
    // The expected text uses QLocale, so the test does not depend on the system's decimal
    // separator.
    QCOMPARE(fl->DisplayText(), QLocale().toString(2.5, 'f', 2));
    d->SetDisplayFormat(QStringLiteral("HH:MM"));
    // Only the digits are compared, so the locale's time separator does not matter.
    QCOMPARE(d->DisplayText().remove(QRegularExpression(QStringLiteral("\\D"))), QStringLiteral("0700"));
    // FieldByName ignores case. FindField returns null for an unknown name, while FieldByName
    // throws.
    QCOMPARE(t.FieldByName(QStringLiteral("s")), s);
    QVERIFY(!t.FindField(QStringLiteral("nope")));
    QVERIFY_THROWS_EXCEPTION(Exception, t.FieldByName(QStringLiteral("nope")));
  }

  // Each row names a filter, the TIME_CLOCK_ID to make current and an action, then the expected
  // day sum and count of the current row's group. The group is the employee's day, limited to rows
  // in the view.
  void aggregates_data()
  {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("row");        // TIME_CLOCK_ID made current
    QTest::addColumn<QString>("action"); // what happens before reading
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QVariant>("count");

    // An invalid QVariant stands for an expected NULL aggregate.
    const QVariant null;
    QTest::newRow("day of two rows") << "" << 1 << "" << QVariant(4 + 3.5 + 0.25) << QVariant(2);
    QTest::newRow("single row day") << "" << 4 << "" << QVariant(7.75) << QVariant(1);
    QTest::newRow("filter hides one row of the day")
        << "StartTime <> '2026-12-14 12:00'" << 1 << "" << QVariant(4.0) << QVariant(1);
    // During an edit the aggregate still sums the stored 4 hours, not the buffer's 10.
    QTest::newRow("edit keeps the stored value") << "" << 1 << "edit" << QVariant(7.75) << QVariant(2);
    QTest::newRow("posted edit counts") << "" << 1 << "post" << QVariant(3.5 + 0.25 + 10) << QVariant(2);
    // An unposted insert reads the group its buffer names (Ann on the 14th) but does not count
    // itself. The 16th has no rows at all, so it reads NULL.
    QTest::newRow("insert sees its day without itself")
        << "" << 1 << "insert" << QVariant(7.75) << QVariant(2);
    QTest::newRow("insert into an empty group") << "" << 1 << "insertnew" << null << null;
    QTest::newRow("posted insert counts") << "" << 1 << "postinsert" << QVariant(7.75 + 2) << QVariant(3);
    // Row 1 moves to Bob on the 15th and joins id 4: 7.75 + 10 over 2 rows.
    QTest::newRow("post moving the row to another day")
        << "" << 1 << "moveday" << QVariant(7.75 + 10.0) << QVariant(2);
    // After the delete, id 3 is current and alone in Ann's day, at 3.75.
    QTest::newRow("deleted row leaves its group") << "" << 1 << "delete" << QVariant(3.75) << QVariant(1);
    QTest::newRow("filter that drops the posted row")
        << "Status = 'O'" << 1 << "status" << QVariant(3.75) << QVariant(1);
  }

  void aggregates()
  {
    QFETCH(QString, filter);
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(QVariant, total);
    QFETCH(QVariant, count);
    TTimeTableFixture f;
    f.AddDay();
    f.T.SetFilter(filter);
    QVERIFY(f.Go(row));
    // The action strings are matched exactly, apart from the insert family, which shares one
    // branch and is told apart by the day and the post.
    if (action == QLatin1String("edit") || action == QLatin1String("post")) {
      f.T.Edit();
      f.Reg->SetAsFloat(10);
      if (action == QLatin1String("post"))
        f.T.Post();
    } else if (action.startsWith(QLatin1String("insert")) || action == QLatin1String("postinsert")) {
      f.T.Insert();
      f.EmpName->SetAsString(QStringLiteral("Ann"));
      f.Day->SetAsDateTime(TTimeTableFixture::D(action == QLatin1String("insertnew") ? 16 : 14));
      f.Reg->SetAsFloat(2);
      if (action == QLatin1String("postinsert"))
        f.T.Post();
    } else if (action == QLatin1String("moveday")) {
      f.T.Edit();
      f.Day->SetAsDateTime(TTimeTableFixture::D(15));
      f.EmpName->SetAsString(QStringLiteral("Bob"));
      f.Reg->SetAsFloat(10);
      f.T.Post();
    } else if (action == QLatin1String("delete")) {
      f.T.Delete();
    } else if (action == QLatin1String("status")) {
      f.T.Edit();
      f.Status->SetAsString(QStringLiteral("I"));
      // The post drops id 1 out of the filtered view, so the next row, id 3, becomes current.
      f.T.Post(); // drops out; the other row of the day becomes current
      QCOMPARE(f.ID->AsInteger(), 3);
    }
    // Value gives the raw variant: monostate for NULL, double for the sum and qint64 for the
    // count. AsFloat reads a NULL as 0.
    const TFDValue sum = f.TotalHrs->Value();
    const TFDValue n = f.RecCount->Value();
    if (total.isNull()) {
      QVERIFY(std::holds_alternative<std::monostate>(sum));
      QVERIFY(std::holds_alternative<std::monostate>(n));
      QCOMPARE(f.TotalHrs->AsFloat(), 0.0);
    } else {
      QCOMPARE(std::get<double>(sum), total.toDouble());
      QCOMPARE(std::get<qint64>(n), count.toLongLong());
    }
  }

  // The group aggregate counts the same two rows under the date index and with no index at all.
  void aggregatesStayIndependentOfTheIndex()
  {
    TTimeTableFixture f;
    f.AddDay();
    f.T.SetIndexName(QStringLiteral("idxDateNameTime"));
    QVERIFY(f.Go(3));
    QCOMPARE(f.RecCount->AsInteger(), 2);
    f.T.SetIndexFieldNames(QString());
    QCOMPARE(f.RecCount->AsInteger(), 2);
  }

  void indexOrder_data()
  {
    QTest::addColumn<QString>("index");
    QTest::addColumn<QList<int>>("ids");
    // rows: 1 Ann 14 07:00, 2 Bob 14 08:00, 3 Ann 14 12:00, 4 Bob 15 08:00, 5 NULL name 14 09:00,
    //       6 "ann" 14 06:00, 7 Ann 14 07:00 (tie with 1)
    QTest::newRow("name, date, time")
        << "EmpName;TIME_CLOCK_DATE;StartTime" << QList<int>{5, 1, 7, 3, 2, 4, 6};
    QTest::newRow("date, name, time")
        << "TIME_CLOCK_DATE;EmpName;StartTime" << QList<int>{5, 1, 7, 3, 2, 6, 4};
    QTest::newRow("name alone keeps insert order") << "EmpName" << QList<int>{5, 1, 3, 7, 2, 4, 6};
    QTest::newRow("no index: insert order") << "" << QList<int>{1, 2, 3, 4, 5, 6, 7};
    // The list accepts a comma with spaces as its separator. The id breaks the tie between 2 and
    // 4, which both start at 08:00 once id 4 has been moved.
    QTest::newRow("start time, separator comma")
        << "StartTime, TIME_CLOCK_ID" << QList<int>{6, 1, 7, 2, 4, 5, 3};
  }

  void indexOrder()
  {
    QFETCH(QString, index);
    QFETCH(QList<int>, ids);
    TTimeTableFixture f;
    f.AddDay();
    // Id 5 is added and then edited so that its name is NULL.
    f.Add(5, QString(), 14, 9, 1);
    f.T.Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(5));
    f.T.Edit();
    f.EmpName->Clear();
    f.T.Post();
    f.Add(6, QStringLiteral("ann"), 14, 6, 1);
    f.Add(7, QStringLiteral("Ann"), 14, 7, 1);
    if (index == QLatin1String("StartTime, TIME_CLOCK_ID")) {
      // 4 starts on the 15th at 08:00, after 2 (14th 08:00); 5 at 09:00; fix 4 to the 14th at 08:00
      f.Go(4);
      f.T.Edit();
      f.Start->SetAsDateTime(TTimeTableFixture::D(14, 8));
      f.T.Post();
    }
    QVERIFY(f.Go(3));
    f.T.SetIndexFieldNames(index);
    QCOMPARE(f.Ids(), ids);
    // RecNo is the current row's position in the new order, plus one.
    QCOMPARE(f.ID->AsInteger(), 3); // switching the index keeps the current row
    QCOMPARE(f.T.RecNo(), int(ids.indexOf(3)) + 1);
  }

  void postMovesTheRowAndKeepsItCurrent()
  {
    TTimeTableFixture f;
    f.AddDay();
    QCOMPARE(f.Ids(), (QList<int>{1, 3, 2, 4}));
    QVERIFY(f.Go(1));
    f.T.Edit();
    f.EmpName->SetAsString(QStringLiteral("Cid"));
    // During the edit the index uses the stored name, so the row stays in place.
    QCOMPARE(f.Ids(), (QList<int>{1, 3, 2, 4})); // sorted by stored values until posted
    f.T.Post();
    QCOMPARE(f.Ids(), (QList<int>{3, 2, 4, 1}));
    QCOMPARE(f.ID->AsInteger(), 1);
    // The row moves to the end and stays current. Being on the last row does not set Eof.
    QCOMPARE(f.T.RecNo(), 4);
    QVERIFY(!f.T.Eof());
  }

  void filterAppliesToTheViewAndStoredValues()
  {
    TTimeTableFixture f;
    f.AddDay();
    f.T.SetFilter(QStringLiteral("EmpName = 'Ann'"));
    QCOMPARE(f.Ids(), (QList<int>{1, 3}));
    // A filter change moves the cursor to the first row of the new view.
    QCOMPARE(f.T.RecNo(), 1); // the first row of the new view
    QVERIFY(!f.T.Locate(QStringLiteral("TIME_CLOCK_ID"), qint64(2)));
    QCOMPARE(f.ID->AsInteger(), 1); // a failed locate keeps the current row
    f.T.Edit();
    f.EmpName->SetAsString(QStringLiteral("Zed"));
    // The edited row no longer passes the filter, yet it stays in view until the post. After the
    // post, id 3 takes its place as current.
    QCOMPARE(f.T.RecordCount(), 2); // the edited row stays until posted
    f.T.Post();
    QCOMPARE(f.Ids(), (QList<int>{3}));
    QCOMPARE(f.ID->AsInteger(), 3);
    QCOMPARE(f.T.ChangeCount(), 1);
    f.T.SetFilter(QString());
    QCOMPARE(f.T.RecordCount(), 4);
    // An unknown field in the text throws, and the filter keeps its previous value.
    QVERIFY_THROWS_EXCEPTION(Exception, f.T.SetFilter(QStringLiteral("Nope = 1")));
    QCOMPARE(f.T.Filter(), QString()); // a bad text leaves the filter
  }

  void filterChangeSettlesAPendingEdit()
  {
    TTimeTableFixture f;
    f.AddDay();
    f.Go(2);
    f.T.Edit();
    f.Reg->SetAsFloat(1);
    // A filter change posts the modified edit, which adds one change.
    f.T.SetFilter(QStringLiteral("EmpName = 'Bob'"));
    QCOMPARE(f.T.State(), dsBrowse);
    QCOMPARE(f.T.ChangeCount(), 1);
    f.T.Edit();
    // An index change cancels an unmodified edit, so the change count stays at 1.
    f.T.SetIndexName(QStringLiteral("idxDateNameTime")); // unmodified: cancelled
    QCOMPARE(f.T.State(), dsBrowse);
    QCOMPARE(f.T.ChangeCount(), 1);
  }

  void navigation()
  {
    TTimeTableFixture f;
    f.AddDay();
    QList<int> seen;
    for (f.T.First(); !f.T.Eof(); f.T.Next())
      seen << f.ID->AsInteger();
    QCOMPARE(seen, (QList<int>{1, 3, 2, 4}));
    // Next on the last row sets Eof and leaves the cursor on that row.
    QCOMPARE(f.ID->AsInteger(), 4); // Next at the end stays on the last row
    seen.clear();
    for (f.T.Last(); !f.T.Bof(); f.T.Prior())
      seen << f.ID->AsInteger();
    QCOMPARE(seen, (QList<int>{4, 2, 3, 1}));
    // Several fields go in one semicolon list with one value each. The match is case-sensitive and
    // exact to the millisecond.
    QVERIFY(f.T.Locate(QStringLiteral("EmpName;StartTime"),
                       {QStringLiteral("Bob"), TTimeTableFixture::D(14, 8)}));
    QCOMPARE(f.T.RecNo(), 3);
    QVERIFY(!f.T.Locate(QStringLiteral("EmpName;StartTime"),
                        {QStringLiteral("bob"), TTimeTableFixture::D(14, 8)})); // case-sensitive
    QVERIFY(!f.T.Locate(QStringLiteral("EmpName;StartTime"),
                        {QStringLiteral("Bob"), TTimeTableFixture::D(14, 8).AddMs(1)})); // to the ms
    QCOMPARE(f.T.RecNo(), 3);
    // A double matches the stored value of id 4.
    QVERIFY(f.T.Locate(QStringLiteral("REG_HRS"), 7.75)); // numbers by value
    QCOMPARE(f.ID->AsInteger(), 4);
    const TRowId id = f.T.CurrentRowId();
    f.T.First();
    QVERIFY(f.T.GotoRow(id));
    QCOMPARE(f.ID->AsInteger(), 4);
    // SetRecNo counts from 1 in view order, so 2 is id 3.
    f.T.SetRecNo(2);
    QCOMPARE(f.ID->AsInteger(), 3);
    // delete the last row: the new last row is current and Eof is set
    f.T.Last();
    // Deleting the last row makes the new last row current and sets Eof.
    f.T.Delete();
    QCOMPARE(f.ID->AsInteger(), 2);
    QVERIFY(f.T.Eof());
  }

  void changeLog()
  {
    TTimeTableFixture f;
    f.AddDay();
    QVERIFY(!f.T.UpdatesPending());
    f.Go(1);
    f.T.Edit();
    f.Reg->SetAsFloat(1);
    f.T.Post();
    f.Add(9, QStringLiteral("Cid"), 14, 6, 2); // inserted
    f.Go(2);
    f.T.Delete(); // deleted
    f.Go(1);
    f.T.Edit();
    f.Reg->SetAsFloat(2);
    // A row modified again keeps one log entry, which holds its first originals.
    f.T.Post(); // modified again: still one entry with the first originals
    QCOMPARE(f.T.ChangeCount(), 3);
    f.Go(9);
    f.T.Edit();
    f.Reg->SetAsFloat(3);
    f.T.Post(); // an inserted row stays inserted
    f.T.SetFilter(QStringLiteral("EmpName = 'Nobody'"));
    QCOMPARE(f.T.ChangeCount(), 3); // the whole table, whatever the filter

    // The delta lists the rows in the order of their first change: id 1 modified, id 9 inserted,
    // id 2 deleted. REG_HRS is stored as BCD scaled by 10000, so 4.0 reads as 40000.
    TFDDocument delta = f.T.BuildDelta();
    QCOMPARE(delta.Tables.size(), size_t(1));
    const TFDTable &t = delta.Tables[0];
    QCOMPARE(t.Rows.size(), size_t(3));
    QCOMPARE(t.Rows[0].RowState, TFDRowState::Modified);
    QCOMPARE(t.Rows[1].RowState, TFDRowState::Inserted);
    QCOMPARE(t.Rows[2].RowState, TFDRowState::Deleted);
    const int reg = t.ColumnIndex(u"REG_HRS");
    QCOMPARE(std::get<TBcd>(t.Rows[0].Original[size_t(reg)]).Scaled, qint64(40000));
    QCOMPARE(std::get<TBcd>(t.Rows[0].Current[size_t(reg)]).Scaled, qint64(20000));
    QCOMPARE(std::get<TBcd>(t.Rows[1].Current[size_t(reg)]).Scaled, qint64(30000));
    // An inserted row has no originals and a deleted row has no current values.
    QVERIFY(!t.Rows[1].HasOriginal);
    QVERIFY(!t.Rows[2].HasCurrent);
    QCOMPARE(delta.Changes.size(), size_t(3));
    for (int i = 0; i < 3; ++i) {
      // Change numbers run from 1 in log order, and each one names its row.
      QCOMPARE(delta.Changes[size_t(i)].ChangeNumber, i + 1);
      QCOMPARE(delta.Changes[size_t(i)].RowID, t.Rows[size_t(i)].RowID);
    }

    f.T.SetFilter(QString());
    // Cancelling every update restores the whole table: id 9 goes, id 2 comes back and id 1 has 4
    // hours again.
    f.T.CancelUpdates();
    QCOMPARE(f.T.ChangeCount(), 0);
    QCOMPARE(f.Ids(), (QList<int>{1, 3, 2, 4}));
    f.Go(1);
    QCOMPARE(f.Reg->AsFloat(), 4.0);

    f.T.Edit();
    f.Reg->SetAsFloat(5);
    f.T.Post();
    f.Add(10, QStringLiteral("Dee"), 14, 6, 2);
    // Deleting the inserted id 10 removes its log entry, leaving only id 1's edit.
    f.T.Delete(); // an inserted row deleted again leaves no trace
    QCOMPARE(f.T.ChangeCount(), 1);
    f.T.CommitUpdates();
    QVERIFY(!f.T.UpdatesPending());
    f.Go(1);
    f.T.Edit();
    f.Reg->SetAsFloat(6);
    f.T.Post();
    const TFDTable t2 = f.T.BuildDelta().Tables[0];
    // After the commit, the originals are the committed 5 hours.
    QCOMPARE(std::get<TBcd>(t2.Rows[0].Original[size_t(reg)]).Scaled,
             qint64(50000)); // commit moved originals
  }

  // Reverting the current row undoes its change alone: a modified row gets its originals back, an
  // inserted one goes, a pending edit is dropped; the other rows keep their logged changes.
  void revertRecordUndoesOnlyTheCurrentRow_data()
  {
    // Each row gives the id to revert, the ids expected afterwards, the expected change count, and
    // the hours expected for ids 1 and 2.
    QTest::addColumn<int>("revert");
    QTest::addColumn<QList<int>>("idsAfter");
    QTest::addColumn<int>("changesAfter");
    QTest::addColumn<double>("regOfOne");
    QTest::addColumn<double>("regOfTwo");
    // The setup logs three changes: id 1 set to 5 hours, id 2 set to 6, and id 9 inserted on Ann's
    // 14th at 14:00, which sorts between 3 and 2. Reverting id 1 brings back its 4 hours and
    // leaves two changes.
    QTest::newRow("modified row") << 1 << QList<int>{1, 3, 9, 2, 4} << 2 << 4.0 << 6.0;
    QTest::newRow("inserted row") << 9 << QList<int>{1, 3, 2, 4} << 2 << 5.0 << 6.0;
    // A pending edit of id 4 is dropped, while the three logged changes stay.
    QTest::newRow("row edited, not posted") << 4 << QList<int>{1, 3, 9, 2, 4} << 3 << 5.0 << 6.0;
  }
  void revertRecordUndoesOnlyTheCurrentRow()
  {
    QFETCH(int, revert);
    TTimeTableFixture f;
    f.AddDay();
    for (const auto &[id, reg] : {std::pair{1, 5.0}, std::pair{2, 6.0}}) {
      f.Go(id);
      f.T.Edit();
      f.Reg->SetAsFloat(reg);
      f.T.Post();
    }
    f.Add(9, QStringLiteral("Ann"), 14, 14, 1);
    QCOMPARE(f.T.ChangeCount(), 3);
    f.Go(revert);
    if (revert == 4) {
      f.T.Edit();
      f.Reg->SetAsFloat(7);
    }
    f.T.RevertRecord();
    QCOMPARE(f.T.State(), dsBrowse);
    QTEST(f.Ids(), "idsAfter");
    QTEST(f.T.ChangeCount(), "changesAfter");
    QVERIFY(f.Go(1));
    QTEST(f.Reg->AsFloat(), "regOfOne");
    QVERIFY(f.Go(2));
    QTEST(f.Reg->AsFloat(), "regOfTwo");
    QVERIFY(f.Go(4));
    QCOMPARE(f.Reg->AsFloat(), 7.75);
  }

  void insertCancelAndDeleteKeepTheCursorSane()
  {
    TTimeTableFixture f;
    f.AddDay();
    f.Go(3);
    f.T.Insert();
    // During an insert the cursor points at no stored row: RecNo is 0 and the row id is -1.
    QCOMPARE(f.T.RecNo(), 0);
    QCOMPARE(f.T.CurrentRowId(), TRowId(-1));
    f.T.Cancel();
    QCOMPARE(f.ID->AsInteger(), 3);
    f.T.Edit();
    f.Reg->SetAsFloat(1);
    // Unlike Delete during an insert, Delete during an edit removes the stored row. The unposted
    // edit is not logged, so only the deletion counts.
    f.T.Delete(); // deletes the row being edited
    QCOMPARE(f.T.State(), dsBrowse);
    QCOMPARE(f.Ids(), (QList<int>{1, 2, 4}));
    QCOMPARE(f.ID->AsInteger(), 2);
    QCOMPARE(f.T.ChangeCount(), 1);
  }

  // Random edits, inserts, deletes, filter and index changes on a table large enough for the
  // hash-picked candidates and the cached views of earlier filters; after every step the view and the
  // day aggregates must equal what a plain scan of a reference copy gives.
  void randomOperationsMatchAPlainScan()
  {
    // Reference copy of a row. Seq records insertion order and breaks ties between equal index
    // keys.
    struct TRef {
      int Id;
      QString Name;
      QString Status;
      int Day;
      int Hour;
      // Quarter hours keep every sum exact, since quarters / 4.0 is representable in a double.
      int Reg; // quarter hours
      int Seq;
    };
    TTimeTableFixture f;
    std::vector<TRef> ref;
    // A fixed seed makes every run repeat the same operations.
    QRandomGenerator random(20261214);
    const QStringList names = {QStringLiteral("Ann"),   QStringLiteral("Bob"), QStringLiteral("Cid"),
                               QStringLiteral("O'Dee"), QStringLiteral("Eve"), QStringLiteral("Fay")};
    int nextId = 1, seq = 0;
    auto addRow = [&]() {
      TRef r{nextId++,
             names[random.bounded(6)],
             random.bounded(3) ? QStringLiteral("O") : QStringLiteral("I"),
             14 + random.bounded(3),
             6 + random.bounded(10),
             random.bounded(40),
             seq++};
      f.Add(r.Id, r.Name, r.Day, r.Hour, r.Reg / 4.0, 0, r.Status);
      ref.push_back(r);
    };
    for (int i = 0; i < 300; ++i)
      addRow();
    // The starting rows are committed, so the change log starts empty.
    f.T.CommitUpdates();

    struct TFilterCase {
      QString Text;
      std::function<bool(const TRef &)> Pass;
    };
    // Each filter text is paired with a predicate over the reference. The doubled quote tests
    // escaping, and REG_HRS >= 2 becomes 8 quarters.
    const std::vector<TFilterCase> filters = {
        {QString(), [](const TRef &) { return true; }},
        {QStringLiteral("Status = 'O'"), [](const TRef &r) { return r.Status == QLatin1String("O"); }},
        {QStringLiteral("EmpName = 'O''Dee' AND TIME_CLOCK_DATE = '2026-12-15'"),
         [](const TRef &r) { return r.Name == QLatin1String("O'Dee") && r.Day == 15; }},
        {QStringLiteral("EmpName = 'Ann' AND Status = 'O' AND TIME_CLOCK_DATE = '2026-12-14'"),
         [](const TRef &r) {
           return r.Name == QLatin1String("Ann") && r.Status == QLatin1String("O") && r.Day == 14;
         }},
        {QStringLiteral("Status <> 'I' AND REG_HRS >= 2"),
         [](const TRef &r) { return r.Status != QLatin1String("I") && r.Reg >= 8; }},
        {QStringLiteral("TIME_CLOCK_ID = 7"), [](const TRef &r) { return r.Id == 7; }},
    };
    int filter = 0;
    bool byDate = false;
    // The expected view: filter the reference and sort it by the current index's keys, then by
    // Seq. QString's operator< is case-sensitive, like the index order.
    auto expected = [&]() {
      std::vector<const TRef *> rows;
      for (const TRef &r : ref)
        if (filters[size_t(filter)].Pass(r))
          rows.push_back(&r);
      std::sort(rows.begin(), rows.end(), [&](const TRef *a, const TRef *b) {
        const auto ka = byDate ? std::make_tuple(a->Day, a->Name, a->Hour) : std::make_tuple(0, a->Name, 0);
        const auto kb = byDate ? std::make_tuple(b->Day, b->Name, b->Hour) : std::make_tuple(0, b->Name, 0);
        // For the name index the keys are compared one by one, so ka and kb are used only for the
        // date index.
        if (!byDate) {
          if (a->Name != b->Name)
            return a->Name < b->Name;
          if (a->Day != b->Day)
            return a->Day < b->Day;
          if (a->Hour != b->Hour)
            return a->Hour < b->Hour;
          return a->Seq < b->Seq;
        }
        return ka != kb ? ka < kb : a->Seq < b->Seq;
      });
      QList<int> ids;
      for (const TRef *r : rows)
        ids << r->Id;
      return ids;
    };
    auto find = [&](int id) {
      return std::find_if(ref.begin(), ref.end(), [id](const TRef &r) { return r.Id == id; });
    };

    // Operations: 0-1 change the filter, 2 switches the index, 3 adds a row, 4 deletes a random
    // row, and 5-9 edit one.
    for (int step = 0; step < 600; ++step) {
      const int op = random.bounded(10);
      if (op < 2) {
        filter = random.bounded(int(filters.size()));
        f.T.SetFilter(filters[size_t(filter)].Text);
      } else if (op == 2) {
        byDate = !byDate;
        f.T.SetIndexName(byDate ? QStringLiteral("idxDateNameTime") : QStringLiteral("idxNameDateTime"));
      } else if (op == 3) {
        addRow();
      } else if (!f.T.IsEmpty()) {
        // Picks a random row of the view and finds its copy in the reference by id.
        f.T.SetRecNo(1 + random.bounded(f.T.RecordCount()));
        auto r = find(f.ID->AsInteger());
        if (op == 4) {
          f.T.Delete();
          ref.erase(r);
        } else {
          f.T.Edit();
          if (random.bounded(2)) {
            r->Name = names[random.bounded(6)];
            f.EmpName->SetAsString(r->Name);
          }
          if (random.bounded(2)) {
            r->Status = random.bounded(2) ? QStringLiteral("O") : QStringLiteral("I");
            f.Status->SetAsString(r->Status);
          }
          if (random.bounded(3) == 0) {
            r->Day = 14 + random.bounded(3);
            // The start time moves with the day, so the hour in the reference still matches
            // StartTime.
            f.Day->SetAsDateTime(TTimeTableFixture::D(r->Day));
            f.Start->SetAsDateTime(TTimeTableFixture::D(r->Day, r->Hour));
          }
          // Every edit assigns the hours, so the record is always modified and Post really posts.
          r->Reg = random.bounded(40);
          f.Reg->SetAsFloat(r->Reg / 4.0);
          f.T.Post();
        }
      }
      QCOMPARE(f.Ids(), expected());
      // The group is the current row's employee and day, counted only among rows that pass the
      // current filter.
      if (!f.T.IsEmpty()) {
        const auto r = find(f.ID->AsInteger());
        int count = 0, quarters = 0;
        for (const TRef &o : ref)
          if (filters[size_t(filter)].Pass(o) && o.Name == r->Name && o.Day == r->Day) {
            ++count;
            quarters += o.Reg;
          }
        QCOMPARE(f.RecCount->AsInteger(), count);
        QCOMPARE(f.TotalHrs->AsFloat(), quarters / 4.0);
      }
    }
  }

  void emptyDataSetAndAutoIncrement()
  {
    TTimeTableFixture f;
    f.AddDay();
    f.Go(1);
    f.T.Edit();
    f.Reg->SetAsFloat(1);
    f.T.Post();
    f.T.EmptyDataSet();
    QCOMPARE(f.T.RecordCount(), 0);
    QCOMPARE(f.T.ChangeCount(), 0);
    QCOMPARE(f.T.State(), dsBrowse);
    f.T.Close();
    // EmptyDataSet on a closed table also opens it.
    f.T.EmptyDataSet(); // opens a closed table
    QCOMPARE(f.T.State(), dsBrowse);

    TMemTable t;
    TField *key = t.AddField(QStringLiteral("ID"), ftInteger);
    key->SetAutoIncrement(true);
    t.Open();
    t.Append();
    // Auto-increment keys for new rows count down from -1.
    QCOMPARE(key->AsInteger(), -1);
    t.Post();
    t.Append();
    QCOMPARE(key->AsInteger(), -2);
  }
};

QTEST_GUILESS_MAIN(TestMemTable)
#include "tst_MemTable.moc"
