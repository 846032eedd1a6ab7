// Lookups of items, groups, stations, solar systems, regions and flags against the
// real-data fixture, including unknown ids and database failures.

#include "model/EVEFlags.h"
#include "model/EVEItem.h"
#include "model/EVEItemUtil.h"
#include "model/EVERegion.h"
#include "model/EVESolarSystem.h"
#include "model/EVEStation.h"
#include "model/EVEStationUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the item, station, solar-system, region and flag readers against a TestDatabase filled
// from the real-data fixture. Each test makes its own TestDatabase and builds util or record
// classes on its connection; record classes fill public fields through Load, util classes return
// values directly. A lookup that finds no row must return an empty string, -1, false or an empty
// optional and write nothing at error level to tApplicationLog, while a failing statement returns
// the same values but is logged. kUnknown is an id the tests treat as absent from every table.
constexpr int kUnknown = 987654321;

// Log entries at or above the database-error level (what the user could be shown).
qint64 ErrorEntries(tv::db::Connection& con)
{
    // Gives -1 when the count itself fails, so a broken log table never passes a check for 0.
    return con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tApplicationLog WHERE LogEvent >= 104;")).value_or(-1);
}

struct ItemCase {
    int typeID;
    const char* name;
    int groupID;
    const char* groupName;
    // 0 means the type has no market group; -1 is what the lookups return for an unknown type.
    int marketGroupID; // -1: unknown type
    bool onMarket;
};

TEST(StaticItems, LookupsByIdGiveRealValuesOrTheNotFoundValue)
{
    tv::test::TestDatabase db;
    cEVEItemUtil util(db.con());
    const ItemCase cases[] = {
        {34, "Tritanium", 18, "Mineral", 1857, true},
        {587, "Rifter", 25, "Frigate", 64, true},
        {691, "Rifter Blueprint", 105, "Frigate Blueprint", 264, true},
        {23, "Cargo Container", 12, "Cargo Container", 0, false}, // no market group
        {kUnknown, "", -1, "", -1, false},
    };
    // For kUnknown, GetGroupIDByItemID gives -1, and looking up group -1 must then give an empty
    // name.
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.typeID);
        EXPECT_EQ(util.GetItemNameByID(c.typeID), QString::fromUtf8(c.name));
        EXPECT_EQ(util.GetGroupIDByItemID(c.typeID), c.groupID);
        EXPECT_EQ(util.GetGroupNameByGroupID(c.groupID), QString::fromUtf8(c.groupName));
        EXPECT_EQ(util.GetMarketGroupIDByItemID(c.typeID), c.marketGroupID);
        EXPECT_EQ(util.IsInEVEMarketByItemID(c.typeID), c.onMarket);
        // True for every case but kUnknown, including type 23, which is off the market.
        EXPECT_EQ(util.ItemExistByID(c.typeID), c.typeID != kUnknown);
        const auto item = util.GetItemByID(c.typeID);
        ASSERT_EQ(item.has_value(), c.typeID != kUnknown);
        if (item) {
            EXPECT_EQ(item->typeID, c.typeID);
            EXPECT_EQ(item->typeName, QString::fromUtf8(c.name));
            EXPECT_EQ(item->groupID, c.groupID);
            EXPECT_EQ(item->marketGroupID, c.marketGroupID);
        }
    }
}

TEST(StaticItems, UnknownIdsAreNotLoggedAsErrors)
{
    tv::test::TestDatabase db;
    cEVEItemUtil items(db.con());
    cEVEStationUtil stations(db.con());
    items.GetItemNameByID(kUnknown);
    items.GetGroupIDByItemID(kUnknown);
    items.GetMarketGroupIDByItemID(kUnknown);
    items.ItemExistByName(QStringLiteral("No such item"));
    stations.GetRegionIDForStationID(kUnknown);
    // Finding no row is a normal outcome, so none of these calls may log at or above the error
    // level.
    EXPECT_EQ(ErrorEntries(db.con()), 0);
}

TEST(StaticItems, LoadOfMissingRowKeepsFieldsAndMinusOneReusesTheId)
{
    tv::test::TestDatabase db;
    cEVEItem item(db.con());
    item.typeName = QStringLiteral("kept");
    item.groupID = 7;
    // Load fails for a missing row yet still sets typeID to the requested id and leaves every
    // other field as it was.
    EXPECT_FALSE(item.Load(kUnknown));
    EXPECT_EQ(item.typeID, kUnknown);
    EXPECT_EQ(item.typeName, QStringLiteral("kept"));
    EXPECT_EQ(item.groupID, 7);

    item.typeID = 34;
    // -1 reloads the id the object already holds, here 34 set just above.
    EXPECT_TRUE(item.Load(-1));
    EXPECT_EQ(item.typeName, QStringLiteral("Tritanium"));
    EXPECT_FALSE(item.description.isEmpty());

    // A NULL market group leaves the field as it was (0 in a fresh object) and still loads.
    cEVEItem container(db.con());
    EXPECT_TRUE(container.Load(23));
    EXPECT_EQ(container.marketGroupID, 0);
    EXPECT_EQ(cEVEItem(db.con()).ItemNameByID(kUnknown), QString());
}

TEST(StaticItems, ItemByName)
{
    tv::test::TestDatabase db;
    cEVEItemUtil util(db.con());
    const struct {
        const char* name;
        int typeID; // 0: not found
    } cases[] = {
        {"Tritanium", 34},
        {"  Tritanium  ", 34},                                // trimmed
        {"30 Day Pilot's License Extension (PLEX)", 29668},   // apostrophe
        {"tritanium", 34},                                    // names compare without case
        {"Tritanium'; DROP TABLE invTypes; --", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = util.GetItemByName(QString::fromUtf8(c.name));
        EXPECT_EQ(item.has_value(), c.typeID != 0);
        EXPECT_EQ(util.ItemExistByName(QString::fromUtf8(c.name)), c.typeID != 0);
        if (item) {
            EXPECT_EQ(item->typeID, c.typeID);
        }
    }
    // Still answers after the name holding a quote and SQL text, so invTypes is intact.
    EXPECT_EQ(util.GetItemNameByID(34), QStringLiteral("Tritanium"));
}

TEST(StaticItems, StoredNamesAreTrimmedOfBlanks)
{
    tv::test::TestDatabase db;
    // The padded rows are inserted directly, so any trimming has to happen when they are read.
    ASSERT_TRUE(db.con().exec(QStringLiteral(
        "INSERT INTO invTypes (typeID, typeName, description, groupID) VALUES (999001, '  Padded Name ', NULL, 18);"
        "INSERT INTO invFlags (flagID, flagName, flagText) VALUES (999, ' Odd ', ' Odd text ');")));
    cEVEItem item(db.con());
    ASSERT_TRUE(item.Load(999001));
    EXPECT_EQ(item.typeName, QStringLiteral("Padded Name"));
    EXPECT_EQ(item.description, QString()); // NULL reads as empty
    // Flag texts are returned as stored.
    cEVEFlags flag(db.con());
    // Unlike item names, flag names and texts keep their blanks.
    EXPECT_EQ(flag.GetFlagNameByID(999), QStringLiteral(" Odd "));
    EXPECT_EQ(flag.GetFlagTextByID(999), QStringLiteral(" Odd text "));
}

TEST(StaticItems, DatabaseErrorGivesTheFailureValueAndIsLogged)
{
    tv::test::TestDatabase db;
    cEVEItemUtil util(db.con());
    // The first call prepares the statement, so the later calls run a cached statement against a
    // dropped table.
    EXPECT_EQ(util.GetGroupIDByItemID(34), 18); // statement now cached
    ASSERT_TRUE(db.con().exec(QStringLiteral("DROP TABLE invTypes;")));
    // Each reader returns its failure value: -1, an empty string, false or an empty optional.
    EXPECT_EQ(util.GetGroupIDByItemID(34), -1);
    EXPECT_EQ(util.GetItemNameByID(34), QString());
    EXPECT_FALSE(util.ItemExistByID(34));
    EXPECT_FALSE(util.GetItemByName(QStringLiteral("Tritanium")).has_value());
    EXPECT_FALSE(db.con().hasErrors()) << "errors are logged and cleared";
    // At least one entry with event code 105 must be logged, a level that ErrorEntries would
    // count.
    EXPECT_GT(db.con().scalarInt(QStringLiteral("SELECT COUNT(*) FROM tApplicationLog WHERE LogEvent = 105;")).value_or(0), 0);
}

struct StationCase {
    int stationID;
    const char* name;
    int solarSystemID;
    int regionID;
};

TEST(StaticStations, LookupsThroughTheStationLoad)
{
    tv::test::TestDatabase db;
    cEVEStationUtil util(db.con());
    const StationCase cases[] = {
        {60003760, "Jita IV - Moon 4 - Caldari Navy Assembly Plant", 30000142, 10000002},
        {60008494, "Amarr VIII (Oris) - Emperor Family Academy", 30002187, 10000043},
        {60011866, "Dodixie IX - Moon 20 - Federation Navy Assembly Plant", 30002659, 10000032},
        {kUnknown, "", -1, -1},
        {0, "", -1, -1},
    };
    for (const StationCase& c : cases) {
        SCOPED_TRACE(c.stationID);
        EXPECT_EQ(util.GetStationNameByID(c.stationID), QString::fromUtf8(c.name));
        EXPECT_EQ(util.GetSolarSystemIDForStationID(c.stationID), c.solarSystemID);
        EXPECT_EQ(util.GetRegionIDForStationID(c.stationID), c.regionID);
        const auto st = util.GetStationByID(c.stationID);
        // A station counts as found exactly when it has a region, so id 0 and kUnknown both give
        // no station.
        ASSERT_EQ(st.has_value(), c.regionID != -1);
        if (st) {
            EXPECT_EQ(st->stationID, c.stationID);
            EXPECT_EQ(st->regionID, c.regionID);
        }
    }
}

TEST(StaticLocations, SolarSystemRegionAndFlags)
{
    tv::test::TestDatabase db;
    cEVESolarSystem jita(db.con());
    ASSERT_TRUE(jita.Load(30000142));
    EXPECT_EQ(jita.solarSystemName, QStringLiteral("Jita"));
    EXPECT_EQ(jita.regionID, 10000002);
    // RegionName looks the region up by the loaded regionID.
    EXPECT_EQ(jita.RegionName(), QStringLiteral("The Forge"));

    cEVESolarSystem nowhere(db.con());
    EXPECT_FALSE(nowhere.Load(kUnknown));
    // regionID is set by hand after the failed Load; an unknown region id must give an empty name.
    nowhere.regionID = kUnknown;
    EXPECT_EQ(nowhere.RegionName(), QString());

    cEVERegion forge(db.con());
    ASSERT_TRUE(forge.Load(10000002));
    EXPECT_EQ(forge.regionName, QStringLiteral("The Forge"));
    EXPECT_EQ(forge.factionID, 500001);
    EXPECT_FALSE(cEVERegion(db.con()).Load(kUnknown));

    cEVEFlags flags(db.con());
    EXPECT_EQ(flags.GetFlagNameByID(4), QStringLiteral("Hangar"));
    EXPECT_EQ(flags.GetFlagTextByID(62), QStringLiteral("Corporation Market Deliveries / Returns"));
    EXPECT_EQ(flags.GetFlagNameByID(kUnknown), QString());
    EXPECT_EQ(flags.GetFlagTextByID(kUnknown), QString());
    // Load copies the flag row into public fields such as flagName.
    EXPECT_TRUE(flags.Load(116));
    EXPECT_EQ(flags.flagName, QStringLiteral("CorpSAG2"));
}

} // namespace

namespace {

TEST(StaticItems, WithoutAnApplicationLookupsGiveNotFoundValues)
{
    tv::test::TestDatabase db; // gives the log a home; no application object exists here
    // These readers are built without a connection; with no application object present, each
    // lookup must give its not-found value.
    EXPECT_EQ(cEVEItemUtil().GetItemNameByID(34), QString());
    EXPECT_EQ(cEVEStationUtil().GetRegionIDForStationID(60003760), -1);
    EXPECT_FALSE(cEVERegion().Load(10000002));
}

} // namespace
