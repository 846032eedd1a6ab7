#pragma once
// Helpers of the transaction statistics (the operations themselves are members of
// cEVEWalletTransactions): the condition of a statistics statement, the start of the day
// limit, exact medians, and the figures of one item-profit row.

#include "db/Money.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace tv::model {

// The condition of a statistics statement (without "WHERE"): key, type, the caller's
// condition, the ignore flag and the date limit, in the order the reports expect.
QString WTStatCondition(const char* keyColumn, int key, int type, const QString& condition, int pastDays, int wtIgnore);
// The stored (UTC) time from which pastDays counts: the start of the local day pastDays days
// before today, converted to UTC.
QDateTime WTPastDaysStart(int pastDays, const QDateTime& now = QDateTime::currentDateTime());

// The median of units: the middle value, or the mean of the two middle values rounded half
// away from zero.
qint64 MedianUnits(qint64 a, qint64 b);
// The median of a list of amounts sorted ascending (one element: itself; none: 0).
Money MedianCur(const std::vector<Money>& sorted);
// Sorts amounts ascending in place, equal values keeping their order.
void SortCur(std::vector<Money>& values);

// Every figure of an item-profit row for one item type.
struct cWTItemFigures {
    qint64 typeID = 0;
    QString typeName;
    qint64 unitBuy = 0, unitSell = 0;       // SUM(quantity)
    qint64 countBuy = 0, countSell = 0;     // transactions
    Money amountBuy, amountSell;            // SUM(quantity * price)
    Money buyLow, buyHigh, buyLast, sellLow, sellHigh, sellLast;
    Money avgTransBuy, avgTransSell;        // mean of unit prices
    Money avgBuy, avgSell;                  // quantity-weighted mean
    Money medianBuy, medianSell;
    // Both sides and any other transaction type together (the single figures with type -1).
    Money avgAll;                           // quantity-weighted mean
    Money medianAll;
};

} // namespace tv::model
