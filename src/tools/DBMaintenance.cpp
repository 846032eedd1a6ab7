#include "tools/DBMaintenance.h"

#include "core/AppLog.h"
#include "db/DBUtil.h"
#include "db/Database.h"
#include "model/Application.h"

#include <QDir>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tv::tools {

namespace {

using tv::db::Connection;
using tv::db::Statement;

QString firstError(const Connection& con, const QString& fallback)
{
    return con.errors().isEmpty() ? fallback : con.errors().join(QStringLiteral("; "));
}

// Writes a file's data (and, for a folder, its entries) to the disk before the program relies
// on it: the copy must be complete on disk before it replaces the original.
bool syncPath(const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.flush();
#endif
}

void removeCopy(const QString& copyPath)
{
    if (copyPath.isEmpty())
        return;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(copyPath + QString::fromLatin1(suffix));
}

CompactResult failed(CompactResult r, const QString& copyPath, const QString& error)
{
    removeCopy(copyPath);
    r.ok = false;
    r.newSize = -1;
    r.error = error;
    return r;
}

// The copy must hold exactly the original's tables and rows and pass SQLite's own check.
QString verifyCopy(const QString& copyPath, const QList<TableRowCount>& expected)
{
    Connection copy;
    if (!copy.open(copyPath))
        return QStringLiteral("The compacted copy cannot be opened (%1).").arg(firstError(copy, copyPath));
    const std::optional<QString> integrity = copy.scalarText(QStringLiteral("PRAGMA integrity_check;"));
    if (!integrity || integrity->compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The compacted copy failed the integrity check (%1).")
            .arg(integrity ? *integrity : firstError(copy, QStringLiteral("no answer")));
    const auto counts = TableRowCounts(copy);
    if (!counts)
        return QStringLiteral("The rows of the compacted copy cannot be counted (%1).").arg(firstError(copy, copyPath));
    if (*counts != expected)
        return QStringLiteral("The compacted copy does not hold the same tables and rows as the database.");
    copy.close();
    // Closing the last connection folds its write-ahead log into the file; a log left
    // behind would hold part of the copy.
    if (QFileInfo(copyPath + QStringLiteral("-wal")).size() > 0)
        return QStringLiteral("The compacted copy is still in use.");
    return QString();
}

TaskResult runDelete(Connection& con, const QString& sql, const std::optional<QDateTime>& before)
{
    TaskResult r;
    con.clearErrors();
    Statement s = con.prepare(sql);
    if (s.isValid() && before)
        s.bind(1, *before);
    r.ok = s.isValid() && s.exec();
    if (r.ok) {
        r.rows = con.changes();
        WriteLog(cAppLog::DBDeleteRecord, s.expandedSql() + QStringLiteral(" rows: %1").arg(r.rows));
        return r;
    }
    r.error = firstError(con, QStringLiteral("unknown error"));
    // The maintenance convention for a failed deletion: number and description.
    WriteLog(cAppLog::DBError, QStringLiteral("Error: %1, Dexcription: %2").arg(con.handle() ? sqlite3_errcode(con.handle()) : 0).arg(r.error));
    con.clearErrors();
    return r;
}

} // namespace

std::optional<QList<TableRowCount>> TableRowCounts(Connection& con)
{
    QStringList tables;
    {
        Statement s = con.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid;"));
        if (!s.isValid())
            return std::nullopt;
        while (s.step())
            tables.append(s.text(0));
        if (s.failed())
            return std::nullopt;
    }
    QList<TableRowCount> out;
    for (const QString& t : std::as_const(tables)) {
        // The name comes from the catalogue itself, where a table made in the SQL window may
        // have any name: quoted, with its quotes doubled, it names exactly that table.
        const QString id = u'"' + QString(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
        const std::optional<qint64> n = con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(id));
        if (!n)
            return std::nullopt;
        out.append(TableRowCount{t, *n});
    }
    return out;
}

QString CompactTempPath(const QString& dbPath)
{
    const QFileInfo fi(dbPath);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    return fi.dir().filePath(base + QStringLiteral(".Tmp"));
}

CompactResult CompactDatabaseFile(const QString& dbPath, const CompactOptions& options)
{
    Trace("DBMaintenance:CompactDatabaseFile->", dbPath);
    CompactResult r;
    const QFileInfo fi(dbPath);
    if (fi.isDir()) {
        r.error = QStringLiteral("%1 is a folder, not a database file.").arg(dbPath);
        return r;
    }
    if (!fi.isFile()) {
        r.error = QStringLiteral("The database file %1 does not exist.").arg(dbPath);
        return r;
    }
    r.oldSize = fi.size();
    const QString copyPath = CompactTempPath(dbPath);
    // A copy left by an earlier attempt is of no use; VACUUM INTO refuses an existing file.
    removeCopy(copyPath);
    if (QFileInfo::exists(copyPath))
        return failed(r, QString(), QStringLiteral("The old temporary file %1 cannot be removed.").arg(copyPath));
    // VACUUM INTO fills an empty file as it finds it: made first with the original's access
    // rights, the copy is never readable by others.
    {
        QFile empty(copyPath);
        if (!empty.open(QIODevice::WriteOnly))
            return failed(r, QString(), QStringLiteral("The temporary file %1 cannot be created (%2).").arg(copyPath, empty.errorString()));
        empty.close();
        if (!QFile::setPermissions(copyPath, QFile::permissions(dbPath)))
            return failed(r, copyPath, QStringLiteral("The access rights of the temporary file %1 cannot be set.").arg(copyPath));
    }

    QList<TableRowCount> counts;
    // Held until the copy has replaced the file: nobody else may have the original open, or
    // a program still holding it would later write pages of the old file into the log that
    // the new one reads.
    Connection src;
    {
        if (!src.open(dbPath))
            return failed(r, copyPath, QStringLiteral("The database cannot be opened (%1).").arg(firstError(src, dbPath)));
        if (!src.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE;"))
            || !src.exec(QStringLiteral("BEGIN IMMEDIATE; COMMIT;"))) {
            const QString e = firstError(src, QStringLiteral("locked"));
            return failed(r, copyPath, QStringLiteral("The database is still in use by another program (%1).").arg(e));
        }
        const auto c = TableRowCounts(src);
        if (!c)
            return failed(r, copyPath, QStringLiteral("The rows of the database cannot be counted (%1).").arg(firstError(src, dbPath)));
        counts = *c;
        // The name is bound, not written into the statement.
        Statement vacuum = src.prepare(QStringLiteral("VACUUM INTO ?;"));
        if (!vacuum.isValid() || !vacuum.bind(1, copyPath).exec()) {
            const QString e = firstError(src, QStringLiteral("unknown error"));
            return failed(r, copyPath, QStringLiteral("Writing the compacted copy %1 failed (%2).").arg(copyPath, e));
        }
    }
    if (options.hook && !options.hook(CompactStep::CopyWritten, copyPath))
        return failed(r, copyPath, QStringLiteral("Compaction stopped after writing the copy."));
    if (const QString e = verifyCopy(copyPath, counts); !e.isEmpty())
        return failed(r, copyPath, e);
    if (!syncPath(copyPath))
        return failed(r, copyPath, QStringLiteral("The compacted copy %1 cannot be written to the disk.").arg(copyPath));
    if (options.hook && !options.hook(CompactStep::Verified, copyPath))
        return failed(r, copyPath, QStringLiteral("Compaction stopped before replacing the database."));
    // A write-ahead log of the original holds changes the copy may lack; it would also be
    // read into the new file.
    if (QFileInfo(dbPath + QStringLiteral("-wal")).size() > 0)
        return failed(r, copyPath, QStringLiteral("The database is still in use by another program."));
    std::error_code ec;
    // One rename that replaces the file: a reader sees the old or the new file, never none.
    std::filesystem::rename(std::filesystem::path(copyPath.toStdU16String()), std::filesystem::path(dbPath.toStdU16String()), ec);
    if (ec)
        return failed(r, copyPath, QStringLiteral("The database cannot be replaced by its compacted copy (%1).")
                                       .arg(QString::fromLocal8Bit(ec.message())));
    src.close();
    syncPath(fi.absolutePath());
    r.newSize = QFileInfo(dbPath).size();
    r.ok = true;
    return r;
}

CompactResult CompactApplicationDatabase(cApplication& app, const CompactOptions& options)
{
    Trace("DBMaintenance:CompactApplicationDatabase->");
    const QString path = app.DataSource();
    // A statement still alive would keep the old file open under the new one.
    if (app.DBCon() && app.DBCon()->hasOpenStatements()) {
        CompactResult r;
        r.oldSize = QFileInfo(path).size();
        r.error = QStringLiteral("The database is still in use by an open window; close the windows and try again.");
        WriteLog(cAppLog::DBError, QStringLiteral("Error: %1, Dexcription: %2").arg(0).arg(r.error));
        return r;
    }
    app.CloseDatabase();
    CompactResult r = CompactDatabaseFile(path, options);
    const int reopened = app.DBInit();
    if (reopened != 0) {
        const QString e = QStringLiteral("The database cannot be opened again (%1).")
                              .arg(app.DBProblemText.isEmpty() ? path : app.DBProblemText);
        r.ok = false;
        r.error = r.error.isEmpty() ? e : r.error + u' ' + e;
    }
    if (!r.ok)
        WriteLog(cAppLog::DBError, QStringLiteral("Error: %1, Dexcription: %2").arg(0).arg(r.error));
    return r;
}

TaskResult DeleteTransactionsOlderThan(Connection& con, const QDateTime& before)
{
    Trace("DBMaintenance:DeleteTransactionsOlderThan->", before);
    return runDelete(con, QStringLiteral("DELETE FROM mvnav_tWalletTransactions WHERE transactionDateTime < ?;"), before);
}

TaskResult DeleteJournalOlderThan(Connection& con, const QDateTime& before)
{
    Trace("DBMaintenance:DeleteJournalOlderThan->", before);
    return runDelete(con, QStringLiteral("DELETE FROM mvnav_tWalletJournal WHERE journalDateTime < ?;"), before);
}

TaskResult DeleteAllMarketOrders(Connection& con)
{
    Trace("DBMaintenance:DeleteAllMarketOrders->");
    return runDelete(con, QStringLiteral("DELETE FROM mvnav_tMarketOrders;"), std::nullopt);
}

TaskResult DeleteAllAssets(Connection& con)
{
    Trace("DBMaintenance:DeleteAllAssets->");
    return runDelete(con, QStringLiteral("DELETE FROM mvnav_tAssets;"), std::nullopt);
}

TaskResult DeleteAllOrderAlerts(Connection& con)
{
    Trace("DBMaintenance:DeleteAllOrderAlerts->");
    return runDelete(con, QStringLiteral("DELETE FROM mvnav_tMarketAlert;"), std::nullopt);
}

QStringList PurgeableTables(Connection& con)
{
    static const QStringList kept{QStringLiteral("mvnav_tRefType"), QStringLiteral("mvnav_tDBInfo"),
                                  QStringLiteral("mvnav_tValueLookup")};
    QStringList out;
    Statement s = con.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid;"));
    while (s.step()) {
        const QString name = s.text(0);
        const bool ours = name.startsWith(QStringLiteral("mvnav_"), Qt::CaseSensitive)
            || name.compare(QStringLiteral("tApplicationLog"), Qt::CaseInsensitive) == 0;
        if (ours && !kept.contains(name, Qt::CaseInsensitive))
            out.append(name);
    }
    return out;
}

TaskResult PurgeUserData(Connection& con, const std::function<void(const QString&)>& beforeTable, QString* failedTable)
{
    Trace("DBMaintenance:PurgeUserData->");
    TaskResult r;
    con.clearErrors();
    const QStringList tables = PurgeableTables(con);
    if (con.hasErrors()) {
        r.error = firstError(con, QString());
        con.clearErrors();
        return r;
    }
    const bool hasSequence = tv::db::TableExists(con, QStringLiteral("sqlite_sequence"));
    tv::db::Transaction tx(con);
    for (const QString& table : tables) {
        if (beforeTable)
            beforeTable(table);
        const QString id = tv::db::SQLIdentifier(table);
        bool ok = !id.isEmpty() && con.exec(QStringLiteral("DELETE FROM %1;").arg(id));
        if (ok)
            r.rows += con.changes();
        // A new database numbers its records from 1; so does a reset one.
        if (ok && hasSequence) {
            Statement seq = con.prepare(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?;"));
            ok = seq.isValid() && seq.bind(1, table).exec();
        }
        if (!ok) {
            r.error = firstError(con, QStringLiteral("the table %1 cannot be emptied").arg(table));
            if (failedTable)
                *failedTable = table;
            con.clearErrors();
            return r; // the transaction rolls back: nothing is purged
        }
    }
    if (!tx.commit()) {
        r.error = firstError(con, QStringLiteral("the changes cannot be stored"));
        con.clearErrors();
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace tv::tools
