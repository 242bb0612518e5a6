#pragma once

#include <QDate>
#include <QString>

// A data folder for qvx-server with the demo data and, in the first company's database, a busy day
// for the demo department: `records` employees of their own, each with one time record of `day`
// (every other one still clocked in), in place of the demo records of that day.
namespace BenchDay {

inline constexpr int FirstEmpID = 100000; // of the added employees, in order
inline const char *const Database = "CV_CORVETH";

// Passwords are hashed with few iterations: the benchmarks time the requests, not the login.
void Seed(const QString &dataDir, int records, const QDate &day);

// The employee of the index-th record still clocked in (there are records / 2, rounded up).
int ClockedInEmpID(int index);

} // namespace BenchDay
