#pragma once
// The item details report: one item's (or every item's) trading figures over three periods
// — all time, the last 30 days and the last 7 days — with the estimated broker fee and
// sales tax applied to the buy and sell amounts where the settings ask for it. The window
// shows the rows as they come; the figures are the single-item statistics of
// cEVEWalletTransactions, so they agree with every other report.

#include "db/Money.h"

#include <QString>
#include <array>
#include <vector>

class cEVEChar;
struct cWalletSettings;
namespace tv::db { class Connection; }

namespace tv::model {

// The periods of the report's columns, as day counts of the statistics (-1 = all time).
inline constexpr std::array<int, 3> ItemDetailsPeriods{-1, 30, 7};

struct cItemDetailsRow {
    enum class Kind { Separator, Figure };
    enum class Format { Count, Amount, Percent }; // "#,##0", "#,##0.00", "#,##0.00 %"
    Kind kind = Kind::Figure;
    QString label;
    Format format = Format::Amount;
    bool bold = false;
    bool signColour = false; // red when negative
    // Counts as integers; amounts in Money units; percentages as ratios in Money units.
    std::array<qint64, 3> values{};
    QString text(int period) const;
};

struct cItemDetailsReport {
    std::vector<cItemDetailsRow> rows;
    // Transactions (not ignored) per period; 0 = the period has none.
    std::array<qint64, 3> transactions{};
};

// The note beside the item id: which estimates the figures include; empty for none.
QString ItemDetailsFeeNote(const cWalletSettings& settings);
// The report's rows for typeID (-1: every item) under condition (without "WHERE"; the
// character selection and the location filters). ch: the character whose skills estimate
// the fees; null leaves every amount unchanged.
cItemDetailsReport ItemDetailsReport(tv::db::Connection* con, int typeID, const QString& condition, const cEVEChar* ch,
                                     const cWalletSettings& settings);
// The price-history field list of a side (2 buy, 1 sell): the date, the price, the price
// with the estimated fee factor (rounded half away from zero to 1/10000 ISK) as PriceFee
// and the quantity.
QString ItemHistoryFields(int type, Money feeFactor);

} // namespace tv::model
