/*
 * Tests the two keyboard-avoidance calculations on a keyboard that covers 500 to 800 on a form 800
 * high. CalcKeyboardOffset decides whether the viewport has to scroll so that the focused
 * control's bottom meets the keyboard top, and to what position. CalcContentBottom decides how far
 * down the content has to reach so that this scroll has room.
 */
#include "framework/ui/KeyboardAvoidance.h"

#include <QtTest>

using TOptRect = std::optional<QRectF>;
// Lets an optional rectangle be a QTest column; an empty value means no control has focus.
Q_DECLARE_METATYPE(TOptRect)

class TestKeyboardAvoidance : public QObject {
  Q_OBJECT
private slots:
  void offset_data()
  {
    QTest::addColumn<TOptRect>("focused");
    QTest::addColumn<double>("viewportY");
    QTest::addColumn<QRectF>("keyboard");
    QTest::addColumn<bool>("needOffset");
    QTest::addColumn<double>("newY");
    const QRectF kb(0, 500, 400, 300); // top 500, bottom 800
    // The bottom is 490 + 40 = 530, which is 30 below the keyboard top at 500, so the viewport
    // moves to 30.
    QTest::newRow("bottom 30 below the keyboard top")
        << TOptRect(QRectF(10, 490, 200, 40)) << 0.0 << kb << true << 30.0;
    QTest::newRow("edit above the keyboard")
        << TOptRect(QRectF(10, 400, 200, 40)) << 0.0 << kb << false << 0.0;
    QTest::newRow("bottom on the keyboard top")
        << TOptRect(QRectF(10, 460, 200, 40)) << 0.0 << kb << false << 0.0;
    QTest::newRow("no focused control") << TOptRect() << 0.0 << kb << false << 0.0;
    QTest::newRow("no keyboard") << TOptRect(QRectF(10, 490, 200, 40)) << 0.0 << QRectF() << false << 0.0;
    QTest::newRow("beside the keyboard") << TOptRect(QRectF(410, 600, 50, 40)) << 0.0 << kb << false << 0.0;
    QTest::newRow("below the keyboard") << TOptRect(QRectF(10, 800, 200, 40)) << 0.0 << kb << false << 0.0;
    // Already scrolled by 30: the control's place in the content is what counts, so it stays.
    QTest::newRow("already shifted") << TOptRect(QRectF(10, 460, 200, 40)) << 30.0 << kb << true << 30.0;
    // The bottom is 600 + 40 = 640, which is 140 below 500, giving 140.
    QTest::newRow("inside the keyboard") << TOptRect(QRectF(10, 600, 200, 40)) << 0.0 << kb << true << 140.0;
  }
  void offset()
  {
    QFETCH(TOptRect, focused);
    QFETCH(double, viewportY);
    QFETCH(QRectF, keyboard);
    const TKeyboardOffset offset = CalcKeyboardOffset(focused, QPointF(0, viewportY), keyboard);
    QTEST(offset.NeedOffset, "needOffset");
    if (offset.NeedOffset)
      QTEST(offset.ViewportY, "newY");
  }

  void contentBottom_data()
  {
    QTest::addColumn<bool>("needOffset");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<QRectF>("keyboard");
    QTest::addColumn<double>("expected");
    QTest::newRow("shifted grows to twice the form less the keyboard top")
        << true << 700.0 << QRectF(0, 500, 400, 300) << 1100.0;
    QTest::newRow("shifted keeps a taller content") << true << 1500.0 << QRectF(0, 500, 400, 300) << 1500.0;
    QTest::newRow("not shifted") << false << 700.0 << QRectF(0, 500, 400, 300) << 700.0;
    // With the keyboard top at 0 the content stays at 700 and does not grow to 2 × 800 = 1600.
    QTest::newRow("keyboard at the top") << true << 700.0 << QRectF(0, 0, 400, 300) << 700.0;
  }
  void contentBottom()
  {
    QFETCH(bool, needOffset);
    QFETCH(double, bottom);
    QFETCH(QRectF, keyboard);
    // Every row uses 800 as the form height.
    QTEST(CalcContentBottom(needOffset, bottom, 800.0, keyboard), "expected");
  }
};

QTEST_GUILESS_MAIN(TestKeyboardAvoidance)
#include "tst_KeyboardAvoidance.moc"
