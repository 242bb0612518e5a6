#pragma once

#include <QObject>
#include <QString>

#include <memory>

class TBackendAuth;
class TEmsFireDacClient;
class TEmsProvider;
class TMemTable;

// The server connection of the whole program and the logged-in user's security record. Every server
// client of the data modules uses this module's provider and authentication, so each call runs in the
// session of the login. Created first at start-up and kept for the program's life.
class TdmSecurityClient : public QObject {
  Q_OBJECT

public:
  explicit TdmSecurityClient(QObject *parent = nullptr);
  ~TdmSecurityClient() override;

private:
  struct TConnection;
  std::shared_ptr<TConnection> FConnection; // first: the members below point into it

public:
  TEmsProvider *const EMSProvider;
  TBackendAuth *const BackendAuth;
  // The authentication for a login worker, which may outlive the module at the program's end.
  std::shared_ptr<TBackendAuth> SharedBackendAuth() const;
  // The security record of the user ("qrySecurity"; one row).
  TMemTable *const FDMTSecurity;
  // On Security/Login by default; the device registration posts through it as well.
  TEmsFireDacClient *const EMSFDClientSecurity;

  // The logged-in user's full name.
  QString UserName() const { return FUserName; }
  void SetUserName(const QString &value) { FUserName = value; }
  // The user was told once in this run that the credential store cannot keep the password; a device
  // without one would say so at every login.
  bool CredentialStoreWarned = false;

  // What the session takes from the security record after a login.
  struct TSecurityRecord {
    qint32 DepartmentID = 0;
    qint32 UserLoginID = 0;
    QString FullName;
    bool TimeClockAccess = false; // "T"
    bool TimeClockAdmin = false;  // "T"
    double Latitude = 0;
    double Longitude = 0;
    QString CompanyEMSID;
    QString CompanyBaseURL;
  };
  // The loaded record; throws when a field is missing.
  TSecurityRecord ReadSecurityRecord() const;
  // Registers this device with the user's record: only the device fields change, posted to
  // Security/PostLogin of the database without a request parameter. A failure leaves the record as
  // loaded and throws.
  void RegisterDevice(const QString &database);

private:
  QString FUserName;
};

extern TdmSecurityClient *dmSecurityClient;
