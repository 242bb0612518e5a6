#include "QvxServer.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

#include "CompanyWebService.h"
#include "HttpFront.h"
#include "Inspections.h"
#include "LoginThrottle.h"
#include "MapsApi.h"
#include "Resources.h"
#include "ResponseCache.h"
#include "ServerDatabases.h"
#include "Sessions.h"
#include "codec/FDJson.h"

const QString TQvxServer::BasePath = QStringLiteral("RADServer11/EMSServer.dll");

namespace {

const char *const FireDacJson = "application/vnd.embarcadero.firedac+json";
const char *const SessionHeader = "X-Embarcadero-Session-Token";

QString FromUtf8(const std::string &s)
{
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void Log(const QString &line)
{
  std::fprintf(stderr, "qvx-server: %s\n", line.toLocal8Bit().constData());
}

void SendJson(httplib::Response &res, int status, const QJsonObject &body)
{
  res.status = status;
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  res.set_content(bytes.constData(), size_t(bytes.size()), "application/json");
}

void SendError(httplib::Response &res, int status, const QString &error, const QString &description)
{
  SendJson(res, status,
           QJsonObject{{QStringLiteral("error"), error}, {QStringLiteral("description"), description}});
}

[[noreturn]] void Unauthorized(const QString &description)
{
  throw EHttpError(401, QStringLiteral("Unauthorized"), description);
}

// SQLite's words for a file it cannot grow or change.
bool CannotWrite(const QString &text)
{
  for (const char *reason : {"database or disk is full", "disk I/O error", "readonly database"})
    if (text.contains(QLatin1String(reason), Qt::CaseInsensitive))
      return true;
  return false;
}

// A failure of the server's own: the client learns only whether the server can no longer write.
EHttpError ServerError(const QString &detail)
{
  Log(detail);
  if (CannotWrite(detail))
    return EHttpError(507, QStringLiteral("Insufficient Storage"),
                      QStringLiteral("The server cannot write its data (the disk may be full); nothing was "
                                     "stored. Try again later."));
  return EHttpError(500, QStringLiteral("Internal Server Error"),
                    QStringLiteral("The request could not be completed"));
}

[[noreturn]] void ServerFailure(const QString &detail)
{
  throw ServerError(detail);
}

// The body's media type must be `expected` (parameters such as the charset aside).
void RequireMediaType(const httplib::Request &req, const char *expected)
{
  const QString type = FromUtf8(req.get_header_value("Content-Type")).section(u';', 0, 0).trimmed();
  if (type.compare(QLatin1String(expected), Qt::CaseInsensitive) != 0)
    throw EHttpError(415, QStringLiteral("Unsupported Media Type"),
                     QStringLiteral("The body must be %1").arg(QLatin1String(expected)));
}

// A request parameter; null when absent.
QString Param(const httplib::Request &req, const char *name)
{
  if (!req.has_param(name))
    return QString();
  return FromUtf8(req.get_param_value(name));
}

qint64 ParseInteger(const QString &text, const QString &name)
{
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
    BadRequest(QStringLiteral("%1 must be an integer").arg(name));
  return value;
}

qint64 ParseDate(const QString &text, const QString &name)
{
  const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("M/d/yyyy"));
  if (!date.isValid())
    BadRequest(QStringLiteral("%1 must be a date as mm/dd/yyyy").arg(name));
  return TDateTime::FromQDate(date).Ms();
}

// Ends a cached statement's read when the scope ends, also on a refusal, so that no connection
// keeps an old snapshot of the file open.
class TStatementScope {
public:
  explicit TStatementScope(QSqlQuery &query) : FQuery(query) {}
  ~TStatementScope() { FQuery.finish(); }
  TStatementScope(const TStatementScope &) = delete;
  TStatementScope &operator=(const TStatementScope &) = delete;

private:
  QSqlQuery &FQuery;
};

// A value as read by the client, in the stored form to compare with; the length of text the
// column takes now does not matter for a comparison.
QVariant ComparableValue(const TServerColumn &column, const TFDValue &wire)
{
  TServerColumn unbounded = column;
  unbounded.Size = 0;
  return StoredValue(unbounded, wire);
}

// The condition that the record of the key, the first of `values`, still holds `originals`; their
// values are appended to `values`.
QString StillAsRead(const TPostResource &resource, const std::map<QString, QVariant> &originals,
                    std::vector<QVariant> &values)
{
  QString where = QStringLiteral("%1 = ?").arg(resource.KeyColumn);
  for (const auto &[name, original] : originals) {
    const QString &column = name; // clang before 16 cannot capture a structured binding
    const bool dateTime =
        std::any_of(resource.Columns.begin(), resource.Columns.end(), [&](const TServerColumn &c) {
          return c.Name == column && c.Kind == TColumnKind::DateTime;
        });
    // Date-times travel in whole seconds.
    where += dateTime ? QStringLiteral(" AND %1 / 1000 IS ? / 1000").arg(name)
                      : QStringLiteral(" AND %1 IS ?").arg(name);
    values.push_back(original);
  }
  return where;
}

bool RecordExists(QSqlDatabase &db, const TPostResource &resource, const QVariant &key)
{
  QSqlQuery q(db);
  q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(resource.TableName, resource.KeyColumn));
  q.addBindValue(key);
  return q.exec() && q.next();
}

// Writes one row of a post (its columns checked against the resource's, every value bound) and returns
// the statement, for the rows it changed and the key it gave; none for a change of no column.
std::optional<QSqlQuery> ExecuteRow(const TPostResource &resource, const TPostRow &post,
                                    const std::map<QString, QVariant> &originals, QSqlDatabase &db)
{
  // Column names come from the resource table only; every value is bound.
  QStringList names;
  std::vector<QVariant> values;
  for (const auto &[name, value] : post.Values) {
    const QString &column = name; // clang before 16 cannot capture a structured binding
    const bool known = std::any_of(resource.Columns.begin(), resource.Columns.end(),
                                   [&](const TServerColumn &c) { return c.Name == column; });
    if (known) {
      names << name;
      values.push_back(value);
    }
  }
  QSqlQuery q(db);
  QString sql;
  switch (post.Action) {
  case TPostAction::Insert: {
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
      marks << QStringLiteral("?");
    sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(resource.TableName)
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(resource.TableName, names.join(u','), marks.join(u','));
    break;
  }
  case TPostAction::Modify: {
    if (names.isEmpty())
      return std::nullopt;
    // Applied only where every changed column still holds what the client read, so that a
    // change made meanwhile by someone else is never overwritten unseen.
    values.push_back(post.Key);
    sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
              .arg(resource.TableName, names.join(QStringLiteral(" = ?, ")),
                   StillAsRead(resource, originals, values));
    break;
  }
  case TPostAction::Delete:
    values = {post.Key};
    sql = QStringLiteral("DELETE FROM %1 WHERE %2")
              .arg(resource.TableName, StillAsRead(resource, originals, values));
    break;
  }
  if (!q.prepare(sql))
    ServerFailure(QStringLiteral("Cannot prepare a change: %1").arg(q.lastError().text()));
  for (const QVariant &v : values)
    q.addBindValue(v);
  if (!q.exec()) {
    const QString text = q.lastError().text();
    if (text.contains(QLatin1String("constraint"), Qt::CaseInsensitive))
      throw EHttpError(409, QStringLiteral("Conflict"),
                       QStringLiteral("The change breaks a rule of the data"));
    ServerFailure(QStringLiteral("A change failed: %1").arg(text));
  }
  return q;
}

} // namespace

class TQvxServer::TImpl {
public:
  explicit TImpl(TServerOptions options)
      : Options(std::move(options)), Dbs(Options.DataDir),
        Sessions(Dbs, std::chrono::seconds(std::max(1, Options.SessionIdleSeconds)), Options.Clock),
        Cache(TServerDatabases::CompanyDatabases()), DummyIterations(Options.PasswordIterations)
  {
    Routes();
  }

  TServerOptions Options;
  TServerDatabases Dbs;
  TSessionStore Sessions;
  TResponseCache Cache;
  TLoginThrottle Throttle;
  // The cost of checking a password of an unknown user: that of the stored hashes.
  std::atomic<int> DummyIterations;
  TSmsService Sms{Options.Sms, Options.Clock};
  static constexpr size_t LargeRows = 5000;
  static constexpr qsizetype LargeAnswer = 8 * 1024 * 1024;
  // The longest a post's rows may take to check (its pictures decoded), and the longest a request
  // waits for a file's write lock.
  static constexpr auto PostCheckTime = std::chrono::seconds(10);
  static constexpr auto WriteWait = std::chrono::seconds(15);
  THttpFront Http{Options.Http};
  bool Running = false;
  int BoundPort = 0;
  bool DemoUsers = false;

  void Routes();
  void Guarded(const httplib::Request &req, httplib::Response &res,
               const std::function<void(const httplib::Request &, httplib::Response &)> &handler);
  void Login(const httplib::Request &req, httplib::Response &res);
  void Logout(const httplib::Request &req, httplib::Response &res);
  void Load(const QString &path, const httplib::Request &req, httplib::Response &res);
  void Post(const QString &path, const httplib::Request &req, httplib::Response &res);
  // `memory`: an earlier answer's bytes to write this one into.
  QByteArray Query(const TLoadResource &resource, const QString &database,
                   const std::vector<std::pair<QString, QVariant>> &bound, QByteArray memory);

  std::pair<QString, TSession> Authenticate(const httplib::Request &req);
  QString ServerRoot(const httplib::Request &req) const;
  QString DatabaseOf(const httplib::Request &req);
  TUserContext UserIn(const QString &database, const TSession &session, TAccess access);
  std::optional<TUserContext> FindUserIn(const QString &database, const TSession &session);
  // A delta row as it will be applied, with what the client read of the columns it changes.
  struct TPreparedRow {
    TPostRow Post;
    std::map<QString, QVariant> Originals;
    QVariant ClientKey; // a new row's key as the client numbered it
    QVariant AheadKey;  // the key of a new row written ahead of the post's own transaction
  };
  // Converts and checks the rows without the database, before the write lock is taken.
  std::vector<TPreparedRow> PrepareRows(const TPostResource &resource, const TFDTable &table,
                                        const std::vector<const TFDRow *> &rows, const TPostContext &ctx,
                                        const QString &token, const QString &database);
  void ApplyRows(const TPostResource &resource, std::vector<TPreparedRow> &rows, TPostContext &ctx,
                 const QString &token, const QString &database);
  // The file's write lock for a request that may take it several times: it waits WriteWait at most
  // in all (`waited` so far), else 503.
  std::unique_lock<TWriteLock> TakeWriteLock(const QString &database,
                                             std::chrono::steady_clock::duration &waited);
  // Writes the new rows of a resource with a PendingTable, each in a transaction of its own, listed
  // there; RemoveWrittenAhead takes them out again when the post is refused after all.
  void WriteAhead(const TPostResource &resource, std::vector<TPreparedRow> &rows, TPostContext &ctx,
                  const QString &database, std::chrono::steady_clock::duration &waited);
  void RemoveWrittenAhead(const TPostResource &resource, const std::vector<TPreparedRow> &rows,
                          const QString &database) noexcept;
};

void TQvxServer::TImpl::Routes()
{
  const std::string base = "/" + BasePath.toStdString() + "/";
  const std::string pattern = "/RADServer11/EMSServer\\.dll/(.+)";
  auto wrap = [this](auto handler) {
    return
        [this, handler](const httplib::Request &req, httplib::Response &res) { Guarded(req, res, handler); };
  };
  Http.Post(base + "users/login", wrap([this](const auto &req, auto &res) { Login(req, res); }));
  Http.Post(base + "users/logout", wrap([this](const auto &req, auto &res) { Logout(req, res); }));
  Http.Post(base + "users/_logout", wrap([this](const auto &req, auto &res) { Logout(req, res); }));
  Http.Get(pattern, wrap([this](const auto &req, auto &res) { Load(FromUtf8(req.matches[1]), req, res); }));
  Http.Post(pattern, wrap([this](const auto &req, auto &res) { Post(FromUtf8(req.matches[1]), req, res); }));
  // Ten camera pictures go in one post: 2,048 x 1,536 at most, as PNG no larger than their pixels
  // even when all noise, each sent as hex text in the delta. Only a signed-in device may send that
  // much, so its session is checked before the body is read.
  constexpr size_t cameraPicture = 2048 * 1536 * 3 + 64 * 1024;
  constexpr size_t attachmentsBody = 10 * cameraPicture * 2 + 1024 * 1024;
  static_assert(attachmentsBody <= THttpLimits().BodyBudget);
  Http.AllowLargeBody(
      "/RADServer11/EMSServer\\.dll/Capture/PostAttachments", attachmentsBody,
      [this](const httplib::Request &req) -> std::optional<std::pair<int, std::string>> {
        try {
          Authenticate(req);
          return std::nullopt;
        } catch (const EHttpError &e) {
          return std::make_pair(e.Status(), e.Message().toStdString());
        } catch (const std::exception &e) {
          Log(QStringLiteral("Checking a session failed: %1").arg(QString::fromUtf8(e.what())));
          return std::make_pair(500, std::string("The request could not be completed"));
        }
      });
  Sms.Register(Http);
  RegisterMapsApi(Http);
  RegisterCompanyWebService(Http, Dbs);
  Inspections::RegisterReport(Http, Dbs, [this](const httplib::Request &req, const QString &database) {
    return UserIn(database, Authenticate(req).second, TAccess::Session);
  });

  // Only failures are logged, by path: query strings and bodies carry user data.
  Http.SetLogger([](const httplib::Request &req, const httplib::Response &res) {
    if (res.status >= 400)
      Log(QStringLiteral("%1 %2 -> %3").arg(FromUtf8(req.method), FromUtf8(req.path)).arg(res.status));
  });

  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = Options.Threads > 0 ? size_t(Options.Threads) : std::max<size_t>(8, 2 * hardware);
  Http.Limits().Workers = int(threads);
}

void TQvxServer::TImpl::Guarded(
    const httplib::Request &req, httplib::Response &res,
    const std::function<void(const httplib::Request &, httplib::Response &)> &handler)
{
  try {
    handler(req, res);
  } catch (const EHttpError &e) {
    SendError(res, e.Status(), e.Error(), e.Message());
  } catch (const std::exception &e) {
    const EHttpError error =
        ServerError(QStringLiteral("%1 failed: %2").arg(FromUtf8(req.path), QString::fromUtf8(e.what())));
    SendError(res, error.Status(), error.Error(), error.Message());
  }
}

QString TQvxServer::TImpl::ServerRoot(const httplib::Request &req) const
{
  // The address the client's connection reached, never its Host header: a company's web-service
  // address must not be one that any client can name.
  if (!req.local_addr.empty() && req.local_port > 0)
    return QStringLiteral("http://%1:%2").arg(FromUtf8(req.local_addr)).arg(req.local_port);
  return QStringLiteral("http://%1:%2").arg(Options.Host).arg(BoundPort);
}

std::pair<QString, TSession> TQvxServer::TImpl::Authenticate(const httplib::Request &req)
{
  const QString token = FromUtf8(req.get_header_value(SessionHeader));
  if (token.isEmpty())
    Unauthorized(QStringLiteral("A session token is required"));
  const std::optional<TSession> session = Sessions.Find(token);
  if (!session)
    Unauthorized(QStringLiteral("The session is not valid"));
  return {token, *session};
}

QString TQvxServer::TImpl::DatabaseOf(const httplib::Request &req)
{
  const QString database = Param(req, "Database");
  if (database.isEmpty())
    BadRequest(QStringLiteral("Database is required"));
  if (!TServerDatabases::IsCompanyDatabase(database))
    NotFound(QStringLiteral("Unknown database"));
  return database;
}

TUserContext TQvxServer::TImpl::UserIn(const QString &database, const TSession &session, TAccess access)
{
  const std::optional<TUserContext> user = FindUserIn(database, session);
  if (!user)
    Forbidden(QStringLiteral("The user has no access to this database"));
  if (access == TAccess::TimeClock && !user->TimeClockAccess)
    Forbidden(QStringLiteral("The user has no time-clock access"));
  return *user;
}

std::optional<TUserContext> TQvxServer::TImpl::FindUserIn(const QString &database, const TSession &session)
{
  QSqlQuery &q = Dbs.Prepared(database, QStringLiteral("SELECT USER_LOGIN_ID, DEPARTMENT_ID, TimeClockAccess "
                                                       "FROM SECURITY WHERE EMS_USER_ID = ?"));
  TStatementScope scope(q);
  q.bindValue(0, session.EmsUserId);
  if (!q.exec())
    ServerFailure(QStringLiteral("Reading a security record failed: %1").arg(q.lastError().text()));
  if (!q.next())
    return std::nullopt;
  TUserContext user;
  user.EmsUserId = session.EmsUserId;
  user.UserName = session.UserName;
  user.UserLoginID = q.value(0).toLongLong();
  user.DepartmentID = q.value(1).toLongLong();
  user.TimeClockAccess = q.value(2).toString() == QLatin1String("T");
  return user;
}

void TQvxServer::TImpl::Login(const httplib::Request &req, httplib::Response &res)
{
  RequireMediaType(req, "application/json");
  QJsonParseError error;
  const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
  if (error.error != QJsonParseError::NoError || !body.isObject())
    BadRequest(QStringLiteral("The body must be a JSON object with username and password"));
  const QString username = body[QStringLiteral("username")].toString();
  const QString password = body[QStringLiteral("password")].toString();
  const QString address = FromUtf8(req.remote_addr);
  if (const int wait = Throttle.Wait(username, address, ClockNow(Options.Clock)); wait > 0) {
    res.set_header("Retry-After", std::to_string(wait));
    throw EHttpError(429, QStringLiteral("Too Many Requests"),
                     wait == 1 ? QStringLiteral("Too many failed logins; try again in 1 second")
                               : QStringLiteral("Too many failed logins; try again in %1 seconds").arg(wait));
  }

  QSqlQuery &q = Dbs.Prepared(TServerDatabases::UsersDatabase,
                              QStringLiteral("SELECT EMS_USER_ID, USERNAME, PASSWORD_HASH, CREATED, CREATOR "
                                             "FROM EMS_USERS WHERE USERNAME = ?"));
  TStatementScope scope(q);
  q.bindValue(0, username);
  if (!q.exec())
    ServerFailure(QStringLiteral("Reading the users failed: %1").arg(q.lastError().text()));
  const bool found = !username.isEmpty() && q.next();
  const QString id = found ? q.value(0).toString() : QString();
  const QString name = found ? q.value(1).toString() : QString();
  const QString hash = found ? q.value(2).toString() : QString();
  const QString created = found ? q.value(3).toString() : QString();
  const QString creator = found ? q.value(4).toString() : QString();
  q.finish();
  if (!found)
    Passwords::VerifyNothing(password, DummyIterations);
  if (!found || !Passwords::VerifyPassword(password, hash)) {
    Throttle.Failed(username, address, ClockNow(Options.Clock));
    Unauthorized(QStringLiteral("Invalid username or password"));
  }
  Throttle.Succeeded(username, address, ClockNow(Options.Clock));

  const QString token = Sessions.Create(TSession{id, name});
  SendJson(res, 200,
           QJsonObject{{QStringLiteral("_id"), id},
                       {QStringLiteral("username"), name},
                       {QStringLiteral("sessionToken"), token},
                       {QStringLiteral("_meta"),
                        QJsonObject{{QStringLiteral("creator"), creator.isEmpty() ? QJsonValue() : creator},
                                    {QStringLiteral("created"), created}}}});
}

void TQvxServer::TImpl::Logout(const httplib::Request &req, httplib::Response &res)
{
  // Logging out of a session that no longer exists is not an error: the outcome is the same.
  const QString token = FromUtf8(req.get_header_value(SessionHeader));
  if (!token.isEmpty())
    Sessions.Remove(token);
  res.status = 200;
}

void TQvxServer::TImpl::Load(const QString &path, const httplib::Request &req, httplib::Response &res)
{
  const TLoadResource *resource = FindLoadResource(path);
  if (!resource)
    NotFound(QStringLiteral("Unknown resource"));
  const auto [token, session] = Authenticate(req);
  const QString database = DatabaseOf(req);
  // A user without a record in this company reads no rows of a resource of their own record.
  const std::optional<TUserContext> found = resource->Access == TAccess::OwnRecord
                                                ? FindUserIn(database, session)
                                                : UserIn(database, session, resource->Access);
  const TUserContext user = found.value_or(TUserContext{session.EmsUserId, session.UserName});

  // The values of the placeholders, checked before anything is read.
  std::vector<std::pair<QString, QVariant>> bound;
  for (const TServerParam &p : resource->Params) {
    const QString placeholder = QLatin1Char(':') + p.Name;
    const QString text = Param(req, p.Name.toUtf8().constData());
    switch (p.Source) {
    case TParamSource::Query:
      if (text.trimmed().isEmpty())
        bound.emplace_back(placeholder, QVariant());
      else if (p.Kind == TParamKind::Integer)
        bound.emplace_back(placeholder, ParseInteger(text, p.Name));
      else if (p.Kind == TParamKind::Date)
        bound.emplace_back(placeholder, ParseDate(text, p.Name));
      else
        bound.emplace_back(placeholder, text);
      break;
    case TParamSource::OwnDepartment:
      if (!text.trimmed().isEmpty() && ParseInteger(text, p.Name) != user.DepartmentID)
        Forbidden(QStringLiteral("Only the user's own department can be read"));
      bound.emplace_back(placeholder, user.DepartmentID);
      break;
    case TParamSource::OwnUser:
      bound.emplace_back(placeholder, found ? QVariant(user.UserLoginID) : QVariant());
      break;
    case TParamSource::OwnName:
      if (!text.isEmpty() && text.compare(user.UserName, Qt::CaseInsensitive) != 0)
        Forbidden(QStringLiteral("Only the user's own record can be read"));
      break;
    case TParamSource::ServerRoot:
      bound.emplace_back(placeholder, ServerRoot(req));
      break;
    }
  }

  // The answer depends on the resource and the bound values alone.
  QString key = path;
  for (const auto &[placeholder, value] : bound) {
    const QString text = value.toString();
    key += value.isNull() ? QStringLiteral("|null") : QStringLiteral("|%1:%2").arg(text.size()).arg(text);
  }
  const quint64 generation = Cache.Generation(database);
  QByteArray bytes = Cache.Find(database, key, generation);
  if (bytes.isEmpty()) {
    bytes = Query(*resource, database, bound, Cache.TakeSpare(database, key));
    // The rows of a large answer leave free memory in this worker's heap, which the allocator would
    // keep for good: give it back now. A day's answer (a few MB) keeps it: the next load of the day,
    // after every post, reuses it instead of faulting every page of it in again.
    if (bytes.size() > LargeAnswer)
      malloc_trim(0);
    Cache.Store(database, key, generation, bytes);
  }
  res.status = 200;
  res.set_content(bytes.constData(), size_t(bytes.size()), FireDacJson);
}

QByteArray TQvxServer::TImpl::Query(const TLoadResource &resource, const QString &database,
                                    const std::vector<std::pair<QString, QVariant>> &bound, QByteArray memory)
{
  QSqlQuery &q = Dbs.Prepared(database, resource.Sql);
  TStatementScope scope(q);
  for (const auto &[placeholder, value] : bound)
    q.bindValue(placeholder, value);
  if (!q.exec())
    ServerFailure(QStringLiteral("%1 failed: %2").arg(resource.Path, q.lastError().text()));

  TFDDocument doc;
  doc.Tables.emplace_back();
  TFDTable &table = doc.Tables.back();
  table.Name = resource.QueryName;
  table.SourceName = resource.SourceName;
  table.SourceID = 1;
  table.Columns = resource.WireColumns;
  const size_t columns = resource.Columns.size();
  // An answer is built in memory several times its size: one large answer at a time, and none while
  // answers not yet taken by slow readers hold their bound, bounds the server's memory however many
  // clients ask for a large range at once; small ones never wait.
  for (bool more = q.next(); more; more = q.next()) {
    if (table.Rows.size() == LargeRows && !Http.ReserveAnswerRoom(std::chrono::milliseconds(0))) {
      // No room yet: the rows read so far are let go while it waits (twenty loads waiting held
      // 300 MB of them), and read again once there is room.
      table.Rows = std::vector<TFDRow>();
      q.finish();
      malloc_trim(0);
      if (!Http.ReserveAnswerRoom(std::chrono::seconds(15)))
        throw EHttpError(503, QStringLiteral("Service Unavailable"),
                         QStringLiteral("The server is busy; try again shortly"));
      if (!q.exec())
        ServerFailure(QStringLiteral("%1 failed: %2").arg(resource.Path, q.lastError().text()));
      continue;
    }
    TFDRow &row = table.Rows.emplace_back();
    row.RowID = int(table.Rows.size()) - 1;
    row.HasOriginal = true;
    row.Original.reserve(columns);
    for (size_t i = 0; i < columns; ++i)
      row.Original.push_back(WireValue(resource.Columns[i].Kind, q.value(int(i))));
  }
  q.finish();
  QByteArray bytes = FDJsonWrite(doc, std::move(memory));
  doc = TFDDocument();
  return bytes;
}

void TQvxServer::TImpl::Post(const QString &path, const httplib::Request &req, httplib::Response &res)
{
  const TPostResource *resource = FindPostResource(path);
  if (!resource)
    NotFound(QStringLiteral("Unknown resource"));
  const auto [token, session] = Authenticate(req);
  const QString database = DatabaseOf(req);
  TPostContext ctx;
  ctx.User = UserIn(database, session, resource->Access);

  if (req.body.empty())
    BadRequest(QStringLiteral("The body must hold the changes"));
  RequireMediaType(req, FireDacJson);
  TFDDocument doc;
  try {
    doc = FDJsonRead(QByteArrayView(req.body.data(), qsizetype(req.body.size())));
  } catch (const EFDJsonError &e) {
    BadRequest(QStringLiteral("The changes cannot be read: %1").arg(e.Message()));
  }
  const TFDTable *table = doc.FindTable(resource->QueryName);
  if (!table && doc.Tables.size() == 1)
    table = &doc.Tables.front();
  if (!table)
    BadRequest(QStringLiteral("The changes hold no table %1").arg(resource->QueryName));

  // The journal gives the order of the changes; changed rows it does not list follow in row order.
  std::vector<const TFDRow *> rows;
  for (const TFDChange &change : doc.Changes) {
    if (change.TabID != table->TabID)
      continue;
    for (const TFDRow &row : table->Rows)
      if (row.RowID == change.RowID && std::find(rows.begin(), rows.end(), &row) == rows.end())
        rows.push_back(&row);
  }
  for (const TFDRow &row : table->Rows)
    if (row.RowState != TFDRowState::Unchanged && std::find(rows.begin(), rows.end(), &row) == rows.end())
      rows.push_back(&row);

  // Pictures are checked here, outside the write lock, so a punch never waits for one.
  ctx.CheckBy = std::chrono::steady_clock::now() + PostCheckTime;
  std::vector<TPreparedRow> prepared = PrepareRows(*resource, *table, rows, ctx, token, database);

  std::chrono::steady_clock::duration waited{};
  try {
    WriteAhead(*resource, prepared, ctx, database, waited);
    const std::unique_lock lock = TakeWriteLock(database, waited);
    ctx.Db = Dbs.Connection(database);
    if (!ctx.Db.transaction())
      ServerFailure(QStringLiteral("Cannot start a transaction: %1").arg(ctx.Db.lastError().text()));
    try {
      ApplyRows(*resource, prepared, ctx, token, database);
      if (!Dbs.CommitCheckpointingLater(ctx.Db, database))
        ServerFailure(QStringLiteral("Cannot commit: %1").arg(ctx.Db.lastError().text()));
    } catch (...) {
      ctx.Db.rollback();
      throw;
    }
  } catch (...) {
    RemoveWrittenAhead(*resource, prepared, database); // the lock is given back by now
    throw;
  }
  Cache.Changed(database);
  res.status = 200;
}

std::vector<TQvxServer::TImpl::TPreparedRow>
TQvxServer::TImpl::PrepareRows(const TPostResource &resource, const TFDTable &table,
                               const std::vector<const TFDRow *> &rows, const TPostContext &ctx,
                               const QString &token, const QString &database)
{
  const TServerColumn *keyColumn = nullptr;
  std::vector<int> indexes; // of each resource column in the delta, -1 when absent
  for (const TServerColumn &c : resource.Columns) {
    indexes.push_back(table.ColumnIndex(c.Name));
    if (c.Name == resource.KeyColumn)
      keyColumn = &c;
  }
  if (std::all_of(indexes.begin(), indexes.end(), [](int i) { return i < 0; }))
    BadRequest(QStringLiteral("The changes name none of the columns of %1").arg(resource.QueryName));
  const int keyIndex = table.ColumnIndex(resource.KeyColumn);
  const int statusIndex =
      resource.DeleteStatusColumn.isEmpty() ? -1 : table.ColumnIndex(resource.DeleteStatusColumn);
  std::vector<TPreparedRow> prepared;
  for (const TFDRow *row : rows) {
    const std::vector<TFDValue> &current = row->HasCurrent ? row->Current : row->Original;
    const bool deletionRequest = statusIndex >= 0 && statusIndex < int(current.size()) &&
                                 std::holds_alternative<QString>(current[statusIndex]) &&
                                 std::get<QString>(current[statusIndex]) == u"D";

    TPostRow post;
    std::map<QString, QVariant> originals; // of the changed columns, as the client read them
    if (resource.AppendRows && row->RowState != TFDRowState::Deleted)
      post.Action = TPostAction::Insert;
    else if (row->RowState == TFDRowState::Deleted ||
             (row->RowState == TFDRowState::Modified && deletionRequest))
      post.Action = TPostAction::Delete;
    else if (row->RowState == TFDRowState::Inserted)
      post.Action = TPostAction::Insert;
    else
      post.Action = TPostAction::Modify;

    if (post.Action == TPostAction::Insert && deletionRequest)
      continue; // never stored, so nothing to delete
    if (post.Action == TPostAction::Insert && !resource.AllowInsert)
      Forbidden(QStringLiteral("New records cannot be added here"));
    if (post.Action == TPostAction::Delete && !resource.AllowDelete)
      Forbidden(QStringLiteral("Records cannot be deleted here"));
    if (post.Action != TPostAction::Delete && !row->HasCurrent)
      BadRequest(QStringLiteral("A changed row has no current values"));

    // The key: as stored for changes and deletions, as the client numbered it for new rows.
    QVariant key;
    if (keyIndex >= 0 && keyColumn && !resource.AppendRows) {
      const std::vector<TFDValue> &source = row->HasOriginal ? row->Original : row->Current;
      if (keyIndex < int(source.size()))
        key = StoredValue(*keyColumn, source[keyIndex]);
    }
    // A record this session added and changes again before reloading holds what the server
    // completed on insert, not what the client sent; only records read from a load are compared.
    bool compareOriginals = post.Action != TPostAction::Insert && row->HasOriginal;
    if (post.Action != TPostAction::Insert) {
      if (key.isNull())
        BadRequest(QStringLiteral("A changed row has no %1").arg(resource.KeyColumn));
      if (resource.ServerKey && key.toLongLong() < 0) {
        compareOriginals = false;
        const std::optional<qint64> real = Sessions.ResolveKey(token, database, key.toLongLong());
        if (!real)
          NotFound(QStringLiteral("The record with %1 %2 does not exist")
                       .arg(resource.KeyColumn)
                       .arg(key.toLongLong()));
        key = *real;
      }
      post.Key = key;
    }

    if (post.Action != TPostAction::Delete) {
      for (size_t i = 0; i < resource.Columns.size(); ++i) {
        const TServerColumn &c = resource.Columns[i];
        const int index = indexes[i];
        if (c.Key || index < 0 || index >= int(row->Current.size()))
          continue;
        if (post.Action == TPostAction::Modify && row->HasOriginal && index < int(row->Original.size()) &&
            row->Original[index] == row->Current[index])
          continue;
        post.Values[c.Name] = StoredValue(c, row->Current[index]);
        if (compareOriginals)
          originals[c.Name] =
              ComparableValue(c, index < int(row->Original.size()) ? row->Original[index] : TFDValue{});
      }
      if (post.Action == TPostAction::Insert && !resource.ServerKey) {
        if (key.isNull())
          BadRequest(QStringLiteral("A new row has no %1").arg(resource.KeyColumn));
        post.Values[resource.KeyColumn] = key;
      }
    } else if (compareOriginals) {
      // A deletion stands only while the record holds everything the client read of it.
      for (size_t i = 0; i < resource.Columns.size(); ++i) {
        const TServerColumn &c = resource.Columns[i];
        const int index = indexes[i];
        if (!c.Key && index >= 0)
          originals[c.Name] =
              ComparableValue(c, index < int(row->Original.size()) ? row->Original[index] : TFDValue{});
      }
    }

    if (resource.Check)
      resource.Check(ctx, post);
    const QVariant clientKey = post.Action == TPostAction::Insert ? key : QVariant();
    prepared.push_back(TPreparedRow{std::move(post), std::move(originals), clientKey, QVariant()});
  }
  return prepared;
}

void TQvxServer::TImpl::ApplyRows(const TPostResource &resource, std::vector<TPreparedRow> &rows,
                                  TPostContext &ctx, const QString &token, const QString &database)
{
  std::vector<std::pair<qint64, qint64>> newKeys; // temporary, real
  for (TPreparedRow &prepared : rows) {
    if (!prepared.AheadKey.isNull()) {
      // Written ahead: it becomes part of the data with this transaction.
      QSqlQuery q(ctx.Db);
      q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(resource.PendingTable, resource.KeyColumn));
      q.addBindValue(prepared.AheadKey);
      if (!q.exec() || q.numRowsAffected() != 1)
        ServerFailure(QStringLiteral("A row written ahead is not pending: %1").arg(q.lastError().text()));
      if (resource.ServerKey && !prepared.ClientKey.isNull())
        newKeys.emplace_back(prepared.ClientKey.toLongLong(), prepared.AheadKey.toLongLong());
      continue;
    }
    TPostRow &post = prepared.Post;
    const std::map<QString, QVariant> &originals = prepared.Originals;
    if (resource.BeforeApply)
      resource.BeforeApply(ctx, post);

    const std::optional<QSqlQuery> written = ExecuteRow(resource, post, originals, ctx.Db);
    if (!written)
      continue;
    const QSqlQuery &q = *written;
    if (post.Action != TPostAction::Insert && q.numRowsAffected() == 0 && !originals.empty() &&
        RecordExists(ctx.Db, resource, post.Key)) {
      QStringList changed;
      if (post.Action == TPostAction::Modify)
        for (const auto &[name, original] : originals)
          changed << name;
      throw EHttpError(
          409, QStringLiteral("Conflict"),
          QStringLiteral("The record with %1 %2 was changed by someone else after it was read%3; "
                         "nothing was stored. Reload and try again.")
              .arg(resource.KeyColumn)
              .arg(post.Key.toLongLong())
              .arg(changed.isEmpty() ? QString()
                                     : QStringLiteral(" (%1)").arg(changed.join(QStringLiteral(", ")))));
    }
    if (post.Action != TPostAction::Insert && q.numRowsAffected() == 0)
      NotFound(QStringLiteral("The record with %1 %2 does not exist")
                   .arg(resource.KeyColumn)
                   .arg(post.Key.toLongLong()));
    if (post.Action == TPostAction::Insert && resource.ServerKey && !prepared.ClientKey.isNull())
      newKeys.emplace_back(prepared.ClientKey.toLongLong(), q.lastInsertId().toLongLong());
  }
  for (const auto &[temporary, real] : newKeys)
    Sessions.RememberKey(token, database, temporary, real);
}

std::unique_lock<TWriteLock> TQvxServer::TImpl::TakeWriteLock(const QString &database,
                                                              std::chrono::steady_clock::duration &waited)
{
  const auto asked = std::chrono::steady_clock::now();
  std::unique_lock lock(Dbs.WriteLock(database), std::defer_lock);
  const bool taken = waited < WriteWait && lock.try_lock_for(WriteWait - waited);
  waited += std::chrono::steady_clock::now() - asked;
  if (!taken)
    throw EHttpError(503, QStringLiteral("Service Unavailable"),
                     QStringLiteral("The server is busy; try again shortly"));
  return lock;
}

void TQvxServer::TImpl::WriteAhead(const TPostResource &resource, std::vector<TPreparedRow> &rows,
                                   TPostContext &ctx, const QString &database,
                                   std::chrono::steady_clock::duration &waited)
{
  if (resource.PendingTable.isEmpty())
    return;
  for (TPreparedRow &row : rows) {
    if (row.Post.Action != TPostAction::Insert)
      continue;
    // The lock is asked for again for each row: a punch that came meanwhile goes first.
    const std::unique_lock lock = TakeWriteLock(database, waited);
    ctx.Db = Dbs.Connection(database);
    if (!ctx.Db.transaction())
      ServerFailure(QStringLiteral("Cannot start a transaction: %1").arg(ctx.Db.lastError().text()));
    try {
      if (resource.BeforeApply)
        resource.BeforeApply(ctx, row.Post);
      const QVariant key = ExecuteRow(resource, row.Post, row.Originals, ctx.Db)->lastInsertId();
      QSqlQuery pending(ctx.Db);
      pending.prepare(
          QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(resource.PendingTable, resource.KeyColumn));
      pending.addBindValue(key);
      if (!key.isValid() || !pending.exec())
        ServerFailure(QStringLiteral("Cannot list a row written ahead: %1").arg(pending.lastError().text()));
      if (!Dbs.CommitCheckpointingLater(ctx.Db, database))
        ServerFailure(QStringLiteral("Cannot commit: %1").arg(ctx.Db.lastError().text()));
      row.AheadKey = key;
    } catch (...) {
      ctx.Db.rollback();
      throw;
    }
    row.Post.Values.clear(); // its bytes are in the file now
  }
}

void TQvxServer::TImpl::RemoveWrittenAhead(const TPostResource &resource,
                                           const std::vector<TPreparedRow> &rows,
                                           const QString &database) noexcept
{
  std::vector<QVariant> keys;
  for (const TPreparedRow &row : rows)
    if (!row.AheadKey.isNull())
      keys.push_back(row.AheadKey);
  if (keys.empty())
    return;
  // When this fails (a full disk), the rows stay listed, which no reader shows, until the next start.
  try {
    std::unique_lock lock(Dbs.WriteLock(database), std::defer_lock);
    if (!lock.try_lock_for(WriteWait)) {
      Log(QStringLiteral("Rows of a refused post stay pending: the write lock is busy"));
      return;
    }
    QSqlDatabase db = Dbs.Connection(database);
    if (!db.transaction()) {
      Log(QStringLiteral("Rows of a refused post stay pending: %1").arg(db.lastError().text()));
      return;
    }
    QSqlQuery row(db), pending(db);
    row.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %2 IN (SELECT %2 FROM %3)")
                    .arg(resource.TableName, resource.KeyColumn, resource.PendingTable));
    pending.prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(resource.PendingTable, resource.KeyColumn));
    bool removed = true;
    for (const QVariant &key : keys) {
      row.bindValue(0, key);
      pending.bindValue(0, key);
      removed = removed && row.exec() && pending.exec();
    }
    if (!removed || !Dbs.CommitCheckpointingLater(db, database)) {
      Log(QStringLiteral("Rows of a refused post stay pending: %1")
              .arg(row.lastError().isValid()       ? row.lastError().text()
                   : pending.lastError().isValid() ? pending.lastError().text()
                                                   : db.lastError().text()));
      db.rollback();
    }
  } catch (const std::exception &e) {
    Log(QStringLiteral("Rows of a refused post stay pending: %1").arg(QString::fromUtf8(e.what())));
  }
}

TQvxServer::TQvxServer(TServerOptions options) : F(std::make_unique<TImpl>(std::move(options))) {}

TQvxServer::~TQvxServer()
{
  Stop();
}

void TQvxServer::ConfigureHeap()
{
  // Buffers of a megabyte and more (large answers, their copies into the reply, bodies) are mapped on
  // their own and given back when freed, so the memory of a year's load goes back to the system once
  // it is sent; left to itself the allocator raises that threshold after the first one and keeps each
  // later one in a heap arena. Smaller ones (a department's day) reuse heap memory, which is kept
  // rather than returned after every answer and faulted in again by the next.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Each arena keeps its own free memory (up to the trim threshold, and whatever is fragmented): one
  // per worker held 600 MB and more after a hundred large loads. Two serve the workers as fast.
  mallopt(M_ARENA_MAX, 2);
}

void TQvxServer::Start()
{
  // The port first: a server that cannot listen must not create or change any data.
  F->BoundPort = F->Http.Bind(F->Options.Host.toStdString(), F->Options.Port);
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(ClockNow(F->Options.Clock).time_since_epoch())
          .count();
  F->Dbs.Prepare(F->Options.Demo, F->Options.PasswordIterations, QDateTime::fromMSecsSinceEpoch(now));
  F->DemoUsers = F->Dbs.HasDemoUsers();
  F->Sessions.Prepare();
  if (const int usual = F->Dbs.UsualPasswordIterations(); usual > 0)
    F->DummyIterations = usual;
  F->Http.Start();
  F->Running = true;
}

void TQvxServer::Stop()
{
  if (!F->Running)
    return;
  F->Http.Stop();
  F->Running = false;
}

QString TQvxServer::Host() const
{
  return F->Options.Host;
}

int TQvxServer::Port() const
{
  return F->BoundPort;
}

bool TQvxServer::HasDemoUsers() const
{
  return F->DemoUsers;
}

const TSmsService &TQvxServer::Sms() const
{
  return F->Sms;
}

QString TQvxServer::BaseUrl() const
{
  return QStringLiteral("http://%1:%2/%3").arg(Host()).arg(Port()).arg(BasePath);
}
