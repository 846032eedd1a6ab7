// The queries of the quick briefing and the wallet statistics on a small fixture: the fee
// estimate per trade, purchases and sales per local day (also across a change of the UTC
// offset), the journal per day, the top items and the alert list.
#include "DashboardFixture.h"

#include "model/CharSelection.h"
#include "model/Dashboard.h"
#include "model/EVEChar.h"
#include "model/EVEMarketAlert.h"
#include "model/FeeEstimate.h"
#include "model/WalletStatisticTop.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

using tv::model::cDashboardQueries;
using tv::model::DashAmountExpression;
using tv::test::DashData;
using tv::test::Isk;

namespace {

// Builds a character whose EVECharID is the fixture's CharID, so that DashScopeOf on it selects
// the rows DashData writes by default; ID is a separate value and plays no part in that match.
cEVEChar Ann()
{
    cEVEChar c;
    c.ID = 1;
    c.EVECharID = DashData::CharID;
    c.EVECharName = QStringLiteral("Ann");
    return c;
}

// Passed verbatim as the SQL condition of the queries; it matches exactly the fixture's default
// rows (CharID 900, CharOrCorp 1), so a row written for another character or for the corporation
// wallet falls outside it.
const QString Scope = QStringLiteral("CharacterID = 900 AND CharOrCorp = 1");

// Worked numbers per case: a purchase of 1,000 becomes 1,010 when the broker fee is on and stays
// 1,000 otherwise; a sale loses 10 for each estimate that is on, so 990 with one of them and 980
// with both.
TEST(DashboardQueries, FeeEstimatePurchaseGainsTheBrokerFeeSaleLosesFeeAndTax)
{
    // 100 units at 10.00 with Broker Relations and Accounting at 0: a purchase counts
    // 1,010.00, a sale 1,000 - (10 + 10) = 980.00 with both estimates on.
    struct Case {
        bool broker, tax;
        const char* purchase;
        const char* sale;
    } cases[] = {
        {false, false, "1000", "1000"},
        {true, false, "1010", "990"},
        {false, true, "1000", "990"},
        {true, true, "1010", "980"},
    };
    // A fixed noon, with both trades an hour earlier, puts every row on the same local day, so the
    // seven-day query returns a single entry.
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0));
    for (const Case& c : cases) {
        // A fresh database per case, so the trades of earlier cases are not added to the next
        // sums.
        tv::test::TestDatabase db;
        DashData d(db.con());
        // Type 2 is a purchase and type 1 a sale, both 100 units at 10.00, so each is 1,000.00
        // before any estimate.
        d.Trade(now.addSecs(-3600), 2, 100, "10.00");
        d.Trade(now.addSecs(-3600), 1, 100, "10.00");
        cDashboardQueries q(&db.con(), now);
        bool ok = false;
        // The two trailing zeros are the skill levels; RevenueByDay leaves out days without rows,
        // which is why seven days back still yields one entry.
        const auto days = q.RevenueByDay(Scope, DashAmountExpression(c.broker, c.tax, 0, 0), 7, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(days.size(), 1u);
        EXPECT_EQ(days[0].purchases, Isk(c.purchase)) << c.broker << c.tax;
        EXPECT_EQ(days[0].sales, Isk(c.sale)) << c.broker << c.tax;
    }
}

// The skill pair runs (0,5), (1,4) ... (5,0); the expected sums are built one trade at a time
// through ApplyFeeEstimate, so the SQL expression must round each row's fee separately rather than
// the day's total.
TEST(DashboardQueries, AmountsEqualTheFeeEstimateOfEachTradeAtEverySkillLevel)
{
    // Odd prices and quantities: each fee is rounded on its own, as for a single trade.
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0));
    // Includes a one-cent price and a four-decimal price, whose fees at 1% round to very small
    // amounts or to zero.
    const char* prices[] = {"0.01", "3.33", "1234567.89", "0.0150"};
    const qint64 quantities[] = {1, 7, 333};
    for (int skill = 0; skill <= 5; ++skill) {
        tv::test::TestDatabase db;
        DashData d(db.con());
        // ApplyFeeEstimate reads the two switches from these settings, while the SQL expression
        // gets them as arguments; both are on in both places so the two paths compare like with
        // like.
        cWalletSettings s;
        s.WTSubstractBrokerFees = true;
        s.WTSubstractSalesTax = true;
        Money buys, sells;
        for (const char* p : prices)
            for (qint64 q : quantities)
                for (int type : {1, 2}) {
                    // Four prices, three quantities and two types give 24 trades, all one minute
                    // before now and so on the same local day.
                    d.Trade(now.addSecs(-60), type, q, p);
                    // The gross value before fees, e.g. 3.33 × 7 = 23.31.
                    const Money v = Isk(p) * q;
                    (type == 2 ? buys : sells) += tv::model::ApplyFeeEstimate(v, type, true, skill, 5 - skill, s);
                }
        // No ok pointer here; a one-day window covers yesterday and today, and since all rows are
        // today exactly one entry comes back.
        const auto days = cDashboardQueries(&db.con(), now)
                              .RevenueByDay(Scope, DashAmountExpression(true, true, skill, 5 - skill), 1);
        ASSERT_EQ(days.size(), 1u);
        EXPECT_EQ(days[0].purchases, buys) << skill;
        EXPECT_EQ(days[0].sales, sells) << skill;
    }
}

// Hand sums per local day on rows placed a second either side of local midnights, in zones
// far from UTC on both sides and across a change of the offset.
TEST(DashboardQueries, DaysAreLocalCalendarDaysInEveryZone)
{
    // A zone name for TZ and the local date used as today in that zone.
    struct Zone {
        const char* tz;
        QDate today;
    } zones[] = {
        {"Pacific/Auckland", QDate(2026, 4, 8)},    // daylight saving ended on 5 April (+13 -> +12)
        {"America/Los_Angeles", QDate(2026, 3, 10)}, // daylight saving began on 8 March (-8 -> -7)
        {"UTC", QDate(2026, 6, 10)},
        {"Asia/Kathmandu", QDate(2026, 6, 10)},      // +05:45
        {"America/Santiago", QDate(2026, 9, 8)},     // 6 September had no midnight (00:00 -> 01:00)
        {"Asia/Beirut", QDate(2026, 4, 5)},          // the first day, 29 March, had no midnight either
    };
    // ScopedTZ is declared before the database and the times, so every local-to-UTC conversion in
    // Stored and in the queries uses this zone; it restores TZ at the end of each pass.
    for (const Zone& z : zones) {
        tv::test::ScopedTZ tz(z.tz);
        tv::test::TestDatabase db;
        DashData d(db.con());
        // 15:00 local keeps now safely inside today on every zone listed.
        const QDateTime now(z.today, QTime(15, 0));
        std::map<QDate, Money> sales, purchases, journal;
        // Every day of the last week: a sale just after local midnight and a purchase just
        // before the next one; the journal likewise.
        for (int back = 0; back <= 7; ++back) {
            // back runs 0..7, eight days in all, matching the eight entries a seven-day query
            // returns (today plus seven earlier days).
            const QDate day = z.today.addDays(-back);
            // startOfDay() is used instead of 00:00 because on the Santiago and Beirut dates
            // midnight does not exist and the day starts at 01:00; 23:59:59 is the last second
            // before the next day.
            const QDateTime early = day.startOfDay().addSecs(1), late(day, QTime(23, 59, 59));
            // Odd days use 2.50 and even days 4.00, with quantity 10 + back, e.g. back 3 gives 13
            // × 2.50 = 32.50 in sales.
            const char* price = back % 2 ? "2.50" : "4.00";
            d.Trade(early, 1, 10 + back, price);
            sales[day] += Isk(price) * (10 + back);
            // The day three back gets no purchase, so its hasPurchases must be false while every
            // other day's is true.
            if (back != 3) { // a day with sales only
                d.Trade(late, 2, 3, "7.00");
                purchases[day] += Isk("7.00") * 3;
            }
            // 100.00 in and 30.00 out give 70.00 per day in the journal.
            d.Journal(early, "100.00");
            d.Journal(late, "-30.00");
            journal[day] += Isk("70.00");
        }
        // Before the first day: not counted.
        d.Trade(z.today.addDays(-7).startOfDay().addSecs(-1), 1, 1000, "9.00");
        // One second before the first day's start; if the window leaked backwards, the 5,000.00
        // here and the 9,000.00 trade above would show on the oldest day.
        d.Journal(z.today.addDays(-7).startOfDay().addSecs(-1), "5000.00");

        cDashboardQueries q(&db.con(), now);
        bool ok = false;
        // Both estimates off, so the query's sums must equal the hand sums of price × quantity.
        const auto days = q.RevenueByDay(Scope, DashAmountExpression(false, false, 0, 0), 7, &ok);
        ASSERT_TRUE(ok) << z.tz;
        ASSERT_EQ(days.size(), 8u) << z.tz;
        for (size_t i = 0; i < days.size(); ++i) {
            // Entries come oldest first: index 0 is today minus seven, index 7 is today.
            const QDate day = z.today.addDays(qint64(i) - 7);
            EXPECT_EQ(days[i].day, day) << z.tz;
            EXPECT_EQ(days[i].sales, sales[day]) << z.tz << " " << day.toString().toStdString();
            EXPECT_EQ(days[i].purchases, purchases[day]) << z.tz << " " << day.toString().toStdString();
            EXPECT_EQ(days[i].hasPurchases, day != z.today.addDays(-3)) << z.tz;
        }
        // The journal uses the same day boundaries and must also give eight entries.
        const auto wj = q.JournalByDay(Scope, 7, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(wj.size(), 8u) << z.tz;
        for (const auto& j : wj)
            EXPECT_EQ(j.total, journal[j.day]) << z.tz << " " << j.day.toString().toStdString();
    }
}

// For a day whose first local hour occurs twice, the query must start the day at the earlier
// 00:00, so a trade in that first pass belongs to the day and not to the day before.
TEST(DashboardQueries, ADayWithTwoMidnightsBeginsAtTheFirst)
{
    // Where the clocks go back from 01:00 to 00:00 the day's first hour happens twice; the
    // first of them belongs to the day, in the dashboard and in the wallet statistics alike.
    struct Zone {
        // The zone set into TZ for this case.
        const char* tz;
        // The local date whose 00:00 occurs twice.
        QDate day;
        // The UTC text of the first of the two local midnights, checked against LocalDayStartUtc
        // below.
        const char* firstMidnight; // stored (UTC)
    } zones[] = {
        {"America/Havana", QDate(2026, 11, 1), "2026-11-01 04:00:00"},
        {"Atlantic/Azores", QDate(2026, 10, 25), "2026-10-25 00:00:00"},
        {"UTC", QDate(2026, 6, 10), "2026-06-10 00:00:00"},
    };
    for (const Zone& z : zones) {
        tv::test::ScopedTZ tz(z.tz);
        tv::test::TestDatabase db;
        DashData d(db.con());
        // Parsing with no zone gives a local time; setTimeSpec then relabels the same wall-clock
        // fields as UTC without shifting them, so first is the instant written in the string.
        QDateTime first = QDateTime::fromString(QString::fromLatin1(z.firstMidnight), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        first.setTimeSpec(Qt::UTC);
        // LocalDayStartUtc must pick the first midnight, not the second one an hour later.
        EXPECT_EQ(tv::model::LocalDayStartUtc(z.day).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
                  z.firstMidnight);
        // Adding 30 minutes to the UTC instant and converting to local lands in the first pass of
        // the repeated hour; Stored converts back to that same instant.
        d.Trade(first.addSecs(30 * 60).toLocalTime(), 1, 1, "3.00");  // 00:30 of the day
        // Thirty minutes before the first midnight is still the previous local day.
        d.Trade(first.addSecs(-30 * 60).toLocalTime(), 1, 1, "5.00"); // 23:30 the day before
        // Noon of the day with one day back gives two entries: the day before (5.00) and the day
        // itself (3.00).
        const auto days = cDashboardQueries(&db.con(), QDateTime(z.day, QTime(12, 0)))
                              .RevenueByDay(Scope, QStringLiteral("price * quantity"), 1);
        ASSERT_EQ(days.size(), 2u) << z.tz;
        EXPECT_EQ(days[0].sales, Isk("5.00")) << z.tz;
        EXPECT_EQ(days[1].day, z.day) << z.tz;
        EXPECT_EQ(days[1].sales, Isk("3.00")) << z.tz;
        // A 00:00 of the repeated hour is ambiguous; the period must start at the first midnight,
        // otherwise the trade at the first 00:30 falls outside it and the sum would be zero
        // instead of 3.00.
        const QString period = tv::model::WalletStatPeriodCondition(Scope, QDateTime(z.day, QTime(0, 0)),
                                                                    QDateTime(z.day, QTime(23, 59, 59)));
        // The People kind with the same period must count only the 00:30 trade.
        EXPECT_EQ(tv::model::WalletStatisticTop(&db.con(), tv::model::WalletStatKind::People, 5, period).sumAll, Isk("3.00"))
            << z.tz;
    }
}

// Rows stamped after now must still get their own day entry rather than be cut off at the current
// clock.
TEST(DashboardQueries, RowsStampedAfterTheLocalClockGetTheirOwnDay)
{
    tv::test::ScopedTZ tz("Pacific/Auckland");
    tv::test::TestDatabase db;
    DashData d(db.con());
    // One minute before local midnight; the second trade below, two minutes after now, falls at
    // 00:01 of 11 June.
    const QDateTime now(QDate(2026, 6, 10), QTime(23, 59, 0));
    d.Trade(now.addSecs(-60), 1, 1, "1.00");
    d.Trade(now.addSecs(120), 1, 2, "1.00"); // the server's clock is ahead of ours
    // With one day back the result has 10 June with 1 × 1.00 and 11 June with 2 × 1.00.
    const auto days = cDashboardQueries(&db.con(), now).RevenueByDay(Scope, QStringLiteral("price * quantity"), 1);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, QDate(2026, 6, 10));
    EXPECT_EQ(days[0].sales, Isk("1.00"));
    EXPECT_EQ(days[1].day, QDate(2026, 6, 11));
    EXPECT_EQ(days[1].sales, Isk("2.00"));
}

// The personal scope selects by character and CharOrCorp 1; the corporation scope must select a
// CharOrCorp 2 row written by another character, so it cannot rest on the character ID.
TEST(DashboardQueries, TheCorporationWalletIsSelectedByAccount)
{
    tv::test::TestDatabase db;
    DashData d(db.con());
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0));
    d.Trade(now.addSecs(-60), 1, 1, "1.00");                                          // personal
    // Positional arguments: type 34, not ignored, client, character 555, CharOrCorp 2 (the
    // corporation wallet).
    d.Trade(now.addSecs(-60), 1, 1, "20.00", 34, 0, QStringLiteral("Bob"), 555, 2); // the corporation's, by a colleague
    cEVEChar ann = Ann();
    // The corporation condition uses the account, so it is set to the fixture's UserID for the row
    // above to match.
    ann.EVEUserID = DashData::UserID;
    cDashboardQueries q(&db.con(), now);
    const auto personal = q.RevenueByDay(tv::model::DashScopeOf(ann, false).condition, QStringLiteral("price * quantity"), 1);
    const auto corporation = q.RevenueByDay(tv::model::DashScopeOf(ann, true).condition, QStringLiteral("price * quantity"), 1);
    ASSERT_EQ(personal.size(), 1u);
    ASSERT_EQ(corporation.size(), 1u);
    EXPECT_EQ(personal[0].sales, Isk("1.00"));
    EXPECT_EQ(corporation[0].sales, Isk("20.00"));
}

// Checks the purchase and sale rankings, the exclusion of WTIgnore rows, the period cut-off and an
// empty result for a scope without rows.
TEST(DashboardQueries, TopItemsLargestFirstWithoutIgnoredAndWithinThePeriod)
{
    tv::test::TestDatabase db;
    DashData d(db.con());
    // Real current time, since the trades are placed relative to it one and forty days back.
    const QDateTime now = QDateTime::currentDateTime();
    d.Trade(now.addDays(-1), 2, 10, "5.00", 34);   // 50
    d.Trade(now.addDays(-1), 2, 10, "3.00", 35);   // 30
    d.Trade(now.addDays(-1), 2, 1, "100.00", 36);  // 100
    d.Trade(now.addDays(-1), 2, 1, "999.00", 37, 1); // ignored
    d.Trade(now.addDays(-40), 2, 1, "1000.00", 35); // old
    d.Trade(now.addDays(-1), 1, 1, "7.00", 34);
    cDashboardQueries q(&db.con(), now);
    // Joins name=total with two decimals and thousands separators, as the expected 1,030.00 shows.
    auto names = [](const std::vector<cDashboardQueries::cTopItem>& items) {
        QStringList out;
        for (const auto& i : items)
            out << i.name + u'=' + i.total.format(2);
        return out.join(u';');
    };
    // Purchases over 30 days, top 5: type 36 (100), 34 (50), 35 (30); the ignored 999.00 and the
    // 40-day-old 1,000.00 stay out.
    EXPECT_EQ(names(q.TopItems(2, 5, Scope, 30)), QStringLiteral("Mexallon=100.00;Tritanium=50.00;Pyerite=30.00"));
    // All time (-1), top 2: type 35 now sums 30 + 1,000 = 1,030 and leads, type 36 follows, and
    // type 34 is cut by the limit.
    EXPECT_EQ(names(q.TopItems(2, 2, Scope, -1)), QStringLiteral("Pyerite=1,030.00;Mexallon=100.00"));
    // Sales only: the single 7.00 sale of type 34.
    EXPECT_EQ(names(q.TopItems(1, 5, Scope, -1)), QStringLiteral("Tritanium=7.00"));
    // A scope for character 1, which has no rows, gives an empty list.
    EXPECT_TRUE(q.TopItems(1, 5, QStringLiteral("CharacterID = 1 AND CharOrCorp = 1"), -1).empty());
}

// Only orders 1 and 2 should ever be listed; each other order is excluded by one attribute:
// acknowledged, zero duration, orderState 0, no alert row, or another character.
TEST(DashboardQueries, AlertOrdersFollowTheBuySellSwitches)
{
    tv::test::TestDatabase db;
    DashData d(db.con());
    d.Order(1, 34, true, 2, 90, 10, "5.00", 0);
    d.Order(2, 35, false, 2, 90, 20, "6.00", 0);
    d.Order(3, 36, false, 2, 90, 30, "7.00", 1);  // acknowledged
    d.Order(4, 36, false, 2, 0, 40, "8.00", 0);   // no duration (an immediate order)
    d.Order(5, 36, false, 0, 90, 50, "9.00", 0);  // still open
    d.Order(6, 37, true, 2, 90, 60, "1.00", -1);  // no alert
    d.Order(7, 34, false, 2, 90, 70, "2.00", 0, 901); // another character's
    // The alert condition Ann's personal scope supplies, applied to the alert table.
    const QString alerts = tv::model::DashScopeOf(Ann(), false).alertCondition;
    struct Case {
        bool buy, sell;
        const char* orders;
    } cases[] = {{true, true, "1,2"}, {false, false, "1,2"}, {true, false, "1"}, {false, true, "2"}};
    for (const Case& c : cases) {
        bool none = true;
        // Constructed without a time; none reports whether there were no waiting alerts and is
        // false here because two wait.
        tv::db::Statement st = cDashboardQueries(&db.con()).AlertOrders(alerts, c.buy, c.sell, &none);
        EXPECT_FALSE(none);
        QStringList ids;
        while (st.step())
            ids << QString::number(st.int64(QStringLiteral("orderID")));
        // Sorted because the statement's row order is not part of what is checked.
        ids.sort();
        EXPECT_EQ(ids.join(u','), QLatin1String(c.orders)) << c.buy << c.sell;
    }
}

// Acknowledgements are keyed by order ID; an order without an alert reports failure, and the state
// must survive a new connection and a later save of the same alert.
TEST(DashboardQueries, NoWaitingAlertRunsNoOrderQueryAndAcknowledgingLasts)
{
    tv::test::TestDatabase db;
    DashData d(db.con());
    d.Order(1, 34, true, 2, 90, 10, "5.00", 0);
    d.Order(2, 35, false, 2, 90, 20, "6.00", 0);
    const QString alerts = tv::model::DashScopeOf(Ann(), false).alertCondition;
    cDashboardQueries q(&db.con());
    EXPECT_TRUE(q.AcknowledgeAlert(1));
    // Order 99 has no alert row, so acknowledging it must return false.
    EXPECT_FALSE(q.AcknowledgeAlert(99)) << "no alert for that order";
    EXPECT_TRUE(q.AcknowledgeAlerts({2}));

    // Kept across a restart: a new connection to the same file sees both acknowledged, and
    // a later import of the same exhausted order does not reset it.
    tv::db::Connection again;
    // A second connection to the same file stands in for a restart of the program.
    ASSERT_TRUE(again.open(db.path()));
    // value_or(-1) turns a failed query into -1 so it cannot be mistaken for a count.
    EXPECT_EQ(again.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketAlert WHERE IsACK = 1;")).value_or(-1), 2);
    // Loading and saving the alert of order 1 again, as a new import does, must leave IsACK at 1.
    cEVEMarketAlert alert(&again);
    ASSERT_TRUE(alert.LoadByOrderID(1));
    alert.Save(false);
    bool none = false;
    // With no waiting alerts, AlertOrders sets none and returns a statement that is not valid, so
    // no order query runs.
    tv::db::Statement st = cDashboardQueries(&again).AlertOrders(alerts, true, true, &none);
    EXPECT_TRUE(none);
    EXPECT_FALSE(st.isValid());
    // The saves and queries above must have logged no error on the new connection.
    EXPECT_FALSE(again.hasErrors()) << again.errors().join(u'\n').toStdString();
}

// Each kind returns all, buys and sells lists plus sums; the expected order is largest first.
TEST(WalletStatisticTop, ListsNamesAndSumsPerKind)
{
    tv::test::TestDatabase db;
    DashData d(db.con());
    // 10:00 today, so every row inside today's period.
    const QDateTime day(QDate::currentDate(), QTime(10, 0));
    // The client name with surrounding spaces is listed as plain Carl; it and the 20.00 purchase
    // from Carl stay two separate entries in all.
    d.Trade(day, 1, 10, "5.00", 34, 0, QStringLiteral("  Carl "), DashData::CharID, 1, 60003760); // 50
    d.Trade(day, 2, 1, "80.00", 35, 0, QStringLiteral("Dora"), DashData::CharID, 1, 60000526);    // 80
    d.Trade(day, 2, 2, "10.00", 34, 0, QStringLiteral("Carl"), DashData::CharID, 1, 60003760);    // 20
    // WTIgnore set, so its 500.00 is left out of every list and sum.
    d.Trade(day, 1, 1, "500.00", 34, 1);                                                          // ignored
    // Two days back, outside today's period.
    d.Trade(day.addDays(-2), 1, 1, "900.00", 36);                                                 // before the period
    const QString cond = tv::model::WalletStatPeriodCondition(Scope, QDateTime(day.date(), QTime(0, 0)),
                                                              QDateTime(day.date(), QTime(23, 59, 59)));
    auto list = [](const std::vector<tv::model::cWalletStatEntry>& l) {
        QStringList out;
        for (const auto& e : l)
            out << e.name + u'=' + e.total.format(2);
        return out.join(u';');
    };
    using K = tv::model::WalletStatKind;
    // sumAll is 50 + 80 + 20 = 150; the ignored and earlier trades add nothing.
    const auto people = tv::model::WalletStatisticTop(&db.con(), K::People, 10, cond);
    EXPECT_EQ(list(people.all), QStringLiteral("Dora=80.00;Carl=50.00;Carl=20.00"));
    EXPECT_EQ(people.sumAll, Isk("150.00"));
    EXPECT_EQ(list(people.buys), QStringLiteral("Dora=80.00;Carl=20.00"));
    EXPECT_EQ(list(people.sells), QStringLiteral("Carl=50.00"));
    EXPECT_EQ(people.sumSells, Isk("50.00"));

    // With a limit of 1, all keeps only the largest entry (80.00) and sells only its one item.
    const auto items = tv::model::WalletStatisticTop(&db.con(), K::Items, 1, cond);
    EXPECT_EQ(list(items.all), QStringLiteral("Pyerite=80.00"));
    EXPECT_EQ(list(items.sells), QStringLiteral("Tritanium=50.00"));
    // Both stations lie in one region, so the region totals 150.00.
    const auto regions = tv::model::WalletStatisticTop(&db.con(), K::Regions, 5, cond);
    EXPECT_EQ(list(regions.all), QStringLiteral("The Forge=150.00"));
    // Two stations; only the start of the first name is checked.
    const auto stations = tv::model::WalletStatisticTop(&db.con(), K::Stations, 5, cond);
    ASSERT_EQ(stations.all.size(), 2u);
    EXPECT_TRUE(stations.all[0].name.startsWith(QStringLiteral("Wuos"))) << stations.all[0].name.toStdString();
    const auto groups = tv::model::WalletStatisticTop(&db.con(), K::ItemGroups, 5, cond);
    EXPECT_EQ(list(groups.all), QStringLiteral("Mineral=150.00"));
    // A limit of zero gives an empty list.
    EXPECT_TRUE(tv::model::WalletStatisticTop(&db.con(), K::Items, 0, cond).all.empty());
}

} // namespace
