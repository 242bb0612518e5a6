// The drawer's manual entries and the photo operations of the main form, against qvx-server: with the
// real receiving frame in the shell, and with none.
#include "BarcodeImages.h"
#include "FakeDialogService.h"
#include "RecordingProxy.h"
#include "ShellTestSupport.h"
#include "StubServer.h"
#include "TestServer.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "common/Global.h"
#include "framework/device/Photos.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ui/DesktopPhotos.h"
#include "framework/ui/MultiView.h"
#include "framework/ui/PhotoBarcodes.h"
#include "receiving/Frames.Kestrow.h"
#include "receiving/ManualEntry.h"
#include "session/SecurityClientdm.h"
#include "viewers/ImageControl.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A Qt Test suite that drives the client's main form through the drawer's typed entries, barcode
// reading from camera photos, and the photo library actions, mostly once with a receiving frame
// opened through KestrowAction and once with none. initTestCase starts the test server and a
// recording proxy in front of it. init rebuilds the globals, the fake dialogs, the in-memory photo
// services, the modules and a logged-in form for every test. Results are read from the frame's
// lbMessage, from the form's overlay wait frame, from the fake dialog service's recorded queries
// and platform boxes, and from the proxy's request log. NoFrame prefixes the overlay text shown
// when no receiving frame is open.
const QString NoFrame = QStringLiteral("No Receiving Screen Is Open - ");

} // namespace

class tst_ManualEntry : public QObject {
  Q_OBJECT

private slots:
  void initTestCase()
  {
    // The proxy is built from the server's host and port, so the server must be running first; a
    // failed start aborts the whole run with the server's own error text.
    QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString()));
    FProxy = std::make_unique<TRecordingProxy>(FServer.Host(), FServer.Port());
  }

  void init()
  {
    // Globals are reset first so a company, database or URL set by an earlier test cannot leak
    // into this one.
    ResetGlobals();
    FDir = std::make_unique<TTestDataDir>();
    FDialogs = std::make_unique<TFakeDialogScope>();
    // Both in-memory services are installed before the modules and form exist, and the tests later
    // cast the service getters back to these memory types.
    TPhotoLibraryServices::Set(std::make_unique<TMemoryPhotoLibraryService>());
    TCameraServices::Set(std::make_unique<TMemoryCameraService>());
    FModules = std::make_unique<TProgramModules>();
    FForm = std::make_unique<TfrmKestrowClient>();
    FForm->resize(420, 900);
    FForm->show();
    FForm->ConfigCancelActionExecute();
    // Waiting for the window to be exposed keeps later clicks and visibility checks from running
    // against an unshown form.
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));

    Global::Database = QStringLiteral("CV_CORVETH");
    Global::CompanyEMSID = QStringLiteral("CORVETH");
    // Pointing the company base URL at the proxy puts purchase-order lookups into the proxy's log,
    // which is what PoRequests counts.
    Global::CompanyBaseURL = ProxyRoot();
    dmSecurityClient->EMSProvider->SetURLHost(QStringLiteral("127.0.0.1"));
    // The EMS provider also goes through the proxy, so the login and the Capture lookups are
    // recorded too.
    dmSecurityClient->EMSProvider->SetURLPort(FProxy->Port());
    dmSecurityClient->BackendAuth->SetUserName(QStringLiteral("admin"));
    dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
    dmSecurityClient->BackendAuth->Login();
    // Every test assumes an authenticated session; if the login fails, setup fails here rather
    // than in a later lookup.
    QVERIFY(dmSecurityClient->BackendAuth->LoggedIn());
    FForm->SetHostConnected(true);
    FForm->SetLoggedIn(true);
    FForm->SetSiteHazardInfo(false);
  }

  void cleanup()
  {
    // The form is destroyed before the modules it was created after, and the two services are
    // cleared only once nothing that may hold them is left.
    FForm.reset();
    FModules.reset();
    FDialogs.reset();
    FDir.reset();
    TPhotoLibraryServices::Set(nullptr);
    TCameraServices::Set(nullptr);
  }

  // The proxy and server are shared by every test and are dropped only when the run ends.
  void cleanupTestCase() { FProxy.reset(); }

  // The three questions from the drawer: each hides the drawer and asks; cancel and blanks do nothing;
  // the trimmed text goes over with its prefix.
  void typedEntries_data()
  {
    // For each entry and frame state, three rows expect nothing to happen: a cancel, whitespace
    // only, and an empty answer. The other rows expect the trimmed, prefixed code to be sent. For
    // example, SO with "  123 " and no frame shows NoFrame + "S-123 Was Not Taken.".
    QTest::addColumn<bool>("withFrame");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>(
        "shown"); // the frame's message, or the overlay's without a frame; empty: nothing
    // Each row name carries a "frame: " or "no frame: " prefix, so the two passes produce distinct
    // row names.
    for (const bool frame : {true, false}) {
      const char *f = frame ? "frame: " : "no frame: ";
      // The lambda returns a pointer to the new row so that dereferencing it lets the column
      // values be chained with <<.
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(QLatin1String(f) + QLatin1String(name)));
      };
      // With a frame the expected text is the frame's own message; without one it is the overlay
      // text built from the prefixed code.
      auto notTaken = [&](const QString &code, const QString &frameMessage) {
        return frame ? frameMessage : NoFrame + code + QStringLiteral(" Was Not Taken.");
      };
      // The cancelled rows carry real text ("123") to show that a cancel ignores the typed value.
      for (const char *entry : {"SO", "QVX", "PO"}) {
        *row(qPrintable(QStringLiteral("%1 cancelled").arg(QLatin1String(entry))))
            << frame << entry << int(mrCancel) << "123"
            << "";
        *row(qPrintable(QStringLiteral("%1 blanks").arg(QLatin1String(entry))))
            << frame << entry << int(mrOk) << " \t "
            << "";
        *row(qPrintable(QStringLiteral("%1 empty").arg(QLatin1String(entry))))
            << frame << entry << int(mrOk) << ""
            << "";
      }
      *row("SO 123") << frame << "SO" << int(mrOk) << "  123 "
                     << notTaken(QStringLiteral("S-123"), QStringLiteral("** Invalid Data: S-123"));
      *row("QVX 123") << frame << "QVX" << int(mrOk) << " 123\t"
                      << notTaken(QStringLiteral("QV123"), QStringLiteral("** Invalid Data: QV123"));
      *row("SO found") << frame << "SO" << int(mrOk) << "1001"
                       << notTaken(QStringLiteral("S-1001"), QStringLiteral("Sales Order: 1001"));
      *row("QVX found") << frame << "QVX" << int(mrOk) << "8177"
                        << notTaken(QStringLiteral("QV8177"),
                                    QStringLiteral("QVX#: 8177 - 8 Ridge Crescent"));
      *row("PO found") << frame << "PO" << int(mrOk) << " 3001 "
                       << notTaken(QStringLiteral("P-3001"),
                                   QStringLiteral("Purchase Order: Engineered lumber"));
    }
  }
  void typedEntries()
  {
    QFETCH(bool, withFrame);
    QFETCH(QString, entry);
    QFETCH(int, answer);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // The frame's message is captured before the entry so the nothing-happens rows can prove it
    // did not change.
    TKestrowFrame *frame = withFrame ? OpenFrame() : nullptr;
    const QString before = frame ? frame->lbMessage->text() : QString();
    FForm->MultiView1->ShowMaster();
    // The drawer is opened first so the check below can show that each entry closes it.
    QVERIFY(FForm->MultiView1->IsShowed());

    // The entry maps to index 0, 1 or 2, which selects the trigger, the expected caption and the
    // expected prompt. SO and QVX go through actions and PO through its drawer item.
    const int item = entry == u"SO" ? 0 : entry == u"QVX" ? 1 : 2;
    if (item == 0)
      FForm->ManualInputAction->trigger();
    else if (item == 1)
      FForm->ManualInputQVXAction->trigger();
    else
      ClickDrawerItem(FForm->lbiManualPO);
    QVERIFY(!FForm->MultiView1->IsShowed());
    // Each entry must ask exactly one question, with a single prompt and an empty default.
    QCOMPARE((*FDialogs)->Queries.size(), 1);
    const TFakeDialogService::TQuery query = (*FDialogs)->Queries.takeFirst();
    const QStringList captions = {QStringLiteral("Enter Sales Order"), QStringLiteral("Enter QVX#"),
                                  QStringLiteral("Enter PO#")};
    const QStringList prompts = {QStringLiteral("Sales Order#:"), QStringLiteral("QVX#:"),
                                 QStringLiteral("PO#:")};
    QCOMPARE(query.Caption, captions[item]);
    QCOMPARE(query.Prompts, QStringList{prompts[item]});
    QCOMPARE(query.Defaults, QStringList{QString()});

    // The request count is taken before the answer, so the empty-shown branch can prove that no
    // request was made.
    const int requests = FProxy->Requests().size();
    // Calling the recorded close handler plays the part of the user pressing OK or Cancel with the
    // typed text.
    query.OnClose(answer, {typed});
    if (shown.isEmpty()) {
      QCOMPARE(FProxy->Requests().size(), requests);
      QVERIFY(!DialogShown());
      QVERIFY((*FDialogs)->Shown.isEmpty());
      if (frame)
        QCOMPARE(frame->lbMessage->text(), before);
    } else if (frame) {
      QCOMPARE(frame->lbMessage->text(), shown);
      QVERIFY(!DialogShown());
    } else {
      // Without a frame, every row with an expected text must show it in the overlay.
      QCOMPARE(DialogText(), shown);
    }
  }

  // The purchase-order number's road: the stand-in's answers, and the other answers a company web
  // service may give.
  void purchaseOrderAnswers_data()
  {
    // stubStatus 0 keeps the proxy from init as the company web service; a positive value makes a
    // local stub answer with that status and body; -1 points the base URL at a closed loopback
    // port.
    QTest::addColumn<bool>("withFrame");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("stubStatus"); // 0: the stand-in answers
    QTest::addColumn<QByteArray>("stubBody");
    // The "letters" and "path" rows expect 0 lookups, so such input is rejected before any
    // request. "no answer" also expects 0 because a refused connection leaves nothing to count.
    QTest::addColumn<int>("lookups");
    QTest::addColumn<QString>("shown");    // overlay dialog, or the frame's message when handed over
    // A non-empty platform column means the failure goes to the platform message box rather than
    // the overlay or the frame.
    QTest::addColumn<QString>("platform"); // a text the platform message box must show part of
    for (const bool frame : {true, false}) {
      const char *f = frame ? "frame: " : "no frame: ";
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(QLatin1String(f) + QLatin1String(name)));
      };
      // The lambda is invoked at once to give the expected text for P-3001. The "found, leading
      // zeros" row reuses it, so 0003001 must end as P-3001.
      const QString over = [&](const char *code, const char *message) {
        return frame ? QString::fromUtf8(message)
                     : NoFrame + QLatin1String(code) + QStringLiteral(" Was Not Taken.");
      }("P-3001", "Purchase Order: Engineered lumber");
      *row("found") << frame << "3001"
                    << "CORVETH" << 0 << QByteArray() << 1 << over << "";
      *row("found, leading zeros") << frame << "0003001"
                                   << "CORVETH" << 0 << QByteArray() << 1 << over << "";
      *row("other company") << frame << "3002"
                            << "DUNMERE" << 0 << QByteArray() << 1
                            << (frame ? QStringLiteral("Purchase Order: Fasteners and hangers")
                                      : NoFrame + QStringLiteral("P-3002 Was Not Taken."))
                            << "";
      *row("404") << frame << "999"
                  << "CORVETH" << 0 << QByteArray() << 1 << "** Invalid PO#: 999"
                  << "";
      *row("400") << frame << "3001"
                  << "NOBODY" << 0 << QByteArray() << 1
                  << "** PO# 3001 Could Not Be Looked Up: the company web service answered with status 400."
                  << "";
      *row("letters") << frame << "30a1"
                      << "CORVETH" << 0 << QByteArray() << 0 << "** Invalid PO#: 30a1"
                      << "";
      *row("path") << frame << "3001/../1"
                   << "CORVETH" << 0 << QByteArray() << 0 << "** Invalid PO#: 3001/../1"
                   << "";
      *row("200 without PO_ID") << frame << "3001"
                                << "CORVETH" << 200 << QByteArray(R"({"PO":"3001"})") << 1
                                << "** Invalid PO#: 3001"
                                << "";
      *row("200 null") << frame << "3001"
                       << "CORVETH" << 200 << QByteArray(R"({"PO_ID":null})") << 1 << "** Invalid PO#: 3001"
                       << "";
      *row("200 empty") << frame << "3001"
                        << "CORVETH" << 200 << QByteArray(R"({"PO_ID":""})") << 1 << "** Invalid PO#: 3001"
                        << "";
      *row("200 text") << frame << "3001"
                       << "CORVETH" << 200 << QByteArray(R"({"PO_ID":"3001"})") << 1 << over << "";
      *row("503") << frame << "3001"
                  << "CORVETH" << 503 << QByteArray() << 1
                  << "** PO# 3001 Could Not Be Looked Up: the company web service answered with status 503."
                  << "";
      *row("not JSON") << frame << "3001"
                       << "CORVETH" << 200 << QByteArray("<html/>") << 1 << ""
                       << "not JSON";
      *row("no answer") << frame << "3001"
                        << "CORVETH" << -1 << QByteArray() << 0 << ""
                        << "refused";
    }
  }
  void purchaseOrderAnswers()
  {
    QFETCH(bool, withFrame);
    QFETCH(QString, typed);
    QFETCH(QString, company);
    QFETCH(int, stubStatus);
    QFETCH(QByteArray, stubBody);
    QFETCH(int, lookups);
    QFETCH(QString, shown);
    QFETCH(QString, platform);
    TKestrowFrame *frame = withFrame ? OpenFrame() : nullptr;
    // The company is set per row because the lookup sends it as the ID parameter, and a company
    // with no answer yields status 400.
    Global::CompanyEMSID = company;
    // The stub is created in every row but is only reached when the base URL is pointed at it.
    TStubServer stub;
    if (stubStatus > 0) {
      stub.Answer(stubStatus, "application/json", stubBody.toStdString());
      Global::CompanyBaseURL = QStringLiteral("http://127.0.0.1:%1").arg(stub.Port());
    } else if (stubStatus < 0) {
      Global::CompanyBaseURL = QStringLiteral("http://127.0.0.1:%1").arg(ClosedLoopbackPort());
    }
    // PoRequests counts the whole log, so the count before the entry is kept and subtracted
    // afterwards.
    const int before = PoRequests();

    ClickDrawerItem(FForm->lbiManualPO);
    QCOMPARE((*FDialogs)->Queries.size(), 1);
    (*FDialogs)->Queries.takeFirst().OnClose(mrOk, {typed});

    // Lookups are counted by the stub itself, as 0 for a refused port, or as the growth of the
    // proxy's log. For example, "404" through the proxy gives before+1, so asked is 1.
    const int asked = stubStatus > 0 ? int(stub.Seen().size()) : stubStatus < 0 ? 0 : PoRequests() - before;
    QCOMPARE(asked, lookups);
    // The path uses the trimmed text and the company as the ID query item, for example
    // /AP/GetPOID/3001?ID= followed by the row's company.
    if (stubStatus > 0)
      QCOMPARE(ToQString(stub.Last().Target),
               QStringLiteral("/AP/GetPOID/%1?ID=%2").arg(typed.trimmed(), company));
    // A platform failure must show exactly one platform box containing the expected fragment,
    // compared without regard to case, and no overlay.
    if (!platform.isEmpty()) {
      QCOMPARE((*FDialogs)->Shown.size(), 1);
      QVERIFY2((*FDialogs)->Shown.first().Message.contains(platform, Qt::CaseInsensitive),
               qPrintable((*FDialogs)->Shown.first().Message));
      QVERIFY(!DialogShown());
    } else if (frame && !DialogShown()) {
      QCOMPARE(frame->lbMessage->text(), shown);
    } else {
      QCOMPARE(DialogText(), shown);
      QVERIFY((*FDialogs)->Shown.isEmpty());
    }
  }

  // A photo's barcodes go over in the reader's order; a photo without one says so; a photo taken while
  // a document is scanned is ignored.
  void photoBarcodes_data()
  {
    QTest::addColumn<bool>("withFrame");
    // Each symbol is a separate rendered barcode image; Photo later combines them into one
    // picture.
    QTest::addColumn<QList<QImage>>("symbols");
    // The EAN-13 row gives 12 digits and expects 13 back, the last being the check digit the
    // standard appends.
    QTest::addColumn<QStringList>("codes"); // what the picture holds, in any order
    // In the "while scanned" row the codes are left empty because that test skips the comparison
    // of what was read.
    QTest::addColumn<bool>("scanned");
    for (const bool frame : {true, false}) {
      const char *f = frame ? "frame: " : "no frame: ";
      auto row = [&](const char *name) {
        return &QTest::newRow(qPrintable(QLatin1String(f) + QLatin1String(name)));
      };
      *row("Code 128 and QR") << frame
                              << QList<QImage>{Barcode(BARCODE_CODE128, "S-1001"),
                                               Barcode(BARCODE_QRCODE, "QV8177")}
                              << QStringList{QStringLiteral("S-1001"), QStringLiteral("QV8177")} << false;
      *row("Code 39 and EAN-13") << frame
                                 << QList<QImage>{Barcode(BARCODE_CODE39, "P-3001"),
                                                  Barcode(BARCODE_EANX, "400638133393")}
                                 << QStringList{QStringLiteral("P-3001"), QStringLiteral("4006381333931")}
                                 << false;
      *row("one QR") << frame << QList<QImage>{Barcode(BARCODE_QRCODE, "S-1002")}
                     << QStringList{QStringLiteral("S-1002")} << false;
      *row("none") << frame << QList<QImage>{} << QStringList{} << false;
      *row("while scanned") << frame << QList<QImage>{Barcode(BARCODE_CODE128, "S-1001")} << QStringList{}
                            << true;
    }
  }
  void photoBarcodes()
  {
    QFETCH(bool, withFrame);
    QFETCH(QList<QImage>, symbols);
    QFETCH(QStringList, codes);
    QFETCH(bool, scanned);
    // A null image would mean the barcode failed to render, so the case stops before anything is
    // read from it.
    for (const QImage &s : symbols)
      QVERIFY(!s.isNull());
    TKestrowFrame *frame = withFrame ? OpenFrame() : nullptr;
    const QImage photo = Photo(symbols);
    // The reader's order is not fixed by the data, so the codes read here become the reference
    // order for the later checks.
    const QStringList read = ReadBarcodes(photo);
    QStringList sorted = read, expected = codes;
    sorted.sort();
    expected.sort();
    if (!scanned)
      QCOMPARE(sorted, expected);
    FForm->SetScanned(scanned);

    // The cast holds because init installed a TMemoryCameraService. The queued photo is what the
    // scan action's camera request returns.
    auto &camera = static_cast<TMemoryCameraService &>(CameraService());
    camera.Photos = {photo};
    const int before = FProxy->Requests().size();
    FForm->AndroidScanAction->trigger();
    QCOMPARE(camera.Requests, 1);
    // The documents looked up, in order, and the ones the codes read name.
    const QStringList resources = {QStringLiteral("Capture/SO"), QStringLiteral("Capture/QVX"),
                                   QStringLiteral("Capture/PO")};
    // lookedUp lists the Capture requests in the order they were sent. named maps each read code
    // by its prefix, so a code with none of the three prefixes, such as the EAN-13 number, names
    // no lookup.
    QStringList lookedUp, named;
    for (const TRecordingProxy::TRequest &r : FProxy->Requests().mid(before))
      for (const QString &resource : resources)
        if (r.Path.endsWith(resource))
          lookedUp << resource;
    for (const QString &code : read)
      for (const QString &prefix : {QStringLiteral("S-"), QStringLiteral("QV"), QStringLiteral("P-")})
        if (code.startsWith(prefix))
          named << resources[prefix == u"S-" ? 0 : prefix == u"QV" ? 1 : 2];
    // A photo taken while a document is scanned must produce neither an overlay nor a request.
    if (scanned) {
      QVERIFY(!DialogShown());
      QCOMPARE(FProxy->Requests().size(), before);
    } else if (codes.isEmpty()) {
      QCOMPARE(DialogText(), QStringLiteral("No Barcode Detected"));
    } else if (frame) {
      QCOMPARE(lookedUp, named);
      // The frame must have left its idle prompt once the codes reached it.
      QVERIFY(frame->lbMessage->text() != QStringLiteral("Press 'Scan' To Scan Barcode."));
      QVERIFY(!DialogShown());
    } else {
      // Without a frame, the overlay lists every code in the order it was read, separated by ", ",
      // and no lookup is made.
      QCOMPARE(DialogText(), NoFrame + read.join(QStringLiteral(", ")) + QStringLiteral(" Was Not Taken."));
      QCOMPARE(FProxy->Requests().size(), before);
    }
  }

  // Two codes of one photo reach the frame's parser in the reader's order: the frame ends on the second.
  void photoCodesInOrder()
  {
    TKestrowFrame *frame = OpenFrame();
    // Both symbols share one type and prefix, so only their order tells them apart.
    const QImage photo = Photo({Barcode(BARCODE_CODE128, "S-1002"), Barcode(BARCODE_CODE128, "S-1003")});
    const QStringList read = ReadBarcodes(photo);
    QCOMPARE(read.size(), 2);
    static_cast<TMemoryCameraService &>(CameraService()).Photos = {photo};
    const int before = FProxy->Requests().size();
    FForm->TakePhotoFromCameraAction1->trigger();
    QStringList soNumbers;
    for (const TRecordingProxy::TRequest &r : FProxy->Requests().mid(before))
      if (r.Path.endsWith(QStringLiteral("Capture/SO")))
        soNumbers << r.Query.queryItemValue(QStringLiteral("SO_NO"));
    QCOMPARE(soNumbers, (QStringList{read[0].mid(2), read[1].mid(2)}));
    // The frame keeps the last code it parsed, which is the second one read.
    QCOMPARE(frame->ScanData(), read[1]);
  }

  // Save to Phone: every picture of the frame's list into the library, then the count with message
  // type 3, whose OK goes to the frame's Scan/Reset button.
  void saveToPhone_data()
  {
    QTest::addColumn<int>("pictures");
    // failAt is the index of the picture whose save fails in the memory library; "second fails"
    // stops after picture 0.
    QTest::addColumn<int>("failAt"); // -1: no failure
    QTest::newRow("three") << 3 << -1;
    QTest::newRow("none") << 0 << -1;
    QTest::newRow("second fails") << 3 << 1;
  }
  void saveToPhone()
  {
    QFETCH(int, pictures);
    QFETCH(int, failAt);
    TKestrowFrame *frame = OpenFrame();
    // Calling the close handler directly loads Sales Order 1001 into the frame without going
    // through the drawer.
    ManualEntry::OnInputQuery_Close(mrOk, {QStringLiteral("1001")});
    QCOMPARE(frame->lbMessage->text(), QStringLiteral("Sales Order: 1001"));
    QList<QImage> taken;
    for (int i = 0; i < pictures; ++i) {
      // Each picture differs in width and hue, so comparing the saved list catches any wrong order
      // or repeat.
      QImage picture(40 + i, 30, QImage::Format_RGB32);
      picture.fill(QColor::fromHsv(i * 90, 200, 200));
      taken << picture;
      ManualEntry::DoDidFinishLibrary(picture);
    }
    QCOMPARE(frame->lstHistory->count(), pictures);
    auto &library = static_cast<TMemoryPhotoLibraryService &>(PhotoLibraryService());
    // The failure is armed only after the pictures are listed, so only the save step fails.
    library.FailAt = failAt;

    FForm->MultiView1->ShowMaster();
    FForm->SavePhotosToGalleryAction->trigger();
    QVERIFY(!FForm->MultiView1->IsShowed());
    if (failAt < 0) {
      QCOMPARE(library.Saved, taken);
      QCOMPARE(DialogText(),
               QString::number(pictures) + QStringLiteral(" Pictures Have Been Saved to the Photo Library."));
      // Its OK is the Scan/Reset button of the scanned frame: with pictures, the discard question.
      Dialog()->btnOK->click();
      // Message type 3 is recorded after the OK that hands over to the frame's Scan/Reset button.
      QCOMPARE(FForm->MsgType(), 3);
      if (pictures > 0)
        QCOMPARE(DialogText(), QStringLiteral("All Pictures Will Be Discarded - Continue?"));
      else
        QCOMPARE(frame->btnScanReset->text(), QStringLiteral("Scan"));
    } else {
      // Pictures before the failing index stay saved: failAt 1 keeps only the first.
      QCOMPARE(library.Saved, taken.mid(0, failAt));
      QCOMPARE(DialogText(), QStringLiteral("An Error Occured: The photo library is full."));
      // Only information: the frame keeps its document and pictures.
      Dialog()->btnOK->click();
      // The error is informational only: type 0, no follow-up overlay, and the frame keeps its
      // list and its Reset state.
      QCOMPARE(FForm->MsgType(), 0);
      QVERIFY(!DialogShown());
      QCOMPARE(frame->lstHistory->count(), pictures);
      QCOMPARE(frame->btnScanReset->text(), QStringLiteral("Reset"));
    }
  }

  void saveToPhoneWithoutAFrameOrALibrary()
  {
    auto &library = static_cast<TMemoryPhotoLibraryService &>(PhotoLibraryService());
    FForm->SavePhotosToGalleryAction->trigger();
    // Without a frame the save reports that there is nothing to save, and the library stays empty.
    QCOMPARE(DialogText(), NoFrame + QStringLiteral("There Are No Pictures To Save."));
    Dialog()->btnOK->click();
    QVERIFY(library.Saved.isEmpty());

    // With an unavailable library, even a frame holding a picture produces no overlay and not one
    // save attempt.
    library.IsAvailable = false;
    OpenFrame();
    ManualEntry::DoDidFinishLibrary(QImage(10, 10, QImage::Format_RGB32));
    FForm->SavePhotosToGalleryAction->trigger();
    QVERIFY(!DialogShown());
    QCOMPARE(library.Attempts, 0);
  }

  // Load From Photos runs the frame's library action and hides the drawer.
  void loadFromPhotos()
  {
    FForm->MultiView1->ShowMaster();
    FForm->LoadFromPhotosAction->trigger();
    QVERIFY(!FForm->MultiView1->IsShowed());
    // Without a frame the drawer still closes, and the overlay says that no picture can be loaded.
    QCOMPARE(DialogText(), NoFrame + QStringLiteral("No Picture Can Be Loaded."));
    Dialog()->btnOK->click();

    TKestrowFrame *frame = OpenFrame();
    // The spy proves that the form hands the request to the frame's own library action exactly
    // once.
    QSignalSpy library(frame->TakePhotoFromLibraryAction, &QAction::triggered);
    FForm->MultiView1->ShowMaster();
    FForm->LoadFromPhotosAction->trigger();
    QCOMPARE(library.count(), 1);
    QVERIFY(!FForm->MultiView1->IsShowed());
    QVERIFY(!DialogShown());
  }

  // The two public hooks: into the preview, into the list.
  void pictureHooks()
  {
    ManualEntry::DoDidFinish(QImage(8, 8, QImage::Format_RGB32));
    // Without a frame, a finished picture is refused through the overlay.
    QCOMPARE(DialogText(), NoFrame + QStringLiteral("The Picture Was Not Taken."));
    Dialog()->btnOK->click();

    TKestrowFrame *frame = OpenFrame();
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ManualEntry::DoDidFinish(picture);
    // DoDidFinish fills the preview image and leaves the history list alone; DoDidFinishLibrary
    // adds to the list.
    QCOMPARE(frame->lstHistory->count(), 0);
    QVERIFY(!frame->imgCameraView->Bitmap().isNull());
    ManualEntry::DoDidFinishLibrary(picture);
    QCOMPARE(frame->lstHistory->count(), 1);
    QVERIFY(!DialogShown());
  }

  // The desktop's photo library: a PNG file a picture in its folder, or the reason it cannot be saved.
  void desktopPhotoLibrary()
  {
    QTemporaryDir dir;
    // The folder is nested and does not exist yet, so the desktop service must create it on its
    // first save.
    const QString folder = dir.filePath(QStringLiteral("Pictures/QVX Time Clock"));
    InstallDesktopPhotoServices(folder);
    QImage red(12, 8, QImage::Format_RGB32), blue(9, 9, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    QVERIFY(PhotoLibraryService().Available());
    PhotoLibraryService().AddToSavedPhotosAlbum(red);
    PhotoLibraryService().AddToSavedPhotosAlbum(blue);
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    QList<QImage> read;
    // Loaded PNGs are converted to RGB32 before comparison, and they are matched with contains, so
    // file names and their order do not matter.
    for (const QString &file : files)
      read << QImage(QDir(folder).filePath(file)).convertToFormat(QImage::Format_RGB32);
    QVERIFY(read.contains(red) && read.contains(blue));

    // A regular file named "file" blocks creating a folder beneath it, so saving there must throw.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    InstallDesktopPhotoServices(dir.filePath(QStringLiteral("file/QVX Time Clock")));
    QVERIFY_THROWS_EXCEPTION(Exception, PhotoLibraryService().AddToSavedPhotosAlbum(red));
  }

  // The drawer shows "Manual Input PO#" and hides the other entries and the photo items.
  void drawerItems()
  {
    FForm->MultiView1->ShowMaster();
    // The PO item must be visible with its label, while both typed entries and both photo items
    // stay hidden.
    QVERIFY(!FForm->lbiManualPO->isHidden());
    QCOMPARE(FForm->lbiManualPO->text(), QStringLiteral("Manual Input PO#"));
    for (QListWidgetItem *item :
         {FForm->lbiManualInput, FForm->lbiManualInputQVX, FForm->lbiSaveToPhone, FForm->lbiLoadFromPhotos})
      QVERIFY2(item->isHidden(), qPrintable(item->text()));
  }

private:
  // This is the base URL that init gives the company web service, so PO lookups pass through the
  // proxy.
  QString ProxyRoot() const { return QStringLiteral("http://127.0.0.1:%1").arg(FProxy->Port()); }
  int PoRequests() const
  {
    int n = 0;
    for (const TRecordingProxy::TRequest &r : FProxy->Requests())
      n += r.Path.startsWith(QStringLiteral("/AP/GetPOID/")) ? 1 : 0;
    return n;
  }

  TKestrowFrame *OpenFrame()
  {
    FForm->KestrowAction->trigger();
    auto *frame = dynamic_cast<TKestrowFrame *>(ReceivingFrame());
    // qFatal ends the whole run, because no frame test can continue without a receiving frame.
    if (!frame)
      qFatal("KestrowAction made no receiving frame");
    return frame;
  }

  void ClickDrawerItem(QListWidgetItem *item)
  {
    FForm->MultiView1->ShowMaster();
    // Opening the drawer first and emitting itemClicked directly follows the path of a real click
    // without any mouse simulation.
    emit FForm->ListBox1->itemClicked(item);
  }

  // Null when the form has no wait frame yet; callers check DialogShown first or expect a dialog
  // to be up.
  TWaitFrame *Dialog() const { return FForm->FWaitFrame ? FForm->FWaitFrame->Frame() : nullptr; }
  bool DialogShown() const { return FForm->FWaitFrame && FForm->FWaitFrame->Visible(); }
  // Returns an empty string when no overlay is visible, so an empty expected text also matches "no
  // dialog".
  QString DialogText() const { return DialogShown() ? Dialog()->MessageText() : QString(); }

  // The server lives for the whole run; the proxy, created in initTestCase, sits in front of it.
  TTestServer FServer;
  std::unique_ptr<TRecordingProxy> FProxy;
  std::unique_ptr<TTestDataDir> FDir;
  std::unique_ptr<TFakeDialogScope> FDialogs;
  std::unique_ptr<TProgramModules> FModules;
  std::unique_ptr<TfrmKestrowClient> FForm;
};

QTEST_MAIN(tst_ManualEntry)
#include "tst_ManualEntry.moc"
