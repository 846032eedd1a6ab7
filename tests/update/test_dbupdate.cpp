// The database update from a new static-data file: every user row reaches the new file, the
// new static data arrives, and a failure at any step leaves the user's database whole.

#include "UpdateTestEnv.h"

using namespace tv::test;

namespace {

// Counts the one item type that the test's new static data adds. The count is 0 on the user's
// database and 1 after a successful update. If the query yields no value the result is -1, so a
// broken query can pass for neither case.
qint64 itemCount(tv::db::Connection& con)
{
    return con.scalarInt(QStringLiteral("SELECT count(*) FROM invTypes WHERE typeID = 990001;")).value_or(-1);
}

// The user's rows of every table are those of before (the log's rows up to maxLogID).
void expectSameUserRows(tv::db::Connection& con, const Snapshot& before, qint64 maxLogID)
{
    // The snapshot counts log rows only up to maxLogID. The lines the update itself writes to the
    // log therefore do not change the hash.
    const Snapshot after = SnapshotOf(con, maxLogID);
    for (const auto& [table, sum] : before) {
        SCOPED_TRACE(table.toStdString());
        // Each table of the fixture holds five user rows. A table that was already empty before
        // the update would make the comparison below pass without proving anything.
        EXPECT_EQ(sum.rows, 5);
        // Row count and hash are checked separately, so a failure shows whether rows went missing
        // or changed.
        EXPECT_EQ(after.at(table).rows, sum.rows);
        EXPECT_EQ(after.at(table).hash, sum.hash);
    }
}

} // namespace

TEST(DBUpdate, KeepsEveryUserRowAndBringsTheNewStaticData)
{
    UpdateEnv env;
    // Log rows above this ID are written by the update, so every snapshot in this test stops here.
    const qint64 maxLog = env.maxLogID();
    const Snapshot before = SnapshotOf(env.con(), maxLog);
    // The marker item is absent before the update. A count of 1 afterwards can only come from the
    // new file.
    ASSERT_EQ(itemCount(env.con()), 0);
    const QString update = MakeTemplate(env.source.file(QStringLiteral("NewDB.sqlite")));
    // The file's bytes are kept so the test can show that the update leaves the given file exactly
    // as it was.
    const QByteArray updateBytes = ReadBytes(update);

    ASSERT_TRUE(AppDBUpdateFromFile(update));
    // The connection is open again after the swap and now reads the updated file.
    ASSERT_TRUE(env.con().isOpen());
    expectSameUserRows(env.con(), before, maxLog);
    EXPECT_EQ(itemCount(env.con()), 1);
    // The old database is kept whole as ".0"; the given file is left as it was.
    const QString backup = env.dbFile + QStringLiteral(".0");
    ASSERT_TRUE(QFileInfo::exists(backup));
    // The backup is read from disk with the same log cut-off as the live database.
    const Snapshot kept = SnapshotOfFile(backup, maxLog);
    for (const auto& [table, sum] : before)
        EXPECT_EQ(kept.at(table), sum) << table.toStdString();
    EXPECT_EQ(ReadBytes(update), updateBytes);
    // Only the ".0" backup is left beside the database; no temporary copy of the update file
    // remains.
    EXPECT_EQ(env.extraFiles(), QStringList{QStringLiteral("Tallyvane.sqlite.0")});
    ASSERT_FALSE(env.ui.messages.isEmpty());
    // The backup path follows the text after a CRLF.
    EXPECT_EQ(env.ui.messages.last().text, QStringLiteral("Database update completed. Your old database has been stored as \r\n") + backup);
    EXPECT_EQ(env.ui.messages.last().title, QStringLiteral("Update completed"));
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Database update completed."));
    EXPECT_TRUE(env.logTexts(1).contains(QStringLiteral("modApp:AppDBUpdateFromFile->Database update complete.")));

    // A second update keeps both old databases.
    ASSERT_TRUE(AppDBUpdateFromFile(MakeTemplate(env.source.file(QStringLiteral("NewDB2.sqlite")))));
    // The second backup is numbered ".1", so the first is not overwritten. User rows are still
    // compared with the original snapshot, because the first update carried all of them over.
    EXPECT_EQ(env.extraFiles(), (QStringList{QStringLiteral("Tallyvane.sqlite.0"), QStringLiteral("Tallyvane.sqlite.1")}));
    expectSameUserRows(env.con(), before, maxLog);
}

TEST(DBUpdate, CorporationRowsAndAssetsAreFixedUp)
{
    UpdateEnv env;
    // The account's default character (the first of account 0 with the flag).
    const qint64 corp = env.count(QStringLiteral("SELECT EVECorpID FROM mvnav_tEVEChar WHERE EVEUserID = 0 AND DefaultChar <> 0 ORDER BY ID LIMIT 1;"));
    // CharOrCorp 2 marks corporation rows and 1 personal ones, and corpID -1 with an empty name
    // means no corporation. Asset 100 belongs to account 9, asset 101 to account 0, and asset 102
    // to no account.
    ASSERT_TRUE(env.con().exec(QStringLiteral(
        "INSERT INTO mvnav_tWalletTransactions (ID, EVEUserID, CharOrCorp, corpID, corpName) VALUES (100, 0, 2, -1, ''), (101, 0, 1, -1, '');"
        "INSERT INTO mvnav_tWalletJournal (ID, EVEUserID, CharOrCorp, corpID, corpName) VALUES (100, 0, 2, -1, ''), (101, 0, 2, 777, 'Own');"
        "INSERT INTO mvnav_tAssets (ID, EVEUserID) VALUES (100, 9), (101, 0), (102, NULL);")));
    ASSERT_TRUE(AppDBUpdateFromFile(MakeTemplate(env.source.file(QStringLiteral("NewDB.sqlite")))));
    // Shorthand for running one scalar query on the updated database.
    auto n = [&](const char* sql) { return env.count(QString::fromLatin1(sql)); };
    // Corporation transactions and journal entries without a corporation get the default
    // character's; entries that have one keep it; personal rows are not touched.
    EXPECT_EQ(n("SELECT corpID FROM mvnav_tWalletTransactions WHERE ID = 100;"), corp);
    // Row 101 is personal, so its -1 stays even though it has no corporation.
    EXPECT_EQ(n("SELECT corpID FROM mvnav_tWalletTransactions WHERE ID = 101;"), -1);
    EXPECT_EQ(n("SELECT corpID FROM mvnav_tWalletJournal WHERE ID = 100;"), corp);
    // Journal row 101 already names corporation 777 and keeps it instead of taking the default
    // character's.
    EXPECT_EQ(n("SELECT corpID FROM mvnav_tWalletJournal WHERE ID = 101;"), 777);
    // Only assets of accounts that no longer exist are dropped; account 0 keeps its assets.
    EXPECT_EQ(n("SELECT count(*) FROM mvnav_tAssets WHERE ID = 100;"), 0);
    EXPECT_EQ(n("SELECT count(*) FROM mvnav_tAssets WHERE ID = 101;"), 1);
    // An asset with a NULL account is dropped along with the asset of account 9.
    EXPECT_EQ(n("SELECT count(*) FROM mvnav_tAssets WHERE ID = 102;"), 0);
    // This total includes asset 101 and the fixture's assets of account 0, so none of account 0's
    // assets was lost.
    EXPECT_EQ(n("SELECT count(*) FROM mvnav_tAssets WHERE EVEUserID = 0;"), 3);
}

TEST(DBUpdate, AFailedTableCopyLeavesTheDatabaseWhole)
{
    // A table the new file refuses to take, one after the other.
    for (const QString& table : UserTables()) {
        SCOPED_TRACE(table.toStdString());
        // A new environment for each table, so every refused copy starts from the same untouched
        // database.
        UpdateEnv env;
        const qint64 maxLog = env.maxLogID();
        const Snapshot before = SnapshotOf(env.con(), maxLog);
        const QString update = MakeTemplate(env.source.file(QStringLiteral("NewDB.sqlite")),
                                            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END;").arg(table));
        EXPECT_FALSE(AppDBUpdateFromFile(update));
        ASSERT_TRUE(env.con().isOpen());
        expectSameUserRows(env.con(), before, maxLog);
        // The static data of the new file did not replace the old.
        EXPECT_EQ(itemCount(env.con()), 0);
        EXPECT_EQ(env.extraFiles(), QStringList()); // no working copy left behind
        const QStringList errors = env.logTexts(401);
        ASSERT_EQ(errors.size(), 2);
        // The failing statement is logged first; it writes into the new file attached under the
        // schema name newdb.
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("SQL: INSERT INTO newdb.\"%1\"").arg(table))) << errors[0].toStdString();
        // The database's own error text follows the statement.
        EXPECT_TRUE(errors[1].contains(QLatin1String("disk full"))) << errors[1].toStdString();
        EXPECT_TRUE(env.logTexts(105).contains(QStringLiteral("modApp:AppDBUpdateFromFile->Database update failed")));
        EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("An error occured while copying data. Please see the application log for details."));
        // The given file took none of the user's rows.
        const Snapshot untouched = SnapshotOfFile(update, -1);
        for (const auto& [t, sum] : untouched)
            EXPECT_EQ(sum.rows, 0) << t.toStdString();
    }
}

TEST(DBUpdate, AFailedSwapLeavesTheDatabaseOpeningWithItsBackup)
{
    // The three points where replacing the database file can fail: making the backup, moving the
    // new file into place, and opening it.
    enum class Step { Backup, Rename, Open };
    for (Step step : {Step::Backup, Step::Rename, Step::Open}) {
        SCOPED_TRACE(int(step));
        UpdateEnv env;
        const qint64 maxLog = env.maxLogID();
        const Snapshot before = SnapshotOf(env.con(), maxLog);
        auto& ops = tv::update::FileOps();
        // The real rename is kept so the Open case can call it before damaging the file.
        const auto realRename = ops.rename;
        if (step == Step::Backup)
            ops.copy = [](const QString&, const QString& target) {
                // The failing copy leaves a partial file behind, which the update must remove.
                WriteTextFile(target, QStringLiteral("half")); // a partial copy
                return false;
            };
        if (step == Step::Rename)
            ops.rename = [](const QString&, const QString&) { return false; };
        if (step == Step::Open)
            ops.rename = [realRename](const QString& source, const QString& target) {
                // The file arrives damaged.
                if (!realRename(source, target))
                    return false;
                // The rename succeeds, but the file now in place cannot be opened as a database.
                return WriteTextFile(target, QStringLiteral("this is not a database"));
            };
        EXPECT_FALSE(AppDBUpdateFromFile(MakeTemplate(env.source.file(QStringLiteral("NewDB.sqlite")))));
        // The real file operations are restored before the ASSERTs below, so a failed assertion
        // cannot leave the fakes in place for later tests.
        tv::update::ResetFileOps();
        ASSERT_TRUE(env.con().isOpen());
        // The application still points at the original database file.
        EXPECT_EQ(env.app->DataSource(), env.dbFile);
        expectSameUserRows(env.con(), before, maxLog);
        EXPECT_EQ(itemCount(env.con()), 0);
        const QString backup = env.dbFile + QStringLiteral(".0");
        if (step == Step::Backup) {
            // The partial backup from the failed copy was removed.
            EXPECT_FALSE(QFileInfo::exists(backup));
        } else {
            // Once the backup was made, it stays and holds the user's rows unchanged.
            ASSERT_TRUE(QFileInfo::exists(backup));
            const Snapshot kept = SnapshotOfFile(backup, maxLog);
            for (const auto& [table, sum] : before)
                EXPECT_EQ(kept.at(table), sum) << table.toStdString();
        }
        // Each failing step writes at least one log entry of this kind.
        EXPECT_FALSE(env.logTexts(1001).isEmpty());
    }
}

TEST(DBUpdate, RefusesAMissingOrUnusableFile)
{
    UpdateEnv env;
    const QString missing = env.source.file(QStringLiteral("nope.sqlite"));
    EXPECT_FALSE(AppDBUpdateFromFile(missing));
    ASSERT_EQ(env.ui.messages.size(), 1);
    // The message repeats the path exactly as it was given.
    EXPECT_EQ(env.ui.messages[0].text, QStringLiteral("Update database ") + missing + QStringLiteral(" not found!"));
    EXPECT_EQ(env.ui.messages[0].title, QStringLiteral("DB update from file failed"));
    EXPECT_EQ(env.ui.messages[0].icon, IUserInterface::Icon::Warning);

    // Not a database, and the current database itself.
    const QString text = env.source.file(QStringLiteral("text.sqlite"));
    WriteTextFile(text, QStringLiteral("hello"));
    EXPECT_FALSE(AppDBUpdateFromFile(text));
    // Updating the database from its own file is refused.
    EXPECT_FALSE(AppDBUpdateFromFile(env.dbFile));
    EXPECT_TRUE(env.con().isOpen());
    EXPECT_EQ(env.extraFiles(), QStringList());
    // The user's database still has all five characters after the three refused updates.
    EXPECT_EQ(env.count(QStringLiteral("SELECT count(*) FROM mvnav_tEVEChar;")), 5);
}

TEST(DBUpdate, NumberedBackupsNeverOverwrite)
{
    TempDir dir;
    const QString db = dir.file(QStringLiteral("Tallyvane.sqlite"));
    WriteTextFile(db, QStringLiteral("one"));
    QString name;
    // With the third argument true the source is copied; the backup name goes between base name
    // and extension as a four-digit number.
    ASSERT_TRUE(tv::update::BackupFile(db, db, true, true, &name));
    EXPECT_EQ(name, dir.file(QStringLiteral("Tallyvane.0000.sqlite")));
    ASSERT_TRUE(tv::update::BackupFile(db, db, true, true, &name));
    // 0000 already exists, so the next backup is 0001 and the first is kept.
    EXPECT_EQ(name, dir.file(QStringLiteral("Tallyvane.0001.sqlite")));
    // The first backup keeps its content after the second is made.
    EXPECT_EQ(ReadTextFile(dir.file(QStringLiteral("Tallyvane.0000.sqlite"))), QStringLiteral("one"));
    // Moving: the source is gone afterwards.
    const QString archive = dir.file(QStringLiteral("TallyvaneDB.zip"));
    WriteTextFile(archive, QStringLiteral("zip"));
    // With the third argument false the file is moved instead of copied.
    ASSERT_TRUE(tv::update::BackupFile(archive, archive, false, true, &name));
    EXPECT_EQ(name, dir.file(QStringLiteral("TallyvaneDB.0000.zip")));
    EXPECT_FALSE(QFileInfo::exists(archive));
    // The source was moved away, so a second move has nothing to back up and fails.
    EXPECT_FALSE(tv::update::BackupFile(archive, archive, false, true, &name));
    // NextNumberedName appends ".N" after the whole name and counts separately from the four-digit
    // names. No "Tallyvane.sqlite.0" exists here, so it starts at 0.
    EXPECT_EQ(tv::update::NextNumberedName(db), db + QStringLiteral(".0"));
}
