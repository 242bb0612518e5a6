/*
 * Wraps one server resource for a data module: its query parameters and the memory tables its
 * answers fill. GetData sends a GET through the provider, checks the status and content type,
 * parses the FireDAC JSON and loads each registered table by its server table name. PostUpdates
 * sends a table's change log as a POST, through an optional runner, and turns every way the post
 * can go wrong into an ESendFailed that is logged before it is thrown. The change log is committed
 * only when every check has passed.
 */
#include "EmsFireDacClient.h"

#include "SendOutcome.h"
#include "framework/Logging.h"

#include "codec/FDJson.h"
#include "framework/data/MemTable.h"

#include <algorithm>

namespace {

const QList<QPair<QByteArray, QByteArray>> &FireDacHeaders(bool withBody)
{
  // Both lists are built once and shared; a GET sends only Accept, a POST also names its body's
  // type.
  static const QList<QPair<QByteArray, QByteArray>> get{{"Accept", TEmsFireDacClient::FireDacContentType}};
  static const QList<QPair<QByteArray, QByteArray>> post{
      {"Accept", TEmsFireDacClient::FireDacContentType},
      {"Content-Type", TEmsFireDacClient::FireDacContentType}};
  return withBody ? post : get;
}

bool IsFireDac(const THttpResponse &response)
{
  // MediaType drops parameters and lower-cases, so a type such as
  // "application/vnd.embarcadero.firedac+json; charset=utf-8" still matches.
  return MediaType(response.ContentType) == TEmsFireDacClient::FireDacContentType;
}

[[noreturn]] void UnexpectedContentType(const THttpResponse &response)
{
  throw Exception(QStringLiteral("Unexpected content type: %1").arg(QString::fromUtf8(response.ContentType)));
}

} // namespace

TEmsFireDacClient::TEmsFireDacClient(TEmsProvider *provider, TBackendAuth *auth, const QString &resource)
    : FProvider(provider), FAuth(auth), FResource(resource)
{
}

void TEmsFireDacClient::AddParameter(const QString &name, const QString &value)
{
  for (TEmsParam &param : FParams)
    if (param.Name.compare(name, Qt::CaseInsensitive) == 0) {
      // The new spelling of the name replaces the old, so AddParameter("db", x) after "DB" sends
      // "db".
      param = {name, value};
      return;
    }
  FParams.append({name, value});
}

void TEmsFireDacClient::AddTable(TMemTable *table)
{
  // A table added twice is kept once, so it is not loaded twice from one answer.
  if (std::find(FTables.begin(), FTables.end(), table) == FTables.end())
    FTables.push_back(table);
}

void TEmsFireDacClient::RemoveTable(TMemTable *table)
{
  std::erase(FTables, table);
}

void TEmsFireDacClient::GetData()
{
  const THttpResponse response = FProvider->Execute("GET", FResource, FParams, FAuth, FireDacHeaders(false));
  CheckEmsResponse(response);
  // An empty 2xx body is refused before its content type is looked at.
  if (response.Body.isEmpty())
    throw Exception(QStringLiteral("Response has no content"));
  if (!IsFireDac(response))
    UnexpectedContentType(response);
  const TFDDocument document = FDJsonRead(response.Body);
  for (TMemTable *table : FTables) {
    // A table the answer lacks must not keep the rows of an earlier load.
    if (const TFDTable *source = document.FindTable(table->ServerTableName()))
      table->LoadFromFDTable(*source);
    else
      table->EmptyDataSet();
  }
}

void TEmsFireDacClient::PostUpdates(TMemTable &table, const TRunner &run)
{
  const TFDDocument document = table.BuildDelta();
  THttpResponse response;
  // The lambda writes into `response` by reference; the runner must finish the work before
  // returning, or the checks below read an empty response.
  const auto post = [&] {
    response =
        FProvider->Execute("POST", FResource, FParams, FAuth, FireDacHeaders(true), FDJsonWrite(document));
  };
  // Every failure leaves its trace, whoever shows it.
  const auto fail = [this](const ESendFailed &failure) {
    qCWarning(lcNet).noquote() << "Post to" << FResource << "failed:" << failure.Message();
    throw failure;
  };
  try {
    if (run)
      run(post);
    else
      post();
  } catch (const ENetworkError &e) {
    // A network error is logged and rethrown as the ESendFailed that SendFailure makes from it.
    fail(SendFailure(e));
  }
  const int status = response.StatusCode;
  if (IsGatewayStatus(status))
    fail(ESendFailed(TSendFailure::Unknown, GatewayText(status), status));
  try {
    CheckEmsResponse(response);
  } catch (const EEmsHttpError &e) {
    fail(ESendFailed(TSendFailure::Refused, e.Message(), status));
  }
  // A 2xx with any body is not a clean apply: with a FireDAC body its text is shown, otherwise the
  // unexpected type; either way the change log is kept.
  if (!response.Body.isEmpty()) {
    if (IsFireDac(response))
      fail(ESendFailed(TSendFailure::Refused,
                       QStringLiteral("Unexpected errors applying updates:\n") +
                           QString::fromUtf8(response.Body),
                       status));
    fail(ESendFailed(
        TSendFailure::Refused,
        QStringLiteral("Unexpected content type: %1").arg(QString::fromUtf8(response.ContentType)), status));
  }
  // Reached only when every check above passed, because each fail() throws.
  table.CommitUpdates();
}
