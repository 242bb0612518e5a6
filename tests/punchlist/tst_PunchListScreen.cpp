// The punch list as the people at the wall see and use it: where the scanner's keystrokes go after the
// other screens close, against a running qvx-server.
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "framework/SysUtils.h"
#include "framework/ui/ImageList.h"
#include "framework/ui/MultiView.h"
#include "session/Frames.Config.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/TimeClockClientdm.h"

#include "PunchListSession.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

class TestPunchListScreen : public QObject, public TPunchListSession {
  Q_OBJECT

  TTimeClockFrame *FFrame = nullptr;
  TDateTime FDay;

  void Open(bool admin)
  {
    FForm->SetTimeClockAdmin(admin);
    FForm->SetUserLoginID(admin ? 1 : 2);
    FForm->SetUsername(admin ? QStringLiteral("admin") : QStringLiteral("clerk"));
    FForm->SetLoggedIn(true);
    FFrame = TTimeClockFrame::OpenPunchList(FForm);
  }

  int RecordsOn(int empID, TDateTime day)
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK WHERE EMP_ID = ? AND TIME_CLOCK_DATE = ?"));
    q.addBindValue(empID);
    q.addBindValue(day.Ms());
    q.exec();
    q.next();
    return q.value(0).toInt();
  }

  void Tap(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

private slots:
  void initTestCase()
  {
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A day of its own, far enough ahead that the demo data has nothing on it.
    FDay = Date().AddDays(21);
    SetNowForTesting([this] { return FDay.AddMs(9 * 3600 * TDateTime::MsPerSecond); });
  }
  void cleanupTestCase() { StopSession(); }
  void cleanup()
  {
    CloseDialogs();
    if (FFrame)
      FFrame->ResetPunchList();
  }

  // The administrator looks at the configuration, thinks of logging out, does not, and goes back:
  // the next badge clocks its employee on the day shown, and the date stays.
  void scanAfterConfigurationAndLogOutNo()
  {
    Open(true);
    QCOMPARE(FFrame->deTimeClockDate->date(), FDay.ToQDate());
    QCOMPARE(FFrame->deTimeClockDate->focusPolicy(), Qt::ClickFocus);

    QTest::mouseClick(FForm->btnConfig, Qt::LeftButton);
    QVERIFY(FForm->MultiView1->IsShowed());
    QTest::mouseClick(FForm->ListBox1->viewport(), Qt::LeftButton, {},
                      FForm->ListBox1->visualItemRect(FForm->lbiConfiguration).center());
    QVERIFY(FForm->FConfigFrame && FForm->FConfigFrame->Visible());
    TConfigFrame *config = FForm->FConfigFrame->Frame();
    Tap(config->btnLogOut);
    QCOMPARE(DialogText(), QStringLiteral("Log Out of Application?"));
    Tap(Dialog()->btnNo);
    QVERIFY(!DialogShown());
    QVERIFY(FForm->FConfigFrame->Visible());
    QVERIFY(FForm->LoggedIn());
    Tap(config->btnTabConfigurationPrev);
    QVERIFY(!FForm->FConfigFrame->Visible());

    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FFrame->ListView1()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("E-2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(FFrame->deTimeClockDate->date(), FDay.ToQDate());
    QCOMPARE(RecordsOn(2, FDay), 1);
  }

  // Every way back to the list after a message gives it the keyboard: the configuration's answer
  // "Cannot Connect To Host" closed, then the screen left.
  void scanAfterAFailedSaveAndCancel()
  {
    Open(true);
    FForm->ConfigAction->trigger();
    TConfigFrame *config = FForm->FConfigFrame->Frame();
    Tap(config->edPortNumber);
    config->edPortNumber->selectAll();
    QTest::keyClicks(config->edPortNumber, QStringLiteral("1"));
    Tap(config->btnSave);
    QCOMPARE(DialogText(), QStringLiteral("** Cannot Connect To Host **"));
    Tap(Dialog()->btnOK);
    Tap(config->btnCancel);
    QVERIFY(!FForm->FConfigFrame->Visible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(FFrame->ListView1()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("E-3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(FFrame->deTimeClockDate->date(), FDay.ToQDate());
    QCOMPARE(RecordsOn(3, FDay), 1);
  }
};

QTEST_MAIN(TestPunchListScreen)
#include "tst_PunchListScreen.moc"
