/*
 * Exercises the SQLite wrapper through its public calls: opening files, binding and reading typed
 * values, cached statements, nested transactions, error collection, SQL functions added for
 * queries, schema creation and upgrade steps, and date text conversion. Most tests build a fresh
 * database through TestDatabase and reach its Connection through con(). A few open files in a
 * TempDir directly. Statements come either from prepare or from cached. Cached statements are kept
 * by the connection and handed out by reference. The tests reset or rewind statements between
 * runs. Errors gather on the connection until clearErrors is called.
 */
#include "api/XMLCacheFile.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "db/Schema.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using tv::db::Connection;
using tv::db::Statement;
using tv::db::Transaction;

namespace {

TEST(Database, OpenRefusesMissingAndForeignFiles)
{
    tv::test::TempDir dir;
    Connection con;
    // The default open mode expects an existing file. A missing path fails without creating one,
    // unlike the ReadWriteCreate mode used further down.
    EXPECT_FALSE(con.open(dir.file(QStringLiteral("missing.sqlite"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.sqlite")))) << "opening must not create a file";

    const QString garbage = dir.file(QStringLiteral("garbage.sqlite"));
    tv::test::WriteTextFile(garbage, QStringLiteral("this is not a database, just some text that is long enough to look like a header"));
    // The text is long enough for SQLite to read a header from it and reject it as not a database.
    // The connection records an error and stays closed.
    EXPECT_FALSE(con.open(garbage));
    EXPECT_TRUE(con.hasErrors());
    EXPECT_FALSE(con.isOpen());
    // Comparing the first nine characters is enough to show that the file was neither overwritten
    // nor turned into a database.
    EXPECT_EQ(tv::test::ReadTextFile(garbage).left(9), QStringLiteral("this is n")) << "the foreign file is left untouched";
}

TEST(Database, TypedValuesRoundTrip)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // bindAll fills the four parameters in order with a 64-bit integer, a Money, a QDateTime and a
    // text.
    Statement ins = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tWalletTransactions (TransactionID, Price, TransactionDateTime, ClientName) VALUES (?, ?, ?, ?);"));
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    // 9000000000123 does not fit in 32 bits, so it checks the 64-bit path. The name carries a
    // quote and non-ASCII letters, and the date is a leap day just before midnight.
    ins.bindAll(qint64(9000000000123LL), *Money::parse(u"1234567.89"), when, QStringLiteral("O'Neil Ünïcode"));
    ASSERT_TRUE(ins.exec()) << con.errors().join(u';').toStdString();
    const qint64 id = con.lastInsertId();

    Statement sel = con.prepare(QStringLiteral("SELECT * FROM mvnav_tWalletTransactions WHERE ID = ?;"));
    sel.bind(1, id);
    ASSERT_TRUE(sel.step());
    // Column names match without regard to case: the insert names this column TransactionID.
    EXPECT_EQ(sel.int64(QStringLiteral("transactionid")), 9000000000123LL);
    EXPECT_EQ(sel.money(QStringLiteral("Price")), *Money::parse(u"1234567.89"));
    EXPECT_EQ(sel.dateTime(QStringLiteral("TransactionDateTime")), when);
    EXPECT_EQ(sel.text(QStringLiteral("ClientName")), QStringLiteral("O'Neil Ünïcode"));
    // columnIndex maps the name to the position that columnDeclType takes.
    EXPECT_EQ(sel.columnDeclType(sel.columnIndex(QStringLiteral("Price"))), QStringLiteral("CURRENCY"));
    // Defaults and Null reading rules.
    EXPECT_EQ(sel.integer(QStringLiteral("WTIgnore")), 0);
    // SalesTax and DateImported were left out of the insert, and they read back as an empty Money
    // and tv::ZeroDate().
    EXPECT_EQ(sel.money(QStringLiteral("SalesTax")), Money());
    EXPECT_EQ(sel.dateTime(QStringLiteral("DateImported")), tv::ZeroDate());
    // An unknown column name reads as 0 instead of failing.
    EXPECT_EQ(sel.integer(QStringLiteral("NoSuchColumn")), 0);
}

TEST(Database, TextValuesStayBoundUntilReboundOrReset)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // cached returns a reference to a statement the connection keeps, so the same object is
    // rebound and rerun below.
    Statement& ins = con.cached(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (TransactionID, ClientName, CharacterName) VALUES (?, ?, ?);"));
    Statement sel = con.prepare(QStringLiteral("SELECT ClientName, CharacterName FROM mvnav_tWalletTransactions WHERE TransactionID = ?;"));
    const auto stored = [&](qint64 id) {
        sel.bind(1, id);
        std::pair<QString, QString> row{QStringLiteral("<none>"), QString()};
        if (sel.step())
            row = {sel.isNull(0) ? QStringLiteral("<null>") : sel.text(0), sel.isNull(1) ? QStringLiteral("<null>") : sel.text(1)};
        sel.reset();
        return row;
    };
    // 300 'x' plus three more characters, one of them non-ASCII, so this rebinding is longer than
    // any text bound before.
    const QString longName = QString(300, u'x') + QStringLiteral("\u00e9nd");
    {
        // The bound text outlives the string it came from.
        const QString client = QStringLiteral("Quafe Trader");
        ins.bind(1, qint64(1)).bind(2, client).bind(3, QStringLiteral("Ünïcode \u6f22\u5b57"));
    }
    // Runs after client's scope has ended, yet row 1 must still read back Quafe Trader.
    ASSERT_TRUE(ins.exec()) << con.errors().join(u';').toStdString();
    // Rewound, the statement runs again with the same values except those bound anew, ASCII
    // or not, longer or shorter than before.
    ins.rewind();
    // Only parameters 1 and 3 are rebound, so row 2 keeps Quafe Trader in ClientName from the
    // first bind.
    ins.bind(1, qint64(2)).bind(3, longName);
    ASSERT_TRUE(ins.exec());
    ins.rewind();
    // Parameter 3 now gets a short ASCII text after the 303-character one, and parameter 2 gets a
    // null QString.
    ins.bind(1, qint64(3)).bind(2, QString()).bind(3, QStringLiteral("Ab"));
    ASSERT_TRUE(ins.exec());
    // Reset unbinds everything.
    ins.reset();
    // After reset only parameter 1 is bound, so row 4 holds Null in both name columns.
    ins.bind(1, qint64(4));
    ASSERT_TRUE(ins.exec());
    ins.reset();

    EXPECT_EQ(stored(1), std::make_pair(QStringLiteral("Quafe Trader"), QStringLiteral("Ünïcode \u6f22\u5b57")));
    EXPECT_EQ(stored(2), std::make_pair(QStringLiteral("Quafe Trader"), longName));
    EXPECT_EQ(stored(3), std::make_pair(QString(), QStringLiteral("Ab"))) << "an empty text is stored as empty text, not Null";
    EXPECT_EQ(stored(4), std::make_pair(QStringLiteral("<null>"), QStringLiteral("<null>")));

    // A text bound to a parameter the statement does not have is SQLite's range error.
    ins.bind(4, QStringLiteral("nowhere"));
    // The insert has only three parameters. Binding index 4 therefore marks the statement failed,
    // logs an error on the connection and makes the next exec refuse.
    EXPECT_TRUE(ins.failed());
    EXPECT_TRUE(con.hasErrors());
    EXPECT_FALSE(ins.exec());
    // Clears the failure from both the cached statement and the connection.
    ins.reset();
    con.clearErrors();
}

TEST(Database, TransactionRollsBackUnlessCommittedAndNests)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // scalarInt yields an optional, which is dereferenced here on the assumption that the count
    // query succeeds.
    auto count = [&] { return *con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tRefType;")); };
    {
        Transaction outer(con);
        con.exec(QStringLiteral("INSERT INTO mvnav_tRefType VALUES ('a', 1);"));
        {
            // A Transaction opened while another is active nests inside it. Leaving its scope
            // without commit rolls back only what ran after it began.
            Transaction inner(con);
            con.exec(QStringLiteral("INSERT INTO mvnav_tRefType VALUES ('b', 2);"));
            // not committed: only the inner insert goes
        }
        // Only 'a' remains, because the inner scope rolled back 'b'.
        EXPECT_EQ(count(), 1);
        // Committing the outer transaction keeps 'a', so the count is still 1 after its scope.
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(count(), 1);
    {
        // Uncommitted at scope end, this transaction rolls back 'c'.
        Transaction t(con);
        con.exec(QStringLiteral("INSERT INTO mvnav_tRefType VALUES ('c', 3);"));
    }
    EXPECT_EQ(count(), 1);
}

TEST(Database, ErrorsCollectOnTheConnection)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // Preparing against a missing table fails at once and leaves an invalid statement. The size
    // check of 1 shows that the failed step adds no second error.
    Statement bad = con.prepare(QStringLiteral("SELECT * FROM NoSuchTable;"));
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(bad.step());
    ASSERT_EQ(con.errors().size(), 1);
    EXPECT_TRUE(con.errors().first().contains(QStringLiteral("NoSuchTable")));
    con.clearErrors();
    // A constraint failure reports through the statement.
    Statement dup = con.prepare(QStringLiteral("INSERT INTO mvnav_tRefType (refTypeName, refTypeID) VALUES ('x', 1);"));
    // The first run adds refTypeID 1. After reset the same insert runs again, fails, and the error
    // lands on the connection.
    EXPECT_TRUE(dup.exec());
    dup.reset();
    EXPECT_FALSE(dup.exec());
    EXPECT_TRUE(con.hasErrors());
}

TEST(Database, SqlFunctionsForUsersQueries)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // Results are compared as text. For STDEVP, the eight values average 5 and their squared
    // deviations 9, 1, 1, 1, 0, 0, 4, 16 sum to 32. 32/8 is 4, whose root is 2, shown as 2.0. YEAR
    // of a non-date and SWITCH with no true condition give Null, and LEN counts characters, so Ünï
    // is 3.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT YEAR('2024-03-07 10:11:12');", "2024"},
        {"SELECT MONTH('2024-03-07 10:11:12');", "3"},
        {"SELECT DAY('2024-03-07');", "7"},
        {"SELECT YEAR('not a date') IS NULL;", "1"},
        {"SELECT LEN('Ünï');", "3"},
        {"SELECT SWITCH(1=0, 'a', 2=2, 'b');", "b"},
        {"SELECT SWITCH(1=0, 'a') IS NULL;", "1"},
        {"SELECT round(STDEVP(x), 6) FROM (SELECT 2 AS x UNION ALL SELECT 4 UNION ALL SELECT 4 UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 5 UNION ALL SELECT 7 UNION ALL SELECT 9);", "2.0"},
    };
    // scalarText yields an optional text, which is empty on failure, so the assertion also prints
    // the collected errors.
    for (const Case& c : cases) {
        const auto v = con.scalarText(QString::fromUtf8(c.sql));
        ASSERT_TRUE(v.has_value()) << c.sql << con.errors().join(u';').toStdString();
        EXPECT_EQ(*v, QString::fromLatin1(c.expected)) << c.sql;
    }
}

TEST(Schema, NewDatabaseHasEveryTableAndTheCurrentVersion)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // COUNT(*) succeeds on any existing table, even an empty one, so getting a value shows that
    // the table exists.
    for (const char* t : {"mvnav_tDBInfo", "mvnav_tValueLookup", "tApplicationLog", "mvnav_tEVEAPIKeys", "mvnav_tEVEChar",
                          "mvnav_tRealToVirtChar", "mvnav_tWalletTransactions", "mvnav_tWalletJournal", "mvnav_tRefType",
                          "mvnav_tCorpMemberList", "mvnav_tMarketOrders", "mvnav_tMarketAlert", "mvnav_tAssets",
                          "mvnav_tItemValue", "mvnav_tXMLCache", "mvnav_tQorExport", "invTypes", "invGroups", "staStations",
                          "mapSolarSystems", "mapRegions", "invFlags", "mapDenormalize"}) {
        EXPECT_TRUE(con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QString::fromLatin1(t))).has_value()) << t;
    }
    // The version row has ID 1 and must hold tv::db::CurrentDBVersion.
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT DBVersion FROM mvnav_tDBInfo WHERE ID = 1;")), tv::db::CurrentDBVersion);
    // The cache lookup counts CRC, so it must never be Null.
    con.exec(QStringLiteral("INSERT INTO mvnav_tXMLCache (URL, URLHash) VALUES ('u', 'H');"));
    // The insert leaves CRC out, so a COUNT(CRC) of 1 shows that the column gets a non-Null
    // default.
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT COUNT(CRC) FROM mvnav_tXMLCache WHERE URLHash = 'H';")), 1);
    // Creating over an existing file is refused.
    QString error;
    // The existing file must survive the refused call.
    EXPECT_FALSE(tv::db::CreateDatabaseFile(db.path(), &error));
    EXPECT_TRUE(QFile::exists(db.path()));
}

TEST(Schema, OldLayoutUpgradeRunsOnceAndKeepsData)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("old.sqlite"));
    {
        Connection con;
        // ReadWriteCreate is needed because the file does not exist yet. These tables lack the
        // orderID and URLHash columns of the current schema.
        ASSERT_TRUE(con.open(path, Connection::OpenMode::ReadWriteCreate));
        con.exec(QStringLiteral("CREATE TABLE mvnav_tMarketAlert (ID INTEGER PRIMARY KEY, IDOrder INTEGER, IsACK INTEGER);"
                                "INSERT INTO mvnav_tMarketAlert (IDOrder, IsACK) VALUES (7, 1);"
                                "CREATE TABLE mvnav_tXMLCache (URL TEXT, XMLFile TEXT, CRC INTEGER DEFAULT 0);"
                                "INSERT INTO mvnav_tXMLCache (URL, XMLFile) VALUES ('a', '<x/>');"));
    }
    // Reopened in the default mode once the first connection's scope has closed it.
    Connection con;
    ASSERT_TRUE(con.open(path));
    ASSERT_TRUE(tv::db::UpgradeOldLayout(con)) << con.errors().join(u';').toStdString();
    // Rows that predate orderID get -1, while their other columns keep their values.
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT orderID FROM mvnav_tMarketAlert WHERE IDOrder = 7;")), -1);
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT IsACK FROM mvnav_tMarketAlert WHERE IDOrder = 7;")), 1);
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")), 0) << "cache emptied: its keys change";

    // A second run finds the columns and changes nothing.
    con.exec(QStringLiteral("UPDATE mvnav_tMarketAlert SET orderID = 42; INSERT INTO mvnav_tXMLCache (URL, URLHash) VALUES ('b', 'H');"));
    // orderID is now 42 and the cache holds row 'b'. A rerun of the upgrade steps would reset the
    // one or empty the other.
    ASSERT_TRUE(tv::db::UpgradeOldLayout(con));
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT orderID FROM mvnav_tMarketAlert;")), 42);
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")), 1);
}

TEST(Schema, CacheLayoutStepKeepsEveryCachedPage)
{
    tv::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("v41.sqlite"));
    // The layout of version 41: the page cache indexed by its hash only, pages as plain text.
    QString page = QStringLiteral("<eveapi version=\"2\"><result>");
    // Builds a page of 200 rows, each with a non-ASCII letter, so the kept pages are long and not
    // plain ASCII.
    for (int i = 0; i < 200; ++i)
        page += QStringLiteral("<row id=\"%1\" name=\"Ä row\"/>").arg(i);
    page += QStringLiteral("</result></eveapi>");
    {
        // CreateDatabaseFile makes a current-layout file, which the statements below turn back
        // into version 41.
        ASSERT_TRUE(tv::db::CreateDatabaseFile(path));
        Connection con;
        ASSERT_TRUE(con.open(path));
        ASSERT_TRUE(con.exec(QStringLiteral("DROP INDEX ix_XMLCache_HashCRC; DROP INDEX ix_XMLCache_Until;"
                                            "CREATE INDEX ix_XMLCache_Hash ON mvnav_tXMLCache (URLHash);"
                                            "UPDATE mvnav_tDBInfo SET DBVersion = 41;")));
        // Three rows with URLs, page suffixes, expiry dates, query types 5 to 7 and hashes HASH0
        // to HASH2 that all differ.
        for (int i = 0; i < 3; ++i) {
            tv::db::Statement s = con.prepare(QStringLiteral(
                "INSERT INTO mvnav_tXMLCache (URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash) VALUES (?, ?, ?, ?, 0, ?);"));
            s.bindAll(QStringLiteral("https://api.example/p?fromID=%1").arg(i), page + QString::number(i),
                      QStringLiteral("2016-06-0%1 12:00:00").arg(i + 1), 5 + i, QStringLiteral("HASH%1").arg(i));
            ASSERT_TRUE(s.exec());
        }
    }
    // Joins every field of every cache row, in hash order, into one text, so a single comparison
    // checks all rows before and after.
    const QString rowsSql = QStringLiteral("SELECT group_concat(URL || '|' || XMLFile || '|' || DateCachedUntil || '|' || XMLQueryType || '|' || URLHash, '#') "
                                           "FROM (SELECT * FROM mvnav_tXMLCache ORDER BY URLHash);");
    Connection con;
    ASSERT_TRUE(con.open(path));
    const QString before = con.scalarText(rowsSql).value_or(QString());
    // Makes sure the snapshot holds the third page before relying on it.
    ASSERT_TRUE(before.contains(page + QStringLiteral("2|")));
    // UpgradeLayout is given the version the file is at, 41 here, and steps it to 42.
    ASSERT_TRUE(tv::db::UpgradeLayout(con, 41)) << con.errors().join(u';').toStdString();
    EXPECT_EQ(tv::db::ReadDBVersion(con), 42);
    EXPECT_EQ(con.scalarText(rowsSql).value_or(QString()), before) << "every cached page is kept as it was";
    auto indexes = [&] {
        return con.scalarText(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                             "WHERE type = 'index' AND tbl_name = 'mvnav_tXMLCache' ORDER BY name);")).value_or(QString());
    };
    // Only the two current indexes remain; ix_XMLCache_Hash of version 41 is gone.
    EXPECT_EQ(indexes(), QStringLiteral("ix_XMLCache_HashCRC,ix_XMLCache_Until"));
    // The pages of the old layout still read through the cache.
    cXMLCacheFile cache(&con);
    ASSERT_TRUE(cache.Load(QStringLiteral("HASH1")));
    EXPECT_EQ(cache.XMLFile, page + QStringLiteral("1"));

    // A current layout is left alone.
    ASSERT_TRUE(tv::db::UpgradeLayout(con, 42));
    EXPECT_EQ(indexes(), QStringLiteral("ix_XMLCache_HashCRC,ix_XMLCache_Until"));
    EXPECT_EQ(con.scalarText(rowsSql).value_or(QString()), before);
}

} // namespace

// Stored date texts read as the general parser reads them, in whatever time zone the test
// runs: valid values, impossible ones, the date-only form, local times a clock change skips
// and texts of another form.
TEST(DateText, StoredTextsReadAsTheGeneralParserReadsThem)
{
    // Covers impossible dates and times (February 29 of a common year, month 13, hour 24, minute
    // or second 60), a bare date, other separators and lengths, a letter O in place of a zero, an
    // empty text and garbage.
    const char* texts[] = {
        "2024-05-06 12:34:56", "1899-12-30 00:00:00", "2024-02-29 23:59:59", "9999-12-31 23:59:59",
        "2023-02-29 12:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00", "2024-01-01 12:60:00",
        "2024-01-01 12:00:60", "2024-03-31 02:30:00", "2024-03-10 02:30:00", "2024-10-27 02:30:00",
        "2024-05-06", "2024-05-06T12:34:56", "2024-05-06 12:34", "2024-O5-06 12:34:56", "-024-05-06 12:34:56",
        " 2024-05-06 12:34:5", "", "garbage text here!!",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromLatin1(t);
        // The reference reading is QDateTime::fromString with the same format constant. A
        // 10-character text that fails it is read in the date-only form as midnight.
        QDateTime general = QDateTime::fromString(text, QLatin1StringView(tv::SqlDateTimeFormat));
        if (!general.isValid() && text.size() == 10)
            general = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        const QDateTime read = tv::FromSqlText(text);
        // Both readings must agree on validity. Where the text is valid, they must also agree on
        // value, time spec and the text written back.
        EXPECT_EQ(read.isValid(), general.isValid());
        if (general.isValid()) {
            EXPECT_EQ(read, general);
            EXPECT_EQ(read.timeSpec(), general.timeSpec());
            EXPECT_EQ(tv::ToSqlText(read), tv::ToSqlText(general));
        }
    }
    EXPECT_EQ(tv::ToSqlText(tv::FromSqlText(QStringLiteral("2024-05-06 12:34:56"))), QStringLiteral("2024-05-06 12:34:56"));
}

// The page cache limit reads back in KiB whichever form SQLite holds it in.
TEST(Database, PageCacheLimitReadsBackInKiB)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // 32768 KiB is the limit the test database starts with.
    EXPECT_EQ(con.cacheSizeKiB(), 32768);
    con.setCacheSizeKiB(8192);
    EXPECT_EQ(con.cacheSizeKiB(), 8192);
    // A positive cache_size counts pages rather than KiB, so the expected value depends on the
    // page size. With 4096-byte pages, 100 pages read back as 400 KiB.
    ASSERT_TRUE(con.exec(QStringLiteral("PRAGMA cache_size=100;")));
    EXPECT_EQ(con.cacheSizeKiB(), 100 * *con.scalarInt(QStringLiteral("PRAGMA page_size;")) / 1024);
    con.setCacheSizeKiB(0); // refused: the limit stays
    EXPECT_EQ(con.cacheSizeKiB(), 100 * *con.scalarInt(QStringLiteral("PRAGMA page_size;")) / 1024);
}

TEST(Database, CachedStatementsFollowTheTextAlsoWhenATemporaryTextIsReused)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    // Texts built at run time, of the same length, one after the other: each must get its
    // own statement even where the next text is built where the last one was.
    for (int round = 0; round < 3; ++round) {
        for (int n = 1; n <= 12; ++n) {
            // Zero-padded to two digits, so n = 7 gives SELECT 07;. All twelve texts have the same
            // length and differ only in content.
            const QString sql = QStringLiteral("SELECT %1;").arg(n, 2, 10, QLatin1Char('0'));
            Statement& s = con.cached(sql);
            ASSERT_TRUE(s.step()) << sql.toStdString();
            EXPECT_EQ(s.int64(0), n) << sql.toStdString();
            // Later rounds ask for the same twelve texts and must find the statements cached in
            // the first round.
            s.reset();
        }
    }
    // One text object asked for again and again keeps its statement.
    static const QString same = QStringLiteral("SELECT 42;");
    Statement* first = &con.cached(same);
    // Both the same object and a copy of it return the statement cached first, so lookup goes by
    // the text itself.
    EXPECT_EQ(&con.cached(same), first);
    EXPECT_EQ(&con.cached(QString(same)), first);
}

TEST(Database, ATransactionTheDatabaseRollsBackItselfWritesNothingAfterwards)
{
    tv::test::TestDatabase db(false);
    auto& con = db.con();
    ASSERT_TRUE(con.exec(QStringLiteral("CREATE TABLE t (v BLOB); INSERT INTO t VALUES (1);")));
    // Caps the file at 40 pages beyond its current size, so the 20000-byte blobs run out of room
    // well within the loop.
    const qint64 pages = *con.scalarInt(QStringLiteral("PRAGMA page_count;"));
    ASSERT_TRUE(con.exec(QStringLiteral("PRAGMA max_page_count = %1;").arg(pages + 40)));
    // Drops any failure recorded earlier, so failure() below reports this test's full-disk error.
    con.forgetFailure();
    int written = 0;
    bool refused = false;
    {
        Transaction tx(con);
        ASSERT_TRUE(tx.isActive());
        Statement& ins = con.cached(QStringLiteral("INSERT INTO t VALUES (zeroblob(20000));"));
        // Until the file is "full" (the database then rolls the whole transaction back).
        while (ins.exec() && written < 1000) {
            ++written;
            ins.reset();
        }
        // written stays below 1000, showing that the loop ended on a failed exec and not on the
        // guard that bounds it.
        ASSERT_LT(written, 1000);
        // transactionLost reports that SQLite ended the transaction itself while tx is still in
        // scope.
        EXPECT_TRUE(con.transactionLost());
        // The rows after the failure would each have committed on their own: refused.
        ins.reset();
        // Both the cached insert and the direct one are refused while the lost transaction is
        // still open, and so is the commit.
        refused = !con.cached(QStringLiteral("INSERT INTO t VALUES (2);")).exec();
        EXPECT_FALSE(con.exec(QStringLiteral("INSERT INTO t VALUES (3);")));
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_TRUE(refused);
    // failure() keeps SQLite's message for the error that ended the transaction.
    EXPECT_EQ(con.failure(), QStringLiteral("database or disk is full"));
    con.clearErrors();
    // Nothing of the transaction was kept, and the connection works again once it ended.
    EXPECT_FALSE(con.transactionLost());
    // Only the row inserted before the transaction remains; none of the blob rows were kept.
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM t;")), 1);
    EXPECT_TRUE(con.exec(QStringLiteral("INSERT INTO t VALUES (4);")));
    EXPECT_EQ(*con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM t;")), 2);
}
