// The item reports' figures: the profit rows against a hand computation and against the
// single-item statistics, sorting and the minimum volume on the stored result, the item
// details rows with fee estimates, and the chart's series.
#include "ItemFixture.h"

#include "model/CharSelection.h"
#include "model/EVEWalletTransactions.h"
#include "model/ItemChartData.h"
#include "model/ItemDetailsReport.h"
#include "model/ItemStatistics.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tv::model;
using tv::test::AddTrades;
using tv::test::ItemTrade;

namespace {

// Dereferences the parse result without a check, so every literal passed here must be text that
// Money::parse accepts.
Money M(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// The condition handed to every calculation: character 900 is ItemCharID and CharOrCorp 1 is what
// AddTrades writes on each row, so trades added with charID 901 fall outside it.
const QString Sel = QStringLiteral("CharacterID = 900 AND CharOrCorp = 1");

class ItemFigures : public ::testing::Test
{
protected:
    tv::test::AppEnv env;
    // Returns the first stored row with that typeID, or nullptr when the result has none; the
    // callers that dereference the result directly rely on the item having a row.
    const cItemStatValues* row(const cItemStatResult& r, qint64 typeID)
    {
        for (const auto& v : r.Rows())
            if (v.typeID == typeID)
                return &v;
        return nullptr;
    }
    // Same linear search by row label; with duplicate labels the first row wins.
    const cItemDetailsRow* detail(const cItemDetailsReport& r, const QString& label)
    {
        for (const auto& x : r.rows)
            if (x.label == label)
                return &x;
        return nullptr;
    }
};

TEST_F(ItemFigures, ProfitRowsMatchAHandComputation)
{
    // Fields are typeID, type (1 sell, 2 buy), qty, price, daysAgo, ignore, charID, hour: the
    // 12-unit sale at 10:00 and the 1-unit sale at 09:00 fall on the same day, so the later one,
    // at 150, must be SellLast.
    AddTrades(env, {
                       {34, 2, 10, "100", 3}, {34, 2, 5, "130", 2}, {34, 1, 12, "150", 1, 0, 900, 10},
                       {34, 1, 1, "170", 1, 0, 900, 9}, // older on the same day: not the last price
                       {35, 1, 2, "10", 1}, {35, 1, 1, "20", 2}, // medians 15
                       {36, 1, 1, "10", 1}, {36, 1, 1, "90", 2}, {36, 1, 1, "20", 3}, // median 20
                       {37, 2, 4, "50", 1},                                          // only bought
                       {34, 2, 100, "1", 1, 1},                                      // ignored
                       {34, 1, 100, "999", 1, 0, 901},                               // another character
                   });
    cItemStatResult r;
    QList<std::pair<cProgress::Kind, int>> reports;
    // Four items count, 34 to 37; the ignored buy and the sale of character 901 are left out, and
    // the callback records every progress report in order.
    EXPECT_EQ(r.Calculate(env.app->DBCon(), Sel, 0, [&](const cProgress& p) { reports.append({p.kind, p.value}); }), 4);
    ASSERT_EQ(r.Rows().size(), 4u);
    // The progress window: opened with the item count, the bar at 100 % after the last item, closed.
    using K = cProgress::Kind;
    EXPECT_EQ(reports, (QList<std::pair<K, int>>{{K::Start, 4}, {K::Share, 100}, {K::Status, 100}}));
    const cItemStatValues* t = row(r, 34);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->typeName, QStringLiteral("Tritanium"));
    // Units are summed per side: bought 10 + 5 = 15, sold 12 + 1 = 13.
    EXPECT_EQ(t->UnitBuy, 15);
    EXPECT_EQ(t->UnitSell, 13);
    EXPECT_EQ(t->AmountBuy, M("1650"));          // 10 x 100 + 5 x 130
    EXPECT_EQ(t->AmountSell, M("1970"));         // 12 x 150 + 170
    // Profit is AmountSell minus AmountBuy: 1970 - 1650 = 320.
    EXPECT_EQ(t->AmountProfit, M("320"));
    EXPECT_EQ(t->BuyLow, M("100"));
    EXPECT_EQ(t->BuyHigh, M("130"));
    EXPECT_EQ(t->BuyLast, M("130"));
    EXPECT_EQ(t->SellLast, M("150"));
    EXPECT_EQ(t->AvgBuy, M("110"));              // 1650 / 15
    EXPECT_EQ(t->AvgSell, M("151.5385"));        // 1970 / 13, rounded to 1/10000
    // Margin per unit is AvgSell minus AvgBuy: 151.5385 - 110 = 41.5385.
    EXPECT_EQ(t->AvgMargin, M("41.5385"));
    EXPECT_EQ(t->AvgMarginPercent, M("0.3776")); // 41.5385 / 110
    // The median is taken over transaction prices, not units: the prices 100 and 130 give 115,
    // whereas weighting by the 10 and 5 units would give 100.
    EXPECT_EQ(t->MedianBuy, M("115"));
    // The two sale prices 150 and 170 give 160, although 12 of the 13 units sold at 150.
    EXPECT_EQ(t->MedianSell, M("160"));
    EXPECT_EQ(row(r, 35)->MedianSell, M("15"));
    EXPECT_EQ(row(r, 36)->MedianSell, M("20"));
    // Only bought: no sales, the whole purchase is the loss, -100 %.
    const cItemStatValues* i = row(r, 37);
    // The four units bought at 50 cost 200, and nothing offsets that.
    EXPECT_EQ(i->AmountProfit, M("-200"));
    // -1 stands for -100 %.
    EXPECT_EQ(i->AvgMarginPercent, M("-1"));
    // Only sold: no purchase price, so no margin per cent and the margin is the sale price.
    EXPECT_EQ(row(r, 35)->AvgMarginPercent, Money());
    EXPECT_EQ(row(r, 35)->AvgMargin, row(r, 35)->AvgSell);

    // The ignored rows alone.
    cItemStatResult ignored;
    // Ignore flag 1 selects only the ignored rows: the one 100-unit buy of item 34, so one item
    // with 100 units bought.
    EXPECT_EQ(ignored.Calculate(env.app->DBCon(), Sel, 1), 1);
    EXPECT_EQ(row(ignored, 34)->UnitBuy, 100);
}

// The set-based calculation must give, field for field, what ItemStatValuesSingle gives for each
// item on its own, across several conditions.
TEST_F(ItemFigures, SetBasedRowsEqualTheSingleItemStatistics)
{
    // Several items, both sides, equal times, ignored rows and another character.
    for (int i = 0; i < 60; ++i) {
        const int types[] = {34, 35, 36, 37, 587, 622, 99999}; // 99999: unknown to the static data
        // Prices spread over 10 to 100 with varying decimals; for example, i = 3 gives 10 + 111 %
        // 91 = 30 and then "30.3".
        const QByteArray price = QByteArray::number(10 + (i * 37) % 91) + "." + QByteArray::number(i % 100);
        // Sells and buys alternate with i, quantities run from 1 to 13 and days from 0 to 8, every
        // 11th row is ignored, every 13th belongs to 901, and hours cycle over 8 to 10, so many
        // rows share a day and time; i = 0 is an ignored sale of one unit of 34 by 901.
        AddTrades(env, {{types[i % 7], 1 + i % 2, 1 + (i * 7) % 13, price.constData(), i % 9, i % 11 == 0 ? 1 : 0,
                         i % 13 == 0 ? 901 : 900, 8 + i % 3}});
    }
    struct Case {
        QString condition;
        int ignore;
    } cases[] = {
        {Sel, 0},
        {Sel, 1},
        {QStringLiteral("mvnav_tWalletTransactions.regionID = 10000002 AND price > 300000 AND ") + Sel, 0},
        {QStringLiteral("CharacterID IN (900, 901) AND CharOrCorp = 1"), 0},
    };
    for (const Case& c : cases) {
        // Labels every failure inside the loop with the condition being checked.
        SCOPED_TRACE(c.condition.toStdString());
        cItemStatResult r;
        r.Calculate(env.app->DBCon(), c.condition, c.ignore);
        cEVEWalletTransactions wt(env.app->DBCon());
        // ItemCount must equal the distinct item count of the transactions, which includes 99999,
        // while the rows keep only the named items (see the check below).
        EXPECT_EQ(r.ItemCount(), int(wt.GetWTItemCountDistinct(-1, -1, c.condition, c.ignore)));
        // The rows are the items the static data names, each equal to the single figures.
        tv::db::Statement items = wt.GetWTItemTypeIDsDistinctRS(-1, -1, c.condition, c.ignore);
        size_t n = 0;
        while (items.step()) {
            ++n;
            const cItemStatValues* got = row(r, items.int64(0));
            ASSERT_TRUE(got) << items.int64(0);
            // The row's ID is passed in so that the ID takes part in the equality check; every
            // other field must match exactly.
            cItemStatValues want = ItemStatValuesSingle(wt, items.int64(0), items.text(1), c.condition, c.ignore, got->ID);
            EXPECT_EQ(*got, want) << got->typeName.toStdString();
        }
        // Together with the loop this shows there is no extra row beyond the listed items.
        EXPECT_EQ(r.Rows().size(), n);
        EXPECT_FALSE(row(r, 99999));
    }
}

TEST_F(ItemFigures, SortAndMinimumVolumeWorkOnTheStoredRows)
{
    // Avg margins per unit: item 34, 11 - 10 = 1; item 35, 20 - 10 = 10; item 36, 1300 - 1000 =
    // 300.
    AddTrades(env, {
                       {34, 2, 10, "100", 1}, {34, 1, 10, "110", 1},   // profit 100, margin 10 %
                       {35, 2, 1, "10", 1},   {35, 1, 1, "20", 1},     // profit 10, margin 100 %
                       {36, 2, 2, "1000", 1}, {36, 1, 2, "1300", 1},   // profit 600, margin 30 %, margin 300
                       {37, 2, 5, "10", 1},                             // only bought
                   });
    cItemStatResult r;
    r.Calculate(env.app->DBCon(), Sel, 0);
    // The database no longer holds the rows: sorting and filtering must not need it.
    ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions;")));
    // Visible returns the stored rows in the current sort order, leaving out items whose bought or
    // sold units are below minVolume.
    auto order = [&](qint64 minVolume) {
        std::vector<qint64> ids;
        for (const cItemStatValues* v : r.Visible(minVolume))
            ids.push_back(v->typeID);
        return ids;
    };
    struct Case {
        const char* orderBy;
        std::vector<qint64> expected;
    } cases[] = {
        {"AmountProfit DESC", {36, 34, 35}},
        {"AvgMarginPercent DESC", {35, 36, 34}},
        {"AvgMargin DESC", {36, 35, 34}}, // equal margins by name
        {"AvgMarginPercent ASC", {34, 36, 35}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(r.Sort(QString::fromLatin1(c.orderBy)));
        EXPECT_EQ(order(1), c.expected) << c.orderBy;
    }
    // A clause outside the accepted sort keys returns false; the next line sets a known order so
    // the checks after it don't depend on what a refused call leaves behind.
    EXPECT_FALSE(r.Sort(QStringLiteral("typeName; DROP TABLE x")));
    r.Sort(QStringLiteral("AmountProfit DESC"));
    // Item 37 lost 5 × 10 = 50, the lowest profit, so it comes last.
    EXPECT_EQ(order(0), (std::vector<qint64>{36, 34, 35, 37})) << "volume 0 shows every item";
    // Item 35 has only 1 unit on each side and item 37 sold none.
    EXPECT_EQ(order(2), (std::vector<qint64>{36, 34})) << "both sides must reach the volume";
    // The largest volume on both sides is 10, for item 34.
    EXPECT_TRUE(order(11).empty());
}

// Surrounding spaces and a thousands comma are accepted; empty text, letters, any sign, a decimal
// point or an exponent give nullopt, which stays distinct from a valid 0.
TEST(ItemMinVolume, AcceptsWholeNumbersOnly)
{
    const struct {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {{"1", 1}, {"0", 0}, {" 25 ", 25}, {"1,000", 1000}, {"", std::nullopt}, {"abc", std::nullopt},
                 {"-1", std::nullopt}, {"1.5", std::nullopt}, {"1e3", std::nullopt}, {"+4", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseMinVolume(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(ItemFigures, DetailsApplyTheFeeEstimatesAndCountThePeriods)
{
    env.app->WTSubstractBrokerFees = true;
    env.app->WTSubstractSalesTax = true;
    // For item 34 there is a buy 1 day ago, a sale 2 days ago and a sale 20 days ago; item 35 was
    // sold 40 days ago, outside both shorter periods.
    AddTrades(env, {{34, 2, 10, "100", 1}, {34, 1, 10, "100", 2}, {34, 1, 4, "50", 20}, {35, 1, 1, "10", 40},
                    {34, 2, 1, "5", 1, 1}}); // ignored: not in the report
    cEVEChar ch;
    ch.EVECharID = 900;
    const cItemDetailsReport rep = ItemDetailsReport(env.app->DBCon(), 34, Sel, &ch, *env.app);
    EXPECT_EQ(ItemDetailsFeeNote(*env.app), QStringLiteral("(Figures include estm. broker fee and sales tax)"));
    // 3 title rows + 8 groups with their separators + 29 figures: one row more than 39.
    EXPECT_EQ(rep.rows.size() + 3, 40u);
    // The columns are the whole range, the last 30 days and the last 7 days: the 20-day sale drops
    // out only in the last one.
    EXPECT_EQ(rep.transactions, (std::array<qint64, 3>{3, 3, 2}));
    // The broker fee adds 1 % to buys: 1000 × 1.01.
    EXPECT_EQ(detail(rep, QStringLiteral("Amount Buy"))->text(0), QStringLiteral("1,010.00"));
    EXPECT_EQ(detail(rep, QStringLiteral("Amount Sell"))->text(1), QStringLiteral("1,176.00")); // (1000 + 200) x 0.98
    EXPECT_EQ(detail(rep, QStringLiteral("Amount Sell"))->text(2), QStringLiteral("980.00"));
    // In the week column: 980 sold minus 1010 bought.
    EXPECT_EQ(detail(rep, QStringLiteral("Profit"))->text(2), QStringLiteral("-30.00"));
    EXPECT_TRUE(detail(rep, QStringLiteral("Profit"))->bold);
    EXPECT_EQ(detail(rep, QStringLiteral("Transactions Total"))->text(0), QStringLiteral("3"));
    // Average of transaction prices without fees: (100 + 100 + 50) / 3.
    EXPECT_EQ(detail(rep, QStringLiteral("Average Total/Trans."))->text(0), QStringLiteral("83.33")); // unadjusted
    EXPECT_EQ(detail(rep, QStringLiteral("Median Sell"))->text(0), QStringLiteral("73.50"));          // 75 x 0.98
    EXPECT_EQ(detail(rep, QStringLiteral("Average Margin %/Item"))->text(2), QStringLiteral("-2.97 %")); // 98 / 101 - 1

    // Every item: the figures over all items; a period without trades shows zeros.
    const cItemDetailsReport all = ItemDetailsReport(env.app->DBCon(), -1, Sel, &ch, *env.app);
    // Item -1 covers every item, so the 40-day sale of item 35 adds to the total column only.
    EXPECT_EQ(all.transactions, (std::array<qint64, 3>{4, 3, 2}));
    const cItemDetailsReport none = ItemDetailsReport(env.app->DBCon(), 36, Sel, &ch, *env.app);
    EXPECT_EQ(none.transactions, (std::array<qint64, 3>{0, 0, 0}));
    // An item without trades gives zeros, a margin of 0 % included, rather than failing on a zero
    // purchase price.
    EXPECT_EQ(detail(none, QStringLiteral("Average Margin %/Trans."))->text(0), QStringLiteral("0.00 %"));

    // No fees asked for: no note, amounts as stored.
    env.app->WTSubstractBrokerFees = false;
    env.app->WTSubstractSalesTax = false;
    EXPECT_TRUE(ItemDetailsFeeNote(*env.app).isEmpty());
    const cItemDetailsReport plain = ItemDetailsReport(env.app->DBCon(), 34, Sel, &ch, *env.app);
    EXPECT_EQ(detail(plain, QStringLiteral("Amount Buy"))->text(0), QStringLiteral("1,000.00"));
    env.app->WTSubstractSalesTax = true;
    // The note follows the two flags, and with only sales tax on its wording changes.
    EXPECT_EQ(ItemDetailsFeeNote(*env.app), QStringLiteral("(Figures includes estm. sales tax)"));
}

TEST_F(ItemFigures, HistoryPricesWithFees)
{
    AddTrades(env, {{34, 2, 10, "100", 1}, {34, 1, 10, "100", 1}, {34, 1, 1, "0.0149", 1}});
    struct Case {
        int type;
        const char* factor;
        std::vector<Money> withFees;
    } cases[] = {
        {2, "0.01", {M("101")}},
        {1, "0.02", {M("98"), M("0.0146")}}, // 0.0149 x 0.02 = 0.000298 -> 0.0003
    };
    cEVEWalletTransactions wt(env.app->DBCon());
    for (const Case& c : cases) {
        // The third selected column holds the fee-adjusted price in Money units; the highest price
        // comes first, so 98 comes before 0.0146.
        tv::db::Statement s = wt.GetEVEWalletTransactions(QStringLiteral("WHERE transactionType = %1").arg(c.type),
                                                          QStringLiteral("ORDER BY price DESC"),
                                                          ItemHistoryFields(c.type, M(c.factor)), QString(), -1);
        std::vector<Money> got;
        while (s.step())
            got.push_back(Money::fromUnits(s.int64(2)));
        EXPECT_EQ(got, c.withFees) << c.type;
    }
}

TEST_F(ItemFigures, AChartPointStoredInAnHourTheLocalClockSkipsIsPlotted)
{
    // 02:30 UTC on the day Berlin's clocks skip from 02:00 to 03:00 local time.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library read the changed TZ before any local-time conversion happens.
    tzset();
    AddTrades(env, {{36, 1, 1, "10", 5}, {36, 1, 1, "30", 4}});
    // Price is compared in stored units, so 100000 selects the trade at 10 and moves it into the
    // skipped hour.
    ASSERT_TRUE(env.exec(QStringLiteral("UPDATE mvnav_tWalletTransactions SET TransactionDateTime = '2024-03-31 02:30:00', "
                                        "TransactionDateTimeStr = '2024-03-31 02:30:00' WHERE Price = 100000;")));
    // The data is computed while Berlin time is in force; the zone is restored before any ASSERT,
    // because a failing ASSERT returns early and would leave the process in the wrong zone.
    const cItemChartData sells = ItemChartData(env.app->DBCon(), 36, Sel, ItemChartMode::SellPrice, ItemChartIndex::None);
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    ASSERT_FALSE(sells.empty());
    ASSERT_EQ(sells.series[0].points.size(), 2u);
    EXPECT_EQ(sells.baseDate, QDate(2024, 3, 31)) << "the first point's local day";
}

TEST_F(ItemFigures, ChartSeriesAndIndexLines)
{
    // The ignored sale at 20 still counts for the chart, unlike in the profit figures.
    AddTrades(env, {{34, 1, 1, "10", 5}, {34, 1, 3, "20", 5, 1}, {34, 1, 1, "90", 2}, // sells, one ignored (counted)
                    {34, 2, 1, "8", 9},  {34, 2, 1, "12", 1},
                    {35, 2, 1, "5", 1}});
    using K = cItemChartSeries::Kind;
    const cItemChartData both = ItemChartData(env.app->DBCon(), 34, Sel, ItemChartMode::BuySellPrice, ItemChartIndex::Median);
    ASSERT_FALSE(both.empty());
    // The base date is the earliest point over all series: the buy 9 days ago.
    EXPECT_EQ(both.baseDate, QDate::currentDate().addDays(-9));
    ASSERT_EQ(both.series.size(), 4u);
    const K kinds[] = {K::BuyPrice, K::SellPrice, K::BuyIndex, K::SellIndex};
    const char* legends[] = {"Buy - Price", "Sell - Price", "Buy - Price, Median", "Sell - Price, Median"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(both.series[i].kind, kinds[i]);
        EXPECT_EQ(both.series[i].legend, QLatin1String(legends[i]));
    }
    const auto& sells = both.series[1].points;
    ASSERT_EQ(sells.size(), 3u);
    // The x value is days after the base date: 9 - 5 = 4, and for the later sale 9 - 2 = 7.
    EXPECT_EQ(sells[0].day, 4);
    EXPECT_EQ(sells[1].day, 4) << "two transactions of one day share their x";
    EXPECT_EQ(sells[2].day, 7);
    EXPECT_EQ(both.series[3].level, M("20")) << "median of 10, 20, 90";
    EXPECT_EQ(both.series[3].points.size(), 3u);
    // The median of the buy prices 8 and 12.
    EXPECT_EQ(both.series[2].level, M("10"));

    const cItemChartData mean = ItemChartData(env.app->DBCon(), 34, Sel, ItemChartMode::SellPrice, ItemChartIndex::Mean);
    ASSERT_EQ(mean.series.size(), 2u);
    EXPECT_EQ(mean.series[1].legend, QStringLiteral("Sell - Price, Mean"));
    // The mean is taken over transaction prices, (10 + 20 + 90) / 3; weighting by units would give
    // 160 / 5 = 32.
    EXPECT_EQ(mean.series[1].level, M("40"));
    // Only the sell series is plotted, so the earliest sale, 5 days ago, sets the base date.
    EXPECT_EQ(mean.baseDate, QDate::currentDate().addDays(-5));

    // Buys but no sells: the buys are plotted, the sell series is empty.
    const cItemChartData buysOnly = ItemChartData(env.app->DBCon(), 35, Sel, ItemChartMode::BuySellPrice, ItemChartIndex::None);
    ASSERT_FALSE(buysOnly.empty());
    ASSERT_EQ(buysOnly.series.size(), 2u);
    EXPECT_EQ(buysOnly.series[0].points.size(), 1u);
    EXPECT_TRUE(buysOnly.series[1].points.empty());

    // Nothing to plot: the texts of the status bar.
    EXPECT_EQ(ItemChartData(env.app->DBCon(), 35, Sel, ItemChartMode::SellPrice, ItemChartIndex::None).emptyText,
              QStringLiteral("0 items found matchting your filter settings."));
    EXPECT_EQ(ItemChartData(env.app->DBCon(), 36, Sel, ItemChartMode::BuyPrice, ItemChartIndex::Mean).emptyText,
              QStringLiteral("0 items found matching your filter settings."));
    // Both sides empty yield an empty chart.
    EXPECT_TRUE(ItemChartData(env.app->DBCon(), 36, Sel, ItemChartMode::BuySellPrice, ItemChartIndex::None).empty());
}

} // namespace
