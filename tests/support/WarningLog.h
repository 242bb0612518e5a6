#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

// The warnings the program leaves while it lives, as "category: message"; the previous handler still
// gets every message. Warnings may come from worker threads.
class TWarningLog {
public:
  TWarningLog()
  {
    Current() = this;
    FPrevious = qInstallMessageHandler(&Handle);
  }
  ~TWarningLog()
  {
    qInstallMessageHandler(FPrevious);
    Current() = nullptr;
  }
  TWarningLog(const TWarningLog &) = delete;
  TWarningLog &operator=(const TWarningLog &) = delete;

  QStringList Lines() const
  {
    QMutexLocker lock(&FMutex);
    return FLines;
  }
  // The lines of one category ("qvx.session").
  QStringList In(const QString &category) const
  {
    return Lines().filter(
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(category) + ": "));
  }

private:
  static TWarningLog *&Current()
  {
    static TWarningLog *current = nullptr;
    return current;
  }
  static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
  {
    TWarningLog *log = Current();
    if (log && type == QtWarningMsg) {
      QMutexLocker lock(&log->FMutex);
      log->FLines << QString::fromLatin1(context.category ? context.category : "default") +
                         QStringLiteral(": ") + message;
    }
    if (log && log->FPrevious)
      log->FPrevious(type, context, message);
  }

  QtMessageHandler FPrevious = nullptr;
  mutable QMutex FMutex;
  QStringList FLines;
};
