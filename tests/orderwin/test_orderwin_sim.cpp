// The market order windows, the assets window and the market info window on the demo world
// the simulator serves, opened through their menu and item commands. With
// TV_ORDERWIN_SCREENSHOTS set to a folder, each window is saved there as PNG (normal and
// small size).
#include "app/DesktopShell.h"
#include "model/CharSelection.h"
#include "model/DemoAccounts.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "ui/frmAssets.h"
#include "ui/frmEVECentral.h"
#include "ui/frmMain.h"
#include "ui/frmMarketOrder.h"
#include "ui/frmMDIMain.h"
#include "ui/grid/Grid.h"

#include "Server.h"
#include "World.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using tv::grid::cGrid;

QString scalarText(tv::test::AppEnv& env, const QString& sql)
{
    tv::db::Statement s = env.con().prepare(sql);
    return s.step() ? s.text(0) : QString();
}

// Fixture shared by every test here: a generated demo world served over HTTP by the simulator,
// demo accounts built from the world's keys, a wallet download that picks the current character,
// and a shown MDI main window with the order and asset commands registered.
class OrderWindowsSim : public ::testing::Test
{
protected:
    // The order matters: the server must be running and the base URLs pointed at it before the
    // wallet download, and the download must have set the current character before any window
    // filters by owner().
    void SetUp() override
    {
        // A fixed seed keeps the generated world the same on every run, so the counts the tests
        // depend on (for example some assets in space, some buy and some sell orders) hold each
        // time.
        tv::sim::WorldOptions o;
        o.seed = 7;
        o.transactionsPerCharacter = 60;
        o.corpTransactionsPerCorporation = 30;
        world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
        tv::sim::ServerOptions so;
        so.cacheSeconds = 0; // every page stale at once: each update asks the server again
        server = std::make_unique<tv::sim::Server>(world, so);
        ASSERT_TRUE(server->start());
        // The API, EVE Central and the third service base URL all go to the one simulator, so
        // every request of the app shows up in its request log and can be given faults.
        const QString base = QString::fromStdString(server->baseUrl());
        env.app->EVEApiBaseURL = base;
        env.app->ECBaseURL = base;
        env.app->EMBaseURL = base;
        env.app->TimeOutsEVECentral = cWebTimeOuts{0, 2000, 5000, 20000};
        env.app->MOFloodVolume = 0x80C0FF; // a visible volume bar
        env.app->MOBCActive = 0xE0FFE0;
        QList<cDemoAccount> demo;
        // One demo account per world account, numbered from 1, each pairing the character key with
        // the corporation key that the account's indices point at.
        for (size_t a = 0; a < world->accounts.size(); ++a) {
            const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
            const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
            demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID,
                                     QString::fromStdString(ck.vCode), corp.keyID, QString::fromStdString(corp.vCode)});
        }
        InstallDemoAccounts(demo);
        panel = std::make_unique<frmMain>();
        // MainInit(true) followed by the wallet download is what fills the database with orders,
        // assets and transactions; the ASSERT stops the test early when no character came out of
        // it.
        panel->MainInit(true);
        panel->cmdGetWalletChar_Click();
        ASSERT_TRUE(gobjApp->CurrentChar);
        main = std::make_unique<frmMDIMain>();
        main->resize(1500, 820);
        main->show();
        // Makes the menu actions and item commands that openByMenu, HasItemCommand and
        // RunItemCommand look up available on the main window.
        RegisterOrderAndAssetCommands(main.get(), [] { return 0; });
    }
    void TearDown() override
    {
        // The windows are destroyed before the server is stopped, so nothing is left holding the
        // shell while the server goes away.
        main.reset();
        panel.reset();
        server->stop();
    }

    // The stored pages are out of date: the next update asks the server.
    void expireCache() { env.exec(QStringLiteral("UPDATE mvnav_tXMLCache SET DateCachedUntil = '2000-01-01 00:00:00'")); }
    // The SQL condition that limits a table to the current character's rows; the tests append
    // further conditions to it with " AND ".
    QString owner() const { return WhereSQLChar(*gobjApp->CurrentChar); }
    // Local time in the same text form the stored DateValidThru and DateCachedUntil values use, so
    // string comparison in SQL orders them correctly.
    QString now() const { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

    // Triggers a main-window menu action and looks up the child window by its kind name; the
    // result is null when the command opened no window or opened another type.
    template <typename W>
    W* openByMenu(const char* action, const char* kind)
    {
        main->Action(QLatin1String(action))->trigger();
        return qobject_cast<W*>(main->FindChild(QLatin1String(kind)));
    }

    // The data rows' values of a column and the grand total (the outermost subtotal row).
    static Money columnSum(const cGrid& g, int col)
    {
        // Sums only data rows: the loop starts at 1 to skip the header row, and subtotal rows are
        // left out because DataRowOfGridRow gives them a negative index.
        Money sum;
        for (int r = 1; r < g.Rows(); ++r)
            if (g.Model().DataRowOfGridRow(r) >= 0)
                sum += g.Model().MoneyMatrix(r, col);
        return sum;
    }
    // Counts grid rows that map to a data row, i.e. the listed entries without header and subtotal
    // rows; a grid holding only its header gives 0.
    static int dataRows(const cGrid& g)
    {
        int n = 0;
        for (int r = 1; r < g.Rows(); ++r)
            n += g.Model().DataRowOfGridRow(r) >= 0 ? 1 : 0;
        return n;
    }
    static std::optional<Money> grandTotal(const cGrid& g, int col)
    {
        // The first subtotal row at outline level 0 with text in the column is taken as the grand
        // total; no such row (for example an empty grid) gives nullopt, which compares unequal to
        // any Money.
        for (int r = 1; r < g.Rows(); ++r)
            if (g.IsSubtotal(r) && g.Model().RowOutlineLevel(r) == 0 && !g.TextMatrix(r, col).isEmpty())
                return g.Model().MoneyMatrix(r, col);
        return std::nullopt;
    }

    void shoot(QWidget* w, const QString& name)
    {
        // With the variable unset or empty, no picture is taken, so the tests run the same without
        // a display folder.
        const QString dir = qEnvironmentVariable("TV_ORDERWIN_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        // Only a window inside an MDI subwindow is resized; otherwise the main window is grabbed
        // at whatever size the window has.
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        for (const QSize size : {QSize(1400, 700), QSize(760, 480)}) {
            if (sub) {
                sub->showNormal();
                sub->resize(size);
            }
            // A few event loop passes let the resize and repaint finish before the grab; the file
            // name ends in the width, e.g. frmAssets-1400.png and frmAssets-760.png.
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(main->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name).arg(size.width())));
        }
    }

    tv::test::AppEnv env;
    std::shared_ptr<tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    std::unique_ptr<frmMain> panel;
    std::unique_ptr<frmMDIMain> main;
};

// Runs the same checks for the buy and the sell window; bid > 0 picks buy orders and bid = 0 sell
// orders, matching how each window splits the table.
TEST_F(OrderWindowsSim, OrderWindowsListEveryOrderWithHandSummedTotals)
{
    struct Case {
        const char* action;
        const char* kind;
        const char* bid;
    } cases[] = {{"mnuMarketOrdersBuy", "frmMarketOrderBuy", "bid > 0"}, {"mnuMarketOrdersSell", "frmMarketOrderSell", "bid = 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Owner condition plus the buy or sell condition, reused for every count below so the
        // database and the window are compared on the same set.
        const QString mine = owner() + QStringLiteral(" AND ") + QLatin1String(c.bid);
        const qint64 valid = env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE %1 AND DateValidThru >= '%2'")
                                           .arg(mine, now()));
        ASSERT_GT(valid, 0) << "the demo world gives the character such orders";
        auto* w = openByMenu<frmMarketOrder>(c.action, c.kind);
        ASSERT_TRUE(w);
        // Opening lists the orders valid from now on.
        EXPECT_EQ(w->EntryCount, int(valid));
        EXPECT_EQ(dataRows(*w->fgrdMarketOrder), int(valid));
        // Each listed row's ID must name exactly one stored order of this owner and kind; a row
        // from another owner or side would give a count of 0.
        for (int r = 1; r < w->fgrdMarketOrder->Rows(); ++r) {
            if (w->fgrdMarketOrder->Model().DataRowOfGridRow(r) < 0)
                continue;
            // The ID cell is displayed with thousands separators, which are stripped so the text
            // can go into the SQL as a plain number.
            ASSERT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE ID = %1 AND %2")
                                        .arg(w->fgrdMarketOrder->TextMatrix(r, frmMarketOrder::ColDBID).remove(u','), mine)),
                      1);
        }

        // Every state, every issue date: every stored order of the owner, totals as summed by hand.
        w->cboState->setCurrentIndex(0);
        // Setting both pickers to 2000-01-01 and the state combo to its first entry widens the
        // filter so every stored order of the owner is expected, not just the currently valid
        // ones.
        w->dtpDateIssue->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        w->dtpDateValidThru->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        w->cmdFilter_Click();
        const qint64 all = env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE %1").arg(mine));
        EXPECT_EQ(w->EntryCount, int(all));
        const cGrid& g = *w->fgrdMarketOrder;
        EXPECT_EQ(dataRows(g), int(all));
        // The stored price and escrow values are summed in the same units Money::fromUnits takes,
        // so the grid's Money values compare exactly with no rounding.
        const Money total = Money::fromUnits(
            env.count(QStringLiteral("SELECT SUM(price * volRemaining) FROM mvnav_tMarketOrders WHERE %1").arg(mine)));
        const Money escrow =
            Money::fromUnits(env.count(QStringLiteral("SELECT SUM(escrow) FROM mvnav_tMarketOrders WHERE %1").arg(mine)));
        EXPECT_EQ(columnSum(g, frmMarketOrder::ColTotal), total);
        EXPECT_EQ(grandTotal(g, frmMarketOrder::ColTotal), total);
        EXPECT_EQ(grandTotal(g, frmMarketOrder::ColEscrow), escrow);
        // The main window's row count text is expected to mirror the active order window's text.
        EXPECT_EQ(main->RowCountText(), w->RowCountText());
        shoot(w, QLatin1String(c.kind));
        w->parentWidget()->close();
    }
}

TEST_F(OrderWindowsSim, ValidThruPickerOnlyMovesBackAndAnEmptyResultClearsTheGrid)
{
    struct Case {
        const char* action;
        const char* kind;
        const char* bid;
        const char* none;
        const char* count;
    } cases[] = {{"mnuMarketOrdersBuy", "frmMarketOrderBuy", "bid > 0", "0 market buy orders found.", "Buy orders: 0"},
                 {"mnuMarketOrdersSell", "frmMarketOrderSell", "bid = 0", "0 market sell orders found.", "Sell orders: 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* w = openByMenu<frmMarketOrder>(c.action, c.kind);
        ASSERT_TRUE(w);
        // State and issue date are opened up first, so only the valid-thru picker decides what is
        // hidden in the steps below.
        w->cboState->setCurrentIndex(0);
        w->dtpDateIssue->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        // A picker after the newest order moves back to that order's end (the newest of this
        // window's orders): nothing is hidden.
        w->dtpDateValidThru->setDateTime(QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
        w->cmdFilter_Click();
        const QString mine = owner() + QStringLiteral(" AND ") + QLatin1String(c.bid);
        // The newest DateValidThru of this owner and side, as text; the picker after filtering
        // must show exactly this value, down to the second.
        const QString newest = scalarText(env, QStringLiteral("SELECT MAX(DateValidThru) FROM mvnav_tMarketOrders WHERE %1").arg(mine));
        EXPECT_EQ(w->dtpDateValidThru->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), newest);
        EXPECT_GT(w->EntryCount, 0);
        // A picker before it stays where it is (never moved forward).
        const QDateTime early(QDate(2001, 2, 3), QTime(4, 5, 6));
        w->dtpDateValidThru->setDateTime(early);
        w->cmdFilter_Click();
        EXPECT_EQ(w->dtpDateValidThru->dateTime(), early);

        // Issued after every order: none found, the grid is cleared and the status says so.
        ASSERT_GT(dataRows(*w->fgrdMarketOrder), 0);
        // An issue date later than any stored order, so the filter finds nothing; the status texts
        // are cleared first so only this filter's message is checked.
        w->dtpDateIssue->setDateTime(QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
        env.ui.statusTexts.clear();
        w->cmdFilter_Click();
        EXPECT_EQ(w->EntryCount, 0);
        // Only the header row remains after clearing, which is why Rows() is 1 and not 0.
        EXPECT_EQ(w->fgrdMarketOrder->Rows(), 1);
        EXPECT_TRUE(env.ui.statusTexts.contains(QLatin1String(c.none)));
        EXPECT_EQ(main->RowCountText(), QLatin1String(c.count));
        w->parentWidget()->close();
    }
}

TEST_F(OrderWindowsSim, HeaderClicksSortInSqlWhereTheyHaveAnOrder)
{
    auto* w = openByMenu<frmMarketOrder>("mnuMarketOrdersSell", "frmMarketOrderSell");
    ASSERT_TRUE(w);
    // Clicking a column without a sort order must leave this text unchanged, so the initial value
    // is kept for comparison.
    const QString initial = w->SQLOrderBy;
    EXPECT_EQ(initial, QLatin1String(frmMarketOrder::InitialOrderBy));
    w->HeaderClicked(frmMarketOrder::ColEscrow);
    EXPECT_EQ(w->SQLOrderBy, initial) << "Escrow has no order";
    w->HeaderClicked(frmMarketOrder::ColPrice);
    // Price sorts descending with type, station and the two volumes as tie-breakers.
    EXPECT_EQ(w->SQLOrderBy, QStringLiteral("ORDER BY price DESC, typeName, stationName, volRemaining, volEntered"));
    // The rows come highest price first (the subtotal rows aside).
    const cGrid& g = *w->fgrdMarketOrder;
    // Starts from a price above any order in the world so the first data row always passes the
    // descending check.
    Money previous = Money::fromIsk(1'000'000'000'000LL);
    for (int r = 1; r < g.Rows(); ++r) {
        if (g.Model().DataRowOfGridRow(r) < 0)
            continue;
        const Money price = g.Model().MoneyMatrix(r, frmMarketOrder::ColPrice);
        EXPECT_LE(price, previous);
        previous = price;
    }
    // The popup's "Sort by" items use the same table.
    w->PopupAction(QStringLiteral("mnuMOSort9"))->trigger();
    EXPECT_EQ(w->SQLOrderBy, QStringLiteral("ORDER BY orderState, typeName, stationName, volRemaining, volEntered"));
}

TEST_F(OrderWindowsSim, OwnerWithoutOrdersGetsNoWindow)
{
    // Removing every buy order leaves the owner without any, so the buy command must only report
    // the empty result and open nothing.
    env.exec(QStringLiteral("DELETE FROM mvnav_tMarketOrders WHERE bid > 0"));
    env.ui.statusTexts.clear();
    main->Action(QStringLiteral("mnuMarketOrdersBuy"))->trigger();
    EXPECT_EQ(main->FindChild(QStringLiteral("frmMarketOrderBuy")), nullptr);
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("0 market buy orders found.")));
    // The sell orders are still there.
    main->Action(QStringLiteral("mnuMarketOrdersSell"))->trigger();
    EXPECT_NE(main->FindChild(QStringLiteral("frmMarketOrderSell")), nullptr);
}

TEST_F(OrderWindowsSim, ItemCommandsOpenTheOrdersOfTheItem)
{
    // Picks some currently valid sell order's item; LIMIT 1 with no ORDER BY takes whichever row
    // the database returns first.
    const int typeID = int(env.count(QStringLiteral("SELECT typeID FROM mvnav_tMarketOrders WHERE %1 AND bid = 0 AND "
                                                    "DateValidThru >= '%2' LIMIT 1")
                                         .arg(owner(), now())));
    ASSERT_GT(typeID, 0);
    ASSERT_TRUE(main->HasItemCommand(frmMDIMain::ItemCommand::SellOrders));
    // The item command opens the sell window already filtered to the given typeID through the item
    // combo.
    main->RunItemCommand(frmMDIMain::ItemCommand::SellOrders, typeID);
    auto* w = qobject_cast<frmMarketOrder*>(main->FindChild(QStringLiteral("frmMarketOrderSell")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cboItem->currentData().toInt(), typeID);
    // ItemID carries the requested item only into the first fill and is expected to be reset to 0
    // afterwards.
    EXPECT_EQ(w->ItemID, 0) << "used once";
    ASSERT_GT(dataRows(*w->fgrdMarketOrder), 0);
    for (int r = 1; r < w->fgrdMarketOrder->Rows(); ++r) {
        const int d = w->fgrdMarketOrder->Model().DataRowOfGridRow(r);
        if (d >= 0) {
            EXPECT_EQ(w->fgrdMarketOrder->Model().Data().intValue(d, frmMarketOrder::ColItemID), typeID);
        }
    }
    // The order popup offers the item's market info; its own window kinds are not offered.
    w->GridMouseRow = 1;
    while (w->GridMouseRow < w->fgrdMarketOrder->Rows() && w->fgrdMarketOrder->IsSubtotal(w->GridMouseRow))
        ++w->GridMouseRow;
    w->PreparePopup();
    EXPECT_TRUE(w->PopupAction(QStringLiteral("mnuMOMarketInfo"))->isEnabled());
    // The sell window's popup does not show the item command for buy orders.
    EXPECT_FALSE(w->PopupAction(QStringLiteral("mnuMOBuyOrders"))->isVisible());
}

TEST_F(OrderWindowsSim, FailedOrderUpdateKeepsTheStoredOrdersAndSaysWhy)
{
    auto* w = openByMenu<frmMarketOrder>("mnuMarketOrdersBuy", "frmMarketOrderBuy");
    ASSERT_TRUE(w);
    const QString countAll = QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE %1").arg(owner());
    const qint64 before = env.count(countAll);
    const int shown = w->EntryCount;
    // Every request for the character market orders page now answers with HTTP 503 until
    // clearFaults.
    tv::sim::FaultRule fault;
    fault.path = "/char/MarketOrders.xml.aspx";
    fault.kind = tv::sim::FaultKind::HttpStatus;
    fault.httpStatus = 503;
    server->addFault(fault);
    // Without expiring the cache the update could be served from stored pages and never reach the
    // faulting server.
    expireCache();
    env.ui.statusTexts.clear();
    w->cmdUpdate_Click();
    // The failed download must leave the stored orders untouched and the window's count as it was,
    // and the last status text must carry the HTTP status.
    EXPECT_EQ(env.count(countAll), before);
    EXPECT_EQ(w->EntryCount, shown);
    ASSERT_FALSE(env.ui.statusTexts.isEmpty());
    EXPECT_TRUE(env.ui.statusTexts.last().contains(QStringLiteral("503"))) << env.ui.statusTexts.last().toStdString();
    EXPECT_FALSE(env.ui.statusTexts.contains(QStringLiteral("Done retrieving data.")));

    // The server answers again: the orders are downloaded anew.
    server->clearFaults();
    expireCache();
    env.ui.statusTexts.clear();
    w->cmdUpdate_Click();
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Done retrieving data.")));
    EXPECT_EQ(env.count(countAll), before);
}

// Adds helpers for the assets window, which filters by its value source and value type combos as
// well as by owner.
class AssetWindowSim : public OrderWindowsSim
{
protected:
    // Opening the window and then running an update makes sure the assets are downloaded before
    // the checks; a null window is passed on to the caller's ASSERT.
    frmAssets* openWithAssets()
    {
        auto* w = openByMenu<frmAssets>("mnuAssets", "frmAssets");
        if (w)
            w->cmdUpdate_Click();
        return w;
    }
    // The owner condition prefixed with the alias a, because listable() joins several tables that
    // could share column names.
    QString mine() const { return QStringLiteral("a.") + WhereSQLChar(*gobjApp->CurrentChar); }
    // The assets that can be listed: a price row of the window's source and kind, a known
    // station and region.
    QString listable(int source, int type) const
    {
        return QStringLiteral("FROM mvnav_tAssets a JOIN mvnav_tItemValue v ON v.typeID = a.typeID AND v.ValueSource = %1 "
                              "AND v.ValueType = %2 JOIN invTypes t ON t.typeID = a.typeID JOIN staStations s ON "
                              "s.stationID = a.stationID JOIN mapRegions r ON r.regionID = a.regionID WHERE %3")
            .arg(source)
            .arg(type)
            .arg(mine());
    }
};

// Expects two different numbers: EntryCount covers every stored asset of the owner, while the grid
// only lists those passing the listable() joins.
TEST_F(AssetWindowSim, ListsTheOwnersPricedAssetsAndCountsTheOthers)
{
    frmAssets* w = openWithAssets();
    ASSERT_TRUE(w);
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Done retrieving data.")));
    const qint64 stored = env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets a WHERE %1").arg(mine()));
    ASSERT_GT(stored, 0);
    EXPECT_EQ(w->EntryCount, int(stored)) << "every asset is counted";
    // Value source and type are read from the window's own combos, so the SQL counts use exactly
    // the window's current choice.
    const int source = w->cboValueSource->currentData().toInt(), type = w->cboValueType->currentData().toInt();
    const qint64 listed = env.count(QStringLiteral("SELECT COUNT(*) ") + listable(source, type));
    EXPECT_GT(listed, 0);
    // Assets that fail the station or region join are counted by EntryCount but not listed, so
    // listed must be strictly below stored.
    EXPECT_LT(listed, stored) << "the demo world has assets in space, which are not listed";
    const cGrid& g = *w->fgrdAssets;
    EXPECT_EQ(dataRows(g), int(listed));
    const Money total = Money::fromUnits(env.count(QStringLiteral("SELECT SUM(v.ItemValue * a.quantity) ") + listable(source, type)));
    EXPECT_EQ(columnSum(g, frmAssets::ColTotal), total);
    EXPECT_EQ(grandTotal(g, frmAssets::ColTotal), total);
    // The count text uses English grouping, e.g. "Assets: 1,234".
    EXPECT_EQ(main->RowCountText(), QStringLiteral("Assets: ") + QLocale(QLocale::English).toString(stored));

    // Blueprint copies are marked.
    const qint64 copies = env.count(QStringLiteral("SELECT COUNT(*) ") + listable(source, type) + QStringLiteral(" AND a.rawQuantity = -2"));
    int marked = 0;
    for (int r = 1; r < g.Rows(); ++r)
        marked += g.Model().DataRowOfGridRow(r) >= 0 && g.TextMatrix(r, frmAssets::ColItem).endsWith(QStringLiteral(" (Copie)"));
    EXPECT_EQ(marked, int(copies));
    shoot(w, QStringLiteral("frmAssets"));
}

TEST_F(AssetWindowSim, IskFilterAppliesEveryOperatorAndRefusesText)
{
    frmAssets* w = openWithAssets();
    ASSERT_TRUE(w);
    const int source = w->cboValueSource->currentData().toInt(), type = w->cboValueType->currentData().toInt();
    // Some prices, so that "=" and ">" have something to tell apart.
    ASSERT_GT(env.count(QStringLiteral("SELECT COUNT(*) ") + listable(source, type)), 1);
    // Gives the first two types of the chosen source and type the same stored value, so "= 2500"
    // has matches and ">" has at least one row above the limit.
    env.exec(QStringLiteral("UPDATE mvnav_tItemValue SET ItemValue = 25000000 WHERE typeID IN (SELECT typeID FROM "
                            "mvnav_tItemValue WHERE ValueSource = %1 AND ValueType = %2 ORDER BY typeID LIMIT 2) "
                            "AND ValueSource = %1 AND ValueType = %2")
                 .arg(source)
                 .arg(type));
    struct Case {
        const char* op;
        const char* amount;
        const char* condition;
    } cases[] = {
        {"=", "0", "v.ItemValue = 0"},       {"<>", "0", "v.ItemValue <> 0"},
        {">", "1000", "v.ItemValue > 10000000"}, {"=", "2500", "v.ItemValue = 25000000"},
        {"<", "1000", "v.ItemValue < 10000000"}, {"=", "", "1 = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.amount);
        w->cboISK1->setCurrentText(QLatin1String(c.op));
        w->txtISK->setText(QLatin1String(c.amount));
        w->cmdFilter_Click();
        EXPECT_EQ(dataRows(*w->fgrdAssets),
                  int(env.count(QStringLiteral("SELECT COUNT(*) ") + listable(source, type) + QStringLiteral(" AND ")
                                + QLatin1String(c.condition))));
    }
    // Text that is no amount (the box keeps a lone sign while the user types): refused, the
    // rows stay.
    const int rows = w->fgrdAssets->Rows();
    // The ASSERT checks that the box really holds the lone "-", so the filter below sees text that
    // is no number.
    w->txtISK->setText(QStringLiteral("-"));
    ASSERT_EQ(w->txtISK->text(), QStringLiteral("-"));
    env.ui.statusTexts.clear();
    w->cmdFilter_Click();
    EXPECT_EQ(w->fgrdAssets->Rows(), rows);
    ASSERT_FALSE(env.ui.statusTexts.isEmpty());
    EXPECT_TRUE(env.ui.statusTexts.last().contains(QStringLiteral("not a number")));
}

TEST_F(AssetWindowSim, SetItemPriceUpdatesTheItemsRowsAndTheSubtotals)
{
    frmAssets* w = openWithAssets();
    ASSERT_TRUE(w);
    cGrid& g = *w->fgrdAssets;
    int row = 1;
    while (row < g.Rows() && g.Model().DataRowOfGridRow(row) < 0)
        ++row;
    ASSERT_LT(row, g.Rows());
    const auto& data = g.Model().Data();
    // The first data row's item, used below to find every row of the same item.
    const qint64 typeID = data.intValue(g.Model().DataRowOfGridRow(row), frmAssets::ColItemID);

    // No number: refused with a status text, nothing changes.
    const Money before = *grandTotal(g, frmAssets::ColTotal);
    // Replaces the price dialog with a function returning text that is no number, so SetItemPrice
    // must refuse it without touching any row.
    w->m_askPrice = [](const QString&, const QString&, const QString&) { return QStringLiteral("lots"); };
    w->GridMouseRow = row;
    w->SetItemPrice();
    EXPECT_TRUE(env.ui.statusTexts.last().contains(QStringLiteral("not a number")));
    EXPECT_EQ(*grandTotal(g, frmAssets::ColTotal), before);

    QString asked;
    // Records what the dialog was asked with and answers 1500; the expected prompt shows the item
    // name and an initial value of "0".
    w->m_askPrice = [&](const QString& title, const QString& prompt, const QString& value) {
        asked = title + u'|' + prompt + u'|' + value;
        return QStringLiteral("1500");
    };
    const int rowsBefore = g.Rows();
    w->GridMouseRow = row;
    w->SetItemPrice();
    EXPECT_EQ(asked, QStringLiteral("Set item price|Item price for ") + g.TextMatrix(row, frmAssets::ColItem) + QStringLiteral("|0"));
    // The grid is updated in place: the row count stays the same, so the subtotal rows are
    // recalculated rather than the grid refilled.
    EXPECT_EQ(g.Rows(), rowsBefore) << "no refill";
    Money expected;
    // Each row of the item must show price 1500 and total 1500 × quantity with the set-by column
    // 1, while every row's total is summed to recheck the grand total.
    int itemRows = 0;
    for (int r = 1; r < g.Rows(); ++r) {
        const int d = g.Model().DataRowOfGridRow(r);
        if (d < 0)
            continue;
        if (data.intValue(d, frmAssets::ColItemID) == typeID) {
            ++itemRows;
            EXPECT_EQ(g.Model().MoneyMatrix(r, frmAssets::ColPrice), Money::fromIsk(1500));
            EXPECT_EQ(g.Model().MoneyMatrix(r, frmAssets::ColTotal),
                      Money::fromIsk(1500) * data.intValue(d, frmAssets::ColQuantity));
            EXPECT_EQ(data.intValue(d, frmAssets::ColSetBy), 1);
        }
        expected += g.Model().MoneyMatrix(r, frmAssets::ColTotal);
    }
    EXPECT_GT(itemRows, 0);
    EXPECT_EQ(grandTotal(g, frmAssets::ColTotal), expected) << "the subtotals were rebuilt";
    // The stored value is 1500 × 10000 = 15000000, marked as user set, the same factor the filter
    // cases use.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = %1 AND ItemValue = 15000000 "
                                       "AND UserSet = 1")
                            .arg(typeID)),
              12);
}

TEST_F(AssetWindowSim, FailedAssetUpdateKeepsTheStoredAssetsAndSaysWhy)
{
    frmAssets* w = openWithAssets();
    ASSERT_TRUE(w);
    const QString countMine = QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets a WHERE %1").arg(mine());
    const qint64 before = env.count(countMine);
    ASSERT_GT(before, 0);
    tv::sim::FaultRule fault;
    fault.path = "/char/AssetList.xml.aspx";
    // A truncated XML body instead of an HTTP error, so the failure comes from reading the answer,
    // not from the status.
    fault.kind = tv::sim::FaultKind::TruncatedXml;
    server->addFault(fault);
    expireCache();
    env.ui.statusTexts.clear();
    w->cmdUpdate_Click();
    EXPECT_EQ(env.count(countMine), before);
    EXPECT_EQ(w->EntryCount, int(before));
    ASSERT_FALSE(env.ui.statusTexts.isEmpty());
    EXPECT_FALSE(env.ui.statusTexts.last().isEmpty());
    EXPECT_FALSE(env.ui.statusTexts.contains(QStringLiteral("Done retrieving data.")));
    // After the failure the window must be enabled again and not left busy.
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Busy);
}

TEST_F(AssetWindowSim, UpdateItemValuesPricesFromOwnTradesAndEveCentral)
{
    frmAssets* w = openWithAssets();
    ASSERT_TRUE(w);
    env.ui.statusTexts.clear();
    w->cmdUpdateValue_Click();
    // The expected message counts every distinct asset type in the table, formatted with English
    // grouping.
    const qint64 types = env.count(QStringLiteral("SELECT COUNT(DISTINCT typeID) FROM mvnav_tAssets"));
    const QString done = QStringLiteral("Done. Updated ") + QLocale(QLocale::English).toString(types) + QStringLiteral(" item values.");
    // The done message has to appear at least twice, one per pricing pass; the join of all texts
    // is printed on failure.
    EXPECT_GE(env.ui.statusTexts.count(done), 2) << env.ui.statusTexts.join(u'\n').toStdString();
    // Rows with ValueSource 1 that are not user set must exist after the update.
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tItemValue WHERE ValueSource = 1 AND UserSet = 0")), 0);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(OrderWindowsSim, MarketInfoAsksEveryTimeAndKeepsAFailureReadable)
{
    // Some traded item from the wallet transactions; the market info window is opened for it
    // through the item command.
    const int typeID = int(env.count(QStringLiteral("SELECT typeID FROM mvnav_tWalletTransactions LIMIT 1")));
    ASSERT_GT(typeID, 0);
    ASSERT_TRUE(main->HasItemCommand(frmMDIMain::ItemCommand::MarketInfo));
    main->RunItemCommand(frmMDIMain::ItemCommand::MarketInfo, typeID);
    auto* w = qobject_cast<frmEVECentral*>(main->FindChild(QStringLiteral("frmEVECentral")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("EVE Central market info"));
    // Index 0 is the "<All>" entry; the remaining entries come from the regions of the
    // transactions.
    EXPECT_EQ(w->cboRegion->itemText(0), QStringLiteral("<All>"));
    EXPECT_GT(w->cboRegion->count(), 1) << "the regions of the transactions";

    struct Case {
        const char* hours;
        const char* minQ;
        int region; // combo index
        const char* params;
    } cases[] = {{"0", "0", 0, ""}, {"abc", "5", 0, "&minQ=5"}, {"24", "0", 1, "&regionlimit=R&hours=24"}};
    for (const Case& c : cases) {
        w->txtHours->setText(QLatin1String(c.hours));
        w->txtMinQ->setText(QLatin1String(c.minQ));
        w->cboRegion->setCurrentIndex(c.region);
        QString expected = QStringLiteral("typeid=%1").arg(typeID) + QLatin1String(c.params);
        expected.replace(QStringLiteral("=R"), QStringLiteral("=") + w->cboRegion->currentData().toString());
        EXPECT_EQ(w->Params(), expected);
    }
    w->cboRegion->setCurrentIndex(0);
    w->txtHours->setText(QStringLiteral("0"));
    w->txtMinQ->setText(QStringLiteral("0"));
    // The log is cleared so only the two requests below are counted, and both must reach the
    // server although they ask the same thing.
    server->clearRequestLog();
    w->cmdGetData_Click();
    w->cmdGetData_Click();
    int asked = 0;
    for (const auto& r : server->requestLog())
        asked += r.path == "/api/marketstat";
    EXPECT_EQ(asked, 2) << "no caching";
    const cGrid& g = *w->fgrdEVECentral;
    // The grid has labels in column 0; row 5 holds the volume and row 6 a price value ending in "
    // ISK".
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("Item name"));
    EXPECT_EQ(g.TextMatrix(5, 0), QStringLiteral("Volume"));
    EXPECT_FALSE(g.TextMatrix(5, 1).isEmpty());
    EXPECT_TRUE(g.TextMatrix(6, 1).endsWith(QStringLiteral(" ISK")));
    shoot(w, QStringLiteral("frmEVECentral"));

    tv::sim::FaultRule fault;
    fault.path = "/api/marketstat";
    fault.kind = tv::sim::FaultKind::HttpStatus;
    fault.httpStatus = 500;
    server->addFault(fault);
    env.ui.statusTexts.clear();
    w->cmdGetData_Click();
    // After a failed request the value cells of rows 5 to 10, columns 1 to 3, must be empty rather
    // than keep the earlier answer.
    for (int r = 5; r <= 10; ++r)
        for (int c = 1; c < 4; ++c)
            EXPECT_TRUE(g.TextMatrix(r, c).isEmpty()) << r << "," << c;
    ASSERT_FALSE(env.ui.statusTexts.isEmpty());
    EXPECT_TRUE(env.ui.statusTexts.last().startsWith(QStringLiteral("HTTP Error: 500"))) << env.ui.statusTexts.last().toStdString();

    // Esc closes the window.
    QPointer<QWidget> sub = w->parentWidget();
    QTest::keyClick(w->txtHours, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(!sub || !sub->isVisible());
    EXPECT_EQ(main->FindChild(QStringLiteral("frmEVECentral")), nullptr);
}

} // namespace
