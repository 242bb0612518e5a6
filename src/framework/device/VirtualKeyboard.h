#pragma once

#include "DeviceService.h"

#include <QObject>
#include <QRectF>

// The on-screen keyboard: tells when it is shown (with its bounds in screen coordinates) and hidden.
class TVirtualKeyboardService : public QObject {
  Q_OBJECT
public:
  virtual bool Visible() const = 0;
  virtual void HideVirtualKeyboard() = 0;
  // Show the keyboard whenever an edit gets the focus.
  virtual void SetAutoShowAlways(bool always) = 0;

signals:
  void KeyboardShown(const QRectF &screenBounds);
  void KeyboardHidden();
};

// No keyboard of its own; the tests' fake shows and hides one with ShowKeyboard and HideVirtualKeyboard.
class TMemoryVirtualKeyboardService : public TVirtualKeyboardService {
  Q_OBJECT
public:
  bool Visible() const override { return FVisible; }
  void HideVirtualKeyboard() override
  {
    if (!FVisible)
      return;
    FVisible = false;
    emit KeyboardHidden();
  }
  void SetAutoShowAlways(bool always) override { FAutoShowAlways = always; }
  bool AutoShowAlways() const { return FAutoShowAlways; }
  void ShowKeyboard(const QRectF &screenBounds)
  {
    FVisible = true;
    emit KeyboardShown(screenBounds);
  }

private:
  bool FVisible = false;
  bool FAutoShowAlways = false;
};

using TVirtualKeyboardServices = TDeviceService<TVirtualKeyboardService, TMemoryVirtualKeyboardService>;
inline TVirtualKeyboardService &VirtualKeyboardService()
{
  return TVirtualKeyboardServices::Get();
}
