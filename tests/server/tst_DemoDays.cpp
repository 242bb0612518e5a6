// The demo's time records, seeded by a server whose clock stands at a chosen moment: every seeded day
// of both departments recalculates to itself, and no record begins or ends after the server started.
#include "DemoSeed.h"
#include "EmsTestSession.h"
#include "QvxServer.h"
#include "ServerDatabases.h"

#include "common/Global.h"
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "framework/ems/HttpTransport.h"
#include "timeclock/TimeClockClientdm.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <set>

namespace {

// Name of the company database, used both as the SQLite file's base name and as the database the
// client logs into.
const QString Corveth = QStringLiteral("CV_CORVETH");

// The figures a recalculation may change. The defaulted == compares all six exactly, so a
// recalculated day must give the very same doubles as the seed.
struct THours {
  QString Status;
  double Reg, OT, DT, Absentee;
  int CalcBreakMins;
  bool operator==(const THours &) const = default;
};
// Reads the record the table is currently on, so callers position it first with First/Next or
// Locate.
THours HoursOf(TMemTable *t)
{
  auto f = [t](const char *name) { return t->FieldByName(QLatin1String(name)); };
  return {f("Status")->AsString(), f("REG_HRS")->AsFloat(),      f("OT_HRS")->AsFloat(),
          f("DT_HRS")->AsFloat(),  f("ABSENTEE_HRS")->AsFloat(), f("CalcBreakMins")->AsInteger()};
}

} // namespace

class TestDemoDays : public QObject {
  Q_OBJECT

private slots:
  // A fixed locale makes any locale-dependent formatting the same on every machine.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void seededDays_data()
  {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QList<int>>("weekdays"); // of the seeded days, Monday 1
    // A Monday and a Thursday: their four days (Friday to Monday, Monday to Thursday) hold every
    // weekday. Early in the morning the last seeded day is yesterday.
    QTest::newRow("Monday noon") << QDateTime(QDate(2026, 12, 14), QTime(12, 0)) << QList<int>{1, 5, 6, 7};
    QTest::newRow("Thursday noon") << QDateTime(QDate(2026, 12, 17), QTime(12, 0)) << QList<int>{1, 2, 3, 4};
    QTest::newRow("Tuesday 00:30") << QDateTime(QDate(2026, 12, 15), QTime(0, 30)) << QList<int>{1, 5, 6, 7};
    // At 06:45 Tuesday itself is already seeded, so the four days run Saturday to Tuesday (6, 7,
    // 1, 2). At 00:30 they end on Monday and run Friday to Monday (5, 6, 7, 1).
    QTest::newRow("Tuesday 06:45") << QDateTime(QDate(2026, 12, 15), QTime(6, 45)) << QList<int>{1, 2, 6, 7};
  }
  // Each row starts its own server in its own temporary directory, with a clock fixed at the row's
  // moment.
  void seededDays()
  {
    QFETCH(QDateTime, start);
    QFETCH(QList<int>, weekdays);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TServerOptions options;
    const qint64 startMs = start.toMSecsSinceEpoch();
    // Returns the same instant on every call, so the server's now never moves on while the test
    // runs.
    options.Clock = [startMs] {
      return std::chrono::system_clock::time_point(std::chrono::milliseconds(startMs));
    };
    options.Port = 0;
    options.DataDir = dir.filePath(QStringLiteral("data"));
    options.Demo = true;
    options.PasswordIterations = 1000;
    TQvxServer server(options);
    server.Start();

    // A user of the other department, to read its days.
    {
      // Opens the users and company files directly to add a second login, yard. Its SECURITY row
      // is in the other department with time clock access and admin, and is tied by EMS_USER_ID to
      // the id AddUser returns.
      QSqlDatabase users = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-users"));
      users.setDatabaseName(
          QDir(options.DataDir).filePath(TServerDatabases::UsersDatabase + QStringLiteral(".sqlite")));
      QVERIFY(users.open());
      const QString yard = DemoSeed::AddUser(users, QStringLiteral("yard"), QStringLiteral("pw"), 1000);
      QSqlDatabase company =
          QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-company"));
      company.setDatabaseName(QDir(options.DataDir).filePath(Corveth + QStringLiteral(".sqlite")));
      QVERIFY(company.open());
      QSqlQuery q(company);
      q.prepare(QStringLiteral("INSERT INTO SECURITY (USER_LOGIN_ID, NAME, DEPARTMENT_ID, TimeClockAccess, "
                               "TimeClockAdmin, EMS_USER_ID) VALUES (4, 'yard', ?, 'T', 'T', ?)"));
      q.addBindValue(DemoSeed::OtherDepartment);
      q.addBindValue(yard);
      QVERIFY(q.exec());
      users.close();
      company.close();
    }
    // Removed after the block so the QSqlDatabase and QSqlQuery objects inside it are gone first.
    QSqlDatabase::removeDatabase(QStringLiteral("demo-users"));
    QSqlDatabase::removeDatabase(QStringLiteral("demo-company"));

    Global::Database = Corveth;
    THttpTransport transport;
    // Collected over both departments, since only together must their days cover the row's
    // weekdays.
    std::set<int> seededWeekdays;
    int records = 0;
    for (const auto &[user, password] : {std::pair{"admin", "demo"}, std::pair{"yard", "pw"}}) {
      // Each user gets its own provider and auth, sharing one transport, and logs out at the end
      // of its pass.
      TEmsProvider provider(&transport);
      provider.SetURLHost(server.Host());
      provider.SetURLPort(server.Port());
      TBackendAuth auth(&provider);
      auth.SetUserName(QLatin1String(user));
      auth.SetPassword(QLatin1String(password));
      auth.Login();
      const int department = LoggedInDepartment(&provider, &auth, Corveth);
      QVERIFY(department > 0);

      TdmTimeClockClient dm(&provider, &auth);
      // The callback given here does nothing with the table it receives.
      dm.SetSendChanges([](TMemTable *) {});
      const QDate today = start.date();
      // Asks for the five days before today through today, a span wider than the four seeded days.
      dm.LoadTimeClock(department, TDateTime::FromQDate(today.addDays(-5)), TDateTime::FromQDate(today));
      TMemTable *t = dm.FDMTTimeClock;
      QMap<qint64, THours> seeded;
      std::vector<qint64> ids;
      // The server's fixed instant as a client date-time, the bound for every start and end below.
      const TDateTime now = TDateTime::FromQDate(start.date(), start.time());
      for (t->First(); !t->Eof(); t->Next()) {
        const qint64 id = t->FieldByName(QStringLiteral("TIME_CLOCK_ID"))->AsInteger();
        seeded.insert(id, HoursOf(t));
        ids.push_back(id);
        const TDateTime date = t->FieldByName(QStringLiteral("TIME_CLOCK_DATE"))->AsDateTime();
        seededWeekdays.insert(date.ToQDate().dayOfWeek());
        // Nothing has happened after the server started: no start and no end later than it.
        for (const char *name : {"StartTime", "EndTime"})
          QVERIFY2(t->FieldByName(QLatin1String(name))->AsDateTime() <= now,
                   qPrintable(
                       QStringLiteral("%1 of record %2: %3")
                           .arg(QLatin1String(name))
                           .arg(id)
                           .arg(t->FieldByName(QLatin1String(name))->AsDateTime().ToQDateTime().toString())));
      }
      QVERIFY2(!ids.empty(), user);
      records += int(ids.size());
      try {
        // Any exception from the recalculation becomes a test failure carrying its message,
        // instead of ending the test run.
        dm.RecalcRecords(ids);
      } catch (const std::exception &e) {
        QFAIL(qPrintable(ExceptionMessage(e)));
      }
      for (const qint64 id : ids) {
        // Locate moves the cursor to the record so HoursOf reads it.
        QVERIFY(t->Locate(QStringLiteral("TIME_CLOCK_ID"), id));
        const THours h = HoursOf(t);
        const THours s = seeded.value(id);
        QVERIFY2(h == s, qPrintable(QStringLiteral("%1 record %2 of %3 %4: %5 + %6 + %7, %8 absent, break %9 "
                                                   "(seeded %10 + %11 + %12, %13, break %14)")
                                        .arg(QLatin1String(user))
                                        .arg(id)
                                        .arg(t->FieldByName(QStringLiteral("EmpName"))->AsString(),
                                             t->FieldByName(QStringLiteral("TIME_CLOCK_DATE"))->AsString())
                                        .arg(h.Reg)
                                        .arg(h.OT)
                                        .arg(h.DT)
                                        .arg(h.Absentee)
                                        .arg(h.CalcBreakMins)
                                        .arg(s.Reg)
                                        .arg(s.OT)
                                        .arg(s.DT)
                                        .arg(s.Absentee)
                                        .arg(s.CalcBreakMins)));
      }
      auth.Logout();
    }
    // Both departments together must have produced more than 20 records.
    QVERIFY(records > 20);
    // Only the Tuesday 00:30 row is before 06:30. It counts today's rows straight from the company
    // file, with dates stored as the Ms value of the day's TDateTime.
    if (start.time() < QTime(6, 30)) {
      // Before the first start of the day, today has no records at all.
      const QVariant todays = [&] {
        QSqlDatabase company =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-company-check"));
        company.setDatabaseName(QDir(options.DataDir).filePath(Corveth + QStringLiteral(".sqlite")));
        company.open();
        QSqlQuery q(company);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK WHERE TIME_CLOCK_DATE = ?"));
        q.addBindValue(TDateTime::FromQDate(start.date()).Ms());
        q.exec();
        const QVariant count = q.next() ? q.value(0) : QVariant();
        company.close();
        return count;
      }();
      QSqlDatabase::removeDatabase(QStringLiteral("demo-company-check"));
      QCOMPARE(todays.toInt(), 0);
    }
    // The weekday list becomes a set, so its order does not matter.
    QCOMPARE(seededWeekdays, std::set<int>(weekdays.cbegin(), weekdays.cend()));
    server.Stop();
  }
};

QTEST_GUILESS_MAIN(TestDemoDays)
#include "tst_DemoDays.moc"
