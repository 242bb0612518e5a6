#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// A vertical scroll box with one content control that either fills the viewport (Client) or keeps its
// height and can be scrolled (Horizontal). The content bounds callback may enlarge the scrollable area.
class TVertScrollBox : public QWidget {
  Q_OBJECT
public:
  enum class TAlign { Client, Horizontal };
  using TCalcContentBounds = std::function<void(QRectF &contentBounds)>;

  explicit TVertScrollBox(QWidget *parent = nullptr);

  // The control scrolled by the box; it becomes a child of the box's content.
  void SetContentControl(QWidget *control);
  QWidget *ContentControl() const { return FControl; }
  void SetContentAlign(TAlign align) { FAlign = align; }
  TAlign ContentAlign() const { return FAlign; }
  void SetOnCalcContentBounds(TCalcContentBounds proc) { FOnCalcContentBounds = std::move(proc); }

  QPointF ViewportPosition() const { return {0.0, double(FViewportY)}; }
  // Clamped to the scrollable range.
  void SetViewportPosition(QPointF position);
  QRectF ContentBounds() const { return FContentBounds; }
  void RealignContent();

protected:
  void resizeEvent(QResizeEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

private:
  QWidget *FContent = nullptr;
  QPointer<QWidget> FControl;
  TAlign FAlign = TAlign::Client;
  TCalcContentBounds FOnCalcContentBounds;
  QRectF FContentBounds;
  int FViewportY = 0;
};
