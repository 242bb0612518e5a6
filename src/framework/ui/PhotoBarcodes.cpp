#include "PhotoBarcodes.h"

#include "codec/SysUtils.h"
#include "framework/ProgramLibrary.h"

#include "framework/MainThreadWait.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QtConcurrent>

#include <exception>

#include <cstring>
#include <vector>

namespace {

using TReadCodes = decltype(&QvxReadBarcodes);

// ZBar and the camera libraries it pulls in are loaded by the first photo, not at every start.
TReadCodes Decoder()
{
  static QString error;
  static const auto read = reinterpret_cast<TReadCodes>(ProgramLibrary::Resolve(
      ProgramLibrary::Places(QStringLiteral("libqvx_zbar.so")), "QvxReadBarcodes", error));
  if (!read)
    throw Exception(QStringLiteral("Barcodes cannot be read from photos: %1").arg(error));
  return read;
}

} // namespace

QStringList ReadBarcodes(const QImage &image)
{
  QStringList codes;
  if (image.isNull() || image.width() <= 0 || image.height() <= 0)
    return codes;
  const TReadCodes read = Decoder(); // before any work on the picture: a missing decoder says so at once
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

  read(pixels.data(), unsigned(width), unsigned(height), &codes);
  return codes;
}

QStringList ReadBarcodesWaiting(const QImage &image)
{
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
    return ReadBarcodes(image);
  struct TRead {
    QStringList Codes;
    std::exception_ptr Failure;
  };
  const QFuture<TRead> read = QtConcurrent::run([image]() -> TRead {
    try {
      return {ReadBarcodes(image), nullptr};
    } catch (...) {
      return {QStringList(), std::current_exception()};
    }
  });
  MainThreadWait::WaitFor(read);
  const TRead result = read.result();
  if (result.Failure)
    std::rethrow_exception(result.Failure);
  return result.Codes;
}
