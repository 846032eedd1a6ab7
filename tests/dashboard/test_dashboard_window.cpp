// The quick briefing and the wallet statistics windows on a small fixture, offscreen: the
// day columns with the fee estimate, the charts drawn from the grid, the alert grid with its
// colours, subtotals and acknowledgements, the "Show top" check. Each window is also saved as
// a PNG under the build folder (artifacts/) at a normal and a small size.
#include "DashboardFixture.h"

#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "support/TestSupport.h"
#include "ui/charts/DashboardCharts.h"
#include "ui/frmDashboard.h"
#include "ui/frmWalletStatistic.h"
#include "ui/grid/Grid.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeEdit>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using tv::test::DashData;
using tv::test::Isk;

namespace {

// Creates the artifact folder on each call and returns the path of the named file in it.
QString Artifact(const QString& name)
{
    QDir().mkpath(QStringLiteral(TV_DASH_ARTIFACTS));
    return QStringLiteral(TV_DASH_ARTIFACTS "/") + name;
}

// Every tab of the dashboard (or the window) at a normal and a small size.
void SaveShots(QWidget* w, const QString& prefix, QTabWidget* tabs = nullptr)
{
    // Two sizes per window; the width goes into the file name, so the shots of both sizes are kept
    // apart.
    for (const QSize size : {QSize(1150, 760), QSize(640, 420)}) {
        w->resize(size);
        // Without a tab widget one shot is taken per size.
        const int count = tabs ? tabs->count() : 1;
        for (int t = 0; t < count; ++t) {
            if (tabs)
                tabs->setCurrentIndex(t);
            QApplication::processEvents();
            // E.g. prefix dashboard-fixture, tab 2 at 640 wide gives
            // dashboard-fixture-tab2-640.png; without tabs walletstatistic-1150.png.
            const QString name = QStringLiteral("%1-%2%3.png")
                                     .arg(prefix, tabs ? QStringLiteral("tab%1-").arg(t) : QString())
                                     .arg(size.width());
            EXPECT_TRUE(w->grab().save(Artifact(name))) << name.toStdString();
        }
    }
}

// Grid rows are counted with the header as row 0, so grid row r is model row r - 1; columns map
// one to one.
QString Shown(tv::grid::cGrid* g, int row, int col)
{
    const auto& m = g->Model();
    return m.data(m.index(row - 1, col), Qt::DisplayRole).toString();
}

// Same row mapping as Shown, reading the text colour.
QColor Fore(tv::grid::cGrid* g, int row, int col)
{
    const auto& m = g->Model();
    return m.data(m.index(row - 1, col), Qt::ForegroundRole).value<QColor>();
}

// Same row mapping as Shown, reading the cell background.
QColor Back(tv::grid::cGrid* g, int row, int col)
{
    const auto& m = g->Model();
    return m.data(m.index(row - 1, col), Qt::BackgroundRole).value<QColor>();
}

// Each test gets its own application environment, database and window settings.
class DashboardWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The character's ID matches the fixture rows; the two names appear in the window titles
        // checked below.
        auto c = std::make_unique<cEVEChar>();
        c->ID = 1;
        c->EVECharID = DashData::CharID;
        c->EVECharName = QStringLiteral("Ann Trader");
        c->EVECorpName = QStringLiteral("Ann Corp");
        env.app->CurrentChar = std::move(c);
        // Seven days back, no Total series, and both fee estimates on, unless a test changes them
        // before it builds its window.
        env.app->RevenuePastDays = 7;
        env.app->ShowTotalInRevChart = false;
        env.app->WTSubstractBrokerFees = true;
        env.app->WTSubstractSalesTax = true;
    }
    // A local time on a day counted back from today, e.g. daysAgo(5, 11) is 11:00 five days ago.
    QDateTime daysAgo(int days, int hour) const { return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 0)); }
    tv::test::AppEnv env;
    // Declared after env, so env and its connection exist before DashData keeps a reference to it.
    DashData d{env.con()};
};

// Worked totals: five days back 980 - 1,010 = -30; three back 980; one back -1,010; the Total
// column 2,020 bought, 1,960 sold, -60 in all.
TEST_F(DashboardWindow, DayColumnsWithTheFeeEstimateAndTotals)
{
    // Three days: purchases and sales; sales only; purchases only. 100 units at 10.00 with
    // both estimates and skills at 0: a purchase 1,010.00, a sale 980.00.
    d.Trade(daysAgo(5, 11), 2, 100, "10.00");
    d.Trade(daysAgo(5, 12), 1, 100, "10.00");
    d.Trade(daysAgo(3, 12), 1, 100, "10.00");
    d.Trade(daysAgo(1, 12), 2, 100, "10.00");
    d.Journal(daysAgo(3, 9), "250.00");
    d.Journal(daysAgo(1, 9), "-1000.00");
    struct Case {
        bool showTotal;
        int series;
    } cases[] = {{false, 2}, {true, 3}};
    for (const Case& c : cases) {
        // Set before the window is built, since the window reads it when it is constructed.
        env.app->ShowTotalInRevChart = c.showTotal;
        frmDashboard w(nullptr);
        tv::grid::cGrid* g = w.fgrdDashboardWT;
        const auto day = [](int back) { return QDate::currentDate().addDays(-back).toString(QStringLiteral("yyyy-MM-dd")); };
        struct Column {
            QString header;
            const char *buy, *sell, *total;
        } columns[] = {
            {day(5), "1,010.00 ISK", "980.00 ISK", "-30.00 ISK"},
            {day(3), "0.00 ISK", "980.00 ISK", "980.00 ISK"},
            {day(1), "1,010.00 ISK", "0.00 ISK", "-1,010.00 ISK"},
            {QStringLiteral("Total"), "2,020.00 ISK", "1,960.00 ISK", "-60.00 ISK"},
        };
        // Five columns: label, three days with rows, Total; four rows: header, Buy, Sell, Total.
        ASSERT_EQ(g->Cols(), 5);
        ASSERT_EQ(g->Rows(), 4);
        EXPECT_EQ(Shown(g, 1, 0), QStringLiteral("Buy"));
        EXPECT_EQ(Shown(g, 2, 0), QStringLiteral("Sell"));
        EXPECT_EQ(Shown(g, 3, 0), QStringLiteral("Total"));
        for (int i = 0; i < 4; ++i) {
            const int col = i + 1;
            EXPECT_EQ(g->Model().ColHeader(col), columns[i].header);
            EXPECT_EQ(Shown(g, 1, col), QLatin1String(columns[i].buy)) << i;
            EXPECT_EQ(Shown(g, 2, col), QLatin1String(columns[i].sell)) << i;
            EXPECT_EQ(Shown(g, 3, col), QLatin1String(columns[i].total)) << i;
            // Negative totals are red (255,0,0), all others blue (0,0,255).
            EXPECT_EQ(Fore(g, 3, col), QLatin1String(columns[i].total)[0] == u'-' ? QColor(255, 0, 0) : QColor(0, 0, 255));
        }
        // The journal: one column per day and the total, coloured by sign.
        tv::grid::cGrid* j = w.fgrdDashboardWJ;
        // Label, the two days with journal rows, and the Total: 250 - 1,000 = -750, shown in red.
        ASSERT_EQ(j->Cols(), 4);
        EXPECT_EQ(Shown(j, 1, 1), QStringLiteral("250.00 ISK"));
        EXPECT_EQ(Shown(j, 1, 3), QStringLiteral("-750.00 ISK"));
        EXPECT_EQ(Fore(j, 1, 3), QColor(255, 0, 0));
        EXPECT_EQ(Fore(j, 1, 1), QColor(0, 0, 255));

        // The chart shows the grid's day columns.
        QChart* chart = w.Chart(0);
        ASSERT_EQ(chart->series().size(), c.series);
        const char* names[] = {"Purchases", "Sales", "Profit"};
        for (int s = 0; s < c.series; ++s) {
            auto* line = qobject_cast<QLineSeries*>(chart->series()[s]);
            ASSERT_TRUE(line);
            EXPECT_EQ(line->name(), QLatin1String(names[s]));
            // Three points, one per day column; the Total column is not plotted.
            ASSERT_EQ(line->count(), 3);
            for (int p = 0; p < 3; ++p) {
                const QString cell = Shown(g, s + 1, p + 1);
                // The cell text is turned back into a number, e.g. -1,010.00 ISK becomes -1010,
                // and must equal the plotted y value.
                EXPECT_DOUBLE_EQ(line->at(p).y(), Money::parseOrZero(QString(cell).remove(QStringLiteral(" ISK")).remove(u','))
                                                      .toDouble());
            }
        }
        EXPECT_EQ(chart->title(), QStringLiteral("Sales figures - past 7 days"));
        EXPECT_TRUE(chart->legend()->isVisible());
        EXPECT_EQ(w.fraDashboard[1]->title(), QStringLiteral("Wallet transaction - past 7 days"));
        EXPECT_EQ(w.fraDashboard[4]->title(), QStringLiteral("Chart - All time"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ann Trader, Ann Corp - Quick briefing - Hit F5 to refresh"));
        if (c.showTotal) {
            // Shots are saved once, in the case with all three series.
            w.show();
            SaveShots(&w, QStringLiteral("dashboard-fixture"), w.tbsDashboard);
        }
    }
}

// A trade sixty days back lies outside both the seven-day and the thirty-day periods, so every
// part shows its empty state.
TEST_F(DashboardWindow, NoDataShowsEmptyGridsHiddenTopChartsAndAnEmptyRevenueChart)
{
    env.app->TopItemsPastDays = 30;
    d.Trade(daysAgo(60, 12), 2, 1, "5.00"); // outside both periods
    frmDashboard w(nullptr);
    w.show();
    QApplication::processEvents();
    // Only the label column remains, with no day and no Total.
    EXPECT_EQ(w.fgrdDashboardWT->Cols(), 1) << "no day columns and no Total";
    // The journal keeps its label and Total columns even without rows, with a zero total.
    EXPECT_EQ(w.fgrdDashboardWJ->Cols(), 2);
    EXPECT_EQ(Shown(w.fgrdDashboardWJ, 1, 1), QStringLiteral("0.00 ISK"));
    EXPECT_TRUE(w.Chart(0)->series().isEmpty());
    EXPECT_FALSE(w.Chart(0)->legend()->isVisible());
    EXPECT_TRUE(w.chrtDashboard[1]->isHidden());
    EXPECT_TRUE(w.chrtDashboard[2]->isHidden());
    EXPECT_EQ(w.fraDashboard[5]->title(), QStringLiteral("Chart - past 30 days"));
    EXPECT_EQ(w.EntryCount, 0);
    // Header row only.
    EXPECT_EQ(w.fgrdDashboardMA->Rows(), 1);
    EXPECT_EQ(w.RowCountText(), QStringLiteral("Order alert(s): 0"));
    // Acknowledging all on an empty grid changes nothing.
    w.PopupAction(QStringLiteral("mnuMAPAcknowledgeAll"))->trigger();
    EXPECT_EQ(w.fgrdDashboardMA->Rows(), 1);
}

// TopItems limits each pie: three item types were bought, so only the two largest, 100 and 50, get
// slices.
TEST_F(DashboardWindow, TopChartsOneSlicePerItemWithNameAndTotalInTheLegend)
{
    env.app->TopItems = 2;
    d.Trade(daysAgo(2, 12), 2, 10, "5.00", 34);
    d.Trade(daysAgo(2, 12), 2, 1, "100.00", 36);
    d.Trade(daysAgo(2, 12), 2, 1, "1.00", 35);
    // The only sale: 3 × 1,000.00 = 3,000.00 in the sales pie.
    d.Trade(daysAgo(2, 12), 1, 3, "1000.00", 37);
    frmDashboard w(nullptr);
    auto* buys = qobject_cast<QPieSeries*>(w.Chart(1)->series().value(0));
    ASSERT_TRUE(buys);
    ASSERT_EQ(buys->count(), 2);
    EXPECT_EQ(buys->slices()[0]->label(), QStringLiteral("Mexallon"));
    EXPECT_EQ(buys->slices()[1]->label(), QStringLiteral("Tritanium"));
    const auto markers = w.Chart(1)->legend()->markers(buys);
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0]->label(), QStringLiteral("Mexallon, 100.00"));
    EXPECT_EQ(markers[1]->label(), QStringLiteral("Tritanium, 50.00"));
    auto* sells = qobject_cast<QPieSeries*>(w.Chart(2)->series().value(0));
    ASSERT_TRUE(sells);
    EXPECT_EQ(sells->count(), 1);
    // Legend labels hold name and total, while slice labels hold the name alone.
    EXPECT_EQ(w.Chart(2)->legend()->markers(sells).value(0)->label(), QStringLiteral("Isogen, 3,000.00"));
}

TEST_F(DashboardWindow, AlertGridColoursSubtotalsAndAcknowledgements)
{
    // The values are BGR: 0x00CCFFCC is red CC, green FF, blue CC, i.e. QColor(0xCC, 0xFF, 0xCC);
    // 0x00FFCCCC is red CC, green CC, blue FF.
    env.app->MABCBuy = 0x00CCFFCC; // BGR
    env.app->MABCSell = 0x00FFCCCC;
    env.app->MASubtotal = true;
    d.Order(11, 34, true, 2, 90, 10, "5.00", 0);
    d.Order(12, 34, false, 2, 90, 30, "7.00", 0);
    d.Order(13, 35, false, 2, 90, 20, "6.00", 0);
    // Already acknowledged, so the window counts only the first three orders.
    d.Order(14, 35, false, 2, 90, 25, "6.00", 1); // acknowledged earlier
    frmDashboard w(nullptr);
    tv::grid::cGrid* g = w.fgrdDashboardMA;
    EXPECT_EQ(w.EntryCount, 3);
    EXPECT_EQ(w.RowCountText(), QStringLiteral("Order alert(s): 3"));
    EXPECT_EQ(g->Model().ColHeader(frmDashboard::MAVolRemaining), QStringLiteral("Vol. remain."));
    EXPECT_EQ(g->Model().ColHeader(frmDashboard::MADuration), QStringLiteral("Order duration (days)"));
    // By item name, buy orders first; a subtotal per item (above its rows).
    QStringList rows;
    // Row 0 is the header; subtotal rows are recorded by volume and price, other rows by item and
    // type.
    for (int r = 1; r < g->Rows(); ++r) {
        if (g->IsSubtotal(r)) {
            rows << QStringLiteral("sum ") + Shown(g, r, frmDashboard::MAVolume) + u'/' + Shown(g, r, frmDashboard::MAPrice);
            continue;
        }
        rows << Shown(g, r, frmDashboard::MAItem) + u' ' + Shown(g, r, frmDashboard::MAType);
        const bool buy = Shown(g, r, frmDashboard::MAType) == QStringLiteral("Buy");
        EXPECT_EQ(Back(g, r, frmDashboard::MAStation), buy ? QColor(0xCC, 0xFF, 0xCC) : QColor(0xCC, 0xCC, 0xFF));
    }
    // The type-35 subtotal has only order 13's 20 units (order 14 is acknowledged); the type-34
    // subtotal sums 10 + 30 = 40 units.
    EXPECT_EQ(rows.join(u';'), QStringLiteral("sum 20/6.00;Pyerite Sell;sum 40/6.00;Tritanium Buy;Tritanium Sell"))
        << rows.join(u';').toStdString();

    // Acknowledge the alert under the mouse: the Tritanium buy order.
    int tritaniumBuy = -1;
    // Finds the row of order 11 by its ID rather than by a fixed position.
    for (int r = 1; r < g->Rows(); ++r)
        if (!g->IsSubtotal(r) && Shown(g, r, frmDashboard::MAOrderID) == QStringLiteral("11"))
            tritaniumBuy = r;
    ASSERT_GT(tritaniumBuy, 0);
    // Stands in for the row under the mouse; acknowledging through it lowers the count and resets
    // the row to -1.
    w.GridMouseRow = tritaniumBuy;
    w.PopupAction(QStringLiteral("mnuMAPAcknowledge"))->trigger();
    EXPECT_EQ(w.EntryCount, 2);
    EXPECT_EQ(w.GridMouseRow, -1);
    // A subtotal row under the mouse acknowledges nothing.
    for (int r = 1; r < g->Rows(); ++r)
        if (g->IsSubtotal(r))
            w.GridMouseRow = r;
    w.PopupAction(QStringLiteral("mnuMAPAcknowledge"))->trigger();
    EXPECT_EQ(w.EntryCount, 2);

    w.PopupAction(QStringLiteral("mnuMAPAcknowledgeAll"))->trigger();
    EXPECT_EQ(w.EntryCount, 0);
    // Three acknowledged here plus order 14, acknowledged before.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketAlert WHERE IsACK = 1")), 4);
    // Kept at the next start of the window.
    frmDashboard again(nullptr);
    EXPECT_EQ(again.EntryCount, 0);
}

// The window built empty; the rows written after it appear only after a refresh.
TEST_F(DashboardWindow, F5TakesTheNewRowsAndTheCurrentCharacter)
{
    frmDashboard w(nullptr);
    w.show();
    EXPECT_EQ(w.fgrdDashboardWT->Cols(), 1);
    d.Trade(daysAgo(0, 0), 1, 1, "1.00");
    d.Order(21, 34, true, 2, 90, 10, "5.00", 0);
    // Activating the window and focusing the grid lets the F5 key press reach the refresh
    // shortcut.
    QApplication::setActiveWindow(&w);
    w.fgrdDashboardWT->setFocus();
    QTest::keyClick(w.fgrdDashboardWT, Qt::Key_F5);
    // Label, today and Total; the one new alert is counted.
    EXPECT_EQ(w.fgrdDashboardWT->Cols(), 3);
    EXPECT_EQ(w.EntryCount, 1);
    // The refresh reads the current character anew, and character 901 has no rows.
    env.app->CurrentChar->EVECharID = 901; // another character: nothing of it
    w.Refresh();
    EXPECT_EQ(w.fgrdDashboardWT->Cols(), 1);
    EXPECT_EQ(w.EntryCount, 0);
}

// The show-top text must be a whole number within limits, and the lists for all, buys and sells
// appear side by side.
TEST_F(DashboardWindow, WalletStatisticRefusesABadShowTopAndFillsSideBySide)
{
    const QDateTime today(QDate::currentDate(), QTime(12, 0));
    d.Trade(today, 2, 1, "300.00", 34, 0, QStringLiteral("Vera"));
    d.Trade(today, 2, 1, "200.00", 34, 0, QStringLiteral("Walt"));
    d.Trade(today, 1, 1, "250.00", 34, 0, QStringLiteral("Xena"));
    d.Trade(today, 2, 1, "50.00", 34, 0, QStringLiteral("Yuri"));
    frmWalletStatistic w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ann Trader, Ann Corp, Statistics  - Personal wallet"));
    // No statistic type is chosen when the window opens, and six types are offered.
    EXPECT_EQ(w.cboWalletStatistic->currentIndex(), -1);
    EXPECT_EQ(w.cboWalletStatistic->count(), 6);
    EXPECT_EQ(w.txtWalletStatistic->text(), QStringLiteral("10"));
    // No type chosen: nothing happens.
    w.cmdGo->click();
    EXPECT_EQ(w.fgrdWalletStatistic->Rows(), 1);
    w.cboWalletStatistic->setCurrentIndex(0); // People
    // Text, zero, a negative, empty, a fraction and 10001 are each refused: the grid stays at its
    // header and the refusal text is the first status text.
    for (const char* bad : {"abc", "0", "-3", "", "1.5", "10001"}) {
        env.ui.statusTexts.clear();
        w.txtWalletStatistic->setText(QLatin1String(bad));
        w.cmdGo->click();
        EXPECT_EQ(w.fgrdWalletStatistic->Rows(), 1) << bad;
        EXPECT_EQ(env.ui.statusTexts.value(0), frmWalletStatistic::RefusedTopText()) << bad;
    }
    // Spaces around the number are accepted.
    w.txtWalletStatistic->setText(QStringLiteral(" 3 "));
    w.cmdGo->click();
    tv::grid::cGrid* g = w.fgrdWalletStatistic;
    // Header, a blank row, three ranked rows, a blank row and the Sum row; seven columns: rank,
    // then a name and a total for each of the all, buys and sells lists.
    ASSERT_EQ(g->Rows(), 3 + 4);
    ASSERT_EQ(g->Cols(), 7);
    EXPECT_EQ(g->Model().ColHeader(4), QStringLiteral("Top Vendors (you bought from)"));
    EXPECT_EQ(g->Model().ColHeader(6), QStringLiteral("Top Customers (you sold to)"));
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << Shown(g, r, c);
        return cells.join(u'|');
    };
    EXPECT_EQ(row(1), QStringLiteral("||||||"));
    // With the top set to 3, the all list keeps 300, 250 and 200 and drops the 50.00 purchase; the
    // only sale fills a single sells row.
    EXPECT_EQ(row(2), QStringLiteral("1|Vera|300.00 ISK|Vera|300.00 ISK|Xena|250.00 ISK"));
    EXPECT_EQ(row(3), QStringLiteral("2|Xena|250.00 ISK|Walt|200.00 ISK||"));
    EXPECT_EQ(row(4), QStringLiteral("3|Walt|200.00 ISK|Yuri|50.00 ISK||"));
    EXPECT_EQ(row(5), QStringLiteral("||||||"));
    // The Sum row adds the listed entries only: 300 + 250 + 200 = 750 and 300 + 200 + 50 = 550.
    EXPECT_EQ(row(6), QStringLiteral("|Sum|750.00 ISK|Sum|550.00 ISK|Sum|250.00 ISK"));
    // The buys list is red and the sells list blue.
    EXPECT_EQ(Fore(g, 2, 4), QColor(255, 0, 0));
    EXPECT_EQ(Fore(g, 6, 6), QColor(0, 0, 255));
    w.cboWalletStatistic->setCurrentIndex(3); // Regions
    w.cmdGo->click();
    EXPECT_EQ(g->Model().ColHeader(4), QStringLiteral("Top Purchases (you bought there)"));
    // All four trades share one region, so it totals 800 = 550 bought + 250 sold.
    EXPECT_EQ(row(2), QStringLiteral("1|The Forge|800.00 ISK|The Forge|550.00 ISK|The Forge|250.00 ISK"));
    // Back to People with the top at 10 before the shots.
    w.cboWalletStatistic->setCurrentIndex(0);
    w.txtWalletStatistic->setText(QStringLiteral("10"));
    w.cmdGo->click();
    w.show();
    SaveShots(&w, QStringLiteral("walletstatistic"));
}

// ZoneWithoutMidnight supplies a day that starts at 01:00; the date picker must open on it, and
// only that day's trade is counted.
TEST_F(DashboardWindow, WalletStatisticOnADayWithoutMidnightOpensOnThatDay)
{
    // The clocks went from 00:00 to 01:00 this morning: the period is still today, not every
    // trade since the picker's fallback date.
    tv::test::ZoneWithoutMidnight zone;
    // Ten days before, so it must stay outside the period.
    d.Trade(QDateTime(zone.Day().addDays(-10), QTime(12, 0)), 1, 1, "5.00", 34, 0, QStringLiteral("Olga"));
    d.Trade(QDateTime(zone.Day(), QTime(9, 0)), 1, 1, "7.00", 34, 0, QStringLiteral("Tess"));
    frmWalletStatistic w;
    EXPECT_EQ(w.dtpDateFrom->date(), zone.Day());
    w.cboWalletStatistic->setCurrentIndex(0); // People
    w.txtWalletStatistic->setText(QStringLiteral("2"));
    w.cmdGo->click();
    tv::grid::cGrid* g = w.fgrdWalletStatistic;
    // With the top at 2: header, a blank row, two rank rows, a blank row and the Sum row.
    ASSERT_EQ(g->Rows(), 2 + 4);
    EXPECT_EQ(Shown(g, 2, 1), QStringLiteral("Tess"));
    // Only one customer traded in the period, so the second rank stays empty.
    EXPECT_EQ(Shown(g, 3, 1), QString());
    // Row 5 is the Sum row, holding the one 7.00 sale.
    EXPECT_EQ(Shown(g, 5, 2), QStringLiteral("7.00 ISK"));
}

} // namespace

namespace {

// The cases cover an ordinary range, one crossing zero, an empty range, a negative one, a very
// large one and a very small one.
TEST(DashboardCharts, AmountAxisTicksAreRoundAndCoverBothEnds)
{
    struct Case {
        double lo, hi;
    } cases[] = {{0, 1010}, {-1010, 980}, {0, 0}, {-3.5, -1.25}, {0, 8249711149.52}, {1e-4, 2e-4}};
    for (const Case& c : cases) {
        const std::vector<double> t = tv::ui::NiceAxisTicks(c.lo, c.hi);
        // Between two and ten ticks, the first at or below lo and the last at or above hi.
        ASSERT_GE(t.size(), 2u) << c.lo << ".." << c.hi;
        EXPECT_LE(t.size(), 10u) << c.lo << ".." << c.hi;
        EXPECT_LE(t.front(), c.lo) << c.lo << ".." << c.hi;
        EXPECT_GE(t.back(), c.hi) << c.lo << ".." << c.hi;
        const double step = t[1] - t[0];
        // The step's leading digit, e.g. 200 / 10^2 = 2, must be 1, 2 or 5.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
            << step;
        // Every gap must equal the first within a relative 1e-6.
        for (size_t i = 1; i < t.size(); ++i)
            EXPECT_NEAR(t[i] - t[i - 1], step, step * 1e-6);
    }
}

} // namespace
