/*
 * Checks that the widget-based dialog service shows its dialogs without blocking the caller. Each
 * call returns before anyone answers: the result variable still holds -1 when the call comes back.
 * The dialog is then found among the children of the shown window, and a real button click
 * delivers the answer through the callback. Message boxes are checked for how they map buttons to
 * results and for showing their text literally, and input queries for handing back every field in
 * prompt order.
 */
#include "framework/ui/WidgetDialogService.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestWidgetDialogService : public QObject {
  Q_OBJECT
private slots:
  void messageBoxReturnsAtOnceAndAnswersLater_data()
  {
    QTest::addColumn<unsigned>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("result");
    // Each row pairs a button mask with the QMessageBox button to click and the mr result it must
    // yield. For example, "cancel" offers mbOK | mbCancel, clicks Cancel and expects mrCancel.
    QTest::newRow("yes") << unsigned(mbYes | mbNo) << int(QMessageBox::Yes) << int(mrYes);
    QTest::newRow("no") << unsigned(mbYes | mbNo) << int(QMessageBox::No) << int(mrNo);
    QTest::newRow("ok") << unsigned(mbOK) << int(QMessageBox::Ok) << int(mrOk);
    QTest::newRow("cancel") << unsigned(mbOK | mbCancel) << int(QMessageBox::Cancel) << int(mrCancel);
  }
  void messageBoxReturnsAtOnceAndAnswersLater()
  {
    QFETCH(unsigned, buttons);
    QFETCH(int, press);
    QWidget window;
    window.show();
    TWidgetDialogService service;
    int answer = -1;
    // mbNo is passed as the default button. The callback captures answer by reference, so an
    // answer still at -1 right after the call proves the call did not wait for a click.
    service.MessageDialog(QStringLiteral("<i>Saved</i>"), TMsgDlgType::mtConfirmation, buttons, mbNo,
                          [&](int result) { answer = result; });
    QCOMPARE(answer, -1);
    auto *box = window.findChild<QMessageBox *>();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("<i>Saved</i>"));
    // Text that looks like markup must be shown as it stands, so "<i>" is not rendered as italics.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    // The int column is cast back to a StandardButton. The click runs the callback synchronously,
    // so answer is set before QTEST reads it.
    box->button(QMessageBox::StandardButton(press))->click();
    QTEST(answer, "result");
  }

  void inputQueryHandsBackTheValues()
  {
    QWidget window;
    window.show();
    TWidgetDialogService service;
    int answer = -1;
    QStringList values;
    service.InputQuery(QStringLiteral("Manual Input"), {QStringLiteral("PO#"), QStringLiteral("Line")},
                       {QStringLiteral("12"), QString()}, [&](int result, const QStringList &v) {
                         answer = result;
                         values = v;
                       });
    QCOMPARE(answer, -1);
    auto *dialog = window.findChild<QDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Manual Input"));
    // The edits come in prompt order: the first is prefilled with "12" and the second starts
    // empty.
    const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
    QCOMPARE(edits.size(), 2);
    QCOMPARE(edits[0]->text(), QStringLiteral("12"));
    edits[1]->setText(QStringLiteral("3"));
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(answer, int(mrOk));
    // Values come back in prompt order, including the one that was left unedited.
    QCOMPARE(values, (QStringList{"12", "3"}));
  }
};

QTEST_MAIN(TestWidgetDialogService)
#include "tst_WidgetDialogService.moc"
