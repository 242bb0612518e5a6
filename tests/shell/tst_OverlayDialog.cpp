/*
 * Tests the overlay dialog's message queue and its handling of keys, using two views that the
 * dialog builds through a factory lambda on its first Show. TRecordingView logs each open, close,
 * text and progress call, so table rows can compare the exact order of calls against an expected
 * log. TWidgetView lays real buttons over a line edit, so key tests can check what reaches the
 * screen behind. Modules registered in the global TShellModules registry answer message types and
 * recognise scans. init and cleanup clear that registry so no module outlives its test.
 */
#include "codec/SysUtils.h"
#include "framework/ems/SendOutcome.h"
#include "framework/ui/OverlayDialog.h"
#include "framework/ui/Shell.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// A dialog that records what the queue asks of it; Press answers the open message as a tap would.
class TRecordingView : public IOverlayView {
public:
  // The view keeps a reference to the test's log, so the log must outlive it.
  explicit TRecordingView(QStringList &log) : FLog(log) {}

  // The default result is ignored; the log line carries only text and dialog type, e.g. "open q
  // 0".
  void Open(const QString &text, int dialogType, int, std::function<void(int)> onAnswer) override
  {
    FLog << QStringLiteral("open %1 %2").arg(text).arg(dialogType);
    FOpen = true;
    FOnAnswer = std::move(onAnswer);
  }
  // FOnAnswer is dropped before the continuation runs, so a later Press does nothing. The
  // continuation runs at once, so "close" is logged before anything it logs, e.g. "module 40 6
  // t1".
  void Close(std::function<void()> then) override
  {
    FLog << QStringLiteral("close");
    FOpen = false;
    FOnAnswer = nullptr;
    if (then)
      then();
  }
  bool IsOpen() const override { return FOpen; }
  void SetText(const QString &text) override { FLog << QStringLiteral("text ") + text; }
  // SetProgress(1, 3, false) logs "progress 1/3 hidden".
  void SetProgress(int value, int max, bool shown) override
  {
    FLog << QStringLiteral("progress %1/%2 %3").arg(value).arg(max).arg(shown ? "shown" : "hidden");
  }
  QWidget *Widget() const override { return nullptr; }
  // Does nothing while no answer is pending, e.g. after Close or before the first Open.
  void Press(int result) override
  {
    if (FOnAnswer) {
      const auto answer = FOnAnswer; // the answer closes the dialog, which drops FOnAnswer
      answer(result);
    }
  }
  void ShowRefusal(const QString &text) override { FLog << QStringLiteral("refused ") + text; }

private:
  // A reference to the test's list; the view does not own it.
  QStringList &FLog;
  bool FOpen = false;
  std::function<void(int)> FOnAnswer;
};

// A window with a line edit behind a dialog of real buttons (tagged with their results) that covers it.
class TWidgetView : public IOverlayView {
public:
  // Window is declared before the pointer members, so it is built before their initializers take
  // its address as their parent.
  QWidget Window;
  QLineEdit *Behind = new QLineEdit(&Window);
  QWidget *Overlay = new QWidget(&Window);
  // The refusal label sits on Overlay, so it hides and shows with the dialog.
  QLabel *Refusal = new QLabel(Overlay);
  // Counts returnPressed on Behind; a test adds one "\n" per count to the expected text behind.
  int Returns = 0; // Enters that reached the edit
  // Holds the default result passed to the last Open; it stays -1 until a dialog opens.
  int DefaultResult = -1;

  TWidgetView()
  {
    Window.resize(300, 200);
    auto *layout = new QVBoxLayout(Overlay);
    // Pairs of result and dialog type. Only buttons whose type matches the open dialog are shown,
    // so a yes/no dialog shows two buttons and a severity dialog shows three. A working dialog
    // matches no pair and shows none.
    const QList<QPair<int, int>> buttons{{mrOk, dtOK},         {mrYes, dtYesNo},    {mrNo, dtYesNo},
                                         {srHigh, dtSeverity}, {srMed, dtSeverity}, {srLow, dtSeverity}};
    for (const auto &[result, dialogType] : buttons) {
      auto *button = new QPushButton(QString::number(result), Overlay);
      button->setProperty("Tag", result);
      button->setProperty("DialogType", dialogType);
      // Buttons never take focus, so the keys that a test sends to the focus widget keep going to
      // Behind while the dialog is open.
      button->setFocusPolicy(Qt::NoFocus);
      // The init-capture copies the structured binding into the lambda. The answer is copied
      // before it is called because answering closes the dialog, and Close clears FOnAnswer.
      QObject::connect(button, &QPushButton::clicked, [this, result = result] {
        if (FOnAnswer) {
          const auto answer = FOnAnswer;
          answer(result);
        }
      });
      layout->addWidget(button);
    }
    layout->addWidget(Refusal);
    // The overlay covers the whole 300 by 200 window.
    Overlay->setGeometry(0, 0, 300, 200);
    Overlay->hide();
    QObject::connect(Behind, &QLineEdit::returnPressed, [this] { ++Returns; });
  }
  // The text is ignored. The refusal is cleared so that one refusal does not carry over to the
  // next dialog.
  void Open(const QString &, int dialogType, int defaultResult, std::function<void(int)> onAnswer) override
  {
    DefaultResult = defaultResult;
    FOnAnswer = std::move(onAnswer);
    Refusal->clear();
    for (QPushButton *button : Overlay->findChildren<QPushButton *>())
      button->setVisible(button->property("DialogType").toInt() == dialogType);
    Overlay->show();
    Overlay->raise();
  }
  void Close(std::function<void()> then) override
  {
    FOnAnswer = nullptr;
    Overlay->hide();
    if (then)
      then();
  }
  // isHidden is true only after an explicit hide, so IsOpen does not depend on whether Window
  // itself is shown.
  bool IsOpen() const override { return !Overlay->isHidden(); }
  void SetText(const QString &) override {}
  void SetProgress(int, int, bool) override {}
  QWidget *Widget() const override { return Overlay; }
  // Clicks the button that is visible for the open dialog and tagged with the result. A result
  // with no such button is ignored, e.g. mrOk while a yes/no dialog is open.
  void Press(int result) override
  {
    for (QPushButton *button : Overlay->findChildren<QPushButton *>())
      if (button->isVisibleTo(Overlay) && button->property("Tag").toInt() == result) {
        button->click();
        return;
      }
  }
  void ShowRefusal(const QString &text) override { Refusal->setText(text); }

private:
  std::function<void(int)> FOnAnswer;
};

class TestOverlayDialog : public QObject {
  Q_OBJECT

  static int DialogDefault(int dialogType)
  {
    // Expected default result per dialog type: OK for an information, No for a yes/no question,
    // and mrNone for severity and working. keysWhileADialogShows compares it with what Open
    // received.
    return dialogType == dtOK ? int(mrOk) : dialogType == dtYesNo ? int(mrNo) : int(mrNone);
  }

private slots:
  // The module registry is global, so it is cleared both before and after each test.
  void init() { TShellModules::Clear(); }
  void cleanup() { TShellModules::Clear(); }

  // Each step: "show <text> <dialog type> <message type> [target]", "press <result>", "hide",
  // "text <text>" or "progress <value> <max>". Message type 40 is a module's question, 41 a module's
  // answer that opens an information of its own, 9 the shell's own answer.
  void queueAndDispatch_data()
  {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("an information replaces an information")
        << QStringList{"show a 1 0", "show b 1 0"} << QStringList{"open a 1", "open b 1"};
    // The working dialog replaces the information with no "close". Hiding the working closes it
    // and fires OnClosed.
    QTest::newRow("a working replaces an information")
        << QStringList{"show a 1 0", "show w 2 0", "hide"}
        << QStringList{"open a 1", "open w 2", "close", "closed"};
    // Trace: q opens while n and r wait. Press 6 closes q, sends 6 with target t1 to module 40,
    // then opens n; "closed" is logged only after that open. Press 1 closes n and opens r. Press 7
    // answers r with target t2, and the queue ends empty.
    QTest::newRow("a question holds what follows until it is answered")
        << QStringList{"show q 0 40 t1", "show n 1 0", "show r 0 40 t2", "press 6", "press 1", "press 7"}
        << QStringList{"open q 0", "close",  "module 40 6 t1", "open n 1",       "closed", "close",
                       "open r 0", "closed", "close",          "module 40 7 t2", "closed"};
    // This row has no target, so the module prints an empty string after the result, giving
    // "module 40 2 ".
    QTest::newRow("a severity question holds the queue too")
        << QStringList{"show s 3 40", "show n 1 0", "press 2"}
        << QStringList{"open s 3", "close", "module 40 2 ", "open n 1", "closed"};
    // The answer to type 41 calls Show("follow") itself, and that dialog opens before n, which was
    // already waiting.
    QTest::newRow("the answer's own message comes before the queue")
        << QStringList{"show q 0 41", "show n 1 0", "press 6", "press 1"}
        << QStringList{"open q 0", "close", "module 41 6 ", "open follow 1",
                       "closed",   "close", "open n 1",     "closed"};
    // Hide leaves question q open, drops working w, and keeps information n waiting until q is
    // answered.
    QTest::newRow("hide keeps a waiting question and drops the working behind it")
        << QStringList{"show q 0 40", "show w 2 0", "show n 1 0", "hide", "press 7", "press 1"}
        << QStringList{"open q 0", "close", "module 40 7 ", "open n 1", "closed", "close", "closed"};
    QTest::newRow("the shell answers its own type before any module")
        << QStringList{"show out 0 9", "press 6"} << QStringList{"open out 0", "close", "own 9 6", "closed"};
    QTest::newRow("a type nobody answers does nothing")
        << QStringList{"show x 1 77", "press 1"} << QStringList{"open x 1", "close", "closed"};
    // On a question the new text is never logged, and progress is passed on only as hidden.
    QTest::newRow("a question's text and progress stay")
        << QStringList{"show q 0 40", "text new", "progress 1 3"}
        << QStringList{"open q 0", "progress 1/3 hidden"};
    // During a working, 1 of 3 shows the bar and 0 of 0 hides it.
    QTest::newRow("a working's text and progress change")
        << QStringList{"show w 2 0", "text 1 of 3", "progress 1 3", "progress 0 0"}
        << QStringList{"open w 2", "text 1 of 3", "progress 1/3 shown", "progress 0/0 hidden"};
    // The factory never runs without a Show, so the log stays empty.
    QTest::newRow("nothing to hide before the first message") << QStringList{"hide"} << QStringList{};
  }
  void queueAndDispatch()
  {
    QFETCH(QStringList, steps);
    QStringList log;
    TRecordingView *view = nullptr;
    // The view is built lazily, so view stays null until the first show step. The press and
    // ownership checks depend on that.
    TOverlayDialog overlay([&] {
      view = new TRecordingView(log);
      return view;
    });
    // Declared after overlay, so it is destroyed first and deletes the view before the overlay's
    // destructor runs.
    std::unique_ptr<TRecordingView> owner;
    overlay.OnClosed = [&] { log << QStringLiteral("closed"); };
    overlay.SetOwnAnswer(9, [&](int result) { log << QStringLiteral("own 9 %1").arg(result); });
    TShellModule module;
    module.Name = QStringLiteral("module");
    // An empty target prints as an empty string, which is why rows without a target end in a
    // space.
    module.Answers[40] = [&](int result, const QVariant &target) {
      log << QStringLiteral("module 40 %1 %2").arg(result).arg(target.toString());
    };
    module.Answers[41] = [&](int result, const QVariant &target) {
      log << QStringLiteral("module 41 %1 %2").arg(result).arg(target.toString());
      // Shows a message from inside an answer, so the queue must accept a Show while it is
      // dispatching.
      overlay.Show(QStringLiteral("follow"), dtOK, msgNone);
    };
    TShellModules::Register(module);

    for (const QString &step : steps) {
      // Steps split on spaces. A text step takes everything after "text " instead, so "text 1 of
      // 3" keeps its spaces.
      const QStringList word = step.split(QLatin1Char(' '));
      if (word[0] == QLatin1String("show"))
        overlay.Show(word[1], word[2].toInt(), word[3].toInt(),
                     word.size() > 4 ? QVariant(word[4]) : QVariant());
      else if (word[0] == QLatin1String("press")) {
        // A press needs an open view; the failing step is printed in the message.
        QVERIFY2(view && view->IsOpen(), qPrintable(step));
        view->Press(word[1].toInt());
        // After an answer, MsgResult holds the pressed result.
        QCOMPARE(overlay.MsgResult(), word[1].toInt());
      } else if (word[0] == QLatin1String("hide"))
        overlay.HideWorking();
      else if (word[0] == QLatin1String("text"))
        overlay.UpdateText(step.mid(5));
      else if (word[0] == QLatin1String("progress"))
        overlay.SetProgress(word[1].toInt(), word[2].toInt());
      // Takes ownership once, just after the step that first made the view.
      if (view && !owner)
        owner.reset(view);
    }
    QTEST(log, "log");
  }

  void answerKeepsTypeAndTarget()
  {
    QStringList log;
    TRecordingView *view = nullptr;
    TOverlayDialog overlay([&] { return view = new TRecordingView(log); });
    std::unique_ptr<TRecordingView> owner;
    // Type 42 has no module, because init cleared the registry; only the stored type, target and
    // result are checked.
    overlay.Show(QStringLiteral("first"), dtYesNo, 40, 11);
    owner.reset(view);
    overlay.Show(QStringLiteral("second"), dtYesNo, 42, 12);
    // After No on the first question, type and target are still 40 and 11 while the second
    // question is waiting, so QuestionPending is true.
    view->Press(mrNo);
    QCOMPARE(overlay.MsgType(), 40);
    QCOMPARE(overlay.MsgTarget(), QVariant(11));
    QCOMPARE(overlay.MsgResult(), int(mrNo));
    QVERIFY(overlay.QuestionPending());
    view->Press(mrYes);
    QCOMPARE(overlay.MsgType(), 42);
    QCOMPARE(overlay.MsgTarget(), QVariant(12));
    QVERIFY(!overlay.QuestionPending());
    QVERIFY(!overlay.IsOpen());
  }

  // What keys typed at the screen behind an open dialog do. "\n" stands for Enter.
  void keysWhileADialogShows_data()
  {
    QTest::addColumn<int>("dialogType");
    QTest::addColumn<QString>("typed");
    // -1 means no answer is expected and the dialog must stay open.
    QTest::addColumn<int>("answer");     // -1: none
    QTest::addColumn<QString>("behind"); // what reached the edit behind; "\n" an Enter
    QTest::addColumn<QString>("refusal");
    QTest::newRow("letters on an information go nowhere") << int(dtOK) << "abc" << -1 << ""
                                                          << "";
    QTest::newRow("Enter alone presses OK") << int(dtOK) << "\n"
                                            << int(mrOk) << ""
                                            << "";
    QTest::newRow("Enter alone answers a question No") << int(dtYesNo) << "\n"
                                                       << int(mrNo) << ""
                                                       << "";
    QTest::newRow("Enter alone leaves a severity open") << int(dtSeverity) << "\n"
                                                        << -1 << ""
                                                        << "";
    QTest::newRow("Enter alone leaves a working open") << int(dtWorking) << "\n"
                                                       << -1 << ""
                                                       << "";
    QTest::newRow("a scan closes an information and reaches the screen") << int(dtOK) << "E-6\n"
                                                                         << int(mrOk) << "E-6\n"
                                                                         << "";
    QTest::newRow("a scan in lower case too") << int(dtOK) << "e-12\n"
                                              << int(mrOk) << "e-12\n"
                                              << "";
    QTest::newRow("a scan is refused by a question") << int(dtYesNo) << "E-6\n"
                                                     << -1 << ""
                                                     << "Scan not taken: answer the question first.";
    QTest::newRow("a scan is refused by a severity") << int(dtSeverity) << "E-6\n"
                                                     << -1 << ""
                                                     << "Scan not taken: answer the question first.";
    QTest::newRow("a scan is refused by a working") << int(dtWorking) << "E-6\n"
                                                    << -1 << ""
                                                    << "Scan not taken: wait until the work is done.";
    QTest::newRow("other typing is refused by an information") << int(dtOK) << "secret\n"
                                                               << -1 << ""
                                                               << "Typing not taken: press OK first.";
    // "E-" alone is two characters, which this module's IsScan rejects, so it counts as ordinary
    // typing.
    QTest::newRow("an unfinished badge is no scan") << int(dtOK) << "E-\n"
                                                    << -1 << ""
                                                    << "Typing not taken: press OK first.";
    // The backspace removes the 7, so the scan that reaches the screen is "E-8" plus its Enter.
    QTest::newRow("a corrected scan") << int(dtOK) << "E-7\b8\n"
                                      << int(mrOk) << "E-8\n"
                                      << "";
  }
  void keysWhileADialogShows()
  {
    QFETCH(int, dialogType);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, behind);
    TShellModule module;
    module.Name = QStringLiteral("badges");
    // A scan is longer than two characters and starts with "E-" in either case, e.g. "e-12".
    module.IsScan = [](const QString &line) {
      return line.size() > 2 && line.startsWith("E-", Qt::CaseInsensitive);
    };
    // A do-nothing answer, so a message of type 40 has a module behind it.
    module.Answers[40] = [](int, const QVariant &) {};
    TShellModules::Register(module);
    TWidgetView view;
    // The view lives on the stack; the factory only returns its address.
    TOverlayDialog overlay([&] { return &view; });
    view.Window.show();
    QApplication::setActiveWindow(&view.Window);
    // Waits until the window is active, so that setFocus makes Behind the focus widget that the
    // keys go to.
    QVERIFY(QTest::qWaitForWindowActive(&view.Window));
    view.Behind->setFocus();
    overlay.Show(QStringLiteral("message"), dialogType, 40);
    QCOMPARE(view.DefaultResult, DialogDefault(dialogType));
    // Opening the dialog must leave focus on the edit behind it.
    QCOMPARE(QApplication::focusWidget(), view.Behind);
    // "\n" becomes Return, "\b" becomes Backspace, and every other character is typed. All keys go
    // to whatever widget has focus at that moment.
    for (const QChar c : typed) {
      if (c == QLatin1Char('\n'))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      else if (c == QLatin1Char('\b'))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
      else
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    QCOMPARE(overlay.IsOpen(), answer < 0);
    // MsgResult is compared only when an answer is expected.
    QCOMPARE(answer < 0 ? -1 : overlay.MsgResult(), answer);
    // The edit's text plus one "\n" per Enter it received, e.g. "E-6" and one Return give "E-6\n".
    QCOMPARE(view.Behind->text() + QString(view.Returns, QLatin1Char('\n')), behind);
    QTEST(view.Refusal->text(), "refusal");
    // Once the dialog is gone, keys reach the screen again.
    if (!overlay.IsOpen()) {
      view.Behind->clear();
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
      QCOMPARE(view.Behind->text(), QStringLiteral("x"));
    }
  }

  void shortcutsBehindADialogDoNotFire()
  {
    TWidgetView view;
    TOverlayDialog overlay([&] { return &view; });
    auto *save = new QAction(&view.Window);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    view.Window.addAction(save);
    QSignalSpy fired(save, &QAction::triggered);
    view.Window.show();
    QApplication::setActiveWindow(&view.Window);
    QVERIFY(QTest::qWaitForWindowActive(&view.Window));
    view.Behind->setFocus();
    overlay.Show(QStringLiteral("message"), dtOK, msgNone);
    // Ctrl+S must not trigger the window's action while an information is open. Return then
    // presses OK, and after that the same shortcut fires once.
    QTest::keyClick(view.Behind, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fired.count(), 0);
    QTest::keyClick(view.Behind, Qt::Key_Return);
    QVERIFY(!overlay.IsOpen());
    QTest::keyClick(view.Behind, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fired.count(), 1);
  }

  // A send's failure stays until tapped: a scan typed meanwhile is refused and taken by nobody, the end of
  // a wait does not hide it, and a message that comes meanwhile waits behind it.
  void aSendFailureStaysUntilTapped()
  {
    TShellModule module;
    module.Name = QStringLiteral("badges");
    // This IsScan accepts "E-" followed by anything, unlike the stricter one in
    // keysWhileADialogShows.
    module.IsScan = [](const QString &line) { return line.startsWith("E-", Qt::CaseInsensitive); };
    TShellModules::Register(module);
    TWidgetView view;
    TOverlayDialog overlay([&] { return &view; });
    view.Window.show();
    QApplication::setActiveWindow(&view.Window);
    QVERIFY(QTest::qWaitForWindowActive(&view.Window));
    view.Behind->setFocus();
    overlay.Show(QStringLiteral("Sent, outcome unknown: ..."), dtOK, msgSendFailure);
    QVERIFY(overlay.FailureShown());
    // The scan is refused with "press OK first"; nothing reaches the edit and no Return is
    // counted.
    QTest::keyClicks(view.Behind, QStringLiteral("E-6"));
    QTest::keyClick(view.Behind, Qt::Key_Return);
    QVERIFY(overlay.FailureShown());
    QCOMPARE(view.Refusal->text(), QStringLiteral("Scan not taken: press OK first."));
    QCOMPARE(view.Behind->text(), QString());
    QCOMPARE(view.Returns, 0);

    // Ending a wait does not close the send failure.
    overlay.HideWorking();
    // Unlike one information replacing another, this message waits behind the failure.
    overlay.Show(QStringLiteral("An Error Occurred Finding Time Records!"), dtOK, msgNone);
    QVERIFY(overlay.FailureShown());
    // Enter alone is a tap on OK: the failure closes and the message that waited shows.
    QTest::keyClick(view.Behind, Qt::Key_Return);
    // MsgType still reports the failure that was answered, while the waiting message is now open.
    QCOMPARE(overlay.MsgType(), int(msgSendFailure));
    QVERIFY(overlay.IsOpen());
    QVERIFY(!overlay.FailureShown());
    // That one is an ordinary information: a scan closes it and reaches the screen.
    QTest::keyClicks(view.Behind, QStringLiteral("E-7"));
    QTest::keyClick(view.Behind, Qt::Key_Return);
    QVERIFY(!overlay.IsOpen());
    QCOMPARE(view.Behind->text(), QStringLiteral("E-7"));
    QCOMPARE(view.Returns, 1);
  }

  // ShowFailure shows a send's failure as one, and anything else as an ordinary information.
  void showFailureKnowsASendFailure()
  {
    // A shell stub that records only the message type of each ShowMessageDlg call.
    struct TShell : IShell {
      QList<int> Shown; // message types
      void ShowMessageDlg(const QString &, int, int msgType, const QVariant &) override { Shown << msgType; }
      void HideMessageDlg() override {}
      void GetConnection() override {}
      bool DetectInternetAsync() override { return false; }
      QAction *Action(const QString &) const override { return nullptr; }
      TFrameStand *FrameStand() const override { return nullptr; }
      QWidget *FrameParent(TFrameParent) const override { return nullptr; }
      TFrameInfoBase *&FrameSlot(const QString &) override { return FSlot; }
      void HideDrawer() override {}
      TFrameInfoBase *FSlot = nullptr;
    } shell;
    // The shell is global; it is reset to null so later code does not reach this stack object.
    SetShell(&shell);
    ShowFailure(ESendFailed(TSendFailure::Refused, QStringLiteral("refused")));
    ShowFailure(Exception(QStringLiteral("other")));
    // Only two types are expected, so EAbort must show nothing.
    ShowFailure(EAbort());
    SetShell(nullptr);
    QCOMPARE(shell.Shown, QList<int>({msgSendFailure, msgNone}));
  }

  void aFailingAnswerLeavesTheQueueWorking()
  {
    QStringList log;
    TRecordingView *view = nullptr;
    TOverlayDialog overlay([&] { return view = new TRecordingView(log); });
    std::unique_ptr<TRecordingView> owner;
    TShellModule module;
    module.Name = QStringLiteral("module");
    // Every answer throws, yet the next message must still open.
    module.Answers[40] = [](int, const QVariant &) { throw Exception(QStringLiteral("refused")); };
    TShellModules::Register(module);
    overlay.Show(QStringLiteral("q"), dtYesNo, 40);
    owner.reset(view);
    overlay.Show(QStringLiteral("n"), dtOK, msgNone);
    view->Press(mrYes);
    QVERIFY(overlay.IsOpen());
    // The last log entry is the waiting information's open, so the queue moved on despite the
    // exception.
    QCOMPARE(log.last(), QStringLiteral("open n 1"));
  }
};

// QTEST_MAIN supplies main and the application. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestOverlayDialog)
#include "tst_OverlayDialog.moc"
