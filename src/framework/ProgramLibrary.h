#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

// Libraries of the program's own that it loads only when a screen first needs them (the web engine,
// the barcode decoder), so that a start that does not use them neither maps nor relocates them.
namespace ProgramLibrary {

// Where the library `fileName` is looked for, from the program's own folder so that no path of the
// build is compiled in: beside the program, then lib/qvx/ in the folders above it (<prefix>/lib/qvx for
// <prefix>/bin; the build's lib/qvx for programs one or two folders below the build folder).
QStringList Places(const QString &fileName);

// The entry `symbol` of the first of `files` that exists and has it; the library stays loaded for the
// rest of the run. Nothing, with `error` saying why, when none is installed, or the loader's reason
// when one cannot be loaded or lacks the entry.
QFunctionPointer Resolve(const QStringList &files, const char *symbol, QString &error);

} // namespace ProgramLibrary
