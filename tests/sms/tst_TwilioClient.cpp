// The SMS clients and SendSMS against the stand-in's message resource (in-process qvx-server), with a
// stub server for answers the stand-in never gives and for a proxy.
#include <QtTest>

#include <QNetworkProxy>
#include <QTemporaryDir>

#include "../ems/StubServer.h"
#include "QvxServer.h"
#include "common/TwilioClient.h"
#include "framework/device/AppPaths.h"
#include "framework/device/CredentialStore.h"
#include "session/ConfigIni.h"
#include "session/SmsTestMessage.h"

using TForm = QList<QPair<QString, QString>>;

namespace {

const QString Account = QStringLiteral("AC0123456789abcdef0123456789abcdef");
// The token holds characters that mean something in URLs and forms, so leaking or mis-encoding it
// would show in the checks below.
const QString Token = QStringLiteral("tok+en&secret=1");
const QString Version = QStringLiteral("2010-04-01");
// The lower-case "{sid}" placeholder is replaced by the account identifier when the client builds
// an address.
const QString Prefix = QStringLiteral("/Accounts/{sid}");

// Where a post is answered.
enum class TAnswerer { StandIn, Stub, Nobody };

// Builds the From, To, Body field list, in that order, that the in-process server is expected to
// record for one message.
TForm Form(const QString &from, const QString &to, const QString &body)
{
  return {{QStringLiteral("From"), from}, {QStringLiteral("To"), to}, {QStringLiteral("Body"), body}};
}

} // namespace

// The enum must be registered as a metatype before it can be used as a QTest data column.
Q_DECLARE_METATYPE(TAnswerer)

class tst_TwilioClient : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  // The in-process server is shared by every test in this class, so tests compare message and
  // challenge counts against a "before" value instead of absolute numbers.
  std::unique_ptr<TQvxServer> FServer;

  // The server binds port 0, so its real port is only known after Start and is read back here.
  QString Authority() const { return QStringLiteral("127.0.0.1:%1").arg(FServer->Port()); }
  QString AccountsURL() const { return QStringLiteral("http://%1/2010-04-01/Accounts").arg(Authority()); }

  // A client of the stand-in: the service's host is the loopback authority, reached without sub-domain.
  std::unique_ptr<TTwilioClient> Client(const QString &token = Token, const QString &accountSid = Account,
                                        const QString &user = Account)
  {
    // The constructor takes user, token and account sid in that order, unlike the parameters of
    // this helper. The default user is the account itself.
    auto client = std::make_unique<TTwilioClient>(user, token, accountSid);
    // The service domain is the only host:port to which the client answers an authentication
    // challenge, as challengeIsAnsweredOnceForTheServiceOnly shows.
    client->SetServiceDomain(Authority());
    return client;
  }

private slots:
  void initTestCase()
  {
    QVERIFY(FDir.isValid());
    TServerOptions options;
    // Port 0 lets the system pick a free port.
    options.Port = 0;
    options.DataDir = FDir.path();
    options.PasswordIterations = 1;
    // The account and token that the server accepts. Any other token is answered with 401, as the
    // "wrong token" rows show.
    options.Sms = {Account, Token};
    FServer = std::make_unique<TQvxServer>(options);
    FServer->Start();
  }

  // Releases the server explicitly at the end of the test case, before FDir, whose directory
  // serves as its data dir, is removed.
  void cleanupTestCase() { FServer.reset(); }

  // Success needs both a 2xx status and a JSON body. "200 HTML" and "204 empty" fail, while a bare
  // JSON string such as "queued" passes. The stub columns are read only when the stub answers.
  void successFollowsStatusAndJson_data()
  {
    QTest::addColumn<TAnswerer>("answerer");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<int>("stubStatus");
    QTest::addColumn<QByteArray>("stubType");
    QTest::addColumn<QByteArray>("stubBody");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<bool>("success");

    const QStringList message{QStringLiteral("From=+15550001111"), QStringLiteral("To=+15550002222"),
                              QStringLiteral("Body=Hi")};
    const QByteArray none;
    QTest::newRow("201 JSON: message accepted")
        << TAnswerer::StandIn << Token << message << 0 << none << none << 201 << true << true;
    QTest::newRow("401 JSON: wrong token") << TAnswerer::StandIn << QStringLiteral("wrong") << message << 0
                                           << none << none << 401 << true << false;
    QTest::newRow("400 JSON: no body")
        << TAnswerer::StandIn << Token << message.mid(0, 2) << 0 << none << none << 400 << true << false;
    QTest::newRow("200 HTML") << TAnswerer::Stub << Token << message << 200 << QByteArray("text/html")
                              << QByteArray("<html><body>ok</body></html>") << 200 << false << false;
    QTest::newRow("500 JSON") << TAnswerer::Stub << Token << message << 500 << QByteArray("application/json")
                              << QByteArray(R"({"code":20500,"message":"Internal Server Error"})") << 500
                              << true << false;
    QTest::newRow("200 JSON text") << TAnswerer::Stub << Token << message << 200
                                   << QByteArray("application/json") << QByteArray(R"("queued")") << 200
                                   << true << true;
    QTest::newRow("204 empty") << TAnswerer::Stub << Token << message << 204 << none << none << 204 << false
                               << false;
    // With nobody listening, Post throws, so the status and flags in this row are never compared.
    QTest::newRow("connection refused")
        << TAnswerer::Nobody << Token << message << 0 << none << none << 0 << false << false;
  }

  void successFollowsStatusAndJson()
  {
    QFETCH(TAnswerer, answerer);
    QFETCH(QString, token);
    QFETCH(QStringList, params);
    QFETCH(int, stubStatus);
    QFETCH(QByteArray, stubType);
    QFETCH(QByteArray, stubBody);
    QFETCH(int, status);
    QFETCH(bool, hasData);
    QFETCH(bool, success);

    // The optional lets a stub exist only for the rows that need one, and it lives until the post
    // is done.
    std::optional<TStubServer> stub;
    auto client = Client(token);
    if (answerer == TAnswerer::Stub) {
      stub.emplace();
      stub->Answer(stubStatus, stubType.toStdString(), stubBody.toStdString());
      client->SetServiceDomain(QStringLiteral("127.0.0.1:%1").arg(stub->Port()));
    } else if (answerer == TAnswerer::Nobody) {
      // The stub is destroyed at the end of this block, so its port is left unbound and the
      // connection is refused.
      TStubServer closed; // a port that was just free
      client->SetServiceDomain(QStringLiteral("127.0.0.1:%1").arg(closed.Port()));
    }

    if (answerer == TAnswerer::Nobody) {
      try {
        // The empty third argument is the sub-domain, so the request goes to the bare service
        // domain.
        client->Post(QStringLiteral("Messages"), params, QString(), Version, Prefix);
        QFAIL("a refused connection must raise");
      } catch (const ENetworkError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("refused")), qPrintable(e.Message()));
        // The error text must not carry the token.
        QVERIFY(!e.Message().contains(token));
      }
      return;
    }
    const TTwilioClientResponse response =
        client->Post(QStringLiteral("Messages"), params, QString(), Version, Prefix);
    QCOMPARE(response.HTTPResponse.StatusCode, status);
    QCOMPARE(response.ResponseData.has_value(), hasData);
    QCOMPARE(response.Success, success);
    // When the server accepts a message, its JSON reply carries status "queued".
    if (answerer == TAnswerer::StandIn && success)
      QCOMPARE(response.ResponseData->toObject().value(QStringLiteral("status")).toString(),
               QStringLiteral("queued"));
  }

  void sidIsReplacedInAnyCase_data()
  {
    QTest::addColumn<QString>("accountSid");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower case") << QStringLiteral("AC9") << QStringLiteral("/Accounts/{sid}")
                                << QStringLiteral(
                                       "https://api.twilio.com/2010-04-01/Accounts/AC9/Messages.json");
    QTest::newRow("upper and mixed case, twice")
        << QStringLiteral("AC9") << QStringLiteral("/Accounts/{SID}/x/{sId}")
        << QStringLiteral("https://api.twilio.com/2010-04-01/Accounts/AC9/x/AC9/Messages.json");
    // An empty account sid falls back to the user name, so "user1" takes the place of "{Sid}".
    QTest::newRow("empty AccountSid takes the user name")
        << QString() << QStringLiteral("/Accounts/{Sid}")
        << QStringLiteral("https://api.twilio.com/2010-04-01/Accounts/user1/Messages.json");
    // A prefix without a placeholder is used unchanged.
    QTest::newRow("no placeholder") << QStringLiteral("AC9") << QStringLiteral("/Accounts")
                                    << QStringLiteral(
                                           "https://api.twilio.com/2010-04-01/Accounts/Messages.json");
  }

  void sidIsReplacedInAnyCase()
  {
    QFETCH(QString, accountSid);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    const TTwilioClient client(QStringLiteral("user1"), Token, accountSid);
    QCOMPARE(client.Address(QStringLiteral("Messages"), QStringLiteral("api"), Version, prefix), expected);
  }

  void emptyAccountSidPostsAsTheUser()
  {
    // The account identifier is the user name: "{SID}" of the address becomes it, and the stand-in
    // files the message under that account.
    const int before = FServer->Sms().Messages().size();
    // The account sid is empty and the user is Account, so "{SID}" becomes Account and the server
    // files the message under that account.
    auto client = Client(Token, QString(), Account);
    const TTwilioClientResponse response =
        client->Post(QStringLiteral("Messages"),
                     {QStringLiteral("From=+1555"), QStringLiteral("To=+1666"), QStringLiteral("Body=x")},
                     QString(), Version, QStringLiteral("/Accounts/{SID}"));
    QVERIFY2(response.Success, response.HTTPResponse.Body.constData());
    const QList<TSmsMessage> messages = FServer->Sms().Messages();
    QCOMPARE(messages.size(), before + 1);
    QCOMPARE(messages.last().AccountSid, Account);
  }

  // TMyClient posts to the address it is given as is. The sub-domain, version and prefix arguments
  // do not change the target, and a "{sid}" inside the address is sent literally rather than
  // replaced.
  void myClientPostsToTheWholeAddress()
  {
    TStubServer stub;
    stub.Answer(201, "application/json", "{}");
    TMyClient client(Account, Token, QStringLiteral("AC9"));
    client.SetServiceDomain(QStringLiteral("127.0.0.1:%1").arg(stub.Port()));
    const QString address = QStringLiteral("http://127.0.0.1:%1/send/{sid}/now").arg(stub.Port());
    const TMyClientResponse response = client.Post(address, {QStringLiteral("a=1")}, QStringLiteral("api"),
                                                   QStringLiteral("v9"), QStringLiteral("/Accounts/{sid}"));
    QVERIFY(response.Success);
    QCOMPARE(stub.Seen().size(), size_t(1));
    QCOMPARE(ToQString(stub.Last().Method), QStringLiteral("POST"));
    // Braces may arrive percent-encoded in the request target, so the target is decoded before it
    // is compared.
    QCOMPARE(QUrl::fromPercentEncoding(QByteArray::fromStdString(stub.Last().Target)),
             QStringLiteral("/send/{sid}/now"));
    // The parameters are sent as the form body.
    QCOMPARE(ToQString(stub.Last().Body), QStringLiteral("a=1"));

    // And to the stand-in, as SendSMS does.
    TMyClient standIn(Account, Token, QString());
    standIn.SetServiceDomain(Authority());
    const TMyClientResponse sent = standIn.Post(
        AccountsURL() + QLatin1Char('/') + Account + "/Messages.json",
        {QStringLiteral("From=+15550001111"), QStringLiteral("To=+15550002222"), QStringLiteral("Body=3")},
        QStringLiteral("ignored"), QString(), QString());
    QCOMPARE(sent.HTTPResponse.StatusCode, 201);
  }

  // An empty serviceDomain means the server's own authority, and "-" means no service domain at
  // all. "challenges" counts the 401 challenges the server issues during one post. A wrong token
  // draws two of them: one for the bare post and one for the answered retry, after which the
  // client stops.
  void challengeIsAnsweredOnceForTheServiceOnly_data()
  {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("serviceDomain"); // empty: the stand-in's own authority
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("challenges");

    QTest::newRow("answered") << Token << QString() << 201 << 1;
    QTest::newRow("refused token is not sent again") << QStringLiteral("wrong") << QString() << 401 << 2;
    QTest::newRow("another host: not answered") << Token << QStringLiteral("localhost:1") << 401 << 1;
    QTest::newRow("another port: not answered") << Token << QStringLiteral("127.0.0.1:1") << 401 << 1;
    QTest::newRow("no service: not answered") << Token << QStringLiteral("-") << 401 << 1;
  }

  void challengeIsAnsweredOnceForTheServiceOnly()
  {
    QFETCH(QString, token);
    QFETCH(QString, serviceDomain);
    QFETCH(int, status);
    QFETCH(int, challenges);

    TMyClient client(Account, token, Account);
    client.SetServiceDomain(serviceDomain.isEmpty() ? Authority()
                            : serviceDomain == u"-" ? QString()
                                                    : serviceDomain);
    // The difference isolates the challenges made by this post from those of earlier tests against
    // the shared server.
    const int before = FServer->Sms().Challenges();
    const TMyClientResponse response = client.Post(
        AccountsURL() + QLatin1Char('/') + Account + "/Messages.json",
        {QStringLiteral("From=+15550001111"), QStringLiteral("To=+15550002222"), QStringLiteral("Body=3")},
        QString(), QString(), QString());
    QCOMPARE(response.HTTPResponse.StatusCode, status);
    QCOMPARE(FServer->Sms().Challenges() - before, challenges);
  }

  void proxyAndPlainHttpChallengesAreNotAnswered_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<bool>("raises");

    // A proxy that wants credentials, and a service host spoken to over http that is not loopback.
    QTest::newRow("proxy challenge") << 407 << QByteArray("Proxy-Authenticate") << true;
    QTest::newRow("server challenge over plain http") << 401 << QByteArray("WWW-Authenticate") << false;
  }

  void proxyAndPlainHttpChallengesAreNotAnswered()
  {
    QFETCH(int, status);
    QFETCH(QByteArray, challenge);
    QFETCH(bool, raises);

    TStubServer proxy;
    // The stub acts as the HTTP proxy and answers every request with the row's status and
    // challenge header.
    proxy.Answer([&](const httplib::Request &, httplib::Response &res) {
      res.status = status;
      res.set_header(challenge.constData(), "Basic realm=\"sms\"");
      res.set_content(R"({"message":"Authenticate"})", "application/json");
    });
    // The proxy setting is application-wide, so the previous one is saved and the scope guard
    // restores it even if a check returns early.
    const QNetworkProxy previous = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(proxy.Port())));
    const auto restore = qScopeGuard([&] { QNetworkProxy::setApplicationProxy(previous); });

    TMyClient client(Account, Token, Account);
    // The service domain matches the host of the address, so only the proxy status or the
    // plain-http transport to a non-loopback host can keep the credentials back.
    client.SetServiceDomain(QStringLiteral("sms.example.test"));
    const QString address =
        QStringLiteral("http://sms.example.test/2010-04-01/Accounts/%1/Messages.json").arg(Account);
    const QStringList message{QStringLiteral("From=+15550001111"), QStringLiteral("To=+15550002222"),
                              QStringLiteral("Body=3")};
    // A 407 from the proxy raises ENetworkError, while a 401 from the server comes back as an
    // ordinary response.
    if (raises) {
      try {
        client.Post(address, message, QString(), QString(), QString());
        QFAIL("an unanswered proxy challenge must raise");
      } catch (const ENetworkError &e) {
        QVERIFY(!e.Message().contains(Token));
      }
    } else {
      QCOMPARE(client.Post(address, message, QString(), QString(), QString()).HTTPResponse.StatusCode,
               status);
    }
    // Asked once; no credentials of any kind went out.
    const std::vector<TStubServer::TSeen> seen = proxy.Seen();
    // Exactly one request reached the proxy, and it carried neither kind of authorization header.
    QCOMPARE(seen.size(), size_t(1));
    QVERIFY(!seen[0].Headers.count("Authorization"));
    QVERIFY(!seen[0].Headers.count("Proxy-Authorization"));
  }

  void redirectIsNotFollowed()
  {
    // The service, once answered, sends the post elsewhere: the redirect comes back as the answer, and
    // neither the message nor the credentials go to the other address.
    TStubServer elsewhere;
    elsewhere.Answer(201, "application/json", "{}");
    const std::string location = "http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/Messages.json";
    TStubServer service;
    // Unauthenticated posts get a 401 challenge and authenticated ones get a 307 to the other
    // stub. The service therefore sees two requests: the bare post and the answered retry.
    service.Answer([&](const httplib::Request &req, httplib::Response &res) {
      if (!req.has_header("Authorization")) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"sms\"");
        return;
      }
      res.status = 307;
      res.set_header("Location", location);
    });
    auto client = Client();
    client->SetServiceDomain(QStringLiteral("127.0.0.1:%1").arg(service.Port()));
    const TTwilioClientResponse response =
        client->Post(QStringLiteral("Messages"), {QStringLiteral("Body=x")}, QString(), Version, Prefix);
    // The 307 itself is the response, and it does not count as success.
    QCOMPARE(response.HTTPResponse.StatusCode, 307);
    QVERIFY(!response.Success);
    QCOMPARE(service.Seen().size(), size_t(2));
    QVERIFY(elsewhere.Seen().empty());
  }

  void sendSmsDeliversExactlyFromToAndBody_data()
  {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("body");

    QTest::newRow("plain") << QStringLiteral("+15550001111") << QStringLiteral("+15550002222")
                           << QStringLiteral("Hey How Are Ya!");
    // The & and = in the body must be encoded so that the server sees one Body field and no extra
    // To or From fields.
    QTest::newRow("a body that looks like fields")
        << QStringLiteral("+15550001111") << QStringLiteral("+15550002222")
        << QStringLiteral("a&To=+19998887777&From=x=y");
    // Blanks, plus signs, percent signs, parentheses and non-ASCII characters must all survive the
    // form encoding unchanged.
    QTest::newRow("plus, blanks, percent and accents")
        << QStringLiteral("+1 555 000") << QStringLiteral("+44 (20) 7946-0018")
        << QStringLiteral("100% + 50%2B sûr ✓");
  }

  void sendSmsDeliversExactlyFromToAndBody()
  {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, body);

    const int before = FServer->Sms().Messages().size();
    // SendSMS is given the Accounts URL, the account and the token, and its post reaches the
    // server's message resource.
    const TMyClientResponse response = Global::SendSMS(AccountsURL(), Account, Token, from, to, body);
    QCOMPARE(response.HTTPResponse.StatusCode, 201);
    QVERIFY(response.Success);
    const QList<TSmsMessage> messages = FServer->Sms().Messages();
    QCOMPARE(messages.size(), before + 1);
    QCOMPARE(messages.last().AccountSid, Account);
    // The server recorded exactly these three fields, in this order.
    QCOMPARE(messages.last().Form, Form(from, to, body));
  }

  void sendSmsReportsARefusedMessage()
  {
    // A refused token yields a 401 response rather than an exception.
    const TMyClientResponse response =
        Global::SendSMS(AccountsURL(), Account, QStringLiteral("not the token"), QStringLiteral("1"),
                        QStringLiteral("2"), QStringLiteral("3"));
    QCOMPARE(response.HTTPResponse.StatusCode, 401);
    QVERIFY(!response.Success);
  }

  // An empty token means nothing is put in the store, and an empty error means the message is
  // expected to be sent.
  void testMessageUsesTheSettingsAndTheStoredToken_data()
  {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("token"); // empty: none in the store
    QTest::addColumn<QString>("error"); // empty: the message is sent

    QTest::newRow("configured") << Account << Token << QString();
    QTest::newRow("no token") << Account << QString()
                              << QStringLiteral("token is not in the credential store");
    QTest::newRow("no account") << QString() << Token << QStringLiteral("not configured");
  }

  void testMessageUsesTheSettingsAndTheStoredToken()
  {
    QFETCH(QString, account);
    QFETCH(QString, token);
    QFETCH(QString, error);

    QTemporaryDir data;
    // Points the data directory at a temporary one so that ConfigIni::FileName resolves inside it.
    AppPaths::SetDataDir(data.path());
    QFile ini(ConfigIni::FileName());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The service host is the server's authority. The From number is written with dashes, yet the
    // recorded form expects "+15550001111".
    ini.write(QStringLiteral("[Data]\r\nIPAddress=127.0.0.1\r\n[SMS]\r\nServiceHost=%1\r\nAccountSid=%2\r\n"
                             "FromNumber=+1-555-000-1111\r\nToNumber=+15550002222\r\n")
                  .arg(Authority(), account)
                  .toUtf8());
    ini.close();
    // An in-memory credential store is installed globally, and it holds the token only in rows
    // that have one.
    auto store = std::make_unique<TMemoryCredentialStore>();
    if (!token.isEmpty())
      store->WriteSecret(ConfigIni::SmsTokenKey, token);
    TCredentialStores::Set(std::move(store));
    // Resets the global store and data directory so that later tests do not pick up this row's
    // settings.
    const auto restore = qScopeGuard([] {
      TCredentialStores::Set(nullptr);
      AppPaths::SetDataDir(QString());
    });

    const int before = FServer->Sms().Messages().size();
    if (!error.isEmpty()) {
      try {
        SendTestSMS();
        QFAIL("an unconfigured service must raise");
      } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(error), qPrintable(e.Message()));
      }
      // A failed configuration must not put any message on the server.
      QCOMPARE(FServer->Sms().Messages().size(), before);
      return;
    }
    QVERIFY(SendTestSMS().Success);
    QCOMPARE(FServer->Sms().Messages().size(), before + 1);
    // The message body is fixed text, and From and To come from the settings file.
    QCOMPARE(FServer->Sms().Messages().last().Form,
             Form(QStringLiteral("+15550001111"), QStringLiteral("+15550002222"),
                  QStringLiteral("Hey How Are Ya!")));
  }
};

// No widgets are needed, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(tst_TwilioClient)
#include "tst_TwilioClient.moc"
