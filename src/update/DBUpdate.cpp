/*
 * Performs the file and data steps of a database update. File moves go through a cFileOps pair of
 * copy and rename functions held in one function-local static, which FileOps exposes for
 * replacement and ResetFileOps restores. MDIMainDBUpdateCopy attaches the new file as newdb on the
 * open connection and copies the user's tables from main into it in one transaction; a TableCopier
 * stops at the first failed statement. Callers run it before InstallNewDatabase, which closes the
 * live database, copies it to a backup, renames the new file over it and reopens it. If the new
 * file will not open, the backup is copied back.
 */
#include "update/DBUpdate.h"

#include "core/AppLog.h"
#include "core/FileUtil.h"
#include "core/UserInterface.h"
#include "db/DBUtil.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "model/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>

namespace tv::update {

namespace {
cFileOps defaultFileOps()
{
    cFileOps ops;
    // QFile::copy refuses an existing target, so callers remove or check the target first.
    ops.copy = [](const QString& source, const QString& target) { return QFile::copy(source, target); };
    // std::filesystem replaces an existing target in one step (QFile::rename refuses to).
    ops.rename = [](const QString& source, const QString& target) {
        std::error_code ec;
        // Paths go through QFile::encodeName. The error_code form reports a failure in ec instead
        // of throwing.
        std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString(), ec);
        return !ec;
    };
    return ops;
}

cFileOps& fileOps()
{
    // Built once, on first use. FileOps hands out this same object, so whatever is set in it
    // serves every later call until ResetFileOps.
    static cFileOps ops = defaultFileOps();
    return ops;
}

// Sets the log's detail level for the length of an operation.
class TraceLevelScope final
{
public:
    // Without a log object, nothing is saved or changed.
    explicit TraceLevelScope(int level)
    {
        if (gobjLog) {
            m_saved = gobjLog->TraceLevel();
            gobjLog->SetTraceLevel(level);
        }
    }
    ~TraceLevelScope()
    {
        if (gobjLog)
            gobjLog->SetTraceLevel(m_saved);
    }

private:
    int m_saved = 0;
};

// Puts the backup back in place of the current file (through a new file beside it, so the
// current name always holds a whole database).
bool restoreFromBackup(const QString& backup, const QString& live)
{
    const QString restoring = live + QStringLiteral(".restoring");
    // A leftover from an earlier attempt is removed first, because QFile::copy does not overwrite.
    QFile::remove(restoring);
    if (!QFile::copy(backup, restoring))
        return false;
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(restoring).toStdString(), QFile::encodeName(live).toStdString(), ec);
    // If the rename fails, the copy is removed and false is returned.
    if (ec) {
        QFile::remove(restoring);
        return false;
    }
    return true;
}
} // namespace

QString TemplateFileName()
{
    return QString::fromLatin1(cApplication::TemplateDBFileName);
}

cFileOps& FileOps()
{
    return fileOps();
}

void ResetFileOps()
{
    fileOps() = defaultFileOps();
}

// Appends ".0", ".1" and so on until a name is free: "tv.sqlite" gives "tv.sqlite.0" when that is
// free. The search has no upper bound.
QString NextNumberedName(const QString& file)
{
    for (int n = 0;; ++n) {
        const QString name = file + u'.' + QString::number(n);
        if (!QFileInfo::exists(name))
            return name;
    }
}

// The number goes before the suffix, padded to four digits. "d/tv.db" gives "d/tv.0000.db", "d/tv"
// gives "d/tv.0000.sqlite", and "a.b.c" gives "a.b.0000.c".
QString NumberedName(const QString& destination)
{
    const QFileInfo fi(destination);
    const QString ext = fi.suffix().isEmpty() ? QStringLiteral(".sqlite") : u'.' + fi.suffix();
    const QString stem = fi.dir().filePath(fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName());
    for (int n = 0; n < 10000; ++n) {
        const QString candidate = stem + u'.' + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    // Returned once 0000 to 9999 are all taken.
    return QString();
}

bool BackupFile(const QString& source, const QString& destination, bool copy, bool number, QString* newName, QString* error)
{
    Trace("PFile:BackupFile->", source, destination, copy, number);
    // A missing source returns false at once, without a log entry or an error text.
    if (!QFileInfo::exists(source))
        return false;
    // Numbering applies only when the destination exists; otherwise the destination is used as
    // given.
    const QString target = number && QFileInfo::exists(destination) ? NumberedName(destination) : destination;
    bool ok = !target.isEmpty();
    // A target equal to the source needs no move and counts as done, for example an unnumbered
    // backup of a file onto itself.
    if (ok && target != source) {
        // An existing target is removed first, because the default copy does not overwrite.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            ok = false;
        else
            ok = copy ? FileOps().copy(source, target) : FileOps().rename(source, target);
    }
    if (!ok) {
        const QString text = QStringLiteral("Inc. target: ") + (number ? QStringLiteral("True") : QStringLiteral("False"))
            + QStringLiteral(", Copy only  : ") + (copy ? QStringLiteral("True") : QStringLiteral("False"))
            + QStringLiteral(", Destination: ") + destination + QStringLiteral(", Source     : ") + source;
        LogError("PFile:BackupFile->", 75, QStringLiteral("PFile:BackupFile->"), text);
        if (error)
            *error = QStringLiteral("The file %1 could not be stored as %2.").arg(source, target.isEmpty() ? destination : target);
        return false;
    }
    // Only reached on success. newName then receives the path that was actually used.
    tv::MakeOwnerOnly(target);
    if (newName)
        *newName = target;
    return true;
}

// Any failure before the rename leaves the live file untouched and reopens it.
bool InstallNewDatabase(const QString& newFile, const QString& backupName, const QString& status, QString* error)
{
    Trace("modUpdate:InstallNewDatabase->", newFile, backupName);
    const QString live = gobjApp->DataSource();
    // No refresh reads the database while it is closed.
    struct RefreshPause {
        // Saves AutoRefresh and turns it off; the destructor restores it on every return.
        bool saved = AutoRefresh;
        RefreshPause() { AutoRefresh = false; }
        ~RefreshPause() { AutoRefresh = saved; }
    } pause;
    // Each failure records its reason, reopens the database the program had so it is not left
    // without one, and returns false.
    auto reopen = [&](const QString& why) {
        if (error)
            *error = why;
        gobjApp->DBInit();
        return false;
    };
    // Everything written so far goes into the file itself before it is copied.
    if (tv::db::Connection* con = gobjApp->DBCon(); con && con->isOpen())
        con->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    gobjApp->CloseDatabase();
    Ui().ProcessEvents();
    // Another program still holding the database keeps its journal: the file alone is not
    // the whole database then, and must not be replaced under it.
    const QFileInfo wal(live + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0)
        return reopen(QStringLiteral("The database %1 is in use by another program.").arg(live));

    ShowStatusText(status);
    // An existing file of that name is another backup: it is never replaced.
    if (QFileInfo::exists(backupName))
        return reopen(QStringLiteral("The backup %1 exists already.").arg(backupName));
    if (!FileOps().copy(live, backupName)) {
        QFile::remove(backupName); // a partial copy is no backup
        return reopen(QStringLiteral("The database %1 could not be copied to %2.").arg(live, backupName));
    }
    // The backup, like the installed file below, is limited to the owner.
    tv::MakeOwnerOnly(backupName);
    // Up to here the live file is unchanged. If this rename fails, the backup stays in place.
    if (!FileOps().rename(newFile, live))
        return reopen(QStringLiteral("The new database %1 could not be moved to %2.").arg(newFile, live));
    tv::MakeOwnerOnly(live);
    // A non-zero result means the new file cannot be used. It is closed, and the backup is copied
    // back over it.
    if (gobjApp->DBInit() != 0) {
        const QString why = QStringLiteral("The new database cannot be opened: %1").arg(gobjApp->DBProblemText);
        gobjApp->CloseDatabase();
        // If even the restore fails, the database stays closed, and the error names the backup
        // that still holds the old data.
        if (!restoreFromBackup(backupName, live)) {
            if (error)
                *error = why + QStringLiteral(" The old database could not be put back; it is kept as %1.").arg(backupName);
            return false;
        }
        return reopen(why + QStringLiteral(" The old database was put back."));
    }
    return true;
}

} // namespace tv::update

namespace {

using tv::db::Connection;
using tv::db::Statement;
using tv::update::TraceLevelScope;

constexpr const char* CopyTag = "frmMDIMainHelper:MDIMainDBUpdateCopy->";

// The columns both databases have for a table, in the new file's order, as quoted names.
QStringList sharedColumns(Connection& con, const QString& table)
{
    auto columns = [&](const char* schema) {
        QStringList out;
        Statement s = con.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?);"));
        s.bindAll(table, QString::fromLatin1(schema));
        while (s.step())
            out.append(s.text(0));
        return out;
    };
    const QStringList old = columns("main");
    QStringList shared;
    for (const QString& c : columns("newdb")) {
        // Matching ignores case and keeps the new file's spelling: main (ID, Name, Old) and newdb
        // (id, Name, Extra) give id and Name. Names for which SQLIdentifier returns an empty
        // string are left out.
        if (old.contains(c, Qt::CaseInsensitive)) {
            const QString quoted = tv::db::SQLIdentifier(c);
            if (!quoted.isEmpty())
                shared.append(quoted);
        }
    }
    return shared;
}

bool tableIn(Connection& con, const char* schema, const QString& table)
{
    // The schema name is put into the SQL text directly; every caller here passes only "main" or
    // "newdb".
    Statement s = con.prepare(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND name = ?;")
                                  .arg(QString::fromLatin1(schema)));
    s.bind(1, table);
    return s.step() && s.integer(0) > 0;
}

// One failed statement: what the log and the user are told.
struct CopyFailure {
    QString sql;
    QString error;
};

// Remembers the first failed statement. After that, run and copy do nothing and return false, so
// later steps cannot run on a half-done copy.
class TableCopier final
{
public:
    explicit TableCopier(Connection& con)
        : m_con(con)
    {
    }
    std::optional<CopyFailure> failure;

    // bind is called only on a prepared statement. A failure keeps the SQL and the connection's
    // errors, then clears those errors on the connection.
    bool run(const QString& sql, const std::function<void(Statement&)>& bind = {})
    {
        if (failure)
            return false;
        Statement s = m_con.prepare(sql);
        if (s.isValid() && bind)
            bind(s);
        if (!s.isValid() || !s.exec()) {
            failure = CopyFailure{sql, m_con.errors().join(QLatin1Char(' '))};
            m_con.clearErrors();
            return false;
        }
        return true;
    }

    bool copy(const QString& table)
    {
        if (failure)
            return false;
        ShowStatusText(QStringLiteral("Copying table ") + table + QStringLiteral(" ..."));
        const QString name = tv::db::SQLIdentifier(table);
        // A table that the new file lacks is recorded as a failure.
        if (!tableIn(m_con, "newdb", table)) {
            failure = CopyFailure{QStringLiteral("INSERT INTO newdb.%1 ...").arg(name), QStringLiteral("no such table: newdb.") + table};
            return false;
        }
        // A table the current layout does not have yet holds nothing to carry over.
        if (!tableIn(m_con, "main", table))
            return true;
        const QString cols = sharedColumns(m_con, table).join(QStringLiteral(", "));
        // The same column list names both the target columns and the selected columns, so each
        // value lands in the column of the same name.
        return run(QStringLiteral("INSERT INTO newdb.%1 (%2) SELECT %2 FROM main.%1;").arg(name, cols));
    }

private:
    Connection& m_con;
};

} // namespace

bool MDIMainDBUpdateCopy(const QString& newFile)
{
    TraceLevelScope level(1);
    Trace(CopyTag, newFile);
    // Every failure below is logged, and every copy failure is also shown as a status text, before
    // false is returned.
    if (!gobjApp || !gobjApp->DBCon() || !gobjApp->DBCon()->isOpen()) {
        LogError(CopyTag, 91, QStringLiteral("Tallyvane"), QStringLiteral("The database is not open."));
        return false;
    }
    if (CompanionDownloaderRunning()) {
        // It holds the database open: the file cannot be replaced under it.
        LogError(CopyTag, 3045, QStringLiteral("Tallyvane"),
                 QStringLiteral("The companion downloader is running; the database cannot be updated until it has ended."));
        ShowStatusText(QStringLiteral("An error occured while copying data. Please see the application log for details."));
        return false;
    }
    // An empty argument means the template file in the database folder.
    const QString file = newFile.isEmpty() ? gobjApp->DBPath + tv::update::TemplateFileName() : newFile;
    const tv::db::DatabaseFileCheck check = tv::db::CheckDatabaseFile(file);
    // Only a file that the check reports as Kind::Ours is attached.
    if (check.kind != tv::db::DatabaseFileCheck::Kind::Ours) {
        LogError(CopyTag, 3078, QStringLiteral("Tallyvane"), QStringLiteral("The update database is not usable: ") + check.cause);
        ShowStatusText(QStringLiteral("An error occured while copying data. Please see the application log for details."));
        return false;
    }
    Connection& con = *gobjApp->DBCon();
    {
        // The path is bound as a parameter, so quotes in it need no escaping.
        Statement attach = con.prepare(QStringLiteral("ATTACH DATABASE ? AS newdb;"));
        attach.bind(1, file);
        if (!attach.exec()) {
            WriteLog(cAppLog::UpdateDatabaseError, QStringLiteral("SQL: ATTACH DATABASE '") + file + QStringLiteral("' AS newdb;"));
            WriteLog(cAppLog::UpdateDatabaseError,
                     ErrorText(CopyTag, 3044, QStringLiteral("SQLite"), con.errors().join(QLatin1Char(' '))));
            con.clearErrors();
            ShowStatusText(QStringLiteral("An error occured while copying data. Please see the application log for details."));
            return false;
        }
    }
    // The copy lands in the new file as a whole or not at all; the log entries written
    // meanwhile are held back until the transaction ends.
    con.exec(QStringLiteral("PRAGMA newdb.journal_mode = DELETE;"));
    TableCopier copier(con);
    {
        tv::db::Transaction tx(con);
        // The current database's version decides which further tables are carried over. At version
        // 10, for example, mvnav_tAssets and mvnav_tItemValue are copied, but
        // mvnav_tRealToVirtChar and mvnav_tMarketAlert are not.
        const int version = gobjApp->DBVersion;
        // These tables are copied at every version; once one fails, the rest are skipped.
        for (const char* t : {"mvnav_tEVEChar", "mvnav_tEVEAPIKeys", "mvnav_tWalletTransactions", "mvnav_tXMLCache", "tApplicationLog",
                              "mvnav_tCorpMemberList", "mvnav_tWalletJournal"})
            copier.copy(QString::fromLatin1(t));
        if (version > 1 && !copier.failure) {
            // Corporation rows keep the corporation of the account's default character.
            struct Corp {
                qint64 user;
                qint64 corpID;
                QString corpName;
            };
            QList<Corp> corps;
            // Returns one row per default character of an account that has keys, in account and ID
            // order. When an account has several such characters, the first one's update sets its
            // rows, and later ones find no corpID of -1 left unless the first wrote -1.
            Statement s = con.prepare(QStringLiteral("SELECT EVEUserID, EVECorpID, EVECorpName FROM main.mvnav_tEVEChar "
                                                     "WHERE DefaultChar <> 0 AND EVEUserID IN (SELECT EVEUserID FROM main.mvnav_tEVEAPIKeys) "
                                                     "ORDER BY EVEUserID, ID;"));
            // All rows are read before any UPDATE runs on the same connection.
            while (s.step())
                corps.append({s.int64(0), s.int64(1), s.text(2)});
            for (const Corp& c : corps) {
                // Binds in placeholder order: corporation ID, corporation name, account.
                auto bind = [&c](Statement& st) { st.bindAll(c.corpID, c.corpName, c.user); };
                ShowStatusText(QStringLiteral("Updateing table mvnav_tWalletTransactions ..."));
                copier.run(QStringLiteral("UPDATE newdb.mvnav_tWalletTransactions SET corpID = ?, corpName = ? "
                                          "WHERE EVEUserID = ? AND CharOrCorp = 2 AND corpID = -1;"),
                           bind);
                ShowStatusText(QStringLiteral("Updateing table mvnav_tWalletJournal ..."));
                copier.run(QStringLiteral("UPDATE newdb.mvnav_tWalletJournal SET corpID = ?, corpName = ? "
                                          "WHERE EVEUserID = ? AND CharOrCorp = 2 AND corpID = -1;"),
                           bind);
            }
        }
        // Copied only when the new file has the table, because copy counts a missing target table
        // as a failure.
        if (!copier.failure && tableIn(con, "newdb", QStringLiteral("mvnav_tMarketOrders")))
            copier.copy(QStringLiteral("mvnav_tMarketOrders"));
        if (version > 7) {
            copier.copy(QStringLiteral("mvnav_tAssets"));
            if (!copier.failure) {
                // Assets of accounts that no longer exist are dropped.
                ShowStatusText(QStringLiteral("Updateing table mvnav_tAssets ..."));
                // Runs after the keys were copied, so it checks against the new file's keys.
                copier.run(QStringLiteral("DELETE FROM newdb.mvnav_tAssets WHERE NOT EXISTS "
                                          "(SELECT 1 FROM newdb.mvnav_tEVEAPIKeys k WHERE k.EVEUserID = newdb.mvnav_tAssets.EVEUserID);"));
            }
            copier.copy(QStringLiteral("mvnav_tItemValue"));
        }
        if (version > 14)
            copier.copy(QStringLiteral("mvnav_tRealToVirtChar"));
        if (version > 16)
            copier.copy(QStringLiteral("mvnav_tMarketAlert"));
        copier.copy(QStringLiteral("mvnav_tRefType"));
        // The commit is only tried when every step succeeded. A failed commit is recorded like any
        // other failure.
        if (!copier.failure && !tx.commit())
            copier.failure = CopyFailure{QStringLiteral("COMMIT;"), con.errors().join(QLatin1Char(' '))};
    }
    // Errors are cleared around the detach, and the detach's own result is not checked.
    con.clearErrors();
    con.exec(QStringLiteral("DETACH DATABASE newdb;"));
    con.clearErrors();
    if (copier.failure) {
        WriteLog(cAppLog::UpdateDatabaseError, QStringLiteral("SQL: ") + copier.failure->sql);
        WriteLog(cAppLog::UpdateDatabaseError, ErrorText(CopyTag, 3022, QStringLiteral("SQLite"), copier.failure->error));
        ShowStatusText(QStringLiteral("An error occured while copying data. Please see the application log for details."));
        return false;
    }
    return true;
}

// Runs the same copy and install steps on a file the user names, without any download or
// unpacking.
bool AppDBUpdateFromFile(const QString& file, const std::function<void()>& unloadOtherWindows)
{
    constexpr const char* tag = "modApp:AppDBUpdateFromFile->";
    TraceLevelScope level(1);
    Trace(tag, file);
    if (!QFileInfo(file).isFile()) {
        Ui().MsgBox(QStringLiteral("Update database ") + file + QStringLiteral(" not found!"), IUserInterface::Icon::Warning,
                    IUserInterface::Buttons::Ok, QStringLiteral("DB update from file failed"));
        return false;
    }
    if (!gobjApp || !gobjApp->DBCon() || !gobjApp->DBCon()->isOpen()) {
        LogError(tag, 91, QStringLiteral("Tallyvane"), QStringLiteral("The database is not open."));
        return false;
    }
    const QString live = gobjApp->DataSource();
    // Canonical paths compare the real files, so the live database reached through another path is
    // refused as well.
    if (QFileInfo(file).canonicalFilePath() == QFileInfo(live).canonicalFilePath()) {
        LogError(tag, 75, QStringLiteral("Tallyvane"), QStringLiteral("The update database is the current database: ") + file);
        return false;
    }
    WriteLog(cAppLog::InfoMsg, QStringLiteral("Database update from file, using update DB ") + file);
    if (unloadOtherWindows)
        unloadOtherWindows();

    // The user's file stays as it is: a working copy beside the database takes the data, so
    // that the final rename stays within one folder.
    QTemporaryDir work(QDir(gobjApp->DBPath).filePath(QStringLiteral("tallyvane-update-XXXXXX")));
    // The working copy sits in a new folder under the database folder, and that folder goes away
    // with work on every return.
    const QString working = work.isValid() ? QDir(work.path()).filePath(tv::update::TemplateFileName()) : QString();
    if (working.isEmpty() || !QFile::copy(file, working)) {
        LogError(tag, 75, QStringLiteral("Tallyvane"), QStringLiteral("Cannot copy the update database to ") + gobjApp->DBPath);
        Ui().SetBusy(false);
        return false;
    }
    QFile::setPermissions(working, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!MDIMainDBUpdateCopy(working)) {
        WriteLog(cAppLog::DBError, QStringLiteral("modApp:AppDBUpdateFromFile->") + QStringLiteral("Database update failed"));
        Ui().SetBusy(false);
        return false;
    }
    // A plain numbered name beside the live file, for example "tv.sqlite.0".
    const QString backup = tv::update::NextNumberedName(live);
    WriteLog(cAppLog::TraceMsg, QStringLiteral("modApp:AppDBUpdateFromFile->") + QStringLiteral("Database backup: ") + backup);
    QString error;
    if (!tv::update::InstallNewDatabase(working, backup,
                                        QStringLiteral("Backing up original database to ") + backup + QStringLiteral(" ..."), &error)) {
        LogError(tag, 75, QStringLiteral("Tallyvane"), error);
        Ui().SetBusy(false);
        return false;
    }
    WriteLog(cAppLog::TraceMsg, QStringLiteral("modApp:AppDBUpdateFromFile->") + QStringLiteral("Database update complete."));
    ShowStatusText(QStringLiteral("Database update completed."));
    Ui().SetBusy(false);
    Ui().MsgBox(QStringLiteral("Database update completed. Your old database has been stored as ") + QStringLiteral("\r\n") + backup,
                IUserInterface::Icon::Information, IUserInterface::Buttons::Ok, QStringLiteral("Update completed"));
    return true;
}
