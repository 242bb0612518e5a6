#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

#include "Resources.h"

class THttpFront;
class TServerDatabases;
namespace httplib {
struct Request;
}

// What the receiving module uploads (pictures, and checklists as inspection or hazard records with
// their lines) and the inspection report page that the inspection screen shows.
namespace Inspections {

// The statements that bring a company file from schema version 2 to 3: the record of each checklist
// post, its lines and pictures linked to it.
const std::vector<const char *> &SchemaStep();

// Version 3 to 4: the pictures written ahead of their post's own transaction, not yet stored.
const std::vector<const char *> &PendingSchemaStep();

// Removes the pictures of posts that never finished (the server stopped meanwhile). Run at start,
// before any request; throws Exception when the file cannot be changed.
void RemoveUnfinishedPosts(QSqlDatabase &db);

// "Capture/PostAttachments" and "Capture/PostHazards".
std::vector<TPostResource> PostResources();

// The session's user in `database`, or EHttpError (401 without a valid session, 403 without a
// security record there).
using TAuthorize = std::function<TUserContext(const httplib::Request &req, const QString &database)>;

// "/reporting/GetInspectionReport" (the page) and "/reporting/GetInspectionPicture" (a picture of
// it) at the server's root; both need the session token as a header, as every resource does.
void RegisterReport(THttpFront &http, TServerDatabases &dbs, TAuthorize authorize);

} // namespace Inspections
