#include "PhotoBarcodes.h"

#include <QImage>
#include <QPainter>

#include <zbar.h> // its C interface lies in namespace zbar under C++

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// One scanner for the life of the program, made at the first photo.
std::mutex ScannerLock;

zbar::zbar_image_scanner_t *Scanner()
{
  static zbar::zbar_image_scanner_t *scanner = zbar::zbar_image_scanner_create();
  return scanner;
}

} // namespace

QStringList ReadBarcodes(const QImage &image)
{
  QStringList codes;
  if (image.isNull() || image.width() <= 0 || image.height() <= 0)
    return codes;
  // A transparent pixel is often stored as black: on white, as on paper, the bars stand out.
  QImage flat = image;
  if (image.hasAlphaChannel()) {
    flat = QImage(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
  }
  // ZBar reads 8-bit grey rows without padding.
  const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
  const auto width = size_t(grey.width());
  const auto height = size_t(grey.height());
  std::vector<unsigned char> pixels(width * height);
  for (size_t y = 0; y < height; ++y)
    std::memcpy(pixels.data() + y * width, grey.constScanLine(int(y)), width);

  const std::lock_guard<std::mutex> lock(ScannerLock);
  zbar::zbar_image_t *zimage = zbar::zbar_image_create();
  zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(zimage, unsigned(width), unsigned(height));
  zbar::zbar_image_set_data(zimage, pixels.data(), pixels.size(), nullptr);
  if (zbar::zbar_scan_image(Scanner(), zimage) > 0) {
    for (const zbar::zbar_symbol_t *symbol = zbar::zbar_image_first_symbol(zimage); symbol;
         symbol = zbar::zbar_symbol_next(symbol))
      codes << QString::fromUtf8(zbar::zbar_symbol_get_data(symbol),
                                 qsizetype(zbar::zbar_symbol_get_data_length(symbol)));
  }
  zbar::zbar_image_destroy(zimage);
  return codes;
}
