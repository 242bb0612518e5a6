/*
 * Unit tests for TEmsProvider and TBackendAuth against a TStubServer that records each request and
 * replays one queued answer. They check how the resource and parameters are percent-encoded into
 * the request target, and that a malformed host or port raises before anything is sent. They also
 * check how an error status and its JSON body become an EEmsHttpError message, how Retry-After is
 * read, and how login, logout and the session token header follow one another. The nested TFixture
 * points a provider at the stub and gives the auth object fixed credentials that contain a quote
 * and an ampersand.
 */
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"

#include "StubServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Lets TEmsParams be used as a QTest data column.
Q_DECLARE_METATYPE(TEmsParams)

namespace {

// Returns an empty string when the request lacked the header.
QString Header(const TStubServer::TSeen &seen, const char *name)
{
  return ToQString(httplib::detail::get_header_value(seen.Headers, name, 0, ""));
}

// Canned login answer; the tests rely on its username "admin" and its sessionToken "tok-123".
const char *const LoginAnswer =
    R"({"_id":"u1","username":"admin","sessionToken":"tok-123","_meta":{"creator":"x","created":"2024-01-05T08:30:00.000Z"}})";

} // namespace

class TestEmsProvider : public QObject {
  Q_OBJECT

  struct TFixture {
    TStubServer Server;
    TEmsProvider Provider;
    TBackendAuth Auth{&Provider};
    TFixture()
    {
      Provider.SetURLHost(QStringLiteral("127.0.0.1"));
      Provider.SetURLPort(Server.Port());
      Auth.SetUserName(QStringLiteral("admin"));
      // The quote and ampersand check that the password is escaped in the JSON body and arrives
      // unchanged.
      Auth.SetPassword(QStringLiteral("p\"w&d"));
    }
    // Queues a successful answer before calling Login, so the next request the stub records is the
    // login POST.
    void LogIn()
    {
      Server.Answer(200, "application/json", LoginAnswer);
      Auth.Login();
    }
  };

private slots:
  // The raw request line shows the encoding; the server's decoding shows nothing was lost.
  void everyPartIsPercentEncoded_data()
  {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<TEmsParams>("params");
    QTest::addColumn<QString>("target");
    // Slashes inside values become %2F, while the slashes between path segments stay as they are.
    QTest::newRow("load") << "TimeClock/GetTimeClock"
                          << TEmsParams{{"DEPARTMENT_ID", "12"},
                                        {"START_DATE", "01/31/2024"},
                                        {"Database", "Corveth"}}
                          << "/RADServer11/EMSServer.dll/TimeClock/GetTimeClock"
                             "?DEPARTMENT_ID=12&START_DATE=01%2F31%2F2024&Database=Corveth";
    // A query written into the resource is split at its first equals sign and its value is
    // encoded, so space, ampersand, plus and equals all arrive escaped as one value.
    QTest::newRow("post database name")
        << "TimeClock/PostTimeClock?Database=Corveth Live & Test+1=2" << TEmsParams{}
        << "/RADServer11/EMSServer.dll/TimeClock/PostTimeClock"
           "?Database=Corveth%20Live%20%26%20Test%2B1%3D2";
    // Every character that could end or split a parameter, as well as plus and percent, is
    // escaped.
    QTest::newRow("delimiters and text")
        << "Security/Login" << TEmsParams{{"USERNAME", "a+b c#d?e%f"}, {"PASSWORD", "x' OR '1'='1"}}
        << "/RADServer11/EMSServer.dll/Security/Login"
           "?USERNAME=a%2Bb%20c%23d%3Fe%25f&PASSWORD=x%27%20OR%20%271%27%3D%271";
    // Non-ASCII text is encoded as its UTF-8 bytes, two bytes for this one letter.
    QTest::newRow("non-ASCII") << "Capture/Employee" << TEmsParams{{"EmpName", QString::fromUtf8("Zoë")}}
                               << "/RADServer11/EMSServer.dll/Capture/Employee?EmpName=Zo%C3%AB";
    // A space inside a path segment is escaped as well.
    QTest::newRow("path segment") << "Capture/Some Thing" << TEmsParams{}
                                  << "/RADServer11/EMSServer.dll/Capture/Some%20Thing";
  }
  void everyPartIsPercentEncoded()
  {
    QFETCH(QString, resource);
    QFETCH(TEmsParams, params);
    QFETCH(QString, target);
    TFixture f;
    f.Server.Answer(200, "text/plain", "");
    // The stub's answer does not matter here; only the recorded request is compared.
    f.Provider.Execute("GET", resource, params, nullptr);
    const TStubServer::TSeen seen = f.Server.Last();
    QCOMPARE(ToQString(seen.Target), target);
    // Rebuilds what the server should have decoded: any name=value in the resource's query comes
    // first, then params. The size check rules out extra or missing parameters, and each one is
    // then found by name and its value compared.
    TEmsParams all = params;
    const qsizetype query = resource.indexOf(QLatin1Char('?'));
    if (query >= 0 && resource.indexOf(QLatin1Char('='), query) > 0) {
      const QString item = resource.mid(query + 1);
      all.prepend({item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1)});
    }
    QCOMPARE(seen.Params.size(), size_t(all.size()));
    for (const TEmsParam &param : all) {
      const auto found = seen.Params.find(param.Name.toStdString());
      QVERIFY(found != seen.Params.end());
      QCOMPARE(ToQString(found->second), param.Value);
    }
  }

  void badAddressIsRefusedBeforeSending_data()
  {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("empty host") << "" << 8080;
    QTest::newRow("host with a path") << "evil.example/x?" << 8080;
    QTest::newRow("host with credentials") << "a@b" << 8080;
    QTest::newRow("port zero") << "127.0.0.1" << 0;
  }
  // ResourceUrl must raise ENetworkError for each row: an empty host, a host with path or query
  // characters, a host with an at sign, or port zero.
  void badAddressIsRefusedBeforeSending()
  {
    QFETCH(QString, host);
    QFETCH(int, port);
    TEmsProvider provider;
    provider.SetURLHost(host);
    provider.SetURLPort(port);
    QVERIFY_THROWS_EXCEPTION(ENetworkError, provider.ResourceUrl(QStringLiteral("Security/Login")));
  }

  void errorStatusCarriesServerText_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::newRow("both") << 401 << R"({"error":"Unauthorized","description":"Invalid session token"})"
                          << "Unauthorized"
                          << "Invalid session token"
                          << "Unauthorized. Invalid session token (HTTP 401)";
    QTest::newRow("error only") << 403 << R"({"error":"Forbidden"})"
                                << "Forbidden"
                                << ""
                                << "Forbidden (HTTP 403)";
    QTest::newRow("no JSON") << 500 << "<html>boom</html>"
                             << ""
                             << ""
                             << "The server refused the request (HTTP 500)";
    QTest::newRow("redirect") << 302 << ""
                              << ""
                              << ""
                              << "The server refused the request (HTTP 302)";
  }
  // The body's error and description are joined as "error. description (HTTP code)", and an error
  // alone gives "error (HTTP code)". A body without JSON, or a redirect, gives the generic refusal
  // text.
  void errorStatusCarriesServerText()
  {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, error);
    QFETCH(QString, description);
    QFETCH(QString, message);
    try {
      CheckEmsResponse({status, "application/json", body.toUtf8(), {}});
      QFAIL("no error raised");
    } catch (const EEmsHttpError &e) {
      QCOMPARE(e.Code(), status);
      QCOMPARE(e.Error(), error);
      QCOMPARE(e.Description(), description);
      QCOMPARE(e.Message(), message);
    }
  }

  // The wait a refusal asks for, from its Retry-After: seconds or an HTTP date.
  void retryAfter_data()
  {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("seconds");
    QTest::newRow("seconds") << QByteArray("32") << 32;
    QTest::newRow("blanks around") << QByteArray(" 5 ") << 5;
    QTest::newRow("a date 90 s ahead") << QByteArray("Mon, 14 Dec 2026 12:01:30 GMT") << 90;
    QTest::newRow("a date gone by") << QByteArray("Mon, 14 Dec 2026 11:00:00 GMT") << 0;
    QTest::newRow("none") << QByteArray() << -1;
    QTest::newRow("negative") << QByteArray("-4") << -1;
    QTest::newRow("unreadable") << QByteArray("soon") << -1;
  }
  // now is fixed so that date headers give exact waits: the future row lies 90 seconds after it
  // and the past one gives 0. A missing, negative or unreadable value gives -1.
  void retryAfter()
  {
    QFETCH(QByteArray, header);
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    QTEST(RetryAfterSeconds(header, now), "seconds");
    // A 429 answer must carry the same wait on the exception it raises.
    try {
      CheckEmsResponse({429, "application/json", R"({"error":"Too Many Requests"})", header});
      QFAIL("no error raised");
    } catch (const EEmsHttpError &e) {
      QCOMPARE(e.Code(), 429);
      if (!header.contains("GMT")) // a date is measured from the real clock
        QTEST(e.RetryAfter(), "seconds");
    }
  }

  // Before login, a request through the auth object carries the API version header but no session
  // token.
  void loginOpensSession()
  {
    TFixture f;
    f.Server.Answer(200, "text/plain", "");
    f.Provider.Execute("GET", QStringLiteral("a"), {}, &f.Auth);
    QCOMPARE(Header(f.Server.Last(), "X-Embarcadero-Session-Token"), QString());
    QCOMPARE(Header(f.Server.Last(), "X-Embarcadero-Api-Version"), QStringLiteral("1"));

    f.LogIn();
    const TStubServer::TSeen login = f.Server.Last();
    QCOMPARE(ToQString(login.Method), QStringLiteral("POST"));
    QCOMPARE(ToQString(login.Path), QStringLiteral("/RADServer11/EMSServer.dll/users/login"));
    QCOMPARE(Header(login, "Content-Type"), QStringLiteral("application/json"));
    const QJsonObject credentials = QJsonDocument::fromJson(QByteArray::fromStdString(login.Body)).object();
    QCOMPARE(credentials.value("username").toString(), QStringLiteral("admin"));
    QCOMPARE(credentials.value("password").toString(), QStringLiteral("p\"w&d"));
    QVERIFY(f.Auth.LoggedIn());
    QCOMPARE(f.Auth.SessionToken(), QStringLiteral("tok-123"));
    QCOMPARE(f.Auth.LoggedInUserName(), QStringLiteral("admin"));

    // After login the token goes on each request made through the auth object, until the
    // authentication is set to Default, when it is left off again.
    f.Server.Answer(200, "text/plain", "");
    f.Provider.Execute("GET", QStringLiteral("a"), {}, &f.Auth);
    QCOMPARE(Header(f.Server.Last(), "X-Embarcadero-Session-Token"), QStringLiteral("tok-123"));
    f.Auth.SetAuthentication(TBackendAuthentication::Default);
    f.Provider.Execute("GET", QStringLiteral("a"), {}, &f.Auth);
    QCOMPARE(Header(f.Server.Last(), "X-Embarcadero-Session-Token"), QString());
  }

  void loginFailures_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message"); // empty: no error, simply not logged in
    QTest::newRow("wrong credentials")
        << 401 << "application/json"
        << R"({"error":"Unauthorized","description":"Wrong user name or password"})"
        << "Unauthorized. Wrong user name or password (HTTP 401)";
    QTest::newRow("no token") << 200 << "application/json"
                              << R"({"username":"admin"})"
                              << "";
    QTest::newRow("not JSON") << 200 << "text/html"
                              << "<p>hi</p>"
                              << "Unexpected content type: text/html";
    QTest::newRow("empty") << 200 << "application/json"
                           << ""
                           << "Response has no content";
  }
  // Logs in first, so each row shows that a failed login clears the earlier session. A 200 answer
  // without a token raises nothing but still leaves the auth object logged out, hence that row's
  // empty message.
  void loginFailures()
  {
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QString, body);
    QFETCH(QString, message);
    TFixture f;
    f.LogIn();
    f.Server.Answer(status, contentType.toStdString(), body.toStdString());
    QString raised;
    try {
      f.Auth.Login();
    } catch (const Exception &e) {
      raised = e.Message();
    }
    QCOMPARE(raised, message);
    QVERIFY(!f.Auth.LoggedIn()); // the earlier session does not survive a failed login
    QCOMPARE(f.Auth.SessionToken(), QString());
  }

  // Logout posts to users/_logout with the current token and then forgets it. A second logout
  // sends no request, which the unchanged count of recorded requests proves.
  void logoutEndsSession()
  {
    TFixture f;
    f.LogIn();
    f.Server.Answer(200, "", "");
    f.Auth.Logout();
    const TStubServer::TSeen logout = f.Server.Last();
    QCOMPARE(ToQString(logout.Method), QStringLiteral("POST"));
    QCOMPARE(ToQString(logout.Path), QStringLiteral("/RADServer11/EMSServer.dll/users/_logout"));
    QCOMPARE(Header(logout, "X-Embarcadero-Session-Token"), QStringLiteral("tok-123"));
    QVERIFY(!f.Auth.LoggedIn());
    const size_t requests = f.Server.Seen().size();
    f.Auth.Logout(); // nothing to end
    QCOMPARE(f.Server.Seen().size(), requests);
  }

  void logoutFailureStillEndsSession_data()
  {
    QTest::addColumn<bool>("serverDown");
    QTest::newRow("error status") << false;
    QTest::newRow("server down") << true;
  }
  // Whether the server answers 500 or cannot be reached, Logout raises but still ends the session
  // locally.
  void logoutFailureStillEndsSession()
  {
    QFETCH(bool, serverDown);
    TFixture f;
    f.LogIn();
    f.Server.Answer(500, "application/json", R"({"error":"Internal"})");
    if (serverDown) {
      TStubServer gone;
      f.Provider.SetURLPort(gone.Port());
    } // its port is closed now
    QVERIFY_THROWS_EXCEPTION(Exception, f.Auth.Logout());
    QVERIFY(!f.Auth.LoggedIn());
  }

  // With the stub stalled and a 250 ms timeout, ENetworkError must name the host, the port and the
  // timeout in seconds, 0.25.
  void timeoutIsASetting()
  {
    TFixture f;
    f.Server.Stall();
    f.Provider.SetTimeout(250);
    try {
      f.Provider.Execute("GET", QStringLiteral("TimeClock/GetShifts"), {}, nullptr);
      QFAIL("no timeout");
    } catch (const ENetworkError &e) {
      QCOMPARE(e.Message(), QStringLiteral("No answer from the server at 127.0.0.1:%1 within 0.25 seconds")
                                .arg(f.Server.Port()));
    }
  }
};

QTEST_GUILESS_MAIN(TestEmsProvider)
#include "tst_EmsProvider.moc"
