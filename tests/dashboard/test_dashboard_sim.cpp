// The program's shell with the dashboard at start-up against the simulator's demo world: the
// main window opens the dashboard, a retrieval from the character panel refreshes it, and
// every tab is filled. The windows and charts are saved as PNGs under the build folder
// (artifacts/).
#include "app/DesktopShell.h"
#include "model/DemoAccounts.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "ui/WidgetUi.h"
#include "ui/frmDashboard.h"
#include "ui/frmMDIMain.h"
#include "ui/frmMain.h"
#include "ui/frmWalletStatistic.h"
#include "ui/grid/Grid.h"

#include "Server.h"
#include "World.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLineSeries>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPieSeries>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// mkpath also succeeds when the folder exists; TV_DASH_ARTIFACTS must be a string literal, since
// it is joined with "/" at compile time.
QString Artifact(const QString& name)
{
    QDir().mkpath(QStringLiteral(TV_DASH_ARTIFACTS));
    return QStringLiteral(TV_DASH_ARTIFACTS "/") + name;
}

// A fixed number of event-loop passes lets queued updates run; it does not wait for any particular
// condition.
void Settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

TEST(DashboardSim, OpensAtStartUpAndIsFilledAfterARetrieval)
{
    // The application log connection and an empty current account, so the demo accounts installed
    // below supply the characters.
    tv::test::AppEnv env(tv::test::AppEnv::LogConnection::App, tv::test::AppEnv::CurrentAccount::Empty);
    tv::sim::WorldOptions o;
    // A fixed seed gives the same demo world on every run.
    o.seed = 7;
    auto world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
    tv::sim::Server server(world);
    ASSERT_TRUE(server.start());
    // The program's API calls go to the local simulator.
    env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
    env.app->ShowDashboardOnStartup = true;
    env.app->ShowTotalInRevChart = true;
    env.app->RevenuePastDays = 14;
    QList<cDemoAccount> demo;
    // One demo account per simulator account, its character and corporation keys looked up by
    // index in world->keys; names are numbered from 1.
    for (size_t a = 0; a < world->accounts.size(); ++a) {
        const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
        const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
        demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                 corp.keyID, QString::fromStdString(corp.vCode)});
    }
    InstallDemoAccounts(demo);

    cWidgetUi widgetUi;
    cDesktopShell shell(widgetUi);
    ASSERT_TRUE(shell.Seam()->loadMainWindow());
    frmMDIMain* main = shell.MainWindow();
    ASSERT_TRUE(main);
    main->resize(1400, 900);
    auto* dash = qobject_cast<frmDashboard*>(main->FindChild(QStringLiteral("frmDashboard")));
    ASSERT_TRUE(dash) << "the dashboard opens at start-up";
    // One column means only the label column: no day columns before a retrieval.
    EXPECT_EQ(dash->fgrdDashboardWT->Cols(), 1) << "nothing retrieved yet";
    // "&Quick briefing" while it is open does not open a second one.
    main->Action(QStringLiteral("mnuQuickBriefing"))->trigger();
    // Counts dashboards among the MDI subwindows after the menu entry fired; it must still be one.
    int dashboards = 0;
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
        dashboards += qobject_cast<frmDashboard*>(sub->widget()) ? 1 : 0;
    EXPECT_EQ(dashboards, 1);

    auto* panel = main->findChild<frmMain*>();
    ASSERT_TRUE(panel);
    // The retrieval needs a valid current character, which start-up takes from the demo accounts.
    ASSERT_TRUE(gobjApp->CurrentChar && gobjApp->CurrentChar->IsValid());
    panel->cmdGetWalletChar_Click();
    Settle();

    // Every tab filled by the refresh after the retrieval.
    EXPECT_GT(dash->fgrdDashboardWT->Cols(), 2) << "day columns and the total";
    // The last column is the Total, the label column the first.
    EXPECT_EQ(dash->fgrdDashboardWT->Model().ColHeader(dash->fgrdDashboardWT->Cols() - 1), QStringLiteral("Total"));
    EXPECT_GT(dash->fgrdDashboardWJ->Cols(), 2);
    // Three series because ShowTotalInRevChart is on; the line has one point per day column, i.e.
    // all columns minus the label and the Total.
    const auto series = dash->Chart(0)->series();
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(qobject_cast<QLineSeries*>(series[0])->count(), dash->fgrdDashboardWT->Cols() - 2);
    for (int c = 1; c <= 2; ++c) {
        // The two top charts are shown once data exists.
        EXPECT_FALSE(dash->chrtDashboard[size_t(c)]->isHidden()) << c;
        auto* pie = qobject_cast<QPieSeries*>(dash->Chart(c)->series().value(0));
        ASSERT_TRUE(pie) << c;
        EXPECT_GT(pie->count(), 0) << c;
    }
    EXPECT_GT(dash->EntryCount, 0) << "the demo world has sold-out orders";
    // Rows counts the header row as well, so it exceeds the entry count even without subtotal
    // rows.
    EXPECT_EQ(dash->fgrdDashboardMA->Rows() > dash->EntryCount, true);

    // The dashboard's parent is its MDI subwindow; maximizing it gives the screenshots a full-size
    // layout.
    auto* sub = qobject_cast<QMdiSubWindow*>(dash->parentWidget());
    ASSERT_TRUE(sub);
    sub->showMaximized();
    for (int t = 0; t < dash->tbsDashboard->count(); ++t) {
        dash->tbsDashboard->setCurrentIndex(t);
        Settle();
        EXPECT_TRUE(main->grab().save(Artifact(QStringLiteral("demo-dashboard-tab%1.png").arg(t))));
    }
    // Chart c is grabbed after its tab is made current, so the view is laid out before the grab.
    for (int c = 0; c < 3; ++c) {
        dash->tbsDashboard->setCurrentIndex(c);
        Settle();
        EXPECT_TRUE(dash->chrtDashboard[size_t(c)]->grab().save(Artifact(QStringLiteral("demo-chart%1.png").arg(c))));
    }

    // The statistics window from its menu entry, on the demo data.
    main->Action(QStringLiteral("mnuWalletStatistics"))->trigger();
    auto* stat = qobject_cast<frmWalletStatistic*>(main->FindChild(QStringLiteral("frmWalletStatistic")));
    ASSERT_TRUE(stat);
    // Sixty days back, and index 1 selects Items, as the comment states.
    stat->dtpDateFrom->setDateTime(QDateTime(QDate::currentDate().addDays(-60), QTime(0, 0)));
    stat->cboWalletStatistic->setCurrentIndex(1); // Items
    stat->cmdGo->click();
    // Grid row 1 is left blank, so row 2 holds the first ranked entry.
    EXPECT_GT(stat->fgrdWalletStatistic->Model().TextMatrix(2, 1).size(), 0);
    qobject_cast<QMdiSubWindow*>(stat->parentWidget())->showMaximized();
    Settle();
    EXPECT_TRUE(main->grab().save(Artifact(QStringLiteral("demo-walletstatistic.png"))));

    // A character switch refreshes the dashboard for the new character.
    const QString before = dash->windowTitle();
    // A switch is only possible with more than one character; the modulo wraps the last index to
    // the first.
    if (panel->cboMainChar->count() > 1) {
        panel->cboMainChar->setCurrentIndex((panel->cboMainChar->currentIndex() + 1) % panel->cboMainChar->count());
        // setCurrentIndex alone does not emit activated, which the panel reacts to, so it is
        // emitted by hand.
        emit panel->cboMainChar->activated(panel->cboMainChar->currentIndex());
        Settle();
        EXPECT_NE(dash->windowTitle(), before);
        EXPECT_TRUE(dash->windowTitle().startsWith(gobjApp->CurrentChar->EVECharName));
    }

    // Deleted directly since the test environment owns the application object.
    delete main; // without the shutdown: the test environment owns the application object
    // The simulator is stopped only after the window that used it is gone.
    server.stop();
}

} // namespace
