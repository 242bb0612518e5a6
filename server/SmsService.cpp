/*
 * Answers POST requests for sending a message under an account. A request is accepted only after
 * its Basic credentials, the path's account, the content type, the form's size and encoding, the
 * required fields, the phone number shapes and the body's length have each passed, in that order.
 * Each refusal is a JSON error in the service's form, with its own status and code. FThrottle
 * counts failed credentials per claimed account and remote address, and a throttled caller is
 * refused before its credentials are compared. Accepted messages are queued under FLock, capped at
 * KeptMessages, and read back by Messages; Challenges counts the 401 answers.
 */
#include "SmsService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <cctype>
#include <optional>

#include "HttpFront.h"
#include "Passwords.h"

namespace {

// The service's error form: {"code", "message", "status"}.
void SendError(httplib::Response &res, int status, int code, const QString &message)
{
  // Compact JSON that carries the HTTP status twice, as the status line and as the body's status
  // field.
  const QJsonObject body{{QStringLiteral("code"), code},
                         {QStringLiteral("message"), message},
                         {QStringLiteral("status"), status}};
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  res.status = status;
  res.set_content(bytes.constData(), size_t(bytes.size()), "application/json");
}

// application/x-www-form-urlencoded, fields in the order sent: "+" is a blank, %XX a byte of UTF-8.
// A "%" not followed by two hexadecimal digits, or bytes that are not UTF-8, make the form unreadable.
std::optional<QList<QPair<QString, QString>>> DecodeForm(const std::string &body)
{
  auto decode = [](QByteArray part) -> std::optional<QString> {
    // Plus signs become blanks before percent decoding, so an encoded plus, %2B, survives as a
    // literal plus.
    part.replace('+', ' ');
    // Every % in the raw field must have two hexadecimal digits after it; a trailing "%4" fails
    // the i + 2 >= size test.
    for (qsizetype i = part.indexOf('%'); i >= 0; i = part.indexOf('%', i + 1))
      if (i + 2 >= part.size() || !isxdigit(uchar(part[i + 1])) || !isxdigit(uchar(part[i + 2])))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(part);
    // A stateless decoder reports invalid or truncated UTF-8 through hasError, and any such field
    // rejects the whole form.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
      return std::nullopt;
    return text;
  };
  QList<QPair<QString, QString>> form;
  const QByteArray bytes = QByteArray::fromStdString(body);
  for (const QByteArray &field : bytes.split('&')) {
    // Empty fields, from "&&" or a trailing "&", are skipped.
    if (field.isEmpty())
      continue;
    const qsizetype mark = field.indexOf('=');
    // A field with no "=" is a name with an empty value, and duplicates stay in order. Example:
    // "Body=Hi+there&To=%2B4412345" gives (Body, "Hi there") and (To, "+4412345").
    const auto name = decode(mark < 0 ? field : field.left(mark));
    const auto value = decode(mark < 0 ? QByteArray() : field.mid(mark + 1));
    if (!name || !value)
      return std::nullopt;
    form.append({*name, *value});
  }
  return form;
}

// A phone number as the service takes it: an optional "+" and 4 to 15 digits, which blanks, dashes,
// dots and parentheses may separate.
bool IsPhoneNumber(const QString &text)
{
  static const QRegularExpression number(QStringLiteral("^\\+?[0-9]{4,15}$"));
  QString digits = text;
  // Separators are removed first, so "+1 (555) 010-0000" becomes "+15550100000", a plus and 11
  // digits, which matches; a plus anywhere but first fails.
  digits.remove(QRegularExpression(QStringLiteral("[ ().-]")));
  return number.match(digits).hasMatch();
}

QString FieldOf(const QList<QPair<QString, QString>> &form, const QString &name)
{
  // The first field of that name wins; a missing field and an empty one both give an empty string,
  // which the handler treats alike.
  for (const auto &[key, value] : form)
    if (key == name)
      return value;
  return QString();
}

} // namespace

TSmsServiceOptions TSmsServiceOptions::FromEnvironment()
{
  // Unset variables give empty strings, and with either one empty every request is challenged.
  return {qEnvironmentVariable("QVX_SERVER_SMS_ACCOUNT"), qEnvironmentVariable("QVX_SERVER_SMS_TOKEN")};
}

TSmsService::TSmsService(TSmsServiceOptions options, TServerClock clock)
    : FOptions(std::move(options)), FClock(std::move(clock))
{
}

void TSmsService::Register(THttpFront &http)
{
  // The route's capture is the account named in the path, compared later with the configured one.
  http.Post("/2010-04-01/Accounts/([^/]+)/Messages\\.json", [this](const httplib::Request &req,
                                                                   httplib::Response &res) {
    // Basic user:password must be the configured account and token; anything else is challenged.
    const std::string authorization = req.get_header_value("Authorization");
    QByteArray user;
    QByteArray password;
    // rfind at position 0 tests the prefix. Strict base64 and a colon after at least one character
    // are required; the split is at the first colon, so the password may hold colons or be empty.
    // Otherwise user and password stay empty.
    if (authorization.rfind("Basic ", 0) == 0) {
      const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(authorization.substr(6)),
                                                          QByteArray::AbortOnBase64DecodingErrors);
      const qsizetype mark = decoded.decoded.indexOf(':');
      if (decoded && mark > 0) {
        user = decoded.decoded.left(mark);
        password = decoded.decoded.mid(mark + 1);
      }
    }
    // Wrong credentials wait as failed logins do; a request without any is the challenge's first leg.
    const QString account = QString::fromUtf8(user);
    const QString address = QString::fromStdString(req.remote_addr);
    // The throttle is asked before the credentials are compared, so even a right password waits
    // out an earlier run of failures from the same account name and address; Retry-After carries
    // the seconds.
    if (const int wait = FThrottle.Wait(account, address, ClockNow(FClock)); wait > 0) {
      res.set_header("Retry-After", std::to_string(wait));
      SendError(res, 429, 20429, QStringLiteral("Too Many Requests"));
      return;
    }
    // Unset options make configured false, so no credentials pass.
    const bool configured = !FOptions.AccountSid.isEmpty() && !FOptions.AuthToken.isEmpty();
    if (!configured || !Passwords::SameBytes(user, FOptions.AccountSid.toUtf8()) ||
        !Passwords::SameBytes(password, FOptions.AuthToken.toUtf8())) {
      // Only requests that named a user count as failures; a bare request, the usual first leg of
      // Basic authentication, is challenged without slowing later ones.
      if (!user.isEmpty())
        FThrottle.Failed(account, address, ClockNow(FClock));
      {
        std::lock_guard guard(FLock);
        ++FChallenges;
      }
      res.set_header("WWW-Authenticate", "Basic realm=\"Twilio API\"");
      SendError(res, 401, 20003, QStringLiteral("Authenticate"));
      return;
    }
    FThrottle.Succeeded(account, address, ClockNow(FClock));
    // The path's account is checked only after authentication, so an unauthenticated caller gets
    // 401, never 404.
    const QString pathAccount = QString::fromStdString(req.matches[1]); // the path arrives decoded
    if (pathAccount != FOptions.AccountSid) {
      SendError(res, 404, 20404, QStringLiteral("The requested resource was not found"));
      return;
    }
    // A prefix test, so parameters such as "; charset=utf-8" may follow the type.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
      SendError(res, 400, 20001, QStringLiteral("The message must be sent as a form"));
      return;
    }

    // Three fields of at most 1,600 characters, each up to 4 bytes of UTF-8 written as 12: a form
    // longer than that holds a body the service would refuse anyway.
    if (req.body.size() > 3 * 12 * size_t(MaxBodyChars)) {
      SendError(
          res, 400, 21617,
          QStringLiteral("The concatenated message body exceeds the %1 character limit.").arg(MaxBodyChars));
      return;
    }
    const auto form = DecodeForm(req.body);
    if (!form) {
      SendError(res, 400, 20001, QStringLiteral("The form holds a bad escape or text that is not UTF-8."));
      return;
    }
    TSmsMessage message{pathAccount, *form};
    const QString from = FieldOf(message.Form, QStringLiteral("From"));
    const QString to = FieldOf(message.Form, QStringLiteral("To"));
    const QString body = FieldOf(message.Form, QStringLiteral("Body"));
    // Missing fields are reported in the order To, From, Body, and only then are the number shapes
    // and the body length checked.
    if (to.isEmpty()) {
      SendError(res, 400, 21604, QStringLiteral("A 'To' phone number is required."));
      return;
    }
    if (from.isEmpty()) {
      SendError(res, 400, 21603, QStringLiteral("A 'From' phone number is required."));
      return;
    }
    if (body.isEmpty()) {
      SendError(res, 400, 21602, QStringLiteral("Message body is required."));
      return;
    }
    if (!IsPhoneNumber(to)) {
      SendError(res, 400, 21211, QStringLiteral("The 'To' number is not a valid phone number."));
      return;
    }
    if (!IsPhoneNumber(from)) {
      SendError(res, 400, 21212, QStringLiteral("The 'From' number is not a valid phone number."));
      return;
    }
    // QString::size counts UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts as two toward the 1600.
    if (body.size() > MaxBodyChars) {
      SendError(
          res, 400, 21617,
          QStringLiteral("The concatenated message body exceeds the %1 character limit.").arg(MaxBodyChars));
      return;
    }
    {
      std::lock_guard guard(FLock);
      FMessages.push_back(message);
      // The deque keeps the newest KeptMessages, so the 501st message pushes out the oldest.
      while (qsizetype(FMessages.size()) > KeptMessages)
        FMessages.pop_front();
    }

    // QUuid::Id128 gives 32 hex digits without braces or dashes, so the sid is "SM" followed by 32
    // hex digits, fresh for each message.
    const QString sid = QStringLiteral("SM") + QUuid::createUuid().toString(QUuid::Id128);
    // status is always "queued" and num_segments always "1", whatever the body's length.
    const QJsonObject answer{
        {QStringLiteral("sid"), sid},
        {QStringLiteral("account_sid"), pathAccount},
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
        {QStringLiteral("body"), body},
        {QStringLiteral("status"), QStringLiteral("queued")},
        {QStringLiteral("direction"), QStringLiteral("outbound-api")},
        {QStringLiteral("num_segments"), QStringLiteral("1")},
        {QStringLiteral("api_version"), QStringLiteral("2010-04-01")},
        {QStringLiteral("uri"),
         QStringLiteral("/2010-04-01/Accounts/%1/Messages/%2.json").arg(pathAccount, sid)}};
    const QByteArray bytes = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    res.status = 201;
    res.set_content(bytes.constData(), size_t(bytes.size()), "application/json");
  });
}

QList<TSmsMessage> TSmsService::Messages() const
{
  std::lock_guard guard(FLock);
  // A copy taken under the lock, oldest first, so callers can read it while requests keep
  // arriving.
  return QList<TSmsMessage>(FMessages.begin(), FMessages.end());
}

int TSmsService::Challenges() const
{
  std::lock_guard guard(FLock);
  return FChallenges;
}
