/*
 * Tests ProgramLibrary::Resolve, which takes a list of library paths and a symbol name. It returns
 * the entry point when a path in the list provides it; otherwise it returns null with the reason
 * in its error argument. Decoder finds the build's real decoder library among
 * ProgramLibrary::Places, and NotALibrary writes a text file named like a library.
 */
#include "framework/ProgramLibrary.h"

#include <QTemporaryDir>
#include <QtTest>

// The program's own libraries are found from the program's folder, and a place that cannot serve says
// why in words the user can pass on.
class TestProgramLibrary : public QObject {
  Q_OBJECT
  QTemporaryDir FDir;

  QString Decoder() const
  {
    // Returns the first candidate that exists; an empty result means none was found, which
    // initTestCase rejects.
    for (const QString &path : ProgramLibrary::Places(QStringLiteral("libqvx_zbar.so")))
      if (QFile::exists(path))
        return path;
    return {};
  }
  QString NotALibrary() const
  {
    const QString path = FDir.filePath(QStringLiteral("libnotalibrary.so"));
    QFile file(path);
    // The file holds plain text, so loading it fails with a loader message rather than as a
    // missing file.
    if (file.open(QIODevice::WriteOnly))
      file.write("not a library\n");
    return path;
  }

private slots:
  void initTestCase()
  {
    QVERIFY(FDir.isValid());
    QVERIFY2(!Decoder().isEmpty(), "the build's lib/qvx/libqvx_zbar.so is not found from the test's folder");
  }

  void resolve_data()
  {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("errorHas"); // what the reason names
    const QString missing = FDir.filePath(QStringLiteral("libmissing.so"));
    const QString other = FDir.filePath(QStringLiteral("lib/qvx/libmissing.so"));
    QTest::newRow("installed") << QStringList{missing, Decoder()} << QByteArray("QvxReadBarcodes") << true
                               << QStringList{};
    // When no file exists, the reason lists every tried path joined by ", " and ends with "is not
    // installed".
    QTest::newRow("not installed") << QStringList{missing, other} << QByteArray("QvxReadBarcodes") << false
                                   << QStringList{missing + QStringLiteral(", ") + other +
                                                  QStringLiteral(" is not installed")};
    QTest::newRow("not a library") << QStringList{NotALibrary()} << QByteArray("QvxReadBarcodes") << false
                                   << QStringList{QStringLiteral("Cannot load library"), NotALibrary()};
    QTest::newRow("no such entry") << QStringList{Decoder()} << QByteArray("QvxNoSuchEntry") << false
                                   << QStringList{QStringLiteral("QvxNoSuchEntry"), Decoder()};
    // A file that fails to load does not stop the search, and the decoder after it still resolves.
    QTest::newRow("a broken one before a good one")
        << QStringList{NotALibrary(), Decoder()} << QByteArray("QvxReadBarcodes") << true << QStringList{};
  }
  void resolve()
  {
    QFETCH(QStringList, files);
    QFETCH(QByteArray, symbol);
    QFETCH(bool, found);
    QFETCH(QStringList, errorHas);
    // Preset so that the final check shows Resolve leaves error empty on success instead of
    // keeping old text.
    QString error = QStringLiteral("left from before");
    const QFunctionPointer entry = ProgramLibrary::Resolve(files, symbol.constData(), error);
    QCOMPARE(entry != nullptr, found);
    for (const QString &part : errorHas)
      QVERIFY2(error.contains(part), qPrintable(error));
    QCOMPARE(error.isEmpty(), found);
  }
};

QTEST_MAIN(TestProgramLibrary)
#include "tst_ProgramLibrary.moc"
