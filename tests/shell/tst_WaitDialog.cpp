/*
 * Tests the main form's overlay message dialog. ShowMessageDlg takes a text, a dialog type that
 * chooses the caption and buttons, and a message type with a target that chooses what the answer
 * does. The dispatcher passes answers to fake punch list and receiving frames, which record their
 * calls for the tests to compare. Questions queue and are shown one at a time, while information
 * and working messages replace each other. Further tests cover focus, long texts, the dark style,
 * updates from another thread and the progress frame.
 */
#include "app/Frames.Progress.h"
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "framework/device/InterfaceStyle.h"

#include "FakeDialogService.h"
#include "ShellFakes.h"
#include "ShellTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QtConcurrent>
#include <QtTest>

// The main form, shown, with the overlay dialog and fakes for the frames its answers reach.
struct TDialogFixture {
  TTestDataDir Dir;
  TfrmKestrowClient Form;
  TFakePunchList *PunchList = nullptr;
  TFakeReceivingFrame *Receiving = nullptr;

  // Both modules are registered so that their answers are known. With withTargets false no fake
  // frames are made, and PunchList and Receiving stay null.
  TDialogFixture(bool withTargets = true)
  {
    RegisterTimeClockModule();
    RegisterReceivingModule();
    if (withTargets) {
      Form.FTimeClockFrame = Form.FrameStand1->NewFrame<TFakePunchList>(Form.Layout1);
      Form.FKestrowFrame = Form.FrameStand1->NewFrame<TFakeReceivingFrame>(Form.ClientArea);
      PunchList = static_cast<TFakePunchList *>(Form.FTimeClockFrame->FrameWidget());
      Receiving = static_cast<TFakeReceivingFrame *>(Form.FKestrowFrame->FrameWidget());
    }
    Form.show();
  }
  TWaitFrame *Dialog() const { return Form.FWaitFrame ? Form.FWaitFrame->Frame() : nullptr; }
  bool DialogShown() const { return Form.FWaitFrame && Form.FWaitFrame->Visible(); }
  // The punch list's calls come first, then the receiving frame's. A missing frame adds nothing.
  QStringList Calls() const
  {
    return (PunchList ? PunchList->Calls : QStringList()) + (Receiving ? Receiving->Calls : QStringList());
  }
  // The QVERIFY inside this helper returns only from the helper, so a test goes on after a missing
  // button, and its later checks then fail.
  void Press(const char *button) const
  {
    auto *b = Dialog()->findChild<QPushButton *>(QLatin1String(button));
    QVERIFY2(b && b->isVisible(), button);
    QTest::mouseClick(b, Qt::LeftButton);
  }
};

class TestWaitDialog : public QObject {
  Q_OBJECT
private slots:
  void init() { ResetGlobals(); }
  void cleanup() { TInterfaceStyleServices::Set(nullptr); }

  // Each row gives a dialog type with its caption and the buttons it shows. Type 7 is not one of
  // the known types and falls back to the working caption with no buttons.
  void dialogTypes_data()
  {
    QTest::addColumn<int>("dialogType");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("0 question") << 0 << "Confirmation" << QStringList{"btnYes", "btnNo"};
    QTest::newRow("1 information") << 1 << "Information" << QStringList{"btnOK"};
    QTest::newRow("2 working") << 2 << "Working..." << QStringList{};
    QTest::newRow("3 severity") << 3 << "Severity"
                                << QStringList{"btnSeverityHigh", "btnSeverityMed", "btnSeverityLow"};
    QTest::newRow("7 any other") << 7 << "Working..." << QStringList{};
  }
  void dialogTypes()
  {
    QFETCH(int, dialogType);
    QFETCH(QStringList, buttons);
    TDialogFixture f;
    // A severity question first, so that every type is seen switching the panels back.
    f.Form.ShowMessageDlg(QStringLiteral("before"), 3, 0);
    f.Press("btnSeverityLow");
    f.Form.ShowMessageDlg(QStringLiteral("<b>Server</b> text"), dialogType, 0);
    TWaitFrame *d = f.Dialog();
    QVERIFY(f.DialogShown());
    QTEST(d->lbDialogType->text(), "caption");
    QCOMPARE(d->MessageText(), QStringLiteral("<b>Server</b> text"));
    // The markup in the message must show as plain text and not as formatting.
    QCOMPARE(d->MessageLabel->textFormat(), Qt::PlainText);
    QCOMPARE(d->PnlSeverity->isVisible(), dialogType == 3);
    QCOMPARE(d->PnlConfirm->isVisible(), dialogType != 3);
    QStringList shown;
    for (QPushButton *b : d->findChildren<QPushButton *>())
      if (b->isVisible())
        shown << b->objectName();
    // Both lists are sorted, so the order in which findChildren returns the buttons does not
    // matter.
    std::sort(shown.begin(), shown.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(shown, buttons);
    QVERIFY(!d->ProgressBar1->isVisible());
    QVERIFY(!d->ProgressBar2->isVisible());
  }

  void buttonTagsAndLooks()
  {
    TDialogFixture f;
    f.Form.ShowMessageDlg(QStringLiteral("x"), 0, 0);
    // The expected Tag of each button is the value it reports when pressed. Yes is 6 and No is 7,
    // and OK and the three severity buttons are 1, 1, 2 and 3.
    const QList<QPair<const char *, int>> tags{{"btnYes", 6},         {"btnOK", 1},
                                               {"btnNo", 7},          {"btnSeverityHigh", 1},
                                               {"btnSeverityMed", 2}, {"btnSeverityLow", 3}};
    for (const auto &[name, tag] : tags) {
      auto *b = f.Dialog()->findChild<QPushButton *>(QLatin1String(name));
      QCOMPARE(b->property("Tag").toInt(), tag);
      QCOMPARE(b->size(), QSize(72, 72));
      QCOMPARE(b->font().family(), QStringLiteral("Times New Roman"));
      QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
  }

  // Each row gives a message type and dialog type, the button pressed, the calls the fakes must
  // record for target 42, and the text of any dialog the answer opens next.
  void dispatcher_data()
  {
    QTest::addColumn<int>("msgType");
    QTest::addColumn<int>("dialogType");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("next"); // the message the answer opens, if any
    QTest::newRow("4 clock yes") << 4 << 0 << "btnYes" << QStringList{"Update true 42"} << QString();
    // The clock (4) and back-in (8) answers call their frame for No too, passing false.
    QTest::newRow("4 clock no still calls")
        << 4 << 0 << "btnNo" << QStringList{"Update false 42"} << QString();
    QTest::newRow("5 delete yes") << 5 << 0 << "btnYes" << QStringList{"Delete true 42"} << QString();
    QTest::newRow("5 delete no") << 5 << 0 << "btnNo" << QStringList{"Delete false 42"} << QString();
    QTest::newRow("7 approve yes") << 7 << 0 << "btnYes" << QStringList{"Approve true 42"} << QString();
    QTest::newRow("8 back in yes") << 8 << 0 << "btnYes" << QStringList{"Insert true 42"} << QString();
    QTest::newRow("8 back in no") << 8 << 0 << "btnNo" << QStringList{"Insert false 42"} << QString();
    QTest::newRow("2 send yes") << 2 << 0 << "btnYes" << QStringList{"SendAttachments"}
                                << "Pictures were Sent Successfully!";
    QTest::newRow("2 send no") << 2 << 0 << "btnNo" << QStringList{} << QString();
    QTest::newRow("3 sent ok resets") << 3 << 1 << "btnOK" << QStringList{"btnScanResetClick"} << QString();
    QTest::newRow("3 discard yes") << 3 << 0 << "btnYes" << QStringList{"SetMobileLabels 0"} << QString();
    QTest::newRow("3 discard no") << 3 << 0 << "btnNo" << QStringList{} << QString();
    // Yes on 13 confirms the hazard and stores severity 0. No only records the refusal.
    QTest::newRow("13 odometer yes") << 13 << 0 << "btnYes"
                                     << QStringList{"SiteHazardConfirmed 1", "StoreSeverity 0"} << QString();
    QTest::newRow("13 odometer no asks nothing")
        << 13 << 0 << "btnNo" << QStringList{"SiteHazardConfirmed 0"} << QString();
    // The send question follows; the tests' host never answers the probe.
    const QString noHost = QStringLiteral("An Error Occurred Connecting To The Server?");
    QTest::newRow("14 truss yes") << 14 << 0 << "btnYes" << QStringList{"InspectionStatus 1"} << noHost;
    QTest::newRow("14 truss no") << 14 << 0 << "btnNo" << QStringList{"InspectionStatus 0"} << noHost;
    // A severity answer of 2 on type 14 calls nothing.
    QTest::newRow("14 answer 2 changes nothing") << 14 << 3 << "btnSeverityMed" << QStringList{} << QString();
    QTest::newRow("15 high") << 15 << 3 << "btnSeverityHigh" << QStringList{"StoreSeverity 1"} << QString();
    QTest::newRow("15 med") << 15 << 3 << "btnSeverityMed" << QStringList{"StoreSeverity 2"} << QString();
    QTest::newRow("15 low") << 15 << 3 << "btnSeverityLow" << QStringList{"StoreSeverity 3"} << QString();
    // The last rows expect no call: type 0 has no answer, and neither 16 nor No on 9 reaches a
    // frame. The spy checks that no answer triggers login.
    QTest::newRow("0 none") << 0 << 1 << "btnOK" << QStringList{} << QString();
    QTest::newRow("16 door shop") << 16 << 0 << "btnYes" << QStringList{} << QString();
    QTest::newRow("9 logout no") << 9 << 0 << "btnNo" << QStringList{} << QString();
  }
  void dispatcher()
  {
    QFETCH(int, msgType);
    QFETCH(int, dialogType);
    QFETCH(QString, button);
    QFETCH(QString, next);
    TDialogFixture f;
    QSignalSpy login(f.Form.LoginAction, &QAction::triggered);
    // Every question carries 42 as its target, which is why each expected call ends in 42.
    f.Form.ShowMessageDlg(QStringLiteral("question"), dialogType, msgType, 42);
    f.Press(button.toLatin1());
    QTEST(f.Calls(), "calls");
    // The form's result must be the Tag of the button pressed.
    QCOMPARE(f.Form.MsgResult(), f.Dialog()->ButtonPressed());
    // The dialog stays shown only when the answer opened a next message.
    QCOMPARE(f.DialogShown(), !next.isEmpty());
    if (!next.isEmpty())
      QCOMPARE(f.Dialog()->MessageText(), next);
    QCOMPARE(login.count(), 0);
  }

  void answersNeedTheirTarget()
  {
    // Without a punch list or a receiving frame every answer is ignored.
    TDialogFixture f(false);
    // For each type, the form still records the type and closes the dialog, even though no frame
    // is there to be called.
    for (int msgType : {2, 3, 4, 5, 7, 8, 13, 14, 15}) {
      f.Form.ShowMessageDlg(QStringLiteral("q"), 0, msgType, 1);
      f.Press("btnYes");
      QCOMPARE(f.Form.MsgType(), msgType);
      QVERIFY(!f.DialogShown());
    }
  }

  void discardTakesTheWaitingCode()
  {
    TDialogFixture f;
    // A text target reaches the receiving frame unchanged, just as a number does.
    f.Form.ShowMessageDlg(QStringLiteral("All Pictures Will Be Discarded - Continue?"), 0, 3,
                          QStringLiteral("S-1001"));
    f.Press("btnYes");
    QCOMPARE(f.Receiving->Calls, QStringList{"DiscardAnswered S-1001"});
  }

  void failedSendIsShown()
  {
    TDialogFixture f;
    // A failed send opens an information dialog with the error. Its OK button carries type 0, so
    // nothing more is called.
    f.Receiving->SendError = QStringLiteral("upload refused");
    f.Form.ShowMessageDlg(QStringLiteral("Send Information To Server?"), 0, 2);
    f.Press("btnYes");
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("upload refused"));
    QCOMPARE(f.Dialog()->lbDialogType->text(), QStringLiteral("Information"));
    f.Press("btnOK");
    QCOMPARE(f.Form.MsgType(), 0); // the error's OK has no action
    QCOMPARE(f.Receiving->Calls, QStringList{"SendAttachments"});
  }

  void failedInspectionAsksTheSeverity()
  {
    TDialogFixture f;
    // With Failed set, Yes on 13 asks for the severity next, and the chosen button stores 2.
    f.Receiving->Failed = true;
    f.Form.ShowMessageDlg(QStringLiteral("Same reading?"), 0, 13);
    f.Press("btnYes");
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("Please Enter Severity of Inspection Failure"));
    QCOMPARE(f.Dialog()->lbDialogType->text(), QStringLiteral("Severity"));
    f.Press("btnSeverityMed");
    QCOMPARE(f.Receiving->Calls, (QStringList{"SiteHazardConfirmed 1", "StoreSeverity 2"}));
  }

  void logoutYesLogsOut()
  {
    TDialogFixture f;
    // The ini starts with stored credentials. Yes must blank them and set UserLoginID to 0, clear
    // the form's login state and trigger the login action once.
    WriteConfigIni("[Data]\nUsername=ann\nPassword=pw\nUserLoginID=3\n");
    f.Form.SetUsername(QStringLiteral("ann"));
    f.Form.SetLoggedIn(true);
    QSignalSpy login(f.Form.LoginAction, &QAction::triggered);
    f.Form.LogoutAction->trigger();
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("Log Out of Application?"));
    f.Press("btnYes");
    QCOMPARE(login.count(), 1);
    QCOMPARE(f.Form.Username(), QString());
    QVERIFY(!f.Form.LoggedIn());
    QCOMPARE(ReadConfigIni(), QByteArray("[Data]\nUsername=\nPassword=\nUserLoginID=0\n"));
  }

  void questionsWaitForTheirTurn()
  {
    TDialogFixture f;
    // Two questions and a note are queued. Each is shown only after the one before it is answered,
    // in the order they were shown, and each answer calls with its own target.
    f.Form.ShowMessageDlg(QStringLiteral("first"), 0, 4, 1);
    f.Form.ShowMessageDlg(QStringLiteral("second"), 0, 5, 2);
    f.Form.ShowMessageDlg(QStringLiteral("note"), 1, 0);
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("first"));
    f.Press("btnYes");
    QCOMPARE(f.PunchList->Calls, QStringList{"Update true 1"});
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("second"));
    f.Press("btnNo");
    QCOMPARE(f.PunchList->Calls, (QStringList{"Update true 1", "Delete false 2"}));
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("note"));
    QVERIFY(f.Dialog()->btnOK->isVisible());
    f.Press("btnOK");
    QVERIFY(!f.DialogShown());
    // OK on the note calls nothing, so the count stays at two.
    QCOMPARE(f.PunchList->Calls.size(), 2);
  }

  // A severity question raised by an answer is shown before the clock question that was already
  // waiting.
  void theAnswersOwnQuestionComesBeforeTheQueue()
  {
    TDialogFixture f;
    f.Receiving->Failed = true;
    f.Form.ShowMessageDlg(QStringLiteral("Same reading?"), 0, 13);
    f.Form.ShowMessageDlg(QStringLiteral("clock?"), 0, 4, 9);
    f.Press("btnYes");
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("Please Enter Severity of Inspection Failure"));
    f.Press("btnSeverityHigh");
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("clock?"));
    f.Press("btnYes");
    QCOMPARE(f.PunchList->Calls, QStringList{"Update true 9"});
  }

  // Information and working messages replace whatever such message is shown, and HideMessageDlg
  // closes a working message.
  void informationAndWorkingAreReplaced()
  {
    TDialogFixture f;
    f.Form.ShowMessageDlg(QStringLiteral("Working..."), 2, 0);
    f.Form.ShowMessageDlg(QStringLiteral("done"), 1, 0);
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("done"));
    f.Form.ShowMessageDlg(QStringLiteral("again"), 1, 0);
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("again"));
    f.Form.ShowMessageDlg(QStringLiteral("Working..."), 2, 0);
    f.Form.HideMessageDlg();
    QVERIFY(!f.DialogShown());
  }

  // HideMessageDlg leaves an unanswered question on screen.
  void workingCannotHideAWaitingQuestion()
  {
    TDialogFixture f;
    f.Form.ShowMessageDlg(QStringLiteral("q"), 0, 4, 1);
    f.Form.HideMessageDlg();
    QVERIFY(f.DialogShown());
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("q"));
  }

  // The working message queued behind the question is dropped when the work ends, while the note
  // queued after it is still shown.
  void workingQueuedBehindAQuestionIsDropped()
  {
    TDialogFixture f;
    f.Form.ShowMessageDlg(QStringLiteral("q"), 0, 4, 1);
    f.Form.ShowMessageDlg(QStringLiteral("Working..."), 2, 0);
    f.Form.ShowMessageDlg(QStringLiteral("note"), 1, 0);
    f.Form.HideMessageDlg(); // the work is done before the question is answered
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("q"));
    f.Press("btnNo");
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("note"));
    f.Press("btnOK");
    QVERIFY(!f.DialogShown());
  }

  void scannerKeepsTheFocus()
  {
    TDialogFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.Form));
    // A line edit stands in for a scanner field and keeps the focus while the question is shown.
    // Typed keys and Enter neither reach it nor answer the question, and lbRefused appears
    // instead.
    auto *scanner = new QLineEdit(f.Form.Layout1);
    scanner->show();
    scanner->setFocus();
    f.Form.ShowMessageDlg(QStringLiteral("Clock Employee Back In?"), 0, 8, 5);
    QCOMPARE(QApplication::focusWidget(), scanner);
    // The scan does not reach the screen behind the question, and Enter does not answer it.
    QTest::keyClicks(scanner, QStringLiteral("E-17"));
    QTest::keyClick(scanner, Qt::Key_Return);
    QCOMPARE(scanner->text(), QString());
    QVERIFY(f.DialogShown());
    QVERIFY(f.Dialog()->lbRefused->isVisible());
    QVERIFY(f.PunchList->Calls.isEmpty());
    f.Press("btnNo");
    // After the answer, the focus is still on the field.
    QCOMPARE(QApplication::focusWidget(), scanner);
  }

  // However long the message, the box shows all of it inside the window.
  void longMessagesShowWhole_data()
  {
    // Each row gives a message and says whether the refusal line is shown under it.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("refused"); // with the line that refuses typed keys under it
    QTest::newRow("one line") << "Invalid Login Credentials" << false;
    const QString warning = QStringLiteral(
        "Warning: The password could not be saved in the credential store: Failed to unlock the "
        "keyring: the Secret Service did not answer (org.freedesktop.DBus.Error.ServiceUnknown: The name "
        "org.freedesktop.secrets was not provided by any .service files)");
    QTest::newRow("credential store warning") << warning << false;
    QTest::newRow("warning and refusal") << warning << true;
    QTest::newRow("a word wider than the box")
        << "Start the program as another user, or with QTWEBENGINE_DISABLE_SANDBOX=1 to run the web engine."
        << false;
    QTest::newRow("an address") << "No answer from https://qvx-application-server.example.com:8443/ems/"
                                   "TimeClock/FDMTTimeClock?department=12"
                                << true;
  }
  void longMessagesShowWhole()
  {
    QFETCH(QString, message);
    QFETCH(bool, refused);
    TDialogFixture f;
    // The smallest phone size is used, so long texts must wrap within 360 px.
    f.Form.resize(360, 640);
    QVERIFY(QTest::qWaitForWindowExposed(&f.Form));
    f.Form.ShowMessageDlg(message, dtOK, msgNone);
    TWaitFrame *d = f.Dialog();
    if (refused) {
      d->SetRefusalText(QStringLiteral("Typing not taken: press OK first."));
      d->lbRefused->show();
    }
    QCoreApplication::processEvents(); // the layouts settle
    for (QLabel *label : {d->MessageLabel, d->lbRefused}) {
      if (!label->isVisible())
        continue;
      // Each label must be tall enough for its wrapped text at its width, and it must lie inside
      // the form.
      QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->objectName()));
      const QRect onForm(label->mapTo(&f.Form, QPoint(0, 0)), label->size());
      QVERIFY(f.Form.rect().contains(onForm));
    }
    // No line runs past the label's edge: a word too wide for it wraps too.
    QCOMPARE(d->MessageText(), message);
    // The label's text is laid out again with word wrap at the label's content width. No line may
    // be wider than that width, which means even an unbroken word has to wrap.
    const int width = d->MessageLabel->contentsRect().width();
    QTextLayout layout(d->MessageLabel->text(), d->MessageLabel->font());
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      QVERIFY2(line.naturalTextWidth() <= width,
               qPrintable(d->MessageLabel->text().mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    // The panel stays at least 236 px tall, and OK ends inside PnlConfirm, so the button is never
    // cut off.
    QVERIFY(d->Rectangle2->height() >= 236);
    QVERIFY(d->btnOK->isVisible());
    QVERIFY(d->btnOK->geometry().bottom() < d->PnlConfirm->height());
  }

  void darkStyleDrawsWhiteTexts()
  {
    // With the style left unspecified, the dialog's message and its Yes, No and OK buttons must
    // draw in white.
    auto style = std::make_unique<TMemoryInterfaceStyleService>();
    style->SetStyle(TInterfaceStyle::Unspecified);
    TInterfaceStyleServices::Set(std::move(style));
    TDialogFixture f;
    f.Form.ShowMessageDlg(QStringLiteral("x"), 0, 0);
    TWaitFrame *d = f.Dialog();
    QCOMPARE(d->MessageLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
    for (QPushButton *b : {d->btnYes, d->btnNo, d->btnOK})
      QCOMPARE(b->palette().color(QPalette::ButtonText), QColor(Qt::white));
  }

  void messageTextFromAnotherThread()
  {
    TDialogFixture f;
    f.Form.ShowMessageDlg(QStringLiteral("Working..."), 2, 0);
    // UpdateMessageText is called on a pool thread. QTRY_VERIFY keeps the event loop running while
    // it waits, so a change passed back to the GUI thread can land before the text is compared.
    QFuture<void> worker =
        QtConcurrent::run([d = f.Dialog()] { d->UpdateMessageText(QStringLiteral("3 of 5"), true); });
    QTRY_VERIFY(worker.isFinished());
    QCOMPARE(f.Dialog()->MessageText(), QStringLiteral("3 of 5"));
  }

  void progressTurnsWhileShown()
  {
    TProgressFrame frame;
    frame.ShowActivity();
    QVERIFY(frame.isVisible());
    // The animation loops without end (loop count -1) while the frame is shown, and the rotation
    // angle must move. HideActivity stops it.
    QCOMPARE(frame.ProgFloatAnimation->state(), QAbstractAnimation::Running);
    QCOMPARE(frame.ProgFloatAnimation->loopCount(), -1);
    QTRY_VERIFY(frame.RotationAngle() > 0);
    frame.HideActivity();
    QVERIFY(!frame.isVisible());
    QCOMPARE(frame.ProgFloatAnimation->state(), QAbstractAnimation::Stopped);
  }

  void pressWithoutHandlerIsIgnored()
  {
    // A bare frame, outside the form and with no handler set, records no press, so ButtonPressed
    // stays 0.
    TWaitFrame frame;
    frame.show();
    QTest::mouseClick(frame.btnOK, Qt::LeftButton);
    QCOMPARE(frame.ButtonPressed(), 0);
  }
};

QTEST_MAIN(TestWaitDialog)
#include "tst_WaitDialog.moc"
