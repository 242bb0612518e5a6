#pragma once

#include <QLockFile>
#include <QString>

// Holds the data folder for one running program, so that a second program started on the same
// folder does not overwrite the first one's Config.ini. A program that ended without letting go
// (killed, crashed) holds nothing: its lock is taken over.
class TDataFolderLock {
public:
  explicit TDataFolderLock(const QString &dataDir);
  // False only when another running program holds the folder; a folder where no lock can be made
  // at all (read-only) does not stop the program.
  bool TryLock();
  // What the second program says before it ends.
  QString AlreadyRunningText() const;

private:
  QString FDataDir;
  QLockFile FLock;
};
