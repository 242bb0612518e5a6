#include "framework/device/PhotoBarcodes.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <zint.h>

namespace {

// A barcode drawn by zint, black on white, with its quiet zone.
QImage Barcode(int symbology, const QByteArray &data)
{
  zint_symbol *symbol = ZBarcode_Create();
  symbol->symbology = symbology;
  symbol->scale = 2;
  symbol->whitespace_width = 10;
  symbol->input_mode = UNICODE_MODE;
  if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(data.constData()),
                                 int(data.size()), 0) >= ZINT_ERROR)
    qFatal("zint: %s", symbol->errtxt);
  QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
  for (int y = 0; y < symbol->bitmap_height; ++y)
    memcpy(image.scanLine(y), symbol->bitmap + size_t(y) * size_t(symbol->bitmap_width) * 3,
           size_t(symbol->bitmap_width) * 3);
  ZBarcode_Delete(symbol);
  return image;
}

// The pictures one above the other on a white photo, in colour as a camera gives them.
QImage Photo(const QList<QImage> &codes)
{
  int width = 200, height = 40;
  for (const QImage &code : codes) {
    width = std::max(width, code.width() + 80);
    height += code.height() + 60;
  }
  QImage photo(width, height, QImage::Format_ARGB32);
  photo.fill(QColor(250, 248, 240));
  QPainter painter(&photo);
  int y = 30;
  for (const QImage &code : codes) {
    painter.drawImage(40, y, code);
    y += code.height() + 60;
  }
  return photo;
}

} // namespace

class TestPhotoBarcodes : public QObject {
  Q_OBJECT
private slots:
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
