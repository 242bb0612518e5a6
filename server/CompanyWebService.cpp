/*
 * Answers the purchase-order look-up. The handler finds the company database whose SECURITY rows
 * carry the ID parameter and keeps only a digit-only number from the path, with its leading zeros
 * removed. It then reads the PO_ID of "PO-" and that number and replies in JSON through Send and
 * SendError. FirstValue throws on an SQL failure, which the registered lambda turns into a 500.
 */
#include "CompanyWebService.h"

#include "HttpFront.h"
#include "ServerDatabases.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace {

void Send(httplib::Response &res, int status, const QJsonObject &body)
{
  res.status = status;
  const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
  res.set_content(bytes.constData(), size_t(bytes.size()), "application/json; charset=UTF-8");
}

void SendError(httplib::Response &res, int status, const QString &error, const QString &description)
{
  Send(res, status, {{QStringLiteral("error"), error}, {QStringLiteral("description"), description}});
}

// Runs a prepared single-value look-up; nullopt when it finds no row. Throws on an SQL failure.
std::optional<QVariant> FirstValue(QSqlQuery &q, const QVariantList &values)
{
  for (int i = 0; i < values.size(); ++i)
    q.bindValue(i, values[i]);
  const bool ran = q.exec();
  std::optional<QVariant> value;
  if (ran && q.next())
    value = q.value(0);
  // The error text is read before finish(); finish() runs on success too, so the shared prepared
  // query is free for its next use.
  const QString error = ran ? QString() : q.lastError().text();
  q.finish();
  if (!ran)
    throw std::runtime_error(error.toStdString());
  return value;
}

// The company database whose security records carry that company identifier.
QString DatabaseOfCompany(TServerDatabases &dbs, const QString &id)
{
  // The first database in CompanyDatabases() order with a matching row wins; none gives an empty
  // name.
  for (const QString &name : TServerDatabases::CompanyDatabases()) {
    QSqlQuery &q =
        dbs.Prepared(name, QStringLiteral("SELECT 1 FROM SECURITY WHERE CompanyEMSID = ? LIMIT 1"));
    if (FirstValue(q, {id}))
      return name;
  }
  return QString();
}

void GetPOID(TServerDatabases &dbs, const httplib::Request &req, httplib::Response &res)
{
  const QString id = req.has_param("ID") ? QString::fromStdString(req.get_param_value("ID")) : QString();
  if (id.trimmed().isEmpty())
    return SendError(res, 400, QStringLiteral("Bad Request"), QStringLiteral("ID is required"));
  const QString database = DatabaseOfCompany(dbs, id);
  if (database.isEmpty())
    return SendError(res, 400, QStringLiteral("Bad Request"), QStringLiteral("Unknown company"));

  // Purchase-order numbers are digits; the orders are stored as "PO-" and the number.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
  QString number = QString::fromStdString(req.matches[1]);
  std::optional<QVariant> poId;
  // More than 18 digits, or any other character, skips the look-up and answers 404. Zeros are
  // stripped down to one digit: "0042" becomes "PO-42" and "000" becomes "PO-0".
  if (digits.match(number).hasMatch()) {
    while (number.size() > 1 && number.startsWith(u'0'))
      number.remove(0, 1);
    // ORDER BY PO_ID makes the smallest id win when several orders share a number.
    QSqlQuery &q = dbs.Prepared(database, QStringLiteral("SELECT PO_ID FROM PURCHASE_ORDERS WHERE PO = ? "
                                                         "ORDER BY PO_ID LIMIT 1"));
    poId = FirstValue(q, {QStringLiteral("PO-") + number});
  }
  // A row whose PO_ID is NULL answers like no row.
  if (!poId || poId->isNull())
    return SendError(res, 404, QStringLiteral("Not Found"),
                     QStringLiteral("No purchase order of that number"));
  Send(res, 200, {{QStringLiteral("PO_ID"), poId->toLongLong()}});
}

} // namespace

void RegisterCompanyWebService(THttpFront &http, TServerDatabases &dbs)
{
  // The capture group is the text after "GetPOID/" up to the next slash, possibly empty, which
  // then answers 404.
  http.Get("/AP/GetPOID/([^/]*)", [&dbs](const httplib::Request &req, httplib::Response &res) {
    try {
      GetPOID(dbs, req, res);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "qvx-server: /AP/GetPOID failed: %s\n", e.what());
      SendError(res, 500, QStringLiteral("Internal Server Error"),
                QStringLiteral("The request could not be completed"));
    }
  });
}
