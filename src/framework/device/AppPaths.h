#pragma once

#include <QString>

// The folder that holds this installation's own files (Config.ini, the device identifier).
// QVX_DATA_DIR or SetDataDir (the command line) name another folder, for tests and the demo.
namespace AppPaths {
QString DataDir();
void SetDataDir(const QString &dir);
QString DataFile(const QString &name);
} // namespace AppPaths
