#pragma once
// The charts of the quick briefing on Qt Charts: the daily purchases, sales (and profit) as
// lines over the days, and the top items bought or sold as a pie with "name, total" in the
// legend. Amount axes read "#,##0.00 ISK".

#include "db/Money.h"

#include <QDate>
#include <QString>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace tv::ui {

// One day of the revenue chart.
struct cRevenuePoint {
    QDate day;
    Money purchases, sales, profit;
};

// The series texts and colours.
inline constexpr const char* RevenueSeriesNames[3] = {"Purchases", "Sales", "Profit"};

// No series, no axes, legend and header hidden.
void DashChartRevenueReset(QChart* chart);
// The lines of the days from start to last (x axis labelled with dates), the header
// "Sales figures - past N days"; the profit line only when showTotal is on.
void DashChartRevenueFill(QChart* chart, const QDate& start, const QDate& last, const std::vector<cRevenuePoint>& points,
                          bool showTotal, int pastDays);

struct cTopSlice {
    QString name;
    Money total;
};
// One slice per item, labelled with its name; the legend reads "name, #,##0.00".
void DashChartTopFill(QChart* chart, const std::vector<cTopSlice>& slices);
void DashChartTopReset(QChart* chart);

// Round values for an amount axis from lo to hi: at most about maxTicks steps of 1, 2 or 5
// times a power of ten, covering both ends.
std::vector<double> NiceAxisTicks(double lo, double hi, int maxTicks = 8);

} // namespace tv::ui
