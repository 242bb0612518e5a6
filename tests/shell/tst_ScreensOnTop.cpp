// What the user really sees on top of the window: a widget that is shown but drawn under another
// screen passes isVisible(), so these tests ask the window what lies at a point, and click there.
#include "app/Frames.Wait.h"
#include "app/KestrowClient.h"
#include "session/Frames.Config.h"
#include "session/Frames.Login.h"

#include "ShellFakes.h"
#include "ShellTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The widget a tap at the centre of `widget` reaches.
QWidget *WidgetOnTop(QWidget *widget)
{
  const QPoint global = widget->mapToGlobal(widget->rect().center());
  if (QWidget *top = QApplication::widgetAt(global))
    return top;
  QWidget *window = widget->window();
  return window->childAt(window->mapFromGlobal(global));
}

bool IsOnTop(QWidget *widget)
{
  QWidget *top = WidgetOnTop(widget);
  return top && (top == widget || widget->isAncestorOf(top));
}

// A tap in the window at the centre of `widget`, delivered to whatever lies there.
void TapWindowAt(QWidget *widget)
{
  QWidget *window = widget->window();
  const QPoint at = widget->mapTo(window, widget->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

} // namespace

class TestScreensOnTop : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    ResetGlobals();
    FDir = std::make_unique<TTestDataDir>();
  }
  void cleanup() { FDir.reset(); }

  void messageIsOnTop_data()
  {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("message");
    QTest::newRow("login screen") << "login"
                                  << "** Username is Required!";
    QTest::newRow("punch list") << "punch list"
                                << "An Error Occurred Processing Time Record!";
    QTest::newRow("configuration screen") << "configuration"
                                          << "Host IP Address is Required!";
    QTest::newRow("configuration over login") << "configuration over login"
                                              << "Host IP Address is Required!";
  }
  void messageIsOnTop()
  {
    QFETCH(QString, screen);
    QFETCH(QString, message);
    TLoopbackHost host;
    const bool hostUp = screen != QLatin1String("configuration");
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), hostUp ? host.Port() : ClosedLoopbackPort()));
    TfrmKestrowClient form;
    form.resize(420, 800);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    if (screen == QLatin1String("login")) {
      QVERIFY(form.FLoginFrame && IsOnTop(form.FLoginFrame->Frame()->edUsername));
      QTest::mouseClick(form.FLoginFrame->Frame()->btnLogin, Qt::LeftButton);
    } else if (screen == QLatin1String("punch list")) {
      form.FLoginFrame->Hide(0);
      form.FTimeClockFrame = form.FrameStand1->NewFrame<TFakePunchList>(form.Layout1);
      form.FTimeClockFrame->Show();
      QVERIFY(IsOnTop(PunchList()->ListView1()));
      form.ShowMessageDlg(message, 1, 0);
    } else {
      if (screen == QLatin1String("configuration over login")) {
        QVERIFY(form.FLoginFrame && form.FLoginFrame->Visible());
        form.ConfigAction->trigger();
      }
      TConfigFrame *config = form.FConfigFrame->Frame();
      QVERIFY(IsOnTop(config->edIPAddress));
      config->edIPAddress->selectAll();
      QTest::keyClick(config->edIPAddress, Qt::Key_Backspace);
      QTest::mouseClick(config->btnSave, Qt::LeftButton);
    }

    QVERIFY(form.FWaitFrame && form.FWaitFrame->Visible());
    TWaitFrame *dialog = form.FWaitFrame->Frame();
    QCOMPARE(dialog->MessageText(), message);
    QVERIFY2(IsOnTop(dialog->MessageLabel), qPrintable(WidgetOnTop(dialog->MessageLabel)->objectName()));
    QVERIFY(IsOnTop(dialog->btnOK));
    // The dialog dims the whole window, the tool bar and the screens' own bars included.
    QVERIFY(IsOnTop(dialog->BackgroundRectangle));
    QCOMPARE(dialog->geometry(), form.rect());
    const QImage window = form.grab().toImage();
    const QImage box = dialog->Panel1->grab().toImage();
    const QPoint origin = dialog->Panel1->mapTo(&form, QPoint(0, 0));
    QCOMPARE(window.copy(QRect(origin, box.size())).convertToFormat(QImage::Format_RGB32),
             box.convertToFormat(QImage::Format_RGB32));

    // A tap where the user sees OK closes the message.
    TapWindowAt(dialog->btnOK);
    QVERIFY(!form.FWaitFrame->Visible());
  }

  void cogOnLoginShowsTheConfiguration()
  {
    TLoopbackHost host;
    WriteConfigIni(ConfigFor(QStringLiteral("127.0.0.1"), host.Port()));
    TfrmKestrowClient form;
    form.resize(360, 640);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TLoginFrame *login = form.FLoginFrame->Frame();
    QVERIFY(IsOnTop(login->btnConfig));
    TapWindowAt(login->btnConfig);
    QVERIFY(form.FConfigFrame && form.FConfigFrame->Visible());
    TConfigFrame *config = form.FConfigFrame->Frame();
    for (QWidget *w :
         {static_cast<QWidget *>(config->lbMessageConfig), static_cast<QWidget *>(config->edIPAddress),
          static_cast<QWidget *>(config->btnTabConfigurationPrev)})
      QVERIFY2(IsOnTop(w), qPrintable(w->objectName()));
    // The title bar's Cancel goes back to the login screen.
    TapWindowAt(config->btnTabConfigurationPrev);
    QVERIFY(!form.FConfigFrame->Visible());
    QVERIFY(IsOnTop(login->edUsername));
  }

private:
  std::unique_ptr<TTestDataDir> FDir;
};

QTEST_MAIN(TestScreensOnTop)
#include "tst_ScreensOnTop.moc"
