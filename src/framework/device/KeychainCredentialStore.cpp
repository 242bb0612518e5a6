#include "KeychainCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <mutex>

struct TKeychainCredentialStore::TAnswer {
  bool Done = false;
  int Error = QKeychain::NoError;
  QString ErrorString;
  QString Text;
};

namespace {

// What the caller and the store's thread share; a late answer after a timeout lands here harmlessly.
struct TPending {
  std::mutex Lock;
  std::condition_variable Finished;
  TKeychainCredentialStore::TAnswer Answer;
};

// qtkeychain runs its jobs one at a time through an executor that lives on the thread of the first
// job, so every job of the program runs on this one thread, which lasts as long as the process.
QThread *KeychainThread()
{
  static QThread *const thread = [] {
    auto *t = new QThread;
    t->setObjectName(QStringLiteral("CredentialStore"));
    t->start();
    return t;
  }();
  return thread;
}

QString FailureText(const char *what, int error, const QString &detail)
{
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
  return QStringLiteral("The password could not be %1 the credential store: %2")
      .arg(QLatin1String(what), reason);
}

} // namespace

TKeychainCredentialStore::TKeychainCredentialStore(QString service, QString key, int timeoutMs)
    : FService(std::move(service)), FKey(std::move(key)), FTimeoutMs(timeoutMs)
{
  FContext = new QObject;
  FContext->moveToThread(KeychainThread());
}

TKeychainCredentialStore::~TKeychainCredentialStore()
{
  // A job still running goes with its parent, on the store's thread.
  FContext->deleteLater();
}

TKeychainCredentialStore::TAnswer TKeychainCredentialStore::Run(TOperation operation, const QString &password)
{
  auto pending = std::make_shared<TPending>();
  const QString service = FService;
  const QString key = FKey;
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

  std::unique_lock lock(pending->Lock);
  pending->Finished.wait_for(lock, std::chrono::milliseconds(FTimeoutMs),
                             [&] { return pending->Answer.Done; });
  return pending->Answer;
}

std::optional<QString> TKeychainCredentialStore::ReadPassword()
{
  const TAnswer answer = Run(TOperation::Read, QString());
  if (!answer.Done)
    throw ECredentialStoreError(
        FailureText("read from", QKeychain::OtherError, QStringLiteral("no answer in time")));
  if (answer.Error == QKeychain::EntryNotFound)
    return std::nullopt;
  if (answer.Error != QKeychain::NoError)
    throw ECredentialStoreError(FailureText("read from", answer.Error, answer.ErrorString));
  return answer.Text;
}

void TKeychainCredentialStore::WritePassword(const QString &password)
{
  const TAnswer answer = Run(TOperation::Write, password);
  if (!answer.Done)
    throw ECredentialStoreError(
        FailureText("saved in", QKeychain::OtherError, QStringLiteral("no answer in time")));
  if (answer.Error != QKeychain::NoError)
    throw ECredentialStoreError(FailureText("saved in", answer.Error, answer.ErrorString));
}

void TKeychainCredentialStore::DeletePassword()
{
  const TAnswer answer = Run(TOperation::Delete, QString());
  if (!answer.Done)
    throw ECredentialStoreError(
        FailureText("removed from", QKeychain::OtherError, QStringLiteral("no answer in time")));
  if (answer.Error != QKeychain::NoError && answer.Error != QKeychain::EntryNotFound)
    throw ECredentialStoreError(FailureText("removed from", answer.Error, answer.ErrorString));
}
