#pragma once

#include "ImageViewer.h"

#include <functional>

// A picture with a back button; the image stands centred at its design size until zoomed.
class TBitmapFrame : public TImageViewer {
  Q_OBJECT
public:
  explicit TBitmapFrame(QWidget *parent = nullptr);

  std::function<void()> OnClose() const { return FOnClose; }
  void SetOnClose(std::function<void()> value) { FOnClose = std::move(value); }

  void FrameGesture(QObject *Sender, const TGestureEventInfo &EventInfo, bool &Handled);
  void btnCloseClick();

  int LastDistance() const { return FLastDistance; }

  static constexpr int DesignWidth = 375;
  static constexpr int DesignHeight = 400;

protected:
  void Gesture(const TGestureEventInfo &EventInfo) override;
  void CloseClicked() override { btnCloseClick(); }

private:
  std::function<void()> FOnClose;
  int FLastDistance = 0;
};
