/*
 * Table-driven checks of the Global helpers: the starting state of the shared globals, rounding to
 * decimals or to multiples, padding, address joining, character stripping and null-to-zero
 * conversion. Each _data slot fills rows that the slot of the same name fetches and compares.
 */
#include "codec/SysUtils.h"
#include "common/Global.h"

#include <QtTest>

using namespace Global;

class TestGlobal : public QObject {
  Q_OBJECT
private slots:
  void startsEmpty()
  {
    QVERIFY(Database.isEmpty());
    QCOMPARE(PortNumber, 0);
    QVERIFY(!Testing);
    QVERIFY(BaseURL.isEmpty());
    // Before anything assigns it, HostFuture is already finished and holds false, so result()
    // returns at once.
    QVERIFY(HostFuture.isFinished());
    QCOMPARE(HostFuture.result(), false);
  }

  void roundValue_data()
  {
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // Mode N rounds up from 0.495 of the last step. 1.23496 leaves 0.496 hundredths and goes to
    // 1.24, while 1.2349 leaves 0.49 and stays at 1.23.
    QTest::newRow("N rounds up from 0.495") << 2 << "N" << 1.23496 << 1.24;
    QTest::newRow("N below threshold") << 2 << "N" << 1.2349 << 1.23;
    QTest::newRow("N keeps the sign") << 2 << "N" << -1.23496 << -1.24;
    QTest::newRow("D toward zero") << 2 << "D" << 1.239 << 1.23;
    QTest::newRow("U away from zero") << 2 << "U" << 1.231 << 1.24;
    QTest::newRow("U on a step") << 2 << "U" << 1.23 << 1.23;
    // Modes are case-sensitive: lower-case d is not D, so it rounds like N.
    QTest::newRow("lower-case d rounds like N") << 2 << "d" << 1.23496 << 1.24;
    // With no decimals the same threshold applies to units: 2.4949 leaves 0.4949, which is below
    // 0.495, so the result is 2.0.
    QTest::newRow("no decimals") << 0 << "N" << 2.4949 << 2.0;
    QTest::newRow("negative decimals unchanged") << -1 << "N" << -3.7 << -3.7;
    // Doubles cannot hold decimal inputs such as 0.29 and 1.1 exactly, and these rows expect D and
    // U to keep them without slipping a step.
    QTest::newRow("D exact on a decimal input") << 2 << "D" << 0.29 << 0.29;
    QTest::newRow("U exact on a decimal input") << 2 << "U" << 1.1 << 1.1;
    QTest::newRow("U negative") << 2 << "U" << -1.231 << -1.24;
    // 7/25 is exactly 0.28 as a decimal but not as a double, and N must still give 0.28.
    QTest::newRow("quarter of 7 hours") << 2 << "N" << 7.0 / 25 << 0.28;
  }
  void roundValue()
  {
    QFETCH(int, decimals);
    QFETCH(QString, mode);
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(RoundValue(decimals, mode, value), expected);
  }

  void roundDownToMultiple_data()
  {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("expected");
    QTest::newRow("positive") << 7.9 << 2.0 << 6.0;
    // Rounds toward minus infinity, so -1.5 with step 1 goes to -2, not -1.
    QTest::newRow("negative moves down") << -1.5 << 1.0 << -2.0;
    // A zero step returns the value unchanged.
    QTest::newRow("zero step") << 5.0 << 0.0 << 5.0;
    QTest::newRow("on a multiple") << 6.0 << 2.0 << 6.0;
  }
  void roundDownToMultiple()
  {
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(double, expected);
    QCOMPARE(RoundDownToMultiple(value, step), expected);
  }

  void roundDownToMinuteKeepsTheDay()
  {
    // The TDateTime overload drops the seconds and milliseconds but keeps the date, hour and
    // minute.
    const TDateTime t = TDateTime::Encode(2024, 3, 5, 10, 37, 45, 500);
    QCOMPARE(RoundDownToMultiple(t, TDateTime::MsPerMinute), TDateTime::Encode(2024, 3, 5, 10, 37));
    // The double form on a day fraction: the step of one minute still lands on 10:37.
    const double minute = 1.0 / 1440;
    QCOMPARE(TDateTime::FromDouble(RoundDownToMultiple(t.ToDouble(), minute)),
             TDateTime::Encode(2024, 3, 5, 10, 37));
  }

  void everyWholeMinuteSurvivesTruncation()
  {
    const TDateTime day = TDateTime::Encode(2024, 3, 5);
    const double minute = 1.0 / 1440;
    // All 1440 minutes of a day go through both the TDateTime and the day-fraction overloads.
    // Floating-point error must never drop a whole minute to the one before.
    for (int m = 0; m < 1440; ++m) {
      const TDateTime t = day.AddMs(m * TDateTime::MsPerMinute);
      QCOMPARE(RoundDownToMultiple(t, TDateTime::MsPerMinute), t);
      QCOMPARE(TDateTime::FromDouble(RoundDownToMultiple(t.ToDouble(), minute)), t);
    }
  }

  void padString_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("pad");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("left") << "7"
                          << "L"
                          << "0" << 2 << "07";
    QTest::newRow("right") << "7"
                           << "R"
                           << "-" << 3 << "7--";
    QTest::newRow("never cuts") << "123"
                                << "L"
                                << "0" << 2 << "123";
    // The pad is repeated once per missing character and is never cut to fit. Width 3 less length
    // 1 gives two copies, "abab5".
    QTest::newRow("two-character pad") << "5"
                                       << "L"
                                       << "ab" << 3 << "abab5";
    // Only upper-case L pads on the left; "l" pads on the right, like R.
    QTest::newRow("side is case-sensitive") << "7"
                                            << "l"
                                            << "0" << 2 << "70";
  }
  void padString()
  {
    QFETCH(QString, text);
    QFETCH(QString, side);
    QFETCH(QString, pad);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(PadString(text, side, pad, width), expected);
  }

  void joinAddress_data()
  {
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("expected");
    // Street, then a comma and space, then city, then a space and the region only when the region
    // is non-empty.
    QTest::newRow("all three") << QStringList{"12 Main St", "Springfield", "IL"}
                               << "12 Main St, Springfield IL";
    QTest::newRow("no region") << QStringList{"12 Main St", "Springfield", ""} << "12 Main St, Springfield";
    // The comma and space are written even when every part is empty.
    QTest::newRow("all empty") << QStringList{"", "", ""} << ", ";
  }
  void joinAddress()
  {
    QFETCH(QStringList, parts);
    QFETCH(QString, expected);
    QCOMPARE(JoinAddress(parts[0], parts[1], parts[2]), expected);
  }

  void stripChar()
  {
    QCOMPARE(StripChar("12-34-5", "-"), QString("12345"));
    // A two-character argument leaves the text as it was, and so does an empty one.
    QCOMPARE(StripChar("a--b", "--"), QString("a--b"));
    QCOMPARE(StripChar("abc", ""), QString("abc"));
  }

  void nullToZero()
  {
    // An invalid QVariant and one holding nullptr both count as zero. Numeric text is parsed, but
    // text that is not a number throws EConvertError instead of giving zero.
    QCOMPARE(NullToZeroInt(QVariant()), 0);
    QCOMPARE(NullToZeroInt(QVariant::fromValue(nullptr)), 0);
    QCOMPARE(NullToZeroInt(QVariant(QStringLiteral("42"))), 42);
    QCOMPARE(NullToZeroInt(QVariant(17)), 17);
    QVERIFY_THROWS_EXCEPTION(EConvertError, NullToZeroInt(QVariant(QStringLiteral("4x"))));
    QCOMPARE(NullToZeroFloat(QVariant()), 0.0);
    QCOMPARE(NullToZeroFloat(QVariant(QStringLiteral("2.5"))), 2.5);
    QVERIFY_THROWS_EXCEPTION(EConvertError, NullToZeroFloat(QVariant(QStringLiteral("x"))));
  }
};

QTEST_GUILESS_MAIN(TestGlobal)
#include "tst_Global.moc"
