/*
 * Screen tests of the yard-receiving frame: a scan, then pictures taken, previewed, deleted and
 * renamed, the checklist ticked and confirmed with an odometer reading, and the window shapes that
 * switch its layout. Each test starts a fresh TKestrowTestHost in init, which shows the frame at
 * 420 by 800 with the checklist option on, and tears it down in cleanup. A test first scans a code
 * through the Scan helper, then drives the frame's handlers or clicks its widgets. Any dialogs
 * raised are answered through the host or a TFakeDialogScope, and the results are read back from
 * the list widget, the PictureList and the FDMTSiteHazards table.
 */
#include "KestrowTestHooks.h"
#include "KestrowTestHost.h"

#include "FakeDialogService.h"
#include "framework/device/Photos.h"
#include "session/Session.h"
#include "viewers/ImageControl.h"
#include "viewers/ImageZoomU.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

// A small solid-colour image, so a test can tell pictures apart by the colour of one pixel.
QImage Picture(const QColor &colour)
{
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QColor PixelOf(const QImage &image)
{
  // A null image gives an invalid QColor instead of reading a pixel that isn't there, so an empty
  // preview shows up as a failed comparison.
  return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

// The shown checklist rows as "SHORT_DESCRIPTION status severity mileage" (a value not set is empty).
QStringList ShownRows()
{
  // Reads the shown text of each record, so a value not set comes out empty. For example, "Alarm
  // True  " ends in two blanks: no severity and no mileage.
  TMemTable *t = dmCaptureClient->FDMTSiteHazards;
  QStringList rows;
  for (int r = 0; r < t->RecordCount(); ++r) {
    const auto value = [&](const char *name) {
      return t->ViewDisplayText(r, t->FieldByName(QLatin1String(name)));
    };
    rows << QStringLiteral("%1 %2 %3 %4")
                .arg(value("SHORT_DESCRIPTION"), value("DEFAULT_STATUS"), value("SEVERITY"),
                     value("CURRENT_MILEAGE"));
  }
  return rows;
}

} // namespace

// The pictures and the checklist of the yard-receiving screen, driven on the real program against
// qvx-server's demo data.
class TestKestrowPicturesChecklist : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    // Every test gets a new host and frame, so no scan, picture or confirmation carries over from
    // the test before.
    FHost = std::make_unique<TKestrowTestHost>();
    const QString error = FHost->Start(420, 800);
    if (!error.isEmpty())
      QFAIL(qPrintable(error));
    F = FHost->FFrame;
    // Tests that need the option off turn it off themselves before scanning.
    Session().SetSiteHazardInfo(true);
  }
  void cleanup()
  {
    // The test hooks are removed before the host stops, so the next test starts without them.
    KestrowTestHooks::Remove();
    FHost->Stop();
    FHost.reset();
  }

  void picturesNamedAfterTheDocument();
  void deletingPictures();
  void previewOpensTheZoomForm();
  void cameraAndLibrary();
  void sendRuleOnTheScreen_data();
  void sendRuleOnTheScreen();
  void renameOfAnAssetPicture_data();
  void renameOfAnAssetPicture();
  void renameActsOnTheChosenPicture();
  void renameOnlyForAssets();
  void doubleTapOnTheListRenames();
  void odometer_data();
  void odometer();
  void serializedAssetHasItsOwnMileage();
  void failedInspectionSeverity();
  void refusedReadingKeepsTheSeverity_data();
  void refusedReadingKeepsTheSeverity();
  void radiosAndFilters();
  void documentConfirmationAndItsReset();
  void orientation_data();
  void orientation();
  void assetScannedInItsWindow_data();
  void assetScannedInItsWindow();
  void testHooks();

private:
  void Scan(const QString &code)
  {
    // After the parse, the frame must hold the code and the scan button must read "Reset"; a code
    // that didn't take stops the test here.
    F->ParseBarCode(code);
    QCOMPARE(F->ScanData(), code);
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Reset"));
  }
  QStringList Names() const
  {
    QStringList names;
    for (int i = 0; i < F->lstHistory->count(); ++i)
      names << F->lstHistory->item(i)->text();
    return names;
  }
  // Tab state is read from the tab text colour; the tests compare its red and green parts.
  QColor TabColour(int tab) const { return F->tcKestrow->tabBar()->tabTextColor(tab); }
  void Tick(int row)
  {
    QTableView *grid = F->dbgSiteHazards;
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // Clicking the middle of the row's first cell ticks that checklist item, as a user's tap
    // would.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }

  std::unique_ptr<TKestrowTestHost> FHost;
  TKestrowFrame *F = nullptr;
};

// "CL1001-2" names its pictures after order 1001, while the full code is kept in the item's detail
// role and in Detail. Each new picture becomes the current row and is previewed, so after two
// pictures row 1 is selected and the preview is green.
void TestKestrowPicturesChecklist::picturesNamedAfterTheDocument()
{
  Scan(QStringLiteral("CL1001-2"));
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::red));
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::green));
  QCOMPARE(Names(), (QStringList{"1001-IMG1", "1001-IMG2"}));
  for (int i = 0; i < 2; ++i) {
    QCOMPARE(F->lstHistory->item(i)->data(TKestrowFrame::PictureDetailRole).toString(),
             QStringLiteral("CL1001-2"));
    QCOMPARE(F->PictureList().At(i).Detail, QStringLiteral("CL1001-2"));
    QCOMPARE(F->PictureList().At(i).Tag, 0);
  }
  QCOMPARE(F->lstHistory->currentRow(), 1);
  QCOMPARE(PixelOf(F->imgCameraView->Bitmap().toImage()), QColor(Qt::green));
  QVERIFY(F->btnSend->isEnabled()); // "CL" needs no checklist
  // A click on a picture previews it.
  F->lstHistoryItemClick(F->lstHistory->item(0));
  QCOMPARE(PixelOf(F->imgCameraView->Bitmap().toImage()), QColor(Qt::red));
}

void TestKestrowPicturesChecklist::deletingPictures()
{
  // With the option off, a sales order needs no confirmation, so Send depends on the pictures
  // alone.
  Session().SetSiteHazardInfo(false);
  Scan(QStringLiteral("S-1001"));
  const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
  for (const QColor &c : colours)
    F->TakePhotoFromCameraAction1DidFinishTaking(Picture(c));
  QCOMPARE(TabColour(TKestrowFrame::TabPictures).red(), 0); // green: pictures there

  // Picture 2 of 3: the one before is previewed; the next picture is number 4.
  F->lstHistory->setCurrentRow(1);
  F->btnDeletePicture->click();
  QCOMPARE(Names(), (QStringList{"1001-IMG1", "1001-IMG3"}));
  QCOMPARE(PixelOf(F->imgCameraView->Bitmap().toImage()), QColor(Qt::red));
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::yellow));
  QCOMPARE(Names(), (QStringList{"1001-IMG1", "1001-IMG3", "1001-IMG4"}));

  // The first: the new first picture is previewed.
  F->lstHistory->setCurrentRow(0);
  F->btnDeletePicture->click();
  QCOMPARE(Names(), (QStringList{"1001-IMG3", "1001-IMG4"}));
  QCOMPARE(PixelOf(F->imgCameraView->Bitmap().toImage()), QColor(Qt::blue));
  QCOMPARE(F->lstHistory->currentRow(), 0);

  // The last remaining: no preview, a red tab, no Send (a sales order has nothing else to send).
  F->btnDeletePicture->click();
  F->btnDeletePicture->click();
  QCOMPARE(F->lstHistory->count(), 0);
  QVERIFY(F->PictureList().IsEmpty());
  QVERIFY(F->imgCameraView->Bitmap().isNull());
  QCOMPARE(TabColour(TKestrowFrame::TabPictures).green(), 0);
  QVERIFY(TabColour(TKestrowFrame::TabPictures).red() > 0);
  QVERIFY(!F->btnSend->isEnabled());
  QVERIFY(!F->btnDeletePicture->isEnabled());
}

void TestKestrowPicturesChecklist::previewOpensTheZoomForm()
{
  // Any zoom form left from an earlier test is deleted first, so the check that a click without a
  // picture opens nothing starts from none.
  delete PinchZoom.data();
  Scan(QStringLiteral("S-1001"));
  F->imgCameraViewClick(); // no picture: nothing
  QVERIFY(!PinchZoom);
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::magenta));
  // A real mouse click on the preview, not the handler call, must open the zoom form showing the
  // same picture.
  QTest::mouseClick(F->imgCameraView, Qt::LeftButton);
  QVERIFY(PinchZoom && PinchZoom->isVisible());
  QCOMPARE(PixelOf(PinchZoom->Image1->Bitmap().toImage()), QColor(Qt::magenta));
  PinchZoom->btnClose->click();
}

void TestKestrowPicturesChecklist::cameraAndLibrary()
{
  // Memory services replace the camera and the photo library. Set returns the service it replaced,
  // and those are put back at the end.
  auto camera = std::make_unique<TMemoryCameraService>();
  camera->Photos << Picture(Qt::cyan);
  TMemoryCameraService *cam = camera.get();
  auto previousCamera = TCameraServices::Set(std::move(camera));
  auto library = std::make_unique<TMemoryPhotoLibraryService>();
  library->Library << Picture(Qt::darkRed);
  auto previousLibrary = TPhotoLibraryServices::Set(std::move(library));

  // Before a scan the button is disabled, so the click makes no camera request.
  F->btnCamera->click(); // disabled before a scan
  QCOMPARE(cam->Requests, 0);
  Scan(QStringLiteral("S-1001"));
  F->btnCamera->click();
  // The second request finds no photo queued, which is treated as the user cancelling: it counts
  // as a request but adds no picture.
  F->btnCamera->click(); // the user gives up the second time
  F->TakePhotoFromLibraryAction->trigger();
  QCOMPARE(cam->Requests, 2);
  QCOMPARE(Names(), (QStringList{"1001-IMG1", "1001-IMG2"}));
  QCOMPARE(PixelOf(F->PictureList().At(0).Picture()), QColor(Qt::cyan));
  QCOMPARE(PixelOf(F->PictureList().At(1).Picture()), QColor(Qt::darkRed));
  QCOMPARE(F->PictureList().At(1).Picture().size(), QSize(64, 48)); // a small one as it came

  // A phone's full-size photo comes over at 2,048 pixels on its longer side, its shape kept.
  const auto large = [](int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
  };
  cam->Photos << large(4032, 3024);
  static_cast<TMemoryPhotoLibraryService &>(PhotoLibraryService()).Library << large(3024, 4032)
                                                                           << large(2048, 100);
  F->btnCamera->click();
  F->TakePhotoFromLibraryAction->trigger();
  F->TakePhotoFromLibraryAction->trigger();
  QCOMPARE(F->PictureList().At(2).Picture().size(), QSize(2048, 1536));
  QCOMPARE(F->PictureList().At(3).Picture().size(), QSize(1536, 2048));
  QCOMPARE(F->PictureList().At(4).Picture().size(), QSize(2048, 100));
  TCameraServices::Set(std::move(previousCamera));
  TPhotoLibraryServices::Set(std::move(previousLibrary));
}

// The same Send rule as the unit table, seen through the screen: a scan, an optional picture, then
// the Confirm button.
void TestKestrowPicturesChecklist::sendRuleOnTheScreen_data()
{
  QTest::addColumn<QString>("code");
  QTest::addColumn<bool>("option");
  QTest::addColumn<bool>("picture");
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<bool>("send");
  QTest::newRow("asset without pictures, unconfirmed") << "F-4002" << true << false << false << false;
  QTest::newRow("asset without pictures, confirmed") << "F-4002" << true << false << true << true;
  QTest::newRow("asset, option off: only once confirmed") << "F-4002" << false << false << false << false;
  QTest::newRow("DS with a picture, no checklist") << "DS1001" << true << true << false << true;
  QTest::newRow("sales order, picture, unconfirmed") << "S-1001" << true << true << false << false;
  QTest::newRow("sales order, picture, confirmed") << "S-1001" << true << true << true << true;
  QTest::newRow("sales order without pictures") << "S-1001" << true << false << true << false;
}

void TestKestrowPicturesChecklist::sendRuleOnTheScreen()
{
  QFETCH(QString, code);
  QFETCH(bool, option);
  QFETCH(bool, picture);
  QFETCH(bool, confirm);
  QFETCH(bool, send);
  Session().SetSiteHazardInfo(option);
  Scan(code);
  if (picture)
    F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::gray));
  if (confirm) {
    // The reading is set before confirming, since an asset's confirmation checks the odometer
    // first.
    F->edOdometerReading->setText(QStringLiteral("9000"));
    F->btnSiteHazardConfirmed->click();
    // Some demo checklists have failing items, which raise the severity question; Low answers it
    // so the confirmation can finish.
    if (FHost->DialogShown()) // the severity question of the failing demo items
      FHost->Dialog()->findChild<QPushButton *>(QStringLiteral("btnSeverityLow"))->click();
    QVERIFY(F->SiteHazardConfirmed());
  }
  QCOMPARE(F->btnSend->isEnabled(), send);
}

void TestKestrowPicturesChecklist::renameOfAnAssetPicture_data()
{
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("refusal"); // empty: renamed
  QTest::addColumn<QString>("name");
  const QString invalid = QStringLiteral("Invalid Filename - Retry!");
  QTest::newRow("a new name") << "  Mast chain  "
                              << ""
                              << "Mast chain";
  QTest::newRow("a path") << "../Forklift 3/Mast" << invalid << "4002-IMG1";
  QTest::newRow("up a folder") << ".." << invalid << "4002-IMG1";
  QTest::newRow("absolute name") << "/tmp/Mast" << invalid << "4002-IMG1";
  QTest::newRow("duplicate in another case") << "MAST"
                                             << "Filename Already Exists - Retry!"
                                             << "4002-IMG1";
  QTest::newRow("blank: nothing") << "   "
                                  << ""
                                  << "4002-IMG1";
}

void TestKestrowPicturesChecklist::renameOfAnAssetPicture()
{
  QFETCH(QString, typed);
  QFETCH(QString, refusal);
  QFETCH(QString, name);
  // The fake dialog service records each input query instead of showing it, so the test answers by
  // calling the query's OnClose itself.
  TFakeDialogScope dialogs;
  Scan(QStringLiteral("F-4002"));
  // An attachment stored before under the asset's path and description.
  TMemTable *attach = dmCaptureClient->FDMTFAAttach;
  attach->Append();
  attach->FieldByName(QStringLiteral("COMMAND"))->SetAsString(QStringLiteral("FA/4002/Forklift 3/Mast.bmp"));
  attach->Post();
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::gray));
  QCOMPARE(Names(), QStringList{"4002-IMG1"});

  F->lstHistoryDblClick();
  QCOMPARE(dialogs->Queries.size(), 1);
  const TFakeDialogService::TQuery query = dialogs->Queries.takeFirst();
  QCOMPARE(query.Caption, QStringLiteral("Enter Description"));
  QCOMPARE(query.Prompts, QStringList{"Description:"});
  QCOMPARE(query.Defaults, QStringList{"4002-IMG1"});
  // A refusal is shown as a dialog and the name stays the same. A blank entry is neither refused
  // nor renamed, and only a successful rename sets Tag to 1, which the list item's tag role
  // mirrors.
  query.OnClose(mrOk, {typed});
  QCOMPARE(FHost->DialogText(), refusal);
  QCOMPARE(Names(), QStringList{name});
  QCOMPARE(F->PictureList().At(0).Tag, name == QLatin1String("4002-IMG1") ? 0 : 1);
  QCOMPARE(F->lstHistory->item(0)->data(TKestrowFrame::PictureTagRole).toInt(), F->PictureList().At(0).Tag);
}

void TestKestrowPicturesChecklist::renameActsOnTheChosenPicture()
{
  TFakeDialogScope dialogs;
  Scan(QStringLiteral("F-4001"));
  for (const QColor &c : {QColor(Qt::red), QColor(Qt::green)})
    F->TakePhotoFromCameraAction1DidFinishTaking(Picture(c));
  F->lstHistory->setCurrentRow(0);
  F->lstHistoryDblClick();
  // While a question is open, another double click asks nothing, so there is only one query to
  // answer.
  F->lstHistoryDblClick(); // one question at a time
  QCOMPARE(dialogs->Queries.size(), 1);
  F->lstHistory->setCurrentRow(1); // the selection moves while the question is open
  // The answer goes to row 0, the picture chosen when the question was asked, not to row 1, which
  // is selected now.
  dialogs->Queries.takeFirst().OnClose(mrOk, {QStringLiteral("Cab")});
  QCOMPARE(Names(), (QStringList{"Cab", "4001-IMG2"}));

  // Cancel changes nothing; a picture deleted while asked is not renamed.
  F->lstHistoryDblClick();
  dialogs->Queries.takeFirst().OnClose(mrCancel, {QStringLiteral("Other")});
  QCOMPARE(Names(), (QStringList{"Cab", "4001-IMG2"}));
  // The question is about the current row 1 (4001-IMG2). The delete removes that same picture, so
  // the late OK finds no picture and leaves "Cab" alone.
  F->lstHistoryDblClick();
  F->btnDeletePicture->click();
  dialogs->Queries.takeFirst().OnClose(mrOk, {QStringLiteral("Gone")});
  QCOMPARE(Names(), QStringList{"Cab"});
}

void TestKestrowPicturesChecklist::renameOnlyForAssets()
{
  TFakeDialogScope dialogs;
  Scan(QStringLiteral("S-1001"));
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::gray));
  // Only assets get the rename question; a sales order's pictures keep their numbered names.
  F->lstHistoryDblClick();
  QVERIFY(dialogs->Queries.isEmpty());
}

void TestKestrowPicturesChecklist::doubleTapOnTheListRenames()
{
  TFakeDialogScope dialogs;
  Scan(QStringLiteral("F-4001"));
  F->tcKestrow->setCurrentWidget(F->tabPictures);
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::gray));
  const QRect item = F->lstHistory->visualItemRect(F->lstHistory->item(0));
  // Both the list's double click and the form's double tap fire for one real double click; the
  // frame must turn them into a single question.
  QTest::mouseDClick(F->lstHistory->viewport(), Qt::LeftButton, {}, item.center());
  // The list's own double click and the main form's double tap: one question.
  QCOMPARE(dialogs->Queries.size(), 1);
}

// The demo asset 4002 has a previous reading of 8150, as the messages show. The last column is the
// Alarm row after both items are ticked and the reading is tried.
void TestKestrowPicturesChecklist::odometer_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<bool>("answer"); // Yes to a question
  QTest::addColumn<bool>("confirmed");
  QTest::addColumn<int>("current");
  QTest::addColumn<QString>("lastRow"); // "Forks/Alarm" rows after ticking both
  const QString same =
      QStringLiteral("Entered Mileage of 8150 is the Same as the Previous Mileage Entered - Continue?");
  // A refused reading changes no row.
  QTest::newRow("empty") << ""
                         << "Current Mileage is Required." << false << false << 0 << "Alarm True  ";
  // The field takes digits only, seven at most (what the server takes): a letter or an eighth digit
  // typed is not taken.
  QTest::newRow("letters") << "81x0"
                           << "Entered Mileage of 810 Must Be >= Previous Mileage of 8150" << false << false
                           << 0 << "Alarm True  ";
  // Seven digits are kept, so 10000000 arrives as 1000000, which is above 8150 and is taken.
  QTest::newRow("eight digits") << "10000000"
                                << "" << false << true << 1000000 << "Alarm True 0 1000000";
  QTest::newRow("lower") << "8149"
                         << "Entered Mileage of 8149 Must Be >= Previous Mileage of 8150" << false << false
                         << 0 << "Alarm True  ";
  // A same reading that is confirmed leaves the row's mileage empty, while a higher one writes it,
  // as "Alarm True 0 8151" shows.
  QTest::newRow("same, yes") << "8150" << same << true << true << 8150 << "Alarm True 0 ";
  QTest::newRow("same, no") << "8150" << same << false << false << 0 << "Alarm True  ";
  QTest::newRow("higher") << "8151"
                          << "" << false << true << 8151 << "Alarm True 0 8151";
}

void TestKestrowPicturesChecklist::odometer()
{
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QFETCH(bool, answer);
  QFETCH(bool, confirmed);
  QFETCH(int, current);
  QFETCH(QString, lastRow);
  Scan(QStringLiteral("F-4002"));
  // Scanning an asset opens its checklist tab straight away.
  QCOMPARE(F->tcKestrow->currentWidget(), F->tabSiteHazards);
  QCOMPARE(ShownRows().size(), 2);
  Tick(0);
  Tick(1); // every item passes
  QTest::keyClicks(F->edOdometerReading, text);
  F->btnSiteHazardConfirmed->click();
  QCOMPARE(FHost->DialogText(), shown);
  // Only the same-reading case asks a question; every other message is just closed.
  if (shown.endsWith(QLatin1String("Continue?")))
    FHost->Answer(answer);
  else
    FHost->CloseDialogs();
  QCOMPARE(F->SiteHazardConfirmed(), confirmed);
  QCOMPARE(F->btnSiteHazardConfirmed->text(),
           confirmed ? QStringLiteral("Confirmed") : QStringLiteral("Confirm"));
  QCOMPARE(F->Scan().CurrentMileage(), current);
  QCOMPARE(ShownRows().last(), lastRow);
  // After a refused non-empty reading, focus goes back to the odometer so it can be retyped.
  if (!shown.isEmpty() && !shown.endsWith(QLatin1String("Continue?")) && !text.isEmpty())
    QVERIFY(F->edOdometerReading->hasFocus());

  // A keystroke in the odometer takes the confirmation back (one that changes it: a full field
  // takes no eighth digit).
  if (confirmed) {
    // Backspace always changes the text, so it un-confirms even when the field is full of digits
    // and a typed digit would be dropped.
    QTest::keyClick(F->edOdometerReading, Qt::Key_Backspace);
    QVERIFY(!F->SiteHazardConfirmed());
    QCOMPARE(F->btnSiteHazardConfirmed->text(), QStringLiteral("Confirm"));
  }
}

void TestKestrowPicturesChecklist::serializedAssetHasItsOwnMileage()
{
  // A serialized asset (FS) takes its previous mileage from its asset, so the same 8150 asks the
  // same question; answering No leaves it unconfirmed.
  Scan(QStringLiteral("FS5002"));
  QCOMPARE(F->Scan().PreviousMileage(), 8150); // its asset's, FA 4002
  F->edOdometerReading->setText(QStringLiteral("8150"));
  F->btnSiteHazardConfirmed->click();
  QCOMPARE(FHost->DialogText(),
           QStringLiteral("Entered Mileage of 8150 is the Same as the Previous Mileage Entered - Continue?"));
  FHost->Answer(false);
  QVERIFY(!F->SiteHazardConfirmed());
}

// With Tires and Straps failing, confirming asks for a severity, and the rows show it on the first
// failing item only. As traced here and below: Medium gives 2, High 1, Low 3.
void TestKestrowPicturesChecklist::failedInspectionSeverity()
{
  Scan(QStringLiteral("F-4001")); // Lights, Tires, Straps: none ticked
  Tick(0);                        // Lights passes; Tires and Straps fail
  F->edOdometerReading->setText(QStringLiteral("120401"));
  F->btnSiteHazardConfirmed->click();
  QCOMPARE(FHost->DialogText(), QStringLiteral("Please Enter Severity of Inspection Failure"));
  FHost->Dialog()->findChild<QPushButton *>(QStringLiteral("btnSeverityMed"))->click();
  QVERIFY(F->SiteHazardConfirmed());
  QCOMPARE(ShownRows(), (QStringList{"Lights True 0 ", "Tires False 2 ", "Straps False 0 "}));

  // Confirmed again after a change: the earlier severity does not stay.
  Tick(1);
  QVERIFY(!F->SiteHazardConfirmed());
  F->btnSiteHazardConfirmed->click();
  FHost->Dialog()->findChild<QPushButton *>(QStringLiteral("btnSeverityLow"))->click();
  QCOMPARE(ShownRows(), (QStringList{"Lights True 0 ", "Tires True 0 ", "Straps False 3 "}));
}

void TestKestrowPicturesChecklist::refusedReadingKeepsTheSeverity_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("question"); // the same-reading question, answered No
  QTest::newRow("empty") << "" << false;
  QTest::newRow("letters") << "12x" << false;
  QTest::newRow("lower") << "120399" << false;
  QTest::newRow("same, no") << "120400" << true;
}

// A confirmation with High is made first. Each refused reading afterwards, whether empty, letters,
// lower or a same answered No, must leave those rows exactly as they were.
void TestKestrowPicturesChecklist::refusedReadingKeepsTheSeverity()
{
  QFETCH(QString, text);
  QFETCH(bool, question);
  Scan(QStringLiteral("F-4001"));
  Tick(0); // Tires and Straps fail
  F->edOdometerReading->setText(QStringLiteral("120401"));
  F->btnSiteHazardConfirmed->click();
  FHost->Dialog()->findChild<QPushButton *>(QStringLiteral("btnSeverityHigh"))->click();
  const QStringList kept{"Lights True 0 ", "Tires False 1 ", "Straps False 0 "};
  QCOMPARE(ShownRows(), kept);

  F->edOdometerReading->setText(text);
  F->btnSiteHazardConfirmed->click();
  if (question)
    FHost->Answer(false);
  else
    FHost->CloseDialogs();
  QCOMPARE(ShownRows(), kept);
}

void TestKestrowPicturesChecklist::radiosAndFilters()
{
  Scan(QStringLiteral("S-1001"));
  // A sales order shows the record-type radios and hides the mileage. Lumber is checked first, and
  // its filter shows three rows.
  QVERIFY(!F->rectRecType->isHidden());
  QVERIFY(F->rectMileage->isHidden());
  QVERIFY(F->rgSiteHazardLumber->isChecked());
  QCOMPARE(ShownRows().size(), 3);
  F->rgSiteHazardFinishing->click();
  // Each radio sets the table filter to its record type, and the shown rows follow it.
  QCOMPARE(dmCaptureClient->FDMTSiteHazards->Filter(), QStringLiteral("REC_TYPE = 'F' "));
  QCOMPARE(ShownRows(), (QStringList{"Wrapped False  ", "Faces False  "}));
  F->rgSiteHazardInspection->click();
  QCOMPARE(ShownRows(), (QStringList{"Plates False  ", "Members False  "}));

  Scan(QStringLiteral("F-4002"));
  QVERIFY(F->rectRecType->isHidden());
  QVERIFY(!F->rectMileage->isHidden());
  // For an asset the radios are hidden, and even a checked one leaves the filter on the asset's
  // own rows.
  F->rgSiteHazardFinishing->setChecked(true); // hidden, and an asset keeps its own rows
  QCOMPARE(dmCaptureClient->FDMTSiteHazards->Filter(), QStringLiteral("REC_TYPE = 'A' "));
  QCOMPARE(ShownRows(), (QStringList{"Forks False  ", "Alarm False  "}));
}

void TestKestrowPicturesChecklist::documentConfirmationAndItsReset()
{
  Scan(QStringLiteral("S-1001"));
  F->TakePhotoFromCameraAction1DidFinishTaking(Picture(Qt::gray));
  F->tcKestrow->setCurrentWidget(F->tabSiteHazards);
  QVERIFY(!F->btnSend->isEnabled());
  // Clicking the rectangle beside the button confirms as the button does, then moves to the
  // pictures tab and enables Send.
  QTest::mouseClick(F->rectComment, Qt::LeftButton); // the rectangle beside the button confirms too
  QVERIFY(F->SiteHazardConfirmed());
  QCOMPARE(F->btnSiteHazardConfirmed->text(), QStringLiteral("Confirmed"));
  QCOMPARE(F->tcKestrow->currentWidget(), F->tabPictures);
  QVERIFY(F->btnSend->isEnabled());
  QVERIFY(TabColour(TKestrowFrame::TabSiteHazards).green() > 0 &&
          TabColour(TKestrowFrame::TabSiteHazards).red() == 0);

  // A tick takes it back, and Send with it.
  F->tcKestrow->setCurrentWidget(F->tabSiteHazards);
  // Ticking any row takes the confirmation back and turns Send off again.
  Tick(2);
  QVERIFY(!F->SiteHazardConfirmed());
  QCOMPARE(F->btnSiteHazardConfirmed->text(), QStringLiteral("Confirm"));
  QVERIFY(!F->btnSend->isEnabled());
  QCOMPARE(ShownRows().last(), QStringLiteral("Traffic True  "));
}

// Auto picks portrait from a window taller than it is wide. A forced setting overrides the shape,
// and the bars hide only at the low 360-pixel height; 600 still shows them.
void TestKestrowPicturesChecklist::orientation_data()
{
  QTest::addColumn<QSize>("window");
  QTest::addColumn<int>("setting");
  QTest::addColumn<bool>("onChecklist");
  QTest::addColumn<bool>("portrait");
  QTest::addColumn<bool>("bars"); // the main form's tool bar, the message bar, the comment, the bottom bar
  using S = KestrowChecklist::TOrientationSetting;
  QTest::newRow("tall, checklist") << QSize(420, 800) << int(S::Auto) << true << true << true;
  QTest::newRow("desktop window, checklist") << QSize(1280, 800) << int(S::Auto) << true << false << true;
  QTest::newRow("low desktop window, checklist") << QSize(1024, 600) << int(S::Auto) << true << false << true;
  QTest::newRow("phone on its side, checklist") << QSize(800, 360) << int(S::Auto) << true << false << false;
  QTest::newRow("wide, forced portrait") << QSize(1280, 800) << int(S::Portrait) << true << true << true;
  QTest::newRow("tall, forced landscape") << QSize(420, 800) << int(S::Landscape) << true << false << true;
  QTest::newRow("short, forced landscape") << QSize(420, 360) << int(S::Landscape) << true << false << false;
  QTest::newRow("wide, pictures tab") << QSize(1280, 800) << int(S::Auto) << false << false << true;
}

void TestKestrowPicturesChecklist::orientation()
{
  QFETCH(QSize, window);
  QFETCH(int, setting);
  QFETCH(bool, onChecklist);
  QFETCH(bool, portrait);
  QFETCH(bool, bars);
  Scan(QStringLiteral("S-1001"));
  // The frame reads the host form's size, so the resize has to land before the setting is applied.
  FHost->FForm->resize(window);
  QCOMPARE(FHost->FForm->size(), window);
  F->SetOrientationSetting(KestrowChecklist::TOrientationSetting(setting));
  F->tcKestrow->setCurrentWidget(onChecklist ? static_cast<QWidget *>(F->tabSiteHazards) : F->tabPictures);
  QCOMPARE(F->PortraitOrientation(), portrait);
  if (onChecklist) {
    // Portrait shows column 1 and hides column 2; landscape does the reverse.
    QCOMPARE(F->dbgSiteHazards->isColumnHidden(1), !portrait);
    QCOMPARE(F->dbgSiteHazards->isColumnHidden(2), portrait);
    QCOMPARE(F->gbComment->isVisible(), bars);
  }
  QCOMPARE(FHost->FForm->TopToolBar->isVisible(), bars);
  QCOMPARE(F->Rectangle1->isVisible(), bars);
  QCOMPARE(F->ToolBar3->isVisible(), bars);
  // With the bars shown, the host's OnTop checks Send, and the comment when the checklist is open.
  if (bars) // Send is what the user sees there, and the comment on the checklist
    QVERIFY(FHost->OnTop(F->btnSend, F->btnSend) &&
            (!onChecklist || FHost->OnTop(F->memComment, F->memComment)));
  // Leaving the checklist brings everything back.
  F->tcKestrow->setCurrentWidget(F->tabPictures);
  QVERIFY(FHost->FForm->TopToolBar->isVisible());
  QVERIFY(F->ToolBar3->isVisible());
}

// An asset's list is on screen as the scan ends: whatever the window's shape, it has one text column,
// and the odometer's hint of an asset without an inspection is read whole.
void TestKestrowPicturesChecklist::assetScannedInItsWindow_data()
{
  QTest::addColumn<QSize>("window");
  QTest::addColumn<QString>("code");
  QTest::addColumn<bool>("portrait");
  QTest::newRow("desktop, inspection list") << QSize(1280, 800) << "F-4001" << false;
  QTest::newRow("desktop, no inspection") << QSize(1280, 800) << "F-4003" << false;
  QTest::newRow("phone, inspection list") << QSize(360, 640) << "F-4001" << true;
  QTest::newRow("phone, no inspection") << QSize(360, 640) << "F-4003" << true;
}

void TestKestrowPicturesChecklist::assetScannedInItsWindow()
{
  QFETCH(QSize, window);
  QFETCH(QString, code);
  QFETCH(bool, portrait);
  FHost->FForm->resize(window);
  QCOMPARE(FHost->FForm->size(), window);
  Scan(code);
  QCOMPARE(F->tcKestrow->currentWidget(), F->tabSiteHazards);
  QTableView *grid = F->dbgSiteHazards;
  // The column picked follows the window's shape: ColShort in portrait, ColLong in landscape, with
  // the other one hidden.
  const int text = portrait ? TKestrowChecklistTab::ColShort : TKestrowChecklistTab::ColLong;
  QVERIFY(!grid->isColumnHidden(text));
  QVERIFY(grid->isColumnHidden(portrait ? TKestrowChecklistTab::ColLong : TKestrowChecklistTab::ColShort));
  // The width is retried until the layout after the scan settles, then must be more than half the
  // grid.
  QTRY_VERIFY(grid->horizontalHeader()->sectionSize(text) > grid->viewport()->width() / 2);
  QLineEdit *odometer = F->edOdometerReading;
  // The odometer is disabled for an asset without an inspection, and its hint must fit inside the
  // edit whole.
  if (!odometer->isEnabled()) {
    QVERIFY(!odometer->placeholderText().isEmpty());
    // The edit's frame and text margins take a few pixels of each side.
    QVERIFY2(odometer->fontMetrics().horizontalAdvance(odometer->placeholderText()) + 12 <= odometer->width(),
             qPrintable(QStringLiteral("%1 px wide").arg(odometer->width())));
  }
}

void TestKestrowPicturesChecklist::testHooks()
{
  // Without a test build's hooks both do nothing.
  Scan(QStringLiteral("P-3001"));
  F->btnLoadActionExecute();
  F->dbgImageDblClick();
  QVERIFY(F->PictureList().IsEmpty());

  KestrowTestHooks::Install();
  F->btnLoadActionExecute();
  F->btnLoadActionExecute();
  // A purchase order's P- code gives pictures named "PO-3001", and each load adds a picture of a
  // different colour.
  QCOMPARE(Names(), (QStringList{"PO-3001-IMG1", "PO-3001-IMG2"}));
  QVERIFY(PixelOf(F->PictureList().At(0).Picture()) != PixelOf(F->PictureList().At(1).Picture()));
  // A new scan with pictures on hand asks whether to discard them; Yes clears the list before the
  // load that follows.
  F->ParseBarCode(QStringLiteral("F-4001"));
  FHost->Answer(true); // the pictures of the purchase order are discarded
  F->btnLoadActionExecute();
  QCOMPARE(Names(), QStringList{"T-12-IMG1"});

  // With the hooks installed, the double click opens a visible top-level "OpenPDFForm". The test
  // finds it by name and deletes it so it doesn't outlive the test.
  F->dbgImageDblClick();
  QWidget *viewer = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("OpenPDFForm") && w->isVisible())
      viewer = w;
  QVERIFY(viewer);
  delete viewer;
}

// This test shows real widgets, so it needs the full GUI application rather than the GUI-less one.
QTEST_MAIN(TestKestrowPicturesChecklist)
#include "tst_KestrowPicturesChecklist.moc"
