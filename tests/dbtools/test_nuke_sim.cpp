// A reset of all user data followed by a new retrieval from the simulator gives the data of a
// first retrieval into a new database: same rows, same record numbers.
#include "model/DataRetrieval.h"
#include "model/EVEChar.h"
#include "model/DemoAccounts.h"
#include "model/WalletOwner.h"
#include "ui/frmDBMaintenance.h"
#include "ui/frmSQLQuery.h"

#include "DbToolsTestUtil.h"
#include "ui/grid/Grid.h"
#include "support/AppTestEnv.h"

#include "Server.h"
#include "World.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

QList<cDemoAccount> demoAccounts(const tv::sim::World& world)
{
    QList<cDemoAccount> demo;
    for (size_t a = 0; a < world.accounts.size(); ++a) {
        const auto& ck = world.keys[size_t(world.accounts[a].characterKey)];
        const auto& corp = world.keys[size_t(world.accounts[a].corporationKey)];
        demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                 corp.keyID, QString::fromStdString(corp.vCode)});
    }
    return demo;
}

void retrieveAll(tv::db::Connection& con)
{
    const auto owners = LoadWalletOwners(con);
    ASSERT_TRUE(owners);
    ASSERT_FALSE(owners->isEmpty());
    for (const cWalletOwner& owner : *owners) {
        if (owner.IsVirtual)
            continue;
        for (RetrievalKind kind : {RetrievalKind::Personal, RetrievalKind::Corporation}) {
            const cRetrievalResult r = RetrieveCharacterData(owner, kind);
            ASSERT_FALSE(r.failed()) << r.failures.join(u'\n').toStdString();
        }
    }
}

// The user's data as a first retrieval leaves it; times of the import and of the page
// cache differ from run to run, the log is the program's own.
QMap<QString, tv::test::TableSnapshot> retrievedData(tv::db::Connection& con)
{
    auto s = tv::test::SnapshotTables(con, {QStringLiteral("DateImported"), QStringLiteral("DateCachedUntil"),
                                            QStringLiteral("XMLFile")});
    s.remove(QStringLiteral("tApplicationLog"));
    s.remove(QStringLiteral("sqlite_stat1"));
    return s;
}

TEST(NukeSim, ARetrievalAfterTheResetGivesTheFirstRetrievalsData)
{
    tv::test::AppEnv env(tv::test::AppEnv::LogConnection::App, tv::test::AppEnv::CurrentAccount::Empty);
    tv::sim::WorldOptions o;
    o.seed = 5;
    // The history is anchored when the world is made: both retrievals see the same one.
    auto world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
    tv::sim::Server server(world);
    ASSERT_TRUE(server.start());
    env.app->EVEApiBaseURL = QString::fromStdString(server.baseUrl());
    env.db.con().close();

    const auto fresh = retrievedData(env.con());
    InstallDemoAccounts(demoAccounts(*world));
    retrieveAll(env.con());
    const auto first = retrievedData(env.con());
    ASSERT_GT(first.value(QStringLiteral("mvnav_tWalletTransactions")).rows, 0);
    ASSERT_GT(first.value(QStringLiteral("mvnav_tWalletJournal")).rows, 0);
    ASSERT_GT(first.value(QStringLiteral("mvnav_tMarketOrders")).rows, 0);
    ASSERT_NE(first, fresh);
    {
        // The query window on the demo's data, with the current character's ids.
        const auto owners = LoadWalletOwners(env.con());
        ASSERT_TRUE(owners && !owners->isEmpty());
        ASSERT_TRUE(env.app->CurrentChar->Load(owners->first().CharRecordID));
        std::unique_ptr<frmSQLQuery> w(OpenSQLQuery());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->txtEVECharID->text(), QString::number(env.app->CurrentChar->EVECharID));
        w->txtQuery->setPlainText(QStringLiteral("SELECT issuedDateTime, typeID, price, escrow, volRemaining, characterName "
                                                 "FROM mvnav_tMarketOrders ORDER BY issuedDateTime DESC"));
        w->cmdOK->click();
        EXPECT_GT(w->fgrdSQLQuery->Rows(), 1);
        const QString dir = qEnvironmentVariable("TV_DBTOOLS_SCREENSHOTS");
        if (!dir.isEmpty()) {
            w->lstTables->setCurrentRow(11);
            w->lstTables_Click(w->lstTables->currentItem());
            w->resize(1100, 700);
            w->show();
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QStringLiteral("frmSQLQuery-demo.png"))));
        }
    }

    frmDBMaintenanceHelper::PurgePauseMs = 0;
    frmDBMaintenance dlg;
    dlg.Hooks.CompanionRunning = [] { return false; };
    dlg.optDBMaintenanceType[6]->setChecked(true);
    env.ui.answers = {IUserInterface::Yes};
    dlg.cmdGo->click();
    ASSERT_EQ(env.ui.messages.last().text, QStringLiteral("All data has been deleted."));
    ASSERT_TRUE(env.app->DBCon()->isOpen());
    // As new: nothing of the user's is left (the log table holds the reset's own entries).
    EXPECT_EQ(retrievedData(env.con()), fresh);

    InstallDemoAccounts(demoAccounts(*world));
    retrieveAll(env.con());
    EXPECT_EQ(retrievedData(env.con()), first);
    server.stop();
}

} // namespace
