/*
 * Keeps the login credentials and session state behind one mutex, so the login worker and the main
 * thread can read and write them at the same time. Login reads the credentials and drops any
 * earlier session. It then posts the credentials as JSON to users/login through the provider and
 * stores the token and user name from the answer. Logout drops the local session first, then sends
 * the token to users/_logout. RequestSessionToken hands the token to requests only in Session
 * mode.
 */
#include "BackendAuth.h"

#include "EmsProvider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

TBackendAuth::TBackendAuth(TEmsProvider *provider) : FProvider(provider) {}

QString TBackendAuth::UserName() const
{
  std::lock_guard guard(FLock);
  return FUserName;
}

void TBackendAuth::SetUserName(const QString &name)
{
  std::lock_guard guard(FLock);
  FUserName = name;
}

QString TBackendAuth::Password() const
{
  std::lock_guard guard(FLock);
  return FPassword;
}

void TBackendAuth::SetPassword(const QString &password)
{
  std::lock_guard guard(FLock);
  FPassword = password;
}

bool TBackendAuth::LoggedIn() const
{
  std::lock_guard guard(FLock);
  return !FSessionToken.isEmpty();
}

QString TBackendAuth::SessionToken() const
{
  std::lock_guard guard(FLock);
  return FSessionToken;
}

QString TBackendAuth::LoggedInUserName() const
{
  std::lock_guard guard(FLock);
  return FLoggedInUserName;
}

QString TBackendAuth::RequestSessionToken() const
{
  // In Default mode this is empty even while a session exists, so requests go out without it.
  return Authentication() == TBackendAuthentication::Session ? SessionToken() : QString();
}

void TBackendAuth::ClearSession()
{
  std::lock_guard guard(FLock);
  FSessionToken.clear();
  FLoggedInUserName.clear();
}

void TBackendAuth::Login()
{
  // Each getter takes the lock on its own, so a name and password set in between could be paired;
  // the lock is not held across both reads.
  QJsonObject credentials;
  credentials.insert(QLatin1String("username"), UserName());
  credentials.insert(QLatin1String("password"), Password());
  // Cleared before the request, so a refused or failed login leaves the component logged out
  // instead of keeping an earlier session.
  ClearSession();
  const THttpResponse response =
      FProvider->Execute("POST", QStringLiteral("users/login"), {}, nullptr,
                         {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
                         QJsonDocument(credentials).toJson(QJsonDocument::Compact));
  CheckEmsResponse(response);
  if (response.Body.isEmpty())
    throw Exception(QStringLiteral("Response has no content"));
  QJsonParseError parseError;
  const QJsonDocument user = QJsonDocument::fromJson(response.Body, &parseError);
  if (parseError.error != QJsonParseError::NoError || !user.isObject())
    throw Exception(
        QStringLiteral("Unexpected content type: %1").arg(QString::fromUtf8(response.ContentType)));
  const QString token = user.object().value(QLatin1String("sessionToken")).toString();
  // The lock is taken only for the final store, so the network call runs without holding FLock and
  // the main thread's reads are not blocked by it.
  std::lock_guard guard(FLock);
  FSessionToken = token;
  // A user name is kept only with a token, so LoggedIn and LoggedInUserName always agree.
  FLoggedInUserName = token.isEmpty() ? QString() : user.object().value(QLatin1String("username")).toString();
}

void TBackendAuth::Logout()
{
  const QString token = SessionToken();
  // Not logged in: nothing is sent and no error is raised.
  if (token.isEmpty())
    return;
  // Cleared before the call, so the local session is gone even when Execute or CheckEmsResponse
  // throws.
  ClearSession();
  const THttpResponse response = FProvider->Execute(
      "POST", QStringLiteral("users/_logout"), {}, nullptr,
      {{"Content-Type", "application/json"}, {"X-Embarcadero-Session-Token", token.toUtf8()}});
  CheckEmsResponse(response);
}
