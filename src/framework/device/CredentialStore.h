#pragma once

#include "DeviceService.h"
#include "framework/SysUtils.h"

#include <QString>

#include <optional>

// The store could not be read or written (locked, refused, no service on this device).
class ECredentialStoreError : public Exception {
public:
  using Exception::Exception;
};

// The platform's protected store for the saved password. The program keeps one entry under a service
// and key of its own; nothing else is ever kept there.
class TCredentialStore {
public:
  virtual ~TCredentialStore() = default;
  // The saved password, nothing when none is saved. Throws ECredentialStoreError.
  virtual std::optional<QString> ReadPassword() = 0;
  // Replaces any saved password. Throws ECredentialStoreError.
  virtual void WritePassword(const QString &password) = 0;
  // Removes the saved password; none saved is no error. Throws ECredentialStoreError.
  virtual void DeletePassword() = 0;
};

// Holds the password in memory for the life of the program. The default before the platform's store is
// installed, and the tests' fake: each operation can be made to fail.
class TMemoryCredentialStore : public TCredentialStore {
public:
  std::optional<QString> ReadPassword() override
  {
    Check(FailRead);
    return FPassword;
  }
  void WritePassword(const QString &password) override
  {
    Check(FailWrite);
    FPassword = password;
  }
  void DeletePassword() override
  {
    Check(FailDelete);
    FPassword.reset();
  }

  const std::optional<QString> &Password() const { return FPassword; }
  void SetPassword(std::optional<QString> password) { FPassword = std::move(password); }
  // When not empty, the operation throws ECredentialStoreError with this text.
  QString FailRead;
  QString FailWrite;
  QString FailDelete;

private:
  static void Check(const QString &failure)
  {
    if (!failure.isEmpty())
      throw ECredentialStoreError(failure);
  }
  std::optional<QString> FPassword;
};

using TCredentialStores = TDeviceService<TCredentialStore, TMemoryCredentialStore>;
inline TCredentialStore &CredentialStore()
{
  return TCredentialStores::Get();
}
