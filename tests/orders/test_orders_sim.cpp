// Market orders and assets against the API simulator (in-process on a free loopback port):
// stored rows equal the simulated world's, pages answered from the cache import nothing, a
// fresh page replaces the owner's rows, alerts keep their acknowledgement, and pages that
// cannot be had or read leave the stored rows alone.
#include "OrdersTestEnv.h"

#include "model/DataRetrieval.h"
#include "model/EVEAsset.h"
#include "model/EVEMarketAlert.h"
#include "model/EVEMarketOrder.h"

#include "db/DBUtil.h"

#include "Server.h"
#include "World.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <map>

using namespace tv::test;

namespace {

// Each instance generates the same world from seed 23, serves it on the simulator and points the
// application's API base URL at that server; withWorld false hands the server no world, for tests
// that use recorded pages.
struct Sim {
    std::shared_ptr<const tv::sim::World> world;
    std::unique_ptr<tv::sim::Server> server;
    OrdersEnv env;

    explicit Sim(tv::sim::ServerOptions options = {}, bool withWorld = true)
    {
        tv::sim::WorldOptions o;
        o.seed = 23;
        o.transactionsPerCharacter = 5;
        o.corpTransactionsPerCorporation = 5;
        o.ordersPerCharacter = 60;
        o.ordersPerCorporation = 60;
        world = std::make_shared<const tv::sim::World>(tv::sim::World::Generate(o));
        server = std::make_unique<tv::sim::Server>(withWorld ? world : nullptr, options);
        EXPECT_TRUE(server->start());
        env.app->EVEApiBaseURL = QString::fromStdString(server->baseUrl());
    }
    // The server stops when the fixture goes out of scope, before the next test starts its own.
    ~Sim() { server->stop(); }

    // The character the account's corporation key was made with, as the importers see it.
    int characterIndex() const
    {
        const auto& acc = world->accounts[0];
        return world->keys[size_t(acc.corporationKey)].character;
    }
    const tv::sim::Character& character() const { return world->characters[size_t(characterIndex())]; }
    const tv::sim::Corporation& corporation() const { return world->corporations[size_t(character().corporation)]; }
    // Character credentials come from the account's character key and corporation credentials from
    // its corporation key, while the IDs and names belong to the corporation key's character;
    // EVEUserID 0 is what the tests' SQL conditions look for.
    cWalletOwner owner() const
    {
        const auto& acc = world->accounts[0];
        const auto& charKey = world->keys[size_t(acc.characterKey)];
        const auto& corpKey = world->keys[size_t(acc.corporationKey)];
        cWalletOwner o;
        o.EVEUserID = 0;
        o.KeyIDChar = charKey.keyID;
        o.VCodeChar = QString::fromStdString(charKey.vCode);
        o.KeyIDCorp = corpKey.keyID;
        o.VCodeCorp = QString::fromStdString(corpKey.vCode);
        o.EVECharID = character().characterID;
        o.EVECharName = QString::fromStdString(character().name);
        o.EVECorpID = corporation().corporationID;
        o.EVECorpName = QString::fromStdString(corporation().name);
        return o;
    }
    qint64 count(const QString& sql) { return env.count(sql); }
    // Emptying the page cache makes the next request download a fresh page instead of being
    // answered from the cache.
    void forgetCache() { EXPECT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;"))); }
};

// The orders the import keeps: states below 4, issued within 90 days.
std::map<int, qint64> KeptPerState(const tv::sim::World& world, const std::vector<tv::sim::MarketOrder>& orders)
{
    // The cutoff is 90 × 86400 seconds before the world's now. Only states that occur get an
    // entry, as with GROUP BY in StoredPerState, so the two maps compare equal without zero
    // entries.
    std::map<int, qint64> perState;
    for (const auto& o : orders)
        if (o.orderState < 4 && o.issued >= world.now - 90LL * 86400)
            ++perState[o.orderState];
    return perState;
}

std::map<int, qint64> StoredPerState(Sim& s, const QString& owner)
{
    std::map<int, qint64> perState;
    // The owner text is spliced into WHERE as raw SQL.
    tv::db::Statement st = s.env.con().prepare(
        QStringLiteral("SELECT orderState, COUNT(*) FROM mvnav_tMarketOrders WHERE %1 GROUP BY orderState;").arg(owner));
    while (st.step())
        perState[st.integer(0)] = st.int64(1);
    return perState;
}

QSet<qint64> Ids(Sim& s, const QString& sql)
{
    QSet<qint64> ids;
    // Column 0 of each row goes into a set, so order and duplicates do not matter.
    tv::db::Statement st = s.env.con().prepare(sql);
    while (st.step())
        ids.insert(st.int64(0));
    return ids;
}

} // namespace

TEST(OrdersSim, CharacterOrdersAlertsAndReplaceOnFreshPage)
{
    Sim s;
    const cWalletOwner owner = s.owner();
    const auto& worldOrders = s.world->characterOrders[size_t(s.characterIndex())];
    const QString mine = QStringLiteral("characterID = %1 AND CharOrCorp = 1").arg(owner.EVECharID);

    cEVEMarketOrders mos;
    int progress = 0;
    // Only kind 1 is recorded; the last value must equal the size of the world's whole list, so
    // nodes dropped by the filters are counted too.
    mos.MOCount = [&](int kind, int n) {
        if (kind == 1)
            progress = n;
    };
    ASSERT_TRUE(mos.GetMarketOrdersCharXML(owner));
    EXPECT_TRUE(mos.LastFailure().isEmpty()) << mos.LastFailure().toStdString();
    EXPECT_EQ(progress, int(worldOrders.size()));
    EXPECT_EQ(StoredPerState(s, mine), KeptPerState(*s.world, worldOrders));

    // Exact money and one alert for each stored order with nothing left.
    qint64 escrow = 0, price = 0;
    // Recomputes the kept orders' money and the exhausted ones with the same filters as
    // KeptPerState.
    QSet<qint64> exhausted;
    for (const auto& o : worldOrders) {
        if (o.orderState >= 4 || o.issued < s.world->now - 90LL * 86400)
            continue;
        escrow += o.escrow;
        price += o.price;
        if (o.volRemaining <= 0)
            exhausted.insert(o.orderID);
    }
    // The stored sums must be exactly 100 times the world's sums.
    EXPECT_EQ(s.count(QStringLiteral("SELECT SUM(escrow) FROM mvnav_tMarketOrders;")), escrow * 100);
    EXPECT_EQ(s.count(QStringLiteral("SELECT SUM(price) FROM mvnav_tMarketOrders;")), price * 100);
    // An empty set would let the alert check pass without testing anything.
    ASSERT_FALSE(exhausted.isEmpty());
    EXPECT_EQ(Ids(s, QStringLiteral("SELECT orderID FROM mvnav_tMarketAlert WHERE IsACK = 0;")), exhausted);

    // The user acknowledges one alert; rows of this character and of another one appear.
    const qint64 acknowledged = *exhausted.begin();
    // Which exhausted order is taken does not matter; QSet order is arbitrary.
    cEVEMarketAlert alert;
    ASSERT_TRUE(alert.LoadByOrderID(acknowledged));
    alert.IsACK = 1;
    ASSERT_TRUE(alert.Save(false));
    // Order 1 belongs to this character and order 2 to character 99, so the later replacement can
    // be seen to touch only the owner's rows.
    ASSERT_TRUE(s.env.exec(QStringLiteral("INSERT INTO mvnav_tMarketOrders (orderID, characterID, CharOrCorp, EVEUserID) "
                                          "VALUES (1, %1, 1, 0), (2, 99, 1, 0);")
                               .arg(owner.EVECharID)));

    // Within the cache time nothing is imported.
    ASSERT_TRUE(mos.GetMarketOrdersCharXML(owner));
    // Still inside the cache time, the call succeeds but imports nothing, so both inserted rows
    // remain.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE orderID IN (1, 2);")), 2);

    // A fresh page replaces this character's rows only; the acknowledgement stays.
    s.forgetCache();
    // A fresh page removes order 1, keeps character 99's order 2, restores the world's counts,
    // keeps one alert per exhausted order and leaves the acknowledged one at 1, so one fewer alert
    // is open.
    ASSERT_TRUE(mos.GetMarketOrdersCharXML(owner));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE orderID = 1;")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE orderID = 2;")), 1);
    EXPECT_EQ(StoredPerState(s, mine), KeptPerState(*s.world, worldOrders));
    EXPECT_EQ(Ids(s, QStringLiteral("SELECT orderID FROM mvnav_tMarketAlert;")), exhausted);
    ASSERT_TRUE(alert.LoadByOrderID(acknowledged));
    EXPECT_EQ(alert.IsACK, 1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketAlert WHERE IsACK = 0;")), exhausted.size() - 1);

    // A key without a character key ID is not asked for.
    cWalletOwner noKey = owner;
    noKey.KeyIDChar = 0;
    EXPECT_FALSE(mos.GetMarketOrdersCharXML(noKey));
}

TEST(OrdersSim, CorporationOrdersWithMemberNames)
{
    Sim s;
    const cWalletOwner owner = s.owner();
    const auto& corpOrders = s.world->corporationOrders[size_t(s.character().corporation)];
    ASSERT_FALSE(corpOrders.empty());
    // Only the importing character is a known member.
    ASSERT_TRUE(s.env.exec(QStringLiteral("INSERT INTO mvnav_tCorpMemberList (characterID, characterName, corpID) VALUES (%1, %2, %3);")
                               .arg(owner.EVECharID)
                               .arg(tv::db::SQLQuote(owner.EVECharName))
                               .arg(owner.EVECorpID)));
    cEVEMarketOrders mos;
    ASSERT_TRUE(mos.GetMarketOrdersCorpXML(owner));
    EXPECT_TRUE(mos.LastFailure().isEmpty());
    // Corporation rows carry the owner's EVEUserID 0 and CharOrCorp 2, and their per-state counts
    // match the filtered world.
    EXPECT_EQ(StoredPerState(s, QStringLiteral("EVEUserID = 0 AND CharOrCorp = 2")), KeptPerState(*s.world, corpOrders));
    // Every order of another character is named n/a, and the importing character's orders carry
    // its own name.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE characterID <> %1 AND characterName <> 'n/a';")
                          .arg(owner.EVECharID)),
              0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE characterID = %1 AND characterName <> %2;")
                          .arg(owner.EVECharID)
                          .arg(tv::db::SQLQuote(owner.EVECharName))),
              0);
    // Corporation orders are stored under more than one WalletID.
    EXPECT_GT(s.count(QStringLiteral("SELECT COUNT(DISTINCT WalletID) FROM mvnav_tMarketOrders;")), 1);
}

TEST(OrdersSim, RetrievalRunsOrdersAndTheCleanUp)
{
    Sim s;
    const cWalletOwner owner = s.owner();
    // An order of another owner whose validity ended 100 days ago.
    ASSERT_TRUE(s.env.exec(QStringLiteral("INSERT INTO mvnav_tMarketOrders (orderID, characterID, CharOrCorp, DateValidThru) "
                                          "VALUES (5, 77, 1, %1);")
                               .arg(tv::db::SQLDateTime(QDateTime::currentDateTime().addDays(-100)))));
    // The expired row's date comes from the real clock, so it is 100 days old whenever the test
    // runs; its absence after this personal retrieval shows the clean-up removed an unrelated
    // owner's expired order.
    const cRetrievalResult r = RetrieveCharacterData(owner, RetrievalKind::Personal);
    EXPECT_TRUE(r.ordersRun);
    EXPECT_FALSE(r.failed()) << r.failures.join(u'\n').toStdString();
    EXPECT_EQ(StoredPerState(s, QStringLiteral("characterID = %1 AND CharOrCorp = 1").arg(owner.EVECharID)),
              KeptPerState(*s.world, s.world->characterOrders[size_t(s.characterIndex())]));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE orderID = 5;")), 0);
    // The last status text names the world's full order count, so the progress reached every node.
    const QString last = QStringLiteral("Processed market order #%1").arg(s.world->characterOrders[size_t(s.characterIndex())].size());
    EXPECT_TRUE(s.env.ui.statusTexts.contains(last)) << last.toStdString();
}

namespace {

// Compares the stored rows with the world's tree: parent, type, counts, and the station of
// the top-level holder.
void ExpectAssetTree(Sim& s, const std::vector<tv::sim::Asset>& assets, qint64 parent, int station, int& checked)
{
    // Each item is looked up by itemID and compared with the world, then its contents are checked
    // with it as parent; checked counts every row visited so the caller can compare it with the
    // total.
    for (const auto& a : assets) {
        SCOPED_TRACE(a.itemID);
        tv::db::Statement st = s.env.con().prepare(QStringLiteral(
            "SELECT itemIDParent, typeID, quantity, rawQuantity, flag, singleton, stationID, locationID FROM mvnav_tAssets WHERE itemID = ?;"));
        st.bind(1, qint64(a.itemID));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), parent);
        EXPECT_EQ(st.integer(1), a.typeID);
        EXPECT_EQ(st.integer(2), a.quantity);
        EXPECT_EQ(st.integer(3), a.rawQuantity);
        EXPECT_EQ(st.integer(4), a.flag);
        EXPECT_EQ(st.integer(5), a.singleton ? 1 : 0);
        // At the top level (parent -1) the stored station is taken as it is and passed down, and
        // the caller checks it against the static data; every nested row must carry that same
        // station.
        const int here = parent == -1 ? st.integer(6) : station;
        EXPECT_EQ(st.integer(6), here);
        // Only top-level rows keep the world's locationID; nested rows store 0.
        EXPECT_EQ(st.int64(7), parent == -1 ? a.locationID : 0);
        ++checked;
        ExpectAssetTree(s, a.contents, a.itemID, here, checked);
    }
}

} // namespace

TEST(AssetsSim, CharacterAndCorporationAssetsEqualTheWorld)
{
    Sim s;
    const cWalletOwner owner = s.owner();
    const auto& charAssets = s.world->characterAssets[size_t(s.characterIndex())];
    cEVEAssets assets;
    ASSERT_TRUE(assets.GetAssetListCharXML(owner));
    EXPECT_TRUE(assets.LastFailure().isEmpty()) << assets.LastFailure().toStdString();
    // CountAssetRows counts nested contents too, so it equals the number of stored rows.
    const qint64 rows = tv::sim::CountAssetRows(charAssets);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 1;")), rows);
    int checked = 0;
    ExpectAssetTree(s, charAssets, -1, 0, checked);
    EXPECT_EQ(checked, rows);
    // Top-level items in a station of the static data are placed there; those in space not.
    for (const auto& a : charAssets) {
        // Location IDs below 60000000 must store station 0; higher ones must store the location
        // when staStations knows it, and unknown stations are not checked.
        const qint64 known = s.count(QStringLiteral("SELECT COUNT(*) FROM staStations WHERE stationID = %1;").arg(a.locationID));
        const qint64 station = s.count(QStringLiteral("SELECT stationID FROM mvnav_tAssets WHERE itemID = %1;").arg(a.itemID));
        if (a.locationID < 60000000) {
            EXPECT_EQ(station, 0);
        } else if (known > 0) {
            EXPECT_EQ(station, a.locationID);
        }
    }
    // Every distinct stored type must have exactly 12 rows in mvnav_tItemValue.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT typeID FROM mvnav_tAssets) t "
                                     "WHERE (SELECT COUNT(*) FROM mvnav_tItemValue v WHERE v.typeID = t.typeID) <> 12;")),
              0);

    // Within the cache time the stored rows are left alone.
    ASSERT_TRUE(s.env.exec(QStringLiteral("UPDATE mvnav_tAssets SET quantity = -5;")));
    ASSERT_TRUE(assets.GetAssetListCharXML(owner));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE quantity <> -5;")), 0);
    s.forgetCache();
    ASSERT_TRUE(assets.GetAssetListCharXML(owner));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE quantity = -5;")), 0);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")), rows);

    // The corporation's: the office's 66xxxxxx location is the corporation's station.
    const auto& corpAssets = s.world->corporationAssets[size_t(s.character().corporation)];
    // Corporation rows are stored beside the character's, with CharOrCorp 2 and the owner's
    // corpID.
    ASSERT_TRUE(assets.GetAssetListCorpXML(owner));
    EXPECT_TRUE(assets.LastFailure().isEmpty());
    const qint64 corpRows = tv::sim::CountAssetRows(corpAssets);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 2 AND corpID = %1;").arg(owner.EVECorpID)),
              corpRows);
    checked = 0;
    ExpectAssetTree(s, corpAssets, -1, 0, checked);
    EXPECT_EQ(checked, corpRows);
    // The first top-level corporation item is taken as the office; its station is checked only
    // when the static data has the corporation's station.
    const qint64 office = corpAssets.front().itemID;
    if (s.count(QStringLiteral("SELECT COUNT(*) FROM staStations WHERE stationID = %1;").arg(s.corporation().stationID)) > 0) {
        EXPECT_EQ(s.count(QStringLiteral("SELECT stationID FROM mvnav_tAssets WHERE itemID = %1;").arg(office)),
                  s.corporation().stationID);
    }
    // The corporation import leaves the character rows in place.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 1;")), rows);
}

// The character's assets and orders stored once, the pages forgotten: the next download is
// a new one that must keep the stored rows when it fails.
class StoredListsSim : public ::testing::Test
{
protected:
    // Both lists are imported once and counted, then the cache is emptied so each test's next call
    // is a real download that must leave these counts alone.
    void SetUp() override
    {
        ASSERT_TRUE(assets.GetAssetListCharXML(owner));
        ASSERT_TRUE(mos.GetMarketOrdersCharXML(owner));
        assetRows = s.count(countAssets);
        orderRows = s.count(countOrders);
        ASSERT_GT(assetRows, 0);
        ASSERT_GT(orderRows, 0);
        s.forgetCache();
    }
    // s must be declared before owner: members are initialised in declaration order and owner's
    // initialiser calls s.owner(); all of it runs before SetUp.
    Sim s;
    const cWalletOwner owner = s.owner();
    cEVEAssets assets;
    cEVEMarketOrders mos;
    const QString countAssets = QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;");
    const QString countOrders = QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders;");
    qint64 assetRows = 0;
    qint64 orderRows = 0;
};

TEST_F(StoredListsSim, FailedDownloadKeepsTheStoredRows)
{
    tv::sim::FaultRule cut;
    // Both imports must return false and give a failure message while the fault is active.
    cut.kind = tv::sim::FaultKind::TruncatedXml;
    s.server->addFault(cut);
    EXPECT_FALSE(assets.GetAssetListCharXML(owner));
    EXPECT_FALSE(assets.LastFailure().isEmpty());
    EXPECT_FALSE(mos.GetMarketOrdersCharXML(owner));
    EXPECT_FALSE(mos.LastFailure().isEmpty());
    EXPECT_EQ(s.count(countAssets), assetRows);
    EXPECT_EQ(s.count(countOrders), orderRows);
}

TEST_F(StoredListsSim, RowsTheDatabaseRefusesKeepTheStoredRowsAndTheMessageSaysWhy)
{
    // Triggers abort every INSERT and UPDATE on both tables with a known message; DELETE is not
    // blocked, so equal counts afterwards show that any removal of old rows did not persist once
    // the new rows were refused.
    ASSERT_TRUE(s.env.exec(QStringLiteral(
        "CREATE TRIGGER refuse_new_assets BEFORE INSERT ON mvnav_tAssets BEGIN SELECT RAISE(ABORT, 'assets refused'); END;"
        "CREATE TRIGGER refuse_assets BEFORE UPDATE ON mvnav_tAssets BEGIN SELECT RAISE(ABORT, 'assets refused'); END;"
        "CREATE TRIGGER refuse_new_orders BEFORE INSERT ON mvnav_tMarketOrders BEGIN SELECT RAISE(ABORT, 'orders refused'); END;"
        "CREATE TRIGGER refuse_orders BEFORE UPDATE ON mvnav_tMarketOrders BEGIN SELECT RAISE(ABORT, 'orders refused'); END;")));
    // The pages were read; the database refused their rows, and says why.
    assets.GetAssetListCharXML(owner);
    // The return values are not checked; the failure text must carry the database's own message.
    EXPECT_TRUE(assets.LastFailure().contains(QStringLiteral("could not be stored (assets refused); the stored assets were kept.")))
        << assets.LastFailure().toStdString();
    mos.GetMarketOrdersCharXML(owner);
    EXPECT_TRUE(mos.LastFailure().contains(QStringLiteral("could not be stored (orders refused); the stored orders were kept.")))
        << mos.LastFailure().toStdString();
    EXPECT_EQ(s.count(countAssets), assetRows);
    EXPECT_EQ(s.count(countOrders), orderRows);
}

TEST(AssetsSim, UnreadablePagesChangeNothingAndSaySo)
{
    // Recorded pages: the real malformed corporation asset page, and well-formed pages that
    // hold no row set.
    TempDir pages;
    ASSERT_TRUE(QDir().mkpath(pages.file(QStringLiteral("char"))));
    ASSERT_TRUE(QDir().mkpath(pages.file(QStringLiteral("corp"))));
    // A well-formed page whose result holds no row set.
    const QString empty = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>2030-01-01 00:00:00</currentTime>"
                                         "<result></result><cachedUntil>2030-01-01 01:00:00</cachedUntil></eveapi>");
    ASSERT_TRUE(WriteTextFile(pages.file(QStringLiteral("char/AssetList.xml.aspx.xml")), empty));
    // The orders page has no result element at all.
    ASSERT_TRUE(WriteTextFile(pages.file(QStringLiteral("char/MarketOrders.xml.aspx.xml")),
                              QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\"><currentTime>2030-01-01 00:00:00</currentTime>"
                                             "<cachedUntil>2030-01-01 01:00:00</cachedUntil></eveapi>")));
    // The corporation asset page is a recorded one that is not well-formed XML.
    ASSERT_TRUE(WriteTextFile(pages.file(QStringLiteral("corp/AssetList.xml.aspx.xml")),
                              OrdersFixture(QStringLiteral("eveseat_corporation_AssetList.xml"))));
    tv::sim::ServerOptions options;
    options.pagesDir = pages.path().toStdString();
    // No generated world is served; the pages directory is passed in the options.
    Sim s(options, false);
    const cWalletOwner owner = SampleOwner();
    // Rows stored for the sample owner before the downloads; every failed download must leave them
    // in place.
    ASSERT_TRUE(s.env.exec(QStringLiteral(
        "INSERT INTO mvnav_tAssets (itemID, characterID, EVEUserID, corpID, CharOrCorp) VALUES (11, %1, 3, -1, 1), (12, %1, 3, %2, 2);"
        "INSERT INTO mvnav_tMarketOrders (orderID, characterID, CharOrCorp, EVEUserID) VALUES (13, %1, 1, 3);")
                               .arg(owner.EVECharID)
                               .arg(owner.EVECorpID)));

    // Each page is refused by the download: no row set, no result, not XML.
    cEVEAssets assets;
    EXPECT_FALSE(assets.GetAssetListCharXML(owner));
    EXPECT_TRUE(assets.LastFailure().contains(QStringLiteral("the asset list is not usable: the page has no row set")))
        << assets.LastFailure().toStdString();
    EXPECT_FALSE(assets.GetAssetListCorpXML(owner));
    EXPECT_TRUE(assets.LastFailure().contains(QStringLiteral("not well-formed XML"))) << assets.LastFailure().toStdString();
    cEVEMarketOrders mos;
    EXPECT_FALSE(mos.GetMarketOrdersCharXML(owner));
    EXPECT_TRUE(mos.LastFailure().contains(QStringLiteral("no <result> element"))) << mos.LastFailure().toStdString();
    // The status texts also tell the user that the stored assets were kept.
    EXPECT_TRUE(s.env.ui.statusTexts.join(u'\n').contains(QStringLiteral("the stored assets were kept")));

    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE itemID IN (11, 12);")), 2);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tMarketOrders WHERE orderID = 13;")), 1);
    // The unread pages are not kept in the cache: the next attempt asks again.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")), 0);
}
