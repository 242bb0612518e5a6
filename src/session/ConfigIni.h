#pragma once

#include <QString>

// Config.ini in the data folder: the server, the company database, the punch list's settings and the
// user of the last login. Every reader and writer opens the whole file, and a writer saves it at once.
namespace ConfigIni {

inline constexpr qint32 RefreshRateMax = 1440; // minutes: one day
inline constexpr qint32 PortMin = 1;
inline constexpr qint32 PortMax = 65535;

QString FileName();

struct TConfigValues {
  QString IPAddress;
  qint32 PortNumber = 0;
  QString Database;
  QString CorvethDB;
  QString DunmereDB;
  QString CorvethTestDB;
  QString DunmereTestDB;
  bool Testing = false;
  qint32 FilterParam = 0;
  bool SiteHazardInfo = false;
  QString Username;
  QString Password; // a password left in the file; the credential store takes precedence
  qint32 UserLoginID = 0;
  qint32 ResourceID = 0;
  qint32 RefreshRate = 0;
};

// Reads every key. Keys whose default is the value in memory take it from `current`; the database
// names default to the firm's; a missing key or a value that is not a whole number gives the default,
// and a refresh interval outside 0..RefreshRateMax gives 0.
TConfigValues Read(const TConfigValues &current);

// What the configuration screen saves.
struct TConfigSave {
  QString IPAddress;
  qint32 PortNumber = 0;
  bool SiteHazardInfo = false;
  QString Database;
  bool Testing = false;
  qint32 RefreshRate = 0;
  qint32 FilterParam = 0;
};

// Each writer throws Exception ("Could not save <file>: <why>") when the file cannot be written.
void WriteConfigSave(const TConfigSave &values);
// The login keeps the user name of the last successful login.
void WriteLoginUsername(const QString &username);
// The logout forgets the user; the refresh interval is written too when the time clock asks for it.
void WriteLogout(bool writeRefreshRate, qint32 refreshRate);
// A password found in the file is emptied once the credential store holds it.
void ClearPassword();
void WriteResourceID(qint32 resourceID);

// The SMS service, section SMS: its host ("api.twilio.com"; a loopback host is spoken to over http),
// the account identifier and the numbers of the test message. The account's token is kept in the
// credential store under SmsTokenKey, never in this file.
inline const QString SmsTokenKey = QStringLiteral("SMSToken");
struct TSmsSettings {
  QString ServiceHost;
  QString AccountSid;
  QString FromNumber;
  QString ToNumber;
};
TSmsSettings ReadSmsSettings();

} // namespace ConfigIni
