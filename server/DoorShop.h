#pragma once

#include <QDate>
#include <QSqlDatabase>

#include <vector>

#include "Resources.h"

// The door shop's part of the stand-in: its tables, demo data and load resources.
namespace DoorShop {

// The resources DoorShop/GetDoorShop, GetStatuses, GetConfigurator and GetResources.
std::vector<TLoadResource> LoadResources();

// Creates the door-shop tables of a company file that has none yet and, for demo data, fills them
// with resources, statuses and orders scheduled around `today` with their configurator lines.
void EnsureTables(QSqlDatabase &db, bool demo, const QDate &today);

inline constexpr int DemoResource = 1; // "Prehang", the resource with most demo orders
inline constexpr int DemoOrderSevenDoors =
    7101; // SO_ID of today's waiting order: 3 + 4 doors, one additional line
inline constexpr int DemoOrderInProgress = 7102; // SO_ID of today's running order, no additional lines

} // namespace DoorShop
