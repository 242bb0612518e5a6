/*
 * Builds the frame the picture viewers share: a black window with a light tool bar and back
 * button, an image under it, and a gesture feeder that passes every gesture to the subclass.
 * PlaceImage runs at construction and on each resize. It always stretches the tool bar across the
 * top, but it places the image only until Zoom has seen a gesture change the image's bounds.
 */
#include "ImageViewer.h"

#include "ImageControl.h"
#include "framework/ui/Theme.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QToolButton>

QWidget *NewViewerToolBar(QWidget *parent, const QString &name, int leftMargin, QToolButton *&back)
{
  auto *toolBar = new QWidget(parent);
  toolBar->setObjectName(name);
  toolBar->setFixedHeight(Theme::TouchSize);
  toolBar->setAutoFillBackground(true);
  QPalette pal = toolBar->palette();
  pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  pal.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
  pal.setColor(QPalette::ButtonText, Qt::black);
  toolBar->setPalette(pal);
  auto *bar = new QHBoxLayout(toolBar);
  // Only the left side is inset, for the back button; the bar's content touches the top, right and
  // bottom edges.
  bar->setContentsMargins(leftMargin, 0, 0, 0);
  back = new QToolButton(toolBar);
  Theme::MakeBackButton(back);
  bar->addWidget(back);
  bar->addStretch();
  return toolBar;
}

TImageViewer::TImageViewer(QWidget *parent, Qt::WindowFlags flags, const QSize &designSize)
    : QWidget(parent, flags), FDesignSize(designSize)
{
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  Image1 = new TImage(this);
  Image1->setObjectName(QStringLiteral("Image1"));

  // After the image: a zoomed picture never covers the back button.
  ToolBar1 = NewViewerToolBar(this, QStringLiteral("ToolBar1"), 0, btnClose);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setAccessibleName(QStringLiteral("Back"));
  connect(btnClose, &QToolButton::clicked, this, [this] { CloseClicked(); });

  new TGestureFeeder(this, [this](const TGestureEventInfo &info) { Gesture(info); });
  PlaceImage();
}

void TImageViewer::Zoom(const TGestureEventInfo &EventInfo, int &lastDistance)
{
  const QRectF before = Image1->BoundsRect();
  ZoomGesture(this, EventInfo, lastDistance);
  // Only a real change of bounds marks the viewer as zoomed, so a zoom's beginning or end, or a
  // gesture off the image, keeps the automatic placement.
  if (Image1->BoundsRect() != before)
    FZoomed = true;
}

void TImageViewer::PlaceImage()
{
  ToolBar1->setGeometry(0, 0, width(), Theme::TouchSize);
  if (FZoomed)
    return;
  if (FDesignSize.isEmpty()) {
    // With no design size the image fills everything under the tool bar; a viewer shorter than the
    // bar gives a height of 0, never a negative one.
    Image1->SetBoundsRect(QRectF(0, Theme::TouchSize, width(), std::max(0, height() - Theme::TouchSize)));
    return;
  }
  // The halves are kept fractional: a 326-wide design in a 501-wide viewer starts at x 87.5.
  Image1->SetBoundsRect(
      QRectF(QPointF((width() - FDesignSize.width()) / 2.0, (height() - FDesignSize.height()) / 2.0),
             QSizeF(FDesignSize)));
}

void TImageViewer::resizeEvent(QResizeEvent *event)
{
  PlaceImage();
  QWidget::resizeEvent(event);
}
