/*
 * Tests the pinch zoom shared by the zoom form, the main form's layout and the picture and bitmap
 * frames, along with tap dispatch and the input feeder. PinchZoomBounds is checked on its own
 * first. TViewerUnderTest then builds each viewer, and Pinch feeds it begin, middle and end zoom
 * events through that viewer's own handler. The checks cover the resulting size, the unchanged
 * centre and the stored last distance. Layout1Gesture sends double and long taps to an
 * IPictureTaps receiver, chosen by the exact object name of the control under the point.
 * TGestureFeeder turns Ctrl + wheel, double clicks and held presses into gesture events.
 */
#include "viewers/Frames.Bitmap.h"
#include "viewers/Frames.Picture.h"
#include "viewers/Gestures.h"
#include "viewers/ImageControl.h"
#include "viewers/ImageZoomU.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

namespace {

// A gesture as a list of zoom distances: the first is the beginning, the last the end.
void Pinch(const std::function<void(const TGestureEventInfo &)> &feed, const QPointF &at,
           const QList<int> &distances)
{
  // The first event gets gfBegin, the last gets gfEnd and those between get no flags. A
  // one-element list therefore gets gfBegin only.
  for (int i = 0; i < distances.size(); ++i) {
    const int flags = i == 0 ? gfBegin : i == distances.size() - 1 ? gfEnd : 0;
    feed({igiZoom, at, flags, distances[i]});
  }
}

// A single-colour pixmap, so a test can identify which picture a viewer shows from one pixel.
QPixmap Filled(const QColor &colour, const QSize &size = {40, 20})
{
  QPixmap pixmap(size);
  pixmap.fill(colour);
  return pixmap;
}

// Records what a tap reached.
class TTaps : public IPictureTaps {
public:
  // The names of the called handlers, in call order.
  QStringList Calls;
  void dbgImageDblClick() override { Calls << QStringLiteral("dbgImageDblClick"); }
  void lstHistoryDblClick() override { Calls << QStringLiteral("lstHistoryDblClick"); }
};

// Which viewer TViewerUnderTest builds. Each one reaches the zoom through its own gesture handler.
enum TMember { mZoomForm, mLayout, mPictureFrame, mBitmapFrame };

// One owner with an image at the given bounds, fed through the member's own handler.
struct TViewerUnderTest {
  std::unique_ptr<QWidget> Owner;
  TImage *Image = nullptr;
  std::function<void(const TGestureEventInfo &)> Feed;
  // Where this viewer keeps the distance of its latest zoom event. It stays null for the bitmap
  // frame, whose value Last reads through a member call instead.
  int *LastDistance = nullptr;

  // The Owner takes ownership of the widget it builds. The Image belongs to that widget, so both
  // are freed when the Owner goes.
  TViewerUnderTest(TMember member, const QRectF &bounds)
  {
    bool handled = false;
    switch (member) {
    case mZoomForm: {
      auto *form = new TPinchZoom(nullptr);
      Owner.reset(form);
      Image = form->Image1;
      // `handled` is copied into the lambda, and `mutable` lets the handler write to that copy on
      // each call.
      Feed = [form, handled](const TGestureEventInfo &e) mutable { form->FormGesture(form, e, handled); };
      LastDistance = &ImageZoomLastDistance();
      break;
    }
    case mLayout: {
      Owner = std::make_unique<QWidget>();
      Image = new TImage(Owner.get());
      QWidget *layout = Owner.get();
      // The main form's case: a plain widget with one TImage child, zoomed through the free
      // function Layout1Gesture with no tap receiver.
      Feed = [layout](const TGestureEventInfo &e) { Layout1Gesture(layout, e, nullptr); };
      LastDistance = &ImageZoomLastDistance();
      break;
    }
    case mPictureFrame: {
      auto *frame = new TPictureFrame;
      Owner.reset(frame);
      Image = frame->Image1;
      Feed = [frame, handled](const TGestureEventInfo &e) mutable { frame->FrameGesture(frame, e, handled); };
      LastDistance = &TPictureFrame::LastDistance();
      break;
    }
    case mBitmapFrame: {
      auto *frame = new TBitmapFrame;
      Owner.reset(frame);
      Image = frame->Image1;
      Feed = [frame, handled](const TGestureEventInfo &e) mutable { frame->FrameGesture(frame, e, handled); };
      break;
    }
    }
    // The owner is sized before the bounds are set, so the image has room around it at any of the
    // bounds used here.
    Owner->resize(600, 500);
    Image->SetBoundsRect(bounds);
  }
  int Last() const
  {
    if (LastDistance)
      return *LastDistance;
    // Only the bitmap-frame case leaves LastDistance null, so the cast matches what the
    // constructor built.
    return static_cast<TBitmapFrame *>(Owner.get())->LastDistance();
  }
};

} // namespace

class tst_PictureViewers : public QObject {
  Q_OBJECT
private slots:
  void zoomBounds_data();
  void zoomBounds();
  void everyViewerZooms_data();
  void everyViewerZooms();
  void labelLeftAlone();
  void zoomFormKeepsItsZoomForTheNextPicture();
  void tapDispatch_data();
  void tapDispatch();
  void feederTurnsInputIntoGestures();
  void pressHeldIsALongTap();
  void closeButtons();
};

void tst_PictureViewers::zoomBounds_data()
{
  QTest::addColumn<QRectF>("bounds");
  QTest::addColumn<int>("d");
  QTest::addColumn<QRectF>("expected");
  // Each side grows by d, half on each edge. For example, 200x100 with d = 30 becomes 230x130, and
  // the corner moves from 100,100 to 85,85.
  QTest::newRow("grows both sides alike") << QRectF(100, 100, 200, 100) << 30 << QRectF(85, 85, 230, 130);
  QTest::newRow("shrinks both sides alike") << QRectF(100, 100, 200, 100) << -10 << QRectF(105, 105, 190, 90);
  QTest::newRow("odd change keeps the centre") << QRectF(0, 0, 20, 20) << 3 << QRectF(-1.5, -1.5, 23, 23);
  // 200x100 with d = -90 gives 110x10, and the height is raised to 16. Keeping the centre 200,150
  // puts the corner at 145,142.
  QTest::newRow("short side stops at 16") << QRectF(100, 100, 200, 100) << -90 << QRectF(145, 142, 110, 16);
  QTest::newRow("both sides stop at 16") << QRectF(100, 100, 200, 100) << -500 << QRectF(192, 142, 16, 16);
  // The 10-wide side would go below 16 but stays at 10 rather than shrinking. The 40-high side
  // becomes 10 and is raised to 16, so y = 20 - 8 = 12.
  QTest::newRow("a smaller image shrinks no further") << QRectF(0, 0, 10, 40) << -30 << QRectF(0, 12, 10, 16);
  QTest::newRow("a smaller image still grows") << QRectF(0, 0, 10, 10) << 4 << QRectF(-2, -2, 14, 14);
}

void tst_PictureViewers::zoomBounds()
{
  QFETCH(QRectF, bounds);
  QFETCH(int, d);
  QFETCH(QRectF, expected);
  const QRectF got = PinchZoomBounds(bounds, d);
  QCOMPARE(got, expected);
  // Whatever clamping happens, the centre must not move.
  QCOMPARE(got.center(), bounds.center());
}

void tst_PictureViewers::everyViewerZooms_data()
{
  QTest::addColumn<int>("member");
  QTest::addColumn<QList<int>>("distances");
  QTest::addColumn<QSizeF>("expected");
  const QList<std::pair<const char *, TMember>> members = {{"zoom form", mZoomForm},
                                                           {"main form", mLayout},
                                                           {"picture frame", mPictureFrame},
                                                           {"bitmap frame", mBitmapFrame}};
  for (const auto &[name, member] : members) {
    // The size change is the last distance minus the one at gfBegin: 130 - 100 = 30 on each side.
    QTest::addRow("%s: 200x100 to 230x130", name)
        << int(member) << QList<int>{100, 110, 130, 130} << QSizeF(230, 130);
    QTest::addRow("%s: smaller distance shrinks", name)
        << int(member) << QList<int>{100, 90, 90} << QSizeF(190, 90);
    // 20 - 300 = -280 would make both sides negative, so both stop at 16.
    QTest::addRow("%s: never below 16", name)
        << int(member) << QList<int>{300, 100, 20, 20} << QSizeF(16, 16);
    // Two gestures in a row: 105 - 100 adds 5, then 410 - 400 adds 10, for 215x115. The second
    // gesture starts from its own 400 and not from the first one's last 105.
    QTest::addRow("%s: each gesture from its own start", name)
        << int(member) << QList<int>{100, 105, 105, 400, 410, 410} << QSizeF(215, 115);
  }
}

void tst_PictureViewers::everyViewerZooms()
{
  QFETCH(int, member);
  QFETCH(QList<int>, distances);
  QFETCH(QSizeF, expected);
  TViewerUnderTest viewer(TMember(member), QRectF(150, 150, 200, 100));
  const QPointF centre = viewer.Image->BoundsRect().center();
  const QPointF at = centre; // a shrunk image is still under it
  // Only the six-distance rows hold two gestures, split into three events each.
  if (distances.size() == 6) {
    Pinch(viewer.Feed, at, distances.mid(0, 3));
    Pinch(viewer.Feed, at, distances.mid(3));
  } else {
    Pinch(viewer.Feed, at, distances);
  }
  QCOMPARE(viewer.Image->BoundsRect().size(), expected);
  QCOMPARE(viewer.Image->BoundsRect().center(), centre);
  // The widget's integer geometry must follow the fractional bounds.
  QCOMPARE(viewer.Image->geometry(), viewer.Image->BoundsRect().toRect());
  // Each viewer keeps the distance of the final event.
  QCOMPARE(viewer.Last(), distances.last());
}

void tst_PictureViewers::labelLeftAlone()
{
  QWidget layout;
  layout.resize(400, 300);
  auto *label = new QLabel(QStringLiteral("Note"), &layout);
  label->setGeometry(10, 10, 200, 100);
  auto *image = new TImage(&layout);
  image->SetBoundsRect(QRectF(10, 150, 200, 100));
  // A sentinel: any zoom handling would overwrite it, so seeing 77 afterwards proves the gesture
  // was ignored.
  ImageZoomLastDistance() = 77;

  // The point 50,50 is over the label, not the image. Only images zoom, so neither widget moves.
  Pinch([&](const TGestureEventInfo &e) { Layout1Gesture(&layout, e, nullptr); }, QPointF(50, 50),
        {100, 150, 150});
  QCOMPARE(label->geometry(), QRect(10, 10, 200, 100));
  QCOMPARE(image->BoundsRect(), QRectF(10, 150, 200, 100));
  QCOMPARE(ImageZoomLastDistance(), 77);

  // Outside every control, too.
  Pinch([&](const TGestureEventInfo &e) { Layout1Gesture(&layout, e, nullptr); }, QPointF(390, 290),
        {100, 150, 150});
  QCOMPARE(ImageZoomLastDistance(), 77);
}

void tst_PictureViewers::zoomFormKeepsItsZoomForTheNextPicture()
{
  // Drops any form left by an earlier test, so the first show below has to create a new one.
  delete PinchZoom.data();
  QWidget main;
  main.resize(420, 700);
  CapturedImage() = Filled(Qt::red);
  ShowPictureActionExecute(&main);
  QVERIFY(PinchZoom);
  TPinchZoom *form = PinchZoom;
  QVERIFY(form->isVisible());
  QVERIFY(form->isFullScreen());
  QCOMPARE(form->parentWidget(), &main);
  QCOMPARE(form->Image1->Bitmap().toImage().pixelColor(0, 0), QColor(Qt::red));
  QCOMPARE(form->Image1->BoundsRect().size(), QSizeF(TPinchZoom::DesignWidth, TPinchZoom::DesignHeight));

  bool handled = false;
  const QPointF at = form->Image1->BoundsRect().center();
  for (auto [flags, distance] : {std::pair{int(gfBegin), 100}, {0, 120}, {int(gfEnd), 120}})
    form->FormGesture(form, {igiZoom, at, flags, distance}, handled);
  const QRectF zoomed = form->Image1->BoundsRect();
  // A gesture from 100 to 120 adds 20 to each side of the design size.
  QCOMPARE(zoomed.size(), QSizeF(TPinchZoom::DesignWidth + 20, TPinchZoom::DesignHeight + 20));

  form->btnClose->click();
  QVERIFY(!form->isVisible());
  // Closing only hides the form. The next ShowPictureActionExecute reuses it, as row 379 checks.
  QVERIFY(PinchZoom); // hidden, kept

  CapturedImage() = Filled(Qt::blue);
  ShowPictureActionExecute(&main);
  QCOMPARE(PinchZoom.data(), form);
  QVERIFY(form->isVisible());
  QCOMPARE(form->Image1->Bitmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
  // The new picture is shown at the zoomed bounds, not reset to the design size.
  QCOMPARE(form->Image1->BoundsRect(), zoomed);
  delete form;
}

void tst_PictureViewers::tapDispatch_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("gesture");
  // With this set, a QListWidget stands under the point, so childAt returns its viewport child
  // rather than the list itself.
  QTest::addColumn<bool>("onViewport"); // the point on a list's scrolling area, not on the list itself
  QTest::addColumn<QStringList>("calls");
  const QStringList history{QStringLiteral("lstHistoryDblClick")};
  const QStringList grid{QStringLiteral("dbgImageDblClick")};
  QTest::newRow("double tap on lstHistory") << "lstHistory" << int(igiDoubleTap) << false << history;
  QTest::newRow("long tap on lstHistory") << "lstHistory" << int(igiLongTap) << false << history;
  QTest::newRow("double tap on dbgImage") << "dbgImage" << int(igiDoubleTap) << false << grid;
  QTest::newRow("long tap on dbgImage") << "dbgImage" << int(igiLongTap) << false << grid;
  QTest::newRow("the list's viewport stands for the list")
      << "lstHistory" << int(igiDoubleTap) << true << history;
  // Names must match exactly: an added suffix or a different letter case reaches no handler.
  QTest::newRow("names compare exactly") << "lstHistory1" << int(igiDoubleTap) << false << QStringList();
  QTest::newRow("letter case counts") << "dbgimage" << int(igiDoubleTap) << false << QStringList();
  QTest::newRow("another control") << "lbMessage" << int(igiDoubleTap) << false << QStringList();
  QTest::newRow("a zoom is no tap") << "lstHistory" << int(igiZoom) << false << QStringList();
  QTest::newRow("an unknown gesture") << "dbgImage" << 263 << false << QStringList();
}

void tst_PictureViewers::tapDispatch()
{
  QFETCH(QString, name);
  QFETCH(int, gesture);
  QFETCH(bool, onViewport);
  QFETCH(QStringList, calls);
  QWidget layout;
  layout.resize(400, 400);
  QWidget *control = nullptr;
  if (onViewport) {
    auto *list = new QListWidget(&layout);
    list->setGeometry(20, 20, 200, 200);
    control = list;
  } else {
    control = new QLabel(QStringLiteral("x"), &layout);
    control->setGeometry(20, 20, 200, 200);
  }
  control->setObjectName(name);
  // The list's viewport has its final geometry only once the window is shown, which row 428
  // depends on.
  layout.show(); // the list lays out its viewport
  QVERIFY(QTest::qWaitForWindowExposed(&layout));
  if (onViewport)
    QCOMPARE(layout.childAt(100, 100)->objectName(), QStringLiteral("qt_scrollarea_viewport"));

  TTaps taps;
  Layout1Gesture(&layout, {gesture, QPointF(100, 100), 0, 0}, &taps);
  QCOMPARE(taps.Calls, calls);

  // Nothing under the point, or no receiving frame: ignored.
  taps.Calls.clear();
  // 300,300 lies outside the 20..220 control. The next call has a point on the control but passes
  // no receiver.
  Layout1Gesture(&layout, {gesture, QPointF(300, 300), 0, 0}, &taps);
  Layout1Gesture(&layout, {gesture, QPointF(100, 100), 0, 0}, nullptr);
  QVERIFY(taps.Calls.isEmpty());
}

void tst_PictureViewers::feederTurnsInputIntoGestures()
{
  // A window away from the screen's corner: the gesture's point is the window's own.
  QWidget window;
  // The window is placed away from the screen's corner so that screen and window coordinates
  // differ, which row 469 depends on.
  window.setGeometry(137, 91, 500, 400);
  auto *layout = new QWidget(&window);
  layout->setGeometry(30, 40, 460, 350);
  auto *image = new TImage(layout);
  image->SetBoundsRect(QRectF(10, 10, 100, 50));
  auto *list = new QListWidget(layout);
  list->setObjectName(QStringLiteral("lstHistory"));
  list->setGeometry(200, 10, 200, 200);
  list->addItem(QStringLiteral("12345-IMG1"));
  TTaps taps;
  QList<TGestureEventInfo> seen;
  new TGestureFeeder(layout, [&](const TGestureEventInfo &e) {
    seen << e;
    Layout1Gesture(layout, e, &taps);
  });
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));

  // Ctrl + one wheel notch over the image: one short zoom gesture around the point.
  const QPointF onImage(20, 20);
  // One notch is an angle delta of 120 with Ctrl held. The feeder turns it into begin, middle and
  // end zoom events, three in all.
  QWheelEvent up(onImage, image->mapToGlobal(onImage), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(image, &up);
  QCOMPARE(seen.size(), 3);
  // The image-local 20,20 plus the image's offset of 10,10 gives 30,30 in the layout's
  // coordinates.
  QCOMPARE(seen[1].Location, QPointF(30, 30)); // in the layout's coordinates
  // 100x50 grows by 20 on each side to 120x70 around the centre 60,35, which puts the corner at
  // 0,0.
  QCOMPARE(image->BoundsRect(), QRectF(0, 0, 120, 70));
  // Without Ctrl the wheel is no gesture.
  QWheelEvent plain(onImage, image->mapToGlobal(onImage), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(image, &plain);
  QCOMPARE(seen.size(), 3);
  QCOMPARE(image->BoundsRect(), QRectF(0, 0, 120, 70));

  // A double click on the list's items: one double tap, though the event passes through the list's
  // viewport and the list.
  seen.clear();
  // Sent to the viewport, the event is also offered to the list. The feeder must still produce a
  // single gesture, as row 483 checks.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  QCOMPARE(taps.Calls, QStringList{QStringLiteral("lstHistoryDblClick")});
  QCOMPARE(seen.size(), 1);
  QCOMPARE(seen[0].GestureID, int(igiDoubleTap));
}

void tst_PictureViewers::pressHeldIsALongTap()
{
  QWidget layout;
  layout.resize(300, 300);
  auto *grid = new QLabel(QStringLiteral("attachments"), &layout);
  grid->setObjectName(QStringLiteral("dbgImage"));
  grid->setGeometry(0, 0, 300, 300);
  TTaps taps;
  new TGestureFeeder(&layout, [&](const TGestureEventInfo &e) { Layout1Gesture(&layout, e, &taps); });
  layout.show();
  QVERIFY(QTest::qWaitForWindowExposed(&layout));

  // A short press is no long tap.
  QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(50, 50));
  // Released after 100 ms, then the test waits past the long-tap time to show that no late tap
  // fires.
  QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(50, 50), 100);
  QTest::qWait(TGestureFeeder::LongTapMs + 200);
  QVERIFY(taps.Calls.isEmpty());

  // A press that moves away is none either.
  QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(50, 50));
  // A move of 5 pixels beyond LongTapSlop cancels the pending long tap, even though the button
  // stays down past LongTapMs.
  QTest::mouseMove(grid, QPoint(50 + TGestureFeeder::LongTapSlop + 5, 50));
  QTest::qWait(TGestureFeeder::LongTapMs + 200);
  QVERIFY(taps.Calls.isEmpty());
  QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(65, 50));

  QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(50, 50));
  // A held, still press must end up as a long tap on dbgImage, which reaches dbgImageDblClick.
  // QTRY_COMPARE waits for the timer to fire.
  QTRY_COMPARE(taps.Calls, QStringList{QStringLiteral("dbgImageDblClick")});
  QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(50, 50));
}

void tst_PictureViewers::closeButtons()
{
  TPictureFrame picture;
  TBitmapFrame bitmap;
  // Clicks with no hook set must do nothing and must not fail.
  picture.btnClose->click(); // no hook: nothing happens
  bitmap.btnClose->click();
  int closed = 0;
  picture.SetOnClose([&] { ++closed; });
  bitmap.SetOnClose([&] { closed += 10; });
  picture.btnClose->click();
  bitmap.btnClose->click();
  // 1 from the picture frame plus 10 from the bitmap frame shows each hook ran exactly once.
  QCOMPARE(closed, 11);
  // The close button must be at least 44 pixels in both directions.
  QVERIFY(picture.btnClose->width() >= 44 && picture.btnClose->height() >= 44);
}

QTEST_MAIN(tst_PictureViewers)
#include "tst_PictureViewers.moc"
