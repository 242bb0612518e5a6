#pragma once

#include <QString>

#include <atomic>
#include <mutex>

class TEmsProvider;

enum class TBackendAuthentication {
  Default, // application authentication: no user session on the requests
  Session, // requests carry the session token of the login
};

// The user login on the application server. Login runs on a worker task while the main thread
// goes on; `Tag` is the login-busy flag (0 idle, 1 while a login runs) that both threads touch.
class TBackendAuth {
public:
  explicit TBackendAuth(TEmsProvider *provider);

  TEmsProvider *Provider() const { return FProvider; }

  QString UserName() const;
  void SetUserName(const QString &name);
  QString Password() const;
  void SetPassword(const QString &password);

  TBackendAuthentication Authentication() const { return FAuthentication.load(); }
  void SetAuthentication(TBackendAuthentication mode) { FAuthentication.store(mode); }

  int Tag() const { return FTag.load(); }
  void SetTag(int tag) { FTag.store(tag); }

  // Logs in with UserName and Password. Throws EEmsHttpError when the server refuses
  // (wrong credentials), ENetworkError when it cannot be reached, Exception for a bad answer.
  // An answer without a session token leaves the component logged out without an error.
  void Login();
  // Ends the server session. The local session is gone afterwards even when the server
  // could not be told; the failure is still raised.
  void Logout();

  bool LoggedIn() const;
  QString SessionToken() const;
  QString LoggedInUserName() const;

  // The token requests must carry: the session's in Session mode, else none.
  QString RequestSessionToken() const;

private:
  void ClearSession();

  TEmsProvider *FProvider;
  mutable std::mutex FLock; // the login worker and the main thread share the fields below
  QString FUserName;
  QString FPassword;
  QString FSessionToken;
  QString FLoggedInUserName;
  std::atomic<TBackendAuthentication> FAuthentication{TBackendAuthentication::Session};
  std::atomic<int> FTag{0};
};
