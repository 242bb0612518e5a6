/*
 * Tests TdmCaptureClient against a running server session through a recording proxy. It checks
 * each lookup's request path, query and resulting rows, how lookups share query keys, the
 * inspection description format, and how attachment and hazard uploads land in the server
 * database. One session serves the whole test case, and each test gets a fresh client and an empty
 * request log, so LastRequest is always the newest request of that test. Server-side checks read
 * the database directly with SQL.
 */
#include "capture/CaptureClientdm.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"

#include "CaptureTestSession.h"
#include "TestImages.h"

#include <QtTest>

using TLookup = TdmCaptureClient::TLookup;
// Registers TLookup with the meta-type system so it can be used as a QTest data column.
Q_DECLARE_METATYPE(TdmCaptureClient::TLookup)

// The capture module's lookups and uploads against qvx-server, in the session of a logged-in user.
class tst_CaptureClientdm : public QObject {
  Q_OBJECT

private:
  // Started once in initTestCase and stopped in cleanupTestCase; its proxy records every request
  // the client makes.
  TCaptureTestSession FSession;
  // Not owned: it points at the session's proxy.
  TRecordingProxy *FProxy = nullptr;
  std::unique_ptr<TdmCaptureClient> FCapture;

  QVariant ServerValue(const QString &sql) { return FSession.Server.DatabaseValue(sql); }
  // Reads the newest recorded request; every caller runs it after at least one request has been
  // made.
  TRecordingProxy::TRequest LastRequest() const { return FProxy->Requests().last(); }

private slots:
  void initTestCase()
  {
    // An empty string means the session started; any other text is the reason, shown in the
    // failure.
    const QString error = FSession.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FProxy = FSession.Proxy.get();
  }
  void init()
  {
    // A new client for each test, so no table keeps rows or parameters from an earlier test.
    FCapture = std::make_unique<TdmCaptureClient>();
    // Clearing here makes LastRequest refer only to this test's own traffic.
    FProxy->Clear();
  }
  void cleanup() { FCapture.reset(); }
  void cleanupTestCase() { FSession.Stop(); }

  void lookupByKey_data()
  {
    QTest::addColumn<TLookup>("lookup");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("keyParam");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // The row count that a key naming nothing still gets; only the site-hazard row has a nonzero
    // value.
    QTest::addColumn<int>("rowsOfUnknownKey");
    QTest::newRow("sales order") << TLookup::SoHdr << "1001"
                                 << "Capture/SO"
                                 << "SO_NO" << 1 << "SHIP_TO_CITY"
                                 << "New Westminster" << 0;
    QTest::newRow("work order") << TLookup::WOHdr << "2001"
                                << "Capture/WO"
                                << "WO_NO" << 1 << "SO_NO"
                                << "1001" << 0;
    QTest::newRow("purchase order") << TLookup::POHdr << "3001"
                                    << "Capture/PO"
                                    << "PO_ID" << 1 << "PO"
                                    << "PO-3001" << 0;
    QTest::newRow("fixed asset") << TLookup::FAHdr << "4001"
                                 << "Capture/FA"
                                 << "FA_HDR_ID" << 1 << "UNIT_NO"
                                 << "T-12" << 0;
    QTest::newRow("serialized asset") << TLookup::FASerialized << "5001"
                                      << "Capture/FASerialized"
                                      << "FA_SERIALIZED_ID" << 1 << "SERIAL_NO"
                                      << "CR-55" << 0;
    QTest::newRow("employee") << TLookup::Employee << "1"
                              << "Capture/Employee"
                              << "EMP_ID" << 1 << "EMP_ID"
                              << "1" << 0;
    QTest::newRow("QVX number") << TLookup::QVXNo << "8101"
                                << "Capture/QVX"
                                << "QVX_NO" << 1 << "CITY"
                                << "Vancouver" << 0;
    // Attachment-style lookups return two rows for their key, and only the first row's field is
    // checked.
    QTest::newRow("QVX attachments") << TLookup::QVXAttachments << "8101"
                                     << "Capture/QVXAttach"
                                     << "QVX_NO" << 2 << "DESCRIPTION"
                                     << "Truss layout" << 0;
    QTest::newRow("asset attachments") << TLookup::FAAttach << "4001"
                                       << "Capture/FAAttachments"
                                       << "FA_HDR_ID" << 2 << "COMMAND"
                                       << "FA/4001/front.png" << 0;
    QTest::newRow("inspections") << TLookup::Inspections << "4001"
                                 << "Capture/FAInspections"
                                 << "FA_HDR_ID" << 2 << "ODOMETER_READING"
                                 << "15012" << 0;
    // The checklist shows its site-hazard rows ('L') until a caller filters otherwise.
    QTest::newRow("site hazards") << TLookup::SiteHazards << "1"
                                  << "Capture/SOHazards"
                                  << "FA_CLASS_ID" << 3 << "REC_TYPE"
                                  << "L" << 3;
  }
  void lookupByKey()
  {
    QFETCH(TLookup, lookup);
    QFETCH(QString, key);
    QFETCH(QString, resource);
    QFETCH(QString, keyParam);
    QFETCH(int, rows);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, rowsOfUnknownKey);
    QVERIFY(FCapture->Lookup(lookup, key));
    TMemTable *table = FCapture->LookupTable(lookup);
    QCOMPARE(table->RecordCount(), rows);
    table->First();
    QCOMPARE(table->FieldByName(field)->AsString(), value);
    const TRecordingProxy::TRequest request = LastRequest();
    QCOMPARE(request.Method, QStringLiteral("GET"));
    // Only the end of the path is fixed, so any server prefix passes: /api/Capture/SO ends with
    // /Capture/SO.
    QVERIFY2(request.Path.endsWith(QLatin1Char('/') + resource), qPrintable(request.Path));
    // Every lookup request carries the database name next to its key parameter.
    QCOMPARE(request.Query.queryItemValue(QStringLiteral("Database")), QStringLiteral("CV_CORVETH"));
    QCOMPARE(request.Query.queryItemValue(keyParam), key);

    // A key that names nothing: the table is emptied, and that is "not found" (an unknown asset class
    // still has the site-hazard list).
    QCOMPARE(FCapture->Lookup(lookup, QStringLiteral("987654")), rowsOfUnknownKey > 0);
    QCOMPARE(table->RecordCount(), rowsOfUnknownKey);
  }

  void sharedClientKeepsOtherKeysAndRows()
  {
    QVERIFY(FCapture->Lookup(TLookup::SoHdr, QStringLiteral("1001")));
    QVERIFY(FCapture->Lookup(TLookup::Employee, QStringLiteral("1")));
    // The employee request sends the sales order's key again; the server ignores it.
    const QUrlQuery query = LastRequest().Query;
    QCOMPARE(query.queryItemValue(QStringLiteral("SO_NO")), QStringLiteral("1001"));
    QCOMPARE(query.queryItemValue(QStringLiteral("EMP_ID")), QStringLiteral("1"));
    QCOMPARE(query.queryItemValue(QStringLiteral("Database")), QStringLiteral("CV_CORVETH"));
    // Three items means nothing else is added: the earlier key, this key and Database.
    QCOMPARE(query.queryItems().size(), 3);
    // Each table keeps the rows of its own last lookup.
    QCOMPARE(FCapture->FDMTSoHdr->RecordCount(), 1);
    QCOMPARE(FCapture->FDMTEmployee->RecordCount(), 1);
    // A second sales order replaces the first; the key parameter is replaced, not repeated.
    QVERIFY(FCapture->Lookup(TLookup::SoHdr, QStringLiteral("1002")));
    QCOMPARE(FCapture->FDMTSoHdr->FieldByName(QStringLiteral("SO_NO"))->AsInteger(), 1002);
    // allQueryItemValues returns every SO_NO, so a repeated key would show up as two values.
    QCOMPARE(LastRequest().Query.allQueryItemValues(QStringLiteral("SO_NO")),
             QStringList{QStringLiteral("1002")});
  }

  void inspectionDescription()
  {
    // The English day and month names and AM/PM come from the default locale, which is restored at
    // the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Tuesday 5 March 2024 at 14:30 gives "Tue. March 5/2024, 02:30 PM", with the mileage appended
    // after a semicolon.
    QCOMPARE(TdmCaptureClient::InspectionDescription(TDateTime::FromQDate(QDate(2024, 3, 5), QTime(14, 30)),
                                                     12345),
             QStringLiteral("Tue. March 5/2024, 02:30 PM; Mileage: 12345"));
    // Five past midnight shows as 12:05 AM, and a mileage of 0 is still written.
    QCOMPARE(
        TdmCaptureClient::InspectionDescription(TDateTime::FromQDate(QDate(2024, 6, 11), QTime(0, 5)), 0),
        QStringLiteral("Tue. June 11/2024, 12:05 AM; Mileage: 0"));
    QVERIFY(FCapture->Lookup(TLookup::Inspections, QStringLiteral("4001")));
    // Locate moves to the inspection with id 901, whose computed Description must match the first
    // format above.
    QVERIFY(
        FCapture->FDMTInspections->Locate(QStringLiteral("SO_SITE_HAZARD_HDR_ID"), TFDValue(qint64(901))));
    QCOMPARE(FCapture->FDMTInspections->FieldByName(QStringLiteral("Description"))->AsString(),
             QStringLiteral("Tue. March 5/2024, 02:30 PM; Mileage: 12345"));
    QLocale::setDefault(QLocale::system());
  }

  void attachmentsUploadTheirRows()
  {
    // Every row appended here is new, so the upload must post them as inserts.
    TMemTable *t = FCapture->FDMTAttachments;
    const QByteArray picture = Png(Qt::darkCyan);
    for (int i = 1; i <= 2; ++i) {
      t->Append();
      t->FieldByName(QStringLiteral("REC_TYPE"))->SetAsString(QStringLiteral("S-"));
      t->FieldByName(QStringLiteral("DOCUMENT_ID"))->SetAsInteger(1001);
      t->FieldByName(QStringLiteral("USER_LOGIN_ID"))
          ->SetAsInteger(99); // the server stores the session's user
      t->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Picture %1").arg(i));
      t->FieldByName(QStringLiteral("BITMAP"))->SetAsBytes(picture);
      // Modified differs between the two rows, yet both reach the server, as the count below
      // shows.
      t->FieldByName(QStringLiteral("Modified"))->SetAsBoolean(i == 2);
      t->Post();
    }
    FCapture->PostAttachments();
    // A successful post leaves no pending changes in the table.
    QCOMPARE(t->ChangeCount(), 0);
    const TRecordingProxy::TRequest request = LastRequest();
    QCOMPARE(request.Method, QStringLiteral("POST"));
    QVERIFY(request.Path.endsWith(QStringLiteral("/Capture/PostAttachments")));
    // The rows travel in the body, so the query holds only Database.
    QCOMPARE(request.Query.queryItems().size(), 1);
    QCOMPARE(request.Query.queryItemValue(QStringLiteral("Database")), QStringLiteral("CV_CORVETH"));
    QVERIFY(request.Body.contains("\"RowState\":\"Inserted\""));
    QCOMPARE(
        ServerValue(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE DESCRIPTION LIKE 'Picture %'"))
            .toInt(),
        2);
    // A MAX of 1 shows that neither row kept the 99 set above.
    QCOMPARE(ServerValue(QStringLiteral("SELECT MAX(USER_LOGIN_ID) FROM ATTACHMENTS")).toInt(), 1);
    // The second picture's bytes come back unchanged from the server.
    QCOMPARE(ServerValue(QStringLiteral("SELECT BITMAP FROM ATTACHMENTS WHERE DESCRIPTION = 'Picture 2'"))
                 .toByteArray(),
             picture);
  }

  void hazardsUploadTheAnsweredRows()
  {
    QVERIFY(FCapture->Lookup(TLookup::SiteHazards, QStringLiteral("1")));
    TMemTable *t = FCapture->FDMTSiteHazards;
    // Cleared after the lookup so that LastRequest can only be the upload.
    FProxy->Clear();
    int answered = 0;
    // Every row of the list is answered, and the count confirms the lookup's three rows.
    for (t->First(); !t->Eof(); t->Next()) {
      t->Edit();
      t->FieldByName(QStringLiteral("ProcessRec"))->SetAsBoolean(true);
      t->FieldByName(QStringLiteral("SO_ID"))->SetAsInteger(501);
      t->FieldByName(QStringLiteral("SEVERITY"))->SetAsInteger(2);
      t->FieldByName(QStringLiteral("COMMENT"))->SetAsString(QStringLiteral("Checked"));
      t->Post();
      ++answered;
    }
    QCOMPARE(answered, 3);
    FCapture->PostHazards();
    QCOMPARE(t->ChangeCount(), 0);
    const TRecordingProxy::TRequest request = LastRequest();
    QVERIFY(request.Path.endsWith(QStringLiteral("/Capture/PostHazards")));
    QCOMPARE(request.Query.queryItems().size(), 1);
    QCOMPARE(request.Query.queryItemValue(QStringLiteral("Database")), QStringLiteral("CV_CORVETH"));
    // Three stored answers carry the values set above, all with type 'L' and the session's user.
    QCOMPARE(ServerValue(
                 QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE COMMENT = 'Checked' "
                                "AND SO_ID = 501 AND SEVERITY = 2 AND REC_TYPE = 'L' AND USER_LOGIN_ID = 1"))
                 .toInt(),
             3);
    // The checklist itself is not changed by its answers.
    QCOMPARE(ServerValue(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_CNTL")).toInt(), 12);
  }

  void refusedUploadKeepsItsChanges()
  {
    QVERIFY(FCapture->Lookup(TLookup::SiteHazards, QStringLiteral("1")));
    TMemTable *t = FCapture->FDMTSiteHazards;
    t->First();
    t->Delete(); // answers cannot be taken back
    // With a deleted row in it, the server refuses the whole post and the client throws.
    QVERIFY_THROWS_EXCEPTION(Exception, FCapture->PostHazards());
    // The refused change stays pending: the one delete is not cleared.
    QCOMPARE(t->ChangeCount(), 1);
  }
};

// Runs without a GUI application, since no test here shows a window.
QTEST_GUILESS_MAIN(tst_CaptureClientdm)
#include "tst_CaptureClientdm.moc"
