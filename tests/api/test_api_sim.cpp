// The client and the cache against the API simulator, started in-process on a free port.
#include "ApiTestSupport.h"

#include "api/EVEAPICore.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"

#include "Server.h"
#include "World.h"

#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Runs the simulator on a world generated from a fixed seed, so the keys, accounts and characters
// are the same on every run; the destructor stops the server.
struct SimEnv {
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    SimEnv()
    {
        tv::sim::WorldOptions o;
        o.seed = 7;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(world);
        EXPECT_TRUE(server->start());
    }
    ~SimEnv() { server->stop(); }
    QString base() const { return QString::fromStdString(server->baseUrl()); }
    // The key and the first character of the first generated account; world is a shared pointer
    // held by SimEnv, so these references stay valid while SimEnv lives.
    const tv::sim::ApiKey& characterKey() const { return world->keys[size_t(world->accounts[0].characterKey)]; }
    qint64 characterID() const { return world->characters[size_t(world->accounts[0].characters[0])].characterID; }
};

} // namespace

TEST(ApiSim, CharactersAndPagedTransactionsThroughTheCache)
{
    SimEnv sim;
    ApiEnv env;
    // Sends the client's API requests to the simulator.
    env.app->EVEApiBaseURL = sim.base();
    const auto& key = sim.characterKey();
    const QString vCode = QString::fromStdString(key.vCode);

    cEVEAPICore api;
    ASSERT_TRUE(api.GetCharsAsXML(key.keyID, vCode)) << api.ResponseStatusText.toStdString();
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXMLDocument(api.CharsXML, doc));
    EXPECT_GE(doc.select_nodes("//result/rowset/row").size(), 1u);

    int cacheHits = 0;
    const QString url = sim.base() + "/char/WalletTransactions.xml.aspx";
    qint64 fromID = 0;
    int pages = 0;
    // Pages backwards through the wallet: each request starts from the lowest transactionID of the
    // page before, until a page has fewer than 100 rows or more than 50 pages have been read.
    for (;;) {
        cXMLCacheFile cache;
        // Sums the reported cache states; the test expects 0 while every page is new, and 1 after
        // the first page is asked for once more.
        cache.OnCacheState = [&](int s) { cacheHits += s; };
        ASSERT_TRUE(cache.GetXML(url, EVEApiParamText(key.keyID, vCode, sim.characterID(), 1000, 100, fromID), 5));
        ++pages;
        pugi::xml_document page;
        ASSERT_TRUE(LoadXMLDocument(cache.XMLFile, page));
        const pugi::xpath_node_set rows = page.select_nodes("//result/rowset/row");
        if (rows.size() < 100 || pages > 50)
            break;
        qint64 lowest = 0;
        for (const pugi::xpath_node& r : rows) {
            const qint64 id = GetNodeAttribute(r.node(), "transactionID", "0").toLongLong();
            // 0 stands for no ID seen yet, so the first transactionID is taken as it is.
            lowest = lowest == 0 ? id : std::min(lowest, id);
        }
        fromID = lowest;
    }
    EXPECT_GT(pages, 1);
    EXPECT_EQ(cacheHits, 0);
    // One row more than wallet pages, so the characters request fetched earlier is stored as well.
    EXPECT_EQ(env.cacheRows(), pages + 1);
    // The first page again: from the cache.
    cXMLCacheFile again;
    again.OnCacheState = [&](int s) { cacheHits += s; };
    EXPECT_TRUE(again.GetXML(url, EVEApiParamText(key.keyID, vCode, sim.characterID(), 1000, 100, 0), 5));
    EXPECT_EQ(cacheHits, 1);
    // The verification code must never appear in the log.
    EXPECT_FALSE(env.allLogText().contains(vCode));
}

// Each fault rule must make the account status request fail, leave the cache empty, show a status
// text and keep the verification code out of the log.
TEST(ApiSim, FaultModes)
{
    SimEnv sim;
    const auto& key = sim.characterKey();
    const QString vCode = QString::fromStdString(key.vCode);
    struct Case {
        const char* rule;
        int status;
        int apiCode;
    } cases[] = {
        {"*=http:503", 503, 0},
        {"*=api:221", 200, 221},
        {"*=empty", 200, 0},
        {"*=html", 200, 0},
        {"*=truncate", 200, 0},
        {"*=reset", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // A new ApiEnv for each case, so the cache and log checks see only this case.
        ApiEnv env;
        env.app->EVEApiBaseURL = sim.base();
        sim.server->clearFaults();
        tv::sim::FaultRule rule;
        ASSERT_TRUE(tv::sim::ParseFaultRule(c.rule, rule));
        sim.server->addFault(rule);
        cXMLCacheFile cache;
        // -2 means OnAPIError was never called; for the reset case, with an expected status of -1,
        // the status is not checked.
        int status = -2;
        cache.OnAPIError = [&](const QString&, int s) { status = s; };
        EXPECT_FALSE(cache.GetXML(sim.base() + "/account/AccountStatus.xml.aspx", EVEApiParamText(key.keyID, vCode), 15));
        if (c.status >= 0) {
            EXPECT_EQ(status, c.status);
        }
        EXPECT_EQ(env.cacheRows(), 0);
        EXPECT_FALSE(env.ui.statusTexts.isEmpty());
        EXPECT_FALSE(env.allLogText().contains(vCode));
    }
    // A wrong verification code: authentication failure from the server.
    sim.server->clearFaults();
    ApiEnv env;
    cEVEAPICore api;
    QString xml;
    EXPECT_FALSE(api.GetXML(sim.base() + "/account/Characters.xml.aspx", EVEApiParamText(key.keyID, "WrongCodeWrongCode"), xml));
    EXPECT_EQ(api.ErrorCode, 203);
}
