/*
 * Declares the expected fields of each XML API page the importers read: for every row or result
 * field, its attribute name, its value kind and, where given, the Optional flag. Each page is then
 * exported as a cPageSchema that pairs a readable page name with its result fields and its row
 * fields.
 */
#include "model/ImportPages.h"

namespace tv::model {

namespace {

using V = PageValue;
// Named so the third entry of a field reads as a word; every field that lists it passes false.
constexpr bool Optional = false;

// Row fields in the order the pages list their attributes: the check then finds each with
// one comparison.
constexpr cPageField transactionRow[] = {
    {"transactionDateTime", V::Date},
    {"transactionID", V::Id64},
    {"quantity", V::Int32},
    {"typeID", V::Id32},
    {"price", V::Money},
    {"clientID", V::Id32, Optional},
    {"characterID", V::Id32, Optional}, // read on corporation pages only
    {"stationID", V::Id32},
    {"transactionType", V::Text},
    {"transactionFor", V::Text, Optional},
};

// argID1 is read as Int32, not Id32 like the other id fields of the journal row.
constexpr cPageField journalRow[] = {
    {"date", V::Date},
    {"refID", V::Id64},
    {"refTypeID", V::Id32},
    {"ownerID1", V::Id32, Optional},
    {"ownerID2", V::Id32, Optional},
    {"argID1", V::Int32, Optional},
    {"amount", V::Money},
    {"balance", V::Money},
};

constexpr cPageField orderRow[] = {
    {"orderID", V::Id64},
    {"stationID", V::Id32},
    {"volEntered", V::Int32},
    {"volRemaining", V::Int32},
    {"orderState", V::Int32},
    {"typeID", V::Id32},
    {"range", V::Int32},
    {"accountKey", V::Int32},
    {"duration", V::Int32},
    {"escrow", V::Money},
    {"price", V::Money},
    {"bid", V::Int32},
    {"issued", V::Date},
    {"charID", V::Id32, Optional}, // read on corporation pages only
    {"minVolume", V::Int32, Optional},
};

constexpr cPageField assetRow[] = {
    {"itemID", V::Id64},
    {"typeID", V::Id32},
    {"quantity", V::Int32},
    {"locationID", V::Id64, Optional}, // contents carry none
    {"flag", V::Int32, Optional},
    {"singleton", V::Int32, Optional},
    {"rawQuantity", V::Int32, Optional},
};

constexpr cPageField balanceRow[] = {
    {"accountID", V::Id64},
    {"accountKey", V::Int32},
    {"balance", V::Money},
};

constexpr cPageField characterRow[] = {
    {"name", V::Text},
    {"characterID", V::Id32},
    // A row without its corporation is counted but adds no character.
    {"corporationID", V::Id32, Optional},
};

constexpr cPageField sheetResult[] = {
    {"corporationID", V::Id32},
    {"corporationName", V::Text},
    {"ticker", V::Text},
};

constexpr cPageField memberRow[] = {
    {"characterID", V::Id32},
    {"name", V::Text},
};

constexpr cPageField refTypeRow[] = {
    {"refTypeID", V::Id32},
    {"refTypeName", V::Text},
};

constexpr cPageField outpostRow[] = {
    {"stationID", V::Id32},
    {"stationName", V::Text},
    {"stationTypeID", V::Id32},
    {"solarSystemID", V::Id32},
    {"corporationID", V::Id32},
};

} // namespace

// The first argument names the page in words; the row pages leave the result field list empty.
const cPageSchema TransactionsPage{"wallet transaction page", {}, transactionRow};
const cPageSchema JournalPage{"wallet journal page", {}, journalRow};
const cPageSchema MarketOrdersPage{"market order page", {}, orderRow};
// The asset list is the only schema that passes a fourth argument, true; the others leave it at
// its default.
const cPageSchema AssetListPage{"asset list", {}, assetRow, true};
const cPageSchema BalancePage{"wallet balance page", {}, balanceRow};
const cPageSchema CharactersPage{"character list", {}, characterRow};
// The corporation sheet is the only schema with result fields and an empty row field list.
const cPageSchema CorporationSheetPage{"corporation sheet", sheetResult, {}};
const cPageSchema MemberListPage{"corporation member list", {}, memberRow};
const cPageSchema RefTypesPage{"reference type list", {}, refTypeRow};
const cPageSchema OutpostsPage{"outpost list", {}, outpostRow};

} // namespace tv::model
