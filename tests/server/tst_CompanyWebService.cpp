// The company web service's purchase-order look-up of the stand-in, and the address the security
// record gives for it.
#include <QtTest>

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "QvxServer.h"
#include "codec/FDJson.h"

namespace {

// Status and JSON object of one GET; when no response arrives both stay empty, with Status 0, so
// any row then fails on its status.
struct TAnswer {
  int Status = 0;
  QJsonObject Body;
};

} // namespace

class tst_CompanyWebService : public QObject {
  Q_OBJECT

private slots:
  // Starts one server for every test in the class. Port 0 lets it take a free port, which is read
  // back through Port(). Demo mode, with its data directory inside the temporary directory, gives
  // it the seeded companies the rows below ask for.
  void initTestCase()
  {
    QVERIFY(FDir.isValid());
    TServerOptions options;
    options.Port = 0;
    options.DataDir = FDir.filePath(QStringLiteral("data"));
    options.Demo = true;
    options.PasswordIterations = 1000;
    FServer = std::make_unique<TQvxServer>(options);
    FServer->Start();
    QVERIFY(FServer->Port() > 0);
  }
  void cleanupTestCase() { FServer.reset(); }

  // The order number is the path's last segment and the company is the ID query value. Leading
  // zeros still find 3002, and the same number is found under a second company and under the test
  // company. Anything that is not a plain number gives 404, and a missing or unknown company gives
  // 400.
  void getPOID_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("poId");
    QTest::newRow("order of the company") << "/AP/GetPOID/3001?ID=CORVETH" << 200 << QJsonValue(3001);
    QTest::newRow("leading zeros") << "/AP/GetPOID/003002?ID=CORVETH" << 200 << QJsonValue(3002);
    QTest::newRow("other company") << "/AP/GetPOID/3001?ID=DUNMERE" << 200 << QJsonValue(3001);
    QTest::newRow("test company") << "/AP/GetPOID/3002?ID=CORVETH-TEST" << 200 << QJsonValue(3002);
    QTest::newRow("no such order") << "/AP/GetPOID/999?ID=CORVETH" << 404
                                   << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("not a number") << "/AP/GetPOID/PO-3001?ID=CORVETH" << 404
                                  << QJsonValue(QJsonValue::Undefined);
    // The percent-encoded quote and OR text arrives as one non-numeric segment and must be refused
    // like any other.
    QTest::newRow("SQL text") << "/AP/GetPOID/1%27%20OR%20%271%27=%271?ID=CORVETH" << 404
                              << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("empty number") << "/AP/GetPOID/?ID=CORVETH" << 404 << QJsonValue(QJsonValue::Undefined);
    // %2F is an encoded slash, so the number segment holds two parts.
    QTest::newRow("two segments") << "/AP/GetPOID/3001%2F1?ID=CORVETH" << 404
                                  << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("no company") << "/AP/GetPOID/3001" << 400 << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("unknown company") << "/AP/GetPOID/3001?ID=NOBODY" << 400
                                     << QJsonValue(QJsonValue::Undefined);
  }
  // Each row asks with a fresh client; a refused request must still carry a non-empty description
  // in its JSON body.
  void getPOID()
  {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QJsonValue, poId);
    const TAnswer a = Get(path.toStdString());
    QCOMPARE(a.Status, status);
    // QJsonObject::value gives Undefined for an absent key, so the refused rows assert that no
    // PO_ID is sent at all.
    QCOMPARE(a.Body.value(QStringLiteral("PO_ID")), poId);
    if (status != 200)
      QVERIFY(!a.Body.value(QStringLiteral("description")).toString().isEmpty());
  }

  // A company without an address of its own is sent to this server, at the address the client's
  // connection reached, whatever the request's Host header claims.
  void securityRecordNamesThisServer()
  {
    httplib::Client client("127.0.0.1", FServer->Port());
    const std::string base = "/RADServer11/EMSServer.dll/";
    // Posts the user name and password as compact JSON and returns the sessionToken from the
    // answer. It returns an empty string when the request fails or is not 200, which the check
    // below catches for both users.
    auto login = [&](const char *user) {
      const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("username"), QLatin1String(user)},
                                                        {QStringLiteral("password"), QStringLiteral("demo")}})
                                  .toJson(QJsonDocument::Compact);
      const httplib::Result r = client.Post(base + "users/login", {{"X-Embarcadero-Api-Version", "1"}},
                                            body.toStdString(), "application/json");
      return r && r->status == 200
                 ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("sessionToken")]
                       .toString()
                       .toStdString()
                 : std::string();
    };
    const std::string admin = login("admin");
    const std::string clerk = login("clerk");
    QVERIFY(!admin.empty() && !clerk.empty());
    // Loads the company's security record as the given user, adding a Host header only when one is
    // given, and reads CompanyBaseURL from the first row of the first table. On a failed load it
    // returns "(failed)", so the comparison shows that text.
    auto companyBaseUrl = [&](const std::string &token, const std::string &host) {
      httplib::Headers headers = {{"X-Embarcadero-Api-Version", "1"}, {"X-Embarcadero-Session-Token", token}};
      if (!host.empty())
        headers.emplace("Host", host);
      const httplib::Result load = client.Get(base + "Security/Login", {{"Database", "CV_CORVETH"}}, headers);
      if (!load || load->status != 200)
        return QStringLiteral("(failed)");
      const TFDDocument doc = FDJsonRead(QByteArray::fromStdString(load->body));
      const TFDTable &t = doc.Tables.front();
      const TFDValue v = t.Rows.front().Original[size_t(t.ColumnIndex(QStringLiteral("CompanyBaseURL")))];
      return std::get<QString>(v);
    };
    // The expected address is built from the loopback address and the port the server actually
    // took.
    const QString own = QStringLiteral("http://127.0.0.1:%1").arg(FServer->Port());
    for (const std::string host : {"", "localhost:8080", "evil.example.com", "evil/path?x", "127.0.0.1:1"})
      QCOMPARE(companyBaseUrl(admin, host), own);

    // An address of the company's own is sent as stored.
    {
      // A separately named connection writes straight into the company's SQLite file; the UPDATE
      // has no WHERE, so every SECURITY row gets the address.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
      db.setDatabaseName(
          QDir(FDir.filePath(QStringLiteral("data"))).filePath(QStringLiteral("CV_CORVETH.sqlite")));
      QVERIFY(db.open());
      QSqlQuery q(db);
      QVERIFY(q.exec(QStringLiteral("UPDATE SECURITY SET CompanyBaseURL = 'https://ap.example.com'")));
    }
    // Runs after the block ends so that db and q are destroyed first; Qt warns when a connection
    // still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    // A change behind the server's back does not clear its cache: ask as a user not asked before.
    QCOMPARE(companyBaseUrl(clerk, ""), QStringLiteral("https://ap.example.com"));
  }

private:
  // Returns a default TAnswer when no response arrives; a body that is not a JSON object parses to
  // an empty object.
  TAnswer Get(const std::string &path)
  {
    httplib::Client client("127.0.0.1", FServer->Port());
    const httplib::Result r = client.Get(path);
    if (!r)
      return {};
    return {r->status, QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object()};
  }

  // Declared before FServer, so on destruction the server goes before the directory holding its
  // data.
  QTemporaryDir FDir;
  std::unique_ptr<TQvxServer> FServer;
};

QTEST_GUILESS_MAIN(tst_CompanyWebService)
#include "tst_CompanyWebService.moc"
