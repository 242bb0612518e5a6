// Loads read their rows from SQLite's statements directly: every stored value must reach the wire as
// the Qt driver's value of it did.

#include "Resources.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

// This lets TColumnKind serve as a QTest data column.
Q_DECLARE_METATYPE(TColumnKind)

class tst_StoredValues : public QObject {
  Q_OBJECT

  QSqlDatabase FDb;

private slots:
  void initTestCase()
  {
    // An in-memory database under its own connection name, shared by every row of the test.
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored-values"));
    FDb.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(FDb.open());
  }

  void asTheDriverReadThem_data()
  {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<TColumnKind>("kind");
    using K = TColumnKind;
    // Each Stored value is an SQL expression run as "SELECT <stored>": quotes give text, x'..' a
    // blob, NULL a null. Kind is the column kind it is read as, so rows such as "float in an
    // integer column" test conversions. -9007199254740993 is beyond 2^53, so a path through a
    // double would change it.
    const struct {
      const char *Name;
      const char *Stored;
      K Kind;
    } rows[] = {
        {"integer", "42", K::Integer},
        {"negative integer", "-9007199254740993", K::Integer},
        {"hours", "-125000", K::Bcd},
        {"date-time", "3913056000000", K::DateTime},
        {"true", "1", K::Boolean},
        {"false", "0", K::Boolean},
        {"integer in a float column", "42", K::Float},
        {"integer in a text column", "42", K::Text},
        {"float", "2.5", K::Float},
        {"float in an integer column", "2.5", K::Integer},
        {"negative float in an integer column", "-2.5", K::Integer},
        {"float in a text column", "0.1", K::Text},
        {"float in a date-time column", "3913056000000.4", K::DateTime},
        {"text", "'Zoë – Straße 日本'", K::Text},
        {"memo", "'line one' || char(10) || 'line two'", K::Memo},
        {"empty text", "''", K::Text},
        {"number as text in an integer column", "'17'", K::Integer},
        {"word in a boolean column", "'Y'", K::Boolean},
        {"text in a float column", "' 3.25'", K::Float},
        {"blob", "x'00ff10'", K::Blob},
        {"empty blob", "x''", K::Blob},
        {"blob in a text column", "x'6869'", K::Text},
        {"null integer", "NULL", K::Integer},
        {"null text", "NULL", K::Text},
        {"null date-time", "NULL", K::DateTime},
        {"null blob", "NULL", K::Blob},
    };
    for (const auto &row : rows)
      QTest::newRow(row.Name) << QString::fromUtf8(row.Stored) << row.Kind;
  }

  void asTheDriverReadThem()
  {
    QFETCH(QString, stored);
    QFETCH(TColumnKind, kind);
    const QString sql = QStringLiteral("SELECT ") + stored;

    QSqlQuery driver(FDb);
    QVERIFY2(driver.exec(sql) && driver.next(), qPrintable(driver.lastError().text()));
    // This is the reference: the Qt driver's QVariant turned into a wire value. finish() releases
    // the query before the same connection is used directly.
    const TFDValue expected = WireValue(kind, driver.value(0));
    driver.finish();

    // The QSQLITE driver's handle holds the sqlite3 pointer, so the raw statement runs on the same
    // connection.
    sqlite3 *connection = *static_cast<sqlite3 *const *>(FDb.driver()->handle().constData());
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    QCOMPARE(sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &statement, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    const TFDValue actual = WireValue(kind, statement, 0);
    sqlite3_finalize(statement);

    // First the same variant alternative, then equal values.
    QCOMPARE(actual.index(), expected.index());
    QVERIFY(actual == expected);
    // QString and QByteArray compare a null value equal to an empty one, so null-ness is checked
    // on its own.
    if (const QString *s = std::get_if<QString>(&actual))
      QCOMPARE(s->isNull(), std::get<QString>(expected).isNull());
    if (const QByteArray *b = std::get_if<QByteArray>(&actual))
      QCOMPARE(b->isNull(), std::get<QByteArray>(expected).isNull());
  }
};

QTEST_GUILESS_MAIN(tst_StoredValues)
#include "tst_StoredValues.moc"
