// The punch list as the people at the wall see and use it: where the scanner's keystrokes go after the
// other screens close, what can be read, tapped and kept in the window at phone widths, against a
// running qvx-server.
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "codec/SysUtils.h"
#include "framework/ui/ImageList.h"
#include "framework/ui/MultiView.h"
#include "framework/ui/Theme.h"
#include "session/Frames.Config.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockEdit.h"
#include "timeclock/TimeClockClientdm.h"

#include "PunchListSession.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QtTest>

namespace {

// What a widget shows as the eye gets it: its most frequent colour is the background, and the colour
// that stands out most from it is the text's. The ratio of the two.
double RenderedContrast(const QImage &image, QColor *background = nullptr, QColor *text = nullptr)
{
  QHash<QRgb, int> count;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ++count[image.pixel(x, y) | 0xFF000000];
  QRgb back = 0;
  for (auto it = count.cbegin(); it != count.cend(); ++it)
    if (it.value() > count.value(back))
      back = it.key();
  double best = 1;
  QRgb front = back;
  for (auto it = count.cbegin(); it != count.cend(); ++it) {
    const double ratio = Theme::ContrastRatio(QColor(it.key()), QColor(back));
    if (ratio > best) {
      best = ratio;
      front = it.key();
    }
  }
  if (background)
    *background = QColor(back);
  if (text)
    *text = QColor(front);
  return best;
}

double RenderedContrast(QWidget *widget)
{
  return RenderedContrast(widget->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

} // namespace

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

  // A record of each status on the test's day: in, out, no times (OUT) and changed by hand (Updated).
  void AddRecordsOfEachStatus()
  {
    const qint64 day = FDay.Ms();
    const qint64 hour = 3600 * TDateTime::MsPerSecond;
    const QString insert = QStringLiteral(
        "INSERT INTO TIME_CLOCK (EMP_ID, Status, StartTime, EndTime, TIME_CLOCK_DATE, ET_ACCRUAL_FLAG, "
        "CalcStartTime, CalcEndTime, EMP_TIME_ID, SHIFT_CNTL_ID, COST_CENTER_ID, PAY_GROUP_ID, "
        "ABSENTEE_CODE_ID, ABSENTEE_HRS, TimeRecApproved, BreakOverride, NEXT_DAY) "
        "SELECT EMP_ID, ?, ?, ?, ?, 'T', ?, ?, 0, SHIFT_CNTL_ID, COST_CENTER_ID, PAY_GROUP_ID, 0, 0, 0, 0, 0 "
        "FROM EMPLOYEES WHERE EMP_ID = ?");
    Exec(insert, {QStringLiteral("I"), day + 7 * hour, qint64(0), day, day + 7 * hour, qint64(0), 7});
    Exec(insert,
         {QStringLiteral("O"), day + 7 * hour, day + 11 * hour, day, day + 7 * hour, day + 11 * hour, 8});
    Exec(insert, {QStringLiteral("N"), qint64(0), qint64(0), day, qint64(0), qint64(0), 9});
    // Changed by hand: a completed record whose accrual flag is no longer set.
    const qint64 updated = Exec(insert, {QStringLiteral("O"), day + 7 * hour, day + 9 * hour, day,
                                         day + 7 * hour, day + 9 * hour, 10});
    Exec(QStringLiteral("UPDATE TIME_CLOCK SET ET_ACCRUAL_FLAG = 'F' WHERE TIME_CLOCK_ID = ?"), {updated});
  }

  // The row of the first record of that status as the list draws it, selected or not.
  QImage DrawnRow(const QString &status, bool selected)
  {
    TTimeClockListView *list = FFrame->ListView1();
    int row = -1;
    for (int r = 0; r < FFrame->ItemCount() && row < 0; ++r)
      if (FFrame->ItemButtonText(r) == status)
        row = r;
    if (row < 0 || FFrame->ItemCount() < 2)
      return {};
    FFrame->SetItemIndex(selected ? row : (row == 0 ? 1 : 0));
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QApplication::processEvents();
    return list->viewport()->grab(list->visualRect(index)).toImage().convertToFormat(QImage::Format_RGB32);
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
    QVERIFY2(DialogText().startsWith(QStringLiteral("** Cannot Connect To Host **\r\n127.0.0.1:1: ")),
             qPrintable(DialogText()));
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

  // Every status keeps its colour as the button's frame and tint, and its text reads at WCAG AA
  // (4.5:1) on what is really behind it, on selected rows too; so do the names.
  void statusColoursAreReadable_data()
  {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("selected");
    const QList<std::pair<const char *, QRgb>> statuses{
        {"IN", 0xFFFF0000}, {"Clocked Out", 0xFF000080}, {"OUT", 0xFF008000}, {"Updated", 0xFF800000}};
    for (const auto &[status, colour] : statuses) {
      QTest::addRow("%s", status) << status << QColor::fromRgba(colour) << false;
      QTest::addRow("%s, selected", status) << status << QColor::fromRgba(colour) << true;
    }
  }
  void statusColoursAreReadable()
  {
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    QFETCH(bool, selected);
    static bool added = false;
    if (!added) {
      AddRecordsOfEachStatus();
      added = true;
    }
    Open(true);
    const QImage row = DrawnRow(status, selected);
    QVERIFY2(!row.isNull(), "no row of that status");
    const TTimeClockItemDelegate::TButtonColours colours = TTimeClockItemDelegate::ButtonColours(status);
    QCOMPARE(colours.Status, colour);
    QVERIFY(Theme::ContrastRatio(colours.Text, colours.Plate) >= Theme::TextContrast);
    QCOMPARE(colours.Text.hue(), colour.hue());

    const QRect button = TTimeClockItemDelegate::ButtonRect(row.rect());
    QColor plate, text;
    const double buttonContrast = RenderedContrast(row.copy(button.adjusted(3, 3, -3, -3)), &plate, &text);
    QCOMPARE(plate, colours.Plate);
    QVERIFY2(buttonContrast >= Theme::TextContrast,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), plate.name()).arg(buttonContrast)));
    const QRect names(8, 4, button.left() - 16, row.height() - 8);
    const double nameContrast = RenderedContrast(row.copy(names), &plate, &text);
    QVERIFY2(nameContrast >= Theme::TextContrast,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), plate.name()).arg(nameContrast)));
  }

  // The record editor's computed values, its date and its Save and Cancel read at 4.5:1.
  void editorIsReadable()
  {
    Open(true);
    FFrame->TimeClockAddAction->trigger();
    QVERIFY(FFrame->EditorOpen());
    TTimeClockEditFrame *editor = FFrame->FTimeClockEditFrame->Frame();
    editor->edRegHrs->setText(QStringLiteral("8.00"));
    for (QWidget *w :
         std::initializer_list<QWidget *>{editor->edRegHrs, editor->edStatus, editor->dtpTimeClockEdit,
                                          editor->btnSaveTimeRec, editor->btnCancelTimeRec}) {
      const double ratio = RenderedContrast(w);
      QVERIFY2(ratio >= Theme::TextContrast,
               qPrintable(QStringLiteral("%1: %2").arg(w->objectName()).arg(ratio)));
    }
    FFrame->ResetPunchList();
  }

  // From a phone held upright to a desktop: the list never scrolls sideways, its rows take the
  // list's width, nothing shown leaves the window, every control the user taps is 44 x 44 or more and
  // no text is below 14 pixels; the same in approval mode and in the record editor, and the date's
  // calendar opens inside the window.
  void fitsTheWindow_data()
  {
    QTest::addColumn<QSize>("size");
    QTest::newRow("320") << QSize(320, 640);
    QTest::newRow("360") << QSize(360, 640);
    QTest::newRow("420") << QSize(420, 800);
    QTest::newRow("1280") << QSize(1280, 800);
    QTest::newRow("1600") << QSize(1600, 900);
  }
  void fitsTheWindow()
  {
    QFETCH(QSize, size);
    FForm->resize(size);
    Open(true);
    QTRY_COMPARE(FForm->size(), size);
    auto check = [this](const char *screen) {
      QApplication::processEvents();
      TTimeClockListView *list = FFrame->ListView1();
      if (list->isVisible()) {
        QVERIFY2(!list->horizontalScrollBar()->isVisible(), screen);
        if (FFrame->ItemCount() > 0)
          QCOMPARE(list->visualRect(list->model()->index(0, 0)).width(), list->viewport()->width());
      }
      const QRect window = FForm->rect();
      for (QWidget *w : FForm->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != FForm || w->width() == 0)
          continue;
        QRect r(w->mapTo(FForm, QPoint(0, 0)), w->size());
        // Inside a scroll area only the part its viewport shows is on the screen.
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
          if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
              area && area->viewport() == p)
            r &= QRect(p->mapTo(FForm, QPoint(0, 0)), p->size());
        if (r.isEmpty())
          continue;
        QVERIFY2(window.contains(r),
                 qPrintable(
                     QStringLiteral("%1: %2 leaves the window").arg(QLatin1String(screen), w->objectName())));
        if ((qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)) && w->isEnabled() &&
            !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
          QVERIFY2(w->width() >= Theme::TouchSize && w->height() >= Theme::TouchSize,
                   qPrintable(QStringLiteral("%1: %2 is %3x%4")
                                  .arg(QLatin1String(screen), w->objectName())
                                  .arg(w->width())
                                  .arg(w->height())));
        QVERIFY2(QFontInfo(w->font()).pixelSize() >= Theme::MinTextPixels,
                 qPrintable(QStringLiteral("%1: %2 has %3 px text")
                                .arg(QLatin1String(screen), w->objectName())
                                .arg(QFontInfo(w->font()).pixelSize())));
      }
    };
    check("punch list");
    FFrame->TimeClockApproveAction->trigger();
    check("approval mode");
    FFrame->TimeClockApproveAction->trigger();
    FFrame->TimeClockAddAction->trigger();
    check("record editor");
    // "Next Day" is not cut ("Next D" at 420).
    {
      QCheckBox *box = FFrame->FTimeClockEditFrame->Frame()->chkNextDay;
      QStyleOptionButton option;
      option.initFrom(box);
      option.text = box->text();
      const int room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
      const int text = box->fontMetrics().horizontalAdvance(box->text());
      QVERIFY2(text <= room, qPrintable(QStringLiteral("%1 px of text in %2").arg(text).arg(room)));
    }
    FFrame->ResetPunchList();

    // The calendar's month and year buttons are touch targets too: it needs the width of a phone.
    if (size.width() < 360) {
      FForm->resize(600, 900);
      return;
    }
    QCalendarWidget *calendar = FFrame->deTimeClockDate->calendarWidget();
    QWidget *popup = calendar->window();
    popup->move(FForm->mapToGlobal(QPoint(FForm->width() - 40, 100)));
    popup->show();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    const QRect inWindow(FForm->mapToGlobal(QPoint(0, 0)), FForm->size());
    QVERIFY2(inWindow.contains(popup->geometry()), qPrintable(QStringLiteral("calendar %1,%2 %3x%4")
                                                                  .arg(popup->x())
                                                                  .arg(popup->y())
                                                                  .arg(popup->width())
                                                                  .arg(popup->height())));
    popup->hide();
    FForm->resize(600, 900);
  }
};

QTEST_MAIN(TestPunchListScreen)
#include "tst_PunchListScreen.moc"
