// The door shop as a phone and a desktop show it: an order opens from where the finger is, no title
// or value is cut, the selected order reads at 4.5:1, against a running qvx-server.
#include "DoorShopTestHost.h"
#include "ScreenMeasure.h"

#include "common/Global.h"
#include "framework/data/MemTable.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

using namespace ScreenMeasure;

class tst_DoorShopLook : public QObject {
  Q_OBJECT

  TDoorShopTestHost FHost;

  TDoorShopFrame *Frame() const { return FHost.FFrame; }

private slots:
  void initTestCase()
  {
    const QString error = FHost.Start(360, 640);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }
  void cleanupTestCase() { FHost.Stop(); }

  void screens_data()
  {
    QTest::addColumn<int>("width");
    for (const int width : {360, 420, 1280})
      QTest::addRow("%d", width) << width;
  }
  void screens()
  {
    QFETCH(int, width);
    FHost.FForm->resize(width, 800);
    QTRY_COMPARE(FHost.FForm->width(), width);
    Frame()->SetTransition(true);
    Global::ResourceID = 1;
    Frame()->OpenDataSets();
    QVERIFY2(!FHost.DialogShown(), qPrintable(FHost.DialogText()));
    QTableView *orders = Frame()->dbgDoorShopOrders;
    QVERIFY(orders->model()->rowCount() >= 2);
    QApplication::processEvents();

    // No title of the order list is cut.
    for (int column = 0; column < orders->model()->columnCount(); ++column) {
      const QString title = orders->model()->headerData(column, Qt::Horizontal).toString();
      QVERIFY2(orders->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 8 <=
                   orders->columnWidth(column),
               qPrintable(title));
    }

    // The customer is read without a sideways scroll: its column ends inside the list.
    orders->horizontalScrollBar()->setValue(0);
    const QRect customerCell = orders->visualRect(orders->model()->index(1, 1));
    QVERIFY2(customerCell.right() < orders->viewport()->width(),
             qPrintable(QStringLiteral("the customer ends at %1 of %2")
                            .arg(customerCell.right())
                            .arg(orders->viewport()->width())));

    // The selected order reads on every pixel of its row.
    orders->selectRow(1);
    const QModelIndex customer = orders->model()->index(1, 1);
    QApplication::processEvents();
    const TTextContrast selected =
        TextOnEveryPixel(Pixels(orders->viewport(), orders->visualRect(customer).adjusted(1, 1, -1, -1)));
    QVERIFY2(selected.Ratio >= Theme::TextContrast, qPrintable(selected.Describe()));

    // The button that opens an order is on the screen without a sideways scroll, and opens it.
    orders->horizontalScrollBar()->setValue(0);
    const QModelIndex open = orders->model()->index(1, orders->model()->columnCount() - 1);
    const QRect button = orders->visualRect(open);
    QVERIFY2(orders->viewport()->rect().contains(button),
             qPrintable(QStringLiteral("the open button is at %1..%2 of %3")
                            .arg(button.left())
                            .arg(button.right())
                            .arg(orders->viewport()->width())));
    QVERIFY2(button.width() >= Theme::TouchSize && button.height() >= Theme::TouchSize,
             qPrintable(QStringLiteral("%1 x %2").arg(button.width()).arg(button.height())));
    QTest::mouseClick(orders->viewport(), Qt::LeftButton, {}, button.center());
    QCOMPARE(Frame()->tcDoorShop->currentWidget(), Frame()->tabRecordView);
    QApplication::processEvents();

    // The order's title takes two lines at most.
    QLabel *title = Frame()->lbConfiguratorSONo;
    QVERIFY(!title->text().isEmpty());
    const int titleHeight =
        title->fontMetrics()
            .boundingRect(title->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, title->text())
            .height();
    QVERIFY2(titleHeight <= 2 * title->fontMetrics().lineSpacing(),
             qPrintable(QStringLiteral("\"%1\" is %2 px high in %3 px, a line is %4 px")
                            .arg(title->text())
                            .arg(titleHeight)
                            .arg(title->width())
                            .arg(title->fontMetrics().lineSpacing())));

    // No title or value of the order's lines is cut.
    for (QLabel *cell : Frame()->logConfiguration->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
      QVERIFY2(cell->fontMetrics().horizontalAdvance(cell->text()) + 4 <= cell->width(),
               qPrintable(QStringLiteral("title %1 in %2 px").arg(cell->text()).arg(cell->width())));
    QVERIFY(!Frame()->LinePanels().empty());
    for (QWidget *panel : Frame()->LinePanels())
      for (QLineEdit *edit : panel->findChildren<QLineEdit *>()) {
        if (edit->objectName() == QLatin1String("edClass"))
          continue;
        const int room = edit->width() - 8;
        QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room,
                 qPrintable(QStringLiteral("%1 \"%2\" in %3 px")
                                .arg(edit->objectName(), edit->text())
                                .arg(edit->width())));
      }
    Frame()->SetTransition(true);
  }
};

QTEST_MAIN(tst_DoorShopLook)
#include "tst_DoorShopLook.moc"
