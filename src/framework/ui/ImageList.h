#pragma once

#include <QIcon>
#include <QMap>
#include <QObject>
#include <QToolButton>

#include <functional>

class QPainter;

// A picture the program draws itself (no image files ship with it): `draw` paints on a transparent,
// antialiased square of `size` pixels.
QIcon DrawnIcon(const std::function<void(QPainter &)> &draw, int size = 64);

// Pictures by index, as the buttons of the program refer to them.
class TImageList : public QObject {
  Q_OBJECT
public:
  explicit TImageList(QObject *owner = nullptr) : QObject(owner) {}
  void SetImage(int index, const QIcon &icon) { FImages.insert(index, icon); }
  QIcon Image(int index) const { return FImages.value(index); }
  bool HasImage(int index) const { return FImages.contains(index); }

private:
  QMap<int, QIcon> FImages;
};

// A flat tool-bar button that shows one picture of an image list.
class TSpeedButton : public QToolButton {
  Q_OBJECT
public:
  explicit TSpeedButton(QWidget *parent = nullptr);
  void SetImages(const TImageList *images);
  void SetImageIndex(int index);
  int ImageIndex() const { return FImageIndex; }

private:
  const TImageList *FImages = nullptr;
  int FImageIndex = -1;
};
