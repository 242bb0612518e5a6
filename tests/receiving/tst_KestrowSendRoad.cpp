// The yard-receiving screen's Send road on the real program against qvx-server: the truss question,
// the send question after the host probe, the answers, and what the server stored.
#include "KestrowTestHost.h"

#include "FakeDialogService.h"
#include "FaultProxy.h"
#include "TestImages.h"

#include "framework/device/Photos.h"
#include "framework/ems/BackendAuth.h"
#include "receiving/KestrowChecklist.h"
#include "receiving/KestrowSend.h"
#include "session/SecurityClientdm.h"
#include "session/Session.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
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
  // Ticks a row of the list on screen, as the worker does.
  void Tick(int row)
  {
    F->tcKestrow->setCurrentIndex(TKestrowFrame::TabSiteHazards);
    QTableView *grid = F->dbgSiteHazards;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 0)).center());
  }
  // Send, Yes to the question: the text shown after it.
  QString Send()
  {
    if (!F->btnSend->isEnabled())
      return QStringLiteral("(Send is disabled)");
    F->btnSend->click();
    FHost->Answer(true);
    return FHost->DialogText();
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
    QCOMPARE(Records(), records + 1); // the checklist is stored once per confirmation
  }

  // Items ticked on each of the three lists go as one record of the sales order, every row with the
  // document and the comment; a list only looked at is not sent.
  void checklistAcrossLists_data()
  {
    QTest::addColumn<QStringList>("ticked"); // per list on screen: "L0" ticks row 0 of Lumber, "F" looks
    QTest::addColumn<QString>("sentTypes");  // the record types stored, in order
    QTest::addColumn<int>("rows");
    QTest::newRow("three lists") << QStringList{"L0", "F1", "I0"} << "LFI" << 3 + 2 + 2;
    QTest::newRow("Lumber ticked, Finishing only looked at") << QStringList{"L0", "F"} << "L" << 3;
  }
  void checklistAcrossLists()
  {
    QFETCH(QStringList, ticked);
    QFETCH(QString, sentTypes);
    QFETCH(int, rows);
    F->ParseBarCode(QStringLiteral("S-1001"));
    TakePictures(1);
    bool confirmed = false;
    for (const QString &step : ticked) {
      QRadioButton *radio = step[0] == u'L'   ? F->rgSiteHazardLumber
                            : step[0] == u'F' ? F->rgSiteHazardFinishing
                                              : F->rgSiteHazardInspection;
      radio->click();
      if (step.size() > 1)
        Tick(step.mid(1).toInt());
      if (step == ticked.first() && ticked.size() == 2) { // confirmed on Lumber, then Finishing looked at
        Confirm();
        confirmed = true;
      }
    }
    F->memComment->setPlainText(QStringLiteral("All clear"));
    if (!confirmed)
      Confirm();
    const int records = Records();
    QCOMPARE(Send(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Records(), records + 1);
    const int record = LastRecord();
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SO_SITE_HAZARD_HDR WHERE SO_SITE_HAZARD_HDR_ID = %1 "
                                  "AND SO_ID = 501 AND COMMENT = 'All clear'")
                       .arg(record)),
             1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1")
                       .arg(record)),
             rows);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 "
                                  "AND SO_ID = 501 AND COMMENT = 'All clear'")
                       .arg(record)),
             rows);
    QCOMPARE(
        FHost->FServer
            ->DatabaseValue(
                QStringLiteral("SELECT GROUP_CONCAT(REC_TYPE, '') FROM (SELECT REC_TYPE, MIN(ANSWER_ID) AS "
                               "FIRST FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 "
                               "GROUP BY REC_TYPE ORDER BY FIRST)")
                    .arg(record))
            .toString(),
        sentTypes);
    // Each ticked item is stored as passed, the others of its list as failed.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM SITE_HAZARD_ANSWERS WHERE SO_SITE_HAZARD_HDR_ID = %1 "
                                  "AND DEFAULT_STATUS = 1")
                       .arg(record)),
             int(std::count_if(ticked.begin(), ticked.end(), [](const QString &t) { return t.size() > 1; })));
  }

  // A picture deleted after the send leaves nothing new: Send stays off, and a send forced through
  // stores nothing and says so.
  void deleteAfterSend()
  {
    F->ParseBarCode(QStringLiteral("S-1001"));
    TakePictures(2);
    Confirm();
    QCOMPARE(Send(), QStringLiteral("Pictures were Sent Successfully!"));
    FHost->Dialog()->btnOK->click();
    FHost->Answer(false); // the pictures stay
    const int attachments = Attachments();
    const int records = Records();
    F->lstHistory->setCurrentRow(1);
    F->btnDeletePicture->click();
    QCOMPARE(F->PictureList().Count(), 1);
    QVERIFY(!F->btnSend->isEnabled());
    QCOMPARE(F->SendAttachments(), TKestrowSend::NothingNew);
    QCOMPARE(Attachments(), attachments);
    QCOMPARE(Records(), records);
    // A new confirmation is a new checklist.
    Tick(0);
    QVERIFY(!F->btnSend->isEnabled());
    Confirm();
    QCOMPARE(Send(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Attachments(), attachments);
    QCOMPARE(Records(), records + 1);
  }

  // A post of pictures whose answer is lost says the outcome is unknown, never that it failed; the
  // server has no list of a document's pictures to read back, so Send again asks whether they go
  // again, and the user, who looked on the server, answers. Every picture ends stored once.
  void lostAnswerThenSendAgain_data()
  {
    QTest::addColumn<TFault>("fault");
    QTest::addColumn<int>("storedByFault"); // what the server holds after the lost answer
    QTest::newRow("reset after stored") << TFault::ResetAfterStored << 3;
    QTest::newRow("answer late") << TFault::DelayPastLimit << 3;
    QTest::newRow("answer cut") << TFault::CutAnswer << 3;
    QTest::newRow("gateway 502 after stored") << TFault::Status502 << 3;
    QTest::newRow("reset before the server") << TFault::ResetBeforeForward << 0;
  }
  void lostAnswerThenSendAgain()
  {
    QFETCH(TFault, fault);
    QFETCH(int, storedByFault);
    TFaultProxy proxy(quint16(FHost->FServer->Port()));
    proxy.SetDelayMs(2500);
    dmSecurityClient->EMSProvider->SetURLPort(proxy.Port());
    dmSecurityClient->EMSProvider->SetTimeout(1200);
    Session().SetSiteHazardInfo(false);
    F->ParseBarCode(QStringLiteral("S-1001"));
    TakePictures(3);
    const int last = Count(QStringLiteral("SELECT COALESCE(MAX(ATTACHMENT_ID), 0) FROM ATTACHMENTS"));
    const auto stored = [&](const char *what) {
      return Count(QStringLiteral("SELECT %1 FROM ATTACHMENTS WHERE ATTACHMENT_ID > %2 AND REC_TYPE = 'S-' "
                                  "AND DOCUMENT_ID = 1001")
                       .arg(QLatin1String(what))
                       .arg(last));
    };
    proxy.SetFault(fault, "POST /RADServer11/EMSServer.dll/Capture/PostAttachments", 1);
    const QString told = Send();
    QCOMPARE(proxy.Faulted(), 1);
    QCOMPARE(stored("COUNT(*)"), storedByFault);
    QVERIFY2(told.contains(QStringLiteral("outcome unknown")) &&
                 told.contains(QStringLiteral("3 of S-1001's pictures may be stored")),
             qPrintable(told));
    QVERIFY(F->btnSend->isEnabled());

    F->btnSend->click();
    QCOMPARE(FHost->DialogText(),
             QStringLiteral("The Server May Already Hold 3 of These Pictures: Their Last "
                            "Send Got No Answer. Send Them Again?"));
    FHost->Answer(storedByFault == 0);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Send Information To Server?"));
    FHost->Answer(true);
    if (storedByFault == 0) {
      QCOMPARE(FHost->DialogText(), QStringLiteral("Pictures were Sent Successfully!"));
      QVERIFY(!F->btnSend->isEnabled());
    } else {
      QCOMPARE(FHost->DialogText(),
               TKestrowSend::HeldBack + QStringLiteral("1001-IMG1, 1001-IMG2, 1001-IMG3"));
    }
    QCOMPARE(stored("COUNT(*)"), 3);
    QCOMPARE(stored("COUNT(DISTINCT DESCRIPTION)"), 3);
  }

  // Logging out resets the screen (after the discard question, as pictures are unsent); the next user
  // finds nothing of it and sends only their own.
  void logoutThenAnotherUser()
  {
    F->ParseBarCode(QStringLiteral("S-1001"));
    TakePictures(2);
    Confirm();
    FHost->FForm->LogoutAction->trigger();
    QCOMPARE(FHost->DialogText(), QStringLiteral("All Pictures Will Be Discarded - Continue?"));
    FHost->Answer(false); // No: still logged in, nothing lost
    QCOMPARE(F->PictureList().Count(), 2);
    QVERIFY(dmSecurityClient->BackendAuth->LoggedIn());
    FHost->FForm->LogoutAction->trigger();
    FHost->Answer(true);
    QVERIFY(!dmSecurityClient->BackendAuth->LoggedIn());
    QCOMPARE(F->PictureList().Count(), 0);
    QCOMPARE(F->lstHistory->count(), 0);
    QCOMPARE(F->ScanData(), QString());
    QVERIFY(!F->SiteHazardConfirmed());
    QCOMPARE(F->edOdometerReading->text(), QString());
    QCOMPARE(F->memComment->toPlainText(), QString());

    dmSecurityClient->BackendAuth->SetUserName(QStringLiteral("clerk"));
    dmSecurityClient->BackendAuth->SetPassword(QStringLiteral("demo"));
    dmSecurityClient->BackendAuth->Login();
    QVERIFY(dmSecurityClient->BackendAuth->LoggedIn());
    Session().SetUserLoginID(2);
    FHost->FForm->KestrowAction->trigger();
    QVERIFY(!F->btnSend->isEnabled());
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Press 'Scan' To Scan Barcode."));
    const int attachments = Attachments();
    F->ParseBarCode(QStringLiteral("S-1002"));
    TakePictures(1);
    Confirm();
    QCOMPARE(Send(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Attachments(), attachments + 1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE USER_LOGIN_ID = 1")), 0);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE USER_LOGIN_ID = 2 AND "
                                  "DOCUMENT_ID = 1002")),
             1);
  }

  // An asset without an inspection set up: the server has no place for a reading, so the field takes
  // none and Confirm says why; its pictures still go, and nothing claims a reading was stored.
  void assetWithoutList()
  {
    F->ParseBarCode(QStringLiteral("F-4003"));
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Site Hazard Info Not Setup!"));
    QVERIFY(!F->edOdometerReading->isEnabled());
    QVERIFY(!F->btnSend->isEnabled()); // nothing to send yet
    F->edOdometerReading->setText(QStringLiteral("15"));
    F->btnSiteHazardConfirmed->click();
    QCOMPARE(FHost->DialogText(), KestrowChecklist::NoInspectionForReading);
    FHost->CloseDialogs();
    QVERIFY(!F->SiteHazardConfirmed());
    const int records = Records();
    TakePictures(1);
    QCOMPARE(Send(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Count(QStringLiteral(
                 "SELECT COUNT(*) FROM ATTACHMENTS WHERE REC_TYPE = 'F-' AND DOCUMENT_ID = 4003")),
             1);
    QCOMPARE(Records(), records);
    QCOMPARE(Count(QStringLiteral("SELECT CURRENT_MILEAGE FROM FIXED_ASSETS WHERE FA_HDR_ID = 4003")), 0);
    QVERIFY(!F->btnSend->isEnabled());
  }

  // The field takes what the server takes: seven digits, up to 9,999,999, stored as the asset's mileage.
  void odometerRange_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("9,999,999") << "9999999" << 9'999'999;
    QTest::newRow("10,000,000: the eighth digit is not taken") << "10000000" << 1'000'000;
  }
  void odometerRange()
  {
    QFETCH(QString, typed);
    QFETCH(int, stored);
    F->ParseBarCode(QStringLiteral("F-4002"));
    Tick(0);
    Tick(1);
    F->edOdometerReading->clear();
    QTest::keyClicks(F->edOdometerReading, typed);
    QCOMPARE(F->edOdometerReading->text(), QString::number(stored));
    Confirm();
    QCOMPARE(Send(), QStringLiteral("Pictures were Sent Successfully!"));
    QCOMPARE(Count(QStringLiteral("SELECT CURRENT_MILEAGE FROM FIXED_ASSETS WHERE FA_HDR_ID = 4002")),
             stored);
    QCOMPARE(Count(QStringLiteral(
                       "SELECT ODOMETER_READING FROM SO_SITE_HAZARD_HDR WHERE SO_SITE_HAZARD_HDR_ID = %1")
                       .arg(LastRecord())),
             stored);
    // Typed past what the server takes, the reading is refused at Confirm (nothing is sent).
    QCOMPARE(KestrowChecklist::CheckMileage(QStringLiteral("10000000"), 0).Kind,
             KestrowChecklist::TMileage::Refused);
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
    QCOMPARE(F->PictureList().At(9).Picture().size(), QSize(2048, 1536));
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

  // A 16-bit photo is kept at 8 bits a channel when taken: it goes beside an 8-bit one, both stored.
  void sixteenBitBesideEightBit()
  {
    auto *camera = new TMemoryCameraService;
    TCameraServices::Set(std::unique_ptr<TCameraService>(camera));
    const QImage eight = NoisyPicture(QSize(2048, 1536), 16, 7);
    camera->Photos << NoisyPicture(QSize(2048, 1536), 256, 3).convertToFormat(QImage::Format_RGBA64) << eight;
    Session().SetSiteHazardInfo(false);
    F->ParseBarCode(QStringLiteral("S-1003"));
    F->btnCamera->click();
    F->btnCamera->click();
    TCameraServices::Set(nullptr);
    QCOMPARE(F->PictureList().Count(), 2);
    QCOMPARE(F->PictureList().At(0).Picture().depth(), 32);
    QCOMPARE(Send(), QStringLiteral("Pictures were Sent Successfully!"));
    for (const char *name : {"1003-IMG1", "1003-IMG2"}) {
      const QImage stored = QImage::fromData(
          FHost->FServer
              ->DatabaseValue(QStringLiteral("SELECT BITMAP FROM ATTACHMENTS WHERE DESCRIPTION = '%1'")
                                  .arg(QLatin1String(name)))
              .toByteArray(),
          "PNG");
      QCOMPARE(stored.size(), QSize(2048, 1536));
      QVERIFY(stored.depth() <= 32);
    }
  }

  // 25 camera photos go in several posts, each within what the server takes, stored once each and in
  // the order taken; progress runs over all of them.
  void twentyFiveCameraPhotos()
  {
    auto *camera = new TMemoryCameraService;
    TCameraServices::Set(std::unique_ptr<TCameraService>(camera));
    for (int i = 0; i < 25; ++i)
      camera->Photos << NoisyPicture(QSize(2048, 1536), 16, quint32(1000 + i));
    Session().SetSiteHazardInfo(false);
    F->ParseBarCode(QStringLiteral("S-1002"));
    for (int i = 0; i < 25; ++i)
      F->btnCamera->click();
    TCameraServices::Set(nullptr);
    QCOMPARE(F->PictureList().Count(), 25);
    F->btnSend->click();
    QStringList seen;
    TPaintWatch watch(FHost->Dialog(), [&] {
      const QString text = FHost->DialogText();
      if (seen.isEmpty() || seen.last() != text)
        seen << text;
    });
    qApp->installEventFilter(&watch);
    FHost->Answer(true);
    qApp->removeEventFilter(&watch);
    QCOMPARE(FHost->DialogText(), QStringLiteral("Pictures were Sent Successfully!"));
    QVERIFY2(seen.contains(QStringLiteral("Processing Image: 25 of 25")), qPrintable(seen.join(u'|')));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS WHERE DOCUMENT_ID = 1002")), 25);
    QCOMPARE(
        Count(QStringLiteral("SELECT COUNT(DISTINCT DESCRIPTION) FROM ATTACHMENTS WHERE DOCUMENT_ID = 1002")),
        25);
    // In the order taken: the ids follow the picture numbers.
    QCOMPARE(FHost->FServer
                 ->DatabaseValue(
                     QStringLiteral("SELECT GROUP_CONCAT(DESCRIPTION, ',') FROM (SELECT DESCRIPTION "
                                    "FROM ATTACHMENTS WHERE DOCUMENT_ID = 1002 ORDER BY ATTACHMENT_ID)"))
                 .toString(),
             [] {
               QStringList names;
               for (int i = 1; i <= 25; ++i)
                 names << QStringLiteral("1002-IMG%1").arg(i);
               return names.join(u',');
             }());
    QVERIFY(!F->btnSend->isEnabled());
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

  // A QVX number of letters is refused at the scan: no picture is taken that could never be sent.
  void qvxNumberOfLetters()
  {
    const int attachments = Attachments();
    F->ParseBarCode(QStringLiteral("QVJOB77A"));
    QCOMPARE(F->lbMessage->text(), QStringLiteral("** Invalid Data: QVJOB77A"));
    QCOMPARE(F->ScanResetTag(), 0);
    QVERIFY(!F->btnCamera->isEnabled());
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
