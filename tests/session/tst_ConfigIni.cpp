/*
 * These tests check ConfigIni's reader and writers against a Config.ini in a fresh folder made by
 * init before each test and dropped by cleanup. Read takes current values, lays the file's keys
 * over them and falls back to defaults where a key is absent or malformed. Tests write raw text
 * with WriteConfigIni and check the exact bytes with ReadConfigIni. TIniFile is also used
 * directly, to show that an unchanged file keeps its bytes and that a write to a folder that does
 * not exist reports an error.
 */
#include "codec/SysUtils.h"
#include "framework/IniFiles.h"
#include "session/ConfigIni.h"

#include "ShellTestSupport.h"

#include <QtTest>

#include <functional>

using namespace ConfigIni;

class TestConfigIni : public QObject {
  Q_OBJECT
private slots:
  // Each test function gets its own data folder, so no file leaks from one test to the next.
  void init() { FDir = std::make_unique<TTestDataDir>(); }
  void cleanup() { FDir.reset(); }

  // With no file, the first seven fields come from current, the four database names from built-in
  // names, and the rest from fixed defaults.
  void missingFileGivesTheDefaults()
  {
    TConfigValues current;
    current.IPAddress = QStringLiteral("in.memory");
    current.PortNumber = 8080;
    current.Database = QStringLiteral("DB");
    current.Username = QStringLiteral("ann");
    current.Password = QStringLiteral("pw");
    current.UserLoginID = 7;
    current.ResourceID = 3;
    current.FilterParam = 1; // not a "current" key: the file's default is 0
    current.RefreshRate = 9; // likewise
    const TConfigValues v = Read(current);
    QCOMPARE(v.IPAddress, QStringLiteral("in.memory"));
    QCOMPARE(v.PortNumber, 8080);
    QCOMPARE(v.Database, QStringLiteral("DB"));
    QCOMPARE(v.Username, QStringLiteral("ann"));
    QCOMPARE(v.Password, QStringLiteral("pw"));
    QCOMPARE(v.UserLoginID, 7);
    QCOMPARE(v.ResourceID, 3);
    QCOMPARE(v.CorvethDB, QStringLiteral("CV_CORVETH"));
    QCOMPARE(v.DunmereDB, QStringLiteral("CV_DUNMERE"));
    QCOMPARE(v.CorvethTestDB, QStringLiteral("LKYTAHO_FHCATXG"));
    QCOMPARE(v.DunmereTestDB, QStringLiteral("WCMWHCQ_EANU"));
    QCOMPARE(v.Testing, false);
    QCOMPARE(v.SiteHazardInfo, false);
    QCOMPARE(v.FilterParam, 0);
    QCOMPARE(v.RefreshRate, 0);
    QVERIFY(!QFile::exists(FileName())); // reading never creates the file
  }

  void readsEveryKey()
  {
    // Section and key names match regardless of case ("[data]", "ipaddress", "corveth"). Spaces
    // around a value are trimmed, and a value keeps commas and any '=' after the first one.
    WriteConfigIni("[data]\n"
                   "ipaddress = host.example, with comma \n"
                   "PortNumber=211\n"
                   "Database=CV_DUNMERE\n"
                   "Testing=1\n"
                   "FilterParam=1\n"
                   "SiteHazardInfo=5\n"
                   "Username=o'brien\n"
                   "Password=a=b\n"
                   "UserLoginID=12\n"
                   "ResourceID=4\n"
                   "RefreshRate=15\n"
                   "[DATABASES]\n"
                   "corveth=C1\nDunmere=D1\nCorvethTest=C2\nDunmerTest=D2\n");
    const TConfigValues v = Read({});
    QCOMPARE(v.IPAddress, QStringLiteral("host.example, with comma"));
    QCOMPARE(v.PortNumber, 211);
    QCOMPARE(v.Database, QStringLiteral("CV_DUNMERE"));
    QCOMPARE(v.Testing, true);
    QCOMPARE(v.FilterParam, 1);
    QCOMPARE(v.SiteHazardInfo, true); // any non-zero number
    QCOMPARE(v.Username, QStringLiteral("o'brien"));
    QCOMPARE(v.Password, QStringLiteral("a=b"));
    QCOMPARE(v.UserLoginID, 12);
    QCOMPARE(v.ResourceID, 4);
    QCOMPARE(v.RefreshRate, 15);
    QCOMPARE(v.CorvethDB, QStringLiteral("C1"));
    QCOMPARE(v.DunmereDB, QStringLiteral("D1"));
    QCOMPARE(v.CorvethTestDB, QStringLiteral("C2"));
    QCOMPARE(v.DunmereTestDB, QStringLiteral("D2"));
  }

  // Each line spoils one key, and only that key falls back: the port to 99 from current, the
  // others to 0. RefreshRate is kept only from 0 to 1440, so 1441 and -5 give 0. Testing reads
  // only numbers, so "true" is false.
  void badNumbersFallBackToDefaults_data()
  {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint32>("port");
    QTest::addColumn<qint32>("filter");
    QTest::addColumn<qint32>("refresh");
    QTest::addColumn<bool>("testing");
    QTest::newRow("port text") << QByteArray("PortNumber=80a") << 99 << 0 << 0 << false;
    QTest::newRow("port empty") << QByteArray("PortNumber=") << 99 << 0 << 0 << false;
    QTest::newRow("filter text") << QByteArray("FilterParam=shift") << 99 << 0 << 0 << false;
    QTest::newRow("filter 2 kept") << QByteArray("FilterParam=2") << 99 << 2 << 0 << false;
    QTest::newRow("refresh text") << QByteArray("RefreshRate=5 min") << 99 << 0 << 0 << false;
    QTest::newRow("refresh negative") << QByteArray("RefreshRate=-5") << 99 << 0 << 0 << false;
    QTest::newRow("refresh above a day") << QByteArray("RefreshRate=1441") << 99 << 0 << 0 << false;
    QTest::newRow("refresh a day") << QByteArray("RefreshRate=1440") << 99 << 0 << 1440 << false;
    QTest::newRow("testing text") << QByteArray("Testing=true") << 99 << 0 << 0 << false;
    QTest::newRow("testing zero") << QByteArray("Testing=0") << 99 << 0 << 0 << false;
  }
  void badNumbersFallBackToDefaults()
  {
    QFETCH(QByteArray, line);
    WriteConfigIni("[Data]\n" + line + "\n");
    TConfigValues current;
    current.PortNumber = 99;
    const TConfigValues v = Read(current);
    QTEST(v.PortNumber, "port");
    QTEST(v.FilterParam, "filter");
    QTEST(v.RefreshRate, "refresh");
    QTEST(v.Testing, "testing");
  }

  // The comment line, key order and the other section survive the save. Testing is rewritten in
  // place, and new keys are added at the end of [Data].
  void saveWritesBooleansAsOneAndZeroAndNeverDatabases()
  {
    WriteConfigIni("; kept\n[Data]\nUsername=ann\nTesting=1\n\n[Other]\nx=1\n");
    TConfigSave save;
    save.IPAddress = QStringLiteral("10.0.0.5");
    save.PortNumber = 8080;
    save.SiteHazardInfo = true;
    save.Database = QStringLiteral("CV_DUNMERE");
    save.Testing = false;
    save.RefreshRate = 30;
    save.FilterParam = 1;
    WriteConfigSave(save);
    const QByteArray text = ReadConfigIni();
    QVERIFY(!text.contains("[Databases]"));
    QVERIFY(text.startsWith("; kept\n[Data]\nUsername=ann\nTesting=0\n"));
    QVERIFY(text.contains("SiteHazardInfo=1\n"));
    QVERIFY(text.contains("IPAddress=10.0.0.5\n"));
    QVERIFY(text.contains("PortNumber=8080\n"));
    QVERIFY(text.contains("RefreshRate=30\n"));
    QVERIFY(text.contains("FilterParam=1\n"));
    QVERIFY(text.contains("[Other]\nx=1\n"));
    // New keys join their section, not the one after it.
    QVERIFY(text.indexOf("FilterParam=1") < text.indexOf("[Other]"));

    // No [Databases] section is written, so the database names read back as the defaults.
    const TConfigValues v = Read({});
    QCOMPARE(v.Testing, false);
    QCOMPARE(v.SiteHazardInfo, true);
    QCOMPARE(v.Database, QStringLiteral("CV_DUNMERE"));
    QCOMPARE(v.CorvethDB, QStringLiteral("CV_CORVETH"));
  }

  void saveIntoMissingFileCreatesOnlyData()
  {
    // Saving with no file creates one holding only the [Data] section.
    WriteConfigSave({});
    const QByteArray text = ReadConfigIni();
    QVERIFY(text.startsWith("[Data]\n"));
    QCOMPARE(text.count('['), 1);
    QVERIFY(text.contains("Testing=0\n"));
  }

  void loginAndLogoutWriters()
  {
    WriteConfigIni("[Data]\nPassword=secret\nRefreshRate=5\n");
    WriteLoginUsername(QStringLiteral("ann"));
    QCOMPARE(Read({}).Username, QStringLiteral("ann"));

    // WriteLogout empties Username and Password and writes UserLoginID=0. Its flag decides
    // RefreshRate: false leaves 5, true writes 30.
    WriteLogout(false, 30);
    TConfigValues v = Read({});
    QCOMPARE(v.Username, QString());
    QCOMPARE(v.Password, QString());
    QCOMPARE(v.UserLoginID, 0);
    QVERIFY(ReadConfigIni().contains("UserLoginID=0\n"));
    QCOMPARE(v.RefreshRate, 5);
    WriteLogout(true, 30);
    QCOMPARE(Read({}).RefreshRate, 30);

    WriteResourceID(17);
    QCOMPARE(Read({}).ResourceID, 17);
  }

  // A file that cannot be written: every writer throws, naming the file.
  void aWriterThatCannotSaveThrows_data()
  {
    QTest::addColumn<std::function<void()>>("write");
    QTest::newRow("configuration save") << std::function<void()>([] { WriteConfigSave({}); });
    QTest::newRow("login") << std::function<void()>([] { WriteLoginUsername(QStringLiteral("ann")); });
    QTest::newRow("logout") << std::function<void()>([] { WriteLogout(true, 5); });
    QTest::newRow("resource") << std::function<void()>([] { WriteResourceID(3); });
  }
  void aWriterThatCannotSaveThrows()
  {
    QFETCH(std::function<void()>, write);
    // A folder at the file's path makes the save fail, and the message must begin "Could not save
    // <path>".
    QVERIFY(QDir().mkpath(FileName())); // a folder where the file should be
    try {
      write();
      QFAIL("no exception");
    } catch (const Exception &e) {
      QVERIFY2(e.Message().startsWith(QStringLiteral("Could not save %1").arg(FileName())),
               qPrintable(e.Message()));
    }
  }

  void clearPasswordOnlyTouchesAPresentKey()
  {
    // With no file, ClearPassword creates nothing.
    ClearPassword();
    QVERIFY(!QFile::exists(FileName()));
    WriteConfigIni("[Data]\nPassword=secret\n");
    ClearPassword();
    // With the key present, only its value is emptied.
    QCOMPARE(ReadConfigIni(), QByteArray("[Data]\nPassword=\n"));
  }

  void unchangedFileIsNotRewritten()
  {
    // Reading through TIniFile, with a different case and spaces around the value, must leave CR
    // LF and spacing untouched once it is destroyed.
    const QByteArray original("[Data]\r\nIPAddress = x \r\n");
    WriteConfigIni(original);
    {
      TIniFile ini(FileName());
      QCOMPARE(ini.ReadString(QStringLiteral("DATA"), QStringLiteral("IPADDRESS"), {}), QStringLiteral("x"));
    }
    QCOMPARE(ReadConfigIni(), original);
  }

  void unwritableFolderIsReported()
  {
    TIniFile ini(FDir->Path() + QStringLiteral("/missing/folder/Config.ini"));
    ini.WriteBool(QStringLiteral("Data"), QStringLiteral("Testing"), true);
    // UpdateFile reports the failure by returning false and setting ErrorString.
    QVERIFY(!ini.UpdateFile());
    QVERIFY(!ini.ErrorString().isEmpty());
  }

private:
  // Replaced in init and reset in cleanup.
  std::unique_ptr<TTestDataDir> FDir;
};

QTEST_GUILESS_MAIN(TestConfigIni)
#include "tst_ConfigIni.moc"
