#pragma once

#include "DeviceService.h"
#include "codec/SysUtils.h"

#include <QHash>
#include <QString>

#include <optional>

// The store could not be read or written (locked, refused, no service on this device).
class ECredentialStoreError : public Exception {
public:
  using Exception::Exception;
};

// The platform's protected store for the saved password and the program's other secrets (the SMS
// service's token), each an entry under the program's service and a key of its own.
class TCredentialStore {
public:
  virtual ~TCredentialStore() = default;
  // The saved password, nothing when none is saved. Throws ECredentialStoreError.
  virtual std::optional<QString> ReadPassword() = 0;
  // Replaces any saved password. Throws ECredentialStoreError.
  virtual void WritePassword(const QString &password) = 0;
  // Removes the saved password; none saved is no error. Throws ECredentialStoreError.
  virtual void DeletePassword() = 0;
  // The secret kept under `key`, nothing when there is none. Throws ECredentialStoreError.
  virtual std::optional<QString> ReadSecret(const QString &key) = 0;
  // Replaces the secret under `key`. Throws ECredentialStoreError.
  virtual void WriteSecret(const QString &key, const QString &secret) = 0;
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
  std::optional<QString> ReadSecret(const QString &key) override
  {
    Check(FailRead);
    const auto found = FSecrets.constFind(key);
    return found == FSecrets.constEnd() ? std::nullopt : std::optional<QString>(*found);
  }
  void WriteSecret(const QString &key, const QString &secret) override
  {
    Check(FailWrite);
    FSecrets.insert(key, secret);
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
  QHash<QString, QString> FSecrets;
};

using TCredentialStores = TDeviceService<TCredentialStore, TMemoryCredentialStore>;
inline TCredentialStore &CredentialStore()
{
  return TCredentialStores::Get();
}
