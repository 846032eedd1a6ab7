// Market orders, order history, assets and balances over ESI against the simulator: the same
// world retrieved over XML into one fresh database and over ESI into another gives the same
// rows; pages are read in full before anything is stored, a 304 reuses the stored copy, and
// every fault on any page keeps the stored rows with a reason.
#include "api/EsiAuth.h"
#include "api/EsiClient.h"
#include "api/EsiSession.h"
#include "db/Database.h"
#include "db/XMLCacheTable.h"
#include "model/DataRetrieval.h"
#include "model/EVEAPIKey.h"
#include "model/EVEAsset.h"
#include "model/EVEChar.h"
#include "model/EVEMarketOrder.h"
#include "model/EsiRetrieval.h"
#include "model/WalletOwner.h"
#include "support/AppTestEnv.h"
#include "support/SimSignIn.h"

#include "Esi.h"
#include "EsiOwnerRoutes.h"
#include "Server.h"
#include "World.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <thread>

using namespace tv::test;

namespace {

// The six permissions a full sign-in asks for: orders, assets and wallets, each for a character
// and a corporation. EsiSignIn uses them by default, and one test narrows them to the character
// wallet alone.
const QStringList kScopes{
    QStringLiteral("esi-markets.read_character_orders.v1"),   QStringLiteral("esi-markets.read_corporation_orders.v1"),
    QStringLiteral("esi-assets.read_assets.v1"),              QStringLiteral("esi-assets.read_corporation_assets.v1"),
    QStringLiteral("esi-wallet.read_character_wallet.v1"),    QStringLiteral("esi-wallet.read_corporation_wallets.v1"),
};

// Every column of the two tables but the row id. One difference between the sources: the
// XML page's "closed" order state (1) is unknown to ESI, whose history calls such an order
// "expired" (2); the XML rows are compared with that state read as ESI gives it.
const QString kXmlOrderState = QStringLiteral("CASE orderState WHEN 1 THEN 2 ELSE orderState END");
// DumpAll finds the orderState entry by name and replaces it with the CASE expression for XML
// rows. The entries are joined in this order, so both dumps must use the same list.
const QStringList kOrderColumns{
    "orderID", "orderIDUnique", "stationID", "solarSystemID", "regionID", "characterID", "characterName", "volEntered",
    "volRemaining", "minVolume", "orderState", "typeID", "range", "groupID",
    "marketGroupID", "WalletID", "duration", "escrow", "price", "bid", "issuedStr", "issuedDateTime", "DateValidThru",
    "EVEUserID", "CharOrCorp", "HexID"};
const QStringList kAssetColumns{
    "itemID", "itemIDParent", "locationID", "stationID", "solarSystemID", "regionID", "typeID", "groupID", "quantity",
    "rawQuantity", "flag", "singleton", "characterID", "characterName", "EVEUserID", "corpID", "corpName", "CharOrCorp",
    "HexID", "InEVEMarket"};
// The rows of mvnav_tMarketAlert; both sources must produce the same alerts.
const QStringList kAlertColumns{"orderID", "CharOrCorp", "EVECharacterID", "EVECharacterName", "EVEUserID", "HexID", "IsACK"};

// The rows as text, one string a row (so that a difference shows the rows).
std::vector<std::string> Dump(tv::db::Connection& con, const QString& table, const QStringList& columns, const QString& order)
{
    // Each column is wrapped in SQLite's quote() and the results are joined with "|". Each row
    // thus becomes one string in which NULL, empty text and numbers stay distinct; a row with
    // orderID 7 and a NULL price reads "7|...|NULL|...".
    QStringList quoted;
    for (const QString& c : columns)
        quoted.append(QStringLiteral("quote(%1)").arg(c));
    // The ORDER BY makes two dumps comparable however the rows were inserted.
    tv::db::Statement s =
        con.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3;").arg(quoted.join(QStringLiteral(" || '|' || ")), table, order));
    std::vector<std::string> rows;
    while (s.step())
        rows.push_back(s.text(0).toStdString());
    // A failed query is reported, but the rows read so far, possibly none, are still returned.
    EXPECT_FALSE(con.hasErrors()) << con.errors().join(u'\n').toStdString();
    return rows;
}

struct Tables {
    std::vector<std::string> orders, assets, alerts;
};

// With xml set, closed XML orders (state 1) are compared as expired (2), the state ESI gives them.
// Every table is ordered by CharOrCorp and then its own id.
Tables DumpAll(tv::db::Connection& con, bool xml = false)
{
    QStringList orderColumns = kOrderColumns;
    if (xml)
        orderColumns.replace(orderColumns.indexOf(QStringLiteral("orderState")), kXmlOrderState);
    return {Dump(con, QStringLiteral("mvnav_tMarketOrders"), orderColumns, QStringLiteral("CharOrCorp, orderID")),
            Dump(con, QStringLiteral("mvnav_tAssets"), kAssetColumns, QStringLiteral("CharOrCorp, itemID")),
            Dump(con, QStringLiteral("mvnav_tMarketAlert"), kAlertColumns, QStringLiteral("CharOrCorp, orderID"))};
}

// The simulated world (its time: the present hour) and the server, with small ESI pages so
// that every list spans several.
struct Sim {
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;

    // The fixed seed gives every run the same world. With 70 orders for each character and
    // corporation and 9 rows a page by default, the order lists span several pages.
    explicit Sim(int pageRows = 9)
    {
        tv::sim::WorldOptions o;
        o.seed = 31;
        o.transactionsPerCharacter = 5;
        o.corpTransactionsPerCorporation = 5;
        o.ordersPerCharacter = 70;
        o.ordersPerCorporation = 70;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        EXPECT_TRUE(server->start());
        // The page size is set globally for the simulator, so the destructor sets it back to 1000
        // to keep it from leaking into later tests.
        tv::sim::SetEsiOwnerPageRows(pageRows);
        // The sign-on answers as the character holding the corporation key, so one sign-in can
        // read both the personal and the corporation lists.
        server->sso()->setCharacter(character().characterID, character().name);
    }
    ~Sim()
    {
        server->stop();
        tv::sim::SetEsiOwnerPageRows(1000);
    }
    QString base() const { return QString::fromStdString(server->baseUrl()); }
    // The character the account's corporation key was made with: it may read both lists.
    int characterIndex() const { return world->keys[size_t(world->accounts[0].corporationKey)].character; }
    const tv::sim::Character& character() const { return world->characters[size_t(characterIndex())]; }
    const tv::sim::Corporation& corporation() const { return world->corporations[size_t(character().corporation)]; }
    // Builds account 0's owner with the fixed EVEUserID 4. Key ids and verification codes are
    // filled only for XML; the ESI owner carries only the character and corporation ids and names.
    cWalletOwner owner(bool esi) const
    {
        const auto& acc = world->accounts[0];
        const auto& charKey = world->keys[size_t(acc.characterKey)];
        const auto& corpKey = world->keys[size_t(acc.corporationKey)];
        cWalletOwner o;
        o.EVEUserID = 4;
        o.Esi = esi;
        if (!esi) {
            o.KeyIDChar = charKey.keyID;
            o.VCodeChar = QString::fromStdString(charKey.vCode);
            o.KeyIDCorp = corpKey.keyID;
            o.VCodeCorp = QString::fromStdString(corpKey.vCode);
        }
        o.EVECharID = character().characterID;
        o.EVECharName = QString::fromStdString(character().name);
        o.EVECorpID = corporation().corporationID;
        o.EVECorpName = QString::fromStdString(corporation().name);
        return o;
    }
    // Counts the logged requests whose path contains part. Callers clear the log first when they
    // want only one run's requests.
    int esiRequests(const std::string& part) const
    {
        int n = 0;
        for (const auto& r : server->requestLog())
            n += r.path.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
};

// A signed-in ESI session of the sim's character with the given permissions, its pauses
// not waited.
struct EsiSignIn {
    // Members are constructed in declaration order: store takes dir's path, session takes sso and
    // store, and client takes session. Reordering these declarations would hand each one an object
    // not yet built.
    TempDir dir;
    tv::api::cSsoClient sso;
    tv::api::cEsiTokenStore store;
    tv::api::cEsiSession session;
    tv::api::cEsiClient client;

    EsiSignIn(Sim& sim, const QStringList& scopes = kScopes)
        : sso(sim.base(), QStringLiteral("cid"))
        , store(dir.path())
        , session(sso, store, 0) // the character the sign-in names
        , client(sim.base(), session)
    {
        QString error;
        // Signs in at the simulator with the given scopes and hands the result to the session,
        // printing the session's error if it refuses.
        EXPECT_TRUE(session.Accept(tv::test::SignInAtSimulator(sso, scopes), error)) << error.toStdString();
        // Retries come at once and a fault costs at most two tries, so the fault cases below
        // finish quickly.
        client.BackOffMs = 1;
        client.MaxTries = 2;
        client.Pause = [](int) {};
    }
};

// Orders report into result and assets into their own flag and text, so a test can tell which list
// failed.
struct EsiOutcome {
    cRetrievalResult result;
    bool assetsOk = false;
    QString assetFailure;
};

// Orders and then assets run on one cEsiRun for the owner and kind. Order failures land in
// out.result.failures; the asset step returns its success and fills assetFailure.
EsiOutcome RetrieveOverEsi(AppEnv& env, EsiSignIn& esi, const cWalletOwner& owner, RetrievalKind kind)
{
    EsiOutcome out;
    cRetrievalCallbacks callbacks;
    tv::model::cEsiRun run{env.con(), esi.client, owner, kind, callbacks, out.result};
    tv::model::EsiRetrieveOrders(run);
    out.assetsOk = tv::model::EsiRetrieveAssets(run, out.assetFailure);
    return out;
}

// Points the XML API at the simulator, then retrieves the owner's market orders and its character
// or corporation assets into env's database. Each step must succeed with no failure text.
void RetrieveOverXml(AppEnv& env, Sim& sim, const cWalletOwner& owner, bool corporation)
{
    env.app->EVEApiBaseURL = sim.base();
    QString failure;
    ASSERT_TRUE(RetrieveMarketOrders(owner, corporation, &failure, &env.con()));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    cEVEAssets assets(&env.con());
    ASSERT_TRUE(corporation ? assets.GetAssetListCorpXML(owner) : assets.GetAssetListCharXML(owner));
    EXPECT_TRUE(assets.LastFailure().isEmpty()) << assets.LastFailure().toStdString();
}

// Acts on the cache rows with query types 24 to 31, the range these tests treat as the ESI pages.
// Deleting them (forgetETags) makes the next run ask for everything in full without an ETag.
// Backdating their expiry to 2001 makes it ask again with the stored ETags.
void ExpireEsiCache(AppEnv& env, bool forgetETags)
{
    ASSERT_TRUE(env.exec(forgetETags ? QStringLiteral("DELETE FROM mvnav_tXMLCache WHERE XMLQueryType BETWEEN 24 AND 31;")
                                     : QStringLiteral("UPDATE mvnav_tXMLCache SET DateCachedUntil = '2001-01-01 00:00:00' "
                                                      "WHERE XMLQueryType BETWEEN 24 AND 31;")));
}

} // namespace

TEST(EsiOwnerLists, SameRowsAsTheXmlImportForCharacterAndCorporation)
{
    Sim sim;
    Tables xml;
    {
        AppEnv env;
        RetrieveOverXml(env, sim, sim.owner(false), false);
        RetrieveOverXml(env, sim, sim.owner(false), true);
        xml = DumpAll(env.con(), true);
        // The world has closed orders, which is where the sources differ.
        EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE orderState = 1;")), 0);
    }
    AppEnv env;
    EsiSignIn esi(sim);
    // Both kinds are stored in the same database, just as the XML side stored both, so the full
    // dumps can be compared.
    for (RetrievalKind kind : {RetrievalKind::Personal, RetrievalKind::Corporation}) {
        const EsiOutcome out = RetrieveOverEsi(env, esi, sim.owner(true), kind);
        EXPECT_TRUE(out.result.ordersRun);
        EXPECT_TRUE(out.result.failures.isEmpty()) << out.result.failures.join(u'\n').toStdString();
        EXPECT_TRUE(out.assetsOk) << out.assetFailure.toStdString();
    }
    const Tables got = DumpAll(env.con());
    // The world has orders of every state, range and age, nested assets in stations, in
    // space, in offices of stations and outposts, blueprint copies and sold-out orders.
    ASSERT_GT(xml.orders.size(), 60u);
    ASSERT_GT(xml.assets.size(), 40u);
    ASSERT_GT(xml.alerts.size(), 1u);
    EXPECT_EQ(got.orders, xml.orders);
    EXPECT_EQ(got.assets, xml.assets);
    EXPECT_EQ(got.alerts, xml.alerts);
    // Every list came in pages, each page cached with its ETag.
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache WHERE XMLQueryType = 29;")), 1);
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache WHERE XMLQueryType = 27;")), 1);
    // Every stored page begins with its ETag header line, and there are more than 8 pages in all.
    tv::db::Statement pages =
        env.con().prepare(QStringLiteral("SELECT XMLFile FROM mvnav_tXMLCache WHERE XMLQueryType BETWEEN 24 AND 31;"));
    int n = 0;
    for (; pages.step(); ++n)
        EXPECT_TRUE(tv::db::XMLCachePageText(pages, 0).startsWith(QStringLiteral("ETag: \"")));
    EXPECT_GT(n, 8);
}

// Compares the XML balance with the ESI balance for the personal wallet and three corporation
// divisions, then checks that an absent division is a failure.
TEST(EsiOwnerLists, BalancesEqualTheXmlBalances)
{
    Sim sim;
    AppEnv env;
    env.app->EVEApiBaseURL = sim.base();
    cEVEAPIKey key;
    const cWalletOwner xmlOwner = sim.owner(false);
    key.KeyIDChar = int(xmlOwner.KeyIDChar);
    key.VCodeChar = xmlOwner.VCodeChar;
    key.KeyIDCorp = int(xmlOwner.KeyIDCorp);
    key.VCodeCorp = xmlOwner.VCodeCorp;
    cEVEChar ch;
    ch.EVECharID = int(xmlOwner.EVECharID);
    cEVEChars chars(&env.con());

    EsiSignIn esi(sim);
    cRetrievalCallbacks callbacks;
    struct Case {
        RetrievalKind kind;
        int division;
    };
    // The XML call takes 1 or 2 for character or corporation and 999 plus the division as the
    // account key, for example 1000 for division 1 and 1006 for division 7.
    for (const Case c : {Case{RetrievalKind::Personal, 1}, Case{RetrievalKind::Corporation, 1}, Case{RetrievalKind::Corporation, 4},
                         Case{RetrievalKind::Corporation, 7}}) {
        SCOPED_TRACE(c.division);
        const bool corp = c.kind == RetrievalKind::Corporation;
        bool ok = false;
        const Money xml = chars.GetAccountBalance(key, &ch, corp ? 2 : 1, 999 + c.division, &ok);
        ASSERT_TRUE(ok) << chars.LastFailure().toStdString();
        cRetrievalResult result;
        tv::model::cEsiRun run{env.con(), esi.client, sim.owner(true), c.kind, callbacks, result};
        QString failure;
        // The result is empty on failure, with the reason in failure. A value is compared exactly
        // with the XML Money.
        const auto balance = tv::model::EsiWalletBalance(run, c.division, failure);
        ASSERT_TRUE(balance.has_value()) << failure.toStdString();
        EXPECT_EQ(*balance, xml);
    }
    // A division the corporation does not have is a failure, not a zero balance.
    cRetrievalResult result;
    tv::model::cEsiRun run{env.con(), esi.client, sim.owner(true), RetrievalKind::Corporation, callbacks, result};
    QString failure;
    // Division 9 is outside the corporation's divisions; the missing value, not a zero, signals
    // the failure.
    EXPECT_FALSE(tv::model::EsiWalletBalance(run, 9, failure).has_value());
    EXPECT_TRUE(failure.contains(QStringLiteral("division 9"))) << failure.toStdString();
}

TEST(EsiOwnerLists, ValidPagesAreNotAskedForAndA304KeepsTheStoredRows)
{
    Sim sim;
    AppEnv env;
    EsiSignIn esi(sim);
    const cWalletOwner owner = sim.owner(true);
    RetrieveOverEsi(env, esi, owner, RetrievalKind::Personal);
    const Tables first = DumpAll(env.con());
    // Deleting and reinserting the rows would give them higher IDs, so an unchanged maximum after
    // the 304 run shows the rows were kept rather than rewritten.
    const qint64 lastOrderID = env.count(QStringLiteral("SELECT MAX(ID) FROM mvnav_tMarketOrders;"));
    const qint64 lastAssetID = env.count(QStringLiteral("SELECT MAX(ID) FROM mvnav_tAssets;"));

    // Still valid: nothing is asked for.
    sim.server->clearRequestLog();
    EsiOutcome again = RetrieveOverEsi(env, esi, owner, RetrievalKind::Personal);
    EXPECT_TRUE(again.result.failures.isEmpty() && again.assetsOk);
    // No request under "/latest/", the ESI path prefix, reached the server while the stored pages
    // were still valid.
    EXPECT_EQ(sim.esiRequests("/latest/"), 0);

    // Expired: asked for with the ETag, answered 304; the stored rows stay as they are.
    ExpireEsiCache(env, false);
    sim.server->clearRequestLog();
    again = RetrieveOverEsi(env, esi, owner, RetrievalKind::Personal);
    EXPECT_TRUE(again.result.failures.isEmpty()) << again.result.failures.join(u'\n').toStdString();
    EXPECT_TRUE(again.assetsOk) << again.assetFailure.toStdString();
    const auto log = sim.server->requestLog();
    // More than three requests went out, and every one of them was answered 304.
    ASSERT_GT(log.size(), 3u);
    for (const auto& r : log)
        EXPECT_EQ(r.status, 304) << r.path << "?" << r.params;
    EXPECT_EQ(DumpAll(env.con()).orders, first.orders);
    EXPECT_EQ(env.count(QStringLiteral("SELECT MAX(ID) FROM mvnav_tMarketOrders;")), lastOrderID);
    EXPECT_EQ(env.count(QStringLiteral("SELECT MAX(ID) FROM mvnav_tAssets;")), lastAssetID);
    // ... and the copies are valid again.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache WHERE XMLQueryType BETWEEN 24 AND 31 "
                                       "AND DateCachedUntil < '2002-01-01';")),
              0);
}

// Sets up five-row pages, so that each corporation list has a page 3 for the faults to hit.
TEST(EsiOwnerLists, AFaultOnAnyPageKeepsTheStoredRowsAndSaysWhy)
{
    Sim sim(5);
    AppEnv env;
    EsiSignIn esi(sim);
    const cWalletOwner owner = sim.owner(true);
    const EsiOutcome first = RetrieveOverEsi(env, esi, owner, RetrievalKind::Corporation);
    ASSERT_TRUE(first.result.failures.isEmpty() && first.assetsOk);
    const Tables stored = DumpAll(env.con());
    const std::string corp = "/latest/corporations/" + std::to_string(sim.corporation().corporationID);

    struct Case {
        const char* fault;
        const char* page; // "": every page of the list
        const char* says;
    };
    // Each fault text goes to the simulator's ParseFaultRule, and says is a piece of text the
    // reported failure must contain.
    const Case cases[] = {
        {"http:503", "?page=3", "HTTP 503"},
        {"http:404", "?page=2", "HTTP 404"},
        {"empty", "?page=3", "not complete JSON"},
        {"html", "", "not complete JSON"},
        {"truncate", "?page=2", "not complete JSON"},
        {"reset", "?page=3", "did not answer"},
        {"deep:50", "?page=2", "not an object"},
        {"repeat", "?page=3", "with the rows of page 1"},
    };
    for (const Case& c : cases) {
        // Each fault is tried separately on the corporation order history and on the corporation
        // assets.
        for (const char* list : {"/orders/history/", "/assets/"}) {
            SCOPED_TRACE(std::string(c.fault) + " " + list + c.page);
            // Deleting the cached pages makes the run ask for every page in full, so the request
            // reaches the faulty page instead of a valid copy or a 304.
            ExpireEsiCache(env, true);
            tv::sim::FaultRule rule;
            // The rule reads like "/latest/corporations/<id>/orders/history/?page=3=http:503". An
            // empty page part applies the fault to every page of that list.
            ASSERT_TRUE(tv::sim::ParseFaultRule(corp + list + c.page + "=" + c.fault, rule));
            // Only the current case's fault is active; the previous case's rule is removed first.
            sim.server->clearFaults();
            sim.server->addFault(rule);
            const EsiOutcome out = RetrieveOverEsi(env, esi, owner, RetrievalKind::Corporation);
            const bool orders = std::string(list) == "/orders/history/";
            const QString failure = orders ? out.result.failures.join(u'\n') : out.assetFailure;
            // A fault in the orders leaves the assets successful, and the reverse holds too. The
            // failure text is taken from whichever list failed.
            EXPECT_EQ(out.assetsOk, orders);
            EXPECT_EQ(out.result.failures.isEmpty(), !orders);
            EXPECT_TRUE(failure.contains(QLatin1String(c.says))) << failure.toStdString();
            EXPECT_TRUE(failure.contains(orders ? QStringLiteral("the stored orders were kept")
                                                : QStringLiteral("the stored assets were kept"),
                                         Qt::CaseInsensitive))
                << failure.toStdString();
            // Neither table has lost or gained rows: a partly read list never replaced the stored
            // one.
            const Tables now = DumpAll(env.con());
            EXPECT_EQ(now.orders, stored.orders);
            EXPECT_EQ(now.assets, stored.assets);
        }
    }
    // Without the fault the lists are read in full again.
    sim.server->clearFaults();
    ExpireEsiCache(env, true);
    const EsiOutcome after = RetrieveOverEsi(env, esi, owner, RetrievalKind::Corporation);
    EXPECT_TRUE(after.result.failures.isEmpty() && after.assetsOk);
    // With the fault gone, a full read in five-row pages rebuilds the same assets as the first
    // run.
    EXPECT_EQ(DumpAll(env.con()).assets, stored.assets);
}

TEST(EsiOwnerLists, FarFutureExpiryIsKeptForADayOnly)
{
    Sim sim;
    AppEnv env;
    EsiSignIn esi(sim);
    tv::sim::FaultRule rule;
    // The future fault is applied to every path ("*"). The stored expiry must still be at most a
    // day away, with 60 seconds allowed for the run.
    ASSERT_TRUE(tv::sim::ParseFaultRule("*=future", rule));
    sim.server->addFault(rule);
    const EsiOutcome out = RetrieveOverEsi(env, esi, sim.owner(true), RetrievalKind::Personal);
    EXPECT_TRUE(out.result.failures.isEmpty() && out.assetsOk);
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")), 0);
    tv::db::Statement s = env.con().prepare(
        QStringLiteral("SELECT MAX(DateCachedUntil) FROM mvnav_tXMLCache WHERE XMLQueryType BETWEEN 24 AND 31;"));
    ASSERT_TRUE(s.step());
    EXPECT_LE(s.dateTime(0), QDateTime::currentDateTime().addSecs(86400 + 60));
}

TEST(EsiOwnerLists, AMissingPermissionIsReportedAndKeepsTheStoredRows)
{
    Sim sim;
    AppEnv env;
    {
        // The full sign-in fills the database first; its scope ends before the narrower sign-in
        // replaces it.
        EsiSignIn full(sim);
        RetrieveOverEsi(env, full, sim.owner(true), RetrievalKind::Personal);
    }
    const Tables stored = DumpAll(env.con());
    ASSERT_FALSE(stored.assets.empty());
    // The cached pages are deleted so that the narrow sign-in really asks and meets the refusal.
    ExpireEsiCache(env, true);
    EsiSignIn walletOnly(sim, {QStringLiteral("esi-wallet.read_character_wallet.v1")});
    const EsiOutcome out = RetrieveOverEsi(env, walletOnly, sim.owner(true), RetrievalKind::Personal);
    // The orders report exactly one failure. The assets report their own failure naming the
    // missing permission, and neither list is overwritten.
    ASSERT_EQ(out.result.failures.size(), 1);
    EXPECT_TRUE(out.result.failures.first().startsWith(QStringLiteral("Market orders: ESI refused")))
        << out.result.failures.first().toStdString();
    EXPECT_FALSE(out.assetsOk);
    EXPECT_TRUE(out.assetFailure.contains(QStringLiteral("lacks the permission"))) << out.assetFailure.toStdString();
    const Tables now = DumpAll(env.con());
    EXPECT_EQ(now.orders, stored.orders);
    EXPECT_EQ(now.assets, stored.assets);
}

TEST(EsiOwnerLists, CorporationListsNeedAMemberWithTheCorporationsRoles)
{
    Sim sim;
    // A character of another account, in a corporation whose key that account does not hold.
    const tv::sim::Character* outsider = nullptr;
    // The loop takes the last character whose account differs from the sim character's account.
    for (const auto& ch : sim.world->characters)
        if (ch.account != sim.character().account)
            outsider = &ch;
    ASSERT_NE(outsider, nullptr);
    // The sign-on now names the outsider, and the owner is changed to the outsider's id. Its
    // corporation lists must be refused for a missing role, and the fresh database stays empty.
    sim.server->sso()->setCharacter(outsider->characterID, outsider->name);
    AppEnv env;
    EsiSignIn esi(sim);
    cWalletOwner owner = sim.owner(true);
    owner.EVECharID = outsider->characterID;
    const EsiOutcome out = RetrieveOverEsi(env, esi, owner, RetrievalKind::Corporation);
    ASSERT_EQ(out.result.failures.size(), 1);
    EXPECT_TRUE(out.result.failures.first().contains(QStringLiteral("required role"))) << out.result.failures.first().toStdString();
    EXPECT_TRUE(out.assetFailure.contains(QStringLiteral("required role"))) << out.assetFailure.toStdString();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders;")), 0);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")), 0);
}

// Calls the simulator's ESI renderer directly instead of going over HTTP, using the real access
// token. This checks pages, refusals and ETags route by route.
TEST(EsiOwnerRoutes, AnswersPagesAndRefusals)
{
    Sim sim(9);
    EsiSignIn esi(sim);
    QString error;
    const std::string token = esi.session.AccessToken(error).toStdString();
    ASSERT_FALSE(token.empty()) << error.toStdString();
    const std::string me = "/latest/characters/" + std::to_string(sim.character().characterID);
    const std::string corp = "/latest/corporations/" + std::to_string(sim.corporation().corporationID);
    // Picks index 1 or 0, whichever is not the sim character, so the 403 case asks for someone
    // else's assets.
    const auto& other = sim.world->characters[size_t(sim.characterIndex() == 0 ? 1 : 0)];
    // One fixed time for every render, so repeated renders of the same route are asked at the same
    // moment.
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    auto render = [&](const std::string& path, const std::string& page = {}) {
        tv::sim::EsiRequest r;
        r.path = path;
        if (!page.empty())
            r.params.emplace("page", page);
        r.authorization = "Bearer " + token;
        r.now = now;
        return tv::sim::RenderEsi(*sim.world, *sim.server->sso(), r);
    };
    // The last history page is found first, so that the cases can ask for it and for the page just
    // past it.
    const int historyPages = render(me + "/orders/history/").pages;
    ASSERT_GT(historyPages, 1);

    struct Case {
        std::string path;
        std::string page;
        int status;
        const char* body; // a part of the body
    };
    // A page past the end gives 404. Page 0 or a page that is not a number gives 400. Another
    // character's assets give 403, and an unknown corporation gives 404.
    const Case cases[] = {
        {me + "/orders/", "", 200, "\"range\":\""},
        {me + "/orders/history/", std::to_string(historyPages), 200, "\"state\":\""},
        {me + "/orders/history/", std::to_string(historyPages + 1), 404, "Requested page does not exist!"},
        {me + "/assets/", "0", 400, "page must be 1 or more"},
        {me + "/assets/", "x", 400, "page must be 1 or more"},
        {"/latest/characters/" + std::to_string(other.characterID) + "/assets/", "", 403, "not valid for this character"},
        {corp + "/orders/", "", 200, "\"wallet_division\":"},
        {corp + "/wallets/", "", 200, "\"division\":7}"},
        {"/latest/corporations/1/assets/", "", 404, "Corporation not found"},
        {me + "/wallet/", "", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + "?page=" + c.page);
        const tv::sim::EsiAnswer a = render(c.path, c.page);
        EXPECT_EQ(a.status, c.status) << a.body;
        EXPECT_NE(a.body.find(c.body), std::string::npos) << a.body;
        // An ETag comes with 200 answers only; every refusal has none.
        EXPECT_EQ(a.etag.empty(), c.status != 200);
    }
    // The character's wallet is a bare number; its open orders come in one answer.
    EXPECT_EQ(render(me + "/wallet/").body, tv::sim::FormatMoney(sim.world->characterWallet(sim.characterIndex()).balance));
    // A page count of 0 means the open orders came as one unpaged answer.
    EXPECT_EQ(render(me + "/orders/").pages, 0);
    // Without a token nothing is answered.
    tv::sim::EsiRequest anonymous;
    anonymous.path = me + "/assets/";
    anonymous.now = now;
    // The request carries no authorization header, so the answer is 401.
    EXPECT_EQ(tv::sim::RenderEsi(*sim.world, *sim.server->sso(), anonymous).status, 401);
}

TEST(EsiOwnerLists, ActiveOrdersOnlyLeavesTheHistoryUnasked)
{
    Sim sim;
    AppEnv env;
    // With only active orders imported, the history list is never requested, and every stored
    // order has orderState 0.
    env.app->MOImportActiveOnly = true;
    EsiSignIn esi(sim);
    const EsiOutcome out = RetrieveOverEsi(env, esi, sim.owner(true), RetrievalKind::Personal);
    EXPECT_TRUE(out.result.failures.isEmpty()) << out.result.failures.join(u'\n').toStdString();
    EXPECT_EQ(sim.esiRequests("/orders/history/"), 0);
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders;")), 0);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE orderState <> 0;")), 0);
}
