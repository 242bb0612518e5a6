#pragma once

#include <memory>

class TdmCaptureClient;
class TdmSecurityClient;
class TdmTimeClockClient;

// The program's wiring: its data modules, made in the program's order (dmSecurityClient,
// dmTimeClockClient, dmCaptureClient), set as the globals and kept until destruction, which undoes
// them in reverse; and every module's registration with the shell, before the main form is made.
// main, the benchmarks and the tests make the program here, so all run the same program.
class TProgramModules {
public:
  TProgramModules();
  ~TProgramModules();
  TProgramModules(const TProgramModules &) = delete;
  TProgramModules &operator=(const TProgramModules &) = delete;

  TdmSecurityClient *SecurityClient() const { return FSecurityClient.get(); }
  TdmTimeClockClient *TimeClockClient() const { return FTimeClockClient.get(); }
  TdmCaptureClient *CaptureClient() const { return FCaptureClient.get(); }

private:
  std::unique_ptr<TdmSecurityClient> FSecurityClient;
  std::unique_ptr<TdmTimeClockClient> FTimeClockClient;
  std::unique_ptr<TdmCaptureClient> FCaptureClient;
};
