// The retrieval of a stored character goes the way of its account: an XML key to the XML API,
// an ESI sign-in to ESI (never the other's pages); a sign-in the server no longer honours marks
// the account, and every later retrieval says "sign in again" without asking the server until
// the character is signed in again. The demonstration's ESI account is present and retrievable.
#include "EsiAccountsEnv.h"

#include "api/EVEAPICore.h"
#include "api/EsiSession.h"
#include "model/DataRetrieval.h"
#include "model/DemoAccounts.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"

#include <gtest/gtest.h>

namespace {

using tv::test::EsiAccountsEnv;

bool AnyXmlPage(const QStringList& paths)
{
    for (const QString& p : paths)
        if (p.endsWith(QStringLiteral(".xml.aspx")))
            return true;
    return false;
}

bool AnyEsiPage(const QStringList& paths)
{
    for (const QString& p : paths)
        if (p.startsWith(QStringLiteral("/latest/")) || p.startsWith(QStringLiteral("/v2/oauth/")))
            return true;
    return false;
}

class EsiDispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.installXmlAccounts();
        esiCharacter = &sim.character(1, 0);
        const auto r = sim.signIn(*esiCharacter);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        sim.server->clearRequestLog();
    }
    void TearDown() override { cEVEAPICore::ForgetStopAsking(); }

    cRetrievalResult retrieve(qint64 characterID, RetrievalKind kind = RetrievalKind::Personal)
    {
        const auto owner = sim.owner(characterID);
        EXPECT_TRUE(owner);
        return owner ? RetrieveCharacterData(*owner, kind) : cRetrievalResult();
    }

    EsiAccountsEnv sim;
    const tv::sim::Character* esiCharacter = nullptr;
};

TEST_F(EsiDispatch, EachAccountGoesItsOwnWay)
{
    const qint64 xmlCharacter = sim.character(0, 0).characterID;
    struct Case {
        const char* name;
        qint64 characterID;
        RetrievalKind kind;
        bool esi;
    };
    const std::vector<Case> cases = {
        {"XML personal", xmlCharacter, RetrievalKind::Personal, false},
        {"XML corporation", xmlCharacter, RetrievalKind::Corporation, false},
        {"ESI personal", esiCharacter->characterID, RetrievalKind::Personal, true},
        {"ESI corporation", esiCharacter->characterID, RetrievalKind::Corporation, true},
    };
    for (const Case& c : cases) {
        sim.server->clearRequestLog();
        const cRetrievalResult r = retrieve(c.characterID, c.kind);
        const QStringList asked = sim.requested();
        EXPECT_EQ(AnyXmlPage(asked), !c.esi) << c.name << ": " << asked.join(u' ').toStdString();
        EXPECT_EQ(AnyEsiPage(asked), c.esi) << c.name << ": " << asked.join(u' ').toStdString();
        if (!c.esi) {
            EXPECT_FALSE(r.failed()) << c.name << ": " << r.failures.join(u' ').toStdString();
            EXPECT_TRUE(r.transactionsRun) << c.name;
        }
        // A failing ESI step (whatever it is) is reported like any other, never as done.
        if (r.failed()) {
            EXPECT_TRUE(sim.env.ui.statusTexts.contains(QStringLiteral("Retrieving data failed: ") + r.failures.first())) << c.name;
        }
    }
    // The ESI account's data was asked for with its own character's token only.
    const auto owner = sim.owner(esiCharacter->characterID);
    ASSERT_TRUE(owner);
    EXPECT_FALSE(owner->SignInNeeded);
}

TEST_F(EsiDispatch, RevokedSignInMarksTheAccountAndAsksNothingUntilSignedInAgain)
{
    sim.server->sso()->revokeRefreshTokens();
    const QString again = tv::api::SignInAgainText(esiCharacter->characterID);

    const cRetrievalResult first = retrieve(esiCharacter->characterID);
    EXPECT_TRUE(first.failures.contains(again)) << first.failures.join(u'|').toStdString();
    EXPECT_TRUE(sim.owner(esiCharacter->characterID)->SignInNeeded);
    EXPECT_TRUE(sim.env.ui.statusTexts.contains(QStringLiteral("Retrieving data failed: ") + again));

    // Told again, without a request, on every later try; the balance and assets alike.
    sim.server->clearRequestLog();
    const cRetrievalResult second = retrieve(esiCharacter->characterID);
    EXPECT_EQ(second.failures, QStringList{again});
    QString failure;
    EXPECT_FALSE(tv::model::EsiOwnerBalance(sim.env.con(), *sim.owner(esiCharacter->characterID), RetrievalKind::Personal, 1, failure));
    EXPECT_EQ(failure, again);
    EXPECT_FALSE(tv::model::EsiOwnerAssets(sim.env.con(), *sim.owner(esiCharacter->characterID), RetrievalKind::Personal, failure));
    EXPECT_EQ(failure, again);
    EXPECT_TRUE(sim.requested().isEmpty()) << sim.requested().join(u' ').toStdString();
    // The XML accounts are not affected.
    EXPECT_FALSE(retrieve(sim.character(0, 0).characterID).failures.contains(again));

    const auto renewed = sim.signIn(*esiCharacter);
    ASSERT_TRUE(renewed.ok) << renewed.error.toStdString();
    EXPECT_FALSE(sim.owner(esiCharacter->characterID)->SignInNeeded);
    sim.server->clearRequestLog();
    EXPECT_FALSE(retrieve(esiCharacter->characterID).failures.contains(again));
    EXPECT_TRUE(AnyEsiPage(sim.requested()));
}

TEST_F(EsiDispatch, WithoutAClientIdNothingIsAsked)
{
    sim.env.app->EsiClientID.clear();
    const cRetrievalResult r = retrieve(esiCharacter->characterID);
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_TRUE(r.failures.first().startsWith(QStringLiteral("No ESI client id is set"))) << r.failures.first().toStdString();
    EXPECT_TRUE(sim.requested().isEmpty());
    EXPECT_FALSE(sim.owner(esiCharacter->characterID)->SignInNeeded);
}

// The character list of a sign-in is its own character with name and corporation read afresh
// from the public routes, never the XML API's characters page.
TEST_F(EsiDispatch, CharacterListOfASignInComesFromPublicData)
{
    const auto owner = sim.owner(esiCharacter->characterID);
    ASSERT_TRUE(owner);
    ASSERT_TRUE(sim.env.exec(QStringLiteral("UPDATE mvnav_tEVEChar SET EVECorpName = 'Old name' WHERE EVECharID = %1;")
                                 .arg(esiCharacter->characterID)));
    cEVEAPIKey key;
    ASSERT_TRUE(key.LoadByEVEUserID(owner->EVEUserID));
    cEVEChars chars;
    ASSERT_TRUE(chars.GetCharsFromAPI(key)) << chars.LastFailure().toStdString();
    ASSERT_TRUE(chars.StoreChars(key));
    ASSERT_EQ(chars.Items.Count(), 1);
    EXPECT_EQ(chars.Items.Item(0)->EVECharID, esiCharacter->characterID);
    EXPECT_EQ(sim.owner(esiCharacter->characterID)->EVECorpName,
              QString::fromStdString(sim.world->corporations[size_t(esiCharacter->corporation)].name));
    EXPECT_FALSE(AnyXmlPage(sim.requested()));

    // A character ESI does not know fails with the reason and changes nothing.
    ASSERT_TRUE(sim.env.exec(QStringLiteral("UPDATE mvnav_tEVEChar SET EVECharID = 4242 WHERE EVECharID = %1;")
                                 .arg(esiCharacter->characterID)));
    EXPECT_FALSE(chars.GetCharsFromAPI(key));
    EXPECT_TRUE(chars.LastFailure().contains(QStringLiteral("HTTP 404"))) << chars.LastFailure().toStdString();
}

// The demo signs its ESI character in against the simulator without a browser, on every start
// (the simulator forgets sign-ins when it ends), keeping one account for it.
TEST(EsiDemo, TheDemoOffersOneRetrievableEsiAccountBesideTheXmlOnes)
{
    EsiAccountsEnv sim;
    sim.installXmlAccounts();
    const tv::sim::Character& who = sim.character(1, 1);
    sim.server->sso()->setCharacter(who.characterID, who.name);
    sim.env.app->SsoBaseURL.clear();
    sim.env.app->EsiBaseURL.clear();
    sim.env.app->EsiClientID.clear();
    for (int start = 0; start < 2; ++start) {
        QString error;
        ASSERT_TRUE(InstallDemoEsiAccount(sim.base(), &error)) << error.toStdString();
    }
    const auto owners = LoadWalletOwners(sim.env.con());
    ASSERT_TRUE(owners);
    int esi = 0, xml = 0;
    for (const cWalletOwner& o : *owners)
        (o.Esi ? esi : xml) += 1;
    EXPECT_EQ(esi, 1);
    EXPECT_EQ(xml, 3);
    const auto owner = sim.owner(who.characterID);
    ASSERT_TRUE(owner && owner->Esi);
    // The program points its settings at the simulator, as the demo's start does.
    sim.env.app->SsoBaseURL = sim.env.app->EsiBaseURL = sim.base();
    sim.env.app->EsiClientID = QStringLiteral("tallyvane-demo");
    sim.server->clearRequestLog();
    const cRetrievalResult r = RetrieveCharacterData(*owner, RetrievalKind::Personal);
    EXPECT_FALSE(r.failures.contains(tv::api::SignInAgainText(who.characterID)));
    EXPECT_TRUE(AnyEsiPage(sim.requested()));
    EXPECT_FALSE(AnyXmlPage(sim.requested()));
}

} // namespace
