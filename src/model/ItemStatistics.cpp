/*
 * Computes the rows of the item-profit report. Calculate fetches every item's figures in one
 * set-based query and turns each named item into a row through ItemStatValuesOf, reporting
 * progress as it goes. After that, Sort and Visible reorder and filter the kept rows without the
 * database. ItemStatValuesSingle builds the same row with one query per figure. MarginRatio gives
 * both paths their margin percentage, and ParseMinVolume reads the threshold that Visible takes.
 */
#include "model/ItemStatistics.h"

#include "core/AppLog.h"
#include "model/EVEWalletTransactions.h"

#include <QLocale>
#include <algorithm>

namespace tv::model {

Money MarginRatio(Money buy, Money sell)
{
    // A buy of 0 returns 0 rather than dividing.
    if (buy.units() == 0)
        return Money();
    // (sell - buy) / buy in 1/10000, rounded half away from zero.
    const __int128 num = __int128(sell.units() - buy.units()) * Money::Scale;
    const __int128 den = buy.units();
    // The sign comes from both operands, and the magnitude is rounded as in the mean. For buy
    // 30000 units and sell 40000, num is 100000000; divided by 30000 that is 3333 rest 10000, and
    // 20000 < 30000 keeps 3333, which is 0.3333.
    const bool neg = (num < 0) != (den < 0);
    const __int128 un = num < 0 ? -num : num, ud = den < 0 ? -den : den;
    __int128 q = un / ud;
    if ((un % ud) * 2 >= ud)
        ++q;
    return Money::fromUnits(qint64(neg ? -q : q));
}

// Copies the set-based figures. Only the profit, the margin and the margin ratio are derived here.
cItemStatValues ItemStatValuesOf(const cWTItemFigures& f, int id)
{
    cItemStatValues v;
    v.ID = id;
    v.typeID = f.typeID;
    v.typeName = f.typeName;
    v.UnitBuy = f.unitBuy;
    v.UnitSell = f.unitSell;
    v.AmountBuy = f.amountBuy;
    v.AmountSell = f.amountSell;
    // All sold minus all bought in the period, whatever the unit counts.
    v.AmountProfit = f.amountSell - f.amountBuy;
    v.BuyLow = f.buyLow;
    v.BuyHigh = f.buyHigh;
    v.BuyLast = f.buyLast;
    v.SellLow = f.sellLow;
    v.SellHigh = f.sellHigh;
    v.SellLast = f.sellLast;
    v.AvgBuy = f.avgBuy;
    v.AvgSell = f.avgSell;
    v.AvgMargin = f.avgSell - f.avgBuy;
    v.AvgMarginPercent = MarginRatio(f.avgBuy, f.avgSell);
    v.MedianBuy = f.medianBuy;
    v.MedianSell = f.medianSell;
    return v;
}

// Every figure covers all time (-1 days). The averages are the per-item ones, so they match the
// per-item averages the set-based figures carry.
cItemStatValues ItemStatValuesSingle(cEVEWalletTransactions& wt, qint64 typeID, const QString& typeName,
                                     const QString& condition, int wtIgnore, int id)
{
    const int t = int(typeID);
    constexpr int Buy = 2, Sell = 1;
    cItemStatValues v;
    v.ID = id;
    v.typeID = typeID;
    // The name is trimmed here, while ItemStatValuesOf copies it as it comes.
    v.typeName = typeName.trimmed();
    v.UnitBuy = wt.GetWTItemCount(t, Buy, condition, -1, wtIgnore);
    v.UnitSell = wt.GetWTItemCount(t, Sell, condition, -1, wtIgnore);
    v.AmountBuy = wt.GetWTItemTotal(t, Buy, condition, -1, wtIgnore);
    v.AmountSell = wt.GetWTItemTotal(t, Sell, condition, -1, wtIgnore);
    v.AmountProfit = v.AmountSell - v.AmountBuy;
    v.BuyLow = wt.GetWTItemPriceLow(t, Buy, condition, -1, wtIgnore);
    v.BuyHigh = wt.GetWTItemPriceHigh(t, Buy, condition, -1, wtIgnore);
    v.BuyLast = wt.GetWTItemPriceLast(t, Buy, condition, -1, wtIgnore);
    v.SellLow = wt.GetWTItemPriceLow(t, Sell, condition, -1, wtIgnore);
    v.SellHigh = wt.GetWTItemPriceHigh(t, Sell, condition, -1, wtIgnore);
    v.SellLast = wt.GetWTItemPriceLast(t, Sell, condition, -1, wtIgnore);
    v.AvgBuy = wt.GetWTItemPriceAverageItem(t, Buy, condition, -1, wtIgnore);
    v.AvgSell = wt.GetWTItemPriceAverageItem(t, Sell, condition, -1, wtIgnore);
    v.AvgMargin = v.AvgSell - v.AvgBuy;
    v.AvgMarginPercent = MarginRatio(v.AvgBuy, v.AvgSell);
    v.MedianBuy = wt.GetWTItemPriceMedian(t, Buy, condition, -1, wtIgnore);
    v.MedianSell = wt.GetWTItemPriceMedian(t, Sell, condition, -1, wtIgnore);
    return v;
}

std::optional<qint64> ParseMinVolume(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Removes both the locale's group separator and any comma, so "1,000" reads 1000 in every
    // locale. toLongLong rejects decimals such as "1.5".
    t.remove(QLocale().groupSeparator());
    t.remove(u',');
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Negative values and an explicit "+" sign give nothing: "-5" and "+5" are both rejected.
    if (!ok || v < 0 || t.startsWith(u'+'))
        return std::nullopt;
    return v;
}

void cItemStatResult::Clear()
{
    m_rows.clear();
    m_itemCount = 0;
    m_calculated = false;
}

int cItemStatResult::Calculate(tv::db::Connection* con, const QString& condition, int wtIgnore,
                               const cProgressHandler& progress)
{
    Trace("frmItemStatisticHelper:ISGridFill->", condition);
    // Clearing first means a result never mixes two calculations. m_calculated turns true even
    // when no item matched.
    Clear();
    // Without a receiver of its own the progress goes to the user interface.
    const cProgressHandler report = progress ? progress : cProgressHandler([](const cProgress& p) { ShowProgress(p); });
    cEVEWalletTransactions wt(con);
    // One pass over the matching rows gives every item's figures.
    const std::vector<cWTItemFigures> figures = wt.GetWTItemFigures(condition, -1, wtIgnore);
    // Counts every item, including those without a name, so it can exceed the number of rows.
    m_itemCount = int(figures.size());
    m_calculated = true;
    if (figures.empty())
        return 0;
    report(cProgress::Kind::Start, m_itemCount, QStringLiteral("Calculating profits ..."));
    m_rows.reserve(figures.size());
    int n = 0;
    for (const cWTItemFigures& f : figures) {
        ++n;
        // Items the static data does not know have no name and are left out of the report.
        if (f.typeName.isEmpty())
            continue;
        // The ID is the row's position, so IDs stay consecutive when unnamed items are skipped.
        m_rows.push_back(ItemStatValuesOf(f, int(m_rows.size())));
        // Reports every tenth item and the last one: item 25 of 40 reports 62. A skipped item
        // sends no progress, but the closing Status always gives 100.
        if (n % 10 == 0 || n == m_itemCount)
            report(cProgress::Kind::Share, int(qint64(n) * 100 / m_itemCount), f.typeName);
    }
    report(cProgress::Kind::Status, 100, QString());
    return m_itemCount;
}

bool cItemStatResult::Sort(const QString& orderBy)
{
    QString text = orderBy.trimmed();
    // Strips an optional "ORDER BY " prefix in any case; 9 is its length.
    if (text.startsWith(QLatin1String("ORDER BY "), Qt::CaseInsensitive))
        text = text.mid(9).trimmed();
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    // Only a second word equal to DESC, in any case, sorts descending; any other second word sorts
    // ascending.
    const bool desc = words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    using Field = Money cItemStatValues::*;
    // Only these Money fields can be sorted; any other name, such as a unit count, returns false
    // and leaves the order as it was.
    static const struct { const char* name; Field field; } fields[] = {
        {"AmountProfit", &cItemStatValues::AmountProfit}, {"AvgMargin", &cItemStatValues::AvgMargin},
        {"AvgMarginPercent", &cItemStatValues::AvgMarginPercent}, {"AmountBuy", &cItemStatValues::AmountBuy},
        {"AmountSell", &cItemStatValues::AmountSell}, {"AvgBuy", &cItemStatValues::AvgBuy},
        {"AvgSell", &cItemStatValues::AvgSell}, {"MedianBuy", &cItemStatValues::MedianBuy},
        {"MedianSell", &cItemStatValues::MedianSell}};
    Field field = nullptr;
    for (const auto& f : fields)
        if (words.at(0).compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            field = f.field;
    if (!field)
        return false;
    // Ties fall back to the name and then the typeID, so the result does not depend on the order
    // before the sort.
    std::stable_sort(m_rows.begin(), m_rows.end(), [field, desc](const cItemStatValues& a, const cItemStatValues& b) {
        const qint64 x = (a.*field).units(), y = (b.*field).units();
        if (x != y)
            return desc ? x > y : x < y;
        if (a.typeName != b.typeName)
            return a.typeName < b.typeName;
        return a.typeID < b.typeID;
    });
    return true;
}

std::vector<const cItemStatValues*> cItemStatResult::Visible(qint64 minVolume) const
{
    std::vector<const cItemStatValues*> out;
    out.reserve(m_rows.size());
    for (const cItemStatValues& v : m_rows)
        if (v.UnitBuy >= minVolume && v.UnitSell >= minVolume)
            out.push_back(&v);
    return out;
}

} // namespace tv::model
