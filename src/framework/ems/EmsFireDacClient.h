#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "EmsProvider.h"

class TBackendAuth;
class TMemTable;

// A server client of a data module: a resource, its request parameters, and the memory tables its
// answers fill (the schema), each by its server table name. Main thread only.
class TEmsFireDacClient {
public:
  static constexpr const char *FireDacContentType = "application/vnd.embarcadero.firedac+json";

  TEmsFireDacClient(TEmsProvider *provider, TBackendAuth *auth, const QString &resource = QString());

  const QString &Resource() const { return FResource; }
  void SetResource(const QString &resource) { FResource = resource; }

  // Adding a parameter replaces one of the same name (without regard to case) in its place and
  // keeps the others, so they go again with the next request until cleared.
  void AddParameter(const QString &name, const QString &value);
  void ClearParameters() { FParams.clear(); }
  const TEmsParams &Parameters() const { return FParams; }

  void AddTable(TMemTable *table);
  void RemoveTable(TMemTable *table);
  const std::vector<TMemTable *> &Tables() const { return FTables; }

  // GET the resource with the parameters. Each table of the schema takes the rows of the answer's
  // table of its server table name; a table the answer lacks is emptied. A failure raises before
  // any table is touched.
  void GetData();

  // Runs a piece of work to its end and passes on what it throws. The default runs it on the calling
  // thread; a caller that must keep a progress display painting runs it on a worker and waits.
  using TRunner = std::function<void(const std::function<void()> &work)>;

  // POSTs the change log of `table` to the resource (which names its database, "...?Database=X").
  // Only a 2xx answer with an empty body commits the change log; anything else raises ESendFailed, which
  // says whether the change was not sent, refused, or may have been stored, and keeps the change log.
  // `run` runs the writing of the body and the request; the table is only touched by the caller.
  void PostUpdates(TMemTable &table, const TRunner &run = {});

private:
  TEmsProvider *FProvider;
  TBackendAuth *FAuth;
  QString FResource;
  TEmsParams FParams;
  std::vector<TMemTable *> FTables;
};
