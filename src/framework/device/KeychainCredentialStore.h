#pragma once

#include "CredentialStore.h"

#include <QThread>

#include <memory>
#include <mutex>

// The credential store through qtkeychain: the Secret Service on Linux, the Keychain on iOS and macOS.
// Never falls back to a plain-text file. qtkeychain's jobs answer through an event loop, so they run
// on a thread of the store's own; the caller blocks until the answer (or the timeout) without running
// an event loop itself, so no timer, scan or dialog answer runs in the middle.
class TKeychainCredentialStore final : public TCredentialStore {
public:
  static constexpr int DefaultTimeoutMs = 10000;

  // The program's entry; tests pass a service of their own.
  explicit TKeychainCredentialStore(QString service = QStringLiteral("QVXTimeClock"),
                                    QString key = QStringLiteral("Password"),
                                    int timeoutMs = DefaultTimeoutMs);
  ~TKeychainCredentialStore() override;
  TKeychainCredentialStore(const TKeychainCredentialStore &) = delete;
  TKeychainCredentialStore &operator=(const TKeychainCredentialStore &) = delete;

  std::optional<QString> ReadPassword() override;
  void WritePassword(const QString &password) override;
  void DeletePassword() override;
  std::optional<QString> ReadSecret(const QString &key) override;
  void WriteSecret(const QString &key, const QString &secret) override;

  // Starts reading the saved password now, for the next ReadPassword to take, so that the store's
  // connection and answer come while the caller does other work (the program asks before it builds its
  // window). A write or removal of the password in between makes ReadPassword ask again.
  void StartReadingPassword();

  struct TAnswer;
  struct TPending;

private:
  enum class TOperation { Read, Write, Delete };
  std::shared_ptr<TPending> Start(TOperation operation, const QString &key, const QString &text);
  TAnswer Await(TPending &pending) const;
  TAnswer Run(TOperation operation, const QString &key, const QString &text);
  std::optional<QString> Read(const QString &key, const char *what);
  void Write(const QString &key, const QString &text, const char *what);

  QString FService;
  QString FKey;
  int FTimeoutMs;
  QObject *FContext = nullptr; // lives on the store's thread: the jobs' parent and the target of the calls
  std::mutex FAheadLock;
  std::shared_ptr<TPending> FPasswordAhead; // StartReadingPassword's read, until ReadPassword takes it
};
