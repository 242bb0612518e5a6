/*
 * Checks the door-shop data module against the demo server in a logged-in session. One login
 * through a recording proxy serves the whole case, while each test gets a fresh module and an
 * emptied request log. Helpers run all five loads in a fixed order, make an order current, and
 * read a column as display text, so tests can compare whole visible columns. The cases cover the
 * requests sent, the order list and its date filter, lines that follow the current order,
 * specification text, comment marks set at post, and a failed load.
 */
#include "common/Global.h"
#include "doorshop/DoorShopClientdm.h"
#include "framework/data/MemTable.h"
#include "framework/ems/BackendAuth.h"
#include "framework/ems/EmsProvider.h"
#include "session/SecurityClientdm.h"
#include "session/Session.h"

#include "RecordingProxy.h"
#include "TestServer.h"

#include <QtTest>

// The door-shop data module against qvx-server's demo data, in the session of a logged-in user.
class tst_DoorShopClientdm : public QObject {
  Q_OBJECT

private:
  TTestServer FServer;
  // Sits between the security module and the server and records each request, so tests can read
  // the path and query of every load.
  std::unique_ptr<TRecordingProxy> FProxy;
  // Created and logged in once for the whole case; the loads of every test run in the clerk's
  // session.
  std::unique_ptr<TdmSecurityClient> FSecurity;
  // Rebuilt in init, so local edits and comment marks never carry over from one test to the next.
  std::unique_ptr<TdmDoorShopClient> FDoorShop;

  // Reads a field of the configurator table's current record, which is the row that Edit and Post
  // act on in the comment tests.
  TField *Line(const char *name) const
  {
    return FDoorShop->FDMTConfigurator->FieldByName(QLatin1String(name));
  }
  // Resource 1 holds the orders that the data-driven tests look up. The five loads run in this
  // order, which the request test checks one by one.
  void LoadAll(qint32 resourceID = 1)
  {
    FDoorShop->LoadStatuses();
    FDoorShop->LoadResources();
    FDoorShop->LoadDoorShop(resourceID);
    FDoorShop->LoadConfigurator();
    FDoorShop->LoadAdditional();
  }
  // Makes the order current by its SO_ID; the configurator and additional tables follow that
  // record.
  void GoOrder(int soId) { QVERIFY(FDoorShop->FDMTDoorShop->Locate(QStringLiteral("SO_ID"), qint64(soId))); }
  // Uses ViewDisplayText per row, so values compare as the grid shows them, and only rows that
  // pass the table's current filter are counted.
  QStringList Column(TMemTable *table, const char *field)
  {
    QStringList values;
    const TField *f = table->FieldByName(QLatin1String(field));
    for (int row = 0; row < table->RecordCount(); ++row)
      values << table->ViewDisplayText(row, f);
    return values;
  }

private slots:
  // Logs in through the proxy rather than straight to the server, so every request of the case is
  // recorded; the database set here goes into each load's query.
  void initTestCase()
  {
    QVERIFY2(FServer.Start(), qPrintable(FServer.ErrorString()));
    FProxy = std::make_unique<TRecordingProxy>(FServer.Host(), FServer.Port());
    FSecurity = std::make_unique<TdmSecurityClient>();
    FSecurity->EMSProvider->SetURLHost(QStringLiteral("127.0.0.1"));
    FSecurity->EMSProvider->SetURLPort(FProxy->Port());
    FSecurity->BackendAuth->SetUserName(QStringLiteral("clerk"));
    FSecurity->BackendAuth->SetPassword(QStringLiteral("demo"));
    FSecurity->BackendAuth->Login();
    QVERIFY(FSecurity->BackendAuth->LoggedIn());
    Global::Database = QStringLiteral("CV_CORVETH");
  }
  void init()
  {
    // The session's comment-change flag outlives any module, so it is reset here; the proxy log is
    // cleared so each test sees only its own requests.
    FDoorShop = std::make_unique<TdmDoorShopClient>();
    Session().SetCommentChange(false);
    FProxy->Clear();
  }
  void cleanup() { FDoorShop.reset(); }
  void cleanupTestCase()
  {
    // The security module, which points at the proxy, is released before the proxy.
    FSecurity.reset();
    FProxy.reset();
  }

  // Each load asks its resource with the company database; the door orders also name the resource.
  void loadsAskTheirResources()
  {
    // Resource 0 has no orders, yet its request is still sent, so all five loads are counted.
    LoadAll(0);
    const auto requests = FProxy->Requests();
    // One request per load. The configurator and additional loads both ask GetConfigurator, so
    // that path appears twice in the list.
    QCOMPARE(requests.size(), 5);
    const QStringList paths{QStringLiteral("DoorShop/GetStatuses"), QStringLiteral("DoorShop/GetResources"),
                            QStringLiteral("DoorShop/GetDoorShop"),
                            QStringLiteral("DoorShop/GetConfigurator"),
                            QStringLiteral("DoorShop/GetConfigurator")};
    // endsWith accepts any base path the provider puts before the resource name.
    for (int i = 0; i < requests.size(); ++i) {
      QVERIFY2(requests[i].Path.endsWith(paths[i]), qPrintable(requests[i].Path));
      QCOMPARE(requests[i].Query.queryItemValue(QStringLiteral("Database")), QStringLiteral("CV_CORVETH"));
    }
    // The door-order request is the third one; its ResourceID is LoadDoorShop's argument, here 0.
    QCOMPARE(requests[2].Query.queryItemValue(QStringLiteral("ResourceID")), QStringLiteral("0"));
    QVERIFY(FDoorShop->FDMTDoorShop->IsEmpty()); // no resource 0
    QCOMPARE(FDoorShop->FDMTStatuses->RecordCount(), 4);
    QCOMPARE(
        Column(FDoorShop->FDMTResources, "DESCRIPTION"),
        (QStringList{QStringLiteral("Assembly"), QStringLiteral("Machining"), QStringLiteral("Prehang")}));
    QVERIFY(FDoorShop->LocateResource(2));
    QCOMPARE(FDoorShop->FDMTResources->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("Machining"));
    // A missed locate leaves the current record in place: after the miss for 99, the row is still
    // the one found for 2.
    QVERIFY(!FDoorShop->LocateResource(99));
    QCOMPARE(FDoorShop->FDMTResources->FieldByName(QStringLiteral("RESOURCE_ID"))->AsInteger(), 2);
  }

  // The orders of a resource by schedule date and order number; the date filter takes the day of
  // SCHEDULE_DATE, the all-active state every order of the load.
  void ordersAndDateFilter()
  {
    LoadAll(1);
    TMemTable *orders = FDoorShop->FDMTDoorShop;
    QCOMPARE(orders->RecordCount(), 5); // the completed order is not active
    // Order number alone would not give this sequence. 50104 leads because its schedule date is
    // earliest, and 0 precedes 50101 within the same date.
    QCOMPARE(Column(orders, "SO_NO"),
             (QStringList{QStringLiteral("50104"), QStringLiteral("0"), QStringLiteral("50101"),
                          QStringLiteral("50102"), QStringLiteral("50103")}));
    const QDate today = QDate::currentDate();
    // false applies the date filter: today keeps three rows, tomorrow one, and a week ahead none.
    FDoorShop->SetScheduleFilter(false, today);
    QCOMPARE(Column(orders, "SO_NO"),
             (QStringList{QStringLiteral("0"), QStringLiteral("50101"), QStringLiteral("50102")}));
    FDoorShop->SetScheduleFilter(false, today.addDays(1));
    QCOMPARE(Column(orders, "SO_NO"), QStringList{QStringLiteral("50103")});
    FDoorShop->SetScheduleFilter(false, today.addDays(7));
    QVERIFY(orders->IsEmpty());
    // true shows every active order whatever date is passed, back to all five rows.
    FDoorShop->SetScheduleFilter(true, today);
    QCOMPARE(orders->RecordCount(), 5);
  }

  // The lines follow the current order: regular and additional lines apart, each ordered by
  // Buyin (false first), Height and Size, with their door totals.
  void linesFollowTheOrder_data()
  {
    QTest::addColumn<int>("soId");
    QTest::addColumn<QStringList>("classes");
    QTest::addColumn<int>("doors"); // -1: NULL (no line)
    QTest::addColumn<QStringList>("additional");
    QTest::addColumn<int>("additionalDoors");
    // 3 + 4 regular doors give a total of 7; the one additional line holds 2 doors.
    QTest::newRow("3 + 4 doors and an additional line")
        << 7101 << QStringList{QStringLiteral("Masonite Safe 'N Sound"), QStringLiteral("Oak Flush")} << 7
        << QStringList{QStringLiteral("Interior Trim")} << 2;
    // The bought-in line comes last because Buyin false sorts first.
    QTest::newRow("bought-in line last")
        << 7102 << QStringList{QStringLiteral("French 15 Lite"), QStringLiteral("Bought-in Bifold")} << 6
        << QStringList{} << -1;
    // The schedule row without an order selects no lines in either table.
    QTest::newRow("schedule row without an order") << 0 << QStringList{} << -1 << QStringList{} << -1;
  }
  void linesFollowTheOrder()
  {
    QFETCH(int, soId);
    QFETCH(int, doors);
    QFETCH(int, additionalDoors);
    LoadAll(1);
    GoOrder(soId);
    QTEST(Column(FDoorShop->FDMTConfigurator, "ClassDesc"), "classes");
    QTEST(Column(FDoorShop->FDMTAdditional, "ClassDesc"), "additional");
    // A negative doors value stands for a NULL total. IsNull must hold exactly then, and AsInteger
    // of that NULL must read 0.
    QCOMPARE(FDoorShop->ConfiguratorTotalDoors()->IsNull(), doors < 0);
    QCOMPARE(FDoorShop->ConfiguratorTotalDoors()->AsInteger(), std::max(doors, 0));
    // The additional total is read only through AsInteger, so NULL and 0 are not told apart here.
    QCOMPARE(FDoorShop->AdditionalTotalDoors()->AsInteger(), std::max(additionalDoors, 0));
  }

  void specifications_data()
  {
    QTest::addColumn<QString>("classDesc");
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("buyin");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("backSet");
    QTest::addColumn<QString>("text");
    // A drilled door gives class, then height@backSet, each part closed by "; ".
    QTest::newRow("drilled") << "Shaker" << false << false << "36\""
                             << "2 3/8\""
                             << "Shaker; 36\"@2 3/8\"; ";
    // A French door replaces the drilling part with "French Door: ", dropping height and back set.
    QTest::newRow("French door") << "French" << true << false << "36\""
                                 << "2 3/8\""
                                 << "French; French Door: ";
    // French takes precedence over bought-in, even with empty drilling values.
    QTest::newRow("French door, bought in") << "French" << true << true << ""
                                            << ""
                                            << "French; French Door: ";
    // A bought-in door that is not French stops after the class and ignores its drilling values.
    QTest::newRow("bought in") << "Bifold" << false << true << "36\""
                               << "2\""
                               << "Bifold; ";
    // Empty drilling values still produce the "@" and its separator.
    QTest::newRow("no drilling values") << "Flush" << false << false << ""
                                        << ""
                                        << "Flush; @; ";
    // An empty class still yields its "; " separator.
    QTest::newRow("no class") << "" << false << true << ""
                              << ""
                              << "; ";
  }
  void specifications()
  {
    QFETCH(QString, classDesc);
    QFETCH(bool, french);
    QFETCH(bool, buyin);
    QFETCH(QString, height);
    QFETCH(QString, backSet);
    // Specifications is static, so these cases need no loaded data.
    QTEST(TdmDoorShopClient::Specifications(classDesc, french, buyin, height, backSet), "text");
  }

  // The calculation reads each table's own line.
  void specificationsOnTheLines()
  {
    LoadAll(1);
    GoOrder(7102);
    // For 7102 the French line comes first, then the bought-in line, each with its own text.
    QCOMPARE(
        Column(FDoorShop->FDMTConfigurator, "Specifications"),
        (QStringList{QStringLiteral("French 15 Lite; French Door: "), QStringLiteral("Bought-in Bifold; ")}));
    GoOrder(7101);
    QCOMPARE(Column(FDoorShop->FDMTConfigurator, "Specifications").first(),
             QStringLiteral("Masonite Safe 'N Sound; 36\"@2 3/8\"; "));
    // The additional line is built from its own class with the same drilling values.
    QCOMPARE(Column(FDoorShop->FDMTAdditional, "Specifications"),
             QStringList{QStringLiteral("Interior Trim; 36\"@2 3/8\"; ")});
  }

  // Each post marks the comments that differ from what the server sent; the host hears of a
  // comment change only when a comment's text really differs from it.
  void commentMarks_data()
  {
    QTest::addColumn<QString>("header"); // "=" leaves it alone
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("headerMark");
    QTest::addColumn<bool>("detailMark");
    QTest::addColumn<bool>("changeRaised");
    // the first line's header comment was sent as NULL, its line comment as "Bedrooms"
    QTest::newRow("untouched") << "="
                               << "=" << true << false << false;
    // Writing back the server's own line text is no change: no line mark and no flag.
    QTest::newRow("same line comment written") << "="
                                               << "Bedrooms" << true << false << false;
    QTest::newRow("line comment changed") << "="
                                          << "Bedrooms, upstairs" << true << true << true;
    QTest::newRow("header comment given") << "Rush"
                                          << "=" << true << false << true;
    // An empty header text over the NULL that was sent raises no flag.
    QTest::newRow("empty header comment") << ""
                                          << "=" << true << false << false;
    // Emptying a non-empty line comment is a real change: it sets both the mark and the flag.
    QTest::newRow("line comment emptied") << "="
                                          << "" << true << true << true;
  }
  void commentMarks()
  {
    QFETCH(QString, header);
    QFETCH(QString, detail);
    LoadAll(1);
    GoOrder(7101);
    TMemTable *lines = FDoorShop->FDMTConfigurator;
    // Marks are computed at Post, so they are read only after it.
    lines->Edit();
    if (header != QLatin1String("="))
      Line("HdrComment")->SetAsString(header);
    if (detail != QLatin1String("="))
      Line("DetailComment")->SetAsString(detail);
    lines->Post();
    QTEST(Line("HdrCommentUpdated")->AsBoolean(), "headerMark");
    QTEST(Line("DetailCommentUpdated")->AsBoolean(), "detailMark");
    QTEST(Session().CommentChange(), "changeRaised");
  }

  // Marks are recomputed at every post: a comment edited back to the server's text clears its mark.
  void commentEditedBackClearsItsMark()
  {
    LoadAll(1);
    GoOrder(7101);
    TMemTable *lines = FDoorShop->FDMTConfigurator;
    lines->Edit();
    // "Upstairs" differs from the server's "Bedrooms" and sets the mark; writing "Bedrooms" back
    // clears it at the next post.
    Line("DetailComment")->SetAsString(QStringLiteral("Upstairs"));
    lines->Post();
    QVERIFY(Line("DetailCommentUpdated")->AsBoolean());
    lines->Edit();
    Line("DetailComment")->SetAsString(QStringLiteral("Bedrooms"));
    lines->Post();
    QVERIFY(!Line("DetailCommentUpdated")->AsBoolean());
    QVERIFY(Session().CommentChange()); // cleared only by the screen's answer
    // a reload replaces the local edits
    FDoorShop->LoadConfigurator();
    // The order is located again so the change count is read on 7101's lines after the reload.
    GoOrder(7101);
    // A count of 0 shows the reload dropped both posted edits.
    QCOMPARE(lines->ChangeCount(), 0);
  }

  void failedLoadReachesTheCaller()
  {
    // The unknown database makes the load fail with an exception that reaches the caller.
    // Global::Database is shared by every test, so it is set back afterwards.
    Global::Database = QStringLiteral("NO_SUCH_DB");
    QVERIFY_THROWS_EXCEPTION(Exception, FDoorShop->LoadStatuses());
    Global::Database = QStringLiteral("CV_CORVETH");
  }
};

// Runs without a GUI, since only the data module is exercised.
QTEST_GUILESS_MAIN(tst_DoorShopClientdm)
#include "tst_DoorShopClientdm.moc"
