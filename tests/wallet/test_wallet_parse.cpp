// Page parsing of real API pages, duplicates, the import filter, the sales-tax hand-over,
// reference types and the record and query operations on stored rows.

#include "WalletTestEnv.h"
#include "model/EVERefType.h"
#include "model/EVERefTypes.h"
#include "model/EVEWalletJournal.h"
#include "model/EVEWalletJournals.h"
#include "model/EVEWalletTransaction.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletImportCommon.h"

#include <gtest/gtest.h>
#include <limits>

using tv::test::ReadWalletFixture;
using tv::test::WalletEnv;

namespace {

Money isk(const char* text)
{
    // value() throws when Money::parse gives no amount, so a bad literal in a test cannot quietly
    // become zero.
    return Money::parse(QString::fromLatin1(text)).value();
}

// A one-row personal transactions page.
QString transactionPage(const QString& rows)
{
    // %1 takes any number of row elements, concatenated. With none the rowset is empty, which
    // ParseXML answers with -1.
    return QStringLiteral("<?xml version='1.0' encoding='UTF-8'?><eveapi version=\"2\"><currentTime>2015-01-01 00:00:00</currentTime>"
                          "<result><rowset name=\"transactions\" key=\"transactionID\" columns=\"\">%1</rowset></result>"
                          "<cachedUntil>2015-01-01 01:00:00</cachedUntil></eveapi>").arg(rows);
}

QString txRow(qint64 id, const char* type, const char* forWhom = "personal", const char* price = "10.50")
{
    // Every row has quantity 2 and typeID 34 at station 60003760. "buy" and "sell" are stored as
    // TransactionType 2 and 1, and "personal" and "corporation" as TransactionFor 1 and 2. The
    // price stays text so a signed value can be passed.
    return QStringLiteral("<row transactionDateTime=\"2015-01-01 10:00:00\" transactionID=\"%1\" quantity=\"2\" typeName=\"Tritanium\" typeID=\"34\" "
                          "price=\"%2\" clientID=\"7\" clientName=\"C\" stationID=\"60003760\" stationName=\"Jita\" transactionType=\"%3\" transactionFor=\"%4\" />")
        .arg(id).arg(QLatin1String(price), QLatin1String(type), QLatin1String(forWhom));
}

QString journalPage(const QString& rows)
{
    // Entries are keyed by refID. Unlike the transaction page, this page has no XML declaration.
    return QStringLiteral("<eveapi version=\"2\"><currentTime>2015-01-01 00:00:00</currentTime><result><rowset name=\"entries\" key=\"refID\" columns=\"\">%1"
                          "</rowset></result><cachedUntil>2015-01-01 01:00:00</cachedUntil></eveapi>").arg(rows);
}

QString wjRow(const char* date, qint64 refID, int refTypeID, const char* argName1, const char* amount)
{
    // argName1 carries the transaction id that a market-transaction entry (refTypeID 2) names. The
    // balance is 1000.00 in every row.
    return QStringLiteral("<row date=\"%1\" refID=\"%2\" refTypeID=\"%3\" ownerName1=\"A\" ownerID1=\"1\" ownerName2=\"B\" ownerID2=\"2\" "
                          "argName1=\"%4\" argID1=\"0\" amount=\"%5\" balance=\"1000.00\" reason=\"\" />")
        .arg(QLatin1String(date)).arg(refID).arg(refTypeID).arg(QLatin1String(argName1), QLatin1String(amount));
}

} // namespace

TEST(WalletNumbers, ReadingStopsAtTheFirstCharacterThatIsNotPartOfANumber)
{
    using namespace tv::model;
    // Leading zeros are dropped, and values wider than 32 bits are read whole.
    EXPECT_EQ(ReadInt64(u"000000000"), 0);
    EXPECT_EQ(ReadInt64(u"0000123"), 123);
    EXPECT_EQ(ReadInt64(u"11647412253"), 11647412253LL);
    // Leading spaces are skipped and reading stops at the first non-digit, so " 42abc" gives 42
    // and "12.9" gives 12. Text without digits gives 0.
    EXPECT_EQ(ReadInt64(u" 42abc"), 42);
    EXPECT_EQ(ReadInt64(u"12.9"), 12);
    EXPECT_EQ(ReadInt64(u""), 0);
    EXPECT_EQ(ReadInt64(u"abc"), 0);
    // A value too large for 32 bits gives 0, not a truncated number.
    EXPECT_EQ(ReadInt32(u"99999999999"), 0); // does not fit
    EXPECT_EQ(ReadMoney(u"17369996.96"), isk("17369996.96"));
    EXPECT_EQ(ReadMoney(u"-8396.99"), isk("-8396.99"));
    EXPECT_EQ(ReadMoney(u"0.01 ISK"), isk("0.01"));
    // Money counts ten thousand units per whole amount, so 8067350355.46 is 80673503554600 units,
    // far beyond 32 bits.
    EXPECT_EQ(ReadMoney(u"8067350355.46"), Money::fromUnits(80673503554600LL));
    // Text that is no number gives an empty Money.
    EXPECT_EQ(ReadMoney(u"x"), Money());
}

// Describes one fixture page. charOrCorp is 1 for a personal and 2 for a corporation download,
// rows is the number of rows the page holds, and lowest is the lowest id on the page, which
// ParseXML must return.
struct PageCase {
    const char* file;
    int charOrCorp;
    int rows;
    qint64 lowest;
};

TEST(WalletTransactionParse, RealPagesStoreEveryRowAndReturnTheLowestID)
{
    const PageCase cases[] = {
        {"zyortaelon_char_WalletTransactions.xml", 1, 25, 1363527344},
        {"zyortaelon_corp_WalletTransactions.xml", 2, 4, 0}, // a leading-zero id reads as 0
        {"eveseat_character_WalletTransactions.xml", 1, 1, 123},
        {"eveseat_corporation_WalletTransactions.xml", 2, 1, 123},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.file);
        WalletEnv env;
        cEVEWalletTransactions wts(&env.con());
        int rows = -1;
        bool ok = false;
        // ParseXML takes the owner, the page text, charOrCorp and wallet 1000. It writes the row
        // count to rows and success to ok, and returns the lowest transaction id. On the
        // corporation page that is 0, because one id is written "000000000".
        EXPECT_EQ(wts.ParseXML(env.owner, ReadWalletFixture(QString::fromLatin1(c.file)), c.charOrCorp, 1000, rows, &ok), c.lowest);
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(ok);
        EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), c.rows);
    }
}

TEST(WalletTransactionParse, PersonalRowColumnsComeFromThePageAndTheCharacter)
{
    WalletEnv env;
    cEVEWalletTransactions wts(&env.con());
    int rows = 0;
    // The stored columns come from three places: the page row, static data looked up by typeID and
    // stationID, and env.owner, which supplies account 10, character 255 and HexID.
    wts.ParseXML(env.owner, ReadWalletFixture(QStringLiteral("zyortaelon_char_WalletTransactions.xml")), 1, 1000, rows);

    cEVEWalletTransaction t(&env.con());
    ASSERT_TRUE(t.LoadByTransactionID(1370361746));
    EXPECT_EQ(t.TransactionDateTimeStr, QStringLiteral("2010-03-29 20:13:00"));
    EXPECT_EQ(t.TransactionDateTime, QDateTime(QDate(2010, 3, 29), QTime(20, 13)));
    EXPECT_EQ(t.Quantity, 1);
    EXPECT_EQ(t.TypeID, 25896);
    EXPECT_EQ(t.Price, isk("17369996.96"));
    EXPECT_EQ(t.ClientID, 107665623);
    EXPECT_EQ(t.ClientName, QStringLiteral("Anya IV"));
    EXPECT_EQ(t.CharacterID, 255);
    EXPECT_EQ(t.CharacterName, QStringLiteral("Test Pilot"));
    EXPECT_EQ(t.StationID, 60003760);
    EXPECT_EQ(t.SolarSystemID, 30000142);
    EXPECT_EQ(t.RegionID, 10000002);
    // Group and market group are compared with what invTypes holds rather than with fixed numbers.
    EXPECT_EQ(t.GroupID, env.scalar(QStringLiteral("SELECT groupID FROM invTypes WHERE typeID = 25896;")));
    EXPECT_EQ(t.MarketGroupID, env.scalar(QStringLiteral("SELECT marketGroupID FROM invTypes WHERE typeID = 25896;")));
    // A station missing from the static data gives -1 for its place.
    wts.ParseXML(env.owner, ReadWalletFixture(QStringLiteral("eveseat_character_WalletTransactions.xml")), 1, 1000, rows);
    cEVEWalletTransaction unknown(&env.con());
    ASSERT_TRUE(unknown.LoadByTransactionID(123));
    EXPECT_EQ(unknown.SolarSystemID, -1);
    EXPECT_EQ(unknown.RegionID, -1);
    // TransactionType 2 with TransactionFor 1 is a personal purchase. CorpID -1 and an empty
    // CorpName mark a personal download, and DateImported is set at import.
    EXPECT_EQ(t.TransactionType, 2);
    EXPECT_EQ(t.TransactionFor, 1);
    EXPECT_EQ(t.EVEUserID, 10);
    EXPECT_EQ(t.WalletID, 1000);
    EXPECT_EQ(t.CharOrCorp, 1);
    EXPECT_EQ(t.CorpID, -1);
    EXPECT_EQ(t.CorpName, QString());
    EXPECT_EQ(t.HexID, QStringLiteral("AFF"));
    EXPECT_EQ(t.SalesTax, Money());
    EXPECT_EQ(t.WTIgnore, 0);
    EXPECT_FALSE(tv::IsZeroDate(t.DateImported));
}

TEST(WalletTransactionParse, CorporationRowsTakeTheTradingCharacterFromTheRow)
{
    WalletEnv env;
    cEVEWalletTransactions wts(&env.con());
    int rows = 0;
    // A corporation download into wallet 1003. The trading character comes from each row, while
    // CorpID and CorpName come from the owner.
    wts.ParseXML(env.owner, ReadWalletFixture(QStringLiteral("zyortaelon_corp_WalletTransactions.xml")), 2, 1003, rows);
    cEVEWalletTransaction t(&env.con());
    // Id 0 can be loaded because the leading-zero id on the page is stored as 0.
    ASSERT_TRUE(t.LoadByTransactionID(0)); // "000000000"
    EXPECT_EQ(t.CharacterID, 0);
    EXPECT_EQ(t.CharacterName, QStringLiteral("SELLER"));
    EXPECT_EQ(t.Quantity, 25000);
    EXPECT_EQ(t.Price, isk("499.00"));
    ASSERT_TRUE(t.LoadByTransactionID(698977440));
    EXPECT_EQ(t.CharacterID, 789970839);
    EXPECT_EQ(t.Price, isk("1039998.00"));
    EXPECT_EQ(t.TransactionFor, 2);
    EXPECT_EQ(t.CharOrCorp, 2);
    EXPECT_EQ(t.WalletID, 1003);
    EXPECT_EQ(t.CorpID, 98000001);
    EXPECT_EQ(t.CorpName, QStringLiteral("Test Corp"));
}

TEST(WalletTransactionParse, UnreadablePagesStoreNothingAndLeaveTheRowCount)
{
    // An unparsable page of another kind and a truncated transactions page each return 0 and store
    // nothing. The -7 shows that rows was never written.
    const char* files[] = {"eveseat_corporation_AssetList_malformed.xml", "truncated_char_WalletTransactions.xml"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        WalletEnv env;
        cEVEWalletTransactions wts(&env.con());
        int rows = -7;
        EXPECT_EQ(wts.ParseXML(env.owner, ReadWalletFixture(QString::fromLatin1(f)), 1, 1000, rows), 0);
        EXPECT_EQ(rows, -7);
        EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 0);
    }
    WalletEnv env;
    cEVEWalletTransactions wts(&env.con());
    int rows = -7;
    // An empty rowset is a valid page: -1 is returned and rows becomes 0. A page without any
    // rowset is treated like an unreadable one.
    EXPECT_EQ(wts.ParseXML(env.owner, transactionPage(QString()), 1, 1000, rows), -1); // empty rowset
    EXPECT_EQ(rows, 0);
    rows = -7;
    EXPECT_EQ(wts.ParseXML(env.owner, QStringLiteral("<eveapi><result/></eveapi>"), 1, 1000, rows), 0); // no rowset
    EXPECT_EQ(rows, -7);
}

TEST(WalletTransactionParse, DuplicatesAreKeyedOnIdWalletKindAndDirection)
{
    WalletEnv env;
    cEVEWalletTransactions wts(&env.con());
    int rows = 0;
    // The same id appears as a buy and as a sale, plus a second sale at a negative price.
    const QString page = transactionPage(txRow(500, "buy") + txRow(500, "sell") + txRow(501, "sell", "personal", "-3.25"));
    wts.ParseXML(env.owner, page, 1, 1000, rows);
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 3); // buy and sell of one id
    // Importing the same page again adds nothing, because each row matches one already stored.
    wts.ParseXML(env.owner, page, 1, 1000, rows);
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 3);
    // The same rows as a corporation download (charOrCorp 2) into the same wallet are stored
    // again, doubling the count to 6.
    wts.ParseXML(env.owner, page, 2, 1000, rows); // the corporation download keeps its own copy
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 6);
    // Prices are stored positive for both directions.
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE Price <= 0;")), 0);
    // The price -3.25 is stored as 32500 units, its absolute value.
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT Price FROM mvnav_tWalletTransactions WHERE TransactionID = 501 LIMIT 1;")), 32500);
}

TEST(WalletTransactionParse, ImportFilterKeepsPersonalOrCorporationRows)
{
    struct FilterCase { int filter; qint64 expected; };
    // Filter 1 keeps both rows, 2 keeps only the personal one (TransactionFor 1), and 3 keeps only
    // the corporation one (TransactionFor 2).
    const FilterCase cases[] = {{1, 2}, {2, 1}, {3, 1}};
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.filter);
        WalletEnv env;
        env.app->WTImportFilter = c.filter;
        cEVEWalletTransactions wts(&env.con());
        int rows = 0;
        wts.ParseXML(env.owner, transactionPage(txRow(1, "buy", "personal") + txRow(2, "buy", "corporation")), 1, 1000, rows);
        EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), c.expected);
        if (c.filter == 2) {
            EXPECT_EQ(env.scalar(QStringLiteral("SELECT TransactionFor FROM mvnav_tWalletTransactions;")), 1);
        }
        if (c.filter == 3) {
            EXPECT_EQ(env.scalar(QStringLiteral("SELECT TransactionFor FROM mvnav_tWalletTransactions;")), 2);
        }
    }
}

// Every query below works on the 25 rows of one personal fixture, for account 10 and character
// 255.
TEST(WalletTransactionRecords, IgnoreDeleteCountsAndNewestDate)
{
    WalletEnv env;
    cEVEWalletTransactions wts(&env.con());
    int rows = 0;
    wts.ParseXML(env.owner, ReadWalletFixture(QStringLiteral("zyortaelon_char_WalletTransactions.xml")), 1, 1000, rows);
    // The string argument is a full WHERE clause or empty. An optional second argument selects
    // rows by their ignore flag.
    ASSERT_EQ(wts.GetEVEWalletTransactionsCount(QString()), 25);
    EXPECT_EQ(wts.GetNewestWTDate(QString()), QDateTime(QDate(2010, 4, 1), QTime(17, 50)));
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QStringLiteral("WHERE CharacterID = 255")), 25);
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QStringLiteral("WHERE CharacterID = 1")), 0);
    EXPECT_TRUE(tv::IsZeroDate(wts.GetNewestWTDate(QStringLiteral("WHERE CharacterID = 1"))));

    cEVEWalletTransaction t(&env.con());
    ASSERT_TRUE(t.LoadByTransactionID(1373438715));
    // Ignoring one row leaves 24 rows counted as not ignored and 1 as ignored.
    EXPECT_TRUE(t.SetIgnore(t.ID, 1));
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QString(), 0), 24);
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QString(), 1), 1);
    // The ignored newest row no longer counts for the newest date.
    EXPECT_LT(wts.GetNewestWTDate(QString(), 0), QDateTime(QDate(2010, 4, 1), QTime(17, 50)));
    EXPECT_FALSE(t.SetIgnore(999999, 1)); // no such row
    // SetIgnoreAll flags every row, and the second call clears the flag again so the queries below
    // see all rows.
    EXPECT_TRUE(cEVEWalletTransactions::SetIgnoreAll(env.con(), 1));
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QString(), 1), 25);
    EXPECT_TRUE(cEVEWalletTransactions::SetIgnoreAll(env.con(), 0));

    // The three strings are the WHERE clause, the ORDER BY and the column list. A clause naming an
    // unknown column gives an invalid statement instead of rows.
    tv::db::Statement rs = wts.GetEVEWalletTransactions(QStringLiteral("WHERE TypeID = 25896"), QStringLiteral("ORDER BY TransactionID"),
                                                        QStringLiteral("TransactionID, Price"));
    ASSERT_TRUE(rs.isValid());
    ASSERT_TRUE(rs.step());
    EXPECT_EQ(rs.int64(0), 1370361746);
    EXPECT_FALSE(wts.GetEVEWalletTransactions(QStringLiteral("WHERE NoSuchColumn = 1")).isValid());

    const int id = t.ID;
    EXPECT_TRUE(t.Delete(id));
    EXPECT_FALSE(t.Load(id));
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QString()), 24);
    // The delete takes an account id and an extra condition starting with AND. A condition that
    // matches nothing still returns true.
    EXPECT_TRUE(wts.DeleteEVEWalletTransactionsForEVEUserID(10, QStringLiteral("AND characterID = 1")));
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QString()), 24);
    EXPECT_TRUE(wts.DeleteEVEWalletTransactionsForEVEUserID(10, QStringLiteral("AND characterID = 255")));
    EXPECT_EQ(wts.GetEVEWalletTransactionsCount(QString()), 0);
}

TEST(WalletTransactionRecords, SaveUpdatesAndLooksUpStaticData)
{
    WalletEnv env;
    cEVEWalletTransaction t(&env.con());
    t.TransactionID = 77;
    t.TypeID = 34;
    t.StationID = 60003760;
    t.TransactionType = 2;
    // Save(true) inserts. TypeID 34 and StationID 60003760 are enough for group, market group and
    // region to be filled in from static data.
    t.Price = isk("-5.5"); // a purchase's signed price is stored positive
    ASSERT_TRUE(t.Save(true));
    cEVEWalletTransaction back(&env.con());
    ASSERT_TRUE(back.Load(t.ID));
    EXPECT_EQ(back.Price, isk("5.5"));
    EXPECT_EQ(back.GroupID, 18);
    EXPECT_EQ(back.MarketGroupID, 1857);
    EXPECT_EQ(back.RegionID, 10000002);
    back.Quantity = 9;
    // Save(false) updates the same row. Load(-1) on t afterwards sees the new quantity, and the
    // count stays 1, so no second row was inserted.
    ASSERT_TRUE(back.Save(false));
    ASSERT_TRUE(t.Load(-1));
    EXPECT_EQ(t.Quantity, 9);
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 1);
}

TEST(WalletJournalParse, RealPagesStoreEveryEntry)
{
    // Lowest ids such as 2566012762 and 11647412253 exceed 32 bits, so ParseXML returns them in 64
    // bits.
    const PageCase cases[] = {
        {"zyortaelon_char_WalletJournal.xml", 1, 10, 1572401485},
        {"zyortaelon_corp_WalletJournal.xml", 2, 5, 2566012762},
        {"eveseat_character_WalletJournal.xml", 1, 1, 11647412253LL},
        {"eveseat_corporation_WalletJournal.xml", 2, 1, 123},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.file);
        WalletEnv env;
        cEVEWalletJournals wjs(&env.con());
        int rows = -1;
        bool ok = false;
        EXPECT_EQ(wjs.ParseXML(env.owner, ReadWalletFixture(QString::fromLatin1(c.file)), c.charOrCorp, 1000, rows, &ok), c.lowest);
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(ok);
        EXPECT_EQ(wjs.GetEVEWalletJournalsCount(), c.rows);
        // A second import adds nothing.
        wjs.ParseXML(env.owner, ReadWalletFixture(QString::fromLatin1(c.file)), c.charOrCorp, 1000, rows);
        EXPECT_EQ(wjs.GetEVEWalletJournalsCount(), c.rows);
    }
}

TEST(WalletJournalParse, EntryColumnsAndUniqueKey)
{
    WalletEnv env;
    cEVEWalletJournals wjs(&env.con());
    int rows = 0;
    wjs.ParseXML(env.owner, ReadWalletFixture(QStringLiteral("eveseat_character_WalletJournal.xml")), 1, 1000, rows);
    cEVEWalletJournal e(&env.con());
    // The unique key is the entry's date digits, from year to second, followed by the refID.
    ASSERT_TRUE(e.LoadByRefIDUnique(QStringLiteral("2015091207552211647412253")));
    EXPECT_EQ(e.refID, 11647412253LL);
    EXPECT_EQ(e.refTypeID, 85);
    EXPECT_EQ(e.journalDateTimeStr, QStringLiteral("2015-09-12 07:55:22"));
    EXPECT_EQ(e.amount, isk("2524654.26"));
    EXPECT_EQ(e.balance, isk("8067350355.46"));
    EXPECT_EQ(e.ownerName1, QStringLiteral("CONCORD"));
    EXPECT_EQ(e.reason, QStringLiteral("16986:1,16989:1,19592:1,23984:2,23985:6,24015:8,24016:1,24147:2,"));
    EXPECT_EQ(e.characterID, 255);
    EXPECT_EQ(e.characterName, QStringLiteral("Test Pilot"));
    EXPECT_EQ(e.corpID, -1);
    EXPECT_EQ(e.HexID, QStringLiteral("AFF"));

    // Corporation rows carry the corporation as their character.
    wjs.ParseXML(env.owner, ReadWalletFixture(QStringLiteral("eveseat_corporation_WalletJournal.xml")), 2, 1002, rows);
    ASSERT_TRUE(e.LoadByRefIDUnique(QStringLiteral("20150922140339123")));
    EXPECT_EQ(e.characterID, 98000001);
    EXPECT_EQ(e.characterName, QStringLiteral("Test Corp"));
    EXPECT_EQ(e.corpName, QStringLiteral("Test Corp"));
    EXPECT_EQ(e.WalletID, 1002);
    EXPECT_EQ(e.CharOrCorp, 2);

    // An update keeps each column's own value.
    e.reason = QStringLiteral("changed");
    ASSERT_TRUE(e.Save(false));
    cEVEWalletJournal back(&env.con());
    ASSERT_TRUE(back.Load(e.ID));
    EXPECT_EQ(back.reason, QStringLiteral("changed"));
    // Only reason was changed, yet the corporation in the character columns survives the update.
    EXPECT_EQ(back.characterID, 98000001);
    EXPECT_EQ(back.characterName, QStringLiteral("Test Corp"));
}

TEST(WalletJournalParse, UniqueKeyFromTheDateTextMatchesTheKeyFromTheDate)
{
    struct Case {
        const char* date;
        qint64 refID;
        const char* key;
    };
    // Each expected key is the date digits followed by the refID in decimal. The minimum keeps its
    // minus sign, and year 0001 is padded to four digits.
    const Case cases[] = {
        {"2015-09-12 07:55:22", 11647412253LL, "2015091207552211647412253"},
        {"2015-09-12 07:55:22", 0, "201509120755220"},
        {"2015-09-12 07:55:22", std::numeric_limits<qint64>::max(), "201509120755229223372036854775807"},
        {"2015-09-12 07:55:22", std::numeric_limits<qint64>::min(), "20150912075522-9223372036854775808"},
        {"0001-01-01 00:00:00", 7, "000101010000007"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.date);
        EXPECT_EQ(cEVEWalletJournal::MakeRefIDUnique(text, c.refID), QString::fromLatin1(c.key)) << c.date << " " << c.refID;
        // Both overloads, the one taking the date text and the one taking the date read with
        // FromSqlText, must give the same key.
        EXPECT_EQ(cEVEWalletJournal::MakeRefIDUnique(tv::FromSqlText(text), c.refID), QString::fromLatin1(c.key)) << c.date;
    }
    // Text that is no date in the page's form takes the general reading's key (the zero date
    // for what cannot be read).
    for (const char* odd : {"2015-09-12T07:55:22", "garbage", ""}) {
        const QString text = QString::fromLatin1(odd);
        // For text not in the page's form only the two overloads' agreement is required, not a
        // fixed key.
        EXPECT_EQ(cEVEWalletJournal::MakeRefIDUnique(text, 5), cEVEWalletJournal::MakeRefIDUnique(tv::FromSqlText(text), 5)) << odd;
    }
}

TEST(WalletJournalParse, SameRefIDAtOtherTimesAndOtherWalletKindsAreKeptApart)
{
    WalletEnv env;
    cEVEWalletJournals wjs(&env.con());
    int rows = 0;
    // Two entries share refID 9 one second apart. Their keys differ, so both are stored.
    const QString page = journalPage(wjRow("2015-01-01 10:00:01", 9, 10, "", "-1.00") + wjRow("2015-01-01 10:00:02", 9, 10, "", "-1.00"));
    wjs.ParseXML(env.owner, page, 1, 1000, rows);
    EXPECT_EQ(wjs.GetEVEWalletJournalsCount(), 2);
    // The same page as a corporation download stores both entries again, giving four rows, two of
    // them with CharOrCorp 2.
    wjs.ParseXML(env.owner, page, 2, 1000, rows);
    EXPECT_EQ(wjs.GetEVEWalletJournalsCount(), 4);
    EXPECT_EQ(wjs.GetEVEWalletJournalsCount(QStringLiteral("WHERE CharOrCorp = 2")), 2);
    // The total sums the amounts of one ref type, so four entries of -1.00 give -4.00. The
    // condition passed here has no WHERE, unlike the count's, and an unknown type gives zero.
    EXPECT_EQ(wjs.GetWJTotalByRefType(10), isk("-4.00"));
    EXPECT_EQ(wjs.GetWJTotalByRefType(10, QStringLiteral("CharOrCorp = 1")), isk("-2.00"));
    EXPECT_EQ(wjs.GetWJTotalByRefType(99), Money());
    EXPECT_EQ(wjs.GetNewestWJDate(), QDateTime(QDate(2015, 1, 1), QTime(10, 0, 2)));
    EXPECT_TRUE(tv::IsZeroDate(wjs.GetNewestWJDate(QStringLiteral("WHERE refTypeID = 99"))));
    // Deleting the account's corporation rows leaves the two personal ones. The key loaded next is
    // the first entry's second followed by refID 9.
    EXPECT_TRUE(wjs.DeleteEVEWalletJournalsForEVEUserID(10, QStringLiteral("AND CharOrCorp = 2")));
    EXPECT_EQ(wjs.GetEVEWalletJournalsCount(), 2);
    cEVEWalletJournal e(&env.con());
    ASSERT_TRUE(e.LoadByRefIDUnique(QStringLiteral("201501011000019")));
    EXPECT_TRUE(e.Delete(e.ID));
    EXPECT_EQ(wjs.GetEVEWalletJournalsCount(), 1);
}

TEST(WalletSalesTax, RealJournalPageHandsTheTaxToTheSale)
{
    WalletEnv env;
    cEVEWalletTransactions wts(&env.con());
    int rows = 0;
    // The sale named by the market-transaction entry, and a purchase with the same id.
    wts.ParseXML(env.owner, transactionPage(txRow(725524391, "sell") + txRow(725524391, "buy")), 1, 1000, rows);
    cEVEWalletJournals wjs(&env.con());
    wjs.ParseXML(env.owner, ReadWalletFixture(QStringLiteral("zyortaelon_char_WalletJournal.xml")), 1, 1000, rows);
    // Only the sale (TransactionType 1) receives the tax, 8396.99 expressed in units. The purchase
    // keeps 0.
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT SalesTax FROM mvnav_tWalletTransactions WHERE TransactionID = 725524391 AND TransactionType = 1;")),
              isk("8396.99").units());
    EXPECT_EQ(env.scalar(QStringLiteral("SELECT SalesTax FROM mvnav_tWalletTransactions WHERE TransactionID = 725524391 AND TransactionType = 2;")), 0);
}

TEST(WalletSalesTax, TaxReachesTheSaleWhateverOrderTheEntriesArriveIn)
{
    struct OrderCase { const char* name; bool taxFirst; bool splitPages; bool withTax; qint64 expected; };
    // expected is the sale's SalesTax in units. The tax entry of -123.45 is stored positive, as
    // 1234500.
    const OrderCase cases[] = {
        {"tax listed before the sale (newest first)", true, false, true, 1234500},
        {"sale listed before its tax", false, false, true, 1234500},
        {"tax arrives in a later download", false, true, true, 1234500},
        {"no tax entry", false, false, false, 0},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WalletEnv env;
        cEVEWalletTransactions wts(&env.con());
        int rows = 0;
        wts.ParseXML(env.owner, transactionPage(txRow(4242, "sell")), 1, 1000, rows);
        // The sale entry is refTypeID 2 and names transaction 4242 in argName1. The tax entry,
        // refTypeID 54, falls in the same second.
        const QString sale = wjRow("2015-01-01 10:00:00", 700, 2, "4242", "1000.00");
        const QString tax = c.withTax ? wjRow("2015-01-01 10:00:00", 701, 54, "", "-123.45") : QString();
        const QString other = wjRow("2015-01-01 10:00:01", 702, 10, "", "-5.00"); // another second: not a tax
        cEVEWalletJournals wjs(&env.con());
        if (c.splitPages) {
            wjs.ParseXML(env.owner, journalPage(sale), 1, 1000, rows);
            // After a page holding only the sale, no tax is known yet. The later page supplies the
            // tax, and it still reaches the sale already stored.
            EXPECT_EQ(env.scalar(QStringLiteral("SELECT SalesTax FROM mvnav_tWalletTransactions;")), 0);
            wjs.ParseXML(env.owner, journalPage(other + tax + sale), 1, 1000, rows);
        } else {
            wjs.ParseXML(env.owner, journalPage(c.taxFirst ? other + tax + sale : sale + tax + other), 1, 1000, rows);
        }
        EXPECT_EQ(env.scalar(QStringLiteral("SELECT SalesTax FROM mvnav_tWalletTransactions;")), c.expected);
    }
}

TEST(RefTypes, ImportLookupsAndRepeatedImportUpdates)
{
    WalletEnv env;
    cEVERefTypes rts(&env.con());
    const QString page = ReadWalletFixture(QStringLiteral("zyortaelon_eve_RefTypes.xml")); // starts with a byte-order mark
    // ParseXML returns the highest refTypeID on the page, which equals GetRefTypeIDMax. It reads
    // the page despite the leading byte-order mark.
    EXPECT_EQ(rts.ParseXML(page), 13005);
    const int count = rts.GetRefTypeCount();
    EXPECT_EQ(count, 163);
    EXPECT_EQ(rts.GetRefTypeIDMax(), 13005);
    EXPECT_EQ(rts.GetRefNameByID(2), QStringLiteral("Market Transaction"));
    EXPECT_EQ(rts.GetRefNameByID(-5), QString());
    // A stored name is changed by hand so the second import shows it updates rows in place: the
    // count stays the same and the name is restored.
    env.con().exec(QStringLiteral("UPDATE mvnav_tRefType SET refTypeName = 'old' WHERE refTypeID = 2;"));
    rts.ParseXML(page);
    EXPECT_EQ(rts.GetRefTypeCount(), count);
    EXPECT_EQ(rts.GetRefNameByID(2), QStringLiteral("Market Transaction"));

    QStringList names;
    // GetRefTypeArray returns the number of types and fills names indexed by refTypeID, so the
    // list reaches index 13005.
    EXPECT_EQ(rts.GetRefTypeArray(names), count);
    ASSERT_GT(names.size(), 13005);
    EXPECT_EQ(names[0], QStringLiteral("Undefined"));
    EXPECT_EQ(names[2], QStringLiteral("Market Transaction"));

    cEVERefType rt(&env.con());
    EXPECT_TRUE(rt.RefTypeIDExists(54));
    EXPECT_FALSE(rt.RefTypeIDExists(99999));
    ASSERT_TRUE(rt.Load(54));
    EXPECT_FALSE(rt.RefTypeName.isEmpty());
    // A page that cannot be parsed returns 0.
    EXPECT_EQ(rts.ParseXML(ReadWalletFixture(QStringLiteral("eveseat_corporation_AssetList_malformed.xml"))), 0);

    WalletEnv empty;
    cEVERefTypes none(&empty.con());
    QStringList untouched{QStringLiteral("x")};
    // With no reference types stored, it returns 0 and leaves the list as it was.
    EXPECT_EQ(none.GetRefTypeArray(untouched), 0);
    EXPECT_EQ(untouched, QStringList{QStringLiteral("x")});
}
