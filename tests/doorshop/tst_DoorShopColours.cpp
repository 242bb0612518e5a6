/*
 * Checks the door-shop colour rules as plain functions, with no module or screen: order-list cell
 * style and running dot, text contrast on a fill, line-panel colours, and configurator cell and
 * title colours. Each result is an optional ARGB value that Colour turns into eight upper-case hex
 * digits, or into "-" when the rule leaves the grid's own colour. Expectations therefore read as
 * strings. Line builds a door line from a compact key=value text, which keeps the data tables
 * short.
 */
#include "doorshop/DoorShopColours.h"

#include <QtTest>

using namespace DoorShopColours;

namespace {

// "-" for the grid's own colour, else the ARGB value in hex
QString Colour(const std::optional<TAlphaColor> &c)
{
  // Width 8, base 16 and a '0' fill pad the value to eight digits: 0x80 becomes "00000080".
  return c ? QStringLiteral("%1").arg(*c, 8, 16, QLatin1Char('0')).toUpper() : QStringLiteral("-");
}

// Parts split on spaces, so a value that needs a space writes '_', which is turned back:
// "Height=6'_8\"" gives 6' 8". Unknown keys are ignored, and keys left out keep TDoorLine's
// defaults.
TDoorLine Line(const QString &values)
{
  // "LH=1 RH=0 DD=2 Slab=1 BF=1 Jamb=x Default Height=h" (any subset)
  TDoorLine l;
  for (const QString &part : values.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // The key is the text before the first '='. The value is everything after it, so a bare
    // "Default" gets an empty value and only sets DefaultJamb.
    const QString key = part.section(QLatin1Char('='), 0, 0);
    const QString value = part.section(QLatin1Char('='), 1).replace(QLatin1Char('_'), QLatin1Char(' '));
    if (key == QLatin1String("LH"))
      l.LHQty = value.toLongLong();
    else if (key == QLatin1String("RH"))
      l.RHQty = value.toLongLong();
    else if (key == QLatin1String("DD"))
      l.DDQty = value.toLongLong();
    else if (key == QLatin1String("Slab"))
      l.SlabQty = value.toLongLong();
    else if (key == QLatin1String("BF"))
      l.BFQty = value.toLongLong();
    else if (key == QLatin1String("Jamb"))
      l.Jamb = value;
    else if (key == QLatin1String("Default"))
      l.DefaultJamb = true;
    else if (key == QLatin1String("Height"))
      l.Height = value;
  }
  return l;
}

} // namespace

class TestDoorShopColours : public QObject {
  Q_OBJECT

private slots:
  void orderList_data()
  {
    QTest::addColumn<int>("column"); // TOrderColumn
    QTest::addColumn<int>("soId");
    QTest::addColumn<int>("inProgress");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<bool>("drawDefault");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("caption"); // "-": unchanged
    // The enum values go in as ints so they fit a plain data column, and are cast back in the
    // test.
    const int start = int(TOrderColumn::Start), indicator = int(TOrderColumn::Indicator),
              other = int(TOrderColumn::Other);
    // The start caption carries three leading spaces: a waiting order offers Start, a running one
    // End.
    QTest::newRow("start, not running") << start << 7 << 0 << "R" << false << true << "FF008000"
                                        << "   Start";
    QTest::newRow("start, running") << start << 7 << 1 << "R" << false << true << "FFFF0000"
                                    << "   End";
    // Any positive InProgress counts as running.
    QTest::newRow("start, running twice") << start << 7 << 2 << "R" << false << true << "FFFF0000"
                                          << "   End";
    // With negative progress the fill matches the running rows, yet the caption stays Start, so
    // fill and caption do not decide alike.
    QTest::newRow("start, negative progress") << start << 7 << -1 << "R" << false << true << "FFFF0000"
                                              << "   Start";
    // Without an order there is no default drawing and the fill is an explicit zero colour, not
    // "-". The caption still follows InProgress.
    QTest::newRow("start, no order") << start << 0 << 1 << "W" << false << false << "00000000"
                                     << "   End";
    // A rejected operation keeps the fill but sets no caption.
    QTest::newRow("start, rejected keeps caption") << start << 7 << 1 << "R" << true << true << "FFFF0000"
                                                   << "-";
    // The indicator column draws normally for an order; without one it gets the same zero colour
    // and no default drawing.
    QTest::newRow("indicator, order") << indicator << 7 << 0 << "W" << false << true << "-"
                                      << "-";
    QTest::newRow("indicator, no order") << indicator << 0 << 0 << "W" << false << false << "00000000"
                                         << "-";
    // Other columns colour only status "W", with or without an order.
    QTest::newRow("other, waiting") << other << 7 << 0 << "W" << false << true << "FFFFFF00"
                                    << "-";
    QTest::newRow("other, waiting without order") << other << 0 << 0 << "W" << false << true << "FFFFFF00"
                                                  << "-";
    // The status match is case-sensitive: "w" gets no colour.
    QTest::newRow("other, lower-case w") << other << 7 << 0 << "w" << false << true << "-"
                                         << "-";
    QTest::newRow("other, released") << other << 7 << 1 << "R" << false << true << "-"
                                     << "-";
  }
  void orderList()
  {
    QFETCH(int, column);
    QFETCH(int, soId);
    QFETCH(int, inProgress);
    QFETCH(QString, status);
    QFETCH(bool, rejected);
    // The braces build the order row from SO_ID, InProgress and status, in that order.
    const TOrderCellStyle style = OrderCellStyle(TOrderColumn(column), {soId, inProgress, status}, rejected);
    QTEST(style.DrawDefault, "drawDefault");
    QTEST(Colour(style.BackColor), "back");
    QTEST(style.StartCaption.value_or(QStringLiteral("-")), "caption");
  }

  void dotGeometry_data()
  {
    QTest::addColumn<QRectF>("cell");
    QTest::addColumn<int>("soId");
    QTest::addColumn<int>("inProgress");
    QTest::addColumn<QRectF>("dot"); // null: no dot
    QTest::addColumn<QString>("colour");
    // The dot's side is half the row height, and it is inset a quarter of that height from the
    // cell's left and top. For a cell at (0, 100) with height 50, that gives side 25 at (12.5,
    // 112.5).
    QTest::newRow("row height 50") << QRectF(0, 100, 110, 50) << 7 << 0 << QRectF(12.5, 112.5, 25, 25)
                                   << "FF008000";
    // The inset is measured from the cell, so a left edge of 30 puts the dot at 42.5.
    QTest::newRow("running") << QRectF(30, 0, 110, 50) << 7 << 3 << QRectF(42.5, 12.5, 25, 25) << "FFFF0000";
    // Height 40 gives an inset of 10 and a side of 20; negative progress takes the same colour as
    // the running row.
    QTest::newRow("negative progress")
        << QRectF(0, 0, 110, 40) << 7 << -1 << QRectF(10, 10, 20, 20) << "FFFF0000";
    // Without an order there is no dot.
    QTest::newRow("no order") << QRectF(0, 0, 110, 50) << 0 << 1 << QRectF() << "-";
  }
  void dotGeometry()
  {
    QFETCH(QRectF, cell);
    QFETCH(int, soId);
    QFETCH(int, inProgress);
    QFETCH(QRectF, dot);
    // Status is left empty; these cases vary only the order and its progress.
    const std::optional<TOrderDot> d = OrderDot(cell, {soId, inProgress, QString()});
    // A null expected rect stands for no dot, so presence is compared first, and rect and colour
    // only when a dot exists.
    QCOMPARE(d.has_value(), !dot.isNull());
    if (d) {
      QCOMPARE(d->Rect, dot);
      QTEST(Colour(d->Color), "colour");
    }
  }

  // A caption on a cell's fill takes the text colour of the higher contrast: black on the light and
  // the bright red fills, white on green, navy and purple.
  void contrastingText_data()
  {
    QTest::addColumn<quint32>("background");
    QTest::addColumn<QString>("text");
    QTest::newRow("red") << quint32(Red) << "FF000000";
    QTest::newRow("green") << quint32(Green) << "FFFFFFFF";
    QTest::newRow("yellow") << quint32(Yellow) << "FF000000";
    QTest::newRow("navy") << quint32(Navy) << "FFFFFFFF";
    QTest::newRow("purple") << quint32(Purple) << "FFFFFFFF";
    QTest::newRow("orange") << quint32(Orange) << "FF000000";
  }
  void contrastingText()
  {
    QFETCH(quint32, background);
    QTEST(Colour(ContrastingTextColor(background)), "text");
  }

  void linePanels_data()
  {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("font");
    // Only the exact text 6' 8" counts as standard. Anything else, including empty text or the
    // form without the space, gets white on navy.
    QTest::newRow("standard height: black text") << "edHeight"
                                                 << "Height=6'_8\""
                                                 << "-"
                                                 << "FF000000";
    QTest::newRow("other height: white on navy") << "edHeight"
                                                 << "Height=7'_0\""
                                                 << "FF000080"
                                                 << "FFFFFFFF";
    QTest::newRow("empty height: white on navy") << "edHeight"
                                                 << ""
                                                 << "FF000080"
                                                 << "FFFFFFFF";
    QTest::newRow("height without the space") << "edHeight"
                                              << "Height=6'8\""
                                              << "FF000080"
                                              << "FFFFFFFF";
    // A quantity control is coloured only when its own quantity is positive; its font keeps the
    // default.
    QTest::newRow("left hand") << "edLH"
                               << "LH=1"
                               << "FFFFFF00"
                               << "-";
    // LH 0 gets no colour even though RH is set, because each control reads only its own quantity.
    QTest::newRow("left hand 0") << "edLH"
                                 << "LH=0 RH=2"
                                 << "-"
                                 << "-";
    QTest::newRow("right hand") << "edRH"
                                << "RH=3"
                                << "FFFFC0CB"
                                << "-";
    QTest::newRow("double door") << "edDD"
                                 << "DD=1"
                                 << "FFFFA500"
                                 << "-";
    QTest::newRow("slab") << "edSlab"
                          << "Slab=2"
                          << "FF87CEFA"
                          << "-";
    // A jamb value is coloured unless it is the default jamb or empty.
    QTest::newRow("jamb") << "edJamb"
                          << "Jamb=4_9/16"
                          << "FF00FF00"
                          << "-";
    QTest::newRow("default jamb") << "edJamb"
                                  << "Jamb=4_9/16 Default"
                                  << "-"
                                  << "-";
    QTest::newRow("no jamb") << "edJamb"
                             << ""
                             << "-"
                             << "-";
    // FB/RC/MC and drilling take the double-door fill whenever DD is positive, whatever the count.
    QTest::newRow("FB/RC/MC of a double door") << "edFBRCMC"
                                               << "DD=1"
                                               << "FFFFA500"
                                               << "-";
    QTest::newRow("drilling of a double door") << "edDrilling"
                                               << "DD=2"
                                               << "FFFFA500"
                                               << "-";
    QTest::newRow("drilling of a single door") << "edDrilling"
                                               << "LH=1"
                                               << "-"
                                               << "-";
    QTest::newRow("bi-fold") << "edBF"
                             << "BF=1"
                             << "FF800080"
                             << "-";
    // A negative quantity counts as none.
    QTest::newRow("negative quantity") << "edBF"
                                       << "BF=-1"
                                       << "-"
                                       << "-";
    // Controls without a rule get no colour, even when every quantity is set.
    QTest::newRow("other control") << "edSize"
                                   << "LH=1 DD=1 BF=1"
                                   << "-"
                                   << "-";
  }
  void linePanels()
  {
    QFETCH(QString, control);
    QFETCH(QString, line);
    const TPanelStyle style = LinePanelStyle(control, Line(line));
    QTEST(Colour(style.BackColor), "back");
    QTEST(Colour(style.FontColor), "font");
  }

  void configuratorCells_data()
  {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("title");
    // The title colour depends on the field alone: LHQty's title is coloured even when its cell is
    // not.
    QTest::newRow("LHQty") << "LHQty"
                           << "LH=1"
                           << "FFFFFF00"
                           << "FFFFFF00";
    QTest::newRow("LHQty 0") << "LHQty"
                             << ""
                             << "-"
                             << "FFFFFF00";
    QTest::newRow("RHQty") << "RHQty"
                           << "RH=1"
                           << "FFFFC0CB"
                           << "FFFFC0CB";
    QTest::newRow("DDQty") << "DDQty"
                           << "DD=1"
                           << "FFFFA500"
                           << "FFFFA500";
    QTest::newRow("SlabQty") << "SlabQty"
                             << "Slab=1"
                             << "FF87CEFA"
                             << "FF87CEFA";
    // Jamb, FBRCMC and Drilling colour their cells, but their titles get no colour.
    QTest::newRow("Jamb") << "Jamb"
                          << "Jamb=x"
                          << "FF00FF00"
                          << "-";
    QTest::newRow("default Jamb") << "Jamb"
                                  << "Jamb=x Default"
                                  << "-"
                                  << "-";
    QTest::newRow("FBRCMC, double door") << "FBRCMC"
                                         << "DD=1"
                                         << "FFFFA500"
                                         << "-";
    QTest::newRow("Drilling, double door") << "Drilling"
                                           << "DD=1"
                                           << "FFFFA500"
                                           << "-";
    QTest::newRow("Drilling, single") << "Drilling"
                                      << "LH=2"
                                      << "-"
                                      << "-";
    // BFQty has a panel colour but no cell or title rule here.
    QTest::newRow("BFQty has no cell rule") << "BFQty"
                                            << "BF=1"
                                            << "-"
                                            << "-";
    QTest::newRow("Height has no cell rule") << "Height"
                                             << "Height=8'"
                                             << "-"
                                             << "-";
  }
  void configuratorCells()
  {
    QFETCH(QString, field);
    QFETCH(QString, line);
    QTEST(Colour(ConfiguratorCellColor(field, Line(line))), "cell");
    QTEST(Colour(ConfiguratorTitleColor(field)), "title");
  }
};

// Runs without a GUI, since every rule is a plain function.
QTEST_GUILESS_MAIN(TestDoorShopColours)
#include "tst_DoorShopColours.moc"
