// ZBar's side of ReadBarcodes, built as a library of its own and loaded at the first photo read:
// linking ZBar into the program would load it and the camera libraries it needs at every start.

#include "framework/ui/PhotoBarcodes.h"

#include <zbar.h> // its C interface lies in namespace zbar under C++

#include <mutex>

namespace {

// One scanner for the life of the program, made at the first photo.
std::mutex ScannerLock;

zbar::zbar_image_scanner_t *Scanner()
{
  static zbar::zbar_image_scanner_t *scanner = zbar::zbar_image_scanner_create();
  return scanner;
}

} // namespace

extern "C" Q_DECL_EXPORT void QvxReadBarcodes(const unsigned char *grey, unsigned width, unsigned height,
                                              QStringList *codes)
{
  const std::lock_guard<std::mutex> lock(ScannerLock);
  zbar::zbar_image_t *zimage = zbar::zbar_image_create();
  zbar::zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(zimage, width, height);
  zbar::zbar_image_set_data(zimage, grey, size_t(width) * height, nullptr);
  if (zbar::zbar_scan_image(Scanner(), zimage) > 0) {
    for (const zbar::zbar_symbol_t *symbol = zbar::zbar_image_first_symbol(zimage); symbol;
         symbol = zbar::zbar_symbol_next(symbol))
      *codes << QString::fromUtf8(zbar::zbar_symbol_get_data(symbol),
                                  qsizetype(zbar::zbar_symbol_get_data_length(symbol)));
  }
  zbar::zbar_image_destroy(zimage);
}
