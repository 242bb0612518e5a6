// The yard-receiving screen's Send road on the real program against qvx-server: the truss question,
// the send question after the host probe, the answers, and what the server stored.
#include "KestrowTestHost.h"

#include "FakeDialogService.h"
#include "TestImages.h"

#include "framework/device/Photos.h"
#include "receiving/KestrowSend.h"
#include "session/Session.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include <functional>

namespace {

QImage Picture(const QColor &colour)
{
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Runs `onPaint` whenever `widget` or a widget inside it is painted.
class TPaintWatch : public QObject {
public:
  TPaintWatch(QWidget *widget, std::function<void()> onPaint) : FWidget(widget), FOnPaint(std::move(onPaint))
  {
  }
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == FWidget || FWidget->isAncestorOf(static_cast<QWidget *>(watched))))
      FOnPaint();
    return false;
  }

private:
  QWidget *FWidget;
  std::function<void()> FOnPaint;
};

} // namespace

class TestKestrowSendRoad : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<TKestrowTestHost> FHost;
  TKestrowFrame *F = nullptr;

  int Count(const QString &sql) { return FHost->FServer->DatabaseValue(sql).toInt(); }
  int Attachments() { return Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS")); }
  int Records() { return Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR")); }
  int LastRecord()
  {
    return Count(QStringLiteral("SELECT MAX(SO_SITE_HAZARD_HDR_ID) FROM SO_SITE_HAZARD_HDR"));
  }

  void TakePictures(int count)
  {
    for (int i = 0; i < count; ++i)
      F->TakePhotoFromCameraAction1DidFinishTaking(Picture(QColor::fromHsv(i * 90, 200, 200)));
  }
  void Confirm()
  {
    F->btnSiteHazardConfirmed->click();
    QVERIFY(F->SiteHazardConfirmed());
  }

private slots:
  void init()
  {
    FHost = std::make_unique<TKestrowTestHost>();
    const QString error = FHost->Start(420, 800);
    if (!error.isEmpty())
      QFAIL(qPrintable(error));
    F = FHost->FFrame;
    Session().SetSiteHazardInfo(true);
    Session().SetUserLoginID(1);
  }
  void cleanup()
  {
    FHost->Stop();
    FHost.reset();
  }

  // Three pictures and the confirmed checklist of a sales order; Send stays off until something
  // changes, and a second send takes only the new picture.
  void salesOrder()
  {
    F->ParseBarCode(QStringLiteral("S-1001"));
    TakePictures(3);
    F->memComment->setPlainText(QStringLiteral("Gate locked"));
    Confirm();
    const int attachments = Attachments();
    const int records = Records();
    QVERIFY(F->btnSend->isEnabled());
    F->btnSend->click();
    QCOMPARE(FHost->DialogText(), QStringLiteral("Send Information To Server?"));
    // What the dialog shows while the upload runs, each time it is painted (nothing else of the
    // program runs meanwhile: no timer would get a turn).
    QStringList seen;
    bool barShown = false, onTop = true;
    TPaintWatch watch(FHost->Dialog(), [&] {
      const QString text = FHost->DialogText();
      if (seen.isEmpty() || seen.last() != text)
        seen << text;
      if (text.startsWith(QStringLiteral("Processing Image: "))) {
        barShown = barShown || FHost->Dialog()->ProgressBar1->isVisibleTo(FHost->Dialog());
        onTop = onTop && FHost->OnTop(FHost->Dialog()->MessageLabel, FHost->Dialog());
      }
    });
    qApp->installEventFilter(&watch);
    FHost->Answer(true);
    qApp->removeEventFilter(&watch);
    QVERIFY2(seen.contains(QStringLiteral("Processing Image: 3 of 3")), qPrintable(seen.join(u'|')));
    QVERIFY(barShown);
    QVERIFY(onTop);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Pictures were Sent Successfully!"));
    QVERIFY(!FHost->Dialog()->ProgressBar1->isVisibleTo(FHost->Dialog()));

    QCOMPARE(Attachments(), attachments + 3);
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM ATTACHMENTS WHERE REC_TYPE = 'S-' AND DOCUMENT_ID = 1001 AND "
                 "DESCRIPTION LIKE '1001-IMG%' AND USER_LOGIN_ID = 1")),
             3);
    QVERIFY(!QImage::fromData(FHost->FServer
                                  ->DatabaseValue(QStringLiteral(
                                      "SELECT BITMAP FROM ATTACHMENTS WHERE DESCRIPTION = '1001-IMG3'"))
                                  .toByteArray(),
                              "PNG")
                 .isNull());
    QCOMPARE(Records(), records + 1);
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                             "SO_ID = 501 AND REC_TYPE = 'L' AND COMMENT = 'Gate locked'")
                  .arg(LastRecord())),
        3);
    QVERIFY(!F->btnSend->isEnabled());

    // The OK leads to the discard question; No keeps the pictures.
    FHost->Dialog()->btnOK->click();
    QCOMPARE(FHost->DialogText(), QStringLiteral("All Pictures Will Be Discarded - Continue?"));
    FHost->Answer(false);
    QVERIFY(!F->btnSend->isEnabled());
    TakePictures(1);
    QVERIFY(F->btnSend->isEnabled());
    F->btnSend->click();
    FHost->Answer(true);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Attachments(), attachments + 4);
    QCOMPARE(Records(), records + 2);
  }

  // Ten photos as a phone camera takes them come to the screen at 2,048 pixels on the longer side
  // and reach the server in one send.
  void tenCameraPhotos()
  {
    auto *camera = new TMemoryCameraService;
    TCameraServices::Set(std::unique_ptr<TCameraService>(camera));
    const QImage photo = NoisyPicture(QSize(4032, 3024), 16); // a sensor's noise
    for (int i = 0; i < 10; ++i)
      camera->Photos << photo;
    Session().SetSiteHazardInfo(false);
    F->ParseBarCode(QStringLiteral("S-1002"));
    for (int i = 0; i < 10; ++i)
      F->btnCamera->click();
    TCameraServices::Set(nullptr);
    QCOMPARE(F->PictureList().Count(), 10);
    QCOMPARE(F->PictureList().At(9).Bitmap.size(), QSize(2048, 1536));
    const int attachments = Attachments();
    F->btnSend->click();
    FHost->Answer(true);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Attachments(), attachments + 10);
    const QByteArray stored =
        FHost->FServer
            ->DatabaseValue(QStringLiteral("SELECT BITMAP FROM ATTACHMENTS WHERE "
                                           "DOCUMENT_ID = 1002 AND DESCRIPTION = '1002-IMG10'"))
            .toByteArray();
    QCOMPARE(QImage::fromData(stored, "PNG").size(), QSize(2048, 1536));
  }

  // The server keeps a sent picture under the name it was sent with: renaming it afterwards is
  // refused with the reason, and nothing more goes to the server.
  void renameAfterSendIsRefused()
  {
    TFakeDialogScope dialogs;
    F->ParseBarCode(QStringLiteral("F-4002"));
    TakePictures(1);
    for (int row = 0; row < 2; ++row) { // both items pass
      QTableView *grid = F->dbgSiteHazards;
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                        grid->visualRect(grid->model()->index(row, 0)).center());
    }
    F->edOdometerReading->setText(QStringLiteral("8151"));
    Confirm();
    const int attachments = Attachments();
    F->btnSend->click();
    FHost->Answer(true);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Pictures were Sent Successfully!"));
    FHost->Dialog()->btnOK->click();
    FHost->Answer(false); // the pictures stay

    F->lstHistory->setCurrentRow(0);
    F->lstHistoryDblClick();
    QVERIFY(dialogs->Queries.isEmpty());
    QCOMPARE(FHost->DialogText(), QStringLiteral("Picture Already Sent - It Cannot Be Renamed!"));
    FHost->CloseDialogs();
    QCOMPARE(F->lstHistory->item(0)->text(), QStringLiteral("4002-IMG1"));
    QVERIFY(!F->btnSend->isEnabled());
    QCOMPARE(Attachments(), attachments + 1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE REC_TYPE = 'F-' AND DOCUMENT_ID = "
                                  "4002 AND DESCRIPTION = '4002-IMG1' AND Modified = 0")),
             1);
  }

  // A rename asked before the send and answered after it is refused too.
  void renameAnsweredAfterSendIsRefused()
  {
    TFakeDialogScope dialogs;
    Session().SetSiteHazardInfo(false);
    F->ParseBarCode(QStringLiteral("F-4002"));
    TakePictures(1);
    F->lstHistoryDblClick();
    QCOMPARE(dialogs->Queries.size(), 1);
    for (int row = 0; row < 2; ++row) {
      QTableView *grid = F->dbgSiteHazards;
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                        grid->visualRect(grid->model()->index(row, 0)).center());
    }
    F->edOdometerReading->setText(QStringLiteral("8152"));
    Confirm();
    F->btnSend->click();
    FHost->Answer(true);
    FHost->CloseDialogs();
    dialogs->Queries.takeFirst().OnClose(mrOk, {QStringLiteral("Mast")});
    QCOMPARE(FHost->DialogText(), QStringLiteral("Picture Already Sent - It Cannot Be Renamed!"));
    QCOMPARE(F->lstHistory->item(0)->text(), QStringLiteral("4002-IMG1"));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE DESCRIPTION = 'Mast'")), 0);
  }

  void qvxNumberAnsweredNo()
  {
    QVERIFY(FHost->FServer
                ->DatabaseExec(
                    QStringLiteral("INSERT INTO ENG_JOBS (ENG_JOBS_HDR_ID, QVX_NO, ADDRESS_1, CITY, "
                                   "PROVINCE, LATITUDE, LONGITUDE) VALUES (870, '2002', '2 Dock Road', "
                                   "'Vancouver', 'BC', 49.2, -123.0)"))
                .isEmpty());
    F->ParseBarCode(QStringLiteral("QV2002"));
    TakePictures(1);
    Confirm();
    F->btnSend->click();
    QCOMPARE(FHost->DialogText(), QStringLiteral("Did The Truss Pass Inspection"));
    FHost->Answer(false);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Send Information To Server?"));
    FHost->Answer(true);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM ATTACHMENTS WHERE REC_TYPE = 'QV' AND DOCUMENT_ID = 2002 AND "
                 "TRUSS_INSPECTION_STATUS = 0")),
             1);
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 AND "
                             "SO_ID IS NULL AND ENG_JOBS_HDR_ID = 870")
                  .arg(LastRecord())),
        3);
  }

  void qvxNumberOfLetters()
  {
    F->ParseBarCode(QStringLiteral("QVJOB77A"));
    TakePictures(1);
    Confirm();
    const int attachments = Attachments();
    F->btnSend->click();
    FHost->Answer(true);
    FHost->Answer(true);
    QCOMPARE(FHost->DialogText(),
             TKestrowSend::PicturesError + QStringLiteral("'JOB77A' is not a valid integer value"));
    QCOMPARE(Attachments(), attachments);
  }

  void noAndHostDown_data()
  {
    QTest::addColumn<bool>("hostUp");
    QTest::addColumn<QString>("message"); // after Send; empty: the send question answered No
    QTest::newRow("No to the send question") << true << QString();
    QTest::newRow("host down") << false << QStringLiteral("An Error Occurred Connecting To The Server?");
  }
  void noAndHostDown()
  {
    QFETCH(bool, hostUp);
    QFETCH(QString, message);
    F->ParseBarCode(QStringLiteral("S-1001"));
    TakePictures(1);
    Confirm();
    const int attachments = Attachments();
    const int records = Records();
    if (!hostUp)
      Global::PortNumber = ClosedLoopbackPort();
    F->btnSend->click();
    if (message.isEmpty()) {
      FHost->Answer(false);
      QVERIFY(!FHost->DialogShown());
    } else {
      QCOMPARE(FHost->DialogText(), message);
    }
    QCOMPARE(Attachments(), attachments);
    QCOMPARE(Records(), records);
    QVERIFY(F->btnSend->isEnabled());
  }

  // An asset's inspection goes only once confirmed, whatever the site-hazard option says.
  void assetNeedsItsConfirmation()
  {
    Session().SetSiteHazardInfo(false);
    F->ParseBarCode(QStringLiteral("F-4002"));
    QVERIFY(!F->btnSend->isEnabled());
  }
};

QTEST_MAIN(TestKestrowSendRoad)
#include "tst_KestrowSendRoad.moc"
