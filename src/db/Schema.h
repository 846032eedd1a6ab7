#pragma once
// The database layout: every table of the program, created from one embedded SQL file.

#include <QString>
#include <optional>

namespace tv::db {

class Connection;

// Layout version written to a new database; older ones get the column upgrades at start.
inline constexpr int CurrentDBVersion = 41;

const char* SchemaSql();
// Creates every missing table, index and view, and the version row; true on success.
bool CreateSchema(Connection& con);
// Creates a new database file with the full layout. Refuses to overwrite an existing file.
bool CreateDatabaseFile(const QString& path, QString* error = nullptr);

} // namespace tv::db

namespace tv::db {
// Column upgrades of layouts up to version 40: the alert's order id and the cache key
// column (the cache is emptied, as its keys change). Each runs only when its column is missing.
bool UpgradeOldLayout(Connection& con);
// The layout version of the database (row 1 of mvnav_tDBInfo); nullopt when it has none.
std::optional<int> ReadDBVersion(Connection& con);
}
