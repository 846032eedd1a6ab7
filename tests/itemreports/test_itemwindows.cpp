// The item report windows on a small fixture: each window keeps its own calculation and
// re-sorts it without the database; the minimum volume refuses what is no whole number;
// empty results say so in the window; colours; the popup's item entries; the item details
// report with its fee note, its full height and the market info button; the chart's series,
// legend and empty texts.
#include "ItemFixture.h"
#include "support/TestSupport.h"

#include "model/CharSelection.h"
#include "ui/frmItemChart.h"
#include "ui/frmItemDetails.h"
#include "ui/frmItemStatistic.h"
#include "ui/frmMDIMain.h"
#include "ui/frmProgress.h"
#include "ui/grid/Grid.h"

#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using tv::test::AddTrades;

namespace {

class ItemWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.app->WTSubstractBrokerFees = true;
        env.app->WTSubstractSalesTax = true;
        tv::test::SetItemChar(env);
        AddTrades(env, {
                           {34, 2, 10, "100", 1}, {34, 1, 10, "100", 2},     // Tritanium: loss -30 with fees? no: raw 0
                           {35, 2, 1, "10", 3},   {35, 1, 1, "20", 3},       // Pyerite: profit 10
                           {36, 2, 2, "1000", 4}, {36, 1, 2, "900", 4},      // Mexallon: loss -200
                           {37, 2, 5, "10", 5},                              // Isogen: only bought
                           {587, 1, 1, "500000", 40},                         // Rifter: sold long ago
                           {622, 1, 3, "7", 2, 1},                            // Stabber: ignored
                       });
    }
    std::unique_ptr<frmItemStatistic> openStats(frmMDIMain* main = nullptr)
    {
        auto w = std::make_unique<frmItemStatistic>(main);
        w->Load();
        // Independent of today's date: the whole fixture lies in the range.
        w->dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addDays(-60), QTime(0, 0)));
        return w;
    }
    static std::vector<QString> items(frmItemStatistic& w)
    {
        std::vector<QString> out;
        for (int r = 1; r < w.fgrdItemStatistic->Rows(); ++r)
            out.push_back(w.fgrdItemStatistic->Model().FormattedText(r, frmItemStatistic::ColItem));
        return out;
    }
    tv::test::AppEnv env;
};

TEST_F(ItemWindows, StatisticsCalculateOnRequestAndKeepTheirOwnResult)
{
    auto a = openStats();
    EXPECT_EQ(a->windowTitle(), QStringLiteral("Ann Trader, Ann Corp, Item profits  - Personal wallet"));
    EXPECT_EQ(a->cmdFilter->text(), QStringLiteral("Calc. s&tatistics"));
    EXPECT_EQ(a->fgrdItemStatistic->Rows(), 1) << "nothing is computed before the button";
    a->cmdFilter->click();
    EXPECT_EQ(a->RowCountText(), QStringLiteral("Unique items: 5"));
    EXPECT_EQ(items(*a), (std::vector<QString>{QStringLiteral("Pyerite"), QStringLiteral("Tritanium"), QStringLiteral("Mexallon")}));
    const auto& m = a->fgrdItemStatistic->Model();
    EXPECT_EQ(m.ColHeader(frmItemStatistic::ColMarginPercent), QStringLiteral("Avg. margin %"));
    EXPECT_EQ(m.FormattedText(1, frmItemStatistic::ColMarginPercent), QStringLiteral("100.00%"));
    EXPECT_EQ(m.FormattedText(3, frmItemStatistic::ColProfit), QStringLiteral("-200.00"));
    EXPECT_EQ(m.FormattedText(1, frmItemStatistic::ColUnitsBought), QStringLiteral("1"));
    // Colours: profit and margins blue when not negative, red when negative.
    auto fore = [&](int row, int col) { return m.data(m.index(row - 1, col), Qt::ForegroundRole).value<QColor>(); };
    EXPECT_EQ(fore(1, frmItemStatistic::ColProfit), QColor(0, 0, 255));
    EXPECT_EQ(fore(3, frmItemStatistic::ColProfit), QColor(255, 0, 0));
    EXPECT_EQ(fore(3, frmItemStatistic::ColMargin), QColor(255, 0, 0));
    EXPECT_EQ(fore(2, frmItemStatistic::ColMarginPercent), QColor(0, 0, 255));

    // A second window with ignored rows only: its calculation leaves the first alone.
    auto b = openStats();
    b->chkShowIgnored->setChecked(true);
    b->txtUnits->setText(QStringLiteral("0"));
    b->cmdFilter->click();
    EXPECT_EQ(items(*b), (std::vector<QString>{QStringLiteral("Stabber")}));
    EXPECT_EQ(items(*a).size(), 3u);

    // Re-sorting uses the stored rows: with the table emptied the rows stay.
    ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions;")));
    a->HeaderClicked(a->ColPos(frmItemStatistic::ColMarginPercent));
    EXPECT_EQ(a->SQLOrderBy, QStringLiteral("AvgMarginPercent DESC"));
    EXPECT_EQ(items(*a), (std::vector<QString>{QStringLiteral("Pyerite"), QStringLiteral("Tritanium"), QStringLiteral("Mexallon")}));
    a->SortBy(3);
    EXPECT_EQ(a->SQLOrderBy, QStringLiteral("AmountProfit DESC"));
    // "Avg. buy" does not sort: the grid is refilled in the current order.
    a->HeaderClicked(a->ColPos(frmItemStatistic::ColAvgBuy));
    EXPECT_EQ(a->SQLOrderBy, QStringLiteral("AmountProfit DESC"));
    EXPECT_EQ(items(*a).front(), QStringLiteral("Pyerite"));
    a->PopupAction(QStringLiteral("mnuISSort2"))->trigger();
    EXPECT_EQ(a->SQLOrderBy, QStringLiteral("AvgMargin DESC"));
    EXPECT_EQ(items(*a).back(), QStringLiteral("Mexallon"));
    // The minimum volume also works on the stored rows.
    a->txtUnits->setText(QStringLiteral("0"));
    a->HeaderClicked(a->ColPos(frmItemStatistic::ColProfit));
    EXPECT_EQ(items(*a).size(), 5u);
}

TEST_F(ItemWindows, StatisticsStartOnTheFirstOfTheMonthAlsoWhenItHadNoMidnight)
{
    // The clocks went from 00:00 to 01:00 on the first of this month.
    tv::test::ZoneWithoutMidnight today;
    tv::test::ZoneWithoutMidnight zone(today.Day().day() - 1);
    ASSERT_EQ(zone.Day().day(), 1);
    frmItemStatistic w(nullptr);
    w.Load();
    EXPECT_EQ(w.dtpDateFrom->date(), zone.Day());
}

TEST_F(ItemWindows, StatisticsFilterListsHoldTheIgnoredRowsValuesOnlyWhenIgnoredAreIncluded)
{
    // A client and a station that only the ignored trade has.
    ASSERT_TRUE(env.exec(QStringLiteral("UPDATE mvnav_tWalletTransactions SET ClientID = 777, ClientName = 'Carl', "
                                        "StationID = 60003760 WHERE WTIgnore = 1;")));
    auto w = openStats();
    const auto has = [](QComboBox* combo, qint64 id) { return combo->findData(id) >= 0; };
    EXPECT_TRUE(has(w->cboClient, 501));
    EXPECT_FALSE(has(w->cboClient, 777));
    EXPECT_FALSE(has(w->cboStation, 60003760));
    w->chkShowIgnored->setChecked(true);
    w->cmdFilterReset->click();
    EXPECT_TRUE(has(w->cboClient, 777));
    EXPECT_TRUE(has(w->cboStation, 60003760));
    EXPECT_TRUE(has(w->cboClient, 501)) << "the shown rows' values stay";
    w->chkShowIgnored->setChecked(false);
    w->cmdFilterReset->click();
    EXPECT_FALSE(has(w->cboClient, 777));
}

TEST_F(ItemWindows, StatisticsExplainEmptyResultsAndRefuseABadMinimumVolume)
{
    auto w = openStats();
    // The box takes no letters; what it lets through that is still no number (nothing, a
    // lone sign) is refused when the list is shown.
    w->txtUnits->setText(QStringLiteral("lots"));
    EXPECT_EQ(w->txtUnits->text(), QStringLiteral("1"));
    w->txtUnits->setText(QStringLiteral("+"));
    EXPECT_EQ(w->txtUnits->text(), QStringLiteral("+"));
    w->txtUnits->setText(QString());
    w->cmdFilter->click();
    EXPECT_EQ(w->fgrdItemStatistic->Rows(), 1);
    EXPECT_FALSE(w->InfoText().isEmpty());
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Please enter a whole number of 0 or more as the minimum volume.")));
    w->txtUnits->setText(QStringLiteral("1"));
    w->HeaderClicked(w->ColPos(frmItemStatistic::ColProfit));
    EXPECT_EQ(w->fgrdItemStatistic->Rows(), 4) << "a good volume shows the stored rows again";
    EXPECT_TRUE(w->InfoText().isEmpty());

    w->txtUnits->setText(QStringLiteral("1000"));
    w->HeaderClicked(w->ColPos(frmItemStatistic::ColProfit));
    EXPECT_EQ(w->InfoText(), QStringLiteral("No item reaches the minimum volume in both units bought and units sold."));

    // No matching transaction: "Unique items: 0", the header only, and a text.
    w->cboRegion1->setCurrentText(QStringLiteral("<>"));
    w->cboRegion->setCurrentIndex(1);
    w->cmdFilter->click();
    EXPECT_EQ(w->RowCountText(), QStringLiteral("Unique items: 0"));
    EXPECT_EQ(w->fgrdItemStatistic->Rows(), 1);
    EXPECT_EQ(w->InfoText(), QStringLiteral("No transactions match the filter settings."));

    // "&Reset filter" empties the grid and restores the defaults.
    w->cmdFilterReset->click();
    EXPECT_EQ(w->fgrdItemStatistic->Rows(), 1);
    EXPECT_EQ(w->txtUnits->text(), QStringLiteral("1"));
    EXPECT_EQ(w->dtpDateFrom->date().day(), 1);
}

TEST_F(ItemWindows, StatisticsOfAVirtualCharacterListItsCharactersItems)
{
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName) VALUES (0, 'a');")));
    cEVEChar real;
    real.EVEUserID = 0;
    real.EVECharID = tv::test::ItemCharID;
    real.EVECharName = QStringLiteral("Ann Trader");
    ASSERT_TRUE(real.Save(true));
    cEVEChar v;
    v.EVEUserID = 0;
    v.EVECharName = QStringLiteral("All of us");
    v.IsVirtual = 1;
    ASSERT_TRUE(v.Save(true));
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tRealToVirtChar VALUES (%1, 900, 0);").arg(v.ID)));
    auto loaded = std::make_unique<cEVEChar>();
    ASSERT_TRUE(loaded->Load(v.ID));
    env.app->CurrentChar = std::move(loaded);
    auto w = openStats();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("All of us, Item profits  - Personal wallet"));
    EXPECT_GT(w->cboGroup->count(), 1);
    w->cmdFilter->click();
    EXPECT_EQ(w->RowCountText(), QStringLiteral("Unique items: 5"));
    EXPECT_EQ(items(*w).size(), 3u);
}

TEST_F(ItemWindows, StatisticsPopupOpensTheRowsItem)
{
    frmMDIMain main;
    std::vector<std::pair<int, int>> opened;
    main.SetItemCommand(frmMDIMain::ItemCommand::ItemDetails, [&](int t) { opened.push_back({0, t}); });
    main.SetItemCommand(frmMDIMain::ItemCommand::ItemChart, [&](int t) { opened.push_back({1, t}); });
    auto w = openStats(&main);
    w->cmdFilter->click();
    w->GridMouseRow = 2; // Tritanium
    w->PreparePopup();
    EXPECT_TRUE(w->PopupAction(QStringLiteral("mnuISItemDetails"))->isEnabled());
    EXPECT_FALSE(w->PopupAction(QStringLiteral("mnuISMarketInfo"))->isEnabled()) << "no market info window registered";
    w->PopupAction(QStringLiteral("mnuISItemDetails"))->trigger();
    w->PopupAction(QStringLiteral("mnuISItemChart"))->trigger();
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{0, 34}, {1, 34}}));
    EXPECT_EQ(w->CopyGrid(), w->fgrdItemStatistic);
    EXPECT_EQ(w->ExportGrids().size(), 1);
}

TEST_F(ItemWindows, DetailsShowTheWholeReportWithFeesAndExplainMissingFigures)
{
    frmMDIMain main;
    frmItemDetails w(&main, 0, 34);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ann Trader, Ann Corp, Item details  - Personal wallet"));
    EXPECT_EQ(w.cboItemDetails->currentText(), QStringLiteral("Tritanium"));
    tv::grid::cGrid* g = w.fgrdItemDetails;
    ASSERT_EQ(g->Rows(), 41);
    const auto& m = g->Model();
    auto find = [&](const QString& label) {
        for (int r = 1; r < g->Rows(); ++r)
            if (m.FormattedText(r, 0) == label)
                return r;
        return -1;
    };
    EXPECT_EQ(m.FormattedText(1, 1), QStringLiteral("Tritanium"));
    EXPECT_EQ(m.FormattedText(2, 1), QStringLiteral("34"));
    EXPECT_EQ(m.FormattedText(2, 2), QStringLiteral("(Figures include estm. broker fee and sales tax)"));
    EXPECT_EQ(m.FormattedText(3, 3), QStringLiteral("Last week (7 days)"));
    EXPECT_EQ(m.FormattedText(find(QStringLiteral("Amount Buy")), 1), QStringLiteral("1,010.00"));
    const int profit = find(QStringLiteral("Profit"));
    EXPECT_EQ(m.FormattedText(profit, 1), QStringLiteral("-30.00"));
    EXPECT_EQ(m.data(m.index(profit - 1, 1), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(m.FormattedText(g->Rows() - 1, 0), QStringLiteral("Median Sell")) << "the last row is there";
    // Every row is inside the grid: nothing is cut off.
    int height = 0;
    for (int r = 0; r < g->Model().rowCount(); ++r)
        height += g->rowHeight(r);
    EXPECT_GE(g->height(), height);
    EXPECT_TRUE(w.InfoText().isEmpty());

    // The price history with the fee columns.
    tv::grid::cGrid* buy = w.fgrdItemDetailsBuy;
    ASSERT_EQ(buy->Rows(), 2);
    EXPECT_EQ(buy->Model().ColHeader(2), QStringLiteral("Price (w/ fees)"));
    EXPECT_EQ(buy->Model().ColHeader(3), QStringLiteral("Qty."));
    EXPECT_EQ(w.fgrdItemDetailsSell->Model().ColHeader(3), QStringLiteral("Qty"));
    EXPECT_EQ(buy->Model().FormattedText(1, 2), QStringLiteral("101.00"));
    EXPECT_EQ(w.fgrdItemDetailsSell->Model().FormattedText(1, 2), QStringLiteral("98.00"));
    w.tbsItemDetails->setCurrentIndex(1);
    EXPECT_EQ(w.ExportGrids().size(), 2);

    // An item sold 40 days ago only: the shorter periods have nothing, and the window says so.
    ASSERT_TRUE(w.SelectItem(587));
    w.ItemDetailsFillGrid();
    EXPECT_EQ(w.InfoText(), QStringLiteral("No transactions in: Last month (30 days), Last week (7 days); its figures show 0."));
}

TEST_F(ItemWindows, DetailsForAnItemWithoutTransactionsAndTheMarketInfoButton)
{
    frmMDIMain main;
    {
        frmItemDetails w(&main, 0, 1230); // Veldspar: never traded
        EXPECT_EQ(w.cboItemDetails->currentIndex(), -1);
        EXPECT_EQ(w.fgrdItemDetails->Rows(), 1);
        EXPECT_FALSE(w.InfoText().isEmpty());
        EXPECT_FALSE(w.cmdMarketInfo->isEnabled()) << "the market info window is not registered";
        w.cmdMarketInfo_Click();
        EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Please choose an item first."));
    }
    std::vector<int> opened;
    main.SetItemCommand(frmMDIMain::ItemCommand::MarketInfo, [&](int t) { opened.push_back(t); });
    frmItemDetails w(&main);
    EXPECT_TRUE(w.cmdMarketInfo->isEnabled());
    w.cboItemDetails->setCurrentIndex(0);
    EXPECT_EQ(w.cboItemDetails->currentText(), QStringLiteral("<All items>"));
    w.ItemDetailsFillGrid();
    EXPECT_EQ(w.fgrdItemDetails->Rows(), 41);
    w.cmdMarketInfo->click();
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Can't retrieve prices for 'All items'."));
    ASSERT_TRUE(w.SelectItem(35));
    w.cmdMarketInfo->click();
    EXPECT_EQ(opened, std::vector<int>{35});
}

TEST_F(ItemWindows, ChartOffersItemsTradedOnlyInIgnoredTransactions)
{
    // The Stabber is only in an ignored trade, with a client no other trade has.
    ASSERT_TRUE(env.exec(QStringLiteral("UPDATE mvnav_tWalletTransactions SET ClientID = 777, ClientName = 'Carl' WHERE WTIgnore = 1;")));
    frmItemChart w(nullptr, 0, 622);
    w.Load();
    EXPECT_EQ(w.cboItem->currentText(), QStringLiteral("Stabber"));
    EXPECT_GE(w.cboItem->findData(qint64(34)), 0);
    EXPECT_LT(w.cboClient->findData(qint64(777)), 0) << "the other filters keep to the trades that count";
    EXPECT_GE(w.cboClient->findData(qint64(501)), 0);
}

TEST_F(ItemWindows, ChartPlotsSeriesWithIndexLinesAndExplainsEmptyResults)
{
    frmItemChart w(nullptr, 0, 34);
    w.Load();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ann Trader, Ann Corp, Item chart  - Personal wallet"));
    EXPECT_EQ(w.cboItem->currentText(), QStringLiteral("Tritanium"));
    EXPECT_EQ(w.cboChartData->currentText(), QStringLiteral("Buy + Sell - Price"));
    w.optIndices[2]->setChecked(true);
    w.cmdFilter->click();
    QChart* ch = w.Chart();
    ASSERT_EQ(ch->series().size(), 4);
    QStringList names;
    for (QAbstractSeries* s : ch->series())
        names << s->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Buy - Price"), QStringLiteral("Sell - Price"), QStringLiteral("Buy - Price, Median"),
                                  QStringLiteral("Sell - Price, Median")}));
    auto* buys = qobject_cast<QLineSeries*>(ch->series().at(0));
    ASSERT_TRUE(buys);
    EXPECT_EQ(buys->color(), QColor(255, 0, 0));
    EXPECT_EQ(qobject_cast<QLineSeries*>(ch->series().at(3))->color(), QColor(0, 255, 255));
    EXPECT_TRUE(ch->legend()->isVisible());
    EXPECT_EQ(ch->title(), QStringLiteral("Tritanium"));
    EXPECT_TRUE(w.EmptyText().isEmpty());

    // Sells of an item only bought: nothing to plot, and the window says so.
    ASSERT_TRUE(w.SelectItem(37));
    w.cboChartData->setCurrentIndex(2);
    w.cmdFilter->click();
    EXPECT_TRUE(ch->series().isEmpty());
    EXPECT_FALSE(ch->legend()->isVisible());
    EXPECT_EQ(w.EmptyText(), QStringLiteral("0 items found matchting your filter settings."));
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("0 items found matchting your filter settings."));

    // No item chosen.
    w.cboItem->setCurrentIndex(0);
    w.cmdFilter->click();
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Please select an item."));
    EXPECT_EQ(w.EmptyText(), QStringLiteral("Please select an item."));

    // A reset keeps the item and the start date.
    ASSERT_TRUE(w.SelectItem(35));
    const QDateTime from = w.dtpDateFrom->dateTime().addDays(-3);
    w.dtpDateFrom->setDateTime(from);
    w.cmdFilterReset->click();
    EXPECT_EQ(w.cboItem->currentText(), QStringLiteral("Pyerite"));
    EXPECT_EQ(w.dtpDateFrom->dateTime(), from);
    EXPECT_EQ(w.CopyGrid(), nullptr);
}

} // namespace

// Reports of thousands of items come faster than the window repaints: whatever it skips,
// the end of a stage shows the newest item named and a full bar, and a new stage starts
// from an empty bar.
TEST(ProgressWindow, AStageEndsShowingItsNewestItemAndAFullBar)
{
    frmProgress progress(QStringLiteral("Updating item values, source: Qor"));
    progress.Report({cProgress::Kind::Start, 0, QStringLiteral("Updating item values for assets, source: Qor")});
    for (int i = 0; i < 2000; ++i)
        progress.Report({cProgress::Kind::Share, i * 100 / 2000, QStringLiteral("Item %1").arg(i)});
    progress.Report({cProgress::Kind::Share, 100, QString()});
    EXPECT_EQ(progress.lblCaption->text(), "Item 1999");
    EXPECT_EQ(progress.prgStatus->value(), 100);
    progress.Report({cProgress::Kind::Start, 0, QStringLiteral("Updating item values for assets, source: EVE Central")});
    EXPECT_EQ(progress.prgStatus->value(), 0);
    EXPECT_EQ(progress.windowTitle(), "Updating item values for assets, source: EVE Central");
    progress.Report({cProgress::Kind::Share, 0, QStringLiteral("Tritanium")});
    EXPECT_EQ(progress.lblCaption->text(), "Tritanium");
    progress.Report({cProgress::Kind::Status, 100, QString()});
    EXPECT_FALSE(progress.isVisible());
}
