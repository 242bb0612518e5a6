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

private:
  QString FUserName;
};

extern TdmSecurityClient *dmSecurityClient;
