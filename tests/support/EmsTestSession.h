/*
 * Re-runs the Security/Login call with the user name and password held by `auth` and reads the
 * department from a one-field in-memory table bound to the server table qrySecurity.
 */
#pragma once

#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"

// The logged-in user's department, from the security record as the login loads it.
inline int LoggedInDepartment(TEmsProvider *provider, TBackendAuth *auth, const QString &database)
{
  TMemTable security(QStringLiteral("FDMTSecurity"));
  security.AddField(QStringLiteral("DEPARTMENT_ID"), ftInteger);
  security.SetServerTableName(QStringLiteral("qrySecurity"));
  TEmsFireDacClient client(provider, auth, QStringLiteral("Security/Login"));
  // The table is registered before GetData so the qrySecurity part of the answer is loaded into
  // it.
  client.AddTable(&security);
  client.AddParameter(QStringLiteral("Database"), database);
  client.AddParameter(QStringLiteral("USERNAME"), auth->UserName());
  client.AddParameter(QStringLiteral("PASSWORD"), auth->Password());
  client.GetData();
  return security.FieldByName(QStringLiteral("DEPARTMENT_ID"))->AsInteger();
}
