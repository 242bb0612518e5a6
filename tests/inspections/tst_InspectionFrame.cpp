// The inspection-reports screen in the program: opened from the drawer, its list over the capture
// module's inspections, the report page in the real web view with the session's token, and the
// two-level back button.
#include "app/KestrowClient.h"
#include "app/ProgramModules.h"
#include "capture/CaptureClientdm.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/device/AppPaths.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ui/WebView.h"
#include "inspections/Frames.Inspections.h"
#include "inspections/InspectionsModule.h"
#include "session/SecurityClientdm.h"
#include "viewers/Frames.WebBrowser.h"

#include "RecordingProxy.h"
#include "TestImages.h"
#include "TestServer.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <optional>

using TLookup = TdmCaptureClient::TLookup;

// The web engine needs shared contexts, set before the application object is made.
[[maybe_unused]] static const bool SharedContexts =
    (QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts), true);

namespace {

// What the page shows, asked of the page itself; empty until it answers.
QString PageText(TWebView *view, const QString &script)
{
  // The answer lives in a shared pointer that the callback holds by value, so a late answer after
  // a timeout still writes into live memory. The loop runs the event loop because Evaluate answers
  // asynchronously.
  auto answer = std::make_shared<std::optional<QString>>();
  view->Evaluate(script, [answer](const QVariant &v) { *answer = v.toString(); });
  // Polls every 10 ms for at most 10 seconds. On timeout the function returns an empty string,
  // which the callers' comparisons treat as not yet matching.
  QDeadlineTimer deadline(10000);
  while (!answer->has_value() && !deadline.hasExpired())
    QTest::qWait(10);
  return answer->value_or(QString());
}

} // namespace

// QtTest runs the private slots in declaration order against this one form, modules and proxy.
// State such as the inspection screen, its current row and its close hook carries from one test to
// the next.
class tst_InspectionFrame : public QObject {
  Q_OBJECT

private:
  // Handed to AppPaths as the data directory, so files the program writes during the run go into a
  // temporary directory that QTemporaryDir removes when the test object is destroyed.
  QTemporaryDir FDataDir;
  TTestServer FServer;
  // Sits between the program and FServer so the tests can read what each request carried. The
  // program is given the proxy's port, never the server's.
  std::unique_ptr<TRecordingProxy> FProxy;
  std::unique_ptr<TProgramModules> FModules;
  TfrmKestrowClient *FForm = nullptr;

  // Finds the screen by its slot name. Returns null when the form holds no frame info under that
  // name.
  TInspectionFrame *Frame() const
  {
    TFrameInfoBase *info = FForm->FrameSlot(QLatin1String(InspectionFrameSlot));
    return info ? static_cast<TInspectionFrame *>(info->FrameWidget()) : nullptr;
  }
  // True only when the browser frame exists and is visible and its web view is visible. It
  // dereferences Frame(), so the screen must already have been opened once.
  bool ReportShown() const
  {
    TInspectionFrame *frame = Frame();
    return frame->FWebBrowserFrame && frame->FWebBrowserFrame->Visible() &&
           frame->FWebBrowserFrame->Frame()->wbReports->isVisible();
  }
  // Emits the drawer list's signal directly, so it does not depend on where the item is drawn. A
  // failed check here returns from this helper only, and QtTest still records the failure.
  void OpenFromDrawer()
  {
    emit FForm->ListBox1->itemClicked(FForm->lbiFAInspection);
    QVERIFY(Frame());
    QVERIFY(Frame()->isVisible());
  }
  QString ReportUrlOf(int id) const
  {
    return QStringLiteral("http://127.0.0.1:%1/reporting/GetInspectionReport?Database=CV_CORVETH&"
                          "SO_SITE_HAZARD_HDR_ID=%2")
        .arg(FProxy->Port())
        .arg(id);
  }

private slots:
  void initTestCase()
  {
    // The data directory is set before the modules or form exist, and the server is started before
    // the proxy reads its host and port.
    AppPaths::SetDataDir(FDataDir.path());
    QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString()));
    FProxy = std::make_unique<TRecordingProxy>(FServer.Host(), FServer.Port());
    FModules = std::make_unique<TProgramModules>();
    FForm = new TfrmKestrowClient;
    FForm->resize(420, 800);
    FForm->show();
    FForm->ConfigCancelActionExecute();
    QVERIFY(QTest::qWaitForWindowExposed(FForm));
    // The report address takes the host and port of the configuration as they are now.
    Global::Database = QStringLiteral("CV_CORVETH");
    Global::IPAddress = QStringLiteral("127.0.0.1");
    Global::PortNumber = FProxy->Port();
    // BaseURL points somewhere other than the proxy. A report address built from it, rather than
    // from IPAddress and PortNumber, would fail the URL comparisons below.
    Global::BaseURL = QStringLiteral("http://127.0.0.1:1");
    // Login also goes through the proxy. The session token it yields is the one the second test
    // expects on the report and picture requests.
    dmSecurityClient->EMSProvider->SetURLHost(QStringLiteral("127.0.0.1"));
    dmSecurityClient->EMSProvider->SetURLPort(FProxy->Port());
    dmSecurityClient->BackendAuth->SetUserName(QStringLiteral("admin"));
    dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
    dmSecurityClient->BackendAuth->Login();
    QVERIFY(dmSecurityClient->BackendAuth->LoggedIn());
  }
  void cleanupTestCase()
  {
    // Teardown runs in reverse order of creation: the form goes before the modules and the proxy
    // it was built over.
    delete FForm;
    FModules.reset();
    FProxy.reset();
    AppPaths::SetDataDir(QString());
  }

  void reportAddress_data()
  {
    // Each row gives the inputs and the address expected. An empty expected value means ReportURL
    // must give an invalid URL, which reportAddress maps to an empty string.
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "10.0.0.5" << 8080 << "CV_CORVETH" << 901
                           << "http://10.0.0.5:8080/reporting/GetInspectionReport?Database=CV_CORVETH&"
                              "SO_SITE_HAZARD_HDR_ID=901";
    QTest::newRow("no inspection yet") << "server.local" << 211 << "CV_DUNMERE" << 0
                                       << "http://server.local:211/reporting/GetInspectionReport?"
                                          "Database=CV_DUNMERE&SO_SITE_HAZARD_HDR_ID=0";
    // The host's spaces are trimmed. In the database value, "&", "=", space, "#", "/" and "é" are
    // percent-encoded, with "é" as its UTF-8 bytes C3 A9. The negative id passes through as -3.
    QTest::newRow("every value encoded") << " host.example " << 8080 << "A&B=C #1/é" << -3
                                         << "http://host.example:8080/reporting/GetInspectionReport?"
                                            "Database=A%26B%3DC%20%231%2F%C3%A9&SO_SITE_HAZARD_HDR_ID=-3";
    // An IPv6 host must come out inside brackets.
    QTest::newRow("IPv6 host")
        << "::1" << 8080 << "X" << 1
        << "http://[::1]:8080/reporting/GetInspectionReport?Database=X&SO_SITE_HAZARD_HDR_ID=1";
    QTest::newRow("host with a path") << "evil.example/x?" << 8080 << "X" << 1 << "";
    // 70000 is above the highest TCP port, 65535, so no valid URL may be built.
    QTest::newRow("port out of range") << "10.0.0.5" << 70000 << "X" << 1 << "";
  }
  void reportAddress()
  {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(int, id);
    QFETCH(QString, expected);
    // ReportURL is static, so the address is checked without any screen.
    const QUrl url = TInspectionFrame::ReportURL(host, port, database, id);
    QCOMPARE(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), expected);
  }

  // Before any asset was looked up the list is empty and the printer button does nothing; then
  // list -> report -> list -> closed, the report view made once and reused.
  void stateTable()
  {
    // Closing the inspections table first gives the state from before any lookup, whatever an
    // earlier step left open.
    dmCaptureClient->FDMTInspections->Close();
    OpenFromDrawer();
    TInspectionFrame *frame = Frame();
    // The tool bar's Tag holds the page: 0 for the list, 1 for the report.
    QCOMPARE(TInspectionFrame::Tag(frame->ToolBar2), 0);
    QCOMPARE(frame->dbgInspections->model()->rowCount(), 0);
    // Print with no rows must neither change the page nor create the browser frame.
    QTest::mouseClick(frame->btnPrint, Qt::LeftButton);
    QCOMPARE(TInspectionFrame::Tag(frame->ToolBar2), 0);
    QVERIFY(!frame->FWebBrowserFrame);

    // The lookup for asset 4001 fills the grid with two rows from the test server.
    QVERIFY(dmCaptureClient->Lookup(TLookup::Inspections, QStringLiteral("4001")));
    QCOMPARE(frame->dbgInspections->model()->rowCount(), 2);
    // The last row holds id 901 and the first holds 902, so this step and the row click below each
    // pick a known inspection.
    dmCaptureClient->FDMTInspections->Last();
    QCOMPARE(frame->SoSiteHazardHdrID(), 901);
    QTest::mouseClick(frame->btnPrint, Qt::LeftButton);
    QCOMPARE(TInspectionFrame::Tag(frame->ToolBar2), 1);
    QVERIFY(ReportShown());
    QCOMPARE(frame->FWebBrowserFrame->Frame()->URL(), ReportUrlOf(901));
    TWebBrowserFrame *view = frame->FWebBrowserFrame->Frame();
    // The tool bar with its back button stays above the report.
    QVERIFY(frame->ToolBar2->isVisible());
    // The report's top edge lies below the tool bar's bottom edge, so the report does not cover
    // the back button.
    QVERIFY(view->mapTo(frame, QPoint(0, 0)).y() > frame->ToolBar2->geometry().bottom());

    // Back from the report shows the list again; the screen stays.
    QTest::mouseClick(frame->btnTabConfigurationPrev, Qt::LeftButton);
    QCOMPARE(TInspectionFrame::Tag(frame->ToolBar2), 0);
    QVERIFY(!ReportShown());
    QVERIFY(frame->isVisible());

    // Another row, the same view with the new address.
    QTest::mouseClick(
        frame->dbgInspections->viewport(), Qt::LeftButton, {},
        frame->dbgInspections->visualRect(frame->dbgInspections->model()->index(0, 0)).center());
    QCOMPARE(frame->SoSiteHazardHdrID(), 902);
    QTest::mouseClick(frame->btnPrint, Qt::LeftButton);
    // The same pointer shows that the browser frame is reused and only its address changes.
    QCOMPARE(frame->FWebBrowserFrame->Frame(), view);
    QCOMPARE(view->URL(), ReportUrlOf(902));

    // Back twice: the report, then the screen.
    QTest::mouseClick(frame->btnTabConfigurationPrev, Qt::LeftButton);
    QVERIFY(frame->isVisible());
    QTest::mouseClick(frame->btnTabConfigurationPrev, Qt::LeftButton);
    QVERIFY(!frame->isVisible());

    // Opened again: the same screen, its row as it was.
    OpenFromDrawer();
    // The slot keeps the frame between openings, so reopening returns the same object with its
    // current row intact.
    QCOMPARE(Frame(), frame);
    QCOMPARE(frame->SoSiteHazardHdrID(), 902);
    QCOMPARE(TInspectionFrame::Tag(frame->ToolBar2), 0);

    // A back button without a hook does nothing.
    frame->SetOnClose({});
    QTest::mouseClick(frame->btnTabConfigurationPrev, Qt::LeftButton);
    QVERIFY(frame->isVisible());
    // Restores a hook that hides the slot, so the last click of this test closes the screen.
    frame->SetOnClose([info = FForm->FrameSlot(QLatin1String(InspectionFrameSlot))] { info->Hide(); });
    // An empty list gives no current inspection.
    dmCaptureClient->FDMTInspections->EmptyDataSet();
    // With no rows there is no current record, and the id reads 0.
    QCOMPARE(frame->SoSiteHazardHdrID(), 0);
    QTest::mouseClick(frame->btnTabConfigurationPrev, Qt::LeftButton);
  }

  // An inspection sent through the capture module in this test, shown by the real web view; the
  // server saw the session's token with the page and its picture.
  void reportOfAnInspectionJustSent()
  {
    // Builds one picture record for asset 4002 and posts it. The 64-pixel width is what the page
    // wait below looks for, tying the image shown to this record.
    TMemTable *pictures = dmCaptureClient->FDMTAttachments;
    pictures->Close();
    pictures->Open();
    pictures->Append();
    pictures->FieldByName(QStringLiteral("REC_TYPE"))->SetAsString(QStringLiteral("F-"));
    pictures->FieldByName(QStringLiteral("DOCUMENT_ID"))->SetAsInteger(4002);
    pictures->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("F-3-IMG1"));
    pictures->FieldByName(QStringLiteral("BITMAP"))->SetAsBytes(Png(Qt::darkGreen, QSize(64, 48)));
    pictures->Post();
    dmCaptureClient->PostAttachments();

    TMemTable *checklist = dmCaptureClient->FDMTSiteHazards;
    // Only REC_TYPE 'A' rows are edited. Every one is marked passing except control 42, which
    // fails with severity 1. All are tied to asset 4002 with the same mileage and comment that the
    // page text must then show.
    checklist->SetFilter(QStringLiteral("REC_TYPE = 'A' "));
    QVERIFY(dmCaptureClient->Lookup(TLookup::SiteHazards, QStringLiteral("2")));
    for (checklist->First(); !checklist->Eof(); checklist->Next()) {
      checklist->Edit();
      const bool fails = checklist->FieldByName(QStringLiteral("SITE_HAZARD_CNTL_ID"))->AsInteger() == 42;
      checklist->FieldByName(QStringLiteral("DEFAULT_STATUS"))->SetAsBoolean(!fails);
      checklist->FieldByName(QStringLiteral("SEVERITY"))->SetAsInteger(fails ? 1 : 0);
      checklist->FieldByName(QStringLiteral("FA_HDR_ID"))->SetAsInteger(4002);
      checklist->FieldByName(QStringLiteral("CURRENT_MILEAGE"))->SetAsInteger(8200);
      checklist->FieldByName(QStringLiteral("COMMENT"))->SetAsString(QStringLiteral("Alarm silent"));
      checklist->Post();
    }
    dmCaptureClient->PostHazards();
    // Exactly one inspection must come back for 4002: the one just posted. Its id is read from the
    // current row.
    QVERIFY(dmCaptureClient->Lookup(TLookup::Inspections, QStringLiteral("4002")));
    QCOMPARE(dmCaptureClient->FDMTInspections->RecordCount(), 1);
    const int id =
        dmCaptureClient->FDMTInspections->FieldByName(QStringLiteral("SO_SITE_HAZARD_HDR_ID"))->AsInteger();
    // A screen made after the lookup starts on the current inspection.
    QCOMPARE(TInspectionFrame().SoSiteHazardHdrID(), id);

    OpenFromDrawer();
    TInspectionFrame *frame = Frame();
    QCOMPARE(frame->SoSiteHazardHdrID(), id);
    // Clearing the proxy leaves only the requests made by this report load.
    FProxy->Clear();
    QTest::mouseClick(frame->btnPrint, Qt::LeftButton);
    QVERIFY(ReportShown());
    TWebView *view = frame->FWebBrowserFrame->Frame()->wbReports;
    // Waits up to 20 s for the document to finish loading and its first image to decode at width
    // 64. String() turns a failing step of the && chain into text such as "0" or "false", so the
    // comparison simply fails and the wait retries.
    QTRY_VERIFY_WITH_TIMEOUT(PageText(view, QStringLiteral("document.readyState")) == u"complete" &&
                                 PageText(view, QStringLiteral("String(document.images.length && "
                                                               "document.images[0].complete && "
                                                               "document.images[0].naturalWidth)")) == u"64",
                             20000);
    const QString text = PageText(view, QStringLiteral("document.body.innerText"));
    // Each expected string is checked alone, and the failure message names the one missing.
    for (const char *expected : {"Inspection Report", "Forklift 3", "8200", "Alarm silent",
                                 "Horn and back-up alarm work", "High", "F-3-IMG1"})
      QVERIFY2(text.contains(QLatin1String(expected)), expected);

    // The proxy recorded the session token on both the page request and the picture request. Each
    // must equal the token from the login in initTestCase.
    const QString token = dmSecurityClient->BackendAuth->SessionToken();
    const QList<TRecordingProxy::TRequest> pages = FProxy->RequestsTo(QStringLiteral("GetInspectionReport"));
    QVERIFY(!pages.isEmpty());
    QCOMPARE(QString::fromUtf8(pages.first().SessionToken), token);
    const QList<TRecordingProxy::TRequest> images =
        FProxy->RequestsTo(QStringLiteral("GetInspectionPicture"));
    QVERIFY(!images.isEmpty());
    QCOMPARE(QString::fromUtf8(images.first().SessionToken), token);

    // Back twice: from the report to the list, then out of the screen.
    QTest::mouseClick(frame->btnTabConfigurationPrev, Qt::LeftButton);
    QVERIFY(!ReportShown());
    QTest::mouseClick(frame->btnTabConfigurationPrev, Qt::LeftButton);
  }
};

QTEST_MAIN(tst_InspectionFrame)
#include "tst_InspectionFrame.moc"
