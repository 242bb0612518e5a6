#pragma once

#include <QString>

// Identity of this build and this device, as the login reports it to the server.
QString GetAppVersion();
// The host name (at most 50 characters, the size of the server's field).
QString GetDeviceName();
// A random UUID created once for this installation and kept in its data folder.
QString GetDeviceID();
