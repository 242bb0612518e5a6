#include "framework/data/DataSetModel.h"
#include "framework/data/MemTable.h"

#include <QAbstractItemModelTester>
#include <QtTest>

// Orders and their lines: the lines table follows the current order's SO_ID.
struct TOrderLines {
  TMemTable Orders{QStringLiteral("Orders")};
  TMemTable Lines{QStringLiteral("Lines")};
  TField *OrderID, *OrderName;
  TField *LineID, *LineSO, *Height, *Qty, *Additional;
  TAggregate *Total;

  TOrderLines()
  {
    OrderID = Orders.AddField(QStringLiteral("SO_ID"), ftInteger);
    OrderName = Orders.AddField(QStringLiteral("SUBJECT"), ftString, 20);
    Orders.SetIndexFieldNames(QStringLiteral("SUBJECT"));
    Orders.Open();
    LineID = Lines.AddField(QStringLiteral("LINE_ID"), ftInteger);
    LineSO = Lines.AddField(QStringLiteral("so_id"), ftInteger);
    Height = Lines.AddField(QStringLiteral("Height"), ftString, 10);
    Qty = Lines.AddField(QStringLiteral("NoOfDoors"), ftInteger);
    Additional = Lines.AddField(QStringLiteral("Additional"), ftBoolean);
    Lines.SetIndexFieldNames(QStringLiteral("SO_ID;Height"));
    TField *qty = Qty;
    Total = Lines.AddAggregate(QStringLiteral("TotalDoors"), TAggregateKind::Sum, QString(),
                               [qty](const TRowValues &r) { return r.AsFloat(qty); });
    Lines.Open();
    // orders 10 (b), 20 (a), 30 (c, no lines) and a row without an order key
    AddOrder(10, QStringLiteral("b"));
    AddOrder(20, QStringLiteral("a"));
    AddOrder(30, QStringLiteral("c"));
    Orders.Append();
    OrderName->SetAsString(QStringLiteral("d"));
    Orders.Post();
    AddLine(1, 10, QStringLiteral("7'0\""), 3);
    AddLine(2, 20, QStringLiteral("6'8\""), 5);
    AddLine(3, 10, QStringLiteral("6'8\""), 4);
    AddLine(4, 10, QStringLiteral("6'6\""), 2, true);
    AddLine(5, 20, QStringLiteral("7'0\""), 1);
    Orders.CommitUpdates();
    Lines.CommitUpdates();
    Orders.First();
    Lines.SetMasterSource(&Orders, QStringLiteral("SO_ID"));
  }

  void AddOrder(int id, const QString &name)
  {
    Orders.Append();
    OrderID->SetAsInteger(id);
    OrderName->SetAsString(name);
    Orders.Post();
  }
  void AddLine(int id, int so, const QString &height, int qty, bool additional = false)
  {
    Lines.Append();
    LineID->SetAsInteger(id);
    LineSO->SetAsInteger(so);
    Height->SetAsString(height);
    Qty->SetAsInteger(qty);
    Additional->SetAsBoolean(additional);
    Lines.Post();
  }
  void GoOrder(int id) { QVERIFY(Orders.Locate(QStringLiteral("SO_ID"), qint64(id))); }
  // LINE_IDs of the view, in order
  QList<int> Shown()
  {
    QList<int> ids;
    for (int row = 0; row < Lines.RecordCount(); ++row)
      ids << int(ValueAsLargeInt(Lines.ViewValue(row, LineID)));
    return ids;
  }
};

class TestMasterDetail : public QObject {
  Q_OBJECT

private slots:
  // The detail shows the current order's lines in its index order, with its own filter on top, and
  // the aggregate counts exactly those rows.
  void detailFollowsTheMastersKey_data()
  {
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("total"); // -1: NULL
    QTest::newRow("order 10") << 10 << QString() << QList<int>{4, 3, 1} << 9;
    QTest::newRow("order 20") << 20 << QString() << QList<int>{2, 5} << 6;
    QTest::newRow("order without lines") << 30 << QString() << QList<int>{} << -1;
    QTest::newRow("order 10, regular lines") << 10 << QStringLiteral("Additional=0") << QList<int>{3, 1} << 7;
    QTest::newRow("order 10, additional lines") << 10 << QStringLiteral("Additional=1") << QList<int>{4} << 2;
    QTest::newRow("order 20, additional lines") << 20 << QStringLiteral("Additional=1") << QList<int>{} << -1;
  }
  void detailFollowsTheMastersKey()
  {
    QFETCH(int, order);
    QFETCH(QString, filter);
    QFETCH(QList<int>, lines);
    QFETCH(int, total);
    TOrderLines f;
    f.Lines.SetFilter(filter);
    f.GoOrder(order);
    QCOMPARE(f.Shown(), lines);
    QCOMPARE(f.Lines.IsEmpty(), lines.isEmpty());
    QCOMPARE(f.Total->IsNull(), total < 0);
    if (total >= 0)
      QCOMPARE(f.Total->AsInteger(), total);
    if (!lines.isEmpty()) {
      QCOMPARE(f.Lines.RecNo(), 1);
      QCOMPARE(f.LineID->AsInteger(), lines.first());
    }
    // a line of another order cannot be located
    QVERIFY(!f.Lines.Locate(QStringLiteral("LINE_ID"), qint64(order == 10 ? 2 : 1)));
  }

  // Without a key to follow the detail is empty; ending the link shows every row again.
  void noMasterKeyShowsNothing()
  {
    TOrderLines f;
    QCOMPARE(f.OrderName->AsString(), QStringLiteral("a")); // the master's first row after the link
    QCOMPARE(f.Shown(), (QList<int>{2, 5}));
    QVERIFY(f.Orders.Locate(QStringLiteral("SUBJECT"), QStringLiteral("d"))); // NULL SO_ID
    QVERIFY(f.Lines.IsEmpty());
    QVERIFY(f.Total->IsNull());
    f.GoOrder(10);
    f.Orders.SetFilter(QStringLiteral("SO_ID = 99")); // master empty
    QVERIFY(f.Lines.IsEmpty());
    f.Orders.SetFilter(QString());
    QCOMPARE(f.Shown(), (QList<int>{2, 5}));
    f.Orders.Close();
    QVERIFY(f.Lines.IsEmpty());
    QCOMPARE(f.LineID->AsInteger(), 0);
    f.Lines.SetMasterSource(nullptr, QString());
    QCOMPARE(f.Shown(), (QList<int>{4, 3, 1, 2, 5}));
    QCOMPARE(f.Total->AsInteger(), 15);
  }

  // The key of a master row being edited is its buffer; a cancel puts the stored key back, and a
  // post of the key moves the lines with it.
  void masterEditsMoveTheRange()
  {
    TOrderLines f;
    f.GoOrder(30);
    QVERIFY(f.Lines.IsEmpty());
    f.Orders.Edit();
    f.OrderID->SetAsInteger(10);
    QCOMPARE(f.Shown(), (QList<int>{4, 3, 1}));
    f.Orders.Cancel();
    QVERIFY(f.Lines.IsEmpty());
    f.Orders.Edit();
    f.OrderID->SetAsInteger(20);
    f.Orders.Post();
    QCOMPARE(f.Shown(), (QList<int>{2, 5}));
    QCOMPARE(f.Total->AsInteger(), 6);
  }

  // A pending edit of a line is settled before the lines follow another order: posted when
  // modified, cancelled otherwise (no post event then).
  void masterMoveSettlesThePendingEdit_data()
  {
    QTest::addColumn<bool>("modify");
    QTest::newRow("modified: posted") << true;
    QTest::newRow("unmodified: cancelled") << false;
  }
  void masterMoveSettlesThePendingEdit()
  {
    QFETCH(bool, modify);
    TOrderLines f;
    int posts = 0;
    f.Lines.BeforePost = [&posts](TMemTable *) { ++posts; };
    f.GoOrder(10);
    f.Lines.Edit();
    if (modify)
      f.Qty->SetAsInteger(40);
    f.GoOrder(20);
    QCOMPARE(f.Lines.State(), dsBrowse);
    QCOMPARE(posts, modify ? 1 : 0);
    QCOMPARE(f.Lines.ChangeCount(), modify ? 1 : 0);
    QCOMPARE(f.Total->AsInteger(), 6);
    f.GoOrder(10);
    QCOMPARE(f.Total->AsInteger(), modify ? 47 : 9);
  }

  // A new line takes the order's key (its change event runs) and stays in view; a line posted
  // with another key leaves the view.
  void insertTakesTheKeyAndAPostedKeyChangeLeaves()
  {
    TOrderLines f;
    f.GoOrder(20);
    QStringList changes;
    f.LineSO->OnChange = [&changes](TField *s) { changes << s->AsString(); };
    f.Lines.Append();
    QCOMPARE(f.LineSO->AsInteger(), 20);
    QCOMPARE(changes, QStringList{QStringLiteral("20")});
    f.LineID->SetAsInteger(6);
    f.Height->SetAsString(QStringLiteral("8'0\""));
    f.Qty->SetAsInteger(10);
    f.Lines.Post();
    QCOMPARE(f.Shown(), (QList<int>{2, 5, 6}));
    QCOMPARE(f.LineID->AsInteger(), 6);
    QCOMPARE(f.Total->AsInteger(), 16);

    f.Lines.First();
    f.Lines.Edit();
    f.LineSO->SetAsInteger(10);
    QCOMPARE(f.Total->AsInteger(), 16); // stored values until the post
    f.Lines.Post();
    QCOMPARE(f.Shown(), (QList<int>{5, 6}));
    QCOMPARE(f.Total->AsInteger(), 11);
    f.GoOrder(10);
    QCOMPARE(f.Shown(), (QList<int>{4, 2, 3, 1}));
  }

  // A reload of either side keeps the link: the lines follow the master's first row after its
  // load, and a load of the lines shows only the current order's.
  void loadsKeepTheLink()
  {
    TOrderLines f;
    f.GoOrder(10);
    TFDTable lines;
    lines.Name = QStringLiteral("qryLines");
    for (const char *c : {"LINE_ID", "SO_ID", "NoOfDoors"}) {
      TFDColumn col;
      col.Name = QString::fromLatin1(c);
      col.DataType = QStringLiteral("Int32");
      lines.Columns.push_back(col);
    }
    for (const auto &[id, so, qty] :
         std::vector<std::tuple<int, int, int>>{{7, 10, 1}, {8, 20, 2}, {9, 10, 3}}) {
      TFDRow row;
      row.RowID = id;
      row.HasCurrent = true;
      row.Current = {qint64(id), qint64(so), qint64(qty)};
      lines.Rows.push_back(row);
    }
    int scrolls = 0;
    f.Lines.AfterScroll = [&scrolls](TMemTable *) { ++scrolls; };
    f.Lines.LoadFromFDTable(lines);
    QCOMPARE(f.Shown(), (QList<int>{7, 9}));
    QCOMPARE(f.Total->AsInteger(), 4);
    scrolls = 0;
    TFDTable orders;
    orders.Name = QStringLiteral("qryOrders");
    TFDColumn id;
    id.Name = QStringLiteral("SO_ID");
    id.DataType = QStringLiteral("Int32");
    orders.Columns.push_back(id);
    TFDRow row;
    row.HasCurrent = true;
    row.Current = {qint64(20)};
    orders.Rows.push_back(row);
    f.Orders.LoadFromFDTable(orders);
    QCOMPARE(f.Shown(), (QList<int>{8}));
    QCOMPARE(scrolls, 1);
  }

  // The model over the lines sees a reset for each new range, and its current row is the first
  // line; moves within one order do not reset it.
  void modelFollowsTheRange()
  {
    TOrderLines f;
    TDataSetModel model(&f.Lines);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    f.GoOrder(10);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.CurrentRow(), 0);
    f.GoOrder(30);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.CurrentRow(), -1);
    // another master row with the same key leaves the lines alone
    f.AddOrder(30, QStringLiteral("e"));
    const int resets = reset.size();
    f.GoOrder(30);
    QCOMPARE(reset.size(), resets);
    f.GoOrder(20);
    model.SetCurrentRow(1);
    QCOMPARE(f.LineID->AsInteger(), 5);
    f.Lines.Edit();
    f.Qty->SetAsInteger(7);
    f.Lines.Post();
    QCOMPARE(model.data(model.index(1, f.Qty->Index())).toInt(), 7);
  }

  void linkErrors()
  {
    TOrderLines f;
    QVERIFY_THROWS_EXCEPTION(Exception, f.Lines.SetMasterSource(&f.Lines, QStringLiteral("SO_ID")));
    QVERIFY_THROWS_EXCEPTION(Exception, f.Lines.SetMasterSource(&f.Orders, QStringLiteral("NOPE")));
    QVERIFY_THROWS_EXCEPTION(Exception, f.Lines.SetMasterSource(&f.Orders, QStringLiteral("SO_ID"),
                                                                QStringLiteral("SO_ID;Height")));
    QCOMPARE(f.Lines.MasterSource(), &f.Orders); // a refused link keeps the one in force
  }

  // A master that goes first leaves the detail empty, not dangling.
  void masterDestroyedFirst()
  {
    auto orders = std::make_unique<TMemTable>(QStringLiteral("Orders"));
    orders->AddField(QStringLiteral("SO_ID"), ftInteger);
    orders->Open();
    orders->Append();
    orders->FieldByName(QStringLiteral("SO_ID"))->SetAsInteger(1);
    orders->Post();
    TMemTable lines;
    lines.AddField(QStringLiteral("SO_ID"), ftInteger);
    lines.Open();
    lines.Append();
    lines.FieldByName(QStringLiteral("SO_ID"))->SetAsInteger(1);
    lines.Post();
    lines.SetMasterSource(orders.get(), QStringLiteral("SO_ID"));
    QCOMPARE(lines.RecordCount(), 1);
    orders.reset();
    QCOMPARE(lines.MasterSource(), nullptr);
    QCOMPARE(lines.RecordCount(), 0);
  }
};

QTEST_GUILESS_MAIN(TestMasterDetail)
#include "tst_MasterDetail.moc"
