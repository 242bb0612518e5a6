#include "ImageList.h"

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
  setIcon(FImages && index >= 0 ? FImages->Image(index) : QIcon());
}
