// The transaction statistics: single figures, medians, the day limit, top lists, and the
// set-based figures per item, which must equal the single figures exactly.
#include "model/EVEWalletTransactions.h"
#include "model/WalletStatistics.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// A fixture giving each test case a fresh test database and a cEVEWalletTransactions on its
// connection. db is declared before wt because members are initialised in declaration order and wt
// takes db's connection.
struct Stats {
    tv::test::TestDatabase db;
    cEVEWalletTransactions wt{&db.con()};
    // Gives each inserted row its own TransactionID, counting up from 1 in insertion order.
    qint64 nextID = 1;
    // One transaction; when: the stored (UTC) time.
    void add(int typeID, int type, qint64 qty, const char* price, const QDateTime& when, int ignore = 0, int charID = 900,
             const QString& client = QStringLiteral("Bob"), int groupID = 18)
    {
        // Eleven placeholders. Every other column is a fixed literal, so rows differ only in time,
        // id, quantity, item, group, price, client, character, side and ignore flag.
        tv::db::Statement s = db.con().prepare(QStringLiteral(
            "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, "
            "TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, solarSystemID, regionID, "
            "TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp, WTIgnore) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 'Ann', 60000526, 30000187, 10000002, ?, 1, 0, 1000, 1, ?)"));
        // The same second-precision text goes into both time columns, so two rows added at the
        // same second have equal times.
        const QString t = when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // The bind order must follow the placeholders: time text, time, id, quantity, type, group,
        // price, client, character, side, ignore flag.
        s.bindAll(t, t, nextID++, qty, typeID, groupID, *Money::parse(QString::fromLatin1(price)), client, charID, type, ignore);
        // EXPECT rather than ASSERT, so a failed insert is reported with the connection's errors
        // and the test goes on.
        EXPECT_TRUE(s.exec()) << db.con().errors().join(u'\n').toStdString();
    }
};

// The fixed time for rows whose day does not matter; the queries on such rows pass -1 as the day
// limit.
const QDateTime Old(QDate(2024, 3, 1), QTime(12, 0));

// Parses expected values the same way add parses prices, so both sides compare in the same Money
// units.
Money isk(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

// Each median is checked three ways: the database query, SortCur followed by MedianCur on the same
// prices, and the per-item figures.
TEST(WalletStats, MediansAreTheMiddleValueOrTheMeanOfTheTwo)
{
    struct Case {
        std::vector<const char*> prices;
        const char* median;
    } cases[] = {
        {{"1", "2", "3", "4"}, "2.5"},
        {{"5", "1", "3"}, "3"},
        {{"7.0001"}, "7.0001"},
        {{"0.0001", "0.0002"}, "0.0002"}, // half a unit rounds away from zero
        {{}, "0"},
    };
    for (const Case& c : cases) {
        // A fresh Stats per case, so no case sees another's rows.
        Stats s;
        std::vector<Money> list;
        for (const char* p : c.prices) {
            // Each row is a sale (side 1) of one unit, so weighting by quantity cannot change the
            // median.
            s.add(34, 1, 1, p, Old);
            list.push_back(isk(p));
        }
        EXPECT_EQ(s.wt.GetWTItemPriceMedian(34, 1, QString(), -1, 0), isk(c.median)) << c.median;
        // MedianCur is handed a sorted list; "5", "1", "3" becomes 1, 3, 5, whose middle is 3.
        tv::model::SortCur(list);
        EXPECT_EQ(tv::model::MedianCur(list), isk(c.median)) << c.median;
        const auto all = s.wt.GetWTItemFigures(QString(), -1, 0);
        // With no prices there is no row for item 34, so the figures list is empty and at(0) would
        // throw.
        if (!c.prices.empty()) {
            EXPECT_EQ(all.at(0).medianSell, isk(c.median)) << c.median;
        }
    }
}

// Worked numbers: sales of item 34 are 10 at 5 and 30 at 7, so the total is 50 + 210 = 260, the
// weighted mean is 260 / 40 = 6.5 and the plain mean is (5 + 7) / 2 = 6. "count all" is 10 + 30 +
// 4 + 2 = 46, because the ignored 1000 is left out unless the ignore argument is 1.
TEST(WalletStats, SingleFiguresOverAFixture)
{
    Stats s;
    s.add(34, 1, 10, "5.00", Old);                         // sale
    s.add(34, 1, 30, "7.00", Old.addSecs(60));             // newest sale
    s.add(34, 2, 4, "4.50", Old);                          // purchase
    s.add(34, 1, 1000, "1.00", Old.addSecs(120), 1);       // ignored
    s.add(35, 1, 2, "100.00", Old, 0, 901, QStringLiteral("Eve"), 19);
    // Every got value is computed while the array is built, before any check runs.
    struct Case {
        const char* what;
        qint64 got, want;
    } cases[] = {
        {"count all", s.wt.GetWTItemCount(-1, -1, QString(), -1, 0), 46},
        {"count sales of 34", s.wt.GetWTItemCount(34, 1, QString(), -1, 0), 40},
        {"count ignored", s.wt.GetWTItemCount(-1, -1, QString(), -1, 1), 1000},
        {"count by condition", s.wt.GetWTItemCount(-1, -1, QStringLiteral("characterID = 901"), -1, 0), 2},
        {"group count", s.wt.GetWTItemGroupCount(19, -1, QString(), -1, 0), 2},
        {"transactions", s.wt.GetWTItemTransactionCount(34, -1, QString(), -1, 0), 3},
        {"high", s.wt.GetWTItemPriceHigh(34, 1, QString(), -1, 0).units(), isk("7").units()},
        {"low", s.wt.GetWTItemPriceLow(34, -1, QString(), -1, 0).units(), isk("4.5").units()},
        {"last", s.wt.GetWTItemPriceLast(34, 1, QString(), -1, 0).units(), isk("7").units()},
        {"mean of prices", s.wt.GetWTItemPriceAverageTrans(34, 1, QString(), -1, 0).units(), isk("6").units()},
        {"weighted mean", s.wt.GetWTItemPriceAverageItem(34, 1, QString(), -1, 0).units(), isk("6.5").units()},
        {"total", s.wt.GetWTItemTotal(34, 1, QString(), -1, 0).units(), isk("260").units()},
        {"group total", s.wt.GetWTItemGroupTotal(19, 1, QString(), 0).units(), isk("200").units()},
        {"distinct items", s.wt.GetWTItemCountDistinct(-1, -1, QString(), 0), 2},
        {"distinct items of one character", s.wt.GetWTItemCountDistinct(1, 901, QString(), 0), 1},
        {"distinct groups", s.wt.GetWTItemGroupCountDistinct(-1, -1, QString(), 0), 2},
        {"nothing matches", s.wt.GetWTItemCount(99, -1, QString(), -1, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // Checked before the broken condition, which is expected to leave an error logged on the
    // connection.
    EXPECT_FALSE(s.db.con().hasErrors());
    // A broken condition gives 0 and is logged, not thrown.
    EXPECT_EQ(s.wt.GetWTItemCount(-1, -1, QStringLiteral("nosuchcolumn = 1"), -1, 0), 0);
}

// Three rows of 2,000,000,000 sum to 6,000,000,000, above the 32-bit maximum of 2,147,483,647.
// Both the count and the figures' unitSell must therefore carry 64 bits.
TEST(WalletStats, QuantitiesBeyondThirtyTwoBits)
{
    Stats s;
    for (int i = 0; i < 3; ++i)
        s.add(34, 1, 2000000000, "1", Old);
    EXPECT_EQ(s.wt.GetWTItemCount(-1, -1, QString(), -1, 0), 6000000000LL);
    EXPECT_EQ(s.wt.GetWTItemFigures(QString(), -1, 0).at(0).unitSell, 6000000000LL);
}

TEST(WalletStats, PastDaysCountsFromTheStartOfTheLocalDay)
{
    // Stored times are UTC; "today" is the user's day.
    Stats s;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime startLocal(now.date(), QTime(0, 0));
    // Rebuilds the UTC wall-clock date and time as a plain QDateTime, so add's formatting writes
    // the UTC time that the table stores.
    auto stored = [](const QDateTime& local) {
        const QDateTime u = local.toUTC();
        return QDateTime(u.date(), u.time());
    };
    s.add(34, 1, 1, "1", stored(startLocal.addSecs(1)));   // today, just after midnight
    s.add(34, 1, 10, "1", stored(startLocal.addSecs(-1))); // yesterday, just before midnight
    s.add(34, 1, 100, "1", stored(startLocal.addDays(-7).addSecs(5)));
    // Day limit 0 counts from today's local midnight and keeps only the 1. Limit 1 adds
    // yesterday's 10. Limit 7 reaches the row five seconds after midnight seven days back, giving
    // 111, the same as no limit (-1).
    EXPECT_EQ(s.wt.GetWTItemCount(34, 1, QString(), 0, 0), 1);
    EXPECT_EQ(s.wt.GetWTItemCount(34, 1, QString(), 1, 0), 11);
    EXPECT_EQ(s.wt.GetWTItemCount(34, 1, QString(), 7, 0), 111);
    EXPECT_EQ(s.wt.GetWTItemCount(34, 1, QString(), -1, 0), 111);
}

TEST(WalletStats, PastDaysStartAtTheFirstMomentOfTheLocalDay)
{
    // Where a clock change skips midnight the day begins at 01:00; the limit must still be
    // that moment, never an invalid time (which would reach the statement as the zero date).
    // Where the clocks go back from 01:00 to 00:00 the day begins at the first midnight.
    const struct {
        const char* tz;
        QDate today;
        int pastDays;
        const char* storedStart; // UTC
    } cases[] = {
        {"America/Santiago", QDate(2026, 9, 13), 7, "2026-09-06 04:00:00"}, // 01:00 at -03
        {"America/Havana", QDate(2026, 3, 8), 0, "2026-03-08 05:00:00"},    // 01:00 at -04
        {"Asia/Beirut", QDate(2026, 4, 28), 30, "2026-03-28 22:00:00"},     // 01:00 at +03
        {"Europe/Berlin", QDate(2026, 3, 29), 0, "2026-03-28 23:00:00"},    // midnight at +01
        {"America/Havana", QDate(2026, 11, 3), 2, "2026-11-01 04:00:00"},   // the first midnight, at -04
        {"Atlantic/Azores", QDate(2026, 10, 25), 0, "2026-10-25 00:00:00"}, // the first midnight, at +00
    };
    // Both the value and whether TZ was set at all are kept, so the original environment can be
    // restored exactly after the loop.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const auto& c : cases) {
        qputenv("TZ", c.tz);
        // tzset makes the C library reread TZ after each change.
        tzset();
        // The reference time is noon of the case's day. The result is formatted with a 24-hour
        // clock and compared to the expected UTC text.
        const QDateTime start = tv::model::WTPastDaysStart(c.pastDays, QDateTime(c.today, QTime(12, 0)));
        EXPECT_EQ(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(), c.storedStart) << c.tz;
    }
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(WalletStats, TopListsOneWhereAndAtMostN)
{
    Stats s;
    // Twelve clients each buy one unit at 10. The extra sale gives Client 05 two transactions and
    // 1010 in total, so it must head the list.
    for (int i = 0; i < 12; ++i)
        s.add(34, 1, 1, "10", Old, 0, 900, QStringLiteral("Client %1").arg(i, 2, 10, QLatin1Char('0')));
    s.add(34, 1, 100, "10", Old, 0, 900, QStringLiteral("Client 05"));
    for (int type : {-1, 1}) {
        tv::db::Statement top = s.wt.GetWTCustomerTopRS(type, 10, QString(), 0);
        ASSERT_TRUE(top.isValid()) << type;
        int rows = 0;
        // Starting from the largest representable amount lets the first row pass the
        // non-increasing check.
        Money previous = Money::fromUnits(std::numeric_limits<qint64>::max());
        while (top.step()) {
            const Money total = top.money(2);
            EXPECT_LE(total.units(), previous.units());
            if (rows == 0) {
                EXPECT_EQ(top.text(0), QStringLiteral("Client 05"));
                EXPECT_EQ(top.int64(1), 2);
            }
            previous = total;
            ++rows;
        }
        // With 12 clients and a limit of 10, exactly 10 rows must come back for both type -1 and
        // type 1.
        EXPECT_EQ(rows, 10) << type;
    }
    // Type 2 is the purchase side and the fixture holds only sales, so the statement is valid but
    // yields no row.
    tv::db::Statement none = s.wt.GetWTStationTopRS(2, 5, QStringLiteral("characterID = 900"), 0);
    ASSERT_TRUE(none.isValid());
    EXPECT_FALSE(none.step()) << "no purchases";
    tv::db::Statement types = s.wt.GetWTItemTypeIDsDistinctRS(-1, 900, QString(), 0);
    ASSERT_TRUE(types.step());
    EXPECT_EQ(types.int64(0), 34);
    // add stores no type name, so the expected name has to come from the database's own type data.
    EXPECT_EQ(types.text(1), QStringLiteral("Tritanium"));
}

TEST(WalletStats, FiguresOfEveryItemEqualTheSingleFigures)
{
    Stats s;
    // A fixed seed makes the 600 rows, and any failure, repeatable.
    QRandomGenerator rng(42);
    const int types[] = {34, 35, 36, 37, 38, 39, 40};
    for (int i = 0; i < 600; ++i) {
        const int typeID = types[rng.bounded(7)];
        const int side = typeID == 40 ? 2 : 1 + int(rng.bounded(2)); // 40 is only bought
        // bounded's upper bound is exclusive: the whole part runs 1 to 99999 and the fraction is
        // padded to four digits, so 123 and 45 give "123.0045".
        const QString price = QString::number(rng.bounded(1, 100000)) + u'.' + QString::number(rng.bounded(0, 10000)).rightJustified(4, u'0');
        const QByteArray p = price.toLatin1();
        // Equal times now and then: the stored order decides the last price.
        s.add(typeID, side, 1 + rng.bounded(500), p.constData(), Old.addSecs(60 * rng.bounded(200)), rng.bounded(10) == 0 ? 1 : 0,
              900 + int(rng.bounded(2)));
    }
    // Rows of neither side count only where type -1 asks for every row.
    s.add(34, 3, 7, "12.3456", Old);
    // Item 41 appears only on neither side.
    s.add(41, 3, 2, "99.99", Old);
    // Four passes: every character or character 901 only, each with the ignore flag 0 and 1.
    for (const QString& cond : {QString(), QStringLiteral("characterID = 901")}) {
        for (int ignore : {0, 1}) {
            const auto all = s.wt.GetWTItemFigures(cond, -1, ignore);
            // Stops the test if the list is empty instead of letting the loop pass without
            // checking anything.
            ASSERT_FALSE(all.empty());
            for (const auto& f : all) {
                const int t = int(f.typeID);
                const std::string at = "type " + std::to_string(t) + " ignore " + std::to_string(ignore) + " " + cond.toStdString();
                // Each figure must equal the single query for the same item and arguments: side 2
                // for buy, side 1 for sell, -1 for the all-sides figures.
                EXPECT_EQ(f.unitBuy, s.wt.GetWTItemCount(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.unitSell, s.wt.GetWTItemCount(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.countBuy, s.wt.GetWTItemTransactionCount(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.countSell, s.wt.GetWTItemTransactionCount(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.amountBuy, s.wt.GetWTItemTotal(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.amountSell, s.wt.GetWTItemTotal(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.buyLow, s.wt.GetWTItemPriceLow(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.buyHigh, s.wt.GetWTItemPriceHigh(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.buyLast, s.wt.GetWTItemPriceLast(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.sellLow, s.wt.GetWTItemPriceLow(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.sellHigh, s.wt.GetWTItemPriceHigh(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.sellLast, s.wt.GetWTItemPriceLast(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.avgTransBuy, s.wt.GetWTItemPriceAverageTrans(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.avgTransSell, s.wt.GetWTItemPriceAverageTrans(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.avgBuy, s.wt.GetWTItemPriceAverageItem(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.avgSell, s.wt.GetWTItemPriceAverageItem(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.medianBuy, s.wt.GetWTItemPriceMedian(t, 2, cond, -1, ignore)) << at;
                EXPECT_EQ(f.medianSell, s.wt.GetWTItemPriceMedian(t, 1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.avgAll, s.wt.GetWTItemPriceAverageItem(t, -1, cond, -1, ignore)) << at;
                EXPECT_EQ(f.medianAll, s.wt.GetWTItemPriceMedian(t, -1, cond, -1, ignore)) << at;
            }
        }
    }
    // The first entry of the figures list is expected to be item 34.
    EXPECT_EQ(s.wt.GetWTItemFigures(QString(), -1, 0).front().typeName, QStringLiteral("Tritanium"));
}

} // namespace
