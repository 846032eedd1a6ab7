/*
 * Builds what the update tests compare before and after an update: a filled user database run by a
 * real cApplication, a template database to install, and archives for a server to offer. UpdateEnv
 * creates and fills the database file first, then opens it through the application and points the
 * global log and application at its own objects until it is destroyed. Its destructor puts the
 * real file operations back and restores both globals only after the application is gone.
 * SnapshotOf turns each table named by UserTables into a row count and a SHA-256 over its quoted
 * values, so two snapshots are equal only when every row matches in rowid order. MakeTemplate and
 * WriteArchive together produce the downloadable file: a database read as plain bytes and wrapped
 * into a zip or pax archive whose entries can be links, sparse regions or runs of zeros.
 */
#pragma once
// Helpers of the update tests: a user database in its own folder with rows in every user
// table, opened by an application object as in the program (the log writing into it), new
// template databases, per-table checksums, and archives built with libarchive.

#include "core/AppLog.h"
#include "db/Database.h"
#include "db/LogTable.h"
#include "db/Schema.h"
#include "model/Application.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"
#include "update/DBUpdate.h"

#include <archive.h>
#include <archive_entry.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tv::test {

// Thirteen tables, built once on the first call; only tApplicationLog lacks the mvnav_ prefix, and
// SumOf uses that exact name to limit the log to older entries.
inline const QStringList& UserTables()
{
    static const QStringList tables = {
        QStringLiteral("mvnav_tEVEChar"),         QStringLiteral("mvnav_tEVEAPIKeys"),   QStringLiteral("mvnav_tWalletTransactions"),
        QStringLiteral("mvnav_tXMLCache"),        QStringLiteral("tApplicationLog"),     QStringLiteral("mvnav_tCorpMemberList"),
        QStringLiteral("mvnav_tWalletJournal"),   QStringLiteral("mvnav_tMarketOrders"), QStringLiteral("mvnav_tAssets"),
        QStringLiteral("mvnav_tItemValue"),       QStringLiteral("mvnav_tRealToVirtChar"), QStringLiteral("mvnav_tMarketAlert"),
        QStringLiteral("mvnav_tRefType"),
    };
    return tables;
}

// Row count and a hash over every column of every row (in row order) of a table; the log
// only up to a given ID, as the update adds entries of its own.
struct TableSum {
    // -1 marks a sum never filled in; SumOf sets 0 before counting, so an empty table gives 0 rows
    // and the hash of no input.
    qint64 rows = -1;
    QByteArray hash;
    // Equality needs both the count and the hash, so a lost row and a changed value both show up.
    bool operator==(const TableSum& o) const { return rows == o.rows && hash == o.hash; }
};
using Snapshot = std::map<QString, TableSum>;

// Returns the column names in the table's column order; the type column is selected but not read
// here.
inline QStringList ColumnsOf(tv::db::Connection& con, const QString& table)
{
    QStringList out;
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?);"));
    s.bind(1, table);
    while (s.step())
        out.append(s.text(0));
    return out;
}

inline TableSum SumOf(tv::db::Connection& con, const QString& table, qint64 maxLogID = -1)
{
    TableSum sum;
    QStringList quoted;
    for (const QString& c : ColumnsOf(con, table))
        quoted.append(QStringLiteral("quote(\"%1\")").arg(c));
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QStringLiteral(" || '|' || ")), table);
    // Only the log is cut off, at entries up to maxLogID. Every other table ignores the argument,
    // and a negative value keeps the whole log.
    if (table == QLatin1String("tApplicationLog") && maxLogID >= 0)
        sql += QStringLiteral(" WHERE ID <= %1").arg(maxLogID);
    sql += QStringLiteral(" ORDER BY rowid;");
    QCryptographicHash h(QCryptographicHash::Sha256);
    tv::db::Statement s = con.prepare(sql);
    sum.rows = 0;
    while (s.step()) {
        h.addData(s.text(0).toUtf8());
        // A newline after each row keeps row boundaries in the hash, so moving a value from one
        // row to the next changes the result.
        h.addData(QByteArrayView("\n"));
        ++sum.rows;
    }
    sum.hash = h.result().toHex();
    return sum;
}

inline Snapshot SnapshotOf(tv::db::Connection& con, qint64 maxLogID)
{
    Snapshot snap;
    for (const QString& t : UserTables())
        snap[t] = SumOf(con, t, maxLogID);
    return snap;
}

inline Snapshot SnapshotOfFile(const QString& path, qint64 maxLogID)
{
    tv::db::Connection con;
    // A failed open is recorded as a test failure, but a snapshot is still taken and returned.
    EXPECT_TRUE(con.open(path, tv::db::Connection::OpenMode::ReadOnly)) << path.toStdString();
    return SnapshotOf(con, maxLogID);
}

// Five rows in every user table with values of every column; corporation rows carry a
// corporation, and every row belongs to one of the two accounts 0 and 1.
inline void FillUserTables(tv::db::Connection& con)
{
    for (const QString& table : UserTables()) {
        const QStringList cols = ColumnsOf(con, table);
        QStringList types;
        tv::db::Statement ts = con.prepare(QStringLiteral("SELECT upper(type) FROM pragma_table_info(?);"));
        ts.bind(1, table);
        while (ts.step())
            types.append(ts.text(0));
        for (int i = 1; i <= 5; ++i) {
            QStringList values;
            for (qsizetype c = 0; c < cols.size(); ++c) {
                const QString& name = cols[c];
                const QString& type = types[c];
                // Name rules come before type rules, so ID and refTypeID are 1 to 5 rather than
                // numbers from the numeric rule. Accounts alternate 1, 0, 1, 0, 1; CharOrCorp 2,
                // 1, 2, 1, 2; corpID 501, 500, 501, and so on. Numeric types get i * 1000 + c, so
                // row 2, column 3 is 2003 and no two cells share a value. Text holds the table,
                // row and column.
                if (name == QLatin1String("EVEUserID") || name == QLatin1String("IDEVEUserReal"))
                    values.append(QString::number(i % 2));
                else if (name == QLatin1String("CharOrCorp"))
                    values.append(QString::number(1 + i % 2));
                else if (name == QLatin1String("corpID"))
                    values.append(QString::number(500 + i % 2));
                else if (name == QLatin1String("ID") || name == QLatin1String("refTypeID"))
                    values.append(QString::number(i));
                else if (type.contains(QLatin1String("DATE")))
                    values.append(QStringLiteral("'2024-01-0%1 10:00:00'").arg(i));
                else if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("NUM")) || type.contains(QLatin1String("CURRENCY"))
                         || type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("DOUBLE")))
                    values.append(QString::number(i * 1000 + c));
                else
                    values.append(QStringLiteral("'%1 %2 %3'").arg(table).arg(i).arg(name));
            }
            // ASSERT returns from FillUserTables at the first rejected insert, leaving the later
            // rows and tables empty; the message carries the connection's errors.
            ASSERT_TRUE(con.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(table, cols.join(u','), values.join(u','))))
                << con.errors().join(u'\n').toStdString();
        }
    }
}

// A new static-data database as the maker ships it: the full layout, the static fixture,
// one item that the user's database does not know, and empty user tables.
inline QString MakeTemplate(const QString& path, const QString& extraSql = QString())
{
    QString error;
    // Failures here are EXPECTs, so the function goes on and still returns the path while the test
    // is marked failed.
    EXPECT_TRUE(tv::db::CreateDatabaseFile(path, &error)) << error.toStdString();
    tv::db::Connection con;
    EXPECT_TRUE(con.open(path));
    EXPECT_TRUE(con.exec(ReadTextFile(FixturePath(QStringLiteral("static-data.sql")))));
    // The user database lacks this item, so tests look for typeID 990001 to tell whether the
    // installed static data is the template's.
    EXPECT_TRUE(con.exec(QStringLiteral("INSERT INTO invTypes (typeID, typeName) VALUES (990001, 'Brand New Item');")))
        << con.errors().join(u'\n').toStdString();
    // Extra SQL runs after the fixture, such as a trigger that makes later inserts into a table
    // fail.
    if (!extraSql.isEmpty()) {
        EXPECT_TRUE(con.exec(extraSql)) << con.errors().join(u'\n').toStdString();
    }
    // Leaves any WAL mode, so the whole content sits in the one file that ReadBytes later packs
    // into an archive.
    con.exec(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    con.close();
    return path;
}

// The user's database in its own folder, opened by an application object whose log writes
// into it; the file operations of the swap are the real ones again at the end.
class UpdateEnv
{
public:
    UpdateEnv()
    {
        // The previous pointer is kept so the destructor can restore it; the member log is already
        // constructed when this body runs.
        m_previousLog = gobjLog;
        gobjLog = &log;
        dbFile = dir.file(QStringLiteral("Tallyvane.sqlite"));
        {
            QString error;
            EXPECT_TRUE(tv::db::CreateDatabaseFile(dbFile, &error)) << error.toStdString();
            tv::db::Connection con;
            EXPECT_TRUE(con.open(dbFile));
            EXPECT_TRUE(con.exec(ReadTextFile(FixturePath(QStringLiteral("static-data.sql")))));
            FillUserTables(con);
        }
        // The application writes its log through the member log, and that log writes into the same
        // database.
        app = std::make_unique<cApplication>(&log);
        app->SetIniFile(dir.file(QStringLiteral("Tallyvane.ini")));
        app->SaveOnExit = false;
        app->ConnectionString = cApplication::ConnectionStringFor(dbFile);
        // DBInit must succeed before gobjApp is pointed at the application.
        EXPECT_EQ(app->DBInit(), 0);
        log.SetLogType(0);
        m_previousApp = gobjApp;
        gobjApp = app.get();
    }
    ~UpdateEnv()
    {
        // Tests replace file operations such as rename; resetting here brings back the real ones
        // even when a test stops early at an ASSERT.
        tv::update::ResetFileOps();
        // The application is destroyed while gobjLog still points at this log, and only then are
        // both globals restored.
        app.reset();
        gobjApp = m_previousApp;
        gobjLog = m_previousLog;
    }
    // A copy would restore the same globals a second time and leave gobjLog pointing at a log
    // owned by another object.
    UpdateEnv(const UpdateEnv&) = delete;
    UpdateEnv& operator=(const UpdateEnv&) = delete;

    tv::db::Connection& con() { return *app->DBCon(); }
    // coalesce gives 0 for an empty log; -1 means the query returned no value.
    qint64 maxLogID() { return con().scalarInt(QStringLiteral("SELECT coalesce(max(ID), 0) FROM tApplicationLog;")).value_or(-1); }
    // -1 when the statement yields no value, so a failed query never looks like a real count of 0.
    qint64 count(const QString& sql) { return con().scalarInt(sql).value_or(-1); }
    QStringList logTexts(int event)
    {
        QStringList out;
        // Messages of one event, in ID order.
        tv::db::Statement s = con().prepare(QStringLiteral("SELECT LogMsg FROM tApplicationLog WHERE LogEvent = ? ORDER BY ID;"));
        s.bind(1, event);
        while (s.step())
            out.append(s.text(0));
        return out;
    }
    // Files and folders in the database folder, without the database and the journal files
    // of any database (reading a backup leaves them).
    QStringList extraFiles() const
    {
        QStringList out;
        // Hidden files are listed too. Besides the fixed names, anything ending in -wal or -shm is
        // dropped, such as the side files of a backup. The list is sorted so a test can compare it
        // with a literal list; after a successful update it is Tallyvane.0000.sqlite and
        // TallyvaneDB.0000.zip.
        for (const QString& f : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (!QStringList{QStringLiteral("Tallyvane.sqlite"), QStringLiteral("Tallyvane.sqlite-wal"), QStringLiteral("Tallyvane.sqlite-shm"),
                             QStringLiteral("Tallyvane.sqlite-journal"), QStringLiteral("Tallyvane.ini"), QStringLiteral("LOGS")}
                     .contains(f)
                && !f.endsWith(QLatin1String("-wal")) && !f.endsWith(QLatin1String("-shm")))
                out.append(f);
        out.sort();
        return out;
    }

    // dir is the database folder that extraFiles lists; source is a separate folder for templates,
    // kept out of that list.
    TempDir dir;
    TempDir source;
    ScriptedUi ui;
    cAppLog log;
    QString dbFile;
    // Reset explicitly in the destructor, before the globals are restored.
    std::unique_ptr<cApplication> app;

private:
    cAppLog* m_previousLog = nullptr;
    cApplication* m_previousApp = nullptr;
};

// One entry of a test archive.
struct ArchiveEntry {
    std::string name;
    QByteArray data;
    // A regular file by default; symlink and hardlink hold link targets and stay empty for other
    // entries.
    unsigned type = AE_IFREG;
    std::string symlink;
    std::string hardlink;
    qint64 declaredSize = -1;     // a sparse entry of this size (tar only), data at offset 0
    qint64 zeros = 0;             // this many zero bytes instead of data
};

inline ArchiveEntry Entry(std::string name, QByteArray data = {}, unsigned type = AE_IFREG)
{
    ArchiveEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.type = type;
    return e;
}
inline ArchiveEntry SymlinkEntry(std::string name, std::string target)
{
    // AE_IFLNK with no data; WriteArchive gives it size 0.
    ArchiveEntry e = Entry(std::move(name), {}, AE_IFLNK);
    e.symlink = std::move(target);
    return e;
}
inline ArchiveEntry HardlinkEntry(std::string name, std::string target)
{
    // A hard link keeps the regular type; WriteArchive gives it size 0 and no data because the
    // hardlink field is set.
    ArchiveEntry e = Entry(std::move(name));
    e.hardlink = std::move(target);
    return e;
}
// A tar entry of the given size of which only the first bytes are stored.
inline ArchiveEntry SparseEntry(std::string name, QByteArray data, qint64 size)
{
    ArchiveEntry e = Entry(std::move(name), std::move(data));
    e.declaredSize = size;
    return e;
}
inline ArchiveEntry ZerosEntry(std::string name, qint64 zeros)
{
    ArchiveEntry e = Entry(std::move(name));
    // Data stays empty; WriteArchive streams this many zero bytes instead.
    e.zeros = zeros;
    return e;
}

enum class ArchiveFormat { Zip, Tar };

inline bool WriteArchive(const QString& path, ArchiveFormat format, const std::vector<ArchiveEntry>& entries)
{
    // pax is the tar layout used for ArchiveFormat::Tar; the handle is freed on every path out.
    archive* a = archive_write_new();
    if (format == ArchiveFormat::Zip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax(a);
    // When the open fails, nothing has been written and the handle is freed at once.
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (!e.symlink.empty())
            archive_entry_set_symlink(entry, e.symlink.c_str());
        if (!e.hardlink.empty())
            archive_entry_set_hardlink(entry, e.hardlink.c_str());
        // Zeros take priority over data, so an entry with both writes only the zeros.
        const qint64 dataSize = e.zeros > 0 ? e.zeros : e.data.size();
        // A declared size writes a header of that size with one sparse region of dataSize bytes at
        // offset 0, so a few stored bytes can stand for a much larger entry. Regular files that
        // are not hard links get their data size; all other entries get 0.
        if (e.declaredSize >= 0) {
            archive_entry_set_size(entry, e.declaredSize);
            archive_entry_sparse_add_entry(entry, 0, dataSize);
        } else if (e.type == AE_IFREG && e.hardlink.empty()) {
            archive_entry_set_size(entry, dataSize);
        } else {
            archive_entry_set_size(entry, 0);
        }
        // A rejected header stops the data, but the entry is still freed before the loop ends.
        if (archive_write_header(a, entry) != ARCHIVE_OK)
            ok = false;
        if (ok && e.zeros > 0) {
            // Zeros go out in 1 MiB blocks, the last one shorter: 2.5 MiB is written as 1, 1 and
            // 0.5 MiB, so large sizes need no buffer of their full size.
            const QByteArray block(1 << 20, '\0');
            for (qint64 left = e.zeros; left > 0 && ok; left -= block.size())
                ok = archive_write_data(a, block.constData(), size_t(std::min<qint64>(left, block.size()))) >= 0;
        } else if (ok && !e.data.isEmpty()) {
            ok = archive_write_data(a, e.data.constData(), size_t(e.data.size())) >= 0;
        }
        archive_entry_free(entry);
        if (!ok)
            break;
    }
    // Closing is tried even after a failure, and a failed close on its own also makes the result
    // false.
    if (archive_write_close(a) != ARCHIVE_OK)
        ok = false;
    archive_write_free(a);
    return ok;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tv::test
