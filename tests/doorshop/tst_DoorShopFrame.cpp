#include "DoorShopTestHost.h"

#include "codec/SysUtils.h"
#include "framework/data/MemTable.h"
#include "session/ConfigIni.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTcpServer>
#include <QToolButton>

// The door-shop screen in a host shell against qvx-server's demo data: resource 1 ("Prehang") has
// today a waiting order 7101 (3 + 4 doors, one additional line), a running order 7102 (no additional
// lines) and a schedule row without an order; yesterday 7104 and tomorrow 7103.
class tst_DoorShopFrame : public QObject {
  Q_OBJECT

private:
  TDoorShopTestHost FHost;
  int FStatusLoads = 0;

  TDoorShopFrame *Frame() const { return FHost.FFrame; }
  TdmDoorShopClient *Dm() const { return dmDoorShopClient; }
  TMemTable *Orders() const { return Dm()->FDMTDoorShop; }
  QStringList Shown(const char *field)
  {
    QStringList values;
    const TField *f = Orders()->FieldByName(QLatin1String(field));
    for (int row = 0; row < Orders()->RecordCount(); ++row)
      values << Orders()->ViewDisplayText(row, f);
    return values;
  }
  int RowOf(int soId)
  {
    const TField *f = Orders()->FieldByName(QStringLiteral("SO_ID"));
    for (int row = 0; row < Orders()->RecordCount(); ++row)
      if (ValueAsLargeInt(Orders()->ViewValue(row, f)) == soId)
        return row;
    return -1;
  }
  void ClickCell(int row, int column)
  {
    QTableView *grid = Frame()->dbgDoorShopOrders;
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
  }
  void OpenOrder(int soId)
  {
    const int row = RowOf(soId);
    QVERIFY(row >= 0);
    ClickCell(row, 7);
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabRecordView);
  }
  void Load(qint32 resourceID)
  {
    Global::ResourceID = resourceID;
    Frame()->OpenDataSets();
    QVERIFY2(!FHost.DialogShown(), qPrintable(FHost.DialogText()));
  }

private slots:
  void initTestCase()
  {
    const QString error = FHost.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Dm()->FDMTStatuses->AfterOpen = [this](TMemTable *) { ++FStatusLoads; };
  }
  void init()
  {
    FHost.CloseDialogs();
    Session().SetCommentChange(false);
    if (Frame()->btnDateFilterTag() != 0)
      Frame()->btnDateFilter->click();
    Frame()->SetTransition(true);
    QFile::remove(ConfigIni::FileName());
    Load(1);
  }
  void cleanupTestCase() { FHost.Stop(); }

  // The load shows the user and today's orders of the configured resource, first in the list.
  void loadShowsTodaysOrders()
  {
    QCOMPARE(Frame()->lbUsername->text(), QStringLiteral("Username: clerk"));
    QCOMPARE(Frame()->deScheduleDate->date(), QDate::currentDate());
    QCOMPARE(Shown("SO_ID"),
             (QStringList{QStringLiteral("0"), QStringLiteral("7101"), QStringLiteral("7102")}));
    QCOMPARE(Frame()->cbResources->currentText(), QStringLiteral("Prehang"));
    QCOMPARE(Frame()->cbResourcesTag(), 1);
    QCOMPARE(Frame()->dbgDoorShopOrders->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Customer"));
    QCOMPARE(Frame()->dbgDoorShopOrders->model()->index(1, 2).data().toString(),
             QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
  }

  // Closing the resource list stores a new choice in Config.ini and reloads for it; the resource in
  // use, or no resource, changes nothing.
  void resourceChoice_data()
  {
    QTest::addColumn<int>("configured");
    QTest::addColumn<QString>("choice"); // empty: the list closes without a choice
    QTest::addColumn<int>("resourceAfter");
    QTest::addColumn<bool>("reloaded");
    QTest::addColumn<QStringList>("orders");
    QTest::newRow("none configured: the first resource is stored")
        << 0 << QString() << 3 << true << QStringList{};
    QTest::newRow("another resource")
        << 1 << QStringLiteral("Machining") << 2 << true << QStringList{QStringLiteral("7106")};
    QTest::newRow("the resource in use")
        << 1 << QStringLiteral("Prehang") << 1 << false
        << QStringList{QStringLiteral("0"), QStringLiteral("7101"), QStringLiteral("7102")};
    QTest::newRow("no choice") << 1 << QString() << 1 << false
                               << QStringList{QStringLiteral("0"), QStringLiteral("7101"),
                                              QStringLiteral("7102")};
  }
  void resourceChoice()
  {
    QFETCH(int, configured);
    QFETCH(QString, choice);
    QFETCH(int, resourceAfter);
    QFETCH(bool, reloaded);
    Load(configured);
    if (configured == 0)
      QCOMPARE(Frame()->cbResources->currentText(), QStringLiteral("Assembly")); // the first fetched
    const int loads = FStatusLoads;
    TResourceComboBox *combo = Frame()->cbResources;
    combo->showPopup();
    if (!choice.isEmpty())
      combo->setCurrentIndex(combo->findText(choice));
    combo->hidePopup();
    QCOMPARE(Global::ResourceID, resourceAfter);
    QCOMPARE(FStatusLoads - loads, reloaded ? 1 : 0);
    QCOMPARE(ConfigIni::Read({}).ResourceID, reloaded ? resourceAfter : 0);
    QTEST(Shown("SO_ID"), "orders");
    QVERIFY(!FHost.DialogShown());
  }

  // The filter button names what its next press shows; a press goes to the first order.
  void filterToggle()
  {
    QCOMPARE(Frame()->btnDateFilter->text(), QStringLiteral("All Active"));
    Frame()->btnDateFilter->click();
    QCOMPARE(Frame()->btnDateFilter->text(), QStringLiteral("Today"));
    QCOMPARE(Shown("SO_ID").size(), 5);
    QCOMPARE(Orders()->RecNo(), 1);
    Frame()->btnDateFilter->click();
    QCOMPARE(Frame()->btnDateFilter->text(), QStringLiteral("All Active"));
    QCOMPARE(Shown("SO_ID").size(), 3);
  }

  // A date change reloads from the server and filters by the new date; showing all active orders,
  // it shows the same orders.
  void dateChange_data()
  {
    QTest::addColumn<bool>("allActive");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("orders");
    QTest::newRow("tomorrow") << false << 1 << QStringList{QStringLiteral("7103")};
    QTest::newRow("yesterday") << false << -1 << QStringList{QStringLiteral("7104")};
    QTest::newRow("a day without orders") << false << 20 << QStringList{};
    QTest::newRow("all active") << true << 1
                                << QStringList{QStringLiteral("7104"), QStringLiteral("0"),
                                               QStringLiteral("7101"), QStringLiteral("7102"),
                                               QStringLiteral("7103")};
  }
  void dateChange()
  {
    QFETCH(bool, allActive);
    QFETCH(int, days);
    if (allActive)
      Frame()->btnDateFilter->click();
    const int loads = FStatusLoads;
    Frame()->deScheduleDate->setDate(QDate::currentDate().addDays(days));
    QCOMPARE(FStatusLoads - loads, 1);
    QTEST(Shown("SO_ID"), "orders");
    Frame()->deScheduleDate->setDate(QDate::currentDate());
  }

  // The ">" button opens the order's view with its lines, door count and, when it has any, its
  // additional lines; the resource cannot change meanwhile. Back returns to the list.
  void orderView_data()
  {
    QTest::addColumn<int>("soId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("doors");
    QTest::addColumn<int>("panels");
    QTest::addColumn<bool>("additional");
    QTest::newRow("with additional lines") << 7101 << "Order#: Harbourview Homes - Lot 14"
                                           << "Doors:7" << 2 << true;
    QTest::newRow("without additional lines") << 7102 << "Order#: Birchwood Construction"
                                              << "Doors:6" << 2 << false;
  }
  void orderView()
  {
    QFETCH(int, soId);
    QFETCH(int, panels);
    QFETCH(bool, additional);
    OpenOrder(soId);
    QTEST(Frame()->lbConfiguratorSONo->text(), "title");
    QTEST(Frame()->lbNoofDoors->text(), "doors");
    QCOMPARE(int(Frame()->LinePanels().size()), panels);
    QCOMPARE(Frame()->dgAdditional->isVisibleTo(Frame()), additional);
    QVERIFY(!Frame()->cbResources->isEnabled());
    QVERIFY(!Frame()->wwDataGrid1->isVisibleTo(Frame()));
    Frame()->SpeedButton1->click();
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabOrders);
    QVERIFY(Frame()->cbResources->isEnabled());
  }

  // A line panel shows its line's values, door class and comment, coloured by its rules.
  void linePanelShowsItsLine()
  {
    OpenOrder(7101);
    TLinePanel *first = Frame()->LinePanels().front();
    auto edit = [first](const char *name) { return first->findChild<QLineEdit *>(QLatin1String(name)); };
    QCOMPARE(edit("edHeight")->text(), QStringLiteral("6' 8\""));
    QCOMPARE(edit("edLH")->text(), QStringLiteral("2"));
    QCOMPARE(edit("edClass")->text(), QStringLiteral("Masonite Safe 'N Sound; 36\"@2 3/8\"; "));
    QCOMPARE(first->Memo2->toPlainText(), QStringLiteral("Bedrooms"));
    QCOMPARE(edit("edLH")->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x00));
    QCOMPARE(edit("edHeight")->palette().color(QPalette::Base), QColor(Qt::white));
    TLinePanel *second = Frame()->LinePanels().back();
    QCOMPARE(second->findChild<QLineEdit *>(QStringLiteral("edHeight"))->palette().color(QPalette::Base),
             QColor(0x00, 0x00, 0x80));
    QCOMPARE(second->findChild<QLineEdit *>(QStringLiteral("edBF"))->palette().color(QPalette::Base),
             QColor(0x80, 0x00, 0x80));
  }

  // A comment that really changed sets the flag; back then asks and stays, and the answer keeps
  // or reverts the comments, clears the flag and returns to the list.
  void commentsAreSavedOrReverted_data()
  {
    QTest::addColumn<bool>("save");
    QTest::newRow("Yes keeps the comment") << true;
    QTest::newRow("No reverts it") << false;
  }
  void commentsAreSavedOrReverted()
  {
    QFETCH(bool, save);
    OpenOrder(7101);
    QPlainTextEdit *memo = Frame()->LinePanels().front()->Memo2;
    memo->setFocus();
    memo->setPlainText(QStringLiteral("Bedrooms, upstairs"));
    Frame()->Memo1->setFocus(); // leaving the line's comment stores it
    QVERIFY(Session().CommentChange());
    Frame()->SpeedButton1->click();
    QCOMPARE(FHost.DialogText().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Save Changes to Comments?"));
    QVERIFY(FHost.DialogOnTop());
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabRecordView);
    FHost.Answer(save);
    QVERIFY(!FHost.DialogShown());
    QVERIFY(!Session().CommentChange());
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabOrders);
    OpenOrder(7101);
    QCOMPARE(Frame()->LinePanels().front()->Memo2->toPlainText(),
             save ? QStringLiteral("Bedrooms, upstairs") : QStringLiteral("Bedrooms"));
    Frame()->SpeedButton1->click();
  }

  // No on one order undoes only that order's comments: a comment kept with Yes on another order
  // stays.
  void noRevertsOnlyTheOrderLeft()
  {
    auto editFirstComment = [this](const QString &text) {
      QPlainTextEdit *memo = Frame()->LinePanels().front()->Memo2;
      memo->setFocus();
      memo->setPlainText(text);
      Frame()->Memo1->setFocus();
      QVERIFY(Session().CommentChange());
      Frame()->SpeedButton1->click();
      QCOMPARE(FHost.DialogText().section(QLatin1Char('\n'), 0, 0),
               QStringLiteral("Save Changes to Comments?"));
    };
    OpenOrder(7101);
    editFirstComment(QStringLiteral("Bedrooms, upstairs"));
    FHost.Answer(true);
    OpenOrder(7102);
    const QString fetched = Frame()->LinePanels().front()->Memo2->toPlainText();
    editFirstComment(QStringLiteral("Garage first"));
    FHost.Answer(false);
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabOrders);
    OpenOrder(7102);
    QCOMPARE(Frame()->LinePanels().front()->Memo2->toPlainText(), fetched);
    Frame()->SpeedButton1->click();
    OpenOrder(7101);
    QCOMPARE(Frame()->LinePanels().front()->Memo2->toPlainText(), QStringLiteral("Bedrooms, upstairs"));
    Frame()->SpeedButton1->click();
    QVERIFY(!FHost.DialogShown());
  }

  // Focusing a comment and leaving it unchanged is no change: back returns at once.
  void unchangedCommentAsksNothing()
  {
    OpenOrder(7101);
    Frame()->Memo1->setFocus();
    Frame()->LinePanels().front()->Memo2->setFocus();
    Frame()->SpeedButton1->click();
    QVERIFY(!FHost.DialogShown());
    QVERIFY(!Session().CommentChange());
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabOrders);
  }

  // The start column asks for the end of a running order and the start of another, about the order
  // of the row clicked; a Yes says that nothing was recorded, and the order stays as it was.
  void startAndEnd_data()
  {
    QTest::addColumn<int>("soId");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("yes");
    QTest::newRow("running, Yes") << 7102 << "Please Confirm End of Operation." << true;
    QTest::newRow("waiting, Yes") << 7101 << "Please Confirm Start of Operation." << true;
    QTest::newRow("waiting, No") << 7101 << "Please Confirm Start of Operation." << false;
  }
  void startAndEnd()
  {
    QFETCH(int, soId);
    QFETCH(bool, yes);
    Frame()->SetOperationRejected(true);
    ClickCell(RowOf(soId), 0);
    QTEST(FHost.DialogText(), "question");
    QVERIFY(FHost.DialogOnTop());
    QVERIFY(!Frame()->OperationRejected());
    QCOMPARE(Orders()->FieldByName(QStringLiteral("SO_ID"))->AsInteger(), soId);
    const int inProgress = Orders()->FieldByName(QStringLiteral("InProgress"))->AsInteger();
    FHost.Answer(yes);
    if (yes) {
      QVERIFY2(FHost.DialogText().startsWith(QStringLiteral("Not recorded")), qPrintable(FHost.DialogText()));
      QVERIFY(FHost.DialogOnTop());
    } else {
      QVERIFY(!FHost.DialogShown());
    }
    QCOMPARE(Orders()->FieldByName(QStringLiteral("InProgress"))->AsInteger(), inProgress);
    QCOMPARE(Orders()->ChangeCount(), 0);
  }

  // The order list shows each order's colour on the current row too, which is framed instead of
  // highlighted, and the start cell's colour fills the cell, its button included.
  void orderColoursAsDrawn_data()
  {
    QTest::addColumn<int>("soId");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("topEdge"); // else a point inside the cell, clear of its text
    QTest::addColumn<QColor>("colour");
    const QColor yellow(0xFF, 0xFF, 0x00), navy(0x00, 0x00, 0x80);
    QTest::newRow("current waiting row keeps its yellow") << 0 << 1 << false << yellow;
    QTest::newRow("current row is framed") << 0 << 3 << true << navy;
    QTest::newRow("current row without order, no button, no highlight")
        << 0 << 0 << false << QColor(Qt::white);
    QTest::newRow("another waiting row is not framed") << 7101 << 1 << true << yellow;
    QTest::newRow("start of a waiting order fills its cell green")
        << 7101 << 0 << false << QColor(0x00, 0x80, 0x00);
    QTest::newRow("end of a running order fills its cell red")
        << 7102 << 0 << false << QColor(0xFF, 0x00, 0x00);
  }
  void orderColoursAsDrawn()
  {
    QFETCH(int, soId);
    QFETCH(int, column);
    QFETCH(bool, topEdge);
    QFETCH(QColor, colour);
    QVERIFY(Orders()->Locate(QStringLiteral("SO_ID"), qint64(0)));
    QTableView *grid = Frame()->dbgDoorShopOrders;
    const QModelIndex index = grid->model()->index(RowOf(soId), column);
    grid->scrollTo(index);
    const QRect cell = grid->visualRect(index);
    const QImage shot = grid->viewport()->grab().toImage();
    const QPoint at =
        topEdge ? QPoint(cell.center().x(), cell.top() + 1) : QPoint(cell.right() - 7, cell.center().y());
    QCOMPARE(shot.pixelColor(at), colour);
  }

  // The date starts at today whenever the screen is shown, also after midnight.
  void dateIsTodayWhenShown()
  {
    const QDate tomorrow = QDate::currentDate().addDays(1);
    SetNowForTesting([tomorrow] { return TDateTime::FromQDate(tomorrow, QTime(1, 0)); });
    Frame()->hide();
    Frame()->show();
    const QDate shown = Frame()->deScheduleDate->date();
    SetNowForTesting({});
    QCOMPARE(shown, tomorrow);
    QCOMPARE(Shown("SO_ID"), QStringList{QStringLiteral("7103")});
    Frame()->hide();
    Frame()->show();
    QCOMPARE(Frame()->deScheduleDate->date(), QDate::currentDate());
  }

  // A schedule row without an order has no buttons: its cells ask nothing and open nothing.
  void rowWithoutOrderHasNoButtons()
  {
    ClickCell(RowOf(0), 0);
    QVERIFY(!FHost.DialogShown());
    ClickCell(RowOf(0), 7);
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabOrders);
  }

  void shippingTags()
  {
    Frame()->btnShippingTags->click();
    QCOMPARE(FHost.DialogText(), QStringLiteral("Print Shipping Tags?"));
    QVERIFY(FHost.DialogOnTop());
    FHost.Answer(true);
    QVERIFY(FHost.DialogText().startsWith(QStringLiteral("Not recorded")));
  }

  // A load that fails tells why and keeps the rows it has; an unreachable host is told before any
  // load runs.
  void loadFailure_data()
  {
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("hostDown");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown database") << "NO_SUCH_DB" << false << "An Error Occured: ";
    QTest::newRow("host not answering")
        << TDoorShopTestHost::Company << true << "An Error Occured: The server at ";
  }
  void loadFailure()
  {
    QFETCH(QString, database);
    QFETCH(bool, hostDown);
    QFETCH(QString, message);
    const int loads = FStatusLoads;
    const int port = Global::PortNumber;
    Global::Database = database;
    if (hostDown) {
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
      Global::PortNumber = closed.serverPort();
      closed.close();
    }
    Frame()->OpenDataSets();
    Global::Database = TDoorShopTestHost::Company;
    Global::PortNumber = port;
    QVERIFY2(FHost.DialogText().startsWith(message), qPrintable(FHost.DialogText()));
    QVERIFY(FHost.DialogOnTop());
    QCOMPARE(FStatusLoads, loads); // the first load failed, or none ran
    QCOMPARE(Shown("SO_ID").size(), 3);
  }
};

QTEST_MAIN(tst_DoorShopFrame)
#include "tst_DoorShopFrame.moc"
