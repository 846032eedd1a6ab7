#pragma once
// The database maintenance tasks as plain operations on a connection or a database file:
// compaction of a closed file into a verified copy that replaces it atomically, the
// deletions of old or all records of a kind, and the purge of every user table. The
// maintenance dialog only asks the user and calls these; they never show anything.
//
//     tv::tools::CompactResult r = tv::tools::CompactApplicationDatabase(*gobjApp);
//     if (!r.ok) ShowStatusText(r.error);   // the original file is open again, untouched

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class cApplication;
namespace tv::db { class Connection; }

namespace tv::tools {

struct TableRowCount {
    QString table;
    qint64 rows = 0;
    bool operator==(const TableRowCount&) const = default;
};

// Every table of the catalogue (sqlite_master order) with its row count; nullopt when one
// cannot be counted.
std::optional<QList<TableRowCount>> TableRowCounts(tv::db::Connection& con);

// The moments of a compaction at which a test may break in; returning false from the hook
// fails the compaction there, as a real fault at that point would.
enum class CompactStep {
    CopyWritten, // the copy exists and is closed, not yet verified
    Verified,    // the copy passed its checks and is on disk
};
struct CompactOptions {
    std::function<bool(CompactStep step, const QString& copyPath)> hook;
};

struct CompactResult {
    bool ok = false;
    qint64 oldSize = -1; // bytes of the file before
    qint64 newSize = -1; // bytes after (only when ok)
    QString error;       // what failed, for the user and the log
};

// The temporary name of a compaction: the file name without its extension + ".Tmp", in the
// same folder (so that the replacement is a rename on one file system).
QString CompactTempPath(const QString& dbPath);

// Compacts a database file that no connection of this program holds open: the file is copied
// with VACUUM INTO, the copy is checked (integrity check, same tables with the same row
// counts), synced to disk and renamed over the original. The original stays in place,
// unchanged, on any failure, and a failed copy is removed.
CompactResult CompactDatabaseFile(const QString& dbPath, const CompactOptions& options = {});

// Compacts the application's database: closes its connection, compacts, and opens the
// database again through the application object (the same connection object, so whatever
// points at it stays valid), on every path. A failure to reopen is part of the error text.
CompactResult CompactApplicationDatabase(cApplication& app, const CompactOptions& options = {});

struct TaskResult {
    bool ok = false;
    qint64 rows = 0;  // rows deleted
    QString error;    // the database's error text when it failed
};

// DELETE of the wallet transactions / journal entries dated before the given time, of all
// accounts and characters.
TaskResult DeleteTransactionsOlderThan(tv::db::Connection& con, const QDateTime& before);
TaskResult DeleteJournalOlderThan(tv::db::Connection& con, const QDateTime& before);
TaskResult DeleteAllMarketOrders(tv::db::Connection& con);
TaskResult DeleteAllAssets(tv::db::Connection& con);
TaskResult DeleteAllOrderAlerts(tv::db::Connection& con);

// The tables a reset empties, in catalogue order: the program's own tables ("mvnav_",
// exact case) and the database log, except the reference types, the database information
// and the lookup texts. The static game data is never among them.
QStringList PurgeableTables(tv::db::Connection& con);

// Empties every purgeable table in one transaction (all or nothing) and restarts their
// record numbering, so that data stored afterwards is numbered as in a new database.
// beforeTable is called with each table's name before it is emptied; failedTable receives
// the table that failed.
TaskResult PurgeUserData(tv::db::Connection& con, const std::function<void(const QString& table)>& beforeTable = {},
                         QString* failedTable = nullptr);

} // namespace tv::tools
