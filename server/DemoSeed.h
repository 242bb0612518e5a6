#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

// Demo data: the application server's users `admin` and `clerk` (password "demo") and, per company
// database, a department of employees with varied hour rules, its lookups, the current year's pay
// periods and a few days of time records ending at `now` (local time): no record begins later.
namespace DemoSeed {

inline constexpr int DemoDepartment = 10;
inline constexpr int OtherDepartment = 20;

// Inserts one row of demo data; the column names are the seeding code's constants.
void Insert(QSqlDatabase &db, const QString &table,
            const std::vector<std::pair<const char *, QVariant>> &values);

// Adds an application-server user and returns its identifier. `demo` marks a well-known password.
QString AddUser(QSqlDatabase &users, const QString &username, const QString &password, int iterations,
                bool demo = false);

void SeedUsers(QSqlDatabase &users, int iterations);

// Identifiers of the application-server users, by user name in lower case.
std::map<QString, QString> UserIds(QSqlDatabase &users);

// `company` is the index of the database in the allow-list (even: Corveth, odd: Dunmere).
void SeedCompany(QSqlDatabase &db, int company, const std::map<QString, QString> &userIds,
                 const QDateTime &now);

// The documents of the receiving module's lookups: sales order 1001, work order 2001, purchase order 3001,
// fixed asset 4001 (two attachments, two inspections), serialized asset 5001, QVX number "8101" (two
// attachments), and the site-hazard ('L') and vehicle inspection ('A', class 1) checklists.
void SeedCapture(QSqlDatabase &db, int company);

} // namespace DemoSeed
