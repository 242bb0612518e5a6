#include "KestrowTestHost.h"

#include "receiving/BarCodeScannerPopup.h"
#include "session/Session.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>

class TestKestrowFrame : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    FHost = std::make_unique<TKestrowTestHost>();
    const QString error = FHost->Start();
    if (!error.isEmpty())
      QSKIP(qPrintable(error));
    F = FHost->FFrame;
  }
  void cleanup()
  {
    FHost->Stop();
    FHost.reset();
  }

  void actionShowsTheFrameInTheMainArea()
  {
    QVERIFY(FHost->FForm->FKestrowFrame->Visible());
    QVERIFY(FHost->OnTop(F->lbMessage, F));
    QVERIFY(FHost->OnTop(F->btnScanReset, F));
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
    QCOMPARE(tabs->currentWidget(), F->tabAttachments);
    const QStringList texts{"Pictures", "Site Hazards", "Attachments", "Receiving"};
    const QList<bool> visible{true, false, true, true};
    for (int i = 0; i < tabs->count(); ++i) {
      QCOMPARE(tabs->tabText(i), texts[i]);
      QCOMPARE(tabs->isTabVisible(i), visible[i]);
    }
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
    Global::PortNumber = ClosedLoopbackPort();
    QSignalSpy config(FHost->FForm->ConfigAction, &QAction::triggered);
    F->btnScanReset->click();
    QCOMPARE(config.count(), 1);
    QVERIFY(!Session().HostConnected());
    QVERIFY(!F->TMSFMXNativeBarCodeScannerPopup1 || !F->TMSFMXNativeBarCodeScannerPopup1->isVisible());
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Scan"));
  }

  void scannedCodeThenResetWithPictures()
  {
    F->btnScanReset->click();
    TBarCodeScannerPopup *popup = F->TMSFMXNativeBarCodeScannerPopup1;
    QVERIFY(popup && popup->isVisible());
    QVERIFY(FHost->OnTop(popup->edCode, popup));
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
    QCOMPARE(F->lstHistory->item(0)->text(), QStringLiteral("1001-IMG1"));
    F->btnScanReset->click();
    QCOMPARE(FHost->DialogText(), QStringLiteral("All Pictures Will Be Discarded - Continue?"));
    QVERIFY(FHost->OnTop(FHost->Dialog()->MessageLabel, FHost->Dialog()));
    FHost->Answer(true);
    QCOMPARE(F->lbMessage->text(), QStringLiteral("Press 'Scan' To Scan Barcode."));
    QCOMPARE(F->btnScanReset->text(), QStringLiteral("Scan"));
    QCOMPARE(F->lstHistory->count(), 0);
    QVERIFY(!Session().Scanned());
  }

private:
  std::unique_ptr<TKestrowTestHost> FHost;
  TKestrowFrame *F = nullptr;
};

QTEST_MAIN(TestKestrowFrame)
#include "tst_KestrowFrame.moc"
