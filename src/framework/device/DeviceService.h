#pragma once

#include <memory>
#include <utility>

// One installed instance per device service: the program installs the platform's form at start-up,
// tests install a fake; before either, TDefault (an in-memory form) answers.
template <class T, class TDefault> class TDeviceService {
public:
  static T &Get() { return *Slot(); }
  // Takes ownership; returns the service it replaces.
  static std::unique_ptr<T> Set(std::unique_ptr<T> service)
  {
    if (!service)
      service = std::make_unique<TDefault>();
    std::swap(service, Slot());
    return service;
  }

private:
  static std::unique_ptr<T> &Slot()
  {
    static std::unique_ptr<T> service = std::make_unique<TDefault>();
    return service;
  }
};
