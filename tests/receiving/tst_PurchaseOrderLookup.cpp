// The company web service's purchase-order look-up: what is asked, and how each answer reads.
#include "receiving/PurchaseOrderLookup.h"

#include "StubServer.h"
#include "TestServer.h"

#include <QTcpServer>
#include <QtTest>

// Registering TResult as a metatype lets the data columns and QFETCH below carry it by value.
Q_DECLARE_METATYPE(TPOLookup::TResult)

using R = TPOLookup::TResult;

class tst_PurchaseOrderLookup : public QObject {
  Q_OBJECT

private slots:
  // Only ASCII digits, with blanks allowed around them, count as a number, so "007" passes; a
  // sign, an inner blank, a prefix, a slash, a query or non-ASCII digits such as Arabic-Indic ones
  // are all rejected.
  void isPONumber_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("number");
    QTest::newRow("digits") << "3001" << true;
    QTest::newRow("blanks around") << " \t3001  " << true;
    QTest::newRow("leading zero") << "007" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("sign") << "-3001" << false;
    QTest::newRow("inner blank") << "30 01" << false;
    QTest::newRow("prefix") << "PO-3001" << false;
    QTest::newRow("path") << "3001/../x" << false;
    QTest::newRow("query") << "3001?ID=X" << false;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0663\u0660") << false;
  }
  void isPONumber()
  {
    QFETCH(QString, typed);
    QFETCH(bool, number);
    QCOMPARE(IsPONumber(typed), number);
  }

  // Status 200 with an object whose PO_ID is a number or non-blank text gives Found, with text
  // trimmed so " 3001 " yields "3001"; a missing, null, blank, Boolean or object PO_ID, or a 404,
  // gives Invalid; other non-200 statuses give Refused; a 200 body that is not a JSON object gives
  // Failed.
  void answers_data()
  {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<R>("result");
    QTest::addColumn<QString>("poId");
    QTest::newRow("number") << 200 << QByteArray(R"({"PO_ID":3001})") << R::Found << "3001";
    QTest::newRow("text") << 200 << QByteArray(R"({"PO_ID":" 3001 ","PO":"PO-3001"})") << R::Found << "3001";
    QTest::newRow("large number") << 200 << QByteArray(R"({"PO_ID":9007199254740991})") << R::Found
                                  << "9007199254740991";
    QTest::newRow("no member") << 200 << QByteArray(R"({"PO":"PO-3001"})") << R::Invalid << "";
    QTest::newRow("null") << 200 << QByteArray(R"({"PO_ID":null})") << R::Invalid << "";
    QTest::newRow("empty text") << 200 << QByteArray(R"({"PO_ID":""})") << R::Invalid << "";
    QTest::newRow("blank text") << 200 << QByteArray(R"({"PO_ID":"  "})") << R::Invalid << "";
    QTest::newRow("Boolean") << 200 << QByteArray(R"({"PO_ID":true})") << R::Invalid << "";
    QTest::newRow("object") << 200 << QByteArray(R"({"PO_ID":{"id":1}})") << R::Invalid << "";
    QTest::newRow("not found") << 404 << QByteArray(R"({"error":"Not Found"})") << R::Invalid << "";
    QTest::newRow("bad request") << 400 << QByteArray() << R::Refused << "";
    QTest::newRow("server error") << 500 << QByteArray("oops") << R::Refused << "";
    QTest::newRow("redirect") << 302 << QByteArray() << R::Refused << "";
    QTest::newRow("not JSON") << 200 << QByteArray("<html>PO 3001</html>") << R::Failed << "";
    QTest::newRow("array") << 200 << QByteArray(R"([{"PO_ID":3001}])") << R::Failed << "";
    QTest::newRow("empty body") << 200 << QByteArray() << R::Failed << "";
  }
  // Each row gets its own stub server, which answers with the row's status and body whatever the
  // request asks.
  void answers()
  {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(R, result);
    QFETCH(QString, poId);
    TStubServer stub;
    stub.Answer(status, "application/json", body.toStdString());
    const TPOLookup lookup = LookupPOID(Root(stub), QStringLiteral("3001"), QStringLiteral("CORVETH"));
    QCOMPARE(lookup.Result, result);
    QCOMPARE(lookup.POID, poId);
    // The HTTP status is reported whatever the result, and only a Failed result carries error
    // text.
    QCOMPARE(lookup.Status, status);
    QCOMPARE(lookup.Error.isEmpty(), result != R::Failed);
  }

  // The number is one path segment and the company identifier one encoded parameter; a base
  // address ending in "/" gives no empty segment.
  void request()
  {
    TStubServer stub;
    stub.Answer(200, "application/json", R"({"PO_ID":1})");
    // The trailing "/" on the base must not double the slash, and "0042" must keep its leading
    // zeros in the path.
    LookupPOID(Root(stub) + QStringLiteral("/"), QStringLiteral("0042"), QStringLiteral("A&B =C/D"));
    const TStubServer::TSeen seen = stub.Last();
    QCOMPARE(ToQString(seen.Method), QStringLiteral("GET"));
    // The company identifier is fully percent-encoded, so "A&B =C/D" becomes "A%26B%20%3DC%2FD"
    // and cannot add a parameter or a segment.
    QCOMPARE(ToQString(seen.Target), QStringLiteral("/AP/GetPOID/0042?ID=A%26B%20%3DC%2FD"));
    // A single look-up sends exactly one request.
    QCOMPARE(stub.Seen().size(), size_t(1));
  }

  void failures_data()
  {
    QTest::addColumn<QString>("base");
    QTest::newRow("no address") << "";
    QTest::newRow("relative address") << "ap/service";
    QTest::newRow("not an address") << "http://[::1";
    QTest::newRow("nothing listens") << "closed";
  }
  void failures()
  {
    QFETCH(QString, base);
    // A port is bound and then released, so the address names a local port where nothing listens
    // and the connection is refused.
    if (base == u"closed") {
      QTcpServer server;
      QVERIFY(server.listen(QHostAddress::LocalHost));
      base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
      server.close();
    }
    // The 5000 ms limit keeps a case from hanging if the connection neither fails nor succeeds.
    const TPOLookup lookup = LookupPOID(base, QStringLiteral("3001"), QStringLiteral("CORVETH"), 5000);
    QCOMPARE(lookup.Result, R::Failed);
    QVERIFY(!lookup.Error.isEmpty());
  }

  void timeout()
  {
    TStubServer stub;
    // The stalled stub accepts the connection but never answers, so only the 300 ms limit can end
    // the look-up.
    stub.Stall();
    QElapsedTimer timer;
    timer.start();
    const TPOLookup lookup = LookupPOID(Root(stub), QStringLiteral("3001"), QStringLiteral("CORVETH"), 300);
    QCOMPARE(lookup.Result, R::Failed);
    // The look-up must give up near its own limit, well before five seconds.
    QVERIFY(timer.elapsed() < 5000);
    // The stub is released afterwards so it can shut down.
    stub.Release();
  }

  // The stand-in server answers as the company's service does.
  void againstTheStandIn_data()
  {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("company");
    QTest::addColumn<R>("result");
    QTest::addColumn<QString>("poId");
    QTest::newRow("found") << "3001"
                           << "CORVETH" << R::Found << "3001";
    QTest::newRow("other company") << "3002"
                                   << "DUNMERE" << R::Found << "3002";
    QTest::newRow("no such order") << "999"
                                   << "CORVETH" << R::Invalid << "";
    // An unknown company is refused, while an unknown order for a known company is only Invalid.
    QTest::newRow("unknown company") << "3001"
                                     << "NOBODY" << R::Refused << "";
  }
  void againstTheStandIn()
  {
    QFETCH(QString, number);
    QFETCH(QString, company);
    QFETCH(R, result);
    QFETCH(QString, poId);
    // The test server starts at the first row and is shared by the later ones; cleanupTestCase
    // stops it.
    if (!FServer) {
      FServer = std::make_unique<TTestServer>();
      QVERIFY2(FServer->Start(), qPrintable(FServer->ErrorString()));
    }
    const TPOLookup lookup = LookupPOID(FServer->RootUrl(), number, company);
    QCOMPARE(lookup.Result, result);
    QCOMPARE(lookup.POID, poId);
  }
  void cleanupTestCase() { FServer.reset(); }

private:
  // Builds the base address on loopback from the port the stub listens on.
  static QString Root(const TStubServer &stub)
  {
    return QStringLiteral("http://127.0.0.1:%1").arg(stub.Port());
  }
  std::unique_ptr<TTestServer> FServer;
};

QTEST_GUILESS_MAIN(tst_PurchaseOrderLookup)
#include "tst_PurchaseOrderLookup.moc"
