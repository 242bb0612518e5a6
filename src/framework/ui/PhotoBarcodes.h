#pragma once

#include <QStringList>

class QImage;

// The texts of the barcodes in a photograph (ZBar, its default configuration), in the decoder's order,
// each read as UTF-8. None for an empty picture or one without a readable barcode. The decoder is a
// library of its own, loaded at the first photo read; throws Exception when it cannot be loaded.
QStringList ReadBarcodes(const QImage &image);

// ReadBarcodes on a worker while the main thread waits by the waiting rule (the window paints,
// "Working..." shows when it lasts, nothing else of the program runs): a camera photo takes up to a
// second and a half. Off the main thread it reads in place.
QStringList ReadBarcodesWaiting(const QImage &image);

// The decoder's side (libqvx_zbar.so): appends the codes found in 8-bit grey rows without padding.
// Safe to call from several threads.
extern "C" void QvxReadBarcodes(const unsigned char *grey, unsigned width, unsigned height,
                                QStringList *codes);
