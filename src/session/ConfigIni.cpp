/*
 * Reads and writes Config.ini in the data folder through TIniFile. Every call opens the file
 * afresh. Readers take each key with a default. Writers go through Write, which applies one set of
 * changes and saves the file at once, throwing when the save fails. The Data section holds the
 * server, company and user settings, Databases the database names, and SMS the message service's
 * settings.
 */
#include "ConfigIni.h"

#include "codec/SysUtils.h"
#include "framework/IniFiles.h"
#include "framework/device/AppPaths.h"

#include <functional>

namespace ConfigIni {

namespace {
const QString SData = QStringLiteral("Data");
const QString SDatabases = QStringLiteral("Databases");
const QString SSms = QStringLiteral("SMS");

// The callback changes only the in-memory copy; nothing reaches the disk until UpdateFile, so a
// callback that throws leaves the file as it was.
void Write(const std::function<void(TIniFile &)> &write)
{
  TIniFile ini(FileName());
  write(ini);
  if (!ini.UpdateFile())
    throw Exception(QStringLiteral("Could not save %1: %2").arg(ini.FileName(), ini.ErrorString()));
}
} // namespace

QString FileName()
{
  return AppPaths::DataFile(QStringLiteral("Config.ini"));
}

TConfigValues Read(const TConfigValues &current)
{
  const TIniFile ini(FileName());
  TConfigValues v;
  // Server, database and user keys fall back on `current`, so a missing key keeps what is in
  // memory instead of clearing it.
  v.IPAddress = ini.ReadString(SData, QStringLiteral("IPAddress"), current.IPAddress);
  v.PortNumber = ini.ReadInteger(SData, QStringLiteral("PortNumber"), current.PortNumber);
  v.Database = ini.ReadString(SData, QStringLiteral("Database"), current.Database);
  // The database names fall back on fixed names rather than on `current`.
  v.CorvethDB = ini.ReadString(SDatabases, QStringLiteral("Corveth"), QStringLiteral("CV_CORVETH"));
  v.DunmereDB = ini.ReadString(SDatabases, QStringLiteral("Dunmere"), QStringLiteral("CV_DUNMERE"));
  v.CorvethTestDB =
      ini.ReadString(SDatabases, QStringLiteral("CorvethTest"), QStringLiteral("LKYTAHO_FHCATXG"));
  v.DunmereTestDB = ini.ReadString(SDatabases, QStringLiteral("DunmerTest"), QStringLiteral("WCMWHCQ_EANU"));
  // Testing, FilterParam, SiteHazardInfo and RefreshRate default to false or 0 whatever `current`
  // holds.
  v.Testing = ini.ReadBool(SData, QStringLiteral("Testing"), false);
  v.FilterParam = ini.ReadInteger(SData, QStringLiteral("FilterParam"), 0);
  v.SiteHazardInfo = ini.ReadBool(SData, QStringLiteral("SiteHazardInfo"), false);
  v.Username = ini.ReadString(SData, QStringLiteral("Username"), current.Username);
  v.Password = ini.ReadString(SData, QStringLiteral("Password"), current.Password);
  v.UserLoginID = ini.ReadInteger(SData, QStringLiteral("UserLoginID"), current.UserLoginID);
  v.ResourceID = ini.ReadInteger(SData, QStringLiteral("ResourceID"), current.ResourceID);
  // An out-of-range value such as -5 or 2000 becomes 0; it is not clamped to the nearest bound.
  v.RefreshRate = ini.ReadInteger(SData, QStringLiteral("RefreshRate"), 0);
  if (v.RefreshRate < 0 || v.RefreshRate > RefreshRateMax)
    v.RefreshRate = 0;
  return v;
}

void WriteConfigSave(const TConfigSave &values)
{
  // Only the configuration screen's values are written; user name, password, login ID and resource
  // ID stay as they are.
  Write([&](TIniFile &ini) {
    ini.WriteString(SData, QStringLiteral("IPAddress"), values.IPAddress);
    ini.WriteInteger(SData, QStringLiteral("PortNumber"), values.PortNumber);
    ini.WriteBool(SData, QStringLiteral("SiteHazardInfo"), values.SiteHazardInfo);
    ini.WriteString(SData, QStringLiteral("Database"), values.Database);
    ini.WriteBool(SData, QStringLiteral("Testing"), values.Testing);
    ini.WriteInteger(SData, QStringLiteral("RefreshRate"), values.RefreshRate);
    ini.WriteInteger(SData, QStringLiteral("FilterParam"), values.FilterParam);
  });
}

void WriteLoginUsername(const QString &username)
{
  Write([&](TIniFile &ini) { ini.WriteString(SData, QStringLiteral("Username"), username); });
}

void WriteLogout(bool writeRefreshRate, qint32 refreshRate)
{
  Write([&](TIniFile &ini) {
    // Logout empties the user name and password and zeroes the login ID, leaving the server
    // settings alone; the refresh rate is written only when asked.
    ini.WriteString(SData, QStringLiteral("Username"), QString());
    ini.WriteString(SData, QStringLiteral("Password"), QString());
    ini.WriteInteger(SData, QStringLiteral("UserLoginID"), 0);
    if (writeRefreshRate)
      ini.WriteInteger(SData, QStringLiteral("RefreshRate"), refreshRate);
  });
}

void ClearPassword()
{
  Write([](TIniFile &ini) {
    // Only an existing Password key is emptied, though the file is saved either way.
    if (ini.ValueExists(SData, QStringLiteral("Password")))
      ini.WriteString(SData, QStringLiteral("Password"), QString());
  });
}

void WriteResourceID(qint32 resourceID)
{
  Write([&](TIniFile &ini) { ini.WriteInteger(SData, QStringLiteral("ResourceID"), resourceID); });
}

TSmsSettings ReadSmsSettings()
{
  const TIniFile ini(FileName());
  TSmsSettings v;
  const QString defaultHost = QStringLiteral("api.twilio.com");
  // Every SMS value is trimmed; only the host has a non-empty default, so a missing account or
  // number reads as empty.
  v.ServiceHost = ini.ReadString(SSms, QStringLiteral("ServiceHost"), defaultHost).trimmed();
  v.AccountSid = ini.ReadString(SSms, QStringLiteral("AccountSid"), QString()).trimmed();
  v.FromNumber = ini.ReadString(SSms, QStringLiteral("FromNumber"), QString()).trimmed();
  v.ToNumber = ini.ReadString(SSms, QStringLiteral("ToNumber"), QString()).trimmed();
  return v;
}

} // namespace ConfigIni
