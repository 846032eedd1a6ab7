// The journal windows and balance sheets opened through their menu commands (the wiring of
// the desktop shell) on data retrieved from the simulator's demo world: row counts and totals
// against sums made here from the stored rows. With TV_WJ_SCREENSHOT set to a folder each
// window is saved there as PNG, at a normal and a small size.
#include "app/DesktopShell.h"
#include "model/CharSelection.h"
#include "model/DemoAccounts.h"
#include "model/EVEChar.h"
#include "model/EVERefTypes.h"
#include "support/AppTestEnv.h"
#include "ui/frmBalanceJournal.h"
#include "ui/frmBalanceSheetJournal.h"
#include "ui/frmBalanceSheetTransaction.h"
#include "ui/frmMDIMain.h"
#include "ui/frmMain.h"
#include "ui/frmWalletJournal.h"
#include "ui/grid/Grid.h"

#include "Server.h"
#include "World.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Returns the widget of the MDI area's active subwindow cast to W, or null when no subwindow is
// active or the active one holds another window class. The test calls it right after a menu
// command and relies on that command activating the window it opened.
template <typename W>
W* activeWindow(frmMDIMain& main)
{
    QMdiSubWindow* sub = main.MdiArea()->activeSubWindow();
    return sub ? qobject_cast<W*>(sub->widget()) : nullptr;
}

void shoot(frmMDIMain& main, QWidget* w, const QString& name)
{
    // Screenshots are optional: with TV_WJ_SCREENSHOT unset or empty nothing is grabbed, and the
    // test's checks run the same either way.
    const QString dir = qEnvironmentVariable("TV_WJ_SCREENSHOT");
    if (dir.isEmpty())
        return;
    // The window must sit in an MDI subwindow, because the subwindow is what gets maximized,
    // resized and grabbed for the small shot.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    sub->showMaximized();
    // Ten rounds of event processing let the maximize and the relayout it causes reach the widgets
    // before the main window is grabbed.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(main.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    sub->showNormal();
    // The small shot sizes the subwindow to the window's own minimum plus 20 by 40 pixels for the
    // frame, so it shows the layout at its narrowest allowed size.
    sub->resize(w->minimumSize() + QSize(20, 40));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(sub->grab().save(QDir(dir).filePath(name + QStringLiteral("-small.png"))));
}

TEST(WJWindowSim, MenuCommandsOpenTheWindowsOnTheDemoWorld)
{
    tv::test::AppEnv env;
    tv::sim::WorldOptions o;
    // A fixed seed makes the generated world, and with it every count and sum checked below, the
    // same on each run.
    o.seed = 3;
    auto world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
    tv::sim::Server server(world);
    ASSERT_TRUE(server.start());
    // The application's API base address now points at the local simulator, so the data fetched
    // below comes from the generated world.
    env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
    // Windows open 30 days back; the check queries below read each window's own start date instead
    // of recomputing it.
    env.app->DefaultDateFrom = 30;
    env.app->WJColorAmounts = true;
    env.app->WJOutline = true;
    QList<cDemoAccount> demo;
    // One demo account per simulated account, numbered from 1, pairing the character key and the
    // corporation key the world assigned to that account.
    for (size_t a = 0; a < world->accounts.size(); ++a) {
        const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
        const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
        demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                 corp.keyID, QString::fromStdString(corp.vCode)});
    }
    InstallDemoAccounts(demo);
    frmMain panel;
    panel.MainInit(true);
    // Fetching for the wallet character must leave a current character, since the SQL selection
    // used by every check query is built from it.
    panel.cmdGetWalletChar_Click();
    ASSERT_TRUE(gobjApp->CurrentChar);
    ASSERT_TRUE(cEVERefTypes().GetRefTypesXML());

    frmMDIMain main;
    main.resize(1500, 820);
    main.show();
    RegisterJournalWindows(&main, [] { return 0; });
    // sel is a SQL condition for the current character; it is spliced into the check queries so
    // they read the same rows the windows do.
    const QString sel = WhereSQLChar(*gobjApp->CurrentChar);
    // Formats a date edit's value as text in the form stored in the date columns, so the check
    // queries start exactly where the window starts.
    auto since = [](const QDateTimeEdit* d) { return d->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); };

    // The journal: every entry of the period, and the grand total is their sum.
    ASSERT_TRUE(main.Action(QStringLiteral("mnuWalletJournal"))->isEnabled());
    EXPECT_EQ(main.Action(QStringLiteral("mnuWalletJournal"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    main.Action(QStringLiteral("mnuWalletJournal"))->trigger();
    auto* wj = activeWindow<frmWalletJournal>(main);
    ASSERT_TRUE(wj);
    // count and sum are recomputed straight from the table, apart from any window, and serve both
    // this journal window and the balance journal below.
    qint64 count = 0;
    Money sum;
    {
        tv::db::Statement s = env.con().prepare(
            QStringLiteral("SELECT amount FROM mvnav_tWalletJournal WHERE %1 AND journalDateTime >= ?").arg(sel));
        s.bind(1, since(wj->dtpDateFrom));
        while (s.step()) {
            ++count;
            sum += s.money(0);
        }
    }
    EXPECT_GT(count, 10);
    EXPECT_EQ(wj->EntryCount, int(count));
    EXPECT_EQ(main.RowCountText(), wj->RowCountText());
    // Grid row 1 must be a subtotal row; its Amount cell is compared to the sum of all entries of
    // the period, so it carries the grand total.
    ASSERT_TRUE(wj->fgrdWalletJournal->IsSubtotal(1));
    EXPECT_EQ(wj->fgrdWalletJournal->Model().MoneyMatrix(1, cJournalListWindow::ColAmount), sum);
    // Ctrl+S and the copies find its grid.
    ASSERT_EQ(main.ActiveChildWindow(), static_cast<IChildWindow*>(wj));
    // Export and formatted copy act on whatever grids the active child window reports; the journal
    // window reports exactly its one grid.
    EXPECT_EQ(main.ActiveChildWindow()->ExportGrids(), QList<tv::grid::cGrid*>{wj->fgrdWalletJournal});
    EXPECT_EQ(main.ActiveChildWindow()->FormattedCopyGrid(), wj->fgrdWalletJournal);
    shoot(main, wj, QStringLiteral("frmWalletJournal"));

    // The journal balance report: the same entries (none is ignored).
    main.Action(QStringLiteral("mnuBalanceJournal"))->trigger();
    auto* bj = activeWindow<frmBalanceJournal>(main);
    ASSERT_TRUE(bj);
    // The balance journal must report the same entry count and grand total as the journal, so no
    // entry of the period may be dropped from it.
    EXPECT_EQ(bj->EntryCount, int(count));
    EXPECT_GT(bj->lstType->count(), 2);
    EXPECT_EQ(bj->fgrdWalletJournal->Model().MoneyMatrix(1, cJournalListWindow::ColAmount), sum);
    shoot(main, bj, QStringLiteral("frmBalanceJournal"));

    // The transaction balance sheet over the same period: bought and sold as the rows add up.
    main.Action(QStringLiteral("mnuBSTransactions"))->trigger();
    auto* bst = activeWindow<frmBalanceSheetTransaction>(main);
    ASSERT_TRUE(bst);
    // The sheet gets the journal's start date and is refiltered, so its checks cover the same
    // period as the journal's.
    bst->dtpDateFrom->setDateTime(wj->dtpDateFrom->dateTime());
    bst->cmdFilter->click();
    Money bought, sold;
    qint64 items = 0;
    {
        tv::db::Statement s = env.con().prepare(
            QStringLiteral("SELECT transactionType, price, quantity FROM mvnav_tWalletTransactions WHERE %1 AND WTIgnore = 0 "
                           "AND transactionDateTime >= ?")
                .arg(sel));
        s.bind(1, since(bst->dtpDateFrom));
        while (s.step())
            (s.integer(0) == 2 ? bought : sold) += s.money(1) * s.int64(2);
        items = env.count(QStringLiteral("SELECT COUNT(DISTINCT typeID) FROM mvnav_tWalletTransactions WHERE %1 AND WTIgnore = 0 "
                                         "AND transactionDateTime >= '%2'")
                              .arg(sel, since(bst->dtpDateFrom)));
    }
    EXPECT_GT(items, 0);
    EXPECT_EQ(qint64(bst->Rows().size()), items);
    // The grid holds one row per distinct item plus two more rows.
    EXPECT_EQ(bst->fgrdBalanceSheetTransaction->Rows(), int(items) + 2);
    EXPECT_EQ(bst->TotalRow().buy, bought);
    EXPECT_EQ(bst->TotalRow().sell, sold);
    shoot(main, bst, QStringLiteral("frmBalanceSheetTransaction"));

    // The journal balance sheet: the per-type sums add up to the period's sum.
    main.Action(QStringLiteral("mnuBSJournal"))->trigger();
    auto* bsj = activeWindow<frmBalanceSheetJournal>(main);
    ASSERT_TRUE(bsj);
    bsj->dtpDateFrom->setDateTime(wj->dtpDateFrom->dateTime());
    bsj->cmdFilter->click();
    EXPECT_EQ(bsj->Sum(), sum);
    EXPECT_GT(bsj->Rows().size(), 1u);
    // This grid holds one row per entry of Rows() plus three more rows.
    EXPECT_EQ(bsj->fgrdBalanceSheetJournal->Rows(), int(bsj->Rows().size()) + 3);
    shoot(main, bsj, QStringLiteral("frmBalanceSheetJournal"));
    server.stop();
}

} // namespace
