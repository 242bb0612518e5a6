/*
 * Runs a callable on the application's thread: directly when already there, otherwise through a
 * blocking queued call.
 */
#include "Synchronize.h"

#include <QCoreApplication>
#include <QThread>

void Synchronize(const std::function<void()> &proc)
{
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return;
  if (QThread::currentThread() == app->thread()) {
    proc();
    return;
  }
  QMetaObject::invokeMethod(app, proc, Qt::BlockingQueuedConnection);
}
