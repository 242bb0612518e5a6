// What the receiving module's uploads leave on qvx-server (one record per checklist post, its
// lines and pictures) and the inspection report page built from it, posted through the capture
// module as the client posts them.
#include "capture/CaptureClientdm.h"
#include "codec/SysUtils.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"

#include "CaptureTestSession.h"
#include "TestImages.h"

#include <httplib.h>

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

using TLookup = TdmCaptureClient::TLookup;

namespace {

// Status, Content-Type and raw body of one GET; all stay empty, with Status 0, when no response
// arrives.
struct TPage {
  int Status = 0;
  QString ContentType;
  QByteArray Body;
};

} // namespace

class tst_InspectionRecords : public QObject {
  Q_OBJECT

private:
  // One session serves every test, while the capture module is built anew by init and destroyed by
  // cleanup, so pending table changes never pass from one test to the next.
  TCaptureTestSession FSession;
  std::unique_ptr<TdmCaptureClient> FCapture;

  // Runs SQL against the server's database; Count turns the value into an int, so a NULL or
  // missing value gives 0.
  QVariant ServerValue(const QString &sql) { return FSession.Server.DatabaseValue(sql); }
  int Count(const QString &sql) { return ServerValue(sql).toInt(); }
  // The token of the shared session's login, which Fetch sends to stand for the session.
  QString Token() const { return FSession.Security->BackendAuth->SessionToken(); }

  // Opens a new client on each call and adds the session header only for a non-empty token, so an
  // empty QString asks without any session.
  TPage Fetch(const std::string &path, const QString &token)
  {
    httplib::Client client(FSession.Server.Host().toStdString(), FSession.Server.Port());
    httplib::Headers headers;
    if (!token.isEmpty())
      headers.emplace("X-Embarcadero-Session-Token", token.toStdString());
    const httplib::Result r = client.Get(path, headers);
    if (!r)
      return {};
    return {r->status, QString::fromStdString(r->get_header_value("Content-Type")),
            QByteArray::fromStdString(r->body)};
  }

  // Appends one picture to the capture module's attachment table in memory; nothing reaches the
  // server until PostAttachments sends the table.
  void AddPicture(const QString &recType, int documentId, const QString &description, const QByteArray &png)
  {
    TMemTable *t = FCapture->FDMTAttachments;
    t->Append();
    t->FieldByName(QStringLiteral("REC_TYPE"))->SetAsString(recType);
    t->FieldByName(QStringLiteral("DOCUMENT_ID"))->SetAsInteger(documentId);
    t->FieldByName(QStringLiteral("USER_LOGIN_ID"))->SetAsInteger(99); // the session's user is stored
    t->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(description);
    t->FieldByName(QStringLiteral("BITMAP"))->SetAsBytes(png);
    t->Post();
  }

  // Answers every shown checklist row of `faClass` (filter `recType`) as the send does; the rows in
  // `failing` fail with `severity`.
  void AnswerChecklist(const QString &faClass, const QString &recType, const QList<int> &failing,
                       int severity, int faHdrId, int mileage, int soId, const QString &comment)
  {
    // The filter is set before the look-up fills the table, so the loop below walks only rows of
    // the given REC_TYPE.
    TMemTable *t = FCapture->FDMTSiteHazards;
    t->SetFilter(QStringLiteral("REC_TYPE = '%1' ").arg(recType));
    QVERIFY(FCapture->Lookup(TLookup::SiteHazards, faClass));
    for (t->First(); !t->Eof(); t->Next()) {
      const bool fails = failing.contains(t->FieldByName(QStringLiteral("SITE_HAZARD_CNTL_ID"))->AsInteger());
      t->Edit();
      t->FieldByName(QStringLiteral("DEFAULT_STATUS"))->SetAsBoolean(!fails);
      t->FieldByName(QStringLiteral("SEVERITY"))->SetAsInteger(fails ? severity : 0);
      // A zero asset or order id, or an empty comment, leaves those fields unset; the document
      // record test checks that they arrive as NULL.
      if (faHdrId != 0) {
        t->FieldByName(QStringLiteral("FA_HDR_ID"))->SetAsInteger(faHdrId);
        t->FieldByName(QStringLiteral("CURRENT_MILEAGE"))->SetAsInteger(mileage);
      }
      if (soId != 0)
        t->FieldByName(QStringLiteral("SO_ID"))->SetAsInteger(soId);
      t->FieldByName(QStringLiteral("USER_LOGIN_ID"))->SetAsInteger(99);
      t->FieldByName(QStringLiteral("ProcessRec"))->SetAsBoolean(true);
      if (!comment.isEmpty())
        t->FieldByName(QStringLiteral("COMMENT"))->SetAsString(comment);
      t->Post();
    }
  }

  // Builds the report URL for a record id, in the demo company unless another database is given.
  std::string ReportPath(qint64 id, const QString &database = QStringLiteral("CV_CORVETH"))
  {
    return QStringLiteral("/reporting/GetInspectionReport?Database=%1&SO_SITE_HAZARD_HDR_ID=%2")
        .arg(database)
        .arg(id)
        .toStdString();
  }

private slots:
  void initTestCase()
  {
    // Start returns an error message, which is empty on success.
    const QString error = FSession.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }
  void init() { FCapture = std::make_unique<TdmCaptureClient>(); }
  void cleanup() { FCapture.reset(); }
  void cleanupTestCase() { FSession.Stop(); }

  // Posts three pictures: two of type F- for document 4001 and one of type S- for 1001. It then
  // answers checklist class 1 with row 12 failing at severity 2. Exactly one header must get the
  // asset, odometer, user 1 and type A, with its three answers and only the two pictures of 4001.
  void inspectionIsOneRecordWithItsLinesAndPictures()
  {
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR"));
    const QByteArray red = Png(Qt::red);
    const QByteArray blue = Png(Qt::blue);
    // A picture name is only ever text to the server, never part of a path.
    AddPicture(QStringLiteral("F-"), 4001, QStringLiteral("../../escape"), red);
    AddPicture(QStringLiteral("F-"), 4001, QStringLiteral("T-12-IMG2"), blue);
    AddPicture(QStringLiteral("S-"), 1001, QStringLiteral("Another document"), red);
    FCapture->PostAttachments();
    AnswerChecklist(QStringLiteral("1"), QStringLiteral("A"), {12}, 2, 4001, 120500, 0,
                    QStringLiteral("Tire <b>worn</b> & patched"));
    FCapture->PostHazards();

    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR")), before + 1);
    // The highest id is taken as the record just posted, which holds while this test is the only
    // writer.
    const int id = Count(QStringLiteral("SELECT MAX(SO_SITE_HAZARD_HDR_ID) FROM SO_SITE_HAZARD_HDR"));
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                             "FA_HDR_ID = 4001 AND ODOMETER_READING = 120500 AND USER_LOGIN_ID = 1 AND "
                             "REC_TYPE = 'A'")
                  .arg(id)),
        1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 "
                                  "AND USER_LOGIN_ID = 1")
                       .arg(id)),
             3);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 "
                                  "AND DEFAULT_STATUS = 0 AND SEVERITY = 2 AND SITE_HAZARD_CNTL_ID = 12")
                       .arg(id)),
             1);
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE SO_SITE_HAZARD_HDR_ID = %1").arg(id)),
        2);
    // The red picture's bytes are matched as a SQLite hex blob literal, and its description must
    // come back unchanged, parent steps and all.
    QCOMPARE(ServerValue(QStringLiteral("SELECT DESCRIPTION FROM ATTACHMENTS WHERE BITMAP = X'%1' AND "
                                        "SO_SITE_HAZARD_HDR_ID = %2")
                             .arg(QString::fromLatin1(red.toHex()))
                             .arg(id))
                 .toString(),
             QStringLiteral("../../escape"));
    // Walks every file under the data directory, in all subdirectories, to check that no file name
    // carries the picture's description.
    QDirIterator files(FSession.Server.DataDir(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
      QVERIFY2(!files.next().contains(QStringLiteral("escape")), "a picture name became a file");
    // The inspection's odometer is the asset's mileage now.
    QCOMPARE(Count(QStringLiteral("SELECT CURRENT_MILEAGE FROM FIXED_ASSETS WHERE FA_HDR_ID = 4001")),
             120500);

    // The asset's inspections list it, newest first.
    QVERIFY(FCapture->Lookup(TLookup::Inspections, QStringLiteral("4001")));
    FCapture->FDMTInspections->First();
    QCOMPARE(FCapture->FDMTInspections->FieldByName(QStringLiteral("SO_SITE_HAZARD_HDR_ID"))->AsInteger(),
             id);
    QCOMPARE(FCapture->FDMTInspections->FieldByName(QStringLiteral("ODOMETER_READING"))->AsInteger(), 120500);

    const TPage page = Fetch(ReportPath(id), Token());
    QCOMPARE(page.Status, 200);
    QVERIFY(page.ContentType.startsWith(QStringLiteral("text/html")));
    const QString html = QString::fromUtf8(page.Body);
    // The comment must appear with its markup escaped, next to the asset, the odometer, the
    // checklist texts, the severity label and both picture descriptions.
    for (const char *expected :
         {"Flatbed", "T-12", "120500", "Tire &lt;b&gt;worn&lt;/b&gt; &amp; patched",
          "Tires and wheels are sound", "Lights and signals work", "Med", "../../escape", "T-12-IMG2"})
      QVERIFY2(html.contains(QString::fromUtf8(expected)), expected);
    // One failing and two passing answers match the three posted rows, with only row 12 failed.
    QCOMPARE(html.count(QStringLiteral("class=\"fail\">Fail")), 1);
    QCOMPARE(html.count(QStringLiteral("class=\"pass\">Pass")), 2);
    QVERIFY(!html.contains(QStringLiteral("<b>worn")));

    // Its pictures come from the server under the same session.
    const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
    QStringList sources;
    for (auto it = img.globalMatch(html); it.hasNext();)
      sources << it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QCOMPARE(sources.size(), 2);
    const TPage picture = Fetch("/reporting/" + sources.first().toStdString(), Token());
    QCOMPARE(picture.Status, 200);
    QCOMPARE(picture.ContentType, QStringLiteral("image/png"));
    QVERIFY(!QImage::fromData(picture.Body, "PNG").isNull());
    // The same picture asked for without a session must be refused with 401.
    QCOMPARE(Fetch("/reporting/" + sources.first().toStdString(), QString()).Status, 401);
  }

  // A checklist posted for a document with no asset makes a header with no asset, odometer or
  // comment. It leaves the count of asset inspections as it was.
  void hazardRecordOfADocumentIsNoInspection()
  {
    const int inspections =
        Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR WHERE FA_HDR_ID IS NOT NULL"));
    AnswerChecklist(QStringLiteral("0"), QStringLiteral("L"), {}, 0, 0, 0, 501, QString());
    FCapture->PostHazards();
    const int id = Count(QStringLiteral("SELECT MAX(SO_SITE_HAZARD_HDR_ID) FROM SO_SITE_HAZARD_HDR"));
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                             "FA_HDR_ID IS NULL AND ODOMETER_READING IS NULL AND SO_ID = 501 AND "
                             "COMMENT IS NULL AND REC_TYPE = 'L'")
                  .arg(id)),
        1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1")
                       .arg(id)),
             3);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR WHERE FA_HDR_ID IS NOT NULL")),
             inspections);
    // Each post is a record of its own.
    AnswerChecklist(QStringLiteral("0"), QStringLiteral("L"), {1}, 3, 0, 0, 501, QStringLiteral("Wires"));
    FCapture->PostHazards();
    QCOMPARE(Count(QStringLiteral("SELECT MAX(SO_SITE_HAZARD_HDR_ID) FROM SO_SITE_HAZARD_HDR")), id + 1);
    const QString html = QString::fromUtf8(Fetch(ReportPath(id + 1), Token()).Body);
    QVERIFY(html.contains(QStringLiteral("Site Hazard Report")));
    QVERIFY(html.contains(QStringLiteral("Low")));
    QVERIFY(!html.contains(QStringLiteral("Odometer")));
  }

  // Each refusal must still answer with a non-empty HTML page; a database name with an encoded
  // parent step is not found rather than reached.
  void reportRefusals_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("status");
    QTest::newRow("no session")
        << QStringLiteral("/reporting/GetInspectionReport?Database=CV_CORVETH&SO_SITE_HAZARD_HDR_ID=901")
        << false << 401;
    QTest::newRow("unknown inspection")
        << QStringLiteral("/reporting/GetInspectionReport?Database=CV_CORVETH&SO_SITE_HAZARD_HDR_ID=999999")
        << true << 404;
    // The %20 spaces make the id text that is not a number, which is answered with 400 rather than
    // 404.
    QTest::newRow("identifier not a number")
        << QStringLiteral(
               "/reporting/GetInspectionReport?Database=CV_CORVETH&SO_SITE_HAZARD_HDR_ID=1%20OR%201=1")
        << true << 400;
    QTest::newRow("unknown database")
        << QStringLiteral("/reporting/GetInspectionReport?Database=..%2FEMS_USERS&SO_SITE_HAZARD_HDR_ID=901")
        << true << 404;
    QTest::newRow("picture of no report")
        << QStringLiteral("/reporting/GetInspectionPicture?Database=CV_CORVETH&ATTACHMENT_ID=999999") << true
        << 404;
  }
  void reportRefusals()
  {
    QFETCH(QString, path);
    QFETCH(bool, withToken);
    QFETCH(int, status);
    const TPage page = Fetch(path.toStdString(), withToken ? Token() : QString());
    QCOMPARE(page.Status, status);
    QVERIFY(page.ContentType.startsWith(QStringLiteral("text/html")));
    QVERIFY(!page.Body.isEmpty());
  }

  // More than ten camera pictures of 2,048 x 1,536 at their largest (noise everywhere) are refused
  // whole; ten go in one send (tst_KestrowSendRoad).
  void tenCameraPicturesInOnePost_data()
  {
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("taken");
    QTest::newRow("eleven at their largest") << 11 << 256 << false;
  }
  // Eleven identical noise pictures are queued. When refused, PostAttachments must throw with 413
  // or larger in its message, every picture stays pending in the table, and the server holds no
  // new attachment.
  void tenCameraPicturesInOnePost()
  {
    QFETCH(int, pictures);
    QFETCH(int, levels);
    QFETCH(bool, taken);
    // The levels value is passed on to NoisyPicture unchanged, and the one PNG is reused for every
    // picture.
    const QByteArray png = PngOf(NoisyPicture(QSize(2048, 1536), levels));
    const int before = Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS"));
    for (int i = 1; i <= pictures; ++i)
      AddPicture(QStringLiteral("S-"), 1001, QStringLiteral("Camera %1").arg(i), png);
    if (taken) {
      try {
        FCapture->PostAttachments();
      } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
      }
      // Once the post is taken, no change is left pending and exactly ten camera pictures of the
      // PNG's size are stored.
      QCOMPARE(FCapture->FDMTAttachments->ChangeCount(), 0);
      QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE DESCRIPTION LIKE 'Camera %' AND "
                                    "LENGTH(BITMAP) = %1")
                         .arg(png.size())),
               10);
    } else {
      try {
        FCapture->PostAttachments();
        QFAIL("the post was taken");
      } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("413")) ||
                     e.Message().contains(QStringLiteral("larger")),
                 qPrintable(e.Message()));
      }
      QCOMPARE(FCapture->FDMTAttachments->ChangeCount(), pictures);
    }
    // The attachment count grows by the number of pictures only when the post was taken.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS")), before + (taken ? pictures : 0));
  }
};

QTEST_GUILESS_MAIN(tst_InspectionRecords)
#include "tst_InspectionRecords.moc"
