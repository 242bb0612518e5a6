#pragma once

#include "DeviceService.h"

enum class TInterfaceStyle { Unspecified, Light, Dark };

// The main screen's user-interface style as the platform reports it.
class TInterfaceStyleService {
public:
  virtual ~TInterfaceStyleService() = default;
  virtual TInterfaceStyle Style() const = 0;
};

// A fixed style; Light until told otherwise. Also the tests' fake.
class TMemoryInterfaceStyleService : public TInterfaceStyleService {
public:
  TInterfaceStyle Style() const override { return FStyle; }
  void SetStyle(TInterfaceStyle style) { FStyle = style; }

private:
  TInterfaceStyle FStyle = TInterfaceStyle::Light;
};

using TInterfaceStyleServices = TDeviceService<TInterfaceStyleService, TMemoryInterfaceStyleService>;
inline TInterfaceStyleService &InterfaceStyleService()
{
  return TInterfaceStyleServices::Get();
}

// Anything but Light counts as dark: texts on the system's dark backgrounds are then drawn white.
inline bool IsDarkInterfaceStyle()
{
  return InterfaceStyleService().Style() != TInterfaceStyle::Light;
}
