// Database maintenance on real database files: compaction (smaller file, every row kept,
// the original untouched by any failure), the deletions and the reset of all user data.
#include "tools/DBMaintenance.h"

#include "DbToolsTestUtil.h"
#include "support/AppTestEnv.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {

using tv::test::FileSizeLimit;
using tv::tools::CompactStep;

// The tables as the user's data; a failure's log entry (and its record number) may be added.
QMap<QString, tv::test::TableSnapshot> SnapshotTables(tv::db::Connection& con)
{
    // This version drops tApplicationLog and sqlite_sequence from the full snapshot, because a
    // failed compaction writes a log row and so advances that table's counter.
    auto s = tv::test::SnapshotTables(con);
    s.remove(QStringLiteral("tApplicationLog"));
    s.remove(QStringLiteral("sqlite_sequence"));
    return s;
}

// A database of the program with many wallet rows, half of them deleted again, so that the
// file holds free pages.
class Compaction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 12000 rows per table; the two deletes below remove the 6000 with the older date, which
        // leaves free pages for compaction to reclaim.
        tv::test::FillWalletRows(env.con(), 12000);
        ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions WHERE TransactionDateTime < '2011-01-01';")));
        ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tWalletJournal WHERE journalDateTime < '2011-01-01';")));
        // Only the application's connection may hold the file, as in the program.
        env.db.con().close();
        // A TRUNCATE checkpoint moves the log into the main file and empties it, so file sizes
        // measured later cover all committed data.
        ASSERT_TRUE(env.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")));
        // Taken after the deletes and the checkpoint; every test compares against this.
        before = SnapshotTables(env.con());
        ASSERT_EQ(before.value(QStringLiteral("mvnav_tWalletTransactions")).rows, 6000);
        path = env.app->DataSource();
    }

    // The file opens on its own with every row it had.
    void expectOriginalIntact()
    {
        // A separate connection, so the check does not depend on the application's connection.
        tv::db::Connection con;
        ASSERT_TRUE(con.open(path)) << con.errors().join(u' ').toStdString();
        EXPECT_EQ(SnapshotTables(con), before);
        // value_or with an empty string makes a missing result fail the comparison instead of
        // throwing.
        EXPECT_EQ(con.scalarText(QStringLiteral("PRAGMA integrity_check;")).value_or(QString()), QStringLiteral("ok"));
    }

    tv::test::AppEnv env;
    QMap<QString, tv::test::TableSnapshot> before;
    QString path;
};

TEST_F(Compaction, ShrinksTheFileAndKeepsEveryRow)
{
    // Kept so the test can check that the same connection object is reopened after the file is
    // replaced.
    tv::db::Connection* const con = env.app->DBCon();
    // Owner-only permissions are set first, so the check below shows they were carried over to the
    // compacted file.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const tv::tools::CompactResult r = tv::tools::CompactApplicationDatabase(*env.app);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GT(r.oldSize, 0);
    EXPECT_LT(r.newSize, r.oldSize);
    // The reported new size must be the real size of the file now on disk.
    EXPECT_EQ(r.newSize, QFileInfo(path).size());
    // Still the owner's alone.
    EXPECT_EQ(QFile::permissions(path) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
    // Open again, through the same connection object that the rest of the program points at.
    ASSERT_EQ(env.app->DBCon(), con);
    ASSERT_TRUE(con->isOpen());
    EXPECT_EQ(SnapshotTables(*con), before);
    // The temporary copy is gone after success.
    EXPECT_FALSE(QFileInfo::exists(tv::tools::CompactTempPath(path)));
    // Writable again.
    EXPECT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tWalletJournal;")));
}

struct FailureCase {
    const char* name;
    // Prepares the fault; returns the hook of the compaction (may be empty).
    std::function<std::function<bool(CompactStep, const QString&)>(const QString& dbPath)> arrange;
    // True only when the fault leaves something at the temporary path itself, so its presence
    // afterwards is expected.
    bool leavesTempPath; // the fault itself occupies the temporary name
};

TEST_F(Compaction, AFailureInTheMiddleLeavesTheOriginal)
{
    const FailureCase cases[] = {
        {"copy corrupted before the check",
         [](const QString&) {
             // Halving the written copy makes it unreadable as a database, so the check that
             // follows has to reject it.
             return [](CompactStep step, const QString& copy) {
                 if (step == CompactStep::CopyWritten) {
                     QFile f(copy);
                     f.resize(f.size() / 2);
                 }
                 return true;
             };
         },
         false},
        {"copy loses rows before the check",
         [](const QString&) {
             return [](CompactStep step, const QString& copy) {
                 if (step == CompactStep::CopyWritten) {
                     // The copy stays a valid database but loses every journal row whose ID is a
                     // multiple of 7. Only a comparison of contents, not an integrity check alone,
                     // can notice that.
                     tv::db::Connection c;
                     c.open(copy);
                     c.exec(QStringLiteral("DELETE FROM mvnav_tWalletJournal WHERE ID % 7 = 0;"));
                 }
                 return true;
             };
         },
         false},
        {"failure after the check, before the replacement",
         [](const QString&) { return [](CompactStep step, const QString&) { return step != CompactStep::Verified; }; },
         false},
        {"temporary name taken by a folder",
         [](const QString& dbPath) {
             const QString tmp = tv::tools::CompactTempPath(dbPath);
             // A folder with a child in it at the temporary name cannot be written over; it is
             // still there afterwards, hence true.
             QDir().mkpath(tmp + QStringLiteral("/inside"));
             return std::function<bool(CompactStep, const QString&)>();
         },
         true},
    };
    // All cases run on one fixture, so each must leave the original as it was for the next case to
    // start from the same state.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        tv::tools::CompactOptions o;
        o.hook = c.arrange(path);
        // Measured before the run; a failure must not change even the size of the file.
        const qint64 size = QFileInfo(path).size();
        const tv::tools::CompactResult r = tv::tools::CompactApplicationDatabase(*env.app, o);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        // The program's connection is open again on the untouched file.
        ASSERT_TRUE(env.app->DBCon()->isOpen());
        EXPECT_EQ(QFileInfo(path).size(), size);
        // The local SnapshotTables is used because each failure adds a log row.
        EXPECT_EQ(SnapshotTables(env.con()), before);
        EXPECT_EQ(QFileInfo::exists(tv::tools::CompactTempPath(path)), c.leavesTempPath);
        // What failed is in the log.
        EXPECT_TRUE(env.allLogText().contains(r.error));
        // Removes the fourth case's folder; for the other cases nothing is there, and the call
        // does nothing.
        QDir(tv::tools::CompactTempPath(path)).removeRecursively();
    }
    // The application's connection is closed first, so expectOriginalIntact opens the file on its
    // own.
    env.app->CloseDatabase();
    expectOriginalIntact();
}

TEST_F(Compaction, DiskFullWhileCopyingLeavesTheOriginal)
{
    const qint64 size = QFileInfo(path).size();
    // At least 1 MiB, well over the 256 KiB limit below, so the copy cannot fit.
    ASSERT_GT(size, 1 << 20);
    tv::tools::CompactResult r;
    {
        // Room for the small log and index files, not for the copy.
        FileSizeLimit full(256 * 1024);
        // The limit lives only inside this block, which ends before the checks read and reopen the
        // file.
        ASSERT_TRUE(full.ok());
        r = tv::tools::CompactApplicationDatabase(*env.app);
    }
    EXPECT_FALSE(r.ok);
    // The error names the step that failed.
    EXPECT_TRUE(r.error.contains(QStringLiteral("Writing the compacted copy"))) << r.error.toStdString();
    ASSERT_TRUE(env.app->DBCon()->isOpen());
    EXPECT_EQ(SnapshotTables(env.con()), before);
    EXPECT_FALSE(QFileInfo::exists(tv::tools::CompactTempPath(path)));
    env.app->CloseDatabase();
    EXPECT_EQ(QFileInfo(path).size(), size);
    expectOriginalIntact();
}

// Another program (a second instance, an SQLite browser) has the file open and idle: a copy
// renamed over it would leave that program writing into the file's log with pages of the old
// file, which breaks the new one. The compaction is refused and both go on as before.
TEST_F(Compaction, AFileHeldByAnotherProgramIsLeftAlone)
{
    // A second connection opened outside the application and left idle while the compaction runs.
    tv::db::Connection other;
    ASSERT_TRUE(other.open(path));
    // It sees the fixture's 6000 remaining rows.
    ASSERT_EQ(other.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 6000);
    const qint64 size = QFileInfo(path).size();

    const tv::tools::CompactResult r = tv::tools::CompactApplicationDatabase(*env.app);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("in use by another program"))) << r.error.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), size);
    EXPECT_FALSE(QFileInfo::exists(tv::tools::CompactTempPath(path)));
    ASSERT_TRUE(env.app->DBCon()->isOpen());
    EXPECT_EQ(SnapshotTables(env.con()), before);

    // The other program's next change lands in the one database file everybody reads.
    ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions WHERE TransactionID % 3 = 0;")));
    const qint64 left = other.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")).value_or(-1);
    // Both connections are closed so that nothing holds the file when it is reopened below.
    other.close();
    env.app->CloseDatabase();
    tv::db::Connection con;
    ASSERT_TRUE(con.open(path)) << con.errors().join(u' ').toStdString();
    EXPECT_EQ(con.scalarText(QStringLiteral("PRAGMA integrity_check;")).value_or(QString()), QStringLiteral("ok"));
    // A fresh connection sees the other program's change, so it reached the file everyone reads.
    EXPECT_EQ(con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), left);
}

TEST_F(Compaction, ReadOnlyFolderLeavesTheOriginal)
{
    // CompactDatabaseFile works on a bare file path, so the application's connection is closed
    // first.
    env.app->CloseDatabase();
    const QString folder = QFileInfo(path).absolutePath();
    const QFile::Permissions old = QFile::permissions(folder);
    tv::tools::CompactResult r;
    {
        tv::test::FilePermissionsHold hold;
        // With read and execute only, the file stays readable but nothing new, such as the
        // temporary copy, can be created in the folder.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        r = tv::tools::CompactDatabaseFile(path);
        // The old permissions come back right after the call, so the checks below run in a
        // writable folder.
        QFile::setPermissions(folder, old);
    }
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tv::tools::CompactTempPath(path)));
    expectOriginalIntact();
}

// Tables the user made in the SQL window may have any name SQLite takes; they are counted and
// kept like the program's own, and do not stop the compaction.
TEST(CompactionFile, KeepsTablesWithAnyName)
{
    tv::test::TestDatabase db{false};
    // The names cover a hyphen, a space, a non-ASCII letter and a double quote.
    const QStringList names{QStringLiteral("backup-2026"), QStringLiteral("My Notes"), QStringLiteral("Gewinn \u00dcbersicht"),
                            QStringLiteral("say \"hi\"")};
    for (const QString& name : names) {
        // Doubling the inner quotes and wrapping the name in quotes makes say "hi" into "say
        // ""hi""".
        const QString id = u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        ASSERT_TRUE(db.con().exec(QStringLiteral("CREATE TABLE %1 (a); INSERT INTO %1 VALUES (1), (2);").arg(id)))
            << db.con().errors().join(u' ').toStdString();
    }
    const QString path = db.path();
    // Closed so the compaction has the file to itself.
    db.con().close();
    const tv::tools::CompactResult r = tv::tools::CompactDatabaseFile(path);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    tv::db::Connection con;
    ASSERT_TRUE(con.open(path));
    for (const QString& name : names) {
        const QString id = u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
        // Each table must still hold both of its rows after compaction.
        EXPECT_EQ(con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(id)), 2) << name.toStdString();
    }
}

TEST(CompactionFile, RefusesAFolderAndAMissingFile)
{
    tv::test::TempDir dir;
    EXPECT_TRUE(tv::tools::CompactDatabaseFile(dir.path()).error.contains(QStringLiteral("is a folder")));
    EXPECT_TRUE(tv::tools::CompactDatabaseFile(dir.file(QStringLiteral("none.sqlite"))).error.contains(QStringLiteral("does not exist")));
    // The extension is replaced by .Tmp; a name without one gets .Tmp appended, and a dot in a
    // folder name is not treated as an extension.
    EXPECT_EQ(tv::tools::CompactTempPath(QStringLiteral("/data/x/Tallyvane.sqlite")), QStringLiteral("/data/x/Tallyvane.Tmp"));
    EXPECT_EQ(tv::tools::CompactTempPath(QStringLiteral("/data/x.y/Tallyvane")), QStringLiteral("/data/x.y/Tallyvane.Tmp"));
}

// The deletions: each empties exactly its table, the dated ones only rows before the date.
TEST(Deletions, EachRemovesOnlyItsRows)
{
    tv::test::AppEnv env;
    // 40 rows per wallet table: 20 with the older date and 20 with the later one.
    tv::test::FillWalletRows(env.con(), 40);
    auto& con = env.con();
    ASSERT_TRUE(env.exec(QStringLiteral(
        "INSERT INTO mvnav_tMarketOrders (orderID, typeID) VALUES (1, 34), (2, 35);"
        "INSERT INTO mvnav_tAssets (itemID, typeID) VALUES (11, 34), (12, 35), (13, 36);"
        "INSERT INTO mvnav_tMarketAlert (IDOrder, orderID) VALUES (1, 1);")));
    auto count = [&](const char* table) { return env.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table))); };
    // No row is dated before this, so the first two cases delete nothing and leave 40.
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime mid(QDate(2011, 1, 1), QTime(0, 0));
    struct Case {
        const char* name;
        std::function<tv::tools::TaskResult()> run;
        const char* table;
        qint64 left;
    };
    // The cases run in order on one database. The zero-date deletions come first and remove
    // nothing, then the cut-off cases remove the 20 older rows.
    const Case cases[] = {
        {"transactions older than the zero date", [&] { return tv::tools::DeleteTransactionsOlderThan(con, zero); },
         "mvnav_tWalletTransactions", 40},
        {"journal older than the zero date", [&] { return tv::tools::DeleteJournalOlderThan(con, zero); }, "mvnav_tWalletJournal", 40},
        {"transactions older than 2011", [&] { return tv::tools::DeleteTransactionsOlderThan(con, mid); },
         "mvnav_tWalletTransactions", 20},
        {"journal older than 2011", [&] { return tv::tools::DeleteJournalOlderThan(con, mid); }, "mvnav_tWalletJournal", 20},
        {"market orders", [&] { return tv::tools::DeleteAllMarketOrders(con); }, "mvnav_tMarketOrders", 0},
        {"assets", [&] { return tv::tools::DeleteAllAssets(con); }, "mvnav_tAssets", 0},
        {"order alerts", [&] { return tv::tools::DeleteAllOrderAlerts(con); }, "mvnav_tMarketAlert", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = count(c.table);
        const tv::tools::TaskResult r = c.run();
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(count(c.table), c.left);
        // rows reports how many were deleted: for the cut-off cases, 40 - 20 = 20.
        EXPECT_EQ(r.rows, before - c.left);
    }
    // The later dated rows are the ones left.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE TransactionDateTime < '2011-01-01';")), 0);
    // The static item table is not touched by any deletion.
    EXPECT_EQ(count("invTypes") > 0, true);
}

TEST(Deletions, AFailureSaysWhatFailedAndKeepsTheRows)
{
    tv::test::AppEnv env;
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tAssets (itemID, typeID) VALUES (11, 34);"
                                        "CREATE TRIGGER keepAssets BEFORE DELETE ON mvnav_tAssets BEGIN SELECT RAISE(ABORT, 'assets are kept'); END;")));
    const tv::tools::TaskResult r = tv::tools::DeleteAllAssets(env.con());
    EXPECT_FALSE(r.ok);
    // The error passes on SQLite's message from the trigger.
    EXPECT_TRUE(r.error.contains(QStringLiteral("assets are kept")));
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")), 1);
}

class Purge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every user table the purge should empty gets at least one row, and a kept table
        // (mvnav_tRefType) gets one too.
        tv::test::FillWalletRows(env.con(), 10);
        ASSERT_TRUE(env.exec(QStringLiteral(
            "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName) VALUES (0, 'Main');"
            "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName) VALUES (0, 90000001, 'Pilot');"
            "INSERT INTO mvnav_tMarketOrders (orderID, typeID) VALUES (1, 34);"
            "INSERT INTO mvnav_tAssets (itemID, typeID) VALUES (11, 34);"
            "INSERT INTO mvnav_tItemValue (typeID, ItemValue) VALUES (34, 50000);"
            "INSERT INTO mvnav_tXMLCache (URL, XMLFile) VALUES ('u', '<x/>');"
            "INSERT INTO mvnav_tRefType (refTypeName, refTypeID) VALUES ('Player Trading', 1);"
            "INSERT INTO tApplicationLog (LogEvent, LogMsg) VALUES (9001, 'hello');")));
        // Only the tables that must survive the purge are snapshotted.
        kept = tv::test::SnapshotTables(env.con(), {}, keptTables());
    }
    static QStringList keptTables()
    {
        return {QStringLiteral("mvnav_tRefType"), QStringLiteral("mvnav_tDBInfo"), QStringLiteral("mvnav_tValueLookup"),
                QStringLiteral("invTypes"), QStringLiteral("invGroups"), QStringLiteral("staStations"),
                QStringLiteral("mapSolarSystems"), QStringLiteral("mapRegions"), QStringLiteral("invFlags"),
                QStringLiteral("mapDenormalize")};
    }
    tv::test::AppEnv env{tv::test::AppEnv::LogConnection::TestDatabase};
    QMap<QString, tv::test::TableSnapshot> kept;
};

TEST_F(Purge, EmptiesUserTablesAndKeepsReferenceAndStaticData)
{
    const QStringList tables = tv::tools::PurgeableTables(env.con());
    for (const QString& t : keptTables())
        EXPECT_FALSE(tables.contains(t, Qt::CaseInsensitive)) << t.toStdString();
    for (const char* t : {"tApplicationLog", "mvnav_tEVEAPIKeys", "mvnav_tEVEChar", "mvnav_tRealToVirtChar", "mvnav_tWalletTransactions",
                          "mvnav_tWalletJournal", "mvnav_tCorpMemberList", "mvnav_tMarketOrders", "mvnav_tMarketAlert",
                          "mvnav_tAssets", "mvnav_tItemValue", "mvnav_tXMLCache", "mvnav_tQorExport"})
        EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;

    QStringList announced;
    // The callback receives each table as it is emptied, in the same order as PurgeableTables
    // returns them.
    const tv::tools::TaskResult r = tv::tools::PurgeUserData(env.con(), [&](const QString& t) { announced.append(t); });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(announced, tables);
    for (const QString& t : tables)
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(t)), 0) << t.toStdString();
    EXPECT_EQ(tv::test::SnapshotTables(env.con(), {}, keptTables()), kept);
    EXPECT_GT(kept.value(QStringLiteral("invTypes")).rows, 0);
    EXPECT_EQ(kept.value(QStringLiteral("mvnav_tRefType")).rows, 1);
    // Numbering starts again as in a new database.
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (TransactionID) VALUES (1);")));
    // The purge reset the ID numbering, so the first new row gets ID 1.
    EXPECT_EQ(env.count(QStringLiteral("SELECT MAX(ID) FROM mvnav_tWalletTransactions;")), 1);
}

TEST_F(Purge, AFailingTableLeavesEverything)
{
    // Every table, the log included, is snapshotted before the trigger is added.
    const auto before = tv::test::SnapshotTables(env.con());
    ASSERT_TRUE(env.exec(QStringLiteral(
        "CREATE TRIGGER keepAssets BEFORE DELETE ON mvnav_tAssets BEGIN SELECT RAISE(ABORT, 'assets are kept'); END;")));
    QString failedTable;
    // No callback is given; failedTable receives the name of the table whose deletion failed.
    const tv::tools::TaskResult r = tv::tools::PurgeUserData(env.con(), {}, &failedTable);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(failedTable, QStringLiteral("mvnav_tAssets"));
    EXPECT_TRUE(r.error.contains(QStringLiteral("assets are kept")));
    // No transaction is left open after the failure.
    EXPECT_FALSE(env.con().inTransaction());
    // Every table is as before, including any the purge emptied before it reached mvnav_tAssets.
    EXPECT_EQ(tv::test::SnapshotTables(env.con()), before);
}

} // namespace
