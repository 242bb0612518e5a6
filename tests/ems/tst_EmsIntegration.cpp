/*
 * Integration tests that run the EMS client against a TTestServer started once for the whole
 * class. initTestCase starts the server and builds one provider over the class's own transport
 * plus one auth object, and every test shares both. cleanup logs out after each test, so no
 * session carries over to the next. The tests cover login with wrong and right passwords, a token
 * that is refused after logout, two loads through one client that swaps tables and resources, and
 * a full insert, modify and delete round trip that ends with a refused post.
 */
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"
#include "framework/ems/SendOutcome.h"

#include "EmsTestSession.h"
#include "TestServer.h"

#include <QDate>
#include <QtTest>

namespace {

// Sent as the Database parameter of every load and inside the query of every post.
const QString DatabaseName = QStringLiteral("CV_CORVETH");

// Formats month, day and four-digit year separated by slashes, the form the load parameters use.
QString UsDate(const QDate &date)
{
  return date.toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace

// The client against the stand-in server, as the data modules use it.
class TestEmsIntegration : public QObject {
  Q_OBJECT
  TTestServer FServer;
  // Ours, so that its idle connections close before the server is asked to stop.
  THttpTransport FTransport;
  // Created in initTestCase once the server has started and its host and port are known.
  std::unique_ptr<TEmsProvider> FProvider;
  std::unique_ptr<TBackendAuth> FAuth;

  // Sets the credentials and logs in. Login raises on a refusal, so callers that expect success
  // need no further check.
  void LogIn(const QString &user = QStringLiteral("admin"), const QString &password = QStringLiteral("demo"))
  {
    FAuth->SetUserName(user);
    FAuth->SetPassword(password);
    FAuth->Login();
  }

  // The admin's department.
  int DepartmentID() { return LoggedInDepartment(FProvider.get(), FAuth.get(), DatabaseName); }

private slots:
  // QVERIFY2 aborts the class if the server cannot start and shows the server's error text.
  void initTestCase()
  {
    QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString()));
    FProvider = std::make_unique<TEmsProvider>(&FTransport);
    FProvider->SetURLHost(FServer.Host());
    FProvider->SetURLPort(FServer.Port());
    FAuth = std::make_unique<TBackendAuth>(FProvider.get());
  }

  // Runs after every test, including failed ones, so that each test starts without a session.
  void cleanup() { FAuth->Logout(); }

  void loginAndLogout()
  {
    try {
      // A wrong password must raise EEmsHttpError with code 401 and leave the auth object logged
      // out.
      LogIn(QStringLiteral("admin"), QStringLiteral("wrong"));
      QFAIL("a wrong password logged in");
    } catch (const EEmsHttpError &e) {
      QCOMPARE(e.Code(), 401);
    }
    QVERIFY(!FAuth->LoggedIn());

    LogIn();
    QVERIFY(FAuth->LoggedIn());
    const QString token = FAuth->SessionToken();
    QVERIFY(DepartmentID() > 0);

    FAuth->Logout();
    QVERIFY(!FAuth->LoggedIn());
    // The old token no longer opens anything.
    const THttpResponse stale = FProvider->Execute("GET", QStringLiteral("TimeClock/GetShifts"),
                                                   {{QStringLiteral("Database"), DatabaseName}}, nullptr,
                                                   {{"X-Embarcadero-Session-Token", token.toUtf8()}});
    QCOMPARE(stale.StatusCode, 401);
    try {
      DepartmentID();
      QFAIL("a load without a session succeeded");
    } catch (const EEmsHttpError &e) {
      QCOMPARE(e.Code(), 401);
    }
  }

  // One client loads two lookups; the key of the first goes along with the second and is ignored.
  void loadsFillMemoryTables()
  {
    LogIn();
    const int department = DepartmentID();
    TMemTable employees(QStringLiteral("FDMTEmployee"));
    employees.AddField(QStringLiteral("EMP_ID"), ftInteger);
    employees.AddField(QStringLiteral("EmpName"), ftString, 50);
    employees.SetServerTableName(QStringLiteral("qryEmpInfo"));
    TMemTable shifts(QStringLiteral("FDMTShifts"));
    shifts.AddField(QStringLiteral("SHIFT_CNTL_ID"), ftInteger);
    shifts.AddField(QStringLiteral("Description"), ftString, 40);
    shifts.SetServerTableName(QStringLiteral("qryShifts"));

    // The employee lookup sends both DEPARTMENT_ID and Database.
    TEmsFireDacClient client(FProvider.get(), FAuth.get(), QStringLiteral("TimeClock/GetEmployees"));
    client.AddTable(&employees);
    client.AddParameter(QStringLiteral("DEPARTMENT_ID"), QString::number(department));
    client.AddParameter(QStringLiteral("Database"), DatabaseName);
    client.GetData();
    QVERIFY(employees.RecordCount() > 1);
    for (employees.First(); !employees.Eof(); employees.Next())
      QVERIFY(!employees.FieldByName(QStringLiteral("EmpName"))->AsString().isEmpty());

    // Removing the employees table before the second GetData keeps the shifts answer from touching
    // it. Parameters are not cleared, so DEPARTMENT_ID is sent along with the shifts request.
    client.RemoveTable(&employees);
    client.AddTable(&shifts);
    client.SetResource(QStringLiteral("TimeClock/GetShifts"));
    client.GetData();
    QVERIFY(shifts.RecordCount() > 0);
    QVERIFY(!shifts.FieldByName(QStringLiteral("Description"))->AsString().isEmpty());
    QVERIFY(employees.RecordCount() > 1); // no longer on this client, so left alone
  }

  // Inserted, modified and deleted rows go in one post each and come back with the next load; a
  // refused post keeps its change log.
  void deltaRoundTrip()
  {
    // Any Exception from the round trip is reported through QFAIL with its message.
    try {
      DeltaRoundTrip();
    } catch (const Exception &e) {
      QFAIL(qPrintable(e.Message()));
    }
  }

private:
  void DeltaRoundTrip()
  {
    LogIn();
    const int department = DepartmentID();
    TMemTable employees(QStringLiteral("FDMTEmployee"));
    employees.AddField(QStringLiteral("EMP_ID"), ftInteger);
    employees.SetServerTableName(QStringLiteral("qryEmpInfo"));
    TEmsFireDacClient employeeClient(FProvider.get(), FAuth.get(), QStringLiteral("TimeClock/GetEmployees"));
    employeeClient.AddTable(&employees);
    employeeClient.AddParameter(QStringLiteral("DEPARTMENT_ID"), QString::number(department));
    employeeClient.AddParameter(QStringLiteral("Database"), DatabaseName);
    employeeClient.GetData();
    // The first loaded employee is the one that every appended record uses.
    const int employee = employees.FieldByName(QStringLiteral("EMP_ID"))->AsInteger();

    TMemTable records(QStringLiteral("FDMTTimeClock"));
    // TIME_CLOCK_ID is auto-increment, so appended rows need no id; the server's ids arrive with
    // the next load.
    records.AddField(QStringLiteral("TIME_CLOCK_ID"), ftInteger)->SetAutoIncrement(true);
    records.AddField(QStringLiteral("EMP_ID"), ftInteger);
    records.AddField(QStringLiteral("Status"), ftString, 1);
    records.AddField(QStringLiteral("TIME_CLOCK_DATE"), ftDateTime);
    records.AddField(QStringLiteral("StartTime"), ftDateTime);
    records.AddField(QStringLiteral("EndTime"), ftDateTime);
    records.SetServerTableName(QStringLiteral("qryTimeClock"));
    // The byStart index orders records by StartTime, so First and Last below mean the earliest and
    // the latest start.
    records.AddIndex(QStringLiteral("byStart"), QStringLiteral("StartTime"));
    records.SetIndexName(QStringLiteral("byStart"));
    TEmsFireDacClient client(FProvider.get(), FAuth.get());
    client.AddTable(&records);

    const QDate day = QDate::currentDate().addDays(400); // no demo records there
    const TDateTime date = TDateTime::FromQDate(day);
    // Close drops the local rows before each load. The parameters are rebuilt from scratch because
    // post clears them.
    auto load = [&] {
      records.Close();
      client.ClearParameters();
      client.SetResource(QStringLiteral("TimeClock/GetTimeClock"));
      client.AddParameter(QStringLiteral("DEPARTMENT_ID"), QString::number(department));
      client.AddParameter(QStringLiteral("START_DATE"), UsDate(day));
      client.AddParameter(QStringLiteral("END_DATE"), UsDate(day));
      client.AddParameter(QStringLiteral("Database"), DatabaseName);
      client.GetData();
    };
    auto post = [&] {
      // A post takes Database in the resource's query and clears the client's parameters, so no
      // load parameters go with it.
      client.SetResource(QStringLiteral("TimeClock/PostTimeClock?Database=") + DatabaseName);
      client.ClearParameters();
      client.PostUpdates(records);
    };
    auto append = [&](int emp, int startHour, int endHour) {
      records.Append();
      records.FieldByName(QStringLiteral("EMP_ID"))->SetAsInteger(emp);
      records.FieldByName(QStringLiteral("Status"))->SetAsString(QStringLiteral("O"));
      records.FieldByName(QStringLiteral("TIME_CLOCK_DATE"))->SetAsDateTime(date);
      records.FieldByName(QStringLiteral("StartTime"))
          ->SetAsDateTime(TDateTime::FromQDate(day, QTime(startHour, 0)));
      records.FieldByName(QStringLiteral("EndTime"))
          ->SetAsDateTime(TDateTime::FromQDate(day, QTime(endHour, 0)));
      records.Post();
    };

    load();
    QVERIFY(records.IsEmpty());
    // Two records, 6 to 10 and 11 to 15, are posted together, and the change count must return to
    // zero.
    append(employee, 6, 10);
    append(employee, 11, 15);
    post();
    QCOMPARE(records.ChangeCount(), 0);

    load();
    QCOMPARE(records.RecordCount(), 2);
    records.First();
    QVERIFY(records.FieldByName(QStringLiteral("TIME_CLOCK_ID"))->AsInteger() > 0);
    // First is the 6 o'clock record, and its end moves to 9:30. Last is the 11 o'clock record,
    // which is deleted. A 16 to 18 record is then appended, giving three changes in one post.
    const int kept = records.FieldByName(QStringLiteral("TIME_CLOCK_ID"))->AsInteger();
    records.Edit();
    records.FieldByName(QStringLiteral("EndTime"))->SetAsDateTime(TDateTime::FromQDate(day, QTime(9, 30)));
    records.Post();
    records.Last();
    records.Delete();
    append(employee, 16, 18);
    QCOMPARE(records.ChangeCount(), 3);
    post();
    QCOMPARE(records.ChangeCount(), 0);

    // After the reload two records remain: the kept id with its new end time comes first, and the
    // 16 o'clock record comes last.
    load();
    QCOMPARE(records.RecordCount(), 2);
    records.First();
    QCOMPARE(records.FieldByName(QStringLiteral("TIME_CLOCK_ID"))->AsInteger(), kept);
    QCOMPARE(records.FieldByName(QStringLiteral("EndTime"))->AsDateTime(),
             TDateTime::FromQDate(day, QTime(9, 30)));
    records.Last();
    QCOMPARE(records.FieldByName(QStringLiteral("StartTime"))->AsDateTime(),
             TDateTime::FromQDate(day, QTime(16, 0)));

    // An employee that does not exist: the server refuses and the change stays for the next post.
    append(-77, 19, 20);
    try {
      post();
      QFAIL("the server took a record of an unknown employee");
    } catch (const ESendFailed &e) {
      QCOMPARE(e.Kind(), TSendFailure::Refused);
      QVERIFY(e.Status() >= 400);
      QVERIFY2(!e.Message().startsWith(QLatin1String("The server refused the request")),
               qPrintable(e.Message()));
    }
    // The refused insert stays in the change log, and the reload still shows only the two stored
    // records.
    QCOMPARE(records.ChangeCount(), 1);
    load();
    QCOMPARE(records.RecordCount(), 2);
  }
};

QTEST_GUILESS_MAIN(TestEmsIntegration)
#include "tst_EmsIntegration.moc"
