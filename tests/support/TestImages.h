#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QSize>

// A picture of one colour as PNG bytes, as the receiving screen uploads them.
inline QByteArray Png(const QColor &colour, const QSize &size = QSize(32, 24))
{
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A photo with noise on every channel of every pixel: `levels` (a power of two up to 256) values
// around the middle grey. At 256 the worst a picture can be for PNG; a camera's sensor gives a few.
inline QImage NoisyPicture(const QSize &size, int levels = 256, quint32 seed = 2463534242u)
{
  QImage image(size, QImage::Format_RGB32);
  const quint32 mask = quint32(levels - 1);
  const int base = 128 - levels / 2;
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      row[x] = qRgb(base + int(seed & mask), base + int((seed >> 8) & mask), base + int((seed >> 16) & mask));
    }
  }
  return image;
}

inline QByteArray PngOf(const QImage &image)
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A picture as JPEG bytes; `progressive`: in several scans, as a camera's progressive setting writes.
inline QByteArray JpegOf(const QImage &image, bool progressive = false, int quality = 90)
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setQuality(quality);
  writer.setProgressiveScanWrite(progressive);
  writer.write(image);
  return bytes;
}

// A JPEG whose last scan comes `times` more times before its end: a decoder reads every one of them.
// Inside a scan's data a 0xFF is always followed by 0x00 or a restart, so the last FF DA is its start.
inline QByteArray RepeatLastScan(const QByteArray &jpeg, int times)
{
  const qsizetype scan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const QByteArray last = jpeg.mid(scan, jpeg.size() - 2 - scan);
  return jpeg.left(jpeg.size() - 2) + last.repeated(times) + QByteArray("\xFF\xD9", 2);
}
