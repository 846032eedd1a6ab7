/*
 * Creates, checks and upgrades the database layout. CreateSchema runs the embedded SQL and writes
 * the version row inside one transaction. CreateDatabaseFile builds a new file with it and removes
 * the file if anything fails. The upgrade functions each open their own transaction and skip any
 * step whose column already exists, so running them again changes nothing. CheckDatabaseFile sorts
 * a path into a DatabaseFileCheck kind by inspecting the file, opening it read-only and reading
 * its version row.
 */
#include "db/Schema.h"

#include "db/Database.h"
#include "core/FileUtil.h"

#include <QFile>
#include <QFileInfo>

namespace tv::db {

bool CreateSchema(Connection& con)
{
    // Every failure below returns before commit(), so the tables and the version row are committed
    // together or not at all.
    Transaction tx(con);
    if (!con.exec(QString::fromUtf8(SchemaSql())))
        return false;
    // INSERT OR IGNORE leaves an existing row 1 alone, so a database that already has a version
    // keeps its number.
    Statement s = con.prepare(QStringLiteral("INSERT OR IGNORE INTO mvnav_tDBInfo (ID, DBVersion) VALUES (1, ?);"));
    s.bind(1, CurrentDBVersion);
    if (!s.exec())
        return false;
    return tx.commit();
}

bool CreateDatabaseFile(const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("File exists: %1").arg(path);
        return false;
    }
    bool ok = false;
    {
        Connection con;
        ok = con.open(path, Connection::OpenMode::ReadWriteCreate) && CreateSchema(con);
        if (!ok && error)
            *error = con.errors().join(QLatin1Char('\n'));
        if (ok)
            con.exec(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    }
    if (!ok) {
        // A half-built file is removed, so a retry is not refused with "File exists".
        QFile::remove(path);
        return false;
    }
    MakeOwnerOnly(path);
    return true;
}

} // namespace tv::db

#include "db/DBUtil.h"

namespace tv::db {

bool UpgradeOldLayout(Connection& con)
{
    Transaction tx(con);
    // Existing rows are set to -1 explicitly, besides the column default; a failure of either
    // statement returns before commit.
    if (!ColumnExists(con, QStringLiteral("mvnav_tMarketAlert"), QStringLiteral("orderID"))) {
        if (!AddColumn(con, QStringLiteral("mvnav_tMarketAlert"), QStringLiteral("orderID"), QStringLiteral("NUMERIC(18,0) DEFAULT -1"))
            || !con.exec(QStringLiteral("UPDATE mvnav_tMarketAlert SET orderID = -1;")))
            return false;
    }
    if (!ColumnExists(con, QStringLiteral("mvnav_tXMLCache"), QStringLiteral("URLHash"))) {
        if (!AddColumn(con, QStringLiteral("mvnav_tXMLCache"), QStringLiteral("URLHash"), QStringLiteral("TEXT(32) DEFAULT ''"))
            || !con.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")))
            return false;
    }
    return tx.commit();
}

bool UpgradeAccountKinds(Connection& con)
{
    const QString keys = QStringLiteral("mvnav_tEVEAPIKeys");
    {
        // The accounts table is looked up in sqlite_master first, because adding columns to a
        // table that does not exist would fail.
        Statement t = con.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;"));
        t.bind(1, keys);
        if (!t.step())
            return !con.hasErrors(); // a layout without accounts has nothing to upgrade
    }
    const bool kind = ColumnExists(con, keys, QStringLiteral("AccountKind"));
    const bool mark = ColumnExists(con, keys, QStringLiteral("SignInNeeded"));
    // When both columns are present, no transaction is opened at all.
    if (kind && mark)
        return true;
    // Every account stored so far is an XML API key.
    Transaction tx(con);
    if (!kind && !AddColumn(con, keys, QStringLiteral("AccountKind"), QStringLiteral("INTEGER DEFAULT 0")))
        return false;
    if (!mark && !AddColumn(con, keys, QStringLiteral("SignInNeeded"), QStringLiteral("INTEGER DEFAULT 0")))
        return false;
    return tx.commit();
}

bool UpgradeLayout(Connection& con, int version)
{
    if (!UpgradeAccountKinds(con))
        return false;
    // Layouts at 42 or later have only the account columns to check.
    if (version >= 42)
        return true;
    const QString cache = QStringLiteral("mvnav_tXMLCache");
    // If any of these four cache columns is missing, the index step is skipped and true is
    // returned, so startup continues.
    for (const char* column : {"URLHash", "CRC", "DateCachedUntil", "XMLQueryType"}) {
        if (!ColumnExists(con, cache, QString::fromLatin1(column)))
            return true; // an old layout still waiting for its column upgrades
    }
    Transaction tx(con);
    // The old hash index is replaced by one that also answers the count of the cache lookup.
    if (!con.exec(QStringLiteral("DROP INDEX IF EXISTS ix_XMLCache_Hash;"
                                 "CREATE INDEX IF NOT EXISTS ix_XMLCache_HashCRC ON mvnav_tXMLCache (URLHash, CRC);"
                                 "CREATE INDEX IF NOT EXISTS ix_XMLCache_Until ON mvnav_tXMLCache (DateCachedUntil, XMLQueryType, URLHash);")))
        return false;
    // Only a layout at 41 is moved to 42: for example, version 40 with all four columns gets the
    // indexes and stays at 40.
    if (version == 41) {
        Statement s = con.prepare(QStringLiteral("UPDATE mvnav_tDBInfo SET DBVersion = 42 WHERE ID = 1;"));
        if (!s.exec())
            return false;
    }
    return tx.commit();
}

} // namespace tv::db

namespace tv::db {

std::optional<int> ReadDBVersion(Connection& con)
{
    Statement s = con.prepare(QStringLiteral("SELECT DBVersion FROM mvnav_tDBInfo WHERE ID = 1;"));
    // Errors are checked after step: step false with no error means there is no row 1, which also
    // gives nullopt.
    if (!s.step() || con.hasErrors())
        return std::nullopt;
    return s.integer(0);
}

bool WriteDBVersion(Connection& con, int version)
{
    Statement s = con.prepare(QStringLiteral("UPDATE mvnav_tDBInfo SET DBVersion = ? WHERE ID = 1;"));
    s.bind(1, version);
    // Requiring exactly one changed row makes a missing row 1 count as failure, even though the
    // UPDATE itself succeeds.
    return s.exec() && con.changes() == 1;
}

DatabaseFileCheck CheckDatabaseFile(const QString& path)
{
    using Kind = DatabaseFileCheck::Kind;
    const QFileInfo fi(path);
    if (!fi.exists())
        return {Kind::Missing, QStringLiteral("The file %1 does not exist.").arg(path)};
    if (fi.isDir())
        return {Kind::Folder, QStringLiteral("%1 is a folder, not a database file.").arg(path)};
    // These checks run before SQLite sees the file; SQLite would open a 0-byte file as an empty
    // database.
    if (fi.size() == 0)
        return {Kind::Empty, QStringLiteral("The file %1 is empty (0 bytes).").arg(path)};
    Connection con;
    if (!con.open(path, Connection::OpenMode::ReadOnly)) {
        const QString sqlite = con.errors().join(QStringLiteral(" "));
        // SQLite's result code chooses the kind; the message keeps SQLite's own text for the
        // cause.
        switch (con.lastErrorCode()) {
        case SqliteBusy:
        case SqliteLocked:
            return {Kind::Locked, QStringLiteral("The database is locked by another program (SQLite: %1).").arg(sqlite)};
        case SqliteCorrupt:
        case SqliteNotADatabase:
            return {Kind::Damaged, QStringLiteral("The file is damaged or not a database (SQLite: %1).").arg(sqlite)};
        default:
            return {Kind::Unreadable, QStringLiteral("The file cannot be read (SQLite: %1).").arg(sqlite)};
        }
    }
    const std::optional<int> version = ReadDBVersion(con);
    if (!version) {
        const QString sqlite = con.errors().join(QStringLiteral(" "));
        // Some damage shows only when a page is read, so the error text of the version query is
        // searched as well.
        if (sqlite.contains(QLatin1String("malformed")) || sqlite.contains(QLatin1String("not a database")))
            return {Kind::Damaged, QStringLiteral("The file is damaged (SQLite: %1).").arg(sqlite)};
        // Empty error text means the query ran and found no row 1.
        return {Kind::Foreign, QStringLiteral("The file is an SQLite database of another program: it has no Tallyvane version row (%1).")
                                   .arg(sqlite.isEmpty() ? QStringLiteral("no row 1 in mvnav_tDBInfo") : sqlite)};
    }
    return {Kind::Ours, QString(), *version};
}

} // namespace tv::db
