/*
 * Runs TKestrowScan against a live test server inside a logged-in capture session, with two
 * recording classes standing in for the screen and the map. Each test gets a fresh session,
 * capture data module, view, map and scanner from init, then feeds barcodes to ParseBarCode. It
 * checks four things: the call logs of the two recorders, the scanner's getters, the capture
 * tables, and the proxy's request log, which shows whether the server was asked and with which
 * query values. Tests that need a document already on the screen start with Scanned, which asserts
 * that it loaded and then empties the logs. Login happens once per run, and the proxy log is
 * emptied before each test.
 */
#include "capture/CaptureClientdm.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "receiving/KestrowScan.h"
#include "session/SecurityClientdm.h"
#include "session/Session.h"

#include "CaptureTestSession.h"

#include <QTcpServer>
#include <QtTest>

namespace {

// Records what the rules ask of the screen, one line a call, and keeps the result of each.
class TRecordingView : public IKestrowView {
public:
  // Each override appends exactly one line here, so a test can compare a whole sequence of screen
  // changes, order included.
  QStringList Calls;
  // The default ends in three dots while the reset writes the prompt with one dot, so a test can
  // tell an untouched message from one the scanner set.
  QString Message = QStringLiteral("Press 'Scan' To Scan Barcode...");
  QString Address;
  bool AddressVisible = false;
  // Stays -1 until SetSiteHazardTabVisible runs, then holds 0 or 1 from the bool, which lets
  // verifiedCodes tell "left as it was" from "hidden".
  int SiteHazardTab = -1; // never set
  // Starts true so that an "attachmentsTab off" call shows up as a change.
  bool AttachmentsTab = true;
  QString SiteHazardTabText = QStringLiteral("Site Hazards");
  QString ScanReset = QStringLiteral("Scan");
  bool SiteHazardShown = false;
  int Pictures = 0;
  // For a plain reset the pending code is empty, so the log line is "askDiscard " with a trailing
  // blank.
  QString AskedDiscard; // the pending code, "-" when not asked
  QString Error;

  // The comma operator lets each setter store the value for later checks and log it in a single
  // statement.
  void SetMessageText(const QString &text) override { Message = text, Calls << "message " + text; }
  void SetAddressText(const QString &text) override { Address = text, Calls << "address " + text; }
  void SetAddressVisible(bool v) override { AddressVisible = v, Calls << Flag("addressVisible", v); }
  void SetLoadVisible(bool v) override { Calls << Flag("load", v); }
  void SetCameraActive(bool v) override { Calls << Flag("camera", v); }
  void SetLongDescriptionVisible(bool v) override { Calls << Flag("longDescription", v); }
  void ActivateSendButton() override { Calls << "activateSend"; }
  void SetMileageBarVisible(bool v) override { Calls << Flag("mileageBar", v); }
  void SetRecTypeVisible(bool v) override { Calls << Flag("recType", v); }
  void SelectLumber() override { Calls << "lumber"; }
  void SetSiteHazardTabText(const QString &text) override
  {
    SiteHazardTabText = text, Calls << "hazardTab " + text;
  }
  void SetSiteHazardTabVisible(bool v) override { SiteHazardTab = v, Calls << Flag("hazardTabVisible", v); }
  void SetAttachmentsTabVisible(bool v) override { AttachmentsTab = v, Calls << Flag("attachmentsTab", v); }
  void ShowSiteHazardTab() override { SiteHazardShown = true, Calls << "showHazardTab"; }
  void ShowPicturesTab() override { Calls << "showPicturesTab"; }
  void SetScanResetButton(const QString &text, int tag) override
  {
    ScanReset = text, Calls << QStringLiteral("scanReset %1 %2").arg(text).arg(tag);
  }
  // Tests set Pictures directly, and the scanner learns the count only through this call; setting
  // Pictures to 1 makes a new scan or a reset ask before discarding.
  int PictureCount() const override { return Pictures; }
  void ClearPictures() override { Pictures = 0, Calls << "clearPictures"; }
  void ClearComment() override { Calls << "clearComment"; }
  void ClearOdometer() override { Calls << "clearOdometer"; }
  void ClearPreview() override { Calls << "clearPreview"; }
  void SiteHazardConfirmedChanged() override { Calls << "confirmedChanged"; }
  void AskDiscardPictures(const QString &pendingCode) override
  {
    AskedDiscard = pendingCode, Calls << "askDiscard " + pendingCode;
  }
  // Only the word "error" is logged, so call comparisons do not depend on the wording of the
  // network failure.
  void ShowError(const QString &text) override { Error = text, Calls << "error"; }

  // For example, Flag("load", false) gives "load off".
  static QString Flag(const char *name, bool v) { return QLatin1String(name) + (v ? " on" : " off"); }
};

// Records the map calls and keeps the last geocode request, so a test can invoke the geocoder's
// reply itself, at any time, even late.
class TRecordingDestination : public IKestrowDestination {
public:
  QStringList Calls;
  QString GeoAddress;
  // The callback handed to the latest GeoCode; each later GeoCode replaces it, so a test that
  // wants an older one must copy it first.
  TGeoAnswer Answer;

  void SetLatLng() override { Calls << "setLatLng"; }
  void ShowDestination(double latitude, double longitude, const QString &title) override
  {
    // Four decimals make the lines comparable as text: a latitude of 49.205 is logged as
    // "49.2050".
    Calls << QStringLiteral("marker %1 %2 %3").arg(latitude, 0, 'f', 4).arg(longitude, 0, 'f', 4).arg(title);
  }
  void ClearDestination() override { Calls << "clear"; }
  void GeoCode(const QString &address, TGeoAnswer answer) override
  {
    GeoAddress = address, Answer = std::move(answer), Calls << "geocode " + address;
  }
};

} // namespace

// The road of a scanned code against qvx-server's demo company, in a logged-in user's session.
class tst_KestrowScan : public QObject {
  Q_OBJECT

private:
  // Declared before FServer, so it is constructed first and FServer can bind to its Server member.
  TCaptureTestSession FLogin;
  TTestServer &FServer = FLogin.Server;
  // Not owned; it points into FLogin, is taken once in initTestCase, and its log is cleared in
  // init.
  TRecordingProxy *FProxy = nullptr;
  std::unique_ptr<TdmCaptureClient> FCapture;
  std::unique_ptr<TSession> FSession;
  std::unique_ptr<TRecordingView> FView;
  std::unique_ptr<TRecordingDestination> FDest;
  // Built on *FCapture, *FView and *FDest in init; cleanup destroys it before the capture module
  // it was built on.
  std::unique_ptr<TKestrowScan> FScan;

  // Scans a code that is found, then forgets what the fakes recorded.
  void Scanned(const QString &code)
  {
    FScan->ParseBarCode(code);
    // On failure the view's message is printed, which for a rejected code carries the invalid-data
    // text.
    QVERIFY2(FScan->IsScanned() && FScan->ScanData() == code, qPrintable(FView->Message));
    // Emptying both logs means the caller's later comparisons see only what follows this scan.
    FView->Calls.clear();
    FDest->Calls.clear();
  }

private slots:
  void initTestCase()
  {
    // Start returns an empty string on success and the error text otherwise.
    const QString error = FLogin.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FProxy = FLogin.Proxy.get();
  }
  void init()
  {
    // A fresh session each test keeps the SiteHazardInfo option and the scanned flag from leaking
    // between tests.
    FSession = std::make_unique<TSession>();
    FCapture = std::make_unique<TdmCaptureClient>();
    FView = std::make_unique<TRecordingView>();
    FDest = std::make_unique<TRecordingDestination>();
    FScan = std::make_unique<TKestrowScan>(*FCapture, *FView, *FDest);
    // After this, Requests() counts only the current test's calls; bareOrShortCodeDoesNothing
    // relies on it being empty.
    FProxy->Clear();
  }
  void cleanup()
  {
    // Scanner first, then the capture module and the session it may still use.
    FScan.reset();
    FCapture.reset();
    FSession.reset();
  }
  void cleanupTestCase() { FLogin.Stop(); }

  // Every prefix, each scanned while another document (sales order 1001) is on the screen.
  void verifiedCodes_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("siteHazardInfo");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("soNo");
    QTest::addColumn<int>("faHdrId");
    QTest::addColumn<int>("previousMileage");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("map");       // what the map was asked, after the clear of the scan before
    QTest::addColumn<int>("hazardTab");     // -1: left as it was
    QTest::addColumn<QString>("checklist"); // the rows' REC_TYPE that pass the filter, "-" when not loaded
    QTest::addColumn<bool>("attachmentsTab");

    // The expected marker line is written exactly as ShowDestination formats it, title included.
    const QString so1001 = QStringLiteral("1200 Quayside Drive, New Westminster BC");
    const QString marker1001 = QStringLiteral("marker 49.2050 -122.9110 ") + so1001;
    const QString so1003 = QStringLiteral("5 Orchard Road, Langley BC");
    // Leading zeros are dropped for the number, so SoNo is 1001, while ScanData keeps "S-001001"
    // as scanned.
    QTest::newRow("S- with its point") << "S-001001" << true << "Sales Order: 1001" << 1001 << 0 << 0
                                       << so1001 << "setLatLng|" + marker1001 << 1 << "LLL" << false;
    QTest::newRow("S- option off") << "S-1001" << false << "Sales Order: 1001" << 1001 << 0 << 0 << so1001
                                   << "setLatLng|" + marker1001 << 0 << "LLL" << false;
    // A sales order with no stored point clears the map and sends its address to the geocoder
    // instead of placing a marker.
    QTest::newRow("S- without a point") << "S-1003" << true << "Sales Order: 1003" << 1003 << 0 << 0 << so1003
                                        << "setLatLng|clear|geocode " + so1003 << 1 << "LLL" << false;
    QTest::newRow("DS never shows the checklist")
        << "DS1001" << true << "Sales Order: 1001" << 1001 << 0 << 0 << so1001 << "setLatLng|" + marker1001
        << 0 << "LLL" << false;
    QTest::newRow("ST") << "ST1002" << true << "Sales Order: 1002" << 1002 << 0 << 0
                        << "44 Cedar Lane, Burnaby BC"
                        << "setLatLng|marker 49.2550 -122.8610 44 Cedar Lane, Burnaby BC" << 0 << "LLL"
                        << false;
    // Only the part before the dash is the number: "CL1001-2" gives sales order 1001.
    QTest::newRow("CL cut at its dash") << "CL1001-2" << true << "Sales Order: 1001" << 1001 << 0 << 0
                                        << so1001 << "setLatLng|" + marker1001 << 0 << "LLL" << false;
    // A work order that belongs to a sales order resolves to that order: W-2001 reports sales
    // order 1001 and its point.
    QTest::newRow("W- of a sales order") << "W-2001" << true << "Sales Order: 1001" << 1001 << 0 << 0
                                         << so1001 << "setLatLng|" + marker1001 << 1 << "LLL" << false;
    QTest::newRow("CW cut at its dash") << "CW2001-1" << true << "Sales Order: 1001" << 1001 << 0 << 0
                                        << so1001 << "setLatLng|" + marker1001 << 1 << "LLL" << false;
    QTest::newRow("WO of a sales order without a point")
        << "WO2003" << true << "Sales Order: 1003" << 1003 << 0 << 0 << so1003
        << "setLatLng|clear|geocode " + so1003 << 1 << "LLL" << false;
    // With no sales order there is no destination, so the map is only cleared and no geocode is
    // asked.
    QTest::newRow("W- without a sales order") << "W-2002" << true << "Work Order: 2002" << 0 << 0 << 0 << ""
                                              << "setLatLng|clear" << 1 << "LLL" << false;
    // A code that brings no checklist hides the one of the document before: none is confirmed or sent.
    QTest::newRow("WO without a sales order: no checklist")
        << "WO2002" << true << "Work Order: 2002" << 0 << 0 << 0 << ""
        << "clear" << 0 << "-" << false;
    // Asset codes fill FAHdrID and the previous mileage, load the 'A' checklist rows and show the
    // attachments tab.
    QTest::newRow("F- with option off")
        << "F-4001" << false << "Fixed Asset: Flatbed truck 12" << 0 << 4001 << 120400 << ""
        << "setLatLng|clear" << 1 << "AAA" << true;
    // An empty checklist string means the table was loaded but no row passes the filter, unlike
    // "-" where it is not checked.
    QTest::newRow("F- without inspection list")
        << "F-4003" << false << "Site Hazard Info Not Setup!" << 0 << 4003 << 0 << ""
        << "setLatLng|clear" << 1 << "" << true;
    // Its asset's header gives the previous mileage.
    QTest::newRow("FS takes its asset")
        << "FS5002" << false << "Fixed Asset: Forklift mast" << 0 << 4002 << 8150 << ""
        << "setLatLng|clear" << 1 << "AA" << true;
    // The {emp} placeholder is filled in from the test database in verifiedCodes.
    QTest::newRow("E-: no checklist") << "E-1" << true << "Employee: {emp}" << 0 << 0 << 0 << ""
                                      << "clear" << 0 << "-" << false;
    QTest::newRow("P- keeps its address unshown")
        << "P-3001" << true << "Purchase Order: Engineered lumber" << 0 << 0 << 0 << "9 Mill Road, Surrey BC"
        << "setLatLng|clear" << 1 << "LLL" << false;
    // QVX numbers show the attachments tab like assets, but keep the 'L' checklist.
    QTest::newRow("QV with its point")
        << "QV8101" << false << "QVX#: 8101 - 77 Harbour Street" << 0 << 0 << 0
        << "77 Harbour Street, Vancouver BC"
        << "setLatLng|marker 49.1850 -122.9310 77 Harbour Street, Vancouver BC" << 0 << "LLL" << true;
    QTest::newRow("QV geocoded") << "QV8177" << true << "QVX#: 8177 - 8 Ridge Crescent" << 0 << 0 << 0
                                 << "8 Ridge Crescent, Coquitlam BC"
                                 << "setLatLng|clear|geocode 8 Ridge Crescent, Coquitlam BC" << 1 << "LLL"
                                 << true;
  }
  void verifiedCodes()
  {
    QFETCH(QString, code);
    QFETCH(bool, siteHazardInfo);
    QFETCH(QString, message);
    QFETCH(int, soNo);
    QFETCH(int, faHdrId);
    QFETCH(int, previousMileage);
    QFETCH(QString, destination);
    QFETCH(QString, map);
    QFETCH(int, hazardTab);
    QFETCH(QString, checklist);
    QFETCH(bool, attachmentsTab);
    // The employee's name is read from the database, so the row does not depend on the demo data's
    // text.
    message.replace(
        QStringLiteral("{emp}"),
        FServer.DatabaseValue(QStringLiteral("SELECT EmpName FROM EMPLOYEES WHERE EMP_ID = 1")).toString());

    // The option must be set before the first scan; S-1002 then puts a different document on the
    // screen, so every row tests a switch between documents.
    FSession->SetSiteHazardInfo(siteHazardInfo);
    Scanned(QStringLiteral("S-1002"));
    // Resetting to -1 makes the hazardTab column reflect only the scan under test.
    FView->SiteHazardTab = -1;
    // Left-over state from the previous document, which the new scan must clear (checked further
    // down).
    FScan->SetSiteHazardConfirmed(true);
    FScan->SetCurrentMileage(77);

    FScan->ParseBarCode(code);
    QCOMPARE(FView->Message, message);
    QCOMPARE(FScan->ScanData(), code);
    // The prefix is always the first two characters, for example "CL" for "CL1001-2".
    QCOMPARE(FScan->Prefix(), code.left(2));
    QCOMPARE(FScan->SoNo(), soNo);
    QCOMPARE(FScan->FAHdrID(), faHdrId);
    QCOMPARE(FScan->PreviousMileage(), previousMileage);
    QCOMPARE(FScan->Destination(), destination);
    QCOMPARE(FDest->Calls.join(QLatin1Char('|')), map);
    QCOMPARE(FView->SiteHazardTab, hazardTab);
    // The hazard tab is brought to the front only for an asset whose tab was made visible.
    QCOMPARE(FView->SiteHazardShown, hazardTab == 1 && FScan->IsAsset());
    QCOMPARE(FView->AttachmentsTab, attachmentsTab);
    QCOMPARE(FView->SiteHazardTabText,
             FScan->IsAsset() ? QStringLiteral("Inspection") : QStringLiteral("Site Hazards"));
    // The address line shows the destination the map got, and nothing for a document without one.
    const bool shown = map.contains(QLatin1String("marker")) || map.contains(QLatin1String("geocode"));
    // An empty address is expected whenever the map was only cleared.
    QCOMPARE(FView->Address, shown ? destination : QString());
    if (shown)
      QVERIFY(FView->AddressVisible);
    // The screen is in its scanned state for the new document, nothing of the last one carried over.
    QVERIFY(FScan->IsScanned());
    QCOMPARE(FView->ScanReset, QStringLiteral("Reset"));
    QVERIFY(FSession->Scanned());
    QVERIFY(!FScan->SiteHazardConfirmed());
    QCOMPARE(FScan->CurrentMileage(), 0);
    // Latitude stays 0 unless a stored point was placed; a geocode request has not been answered
    // yet at this point.
    QVERIFY(FScan->Latitude() == 0 || map.contains(QLatin1String("marker")));
    // For codes not tied to a sales order, the sales order header left by S-1002 must be emptied.
    if (!code.startsWith(QLatin1String("S-")) && !code.startsWith(QLatin1String("DS")) &&
        !code.startsWith(QLatin1String("ST")) && !code.startsWith(QLatin1String("CL")))
      QVERIFY(FCapture->FDMTSoHdr->IsEmpty());

    if (checklist != QLatin1String("-")) {
      // Concatenates REC_TYPE over the rows the table's filter lets through, for example "LLL" for
      // three lumber rows.
      QString types;
      TMemTable *t = FCapture->FDMTSiteHazards;
      for (t->First(); !t->Eof(); t->Next())
        types += t->FieldByName(QStringLiteral("REC_TYPE"))->AsString();
      QCOMPARE(types, checklist);
    }
  }

  void dependentLoads()
  {
    // An asset scan also loads its attachments and inspections; the last request's FA_CLASS_ID is
    // compared as the server received it.
    Scanned(QStringLiteral("F-4001"));
    QCOMPARE(FCapture->FDMTFAAttach->RecordCount(), 2);
    QCOMPARE(FCapture->FDMTInspections->RecordCount(), 2);
    QCOMPARE(FProxy->Requests().last().Query.queryItemValue(QStringLiteral("FA_CLASS_ID")),
             QStringLiteral("1"));
    // A QVX scan sends FA_CLASS_ID 0 and must empty the asset attachments loaded by F-4001.
    Scanned(QStringLiteral("QV8101"));
    QCOMPARE(FCapture->FDMTQVXAttachments->RecordCount(), 2);
    QCOMPARE(FProxy->Requests().last().Query.queryItemValue(QStringLiteral("FA_CLASS_ID")),
             QStringLiteral("0"));
    // The asset's attachments are not another document's.
    QVERIFY(FCapture->FDMTFAAttach->IsEmpty());
    // A serialized asset empties the QVX attachments in turn and exposes its serialized id through
    // DocumentIds.
    Scanned(QStringLiteral("FS5001"));
    QVERIFY(FCapture->FDMTQVXAttachments->IsEmpty());
    QCOMPARE(FProxy->Requests().last().Query.queryItemValue(QStringLiteral("FA_CLASS_ID")),
             QStringLiteral("2"));
    QCOMPARE(FScan->DocumentIds().FaSerializedId, 5001);
  }

  // A code that is not found leaves the document on the screen as it was.
  void invalidCodes_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("asksServer");
    QTest::newRow("unknown prefix") << "XY123" << false;
    QTest::newRow("letters for a number") << "S-12AB" << false;
    QTest::newRow("blank in the number") << "S- 1001" << false;
    // The number must fit in 32 bits; a larger one is rejected before any request.
    QTest::newRow("beyond 32 bits") << "S-99999999999" << false;
    QTest::newRow("CL without its dash") << "CL1001" << false;
    QTest::newRow("CW with nothing before the dash") << "CW-1" << false;
    // These three are well formed, so the server is asked and answers with nothing.
    QTest::newRow("unknown sales order") << "S-987654" << true;
    QTest::newRow("unknown asset") << "F-987654" << true;
    QTest::newRow("unknown QVX number") << "QV987654" << true;
    // Its pictures are stored under the number as an integer: letters could never be sent.
    QTest::newRow("QVX number of letters") << "QVJOB77A" << false;
    // A QVX number longer than its allowed length is rejected without a request.
    QTest::newRow("QVX number beyond its length") << "QV0000012345999" << false;
    // Control characters are not trimmed away; any of them makes the code invalid.
    QTest::newRow("line feed after the code") << "S-1001\n" << false;
    QTest::newRow("carriage return and line feed") << "QV8101\r\n" << false;
    QTest::newRow("tab inside") << "F-40\t01" << false;
    QTest::newRow("escape before the code") << "\x1bS-1001" << false;
  }
  void invalidCodes()
  {
    QFETCH(QString, code);
    QFETCH(bool, asksServer);
    // An asset is loaded first so that the checks below can show that all of its values survive
    // the rejected code.
    Scanned(QStringLiteral("F-4001"));
    // Taken before the scan, so any growth shows that the server was asked.
    const qsizetype requests = FProxy->Requests().size();
    FScan->ParseBarCode(code);
    QCOMPARE(FView->Message, QStringLiteral("** Invalid Data: ") + code);
    // The message is the only change to the screen: no reset, no map call.
    QCOMPARE(FView->Calls, QStringList{QStringLiteral("message ** Invalid Data: ") + code});
    QVERIFY(FDest->Calls.isEmpty());
    QCOMPARE(FProxy->Requests().size() > requests, asksServer);
    QCOMPARE(FScan->ScanData(), QStringLiteral("F-4001"));
    QCOMPARE(FScan->Prefix(), QStringLiteral("F-"));
    QCOMPARE(FScan->FAHdrID(), 4001);
    QCOMPARE(FScan->PreviousMileage(), 120400);
    QVERIFY(FScan->IsScanned());
  }

  void bareOrShortCodeDoesNothing()
  {
    // "S-" has a prefix but no number, and the shorter strings have no prefix; none of them may
    // touch the view or the server.
    for (const char *code : {"S-", "S", ""}) {
      FScan->ParseBarCode(QLatin1String(code));
      QVERIFY(FView->Calls.isEmpty());
    }
    QVERIFY(FProxy->Requests().isEmpty());
  }

  // The number is looked up as the text scanned, leading zeros kept, and never cut to its length.
  void qvxNumberIsTextOfAtMostItsLength()
  {
    // QVX_NO is sent as text, so the leading zeros reach the server unchanged.
    FScan->ParseBarCode(QStringLiteral("QV0000008177"));
    QCOMPARE(FProxy->Requests().last().Query.queryItemValue(QStringLiteral("QVX_NO")),
             QStringLiteral("0000008177"));
    const qsizetype requests = FProxy->Requests().size();
    // One digit more than the allowed length is rejected locally, and the request count stays the
    // same.
    FScan->ParseBarCode(QStringLiteral("QV00000081770"));
    QCOMPARE(FProxy->Requests().size(), requests);
    QCOMPARE(FView->Message, QStringLiteral("** Invalid Data: QV00000081770"));
  }

  void hostDownLeavesTheDocument()
  {
    Scanned(QStringLiteral("S-1001"));
    int closedPort = 0;
    {
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost));
      closedPort = probe.serverPort();
    }
    FLogin.Security->EMSProvider->SetURLPort(closedPort);
    // The port is restored right after the scan and before any check, because a failing QVERIFY
    // returns early and would otherwise leave later tests without a server.
    FScan->ParseBarCode(QStringLiteral("S-1002"));
    FLogin.Security->EMSProvider->SetURLPort(FProxy->Port());
    QVERIFY(!FView->Error.isEmpty());
    // Only the error is shown; no message, reset or map change is made.
    QCOMPARE(FView->Calls, QStringList{QStringLiteral("error")});
    QCOMPARE(FScan->SoNo(), 1001);
    QCOMPARE(FScan->ScanData(), QStringLiteral("S-1001"));
    QVERIFY(FScan->IsScanned());
  }

  void geocoderAnswers()
  {
    FScan->ParseBarCode(QStringLiteral("S-1003"));
    QCOMPARE(FDest->GeoAddress, QStringLiteral("5 Orchard Road, Langley BC"));
    // No result: nothing changes.
    FDest->Calls.clear();
    // A negative answer leaves the map and the coordinates alone.
    FDest->Answer(false, 0, 0);
    QVERIFY(FDest->Calls.isEmpty());
    QCOMPARE(FScan->Latitude(), 0.0);
    // A positive answer places the marker with the scanned address as its title and stores the
    // coordinates: 49.1 and -122.6 here.
    FDest->Answer(true, 49.1, -122.6);
    QCOMPARE(FDest->Calls,
             QStringList{QStringLiteral("marker 49.1000 -122.6000 5 Orchard Road, Langley BC")});
    QCOMPARE(FScan->Latitude(), 49.1);
    QCOMPARE(FScan->Longitude(), -122.6);

    // An answer that arrives after a reset, or after another document, is dropped.
    const IKestrowDestination::TGeoAnswer late = FDest->Answer;
    FScan->SetMobileLabels(false);
    FDest->Calls.clear();
    late(true, 1, 2);
    QVERIFY(FDest->Calls.isEmpty());
    QCOMPARE(FScan->Latitude(), 0.0);
    FScan->ParseBarCode(QStringLiteral("S-1003"));
    // The geocode callback for S-1003 is copied before S-1001 replaces it; S-1001's stored point,
    // latitude 49.2050, must survive the stale reply.
    const IKestrowDestination::TGeoAnswer older = FDest->Answer;
    FScan->ParseBarCode(QStringLiteral("S-1001"));
    FDest->Calls.clear();
    older(true, 1, 2);
    QVERIFY(FDest->Calls.isEmpty());
    QCOMPARE(FScan->Latitude(), 49.2050);
  }

  void scannedStateInOrder_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("tail"); // what follows the common start
    QTest::newRow("document") << "S-1001"
                              << QStringList{
                                     "mileageBar off",         "recType on",         "lumber",
                                     "hazardTab Site Hazards", "attachmentsTab off", "scanReset Reset 1"};
    QTest::newRow("QVX number") << "QV8101"
                                << QStringList{
                                       "mileageBar off",         "recType on",        "lumber",
                                       "hazardTab Site Hazards", "attachmentsTab on", "scanReset Reset 1"};
    // For an asset the order differs: attachments come before the tab text, and lumber is not
    // selected.
    QTest::newRow("asset") << "F-4001"
                           << QStringList{"mileageBar on", "recType off", "attachmentsTab on",
                                          "hazardTab Inspection", "scanReset Reset 1"};
  }
  void scannedStateInOrder()
  {
    QFETCH(QString, code);
    QFETCH(QStringList, tail);
    FScan->ParseBarCode(code);
    const QStringList start{"load off", "camera on", "longDescription off", "activateSend"};
    // Calls before "load off" vary by document, so the comparison starts there and runs to the
    // end; the tail must be the last calls made.
    const qsizetype at = FView->Calls.indexOf(QStringLiteral("load off"));
    QVERIFY(at >= 0);
    QCOMPARE(FView->Calls.mid(at), start + tail);
    // The filter text keeps its trailing blank, with 'A' for assets and 'L' for everything else.
    QCOMPARE(FCapture->FDMTSiteHazards->Filter(),
             FScan->IsAsset() ? QStringLiteral("REC_TYPE = 'A' ") : QStringLiteral("REC_TYPE = 'L' "));
  }

  void resetInOrder()
  {
    Scanned(QStringLiteral("F-4001"));
    // Picture number 2 with no pictures in the view, so the reset goes ahead without asking.
    FScan->SetPictureNumber(2);
    FScan->SetMobileLabels(false);
    // The whole reset sequence is compared exactly, so reordering any step fails the test.
    QCOMPARE(FView->Calls,
             (QStringList{"load off", "camera off", "longDescription off", "activateSend", "showPicturesTab",
                          "message Press 'Scan' To Scan Barcode.", "scanReset Scan 0", "clearPictures",
                          "clearComment", "addressVisible off", "address ", "clearOdometer", "clearPreview",
                          "confirmedChanged", "lumber", "hazardTabVisible off", "attachmentsTab off"}));
    QCOMPARE(FDest->Calls, QStringList{QStringLiteral("clear")});
    QCOMPARE(FCapture->FDMTSiteHazards->Filter(), QStringLiteral("REC_TYPE = 'L' "));
    QVERIFY(!FSession->Scanned());
    QCOMPARE(FScan->PictureNumber(), 0);
    QCOMPARE(FScan->FAHdrID(), 0);
    QCOMPARE(FScan->SoNo(), 0);
    QCOMPARE(FScan->Destination(), QString());
    // What the reset keeps: the asset's stored mileage, and the lookups.
    QCOMPARE(FScan->PreviousMileage(), 120400);
    QCOMPARE(FCapture->FDMTFAHdr->RecordCount(), 1);
    // With no document, SetMessageText writes the idle prompt.
    FScan->SetMessageText();
    QCOMPARE(FView->Message, QStringLiteral("Press 'Scan' To Scan Barcode."));
  }

  void setMessageTextNamesTheSalesOrder()
  {
    Scanned(QStringLiteral("W-2001"));
    FScan->SetMessageText();
    // A work order's message names its sales order, not the work order.
    QCOMPARE(FView->Message, QStringLiteral("Sales Order: 1001"));
  }

  // Pictures of one document are never kept under another.
  void discardQuestion()
  {
    Scanned(QStringLiteral("S-1001"));
    // Both the scanner's picture number and the view's count are set, so the discard question can
    // be raised.
    FScan->SetPictureNumber(1);
    FView->Pictures = 1;

    // The same document again is verified again, the pictures stay.
    FScan->ParseBarCode(QStringLiteral("S-1001"));
    QCOMPARE(FView->Pictures, 1);
    QVERIFY(!FView->Calls.contains(QStringLiteral("askDiscard S-1001")));

    // Another one waits for the answer.
    FView->Calls.clear();
    const qsizetype requests = FProxy->Requests().size();
    FScan->ParseBarCode(QStringLiteral("S-1002"));
    // A different code only raises the question; nothing is requested and SoNo still holds 1001.
    QCOMPARE(FView->Calls, QStringList{QStringLiteral("askDiscard S-1002")});
    QCOMPARE(FProxy->Requests().size(), requests);
    QCOMPARE(FScan->SoNo(), 1001);

    // Yes with a code that is not found: nothing is thrown away.
    FScan->DiscardAnswered(QStringLiteral("S-987654"));
    QCOMPARE(FView->Pictures, 1);
    QCOMPARE(FScan->SoNo(), 1001);

    // With the pending code, the pictures are cleared, the picture number returns to 0 and the new
    // document is loaded.
    FScan->DiscardAnswered(QStringLiteral("S-1002"));
    QCOMPARE(FView->Pictures, 0);
    QCOMPARE(FScan->PictureNumber(), 0);
    QCOMPARE(FScan->SoNo(), 1002);
    QVERIFY(FScan->IsScanned());
    QCOMPARE(FView->Message, QStringLiteral("Sales Order: 1002"));
  }

  void resetButton()
  {
    Scanned(QStringLiteral("S-1001"));
    FScan->SetPictureNumber(1);
    FView->Pictures = 1;
    // Reset returns false when it has to ask first, and it passes an empty pending code.
    QVERIFY(!FScan->Reset());
    QCOMPARE(FView->Calls, QStringList{QStringLiteral("askDiscard ")});
    QVERIFY(FScan->IsScanned());
    // An empty code in the answer completes the reset instead of loading a document.
    FScan->DiscardAnswered(QString());
    QVERIFY(!FScan->IsScanned());
    QCOMPARE(FView->Pictures, 0);

    // Without pictures (or with a number but an empty list) the reset is at once.
    Scanned(QStringLiteral("S-1001"));
    // The view's picture count decides: a number of 3 with no pictures still resets at once.
    FScan->SetPictureNumber(3);
    QVERIFY(FScan->Reset());
    QVERIFY(!FScan->IsScanned());
    QVERIFY(!FView->Calls.contains(QStringLiteral("askDiscard ")));
  }
};

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(tst_KestrowScan)
#include "tst_KestrowScan.moc"
