#pragma once

#include <QLoggingCategory>

// The program's logging categories. A failure that the user is not shown leaves a warning in one of
// them; a warning names what failed and why, never a password, a session token or a key. Warnings
// print on standard error; QT_LOGGING_RULES chooses categories ("qvx.*.warning=false" silences them).
Q_DECLARE_LOGGING_CATEGORY(lcNet)       // qvx.net: the HTTP transport and the application server client
Q_DECLARE_LOGGING_CATEGORY(lcSession)   // qvx.session: login, logout, host probe, credential store
Q_DECLARE_LOGGING_CATEGORY(lcTimeClock) // qvx.timeclock: the time records' data module

class QString;

// The text of the exception being handled, for a warning; only inside a catch block.
QString CurrentFailure();
