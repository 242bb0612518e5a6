#include "framework/MainThreadWait.h"
#include "framework/ems/HttpTransport.h"

#include "StubServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <thread>

namespace {

// A loopback port where nothing listens.
int ClosedPort()
{
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int port = probe.serverPort();
  probe.close();
  return port;
}

QUrl Local(int port, const QString &path = QStringLiteral("/"),
           const QString &scheme = QStringLiteral("http"))
{
  return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path));
}

QString FailureOf(THttpTransport &transport, const THttpRequest &request)
{
  try {
    transport.Execute(request);
  } catch (const ENetworkError &error) {
    return error.Message();
  }
  return QStringLiteral("<no error>");
}

// Threads of this process with the transport's thread name (Linux: /proc/self/task/*/comm).
int NetworkThreads()
{
  int count = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "qvx-network")
      ++count;
  }
  return count;
}

// What the waiting thread would run if it ran its event loop: a timer due at once and a queued call.
struct TProgramActivity {
  explicit TProgramActivity(QObject *owner)
  {
    QObject::connect(&Timer, &QTimer::timeout, owner, [this] { ++TimerRuns; });
    Timer.start(0);
    QMetaObject::invokeMethod(
        owner, [this] { ++QueuedRuns; }, Qt::QueuedConnection);
  }
  QTimer Timer;
  int TimerRuns = 0;
  int QueuedRuns = 0;
};

} // namespace

class TestHttpTransport : public QObject {
  Q_OBJECT
  THttpTransport FTransport;

private slots:
  void failures_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // %1 stands for the port
    QTest::newRow("server down") << "down"
                                 << "Connection refused by the server at 127.0.0.1:%1";
    QTest::newRow("stalled answer") << "stall"
                                    << "No answer from the server at 127.0.0.1:%1 within 0.3 seconds";
    QTest::newRow("host not found") << "nohost"
                                    << "Server host not found: qvx-nohost.invalid";
    QTest::newRow("no address") << "nourl"
                                << "Invalid server address: ";
  }
  void failures()
  {
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    TStubServer server;
    server.Stall();
    THttpRequest request;
    int port = server.Port();
    if (kind == "down")
      request.Url = Local(port = ClosedPort());
    else if (kind == "stall")
      request.Url = Local(port);
    else if (kind == "nohost")
      request.Url = QUrl(QStringLiteral("http://qvx-nohost.invalid:8080/"));
    // A slow resolver must still get to say "not found" rather than time out.
    request.TimeoutMs = kind == "stall" ? 300 : 60000;
    QCOMPARE(FailureOf(FTransport, request),
             QString(expected).replace(QLatin1String("%1"), QString::number(port)));
  }

  // The thread and its manager start with the first request that needs them (a server by its name),
  // whoever makes it, and only once; the transport's own time limit and errors hold for that first
  // request too. A server by its numeric address needs no thread at all.
  void startsAtFirstRequest_data()
  {
    QTest::addColumn<int>("callers"); // threads making the first request at once; 0: the main thread
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("host");
    const QString name = QStringLiteral("localhost");
    const QString number = QStringLiteral("127.0.0.1");
    QTest::newRow("never used") << -1 << true << name;
    QTest::newRow("first on the main thread") << 0 << true << name;
    QTest::newRow("first on a worker") << 1 << true << name;
    QTest::newRow("eight first at once") << 8 << true << name;
    QTest::newRow("first one refused") << 0 << false << name;
    QTest::newRow("by number, on the main thread") << 0 << true << number;
    QTest::newRow("by number, eight at once") << 8 << true << number;
    QTest::newRow("by number, refused") << 0 << false << number;
  }
  void startsAtFirstRequest()
  {
    QFETCH(int, callers);
    QFETCH(bool, serverUp);
    QFETCH(QString, host);
    TStubServer server;
    server.Answer([](const httplib::Request &request, httplib::Response &response) {
      response.set_content(request.get_param_value("n"), "text/plain");
    });
    const int port = serverUp ? server.Port() : ClosedPort();
    const int before = NetworkThreads();
    {
      THttpTransport transport;
      QCOMPARE(NetworkThreads(), before);
      auto first = [&](int n) {
        THttpRequest request;
        request.Url = QUrl(QStringLiteral("http://%1:%2/first?n=%3").arg(host).arg(port).arg(n));
        request.TimeoutMs = 5000;
        try {
          return transport.Execute(request).Body;
        } catch (const ENetworkError &error) {
          return error.Message().toUtf8();
        }
      };
      QList<QByteArray> got, expected;
      if (callers == 0) {
        got << first(0);
        expected << "0";
      } else if (callers > 0) {
        std::vector<QByteArray> answers;
        answers.resize(size_t(callers));
        std::vector<std::thread> workers;
        for (int n = 0; n < callers; ++n)
          workers.emplace_back([&, n] { answers[size_t(n)] = first(n); });
        for (std::thread &worker : workers)
          worker.join();
        for (int n = 0; n < callers; ++n) {
          got << answers[size_t(n)];
          expected << QByteArray::number(n);
        }
      }
      if (!serverUp)
        expected = {QStringLiteral("Connection refused by the server at %1:%2").arg(host).arg(port).toUtf8()};
      QCOMPARE(got, expected);
      QCOMPARE(NetworkThreads(), before + (callers >= 0 && host == QLatin1String("localhost") ? 1 : 0));
    }
    QTRY_COMPARE(NetworkThreads(), before);
  }

  void tlsFailureSaysSo()
  {
    TStubServer server;
    THttpRequest request;
    request.Url = Local(server.Port(), QStringLiteral("/"), QStringLiteral("https"));
    request.TimeoutMs = 5000;
    const QString text = FailureOf(FTransport, request);
    QVERIFY2(text.startsWith(
                 QStringLiteral("Secure connection (TLS) to 127.0.0.1:%1 failed: ").arg(server.Port())),
             qPrintable(text));
  }

  void statusesAreAnswers_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("ok") << 200 << QByteArray("application/json") << QByteArray("{}");
    QTest::newRow("no content") << 204 << QByteArray() << QByteArray();
    QTest::newRow("redirect not followed") << 302 << QByteArray("text/plain") << QByteArray("moved");
    QTest::newRow("bad request") << 400 << QByteArray("application/json") << QByteArray("{\"error\":\"y\"}");
    QTest::newRow("unauthorized") << 401 << QByteArray("application/json") << QByteArray("{\"error\":\"x\"}");
    QTest::newRow("not found") << 404 << QByteArray("text/html") << QByteArray("<p>no</p>");
    QTest::newRow("conflict") << 409 << QByteArray("application/json") << QByteArray("{}");
    QTest::newRow("server error") << 500 << QByteArray("text/plain") << QByteArray("boom");
    QTest::newRow("unavailable") << 503 << QByteArray("text/plain") << QByteArray("later");
  }
  void statusesAreAnswers()
  {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    TStubServer server;
    server.Answer([&](const httplib::Request &, httplib::Response &response) {
      response.status = status;
      if (status == 302)
        response.set_header("Location", "http://127.0.0.1:1/elsewhere");
      if (!contentType.isEmpty())
        response.set_header("Content-Type", contentType.toStdString());
      response.body = body.toStdString();
    });
    THttpRequest request;
    request.Url = Local(server.Port(), QStringLiteral("/x"));
    const THttpResponse response = FTransport.Execute(request);
    QCOMPARE(response.StatusCode, status);
    QCOMPARE(response.ContentType, contentType);
    QCOMPARE(response.Body, body);
    QCOMPARE(server.Seen().size(), size_t(1));
  }

  void postSendsMethodHeadersAndBody()
  {
    TStubServer server;
    server.Answer(200, "text/plain", "");
    THttpRequest request;
    request.Method = "POST";
    request.Url = Local(server.Port(), QStringLiteral("/p"));
    request.Headers = {{"Content-Type", "application/x-test"}, {"X-Thing", "1"}};
    request.Body = "payload";
    FTransport.Execute(request);
    const TStubServer::TSeen seen = server.Last();
    QCOMPARE(ToQString(seen.Method), QStringLiteral("POST"));
    QCOMPARE(ToQString(seen.Body), QStringLiteral("payload"));
    QCOMPARE(ToQString(httplib::detail::get_header_value(seen.Headers, "Content-Type", 0, "")),
             QStringLiteral("application/x-test"));
    QCOMPARE(ToQString(httplib::detail::get_header_value(seen.Headers, "X-Thing", 0, "")),
             QStringLiteral("1"));
  }

  // A request that timed out must not hand its late answer to the next one.
  void lateAnswerGoesNowhere()
  {
    TStubServer server;
    server.Stall("late");
    THttpRequest request;
    request.Url = Local(server.Port());
    request.TimeoutMs = 200;
    QVERIFY(FailureOf(FTransport, request).startsWith(QStringLiteral("No answer")));
    server.Answer(200, "text/plain", "fresh");
    server.Release();
    request.TimeoutMs = 5000;
    QCOMPARE(FTransport.Execute(request).Body, QByteArray("fresh"));
  }

  // Callers on several threads at once each get exactly their own answer.
  void oneResultPerRequest()
  {
    TStubServer server;
    server.Answer([](const httplib::Request &request, httplib::Response &response) {
      response.set_content(request.get_param_value("n"), "text/plain");
    });
    constexpr int threads = 8;
    constexpr int each = 6;
    std::vector<QList<QByteArray>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        for (int i = 0; i < each; ++i) {
          THttpRequest request;
          request.Url = Local(server.Port(), QStringLiteral("/echo?n=%1-%2").arg(t).arg(i));
          got[t] << FTransport.Execute(request).Body;
        }
      });
    for (std::thread &worker : workers)
      worker.join();
    for (int t = 0; t < threads; ++t) {
      QCOMPARE(got[t].size(), each);
      for (int i = 0; i < each; ++i)
        QCOMPARE(got[t][i], QStringLiteral("%1-%2").arg(t).arg(i).toUtf8());
    }
    QCOMPARE(server.Seen().size(), size_t(threads * each));
  }

  // Timers and queued calls of the waiting thread must not run in the middle of a request.
  void callerRunsNoEventLoop()
  {
    TStubServer server;
    server.Stall();
    TProgramActivity activity(this);
    int &timerRuns = activity.TimerRuns;
    int &queuedRuns = activity.QueuedRuns;
    THttpRequest request;
    request.Url = Local(server.Port());
    request.TimeoutMs = 300;
    FailureOf(FTransport, request);
    server.Answer(200, "text/plain", "ok");
    server.Release();
    request.TimeoutMs = 5000;
    FTransport.Execute(request);
    QCOMPARE(timerRuns, 0);
    QCOMPARE(queuedRuns, 0);
    QTRY_VERIFY(timerRuns > 0 && queuedRuns == 1);
  }

  // With a window's hooks installed, a waiting main thread hands over only to them: paints all along,
  // "Working..." once a wait lasts (unless a message is open), and nothing of the program's own.
  void waitPaintsAndNothingElse_data()
  {
    QTest::addColumn<int>("answerAfterMs"); // -1: never (the request's time limit ends it)
    QTest::addColumn<bool>("messageOpen");
    QTest::addColumn<bool>("working");
    QTest::newRow("answered at once") << 0 << false << false;
    QTest::newRow("answered late") << 600 << false << true;
    QTest::newRow("never answered") << -1 << false << true;
    QTest::newRow("answered late, a message open") << 600 << true << false;
  }
  void waitPaintsAndNothingElse()
  {
    QFETCH(int, answerAfterMs);
    QFETCH(bool, messageOpen);
    QFETCH(bool, working);
    TStubServer server;
    if (answerAfterMs < 0)
      server.Stall();
    else
      server.Answer([answerAfterMs](const httplib::Request &, httplib::Response &response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(answerAfterMs));
        response.set_content("ok", "text/plain");
      });
    int paints = 0, shown = 0, hidden = 0;
    bool inWait = false;
    MainThreadWait::SetHooks({[&] {
                                ++paints;
                                inWait = MainThreadWait::Waiting();
                              },
                              [&] {
                                ++shown;
                                return !messageOpen;
                              },
                              [&] { ++hidden; }});
    auto unhook = qScopeGuard([] { MainThreadWait::SetHooks({}); });
    TProgramActivity activity(this);
    int &timerRuns = activity.TimerRuns;
    int &queuedRuns = activity.QueuedRuns;
    THttpRequest request;
    request.Url = Local(server.Port());
    request.TimeoutMs = answerAfterMs < 0 ? 600 : 5000;
    const QString failure = FailureOf(FTransport, request);
    QCOMPARE(failure == QStringLiteral("<no error>"), answerAfterMs >= 0);
    QCOMPARE(timerRuns, 0);
    QCOMPARE(queuedRuns, 0);
    QVERIFY(!MainThreadWait::Waiting());
    if (answerAfterMs != 0) {
      QVERIFY2(paints >= 10, qPrintable(QString::number(paints))); // a slice is 15 ms
      QVERIFY(inWait);
    }
    QCOMPARE(shown, working || messageOpen ? 1 : 0);
    QCOMPARE(hidden, working ? 1 : 0);
    QTRY_VERIFY(timerRuns > 0 && queuedRuns == 1);
  }

  // A wait paints once per slice that ends without the answer, and once more at its end; a wait whose
  // answer comes within its first slice leaves every paint to the event loop (a badge scan is a chain
  // of such loopback waits, each of which would otherwise paint the list half rebuilt).
  void waitPaintsOnlyWhenASliceEndsEmpty_data()
  {
    QTest::addColumn<int>("emptySlices"); // slices that end without the answer
    QTest::addColumn<int>("paints");
    QTest::newRow("there before the wait") << -1 << 0;
    QTest::newRow("within the first slice") << 0 << 0;
    QTest::newRow("in the second slice") << 1 << 2;
    QTest::newRow("in the fourth slice") << 3 << 4;
  }
  void waitPaintsOnlyWhenASliceEndsEmpty()
  {
    QFETCH(int, emptySlices);
    QFETCH(int, paints);
    int painted = 0;
    MainThreadWait::SetHooks({[&] { ++painted; }, [] { return false; }, [] {}});
    auto unhook = qScopeGuard([] { MainThreadWait::SetHooks({}); });
    int slices = 0;
    MainThreadWait::Wait([&](MainThreadWait::TMilliseconds slice) {
      // The look without waiting comes first; each later slice is one of the wait's.
      if (slice == MainThreadWait::TMilliseconds::zero())
        return emptySlices < 0;
      return slices++ == emptySlices;
    });
    QCOMPARE(painted, paints);
  }
};

QTEST_GUILESS_MAIN(TestHttpTransport)
#include "tst_HttpTransport.moc"
