/*
 * Turns per-item buy and sell totals from the wallet statistics into balance-sheet rows and the
 * total row. BSTransactionRows fetches item or group figures and passes each through
 * BSTransactionFigures, which applies the optional fee estimate before working out the result,
 * margin and per-unit averages. It then orders the rows by name. BSTransactionTotal sums amounts
 * and volumes and takes plain means of the rows' ratios and averages, adding money units in 128
 * bits and dividing them with half-away-from-zero rounding.
 */
#include "model/BalanceSheet.h"

#include "core/AppLog.h"
#include "model/EVEWalletTransactions.h"
#include "model/FeeEstimate.h"

#include <algorithm>

namespace tv::model {

namespace {

// Integer division rounding half away from zero; 0 for a zero divisor.
qint64 divRound(__int128 a, __int128 b)
{
    // Example: 7 / 2 gives q 3 with remainder 1, and 1*2 >= 2 raises it to 4; -7 / 2 gives -4 the
    // same way.
    if (b == 0)
        return 0;
    const bool neg = (a < 0) != (b < 0);
    const __int128 ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    __int128 q = ua / ub;
    if ((ua % ub) * 2 >= ub)
        ++q;
    return qint64(neg ? -q : q);
}

double ratio(Money a, Money b)
{
    return b.units() == 0 ? 0.0 : double(a.units()) / double(b.units());
}

} // namespace

cBSTransRow BSTransactionFigures(Money buy, Money sell, qint64 qtyBuy, qint64 qtySell, const FeeEstimateFn& fee)
{
    cBSTransRow r;
    r.buy = buy;
    r.sell = sell;
    r.qtyBuy = qtyBuy;
    r.qtySell = qtySell;
    // Without an estimate function the traded amounts are used unchanged; buy and sell keep the
    // traded amounts, while total, profit and the averages use the amounts after fees.
    const Money b = fee ? fee(buy, FeePurchase) : buy;
    const Money s = fee ? fee(sell, FeeSale) : sell;
    r.total = s - b;
    r.profit = ratio(r.total, b);
    // A zero quantity gives an average of 0 through divRound's zero-divisor rule; 1,000 units over
    // 3 gives 333.
    r.avgBuy = Money::fromUnits(divRound(b.units(), qtyBuy));
    r.avgSell = Money::fromUnits(divRound(s.units(), qtySell));
    r.avgProfit = r.avgSell - r.avgBuy;
    r.avgProfitPct = ratio(r.avgProfit, r.avgBuy);
    return r;
}

std::vector<cBSTransRow> BSTransactionRows(cEVEWalletTransactions& wts, const QString& condition, bool byGroup,
                                           const FeeEstimateFn& fee)
{
    Trace("frmBalanceSheetTransactionHelper:BSTransactionFillGrid->", condition, byGroup);
    const std::vector<cWTItemFigures> figures =
        byGroup ? wts.GetWTGroupFigures(condition, -1, 0) : wts.GetWTItemFigures(condition, -1, 0);
    std::vector<cBSTransRow> rows;
    rows.reserve(figures.size());
    for (const cWTItemFigures& f : figures) {
        cBSTransRow r = BSTransactionFigures(f.amountBuy, f.amountSell, f.unitBuy, f.unitSell, fee);
        r.key = f.typeID;
        r.name = f.typeName.isEmpty() ? QString::number(f.typeID) : f.typeName;
        rows.push_back(std::move(r));
    }
    // Names are compared as UTF-8 bytes, so the order is by code point and not by locale;
    // stable_sort keeps the statistics' order among equal names.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const cBSTransRow& a, const cBSTransRow& b) { return a.name.toUtf8() < b.name.toUtf8(); });
    return rows;
}

cBSTransRow BSTransactionTotal(const std::vector<cBSTransRow>& rows)
{
    cBSTransRow t;
    t.name = QStringLiteral("Total");
    if (rows.empty())
        return t;
    __int128 avgBuy = 0, avgSell = 0, avgProfit = 0;
    double profit = 0, pct = 0;
    for (const cBSTransRow& r : rows) {
        t.buy += r.buy;
        t.sell += r.sell;
        t.total += r.total;
        t.qtyBuy += r.qtyBuy;
        t.qtySell += r.qtySell;
        avgBuy += r.avgBuy.units();
        avgSell += r.avgSell.units();
        avgProfit += r.avgProfit.units();
        profit += r.profit;
        pct += r.avgProfitPct;
    }
    // Each row weighs the same in the means, whatever its volume: two rows with average prices 10
    // and 30 give 20.
    const auto n = qint64(rows.size());
    t.avgBuy = Money::fromUnits(divRound(avgBuy, n));
    t.avgSell = Money::fromUnits(divRound(avgSell, n));
    t.avgProfit = Money::fromUnits(divRound(avgProfit, n));
    t.profit = profit / double(n);
    t.avgProfitPct = pct / double(n);
    return t;
}

} // namespace tv::model
