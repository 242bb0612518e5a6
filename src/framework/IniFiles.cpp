/*
 * Reads an INI file into a list of lines, each keeping its raw text and, where it parses, its
 * section or key and value. Lookups scan that list, writes edit or insert entries and mark it
 * modified, and UpdateFile, also run by the destructor, rewrites the whole file through QSaveFile;
 * section and key lines come out in normalised form, other lines verbatim.
 */
#include "IniFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return; // a missing or unreadable file reads as empty: every key gives its default
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString raw = in.readLine();
    const QString line = raw.trimmed();
    TLine entry;
    entry.Text = raw;
    // Matched after trimming, so "  [ Main ]  " names section Main.
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      entry.IsSection = true;
      entry.Section = line.mid(1, line.size() - 2).trimmed();
    } else if (!line.startsWith(QLatin1Char(';')) && !line.startsWith(QLatin1Char('#'))) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      // eq > 0 drops lines starting with '=', which stay raw text; only the first '=' splits, so
      // a=b=c gives key a and value b=c.
      if (eq > 0) {
        entry.IsValue = true;
        entry.Key = line.left(eq).trimmed();
        entry.Value = line.mid(eq + 1).trimmed();
      }
    }
    FLines.append(entry);
  }
}

TIniFile::~TIniFile()
{
  UpdateFile();
}

int TIniFile::FindSection(const QString &section) const
{
  for (int i = 0; i < FLines.size(); ++i)
    if (FLines[i].IsSection && FLines[i].Section.compare(section, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TIniFile::FindKey(const QString &section, const QString &key) const
{
  const int start = FindSection(section);
  if (start < 0)
    return -1;
  // Stops at the next header, so only the first section of that name is searched.
  for (int i = start + 1; i < FLines.size() && !FLines[i].IsSection; ++i)
    if (FLines[i].IsValue && FLines[i].Key.compare(key, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

bool TIniFile::SectionExists(const QString &section) const
{
  return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
  return FindKey(section, key) >= 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
  const int i = FindKey(section, key);
  return i < 0 ? defaultValue : FLines[i].Value;
}

qint32 TIniFile::ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const
{
  const int i = FindKey(section, key);
  if (i < 0)
    return defaultValue;
  bool ok = false;
  const qint32 value = FLines[i].Value.toInt(&ok);
  return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
  // Any non-zero integer, such as 2 or -1, reads as true.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
  // Set even when the value is unchanged, so any write makes UpdateFile rewrite the file.
  FModified = true;
  const int i = FindKey(section, key);
  if (i >= 0) {
    FLines[i].Value = value;
    return;
  }
  TLine entry;
  entry.IsValue = true;
  entry.Key = key;
  entry.Value = value;
  int start = FindSection(section);
  if (start < 0) {
    TLine header;
    header.IsSection = true;
    header.Section = section;
    FLines.append(header);
    FLines.append(entry);
    return;
  }
  // After the section's last key, before any blank lines that close it.
  int insertAt = start + 1;
  // With [A], x=1, ;c, a blank line, [B], the new key lands after ;c and before the blank line.
  for (int j = start + 1; j < FLines.size() && !FLines[j].IsSection; ++j)
    if (FLines[j].IsValue || !FLines[j].Text.trimmed().isEmpty())
      insertAt = j + 1;
  FLines.insert(insertAt, entry);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, qint32 value)
{
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::UpdateFile()
{
  if (!FModified)
    return true;
  // The target is replaced only on commit, so a failed write leaves the old file as it was.
  QSaveFile file(FFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    FError = file.errorString();
    return false;
  }
  QTextStream out(&file);
  for (const TLine &line : FLines) {
    if (line.IsSection)
      out << '[' << line.Section << "]\n";
    else if (line.IsValue)
      out << line.Key << '=' << line.Value << '\n';
    else
      out << line.Text << '\n';
  }
  out.flush();
  if (!file.commit()) {
    FError = file.errorString();
    return false;
  }
  // Only a committed write clears the flag, so after a failure the destructor tries again.
  FModified = false;
  FError.clear();
  return true;
}
