// Plain http to a numeric address, spoken by the calling thread: what the server sends back, however
// it frames it or breaks off, and how connections are kept and replaced.

#include "framework/ems/HttpTransport.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// What the scripted server does with one request.
struct TReply {
  QByteArray Bytes;    // sent as they stand
  int Piece = 0;       // sent this many bytes at a time, 2 ms apart (0: at once)
  bool Close = false;  // closes the connection afterwards, whatever the bytes say
  bool Silent = false; // sends nothing: closes at once (with Close) or never answers
};

// A loopback server that answers each request it reads with the next reply of its script, one
// connection at a time, and records what it read.
class TScriptServer {
public:
  explicit TScriptServer(QList<TReply> script) : FScript(std::move(script))
  {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(FListen, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(FListen, 8) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
      qFatal("the scripted server cannot listen");
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] { Serve(); });
  }

  ~TScriptServer()
  {
    FStop = true;
    FThread.join();
    ::close(FListen);
  }

  int Port() const { return FPort; }
  int Connections() const { return FConnections; }
  QList<QByteArray> Requests() const
  {
    std::lock_guard guard(FLock);
    return FRequests;
  }

private:
  // Waits for fd to be readable; false when the server stops first.
  bool Readable(int fd)
  {
    pollfd wanted{fd, POLLIN, 0};
    while (!FStop)
      if (::poll(&wanted, 1, 20) > 0)
        return true;
    return false;
  }

  // One request, head and body (by its Content-Length); empty when the client closed.
  QByteArray ReadRequest(int fd, QByteArray &pending)
  {
    for (;;) {
      const qsizetype end = pending.indexOf("\r\n\r\n");
      if (end >= 0) {
        qsizetype length = 0;
        for (const QByteArray &line : pending.left(end).split('\n'))
          if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
        if (pending.size() >= end + 4 + length) {
          const QByteArray request = pending.left(end + 4 + length);
          pending.remove(0, request.size());
          return request;
        }
      }
      char buffer[65536];
      if (!Readable(fd))
        return {};
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0)
        return {};
      pending.append(buffer, got);
    }
  }

  void Serve()
  {
    qsizetype next = 0;
    while (!FStop) {
      if (!Readable(FListen))
        return;
      const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        continue;
      ++FConnections;
      QByteArray pending;
      for (;;) {
        const QByteArray request = ReadRequest(fd, pending);
        if (request.isEmpty())
          break;
        {
          std::lock_guard guard(FLock);
          FRequests << request;
        }
        const TReply reply =
            next < FScript.size() ? FScript[next++] : TReply{"HTTP/1.1 500 No Script\r\n\r\n", 0, true};
        if (reply.Silent && !reply.Close) {
          char buffer[4096];
          while (Readable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
          } // until the client gives up
          break;
        }
        const int piece = reply.Piece > 0 ? reply.Piece : int(reply.Bytes.size());
        for (qsizetype at = 0; at < reply.Bytes.size() && !reply.Silent; at += piece) {
          ::send(fd, reply.Bytes.constData() + at,
                 size_t(std::min<qsizetype>(piece, reply.Bytes.size() - at)), MSG_NOSIGNAL);
          if (reply.Piece > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (reply.Close)
          break;
      }
      ::close(fd);
    }
  }

  QList<TReply> FScript;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  mutable std::mutex FLock;
  QList<QByteArray> FRequests;
  std::thread FThread;
};

// What a request came to: "<status> <type> <body>" or the error's text.
QString Outcome(THttpTransport &transport, int port, const QByteArray &method = "GET",
                const QByteArray &body = {})
{
  THttpRequest request;
  request.Method = method;
  request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/day?date=2026-12-14").arg(port));
  request.Body = body;
  request.Headers = {{"Content-Type", "application/json"}, {"X-Session", "token"}};
  request.TimeoutMs = 400;
  try {
    const THttpResponse response = transport.Execute(request);
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(response.StatusCode)
                       .arg(QString::fromLatin1(response.ContentType), QString::fromLatin1(response.Body));
    if (!response.RetryAfter.isEmpty())
      text += QStringLiteral(" retry ") + QString::fromLatin1(response.RetryAfter);
    return text;
  } catch (const ENetworkError &error) {
    return error.Message();
  }
}

} // namespace

Q_DECLARE_METATYPE(TReply)

namespace {

const QByteArray Ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";

} // namespace

class tst_DirectHttp : public QObject {
  Q_OBJECT

private slots:
  // One request against each way a server may answer or fail to.
  void answers_data()
  {
    QTest::addColumn<QList<TReply>>("script");
    QTest::addColumn<QString>("expected"); // %1: the server's host and port
    QTest::newRow("length") << QList<TReply>{{Ok}} << "200 text/plain hello";
    QTest::newRow("in pieces of a byte") << QList<TReply>{{Ok, 1}} << "200 text/plain hello";
    QTest::newRow("chunked, with an extension and a trailer")
        << QList<TReply>{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: a/b\r\n\r\n"
                          "3;x=1\r\nhel\r\n2\r\nlo\r\n0\r\nX-Sum: 5\r\n\r\n",
                          2}}
        << "200 a/b hello";
    QTest::newRow("until the server closes")
        << QList<TReply>{{"HTTP/1.0 200 OK\r\nContent-Type: t/x\r\n\r\nhello", 0, true}} << "200 t/x hello";
    QTest::newRow("an interim answer first")
        << QList<TReply>{{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok"}}
        << "201  ok";
    QTest::newRow("no content") << QList<TReply>{{"HTTP/1.1 204 No Content\r\n\r\n"}} << "204  ";
    QTest::newRow("unavailable, retry later")
        << QList<TReply>{{"HTTP/1.1 503 Busy\r\nRetry-After: 7\r\nContent-Length: 0\r\n\r\n"}}
        << "503   retry 7";
    QTest::newRow("closed without answering")
        << QList<TReply>{{{}, 0, true, true}} << "The server at %1 closed the connection without answering";
    QTest::newRow("cut short") << QList<TReply>{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", 0, true}}
                               << "The server at %1 closed the connection without answering";
    QTest::newRow("chunks cut short")
        << QList<TReply>{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", 0, true}}
        << "The server at %1 closed the connection without answering";
    QTest::newRow("not HTTP") << QList<TReply>{{"SSH-2.0-OpenSSH_9.2\r\n"}}
                              << "The server at %1 did not answer in HTTP";
    QTest::newRow("a broken chunk size")
        << QList<TReply>{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"}}
        << "The server at %1 did not answer in HTTP";
    QTest::newRow("two lengths")
        << QList<TReply>{{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!"}}
        << "The server at %1 did not answer in HTTP";
    QTest::newRow("never answers") << QList<TReply>{{{}, 0, false, true}}
                                   << "No answer from the server at %1 within 0.4 seconds";
    QTest::newRow("stops halfway") << QList<TReply>{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel"}}
                                   << "No answer from the server at %1 within 0.4 seconds";
  }
  void answers()
  {
    QFETCH(QList<TReply>, script);
    QFETCH(QString, expected);
    TScriptServer server(script);
    THttpTransport transport;
    QCOMPARE(Outcome(transport, server.Port()),
             expected.arg(QStringLiteral("127.0.0.1:%1").arg(server.Port())));
  }

  void refusedConnection()
  {
    int port = 0;
    {
      TScriptServer gone({});
      port = gone.Port();
    }
    THttpTransport transport;
    QCOMPARE(Outcome(transport, port),
             QStringLiteral("Connection refused by the server at 127.0.0.1:%1").arg(port));
  }

  // Three requests in a row: which connections carry them, and what each gets.
  void connections_data()
  {
    QTest::addColumn<QList<TReply>>("script");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("requestsSeen"); // requests the server read, a request sent again included
    const TReply closing{
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello"};
    QTest::newRow("kept open") << QList<TReply>{{Ok}, {Ok}, {Ok}} << 1 << 3;
    QTest::newRow("the server says close") << QList<TReply>{closing, closing, closing} << 3 << 3;
    QTest::newRow("the server closes an idle connection")
        << QList<TReply>{{Ok, 0, true}, {Ok}, {Ok, 0, true}} << 2 << 3;
    QTest::newRow("HTTP/1.0 without keep-alive")
        << QList<TReply>{{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"},
                         {Ok},
                         {Ok}}
        << 2 << 3;
  }
  void connections()
  {
    QFETCH(QList<TReply>, script);
    QFETCH(int, connections);
    QFETCH(int, requestsSeen);
    TScriptServer server(script);
    THttpTransport transport;
    for (int n = 0; n < 3; ++n) {
      QCOMPARE(Outcome(transport, server.Port()), QStringLiteral("200 text/plain hello"));
      QTest::qWait(30); // lets the server close what it closes before the next request
    }
    QCOMPARE(server.Connections(), connections);
    QCOMPARE(server.Requests().size(), requestsSeen);
  }

  // The server reads a request on a kept connection and drops it unanswered: the server may have acted on
  // it, so it is not sent again; the failure says it may have arrived, and the next request goes on a new
  // connection.
  void keptConnectionDropsTheRequest_data()
  {
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST") << QByteArray("POST");
  }
  void keptConnectionDropsTheRequest()
  {
    QFETCH(QByteArray, method);
    TScriptServer server({{Ok}, {{}, 0, true, true}, {Ok}});
    THttpTransport transport;
    QCOMPARE(Outcome(transport, server.Port()), QStringLiteral("200 text/plain hello"));
    THttpRequest request;
    request.Method = method;
    request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/punch").arg(server.Port()));
    request.Body = method == "POST" ? QByteArray("{\"in\":1}") : QByteArray();
    request.TimeoutMs = 2000;
    try {
      transport.Execute(request);
      QFAIL("a dropped request was answered");
    } catch (const ENetworkError &error) {
      QCOMPARE(error.Message(),
               QStringLiteral("The server at 127.0.0.1:%1 closed the connection without answering")
                   .arg(server.Port()));
      QVERIFY(error.MayHaveArrived());
    }
    QCOMPARE(server.Requests().size(), 2);
    QCOMPARE(Outcome(transport, server.Port()), QStringLiteral("200 text/plain hello"));
    QCOMPARE(server.Requests().size(), 3);
    QCOMPARE(server.Connections(), 2);
  }

  // Nothing of a request goes out to a port where nothing listens: it cannot have arrived.
  void refusedCannotHaveArrived()
  {
    int port = 0;
    {
      TScriptServer gone({});
      port = gone.Port();
    }
    THttpTransport transport;
    THttpRequest request;
    request.Method = "POST";
    request.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/punch").arg(port));
    request.Body = "x";
    try {
      transport.Execute(request);
      QFAIL("a closed port answered");
    } catch (const ENetworkError &error) {
      QVERIFY(!error.MayHaveArrived());
    }
  }

  // What goes out: the request line, our headers and the caller's, and a body of any size whole.
  void requestSent_data()
  {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("bodyBytes");
    QTest::newRow("GET") << QByteArray("GET") << 0;
    QTest::newRow("empty POST") << QByteArray("POST") << 0;
    QTest::newRow("POST") << QByteArray("POST") << 300;
    QTest::newRow("POST of 6 MB") << QByteArray("POST") << 6 * 1024 * 1024;
  }
  void requestSent()
  {
    QFETCH(QByteArray, method);
    QFETCH(int, bodyBytes);
    QByteArray body(bodyBytes, Qt::Uninitialized);
    for (int i = 0; i < bodyBytes; ++i)
      body[i] = char('a' + i % 26);
    TScriptServer server({{Ok}});
    THttpTransport transport;
    QCOMPARE(Outcome(transport, server.Port(), method, body), QStringLiteral("200 text/plain hello"));
    const QList<QByteArray> seen = server.Requests();
    QCOMPARE(seen.size(), 1);
    const qsizetype end = seen[0].indexOf("\r\n\r\n");
    QList<QByteArray> head = seen[0].left(end).split('\n');
    for (QByteArray &line : head)
      line = line.trimmed();
    QList<QByteArray> expected = {method + " /day?date=2026-12-14 HTTP/1.1",
                                  "Host: 127.0.0.1:" + QByteArray::number(server.Port()),
                                  "Content-Type: application/json", "X-Session: token"};
    if (method == "POST")
      expected << "Content-Length: " + QByteArray::number(bodyBytes);
    QCOMPARE(head, expected);
    QVERIFY(seen[0].mid(end + 4) == body);
  }

  // A server that refuses a post from its head answers while the body still goes out: the answer is
  // what the caller gets.
  void answeredBeforeTheBodyWent()
  {
    const int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listenFd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            ::listen(listenFd, 1) == 0);
    ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length);
    std::thread refuser([listenFd] {
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      char buffer[65536];
      ::recv(fd, buffer, sizeof buffer, 0);
      const QByteArray refusal =
          "HTTP/1.1 413 Too Large\r\nContent-Length: 3\r\nConnection: close\r\n\r\nbig";
      ::send(fd, refusal.constData(), size_t(refusal.size()), MSG_NOSIGNAL);
      // reads and drops the rest, so that closing does not reset the connection before the answer is read
      pollfd wanted{fd, POLLIN, 0};
      while (::poll(&wanted, 1, 300) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(fd);
    });
    THttpTransport transport;
    QCOMPARE(Outcome(transport, ntohs(address.sin_port), "POST", QByteArray(64 * 1024 * 1024, 'x')),
             QStringLiteral("413  big"));
    refuser.join();
    ::close(listenFd);
  }
};

QTEST_MAIN(tst_DirectHttp)
#include "tst_DirectHttp.moc"
