/*
 * Supplies the pieces of the market order windows' queries: the bid condition, the filter combo
 * lists read through DistinctLists, and the grid's field list and FROM clause. All of them use the
 * order table named once in T.
 */
#include "model/MarketOrderList.h"

#include "model/ListValues.h"

namespace tv::model {

namespace {
const QString T = QStringLiteral("mvnav_tMarketOrders");
}

QString MOBidCondition(bool buy)
{
    return buy ? QStringLiteral("bid > 0") : QStringLiteral("bid = 0");
}

cMOFilterLists MOFilterLists(tv::db::Connection& con, const QString& ownerCondition, const char* tag)
{
    // Each named column uses the same id column name in the order table and in its static table.
    auto named = [](const char* col, const char* table, const char* name) {
        return cListColumn{QLatin1String(col), QLatin1String(table), QLatin1String(col), QLatin1String(name)};
    };
    auto lists = DistinctLists(con, T, ownerCondition,
                               {named("typeID", "invTypes", "typeName"), named("stationID", "staStations", "stationName"),
                                named("solarSystemID", "mapSolarSystems", "solarSystemName"),
                                named("regionID", "mapRegions", "regionName"), named("groupID", "invGroups", "groupName"),
                                cListColumn{QStringLiteral("WalletID"), {}, {}, {}}},
                               tag);
    // The indices follow the order of the columns above. DistinctLists returns one list per
    // column, so all six exist even when they are empty.
    cMOFilterLists l;
    l.items = std::move(lists[0]);
    l.stations = std::move(lists[1]);
    l.solarSystems = std::move(lists[2]);
    l.regions = std::move(lists[3]);
    l.groups = std::move(lists[4]);
    l.wallets = std::move(lists[5]);
    return l;
}

QString MOGridFields()
{
    // The order table qualifies range, typeID and ID, because invTypes, joined on typeID, has a
    // typeID of its own.
    return QStringLiteral("TRIM(invTypes.typeName) AS ItemName, volRemaining, price, (price * volRemaining) AS Total, "
                          "volEntered, escrow, TRIM(staStations.stationName) AS StationName, issuedDateTime, DateValidThru, "
                          "duration, %1.range, orderState, characterName, WalletID, %1.typeID AS ItemID, %1.ID AS DBID")
        .arg(T);
}

QString MOGridFrom()
{
    return QStringLiteral("(%1 LEFT JOIN invTypes ON %1.typeID = invTypes.typeID) "
                          "LEFT JOIN staStations ON %1.stationID = staStations.stationID")
        .arg(T);
}

} // namespace tv::model
