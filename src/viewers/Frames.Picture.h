#pragma once

#include "ImageViewer.h"

#include <functional>

// A picture with a back button; the image fills the frame below the tool bar.
class TPictureFrame : public TImageViewer {
  Q_OBJECT
public:
  explicit TPictureFrame(QWidget *parent = nullptr);

  std::function<void()> OnClose() const { return FOnClose; }
  void SetOnClose(std::function<void()> value) { FOnClose = std::move(value); }

  void FrameGesture(QObject *Sender, const TGestureEventInfo &EventInfo, bool &Handled);
  void btnCloseClick();

  // The distance of the last zoom event, one for every picture frame.
  static int &LastDistance();

protected:
  void Gesture(const TGestureEventInfo &EventInfo) override;
  void CloseClicked() override { btnCloseClick(); }

private:
  std::function<void()> FOnClose;
};
