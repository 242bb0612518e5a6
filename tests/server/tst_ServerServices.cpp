// The outside services qvx-server stands in for (distances, text messages), which anyone can reach
// without a login, and what a login answers when the server cannot write.
#include <QtTest>

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <csignal>

#include "QvxServer.h"

using namespace std::chrono_literals;

namespace {

// Account and token given to the server's SMS options; SendForm signs in with them by basic auth
// unless another token is passed.
const QString Account = QStringLiteral("AC0123");
const QString Token = QStringLiteral("secret-token");

// Offset in milliseconds added to ClockStart by the clock the server is given. Tests move time
// forward by adding to it; it is atomic because the server reads it through that callback while
// test slots write it.
std::atomic<qint64> ClockShiftMs{0};
const std::chrono::system_clock::time_point ClockStart = std::chrono::system_clock::now();

// `count` points joined by '|', each `point`.
std::string Points(int count, const std::string &point = "1,2")
{
  // A separator goes before every point but the first, so Points(3) is "1,2|1,2|1,2".
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i ? "|" : "") + point;
  return text;
}

} // namespace

class tst_ServerServices : public QObject {
  Q_OBJECT

  QTemporaryDir FDir;
  // A single in-process server shared by all slots: made in initTestCase and destroyed in
  // cleanupTestCase.
  std::unique_ptr<TQvxServer> FServer;

  // Returns an empty object when there is no reply or the status is not 200; its "status" then
  // reads as an empty string and fails the comparison.
  QJsonObject Distance(const std::string &origins, const std::string &destinations)
  {
    httplib::Client client("127.0.0.1", FServer->Port());
    const httplib::Result r =
        client.Get("/maps/api/distancematrix/json",
                   {{"origins", origins}, {"destinations", destinations}, {"key", "k"}}, httplib::Headers());
    if (!r || r->status != 200)
      return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
  }

  // Status and the service's error code of one message sent as `body` (form-encoded).
  std::pair<int, int> SendForm(const std::string &body, const QString &token = Token)
  {
    httplib::Client client("127.0.0.1", FServer->Port());
    client.set_basic_auth(Account.toStdString(), token.toStdString());
    const httplib::Result r = client.Post("/2010-04-01/Accounts/" + Account.toStdString() + "/Messages.json",
                                          body, "application/x-www-form-urlencoded");
    // {0, 0} means no reply at all.
    if (!r)
      return {0, 0};
    // A missing "code" reads as 0, which is why accepted messages expect code 0.
    return {r->status,
            QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("code")].toInt()};
  }

private slots:
  void initTestCase()
  {
    QVERIFY(FDir.isValid());
    TServerOptions options;
    // Port 0 leaves the choice to the server; Port() after Start gives the real one.
    options.Port = 0;
    options.DataDir = FDir.filePath(QStringLiteral("data"));
    options.Demo = true;
    options.PasswordIterations = 1000;
    options.Sms = {Account, Token};
    // The server reads the time only through this callback, so tests can move it with
    // ClockShiftMs.
    options.Clock = [] { return ClockStart + std::chrono::milliseconds(ClockShiftMs.load()); };
    FServer = std::make_unique<TQvxServer>(options);
    FServer->Start();
    QVERIFY(FServer->Port() > 0);
  }
  void cleanupTestCase() { FServer.reset(); }

  // The rows mark the edges: 25 origins and 25 destinations at most, and at most 100 elements.
  // 25×4 = 100 and 10×10 = 100 pass, 11×10 = 110 does not.
  void distanceRequestsAreBounded_data()
  {
    QTest::addColumn<QString>("origins");
    QTest::addColumn<QString>("destinations");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("elements"); // of each row, when answered

    auto points = [](int n) { return QString::fromStdString(Points(n)); };
    QTest::newRow("one to one") << points(1) << points(1) << QStringLiteral("OK") << 1;
    QTest::newRow("25 origins, 4 destinations") << points(25) << points(4) << QStringLiteral("OK") << 4;
    QTest::newRow("10 by 10") << points(10) << points(10) << QStringLiteral("OK") << 10;
    QTest::newRow("500 by 500") << points(500) << points(500) << QStringLiteral("MAX_ELEMENTS_EXCEEDED") << 0;
    QTest::newRow("26 origins") << points(26) << points(1) << QStringLiteral("MAX_ELEMENTS_EXCEEDED") << 0;
    QTest::newRow("26 destinations") << points(1) << points(26) << QStringLiteral("MAX_ELEMENTS_EXCEEDED")
                                     << 0;
    QTest::newRow("101 elements") << points(11) << points(10) << QStringLiteral("MAX_ELEMENTS_EXCEEDED") << 0;
    // Points that are NaN or infinite are refused, and one bad point among four refuses the whole
    // request.
    QTest::newRow("not numbers") << QStringLiteral("nan,nan") << points(1)
                                 << QStringLiteral("INVALID_REQUEST") << 0;
    QTest::newRow("infinite") << points(1) << QStringLiteral("inf,-inf") << QStringLiteral("INVALID_REQUEST")
                              << 0;
    QTest::newRow("one point of many not a number")
        << points(3) + QStringLiteral("|x,1") << points(1) << QStringLiteral("INVALID_REQUEST") << 0;
  }
  void distanceRequestsAreBounded()
  {
    QFETCH(QString, origins);
    QFETCH(QString, destinations);
    QFETCH(QString, status);
    QFETCH(int, elements);
    const QJsonObject answer = Distance(origins.toStdString(), destinations.toStdString());
    QCOMPARE(answer[QStringLiteral("status")].toString(), status);
    const QJsonArray rows = answer[QStringLiteral("rows")].toArray();
    // Answers that are not OK must carry no rows.
    if (status != u"OK") {
      QVERIFY(rows.isEmpty());
      return;
    }
    // One row per origin: the number of '|' separators plus one.
    QCOMPARE(rows.size(), qsizetype(origins.count(u'|') + 1));
    for (const auto &row : rows) {
      const QJsonArray items = row[QStringLiteral("elements")].toArray();
      QCOMPARE(items.size(), qsizetype(elements));
      for (const auto &item : items)
        QVERIFY(!item[QStringLiteral("distance")][QStringLiteral("text")].toString().contains(u"nan"));
    }
  }

  // Each destination lies north of the origin on the same longitude. The metres grow with the
  // difference in latitude: 0.0001° gives 11, 0.5° gives 55598, 3.178° gives 353378. Below 1 km
  // the text is in metres; above it, kilometres with one decimal.
  void distanceTexts_data()
  {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("metres");
    QTest::addColumn<QString>("duration");
    // Even no distance at all takes "1 min".
    QTest::newRow("the same place") << QStringLiteral("49.2488,-122.9805") << QStringLiteral("0 m") << 0
                                    << QStringLiteral("1 min");
    QTest::newRow("across the street")
        << QStringLiteral("49.2489,-122.9805") << QStringLiteral("11 m") << 11 << QStringLiteral("1 min");
    // "1 hour 7 mins" is 67 minutes; 7 hours 4 mins is 424.
    QTest::newRow("an hour away") << QStringLiteral("49.7488,-122.9805") << QStringLiteral("55.6 km") << 55598
                                  << QStringLiteral("1 hour 7 mins");
    QTest::newRow("hours away") << QStringLiteral("52.4268,-122.9805") << QStringLiteral("353.4 km") << 353378
                                << QStringLiteral("7 hours 4 mins");
  }
  void distanceTexts()
  {
    QFETCH(QString, to);
    QFETCH(QString, text);
    QFETCH(int, metres);
    QFETCH(QString, duration);
    const QJsonObject answer = Distance("49.2488,-122.9805", to.toStdString());
    const QJsonValue element = answer[QStringLiteral("rows")][0][QStringLiteral("elements")][0];
    QCOMPARE(element[QStringLiteral("distance")][QStringLiteral("text")].toString(), text);
    QCOMPARE(element[QStringLiteral("distance")][QStringLiteral("value")].toInt(), metres);
    QCOMPARE(element[QStringLiteral("duration")][QStringLiteral("text")].toString(), duration);
  }

  // 201 means the message was accepted. The error codes seen here are 21617 for a body over 1600
  // characters, 21211 for a bad To, 21212 for a bad From and 20001 for a form that cannot be
  // decoded.
  void messagesAreChecked_data()
  {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");

    const QByteArray ok = "From=%2B15550001111&To=%2B15550002222&Body=";
    QTest::newRow("a message") << ok + "Hello" << 201 << 0;
    // Brackets, dashes and '+' (a space once decoded) are accepted in numbers.
    QTest::newRow("written numbers") << QByteArray("From=(555)+000-1111&To=%2B44+20+7946+0018&Body=x") << 201
                                     << 0;
    QTest::newRow("the longest body") << ok + QByteArray(1600, 'x') << 201 << 0;
    QTest::newRow("a body too long") << ok + QByteArray(1601, 'x') << 400 << 21617;
    // A 30 MB body is still answered with the too-long error and not dropped.
    QTest::newRow("30 MB") << ok + QByteArray(30 * 1024 * 1024, 'x') << 400 << 21617;
    QTest::newRow("To of letters") << QByteArray("From=%2B15550001111&To=abcdef&Body=x") << 400 << 21211;
    QTest::newRow("To a script") << QByteArray("From=%2B15550001111&To=%3Cscript%3E&Body=x") << 400 << 21211;
    // A CR LF inside To is refused like any other bad number.
    QTest::newRow("To with a line break")
        << QByteArray("From=%2B15550001111&To=%2B15550002222%0D%0ABcc:x&Body=x") << 400 << 21211;
    QTest::newRow("From of letters") << QByteArray("From=me&To=%2B15550002222&Body=x") << 400 << 21212;
    QTest::newRow("a bad escape") << ok + "100%zz" << 400 << 20001;
    QTest::newRow("an escape cut short") << ok + "x%4" << 400 << 20001;
    QTest::newRow("bytes that are not UTF-8") << ok + "%FF%FE" << 400 << 20001;
  }
  void messagesAreChecked()
  {
    QFETCH(QByteArray, form);
    QFETCH(int, status);
    QFETCH(int, code);
    // The count of kept messages grows by one only when the message was accepted.
    const int before = FServer->Sms().Messages().size();
    const auto [gotStatus, gotCode] = SendForm(form.toStdString());
    QCOMPARE(gotStatus, status);
    QCOMPARE(gotCode, code);
    QCOMPARE(FServer->Sms().Messages().size(), before + (status == 201 ? 1 : 0));
  }

  void keptMessagesAreBounded()
  {
    // KeptMessages + 20 accepted messages, numbered m0 to m(KeptMessages + 19), overflow the
    // store.
    for (int i = 0; i < TSmsService::KeptMessages + 20; ++i)
      QCOMPARE(SendForm("From=%2B15550001111&To=%2B15550002222&Body=m" + std::to_string(i)).first, 201);
    const QList<TSmsMessage> kept = FServer->Sms().Messages();
    QCOMPARE(kept.size(), TSmsService::KeptMessages);
    // Only KeptMessages stay, and the newest is last; its last form field is the Body.
    QCOMPARE(kept.last().Form.last().second,
             QStringLiteral("m%1").arg(TSmsService::KeptMessages + 19)); // the latest stay
  }

  void wrongTokensSlowDown()
  {
    // The clock moves 16 minutes ahead of anything earlier slots did.
    ClockShiftMs += std::chrono::milliseconds(16min).count();
    const std::string form = "From=%2B15550001111&To=%2B15550002222&Body=x";
    // Six wrong tokens each get 401, and the seventh attempt gets 429.
    for (int i = 0; i < 6; ++i)
      QCOMPARE(SendForm(form, QStringLiteral("guess%1").arg(i)).first, 401);
    QCOMPARE(SendForm(form, QStringLiteral("guess")).first, 429);
    // Even the right token is held back by 429 once the limit is hit.
    QCOMPARE(SendForm(form).first, 429); // the right token waits too, here
    // 1.1 s later the right token goes through again.
    ClockShiftMs += 1100;
    QCOMPARE(SendForm(form).first, 201);
  }

  // Runs last: the server's files stay as they were, but its connections may not recover.
  void loginWhenTheServerCannotWrite()
  {
    // No file may grow: SQLite's writes fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // The current file-size limit is saved so it can be put back after the request.
    rlimit was{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &was) == 0);
    rlimit none = was;
    // A soft limit of 0 applies to the whole process, server threads included, because the server
    // runs in-process.
    none.rlim_cur = 0;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &none) == 0);
    httplib::Client client("127.0.0.1", FServer->Port());
    const httplib::Result r = client.Post("/RADServer11/EMSServer.dll/users/login",
                                          R"({"username":"admin","password":"demo"})", "application/json");
    // The limit is restored before any check, so a failing QVERIFY cannot leave the process unable
    // to write.
    setrlimit(RLIMIT_FSIZE, &was);
    QVERIFY(r);
    // 507 is Insufficient Storage.
    QCOMPARE(r->status, 507);
    const QString description =
        QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("description")].toString();
    QVERIFY2(description.contains(u"cannot write"), qPrintable(description));
  }
};

QTEST_GUILESS_MAIN(tst_ServerServices)
#include "tst_ServerServices.moc"
