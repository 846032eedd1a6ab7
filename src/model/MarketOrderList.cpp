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
    cMOFilterLists l;
    l.items = DistinctNamedValues(con, T, QStringLiteral("typeID"), QStringLiteral("invTypes"), QStringLiteral("typeID"),
                                  QStringLiteral("typeName"), ownerCondition, tag);
    l.stations = DistinctNamedValues(con, T, QStringLiteral("stationID"), QStringLiteral("staStations"),
                                     QStringLiteral("stationID"), QStringLiteral("stationName"), ownerCondition, tag);
    l.solarSystems = DistinctNamedValues(con, T, QStringLiteral("solarSystemID"), QStringLiteral("mapSolarSystems"),
                                         QStringLiteral("solarSystemID"), QStringLiteral("solarSystemName"), ownerCondition, tag);
    l.regions = DistinctNamedValues(con, T, QStringLiteral("regionID"), QStringLiteral("mapRegions"),
                                    QStringLiteral("regionID"), QStringLiteral("regionName"), ownerCondition, tag);
    l.groups = DistinctNamedValues(con, T, QStringLiteral("groupID"), QStringLiteral("invGroups"), QStringLiteral("groupID"),
                                   QStringLiteral("groupName"), ownerCondition, tag);
    l.wallets = DistinctNumbers(con, T, QStringLiteral("WalletID"), ownerCondition, tag);
    return l;
}

QString MOGridFields()
{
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
