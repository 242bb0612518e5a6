#include "SecurityClientdm.h"

#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"

TdmSecurityClient *dmSecurityClient = nullptr;

struct TdmSecurityClient::TConnection {
  TEmsProvider Provider;
  TBackendAuth Auth{&Provider};
};

TdmSecurityClient::TdmSecurityClient(QObject *parent)
    : QObject(parent), FConnection(std::make_shared<TConnection>()), EMSProvider(&FConnection->Provider),
      BackendAuth(&FConnection->Auth), FDMTSecurity(new TMemTable(QStringLiteral("FDMTSecurity"))),
      EMSFDClientSecurity(new TEmsFireDacClient(EMSProvider, BackendAuth, QStringLiteral("Security/Login")))
{
  if (!dmSecurityClient)
    dmSecurityClient = this;
  EMSProvider->SetApiVersion(QStringLiteral("1"));
  EMSProvider->SetURLBasePath(QStringLiteral("RADServer11/EMSServer.dll"));

  static const TFieldDef fields[] = {
      {"USER_LOGIN_ID", ftInteger, 0},    {"NAME", ftString, 10},
      {"USERPASSWORD", ftString, 10},     {"DEPARTMENT_ID", ftInteger, 0},
      {"FULL_NAME", ftString, 20},        {"LATITUDE", ftFloat, 0},
      {"LONGITUDE", ftFloat, 0},          {"TimeClockAccess", ftString, 1},
      {"TimeClockAdmin", ftString, 1},    {"EMS_USER", ftBoolean, 0},
      {"MobileDeviceType", ftInteger, 0}, {"MobileDeviceName", ftString, 50},
      {"MobileDeviceID", ftString, 50},   {"EMS_USER_ID", ftString, 255},
      {"AppVersion", ftString, 255},      {"CompanyEMSID", ftString, 255},
      {"CompanyBaseURL", ftString, 255},
  };
  FDMTSecurity->AddFields(fields);
  FDMTSecurity->SetServerTableName(QStringLiteral("qrySecurity"));
  EMSFDClientSecurity->AddTable(FDMTSecurity);
}

TdmSecurityClient::~TdmSecurityClient()
{
  delete EMSFDClientSecurity;
  delete FDMTSecurity;
  if (dmSecurityClient == this)
    dmSecurityClient = nullptr;
}

std::shared_ptr<TBackendAuth> TdmSecurityClient::SharedBackendAuth() const
{
  return std::shared_ptr<TBackendAuth>(FConnection, BackendAuth);
}
