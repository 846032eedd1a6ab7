#pragma once
// The queries behind the assets window: the value lists of its filters, the count of the
// owner's assets, and the grid query that prices each asset with one kind and source of item
// value. Assets without a price row of that kind and source, or at a station or region the
// static data does not know, are counted but not listed.

#include "db/Database.h"
#include "model/WalletTransactionList.h"

#include <QString>
#include <vector>

namespace tv::model {

struct cAssetFilterLists {
    std::vector<cListValue> items, stations, solarSystems, regions, groups;
};
// The distinct values among the assets of an owner condition (without "WHERE").
cAssetFilterLists AssetFilterLists(tv::db::Connection& con, const QString& ownerCondition, const char* tag);

// The asset rows of a condition ("WHERE ..." or empty; it may test the price through
// "mvnav_tItemValue.ItemValue") with the price of the source and kind.
int AssetCount(tv::db::Connection& con, const QString& condition, int valueSource, int valueType);

// The grid: Item (" (Copie)" after a blueprint copy), Region, Quantity, Price, Total,
// Location, Value type, Value source, Date/Time, Set by, Item ID, DB ID.
tv::db::Statement AssetGridQuery(tv::db::Connection& con, const QString& condition, const QString& orderBy,
                                 int valueSource, int valueType);

} // namespace tv::model
