/*
 * Tests MemTable filtering: filter text parsed by SetFilter, filters built from terms and written
 * back as text, the literal form of each value kind, text-to-field conversions, and float and
 * date-time format patterns. Each parse row builds a fresh fixture and adds an O'Brien row on the
 * 15th. It also sets codes and approval on chosen rows so that the NULL and Boolean cases have
 * data. Shown rows are compared as TIME_CLOCK_ID lists in index order.
 */
#include "MemTableFixture.h"

#include <QtTest>

class TestDataFilter : public QObject {
  Q_OBJECT

private slots:
  void parse_data()
  {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("ids"); // rows shown, in index order; empty with error set
    QTest::addColumn<bool>("error");
    // rows: 1 Ann 14 07:00 O, 3 Ann 14 12:00 O, 2 Bob 14 08:00 O, 4 Bob 15 08:00 I, 5 O'Brien 15 09:00 O
    //       (index by name, date, time)
    QTest::newRow("empty") << "" << QList<int>{1, 3, 2, 4, 5} << false;
    // Text of blanks only shows every row, like empty text.
    QTest::newRow("blank") << "   " << QList<int>{1, 3, 2, 4, 5} << false;
    // Field names match regardless of case: STATUS finds Status.
    QTest::newRow("status with trailing blank") << "STATUS = 'I' " << QList<int>{4} << false;
    QTest::newRow("not equal") << "Status <> 'O'" << QList<int>{4} << false;
    // Blanks around operators and AND are optional and may repeat, and AND may be lower case.
    QTest::newRow("two blanks around AND")
        << "STATUS = 'O'  AND  TIME_CLOCK_ID = 2" << QList<int>{2} << false;
    QTest::newRow("leading blank and no AND") << " TIME_CLOCK_ID = 3" << QList<int>{3} << false;
    QTest::newRow("no blanks") << "TIME_CLOCK_ID=1" << QList<int>{1} << false;
    QTest::newRow("and in lower case")
        << "EmpName = 'Ann' and StartTime <> '2026-12-14 07:00'" << QList<int>{3} << false;
    // Two apostrophes inside quotes stand for one.
    QTest::newRow("name with an apostrophe") << "EmpName = 'O''Brien'" << QList<int>{5} << false;
    // A date without a time matches midnight, which is what D(day) stores in TIME_CLOCK_DATE. Both
    // rows of the 15th pass, Bob before O'Brien by name.
    QTest::newRow("date literal") << "TIME_CLOCK_DATE = '2026-12-15'" << QList<int>{4, 5} << false;
    QTest::newRow("date literal with time to the ms")
        << "StartTime = '2026-12-14 12:00:00.000'" << QList<int>{3} << false;
    QTest::newRow("text is case-sensitive") << "EmpName = 'ann'" << QList<int>{} << false;
    // Plain numbers compare with BCD values: 7.75 matches only row 4, and 8 matches only row 2.
    QTest::newRow("number against BCD") << "REG_HRS = 7.75" << QList<int>{4} << false;
    QTest::newRow("integer against BCD") << "REG_HRS = 8" << QList<int>{2} << false;
    QTest::newRow("greater or equal") << "REG_HRS >= 7.75" << QList<int>{2, 4} << false;
    // Booleans accept 'T' or True; only row 5 was approved.
    QTest::newRow("Boolean as T") << "TimeRecApproved = 'T'" << QList<int>{5} << false;
    QTest::newRow("Boolean as True") << "TimeRecApproved = True" << QList<int>{5} << false;
    // Row 1 has code 0, row 3 has code 2 and the rest have none, so NULL rows pass neither = nor
    // <>.
    QTest::newRow("NULL never equals") << "ABSENTEE_CODE_ID = 0" << QList<int>{1} << false;
    QTest::newRow("NULL never differs") << "ABSENTEE_CODE_ID <> 0" << QList<int>{3} << false;
    // = NULL tests for a missing value and matches rows 2, 4 and 5.
    QTest::newRow("is NULL") << "ABSENTEE_CODE_ID = NULL" << QList<int>{2, 4, 5} << false;
    // Each error row must throw and leave the earlier filter text in place.
    QTest::newRow("unknown field") << "Nope = 1" << QList<int>{} << true;
    // Calculated fields cannot be filtered on.
    QTest::newRow("calculated field") << "Details = 'x'" << QList<int>{} << true;
    QTest::newRow("unterminated text") << "EmpName = 'Ann" << QList<int>{} << true;
    // Dates are accepted only in the yyyy-mm-dd form.
    QTest::newRow("locale date is refused") << "TIME_CLOCK_DATE = '12/15/2026'" << QList<int>{} << true;
    QTest::newRow("missing operator") << "EmpName 'Ann'" << QList<int>{} << true;
    QTest::newRow("OR is not supported") << "EmpName = 'Ann' OR EmpName = 'Bob'" << QList<int>{} << true;
    QTest::newRow("dangling AND") << "EmpName = 'Ann' AND" << QList<int>{} << true;
    QTest::newRow("text for a number") << "TIME_CLOCK_ID = 'x'" << QList<int>{} << true;
  }

  void parse()
  {
    QFETCH(QString, filter);
    QFETCH(QList<int>, ids);
    QFETCH(bool, error);
    TTimeTableFixture f;
    f.AddDay();
    f.Add(5, QStringLiteral("O'Brien"), 15, 9, 1);
    f.Go(1);
    f.T.Edit();
    f.Code->SetAsInteger(0);
    f.T.Post();
    f.Go(3);
    f.T.Edit();
    f.Code->SetAsInteger(2);
    f.T.Post();
    f.Go(5);
    f.T.Edit();
    f.Approved->SetAsString(QStringLiteral("T"));
    f.T.Post();
    // Sets an earlier filter so a failed SetFilter can be seen to keep it.
    f.T.SetFilter(QStringLiteral("EmpName <> 'nobody'"));
    if (error) {
      QVERIFY_THROWS_EXCEPTION(Exception, f.T.SetFilter(filter));
      QCOMPARE(f.T.Filter(), QStringLiteral("EmpName <> 'nobody'"));
      return;
    }
    f.T.SetFilter(filter);
    QCOMPARE(f.T.Filter(), filter); // kept exactly as given
    QCOMPARE(f.Ids(), ids);
    // saving and restoring the text gives the same filter
    const QString saved = f.T.Filter();
    f.T.SetFilter(QStringLiteral("TIME_CLOCK_ID = 99"));
    f.T.SetFilter(saved);
    QCOMPARE(f.Ids(), ids);
  }

  void termsRoundTrip_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("plain") << "Ann" << 14 << "EmpName = 'Ann' AND TIME_CLOCK_DATE = '2026-12-14'"
                           << QList<int>{1, 3};
    QTest::newRow("apostrophe") << "O'Brien" << 15
                                << "EmpName = 'O''Brien' AND TIME_CLOCK_DATE = '2026-12-15'" << QList<int>{5};
    QTest::newRow("no such day") << "Bob" << 16 << "EmpName = 'Bob' AND TIME_CLOCK_DATE = '2026-12-16'"
                                 << QList<int>{};
  }

  void termsRoundTrip()
  {
    QFETCH(QString, name);
    QFETCH(int, day);
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    TTimeTableFixture f;
    f.AddDay();
    f.Add(5, QStringLiteral("O'Brien"), 15, 9, 1);
    // The term list is written out as text: quotes are doubled, the midnight date has no time, and
    // terms are joined by AND.
    f.T.SetFilter({{QStringLiteral("EmpName"), TFilterOp::Equal, name},
                   {QStringLiteral("TIME_CLOCK_DATE"), TFilterOp::Equal, TTimeTableFixture::D(day)}});
    QCOMPARE(f.T.Filter(), text);
    QCOMPARE(f.Ids(), ids);
    // With the filter first reset, the rows checked next come only from parsing the written text.
    f.T.SetFilter(QString());
    f.T.SetFilter(text);
    QCOMPARE(f.Ids(), ids);
  }

  void literals_data()
  {
    QTest::addColumn<QVariant>("kind"); // unused marker
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("which");
    QTest::newRow("text") << QVariant() << "'it''s'" << 0;
    QTest::newRow("midnight") << QVariant() << "'2026-12-14'" << 1;
    QTest::newRow("time to the ms") << QVariant() << "'2026-12-14 07:05:09.012'" << 2;
    QTest::newRow("integer") << QVariant() << "-42" << 3;
    QTest::newRow("BCD") << QVariant() << "7.75" << 4;
    QTest::newRow("Boolean") << QVariant() << "True" << 5;
    QTest::newRow("NULL") << QVariant() << "NULL" << 6;
  }

  void literals()
  {
    QFETCH(QString, expected);
    QFETCH(int, which);
    // Indexed by the row's which column; the kind column is never read. TBcd{77500} is written as
    // 7.75, so the stored integer carries four decimal places, matching the conversion row that
    // rounds 1.00005 to 1.0001.
    const TFDValue values[] = {QStringLiteral("it's"),
                               TDateTime::Encode(2026, 12, 14),
                               TDateTime::Encode(2026, 12, 14, 7, 5, 9, 12),
                               qint64(-42),
                               TBcd{77500},
                               true,
                               TFDValue()};
    // Midnight is written as a bare date, other times run to milliseconds, and an empty TFDValue
    // is written as NULL.
    QCOMPARE(FilterLiteral(values[which]), expected);
  }

  void conversions_data()
  {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // ValueAsString of the result; "!" for an error
    // Blanks around the number are trimmed before parsing.
    QTest::newRow("integer") << int(ftInteger) << " 12 "
                             << "12";
    // 4294967296 does not fit ftInteger and throws, while ftLargeint keeps it.
    QTest::newRow("integer out of 32 bits") << int(ftInteger) << "4294967296"
                                            << "!";
    QTest::newRow("large integer") << int(ftLargeint) << "4294967296"
                                   << "4294967296";
    // Integer fields refuse a fraction instead of truncating it.
    QTest::newRow("integer from text") << int(ftInteger) << "1.5"
                                       << "!";
    // Empty text gives NULL, which ValueAsString shows as empty.
    QTest::newRow("empty text is NULL") << int(ftInteger) << ""
                                        << "";
    QTest::newRow("float") << int(ftFloat) << "1e3"
                           << "1000";
    QTest::newRow("BCD rounds the 5th decimal") << int(ftBCD) << "1.00005"
                                                << "1.0001";
    QTest::newRow("BCD negative") << int(ftBCD) << "-0.125"
                                  << "-0.125";
    QTest::newRow("BCD not a number") << int(ftBCD) << "1,5"
                                      << "!";
    // Any prefix of True or False is accepted for Booleans, in either case.
    QTest::newRow("Boolean prefix") << int(ftBoolean) << "tr"
                                    << "True";
    QTest::newRow("Boolean F") << int(ftBoolean) << "F"
                               << "False";
    // Date-times keep their milliseconds through the round trip.
    QTest::newRow("date-time") << int(ftDateTime) << "2026-12-14 07:00:00.001"
                               << "2026-12-14 07:00:00.001";
    QTest::newRow("date") << int(ftDateTime) << "2026-12-14"
                          << "2026-12-14";
    // Dates written with other separators throw.
    QTest::newRow("date-time bad") << int(ftDateTime) << "14.12.2026"
                                   << "!";
    // Blob text is stored as given.
    QTest::newRow("blob") << int(ftBlob) << "ab"
                          << "ab";
  }

  void conversions()
  {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    // "!" marks rows whose conversion must throw EConvertError.
    if (stored == QLatin1String("!")) {
      QVERIFY_THROWS_EXCEPTION(EConvertError, ConvertFieldValue(text, TFieldType(type)));
      return;
    }
    QCOMPARE(ValueAsString(ConvertFieldValue(text, TFieldType(type))), stored);
  }

  void formats_data()
  {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected"); // with '.' and ',' standing for the locale's separators
    // Halves round up at the pattern's last digit, so 7.755 gives 7.76 and 29.6 gives 30.
    QTest::newRow("two decimals") << "0.00" << 7.755 << "7.76";
    QTest::newRow("whole number") << "0" << 29.6 << "30";
    QTest::newRow("grouping") << "#,##0.00" << 1234567.891 << "1,234,567.89";
    // A value that rounds to zero loses its minus sign, while -2.25 keeps its sign and rounds away
    // from zero to -2.3.
    QTest::newRow("negative zero") << "0.00" << -0.001 << "0.00";
    QTest::newRow("negative") << "0.0" << -2.25 << "-2.3";
  }

  void formats()
  {
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QLocale locale;
    QString want;
    // Builds the expected text with this locale's decimal point and group separator, so the rows
    // hold on any locale.
    for (QChar c : expected)
      want += c == QLatin1Char('.')   ? locale.decimalPoint()
              : c == QLatin1Char(',') ? locale.groupSeparator()
                                      : QString(c);
    QCOMPARE(FormatFloatPattern(format, value), want);
  }

  void dateFormats()
  {
    const TDateTime v = TDateTime::Encode(2026, 1, 5, 7, 4, 9, 3);
    // mm after hh reads as minutes, nn is also minutes, and quoted text is copied as it stands.
    QCOMPARE(FormatDateTimePattern(QStringLiteral("yyyy-mm-dd hh'h'nn ss.zzz"), v),
             QStringLiteral("2026-01-05 07h04 09.003"));
    QCOMPARE(FormatDateTimePattern(QStringLiteral("HH MM"), v),
             QStringLiteral("07 04")); // minutes after hours
    // Single d and m drop leading zeros, and yy keeps the last two digits of the year.
    QCOMPARE(FormatDateTimePattern(QStringLiteral("d m yy"), v), QStringLiteral("5 1 26"));
    // am/pm switches to a 12-hour clock. Removing everything but digits and lower-case letters
    // leaves 330pm whatever the separators are.
    QCOMPARE(FormatDateTimePattern(QStringLiteral("h:nn am/pm"), TDateTime::Encode(2026, 1, 5, 15, 30))
                 .remove(QRegularExpression(QStringLiteral("[^0-9a-z]"))),
             QStringLiteral("330pm"));
  }
};

QTEST_GUILESS_MAIN(TestDataFilter)
#include "tst_DataFilter.moc"
