/*
 * Draws icons into transparent pixmaps and gives tool-bar buttons that show one icon of an image
 * list by index.
 */
#include "ImageList.h"

#include <QPainter>
#include <QPixmap>

QIcon DrawnIcon(const std::function<void(QPainter &)> &draw, int size)
{
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter);
  return QIcon(pixmap);
}

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::SetImages(const TImageList *images)
{
  FImages = images;
  SetImageIndex(FImageIndex);
}

void TSpeedButton::SetImageIndex(int index)
{
  FImageIndex = index;
  // A missing list, a negative index or an index the list lacks leaves the button with no icon.
  setIcon(FImages && index >= 0 ? FImages->Image(index) : QIcon());
}
