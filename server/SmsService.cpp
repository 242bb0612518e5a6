#include "SmsService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "HttpFront.h"
#include "Passwords.h"

namespace {

// The service's error form: {"code", "message", "status"}.
void SendError(httplib::Response &res, int status, int code, const QString &message)
{
  const QJsonObject body{{QStringLiteral("code"), code},
                         {QStringLiteral("message"), message},
                         {QStringLiteral("status"), status}};
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  res.status = status;
  res.set_content(bytes.constData(), size_t(bytes.size()), "application/json");
}

// application/x-www-form-urlencoded, fields in the order sent: "+" is a blank, %XX a byte of UTF-8.
QList<QPair<QString, QString>> DecodeForm(const std::string &body)
{
  QList<QPair<QString, QString>> form;
  const QByteArray bytes = QByteArray::fromStdString(body);
  for (QByteArray field : bytes.split('&')) {
    if (field.isEmpty())
      continue;
    field.replace('+', ' ');
    const qsizetype mark = field.indexOf('=');
    const QByteArray name = mark < 0 ? field : field.left(mark);
    const QByteArray value = mark < 0 ? QByteArray() : field.mid(mark + 1);
    form.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                 QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
  }
  return form;
}

QString FieldOf(const QList<QPair<QString, QString>> &form, const QString &name)
{
  for (const auto &[key, value] : form)
    if (key == name)
      return value;
  return QString();
}

} // namespace

TSmsServiceOptions TSmsServiceOptions::FromEnvironment()
{
  return {qEnvironmentVariable("QVX_SERVER_SMS_ACCOUNT"), qEnvironmentVariable("QVX_SERVER_SMS_TOKEN")};
}

TSmsService::TSmsService(TSmsServiceOptions options) : FOptions(std::move(options)) {}

void TSmsService::Register(THttpFront &http)
{
  http.Post("/2010-04-01/Accounts/([^/]+)/Messages\\.json", [this](const httplib::Request &req,
                                                                   httplib::Response &res) {
    // Basic user:password must be the configured account and token; anything else is challenged.
    const std::string authorization = req.get_header_value("Authorization");
    QByteArray user;
    QByteArray password;
    if (authorization.rfind("Basic ", 0) == 0) {
      const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(authorization.substr(6)),
                                                          QByteArray::AbortOnBase64DecodingErrors);
      const qsizetype mark = decoded.decoded.indexOf(':');
      if (decoded && mark > 0) {
        user = decoded.decoded.left(mark);
        password = decoded.decoded.mid(mark + 1);
      }
    }
    const bool configured = !FOptions.AccountSid.isEmpty() && !FOptions.AuthToken.isEmpty();
    if (!configured || !Passwords::SameBytes(user, FOptions.AccountSid.toUtf8()) ||
        !Passwords::SameBytes(password, FOptions.AuthToken.toUtf8())) {
      {
        std::lock_guard guard(FLock);
        ++FChallenges;
      }
      res.set_header("WWW-Authenticate", "Basic realm=\"Twilio API\"");
      SendError(res, 401, 20003, QStringLiteral("Authenticate"));
      return;
    }
    const QString account = QString::fromStdString(req.matches[1]); // the path arrives decoded
    if (account != FOptions.AccountSid) {
      SendError(res, 404, 20404, QStringLiteral("The requested resource was not found"));
      return;
    }
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
      SendError(res, 400, 20001, QStringLiteral("The message must be sent as a form"));
      return;
    }

    TSmsMessage message{account, DecodeForm(req.body)};
    const QString from = FieldOf(message.Form, QStringLiteral("From"));
    const QString to = FieldOf(message.Form, QStringLiteral("To"));
    const QString body = FieldOf(message.Form, QStringLiteral("Body"));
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
    {
      std::lock_guard guard(FLock);
      FMessages.append(message);
    }

    const QString sid = QStringLiteral("SM") + QUuid::createUuid().toString(QUuid::Id128);
    const QJsonObject answer{{QStringLiteral("sid"), sid},
                             {QStringLiteral("account_sid"), account},
                             {QStringLiteral("from"), from},
                             {QStringLiteral("to"), to},
                             {QStringLiteral("body"), body},
                             {QStringLiteral("status"), QStringLiteral("queued")},
                             {QStringLiteral("direction"), QStringLiteral("outbound-api")},
                             {QStringLiteral("num_segments"), QStringLiteral("1")},
                             {QStringLiteral("api_version"), QStringLiteral("2010-04-01")},
                             {QStringLiteral("uri"),
                              QStringLiteral("/2010-04-01/Accounts/%1/Messages/%2.json").arg(account, sid)}};
    const QByteArray bytes = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    res.status = 201;
    res.set_content(bytes.constData(), size_t(bytes.size()), "application/json");
  });
}

QList<TSmsMessage> TSmsService::Messages() const
{
  std::lock_guard guard(FLock);
  return FMessages;
}

int TSmsService::Challenges() const
{
  std::lock_guard guard(FLock);
  return FChallenges;
}
