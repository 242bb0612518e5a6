#pragma once

#include <QStringList>

class QImage;

// The texts of the barcodes in a photograph (ZBar, its default configuration), in the decoder's order,
// each read as UTF-8. None for an empty picture or one without a readable barcode. The decoder is a
// library of its own, loaded at the first photo read; throws Exception when it cannot be loaded.
QStringList ReadBarcodes(const QImage &image);

// The decoder's side (libqvx_zbar.so): appends the codes found in 8-bit grey rows without padding.
// Safe to call from several threads.
extern "C" void QvxReadBarcodes(const unsigned char *grey, unsigned width, unsigned height,
                                QStringList *codes);
