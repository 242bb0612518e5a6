#include "framework/ui/PhotoBarcodes.h"

#include "BarcodeImages.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// The photo's light background made transparent, stored as black with no opacity, as many programs
// save it; the bars opaque black.
QImage OnTransparent(const QImage &photo, QImage::Format format)
{
  QImage image = photo.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = qGray(row[x]) > 127 ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 0, 255);
  }
  return image.convertToFormat(format);
}

bool DecoderLoaded()
{
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libzbar.so");
}

} // namespace

class TestPhotoBarcodes : public QObject {
  Q_OBJECT
private slots:
  // ZBar is loaded by the first picture there is to read, not at the start (runs first).
  void decoderLoadedAtFirstPhoto()
  {
    QVERIFY(!DecoderLoaded());
    QCOMPARE(ReadBarcodes(QImage()), QStringList{});
    QVERIFY(!DecoderLoaded());
    QCOMPARE(ReadBarcodes(Photo({Barcode(BARCODE_CODE128, "S-1003")})), QStringList{"S-1003"});
    QVERIFY(DecoderLoaded());
  }

  void codes_data()
  {
    QTest::addColumn<QImage>("photo");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("one sales order") << Photo({Barcode(BARCODE_CODE128, "S-1001")}) << QStringList{"S-1001"};
    QTest::newRow("a QR code in UTF-8") << Photo({Barcode(BARCODE_QRCODE, "QVJOB77A \xC3\xA9")})
                                        << QStringList{QStringLiteral("QVJOB77A \u00E9")};
    QTest::newRow("two codes") << Photo({Barcode(BARCODE_CODE128, "F-4001"),
                                         Barcode(BARCODE_CODE128, "P-3001")})
                               << QStringList{"F-4001", "P-3001"};
    QTest::newRow("transparent background")
        << OnTransparent(Photo({Barcode(BARCODE_CODE128, "S-1002")}), QImage::Format_ARGB32)
        << QStringList{"S-1002"};
    QTest::newRow("transparent background, premultiplied")
        << OnTransparent(Photo({Barcode(BARCODE_QRCODE, "QVQ1001")}), QImage::Format_ARGB32_Premultiplied)
        << QStringList{"QVQ1001"};
    QTest::newRow("no barcode") << Photo({}) << QStringList{};
    QTest::newRow("empty picture") << QImage() << QStringList{};
  }
  void codes()
  {
    QFETCH(QImage, photo);
    QStringList read = ReadBarcodes(photo);
    read.sort(); // the reader's own order is not the picture's
    QTEST(read, "codes");
  }

  void oddWidthsAreRead()
  {
    // Rows of a width that is not a multiple of four are padded in a QImage, not in the reader.
    const QImage code = Barcode(BARCODE_CODE128, "W-2001");
    QImage photo(code.width() + 43, code.height() + 41, QImage::Format_Grayscale8);
    photo.fill(Qt::white);
    QPainter(&photo).drawImage(21, 20, code);
    QCOMPARE(ReadBarcodes(photo), QStringList{"W-2001"});
  }
};

QTEST_MAIN(TestPhotoBarcodes)
#include "tst_PhotoBarcodes.moc"
