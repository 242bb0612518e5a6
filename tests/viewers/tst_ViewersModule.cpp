/*
 * Checks the viewers as wired into the real TfrmKestrowClient. Its ShowPictureAction must open the
 * zoom form full screen with the captured picture. The content shown in Layout1 must turn double
 * clicks on lstHistory and dbgImage into calls on the frame, and Ctrl + wheel on any TImage into a
 * zoom. TFakeTapFrame stands in as that content, and its Calls record what arrived. Each test
 * resets the globals and registers the viewers module first, then clears the registered modules
 * afterwards.
 */
#include "app/KestrowClient.h"
#include "viewers/ImageControl.h"
#include "viewers/ImageZoomU.h"
#include "viewers/ViewersModule.h"

#include "ShellTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The receiving frame as the main form's gestures see it: its picture list and attachments grid.
class TFakeTapFrame : public QWidget, public IPictureTaps {
public:
  // The two object names are what the tap dispatch looks for. The list has an item so a double
  // click lands on a row.
  explicit TFakeTapFrame(QWidget *parent = nullptr) : QWidget(parent)
  {
    auto *layout = new QVBoxLayout(this);
    lstHistory = new QListWidget(this);
    lstHistory->setObjectName(QStringLiteral("lstHistory"));
    lstHistory->addItem(QStringLiteral("12345-IMG1"));
    dbgImage = new QLabel(QStringLiteral("attachments"), this);
    dbgImage->setObjectName(QStringLiteral("dbgImage"));
    dbgImage->setMinimumHeight(100);
    layout->addWidget(lstHistory);
    layout->addWidget(dbgImage);
  }
  QListWidget *lstHistory = nullptr;
  QLabel *dbgImage = nullptr;
  QStringList Calls;
  void dbgImageDblClick() override { Calls << QStringLiteral("dbgImageDblClick"); }
  void lstHistoryDblClick() override { Calls << QStringLiteral("lstHistoryDblClick"); }
};

} // namespace

// The viewers on the real main form: its picture action and the gestures of its content.
class tst_ViewersModule : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    ResetGlobals();
    RegisterViewersModule();
  }
  void cleanup() { TShellModules::Clear(); }
  void pictureActionShowsTheZoomForm();
  void gesturesOfTheContent();
};

void tst_ViewersModule::pictureActionShowsTheZoomForm()
{
  TTestDataDir dir;
  TfrmKestrowClient form;
  form.show();
  QPixmap picture(30, 20);
  picture.fill(Qt::green);
  CapturedImage() = picture;
  form.ShowPictureAction->trigger();
  QVERIFY(PinchZoom);
  QVERIFY(PinchZoom->isVisible());
  // The zoom form's window must belong to the main form.
  QCOMPARE(PinchZoom->window()->parentWidget(), &form);
  QCOMPARE(PinchZoom->Image1->Bitmap().toImage().pixelColor(0, 0), QColor(Qt::green));
  // The form must cover the whole screen the main form is on.
  QCOMPARE(PinchZoom->geometry(), form.screen()->geometry());
}

void tst_ViewersModule::gesturesOfTheContent()
{
  TTestDataDir dir;
  TfrmKestrowClient form;
  form.resize(420, 800);
  // The fake frame goes into Layout1 through the form's FrameStand1, the same way real content
  // would.
  form.FKestrowFrame = form.FrameStand1->NewFrame<TFakeTapFrame>(form.Layout1);
  auto *frame = static_cast<TFakeTapFrame *>(form.FKestrowFrame->FrameWidget());
  form.FKestrowFrame->Show();
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QTest::mouseDClick(frame->lstHistory->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
  QTest::mouseDClick(frame->dbgImage, Qt::LeftButton, {}, QPoint(30, 10));
  // Both double clicks arrive, in the order they were made.
  QCOMPARE(frame->Calls, (QStringList{"lstHistoryDblClick", "dbgImageDblClick"}));

  // Any image on the content zooms under Ctrl + wheel.
  auto *image = new TImage(frame->dbgImage);
  image->SetBoundsRect(QRectF(0, 0, 60, 40));
  image->show();
  const QPointF at(30, 20);
  QWheelEvent wheel(at, image->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(image, &wheel);
  // 60x40 grows by 20 on each side to 80x60 around the centre 30,20, which moves the corner to
  // -10,-10.
  QCOMPARE(image->BoundsRect(), QRectF(-10, -10, 80, 60));
}

QTEST_MAIN(tst_ViewersModule)
#include "tst_ViewersModule.moc"
