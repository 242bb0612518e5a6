#include "ProgramModules.h"

#include "capture/CaptureClientdm.h"
#include "doorshop/DoorShopModule.h"
#include "inspections/InspectionsModule.h"
#include "maps/MapsModule.h"
#include "receiving/ReceivingModule.h"
#include "session/SecurityClientdm.h"
#include "timeclock/TimeClockClientdm.h"
#include "timeclock/TimeClockModule.h"
#include "viewers/ViewersModule.h"

TProgramModules::TProgramModules()
{
  FSecurityClient = std::make_unique<TdmSecurityClient>();
  dmSecurityClient = FSecurityClient.get();
  FTimeClockClient =
      std::make_unique<TdmTimeClockClient>(FSecurityClient->EMSProvider, FSecurityClient->BackendAuth);
  dmTimeClockClient = FTimeClockClient.get();
  FCaptureClient = std::make_unique<TdmCaptureClient>();
  dmCaptureClient = FCaptureClient.get();

  // What each module gives the shell, one line each.
  RegisterTimeClockModule();
  RegisterReceivingModule();
  RegisterMapsModule();
  RegisterViewersModule();
  RegisterInspectionsModule();
  RegisterDoorShopModule(); // its answers only; no screen of the program opens the door shop
}

TProgramModules::~TProgramModules()
{
  // The security and capture modules clear their globals themselves.
  FCaptureClient.reset();
  if (dmTimeClockClient == FTimeClockClient.get())
    dmTimeClockClient = nullptr;
  FTimeClockClient.reset();
  FSecurityClient.reset();
}
