/*
 * Scrolls one control vertically by moving an inner content widget up by the viewport offset; the
 * box clips whatever lies outside it. RealignContent sizes the control, takes the content bounds
 * as the box united with the control and then passed to the callback, resizes the content to their
 * bottom, and re-clamps the offset, so every resize or content change goes through it.
 */
#include "VertScrollBox.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TVertScrollBox::TVertScrollBox(QWidget *parent) : QWidget(parent)
{
  FContent = new QWidget(this);
  FContent->setObjectName(QStringLiteral("ScrollContent"));
}

void TVertScrollBox::SetContentControl(QWidget *control)
{
  FControl = control;
  if (control)
    control->setParent(FContent);
  RealignContent();
}

void TVertScrollBox::RealignContent()
{
  if (FControl) {
    if (FAlign == TAlign::Client)
      FControl->setGeometry(0, 0, width(), height());
    else
      FControl->setGeometry(0, FControl->y(), width(), FControl->height());
  }
  QRectF bounds(0, 0, width(), height());
  if (FControl)
    bounds = bounds.united(QRectF(FControl->geometry()));
  if (FOnCalcContentBounds)
    FOnCalcContentBounds(bounds);
  FContentBounds = bounds;
  // The height is rounded up so a fractional bottom still fits: 300.4 gives 301.
  FContent->resize(width(), int(std::ceil(bounds.bottom())));
  SetViewportPosition(ViewportPosition());
}

void TVertScrollBox::SetViewportPosition(QPointF position)
{
  // Content 500 high in a box 200 high allows offsets 0 to 300; content no taller than the box
  // allows only 0.
  const int maxY = std::max(0, FContent->height() - height());
  FViewportY = std::clamp(int(std::lround(position.y())), 0, maxY);
  FContent->move(0, -FViewportY);
}

void TVertScrollBox::resizeEvent(QResizeEvent *)
{
  RealignContent();
}

void TVertScrollBox::wheelEvent(QWheelEvent *event)
{
  const int step = event->angleDelta().y() / 4; // whole pixels: a wheel notch (120) scrolls 30
  SetViewportPosition({0.0, double(FViewportY - step)});
  event->accept();
}
