/*
 * Builds the dashboard's two charts on a caller-owned QChart. Each Fill first runs its Reset, so a
 * chart can be refilled any number of times without series or axes piling up. The revenue fill
 * makes two or three line series, one point per day, with a date axis along the bottom. Its value
 * axis is a category axis whose labels sit at the rounded values from NiceAxisTicks. The top fill
 * makes one pie and then relabels its legend markers by slice index.
 */
#include "ui/charts/DashboardCharts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPen>
#include <cmath>

namespace tv::ui {

namespace {

// Indexed by series number, in the same order as RevenueSeriesNames.
const QColor SeriesColors[3] = {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0)};

QFont arial(int points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"), points);
    f.setBold(bold);
    return f;
}

// removeAxis only detaches the axis and gives it back to the caller, so each one is deleted here.
void clearAxes(QChart* chart)
{
    for (QAbstractAxis* a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
}

// Local midnight of the day in milliseconds. Points and the x range both use it, so points fall on
// day ticks.
qint64 dayMsecs(const QDate& d)
{
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

// Example with lo 0, hi 1234 and 8 ticks: raw is 176.3 and power is 100. The step 100 is too
// small, so the step is 200, and the ticks are 0, 200 … 1400.
std::vector<double> NiceAxisTicks(double lo, double hi, int maxTicks)
{
    if (lo > hi)
        std::swap(lo, hi);
    // Example: lo = hi = 50 gives a pad of max(5, 1) = 5, so the range becomes 45 to 55. This also
    // keeps raw above zero for log10.
    if (hi - lo < 1e-9) {
        // A flat line: a band around it.
        const double pad = std::max(std::abs(hi) * 0.1, 1.0);
        lo -= pad;
        hi += pad;
    }
    const double raw = (hi - lo) / std::max(maxTicks - 1, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw)
            break;
    }
    std::vector<double> ticks;
    for (double v = std::floor(lo / step) * step; v < hi + step * 0.999; v += step)
        ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

void DashChartRevenueReset(QChart* chart)
{
    chart->removeAllSeries();
    clearAxes(chart);
    chart->legend()->setVisible(false);
    chart->setTitle(QString());
}

void DashChartRevenueFill(QChart* chart, const QDate& start, const QDate& last, const std::vector<cRevenuePoint>& points,
                          bool showTotal, int pastDays)
{
    DashChartRevenueReset(chart);
    // With no points, the chart stays as Reset left it.
    if (points.empty())
        return;
    const int seriesCount = showTotal ? 3 : 2;
    // Both bounds start at 0, so the value axis always includes zero.
    double lo = 0, hi = 0;
    QList<QLineSeries*> series;
    for (int s = 0; s < seriesCount; ++s) {
        auto* line = new QLineSeries(chart);
        line->setName(QString::fromLatin1(RevenueSeriesNames[s]));
        QPen pen(SeriesColors[s]);
        pen.setWidth(2);
        line->setPen(pen);
        line->setColor(SeriesColors[s]);
        line->setPointsVisible(true);
        for (const cRevenuePoint& p : points) {
            const Money m = s == 0 ? p.purchases : s == 1 ? p.sales : p.profit;
            line->append(double(dayMsecs(p.day)), m.toDouble());
            lo = std::min(lo, m.toDouble());
            hi = std::max(hi, m.toDouble());
        }
        series.append(line);
        chart->addSeries(line);
    }

    // Dates along x, from the first day shown to the last, a tick on whole days.
    auto* x = new QDateTimeAxis(chart);
    x->setFormat(QStringLiteral("yyyy-MM-dd"));
    x->setLabelsFont(arial(9));
    x->setLabelsAngle(-45);
    x->setGridLineVisible(true);
    // A last date before start counts as start, and the span is at least one day.
    const qint64 days = std::max<qint64>(start.daysTo(std::max(last, start)), 1);
    // Example with a 23-day span: step is 3 and steps is 8, so the axis runs to start+24 with 9
    // ticks.
    const qint64 step = (days + 9) / 10; // at most about ten labels
    const qint64 steps = (days + step - 1) / step;
    x->setRange(QDateTime(start, QTime(0, 0)), QDateTime(start.addDays(steps * step), QTime(0, 0)));
    x->setTickCount(int(steps) + 1);
    chart->addAxis(x, Qt::AlignBottom);

    // Amounts up the side, labelled "#,##0.00 ISK" at round values.
    auto* y = new QCategoryAxis(chart);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setLabelsFont(arial(9));
    y->setGridLineVisible(true);
    // The tick list is never empty, because its first value is at or below lo, which is below hi.
    const std::vector<double> ticks = NiceAxisTicks(lo, hi);
    y->setStartValue(ticks.front());
    for (double t : ticks)
        y->append(Money::fromDouble(t).format(2) + QStringLiteral(" ISK"), t);
    y->setRange(ticks.front(), ticks.back());
    chart->addAxis(y, Qt::AlignLeft);
    // Each series is attached only after both axes have been added to the chart.
    for (QLineSeries* line : series) {
        line->attachAxis(x);
        line->attachAxis(y);
    }

    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(arial(8));
    chart->setTitleFont(arial(10, true));
    chart->setTitle(QStringLiteral("Sales figures - past %1 days").arg(pastDays));
}

// No axes are cleared here, because the pie fill never adds any.
void DashChartTopReset(QChart* chart)
{
    chart->removeAllSeries();
    chart->legend()->setVisible(false);
    chart->setTitle(QString());
}

void DashChartTopFill(QChart* chart, const std::vector<cTopSlice>& slices)
{
    DashChartTopReset(chart);
    if (slices.empty())
        return;
    auto* pie = new QPieSeries(chart);
    pie->setPieSize(0.6);
    for (const cTopSlice& s : slices) {
        // Negative totals are clamped to zero, which a pie slice can show.
        QPieSlice* slice = pie->append(s.name, std::max(s.total.toDouble(), 0.0));
        slice->setLabelVisible(true);
        slice->setLabelColor(Qt::black);
        slice->setLabelFont(arial(8));
    }
    chart->addSeries(pie);
    // The legend names the item with its total; the slice itself only its name.
    const QList<QLegendMarker*> markers = chart->legend()->markers(pie);
    for (qsizetype i = 0; i < markers.size() && i < qsizetype(slices.size()); ++i)
        markers[i]->setLabel(slices[size_t(i)].name + QStringLiteral(", ") + slices[size_t(i)].total.format(2));
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(arial(8));
}

} // namespace tv::ui
