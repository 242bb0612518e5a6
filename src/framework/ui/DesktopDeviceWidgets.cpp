/*
 * Desktop versions of the orientation, interface-style and virtual-keyboard services, installed
 * together by InstallDesktopDeviceServices. Each one answers from what Qt reports: the primary
 * screen's orientation, the palette's window colour and the platform input method. Qt's change
 * signals are passed on as the services' own signals. Nothing is locked or forced: the allowed
 * orientations are only recorded, and the auto-show setting is ignored.
 */
#include "DesktopDeviceWidgets.h"

#include "framework/device/InterfaceStyle.h"
#include "framework/device/Orientation.h"
#include "framework/device/VirtualKeyboard.h"

#include <QApplication>
#include <QInputMethod>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace {

class TDesktopOrientationService final : public TOrientationService {
public:
  TDesktopOrientationService()
  {
    // Only the primary screen present at construction is watched. With no screen at that moment,
    // no orientation change is ever signalled.
    if (QScreen *screen = QGuiApplication::primaryScreen())
      connect(screen, &QScreen::orientationChanged, this, &TOrientationService::OrientationChanged);
  }
  TScreenOrientation CurrentOrientation() const override
  {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no primary screen the answer is portrait. Qt's primary orientation also falls into the
    // default and comes out as portrait.
    switch (screen ? screen->orientation() : Qt::PortraitOrientation) {
    case Qt::LandscapeOrientation:
      return soLandscape;
    case Qt::InvertedPortraitOrientation:
      return soInvertedPortrait;
    case Qt::InvertedLandscapeOrientation:
      return soInvertedLandscape;
    default:
      return soPortrait;
    }
  }
  TScreenOrientations SupportedOrientations() const override { return FSupported; }
  // A desktop window turns with nothing; the allowed set is kept for those who ask.
  void SetSupportedOrientations(TScreenOrientations orientations) override { FSupported = orientations; }
  // The first argument is ignored. Only the allowed set is stored, through the same path as
  // SetSupportedOrientations.
  void ChangeOrientation(int, TScreenOrientations possible) override { SetSupportedOrientations(possible); }

private:
  // All four orientations are allowed until a caller narrows the set.
  TScreenOrientations FSupported = soPortrait | soLandscape | soInvertedPortrait | soInvertedLandscape;
};

class TDesktopInterfaceStyleService final : public TInterfaceStyleService {
public:
  TInterfaceStyle Style() const override
  {
    const QColor window = QApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so a window colour darker than the midpoint counts as dark.
    // For example, a background of lightness 40 gives Dark and one of 240 gives Light.
    return window.lightness() < 128 ? TInterfaceStyle::Dark : TInterfaceStyle::Light;
  }
};

class TDesktopVirtualKeyboardService final : public TVirtualKeyboardService {
public:
  TDesktopVirtualKeyboardService()
  {
    QInputMethod *im = QGuiApplication::inputMethod();
    // Showing or hiding the keyboard and moving or resizing it both lead to Changed, which reads
    // the current state afresh.
    connect(im, &QInputMethod::visibleChanged, this, &TDesktopVirtualKeyboardService::Changed);
    connect(im, &QInputMethod::keyboardRectangleChanged, this, &TDesktopVirtualKeyboardService::Changed);
  }
  bool Visible() const override { return QGuiApplication::inputMethod()->isVisible(); }
  void HideVirtualKeyboard() override { QGuiApplication::inputMethod()->hide(); }
  void SetAutoShowAlways(bool) override {} // the platform shows its keyboard for every focused edit

private:
  // Sends KeyboardHidden whenever the keyboard is not visible. Otherwise it sends KeyboardShown
  // with the keyboard's rectangle in screen coordinates, so a listener may get several shown
  // signals in a row as the rectangle changes.
  void Changed()
  {
    QInputMethod *im = QGuiApplication::inputMethod();
    if (!im->isVisible()) {
      emit KeyboardHidden();
      return;
    }
    // The input method reports window coordinates; the form wants screen coordinates.
    QRectF bounds = im->keyboardRectangle();
    // With no active window, the rectangle is sent as the input method reported it.
    if (const QWidget *window = QApplication::activeWindow())
      bounds.translate(window->mapToGlobal(QPoint(0, 0)));
    emit KeyboardShown(bounds);
  }
};

} // namespace

void InstallDesktopDeviceServices()
{
  TOrientationServices::Set(std::make_unique<TDesktopOrientationService>());
  TInterfaceStyleServices::Set(std::make_unique<TDesktopInterfaceStyleService>());
  TVirtualKeyboardServices::Set(std::make_unique<TDesktopVirtualKeyboardService>());
}
