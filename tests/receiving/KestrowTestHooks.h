/*
 * Supplies the two functions a test build puts into TKestrowFrame's test hooks. btnLoad adds a
 * generated solid-colour picture to the frame as if the camera had taken it, and names it after
 * the current document. dbgImage writes a one-line PDF, passes its bytes through Base64 into a
 * second file and opens that file in the PDF viewer. Install fills the hooks and Remove empties
 * them again. Both of dbgImage's files live in one temporary folder that lasts for the program's
 * run.
 */
#pragma once

#include "capture/CaptureClientdm.h"
#include "framework/data/MemTable.h"
#include "receiving/Frames.Kestrow.h"
#include "viewers/xPlat.OpenPDF.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>

// The receiving frame's two test hooks, as a test build has them: a test picture loaded as if taken,
// and a test document opened in the PDF viewer after a trip through Base64.
namespace KestrowTestHooks {

// Reads a field of the current row as text, and gives an empty string for an empty table without
// calling FieldByName.
inline QString Field(TMemTable *table, const char *name)
{
  return table->IsEmpty() ? QString() : table->FieldByName(QLatin1String(name))->AsString();
}

// Two pictures for documents, two others for purchase orders; which one alternates with the count.
inline QImage TestPicture(bool purchaseOrder, int count)
{
  // The index is 0 or 1 for other prefixes and 2 or 3 for purchase orders; for example, count 3 of
  // a purchase order gives 2 + 1, dark blue.
  static const QColor colours[] = {Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow, Qt::darkBlue};
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(colours[(purchaseOrder ? 2 : 0) + count % 2]);
  return image;
}

inline void btnLoad(TKestrowFrame &frame)
{
  TKestrowScan &scan = frame.Scan();
  const QString prefix = scan.Prefix();
  // The count is taken before this picture is added, so successive loads alternate between the two
  // colours.
  const QImage image = TestPicture(prefix == QLatin1String("P-"), frame.PictureList().Count());
  // The number is raised before the name is built, so the name carries the new number.
  scan.SetPictureNumber(scan.PictureNumber() + 1);
  QString document;
  bool named = true;
  if (prefix == QLatin1String("S-") || prefix == QLatin1String("DS") || prefix == QLatin1String("ST") ||
      prefix == QLatin1String("CL"))
    document = Field(dmCaptureClient->FDMTSoHdr, "SO_NO");
  else if (prefix == QLatin1String("P-"))
    document = Field(dmCaptureClient->FDMTPOHdr, "PO");
  else if (prefix == QLatin1String("F-") || prefix == QLatin1String("FS"))
    document = !Field(dmCaptureClient->FDMTFAHdr, "DESCRIPTION").isEmpty()
                   ? Field(dmCaptureClient->FDMTFAHdr, "UNIT_NO")
                   : scan.ScanData();
  else
    named = false;
  // Prefixes outside the listed ones pass an empty name to AddPicture.
  frame.AddPicture(image, named ? document + QStringLiteral("-IMG") + QString::number(scan.PictureNumber())
                                : QString());
  frame.SetMobileLabels(true);
}

inline QTemporaryDir &Folder()
{
  // A function-local static is created on first use and removed with its contents at exit, so
  // every dbgImage call overwrites the same two files.
  static QTemporaryDir dir;
  return dir;
}

inline void dbgImage(TKestrowFrame &)
{
  const QString source = Folder().filePath(QStringLiteral("TestDocument.pdf"));
  {
    // The inner scope ends the painter and then the writer, which finishes the PDF before it is
    // read back.
    QPdfWriter writer(source);
    QPainter painter(&writer);
    painter.drawText(QPointF(300, 300), QStringLiteral("Test document"));
  }
  QFile in(source);
  in.open(QIODevice::ReadOnly);
  const QByteArray base64 = in.readAll().toBase64();
  const QString decoded = Folder().filePath(QStringLiteral("TestDocumentDecoded.pdf"));
  QFile out(decoded);
  // Truncate keeps a longer earlier file from leaving bytes after the decoded ones.
  out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  out.write(QByteArray::fromBase64(base64));
  out.close();
  TOpenPDF::Open(decoded);
}

inline void Install()
{
  // Aggregate assignment, so the order in the braces must follow the order of the hook members.
  TKestrowFrame::TestHooks() = {btnLoad, dbgImage};
}

inline void Remove()
{
  // Value-initialises the hooks, leaving both empty.
  TKestrowFrame::TestHooks() = {};
}

} // namespace KestrowTestHooks
