/*
 * Tests the character panel frmMain in four settings: a table check of its duration formatter, a
 * run against an empty database with an unreachable API address, the retrieval button while the
 * companion lock is held, and a fixture that serves a simulated world over HTTP. The fixture
 * installs the world's keys as demo accounts; its tests then check balances, server status,
 * retrieval, corporation division names, faulted pages and account switching. Each test builds its
 * own tv::test::AppEnv, whose ui side collects the message boxes and status texts that the checks
 * read.
 */
#include "core/CompanionLock.h"
#include "model/DemoAccounts.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"
#include "ui/frmMain.h"

#include "Server.h"
#include "World.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Units break down from days to seconds: 3661 = 3600 + 60 + 1 gives one hour, one minute and one
// second, and 93605 = 86400 + 7200 + 5 gives one day, two hours, zero minutes and five seconds.
// Leading zero units are dropped, but once a larger unit appears every smaller one is shown even
// when zero. Days never roll over into a larger unit, as the 400-day case shows.
TEST(CharacterPanel, DurationText)
{
    struct Case {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {3661, "1 hour(s), 1 minute(s), 1 second(s)"},
        {90, "1 minute(s), 30 second(s)"},
        {5, "5 second(s)"},
        {0, "0 second(s)"},
        {93605, "1 day(s), 2 hour(s), 0 minute(s), 5 second(s)"},
        {86400 * 400 + 60, "400 day(s), 0 hour(s), 1 minute(s), 0 second(s)"},
    };
    // Streaming the seconds names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(frmMain::DurationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(CharacterPanel, EmptyDatabaseGivesTheFirstTimeAdviceOnce)
{
    tv::test::AppEnv env;
    frmMain panel;
    int optionsOpened = 0;
    // On an empty database MainInit opens the options through this hook, so a counter replaces it
    // to prove it runs exactly once.
    panel.m_openOptions = [&] { ++optionsOpened; };
    // With no server to answer, the status labels must come out as Offline and 0, and
    // initialisation must still finish and start the refresh timer.
    env.app->EVEApiBaseURL = QStringLiteral("http://127.0.0.1:1"); // nothing listens there
    panel.MainInit(true);
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_EQ(env.ui.messages[0].title, QStringLiteral("First time user advice"));
    EXPECT_TRUE(env.ui.messages[0].text.startsWith(QStringLiteral("It appears that this is the first time that you use Tallyvane")));
    EXPECT_TRUE(env.ui.messages[0].text.endsWith(QStringLiteral("\n\nThe following screen can also be accessed via Extras -> Options")));
    EXPECT_EQ(optionsOpened, 1);
    EXPECT_EQ(panel.cboMainAccount->count(), 0);
    EXPECT_EQ(panel.lblServerStatus[0]->text(), QStringLiteral("Offline"));
    EXPECT_EQ(panel.lblServerStatus[1]->text(), QStringLiteral("0"));
    EXPECT_EQ(panel.lblMainCharInfo[2]->text(), QStringLiteral("<Wallet balance>"));
    EXPECT_TRUE(panel.timRefresh->isActive());
    // 360000 ms is a six-minute refresh period, which is started even while offline.
    EXPECT_EQ(panel.timRefresh->interval(), 360000);
    // A second MainInit in the same run must not repeat the advice.
    panel.MainInit(true);
    EXPECT_EQ(env.ui.messages.size(), 1) << "at most once per run";
}

TEST(CharacterPanel, CompanionLockDisablesRetrieval)
{
    tv::test::AppEnv env;
    frmMain panel;
    // Setting the flag disables the retrieval button and replaces its caption; clearing it
    // restores both, including the & mnemonic.
    panel.SetCompanionRunning(true);
    EXPECT_FALSE(panel.cmdGetWalletChar->isEnabled());
    EXPECT_EQ(panel.cmdGetWalletChar->text(), QStringLiteral("Qor Dodozizorevedi running"));
    panel.SetCompanionRunning(false);
    EXPECT_TRUE(panel.cmdGetWalletChar->isEnabled());
    EXPECT_EQ(panel.cmdGetWalletChar->text(), QStringLiteral("&Retrieve data from EVE API"));
}

// The panel against the simulator: accounts from the demo installer, balances, status,
// retrieval, corporation divisions.
class CharacterPanelSim : public ::testing::Test
{
protected:
    // The fixed seed makes the generated world the same on every run. The server must start before
    // its baseUrl is handed to the application.
    void SetUp() override
    {
        tv::sim::WorldOptions o;
        o.seed = 3;
        world = std::make_shared<tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        ASSERT_TRUE(server->start());
        env.app->EVEApiBaseURL = QString::fromStdString(server->baseUrl());
        QList<cDemoAccount> demo;
        for (size_t a = 0; a < world->accounts.size(); ++a) {
            // characterKey and corporationKey are indices into world->keys; each account becomes a
            // demo account named with a one-based number, so the first is "Demo account 1".
            const auto& ck = world->keys[size_t(world->accounts[a].characterKey)];
            const auto& corp = world->keys[size_t(world->accounts[a].corporationKey)];
            demo.append(cDemoAccount{QStringLiteral("Demo account %1").arg(a + 1), ck.keyID, QString::fromStdString(ck.vCode),
                                     corp.keyID, QString::fromStdString(corp.vCode)});
        }
        // Installed before any panel exists, so MainInit finds accounts and shows no first-time
        // advice.
        InstallDemoAccounts(demo);
    }
    // Declared before world and server, so env is built first and destroyed last, outliving the
    // server it points at.
    tv::test::AppEnv env;
    std::shared_ptr<tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
};

TEST_F(CharacterPanelSim, FillsBalancesStatusAndRetrieves)
{
    frmMain panel;
    panel.MainInit(true);
    EXPECT_TRUE(env.ui.messages.isEmpty()) << "accounts exist: no first-time advice";
    // The account box has one entry per simulated account, and the character box lists the first
    // account's characters.
    ASSERT_EQ(panel.cboMainAccount->count(), int(world->accounts.size()));
    EXPECT_EQ(panel.cboMainAccount->currentText(), QStringLiteral("Demo account 1"));
    ASSERT_EQ(panel.cboMainChar->count(), int(world->accounts[0].characters.size()));
    const auto& first = world->characters[size_t(world->accounts[0].characters[0])];
    // MainInit must leave a current character selected; the name label and tooltip are checked
    // against it.
    ASSERT_TRUE(gobjApp->CurrentChar);
    const QString currentName = gobjApp->CurrentChar->EVECharName;
    EXPECT_EQ(panel.lblMainCharInfo[0]->text(), currentName);
    EXPECT_TRUE(panel.lblMainCharInfo[2]->text().endsWith(QStringLiteral(" ISK")));
    EXPECT_TRUE(panel.lblMainCharInfo[2]->isEnabled());
    EXPECT_FALSE(panel.lblMainCharInfo[3]->isEnabled());
    EXPECT_TRUE(panel.lblMainCharInfo[0]->toolTip().startsWith(QStringLiteral("Account paid until: ")));
    // The server's times (UTC) in the computer's own time.
    const QDateTime paidUntil = gobjApp->CurrentChar->PaidUntil;
    ASSERT_TRUE(paidUntil.isValid());
    // The tooltip shows the server's UTC paid-until time converted to local time in the locale's
    // short format, followed by a comma.
    EXPECT_TRUE(panel.lblMainCharInfo[0]->toolTip().contains(
        QStringLiteral("Account paid until: ") + QLocale().toString(paidUntil.toLocalTime(), QLocale::ShortFormat) + QStringLiteral(", ")))
        << panel.lblMainCharInfo[0]->toolTip().toStdString();
    EXPECT_TRUE(panel.lblMainCharInfo[0]->toolTip().contains(QStringLiteral("Time played: ")));
    EXPECT_EQ(panel.lblServerStatus[0]->text(), QStringLiteral("Online"));
    Q_UNUSED(first);

    // The checks right after the call show that the retrieval completes within it: the status goes
    // from the start text to the done text, and rows with CharOrCorp = 1 land in both wallet
    // tables.
    panel.cmdGetWalletChar_Click();
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Retrieving EVE API data ...")));
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Done retrieving data."));
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE CharOrCorp = 1;")), 0);
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal WHERE CharOrCorp = 1;")), 0);
    EXPECT_TRUE(panel.fraMainChar[1]->isEnabled());
    EXPECT_TRUE(panel.fraMainChar[2]->isEnabled());

    // Corporation data: the seven divisions with their names from the corporation sheet.
    panel.optWalletType[1]->click();
    // After switching the wallet type to option 1, label index is division index plus two:
    // division 0 is in lblMainChar[2] and division 6 in lblMainChar[8], each followed by a colon.
    const auto& corp = world->corporations[size_t(first.corporation)];
    EXPECT_EQ(panel.lblMainChar[2]->text(), QString::fromStdString(corp.divisionNames[0]) + u':');
    EXPECT_EQ(panel.lblMainChar[8]->text(), QString::fromStdString(corp.divisionNames[6]) + u':');
    EXPECT_TRUE(panel.lblMainCharInfo[8]->isEnabled());
    EXPECT_TRUE(panel.lblMainCharInfo[8]->text().endsWith(QStringLiteral(" ISK")));
}

TEST_F(CharacterPanelSim, AFailedReadKeepsTheLastBalanceAndAFailedRetrievalSaysWhy)
{
    frmMain panel;
    panel.MainInit(true);
    const QString read = panel.lblMainCharInfo[2]->text();
    ASSERT_TRUE(read.endsWith(QStringLiteral(" ISK")));

    // The balance page and the journal now answer with an API error.
    tv::sim::FaultRule fragment;
    // A rule of the form path=api:N makes the server answer that page with API error N.
    ASSERT_TRUE(tv::sim::ParseFaultRule("/char/AccountBalance.xml.aspx=api:106", fragment));
    server->addFault(fragment);
    tv::sim::FaultRule journal;
    ASSERT_TRUE(tv::sim::ParseFaultRule("/char/WalletJournal.xml.aspx=api:106", journal));
    server->addFault(journal);
    // Emptying the XML cache stops the next reads from being served from stored responses, so they
    // reach the faulted pages.
    ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")));
    // Cleared so that last() reflects only this retrieval.
    env.ui.statusTexts.clear();
    panel.MainWalletInfoFill();
    // A failed read leaves the last good balance in place and puts the reason in the tooltip.
    EXPECT_EQ(panel.lblMainCharInfo[2]->text(), read) << "never a balance that was not read";
    EXPECT_TRUE(panel.lblMainCharInfo[2]->toolTip().startsWith(QStringLiteral("The wallet balance could not be read: ")))
        << panel.lblMainCharInfo[2]->toolTip().toStdString();
    EXPECT_TRUE(panel.lblMainCharInfo[2]->toolTip().contains(QStringLiteral("API error 106")));

    // A failed retrieval names the failing part and the API error in its last status text, and
    // never reports that it finished.
    panel.cmdGetWalletChar_Click();
    ASSERT_FALSE(env.ui.statusTexts.isEmpty());
    EXPECT_TRUE(env.ui.statusTexts.last().startsWith(QStringLiteral("Retrieving data failed: Wallet journal: ")))
        << env.ui.statusTexts.last().toStdString();
    EXPECT_TRUE(env.ui.statusTexts.last().contains(QStringLiteral("API error 106: "))) << env.ui.statusTexts.last().toStdString();
    EXPECT_FALSE(env.ui.statusTexts.contains(QStringLiteral("Done retrieving data.")));
}

TEST_F(CharacterPanelSim, SwitchingAccountsSelectsTheFirstCharacterWithoutDefault)
{
    frmMain panel;
    panel.MainInit(true);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to run the panel's account-switch handling.
    panel.cboMainAccount->setCurrentIndex(1);
    emit panel.cboMainAccount->activated(1);
    ASSERT_GT(panel.cboMainChar->count(), 0);
    // The first character of the new account is selected, and both the current key and the name
    // label follow the switch.
    EXPECT_EQ(panel.cboMainChar->currentIndex(), 0);
    EXPECT_EQ(gobjApp->CurrentAPIKey->AccountName, QStringLiteral("Demo account 2"));
    EXPECT_EQ(panel.lblMainCharInfo[0]->text(), gobjApp->CurrentChar->EVECharName);
}

} // namespace
