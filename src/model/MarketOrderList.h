#pragma once
// The queries behind the market order windows: the value lists of their filter combos, the
// grid's field list and join. Buy and sell windows differ only in the bid condition.

#include "model/WalletTransactionList.h"

#include <QString>
#include <vector>

namespace tv::db { class Connection; }

namespace tv::model {

// "bid > 0" (buy orders) or "bid = 0" (sell orders).
QString MOBidCondition(bool buy);

struct cMOFilterLists {
    std::vector<cListValue> items, stations, solarSystems, regions, groups, wallets;
};
// The distinct values among the orders of an owner condition (without "WHERE", the bid
// condition included): names from the static tables, ordered by name, trimmed.
cMOFilterLists MOFilterLists(tv::db::Connection& con, const QString& ownerCondition, const char* tag);

// The grid's columns (Item, Vol. remain., Price, Total, Volume, Escrow, Station, Issue date,
// Order valid thru, Order duration (days), Range, State, Character, Wallet, Item ID, DB ID)
// and the tables they come from. An order whose item or station the static data lacks is
// listed with an empty name (every counted order is shown).
QString MOGridFields();
QString MOGridFrom();

} // namespace tv::model
