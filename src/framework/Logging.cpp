/*
 * Defines the three logging categories and, by rethrowing the exception in flight, turns it into
 * warning text.
 */
#include "Logging.h"

#include "codec/SysUtils.h"

Q_LOGGING_CATEGORY(lcNet, "qvx.net")
Q_LOGGING_CATEGORY(lcSession, "qvx.session")
Q_LOGGING_CATEGORY(lcTimeClock, "qvx.timeclock")

QString CurrentFailure()
{
  try {
    throw;
  } catch (const std::exception &e) {
    return ExceptionMessage(e);
  } catch (...) {
    return QStringLiteral("a failure of unknown kind");
  }
}
