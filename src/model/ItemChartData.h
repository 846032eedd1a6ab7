#pragma once
// The data of the item chart: one item's unit prices over time — buys, sells or both —
// each transaction one point at its day (whole days after the oldest plotted transaction),
// with an optional flat line at the mean or median price of each price series. The window
// only draws what this gives.

#include "db/Money.h"

#include <QDate>
#include <QString>
#include <vector>

namespace tv::db { class Connection; }

namespace tv::model {

// The "Char&t data" choices with their codes.
enum class ItemChartMode { BuyPrice = 0, SellPrice = 3, BuySellPrice = 6 };
enum class ItemChartIndex { None = 0, Mean = 1, Median = 2 };

struct cItemChartPoint {
    int day = 0;   // whole days after the base date
    Money price;
};

struct cItemChartSeries {
    enum class Kind { BuyPrice, SellPrice, BuyIndex, SellIndex };
    Kind kind = Kind::BuyPrice;
    QString legend;                      // "Buy - Price", "Sell - Price, Median", ...
    std::vector<cItemChartPoint> points;
    Money level;                         // the index line's price (index series only)
};

struct cItemChartData {
    QDate baseDate;                      // the day of the oldest plotted transaction
    std::vector<cItemChartSeries> series; // price series first, then their index lines
    int buyCount = 0, sellCount = 0;
    // The status text when there is nothing to plot; empty otherwise.
    QString emptyText;
    bool empty() const { return !emptyText.isEmpty(); }
};

// The legend text of a series.
QString ItemChartLegend(cItemChartSeries::Kind kind, ItemChartIndex index);
// The chart of typeID under condition (without "WHERE": the filters and the character
// selection; ignored transactions count too).
cItemChartData ItemChartData(tv::db::Connection* con, int typeID, const QString& condition, ItemChartMode mode,
                             ItemChartIndex index);

} // namespace tv::model
