// The transactions window on data retrieved from the simulator; with TV_WT_SCREENSHOT set
// the window is saved as a PNG there (run under a real display server to look at it).
#include "model/DemoAccounts.h"
#include "model/CharSelection.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "ui/frmMain.h"
#include "ui/frmMDIMain.h"
#include "ui/frmWalletTransaction.h"
#include "ui/grid/Grid.h"

#include "Server.h"
#include "World.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QMdiSubWindow>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

TEST(WTWindowSim, ShowsTheRetrievedTransactions)
{
    tv::test::AppEnv env;
    tv::sim::WorldOptions o;
    o.seed = 3;
    auto world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
    tv::sim::Server server(world);
    ASSERT_TRUE(server.start());
    env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
    // The date-from picker's value is read back below to build the expected count, so the query
    // uses whatever start date the window actually applied.
    env.app->DefaultDateFrom = 30;
    env.app->WTColorAmounts = true;
    QList<cDemoAccount> demo;
    // Builds one demo account per simulated account, pairing its character and corporation keys,
    // both looked up by index into world->keys.
    for (size_t a = 0; a < world->accounts.size(); ++a) {
        const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
        const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
        demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                 corp.keyID, QString::fromStdString(corp.vCode)});
    }
    InstallDemoAccounts(demo);
    frmMain panel;
    panel.MainInit(true);
    // Retrieval must happen before the window opens; the asserted CurrentChar also supplies the
    // WHERE clause below.
    panel.cmdGetWalletChar_Click();
    ASSERT_TRUE(gobjApp->CurrentChar);

    frmMDIMain main;
    main.resize(1500, 820);
    main.show();
    frmWalletTransaction* w = OpenWalletTransactions(&main);
    ASSERT_TRUE(w);
    const QString sel = WhereSQLChar(*gobjApp->CurrentChar);
    // Counts the rows straight from the database with the same filter: this character, not
    // ignored, and dated at or after the picker's value formatted as yyyy-MM-dd hh:mm:ss.
    const qint64 expected = env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE %1 AND WTIgnore = 0 "
                                                     "AND transactionDateTime >= '%2'")
                                          .arg(sel, w->dtpDateFrom->dateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    EXPECT_GT(expected, 0);
    EXPECT_EQ(w->EntryCount, int(expected));
    EXPECT_EQ(main.RowCountText(), w->RowCountText());
    // Strictly greater: the grid holds more rows than there are entries.
    EXPECT_GT(w->fgrdWalletTransaction->Rows(), int(expected));

    // The window lives inside an MDI subwindow, and that subwindow is what gets maximized.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    sub->showMaximized();
    // Pumping the event loop repeatedly lets layout and painting settle before the grab.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const QString shot = qEnvironmentVariable("TV_WT_SCREENSHOT");
    if (!shot.isEmpty()) {
        EXPECT_TRUE(main.grab().save(shot));
    }
}

} // namespace
