// The characters tab against the API simulator (in-process on a free loopback port): the
// retrieval stores each character once, a repeat updates them and keeps what the user
// entered, and a refused key stores nothing and says so.
#include "OptionsTestEnv.h"

#include "ui/frmOptions.h"

#include "Server.h"
#include "World.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Builds a generated world, serves it from the simulator, points the application at that server,
// stores the first account with its character key and opens the dialog on the characters tab.
// Members are destroyed in reverse order, so the dialog goes first and the world last.
struct SimScene {
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    OptionsEnv env;
    cEVEAPIKey key;
    int mainInits = 0;
    std::unique_ptr<frmOptions> w;

    // With wrongCode set, the account is stored with a verification code the simulator does not
    // know, so retrieval is refused.
    explicit SimScene(bool wrongCode = false)
    {
        tv::sim::WorldOptions o;
        // A fixed seed builds the same world on each run, so counts and captions repeat between
        // runs.
        o.seed = 11;
        o.transactionsPerCharacter = 5;
        o.corpTransactionsPerCorporation = 5;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        EXPECT_TRUE(server->start());
        // Set before the dialog exists, so cmdGetChars sends its requests to the simulator; the
        // stored count proves they arrived.
        env.app->EVEApiBaseURL = QString::fromStdString(server->baseUrl());
        // The account's characterKey indexes the world's key list; its key ID and verification
        // code become the stored account's credentials.
        const auto& charKey = world->keys[size_t(account().characterKey)];
        key = env.addAccount(QStringLiteral("sim"), true, int(charKey.keyID),
                             wrongCode ? QStringLiteral("WrongCodeWrongCodeWrongCode0000") : QString::fromStdString(charKey.vCode));
        cOptionsHooks hooks;
        // Counts MainInit calls so the test can check that retrieval refreshes the character
        // panel.
        hooks.MainInit = [this] { ++mainInits; };
        w = std::make_unique<frmOptions>(nullptr, hooks);
        w->FillAll();
        w->SelectTab(frmOptions::TabCharacters);
    }
    // The destructor body runs before any member is destroyed, so the server stops while the world
    // it serves still exists.
    ~SimScene() { server->stop(); }
    const tv::sim::Account& account() const { return world->accounts[0]; }
    const tv::sim::Character& character(int i) const { return world->characters[size_t(account().characters[size_t(i)])]; }
    QString caption(int i) const
    {
        // Builds the same "Name (Corporation)" caption that cboChar shows for a stored character.
        const auto& c = character(i);
        return QString::fromStdString(c.name) + QStringLiteral(" (")
            + QString::fromStdString(world->corporations[size_t(c.corporation)].name)
            + u')';
    }
    // Counts only this account's rows, to compare with the world's character count.
    qint64 stored() { return env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE EVEUserID = %1;").arg(key.EVEUserID)); }
};

} // namespace

TEST(OptionsSim, RetrievalStoresOnceAndUpdatesOnRepeat)
{
    SimScene s;
    frmOptions& w = *s.w;
    const OptionsUi u(w);
    const int n = int(s.account().characters.size());
    // At least two characters are needed because character 1 is later made the default.
    ASSERT_GT(n, 1);
    // The single item is the "<Select character>" placeholder.
    EXPECT_EQ(u.cboChar->count(), 1) << "no characters stored yet";

    const int initsBefore = s.mainInits;
    u.cmdGetChars->click();
    EXPECT_TRUE(s.env.ui.messages.isEmpty());
    EXPECT_EQ(s.stored(), n);
    ASSERT_EQ(u.cboChar->count(), n + 1);
    EXPECT_EQ(u.cboChar->itemText(0), QStringLiteral("<Select character>"));
    QStringList shown;
    for (int i = 1; i < u.cboChar->count(); ++i)
        shown.append(u.cboChar->itemText(i));
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(shown.contains(s.caption(i))) << s.caption(i).toStdString();
    EXPECT_GT(s.mainInits, initsBefore) << "the character panel lists the new characters";

    // The user picks a default character with skill levels; a repeat keeps them.
    const int pick = u.cboChar->findData(int(s.character(1).characterID));
    ASSERT_GT(pick, 0);
    u.cboChar->setCurrentIndex(pick);
    // The skill level items run from 0 to 5, so index 4 saves level 4.
    u.cboCharSkillAccounting->setCurrentIndex(4);
    u.cmdCharSave->click();
    ASSERT_EQ(s.env.app->CurrentChar->EVECharID, int(s.character(1).characterID));

    u.cmdGetChars->click();
    EXPECT_TRUE(s.env.ui.messages.isEmpty());
    EXPECT_EQ(s.stored(), n);
    // Counting the whole table, not just this account, shows the second retrieval inserted nothing
    // anywhere.
    EXPECT_EQ(s.env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), n);
    cEVEChar c;
    ASSERT_TRUE(c.LoadByCharID(int(s.character(1).characterID)));
    EXPECT_EQ(c.SLAccounting, 4);
    EXPECT_TRUE(c.IsDefaultChar());
    EXPECT_EQ(u.cboChar->currentData().toInt(), int(s.character(1).characterID)) << "the default character is selected";
    // The character verification code must not appear anywhere in the log.
    EXPECT_FALSE(s.env.allLogText().contains(s.key.VCodeChar));
}

TEST(OptionsSim, RefusedKeyStoresNothingAndTellsTheUser)
{
    // Passing true stores the key with the wrong verification code.
    SimScene s(true);
    const OptionsUi u(*s.w);
    u.cmdGetChars->click();
    EXPECT_EQ(s.stored(), 0);
    ASSERT_FALSE(s.env.ui.statusTexts.isEmpty());
    EXPECT_EQ(s.env.ui.statusTexts.last(),
              QStringLiteral("Error while retrieving characters for this account. See application log for details."));
    ASSERT_EQ(s.env.ui.messages.size(), 1);
    EXPECT_EQ(s.env.ui.messages[0].text, QStringLiteral("Unable to retrieve character(s) from EVE API. See application log for details."));
    EXPECT_EQ(s.env.ui.messages[0].title, QStringLiteral("No character(s) retrieved"));
    // Nothing was stored, so only the placeholder remains.
    EXPECT_EQ(u.cboChar->count(), 1);
}
