/*
 * Builds the SQL behind the asset views: the filter lists of distinct values, the row count and
 * the grid query. All of it runs over mvnav_tAssets joined to the price rows of a chosen value
 * source and value type. Conditions and ordering arrive from the caller as SQL text and are
 * inserted unchanged.
 */
#include "model/AssetList.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "model/EVEAsset.h"
#include "model/ListValues.h"

namespace tv::model {

namespace {
const QString T = QStringLiteral("mvnav_tAssets");

// The price row of the chosen source and kind (both integers).
QString valueJoin(const char* kind, int valueSource, int valueType)
{
    return QStringLiteral("%1 JOIN mvnav_tItemValue ON mvnav_tAssets.typeID = mvnav_tItemValue.typeID "
                          "AND mvnav_tItemValue.ValueSource = %2 AND mvnav_tItemValue.ValueType = %3")
        .arg(QLatin1String(kind))
        .arg(valueSource)
        .arg(valueType);
}
} // namespace

// Each list pairs an id column of the assets with the name column of its lookup table. The lists
// come back in the order given, so indexes 0 to 4 below must match it.
cAssetFilterLists AssetFilterLists(tv::db::Connection& con, const QString& ownerCondition, const char* tag)
{
    auto named = [](const char* col, const char* table, const char* name) {
        return cListColumn{QLatin1String(col), QLatin1String(table), QLatin1String(col), QLatin1String(name)};
    };
    auto lists = DistinctLists(con, T, ownerCondition,
                               {named("typeID", "invTypes", "typeName"), named("stationID", "staStations", "stationName"),
                                named("solarSystemID", "mapSolarSystems", "solarSystemName"),
                                named("regionID", "mapRegions", "regionName"), named("groupID", "invGroups", "groupName")},
                               tag);
    cAssetFilterLists l;
    l.items = std::move(lists[0]);
    l.stations = std::move(lists[1]);
    l.solarSystems = std::move(lists[2]);
    l.regions = std::move(lists[3]);
    l.groups = std::move(lists[4]);
    return l;
}

int AssetCount(tv::db::Connection& con, const QString& condition, int valueSource, int valueType)
{
    constexpr const char* tag = "cEVEAssets:GetEVEAssetsCount->";
    // A left join: the count includes assets without a price row (they are not listed).
    const QString sql = QStringLiteral("SELECT COUNT(mvnav_tAssets.ID) AS RecCount FROM mvnav_tAssets %1 %2;")
                            .arg(valueJoin("LEFT", valueSource, valueType), condition);
    Trace(tag, sql);
    tv::db::Statement s = con.prepare(sql);
    // An invalid statement or an empty result gives 0; the connection's errors are logged
    // afterwards in every case.
    const int n = s.isValid() && s.step() ? s.integer(0) : 0;
    tv::db::LogDBErrors(con, tag);
    return n;
}

// Inner joins drop assets that lack a price row, or a type, station or region match, so the grid
// can hold fewer rows than AssetCount reports.
tv::db::Statement AssetGridQuery(tv::db::Connection& con, const QString& condition, const QString& orderBy,
                                 int valueSource, int valueType)
{
    // A rawQuantity of -2 appends " (Copie)" to the item name. Total is price times quantity, and
    // DBID is the asset's row id.
    const QString fields = QStringLiteral(
        "TRIM(invTypes.typeName) || CASE WHEN mvnav_tAssets.rawQuantity = -2 THEN ' (Copie)' ELSE '' END AS ItemName, "
        "TRIM(mapRegions.regionName) AS RegionName, mvnav_tAssets.quantity, mvnav_tItemValue.ItemValue AS price, "
        "(mvnav_tItemValue.ItemValue * mvnav_tAssets.quantity) AS Total, TRIM(staStations.stationName) AS Location, "
        "mvnav_tItemValue.ValueType, mvnav_tItemValue.ValueSource, mvnav_tItemValue.ValueDateTime, mvnav_tItemValue.UserSet, "
        "mvnav_tAssets.typeID AS ItemID, mvnav_tAssets.ID AS DBID");
    const QString from = QStringLiteral("mvnav_tAssets %1 INNER JOIN invTypes ON mvnav_tAssets.typeID = invTypes.typeID "
                                        "INNER JOIN staStations ON mvnav_tAssets.stationID = staStations.stationID "
                                        "INNER JOIN mapRegions ON mvnav_tAssets.regionID = mapRegions.regionID")
                             .arg(valueJoin("INNER", valueSource, valueType));
    // The select itself is assembled by a temporary cEVEAssets on this connection from condition,
    // orderBy, these fields and this FROM clause.
    return cEVEAssets(&con).GetEVEAssetsRS(condition, orderBy, fields, from);
}

} // namespace tv::model
