/*
 * Paints a bitmap fitted and centred inside the widget, and keeps fractional bounds that follow
 * the widget's geometry only when something other than SetBoundsRect moved or resized it.
 */
#include "ImageControl.h"

#include <QPainter>

TImage::TImage(QWidget *parent) : QWidget(parent), FBounds(geometry()) {}

void TImage::SetBitmap(const QPixmap &bitmap)
{
  FBitmap = bitmap;
  update();
}

void TImage::SetBoundsRect(const QRectF &bounds)
{
  FBounds = bounds;
  setGeometry(bounds.toRect());
}

void TImage::FollowGeometry()
{
  // The geometry that SetBoundsRect set matches the rounded bounds, so the fraction those bounds
  // carry is kept (say x 10.4, shown at 10).
  if (geometry() != FBounds.toRect())
    FBounds = QRectF(geometry());
}

void TImage::moveEvent(QMoveEvent *event)
{
  FollowGeometry();
  QWidget::moveEvent(event);
}

void TImage::resizeEvent(QResizeEvent *event)
{
  FollowGeometry();
  QWidget::resizeEvent(event);
}

void TImage::paintEvent(QPaintEvent *)
{
  if (FBitmap.isNull())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSize fitted = FBitmap.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.drawPixmap(target, FBitmap);
}
