// A badge scan acts only where the user sees it: typed the way the scanner types it while another
// screen, field or box is in front of the punch list, it is refused in a line the user sees and
// changes nothing, neither there nor on the server; on the punch list itself it clocks.
#include "PunchListSession.h"

#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "codec/SysUtils.h"
#include "framework/ui/ImageList.h"
#include "framework/ui/MultiView.h"
#include "framework/ui/ScanGuard.h"
#include "framework/ui/WidgetDialogService.h"
#include "session/Frames.Login.h"
#include "session/SecurityClientdm.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockEdit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimeEdit>
#include <QtTest>

namespace {

constexpr int Worker = 3;  // the record on the editor
constexpr int Scanned = 4; // the badge scanned

TDateTime At(TDateTime day, int h, int m)
{
  return day.AddMs((h * 60 + m) * TDateTime::MsPerMinute);
}

} // namespace

class TestScanWhereSeen : public QObject, public TPunchListSession {
  Q_OBJECT

  TTimeClockFrame *FFrame = nullptr;
  TDateTime FDay;
  int FDays = 0;

  qint64 AddRecord(int empID, TDateTime start, TDateTime end)
  {
    return Exec(
        QStringLiteral("INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, TIME_CLOCK_DATE, "
                       "ET_ACCRUAL_FLAG, CalcStartTime, CalcEndTime, EMP_TIME_ID, SHIFT_CNTL_ID, "
                       "COST_CENTER_ID, PAY_GROUP_ID, ABSENTEE_CODE_ID, ABSENTEE_HRS, TimeRecApproved, "
                       "BreakOverride, NEXT_DAY) "
                       "SELECT ?, 'O', ?, ?, ?, 'T', ?, ?, 0, SHIFT_CNTL_ID, COST_CENTER_ID, "
                       "PAY_GROUP_ID, 0, 0, 0, 0, 0 FROM EMPLOYEES WHERE EMP_ID = ?"),
        {empID, start.Ms(), end.Ms(), FDay.Ms(), start.Ms(), end.Ms(), empID});
  }

  // Every stored record of the day, as text: a refused scan leaves it as it was.
  QString StoredDay()
  {
    QSqlQuery q(Db());
    q.prepare(QStringLiteral("SELECT TIME_CLOCK_ID, EMP_ID, Status, StartTime, EndTime FROM TIME_CLOCK "
                             "WHERE TIME_CLOCK_DATE = ? ORDER BY TIME_CLOCK_ID"));
    q.addBindValue(FDay.Ms());
    q.exec();
    QStringList rows;
    while (q.next())
      rows << QStringLiteral("%1 %2 %3 %4-%5")
                  .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toString());
    return rows.join(QLatin1Char('\n'));
  }

  void Open()
  {
    FForm->SetTimeClockAdmin(true);
    FForm->SetUserLoginID(1);
    FForm->SetUsername(QStringLiteral("admin"));
    FForm->SetLoggedIn(true);
    FFrame = TTimeClockFrame::OpenPunchList(FForm);
    QCOMPARE(FFrame->ShownDate(), FDay);
  }

  // "E-4" and Enter, typed as the scanner types them: at the control that has the keyboard, or at
  // the window when none has.
  static void TypeScan(QWidget *window)
  {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClicks(target, QStringLiteral("E-%1").arg(Scanned));
    QTest::keyClick(target, Qt::Key_Return);
  }

  TTimeClockEditFrame *Editor() const { return FFrame->FTimeClockEditFrame->Frame(); }

private slots:
  void initTestCase()
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }
  void cleanupTestCase() { StopSession(); }
  void init()
  {
    // A day of its own for each case, weeks after the demo data.
    FDay = Date().AddDays(30 + ++FDays);
    SetNowForTesting([this] { return At(FDay, 12, 30); });
  }
  void cleanup()
  {
    CloseDialogs();
    if (FFrame)
      FFrame->ResetPunchList();
    if (QLabel *line = TScanGuard::RefusalLine(FForm))
      line->hide();
  }

  void refusedWhereThePunchListIsNotOnTop_data()
  {
    QTest::addColumn<QString>("screen");
    QTest::newRow("editor, focus in End Time") << "editor field";
    QTest::newRow("editor, focus nowhere") << "editor";
    QTest::newRow("drawer over the list") << "drawer";
    QTest::newRow("Inspection Reports") << "inspections";
    QTest::newRow("the punch list date") << "date";
  }
  void refusedWhereThePunchListIsNotOnTop()
  {
    QFETCH(QString, screen);
    const qint64 record = AddRecord(Worker, At(FDay, 7, 0), At(FDay, 15, 0));
    Open();
    const QString before = StoredDay();

    std::function<void()> verifyUnchanged;
    if (screen.startsWith(QLatin1String("editor"))) {
      FFrame->LocateListViewItem(int(record));
      QTest::mouseClick(FFrame->btnEditTimeClock, Qt::LeftButton);
      QVERIFY(FFrame->EditorOpen());
      QTimeEdit *end = Editor()->teEndTime;
      if (screen == QLatin1String("editor field")) {
        end->setFocus();
        end->setTime(QTime(12, 0));
      } else if (QWidget *focus = QApplication::focusWidget()) {
        focus->clearFocus();
      }
      const QTime endShown = end->time();
      const QString status = Editor()->edStatus->text();
      const QString name = Editor()->lbEmpName->text();
      verifyUnchanged = [=, this] {
        QVERIFY(FFrame->EditorOpen());
        QCOMPARE(Editor()->teEndTime->time(), endShown);
        QCOMPARE(Editor()->edStatus->text(), status);
        QCOMPARE(Editor()->lbEmpName->text(), name);
      };
    } else if (screen == QLatin1String("drawer")) {
      QTest::mouseClick(FForm->btnConfig, Qt::LeftButton);
      QVERIFY(FForm->MultiView1->IsShowed());
      verifyUnchanged = [this] { QVERIFY(FForm->MultiView1->IsShowed()); };
    } else if (screen == QLatin1String("inspections")) {
      FForm->Action(QStringLiteral("FAInspectionReportAction"))->trigger();
      TFrameInfoBase *inspections = FForm->FrameSlot(QStringLiteral("FInspectionFrame"));
      QVERIFY(inspections && inspections->Visible());
      verifyUnchanged = [inspections] { QVERIFY(inspections->Visible()); };
    } else {
      FFrame->deTimeClockDate->setFocus();
      verifyUnchanged = [this] { QCOMPARE(FFrame->deTimeClockDate->date(), FDay.ToQDate()); };
    }

    TypeScan(FForm);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QLabel *line = TScanGuard::RefusalLine(FForm);
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("Scan not taken: go back to the time clock first."));
    QVERIFY(line->geometry().intersects(FForm->rect()));
    verifyUnchanged();
    QCOMPARE(StoredDay(), before);
    QCOMPARE(RecordsOn(Scanned, FDay), 0);

    // Back on the list, the next scan clocks: nothing of the refused one is left in its buffer.
    FFrame->ResetPunchList();
    CloseDialogs();
    if (TFrameInfoBase *over = FForm->FrameSlot(QStringLiteral("FInspectionFrame")); over && over->Visible())
      over->Hide(0);
    if (FForm->MultiView1->IsShowed())
      FForm->HideDrawer();
    FFrame->ListView1()->setFocus();
    TypeScan(FForm);
    QVERIFY2(!DialogShown(), qPrintable(DialogText()));
    QCOMPARE(RecordsOn(Scanned, FDay), 1);
  }

  // The version box (the logo's tap) stays open: the scan's Enter does not close it.
  void refusedInTheVersionBox()
  {
    Open();
    const QString before = StoredDay();
    auto previous = SetDialogService(std::make_unique<TWidgetDialogService>());
    FForm->VersionAction->trigger();
    QMessageBox *box = FForm->findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    box->activateWindow();
    QApplication::setActiveWindow(box);
    QWidget *target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClicks(target, QStringLiteral("E-%1").arg(Scanned));
    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(box->isVisible());
    QCOMPARE(box->informativeText(), QStringLiteral("Scan not taken: go back to the time clock first."));
    QCOMPARE(StoredDay(), before);
    // Its OK is a touch target too (Qt's own is 80 x 24).
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    QVERIFY2(ok->width() >= 44 && ok->height() >= 44,
             qPrintable(QStringLiteral("%1 x %2").arg(ok->width()).arg(ok->height())));
    ok->click();
    QVERIFY(!box->isVisible());
    SetDialogService(std::move(previous));
  }

  // Typing that is no scan passes, in a field of another screen too, and so does its Enter.
  void otherTypingPasses()
  {
    Open();
    QLineEdit field(FForm);
    field.setGeometry(0, 0, 200, 44);
    field.show();
    field.raise();
    field.setFocus();
    int entered = 0;
    connect(&field, &QLineEdit::returnPressed, this, [&entered] { ++entered; });
    QTest::keyClicks(&field, QStringLiteral("4E-4"));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(field.text(), QStringLiteral("4E-4"));
    QCOMPARE(entered, 1);
    QVERIFY(!TScanGuard::RefusalLine(FForm));
  }

  // Just after the login's Enter the login screen is still the one on top: the scan goes neither into
  // the password nor to a punch list.
  void refusedOnTheLoginJustSent()
  {
    Open();
    const QString before = StoredDay();
    // The login screen as the logout leaves it, the saved user's name filled in.
    FForm->SetPassword(QString());
    FForm->LoginAction->trigger();
    QVERIFY(FForm->FLoginFrame && FForm->FLoginFrame->Visible());
    TLoginFrame *login = FForm->FLoginFrame->Frame();
    login->edUsername->setText(QStringLiteral("admin"));
    login->edPassword->setText(QStringLiteral("demo"));
    login->edPassword->setFocus();
    QTest::keyClick(login->edPassword, Qt::Key_Return);
    QTest::keyClicks(login->edPassword, QStringLiteral("E-%1").arg(Scanned));
    QTest::keyClick(login->edPassword, Qt::Key_Return);
    QCOMPARE(login->edPassword->text(), QStringLiteral("demo"));
    QVERIFY(TScanGuard::RefusalLine(FForm));
    QTRY_COMPARE(dmSecurityClient->BackendAuth->Tag(), 0);
    QCOMPARE(StoredDay(), before);
    QCOMPARE(RecordsOn(Scanned, FDay), 0);
  }
};

QTEST_MAIN(TestScanWhereSeen)
#include "tst_ScanWhereSeen.moc"
