// The item report windows on the demo world, opened as the user opens them: through their
// menu entries and through the item entries of other windows' popups. Each window is
// rendered offscreen at a normal and a small size; the chart (both series, the index lines,
// the legend) is kept as build/tests/itemreports/artifacts/itemchart.png.
#include "app/DesktopShell.h"
#include "model/DemoAccounts.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "ui/frmItemChart.h"
#include "ui/frmItemDetails.h"
#include "ui/frmItemStatistic.h"
#include "ui/frmMain.h"
#include "ui/frmMDIMain.h"
#include "ui/frmProgress.h"
#include "ui/frmWalletTransaction.h"
#include "ui/grid/Grid.h"

#include "Server.h"
#include "World.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLegend>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Takes the last match of findChildren as the window opened most recently; returns nullptr when
// none exists.
template <typename W>
W* newest(frmMDIMain& main)
{
    const auto all = main.findChildren<W*>();
    return all.isEmpty() ? nullptr : all.last();
}

void settle()
{
    // Several rounds let resizes, layouts and posted paint events finish before a grab or a check.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// The window at a comfortable and at a small size, as PNG files of the artifacts folder.
void shoot(QWidget* w, const QString& name)
{
    const QString dir = QStringLiteral(TV_ARTIFACT_DIR);
    QDir().mkpath(dir);
    // The window must sit in an MDI subwindow; a failing ASSERT returns from this helper only, not
    // from the test.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    // showNormal undoes a maximized state so that the resize takes effect.
    sub->showNormal();
    sub->resize(1300, 820);
    settle();
    EXPECT_TRUE(w->grab().save(dir + u'/' + name + QStringLiteral(".png")));
    // The smallest the user can make it.
    sub->resize(std::max(760, w->minimumWidth() + 20), std::max(480, w->minimumHeight() + 40));
    settle();
    EXPECT_TRUE(w->grab().save(dir + u'/' + name + QStringLiteral("-small.png")));
    // Restores the large size so later shots and checks start from the same geometry.
    sub->resize(1300, 820);
    settle();
}

TEST(ItemReportsSim, WindowsOpenThroughMenusAndPopupsOnTheDemoWorld)
{
    tv::test::AppEnv env;
    tv::sim::WorldOptions o;
    o.seed = 3;
    // A fixed seed makes every run generate the same demo world.
    auto world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
    tv::sim::Server server(world);
    ASSERT_TRUE(server.start());
    env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
    env.app->DefaultDateFrom = 3650;
    QList<cDemoAccount> demo;
    // One demo account per world account, holding its character key and its corporation key.
    for (size_t a = 0; a < world->accounts.size(); ++a) {
        const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
        const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
        demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                 corp.keyID, QString::fromStdString(corp.vCode)});
    }
    InstallDemoAccounts(demo);
    frmMain panel;
    panel.MainInit(true);
    // Downloads the wallet from the local server; the window checks below need a current
    // character.
    panel.cmdGetWalletChar_Click();
    ASSERT_TRUE(gobjApp->CurrentChar);
    // The server is stopped after the download, so everything that follows works from the database
    // alone.
    server.stop();

    frmMDIMain main;
    main.resize(1500, 950);
    main.show();
    RegisterItemReportCommands(&main, [] { return 0; });
    for (const char* name : {"mnuItemStatistics", "mnuItemDetails", "mnuItemChart"})
        EXPECT_TRUE(main.Action(QLatin1String(name))->isEnabled()) << name;

    // "&Most profitable items" from the menu, calculated over the whole history.
    main.Action(QStringLiteral("mnuItemStatistics"))->trigger();
    frmItemStatistic* stats = newest<frmItemStatistic>(main);
    ASSERT_TRUE(stats);
    // Ten years back so that the whole demo history falls in the range.
    stats->dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addYears(-10), QTime(0, 0)));
    stats->cmdFilter->click();
    // Rows counts the header row, so more than 1 means at least one item.
    ASSERT_GT(stats->fgrdItemStatistic->Rows(), 1) << "items bought and sold in the demo world";
    EXPECT_EQ(main.RowCountText(), stats->RowCountText());
    shoot(stats, QStringLiteral("itemstatistic"));

    // The progress window of a calculation, as it looks half way.
    {
        frmProgress progress(QStringLiteral("Calculating profits ..."), &main);
        // Start sets the scale to 100 and Share moves the bar to 45, the state that is shot;
        // Status 100 then closes the window.
        progress.Report({cProgress::Kind::Start, 100, QStringLiteral("Calculating profits ...")});
        progress.Report({cProgress::Kind::Share, 45, QStringLiteral("Pith X-Type Large Shield Booster")});
        settle();
        EXPECT_TRUE(progress.isVisible());
        EXPECT_TRUE(progress.grab().save(QStringLiteral(TV_ARTIFACT_DIR "/progress.png")));
        progress.Report({cProgress::Kind::Status, 100, QString()});
        EXPECT_FALSE(progress.isVisible());
    }

    // The popup of the first row: its item in the details and in the chart.
    stats->GridMouseRow = 1;
    stats->PreparePopup();
    // DataRowOfGridRow maps the grid row to its data row, so the item id is read from the data the
    // row shows.
    const int typeID = int(stats->fgrdItemStatistic->Model().Data().intValue(
        stats->fgrdItemStatistic->Model().DataRowOfGridRow(1), stats->ColPos(frmItemStatistic::ColItemID)));
    const QString itemName = stats->fgrdItemStatistic->Model().FormattedText(1, frmItemStatistic::ColItem);
    ASSERT_TRUE(stats->PopupAction(QStringLiteral("mnuISItemDetails"))->isEnabled());
    stats->PopupAction(QStringLiteral("mnuISItemDetails"))->trigger();
    frmItemDetails* details = newest<frmItemDetails>(main);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->cboItemDetails->currentData().toInt(), typeID);
    EXPECT_EQ(details->cboItemDetails->currentText(), itemName);
    EXPECT_EQ(details->fgrdItemDetails->Rows(), 41);
    EXPECT_GT(details->fgrdItemDetailsBuy->Rows() + details->fgrdItemDetailsSell->Rows(), 2);
    shoot(details, QStringLiteral("itemdetails"));
    // Tab 1 holds the price history grids.
    details->tbsItemDetails->setCurrentIndex(1);
    shoot(details, QStringLiteral("itemdetails-history"));

    stats->PopupAction(QStringLiteral("mnuISItemChart"))->trigger();
    frmItemChart* chart = newest<frmItemChart>(main);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->cboItem->currentText(), itemName);
    chart->dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addYears(-10), QTime(0, 0)));
    // Index option 1 draws the mean lines, as the series names below confirm.
    chart->optIndices[1]->setChecked(true);
    chart->cmdFilter->click();
    QChart* ch = chart->Chart();
    // The row's item was bought and sold (minimum volume 1): both series and both index lines.
    ASSERT_EQ(ch->series().size(), 4);
    QStringList names;
    for (QAbstractSeries* s : ch->series())
        names << s->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Buy - Price"), QStringLiteral("Sell - Price"), QStringLiteral("Buy - Price, Mean"),
                                  QStringLiteral("Sell - Price, Mean")}));
    EXPECT_TRUE(ch->legend()->isVisible());
    EXPECT_EQ(ch->legend()->markers().size(), 4);
    EXPECT_EQ(ch->title(), itemName);
    EXPECT_TRUE(chart->EmptyText().isEmpty());
    shoot(chart, QStringLiteral("itemchart"));
    EXPECT_GT(QFileInfo(QStringLiteral(TV_ARTIFACT_DIR "/itemchart.png")).size(), 0);

    // The menu entries without an item.
    main.Action(QStringLiteral("mnuItemDetails"))->trigger();
    frmItemDetails* plain = newest<frmItemDetails>(main);
    ASSERT_NE(plain, details);
    // From the menu no item is chosen: the details box has no selection, while the chart's box
    // stands on its first entry and asks for an item.
    EXPECT_EQ(plain->cboItemDetails->currentIndex(), -1);
    main.Action(QStringLiteral("mnuItemChart"))->trigger();
    frmItemChart* plainChart = newest<frmItemChart>(main);
    ASSERT_NE(plainChart, chart);
    EXPECT_EQ(plainChart->cboItem->currentIndex(), 0);
    plainChart->cmdFilter->click();
    EXPECT_EQ(plainChart->EmptyText(), QStringLiteral("Please select an item."));
    shoot(plainChart, QStringLiteral("itemchart-empty"));

    // The transactions window's item entries open the same windows.
    frmWalletTransaction* wt = OpenWalletTransactions(&main);
    ASSERT_TRUE(wt);
    ASSERT_GT(wt->fgrdWalletTransaction->Rows(), 1);
    // Skips grid rows that have no data row behind them, until a row holding a transaction is
    // found.
    int row = 1;
    while (row < wt->fgrdWalletTransaction->Rows() && wt->fgrdWalletTransaction->Model().DataRowOfGridRow(row) < 0)
        ++row;
    wt->GridMouseRow = row;
    wt->PreparePopup();
    ASSERT_TRUE(wt->PopupAction(QStringLiteral("mnuWPItemDetails"))->isEnabled());
    wt->PopupAction(QStringLiteral("mnuWPItemDetails"))->trigger();
    frmItemDetails* fromWT = newest<frmItemDetails>(main);
    ASSERT_NE(fromWT, plain);
    EXPECT_GT(fromWT->cboItemDetails->currentData().toInt(), 0);
    wt->PopupAction(QStringLiteral("mnuWPItemChart"))->trigger();
    EXPECT_NE(newest<frmItemChart>(main), plainChart);
    // Closes every child window before the main window and the environment are torn down.
    main.CloseAllChildren();
}

} // namespace
