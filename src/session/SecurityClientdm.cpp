/*
 * Builds the program's server connection and the logged-in user's security table. The provider and
 * the authentication live together in one shared TConnection, and the public members point into
 * it. The first module constructed becomes the global dmSecurityClient until that same module is
 * destroyed. ReadSecurityRecord copies the loaded row into a plain struct, and RegisterDevice
 * edits that same row and posts it to a resource chosen per database.
 */
#include "SecurityClientdm.h"

#include "common/AppVersion.h"
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/EmsProvider.h"

// Set by the first module constructed and cleared only by that module's destructor.
TdmSecurityClient *dmSecurityClient = nullptr;

struct TdmSecurityClient::TConnection {
  TEmsProvider Provider;
  // Auth takes the address of Provider, so Provider must stay declared above it: members are
  // constructed in declaration order.
  TBackendAuth Auth{&Provider};
};

// Each initializer below depends on the one before it. The class declares FConnection above the
// pointers for that reason, and reordering those declarations would dereference an empty shared
// pointer.
TdmSecurityClient::TdmSecurityClient(QObject *parent)
    : QObject(parent), FConnection(std::make_shared<TConnection>()), EMSProvider(&FConnection->Provider),
      BackendAuth(&FConnection->Auth), FDMTSecurity(new TMemTable(QStringLiteral("FDMTSecurity"))),
      EMSFDClientSecurity(new TEmsFireDacClient(EMSProvider, BackendAuth, QStringLiteral("Security/Login")))
{
  // A second module does not replace the first as the global one.
  if (!dmSecurityClient)
    dmSecurityClient = this;
  EMSProvider->SetApiVersion(QStringLiteral("1"));
  EMSProvider->SetURLBasePath(QStringLiteral("RADServer11/EMSServer.dll"));

  // The array is static, so it is built once and shared by every instance; the number after each
  // type is that field's size.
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
  // The table is handed to the client only after its fields and server table name are set.
  EMSFDClientSecurity->AddTable(FDMTSecurity);
}

TdmSecurityClient::~TdmSecurityClient()
{
  // The client is deleted before the table it was given.
  delete EMSFDClientSecurity;
  delete FDMTSecurity;
  if (dmSecurityClient == this)
    dmSecurityClient = nullptr;
}

std::shared_ptr<TBackendAuth> TdmSecurityClient::SharedBackendAuth() const
{
  // This uses the aliasing constructor. The pointer refers to Auth but shares ownership of the
  // whole TConnection, so both Auth and the Provider it points to outlive the module while any
  // copy exists.
  return std::shared_ptr<TBackendAuth>(FConnection, BackendAuth);
}

TdmSecurityClient::TSecurityRecord TdmSecurityClient::ReadSecurityRecord() const
{
  const auto field = [this](const char *name) { return FDMTSecurity->FieldByName(QLatin1String(name)); };
  TSecurityRecord r;
  r.DepartmentID = field("DEPARTMENT_ID")->AsInteger();
  r.UserLoginID = field("USER_LOGIN_ID")->AsInteger();
  r.FullName = field("FULL_NAME")->AsString();
  // Only exactly "T" counts as true; "t", "Y" or an empty value give false.
  r.TimeClockAccess = field("TimeClockAccess")->AsString() == QLatin1String("T");
  r.TimeClockAdmin = field("TimeClockAdmin")->AsString() == QLatin1String("T");
  r.Latitude = field("LATITUDE")->AsFloat();
  r.Longitude = field("LONGITUDE")->AsFloat();
  r.CompanyEMSID = field("CompanyEMSID")->AsString();
  r.CompanyBaseURL = field("CompanyBaseURL")->AsString();
  return r;
}

void TdmSecurityClient::RegisterDevice(const QString &database)
{
  TMemTable *security = FDMTSecurity;
  try {
    security->Edit();
    security->FieldByName(QStringLiteral("AppVersion"))->SetAsString(GetAppVersion());
    security->FieldByName(QStringLiteral("MobileDeviceType"))->SetAsInteger(1);
    security->FieldByName(QStringLiteral("MobileDeviceName"))->SetAsString(GetDeviceName());
    security->FieldByName(QStringLiteral("MobileDeviceID"))->SetAsString(GetDeviceID());
    security->Post();
    // The database name is appended as given. For example, "Main" gives
    // "Security/PostLogin?Database=Main".
    EMSFDClientSecurity->SetResource(QStringLiteral("Security/PostLogin?Database=") + database);
    EMSFDClientSecurity->ClearParameters();
    EMSFDClientSecurity->PostUpdates(*security);
  } catch (...) {
    // Only a row still in edit is cancelled; the exception is then rethrown unchanged.
    if (security->State() == dsEdit)
      security->Cancel();
    throw;
  }
}
