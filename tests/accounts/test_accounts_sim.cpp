// Accounts against the API simulator (in-process on a free loopback port): characters
// retrieved and stored, account status, balances, corporation sheet and member list, and
// failures that leave the stored data alone.
#include "AccountsTestEnv.h"

#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/EVECorpInfo.h"
#include "model/EVEMembers.h"
#include "model/DefaultSelection.h"
#include "model/GameDataUpdate.h"

#include "Server.h"
#include "World.h"

#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Each test builds its own fixture: a generated simulated world, a running simulator serving it,
// the application pointed at that simulator, and one saved API key made from the first account's
// character and corporation keys.
struct SimAccounts {
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    AccountsEnv env;
    cEVEAPIKey key;

    SimAccounts()
    {
        tv::sim::WorldOptions o;
        o.seed = 11;
        o.transactionsPerCharacter = 5;
        o.corpTransactionsPerCorporation = 5;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        EXPECT_TRUE(server->start());
        // Set before any request, so every API call of the test goes to the in-process simulator.
        env.app->EVEApiBaseURL = QString::fromStdString(server->baseUrl());
        // The account holds indexes into world->keys, not the keys themselves.
        const auto& charKey = world->keys[size_t(account().characterKey)];
        const auto& corpKey = world->keys[size_t(account().corporationKey)];
        key.AccountName = QStringLiteral("sim");
        key.KeyIDChar = int(charKey.keyID);
        key.VCodeChar = QString::fromStdString(charKey.vCode);
        key.KeyIDCorp = int(corpKey.keyID);
        key.VCodeCorp = QString::fromStdString(corpKey.vCode);
        EXPECT_TRUE(key.Save(true));
    }
    // Stops the simulator when each test's fixture goes out of scope.
    ~SimAccounts() { server->stop(); }
    const tv::sim::Account& account() const { return world->accounts[0]; }
    // Maps the account's i-th character index into world->characters.
    const tv::sim::Character& character(int i) const { return world->characters[size_t(account().characters[size_t(i)])]; }
    // Runs a single-value query through the environment and returns that value, for example a row
    // count.
    qint64 stored(const QString& sql) { return env.count(sql); }
};

} // namespace

TEST(AccountsSim, CharactersStoredOnceAndUpdatedOnRepeat)
{
    SimAccounts s;
    cEVEChars chars;
    ASSERT_TRUE(chars.GetCharsFromAPI(s.key));
    ASSERT_EQ(chars.Items.Count(), int(s.account().characters.size()));
    ASSERT_TRUE(chars.StoreChars(s.key));
    const qint64 n = qint64(s.account().characters.size());
    // Exactly one row per character of the account under this key.
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE EVEUserID = %1;").arg(s.key.EVEUserID)), n);
    const auto& first = s.character(0);
    cEVEChar c;
    ASSERT_TRUE(c.LoadByCharID(int(first.characterID)));
    EXPECT_EQ(c.EVECharName.toStdString(), first.name);
    EXPECT_EQ(c.EVECorpID, int(s.world->corporations[size_t(first.corporation)].corporationID));
    EXPECT_EQ(c.IDAPIKey, s.key.IDAPIKey);

    // The user sets skills and the default mark; a stale name is stored.
    c.SLAccounting = 4;
    c.SetDefaultChar(1);
    c.EVECharName = QStringLiteral("stale");
    ASSERT_TRUE(c.Save(false));

    // The second retrieval (answered from the cache) updates instead of duplicating and
    // keeps what the user entered.
    cEVEChars again;
    ASSERT_TRUE(again.GetCharsFromAPI(s.key));
    ASSERT_TRUE(again.StoreChars(s.key));
    // Counted over the whole table, so a duplicate row under any user ID would show up here.
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), n);
    cEVEChar after;
    ASSERT_TRUE(after.LoadByCharID(int(first.characterID)));
    // The API's name overwrites "stale", while the skill and the default mark survive the update.
    EXPECT_EQ(after.EVECharName.toStdString(), first.name);
    EXPECT_EQ(after.SLAccounting, 4);
    EXPECT_TRUE(after.IsDefaultChar());
    // A single request in the log shows that the second retrieval was answered from the cache.
    EXPECT_EQ(s.server->requestLog().size(), 1u);
    // The verification code must not appear in any log text.
    EXPECT_FALSE(s.env.allLogText().contains(s.key.VCodeChar));
}

TEST(AccountsSim, WrongKeyOrMissingKeyLeavesStoredCharactersAlone)
{
    SimAccounts s;
    cEVEChars chars;
    ASSERT_TRUE(chars.GetCharsFromAPI(s.key));
    ASSERT_TRUE(chars.StoreChars(s.key));
    const qint64 before = s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;"));

    cEVEAPIKey wrong = s.key;
    // The simulator answers a wrong verification code with API error 203, which is recorded on the
    // last entry of the request log.
    wrong.VCodeChar = QStringLiteral("WrongCodeWrongCodeWrongCode0000");
    cEVEChars none;
    EXPECT_FALSE(none.GetCharsFromAPI(wrong));
    EXPECT_EQ(none.Items.Count(), 0);
    EXPECT_EQ(s.server->requestLog().back().apiErrorCode, 203);

    cEVEAPIKey noKey = s.key;
    // With a key ID of -1 the retrieval fails before any request is made, so the log keeps its
    // size.
    noKey.KeyIDChar = -1;
    const size_t requests = s.server->requestLog().size();
    EXPECT_FALSE(none.GetCharsFromAPI(noKey));
    EXPECT_EQ(s.server->requestLog().size(), requests);

    // Server failures too.
    tv::sim::FaultRule fault;
    // Every later request gets an HTTP 503 until clearFaults: the balance comes back as zero Money
    // and ok is set to false.
    fault.kind = tv::sim::FaultKind::HttpStatus;
    fault.httpStatus = 503;
    s.server->addFault(fault);
    cEVEChar c;
    ASSERT_TRUE(c.LoadByCharID(int(s.character(0).characterID)));
    bool ok = true;
    EXPECT_EQ(chars.GetAccountBalance(s.key, &c, 1, 1000, &ok), Money());
    EXPECT_FALSE(ok);
    s.server->clearFaults();
    // None of the failures above changed the stored characters or the single key row.
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), before);
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys;")), 1);
}

TEST(AccountsSim, AccountStatusAndBalances)
{
    SimAccounts s;
    cEVEChars chars;
    ASSERT_TRUE(chars.GetCharsFromAPI(s.key));
    ASSERT_TRUE(chars.StoreChars(s.key));
    cEVEChar c;
    ASSERT_TRUE(c.LoadByCharID(int(s.character(0).characterID)));

    ASSERT_TRUE(chars.GetAccountStatus(s.key, &c));
    const auto& acc = s.account();
    // Timestamps are compared as seconds since the epoch against the account values the world
    // generated.
    EXPECT_EQ(c.PaidUntil.toSecsSinceEpoch(), acc.paidUntil);
    EXPECT_EQ(c.CreateDate.toSecsSinceEpoch(), acc.createDate);
    // The text form must match the stored date, formatted as "yyyy-MM-dd HH:mm:ss".
    EXPECT_EQ(c.PaidUntilText, c.PaidUntil.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(c.LogonCount, acc.logonCount);
    EXPECT_EQ(c.LogonMinutes, Money::fromIsk(acc.logonMinutes));

    // Personal wallet: the balance in 1/100 ISK exactly.
    bool ok = false;
    // Type 1 is the personal wallet with account key 1000. Money counts 1/100 ISK, so the world's
    // whole-ISK balance is multiplied by 100.
    const Money personal = chars.GetAccountBalance(s.key, &c, 1, 1000, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(personal.units(), s.world->characterWallet(s.account().characters[0]).balance * 100);

    // All seven corporation divisions.
    const int corp = s.character(0).corporation;
    // Type 2 asks for corporation wallets, one request for each division key from 1000 to 1006.
    for (int k = 1000; k <= 1006; ++k) {
        ok = false;
        const Money m = chars.GetAccountBalance(s.key, &c, 2, k, &ok);
        EXPECT_TRUE(ok) << k;
        EXPECT_EQ(m.units(), s.world->corporationWallet(corp, k).balance * 100) << k;
    }

    // No corporation key, or a virtual character: 0 without a request.
    const size_t requests = s.server->requestLog().size();
    cEVEAPIKey noCorp = s.key;
    noCorp.KeyIDCorp = -1;
    EXPECT_EQ(chars.GetAccountBalance(noCorp, &c, 2, 1000), Money());
    cEVEChar virt;
    virt.IsVirtual = 1;
    EXPECT_EQ(chars.GetAccountBalance(s.key, &virt, 1, 1000), Money());
    EXPECT_TRUE(chars.GetAccountStatus(s.key, &virt));
    EXPECT_FALSE(chars.GetAccountStatus(s.key, nullptr));
    EXPECT_EQ(s.server->requestLog().size(), requests);
    EXPECT_FALSE(s.env.allLogText().contains(s.key.VCodeCorp));
}

TEST(AccountsSim, CorporationSheetAndMemberListReplace)
{
    SimAccounts s;
    cEVEChars chars;
    ASSERT_TRUE(chars.GetCharsFromAPI(s.key));
    ASSERT_TRUE(chars.StoreChars(s.key));
    cEVEChar me;
    ASSERT_TRUE(me.LoadByCharID(int(s.character(0).characterID)));
    const auto& corp = s.world->corporations[size_t(s.character(0).corporation)];

    cEVECorpInfo info;
    ASSERT_TRUE(info.GetCorpInfoXML(s.key));
    // The status line must name the full request address on the simulator's base URL.
    EXPECT_TRUE(s.env.ui.statusTexts.contains(QStringLiteral("Attempting to download %1/corp/CorporationSheet.xml.aspx ...")
                                                  .arg(QString::fromStdString(s.server->baseUrl()))));
    EXPECT_EQ(info.CorporationID, int(corp.corporationID));
    EXPECT_EQ(info.Ticker.toStdString(), corp.ticker);
    // Division k is named by key 1000 + k, for the seven divisions 0 to 6.
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(info.WalletDivisionName(1000 + d).toStdString(), corp.divisionNames[size_t(d)]);

    // Rows of the downloading character that the corporation no longer lists, a member that
    // another character's list holds already, and another character's own row.
    const qint64 shared = s.world->parties[corp.members.back()].id;
    // The first row belongs to the downloading character but names someone the corporation no
    // longer lists. The second lists the shared member under character 777. The third is character
    // 777's own row for someone else.
    ASSERT_TRUE(s.env.exec(QStringLiteral("INSERT INTO mvnav_tCorpMemberList (characterID, characterName, EVECharacterID) VALUES "
                                          "(1, 'left the corp', %1), (%2, 'old name', 777), (2, 'other list', 777);")
                               .arg(me.EVECharID).arg(shared)));
    cEVEMembers members;
    members.Char = &me;
    const int n = members.GetMembersXML(s.key);
    ASSERT_EQ(n, int(corp.members.size()));
    // After the download the departed row is gone, and the other character's row is untouched. The
    // shared member appears once and now belongs to the downloading character.
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList WHERE characterID = 1;")), 0);
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList WHERE characterID = 2;")), 1);
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList WHERE characterID = %1;").arg(shared)), 1);
    EXPECT_EQ(s.stored(QStringLiteral("SELECT EVECharacterID FROM mvnav_tCorpMemberList WHERE characterID = %1;").arg(shared)),
              me.EVECharID);
    // The n members now listed plus the other character's one row.
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList;")), n + 1);

    // Again (from the cache): the same list, no duplicates.
    EXPECT_EQ(members.GetMembersXML(s.key), n);
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList;")), n + 1);

    // A failed download keeps the stored list.
    ASSERT_TRUE(s.env.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")));
    tv::sim::FaultRule fault;
    fault.kind = tv::sim::FaultKind::TruncatedXml;
    s.server->addFault(fault);
    EXPECT_EQ(members.GetMembersXML(s.key), -1);
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList;")), n + 1);
    EXPECT_EQ(s.stored(QStringLiteral("SELECT COUNT(*) FROM mvnav_tCorpMemberList WHERE EVECharacterID = %1;").arg(me.EVECharID)), n);
}

TEST(AccountsSim, DefaultInitSelectsDefaultAccountAndCharacter)
{
    SimAccounts s;
    cEVEChars chars;
    ASSERT_TRUE(chars.GetCharsFromAPI(s.key));
    ASSERT_TRUE(chars.StoreChars(s.key));
    cEVEAPIKey second;
    second.AccountName = QStringLiteral("second");
    ASSERT_TRUE(second.Save(true));

    // No default account: both stay empty.
    s.env.app->CurrentAPIKey = std::make_unique<cEVEAPIKey>();
    s.env.app->CurrentChar = std::make_unique<cEVEChar>();
    // InitApplication installs the selection; the environment opened the database directly.
    cApplication::SetDefaultSelector(&tv::model::SelectDefaultAccountAndChar);
    // With no default account, DefaultInit still succeeds but leaves both selections invalid.
    ASSERT_TRUE(s.env.exec(QStringLiteral("UPDATE mvnav_tEVEAPIKeys SET DefaultAccount = 0;")));
    ASSERT_TRUE(s.env.app->DefaultInit());
    EXPECT_FALSE(s.env.app->CurrentAPIKey->IsValid());
    EXPECT_FALSE(s.env.app->CurrentChar->IsValid());

    cEVEAPIKey k;
    ASSERT_TRUE(k.Load(s.key.IDAPIKey));
    // The first key becomes the default account and its second character the default character, so
    // DefaultInit selects exactly these two.
    k.SetDefaultAccount(1);
    ASSERT_TRUE(k.Save(false));
    cEVEChar c;
    ASSERT_TRUE(c.LoadByCharID(int(s.character(1).characterID)));
    c.SetDefaultChar(1);
    ASSERT_TRUE(c.Save(false));
    ASSERT_TRUE(s.env.app->DefaultInit());
    EXPECT_EQ(s.env.app->CurrentAPIKey->IDAPIKey, s.key.IDAPIKey);
    EXPECT_EQ(s.env.app->CurrentAPIKey->VCodeChar, s.key.VCodeChar);
    EXPECT_EQ(s.env.app->CurrentChar->EVECharID, int(s.character(1).characterID));

    // Another account becomes the default: the current character no longer belongs to it.
    second.SetDefaultAccount(1);
    ASSERT_TRUE(second.Save(false));
    ASSERT_TRUE(s.env.app->DefaultInit());
    EXPECT_EQ(s.env.app->CurrentAPIKey->IDAPIKey, second.IDAPIKey);
    EXPECT_FALSE(s.env.app->CurrentChar->IsValid());
    cApplication::SetDefaultSelector(nullptr);
}

TEST(AccountsSim, UpdatingAllGameDataNamesThePartsThatFailed)
{
    SimAccounts s;
    // With a null key every part is fetched, and the result is an empty list.
    EXPECT_EQ(tv::model::UpdateAllGameData(nullptr), QStringList()) << "all parts fetched";
    // Nothing cached any more, and every page comes cut off.
    ASSERT_TRUE(s.env.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;")));
    tv::sim::FaultRule fault;
    fault.kind = tv::sim::FaultKind::TruncatedXml;
    s.server->addFault(fault);
    EXPECT_EQ(tv::model::UpdateAllGameData(&s.key),
              (QStringList{QStringLiteral("journal entry descriptions"), QStringLiteral("corporation member list"),
                           QStringLiteral("outposts")}));
}
