// Shows the door shop in its test shell for a look at the screen (not a test):
//   doorshop_screens <width> <height> <list|order|question> <seconds>
// "order" opens today's order with additional lines, "question" edits a comment there and asks to
// save it. Under Xvfb, take the picture with `import -window root` while it runs.
#include "DoorShopTestHost.h"

#include "framework/data/MemTable.h"

#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

int main(int argc, char **argv)
{
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5) {
    qWarning("usage: doorshop_screens <width> <height> <list|order|question> <seconds>");
    return 2;
  }
  TDoorShopTestHost host;
  const QString error = host.Start(args[1].toInt(), args[2].toInt(), false);
  if (!error.isEmpty()) {
    qWarning("%s", qPrintable(error));
    return 1;
  }
  Global::ResourceID = 1;
  TDoorShopFrame *frame = host.FFrame;
  frame->OpenDataSets();
  const QString &view = args[3];
  if (view != QLatin1String("list")) {
    TMemTable *orders = dmDoorShopClient->FDMTDoorShop;
    for (int row = 0; row < orders->RecordCount(); ++row)
      if (ValueAsLargeInt(orders->ViewValue(row, orders->FieldByName(QStringLiteral("SO_ID")))) == 7101)
        frame->btnIndicatorActionExecute(row);
  }
  if (view == QLatin1String("question")) {
    QPlainTextEdit *memo = frame->LinePanels().front()->Memo2;
    memo->setFocus();
    memo->setPlainText(QStringLiteral("Bedrooms, upstairs"));
    frame->Memo1->setFocus();
    frame->btnStartActionExecute();
  }
  QTimer::singleShot(args[4].toInt() * 1000, &app, &QApplication::quit);
  const int result = app.exec();
  host.Stop();
  return result;
}
