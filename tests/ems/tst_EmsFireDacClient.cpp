/*
 * Unit tests for TEmsFireDacClient against a local TStubServer that records each request and
 * replays one queued answer. TFixture connects a provider, an auth object and a client to the stub
 * and registers two memory tables, which the client matches to answer tables by server table name.
 * Load fills both tables, and ChangeShifts leaves three pending changes on the shifts table. The
 * tests check the request line and headers that a load or a post sends, how answer tables map onto
 * local ones and how parameters accumulate. They also check that every failure raises a message
 * and leaves both tables as they were.
 */
#include "codec/FDJson.h"
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsFireDacClient.h"

#include "StubServer.h"

#include <QtTest>

namespace {

// Media type the client sends in Accept and Content-Type, and the type an answer must carry before
// it is read as a data document.
const char *const FireDac = "application/vnd.embarcadero.firedac+json";

// Builds a two-column answer table with an Int32 key named keyName and a 40-character Description,
// and one row per pair; for example {{1,"Days"},{2,"Nights"}} gives two rows with RowID 0 and 1.
TFDTable CodeTable(const QString &name, const QString &keyName,
                   std::initializer_list<std::pair<int, const char *>> rows)
{
  TFDTable table;
  table.Name = name;
  TFDColumn key;
  key.Name = key.SourceName = keyName;
  key.DataType = QStringLiteral("Int32");
  // Only the key column gets the in-key, in-where and in-update flags, so it alone identifies a
  // row; Description is searchable and nullable.
  key.Flags = cfSearchable | cfBase | cfOInKey | cfOInWhere | cfOInUpdate;
  TFDColumn description;
  description.Name = description.SourceName = QStringLiteral("Description");
  description.DataType = QStringLiteral("WideString");
  description.Size = 40;
  description.Flags = cfSearchable | cfAllowNull | cfBase;
  table.Columns = {key, description};
  int rowId = 0;
  for (const auto &[id, text] : rows) {
    TFDRow row;
    row.RowID = rowId++;
    // Each row holds original values with HasOriginal set, which is the shape of freshly fetched,
    // unchanged data.
    row.HasOriginal = true;
    row.Original = {qint64(id), QString::fromUtf8(text)};
    table.Rows.push_back(row);
  }
  return table;
}

// Serialises the tables as one document and numbers TabID by position, so the first table gets 0,
// the second 1, and so on.
std::string Answer(std::vector<TFDTable> tables)
{
  TFDDocument document;
  document.Tables = std::move(tables);
  for (size_t i = 0; i < document.Tables.size(); ++i)
    document.Tables[i].TabID = int(i);
  return FDJsonWrite(document).toStdString();
}

// Reads a request header by name from what the stub recorded, giving an empty string when the
// request had no such header.
QString Header(const TStubServer::TSeen &seen, const char *name)
{
  return ToQString(httplib::detail::get_header_value(seen.Headers, name, 0, ""));
}

// Walks the table from First to Eof and collects Description, so the list follows the table's
// current order; afterwards the cursor is left at Eof.
QStringList Descriptions(TMemTable &table)
{
  QStringList texts;
  for (table.First(); !table.Eof(); table.Next())
    texts << table.FieldByName(QStringLiteral("Description"))->AsString();
  return texts;
}

// Each test builds its own fixture, so the stub server and its port live only as long as that
// test.
struct TFixture {
  TStubServer Server;
  TEmsProvider Provider;
  TBackendAuth Auth{&Provider};
  TEmsFireDacClient Client{&Provider, &Auth, QStringLiteral("TimeClock/GetShifts")};
  TMemTable Shifts{QStringLiteral("FDMTShifts")};
  TMemTable PayGroups{QStringLiteral("FDMTPayGroups")};

  // The provider points at the stub's port. Each table's server table name is what the client
  // matches against answer table names, and both tables are added so that one load fills both.
  TFixture()
  {
    Provider.SetURLHost(QStringLiteral("127.0.0.1"));
    Provider.SetURLPort(Server.Port());
    Shifts.AddField(QStringLiteral("SHIFT_CNTL_ID"), ftInteger);
    Shifts.AddField(QStringLiteral("Description"), ftString, 40);
    Shifts.SetServerTableName(QStringLiteral("qryShifts"));
    PayGroups.AddField(QStringLiteral("PAY_GROUP_ID"), ftInteger);
    PayGroups.AddField(QStringLiteral("Description"), ftString, 40);
    PayGroups.SetServerTableName(QStringLiteral("qryPayGroups"));
    Client.AddTable(&Shifts);
    Client.AddTable(&PayGroups);
  }

  // Both tables loaded: shifts Days and Nights, pay group Weekly.
  void Load()
  {
    Server.Answer(200, FireDac,
                  Answer({CodeTable("qryShifts", "SHIFT_CNTL_ID", {{1, "Days"}, {2, "Nights"}}),
                          CodeTable("qryPayGroups", "PAY_GROUP_ID", {{7, "Weekly"}})}));
    Client.GetData();
  }

  // One modified, one inserted and one deleted shift in the change log.
  void ChangeShifts()
  {
    // The steps run in order: Days becomes Early, id 3 (Late) is appended, and only then is id 2
    // (Nights) located and deleted. This leaves Early and Late with a change count of 3.
    Shifts.First();
    Shifts.Edit();
    Shifts.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Early"));
    Shifts.Post();
    Shifts.Append();
    Shifts.FieldByName(QStringLiteral("SHIFT_CNTL_ID"))->SetAsInteger(3);
    Shifts.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Late"));
    Shifts.Post();
    Shifts.Locate(QStringLiteral("SHIFT_CNTL_ID"), TFDValue(qint64(2)));
    Shifts.Delete();
  }
};

// What a failing call raised; `kind` says how the server fails ("down", "stall" or an answer).
QString FailureOf(TFixture &f, const QString &kind, const std::function<void()> &call)
{
  std::unique_ptr<TStubServer> gone;
  if (kind == "down") {
    gone = std::make_unique<TStubServer>();
    f.Provider.SetURLPort(gone->Port());
    gone.reset();
  } else if (kind == "stall") {
    f.Server.Stall();
    f.Provider.SetTimeout(300);
  }
  try {
    call();
  } catch (const Exception &e) {
    // Returns the message of the Exception raised. A call that returns normally yields "<no
    // error>", which no row expects, so the comparison then fails.
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

} // namespace

class TestEmsFireDacClient : public QObject {
  Q_OBJECT

private slots:
  // Every way a load or a post can fail; each raises its text and changes no table.
  void failures_data()
  {
    QTest::addColumn<bool>("post");
    QTest::addColumn<QString>("kind"); // "answer", "down" or "stall"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message"); // %1 stands for the port
    // Each failure mode is added twice, once as a load and once as a post, with the row name
    // prefixed accordingly.
    for (const bool post : {false, true}) {
      auto row = [post](const char *name) -> QTestData & {
        return QTest::addRow("%s: %s", post ? "post" : "load", name) << post;
      };
      row("error status with error body") << "answer" << 403 << "application/json"
                                          << R"({"error":"Forbidden","description":"Not your department"})"
                                          << "Forbidden. Not your department (HTTP 403)";
      row("error status, empty body") << "answer" << 500 << FireDac << ""
                                      << "The server refused the request (HTTP 500)";
      row("redirect") << "answer" << 301 << "text/html"
                      << "moved"
                      << "The server refused the request (HTTP 301)";
      // A post says whether it may have been stored: one that went out and got no answer may have been.
      row("stalled answer") << "stall" << 0 << ""
                            << ""
                            << QString(post ? "Sent, outcome unknown: " : "") +
                                   "No answer from the server at 127.0.0.1:%1 within 0.3 seconds";
      row("server down") << "down" << 0 << ""
                         << ""
                         << QString(post ? "Not sent: " : "") +
                                "Connection refused by the server at 127.0.0.1:%1";
      row("gateway") << "answer" << 502 << "text/html"
                     << "<html>Bad Gateway</html>"
                     << (post ? "Sent, outcome unknown: a gateway answered HTTP 502 in place of the server"
                              : "A gateway answered HTTP 502 in place of the server");
    }
    // The rows after the loop apply to one direction only, so they set the post flag by hand.
    QTest::newRow("load: wrong content type") << false << "answer" << 200 << "application/json"
                                              << "{}"
                                              << "Unexpected content type: application/json";
    QTest::newRow("load: empty body") << false << "answer" << 200 << FireDac << ""
                                      << "Response has no content";
    QTest::newRow("post: error document")
        << true << "answer" << 200 << "application/vnd.embarcadero.firedac+json; charset=utf-8"
        << R"({"FDBS":{}})"
        << "Unexpected errors applying updates:\n{\"FDBS\":{}}";
    QTest::newRow("post: other body") << true << "answer" << 200 << "text/plain"
                                      << "ok"
                                      << "Unexpected content type: text/plain";
  }
  // The test loads first so that each failure is measured against known data. A post case then
  // adds the three pending changes and switches to a post resource before the failing answer is
  // queued.
  void failures()
  {
    QFETCH(bool, post);
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QString, body);
    QFETCH(QString, message);
    TFixture f;
    f.Load();
    if (post) {
      f.ChangeShifts();
      f.Client.SetResource(QStringLiteral("TimeClock/PostTimeClock?Database=Corveth"));
    }
    f.Server.Answer(status, contentType.toStdString(), body.toStdString());
    const QString raised =
        FailureOf(f, kind, [&] { post ? f.Client.PostUpdates(f.Shifts) : f.Client.GetData(); });
    // The port is known only once the fixture exists, so %1 in the expected text is replaced here;
    // for "down" this is the closed port that FailureOf set.
    QCOMPARE(raised, message.replace(QLatin1String("%1"), QString::number(f.Provider.URLPort())));
    // A failed load must keep Days and Nights. A failed post must keep its three pending changes,
    // shown as Early and Late, so that it can be sent again.
    QCOMPARE(f.Shifts.ChangeCount(), post ? 3 : 0);
    QCOMPARE(Descriptions(f.Shifts), post ? QStringList({"Early", "Late"}) : QStringList({"Days", "Nights"}));
    QCOMPARE(Descriptions(f.PayGroups), QStringList({"Weekly"}));
  }

  void fetchFillsTablesByServerTableName()
  {
    TFixture f;
    // The parameter is added before Load so that it appears in the query string of the recorded
    // GET.
    f.Client.AddParameter(QStringLiteral("Database"), QStringLiteral("Corveth"));
    f.Load();
    QCOMPARE(Descriptions(f.Shifts), QStringList({"Days", "Nights"}));
    QCOMPARE(Descriptions(f.PayGroups), QStringList({"Weekly"}));
    QCOMPARE(f.Shifts.ChangeCount(), 0);
    const TStubServer::TSeen seen = f.Server.Last();
    QCOMPARE(ToQString(seen.Method), QStringLiteral("GET"));
    // The target is the fixed path prefix, then the resource, then the client's parameters.
    QCOMPARE(ToQString(seen.Target),
             QStringLiteral("/RADServer11/EMSServer.dll/TimeClock/GetShifts?Database=Corveth"));
    QCOMPARE(Header(seen, "Accept"), QString::fromLatin1(FireDac));
    QCOMPARE(Header(seen, "X-Embarcadero-Api-Version"), QStringLiteral("1"));

    // The media type is compared alone and without regard to case; other tables are ignored.
    f.Server.Answer(200, "Application/VND.Embarcadero.FireDAC+JSON; charset=utf-8",
                    Answer({CodeTable("qryOther", "X", {{9, "x"}}),
                            CodeTable("qryPayGroups", "PAY_GROUP_ID", {{8, "Monthly"}}),
                            CodeTable("qryShifts", "SHIFT_CNTL_ID", {{4, "Swing"}})}));
    // This answer lists an unknown table first and the two known tables in reverse order, which
    // proves matching is by name and not by position. Both local tables are replaced, not appended
    // to.
    f.Client.GetData();
    QCOMPARE(Descriptions(f.Shifts), QStringList({"Swing"}));
    QCOMPARE(Descriptions(f.PayGroups), QStringList({"Monthly"}));
  }

  // Stale rows of an earlier load must not pass for the answer of this one.
  void fetchEmptiesTablesTheAnswerLacks()
  {
    TFixture f;
    f.Load();
    // The answer carries an empty shifts table and no pay group table at all; both local tables
    // must stay open but empty.
    f.Server.Answer(200, FireDac, Answer({CodeTable("qryShifts", "SHIFT_CNTL_ID", {})}));
    f.Client.GetData();
    QVERIFY(f.Shifts.Active() && f.Shifts.IsEmpty());
    QVERIFY(f.PayGroups.Active() && f.PayGroups.IsEmpty());
  }

  void unreadableDocumentRaises()
  {
    TFixture f;
    // A truncated document with the right content type passes the content checks and fails only in
    // parsing, raising EFDJsonError.
    f.Server.Answer(200, FireDac, "{\"FDBS\":");
    QVERIFY_THROWS_EXCEPTION(EFDJsonError, f.Client.GetData());
  }

  void parametersReplaceByNameAndCarryOver()
  {
    TFixture f;
    f.Client.AddParameter(QStringLiteral("Database"), QStringLiteral("Corveth"));
    f.Client.AddParameter(QStringLiteral("SO_NO"), QStringLiteral("100"));
    // Names compare without regard to case. This call replaces the earlier entry in place, keeping
    // its first position but taking the new spelling, so the list still holds two parameters.
    f.Client.AddParameter(QStringLiteral("database"), QStringLiteral("Dunmere Test"));
    QCOMPARE(f.Client.Parameters().size(), 2);
    QCOMPARE(f.Client.Parameters()[0].Name, QStringLiteral("database"));
    QCOMPARE(f.Client.Parameters()[0].Value, QStringLiteral("Dunmere Test"));
    f.Server.Answer(200, FireDac, Answer({}));
    f.Client.SetResource(QStringLiteral("Capture/SO"));
    f.Client.GetData();
    QCOMPARE(ToQString(f.Server.Last().Target),
             QStringLiteral("/RADServer11/EMSServer.dll/Capture/SO?database=Dunmere%20Test&SO_NO=100"));
    // A later lookup on the same client sends the earlier key again.
    f.Client.SetResource(QStringLiteral("Capture/Employee"));
    f.Client.AddParameter(QStringLiteral("EMP_ID"), QStringLiteral("42"));
    f.Client.GetData();
    QCOMPARE(ToQString(f.Server.Last().Target),
             QStringLiteral(
                 "/RADServer11/EMSServer.dll/Capture/Employee?database=Dunmere%20Test&SO_NO=100&EMP_ID=42"));
    // Only ClearParameters empties the list; afterwards the target has no query part at all.
    f.Client.ClearParameters();
    f.Client.GetData();
    QCOMPARE(ToQString(f.Server.Last().Target),
             QStringLiteral("/RADServer11/EMSServer.dll/Capture/Employee"));
  }

  void postSendsDeltaAndCommits()
  {
    TFixture f;
    f.Load();
    f.ChangeShifts();
    QCOMPARE(f.Shifts.ChangeCount(), 3);
    // A query written into the resource is encoded too, so the space in the database name arrives
    // as %20.
    f.Client.SetResource(QStringLiteral("TimeClock/PostTimeClock?Database=Corveth Live"));
    // An empty 200 answer counts as success for a post, and the change log is committed down to
    // zero.
    f.Server.Answer(200, "", "");
    f.Client.PostUpdates(f.Shifts);
    QCOMPARE(f.Shifts.ChangeCount(), 0);
    const TStubServer::TSeen seen = f.Server.Last();
    QCOMPARE(ToQString(seen.Method), QStringLiteral("POST"));
    QCOMPARE(ToQString(seen.Target),
             QStringLiteral("/RADServer11/EMSServer.dll/TimeClock/PostTimeClock?Database=Corveth%20Live"));
    QCOMPARE(Header(seen, "Content-Type"), QString::fromLatin1(FireDac));
    // The body is parsed back as a document: only the changed table is sent, with three change
    // entries and one row per change.
    const TFDDocument delta = FDJsonRead(QByteArray::fromStdString(seen.Body));
    QCOMPARE(delta.Tables.size(), size_t(1));
    QCOMPARE(delta.Tables[0].Name, QStringLiteral("qryShifts"));
    QCOMPARE(delta.Changes.size(), size_t(3));
    QList<TFDRowState> states;
    for (const TFDRow &row : delta.Tables[0].Rows)
      states << row.RowState;
    // Sorting makes the comparison independent of the order in which the client writes its rows.
    std::sort(states.begin(), states.end());
    QCOMPARE(states,
             QList<TFDRowState>({TFDRowState::Inserted, TFDRowState::Modified, TFDRowState::Deleted}));
  }
};

QTEST_GUILESS_MAIN(TestEmsFireDacClient)
#include "tst_EmsFireDacClient.moc"
