#pragma once

#include <QString>
#include <QStringList>

// An INI file held in memory: sections in square brackets, key=value lines. Sections and keys are
// matched without regard to case, the value is the rest of the line. Booleans are written as 1 and 0
// and read as integers. The whole file is written back when it is closed (destroyed) after a change;
// lines the program does not know are kept as they are.
class TIniFile {
public:
  explicit TIniFile(const QString &fileName);
  ~TIniFile();
  TIniFile(const TIniFile &) = delete;
  TIniFile &operator=(const TIniFile &) = delete;

  QString FileName() const { return FFileName; }

  bool SectionExists(const QString &section) const;
  bool ValueExists(const QString &section, const QString &key) const;

  QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
  // The default when the key is absent or its value is not a whole number.
  qint32 ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const;
  bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

  void WriteString(const QString &section, const QString &key, const QString &value);
  void WriteInteger(const QString &section, const QString &key, qint32 value);
  void WriteBool(const QString &section, const QString &key, bool value);

  bool Modified() const { return FModified; }
  // Writes the file now when something changed; false (with ErrorString) when it could not be written.
  bool UpdateFile();
  QString ErrorString() const { return FError; }

private:
  struct TLine {
    QString Text;    // the line as read, for lines that are not key=value
    QString Section; // name of a section header
    QString Key;     // key as written, for key=value lines
    QString Value;
    bool IsSection = false;
    bool IsValue = false;
  };

  int FindSection(const QString &section) const;
  int FindKey(const QString &section, const QString &key) const;

  QString FFileName;
  QList<TLine> FLines;
  bool FModified = false;
  QString FError;
};
