// Asset import from real pages: nesting and parent chains, locations, placeholder item
// values, the malformed page, and the location rules.
#include "OrdersTestEnv.h"

#include "model/EVEAsset.h"
#include "model/EVEItemValue.h"

#include <QHash>

using namespace tv::test;

namespace {

// Holds one stored asset row as the tests read it back. The fields follow columns 1 to 12 of the
// select list in stored(), because the aggregate initialisation there fills them by position. A
// new field must therefore go into both places at the same index.
struct StoredAsset {
    qint64 parent = 0;
    qint64 locationID = 0;
    int stationID = 0;
    int solarSystemID = 0;
    int regionID = 0;
    int typeID = 0;
    int quantity = 0;
    int rawQuantity = 0;
    int flag = 0;
    int singleton = 0;
    int corpID = 0;
    int charOrCorp = 0;
};

// Each test builds its own fixture, so every test starts from a fresh database that holds no
// assets from another test.
struct Assets {
    OrdersEnv env;
    cEVEAssets assets;
    cWalletOwner owner = SampleOwner();

    // The station row gives location 67000118 of the sample pages a station, system and region to
    // resolve to. Without it, the outpost office and its contents would resolve to zeroes, as
    // 60999999 does in LocationRules.
    Assets()
    {
        // The outpost of the sample pages' location 67000118.
        EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO staStations (stationID, stationName, regionID, solarSystemID) "
                                            "VALUES (61000118, 'Sample Outpost', 10000002, 30000142);")));
    }
    // Mode 1 imports a character page and mode 2 a corporation page, matching the CharOrCorp
    // values 1 and 2 that the tests check. The returned count is rows plus contents row sets: the
    // hand-written page further down has 5 rows and 3 contents row sets, giving 8.
    int parse(const QString& xml, int mode = 1) { return assets.ParseXML(xml, mode, owner); }
    QHash<qint64, StoredAsset> stored()
    {
        // The map is keyed by itemID, so a second row for the same item would overwrite the first;
        // the check below reports it before the insert.
        QHash<qint64, StoredAsset> out;
        // The empty where and order clauses read every stored row. Column 0 is itemID, used as the
        // key, and the remaining twelve columns feed StoredAsset in order.
        tv::db::Statement s = assets.GetEVEAssetsRS(QString(), QString(),
                                                    QStringLiteral("itemID, itemIDParent, locationID, stationID, solarSystemID, "
                                                                   "regionID, typeID, quantity, rawQuantity, flag, singleton, corpID, CharOrCorp"));
        while (s.step()) {
            StoredAsset a{s.int64(1), s.int64(2), s.integer(3), s.integer(4), s.integer(5), s.integer(6),
                          s.integer(7), s.integer(8), s.integer(9), s.integer(10), s.integer(11), s.integer(12)};
            EXPECT_FALSE(out.contains(s.int64(0))) << "item stored twice: " << s.int64(0);
            out.insert(s.int64(0), a);
        }
        return out;
    }
    qint64 count(const QString& sql) { return env.count(sql); }
};

// The top-level item that holds the item, following the parent chain.
qint64 TopOf(const QHash<qint64, StoredAsset>& all, qint64 itemID)
{
    // The chain is followed for at most 10 steps, so a cycle or deeper nesting yields 0 instead of
    // looping. A result of 0 also means that an item on the chain is not stored. A parent of -1
    // marks a top-level item.
    for (int depth = 0; depth < 10; ++depth) {
        const auto it = all.constFind(itemID);
        if (it == all.constEnd())
            return 0;
        if (it->parent == -1)
            return itemID;
        itemID = it->parent;
    }
    return 0;
}

} // namespace

TEST(Assets, RealCharacterPageKeepsNestingAndLocations)
{
    Assets t;
    // 27 rows and 5 content row sets; item 129065409 is listed twice and stored once.
    EXPECT_EQ(t.parse(OrdersFixture(QStringLiteral("char_AssetList.xml"))), 32);
    EXPECT_FALSE(t.assets.LastParseFailed());
    const auto all = t.stored();
    // The 27 rows minus the repeated listing give 26 stored items.
    ASSERT_EQ(all.size(), 26);

    // Outpost office (67000118 -> 61000118) holding a hangar stack holding two items.
    const StoredAsset office = all.value(100173218);
    EXPECT_EQ(office.parent, -1);
    EXPECT_EQ(office.locationID, 67000118);
    EXPECT_EQ(office.stationID, 61000118);
    EXPECT_EQ(office.solarSystemID, 30000142);
    EXPECT_EQ(office.regionID, 10000002);
    const StoredAsset stack = all.value(105204820);
    EXPECT_EQ(stack.parent, 100173218);
    // Contents carry no locationID of their own but take the station, system and region of their
    // top holder.
    EXPECT_EQ(stack.locationID, 0);
    EXPECT_EQ(stack.stationID, 61000118);
    EXPECT_EQ(stack.quantity, 109368);
    const StoredAsset copy = all.value(1727437878);
    EXPECT_EQ(copy.parent, 105204820);
    EXPECT_EQ(copy.stationID, 61000118);
    EXPECT_EQ(copy.regionID, 10000002);
    // This is the item later confirmed as a blueprint copy by its row ID; its rawQuantity of -2
    // and singleton 1 are stored as read.
    EXPECT_EQ(copy.rawQuantity, -2);
    EXPECT_EQ(copy.singleton, 1);
    EXPECT_EQ(copy.flag, 64);
    // The later listing of the repeated item wins.
    EXPECT_EQ(all.value(129065409).parent, 100173218);
    // A row without rawQuantity reads 0.
    EXPECT_EQ(all.value(105204776).rawQuantity, 0);

    // Items in space: no station, no system or region; their contents likewise.
    for (qint64 id : {qint64(60014878), qint64(61073008), qint64(124565409)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(all.value(id).stationID, 0);
        // Items in space get stationID 0 but -1 for system and region. An unresolvable location in
        // LocationRules differs, giving 0 for all three.
        EXPECT_EQ(all.value(id).solarSystemID, -1);
        EXPECT_EQ(all.value(id).regionID, -1);
    }
    EXPECT_EQ(all.value(124565409).parent, 105209720);
    EXPECT_EQ(all.value(105209720).parent, 61073008);

    // Every chain ends at a top-level item with a location; personal rows.
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        const qint64 top = TopOf(all, it.key());
        ASSERT_NE(top, 0) << it.key();
        EXPECT_NE(all.value(top).locationID, 0);
        EXPECT_EQ(it->corpID, -1);
        EXPECT_EQ(it->charOrCorp, 1);
    }
    // The owner's IDs and names from SampleOwner are copied onto every row, and a personal page
    // leaves corpName empty.
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE characterID = 150208955 AND EVEUserID = 3 "
                                     "AND characterName = 'Sample Pilot' AND HexID = '38F401BB' AND corpName = ''")),
              26);
    cEVEAsset row;
    // ID is the table's own row number, distinct from itemID; IsBlueprintCopy and Load both take
    // that number.
    tv::db::Statement id = t.assets.GetEVEAssetsRS(QStringLiteral("WHERE itemID = 1727437878"), QString(), QStringLiteral("ID"));
    ASSERT_TRUE(id.step());
    EXPECT_TRUE(row.IsBlueprintCopy(id.integer(0)));
    ASSERT_TRUE(row.Load(id.integer(0)));
    EXPECT_EQ(row.itemIDParent, 105204820);
}

TEST(Assets, CorporationPageAndChildrenBeforeContainers)
{
    Assets t;
    // Mode 2 marks rows as corporation-owned, so corpID and corpName come from the owner's
    // corporation fields, while characterID still names the pilot.
    EXPECT_EQ(t.parse(OrdersFixture(QStringLiteral("corp_AssetList.xml")), 2), 31);
    const auto all = t.stored();
    ASSERT_EQ(all.size(), 25);
    EXPECT_EQ(all.value(129065409).parent, 100173218);
    EXPECT_EQ(all.value(124565409).parent, 105209720);
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE CharOrCorp = 2 AND corpID = 150212025 "
                                     "AND corpName = 'Sample Corp' AND characterID = 150208955")),
              25);
    // Contents are written before their holders: every holder's row comes after its items.
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets c JOIN mvnav_tAssets h ON h.itemID = c.itemIDParent "
                                     "WHERE h.ID < c.ID")),
              0);
}

TEST(Assets, TwoContentRowSetsKeepTheirOwnHolders)
{
    Assets t;
    // Item 1000 has two sibling contents row sets. The second must attach 1200 to 1000 again after
    // the first has closed around 1100 and 1110, instead of leaving the deeper holder current.
    const QString page = QStringLiteral(
        "<eveapi version=\"2\"><result><rowset name=\"assets\">"
        "<row itemID=\"1000\" locationID=\"60003760\" typeID=\"27\" quantity=\"1\" flag=\"4\" singleton=\"1\">"
        "  <rowset name=\"contents\">"
        "    <row itemID=\"1100\" typeID=\"23\" quantity=\"1\" flag=\"5\" singleton=\"1\">"
        "      <rowset name=\"contents\"><row itemID=\"1110\" typeID=\"34\" quantity=\"7\" flag=\"0\" singleton=\"0\" /></rowset>"
        "    </row>"
        "  </rowset>"
        "  <rowset name=\"contents\"><row itemID=\"1200\" typeID=\"35\" quantity=\"9\" flag=\"5\" singleton=\"0\" /></rowset>"
        "</row>"
        "<row itemID=\"2000\" locationID=\"66003761\" typeID=\"36\" quantity=\"3\" flag=\"4\" singleton=\"0\" />"
        "</rowset></result></eveapi>");
    // The count is 5 rows plus 3 contents row sets; the outer assets row set is not counted.
    EXPECT_EQ(t.parse(page), 8);
    const auto all = t.stored();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all.value(1100).parent, 1000);
    EXPECT_EQ(all.value(1110).parent, 1100);
    EXPECT_EQ(all.value(1200).parent, 1000); // not the deeper holder 1100
    // Every item under 1000 takes its top holder's station and system, however deep it sits.
    for (qint64 id : {1000, 1100, 1110, 1200}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(all.value(id).stationID, 60003760);
        EXPECT_EQ(all.value(id).solarSystemID, 30000142);
    }
    // 66000000 + n is the station 60000000 + n - 1.
    EXPECT_EQ(all.value(2000).stationID, 60003760);
    EXPECT_EQ(all.value(2000).parent, -1);
}

TEST(Assets, LocationRules)
{
    Assets t;
    struct Case {
        qint64 location;
        int station, system, region;
    };
    // Each case starts from 7, 8 and 9. A row that keeps these values shows the location was left
    // alone, and zeroes show the fields were cleared because no station was found for it.
    const Case cases[] = {
        {66003761, 60003760, 30000142, 10000002},      // office in an NPC station
        {67000118, 61000118, 30000142, 10000002},      // office in an outpost
        {60003760, 60003760, 30000142, 10000002},      // a station
        {61000118, 61000118, 30000142, 10000002},      // an outpost
        {60999999, 0, 0, 0},                           // a station not in the table
        {66999999, 0, 0, 0},                           // upper bound of the office range
        {1000000000000, 0, 0, 0},                      // another item's number
        {30000142, 7, 8, 9},                           // a solar system: left as it was
        {59999999, 7, 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        cEVEAsset a;
        a.stationID = 7;
        a.solarSystemID = 8;
        a.regionID = 9;
        t.assets.RealLocationFromLocationID(c.location, a);
        EXPECT_EQ(a.stationID, c.station);
        EXPECT_EQ(a.solarSystemID, c.system);
        EXPECT_EQ(a.regionID, c.region);
    }
}

TEST(Assets, PlaceholderItemValuesOnlyForNewTypes)
{
    Assets t;
    cEVEItemValue known;
    known.typeID = 27;
    // Type 27 gets a price with ValueSource 1 and ValueType 4 before the import, so the import
    // must treat the type as known and add nothing for it.
    known.ValueSource = 1;
    known.ValueType = 4;
    known.ItemValue = Money::fromUnits(123456);
    ASSERT_TRUE(known.Save());
    t.parse(OrdersFixture(QStringLiteral("char_AssetList.xml")));
    // Type 27 keeps its single price; each other type of the page gets 12 zero rows set by the user.
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 27")), 1);
    cEVEItemValue iv;
    ASSERT_TRUE(iv.Load(27, 1, 4));
    EXPECT_EQ(iv.ItemValue, Money::fromUnits(123456));
    const qint64 types = t.count(QStringLiteral("SELECT COUNT(DISTINCT typeID) FROM mvnav_tAssets WHERE typeID <> 27"));
    EXPECT_EQ(types, 7);
    // The 12 rows per new type cover ValueSource 0 and 1 times ValueType 0 to 5, that is 2 × 6 =
    // 12. With 7 new types this comes to 84 rows.
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID <> 27")), types * 12);
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID <> 27 AND ItemValue = 0 AND UserSet = 1 "
                                     "AND ValueSource IN (0, 1) AND ValueType BETWEEN 0 AND 5")),
              types * 12);
    ASSERT_TRUE(iv.Load(12618, 0, 3));
    EXPECT_TRUE(iv.IsUserSet());
    EXPECT_FALSE(tv::IsZeroDate(iv.ValueDateTime));

    cEVEItemValues ivs;
    EXPECT_TRUE(ivs.IVExistsForTypeID(12618));
    EXPECT_FALSE(ivs.IVExistsForTypeID(34));
    // SetIVForTypeID changes all 12 rows of the type at once, as the count below shows.
    ASSERT_TRUE(ivs.SetIVForTypeID(12618, Money::fromIsk(1500)));
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tItemValue WHERE typeID = 12618 AND ItemValue = %1")
                          .arg(Money::fromIsk(1500).units())),
              12);
    ASSERT_TRUE(ivs.DeleteIVForTypeID(12618));
    EXPECT_FALSE(ivs.IVExistsForTypeID(12618));
    // For type 0 the call reports success yet leaves no rows behind.
    EXPECT_TRUE(ivs.SetIVForTypeID(0, Money::fromIsk(5)));
    EXPECT_FALSE(ivs.IVExistsForTypeID(0));
}

TEST(Assets, MalformedPageImportsNothing)
{
    Assets t;
    t.parse(OrdersFixture(QStringLiteral("corp_AssetList.xml")), 2);
    const qint64 before = t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets"));
    // The failed page returns 0 and leaves the corporation rows stored by the previous parse as
    // they were, without adding a partial row such as item 123.
    EXPECT_EQ(t.parse(OrdersFixture(QStringLiteral("eveseat_corporation_AssetList.xml")), 2), 0);
    EXPECT_TRUE(t.assets.LastParseFailed());
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets")), before);
    EXPECT_EQ(t.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE itemID = 123")), 0);
    // A page without a row set is not taken for an empty one.
    EXPECT_EQ(t.parse(QStringLiteral("<eveapi version=\"2\"><result /></eveapi>")), 0);
    EXPECT_TRUE(t.assets.LastParseFailed());
}

TEST(Assets, DeletesByOwner)
{
    Assets t;
    const QString page = OrdersFixture(QStringLiteral("char_AssetList.xml"));
    t.parse(page);
    EXPECT_EQ(t.assets.GetEVEAssetsCount(QStringLiteral("WHERE CharOrCorp = 1")), 26);
    // A where clause that cannot run counts as 0 instead of failing the call.
    EXPECT_EQ(t.assets.GetEVEAssetsCount(QStringLiteral("WHERE nonsense")), 0);
    EXPECT_TRUE(t.assets.DeleteEVEAssetsForCorpID(3, 150212025)); // personal rows stay
    EXPECT_EQ(t.assets.GetEVEAssetsCount(QString()), 26);
    // Deletions are scoped by account and owner: account 4 with the right character removes
    // nothing, and only account 3 with that character clears all 26 rows.
    EXPECT_TRUE(t.assets.DeleteEVEAssetsForCharID(4, 150208955)); // another account's
    EXPECT_EQ(t.assets.GetEVEAssetsCount(QString()), 26);
    EXPECT_TRUE(t.assets.DeleteEVEAssetsForCharID(3, 150208955));
    EXPECT_EQ(t.assets.GetEVEAssetsCount(QString()), 0);
    t.parse(page);
    // The extra clause narrows the account filter. Because characterID 1 matches no row, all 26
    // rows remain until the unfiltered call that follows.
    EXPECT_TRUE(t.assets.DeleteEVEAssetsForEVEUserID(3, QStringLiteral("AND characterID = 1")));
    EXPECT_EQ(t.assets.GetEVEAssetsCount(QString()), 26);
    EXPECT_TRUE(t.assets.DeleteEVEAssetsForEVEUserID(3));
    EXPECT_EQ(t.assets.GetEVEAssetsCount(QString()), 0);
}
