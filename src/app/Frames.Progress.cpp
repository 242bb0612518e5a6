/*
 * Draws a darkened overlay with two thin concentric circles and a thick quarter arc, which a
 * looping animation turns 360 degrees each second. Each animation value is stored and triggers a
 * repaint. ShowActivity brings the overlay to the front and starts the turning; HideActivity stops
 * it and hides the overlay.
 */
#include "Frames.Progress.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
// The outer circle is 105 px across; the inner one is inset 5 px on each side, so it is 95 px.
const QColor ArcColour(0x00, 0xA5, 0x7D);
constexpr int CircleSize = 105;
constexpr int CenterInset = 5;
} // namespace

TProgressFrame::TProgressFrame(QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("ProgressFrame"));
  setFocusPolicy(Qt::NoFocus);
  ProgFloatAnimation = new QVariantAnimation(this);
  ProgFloatAnimation->setStartValue(0.0);
  ProgFloatAnimation->setEndValue(360.0);
  ProgFloatAnimation->setDuration(1000);
  // A loop count of -1 runs until HideActivity stops it.
  ProgFloatAnimation->setLoopCount(-1);
  connect(ProgFloatAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
    FRotationAngle = value.toDouble();
    update();
  });
}

void TProgressFrame::ShowActivity()
{
  show();
  raise();
  ProgFloatAnimation->start();
}

void TProgressFrame::HideActivity()
{
  ProgFloatAnimation->stop();
  hide();
}

void TProgressFrame::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Black at alpha 191 of 255, about three quarters opaque.
  painter.fillRect(rect(), QColor(0, 0, 0, 191));
  const QRectF circle(width() / 2.0 - CircleSize / 2.0, height() / 2.0 - CircleSize / 2.0, CircleSize,
                      CircleSize);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ArcColour, 1));
  painter.drawEllipse(circle);
  painter.drawEllipse(circle.adjusted(CenterInset, CenterInset, -CenterInset, -CenterInset));
  painter.setPen(QPen(ArcColour, 5));
  // A quarter arc ending at -90 degrees, turned by the animation.
  painter.translate(circle.center());
  painter.rotate(FRotationAngle);
  painter.translate(-circle.center());
  // Qt angles are in sixteenths of a degree, so 90 * 16 is a 90-degree arc.
  painter.drawArc(circle, 0, 90 * 16);
}
