#pragma once

#include <QStringList>

class QImage;

// The texts of the barcodes in a photograph (ZBar, its default configuration), in the decoder's order,
// each read as UTF-8. None for an empty picture or one without a readable barcode.
QStringList ReadBarcodes(const QImage &image);
