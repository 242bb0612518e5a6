// Serves one department's day of 200 time records (TimeClock/GetTimeClock) to 8 keep-alive
// connections for a few seconds and prints the requests per second (goal: 1,000 or more), with the
// time of the first, uncached answer.
//
//   bench_server [rows] [connections] [seconds]

#include <httplib.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "QvxServer.h"
#include "codec/DateTime.h"

namespace {

// Path prefix of every endpoint; each request appends its resource to it, as in users/login and
// TimeClock/GetTimeClock.
const std::string Base = "/RADServer11/EMSServer.dll/";

// Copies the day's records of the demo department until the day holds `rows` records.
bool FillDay(const QString &file, int rows)
{
  // Stays false unless the day's count reaches `rows`, so both a failed count query and running
  // out of rounds report failure. The inner block destroys the database handle and the queries
  // before removeDatabase, which Qt expects of a connection it removes.
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(file);
    if (!db.open())
      return false;
    QSqlQuery columns(db);
    // Every TIME_CLOCK column but TIME_CLOCK_ID, so each copied row gets a fresh id from the table
    // instead of a copied one.
    columns.exec(QStringLiteral("PRAGMA table_info(TIME_CLOCK)"));
    QStringList names;
    while (columns.next())
      if (columns.value(1).toString() != u"TIME_CLOCK_ID")
        names << columns.value(1).toString();
    // Today as the millisecond count of TDateTime, the form the queries compare TIME_CLOCK_DATE
    // against.
    const qint64 today = TDateTime::FromQDate(QDate::currentDate()).Ms();
    const QString list = names.join(u',');
    QSqlQuery q(db);
    // Each insert copies at most the rows the day already has, so the count at most doubles a
    // round: from 20 records and rows = 200 it goes 20, 40, 80, 160, then 200 (LIMIT 40), and the
    // fifth count stops the loop. A day with no department-10 records copies nothing and ends
    // after 1,000 rounds with false.
    for (int round = 0; round < 1000; ++round) {
      q.exec(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK t JOIN EMPLOYEES e ON e.EMP_ID = t.EMP_ID "
                            "WHERE e.DEPARTMENT_ID = 10 AND t.TIME_CLOCK_DATE = %1")
                 .arg(today));
      if (!q.next())
        break;
      const int have = q.value(0).toInt();
      // Releases the count's result before the same query object runs the insert.
      q.finish();
      if (have >= rows) {
        ok = true;
        break;
      }
      q.exec(QStringLiteral(
                 "INSERT INTO TIME_CLOCK (%1) SELECT %1 FROM TIME_CLOCK t WHERE t.TIME_CLOCK_DATE = %2 "
                 "AND t.EMP_ID IN (SELECT EMP_ID FROM EMPLOYEES WHERE DEPARTMENT_ID = 10) LIMIT %3")
                 .arg(list)
                 .arg(today)
                 .arg(rows - have));
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
  return ok;
}

} // namespace

int main(int argc, char *argv[])
{
  TQvxServer::ConfigureHeap(); // as qvx-server's main
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 200;
  const int connections = argc > 2 ? std::atoi(argv[2]) : 8;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : 3;

  QTemporaryDir dir;
  TServerOptions options;
  // The clients take the port from server.Port() rather than from this value.
  options.Port = 0;
  options.DataDir = dir.filePath(QStringLiteral("data"));
  options.Demo = true;
  options.PasswordIterations = 1000;
  TQvxServer server(options);
  server.Start();
  if (!FillDay(QDir(options.DataDir).filePath(QStringLiteral("CV_CORVETH.sqlite")), rows)) {
    std::fprintf(stderr, "could not fill the day\n");
    return 1;
  }

  httplib::Client login("127.0.0.1", server.Port());
  const httplib::Result r =
      login.Post(Base + "users/login", R"({"username":"admin","password":"demo"})", "application/json");
  if (!r || r->status != 200)
    return 1;
  const std::string token =
      QJsonDocument::fromJson(QByteArray::fromStdString(r->body))["sessionToken"].toString().toStdString();
  const std::string today = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")).toStdString();
  const httplib::Params params = {
      {"Database", "CV_CORVETH"}, {"DEPARTMENT_ID", "10"}, {"START_DATE", today}, {"END_DATE", today}};
  const httplib::Headers headers = {{"X-Embarcadero-Session-Token", token}};

  // The first request is timed alone, before any load, as the uncached answer.
  QElapsedTimer cold;
  cold.start();
  const httplib::Result first = login.Get(Base + "TimeClock/GetTimeClock", params, headers);
  const double coldMs = cold.nsecsElapsed() / 1e6;
  if (!first || first->status != 200)
    return 1;

  std::atomic<long> done{0};
  std::atomic<long> failed{0};
  // One deadline shared by every thread; a request started before it is still counted when it ends
  // after it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    // Each thread holds its own client, so every connection keeps one socket alive; params,
    // headers and end are shared read-only.
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.Port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      while (std::chrono::steady_clock::now() < end) {
        const httplib::Result a = client.Get(Base + "TimeClock/GetTimeClock", params, headers);
        (a && a->status == 200 ? done : failed)++;
      }
    });
  }
  for (std::thread &t : threads)
    t.join();
  server.Stop();

  // Divides by the requested seconds, not by the measured span: 3,600 answers of 200 in 3 s give
  // 1,200 requests/s.
  const double rate = double(done) / seconds;
  std::printf(
      "day of %d records (%zu bytes), %d connections: %.0f requests/s, %ld failed; first answer %.1f ms\n",
      rows, first->body.size(), connections, rate, failed.load(), coldMs);
  std::printf("ratio to the goal of 1,000 requests/s: %.2f (%s)\n", rate / 1000,
              rate >= 1000 ? "met" : "missed");
  // Any failed request makes the exit status 1, whatever the rate.
  return failed == 0 ? 0 : 1;
}
