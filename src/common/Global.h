#pragma once

#include <QFuture>
#include <QString>
#include <QVariant>

#include "codec/DateTime.h"

// Process-wide state shared by the configuration, the login and every server call.
// Main thread only; the host probe's worker reads IPAddress and PortNumber while the
// main thread waits for it.
namespace Global {

extern QString Database;
extern QString IPAddress;
extern qint32 PortNumber;
extern bool Testing;
extern QString CorvethDB;
extern QString DunmereDB;
extern QString CorvethTestDB;
extern QString DunmereTestDB;
extern QString BaseURL;
extern qint32 ResourceID;
extern QString CompanyEMSID;
extern QString CompanyBaseURL;
// The last host probe started; a finished false before any probe, so awaiting it is safe.
extern QFuture<bool> HostFuture;

QString JoinAddress(const QString &street, const QString &city, const QString &region);
QString PadString(const QString &text, const QString &side, const QString &pad, qint32 width);
double RoundValue(qint32 decimals, const QString &mode, double value);
double RoundDownToMultiple(double value, double step);
// The exact form every caller needs: a date-time truncated to a multiple of stepMs.
TDateTime RoundDownToMultiple(TDateTime value, qint64 stepMs);
qint32 NullToZeroInt(const QVariant &value);
double NullToZeroFloat(const QVariant &value);
QString StripChar(const QString &text, const QString &ch);

} // namespace Global
