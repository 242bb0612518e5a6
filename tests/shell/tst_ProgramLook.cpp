// What the screens read like and what a finger can hit, measured on the pixels they draw, at the width
// of a small phone, a large phone and a desktop: text at 4.5:1 on every pixel behind it (selected
// rows, placeholders), a focus mark at 3:1 on every control that takes the keyboard, and every part
// a finger taps at least 44 x 44, against a running qvx-server.
#include "app/KestrowClient.h"
#include "session/Frames.Config.h"
#include "session/Frames.Login.h"
#include "timeclock/Frames.TimeClock.h"
#include "timeclock/Frames.TimeClockEdit.h"
#include "timeclock/Frames.TimeClockGrid.h"
#include "timeclock/TimeClockClientdm.h"

#include "framework/ui/FrameStand.h"

#include "PunchListSession.h"
#include "ScreenMeasure.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

using namespace ScreenMeasure;

// Each data row opens one screen at one window width with Open, reads it through TextsToRead and
// the session's form FForm, checks it, and always undoes it with Close. A later row therefore
// finds the form as an earlier row left it, apart from what Close resets.
class TestProgramLook : public QObject, public TPunchListSession {
  Q_OBJECT

  // The screen the row names, opened in the form at its width; its root widget.
  QWidget *Open(const QString &screen)
  {
    // This stays null for the login and configuration screens. The punch list, record editor and
    // grid branches below dereference it, so they depend on the block just below having run.
    TTimeClockFrame *punchList = nullptr;
    if (screen != QLatin1String("login") && screen != QLatin1String("configuration")) {
      // These calls put the form in a logged-in state, with the administrator flag set and user 1
      // named "admin", before the punch list is opened.
      FForm->SetTimeClockAdmin(true);
      FForm->SetUserLoginID(1);
      FForm->SetUsername(QStringLiteral("admin"));
      FForm->SetLoggedIn(true);
      punchList = TTimeClockFrame::OpenPunchList(FForm);
      // The list is reset on every opening, so each row starts from the same list whatever an
      // earlier row selected or filtered.
      punchList->ResetPunchList();
      // Before the day's first start the demo's last day is yesterday: the list shows a day of records.
      if (punchList->ItemCount() == 0)
        punchList->deTimeClockDate->setDate(QDate::currentDate().addDays(-1));
    }
    // Both fields are emptied before the login action runs, so the frame comes up blank and
    // TextsToRead can measure the placeholder texts.
    if (screen == QLatin1String("login")) {
      FForm->SetUsername(QString());
      FForm->SetPassword(QString());
      FForm->LoginAction->trigger();
      // The frame's root widget is returned, and screens() then requires it to be visible.
      return FForm->FLoginFrame->Frame();
    }
    // The configuration action opens its frame over whatever is shown. Close cancels it through
    // ConfigCancelAction.
    if (screen == QLatin1String("configuration")) {
      FForm->ConfigAction->trigger();
      return FForm->FConfigFrame->Frame();
    }
    // With two or more items, row 1 is made current, which gives TextsToRead a selected row to
    // read. With one item or none, no row is selected here, and the punch list check then fails
    // with "nothing to read".
    if (screen == QLatin1String("punch list")) {
      if (punchList->ItemCount() > 1)
        punchList->SetItemIndex(1);
      return punchList;
    }
    // This opens the editor on the first row whose grid action opens it. If no row does, nullptr
    // comes back and screens() fails with "the screen did not open".
    if (screen == QLatin1String("record editor")) {
      // The loop ends as soon as EditorOpen() is true, so the editor stays on that row and later
      // rows are not tried.
      for (int row = 0; row < punchList->ItemCount() && !punchList->EditorOpen(); ++row) {
        punchList->SetItemIndex(row);
        punchList->TimeClockGridAction->trigger();
      }
      // The editor frame is the root only when it really opened.
      return punchList->EditorOpen() ? punchList->FTimeClockEditFrame->Frame() : nullptr;
    }
    // The grid frame is built only once and then reused by later rows, which only show it and
    // reload it.
    if (screen == QLatin1String("grid")) {
      // FillLists runs once, at creation. The refresh handler loads the department's records
      // between the grid's RangeStart and RangeEnd.
      if (!punchList->FTimeClockGridFrame) {
        punchList->FTimeClockGridFrame =
            punchList->FrameStand1->NewFrame<TTimeClockGridFrame>(punchList->Layout2);
        TTimeClockGridFrame *grid = punchList->FTimeClockGridFrame->Frame();
        grid->FillLists();
        grid->SetOnRefreshDataClick(
            [grid] { dmTimeClockClient->LoadTimeClock(Department, grid->RangeStart(), grid->RangeEnd()); });
      }
      // The grid is fetched here because the `grid` inside the creation block does not live past
      // it.
      TTimeClockGridFrame *grid = punchList->FTimeClockGridFrame->Frame();
      // Layout1 is hidden so the grid has the punch list's space. Close shows it again.
      punchList->Layout1->hide();
      punchList->FTimeClockGridFrame->Show();
      // The start date is fixed and the end date is today, then refresh loads that span. Row 0 is
      // selected so the grid has a selected cell to measure.
      grid->deTimeClockEditStart->setDate(QDate(2026, 1, 1));
      grid->deTimeClockEditEnd->setDate(QDate::currentDate());
      grid->btnTimeCloclEditRefresh->click();
      grid->gridTimeClockEdit->selectRow(0);
      return grid;
    }
    // Any other name opens nothing.
    return nullptr;
  }

  // Close undoes Open for any screen. It closes open dialogs, cancels configuration, hides the
  // login frame and the grid, shows Layout1 and resets the list. It runs from a scope guard, so it
  // also runs after a failed QVERIFY.
  void Close(const QString &screen)
  {
    CloseDialogs();
    if (screen == QLatin1String("configuration"))
      FForm->ConfigCancelAction->trigger();
    // The login frame is hidden whenever it exists, not only after the login row, so it never
    // stays over the next row's screen.
    if (FForm->FLoginFrame)
      FForm->FLoginFrame->Hide(0);
    // The cast yields null when no time clock frame exists, for example after only the login and
    // configuration rows, and the list is then left alone.
    if (auto *punchList = qobject_cast<TTimeClockFrame *>(
            FForm->FTimeClockFrame ? FForm->FTimeClockFrame->FrameWidget() : nullptr)) {
      if (punchList->FTimeClockGridFrame)
        punchList->FTimeClockGridFrame->Hide(0);
      punchList->Layout1->show();
      // Resetting the list here, and again in Open, keeps the row selected for one row out of the
      // next.
      punchList->ResetPunchList();
    }
  }

  // The text areas whose every pixel line is measured: the selected row's texts, the placeholders.
  QList<std::pair<QString, QImage>> TextsToRead(const QString &screen, QWidget *root)
  {
    // Each entry pairs a description, used in messages and log lines, with the pixels grabbed for
    // it. The configuration and record editor screens give an empty list.
    QList<std::pair<QString, QImage>> texts;
    if (screen == QLatin1String("login")) {
      auto *login = static_cast<TLoginFrame *>(root);
      // Each field is cleared and unfocused, and events are processed, so the placeholder is drawn
      // before the grab. The area is then trimmed by 6 px on every side, so a 200 x 40 field is
      // read over 188 x 28.
      for (QLineEdit *edit : {login->edUsername, login->edPassword}) {
        edit->clear();
        edit->clearFocus();
        QApplication::processEvents();
        texts.append({edit->placeholderText(), Pixels(edit, edit->rect().adjusted(6, 6, -6, -6))});
      }
      // The sign-in button's text is read over the button's whole area.
      texts.append({QStringLiteral("Log In"), Pixels(login->SignInRectBTN)});
    } else if (screen == QLatin1String("punch list")) {
      auto *punchList = static_cast<TTimeClockFrame *>(root);
      TTimeClockListView *list = punchList->ListView1();
      const QModelIndex index = list->currentIndex();
      // With no current row, nothing is added for the punch list, and screens() then fails.
      if (index.isValid()) {
        // The row's text area starts 4 px in from the row's left edge and stops 8 px before its
        // button. For a row at x 0 with a button at x 300, the width is 300 - 8 - 0 = 292, so
        // pixels 4 to 295 are read.
        const QRect row = list->visualRect(index);
        const QRect button = TTimeClockItemDelegate::ButtonRect(row);
        texts.append({QStringLiteral("selected row's name and details"),
                      Pixels(list->viewport(), QRect(row.left() + 4, row.top(),
                                                     button.left() - 8 - row.left(), row.height()))});
      }
    } else if (screen == QLatin1String("grid")) {
      auto *grid = static_cast<TTimeClockGridFrame *>(root);
      QTableView *table = grid->gridTimeClockEdit;
      // Only one cell of row 0 is read: the first visible column with text and without a
      // background colour of its own. The break stops the loop there.
      for (int column = 0; column < table->model()->columnCount(); ++column) {
        const QModelIndex index = table->model()->index(0, column);
        if (table->isColumnHidden(column) || index.data().toString().isEmpty() ||
            index.data(Qt::BackgroundRole).isValid())
          continue;
        texts.append(
            {QStringLiteral("selected cell ") + table->model()->headerData(column, Qt::Horizontal).toString(),
             Pixels(table->viewport(), table->visualRect(index).adjusted(1, 1, -1, -1))});
        break;
      }
    }
    return texts;
  }

private slots:
  // StartSession reports failure as text, and an empty string means the session started. Every
  // test below needs the running session.
  void initTestCase()
  {
    const QString error = StartSession();
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }
  void cleanupTestCase() { StopSession(); }

  // Five screens times three widths gives fifteen rows, each named with its screen and width, as
  // in "grid 360".
  void screens_data()
  {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("size");
    for (const char *screen : {"login", "configuration", "punch list", "record editor", "grid"})
      for (const QSize size : {QSize(360, 640), QSize(420, 800), QSize(1280, 800)})
        QTest::addRow("%s %d", screen, size.width()) << QString::fromLatin1(screen) << size;
  }
  void screens()
  {
    QFETCH(QString, screen);
    QFETCH(QSize, size);
    // QTRY_COMPARE waits until the window really has the new size, so the screen is laid out at
    // that width before it is opened.
    FForm->resize(size);
    QTRY_COMPARE(FForm->size(), size);
    QWidget *root = Open(screen);
    QVERIFY2(root && root->isVisible(), "the screen did not open");
    // The guard closes the screen even when a check below fails and returns early.
    auto done = qScopeGuard([&] { Close(screen); });
    QApplication::processEvents();

    const QList<std::pair<QString, QImage>> texts = TextsToRead(screen, root);
    // Only these three screens must give something to read. Configuration and the record editor
    // may give an empty list.
    if (screen == QLatin1String("login") || screen == QLatin1String("punch list") ||
        screen == QLatin1String("grid"))
      QVERIFY2(!texts.isEmpty(), "nothing to read");
    for (const auto &[what, pixels] : texts) {
      // The worst ratio found across the pixels must reach the theme's text figure. Each result is
      // also logged.
      const TTextContrast contrast = TextOnEveryPixel(pixels);
      qInfo().noquote() << what << contrast.Describe();
      QVERIFY2(contrast.Ratio >= Theme::TextContrast,
               qPrintable(what + QStringLiteral(": ") + contrast.Describe()));
    }

    int focusable = 0;
    // A widget is checked when it is shown, enabled and reachable by Tab, has no focus proxy, has
    // no "qt_" internal name, and is not covered completely. The mark each one draws must reach
    // the large-text figure.
    for (QWidget *w : root->findChildren<QWidget *>()) {
      if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() ||
          w->objectName().startsWith(QLatin1String("qt_")) || w->visibleRegion().isEmpty())
        continue;
      const TFocusMark mark = FocusMarkOf(w);
      ++focusable;
      QVERIFY2(mark.Ratio >= Theme::LargeTextContrast,
               qPrintable(QStringLiteral("focus on %1: %2").arg(w->objectName(), mark.Describe())));
    }
    // The punch list may offer no control for the keyboard, and every other screen must offer at
    // least one.
    if (screen != QLatin1String("punch list"))
      QVERIFY2(focusable > 0, "no control takes the focus");

    // A date or number shows whole in its box.
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>()) {
      // Each shown spin or date box must fit its text in its inner line edit with 4 px to spare.
      // For example, a 92 px date in a 95 px field fails, because 96 > 95.
      auto *field = box->findChild<QLineEdit *>();
      if (!box->isVisible() || !field)
        continue;
      QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) + 4 <= field->width(),
               qPrintable(QStringLiteral("%1 shows \"%2\" in %3 px")
                              .arg(box->objectName(), field->text())
                              .arg(field->width())));
    }
    // Every tap target must reach the touch size in both width and height, so a 60 x 40 button
    // fails on its height.
    for (const TTarget &target : TapTargets(root))
      QVERIFY2(target.Rect.width() >= Theme::TouchSize && target.Rect.height() >= Theme::TouchSize,
               qPrintable(QStringLiteral("%1 is %2 x %3")
                              .arg(target.Name)
                              .arg(target.Rect.width())
                              .arg(target.Rect.height())));
    // Boxes that are hidden, disabled or empty are skipped, since they have no pop-up to open.
    for (QComboBox *combo : root->findChildren<QComboBox *>()) {
      if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0)
        continue;
      const int row = PopupRowHeight(combo);
      QVERIFY2(row >= Theme::TouchSize,
               qPrintable(QStringLiteral("%1's pop-up rows are %2 px").arg(combo->objectName()).arg(row)));
    }
  }

  // A list with nothing to show says so, in text that reads at 4.5:1.
  void emptyListSaysSo()
  {
    // The smallest width is used. The data module's filter is saved first, and the guard puts it
    // back before closing, so later tests see the list as it was.
    FForm->resize(360, 640);
    auto *punchList = static_cast<TTimeClockFrame *>(Open(QStringLiteral("punch list")));
    QVERIFY(punchList);
    const QString filter = dmTimeClockClient->FDMTTimeClock->Filter();
    auto done = qScopeGuard([&] {
      dmTimeClockClient->FDMTTimeClock->SetFilter(filter);
      Close(QStringLiteral("punch list"));
    });
    // This filter is expected to leave no record, and the count check below makes sure of that
    // before the pixels are read.
    dmTimeClockClient->FDMTTimeClock->SetFilter(QStringLiteral("STATUS = 'D'"));
    QApplication::processEvents();
    QCOMPARE(punchList->ItemCount(), 0);
    const TTextContrast text = TextOnEveryPixel(Pixels(punchList->ListView1()->viewport()));
    // If the text colour found equals the colour behind it, nothing was drawn, which means the
    // list shows no empty-list message.
    QVERIFY2(text.Text != text.Behind, "the empty list shows nothing");
    QVERIFY2(text.Ratio >= Theme::TextContrast, qPrintable(text.Describe()));
  }

  // The grid's bars keep every control whole inside the window, and each filter box names what it
  // filters.
  void gridBarsFitAndSayWhatTheyFilter_data()
  {
    // Three widths times the two selection modes gives six rows. The height stays at 800 px.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("byPayPeriod");
    for (const int width : {360, 420, 1280}) {
      QTest::addRow("%d, by date", width) << width << false;
      QTest::addRow("%d, by pay period", width) << width << true;
    }
  }
  void gridBarsFitAndSayWhatTheyFilter()
  {
    QFETCH(int, width);
    QFETCH(bool, byPayPeriod);
    FForm->resize(width, 800);
    QTRY_COMPARE(FForm->width(), width);
    auto *grid = static_cast<TTimeClockGridFrame *>(Open(QStringLiteral("grid")));
    QVERIFY(grid);
    auto done = qScopeGuard([&] {
      // The guard switches back to the by-date mode before closing, so the grid, which is kept for
      // later rows, is not left by pay period.
      grid->rgSelByDate->setChecked(true);
      Close(QStringLiteral("grid"));
    });
    (byPayPeriod ? grid->rgSelByPayPeriod : grid->rgSelByDate)->setChecked(true);
    QApplication::processEvents();
    // Every visible widget in the selection panel is checked for size, then for its place.
    auto *panel = grid->findChild<QWidget *>(QStringLiteral("SelectionPanel"));
    QVERIFY(panel);
    const QRect window = FForm->rect();
    for (QWidget *w : panel->findChildren<QWidget *>()) {
      if (!w->isVisible())
        continue;
      // No control is squeezed below the size its text needs.
      if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QLabel *>(w))
        QVERIFY2(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                 qPrintable(QStringLiteral("%1 is squeezed to %2x%3")
                                .arg(w->objectName())
                                .arg(w->width())
                                .arg(w->height())));
      // Inside the scrolling bars only what their viewport shows is on the screen.
      QRect r(w->mapTo(FForm, QPoint(0, 0)), w->size());
      // The panel's parent is taken as the scrolling viewport. A widget must lie within it from
      // left to right, and it is then clipped to it, so parts scrolled out of view above or below
      // are not counted.
      if (QWidget *viewport = panel->parentWidget()) {
        // They scroll up and down, never sideways: nothing may stand out at the right.
        const QRect shown(viewport->mapTo(FForm, QPoint(0, 0)), viewport->size());
        QVERIFY2(r.left() >= shown.left() && r.right() <= shown.right(),
                 qPrintable(QStringLiteral("%1 stands out sideways").arg(w->objectName())));
        r &= shown;
      }
      // A widget scrolled wholly out of view has an empty rectangle and is skipped.
      if (r.isEmpty())
        continue;
      // What remains on screen must lie inside the form's own rectangle.
      QVERIFY2(window.contains(r),
               qPrintable(QStringLiteral("%1 (%2) is cut at %3,%4 %5x%6")
                              .arg(w->objectName(), QLatin1String(w->metaObject()->className()))
                              .arg(r.x())
                              .arg(r.y())
                              .arg(r.width())
                              .arg(r.height())));
    }
    // Each filter box that is shown must have a visible, non-empty label whose buddy it is. At
    // least two boxes must be both shown and labelled in either mode.
    int labelled = 0;
    for (QComboBox *box : {grid->cbTaxYear, grid->cbPayGroup, grid->cbPayPeriod, grid->cbTimeClockEmployee,
                           grid->cbTimeClockCostCenter, grid->cbTimeClockShift}) {
      if (!box->isVisible())
        continue;
      QLabel *caption = nullptr;
      for (QLabel *label : grid->findChildren<QLabel *>())
        if (label->buddy() == box && label->isVisible() && !label->text().isEmpty())
          caption = label;
      QVERIFY2(caption, qPrintable(box->objectName() + QStringLiteral(" says not what it filters")));
      ++labelled;
    }
    QVERIFY(labelled >= 2);
  }
};

QTEST_MAIN(TestProgramLook)
#include "tst_ProgramLook.moc"
