/*
 * Tests the SQL helper functions. They quote texts and dates into literals, find the median of a
 * column, look up tables and columns in the catalogue, copy a table definition to another
 * database, compact a database file with a backup, and refresh statistics only after enough
 * growth. Most tests work on a fresh TestDatabase. The file-level helpers are given db.path()
 * instead of a connection.
 */
#include "db/DBUtil.h"
#include "db/Schema.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tv::db;

namespace {

TEST(DBUtil, SQLQuoteTrimsDoublesAndEncloses)
{
    // The default output is enclosed in single quotes, and passing false leaves them off. Inner
    // quotes are doubled and outer spaces trimmed.
    EXPECT_EQ(SQLQuote(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    EXPECT_EQ(SQLQuote(QStringLiteral("O'Neil"), false), QStringLiteral("O''Neil"));
    EXPECT_EQ(SQLQuote(QStringLiteral("  padded  ")), QStringLiteral("'padded'"));
    // The doubled quote keeps the whole text inside one literal.
    EXPECT_EQ(SQLQuote(QStringLiteral("x'; DROP TABLE t; --")), QStringLiteral("'x''; DROP TABLE t; --'"));
}

TEST(DBUtil, QuotedTextCannotEscapeItsLiteral)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    con.exec(QStringLiteral("INSERT INTO mvnav_tRefType VALUES ('keep', 1);"));
    const QString hostile = QStringLiteral("a' OR '1'='1");
    // Quoted, the hostile text is compared as one literal value, so no row matches and the count
    // is 0.
    const auto n = con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tRefType WHERE refTypeName = %1;").arg(SQLQuote(hostile)));
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 0);
}

TEST(DBUtil, DateLiterals)
{
    // Written as yyyy-MM-dd HH:mm:ss, quoted unless false is passed.
    EXPECT_EQ(SQLDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), QStringLiteral("'2024-01-02 03:04:05'"));
    EXPECT_EQ(SQLDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), false), QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_EQ(SQLDate(QDate(2024, 1, 2)), QStringLiteral("'2024-01-02'"));
}

TEST(DBUtil, Median)
{
    // In the first case the count is even, so the two middle values 2 and 3 average to 2.5. 10, 1,
    // 2 sorts to 1, 2, 10, giving 2, and no values give 0.
    struct Case {
        QList<int> values;
        double median;
    } cases[] = {
        {{1, 2, 3, 10}, 2.5},
        {{10, 1, 2}, 2},
        {{7}, 7},
        {{}, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own database so no values carry over.
        tv::test::TestDatabase db(false);
        auto& con = db.con();
        // The Null quantity must not count, or it would shift the middle.
        con.exec(QStringLiteral("INSERT INTO mvnav_tAssets (itemID, quantity) VALUES (1, NULL);")); // Null is ignored
        for (int v : c.values)
            con.exec(QStringLiteral("INSERT INTO mvnav_tAssets (itemID, quantity) VALUES (1, %1);").arg(v));
        EXPECT_DOUBLE_EQ(DBMedian(QStringLiteral("mvnav_tAssets"), QStringLiteral("quantity"), con), c.median);
    }
    tv::test::TestDatabase db(false);
    for (int v : {1, 5, 9, 100})
        db.con().exec(QStringLiteral("INSERT INTO mvnav_tAssets (itemID, quantity) VALUES (%1, %1);").arg(v));
    // The fifth argument filters the rows: items 1, 5 and 9 qualify, so the median is 5.
    EXPECT_DOUBLE_EQ(DBMedian(QStringLiteral("mvnav_tAssets"), QStringLiteral("quantity"), db.con(), QStringLiteral("itemID < 10")), 5);
    // A table name carrying extra SQL gives 0.
    EXPECT_DOUBLE_EQ(DBMedian(QStringLiteral("mvnav_tAssets; DROP TABLE x"), QStringLiteral("quantity"), db.con()), 0);
}

TEST(DBUtil, CatalogueLookups)
{
    tv::test::TestDatabase db(false);
    EXPECT_TRUE(DBTableExists(db.path(), QStringLiteral("mvnav_tAssets")));
    EXPECT_FALSE(DBTableExists(db.path(), QStringLiteral("mvnav_tNothing")));
    EXPECT_TRUE(DBColumnExists(db.path(), QStringLiteral("mvnav_tMarketAlert"), QStringLiteral("orderID")));
    EXPECT_FALSE(DBColumnExists(db.path(), QStringLiteral("mvnav_tMarketAlert"), QStringLiteral("nope")));
    // An unreadable catalogue counts as "exists" so that no upgrade runs against it.
    EXPECT_TRUE(DBColumnExists(QStringLiteral("/nonexistent/x.sqlite"), QStringLiteral("t"), QStringLiteral("c")));
}

TEST(DBUtil, CopyTableDefSkipsTheAutoNumberAndCopiesIndexes)
{
    tv::test::TestDatabase db(false);
    // Passing true leaves out the auto-number ID. The remaining columns start with
    // TransactionDateTimeStr.
    const TableDef def = DBCopyTableDef(db.con(), QStringLiteral("mvnav_tWalletTransactions"), true);
    ASSERT_TRUE(def.isValid());
    QStringList names;
    for (const auto& c : def.columns)
        names << c.name;
    EXPECT_FALSE(names.contains(QStringLiteral("ID")));
    EXPECT_EQ(names.first(), QStringLiteral("TransactionDateTimeStr"));
    EXPECT_TRUE(names.contains(QStringLiteral("WTIgnore")));
    EXPECT_FALSE(def.indexes.isEmpty());

    tv::test::TempDir dir;
    Connection other;
    ASSERT_TRUE(other.open(dir.file(QStringLiteral("export.sqlite")), Connection::OpenMode::ReadWriteCreate));
    // createSql must build the table and its indexes in another file without error.
    ASSERT_TRUE(other.exec(def.createSql())) << other.errors().join(u';').toStdString();
    EXPECT_TRUE(ColumnExists(other, QStringLiteral("mvnav_tWalletTransactions"), QStringLiteral("SalesTax")));
    // A missing table yields an invalid definition.
    EXPECT_FALSE(DBCopyTableDef(db.con(), QStringLiteral("NoSuchTable"), true).isValid());
}

TEST(DBUtil, CompactKeepsDataAndABackup)
{
    tv::test::TempDir dir;
    const QString file = dir.file(QStringLiteral("Tallyvane.sqlite"));
    ASSERT_TRUE(tv::db::CreateDatabaseFile(file));
    {
        Connection con;
        ASSERT_TRUE(con.open(file));
        con.exec(QStringLiteral("INSERT INTO mvnav_tRefType VALUES ('kept', 5);"));
    }
    QString error;
    // A return of 0 means success; otherwise error carries a message.
    ASSERT_EQ(DBCompact(file, QString(), QString(), &error), 0) << error.toStdString();
    // The backup takes the file's base name with .Bak in the same folder, and no .Tmp file is left
    // behind.
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Tallyvane.Bak"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Tallyvane.Tmp"))));
    Connection con;
    ASSERT_TRUE(con.open(file));
    EXPECT_EQ(*con.scalarText(QStringLiteral("SELECT refTypeName FROM mvnav_tRefType WHERE refTypeID = 5;")), QStringLiteral("kept"));
    Connection bak;
    // The backup opens as a database holding the same row.
    ASSERT_TRUE(bak.open(dir.file(QStringLiteral("Tallyvane.Bak"))));
    EXPECT_EQ(*bak.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tRefType;")), 1);

    EXPECT_EQ(DBCompact(dir.path()), 52) << "a folder is a bad file name";
    const QString garbage = dir.file(QStringLiteral("garbage.db"));
    tv::test::WriteTextFile(garbage, QString(200, u'x'));
    EXPECT_NE(DBCompact(garbage), 0);
    EXPECT_EQ(tv::test::ReadTextFile(garbage), QString(200, u'x')) << "a failed compaction leaves the file alone";
}

} // namespace

// Statistics are gathered when a table has none, then again only once it has grown by a
// quarter; the growth counts from the last gathering, over any number of retrievals.
TEST(DBUtil, StatisticsRefreshOnlyAfterAQuartersGrowth)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    const QString table = QStringLiteral("mvnav_tWalletJournal");
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(con.exec(QStringLiteral("INSERT INTO mvnav_tWalletJournal (refID) VALUES (%1);").arg(i)));
    };
    auto analyzedRows = [&] {
        // ANALYZE writes the row count it saw as the first number of stat in sqlite_stat1. The
        // CAST keeps only that number, and -1 means there are no statistics yet.
        return con.scalarInt(QStringLiteral("SELECT MAX(CAST(stat AS INTEGER)) FROM sqlite_stat1 WHERE tbl = 'mvnav_tWalletJournal';")).value_or(-1);
    };
    add(100);
    EXPECT_TRUE(UpdateStatisticsIfGrown(con, table)); // none yet
    EXPECT_EQ(analyzedRows(), 100);
    // Adding 10 twice reaches 120, only a fifth over 100, so nothing is gathered. Adding 5 more
    // makes 125, a quarter over 100, and statistics are gathered. The new base is 125, so 145 is
    // not enough, while 157 passes 156.25.
    struct Step {
        int added;
        bool gathered;
        qint64 rowsAfter;
    } steps[] = {
        {0, false, 100}, {10, false, 100}, {10, false, 100}, // 120 rows: a fifth more
        {5, true, 125},                                       // a quarter more, over three retrievals
        {20, false, 125}, {12, true, 157},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.added);
        add(s.added);
        EXPECT_EQ(UpdateStatisticsIfGrown(con, table), s.gathered);
        EXPECT_EQ(analyzedRows(), s.rowsAfter);
    }
    // A table name with extra SQL is refused, and the other table is still there.
    EXPECT_FALSE(UpdateStatisticsIfGrown(con, QStringLiteral("mvnav_tWalletJournal; DROP TABLE mvnav_tAssets")));
    EXPECT_TRUE(TableExists(con, QStringLiteral("mvnav_tAssets")));
}
