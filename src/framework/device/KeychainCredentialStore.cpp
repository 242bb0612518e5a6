/*
 * Implements the credential store over qtkeychain, turning its asynchronous jobs into blocking
 * calls with a time limit. Start posts a job to one long-lived thread through a context object
 * that lives there. The job's finished handler fills a shared TPending and signals it, while Await
 * waits up to FTimeoutMs for that signal. StartReadingPassword begins a password read early, which
 * the next Read of the password takes over, and Run drops that early read before any write or
 * delete of the password. Read, Write and DeletePassword turn failures into ECredentialStoreError
 * and tell a missing Secret Service apart from other errors.
 */
#include "KeychainCredentialStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <mutex>
#include <utility>

// Done stays false when no answer came before the time limit. Error and ErrorString come from the
// finished job, and Text comes only from a read.
struct TKeychainCredentialStore::TAnswer {
  bool Done = false;
  int Error = QKeychain::NoError;
  QString ErrorString;
  QString Text;
};

// What the caller and the store's thread share; a late answer after a timeout lands here harmlessly.
struct TKeychainCredentialStore::TPending {
  std::mutex Lock;
  std::condition_variable Finished;
  TAnswer Answer;
};

namespace {

// qtkeychain runs its jobs one at a time through an executor that lives on the thread of the first
// job, so every job of the program runs on this one thread, which lasts as long as the process.
QThread *KeychainThread()
{
  // Started once, on first use, and never stopped or deleted.
  static QThread *const thread = [] {
    auto *t = new QThread;
    t->setObjectName(QStringLiteral("CredentialStore"));
    t->start();
    return t;
  }();
  return thread;
}

QString FailureText(const char *what, const char *entry, int error, const QString &detail)
{
  // qtkeychain's own text is used when it has one; the fixed reasons below are used only when it
  // is empty.
  QString reason = detail;
  if (reason.isEmpty()) {
    switch (error) {
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
      reason = QStringLiteral("access was denied");
      break;
    case QKeychain::NoBackendAvailable:
      reason = QStringLiteral("no credential store is available on this device");
      break;
    default:
      reason = QStringLiteral("error %1").arg(int(error));
      break;
    }
  }
  // For example, a denied password read with no detail gives "The password could not be read from
  // the credential store: access was denied".
  return QStringLiteral("The %1 could not be %2 the credential store: %3")
      .arg(QLatin1String(entry), QLatin1String(what), reason);
}

// Whether a Secret Service answers on the session bus, running or started on demand. Asked only after a
// failure: without one, qtkeychain reports the bus's own failure ("Failed to execute child process
// "dbus-launch"..."), which says nothing to a user.
bool SecretServiceReachable()
{
  const QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a connected session bus there is no interface to ask, so no service counts as
  // reachable.
  QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
  if (!names)
    return false;
  const QString service = QStringLiteral("org.freedesktop.secrets");
  if (names->isServiceRegistered(service))
    return true;
  // A service that is not running still counts if the bus can start it on demand.
  const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(service);
}

bool NoStore(int error)
{
  // NoBackendAvailable decides on its own. Any other real failure counts as no store only when the
  // Secret Service is unreachable, and only then is the bus asked.
  return error == QKeychain::NoBackendAvailable ||
         (error != QKeychain::NoError && error != QKeychain::EntryNotFound && !SecretServiceReachable());
}

const QString NoStoreReason = QStringLiteral("this device has no credential store (no Secret Service on the "
                                             "session bus, such as GNOME Keyring)");

} // namespace

TKeychainCredentialStore::TKeychainCredentialStore(QString service, QString key, int timeoutMs)
    : FService(std::move(service)), FKey(std::move(key)), FTimeoutMs(timeoutMs)
{
  // Parent of every job this store starts; it is moved to the keychain thread so that the jobs,
  // their signals and their handlers run there.
  FContext = new QObject;
  FContext->moveToThread(KeychainThread());
}

TKeychainCredentialStore::~TKeychainCredentialStore()
{
  // A job still running goes with its parent, on the store's thread.
  FContext->deleteLater();
}

std::shared_ptr<TKeychainCredentialStore::TPending>
TKeychainCredentialStore::Start(TOperation operation, const QString &key, const QString &password)
{
  // Shared by the caller and the queued lambda, so it stays alive even after a caller stops
  // waiting for it.
  auto pending = std::make_shared<TPending>();
  const QString service = FService;
  QMetaObject::invokeMethod(
      FContext,
      [context = FContext, pending, operation, service, key, password] {
        QKeychain::Job *job = nullptr;
        switch (operation) {
        case TOperation::Read:
          job = new QKeychain::ReadPasswordJob(service, context);
          break;
        case TOperation::Write: {
          auto *write = new QKeychain::WritePasswordJob(service, context);
          write->setTextData(password);
          job = write;
          break;
        }
        case TOperation::Delete:
          job = new QKeychain::DeletePasswordJob(service, context);
          break;
        }
        job->setKey(key);
        job->setInsecureFallback(false); // a password never goes to a plain-text file
        // The finished handler below deletes the job with deleteLater, after it has copied the
        // job's answer.
        job->setAutoDelete(false);
        QObject::connect(job, &QKeychain::Job::finished, context, [pending](QKeychain::Job *finished) {
          std::lock_guard guard(pending->Lock);
          TAnswer &answer = pending->Answer;
          answer.Error = finished->error();
          answer.ErrorString = finished->errorString();
          if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            answer.Text = read->textData();
          answer.Done = true;
          pending->Finished.notify_all();
          finished->deleteLater();
        });
        job->start();
      },
      Qt::QueuedConnection);
  return pending;
}

TKeychainCredentialStore::TAnswer TKeychainCredentialStore::Await(TPending &pending) const
{
  std::unique_lock lock(pending.Lock);
  // The predicate catches an answer that arrived before the wait began. After the time limit this
  // returns with Done still false.
  pending.Finished.wait_for(lock, std::chrono::milliseconds(FTimeoutMs), [&] { return pending.Answer.Done; });
  return pending.Answer;
}

TKeychainCredentialStore::TAnswer TKeychainCredentialStore::Run(TOperation operation, const QString &key,
                                                                const QString &password)
{
  // Reads leave a pending read-ahead in place; a write or delete of the password's key drops it.
  if (operation != TOperation::Read && key == FKey) {
    std::lock_guard guard(FAheadLock);
    FPasswordAhead.reset(); // read before this change: its answer is out of date
  }
  return Await(*Start(operation, key, password));
}

void TKeychainCredentialStore::StartReadingPassword()
{
  // Not awaited here: the next Read of the password key takes this pending answer.
  std::shared_ptr<TPending> pending = Start(TOperation::Read, FKey, QString());
  std::lock_guard guard(FAheadLock);
  FPasswordAhead = std::move(pending);
}

std::optional<QString> TKeychainCredentialStore::Read(const QString &key, const char *what)
{
  std::shared_ptr<TPending> ahead;
  if (key == FKey) {
    std::lock_guard guard(FAheadLock);
    // Taken out of the member, so each read-ahead answers at most one Read.
    ahead = std::exchange(FPasswordAhead, {});
  }
  // After StartReadingPassword, a ReadPassword waits only for what remains of that earlier job; a
  // secret's key always starts a new job.
  const TAnswer answer = ahead ? Await(*ahead) : Run(TOperation::Read, key, QString());
  if (!answer.Done)
    throw ECredentialStoreError(
        FailureText("read from", what, QKeychain::OtherError, QStringLiteral("no answer in time")));
  // A missing entry means nothing is saved, not an error.
  if (answer.Error == QKeychain::EntryNotFound)
    return std::nullopt;
  if (answer.Error != QKeychain::NoError && NoStore(answer.Error))
    throw ECredentialStoreError(
        QStringLiteral("No saved %1 can be read: %2").arg(QLatin1String(what), NoStoreReason));
  if (answer.Error != QKeychain::NoError)
    throw ECredentialStoreError(FailureText("read from", what, answer.Error, answer.ErrorString));
  return answer.Text;
}

void TKeychainCredentialStore::Write(const QString &key, const QString &text, const char *what)
{
  const TAnswer answer = Run(TOperation::Write, key, text);
  // Done is false when the time limit passed; the job may still finish later into the abandoned
  // TPending.
  if (!answer.Done)
    throw ECredentialStoreError(
        FailureText("saved in", what, QKeychain::OtherError, QStringLiteral("no answer in time")));
  if (answer.Error != QKeychain::NoError && NoStore(answer.Error))
    throw ECredentialStoreError(
        QStringLiteral("The %1 is not kept: %2").arg(QLatin1String(what), NoStoreReason));
  if (answer.Error != QKeychain::NoError)
    throw ECredentialStoreError(FailureText("saved in", what, answer.Error, answer.ErrorString));
}

std::optional<QString> TKeychainCredentialStore::ReadPassword()
{
  return Read(FKey, "password");
}

void TKeychainCredentialStore::WritePassword(const QString &password)
{
  Write(FKey, password, "password");
}

void TKeychainCredentialStore::DeletePassword()
{
  // Unlike in Read and Write, a missing entry and a missing store both count as success here.
  const TAnswer answer = Run(TOperation::Delete, FKey, QString());
  if (!answer.Done)
    throw ECredentialStoreError(
        FailureText("removed from", "password", QKeychain::OtherError, QStringLiteral("no answer in time")));
  // Without a store nothing was kept, so nothing is left to remove.
  if (answer.Error != QKeychain::NoError && answer.Error != QKeychain::EntryNotFound &&
      !NoStore(answer.Error))
    throw ECredentialStoreError(FailureText("removed from", "password", answer.Error, answer.ErrorString));
}

std::optional<QString> TKeychainCredentialStore::ReadSecret(const QString &key)
{
  return Read(key, "secret");
}

void TKeychainCredentialStore::WriteSecret(const QString &key, const QString &secret)
{
  Write(key, secret, "secret");
}
