#pragma once
// The item-profit report ("Most profitable items"): for every item traded under a condition
// the bought and sold units and amounts, the profit, the price extremes, the last prices,
// the weighted averages, the margin and the medians. A window keeps its own result and
// re-sorts or re-filters it by minimum volume without asking the database again.
//
//     cItemStatResult r;
//     r.Calculate(con, filter + " AND " + selection, 0, progress);
//     r.Sort(QStringLiteral("AvgMarginPercent DESC"));
//     for (const cItemStatValues* v : r.Visible(1)) ...

#include "core/UserInterface.h"
#include "db/Money.h"
#include "model/WalletStatistics.h"

#include <QString>
#include <optional>
#include <vector>

class cEVEWalletTransactions;
namespace tv::db { class Connection; }

namespace tv::model {

// One row of the report.
struct cItemStatValues {
    int ID = 0;                 // running number in its calculation, from 0
    qint64 typeID = 0;
    QString typeName;
    qint64 UnitBuy = 0, UnitSell = 0;
    Money AmountBuy, AmountSell, AmountProfit;
    Money BuyLow, BuyHigh, BuyLast, SellLow, SellHigh, SellLast;
    Money AvgBuy, AvgSell, AvgMargin;
    Money AvgMarginPercent;     // a ratio kept to four decimals (0.1234 = 12.34 %)
    Money MedianBuy, MedianSell;
    bool operator==(const cItemStatValues&) const = default;
};

// (sell - buy) / buy as a ratio rounded half away from zero to four decimals; 0 when buy is 0.
Money MarginRatio(Money buy, Money sell);
// The row of one item from its set-based figures.
cItemStatValues ItemStatValuesOf(const cWTItemFigures& f, int id);
// The same row from the single-item statistics, one query per figure (the reference the
// set-based calculation must equal). condition: without "WHERE".
cItemStatValues ItemStatValuesSingle(cEVEWalletTransactions& wt, qint64 typeID, const QString& typeName,
                                     const QString& condition, int wtIgnore, int id);

// A minimum volume as typed: a whole number of 0 or more (group separators allowed);
// nothing for anything else.
std::optional<qint64> ParseMinVolume(const QString& text);

// The result of one calculation, owned by the window that asked for it.
class cItemStatResult final
{
public:
    // Computes the rows of every item the static data knows, traded under condition (without
    // "WHERE"; the ignore flag is added). progress receives Start (value: the item count,
    // text "Calculating profits ..."), a Row every 10 items (value: per cent done, text: the
    // item's name) and a Status with an empty text at the end (without a handler: the user
    // interface's ShowProgress). Returns the number of
    // distinct items traded; after a database error the result is empty.
    int Calculate(tv::db::Connection* con, const QString& condition, int wtIgnore,
                  const cProgressHandler& progress = {});
    void Clear();
    // Orders the rows by an order text such as "AmountProfit DESC" or "AvgMargin ASC"
    // (equal values by name); an unknown field keeps the current order. False then.
    bool Sort(const QString& orderBy);
    const std::vector<cItemStatValues>& Rows() const { return m_rows; }
    // The rows, in the current order, whose bought and sold units both reach minVolume.
    std::vector<const cItemStatValues*> Visible(qint64 minVolume) const;
    // Distinct items traded under the condition (also those the static data lacks).
    int ItemCount() const { return m_itemCount; }
    bool Calculated() const { return m_calculated; }

private:
    std::vector<cItemStatValues> m_rows;
    int m_itemCount = 0;
    bool m_calculated = false;
};

} // namespace tv::model
