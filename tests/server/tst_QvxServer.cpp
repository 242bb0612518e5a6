// The stand-in server in-process: login, every load, posts, and the refusals that protect the data.
#include <QtTest>

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <set>
#include <thread>

#include "DemoSeed.h"
#include "QvxServer.h"
#include "ServerDatabases.h"
#include "TestImages.h"
#include "codec/FDJson.h"

using namespace std::chrono_literals;

namespace {

const std::string Base = "/RADServer11/EMSServer.dll/";
const char *const FireDacJson = "application/vnd.embarcadero.firedac+json";
const QString Corveth = QStringLiteral("CV_CORVETH");

struct TAnswer {
  int Status = 0;
  QString ContentType;
  QByteArray Body;
};

QString Today()
{
  return QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
}

// The fields of each answer, as "name:type" with I integer, T<n> text of n, F float, B BCD,
// D date-time, L Boolean.
QString Expect(const TFDColumn &c)
{
  if (c.DataType == u"Int32")
    return c.Name + QStringLiteral(":I");
  if (c.DataType == u"WideString" || c.DataType == u"AnsiString")
    return c.Name + QStringLiteral(":T%1").arg(c.Size);
  if (c.DataType == u"Double")
    return c.Name + QStringLiteral(":F");
  if (c.DataType == u"BCD" || c.DataType == u"FmtBCD")
    return c.Name + QStringLiteral(":B");
  if (c.DataType == u"DateTimeStamp" || c.DataType == u"DateTime")
    return c.Name + QStringLiteral(":D");
  if (c.DataType == u"Boolean")
    return c.Name + QStringLiteral(":L");
  return c.Name + QLatin1Char(':') + c.DataType;
}

QStringList RuleFields(const QString &rule)
{
  return {rule + QStringLiteral("_PAID:T1"), rule + QStringLiteral("_MINIMUM_HRS:F"),
          rule + QStringLiteral("_MINUTES:I"), rule + QStringLiteral("_START_HRS_INTO_SHIFT:F")};
}

QStringList WorkDayFields()
{
  return {QStringLiteral("WORK_MONDAY:T1"),    QStringLiteral("WORK_TUESDAY:T1"),
          QStringLiteral("WORK_WEDNESDAY:T1"), QStringLiteral("WORK_THURSDAY:T1"),
          QStringLiteral("WORK_FRIDAY:T1"),    QStringLiteral("WORK_SATURDAY:T1"),
          QStringLiteral("WORK_SUNDAY:T1"),    QStringLiteral("SHIFT_TYPE:T1")};
}

QStringList Limits()
{
  return {QStringLiteral("OLOT:F"), QStringLiteral("OLDT:F"), QStringLiteral("OLWeekOT:F"),
          QStringLiteral("OLWeekDT:F")};
}

QStringList TimeClockFields()
{
  QStringList f =
      QStringLiteral("EMP_ID:I EmpName:T50 Status:T10 StartTime:D EndTime:D BreakMins:I "
                     "TimeRecApproved:L TIME_CLOCK_ID:I LATITUDE:F LONGITUDE:F EMP_NO:I EMP_TIME_ID:I "
                     "USER_LOGIN_ID:I TIME_CLOCK_DATE:D ET_ACCRUAL_FLAG:T1 USERNAME:T10 SHIFT_CNTL_ID:I "
                     "COST_CENTER_ID:I BreakMinsOR:I BreakOverride:L PAY_GROUP_ID:I")
          .split(u' ');
  f << RuleFields(QStringLiteral("LUNCH")) << RuleFields(QStringLiteral("BREAK_1"))
    << RuleFields(QStringLiteral("BREAK_2")) << Limits();
  f << QStringLiteral("OT_HRS:B DT_HRS:B REG_HRS:B ABSENTEE_HRS:F ABSENTEE_CODE_ID:I HOURS_PER_DAY:F")
           .split(u' ');
  f << WorkDayFields();
  f << QStringLiteral(
           "NEXT_DAY:L PROCESS_REC:L CalcStartTime:D CalcEndTime:D SaveRegHrs:B SaveOTHrs:B SaveDTHrs:B "
           "SaveBreakMins:I HistFlag:T1 CalcBreakMins:I RawHrs:F")
           .split(u' ');
  return f;
}

QStringList EmployeeFields()
{
  QStringList f = {QStringLiteral("EMP_ID:I"), QStringLiteral("PICTURE_COUNT:I"),
                   QStringLiteral("EmpName:T50"), QStringLiteral("EMP_NO:I")};
  f << RuleFields(QStringLiteral("BREAK_1")) << RuleFields(QStringLiteral("LUNCH"))
    << RuleFields(QStringLiteral("BREAK_2")) << Limits() << QStringLiteral("HOURS_PER_DAY:F")
    << WorkDayFields();
  return f;
}

TFDValue ValueOf(const TFDTable &table, const TFDRow &row, const char *column)
{
  const int i = table.ColumnIndex(QString::fromLatin1(column));
  const std::vector<TFDValue> &values = row.HasCurrent ? row.Current : row.Original;
  return i < 0 || i >= int(values.size()) ? TFDValue{} : values[i];
}

qint64 IntOf(const TFDTable &table, const TFDRow &row, const char *column)
{
  const TFDValue v = ValueOf(table, row, column);
  return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : 0;
}

void Set(const TFDTable &table, TFDRow &row, const char *column, TFDValue value)
{
  const int i = table.ColumnIndex(QString::fromLatin1(column));
  QVERIFY2(i >= 0, column);
  row.Current[i] = std::move(value);
}

// A delta of the given table holding `rows`, journalled in order.
QByteArray Delta(const TFDTable &loaded, std::vector<TFDRow> rows)
{
  TFDDocument doc;
  TFDTable table = loaded;
  table.Rows = std::move(rows);
  int change = 0;
  for (const TFDRow &row : table.Rows)
    doc.Changes.push_back({table.TabID, row.RowID, ++change});
  doc.Tables.push_back(std::move(table));
  return FDJsonWrite(doc);
}

TFDRow Modified(const TFDRow &loaded)
{
  TFDRow row = loaded;
  row.RowState = TFDRowState::Modified;
  row.HasCurrent = true;
  row.Current = loaded.Original;
  return row;
}

// The servers' clock: stands still but for Pass, so that waits are exact and cost no time. It starts at
// noon of today, whatever the hour: the demo's day then holds records clocked in and out.
std::atomic<qint64> ClockShiftMs{0};
const std::chrono::system_clock::time_point ClockStart = std::chrono::system_clock::time_point(
    std::chrono::milliseconds(QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch()));

void Pass(std::chrono::milliseconds time)
{
  ClockShiftMs += time.count();
}

// A server of its own on any free port, with demo data in `dir`.
TServerOptions DemoOptions(const QTemporaryDir &dir)
{
  TServerOptions options;
  options.Clock = [] { return ClockStart + std::chrono::milliseconds(ClockShiftMs.load()); };
  options.Port = 0;
  options.DataDir = dir.filePath(QStringLiteral("data"));
  options.Demo = true;
  options.PasswordIterations = 1000;
  return options;
}

// A connection of its own to the server, for requests the HTTP client would not send.
class TRawConnection {
public:
  // From `from`, a loopback address, when given.
  explicit TRawConnection(int port, const char *from = nullptr)
  {
    FFd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{10, 0};
    setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      if (::bind(FFd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
        return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FConnected = ::connect(FFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  }
  ~TRawConnection() { ::close(FFd); }
  TRawConnection(const TRawConnection &) = delete;
  TRawConnection &operator=(const TRawConnection &) = delete;

  bool Connected() const { return FConnected; }
  int Fd() const { return FFd; }
  bool Send(const QByteArray &bytes)
  {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(FFd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
      if (n <= 0)
        return false;
      sent += n;
    }
    return true;
  }
  void DoneSending() { ::shutdown(FFd, SHUT_WR); }
  // Everything until the server closes the connection (or 10 s pass).
  QByteArray ReadAll()
  {
    QByteArray all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(FFd, buffer, sizeof buffer, 0)) > 0)
      all.append(buffer, n);
    return all;
  }
  // An answer's status line and headers, up to its blank line.
  QByteArray ReadHead()
  {
    QByteArray head;
    char ch;
    while (!head.endsWith("\r\n\r\n") && ::recv(FFd, &ch, 1, 0) == 1)
      head.append(ch);
    return head;
  }
  static QByteArray HeaderOf(const QByteArray &head, const QByteArray &name)
  {
    const qsizetype at = head.toLower().indexOf("\r\n" + name.toLower() + ":");
    return at < 0 ? QByteArray() : head.mid(at + 3 + name.size()).split('\r').value(0).trimmed();
  }
  // The status of one answer on a kept connection, its body read by its length; 0 when none came.
  int ReadAnswer()
  {
    const QByteArray head = ReadHead();
    const int length = HeaderOf(head, "Content-Length").toInt();
    QByteArray body(length, Qt::Uninitialized);
    for (int got = 0; got < length;) {
      const ssize_t n = ::recv(FFd, body.data() + got, size_t(length - got), 0);
      if (n <= 0)
        return 0;
      got += int(n);
    }
    return StatusOf(head);
  }
  static int StatusOf(const QByteArray &answer)
  {
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
  }

private:
  int FFd = -1;
  bool FConnected = false;
};

QByteArray Gzip(const QByteArray &data)
{
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

} // namespace

class tst_QvxServer : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void login_data();
  void login();
  void logout_data();
  void logout();
  void loads_data();
  void loads();
  void securityLoginIsTheSessionUsersOwn();
  void securityLoginOfAUserWithoutARecordHasNoRows();
  void olderFilesGainTheCaptureTables();
  void timeClockRange();
  void postTimeClockAppliesDelta();
  void breakMinutesInForceStayEditable();
  void deltaWithoutColumnListCarriesDatesAsText_data();
  void deltaWithoutColumnListCarriesDatesAsText();
  void postLoginChangesOnlyTheDevice();
  void loadRefusals_data();
  void loadRefusals();
  void postRefusals_data();
  void postRefusals();
  void sqlTextInParameters_data();
  void sqlTextInParameters();
  void concurrentLoads();
  void largeLoadsWaitingForRoomReadEveryRow();
  void requestLimits_data();
  void requestLimits();
  void largeAttachmentPostsNeedASession_data();
  void largeAttachmentPostsNeedASession();
  void aRefusedBodyStillSentGetsItsAnswer();
  void strictInput_data();
  void strictInput();
  void uploadsHoldOnlyWhatTheClientSends_data();
  void uploadsHoldOnlyWhatTheClientSends();
  void httpConformance_data();
  void httpConformance();
  void picturesNeverStopThePunches_data();
  void picturesNeverStopThePunches();
  void picturePostsAreWholeOrNothing();
  void lostUpdates_data();
  void lostUpdates();
  void slowClientsHoldNoService();
  void bodiesKeepAMinimumRate_data();
  void bodiesKeepAMinimumRate();
  void bodiesTakeTheBudgetAsTheyArrive();
  void aBodyWaitsForTheBudgetAsLongAsARequest();
  void stopDoesNotWaitForIdleConnections();
  void portInUseChangesNothing();
  void sessionsEndWhenIdle();
  void failedLoginsSlowDown();
  void guessingLeavesTheOwnerIn_data();
  void guessingLeavesTheOwnerIn();

private:
  TAnswer Get(const std::string &resource, const httplib::Params &params, const QString &token);
  TAnswer Post(const std::string &resource, const QString &database, const QByteArray &body,
               const QString &token);
  QString Login(const QString &user, const QString &password = QStringLiteral("demo"));
  QString TokenFor(const QString &user);
  TFDTable LoadTable(const std::string &resource, const httplib::Params &params, const QString &token);
  QString Dump(const QString &table);
  QSqlDatabase Db(const QString &name);

  QTemporaryDir FDir;
  std::unique_ptr<TQvxServer> FServer;
  QString FAdmin;
};

void tst_QvxServer::initTestCase()
{
  QVERIFY(FDir.isValid());
  FServer = std::make_unique<TQvxServer>(DemoOptions(FDir));
  FServer->Start();
  QVERIFY(FServer->Port() > 0);
  QVERIFY(FServer->HasDemoUsers());

  // Two more users: one without time-clock access, one of the other department.
  QSqlDatabase users = Db(TServerDatabases::UsersDatabase);
  const QString viewer = DemoSeed::AddUser(users, QStringLiteral("viewer"), QStringLiteral("pw"), 1000);
  const QString yard = DemoSeed::AddUser(users, QStringLiteral("yard"), QStringLiteral("pw"), 1000);
  QSqlQuery q(Db(Corveth));
  q.prepare(QStringLiteral("INSERT INTO SECURITY (USER_LOGIN_ID, NAME, DEPARTMENT_ID, TimeClockAccess, "
                           "TimeClockAdmin, EMS_USER_ID) VALUES (?, ?, ?, ?, ?, ?)"));
  for (const auto &[id, name, dept, access, ems] :
       {std::tuple{3, "viewer", 10, "F", viewer}, std::tuple{4, "yard", 20, "T", yard}}) {
    q.addBindValue(id);
    q.addBindValue(QLatin1String(name));
    q.addBindValue(dept);
    q.addBindValue(QLatin1String(access));
    q.addBindValue(QStringLiteral("F"));
    q.addBindValue(ems);
    QVERIFY(q.exec());
  }
  FAdmin = Login(QStringLiteral("admin"));
  QVERIFY(!FAdmin.isEmpty());
}

void tst_QvxServer::cleanupTestCase()
{
  FServer.reset();
  for (const QString &name : QSqlDatabase::connectionNames()) {
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
  }
}

QSqlDatabase tst_QvxServer::Db(const QString &name)
{
  const QString connection = QStringLiteral("test-") + name;
  if (QSqlDatabase::contains(connection))
    return QSqlDatabase::database(connection);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
  db.setDatabaseName(QDir(FDir.filePath(QStringLiteral("data"))).filePath(name + QStringLiteral(".sqlite")));
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
  db.open();
  return db;
}

QString tst_QvxServer::Dump(const QString &table)
{
  QSqlQuery q(Db(Corveth));
  if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table)))
    return QStringLiteral("(no table %1)").arg(table);
  QStringList rows;
  while (q.next()) {
    QStringList values;
    for (int i = 0; i < q.record().count(); ++i)
      values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
    rows << values.join(u'|');
  }
  return rows.join(u'\n');
}

TAnswer tst_QvxServer::Get(const std::string &resource, const httplib::Params &params, const QString &token)
{
  httplib::Client client("127.0.0.1", FServer->Port());
  httplib::Headers headers = {{"X-Embarcadero-Api-Version", "1"}, {"Accept", FireDacJson}};
  if (!token.isEmpty())
    headers.emplace("X-Embarcadero-Session-Token", token.toStdString());
  const httplib::Result r = client.Get(Base + resource, params, headers);
  if (!r)
    return {};
  return {r->status, QString::fromStdString(r->get_header_value("Content-Type")),
          QByteArray::fromStdString(r->body)};
}

TAnswer tst_QvxServer::Post(const std::string &resource, const QString &database, const QByteArray &body,
                            const QString &token)
{
  httplib::Client client("127.0.0.1", FServer->Port());
  client.set_read_timeout(60, 0);
  httplib::Headers headers = {{"X-Embarcadero-Api-Version", "1"}};
  if (!token.isEmpty())
    headers.emplace("X-Embarcadero-Session-Token", token.toStdString());
  const std::string path = Base + resource + "?Database=" + QUrl::toPercentEncoding(database).toStdString();
  const httplib::Result r = client.Post(path, headers, body.toStdString(), FireDacJson);
  if (!r)
    return {};
  return {r->status, QString::fromStdString(r->get_header_value("Content-Type")),
          QByteArray::fromStdString(r->body)};
}

QString tst_QvxServer::Login(const QString &user, const QString &password)
{
  httplib::Client client("127.0.0.1", FServer->Port());
  const QByteArray body =
      QJsonDocument(QJsonObject{{QStringLiteral("username"), user}, {QStringLiteral("password"), password}})
          .toJson(QJsonDocument::Compact);
  const httplib::Result r = client.Post(Base + "users/login", {{"X-Embarcadero-Api-Version", "1"}},
                                        body.toStdString(), "application/json");
  if (!r || r->status != 200)
    return QString();
  return QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("sessionToken")]
      .toString();
}

// A session of `user`; none for an empty name; "-" a session already logged out.
QString tst_QvxServer::TokenFor(const QString &user)
{
  if (user.isEmpty())
    return QString();
  if (user != u"-")
    return Login(user, user == u"viewer" || user == u"yard" ? QStringLiteral("pw") : QStringLiteral("demo"));
  const QString token = Login(QStringLiteral("clerk"));
  httplib::Client client("127.0.0.1", FServer->Port());
  const httplib::Result r = client.Post(
      Base + "users/_logout", {{"X-Embarcadero-Session-Token", token.toStdString()}}, "", "application/json");
  return r && r->status == 200 ? token : QString();
}

TFDTable tst_QvxServer::LoadTable(const std::string &resource, const httplib::Params &params,
                                  const QString &token)
{
  const TAnswer a = Get(resource, params, token);
  if (a.Status != 200)
    qWarning() << resource.c_str() << a.Status << a.Body;
  const TFDDocument doc = FDJsonRead(a.Body);
  return doc.Tables.empty() ? TFDTable{} : doc.Tables.front();
}

void tst_QvxServer::login_data()
{
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<int>("status");
  auto json = [](const char *user, const char *password) {
    return QJsonDocument(QJsonObject{{QStringLiteral("username"), QLatin1String(user)},
                                     {QStringLiteral("password"), QLatin1String(password)}})
        .toJson(QJsonDocument::Compact);
  };
  QTest::newRow("admin") << json("admin", "demo") << 200;
  QTest::newRow("name in other case") << json("Clerk", "demo") << 200;
  QTest::newRow("wrong password") << json("admin", "Demo") << 401;
  QTest::newRow("unknown user") << json("nobody", "demo") << 401;
  QTest::newRow("empty password") << json("admin", "") << 401;
  QTest::newRow("SQL in the name") << json("admin' OR '1'='1", "x' OR '1'='1") << 401;
  QTest::newRow("not JSON") << QByteArray("username=admin&password=demo") << 400;
}

void tst_QvxServer::login()
{
  QFETCH(QByteArray, body);
  QFETCH(int, status);
  httplib::Client client("127.0.0.1", FServer->Port());
  const httplib::Result r = client.Post(Base + "users/login", body.toStdString(), "application/json");
  QVERIFY(r);
  QCOMPARE(r->status, status);
  const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
  if (status == 200) {
    QVERIFY(!answer[QStringLiteral("_id")].toString().isEmpty());
    QVERIFY(answer[QStringLiteral("sessionToken")].toString().size() >= 32);
    QVERIFY(answer[QStringLiteral("username")].toString().compare(QStringLiteral("clerk"),
                                                                  Qt::CaseInsensitive) == 0 ||
            answer[QStringLiteral("username")].toString() == u"admin");
    QVERIFY(answer[QStringLiteral("_meta")][QStringLiteral("created")].toString().endsWith(u'Z'));
    QVERIFY(!r->body.empty() && r->body.find("demo") == std::string::npos);
  } else {
    QVERIFY(!answer[QStringLiteral("error")].toString().isEmpty());
    QVERIFY(answer.contains(QStringLiteral("description")));
  }
}

void tst_QvxServer::logout_data()
{
  QTest::addColumn<QByteArray>("path");
  QTest::newRow("logout") << QByteArray("users/logout");
  QTest::newRow("_logout") << QByteArray("users/_logout");
}

void tst_QvxServer::logout()
{
  QFETCH(QByteArray, path);
  const QString token = Login(QStringLiteral("clerk"));
  QCOMPARE(Get("TimeClock/GetShifts", {{"Database", "CV_CORVETH"}}, token).Status, 200);
  httplib::Client client("127.0.0.1", FServer->Port());
  const httplib::Result r =
      client.Post(Base + path.toStdString(), {{"X-Embarcadero-Session-Token", token.toStdString()}},
                  std::string(), "application/json");
  QVERIFY(r);
  QCOMPARE(r->status, 200);
  QVERIFY(r->body.empty());
  QCOMPARE(Get("TimeClock/GetShifts", {{"Database", "CV_CORVETH"}}, token).Status, 401);
  QCOMPARE(Get("TimeClock/GetShifts", {{"Database", "CV_CORVETH"}}, FAdmin).Status, 200); // others stay
}

void tst_QvxServer::loads_data()
{
  QTest::addColumn<QByteArray>("resource");
  QTest::addColumn<QStringList>("params"); // name=value pairs
  QTest::addColumn<QString>("table");
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<int>("minimumRows");

  const QString today = Today();
  QTest::newRow("Security/Login") << QByteArray("Security/Login")
                                  << QStringList{QStringLiteral("USERNAME=admin"),
                                                 QStringLiteral("PASSWORD=demo")}
                                  << QStringLiteral("qrySecurity")
                                  << QStringLiteral(
                                         "USER_LOGIN_ID:I NAME:T10 USERPASSWORD:T10 DEPARTMENT_ID:I "
                                         "FULL_NAME:T20 LATITUDE:F LONGITUDE:F TimeClockAccess:T1 "
                                         "TimeClockAdmin:T1 EMS_USER:L MobileDeviceType:I "
                                         "MobileDeviceName:T50 MobileDeviceID:T50 EMS_USER_ID:T255 "
                                         "AppVersion:T255 CompanyEMSID:T255 CompanyBaseURL:T255")
                                         .split(u' ')
                                  << 1;
  QTest::newRow("GetTimeClock") << QByteArray("TimeClock/GetTimeClock")
                                << QStringList{QStringLiteral("DEPARTMENT_ID=10"),
                                               QStringLiteral("START_DATE=") + today,
                                               QStringLiteral("END_DATE=") + today}
                                << QStringLiteral("qryTimeClock") << TimeClockFields() << 1;
  QTest::newRow("GetEmployees") << QByteArray("TimeClock/GetEmployees")
                                << QStringList{QStringLiteral("DEPARTMENT_ID=10")}
                                << QStringLiteral("qryEmpInfo") << EmployeeFields() << 10;
  QTest::newRow("GetCostCenters") << QByteArray("TimeClock/GetCostCenters")
                                  << QStringList{QStringLiteral("DEPARTMENT_ID=10")}
                                  << QStringLiteral("qryCostCenters")
                                  << QStringList{QStringLiteral("COST_CENTER_ID:I"),
                                                 QStringLiteral("Description:T50")}
                                  << 2;
  QTest::newRow("GetShifts") << QByteArray("TimeClock/GetShifts") << QStringList()
                             << QStringLiteral("qryShifts")
                             << QStringList{QStringLiteral("SHIFT_CNTL_ID:I"),
                                            QStringLiteral("Description:T50")}
                             << 2;
  QTest::newRow("GetPayGroups") << QByteArray("TimeClock/GetPayGroups") << QStringList()
                                << QStringLiteral("qryPayGroups")
                                << QStringList{QStringLiteral("PAY_GROUP_ID:I"),
                                               QStringLiteral("Description:T30")}
                                << 2;
  QTest::newRow("GetAbsenteeCodes")
      << QByteArray("TimeClock/GetAbsenteeCodes") << QStringList() << QStringLiteral("qryAbsenteeCodes")
      << QStringLiteral("ABS_DESC:T35 ABSENTEE_CODE_ID:I EARN_CODE_ID:I PAID:T1 APPROVED:T1").split(u' ')
      << 3;
  QTest::newRow("GetPayPeriods") << QByteArray("TimeClock/GetPayPeriods")
                                 << QStringList{QStringLiteral("TaxYear=%1").arg(QDate::currentDate().year()),
                                                QStringLiteral("PayGroupID=1")}
                                 << QStringLiteral("qryPayPeriods")
                                 << QStringList{QStringLiteral("PW_WEEK:I"), QStringLiteral("PW_START:D"),
                                                QStringLiteral("PW_END:D")}
                                 << 52;
  // Parameters of earlier loads come along and are ignored.
  QTest::newRow("Capture/Employee")
      << QByteArray("Capture/Employee")
      << QStringList{QStringLiteral("EMP_ID=1"), QStringLiteral("SO_NO=12345")}
      << QStringLiteral("qryEmpInfo")
      << QStringLiteral("PICTURE_COUNT:I EMP_NO:I EMP_ID:I EmpName:T50 ATTACHMENT_PATH:T100").split(u' ')
      << 1;
}

void tst_QvxServer::loads()
{
  QFETCH(QByteArray, resource);
  QFETCH(QStringList, params);
  QFETCH(QString, table);
  QFETCH(QStringList, fields);
  QFETCH(int, minimumRows);

  httplib::Params query = {{"Database", "CV_CORVETH"}, {"Unused", "1"}};
  for (const QString &p : params)
    query.emplace(p.section(u'=', 0, 0).toStdString(), p.section(u'=', 1).toStdString());
  const TAnswer a = Get(resource.toStdString(), query, FAdmin);
  QCOMPARE(a.Status, 200);
  QCOMPARE(a.ContentType, QString::fromLatin1(FireDacJson));
  const TFDDocument doc = FDJsonRead(a.Body);
  QCOMPARE(doc.Tables.size(), size_t(1));
  const TFDTable &t = doc.Tables.front();
  QCOMPARE(t.Name, table);
  QStringList got;
  for (const TFDColumn &c : t.Columns)
    got << Expect(c);
  QCOMPARE(got, fields);
  QVERIFY2(int(t.Rows.size()) >= minimumRows, qPrintable(QString::number(t.Rows.size())));
  for (const TFDRow &row : t.Rows) {
    QCOMPARE(row.RowState, TFDRowState::Unchanged);
    QCOMPARE(row.Original.size(), t.Columns.size());
  }
}

void tst_QvxServer::securityLoginIsTheSessionUsersOwn()
{
  const QString clerk = Login(QStringLiteral("clerk"));
  // The PASSWORD parameter authenticates nothing: the session does.
  const TFDTable t =
      LoadTable("Security/Login",
                {{"Database", "CV_CORVETH"}, {"USERNAME", "clerk"}, {"PASSWORD", "not the password"}}, clerk);
  QCOMPARE(t.Rows.size(), size_t(1));
  const TFDRow &row = t.Rows.front();
  QCOMPARE(IntOf(t, row, "USER_LOGIN_ID"), 2);
  QCOMPARE(ValueOf(t, row, "NAME"), TFDValue(QStringLiteral("clerk")));
  QCOMPARE(ValueOf(t, row, "USERPASSWORD"), TFDValue(QString()));
  QCOMPARE(ValueOf(t, row, "TimeClockAdmin"), TFDValue(QStringLiteral("F")));
  // Another user's record, even with that user's password, is not served.
  QCOMPARE(
      Get("Security/Login", {{"Database", "CV_CORVETH"}, {"USERNAME", "admin"}, {"PASSWORD", "demo"}}, clerk)
          .Status,
      403);
  // Each company database has its own record for the same login.
  const TFDTable other =
      LoadTable("Security/Login", {{"Database", "CV_DUNMERE"}, {"USERNAME", "clerk"}}, clerk);
  QCOMPARE(other.Rows.size(), size_t(1));
  QCOMPARE(ValueOf(other, other.Rows.front(), "CompanyEMSID"), TFDValue(QStringLiteral("DUNMERE")));
}

void tst_QvxServer::securityLoginOfAUserWithoutARecordHasNoRows()
{
  // viewer has a record in the first company only.
  const QString viewer = Login(QStringLiteral("viewer"), QStringLiteral("pw"));
  const TFDTable t =
      LoadTable("Security/Login", {{"Database", "CV_DUNMERE"}, {"USERNAME", "viewer"}}, viewer);
  QCOMPARE(t.Name, QStringLiteral("qrySecurity"));
  QCOMPARE(t.Rows.size(), size_t(0));
  QVERIFY(t.ColumnIndex(QStringLiteral("USER_LOGIN_ID")) >= 0);
  // Every other resource of that company stays closed to the user.
  QCOMPARE(Get("Capture/SO", {{"Database", "CV_DUNMERE"}, {"SO_NO", "1001"}}, viewer).Status, 403);
  QCOMPARE(LoadTable("Security/Login", {{"Database", "CV_CORVETH"}}, viewer).Rows.size(), size_t(1));
}

void tst_QvxServer::olderFilesGainTheCaptureTables()
{
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  {
    TQvxServer(options).Start();
  }
  // The file as a server of schema version 1 left it.
  const QString file = QDir(options.DataDir).filePath(QStringLiteral("CV_DUNMERE.sqlite"));
  auto query = [&](const QString &sql) {
    QVariant value;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
      db.setDatabaseName(file);
      if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
          value = q.value(0);
      }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    return value;
  };
  for (const char *table :
       {"SALES_ORDERS", "WORK_ORDERS", "PURCHASE_ORDERS", "FIXED_ASSETS", "FA_SERIALIZED", "FA_ATTACHMENTS",
        "ENG_JOBS", "QVX_ATTACHMENTS", "SO_SITE_HAZARD_HDR", "SITE_HAZARD_CNTL", "SITE_HAZARD_ANSWERS",
        "ATTACHMENTS", "PICTURES_BEING_POSTED"})
    query(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
  query(QStringLiteral("PRAGMA user_version = 1"));
  QCOMPARE(query(QStringLiteral("PRAGMA user_version")).toInt(), 1);

  TQvxServer server(options);
  server.Start();
  QCOMPARE(query(QStringLiteral("PRAGMA user_version")).toInt(), TServerDatabases::SchemaVersion);
  QCOMPARE(query(QStringLiteral("SELECT COUNT(*) FROM SALES_ORDERS")).toInt(), 3);
  QVERIFY(query(QStringLiteral("SELECT COUNT(*) FROM TIME_CLOCK")).toInt() > 0); // the older data stays
  server.Stop();
}

void tst_QvxServer::timeClockRange()
{
  const QDate today = QDate::currentDate();
  auto load = [&](const QDate &from, const QDate &to) {
    return LoadTable("TimeClock/GetTimeClock",
                     {{"Database", "CV_CORVETH"},
                      {"DEPARTMENT_ID", "10"},
                      {"START_DATE", from.toString(QStringLiteral("MM/dd/yyyy")).toStdString()},
                      {"END_DATE", to.toString(QStringLiteral("MM/dd/yyyy")).toStdString()}},
                     FAdmin);
  };
  const TFDTable day = load(today, today);
  const TFDTable days = load(today.addDays(-3), today);
  QVERIFY(!day.Rows.empty());
  QVERIFY(days.Rows.size() > day.Rows.size());
  for (const TFDRow &row : day.Rows) {
    const TFDValue date = ValueOf(day, row, "TIME_CLOCK_DATE");
    QCOMPARE(std::get<TDateTime>(date), TDateTime::FromQDate(today));
    // The employee's rules come with every record.
    QVERIFY(IntOf(day, row, "EMP_NO") > 0);
    QVERIFY(std::holds_alternative<double>(ValueOf(day, row, "HOURS_PER_DAY")));
  }
  QVERIFY(load(today.addDays(1), today.addDays(5)).Rows.empty());
}

void tst_QvxServer::postTimeClockAppliesDelta()
{
  const QString today = Today();
  const httplib::Params params = {{"Database", "CV_CORVETH"},
                                  {"DEPARTMENT_ID", "10"},
                                  {"START_DATE", today.toStdString()},
                                  {"END_DATE", today.toStdString()}};
  const TFDTable loaded = LoadTable("TimeClock/GetTimeClock", params, FAdmin);
  QVERIFY(loaded.Rows.size() >= 3);
  const qint64 modifiedId = IntOf(loaded, loaded.Rows[0], "TIME_CLOCK_ID");
  const qint64 deletedId = IntOf(loaded, loaded.Rows[1], "TIME_CLOCK_ID");
  const qint64 requestedId = IntOf(loaded, loaded.Rows[2], "TIME_CLOCK_ID");

  std::vector<TFDRow> rows;
  TFDRow modified = Modified(loaded.Rows[0]);
  Set(loaded, modified, "REG_HRS", TBcd{72500});
  Set(loaded, modified, "BreakMinsOR", qint64(20));
  Set(loaded, modified, "EmpName", QStringLiteral("Not Stored")); // the employee's, not the record's
  Set(loaded, modified, "USERNAME", QStringLiteral("x');DROP"));  // stored as text, nothing more
  rows.push_back(modified);
  TFDRow deleted = loaded.Rows[1];
  deleted.RowState = TFDRowState::Deleted;
  rows.push_back(deleted);
  TFDRow request = Modified(loaded.Rows[2]);
  Set(loaded, request, "Status", QStringLiteral("D"));
  rows.push_back(request);
  TFDRow inserted;
  inserted.RowID = 1000;
  inserted.RowState = TFDRowState::Inserted;
  inserted.HasCurrent = true;
  inserted.Current.resize(loaded.Columns.size());
  Set(loaded, inserted, "TIME_CLOCK_ID", qint64(-1));
  Set(loaded, inserted, "EMP_ID", qint64(4));
  Set(loaded, inserted, "Status", QStringLiteral("I"));
  Set(loaded, inserted, "TIME_CLOCK_DATE", TDateTime::FromQDate(QDate::currentDate()));
  Set(loaded, inserted, "StartTime", TDateTime::FromQDate(QDate::currentDate(), QTime(5, 55)));
  Set(loaded, inserted, "EndTime", TDateTime::FromQDate(QDate::currentDate()));
  Set(loaded, inserted, "USERNAME", QStringLiteral("admin"));
  rows.push_back(inserted);

  const TAnswer a = Post("TimeClock/PostTimeClock", Corveth, Delta(loaded, rows), FAdmin);
  QCOMPARE(a.Status, 200);
  QVERIFY(a.Body.isEmpty());

  const TFDTable after = LoadTable("TimeClock/GetTimeClock", params, FAdmin);
  QCOMPARE(after.Rows.size(), loaded.Rows.size() - 1);
  qint64 newId = 0;
  bool sawModified = false;
  for (const TFDRow &row : after.Rows) {
    const qint64 id = IntOf(after, row, "TIME_CLOCK_ID");
    QVERIFY(id != deletedId && id != requestedId);
    if (id == modifiedId) {
      sawModified = true;
      QCOMPARE(ValueOf(after, row, "REG_HRS"), TFDValue(TBcd{72500}));
      QCOMPARE(IntOf(after, row, "BreakMinsOR"), 20);
      QVERIFY(ValueOf(after, row, "EmpName") != TFDValue(QStringLiteral("Not Stored")));
      QCOMPARE(ValueOf(after, row, "USERNAME"), TFDValue(QStringLiteral("x');DROP")));
    }
    if (!loaded.Rows.empty() && std::none_of(loaded.Rows.begin(), loaded.Rows.end(), [&](const TFDRow &old) {
          return IntOf(loaded, old, "TIME_CLOCK_ID") == id;
        })) {
      newId = id;
      QCOMPARE(IntOf(after, row, "EMP_ID"), 4);
      QCOMPARE(IntOf(after, row, "COST_CENTER_ID"), 102); // the employee's
      QCOMPARE(ValueOf(after, row, "ET_ACCRUAL_FLAG"), TFDValue(QStringLiteral("T")));
    }
  }
  QVERIFY(sawModified);
  QVERIFY(newId > 0);

  // The client still knows the new record by its temporary key until it reloads.
  TFDRow again;
  again.RowID = 1000;
  again.RowState = TFDRowState::Modified;
  again.HasOriginal = again.HasCurrent = true;
  again.Original = inserted.Current;
  again.Current = inserted.Current;
  Set(loaded, again, "EndTime", TDateTime::FromQDate(QDate::currentDate(), QTime(14, 0)));
  Set(loaded, again, "Status", QStringLiteral("O"));
  QCOMPARE(Post("TimeClock/PostTimeClock", Corveth, Delta(loaded, {again}), FAdmin).Status, 200);
  QSqlQuery q(Db(Corveth));
  QVERIFY(q.exec(QStringLiteral("SELECT Status FROM TIME_CLOCK WHERE TIME_CLOCK_ID = %1").arg(newId)) &&
          q.next());
  QCOMPARE(q.value(0).toString(), QStringLiteral("O"));
}

void tst_QvxServer::breakMinutesInForceStayEditable()
{
  // The break minutes in force are computed by every load; posting them must neither store them
  // nor make the next change of the record look like someone else's.
  const std::string day =
      QDate::currentDate().addDays(-2).toString(QStringLiteral("MM/dd/yyyy")).toStdString();
  const httplib::Params params = {
      {"Database", "CV_CORVETH"}, {"DEPARTMENT_ID", "10"}, {"START_DATE", day}, {"END_DATE", day}};
  auto reload = [&] { return LoadTable("TimeClock/GetTimeClock", params, FAdmin); };
  auto post = [&](const TFDTable &read, std::initializer_list<std::pair<const char *, TFDValue>> values) {
    TFDRow row = Modified(read.Rows[0]);
    for (const auto &[column, value] : values)
      Set(read, row, column, value);
    return Post("TimeClock/PostTimeClock", Corveth, Delta(read, {row}), FAdmin).Status;
  };
  TFDTable read = reload();
  QVERIFY(!read.Rows.empty());
  QCOMPARE(post(read, {{"BreakOverride", false},
                       {"BreakMins", qint64(45)},
                       {"BreakMinsOR", qint64(30)},
                       {"CalcBreakMins", qint64(30)}}),
           200);
  read = reload();
  QCOMPARE(IntOf(read, read.Rows[0], "CalcBreakMins"), 45); // no override: the computed minutes
  QCOMPARE(post(read, {{"BreakMinsOR", qint64(31)}, {"CalcBreakMins", qint64(31)}}), 200);
  read = reload();
  QCOMPARE(post(read, {{"BreakOverride", true}, {"BreakMinsOR", qint64(32)}, {"CalcBreakMins", qint64(32)}}),
           200);
  read = reload();
  QCOMPARE(IntOf(read, read.Rows[0], "CalcBreakMins"), 32);
  QCOMPARE(post(read, {{"BreakMinsOR", qint64(33)}, {"CalcBreakMins", qint64(33)}}), 200);
  read = reload();
  QCOMPARE(IntOf(read, read.Rows[0], "CalcBreakMins"), 33);
}

void tst_QvxServer::deltaWithoutColumnListCarriesDatesAsText_data()
{
  QTest::addColumn<QString>("text"); // the start as sent; empty: in the format's own form
  QTest::addColumn<QDateTime>("start");
  const QDate day = QDate::currentDate().addDays(-3);
  const QString iso = day.toString(Qt::ISODate);
  QTest::newRow("the format's own form") << QString() << QDateTime(day, QTime(5, 17));
  // A zone makes it an instant, read as the server's local time.
  QTest::newRow("ISO in UTC") << iso + QStringLiteral("T07:35:00Z")
                              << QDateTime(day, QTime(7, 35), Qt::UTC).toLocalTime();
  QTest::newRow("ISO two hours east")
      << iso + QStringLiteral("T07:35:00+02:00") << QDateTime(day, QTime(5, 35), Qt::UTC).toLocalTime();
}

void tst_QvxServer::deltaWithoutColumnListCarriesDatesAsText()
{
  QFETCH(QString, text);
  QFETCH(QDateTime, start);
  // Some servers and clients send a table without its column list; its date-times then travel as
  // the format's text, which a change must still read as date-times.
  const std::string day =
      QDate::currentDate().addDays(-3).toString(QStringLiteral("MM/dd/yyyy")).toStdString();
  const httplib::Params params = {
      {"Database", "CV_CORVETH"}, {"DEPARTMENT_ID", "10"}, {"START_DATE", day}, {"END_DATE", day}};
  const TFDTable read = LoadTable("TimeClock/GetTimeClock", params, FAdmin);
  QVERIFY(!read.Rows.empty());
  TFDRow row = Modified(read.Rows[0]);
  if (text.isEmpty())
    Set(read, row, "StartTime", TDateTime::FromQDateTime(start));
  else
    Set(read, row, "StartTime", text);
  static const QRegularExpression columns(QStringLiteral("\"ColumnList\":\\[.*\\],\"ConstraintList\""));
  const QByteArray delta = QString::fromUtf8(Delta(read, {row}))
                               .replace(columns, QStringLiteral("\"ColumnList\":[],\"ConstraintList\""))
                               .toUtf8();
  QVERIFY(!delta.contains("DataType"));
  QCOMPARE(Post("TimeClock/PostTimeClock", Corveth, delta, FAdmin).Status, 200);
  const TFDTable after = LoadTable("TimeClock/GetTimeClock", params, FAdmin);
  QCOMPARE(ValueOf(after, after.Rows[0], "StartTime"), TFDValue(TDateTime::FromQDateTime(start)));
}

void tst_QvxServer::postLoginChangesOnlyTheDevice()
{
  const QString clerk = Login(QStringLiteral("clerk"));
  const TFDTable loaded =
      LoadTable("Security/Login", {{"Database", "CV_CORVETH"}, {"USERNAME", "clerk"}}, clerk);
  QCOMPARE(loaded.Rows.size(), size_t(1));
  TFDRow row = Modified(loaded.Rows.front());
  Set(loaded, row, "AppVersion", QStringLiteral("1.0.0"));
  Set(loaded, row, "MobileDeviceType", qint64(1));
  Set(loaded, row, "MobileDeviceName", QStringLiteral("bench-pc"));
  Set(loaded, row, "MobileDeviceID", QStringLiteral("0b3d"));
  Set(loaded, row, "TimeClockAdmin", QStringLiteral("T")); // not the user's to change
  Set(loaded, row, "DEPARTMENT_ID", qint64(20));
  QCOMPARE(Post("Security/PostLogin", Corveth, Delta(loaded, {row}), clerk).Status, 200);

  QSqlQuery q(Db(Corveth));
  QVERIFY(q.exec(QStringLiteral("SELECT AppVersion, MobileDeviceType, MobileDeviceName, MobileDeviceID, "
                                "TimeClockAdmin, DEPARTMENT_ID FROM SECURITY WHERE USER_LOGIN_ID = 2")) &&
          q.next());
  QCOMPARE(q.value(0).toString(), QStringLiteral("1.0.0"));
  QCOMPARE(q.value(1).toInt(), 1);
  QCOMPARE(q.value(2).toString(), QStringLiteral("bench-pc"));
  QCOMPARE(q.value(3).toString(), QStringLiteral("0b3d"));
  QCOMPARE(q.value(4).toString(), QStringLiteral("F"));
  QCOMPARE(q.value(5).toInt(), 10);
  // A load after the post sees it.
  const TFDTable after =
      LoadTable("Security/Login", {{"Database", "CV_CORVETH"}, {"USERNAME", "clerk"}}, clerk);
  QCOMPARE(ValueOf(after, after.Rows.front(), "MobileDeviceName"), TFDValue(QStringLiteral("bench-pc")));
}

void tst_QvxServer::loadRefusals_data()
{
  QTest::addColumn<QString>("user"); // empty: no token; "-": a logged-out token
  QTest::addColumn<QByteArray>("resource");
  QTest::addColumn<QStringList>("params");
  QTest::addColumn<int>("status");

  const QStringList db = {QStringLiteral("Database=CV_CORVETH")};
  QTest::newRow("no token") << QString() << QByteArray("TimeClock/GetShifts") << db << 401;
  QTest::newRow("logged-out token") << QStringLiteral("-") << QByteArray("TimeClock/GetShifts") << db << 401;
  QTest::newRow("no time-clock access")
      << QStringLiteral("viewer") << QByteArray("TimeClock/GetShifts") << db << 403;
  QTest::newRow("no access: records") << QStringLiteral("viewer") << QByteArray("TimeClock/GetTimeClock")
                                      << QStringList{db[0], QStringLiteral("DEPARTMENT_ID=10")} << 403;
  QTest::newRow("another department") << QStringLiteral("clerk") << QByteArray("TimeClock/GetEmployees")
                                      << QStringList{db[0], QStringLiteral("DEPARTMENT_ID=20")} << 403;
  QTest::newRow("another department's records")
      << QStringLiteral("clerk") << QByteArray("TimeClock/GetTimeClock")
      << QStringList{db[0], QStringLiteral("DEPARTMENT_ID=20"), QStringLiteral("START_DATE=01/01/2000"),
                     QStringLiteral("END_DATE=12/31/2099")}
      << 403;
  QTest::newRow("no database") << QStringLiteral("clerk") << QByteArray("TimeClock/GetShifts")
                               << QStringList() << 400;
  QTest::newRow("unknown database") << QStringLiteral("clerk") << QByteArray("TimeClock/GetShifts")
                                    << QStringList{QStringLiteral("Database=EMS_USERS")} << 404;
  QTest::newRow("path as database") << QStringLiteral("clerk") << QByteArray("TimeClock/GetShifts")
                                    << QStringList{QStringLiteral("Database=../data/CV_CORVETH")} << 404;
  QTest::newRow("bad date") << QStringLiteral("clerk") << QByteArray("TimeClock/GetTimeClock")
                            << QStringList{db[0], QStringLiteral("START_DATE=2024-01-05"),
                                           QStringLiteral("END_DATE=01/05/2024")}
                            << 400;
  QTest::newRow("unknown resource") << QStringLiteral("clerk") << QByteArray("TimeClock/GetSecrets") << db
                                    << 404;
  QTest::newRow("resource in other case")
      << QStringLiteral("clerk") << QByteArray("Timeclock/GetShifts") << db << 404;
}

void tst_QvxServer::loadRefusals()
{
  QFETCH(QString, user);
  QFETCH(QByteArray, resource);
  QFETCH(QStringList, params);
  QFETCH(int, status);

  const QString token = TokenFor(user);
  QVERIFY(user.isEmpty() || !token.isEmpty());
  httplib::Params query;
  for (const QString &p : params)
    query.emplace(p.section(u'=', 0, 0).toStdString(), p.section(u'=', 1).toStdString());
  const TAnswer a = Get(resource.toStdString(), query, token);
  QCOMPARE(a.Status, status);
  QCOMPARE(a.ContentType, QStringLiteral("application/json"));
  const QJsonObject body = QJsonDocument::fromJson(a.Body).object();
  QVERIFY(!body[QStringLiteral("error")].toString().isEmpty());
  QVERIFY(!body[QStringLiteral("description")].toString().isEmpty());
}

void tst_QvxServer::postRefusals_data()
{
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("database");
  QTest::addColumn<QString>("change"); // what the delta does wrong
  QTest::addColumn<int>("status");

  QTest::newRow("no token") << QString() << Corveth << QStringLiteral("modify") << 401;
  QTest::newRow("logged-out token") << QStringLiteral("-") << Corveth << QStringLiteral("modify") << 401;
  QTest::newRow("no time-clock access")
      << QStringLiteral("viewer") << Corveth << QStringLiteral("modify") << 403;
  QTest::newRow("another department's record")
      << QStringLiteral("yard") << Corveth << QStringLiteral("modify") << 403;
  QTest::newRow("another department's deletion")
      << QStringLiteral("yard") << Corveth << QStringLiteral("delete") << 403;
  QTest::newRow("new record of another department")
      << QStringLiteral("clerk") << Corveth << QStringLiteral("insert other department") << 403;
  QTest::newRow("moved to another department")
      << QStringLiteral("clerk") << Corveth << QStringLiteral("move employee") << 403;
  QTest::newRow("good row, then a bad one")
      << QStringLiteral("clerk") << Corveth << QStringLiteral("good then bad") << 403;
  QTest::newRow("unknown employee") << QStringLiteral("clerk") << Corveth
                                    << QStringLiteral("unknown employee") << 400;
  QTest::newRow("text in an integer")
      << QStringLiteral("clerk") << Corveth << QStringLiteral("wrong type") << 400;
  QTest::newRow("text too long") << QStringLiteral("clerk") << Corveth << QStringLiteral("too long") << 400;
  QTest::newRow("unknown record") << QStringLiteral("clerk") << Corveth << QStringLiteral("unknown record")
                                  << 404;
  QTest::newRow("unknown temporary key")
      << QStringLiteral("clerk") << Corveth << QStringLiteral("temporary key") << 404;
  QTest::newRow("not a dataset") << QStringLiteral("clerk") << Corveth << QStringLiteral("garbage") << 400;
  QTest::newRow("empty body") << QStringLiteral("clerk") << Corveth << QStringLiteral("empty") << 400;
  QTest::newRow("unknown database") << QStringLiteral("clerk") << QStringLiteral("CV_NOWHERE")
                                    << QStringLiteral("modify") << 404;
  QTest::newRow("another user's security record")
      << QStringLiteral("clerk") << Corveth << QStringLiteral("security of admin") << 403;
  QTest::newRow("a new security record")
      << QStringLiteral("clerk") << Corveth << QStringLiteral("security insert") << 403;
}

void tst_QvxServer::postRefusals()
{
  QFETCH(QString, user);
  QFETCH(QString, database);
  QFETCH(QString, change);
  QFETCH(int, status);

  const TFDTable records = LoadTable("TimeClock/GetTimeClock",
                                     {{"Database", "CV_CORVETH"},
                                      {"DEPARTMENT_ID", "10"},
                                      {"START_DATE", "01/01/2000"},
                                      {"END_DATE", "12/31/2099"}},
                                     FAdmin);
  QVERIFY(records.Rows.size() >= 2);
  const QString timeClockBefore = Dump(QStringLiteral("TIME_CLOCK"));
  const QString securityBefore = Dump(QStringLiteral("SECURITY"));

  const QString token = TokenFor(user);
  QVERIFY(user.isEmpty() || !token.isEmpty());

  QByteArray body;
  std::string resource = "TimeClock/PostTimeClock";
  TFDRow row = Modified(records.Rows[0]);
  Set(records, row, "REG_HRS", TBcd{10000});
  if (change == u"modify") {
    body = Delta(records, {row});
  } else if (change == u"delete") {
    TFDRow deleted = records.Rows[0];
    deleted.RowState = TFDRowState::Deleted;
    body = Delta(records, {deleted});
  } else if (change.startsWith(u"insert") || change == u"unknown employee") {
    TFDRow inserted;
    inserted.RowState = TFDRowState::Inserted;
    inserted.HasCurrent = true;
    inserted.Current.resize(records.Columns.size());
    Set(records, inserted, "EMP_ID", qint64(change == u"unknown employee" ? 999 : 13));
    Set(records, inserted, "Status", QStringLiteral("I"));
    body = Delta(records, {inserted});
  } else if (change == u"move employee") {
    Set(records, row, "EMP_ID", qint64(13));
    body = Delta(records, {row});
  } else if (change == u"good then bad") {
    TFDRow bad = Modified(records.Rows[1]);
    bad.RowID = records.Rows[1].RowID;
    Set(records, bad, "EMP_ID", qint64(14));
    body = Delta(records, {row, bad});
  } else if (change == u"wrong type") {
    Set(records, row, "BreakMins", QStringLiteral("15; DROP TABLE TIME_CLOCK"));
    body = Delta(records, {row});
  } else if (change == u"too long") {
    Set(records, row, "USERNAME", QStringLiteral("a-name-longer-than-ten"));
    body = Delta(records, {row});
  } else if (change == u"unknown record" || change == u"temporary key") {
    row.Original[records.ColumnIndex(u"TIME_CLOCK_ID")] = qint64(change == u"unknown record" ? 999999 : -77);
    body = Delta(records, {row});
  } else if (change == u"garbage") {
    body = "{\"FDBS\":{\"Version\":15,\"Manager\":{\"TableList\":[{\"class\":";
  } else if (change == u"security of admin" || change == u"security insert") {
    resource = "Security/PostLogin";
    const TFDTable security = LoadTable("Security/Login", {{"Database", "CV_CORVETH"}}, token);
    QCOMPARE(security.Rows.size(), size_t(1));
    TFDRow device = Modified(security.Rows[0]);
    Set(security, device, "MobileDeviceName", QStringLiteral("stolen"));
    if (change == u"security insert") {
      device.RowState = TFDRowState::Inserted;
      device.HasOriginal = false;
      device.Original.clear();
    } else {
      device.Original[security.ColumnIndex(u"USER_LOGIN_ID")] = qint64(1);
    }
    body = Delta(security, {device});
  }

  const TAnswer a = Post(resource, database, body, token);
  QCOMPARE(a.Status, status);
  const QJsonObject answer = QJsonDocument::fromJson(a.Body).object();
  QVERIFY(!answer[QStringLiteral("error")].toString().isEmpty());
  QCOMPARE(Dump(QStringLiteral("TIME_CLOCK")), timeClockBefore);
  QCOMPARE(Dump(QStringLiteral("SECURITY")), securityBefore);
}

void tst_QvxServer::sqlTextInParameters_data()
{
  QTest::addColumn<QByteArray>("resource");
  QTest::addColumn<QByteArray>("parameter");
  QTest::addColumn<QByteArray>("text");

  const QByteArray texts[] = {"1; DROP TABLE TIME_CLOCK; --", "10 OR 1=1", "' OR ''='",
                              "0) UNION SELECT * FROM SECURITY --", "01/01/2000' OR '1'='1"};
  const std::pair<const char *, std::vector<const char *>> resources[] = {
      {"Security/Login", {"Database", "USERNAME", "PASSWORD"}},
      {"TimeClock/GetTimeClock", {"Database", "DEPARTMENT_ID", "START_DATE", "END_DATE"}},
      {"TimeClock/GetEmployees", {"Database", "DEPARTMENT_ID"}},
      {"TimeClock/GetCostCenters", {"Database", "DEPARTMENT_ID"}},
      {"TimeClock/GetShifts", {"Database"}},
      {"TimeClock/GetPayGroups", {"Database"}},
      {"TimeClock/GetAbsenteeCodes", {"Database"}},
      {"TimeClock/GetPayPeriods", {"Database", "TaxYear", "PayGroupID"}},
      {"Capture/Employee", {"Database", "EMP_ID"}},
  };
  for (const auto &[resource, parameters] : resources)
    for (const char *parameter : parameters)
      for (int i = 0; i < int(std::size(texts)); ++i)
        QTest::addRow("%s %s %d", resource, parameter, i)
            << QByteArray(resource) << QByteArray(parameter) << texts[i];
}

void tst_QvxServer::sqlTextInParameters()
{
  QFETCH(QByteArray, resource);
  QFETCH(QByteArray, parameter);
  QFETCH(QByteArray, text);

  static const QString before = Dump(QStringLiteral("TIME_CLOCK")) + Dump(QStringLiteral("SECURITY")) +
                                Dump(QStringLiteral("EMPLOYEES"));
  const QString today = Today();
  std::map<std::string, std::string> values = {{"Database", "CV_CORVETH"},
                                               {"USERNAME", "admin"},
                                               {"PASSWORD", "demo"},
                                               {"DEPARTMENT_ID", "10"},
                                               {"START_DATE", today.toStdString()},
                                               {"END_DATE", today.toStdString()},
                                               {"TaxYear", "2026"},
                                               {"PayGroupID", "1"},
                                               {"EMP_ID", "1"}};
  values[parameter.toStdString()] = text.toStdString();
  httplib::Params query(values.begin(), values.end());
  const TAnswer a = Get(resource.toStdString(), query, FAdmin);
  // Refused, or answered as for a value that matches nothing: never more than the user may see.
  QVERIFY2(a.Status == 200 || (a.Status >= 400 && a.Status < 500), qPrintable(QString::number(a.Status)));
  if (a.Status == 200) {
    const TFDDocument doc = FDJsonRead(a.Body);
    QCOMPARE(doc.Tables.size(), size_t(1));
    const TFDTable &t = doc.Tables.front();
    if (resource == "Security/Login") {
      QCOMPARE(t.Rows.size(), size_t(1));
      QCOMPARE(IntOf(t, t.Rows.front(), "USER_LOGIN_ID"), 1);
    }
  }
  QCOMPARE(Dump(QStringLiteral("TIME_CLOCK")) + Dump(QStringLiteral("SECURITY")) +
               Dump(QStringLiteral("EMPLOYEES")),
           before);
}

void tst_QvxServer::concurrentLoads()
{
  const std::string today = Today().toStdString();
  std::atomic<int> good{0};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  const std::string token = FAdmin.toStdString();
  const int port = FServer->Port();
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      const httplib::Headers headers = {{"X-Embarcadero-Session-Token", token}};
      for (int i = 0; i < 40; ++i) {
        const httplib::Result r =
            (i + t) % 2 == 0 ? client.Get(Base + "TimeClock/GetTimeClock",
                                          {{"Database", "CV_CORVETH"},
                                           {"DEPARTMENT_ID", "10"},
                                           {"START_DATE", today},
                                           {"END_DATE", today}},
                                          headers)
                             : client.Get(Base + "TimeClock/GetEmployees",
                                          {{"Database", "CV_DUNMERE"}, {"DEPARTMENT_ID", "10"}}, headers);
        (r && r->status == 200 && !r->body.empty() ? good : bad)++;
      }
    });
  }
  for (std::thread &t : threads)
    t.join();
  QCOMPARE(bad.load(), 0);
  QCOMPARE(good.load(), 8 * 40);
}

// A large load that finds no room for its answer lets its rows go while it waits and reads them
// again: its answer holds every row once.
void tst_QvxServer::largeLoadsWaitingForRoomReadEveryRow()
{
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  options.Http.WaitingAnswers = 1024 * 1024;
  options.Http.WriteMs = 1500;
  TQvxServer server(options);
  server.Start();
  const qint64 first = TDateTime::FromQDate(QDate(2031, 1, 1)).Ms();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("large-loads"));
    db.setDatabaseName(QDir(options.DataDir).filePath(Corveth + QStringLiteral(".sqlite")));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY2(q.exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) "
                        "INSERT INTO TIME_CLOCK (EMP_ID, Status, TIME_CLOCK_DATE, LATITUDE) "
                        "SELECT (SELECT MIN(EMP_ID) FROM EMPLOYEES WHERE DEPARTMENT_ID = 10), 'O', "
                        "%1 + (i % 10) * 86400000, i FROM n")
                        .arg(first)),
             qPrintable(q.lastError().text()));
  }
  QSqlDatabase::removeDatabase(QStringLiteral("large-loads"));
  const QString token = [&] {
    httplib::Client client("127.0.0.1", server.Port());
    const httplib::Result r =
        client.Post(Base + "users/login", R"({"username":"admin","password":"demo"})", "application/json");
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("sessionToken")]
                   .toString()
             : QString();
  }();
  QVERIFY(!token.isEmpty());
  const QByteArray path =
      "/RADServer11/EMSServer.dll/TimeClock/GetTimeClock?Database=CV_CORVETH&DEPARTMENT_ID=10"
      "&START_DATE=01/01/2031&END_DATE=01/10/2031";
  // One answer never read holds the room until the server lets it go.
  TRawConnection unread(server.Port());
  const int small = 4096;
  setsockopt(unread.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  QVERIFY(unread.Send("GET " + path + " HTTP/1.1\r\nX-Embarcadero-Session-Token: " + token.toUtf8() +
                      "\r\n\r\n"));
  std::vector<std::thread> readers;
  std::vector<TFDTable> tables(3);
  std::vector<int> statuses(3, 0);
  for (size_t i = 0; i < tables.size(); ++i)
    readers.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", server.Port());
      client.set_read_timeout(60, 0);
      const httplib::Result r =
          client.Get(path.toStdString(), {{"X-Embarcadero-Session-Token", token.toStdString()}});
      statuses[i] = r ? r->status : 0;
      if (r && r->status == 200)
        tables[i] = FDJsonRead(QByteArray::fromStdString(r->body)).Tables.front();
    });
  for (std::thread &t : readers)
    t.join();
  QCOMPARE(statuses, std::vector<int>(3, 200));
  for (const TFDTable &table : tables) {
    QCOMPARE(table.Rows.size(), size_t(6000));
    std::set<qint64> marks;
    for (const TFDRow &row : table.Rows)
      marks.insert(qint64(std::get<double>(row.Original[size_t(table.ColumnIndex(u"LATITUDE"))])));
    QCOMPARE(marks.size(), size_t(6000));
  }
}

void tst_QvxServer::requestLimits_data()
{
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<int>("status");

  const QByteArray login =
      "POST /RADServer11/EMSServer.dll/users/login HTTP/1.1\r\nHost: a\r\nConnection: close\r\n"
      "Content-Type: application/json\r\n";
  const QByteArray shifts = "GET /RADServer11/EMSServer.dll/TimeClock/GetShifts?Database=";
  const QByteArray credentials = R"({"username":"admin","password":"demo"})";
  auto withBody = [&](const QByteArray &headers, const QByteArray &body) {
    return login + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  };
  QTest::newRow("body over the limit, sent or not") << login + "Content-Length: 2147483648\r\n\r\n" << 413;
  QTest::newRow("inflates past the limit")
      << withBody("Content-Encoding: gzip\r\n", Gzip(QByteArray(40 * 1024 * 1024, ' '))) << 413;
  QTest::newRow("damaged gzip") << withBody("Content-Encoding: gzip\r\n", "not gzip at all") << 400;
  QTest::newRow("unknown content coding") << withBody("Content-Encoding: br\r\n", credentials) << 415;
  QTest::newRow("gzip body") << withBody("Content-Encoding: gzip\r\n", Gzip(credentials)) << 200;
  QTest::newRow("chunked body") << login + "Transfer-Encoding: chunked\r\n\r\n5\r\n" + credentials.left(5) +
                                       "\r\n" + QByteArray::number(credentials.size() - 5, 16) + "\r\n" +
                                       credentials.mid(5) + "\r\n0\r\n\r\n"
                                << 200;
  QTest::newRow("length and chunked")
      << login + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
      << 400;
  QByteArray manyHeaders;
  for (int i = 0; i < 500; ++i)
    manyHeaders += "X-H" + QByteArray::number(i) + ": 1\r\n";
  QTest::newRow("too many headers") << shifts + "CV_CORVETH HTTP/1.1\r\n" + manyHeaders + "\r\n" << 431;
  QTest::newRow("header too long") << shifts + "CV_CORVETH HTTP/1.1\r\nX-Long: " + QByteArray(40000, 'a') +
                                          "\r\n\r\n"
                                   << 431;
  QTest::newRow("request line too long") << shifts + QByteArray(40000, 'a') + " HTTP/1.1\r\n\r\n" << 414;
  QTest::newRow("NUL in a parameter") << shifts + "CV_CORVETH%00x HTTP/1.1\r\nConnection: close\r\n\r\n"
                                      << 400;
  QTest::newRow("malformed escape") << shifts + "CV_%G1 HTTP/1.1\r\nConnection: close\r\n\r\n" << 400;
  QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << 400;
  QTest::newRow("other version") << shifts + "CV_CORVETH HTTP/2.0\r\n\r\n" << 505;
}

void tst_QvxServer::requestLimits()
{
  QFETCH(QByteArray, request);
  QFETCH(int, status);
  TRawConnection c(FServer->Port());
  QVERIFY(c.Connected());
  c.Send(request); // the server may stop reading early
  const QByteArray answer = c.ReadAll();
  QCOMPARE(TRawConnection::StatusOf(answer), status);
  if (status >= 400)
    QVERIFY2(answer.contains("\"description\":"), answer.constData());
}

// Attachment posts may carry ten camera pictures, but only a session's: the head alone is answered,
// before any of the body is sent.
void tst_QvxServer::largeAttachmentPostsNeedASession_data()
{
  QTest::addColumn<QByteArray>("resource");
  QTest::addColumn<bool>("session");
  QTest::addColumn<qint64>("length");
  QTest::addColumn<int>("status");
  const qint64 mb = 1024 * 1024;
  QTest::newRow("no session") << QByteArray("Capture/PostAttachments") << false << 100 * mb << 401;
  QTest::newRow("no session, small") << QByteArray("Capture/PostAttachments") << false << 1000ll << 401;
  QTest::newRow("session, beyond ten pictures")
      << QByteArray("Capture/PostAttachments") << true << 200 * mb << 413;
  QTest::newRow("other posts keep their limit")
      << QByteArray("Capture/PostHazards") << true << 40 * mb << 413;
}

void tst_QvxServer::largeAttachmentPostsNeedASession()
{
  QFETCH(QByteArray, resource);
  QFETCH(bool, session);
  QFETCH(qint64, length);
  QFETCH(int, status);
  TRawConnection c(FServer->Port());
  QVERIFY(c.Connected());
  QByteArray head = "POST /RADServer11/EMSServer.dll/" + resource +
                    "?Database=CV_CORVETH HTTP/1.1\r\nHost: a\r\n"
                    "Content-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(length) + "\r\n";
  if (session)
    head += "X-Embarcadero-Session-Token: " + FAdmin.toUtf8() + "\r\n";
  QVERIFY(c.Send(head + "\r\n"));
  const QByteArray answer = c.ReadAll();
  QCOMPARE(TRawConnection::StatusOf(answer), status);
  QVERIFY2(answer.contains("\"description\":"), answer.constData());
}

// A client refused from the head that goes on writing its body, slowly, before it reads (as an HTTP
// client posting a large body does) must find the refusal, not a reset connection.
void tst_QvxServer::aRefusedBodyStillSentGetsItsAnswer()
{
  TRawConnection c(FServer->Port());
  QVERIFY(c.Connected());
  QVERIFY(c.Send("POST /RADServer11/EMSServer.dll/Capture/PostAttachments?Database=CV_CORVETH HTTP/1.1\r\n"
                 "Host: a\r\nContent-Type: application/json\r\nContent-Length: 209715200\r\n"
                 "X-Embarcadero-Session-Token: " +
                 FAdmin.toUtf8() + "\r\n\r\n"));
  const QByteArray chunk(256 * 1024, 'A');
  QElapsedTimer sending;
  sending.start();
  // Longer than the server waits for a quiet client, a piece well within it.
  while (sending.elapsed() < 3500) {
    QVERIFY2(c.Send(chunk), "the server reset the connection while the body was still coming");
    QTest::qSleep(250);
  }
  c.DoneSending();
  const QByteArray answer = c.ReadAll();
  QCOMPARE(TRawConnection::StatusOf(answer), 413);
}

void tst_QvxServer::strictInput_data()
{
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("status");
  QTest::newRow("post as plain text") << QStringLiteral("plain text") << 415;
  QTest::newRow("login as a form") << QStringLiteral("login form") << 415;
  QTest::newRow("unpaired surrogate") << QStringLiteral("surrogate") << 400;
  QTest::newRow("no known column") << QStringLiteral("unknown columns") << 400;
  QTest::newRow("memo too long") << QStringLiteral("memo") << 400;
  QTest::newRow("blob too large") << QStringLiteral("blob") << 400;
}

void tst_QvxServer::strictInput()
{
  QFETCH(QString, kind);
  QFETCH(int, status);
  const QStringList tables = {QStringLiteral("TIME_CLOCK"), QStringLiteral("ATTACHMENTS"),
                              QStringLiteral("SITE_HAZARD_ANSWERS")};
  QString before;
  for (const QString &t : tables)
    before += Dump(t);

  const TFDTable records = LoadTable("TimeClock/GetTimeClock",
                                     {{"Database", "CV_CORVETH"},
                                      {"DEPARTMENT_ID", "10"},
                                      {"START_DATE", Today().toStdString()},
                                      {"END_DATE", Today().toStdString()}},
                                     FAdmin);
  QVERIFY(!records.Rows.empty());
  TFDRow row = Modified(records.Rows[0]);
  std::string resource = "TimeClock/PostTimeClock";
  std::string contentType = FireDacJson;
  QByteArray body;
  // A table of new rows with the given columns, each a value of the one row.
  auto newRow = [](const QString &name, const std::vector<std::pair<TFDColumn, TFDValue>> &columns) {
    TFDTable table;
    table.Name = name;
    TFDRow r;
    r.RowState = TFDRowState::Inserted;
    r.HasCurrent = true;
    for (const auto &[column, value] : columns) {
      table.Columns.push_back(column);
      r.Current.push_back(value);
    }
    return Delta(table, {r});
  };
  auto column = [](const char *name, const char *type) {
    TFDColumn c;
    c.Name = QLatin1String(name);
    c.DataType = QLatin1String(type);
    return c;
  };
  if (kind == u"plain text") {
    Set(records, row, "REG_HRS", TBcd{10000});
    body = Delta(records, {row});
    contentType = "text/plain";
  } else if (kind == u"login form") {
    resource = "users/login";
    body = "username=admin&password=demo";
    contentType = "application/x-www-form-urlencoded";
  } else if (kind == u"surrogate") {
    Set(records, row, "USERNAME", QStringLiteral("MARK"));
    body = Delta(records, {row}).replace("\"MARK\"", "\"a\\uD800\"");
  } else if (kind == u"unknown columns") {
    body = newRow(QStringLiteral("qryTimeClock"),
                  {{column("X", "Int32"), qint64(1)}, {column("Y", "Int32"), qint64(2)}});
  } else if (kind == u"memo") {
    resource = "Capture/PostHazards";
    body =
        newRow(QStringLiteral("qrySiteHazards"), {{column("SITE_HAZARD_CNTL_ID", "Int32"), qint64(1)},
                                                  {column("COMMENT", "WideMemo"), QString(1100000, u'x')}});
  } else if (kind == u"blob") {
    resource = "Capture/PostAttachments";
    body = newRow(QStringLiteral("FDMTAttachments"),
                  {{column("ATTACHMENT_ID", "Int32"), qint64(-1)},
                   {column("BITMAP", "Blob"), QByteArray(13 * 1024 * 1024, 'b')}});
  }
  httplib::Client client("127.0.0.1", FServer->Port());
  const std::string path = Base + resource + (resource == "users/login" ? "" : "?Database=CV_CORVETH");
  const httplib::Result r = client.Post(path, {{"X-Embarcadero-Session-Token", FAdmin.toStdString()}},
                                        body.toStdString(), contentType.c_str());
  QVERIFY(r);
  QCOMPARE(r->status, status);
  QVERIFY2(!QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("description")]
                .toString()
                .isEmpty(),
           r->body.c_str());
  QString after;
  for (const QString &t : tables)
    after += Dump(t);
  QCOMPARE(after, before);
}

// The bytes of a picture of `size` in `format`, its pixels noise (so that its data is long) or one colour.
QByteArray PictureOf(QSize size, bool noise, const char *format)
{
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  if (noise)
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        image.setPixel(x, y, QRandomGenerator::global()->generate());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray PngOf(QSize size, bool noise)
{
  return PictureOf(size, noise, "PNG");
}

// A small PNG whose header claims `width` x `height` pixels (its checksum made to match).
QByteArray PngClaiming(quint32 width, quint32 height)
{
  QByteArray png = PngOf(QSize(8, 8), false);
  // Signature (8), then the header chunk: length (4), "IHDR" (4), width (4), height (4), ...
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = char(width >> (24 - 8 * i));
    png[20 + i] = char(height >> (24 - 8 * i));
  }
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17));
  for (int i = 0; i < 4; ++i)
    png[29 + i] = char(crc >> (24 - 8 * i));
  return png;
}

void tst_QvxServer::uploadsHoldOnlyWhatTheClientSends_data()
{
  QTest::addColumn<QString>("kind"); // "picture" or "answer"
  QTest::addColumn<QByteArray>("picture");
  QTest::addColumn<qint64>("severity");
  QTest::addColumn<qint64>("odometer");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("says"); // part of a refusal's description

  const QString picture = QStringLiteral("picture");
  auto pictureRow = [&](const char *name, const QByteArray &bytes, int status, const QString &says = {}) {
    QTest::newRow(name) << picture << bytes << 0LL << 0LL << status << says;
  };
  const QByteArray noisy = PngOf(QSize(64, 48), true);
  pictureRow("a picture", noisy, 200);
  pictureRow("a phone camera's full size", PngOf(QSize(4032, 3024), false), 200);
  QByteArray random(4096, Qt::Uninitialized);
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
  pictureRow("random bytes", random, 400);
  pictureRow("html", QByteArray("<html><script>alert(1)</script></html>"), 400);
  pictureRow("a truncated picture", noisy.left(noisy.size() / 2), 400);
  // Whole in length and header, so only the chunks' checksums and order can tell.
  QByteArray damaged = noisy;
  damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x10);
  pictureRow("a damaged picture", damaged, 400);
  constexpr int EndChunk = 12, HeaderEnd = 33; // signature and header chunk
  pictureRow("a picture without its end", noisy.chopped(EndChunk), 400);
  pictureRow("a picture without image data", noisy.left(HeaderEnd) + noisy.right(EndChunk), 400);
  // Image data of random bytes in chunks whose checksums are right: only inflating it can tell.
  QByteArray data(2000, Qt::Uninitialized);
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
  const QByteArray chunk = QByteArray("IDAT") + data;
  QByteArray idat(4, Qt::Uninitialized), crc(4, Qt::Uninitialized);
  qToBigEndian<quint32>(quint32(data.size()), idat.data());
  qToBigEndian<quint32>(
      quint32(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()))), crc.data());
  pictureRow("a picture whose image data is random",
             noisy.left(HeaderEnd) + idat + chunk + crc + noisy.right(EndChunk), 400,
             QStringLiteral("image data"));
  pictureRow("a picture with 12 MB after its end", noisy + QByteArray(11 * 1024 * 1024, 'x'), 400,
             QStringLiteral("after its end"));
  const QByteArray jpeg = PictureOf(QSize(640, 480), true, "JPEG");
  pictureRow("a JPEG picture", jpeg, 200);
  pictureRow("a JPEG with a page after its end", jpeg + "<html><script>alert(1)</script></html>", 400,
             QStringLiteral("after its end"));
  pictureRow("a JPEG without its end", jpeg.chopped(2), 400, QStringLiteral("no end"));
  pictureRow("empty", QByteArray(""), 400);
  pictureRow("60,000 x 60,000 pixels", PngClaiming(60000, 60000), 400);
  pictureRow("a side too long", PngClaiming(20000, 10), 400);
  pictureRow("a side of 10,001 pixels", PngClaiming(10001, 2), 400, QStringLiteral("a side longer"));
  const QString answer = QStringLiteral("answer");
  for (qint64 severity : {0, 1, 2, 3})
    QTest::addRow("severity %lld", severity)
        << answer << QByteArray() << severity << 1200LL << 200 << QString();
  for (qint64 severity : {4, 99, -1})
    QTest::addRow("severity %lld", severity)
        << answer << QByteArray() << severity << 1200LL << 400 << QString();
  QTest::newRow("odometer over any vehicle's")
      << answer << QByteArray() << 0LL << 2147483647LL << 400 << QString();
  QTest::newRow("odometer below zero") << answer << QByteArray() << 0LL << -5LL << 400 << QString();
}

void tst_QvxServer::uploadsHoldOnlyWhatTheClientSends()
{
  QFETCH(QString, kind);
  QFETCH(QByteArray, picture);
  QFETCH(qint64, severity);
  QFETCH(qint64, odometer);
  QFETCH(int, status);
  QFETCH(QString, says);

  auto column = [](const char *name, const char *type) {
    TFDColumn c;
    c.Name = QLatin1String(name);
    c.DataType = QLatin1String(type);
    return c;
  };
  TFDTable table;
  TFDRow row;
  row.RowState = TFDRowState::Inserted;
  row.HasCurrent = true;
  auto add = [&](TFDColumn c, TFDValue v) {
    table.Columns.push_back(std::move(c));
    row.Current.push_back(std::move(v));
  };
  std::string resource;
  QString stored;
  if (kind == u"picture") {
    resource = "Capture/PostAttachments";
    stored = QStringLiteral("ATTACHMENTS");
    table.Name = QStringLiteral("FDMTAttachments");
    add(column("ATTACHMENT_ID", "Int32"), qint64(-1));
    add(column("REC_TYPE", "WideString"), QStringLiteral("S-"));
    add(column("DOCUMENT_ID", "Int32"), qint64(1001));
    add(column("BITMAP", "Blob"), picture);
  } else {
    resource = "Capture/PostHazards";
    stored = QStringLiteral("SITE_HAZARD_ANSWERS");
    table.Name = QStringLiteral("qrySiteHazards");
    add(column("SITE_HAZARD_CNTL_ID", "Int32"), qint64(1));
    add(column("DEFAULT_STATUS", "Boolean"), severity == 0);
    add(column("SEVERITY", "Int32"), severity);
    add(column("CURRENT_MILEAGE", "Int32"), odometer);
  }
  const QString before = Dump(stored);
  const TAnswer a = Post(resource, Corveth, Delta(table, {row}), FAdmin);
  QCOMPARE(a.Status, status);
  if (status == 200) {
    QVERIFY(Dump(stored) != before);
  } else {
    const QString description = QJsonDocument::fromJson(a.Body)[QStringLiteral("description")].toString();
    QVERIFY2(!description.isEmpty() && description.contains(says), a.Body);
    QCOMPARE(Dump(stored), before);
  }
}

void tst_QvxServer::httpConformance_data()
{
  QTest::addColumn<QByteArray>("request"); // method, HTTP version and headers of the first request
  QTest::addColumn<QByteArray>("connection");
  QTest::addColumn<bool>("body");
  QTest::addColumn<bool>("kept");
  QTest::newRow("HTTP/1.0 asking to keep the connection")
      << QByteArray("GET HTTP/1.0\r\nConnection: Keep-Alive") << QByteArray("keep-alive") << true << true;
  QTest::newRow("HTTP/1.0") << QByteArray("GET HTTP/1.0") << QByteArray("close") << true << false;
  QTest::newRow("HTTP/1.1") << QByteArray("GET HTTP/1.1") << QByteArray() << true << true;
  // The answer to GET without its body: the next answer follows its head at once.
  QTest::newRow("HEAD of a load") << QByteArray("HEAD HTTP/1.1") << QByteArray() << false << true;
}

void tst_QvxServer::httpConformance()
{
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, connection);
  QFETCH(bool, body);
  QFETCH(bool, kept);
  const QByteArray path = "/RADServer11/EMSServer.dll/TimeClock/GetShifts?Database=CV_CORVETH";
  const QByteArray token = "X-Embarcadero-Session-Token: " + FAdmin.toUtf8() + "\r\n";
  const qsizetype space = request.indexOf(' ');
  TRawConnection c(FServer->Port());
  QVERIFY(c.Connected());
  QVERIFY(c.Send(request.left(space) + ' ' + path + request.mid(space) + "\r\nHost: a\r\n" + token + "\r\n"));
  const QByteArray head = c.ReadHead();
  QCOMPARE(TRawConnection::StatusOf(head), 200);
  const int length = TRawConnection::HeaderOf(head, "Content-Length").toInt();
  QVERIFY2(length > 0, head.constData());
  QCOMPARE(TRawConnection::HeaderOf(head, "Connection").toLower(), connection);
  if (body) {
    QByteArray rest(length, Qt::Uninitialized);
    for (int got = 0; got < length;) {
      const ssize_t n = ::recv(c.Fd(), rest.data() + got, size_t(length - got), 0);
      QVERIFY(n > 0);
      got += int(n);
    }
  }
  if (kept) {
    QVERIFY(c.Send("GET " + path + " HTTP/1.1\r\nHost: a\r\n" + token + "\r\n"));
    QCOMPARE(c.ReadAnswer(), 200);
  } else {
    QCOMPARE(c.ReadAll(), QByteArray());
  }
}

// A post of pictures is checked before the database's write lock is taken and apart from the other
// requests: punches go on, and are answered, while it is being checked.
void tst_QvxServer::picturesNeverStopThePunches_data()
{
  QTest::addColumn<QByteArray>("picture");
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("says");
  // Each repetition of a scan costs a decoder a pass over the whole picture.
  QTest::newRow("a scan repeated 5,000 times")
      << RepeatLastScan(JpegOf(NoisyPicture(QSize(1600, 1200), 1), true), 5000) << 1 << 400
      << QStringLiteral("more than 100 scans");
  QTest::newRow("ten camera pictures")
      << JpegOf(NoisyPicture(QSize(4032, 3024), 16)) << 10 << 200 << QString();
}

void tst_QvxServer::picturesNeverStopThePunches()
{
  QFETCH(QByteArray, picture);
  QFETCH(int, count);
  QFETCH(int, status);
  QFETCH(QString, says);

  auto column = [](const char *name, const char *type) {
    TFDColumn c;
    c.Name = QLatin1String(name);
    c.DataType = QLatin1String(type);
    return c;
  };
  TFDTable pictures;
  pictures.Name = QStringLiteral("FDMTAttachments");
  pictures.Columns = {column("ATTACHMENT_ID", "Int32"), column("REC_TYPE", "WideString"),
                      column("DOCUMENT_ID", "Int32"), column("BITMAP", "Blob")};
  std::vector<TFDRow> rows;
  for (int i = 0; i < count; ++i) {
    TFDRow row;
    row.RowID = i;
    row.RowState = TFDRowState::Inserted;
    row.HasCurrent = true;
    row.Current = {qint64(-1 - i), QStringLiteral("S-"), qint64(1001), picture};
    rows.push_back(std::move(row));
  }
  const QByteArray body = Delta(pictures, rows);
  auto stored = [this] {
    QSqlQuery q(Db(Corveth));
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS")) && q.next() ? q.value(0).toInt() : -1;
  };
  const int before = stored();

  std::atomic<bool> answered{false};
  TAnswer posted;
  std::thread clerk([&] {
    posted = Post("Capture/PostAttachments", Corveth, body, FAdmin);
    answered = true;
  });
  // Punches meanwhile, until the pictures are answered and at least three went through.
  const std::string day =
      QDate::currentDate().addDays(-1).toString(QStringLiteral("MM/dd/yyyy")).toStdString();
  const httplib::Params yesterday = {
      {"Database", "CV_CORVETH"}, {"DEPARTMENT_ID", "10"}, {"START_DATE", day}, {"END_DATE", day}};
  int punches = 0, whileChecked = 0;
  QList<int> statuses;
  while (!answered || punches < 3) {
    const TFDTable read = LoadTable("TimeClock/GetTimeClock", yesterday, FAdmin);
    QVERIFY(!read.Rows.empty());
    TFDRow row = Modified(read.Rows[0]);
    Set(read, row, "REG_HRS", TBcd{80000 + punches});
    statuses << Post("TimeClock/PostTimeClock", Corveth, Delta(read, {row}), FAdmin).Status;
    ++punches;
    if (!answered)
      ++whileChecked;
  }
  clerk.join();
  QCOMPARE(statuses, QList<int>(punches, 200));
  QCOMPARE(posted.Status, status);
  if (status == 200) {
    QVERIFY2(whileChecked > 0, "no punch was answered while the pictures were being checked");
    QCOMPARE(stored(), before + count);
  } else {
    QVERIFY2(QJsonDocument::fromJson(posted.Body)[QStringLiteral("description")].toString().contains(says),
             posted.Body);
    QCOMPARE(stored(), before);
  }
}

// A post's pictures are written one transaction at a time ahead of the post's own: one refused
// after that, and one the server never finished (it stopped), leave no picture behind.
void tst_QvxServer::picturePostsAreWholeOrNothing()
{
  auto column = [](const char *name, const char *type) {
    TFDColumn c;
    c.Name = QLatin1String(name);
    c.DataType = QLatin1String(type);
    return c;
  };
  TFDTable pictures;
  pictures.Name = QStringLiteral("FDMTAttachments");
  pictures.Columns = {column("ATTACHMENT_ID", "Int32"), column("REC_TYPE", "WideString"),
                      column("DOCUMENT_ID", "Int32"), column("BITMAP", "Blob")};
  const QByteArray picture = PngOf(NoisyPicture(QSize(64, 48)));
  std::vector<TFDRow> rows;
  for (int i = 0; i < 2; ++i) {
    TFDRow row;
    row.RowID = i;
    row.RowState = TFDRowState::Inserted;
    row.HasCurrent = true;
    row.Current = {qint64(-1 - i), QStringLiteral("S-"), qint64(1001), picture};
    rows.push_back(std::move(row));
  }
  // A stored picture changed: refused only once the new ones are written.
  TFDRow changed;
  changed.RowID = 2;
  changed.RowState = TFDRowState::Modified;
  changed.HasOriginal = changed.HasCurrent = true;
  changed.Original = {qint64(1), QStringLiteral("S-"), qint64(1001), picture};
  changed.Current = {qint64(1), QStringLiteral("S-"), qint64(1002), picture};
  rows.push_back(changed);

  auto count = [this] {
    QSqlQuery q(Db(Corveth));
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENTS")) && q.next() ? q.value(0).toInt() : -1;
  };
  const int storedBefore = count();
  const QString before = Dump(QStringLiteral("ATTACHMENTS"));
  const TAnswer refused = Post("Capture/PostAttachments", Corveth, Delta(pictures, rows), FAdmin);
  QCOMPARE(refused.Status, 403);
  QCOMPARE(Dump(QStringLiteral("ATTACHMENTS")), before);
  QCOMPARE(Dump(QStringLiteral("PICTURES_BEING_POSTED")), QString());
  // Sent alone, the two are stored and none stays pending.
  rows.pop_back();
  QCOMPARE(Post("Capture/PostAttachments", Corveth, Delta(pictures, rows), FAdmin).Status, 200);
  QCOMPARE(Dump(QStringLiteral("PICTURES_BEING_POSTED")), QString());
  QCOMPARE(count(), storedBefore + 2);

  // A server stopped between a post's pictures and its own transaction: the next start removes them.
  QTemporaryDir dir;
  {
    TQvxServer server(DemoOptions(dir));
    server.Start();
  }
  const QString connection = QStringLiteral("unfinished-post");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(
        QDir(dir.filePath(QStringLiteral("data"))).filePath(Corveth + QStringLiteral(".sqlite")));
    QVERIFY(db.open());
    QSqlQuery q(db);
    for (const char *statement : {"INSERT INTO ATTACHMENTS (ATTACHMENT_ID, REC_TYPE, DOCUMENT_ID, BITMAP) "
                                  "VALUES (900, 'F-', 4001, x'00')",
                                  "INSERT INTO ATTACHMENTS (ATTACHMENT_ID, REC_TYPE, DOCUMENT_ID, BITMAP) "
                                  "VALUES (901, 'F-', 4001, x'01')",
                                  "INSERT INTO PICTURES_BEING_POSTED (ATTACHMENT_ID) VALUES (900)"})
      QVERIFY2(q.exec(QLatin1String(statement)), qPrintable(q.lastError().text()));
    {
      TQvxServer server(DemoOptions(dir));
      server.Start();
    }
    QVERIFY(q.exec(QStringLiteral(
                "SELECT group_concat(ATTACHMENT_ID) FROM ATTACHMENTS WHERE ATTACHMENT_ID >= 900")) &&
            q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("901"));
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM PICTURES_BEING_POSTED")) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
  }
  QSqlDatabase::removeDatabase(connection);
}

void tst_QvxServer::lostUpdates_data()
{
  // Two clients read the same records; the other one posts first.
  QTest::addColumn<QString>("otherChanges"); // column of the first record
  QTest::addColumn<QString>("myChanges");    // columns of the first record, "second:" of the second record
  QTest::addColumn<int>("status");
  QTest::newRow("same column") << QStringLiteral("REG_HRS") << QStringLiteral("REG_HRS") << 409;
  QTest::newRow("a column I change too")
      << QStringLiteral("BreakMinsOR") << QStringLiteral("REG_HRS BreakMinsOR") << 409;
  QTest::newRow("date-time") << QStringLiteral("StartTime") << QStringLiteral("StartTime") << 409;
  QTest::newRow("text") << QStringLiteral("USERNAME") << QStringLiteral("USERNAME") << 409;
  QTest::newRow("from empty") << QStringLiteral("ABSENTEE_CODE_ID") << QStringLiteral("ABSENTEE_CODE_ID")
                              << 409;
  QTest::newRow("another column") << QStringLiteral("BreakMinsOR") << QStringLiteral("REG_HRS") << 200;
  QTest::newRow("another record") << QStringLiteral("REG_HRS") << QStringLiteral("second:REG_HRS") << 200;
  QTest::newRow("a good record first")
      << QStringLiteral("REG_HRS") << QStringLiteral("second:REG_HRS REG_HRS") << 409;
  // A deletion, of the row or by the status "D", stands only on the record as read.
  QTest::newRow("stale deletion") << QStringLiteral("REG_HRS") << QStringLiteral("delete") << 409;
  QTest::newRow("stale deletion of a date-time")
      << QStringLiteral("StartTime") << QStringLiteral("delete") << 409;
  QTest::newRow("stale deletion request")
      << QStringLiteral("BreakMinsOR") << QStringLiteral("request") << 409;
  QTest::newRow("deletion of another record")
      << QStringLiteral("REG_HRS") << QStringLiteral("second:delete") << 200;
}

void tst_QvxServer::lostUpdates()
{
  QFETCH(QString, otherChanges);
  QFETCH(QString, myChanges);
  QFETCH(int, status);

  const std::string day =
      QDate::currentDate().addDays(-1).toString(QStringLiteral("MM/dd/yyyy")).toStdString();
  const httplib::Params params = {
      {"Database", "CV_CORVETH"}, {"DEPARTMENT_ID", "10"}, {"START_DATE", day}, {"END_DATE", day}};
  const TFDTable read = LoadTable("TimeClock/GetTimeClock", params, FAdmin);
  QVERIFY(read.Rows.size() >= 2);
  // A value no earlier case left there.
  static int serial = 0;
  ++serial;
  auto change = [&](TFDRow &row, const QString &name) {
    const QByteArray column = name.toLatin1();
    if (name == u"REG_HRS")
      Set(read, row, column, TBcd{10000 + serial});
    else if (name == u"StartTime")
      Set(read, row, column, TDateTime::FromQDate(QDate::currentDate().addDays(-1), QTime(4, serial % 60)));
    else if (name == u"USERNAME")
      Set(read, row, column, QStringLiteral("u%1").arg(serial));
    else if (name == u"delete")
      row.RowState = TFDRowState::Deleted;
    else if (name == u"request")
      Set(read, row, "Status", QStringLiteral("D"));
    else
      Set(read, row, column, qint64(serial));
  };

  TFDRow other = Modified(read.Rows[0]);
  change(other, otherChanges);
  QCOMPARE(Post("TimeClock/PostTimeClock", Corveth, Delta(read, {other}), FAdmin).Status, 200);
  const QString between = Dump(QStringLiteral("TIME_CLOCK"));

  ++serial;
  TFDRow first = Modified(read.Rows[0]);
  TFDRow second = Modified(read.Rows[1]);
  bool changesFirst = false;
  for (const QString &item : myChanges.split(u' ')) {
    if (item.startsWith(u"second:")) {
      change(second, item.mid(7));
    } else {
      change(first, item);
      changesFirst = true;
    }
  }
  std::vector<TFDRow> rows;
  if (myChanges.contains(u"second:"))
    rows.push_back(second);
  if (changesFirst)
    rows.push_back(first);
  const TAnswer a = Post("TimeClock/PostTimeClock", Corveth, Delta(read, rows), FAdmin);
  QCOMPARE(a.Status, status);
  if (status == 409) {
    const QString description = QJsonDocument::fromJson(a.Body)[QStringLiteral("description")].toString();
    QVERIFY2(description.contains(u"changed by someone else"), qPrintable(description));
    if (!myChanges.contains(u"delete") && !myChanges.contains(u"request"))
      QVERIFY2(description.contains(otherChanges), qPrintable(description));
    QCOMPARE(Dump(QStringLiteral("TIME_CLOCK")), between); // nothing of the post
  } else {
    QVERIFY(Dump(QStringLiteral("TIME_CLOCK")) != between);
  }
}

void tst_QvxServer::slowClientsHoldNoService()
{
  // More slow and idle clients than workers: a header that never ends, a body that never comes,
  // connections that say nothing.
  std::vector<std::unique_ptr<TRawConnection>> slow;
  for (int i = 0; i < 60; ++i) {
    auto c = std::make_unique<TRawConnection>(FServer->Port());
    QVERIFY(c->Connected());
    if (i % 3 == 0)
      c->Send("GET /RADServer11/EMSServer.dll/TimeClock/GetShifts?Database=CV_CORVETH HTTP/1.1\r\nX-Slow: ");
    else if (i % 3 == 1)
      c->Send("POST /RADServer11/EMSServer.dll/users/login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{");
    slow.push_back(std::move(c));
  }
  for (int i = 0; i < 20; ++i) {
    httplib::Client client("127.0.0.1", FServer->Port());
    client.set_read_timeout(5, 0);
    const httplib::Result r = client.Get(Base + "TimeClock/GetShifts", {{"Database", "CV_CORVETH"}},
                                         {{"X-Embarcadero-Session-Token", FAdmin.toStdString()}});
    QVERIFY(r);
    QCOMPARE(r->status, 200);
  }
}

void tst_QvxServer::bodiesKeepAMinimumRate_data()
{
  QTest::addColumn<int>("piece");  // bytes sent at a time
  QTest::addColumn<int>("status"); // 401: the body arrived and the session was checked
  // 64 KB a second over half-second windows; the bodies take longer than three windows.
  QTest::newRow("a body that keeps coming") << 48 * 1024 << 401;
  QTest::newRow("a trickle") << 2 * 1024 << 408;
}

void tst_QvxServer::bodiesKeepAMinimumRate()
{
  QFETCH(int, piece);
  QFETCH(int, status);
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  options.Http.BodyRate = 64 * 1024;
  options.Http.BodyWindowMs = 500;
  TQvxServer server(options);
  server.Start();
  constexpr int Length = 240 * 1024;
  TRawConnection c(server.Port());
  QVERIFY(c.Send("POST /RADServer11/EMSServer.dll/TimeClock/PostTimeClock?Database=CV_CORVETH HTTP/1.1\r\n"
                 "Content-Type: application/vnd.embarcadero.firedac+json\r\nContent-Length: " +
                 QByteArray::number(Length) + "\r\n\r\n"));
  // Paced as a client's uplink: a piece every 300 ms until the body is sent or the server answers.
  for (int sent = 0; sent < Length && status == 401; sent += piece) {
    QVERIFY(c.Send(QByteArray(std::min(piece, Length - sent), 'x')));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  if (status == 408) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 10 && c.Send(QByteArray(piece, 'x')); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  QCOMPARE(TRawConnection::StatusOf(c.ReadHead()), status);
}

// A body takes the budget as its bytes arrive: a client announcing a large body and trickling it
// holds almost none, and bodies that do not fit together wait for each other instead of being
// refused.
void tst_QvxServer::bodiesTakeTheBudgetAsTheyArrive()
{
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  options.Http.BodyBudget = 300 * 1024;
  TQvxServer server(options);
  server.Start();
  const QByteArray head =
      "POST /RADServer11/EMSServer.dll/TimeClock/PostTimeClock?Database=CV_CORVETH HTTP/1.1\r\n"
      "Content-Type: application/vnd.embarcadero.firedac+json\r\nContent-Length: ";
  TRawConnection trickler(server.Port());
  QVERIFY(trickler.Send(head + "290000\r\n\r\n{"));
  std::vector<int> statuses(3, 0);
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i)
    senders.emplace_back([&, i] {
      TRawConnection c(server.Port());
      constexpr int Length = 200 * 1024;
      if (c.Send(head + QByteArray::number(Length) + "\r\n\r\n") && c.Send(QByteArray(Length, 'x')))
        statuses[size_t(i)] = TRawConnection::StatusOf(c.ReadHead());
    });
  for (std::thread &t : senders)
    t.join();
  // Each body arrived whole and went on to the session check.
  QCOMPARE(statuses, std::vector<int>(3, 401));
}

// A body that waits for the budget without a byte read waits no longer than a complete request
// waits for a worker, however long its minimum rate would let it stay.
void tst_QvxServer::aBodyWaitsForTheBudgetAsLongAsARequest()
{
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  options.Http.BodyBudget = 100 * 1024;
  options.Http.BodyWindowMs = 60000;
  options.Http.QueueMs = 500;
  TQvxServer server(options);
  server.Start();
  const QByteArray head =
      "POST /RADServer11/EMSServer.dll/TimeClock/PostTimeClock?Database=CV_CORVETH HTTP/1.1\r\n"
      "Content-Type: application/vnd.embarcadero.firedac+json\r\nContent-Length: ";
  // More than the budget in all, and none of them ends: whoever does not fit waits.
  std::vector<std::unique_ptr<TRawConnection>> bodies;
  for (const auto &[length, sent] :
       {std::pair{90000, 80000}, std::pair{60000, 40000}, std::pair{60000, 40000}}) {
    bodies.push_back(std::make_unique<TRawConnection>(server.Port()));
    QVERIFY(bodies.back()->Send(head + QByteArray::number(length) + "\r\n\r\n" + QByteArray(sent, 'x')));
  }
  std::vector<pollfd> fds;
  for (const auto &c : bodies)
    fds.push_back(pollfd{c->Fd(), POLLIN, 0});
  QVERIFY2(::poll(fds.data(), nfds_t(fds.size()), 10000) > 0, "no waiting body was answered");
  for (size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents & POLLIN)
      QCOMPARE(TRawConnection::StatusOf(bodies[i]->ReadHead()), 503);
}

void tst_QvxServer::stopDoesNotWaitForIdleConnections()
{
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  options.Http.IdleMs = 60000;
  options.Http.HeaderMs = 60000;
  TQvxServer server(options);
  server.Start();
  TRawConnection idle(server.Port());
  QVERIFY(idle.Send("POST /RADServer11/EMSServer.dll/users/logout HTTP/1.1\r\nContent-Length: 0\r\n\r\n"));
  QCOMPARE(idle.ReadAnswer(), 200); // and the connection stays open
  TRawConnection halfway(server.Port());
  QVERIFY(halfway.Send("GET / HTTP/1.1\r\n"));
  QElapsedTimer timer;
  timer.start();
  server.Stop();
  // Long before either connection would have timed out.
  QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
  QCOMPARE(idle.ReadAll(), QByteArray());
}

void tst_QvxServer::portInUseChangesNothing()
{
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  options.Port = FServer->Port();
  TQvxServer second(options);
  try {
    second.Start();
    QFAIL("a second server started on a port in use");
  } catch (const Exception &e) {
    QVERIFY2(e.Message().contains(QString::fromLocal8Bit(std::strerror(EADDRINUSE))),
             qPrintable(e.Message()));
  }
  QVERIFY(!QFileInfo::exists(options.DataDir));
  QCOMPARE(Get("TimeClock/GetShifts", {{"Database", "CV_CORVETH"}}, FAdmin).Status, 200);
}

void tst_QvxServer::sessionsEndWhenIdle()
{
  QTemporaryDir dir;
  TServerOptions options = DemoOptions(dir);
  options.SessionIdleSeconds = 1;
  auto server = std::make_unique<TQvxServer>(options);
  server->Start();
  auto shifts = [&](const QString &token) {
    httplib::Client client("127.0.0.1", server->Port());
    const httplib::Result r = client.Get(Base + "TimeClock/GetShifts", {{"Database", "CV_CORVETH"}},
                                         {{"X-Embarcadero-Session-Token", token.toStdString()}});
    return r ? r->status : 0;
  };
  auto login = [&] {
    httplib::Client client("127.0.0.1", server->Port());
    const httplib::Result r =
        client.Post(Base + "users/login", R"({"username":"admin","password":"demo"})", "application/json");
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body))[QStringLiteral("sessionToken")]
                   .toString()
             : QString();
  };
  const QString used = login();
  const QString unused = login();
  QCOMPARE(shifts(used), 200);
  {
    // The file holds sessions, but no token in the clear.
    QSqlDatabase users = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sessions"));
    users.setDatabaseName(
        QDir(options.DataDir).filePath(TServerDatabases::UsersDatabase + QStringLiteral(".sqlite")));
    QVERIFY(users.open());
    QSqlQuery q(users);
    QVERIFY(q.exec(
        QStringLiteral("SELECT COUNT(*), SUM(TOKEN_HASH IN ('%1', '%2')) FROM SESSIONS").arg(used, unused)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(1).toInt(), 0);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("sessions"));
  // Use keeps a session alive, also across a restart.
  for (int i = 0; i < 3; ++i) {
    Pass(400ms);
    QCOMPARE(shifts(used), 200);
  }
  server->Stop();
  server = std::make_unique<TQvxServer>(options);
  server->Start();
  QCOMPARE(shifts(used), 200);
  QCOMPARE(shifts(unused), 401); // idle for over a second by now
  Pass(1500ms);
  QCOMPARE(shifts(used), 401);
}

void tst_QvxServer::failedLoginsSlowDown()
{
  auto attempt = [&](const char *password) {
    httplib::Client client("127.0.0.1", FServer->Port());
    const std::string body = std::string(R"({"username":"yard","password":")") + password + "\"}";
    const httplib::Result r = client.Post(Base + "users/login", body, "application/json");
    return r ? std::tuple{r->status, r->get_header_value("Retry-After"),
                          QJsonDocument::fromJson(
                              QByteArray::fromStdString(r->body))[QStringLiteral("description")]
                              .toString()}
             : std::tuple{0, std::string(), QString()};
  };
  for (int i = 0; i < 5; ++i)
    QCOMPARE(std::get<0>(attempt("guess")), 401);
  QCOMPARE(std::get<0>(attempt("guess")), 401);                 // the sixth sets the first wait
  const auto [status, retryAfter, description] = attempt("pw"); // even the right password waits
  QCOMPARE(status, 429);
  QCOMPARE(retryAfter, std::string("1"));
  QCOMPARE(description, QStringLiteral("Too many failed logins; try again in 1 second"));
  QCOMPARE(Login(QStringLiteral("clerk")).isEmpty(), false); // other users are not held
  Pass(1100ms);
  QCOMPARE(std::get<0>(attempt("pw")), 200);
  QCOMPARE(std::get<0>(attempt("guess")), 401); // the success cleared the count
}

// The status of a login of `user` sent from the loopback address `from`.
int LoginFrom(int port, const char *from, const QString &user, const QString &password)
{
  TRawConnection c(port, from);
  if (!c.Connected())
    return 0;
  const QByteArray body =
      QJsonDocument(QJsonObject{{QStringLiteral("username"), user}, {QStringLiteral("password"), password}})
          .toJson(QJsonDocument::Compact);
  c.Send("POST " + QByteArray::fromStdString(Base) +
         "users/login HTTP/1.1\r\nHost: x\r\n"
         "Content-Type: application/json\r\nConnection: close\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body);
  return TRawConnection::StatusOf(c.ReadAll());
}

void tst_QvxServer::guessingLeavesTheOwnerIn_data()
{
  // The owner logs in from 127.0.0.1 first; then others fail, then the owner tries again.
  QTest::addColumn<QString>("guesses"); // "rotating": admin from ever new addresses; "spray": many names here
  QTest::addColumn<QString>("from");    // of the later attempt with the right password
  QTest::addColumn<int>("status");
  QTest::newRow("rotating addresses, owner's address")
      << QStringLiteral("rotating") << QStringLiteral("127.0.0.1") << 200;
  QTest::newRow("rotating addresses, a new address")
      << QStringLiteral("rotating") << QStringLiteral("127.0.3.1") << 429;
  QTest::newRow("many names from the owner's address")
      << QStringLiteral("spray") << QStringLiteral("127.0.0.1") << 200;
}

void tst_QvxServer::guessingLeavesTheOwnerIn()
{
  QFETCH(QString, guesses);
  QFETCH(QString, from);
  QFETCH(int, status);

  Pass(16min); // no count of earlier cases
  const int port = FServer->Port();
  QCOMPARE(LoginFrom(port, "127.0.0.1", QStringLiteral("admin"), QStringLiteral("demo")), 200);
  for (int i = 0; i < 25; ++i) {
    const QByteArray address = guesses == u"rotating" ? "127.0.1." + QByteArray::number(i + 1) : "127.0.0.1";
    const QString name = guesses == u"rotating" ? QStringLiteral("admin") : QStringLiteral("nobody%1").arg(i);
    const int got = LoginFrom(port, address.constData(), name, QStringLiteral("guess"));
    QVERIFY2(got == 401 || got == 429, qPrintable(QString::number(got)));
  }
  QCOMPARE(LoginFrom(port, from.toLatin1().constData(), QStringLiteral("admin"), QStringLiteral("demo")),
           status);
  Pass(16min);
}

QTEST_GUILESS_MAIN(tst_QvxServer)
#include "tst_QvxServer.moc"
