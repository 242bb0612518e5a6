#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

// An image control: draws its bitmap fitted into its bounds, aspect ratio kept. Its bounds are kept
// fractional, so that zooming around the centre does not drift by rounding; the widget's geometry is
// the rounded bounds.
class TImage : public QWidget {
  Q_OBJECT
public:
  explicit TImage(QWidget *parent = nullptr);

  QPixmap Bitmap() const { return FBitmap; }
  void SetBitmap(const QPixmap &bitmap);

  // Position and size in the parent's coordinates.
  QRectF BoundsRect() const { return FBounds; }
  void SetBoundsRect(const QRectF &bounds);

protected:
  void paintEvent(QPaintEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // A layout or a caller that moved the widget directly decides the bounds.
  void FollowGeometry();

  QPixmap FBitmap;
  QRectF FBounds;
};
