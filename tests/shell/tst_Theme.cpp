/*
 * Checks Theme's contrast arithmetic, which the screen tests rely on. ContrastRatio must match
 * known WCAG ratios to within 0.01 whichever colour comes first. ReadableOn must return a colour
 * of the same hue that reaches the text figure and leave a colour that already reaches it
 * unchanged. FillForWhiteText must give a fill that white text reads on.
 */
#include "framework/ui/Theme.h"

#include <QtTest>

// The contrast figures the screens are checked with must be WCAG's own.
class TestTheme : public QObject {
  Q_OBJECT
private slots:
  void contrastRatio_data()
  {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
    QTest::newRow("red on white") << QColor(0xFF, 0, 0) << QColor(Qt::white) << 3.998;
    QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.478;
    QTest::newRow("navy on white") << QColor(0, 0, 0x80) << QColor(Qt::white) << 16.0;
  }
  void contrastRatio()
  {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // Both argument orders must give the same ratio, so the function must take the lighter colour
    // as the numerator itself.
    QVERIFY2(qAbs(Theme::ContrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(Theme::ContrastRatio(a, b))));
    QVERIFY(qAbs(Theme::ContrastRatio(b, a) - ratio) < 0.01);
  }

  void readableKeepsTheHue_data()
  {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::newRow("red on pink") << QColor(0xFF, 0, 0) << QColor(0xFF, 0xD7, 0xD7);
    QTest::newRow("green on light grey") << QColor(0, 0x80, 0) << QColor(0xEF, 0xEF, 0xEF);
    QTest::newRow("red on dark blue") << QColor(0xFF, 0, 0) << QColor(0, 0, 0x60);
    QTest::newRow("already readable") << QColor(0, 0, 0x80) << QColor(Qt::white);
  }
  void readableKeepsTheHue()
  {
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    const QColor readable = Theme::ReadableOn(colour, background);
    // The colour returned must reach the text figure on the given background without its hue
    // changing.
    QVERIFY(Theme::ContrastRatio(readable, background) >= Theme::TextContrast);
    QCOMPARE(readable.hue(), colour.hue());
    // A colour that is already readable must come back exactly as it went in.
    if (Theme::ContrastRatio(colour, background) >= Theme::TextContrast)
      QCOMPARE(readable, colour);
    // The fill is checked against white for every row, whatever the row's background.
    const QColor fill = Theme::FillForWhiteText(colour);
    QVERIFY(Theme::ContrastRatio(fill, Qt::white) >= Theme::TextContrast);
  }
};

QTEST_MAIN(TestTheme)
#include "tst_Theme.moc"
