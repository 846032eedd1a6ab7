/*
 * Builds the item chart for one item. readSide reads one side's transactions in time order and
 * turns each into a local day and a price. ItemChartData takes the earliest day of both sides as
 * the base and plots every row as a point at its day offset. When an index is asked for, it adds
 * one flat series per price series, at the mean or the median price. A failed read or an empty
 * result fills emptyText instead of series.
 */
#include "model/ItemChartData.h"

#include "api/EVEAPIUtil.h"
#include "core/AppLog.h"
#include "db/DateTime.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletStatistics.h"

#include <algorithm>

namespace tv::model {

namespace {

// One side's rows as day and price; ok turns false only when the row query gives no valid
// statement, so a side with no rows stays ok.
struct Read {
    std::vector<std::pair<QDate, Money>> rows;
    bool ok = true;
};

Read readSide(cEVEWalletTransactions& wt, const QString& condition, int type)
{
    Read out;
    const QString where = QStringLiteral("WHERE %1 AND transactionType = %2").arg(condition).arg(type);
    // Counting first lets a side without matching rows return empty and ok without running the row
    // query.
    const int count = wt.GetEVEWalletTransactionsCount(where, -1);
    if (count < 1)
        return out;
    // Column 0 is the price (aliased Total) and column 2 the time; no code here reads the quantity
    // column.
    tv::db::Statement s = wt.GetEVEWalletTransactions(where, QStringLiteral("ORDER BY transactionDateTime"),
                                                      QStringLiteral("price AS Total, quantity AS Volume, transactionDateTime"),
                                                      QString(), -1);
    if (!s.isValid()) {
        out.ok = false;
        return out;
    }
    while (s.step()) {
        // Stored times are the API's UTC; the user's days are local. Read as UTC from the
        // start: read as a local time first, an hour that the clock skips would not exist.
        const QDateTime when = ParseEVETime(s.text(2).left(19), Qt::UTC);
        // A time that does not parse drops only its own row; the side stays ok.
        if (!when.isValid())
            continue;
        out.rows.emplace_back(when.toLocalTime().date(), Money::fromUnits(s.int64(0)));
    }
    return out;
}

Money meanOf(const std::vector<cItemChartPoint>& pts)
{
    if (pts.empty())
        return Money();
    __int128 sum = 0;
    for (const auto& p : pts)
        sum += p.price.units();
    const __int128 n = __int128(pts.size());
    // Rounds the magnitude and then restores the sign, so halves go away from zero: units 1 and 2
    // give sum 3, q 1, remainder 1, and 1*2 >= 2 makes 2; a sum of -3 gives -2.
    const bool neg = sum < 0;
    const __int128 u = neg ? -sum : sum;
    __int128 q = u / n;
    if ((u % n) * 2 >= n)
        ++q;
    return Money::fromUnits(qint64(neg ? -q : q));
}

Money medianOf(const std::vector<cItemChartPoint>& pts)
{
    std::vector<Money> prices;
    prices.reserve(pts.size());
    for (const auto& p : pts)
        prices.push_back(p.price);
    SortCur(prices);
    return MedianCur(prices);
}

} // namespace

QString ItemChartLegend(cItemChartSeries::Kind kind, ItemChartIndex index)
{
    using K = cItemChartSeries::Kind;
    // Any Buy kind gets "Buy - Price" and every other kind "Sell - Price". Price kinds stop there;
    // index kinds add ", Median" for Median and ", Mean" for any other index.
    const QString side = kind == K::BuyPrice || kind == K::BuyIndex ? QStringLiteral("Buy - Price") : QStringLiteral("Sell - Price");
    if (kind == K::BuyPrice || kind == K::SellPrice)
        return side;
    return side + (index == ItemChartIndex::Median ? QStringLiteral(", Median") : QStringLiteral(", Mean"));
}

cItemChartData ItemChartData(tv::db::Connection* con, int typeID, const QString& condition, ItemChartMode mode,
                             ItemChartIndex index)
{
    Trace("frmItemChartHelper:ItemChartChartFill->", typeID, condition, int(mode), int(index));
    cItemChartData out;
    cEVEWalletTransactions wt(con);
    // A blank condition becomes 1=1, so the typeID clause always has an expression to join.
    const QString cond = (condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition)
                         + QStringLiteral(" AND typeID = %1").arg(typeID);
    // BuySellPrice reads both sides, BuyPrice only buys (type 2) and SellPrice only sells (type
    // 1).
    const bool buys = mode != ItemChartMode::SellPrice, sells = mode != ItemChartMode::BuyPrice;
    Read buy, sell;
    if (buys)
        buy = readSide(wt, cond, 2);
    if (sells)
        sell = readSide(wt, cond, 1);
    // The counts are set before the error check, so a failed result still reports the rows of a
    // side that was read.
    out.buyCount = int(buy.rows.size());
    out.sellCount = int(sell.rows.size());
    if (!buy.ok || !sell.ok) {
        out.emptyText = QStringLiteral("The transactions could not be read; see the application log.");
        return out;
    }
    if (out.buyCount + out.sellCount < 1) {
        // BuyPrice has a status text of its own; the other modes share the second one.
        out.emptyText = mode == ItemChartMode::BuyPrice ? QStringLiteral("0 items found matching your filter settings.")
                                                        : QStringLiteral("0 items found matchting your filter settings.");
        return out;
    }
    // The rows come ordered by time, so each side's first row is its oldest.
    QDate base;
    // The earlier of the two oldest days wins: buys from 3 May and sells from 1 May give base 1
    // May, and a buy on 3 May plots at day 2.
    for (const Read* r : {&buy, &sell})
        if (!r->rows.empty() && (!base.isValid() || r->rows.front().first < base))
            base = r->rows.front().first;
    out.baseDate = base;
    using K = cItemChartSeries::Kind;
    auto priceSeries = [&](const Read& r, K kind) {
        cItemChartSeries s;
        s.kind = kind;
        s.legend = ItemChartLegend(kind, index);
        for (const auto& [day, price] : r.rows)
            s.points.push_back({int(base.daysTo(day)), price});
        return s;
    };
    if (buys)
        out.series.push_back(priceSeries(buy, K::BuyPrice));
    if (sells)
        out.series.push_back(priceSeries(sell, K::SellPrice));
    if (index != ItemChartIndex::None) {
        // The price-series count is taken before the loop because push_back grows out.series; p is
        // not used after the push_back, which may move the elements.
        const size_t prices = out.series.size();
        for (size_t i = 0; i < prices; ++i) {
            const cItemChartSeries& p = out.series[i];
            cItemChartSeries s;
            s.kind = p.kind == K::BuyPrice ? K::BuyIndex : K::SellIndex;
            s.legend = ItemChartLegend(s.kind, index);
            // Each transaction counted once, not weighted by quantity.
            s.level = index == ItemChartIndex::Mean ? meanOf(p.points) : medianOf(p.points);
            // One index point for each price point, at the same day, so the flat line spans
            // exactly the days its price series covers.
            for (const auto& pt : p.points)
                s.points.push_back({pt.day, s.level});
            out.series.push_back(std::move(s));
        }
    }
    return out;
}

} // namespace tv::model
