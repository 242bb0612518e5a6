/*
 * Reads the map settings from the "Maps" section of the program's ini file, and holds the text
 * helpers that build coordinate, icon and navigation addresses. Read starts from the defaults of
 * TMapSettings and replaces each value only when its ini line is usable. MapPageMayLoad uses the
 * same settings to decide which addresses the map's web view may load.
 */
#include "MapSettings.h"

#include "framework/IniFiles.h"
#include "session/ConfigIni.h"

#include <QDir>
#include <QLocale>

namespace {
const QString SMaps = QStringLiteral("Maps");

double ReadDegrees(const TIniFile &ini, const QString &key, double fallback, double limit)
{
  bool ok = false;
  // The C locale reads a dot as the decimal mark whatever the system's locale. Text that doesn't
  // parse, or lies outside ±limit, keeps the fallback, so DefaultLatitude=95 keeps the default.
  const double value = QLocale::c().toDouble(ini.ReadString(SMaps, key, QString()).trimmed(), &ok);
  return ok && value >= -limit && value <= limit ? value : fallback;
}

bool SameOrigin(const QUrl &url, const QString &setting)
{
  // An unset setting matches nothing, so it opens no host.
  if (setting.isEmpty())
    return false;
  // Tile templates carry {z}/{x}/{y}: only their scheme, host and port matter here.
  const QUrl allowed(setting);
  // Ports default by scheme on both sides, so under https a template naming no port and an address
  // naming 443 count as the same origin.
  return allowed.isValid() && !allowed.host().isEmpty() && url.scheme() == allowed.scheme() &&
         url.host().compare(allowed.host(), Qt::CaseInsensitive) == 0 &&
         url.port(allowed.scheme() == QLatin1String("https") ? 443 : 80) ==
             allowed.port(allowed.scheme() == QLatin1String("https") ? 443 : 80);
}
} // namespace

TMapSettings TMapSettings::Read()
{
  const TIniFile ini(ConfigIni::FileName());
  TMapSettings s;
  s.Key = ini.ReadString(SMaps, QStringLiteral("Key"), s.Key);
  s.DefaultLatitude = ReadDegrees(ini, QStringLiteral("DefaultLatitude"), s.DefaultLatitude, 90);
  s.DefaultLongitude = ReadDegrees(ini, QStringLiteral("DefaultLongitude"), s.DefaultLongitude, 180);
  s.IconBaseURL = ini.ReadString(SMaps, QStringLiteral("IconBaseURL"), s.IconBaseURL);
  s.DirectionsHost = ini.ReadString(SMaps, QStringLiteral("DirectionsHost"), s.DirectionsHost);
  // an empty line, or one that names no web address, leaves the service's own
  const QString api = ini.ReadString(SMaps, QStringLiteral("APIBaseURL"), QString()).trimmed();
  const QUrl apiUrl(api);
  // Only an http or https address with a host replaces the default APIBaseURL.
  if ((apiUrl.scheme() == QLatin1String("http") || apiUrl.scheme() == QLatin1String("https")) &&
      !apiUrl.host().isEmpty())
    s.APIBaseURL = api;
  s.TileURL = ini.ReadString(SMaps, QStringLiteral("TileURL"), s.TileURL);
  s.TrafficTileURL = ini.ReadString(SMaps, QStringLiteral("TrafficTileURL"), s.TrafficTileURL);
  return s;
}

namespace MapText {

QString Coordinate(double value)
{
  return QString::number(value, 'g', 15);
}

QString IconURL(const QString &base, const QString &path)
{
  QUrl url(base);
  // The path is appended to the base's path: a base ending in /icons and a path /a.png give
  // /icons/a.png; the base's host and query stay.
  url.setPath(url.path() + path);
  return url.toString(QUrl::FullyEncoded);
}

QString NavigationLink(const QString &directionsHost, const TTMSFNCMapsCoordinateRec &origin,
                       const TTMSFNCMapsCoordinateRec &destination)
{
  QString host = directionsHost;
  // Trailing slashes are trimmed, so the link has exactly one slash before maps/dir.
  while (host.endsWith(QLatin1Char('/')))
    host.chop(1);
  // The comma after the origin's longitude belongs to the link as the service has always been sent it.
  return QStringLiteral("%1/maps/dir/?api=1&origin=%2,%3,&destination=%4,%5&dir_action=navigate")
      .arg(host, Coordinate(origin.Latitude), Coordinate(origin.Longitude), Coordinate(destination.Latitude),
           Coordinate(destination.Longitude));
}

} // namespace MapText

bool MapPageMayLoad(const QUrl &url, const TMapSettings &settings, const QString &leafletDir)
{
  const QString scheme = url.scheme();
  // Among the Qt resources, only the web channel's files may load.
  if (scheme == QLatin1String("qrc"))
    return url.path().startsWith(QLatin1String("/qtwebchannel/"));
  if (scheme == QLatin1String("data"))
    return true; // Leaflet's own inline images
  if (scheme == QLatin1String("file")) {
    const QString dir = QDir::cleanPath(leafletDir) + QLatin1Char('/');
    const QString path = QDir::cleanPath(url.toLocalFile());
    // The folder is compared with a trailing slash, so a sibling such as leaflet-extra doesn't
    // pass as inside leaflet. An empty leafletDir would clean to the root folder, which is why it
    // is checked on its own.
    return !leafletDir.isEmpty() && (path + QLatin1Char('/') == dir || path.startsWith(dir));
  }
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return false;
  // Web addresses load only from the origins of the tile, traffic tile and icon settings.
  return SameOrigin(url, settings.TileURL) || SameOrigin(url, settings.TrafficTileURL) ||
         SameOrigin(url, settings.IconBaseURL);
}
