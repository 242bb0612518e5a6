#pragma once

#include "DeviceService.h"

#include <QObject>

enum TScreenOrientation : unsigned {
  soPortrait = 1u << 0,
  soLandscape = 1u << 1,
  soInvertedPortrait = 1u << 2,
  soInvertedLandscape = 1u << 3,
};
using TScreenOrientations = unsigned; // a set of TScreenOrientation

// The screen's orientation and the orientations the application allows.
class TOrientationService : public QObject {
  Q_OBJECT
public:
  virtual TScreenOrientation CurrentOrientation() const = 0;
  virtual TScreenOrientations SupportedOrientations() const = 0;
  virtual void SetSupportedOrientations(TScreenOrientations orientations) = 0;
  // Sets the status bar's interface orientation (platform code, 1 is portrait) and the allowed
  // orientations, and makes the platform ask for the allowed orientations anew.
  virtual void ChangeOrientation(int toOrientation, TScreenOrientations possible) = 0;

signals:
  void OrientationChanged();
};

// Keeps the values in memory; also the tests' fake, which turns the screen with SetCurrentOrientation.
class TMemoryOrientationService : public TOrientationService {
  Q_OBJECT
public:
  TScreenOrientation CurrentOrientation() const override { return FCurrent; }
  TScreenOrientations SupportedOrientations() const override { return FSupported; }
  void SetSupportedOrientations(TScreenOrientations orientations) override { FSupported = orientations; }
  void ChangeOrientation(int toOrientation, TScreenOrientations possible) override
  {
    FStatusBarOrientation = toOrientation;
    SetSupportedOrientations(possible);
  }
  int StatusBarOrientation() const { return FStatusBarOrientation; }
  void SetCurrentOrientation(TScreenOrientation orientation)
  {
    FCurrent = orientation;
    emit OrientationChanged();
  }

private:
  TScreenOrientation FCurrent = soPortrait;
  TScreenOrientations FSupported = soPortrait | soLandscape | soInvertedPortrait | soInvertedLandscape;
  int FStatusBarOrientation = 1;
};

using TOrientationServices = TDeviceService<TOrientationService, TMemoryOrientationService>;
inline TOrientationService &OrientationService()
{
  return TOrientationServices::Get();
}
