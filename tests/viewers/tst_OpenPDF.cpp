/*
 * Tests the PDF viewer that TOpenPDF::Open creates. Bad paths must throw an Exception whose
 * message ends in the path and must leave no window. A readable PDF, opened directly or through a
 * symbolic link, must appear as a visible top-level window holding a QPdfView. Clicking its
 * btnVoltar button hides the window, and FreeDeleted then runs the pending deletion so a QPointer
 * can prove it was freed. Windows are found by object name, and init checks that none are left
 * over from an earlier test.
 */
#include "codec/SysUtils.h"
#include "viewers/xPlat.OpenPDF.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Draws one "Page n" label per page and calls newPage only between pages, so `pages` pages result.
// The file is finished when the painter and writer are destroyed on return.
void WritePdf(const QString &path, int pages)
{
  QPdfWriter writer(path);
  QPainter painter(&writer);
  for (int i = 0; i < pages; ++i) {
    if (i > 0)
      writer.newPage();
    painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(i + 1));
  }
}

// Every open viewer, found among the top-level widgets by the object name "OpenPDFForm". The tests
// use it to check that nothing stays open or leaks.
QList<QWidget *> ViewerWindows()
{
  QList<QWidget *> found;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("OpenPDFForm"))
      found << w;
  return found;
}

// Runs the deletions queued with deleteLater. Without this, a QPointer to a closed form would
// still be non-null when it is checked.
void FreeDeleted()
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_OpenPDF : public QObject {
  Q_OBJECT
private slots:
  void init() { QVERIFY(ViewerWindows().isEmpty()); }
  void refused_data();
  void refused();
  void showsThePdfAndVoltarFreesIt();
  void severalAtOnce();

private:
  QTemporaryDir FDir;
};

void tst_OpenPDF::refused_data()
{
  QTest::addColumn<QString>("name"); // in the test's folder
  QTest::addColumn<QString>("message");
  // The expected message is this text followed directly by the full path, as row 88 compares it.
  const QString missing = QStringLiteral("Arquivo não existe.\r\n");
  QTest::newRow("missing file") << "nothing.pdf" << missing;
  // A folder and a link whose target does not exist must both be reported like a missing file.
  QTest::newRow("folder") << "folder.pdf" << missing;
  QTest::newRow("link to nothing") << "dangling.pdf" << missing;
  QTest::newRow("not a PDF") << "notes.pdf" << QStringLiteral("Arquivo não é um PDF legível.\r\n");
}

void tst_OpenPDF::refused()
{
  QFETCH(QString, name);
  QFETCH(QString, message);
  QVERIFY(FDir.isValid());
  const QDir dir(FDir.path());
  // The fixtures are made again for every data row. The mkpath and link calls succeed or are left
  // as they are when the entry already exists.
  dir.mkpath(QStringLiteral("folder.pdf"));
  QFile::link(dir.filePath(QStringLiteral("gone.pdf")), dir.filePath(QStringLiteral("dangling.pdf")));
  QFile notes(dir.filePath(QStringLiteral("notes.pdf")));
  QVERIFY(notes.open(QIODevice::WriteOnly));
  notes.write("just text, no PDF\n");
  notes.close();

  const QString path = dir.filePath(name);
  try {
    TOpenPDF::Open(path);
    QFAIL("no exception");
  } catch (const Exception &e) {
    QCOMPARE(e.Message(), message + path);
  }
  QVERIFY(ViewerWindows().isEmpty());
}

void tst_OpenPDF::showsThePdfAndVoltarFreesIt()
{
  const QString pdf = QDir(FDir.path()).filePath(QStringLiteral("report.pdf"));
  WritePdf(pdf, 2);
  const QString link = QDir(FDir.path()).filePath(QStringLiteral("report-link.pdf"));
  QVERIFY(QFile::link(pdf, link));

  // Runs the same checks for the real file and for a link to it.
  for (const QString &path : {pdf, link}) {
    QPointer<QWidget> form = TOpenPDF::Open(path);
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(!form->parent());
    auto *view = form->findChild<QPdfView *>();
    QVERIFY(view);
    QCOMPARE(view->document()->status(), QPdfDocument::Status::Ready);
    QCOMPARE(view->document()->pageCount(), 2);

    auto *back = form->findChild<QToolButton *>(QStringLiteral("btnVoltar"));
    QVERIFY(back);
    QCOMPARE(back->text(), QStringLiteral("Voltar"));
    // The back button must be at least 44 pixels tall.
    QVERIFY(back->height() >= 44);
    back->click();
    QVERIFY(!form->isVisible());
    FreeDeleted();
    QVERIFY(!form); // freed once the click was over
  }
}

void tst_OpenPDF::severalAtOnce()
{
  const QString a = QDir(FDir.path()).filePath(QStringLiteral("a.pdf"));
  const QString b = QDir(FDir.path()).filePath(QStringLiteral("b.pdf"));
  WritePdf(a, 1);
  WritePdf(b, 3);
  TOpenPDF::FormWidth = 300;
  // Zero leaves the height unset, so row 134 expects TOpenPDF::DefaultHeight. The width is reset
  // to 0 only after both forms are open.
  TOpenPDF::FormHeight = 0; // not set: the default
  QPointer<QWidget> first = TOpenPDF::Open(a);
  QPointer<QWidget> second = TOpenPDF::Open(b);
  TOpenPDF::FormWidth = 0;
  QCOMPARE(ViewerWindows().size(), 2);
  QCOMPARE(first->width(), 300);
  QCOMPARE(first->height(), TOpenPDF::DefaultHeight);

  second->findChild<QToolButton *>(QStringLiteral("btnVoltar"))->click();
  FreeDeleted();
  QVERIFY(!second);
  QVERIFY(first && first->isVisible());
  // After the second form is freed, the first still shows its own one-page document and not the
  // three-page one.
  QCOMPARE(first->findChild<QPdfView *>()->document()->pageCount(), 1);
  first->findChild<QToolButton *>(QStringLiteral("btnVoltar"))->click();
  FreeDeleted();
  QVERIFY(!first);
}

QTEST_MAIN(tst_OpenPDF)
#include "tst_OpenPDF.moc"
