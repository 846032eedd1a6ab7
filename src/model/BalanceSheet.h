#pragma once
// The figures of the transaction balance sheet: per traded item (or item group) of a period
// what was bought and sold, the result with the estimated fees, volumes, average prices and
// margins, and the sheet's total row. The amounts come from the set-based statistics (one
// pass over the period's transactions); fees through the one fee estimate every report uses.

#include "db/Money.h"

#include <QString>
#include <functional>
#include <vector>

class cEVEWalletTransactions;

namespace tv::model {

struct cBSTransRow {
    qint64 key = -1;       // item type id, or group id in group mode; -1 for the total row
    QString name;          // item or group name (the id as text when the static data lacks it)
    Money buy, sell;       // purchase and sale totals as traded
    Money total;           // sell - buy, both after the fee estimate
    double profit = 0;     // total / buy after fees; 0 when nothing was bought
    qint64 qtyBuy = 0, qtySell = 0;
    Money avgBuy, avgSell; // totals after fees per unit; 0 without units
    Money avgProfit;       // avgSell - avgBuy
    double avgProfitPct = 0; // avgProfit / avgBuy; 0 when avgBuy is 0
};

// The fee estimate of an amount: (amount, kind) with kind FeeSale or FeePurchase.
using FeeEstimateFn = std::function<Money(Money amount, int kind)>;

// The rows of the period under condition (an SQL condition without "WHERE": the selection
// and the date range; ignored transactions are left out), ordered by name.
std::vector<cBSTransRow> BSTransactionRows(cEVEWalletTransactions& wts, const QString& condition, bool byGroup,
                                           const FeeEstimateFn& fee);
// The figures of one item from its totals and quantities.
cBSTransRow BSTransactionFigures(Money buy, Money sell, qint64 qtyBuy, qint64 qtySell, const FeeEstimateFn& fee);
// The total row, named "Total": sums of buy, sell, total and the volumes; plain means of the
// rows' profit, average prices, average profit and average profit %.
cBSTransRow BSTransactionTotal(const std::vector<cBSTransRow>& rows);

} // namespace tv::model
