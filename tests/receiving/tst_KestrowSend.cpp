// The upload of the yard-receiving screen against qvx-server: what the dialog shows while it runs and
// what the server stored afterwards.
#include "capture/CaptureClientdm.h"
#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "receiving/KestrowSend.h"

#include "CaptureTestSession.h"
#include "TestImages.h"

#include <QImage>
#include <QtTest>

using TLookup = TdmCaptureClient::TLookup;

namespace {

// The dialog as the upload drives it, one line a call.
class TRecordingProgress : public ISendProgress {
public:
  // Each progress call becomes one string, appended in call order, so a test can compare the whole
  // dialog sequence at once.
  QStringList Calls;
  bool IsOpen = false;
  bool BarVisible = false;
  // A hook run from inside Open after the call is recorded. secondSendWhileSendingIsRefused uses
  // it to start a second upload while the first is still running.
  std::function<void()> OnOpen;

  // IsOpen is set before the hook runs, so a hook sees the dialog as already open.
  void Open(const QString &text) override
  {
    IsOpen = true;
    Calls << QStringLiteral("open ") + text;
    if (OnOpen)
      OnOpen();
  }
  void SetText(const QString &text) override { Calls << text; }
  // The comma operator sets the flag and then records the call: ShowBar(3) records "bar 0/3".
  // HideBar clears the flag, which the failures test checks after an error.
  void ShowBar(int max) override { BarVisible = true, Calls << QStringLiteral("bar 0/%1").arg(max); }
  void SetBarValue(int value) override { Calls << QStringLiteral("value %1").arg(value); }
  void HideBar() override { BarVisible = false, Calls << QStringLiteral("hide bar"); }
  void Close() override { IsOpen = false, Calls << QStringLiteral("close"); }
};

// Picture i is (40 + i) x 30, so picture 2 is 42 x 30. That lets a stored PNG be matched back to
// its source by size. The third field is true only for picture 2; salesOrder expects the server to
// store that picture alone with Modified = 1.
std::vector<TSendPicture> Pictures(int count)
{
  std::vector<TSendPicture> pictures;
  for (int i = 1; i <= count; ++i) {
    QImage image(40 + i, 30, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 60 % 360, 200, 200));
    pictures.push_back({image, QStringLiteral("1001-IMG%1").arg(i), i == 2, false});
  }
  return pictures;
}

} // namespace

// Each test gets a fresh capture client, progress recorder and sender from init. The test server
// is started once for the whole case.
class tst_KestrowSend : public QObject {
  Q_OBJECT

private:
  TCaptureTestSession FSession;
  std::unique_ptr<TdmCaptureClient> FCapture;
  TRecordingProgress FProgress;
  std::unique_ptr<TKestrowSend> FSend;

  // Reads one value from the test server's database and converts it with toInt. Record and
  // attachment counts are taken before and after each send, because the session and its database
  // are shared by every test in the case.
  int Count(const QString &sql) { return FSession.Server.DatabaseValue(sql).toInt(); }
  int Records() { return Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR")); }
  int Attachments() { return Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS")); }
  int LastRecord()
  {
    return Count(QStringLiteral("SELECT MAX(SO_SITE_HAZARD_HDR_ID) FROM SO_SITE_HAZARD_HDR"));
  }

  // The checklist as the code's lookup leaves it, filtered to the record type.
  void LoadChecklist(const QString &faClass, const QString &recType)
  {
    // The filter is set before the lookup so the checklist holds only rows of that record type.
    // For class "0" and type "L", salesOrder expects 3 rows.
    FCapture->FDMTSiteHazards->SetFilter(QStringLiteral("REC_TYPE = '%1' ").arg(recType));
    QVERIFY(FCapture->Lookup(TLookup::SiteHazards, faClass));
  }

  // The baseline document that most tests copy and then change. The server stores Prefix as
  // REC_TYPE and Suffix as DOCUMENT_ID, so "S-" and "1001" are what the SQL checks match.
  TSendDocument SalesOrder()
  {
    TSendDocument d;
    d.Prefix = QStringLiteral("S-");
    d.Suffix = QStringLiteral("1001");
    d.Latitude = 49.25;
    d.Longitude = -123.1;
    d.UserLoginID = 77; // the server stores the session's user whatever the rows say
    d.SoId = 501;
    d.EngJobsHdrId = 801; // a QVX number looked up earlier
    d.ChecklistShown = true;
    d.ChecklistConfirmed = true;
    d.Comment = QStringLiteral("Gate locked");
    return d;
  }

private slots:
  void initTestCase()
  {
    // Start returns an error text, which is empty on success. The server then stays up until
    // cleanupTestCase.
    const QString error = FSession.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }
  void init()
  {
    // Reset before every test because failures switches to an unknown database. Without this
    // reset, a later test would inherit that database.
    Global::Database = QStringLiteral("CV_CORVETH");
    FCapture = std::make_unique<TdmCaptureClient>();
    // Assigning a fresh recorder clears Calls, both flags and any OnOpen hook left by the previous
    // test. The sender is then built on a reference to this member.
    FProgress = TRecordingProgress();
    FSend = std::make_unique<TKestrowSend>(*FCapture, FProgress);
  }
  void cleanup()
  {
    // The sender goes first because it holds a reference to the capture client.
    FSend.reset();
    FCapture.reset();
  }
  void cleanupTestCase() { FSession.Stop(); }

  void salesOrderWithThreePicturesAndItsChecklist()
  {
    LoadChecklist(QStringLiteral("0"), QStringLiteral("L"));
    const int rows = FCapture->FDMTSiteHazards->RecordCount();
    QCOMPARE(rows, 3);
    const int attachments = Attachments();
    const int records = Records();
    std::vector<TSendPicture> pictures = Pictures(3);

    // An empty string means the whole send succeeded.
    QCOMPARE(FSend->SendAttachments(SalesOrder(), pictures), QString());

    // The picture phase ends with "close" before the hazard phase opens its own dialog. The hazard
    // phase ends at "hide bar", with no close in this list.
    const QStringList expected = {"open Sending Pictures - Please Wait...",
                                  "bar 0/3",
                                  "Processing Image: 1 of 3",
                                  "value 1",
                                  "Processing Image: 2 of 3",
                                  "value 2",
                                  "Processing Image: 3 of 3",
                                  "value 3",
                                  "hide bar",
                                  "close",
                                  "open Sending Hazard Information - Please Wait...",
                                  "bar 0/3",
                                  "Processing Hazard: 1 of 3",
                                  "value 1",
                                  "Processing Hazard: 2 of 3",
                                  "value 2",
                                  "Processing Hazard: 3 of 3",
                                  "value 3",
                                  "hide bar"};
    QCOMPARE(FProgress.Calls, expected);
    for (const TSendPicture &p : pictures)
      QVERIFY(p.Sent);
    // Once SendAttachments has returned, Sending() reports false again.
    QVERIFY(!FSend->Sending());

    // Three rows in one post, each with its PNG, in list order.
    QCOMPARE(Attachments(), attachments + 3);
    for (int i = 1; i <= 3; ++i) {
      // The clause pins every stored column. For i = 2 it requires DESCRIPTION '1001-IMG2' and
      // Modified = 1, and the decoded PNG must be 42 x 30.
      const QString where =
          QStringLiteral(
              "FROM ATTACHMENTS WHERE DESCRIPTION = '1001-IMG%1' AND REC_TYPE = 'S-' AND DOCUMENT_ID = 1001 "
              "AND USER_LOGIN_ID = 1 AND LATITUDE = 49.25 AND LONGITUDE = -123.1 AND Modified = %2 "
              "AND TRUSS_INSPECTION_STATUS IS NULL")
              .arg(i)
              .arg(i == 2 ? 1 : 0);
      QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) ") + where), 1);
      const QImage stored = QImage::fromData(
          FSession.Server.DatabaseValue(QStringLiteral("SELECT BITMAP ") + where).toByteArray(), "PNG");
      QCOMPARE(stored.size(), QSize(40 + i, 30));
    }
    // A lower ATTACHMENT_ID for IMG1 than for IMG3 shows that the rows were stored in list order.
    QVERIFY(
        Count(QStringLiteral("SELECT MIN(ATTACHMENT_ID) FROM ATTACHMENTS WHERE DESCRIPTION = '1001-IMG1'")) <
        Count(QStringLiteral("SELECT MIN(ATTACHMENT_ID) FROM ATTACHMENTS WHERE DESCRIPTION = '1001-IMG3'")));

    // One hazard record with the three answers.
    QCOMPARE(Records(), records + 1);
    // The newest header is taken to be the one this send created.
    const int record = LastRecord();
    QCOMPARE(Count(QStringLiteral(
                       "SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                       "SO_ID = 501 AND ENG_JOBS_HDR_ID = 801 AND FA_HDR_ID IS NULL AND REC_TYPE = 'L' AND "
                       "ProcessRec = 1 AND COMMENT = 'Gate locked' AND USER_LOGIN_ID = 1")
                       .arg(record)),
             3);
    // After the send, the checklist cursor is back on the first row and the attachments dataset is
    // closed.
    QCOMPARE(FCapture->FDMTSiteHazards->RecNo(), 1);
    QCOMPARE(FCapture->FDMTAttachments->State(), dsInactive);

    // Sent pictures do not go again; the checklist does, and the emptied comment is cleared.
    TSendDocument again = SalesOrder();
    // Clearing the comment on the second send must give COMMENT IS NULL on the new record's
    // answers.
    again.Comment.clear();
    FProgress.Calls.clear();
    QCOMPARE(FSend->SendAttachments(again, pictures), QString());
    // Every picture is already marked Sent, so the picture phase is skipped entirely.
    QVERIFY(!FProgress.Calls.contains(QStringLiteral("open Sending Pictures - Please Wait...")));
    QCOMPARE(Attachments(), attachments + 3);
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                             "COMMENT IS NULL")
                  .arg(LastRecord())),
        3);
  }

  // An asset record sets FAHdrID instead of SoId, so SO_ID is stored as NULL. CurrentMileage lands
  // both as ODOMETER_READING on the header and as CURRENT_MILEAGE on each answer. For type "A" the
  // progress text reads "Inspection" rather than "Hazard".
  void assetWithoutPictures()
  {
    LoadChecklist(QStringLiteral("1"), QStringLiteral("A"));
    const int rows = FCapture->FDMTSiteHazards->RecordCount();
    QCOMPARE(rows, 3);
    TSendDocument d;
    d.Prefix = QStringLiteral("F-");
    d.Suffix = QStringLiteral("4001");
    d.UserLoginID = 1;
    d.FAHdrID = 4001;
    d.CurrentMileage = 130000;
    d.ChecklistShown = true;
    d.ChecklistConfirmed = true;
    std::vector<TSendPicture> none;
    const int attachments = Attachments();

    QCOMPARE(FSend->SendAttachments(d, none), QString());
    // With no pictures, the first dialog call is the hazard phase.
    QCOMPARE(FProgress.Calls.first(), QStringLiteral("open Sending Hazard Information - Please Wait..."));
    QVERIFY(FProgress.Calls.contains(QStringLiteral("Processing Inspection: 3 of 3")));
    QCOMPARE(Attachments(), attachments);
    const int record = LastRecord();
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                             "FA_HDR_ID = 4001 AND ODOMETER_READING = 130000")
                  .arg(record)),
        1);
    QCOMPARE(Count(QStringLiteral(
                       "SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                       "FA_HDR_ID = 4001 AND CURRENT_MILEAGE = 130000 AND REC_TYPE = 'A' AND SO_ID IS NULL")
                       .arg(record)),
             3);

    // Not confirmed: nothing goes, whatever else holds.
    d.ChecklistConfirmed = false;
    FProgress.Calls.clear();
    // NotConfirmed comes back before any dialog call, and no header is added.
    QCOMPARE(FSend->SendAttachments(d, none), TKestrowSend::NotConfirmed);
    QVERIFY(FProgress.Calls.isEmpty());
    QCOMPARE(LastRecord(), record);
  }

  // InspectionStatus false is stored as TRUSS_INSPECTION_STATUS = 0; salesOrder, which leaves it
  // unset, expects NULL. Under prefix "QV" the answers carry ENG_JOBS_HDR_ID 801 but SO_ID NULL,
  // even though SoId is 501.
  void qvxNumberAnsweredNo()
  {
    LoadChecklist(QStringLiteral("0"), QStringLiteral("I"));
    TSendDocument d = SalesOrder();
    d.Prefix = QStringLiteral("QV");
    d.Suffix = QStringLiteral("2002");
    d.InspectionStatus = false;
    std::vector<TSendPicture> pictures = Pictures(1);
    QCOMPARE(FSend->SendAttachments(d, pictures), QString());
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE REC_TYPE = 'QV' AND DOCUMENT_ID = 2002 "
                             "AND TRUSS_INSPECTION_STATUS = 0")),
        1);
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                             "SO_ID IS NULL AND ENG_JOBS_HDR_ID = 801 AND REC_TYPE = 'I'")
                  .arg(LastRecord())),
        2);
  }

  void picturesOnly_data()
  {
    QTest::addColumn<QString>("prefix");
    QTest::newRow("DS order, no checklist tab") << QStringLiteral("DS");
  }
  void picturesOnly()
  {
    QFETCH(QString, prefix);
    LoadChecklist(QStringLiteral("0"), QStringLiteral("L"));
    TSendDocument d = SalesOrder();
    d.Prefix = prefix;
    // With ChecklistShown false, no header is written, even though a checklist is loaded.
    d.ChecklistShown = false;
    std::vector<TSendPicture> pictures = Pictures(2);
    const int records = Records();
    QCOMPARE(FSend->SendAttachments(d, pictures), QString());
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE REC_TYPE = '%1'").arg(prefix)), 2);
    QCOMPARE(Records(), records);
    QVERIFY(!FProgress.Calls.contains(QStringLiteral("open Sending Hazard Information - Please Wait...")));
  }

  void failures_data()
  {
    // Each row gives a suffix, a database, the text expected in the result, and whether the result
    // starts with PicturesError. A suffix of letters fails as a non-integer; an unknown database
    // returns the server's own message.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("expected"); // in the text shown
    QTest::addColumn<bool>("prefixed");    // the text begins with the pictures' error
    QTest::newRow("QVX number of letters") << QStringLiteral("JOB77A") << QStringLiteral("CV_CORVETH")
                                           << QStringLiteral("'JOB77A' is not a valid integer value") << true;
    // The server's own message, without the prefix.
    QTest::newRow("attachment post refused") << QStringLiteral("1001") << QStringLiteral("CV_NOWHERE")
                                             << QStringLiteral("Unknown database") << false;
  }
  void failures()
  {
    QFETCH(QString, suffix);
    QFETCH(QString, database);
    QFETCH(QString, expected);
    QFETCH(bool, prefixed);
    LoadChecklist(QStringLiteral("0"), QStringLiteral("L"));
    // The database is switched only after the lookup, so the checklist loads normally and only the
    // send reaches the bad database.
    Global::Database = database;
    TSendDocument d = SalesOrder();
    d.Prefix = QStringLiteral("QV");
    d.Suffix = suffix;
    std::vector<TSendPicture> pictures = Pictures(2);
    const int attachments = Attachments();
    const int records = Records();
    const QString result = FSend->SendAttachments(d, pictures);
    QVERIFY2(result.contains(expected), qPrintable(result));
    QCOMPARE(result.startsWith(TKestrowSend::PicturesError), prefixed);
    // Nothing stored, no checklist sent, the dialog closed and its table empty.
    QCOMPARE(Attachments(), attachments);
    QCOMPARE(Records(), records);
    QVERIFY(!FProgress.Calls.contains(QStringLiteral("open Sending Hazard Information - Please Wait...")));
    // On failure the last dialog call is "close" and the bar is hidden.
    QCOMPARE(FProgress.Calls.last(), QStringLiteral("close"));
    QVERIFY(!FProgress.BarVisible);
    QVERIFY(!pictures[0].Sent);
    QCOMPARE(FCapture->FDMTAttachments->State(), dsInactive);
  }

  // A picture the server will not take is named; the others of its post and the checklist are stored.
  void refusedPictureIsNamed()
  {
    LoadChecklist(QStringLiteral("0"), QStringLiteral("L"));
    std::vector<TSendPicture> pictures = Pictures(3);
    QImage huge(5000, 5000, QImage::Format_RGB32); // more pixels than the server stores
    huge.fill(Qt::gray);
    pictures[1].Image = huge;
    const int attachments = Attachments();
    const int records = Records();
    const QString result = FSend->SendAttachments(SalesOrder(), pictures);
    // The refusal names the picture ("1001-IMG2 - ") and its size, 5000 x 5000.
    QVERIFY2(result.startsWith(TKestrowSend::PictureRefused + QStringLiteral("1001-IMG2 - ")),
             qPrintable(result));
    QVERIFY2(result.contains(QStringLiteral("5000 x 5000")), qPrintable(result));
    QCOMPARE(Attachments(), attachments + 2);
    // IDs above MAX - 2 select the last two rows: IMG1 and IMG3 were stored and IMG2 was skipped.
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM ATTACHMENTS WHERE ATTACHMENT_ID > (SELECT MAX(ATTACHMENT_ID) "
                 "- 2 FROM ATTACHMENTS) AND DESCRIPTION IN ('1001-IMG1', '1001-IMG3')")),
             2);
    QVERIFY(pictures[0].Sent && !pictures[1].Sent && pictures[2].Sent);
    QCOMPARE(Records(), records + 1);
  }

  // Posts stay within the budget: pictures larger together than one post go in several, in order.
  void picturesSplitIntoPosts()
  {
    std::vector<TSendPicture> pictures;
    for (int i = 1; i <= 4; ++i)
      pictures.push_back({NoisyPicture(QSize(2048, 1536), 256, quint32(i)),
                          QStringLiteral("1001-IMG%1").arg(i), false, false});
    // Four noisy 2048 x 1536 images with seeds 1 to 4. The first one's encoded size stands in for
    // all four.
    const qsizetype png = TKestrowSend::EncodePng(pictures[0].Image).size();
    // The check confirms that three pictures already exceed PostBudget, so one post cannot carry
    // them and the sender must split them.
    QVERIFY2(3 * TKestrowSend::PostSize(png) > TKestrowSend::PostBudget, "the pictures fit one post");
    TSendDocument d = SalesOrder();
    d.ChecklistShown = false;
    const int attachments = Attachments();
    // Cleared so that RequestsTo sees only this send's posts.
    FSession.Proxy->Clear();
    QCOMPARE(FSend->SendAttachments(d, pictures), QString());
    QCOMPARE(Attachments(), attachments + 4);
    QVERIFY(FProgress.Calls.contains(QStringLiteral("Processing Image: 4 of 4")));
    QCOMPARE(FSession.Server
                 .DatabaseValue(
                     QStringLiteral("SELECT GROUP_CONCAT(DESCRIPTION, ',') FROM (SELECT DESCRIPTION "
                                    "FROM ATTACHMENTS WHERE ATTACHMENT_ID > (SELECT MAX(ATTACHMENT_ID) - 4 "
                                    "FROM ATTACHMENTS) ORDER BY ATTACHMENT_ID)"))
                 .toString(),
             QStringLiteral("1001-IMG1,1001-IMG2,1001-IMG3,1001-IMG4"));
    // More than one post, none over the budget.
    const QList<TRecordingProxy::TRequest> posts =
        FSession.Proxy->RequestsTo(QStringLiteral("Capture/PostAttachments"));
    // There must be at least two posts, and every post body must be at or under PostBudget bytes.
    QVERIFY(posts.size() >= 2);
    for (const TRecordingProxy::TRequest &post : posts)
      QVERIFY(post.Body.size() <= TKestrowSend::PostBudget);
  }

  void failedChecklistIsRetriedAlone()
  {
    LoadChecklist(QStringLiteral("0"), QStringLiteral("L"));
    // A deleted answer makes the server refuse the whole checklist post.
    FCapture->FDMTSiteHazards->Last();
    // The pictures still go first and are marked Sent; only the checklist post fails, and no
    // header is added.
    FCapture->FDMTSiteHazards->Delete();
    std::vector<TSendPicture> pictures = Pictures(2);
    const int attachments = Attachments();
    const int records = Records();
    const QString result = FSend->SendAttachments(SalesOrder(), pictures);
    QVERIFY2(result.startsWith(TKestrowSend::ChecklistFailedAfterPictures), qPrintable(result));
    QCOMPARE(Attachments(), attachments + 2);
    QCOMPARE(Records(), records);
    QVERIFY(pictures[0].Sent && pictures[1].Sent);

    // CancelUpdates restores the deleted row. On the second send the pictures are already Sent, so
    // only the checklist goes and exactly one header is added.
    FCapture->FDMTSiteHazards->CancelUpdates();
    FProgress.Calls.clear();
    QCOMPARE(FSend->SendAttachments(SalesOrder(), pictures), QString());
    QCOMPARE(FProgress.Calls.first(), QStringLiteral("open Sending Hazard Information - Please Wait..."));
    QCOMPARE(Attachments(), attachments + 2);
    QCOMPARE(Records(), records + 1);
  }

  void secondSendWhileSendingIsRefused()
  {
    std::vector<TSendPicture> pictures = Pictures(1);
    std::vector<TSendPicture> others = Pictures(1);
    QString inner;
    // The hook fires on every Open. The isEmpty guard makes only the first Open start the nested
    // send; the nested send must return AlreadySending without sending its picture.
    FProgress.OnOpen = [&] {
      if (inner.isEmpty())
        inner = FSend->SendAttachments(SalesOrder(), others);
    };
    TSendDocument d = SalesOrder();
    d.ChecklistShown = false;
    // The outer send still succeeds after being re-entered.
    QCOMPARE(FSend->SendAttachments(d, pictures), QString());
    QCOMPARE(inner, TKestrowSend::AlreadySending);
    QVERIFY(!others[0].Sent);
  }

  void hostDown()
  {
    // With the proxy stopped, the error is non-empty but does not carry the PicturesError prefix,
    // and nothing is stored.
    FSession.Proxy->Stop();
    std::vector<TSendPicture> pictures = Pictures(1);
    const int attachments = Attachments();
    const QString result = FSend->SendAttachments(SalesOrder(), pictures);
    QVERIFY(!result.isEmpty());
    QVERIFY(!result.startsWith(TKestrowSend::PicturesError));
    QCOMPARE(Attachments(), attachments);
    QVERIFY(!pictures[0].Sent);
  }
};

// QtTest runs the private slots in declaration order. hostDown is declared last, so no later test
// runs against the stopped proxy.
QTEST_MAIN(tst_KestrowSend)
#include "tst_KestrowSend.moc"
