#pragma once
// The database layout: every table of the program, created from one embedded SQL file.

#include <QString>
#include <optional>

namespace tv::db {

class Connection;

// Layout version written to a new database; older ones get the column upgrades at start.
inline constexpr int CurrentDBVersion = 42;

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
// The layout steps after version 41, each in one transaction with its version row, losing
// nothing: 42 indexes the page cache so that no lookup reads the cached pages. Layouts up to 40
// (run after UpgradeOldLayout) get the indexes once their columns are there, without a new
// version number. Does nothing on a current layout.
bool UpgradeLayout(Connection& con, int version);
// The account's source (XML key or ESI sign-in) and its sign-in mark, added to the accounts
// table of any layout that lacks them (every stored account reads as an XML key). Run by
// UpgradeLayout whatever the version.
bool UpgradeAccountKinds(Connection& con);
// The layout version of the database (row 1 of mvnav_tDBInfo); nullopt when it has none.
std::optional<int> ReadDBVersion(Connection& con);
// Records the database's version (row 1 of mvnav_tDBInfo), as after installing a database
// update of that version; false when it failed.
bool WriteDBVersion(Connection& con, int version);

// What a file named as the program's database holds, found without changing it (it is
// opened read-only): whether it is a Tallyvane database, and if not, what it is instead.
struct DatabaseFileCheck {
    enum class Kind {
        Ours,       // a Tallyvane database (version row present)
        Missing,    // no such file
        Folder,     // a folder in its place
        Empty,      // a file of 0 bytes
        Damaged,    // not an SQLite database, truncated or corrupt
        Foreign,    // an SQLite database of another program (no version row)
        Locked,     // another process holds it exclusively
        Unreadable, // it cannot be opened at all (permissions, I/O error)
    };
    Kind kind = Kind::Missing;
    QString cause; // one sentence saying what was found, with SQLite's own text
    int version = 0;
};
DatabaseFileCheck CheckDatabaseFile(const QString& path);
}
