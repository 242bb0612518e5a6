#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QtGlobal>

#include <cstring>

#include <zint.h>

// Barcode pictures drawn by zint inside the tests, so that no binary picture is kept in the tree.

// A barcode drawn by zint, black on white, with its quiet zone.
inline QImage Barcode(int symbology, const QByteArray &data)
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
inline QImage Photo(const QList<QImage> &codes)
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
