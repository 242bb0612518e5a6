/*
 * Runs widget tests of the receiving frame inside the logged-in program. One test server is
 * started for the whole run and shared. init builds a fresh TKestrowTestHost with its main form,
 * modules and frame for every test, and cleanup tears it down, so no test inherits another's
 * screen state. The tests drive the frame through the Scan/Reset button, the barcode pop-up,
 * ParseBarCode and the camera callback. They read back labels, tab visibility, the picture list,
 * the overlay dialog and the map's destination marker. Geocoded destinations arrive after the call
 * that asks for them, so those checks poll.
 */
#include "KestrowTestHost.h"

#include "BarcodeImages.h"

#include "maps/MapsModule.h"
#include "receiving/BarCodeScannerPopup.h"
#include "session/Session.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// The visible tabs by their initials, in order: "PSAR" is Pictures, Site Hazards, Attachments, Receiving.
QString VisibleTabs(QTabWidget *tabs)
{
  // The fourth character of each visible page's object name is taken, so tabPictures gives P; a
  // visible tab with empty text is written as ?.
  QString result;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i))
      result += tabs->tabText(i).isEmpty() ? QChar(u'?') : tabs->widget(i)->objectName().at(3);
  return result;
}

// Marker 1 of the map with the main form's destination, as "lat,lng"; empty while hidden.
QString Destination()
{
  // Reads the destination marker and the route's destination record together, so one string tells
  // apart unset, hidden, mismatched and placed.
  TMapsModule *maps = TMapsModule::Current();
  const TMapMarker marker =
      maps->FGoogleMapsFrame->Frame()->TMSFNCGoogleMaps1->Marker(TMapsModule::MarkerDestination);
  const TTMSFNCMapsCoordinateRec rec = maps->Route.FDestinationRec;
  if (!rec.IsSet())
    return QString(); // marker 1 keeps its design place until a document has a destination
  if (!marker.Visible)
    return QStringLiteral("hidden marker, destination set");
  if (rec.Latitude != marker.Latitude || rec.Longitude != marker.Longitude)
    return QStringLiteral("marker and destination apart");
  // The coordinates are rounded to four decimals, the same rounding the expected strings use.
  return QStringLiteral("%1,%2").arg(marker.Latitude, 0, 'f', 4).arg(marker.Longitude, 0, 'f', 4);
}

} // namespace

class TestKestrowFrame : public QObject {
  Q_OBJECT
private slots:
  void initTestCase()
  {
    // The shared server starts once; if it fails, the run stops before any host is built.
    if (!FServer.Start())
      QFAIL(qPrintable(FServer.ErrorString()));
  }
  void init()
  {
    FHost = std::make_unique<TKestrowTestHost>();
    // Passing the shared server means Start does not start the host's own server.
    const QString error = FHost->Start(1280, 900, &FServer);
    if (!error.isEmpty())
      QFAIL(qPrintable(error));
    F = FHost->FFrame;
  }
  void cleanup()
  {
    // Stop deletes the form with its frame, and resetting the pointer also removes the host's
    // temporary data folder.
    FHost->Stop();
    FHost.reset();
  }

  void actionShowsTheFrameInTheMainArea()
  {
    QVERIFY(FHost->FForm->FKestrowFrame->Visible());
    // OnTop checks that nothing else, such as an overlay, covers the centre of the widget.
    QVERIFY(FHost->OnTop(F->lbMessage, F));
    QVERIFY(FHost->OnTop(F->btnScanReset, F));
    // Triggering the action a second time must reuse the frame widget made the first time.
    FHost->FForm->KestrowAction->trigger();
    QCOMPARE(FHost->FForm->FKestrowFrame->FrameWidget(), F); // made once
    QCOMPARE(F->objectName(), QStringLiteral("KestrowFrame"));
  }

  void designState()
  {
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Press 'Scan' To Scan Barcode..."));
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Scan"));
    QCOMPARE(F->ScanResetTag(), 0);
    QVERIFY(!F->btnCamera->isEnabled());
    QVERIFY(F->btnSend->isEnabled());
    QVERIFY(!F->lbAddress->isVisible());
    QTabWidget *tabs = F->tcKestrow;
    // In the design state, Attachments is in front and Site Hazards is hidden.
    QCOMPARE(tabs->currentWidget(), F->tabAttachments);
    const QStringList texts{"Pictures", "Site Hazards", "Attachments", "Receiving"};
    const QList<bool> visible{true, false, true, true};
    for (int i = 0; i < tabs->count(); ++i) {
      QCOMPARE(tabs->tabText(i), texts[i]);
      QCOMPARE(tabs->isTabVisible(i), visible[i]);
    }
    // Only the headers of columns that are not hidden are listed, in model order.
    auto titles = [](QTableView *grid) {
      QStringList result;
      for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
          result << grid->model()->headerData(c, Qt::Horizontal).toString();
      return result;
    };
    QCOMPARE(titles(F->dbgPODetail), (QStringList{"Description", "Quantity", "U/M", "Qty O/S"}));
    QCOMPARE(titles(F->dbgImage), QStringList{"Description"});
    QCOMPARE(titles(F->dbgSiteHazards), (QStringList{"Status", "Description"}));
  }

  void scanWithTheHostDownOpensTheConfiguration()
  {
    // With the port set to ClosedLoopbackPort(), the scan button triggers the configuration action
    // exactly once instead of opening the pop-up.
    Global::PortNumber = ClosedLoopbackPort();
    QSignalSpy config(FHost->FForm->ConfigAction, &QAction::triggered);
    F->btnScanReset->click();
    QCOMPARE(config.count(), 1);
    QVERIFY(!Session().HostConnected());
    // The pop-up may not exist yet at this point, so a null pointer passes too.
    QVERIFY(!F->TMSFMXNativeBarCodeScannerPopup1 || !F->TMSFMXNativeBarCodeScannerPopup1->isVisible());
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Scan"));
  }

  void scannedCodeThenResetWithPictures()
  {
    F->btnScanReset->click();
    TBarCodeScannerPopup *popup = F->TMSFMXNativeBarCodeScannerPopup1;
    QVERIFY(popup && popup->isVisible());
    QVERIFY(FHost->OnTop(popup->edCode, popup));
    // Opening the pop-up changes the prompt from three trailing dots to one.
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Press 'Scan' To Scan Barcode."));
    QTest::keyClicks(popup->edCode, QStringLiteral("S-1001"));
    QTest::keyClick(popup->edCode, Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Sales Order: 1001"));
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Reset"));
    QVERIFY(F->btnCamera->isVisible() && F->btnCamera->isEnabled());
    QVERIFY(Session().Scanned());

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    F->TakePhotoFromCameraAction1DidFinishTaking(picture);
    // The first picture of sales order 1001 is listed as 1001-IMG1.
    QCOMPARE(F->lstHistory->item(0)->text(), QStringLiteral("1001-IMG1"));
    F->btnScanReset->click();
    // With a picture taken, Reset asks first; answering yes returns to Scan and empties the list.
    QCOMPARE(FHost->DialogText(), QStringLiteral("All Pictures Will Be Discarded - Continue?"));
    QVERIFY(FHost->OnTop(FHost->Dialog()->MessageLabel, FHost->Dialog()));
    FHost->Answer(true);
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Press 'Scan' To Scan Barcode."));
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Scan"));
    QCOMPARE(F->lstHistory->count(), 0);
    QVERIFY(!Session().Scanned());
  }

  // A code as the pop-up or a manual entry hands it to the screen, on a screen in its design state.
  void codes_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("siteHazardInfo");
    QTest::addColumn<QString>("message"); // ending in "*": the start of the message
    QTest::addColumn<QString>("address"); // empty: the address line hidden
    QTest::addColumn<bool>("scanned");
    QTest::addColumn<QString>("tabs");  // the visible tabs' initials
    QTest::addColumn<QString>("front"); // the initial of the tab in front
    QTest::addColumn<QString>("hazardTab");
    QTest::addColumn<QString>("destination"); // marker 1 and the main form's destination, once geocoded

    const QString so1001 = QStringLiteral("1200 Quayside Drive, New Westminster BC");
    const QString at1001 = QStringLiteral("49.2050,-122.9110");
    const QString so1003 = QStringLiteral("5 Orchard Road, Langley BC");
    const QString at1003 = QStringLiteral("49.1042,-122.6604"); // the map service's answer
    const QString hazards = QStringLiteral("Site Hazards");
    const QString none;
    // Leading zeros are dropped, so S-001001 names order 1001.
    QTest::newRow("S- leading zeros") << "S-001001" << true << "Sales Order: 1001" << so1001 << true << "PSR"
                                      << "P" << hazards << at1001;
    // With the option off, a sales order leaves the Site Hazards tab hidden.
    QTest::newRow("S- option off: no checklist tab")
        << "S-1001" << false << "Sales Order: 1001" << so1001 << true << "PR"
        << "P" << hazards << at1001;
    // An order with no stored point gets its destination from the geocoder.
    QTest::newRow("S- without a point is geocoded")
        << "S-1003" << true << "Sales Order: 1003" << so1003 << true << "PSR"
        << "P" << hazards << at1003;
    QTest::newRow("DS never shows the checklist")
        << "DS1001" << true << "Sales Order: 1001" << so1001 << true << "PR"
        << "P" << hazards << at1001;
    QTest::newRow("ST") << "ST1002" << true << "Sales Order: 1002"
                        << "44 Cedar Lane, Burnaby BC" << true << "PR"
                        << "P" << hazards << "49.2550,-122.8610";
    // CL keeps only the part before its dash; CL1001 without a dash is invalid further down.
    QTest::newRow("CL cut at its dash") << "CL1001-2" << true << "Sales Order: 1001" << so1001 << true << "PR"
                                        << "P" << hazards << at1001;
    // A W- work order of a sales order shows that order's message, address and destination.
    QTest::newRow("W- of a sales order") << "W-2001" << true << "Sales Order: 1001" << so1001 << true << "PSR"
                                         << "P" << hazards << at1001;
    QTest::newRow("CW cut at its dash")
        << "CW2001-1" << true << "Sales Order: 1001" << so1001 << true << "PSR"
        << "P" << hazards << at1001;
    QTest::newRow("WO: the work order's own address, geocoded")
        << "WO2003" << true << "Sales Order: 1003" << so1003 << true << "PSR"
        << "P" << hazards << at1003;
    // A work order without a sales order shows its own number, with no address and no destination.
    QTest::newRow("W- without a sales order: no destination, a checklist")
        << "W-2002" << true << "Work Order: 2002" << none << true << "PSR"
        << "P" << hazards << none;
    QTest::newRow("WO without a sales order: no checklist")
        << "WO2002" << true << "Work Order: 2002" << none << true << "PR"
        << "P" << hazards << none;
    // Assets show the checklist tab as Inspection and bring it to the front even with the option
    // off, and they show Attachments too.
    QTest::newRow("F- shows its inspection, option off")
        << "F-4001" << false << "Fixed Asset: Flatbed truck 12" << none << true << "PSAR"
        << "S"
        << "Inspection" << none;
    // An asset without an inspection list still takes the scan, but its message says so.
    QTest::newRow("F- without an inspection list")
        << "F-4003" << false << "Site Hazard Info Not Setup!" << none << true << "PSAR"
        << "S"
        << "Inspection" << none;
    QTest::newRow("FS") << "FS5002" << false << "Fixed Asset: Forklift mast" << none << true << "PSAR"
                        << "S"
                        << "Inspection" << none;
    // E- messages go on with a name, so only their start is compared.
    QTest::newRow("E- loads no checklist") << "E-1" << true << "Employee: *" << none << true << "PR"
                                           << "P" << hazards << none;
    QTest::newRow("P- keeps its address unshown")
        << "P-3001" << true << "Purchase Order: Engineered lumber" << none << true << "PSR"
        << "P" << hazards << none;
    QTest::newRow("QV with its point") << "QV8101" << false << "QVX#: 8101 - 77 Harbour Street"
                                       << "77 Harbour Street, Vancouver BC" << true << "PAR"
                                       << "A" << hazards << "49.1850,-122.9310";
    QTest::newRow("QV geocoded") << "QV8177" << true << "QVX#: 8177 - 8 Ridge Crescent"
                                 << "8 Ridge Crescent, Coquitlam BC" << true << "PSAR"
                                 << "A" << hazards << "49.2838,-122.7932";
    // Codes that name nothing: the design state stays.
    const QString prompt = QStringLiteral("Press 'Scan' To Scan Barcode...");
    // Invalid codes keep the design state's tabs and leave the scan untaken; the message repeats
    // the code.
    QTest::newRow("unknown prefix") << "XY123" << true << "** Invalid Data: XY123" << none << false << "PAR"
                                    << "A" << hazards << none;
    QTest::newRow("unknown sales order")
        << "S-007" << true << "** Invalid Data: S-007" << none << false << "PAR"
        << "A" << hazards << none;
    QTest::newRow("letters for a number")
        << "S-12AB" << true << "** Invalid Data: S-12AB" << none << false << "PAR"
        << "A" << hazards << none;
    QTest::newRow("QVX number of letters")
        << "QVJOB77A" << true << "** Invalid Data: QVJOB77A" << none << false << "PAR"
        << "A" << hazards << none;
    QTest::newRow("CL without its dash")
        << "CL1001" << true << "** Invalid Data: CL1001" << none << false << "PAR"
        << "A" << hazards << none;
    // A prefix with no number leaves the prompt as it is and shows no invalid-data message.
    QTest::newRow("bare prefix does nothing") << "S-" << true << prompt << none << false << "PAR"
                                              << "A" << hazards << none;
  }
  void codes()
  {
    QFETCH(QString, code);
    QFETCH(bool, siteHazardInfo);
    QFETCH(QString, message);
    QFETCH(QString, address);
    QFETCH(QString, destination);
    // The option is set before parsing because it decides which tabs show.
    Session().SetSiteHazardInfo(siteHazardInfo);
    F->ParseBarCode(code);
    // A trailing * in the expected text means only its start is compared.
    if (message.endsWith(QLatin1Char('*')))
      QVERIFY2(F->lbMessage->text().startsWith(message.chopped(1)), qPrintable(F->lbMessage->text()));
    else
      QCOMPARE(F->lbMessage->text(), message);
    // The address counts only while its label is visible; a hidden label compares as empty.
    QCOMPARE(F->lbAddress->isVisible() ? F->lbAddress->text() : QString(), address);
    QTEST(F->btnScanReset->text() == QLatin1String("Reset"), "scanned");
    QTEST(Session().Scanned(), "scanned");
    // The wide window's checklist tab hides the bottom bar, not the camera button on it.
    QTEST(!F->btnCamera->isHidden() && F->btnCamera->isEnabled(), "scanned");
    QTEST(VisibleTabs(F->tcKestrow), "tabs");
    QTEST(QString(F->tcKestrow->currentWidget()->objectName().at(3)), "front");
    // The Site Hazards tab's title is checked even while the tab is hidden, since assets rename it
    // Inspection.
    QTEST(F->tcKestrow->tabText(TKestrowFrame::TabSiteHazards), "hazardTab");
    // This polls because a geocoded destination lands after ParseBarCode returns.
    QTRY_COMPARE(Destination(), destination);
    // The screen starts with no pictures, so no row may raise the discard question.
    QVERIFY(!FHost->DialogShown());
  }

  void anotherCodeWithPicturesAsksFirst()
  {
    F->ParseBarCode(QStringLiteral("S-1001"));
    F->TakePhotoFromCameraAction1DidFinishTaking(Picture());
    F->ParseBarCode(QStringLiteral("S-1001")); // the same document again keeps its pictures
    QVERIFY(!FHost->DialogShown());
    QCOMPARE(F->lstHistory->count(), 1);
    // A different document asks first when there are pictures; answering No keeps the old
    // document, its picture and its scan data.
    F->ParseBarCode(QStringLiteral("QV8101"));
    QCOMPARE(FHost->DialogText(), QStringLiteral("All Pictures Will Be Discarded - Continue?"));
    FHost->Answer(false);
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Sales Order: 1001"));
    QCOMPARE(F->lstHistory->count(), 1);
    QCOMPARE(F->ScanData(), QStringLiteral("S-1001"));
    // Asked again, Yes discards the picture and loads the new document.
    F->ParseBarCode(QStringLiteral("QV8101"));
    FHost->Answer(true);
    QCOMPARE(F->lbMessage->text(), QStringLiteral("QVX#: 8101 - 77 Harbour Street"));
    QCOMPARE(F->lstHistory->count(), 0);
    QCOMPARE(F->ScanData(), QStringLiteral("QV8101"));
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Reset"));
  }

  void unknownCodeKeepsTheDocument()
  {
    F->ParseBarCode(QStringLiteral("F-4001"));
    // An unknown asset reports invalid data but keeps the asset loaded before it: its id, scan
    // data, Reset state and Inspection title.
    F->ParseBarCode(QStringLiteral("F-987654"));
    QCOMPARE(F->lbMessage->text(), QStringLiteral("** Invalid Data: F-987654"));
    QCOMPARE(F->FAHdrID(), 4001);
    QCOMPARE(F->ScanData(), QStringLiteral("F-4001"));
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Reset"));
    QCOMPARE(F->tcKestrow->tabText(TKestrowFrame::TabSiteHazards), QStringLiteral("Inspection"));
  }

  void resetWithoutPicturesClearsAtOnce()
  {
    Session().SetSiteHazardInfo(true);
    F->ParseBarCode(QStringLiteral("S-1001"));
    // Waiting for the marker first means Reset must also clear a destination that was already
    // placed.
    QTRY_COMPARE(Destination(), QStringLiteral("49.2050,-122.9110"));
    F->btnScanReset->click();
    QVERIFY(!FHost->DialogShown());
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Press 'Scan' To Scan Barcode."));
    // After Reset, Site Hazards hides and Pictures comes to the front, unlike the design state,
    // which has Attachments in front.
    QCOMPARE(VisibleTabs(F->tcKestrow), QStringLiteral("PR"));
    QCOMPARE(F->tcKestrow->currentWidget(), F->tabPictures);
    QVERIFY(!F->lbAddress->isVisible());
    QCOMPARE(Destination(), QString());
    QVERIFY(!Session().Scanned());
  }

  void lateGeocoderAnswerIsDropped()
  {
    Session().SetSiteHazardInfo(true);
    F->ParseBarCode(QStringLiteral("S-1003")); // its address goes to the map service
    // Counts the geocoder's answers as they reach the screen, so the test waits for them, not the clock.
    IGeocoder *geocoder = TMapsModule::Current()->GeoCode();
    int answers = 0;
    // The wrapper keeps a copy of the screen's own handler and calls it before counting, so each
    // answer is still handled.
    geocoder->OnGetGeocoding = [&answers,
                                screen = geocoder->OnGetGeocoding](const TGeocodingRequest &request) {
      screen(request);
      ++answers;
    };
    // The answer for S-1003 comes after Reset and must place no marker.
    F->btnScanReset->click(); // before the answer comes
    QTRY_COMPARE(answers, 1);
    QCOMPARE(Destination(), QString());
    // The QV8177 answer arrives after S-1001 has replaced that document and must not move S-1001's
    // marker.
    F->ParseBarCode(QStringLiteral("QV8177")); // geocoded
    F->ParseBarCode(QStringLiteral("S-1001")); // a newer document, with its own point
    QTRY_COMPARE(answers, 2);
    QCOMPARE(Destination(), QStringLiteral("49.2050,-122.9110"));
  }

  void popupDecodesAPictureFile()
  {
    // The directory and both pictures are removed when the test ends.
    QTemporaryDir dir;
    const QString withCode = dir.filePath(QStringLiteral("code.png"));
    const QString without = dir.filePath(QStringLiteral("plain.png"));
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(Qt::white);
    QVERIFY(photo.save(without));
    // The temporary painter ends with this statement, so the drawing is finished before the second
    // save; the plain picture was saved before any code was drawn.
    QPainter(&photo).drawImage(40, 60, Barcode(BARCODE_CODE128, "W-2001"));
    QVERIFY(photo.save(withCode));

    F->btnScanReset->click();
    TBarCodeScannerPopup *popup = F->TMSFMXNativeBarCodeScannerPopup1;
    // A picture without a code and a missing file both keep the pop-up open with a status message;
    // only a decoded code closes it.
    popup->DecodeImageFile(without);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->lbStatus->text(), QStringLiteral("No Barcode Detected"));
    popup->DecodeImageFile(dir.filePath(QStringLiteral("missing.png")));
    QVERIFY(popup->isVisible());
    QVERIFY(popup->lbStatus->text().startsWith(QStringLiteral("The file is not a picture that can be read")));
    popup->DecodeImageFile(withCode);
    QVERIFY2(!popup->isVisible(), qPrintable(popup->lbStatus->text()));
    // W-2001 belongs to sales order 1001, so the message names the order while ScanData keeps the
    // scanned code.
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Sales Order: 1001"));
    QCOMPARE(F->ScanData(), QStringLiteral("W-2001"));
  }

  // A scanner ends its code with Tab, Enter or CR LF: each takes the code, and the next scan is
  // taken the same way (the field keeps the keyboard).
  void scannerSuffixes_data()
  {
    QTest::addColumn<QList<int>>("ending");
    QTest::newRow("Tab") << QList<int>{Qt::Key_Tab};
    QTest::newRow("Enter") << QList<int>{Qt::Key_Return};
    QTest::newRow("CR LF") << QList<int>{Qt::Key_Return, '\n'};
  }
  void scannerSuffixes()
  {
    QFETCH(QList<int>, ending);
    const auto scan = [&](const QString &code) {
      TBarCodeScannerPopup *popup = F->TMSFMXNativeBarCodeScannerPopup1;
      QVERIFY(popup && popup->isVisible());
      // The field must hold the keyboard before typing, including on the second scan.
      QCOMPARE(F->window()->focusWidget(), popup->edCode);
      QTest::keyClicks(popup->edCode, code);
      for (int key : ending) {
        if (key == '\n') { // a line feed as a scanner types it
          // The event carries no key code, only the text, and goes to whatever widget has focus
          // after Enter has already taken the code.
          QKeyEvent feed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\n"));
          QApplication::sendEvent(F->window()->focusWidget(), &feed);
        } else {
          QTest::keyClick(popup->edCode, Qt::Key(key));
        }
      }
      QVERIFY(!popup->isVisible());
    };
    F->btnScanReset->click();
    scan(QStringLiteral("S-1001"));
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Sales Order: 1001"));
    F->btnScanReset->click(); // Reset: no pictures, at once
    F->btnScanReset->click(); // Scan
    scan(QStringLiteral("W-2001"));
    QCOMPARE(F->ScanData(), QStringLiteral("W-2001"));
  }

  void popupIgnoresAnEmptyEnterAndCancels()
  {
    F->btnScanReset->click();
    TBarCodeScannerPopup *popup = F->TMSFMXNativeBarCodeScannerPopup1;
    // Blank text with Enter is ignored and the pop-up stays open; Escape then closes it without a
    // scan.
    QTest::keyClicks(popup->edCode, QStringLiteral("   "));
    QTest::keyClick(popup->edCode, Qt::Key_Return);
    QVERIFY(popup->isVisible());
    QTest::keyClick(popup->edCode, Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Scan"));
  }

private:
  // A small picture for tests that only need one in the list.
  static QImage Picture()
  {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return picture;
  }

  // Shared by every test's host and started once in initTestCase.
  TTestServer FServer;
  std::unique_ptr<TKestrowTestHost> FHost;
  // The current host's frame, valid only between init and cleanup.
  TKestrowFrame *F = nullptr;
};

// The frame's widgets need a full QApplication.
QTEST_MAIN(TestKestrowFrame)
#include "tst_KestrowFrame.moc"
