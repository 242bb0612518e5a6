#pragma once

#include "Gestures.h"

#include <QSize>
#include <QWidget>

class QToolButton;
class TImage;

// A viewer's tool bar: light grey, 44 high, with a back button at the left (its arrow and text, if
// any) that the caller connects.
QWidget *NewViewerToolBar(QWidget *parent, const QString &name, int leftMargin, QToolButton *&back);

// What the picture viewers share: a tool bar with a back button over one image that two fingers zoom.
// The image fills the space below the tool bar, or, with a design size, stands centred in the viewer,
// until the first zoom; from then on it keeps the size and place the zoom gave it.
class TImageViewer : public QWidget {
  Q_OBJECT
public:
  TImageViewer(QWidget *parent, Qt::WindowFlags flags, const QSize &designSize = {});

  QWidget *ToolBar1 = nullptr;
  QToolButton *btnClose = nullptr;
  TImage *Image1 = nullptr;

protected:
  // Every gesture over the viewer, its location in the viewer's coordinates.
  virtual void Gesture(const TGestureEventInfo &EventInfo) = 0;
  virtual void CloseClicked() = 0;
  // The pinch rule on this viewer's image, with the last distance kept where the viewer keeps it.
  void Zoom(const TGestureEventInfo &EventInfo, int &lastDistance);
  void resizeEvent(QResizeEvent *event) override;

private:
  void PlaceImage();

  QSize FDesignSize;
  bool FZoomed = false;
};
