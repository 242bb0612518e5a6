#pragma once

#include <QString>

#include <exception>
#include <functional>

#include "codec/DateTime.h"

// Exception types shared by every layer. `Exception` carries the text shown to the user.
class Exception : public std::exception {
public:
  explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
  const QString &Message() const noexcept { return FMessage; }
  const char *what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

// The silent refusal: callers catch it and show nothing.
class EAbort : public Exception {
public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Throws EAbort.
[[noreturn]] void Abort();

// The one clock of the program. Tests replace it with SetNowForTesting; an empty function restores
// the system clock.
TDateTime Now();
TDateTime Date();
void SetNowForTesting(std::function<TDateTime()> clock);

// The text of any exception, as shown to the user.
inline QString ExceptionMessage(const std::exception &e)
{
  if (const auto *ex = dynamic_cast<const Exception *>(&e))
    return ex->Message();
  return QString::fromUtf8(e.what());
}
