/*
 * Reports the build version, the host name cut to the server's 50-character field, and a device ID
 * read from the data folder or created and saved there on first use.
 */
#include "AppVersion.h"

#include "framework/device/AppPaths.h"

#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

namespace {
constexpr int DeviceFieldSize = 50;
}

QString GetAppVersion()
{
  return QStringLiteral(QVX_VERSION);
}

QString GetDeviceName()
{
  return QSysInfo::machineHostName().left(DeviceFieldSize);
}

QString GetDeviceID()
{
  const QString path = AppPaths::DataFile(QStringLiteral("device-id"));
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    const QUuid kept = QUuid::fromString(QString::fromLatin1(existing.readAll()).trimmed());
    // A missing, empty or malformed file yields a null UUID, so a fresh ID replaces it.
    if (!kept.isNull())
      return kept.toString(QUuid::WithoutBraces);
  }
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QSaveFile file(path);
  // If saving fails the new ID is still returned, but the next call creates another.
  if (file.open(QIODevice::WriteOnly)) {
    file.write(id.toLatin1());
    file.commit();
  }
  return id;
}
