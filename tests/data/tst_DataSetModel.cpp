/*
 * Checks that TDataSetModel, a Qt item model over a TMemTable, turns each change of the table into
 * the matching row signal and keeps its current row in step with the table's cursor in both
 * directions. Each test wraps the model in a QAbstractItemModelTester, which checks every emitted
 * signal for consistency. The tests cover display, edit and per-field roles, moves caused by a
 * post, filter resets, re-entry from an after-post handler, a chosen list of columns, and a table
 * destroyed before its model.
 */
#include "MemTableFixture.h"
#include "framework/data/DataSetModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

class TestDataSetModel : public QObject {
  Q_OBJECT

private slots:
  // Every change of the table reaches the model as the matching signal; the tester checks their
  // consistency after each one.
  void followsTheTable()
  {
    TTimeTableFixture f;
    TDataSetModel model(&f.T);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy current(&model, &TDataSetModel::currentRowChanged);

    // The rows appear in index order (ids 1, 3, 2, 4), so row 2 is id 2 and row 3 is id 4.
    f.AddDay(); // four inserts
    QCOMPARE(inserted.size(), 4);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), f.T.FieldCount());
    const int name = f.EmpName->Index();
    QCOMPARE(model.data(model.index(2, name)).toString(), QStringLiteral("Bob"));
    QCOMPARE(model.data(model.index(3, f.Details->Index())).toString(), QStringLiteral("I:7.75"));
    QCOMPARE(model.data(model.index(0, f.Reg->Index()), Qt::EditRole).toDouble(), 4.0);
    // A NULL value reads as an invalid QVariant in the edit role, not as zero or an empty string.
    QVERIFY(!model.data(model.index(0, f.Code->Index()), Qt::EditRole).isValid()); // NULL
    // FieldRole plus a field index reads that field whatever column the index names, so column 0
    // still returns the name.
    QCOMPARE(model.data(model.index(1, 0), TDataSetModel::FieldRole + name).toString(),
             QStringLiteral("Ann"));
    QCOMPARE(model.roleNames().value(TDataSetModel::FieldRole + name), QByteArray("EmpName"));

    // an edit shows its buffer in the current row
    f.Go(1);
    // Go takes a TIME_CLOCK_ID, and id 1 sits at view row 0.
    QCOMPARE(model.CurrentRow(), 0);
    changed.clear();
    f.T.Edit();
    f.Reg->SetAsFloat(2);
    QVERIFY(!changed.isEmpty());
    // Before the post, the current row shows the edit buffer's value rather than the stored 4.
    QCOMPARE(model.data(model.index(0, f.Reg->Index())).toString(), QStringLiteral("2"));
    // post moving the row to the end
    f.EmpName->SetAsString(QStringLiteral("Zed"));
    current.clear();
    // Renaming the first row to "Zed" sorts it past every other name, so the post moves it from
    // row 0 to row 3. The model reports this as one rowsMoved, not as a remove and an insert, and
    // the current row follows it.
    f.T.Post();
    QCOMPARE(moved.size(), 1);
    QCOMPARE(model.data(model.index(3, name)).toString(), QStringLiteral("Zed"));
    QCOMPARE(model.CurrentRow(), 3);
    QCOMPARE(current.last().at(0).toInt(), 3);

    // a post that the filter drops, then a delete
    f.T.SetFilter(QStringLiteral("Status = 'O'"));
    // A filter change resets the model. Id 4 has status I, so three rows remain.
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 3);
    f.T.First();
    f.T.Edit();
    f.Status->SetAsString(QStringLiteral("I"));
    // The posted status no longer passes the filter, so that row leaves as a single rowsRemoved.
    f.T.Post();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(model.rowCount(), 2);
    f.T.Delete();
    QCOMPARE(removed.size(), 2);
    QCOMPARE(model.rowCount(), 1);

    // selecting a row in the model moves the table
    f.T.SetFilter(QString());
    // Model rows count from 0 and RecNo counts from 1, so row 2 is RecNo 3.
    model.SetCurrentRow(2);
    QCOMPARE(f.T.RecNo(), 3);
    QCOMPARE(model.CurrentRow(), 2);

    // Undoing every logged change brings back both rows that the post and the delete took out.
    f.T.CancelUpdates();
    QCOMPARE(model.rowCount(), 4);
    f.T.Close();
    QCOMPARE(model.rowCount(), 0);
    // Loading an empty TFDTable leaves the model with no rows.
    f.T.LoadFromFDTable(TFDTable());
    QCOMPARE(model.rowCount(), 0);
  }

  // An after-post handler may do anything to the table while the post was started by navigation,
  // an insert or a filter change; the table and the model stay consistent.
  void reentryFromAfterPost_data()
  {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("action");
    // Six triggers times seven actions give 42 rows. Each trigger, besides Post itself, settles
    // the pending edit by posting it, and that post is what runs the handler.
    const char *const triggers[] = {"Post", "Next", "Insert", "SetFilter", "Locate", "SetIndex"};
    const char *const actions[] = {"close", "load", "empty", "delete", "nested", "filter", "cancelupdates"};
    for (const char *t : triggers)
      for (const char *a : actions)
        QTest::addRow("%s, after-post %s", t, a) << QString::fromLatin1(t) << QString::fromLatin1(a);
  }

  void reentryFromAfterPost()
  {
    QFETCH(QString, trigger);
    QFETCH(QString, action);
    TTimeTableFixture f;
    f.AddDay();
    TDataSetModel model(&f.T);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Stops the handler from acting again when its own "nested" post runs AfterPost.
    bool inner = false;
    f.T.AfterPost = [&](TMemTable *t, TRowId) {
      if (inner)
        return;
      inner = true;
      if (action == QLatin1String("close"))
        t->Close();
      else if (action == QLatin1String("load"))
        t->LoadFromFDTable(TFDTable());
      else if (action == QLatin1String("empty"))
        t->EmptyDataSet();
      else if (action == QLatin1String("delete"))
        t->Delete();
      else if (action == QLatin1String("nested")) {
        t->First();
        t->Edit();
        f.EmpName->SetAsString(QStringLiteral("Zed"));
        t->Post();
      } else if (action == QLatin1String("filter"))
        t->SetFilter(QStringLiteral("EmpName = 'Bob'"));
      else if (action == QLatin1String("cancelupdates"))
        t->CancelUpdates();
      inner = false;
    };
    // A modified edit on id 3 gives every trigger an edit to post.
    f.Go(3);
    f.T.Edit();
    f.Reg->SetAsFloat(1);
    try {
      if (trigger == QLatin1String("Post"))
        f.T.Post();
      else if (trigger == QLatin1String("Next"))
        f.T.Next();
      else if (trigger == QLatin1String("Insert"))
        f.T.Insert();
      else if (trigger == QLatin1String("SetFilter"))
        f.T.SetFilter(QStringLiteral("Status = 'O'"));
      else if (trigger == QLatin1String("Locate"))
        f.Go(4);
      else if (trigger == QLatin1String("SetIndex"))
        f.T.SetIndexName(QStringLiteral("idxDateNameTime"));
    } catch (const Exception &) {
      // When the handler closes the table, the rest of the trigger may fail. Any other action must
      // not throw.
      QCOMPARE(action, QStringLiteral("close")); // only a closed table refuses the rest
    }
    // Consistency checks that hold whatever the handler did: the model's row count, a round trip
    // from view row to row id and back for every row, and a cursor inside the view that points at
    // its own row.
    QCOMPARE(model.rowCount(), f.T.RecordCount());
    for (int row = 0; row < f.T.RecordCount(); ++row)
      QCOMPARE(f.T.ViewRowOf(f.T.ViewRowId(row)), row);
    if (f.T.State() == dsBrowse && !f.T.IsEmpty()) {
      QVERIFY(f.T.RecNo() >= 1 && f.T.RecNo() <= f.T.RecordCount());
      QCOMPARE(f.T.ViewRowOf(f.T.CurrentRowId()), f.T.RecNo() - 1);
    }
    // During an insert RecNo is 0, so the model's current row is compared only outside that state.
    if (f.T.Active() && f.T.State() != dsInsert)
      QCOMPARE(model.CurrentRow(), f.T.RecNo() - 1);
  }

  void chosenColumnsAndTableGoingFirst()
  {
    auto f = std::make_unique<TTimeTableFixture>();
    f->AddDay();
    TDataSetModel model(&f->T);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Field names match regardless of case, and the columns follow this list's order.
    model.SetFieldNames({QStringLiteral("empname"), QStringLiteral("REG_HRS")});
    QCOMPARE(model.columnCount(), 2);
    // The header shows the field's own spelling, not the one passed in.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("EmpName"));
    // Column 1 is REG_HRS, and row 3 is id 4 with 7.75 hours.
    QCOMPARE(model.data(model.index(3, 1)).toString(), QStringLiteral("7.75"));
    // Destroying the fixture destroys the table first. The model must then report no rows and no
    // columns.
    f.reset();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
  }
};

QTEST_GUILESS_MAIN(TestDataSetModel)
#include "tst_DataSetModel.moc"
