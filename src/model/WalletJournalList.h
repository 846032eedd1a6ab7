#pragma once
// The queries behind the journal windows and the journal balance sheet: the value lists of
// the journal filters, the grid's field list and join, the reference types present in a
// selection, the market-related type list of the settings and the sums per reference type.

#include "db/Money.h"
#include "model/WalletTransactionList.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tv::db { class Connection; class Statement; }

namespace tv::model {

// Every value list of the journal filters at once, from one pass over the entries of the
// selection (an SQL condition without "WHERE"), each ordered by its text: the reference
// types used (id, name; the id as text when the name is not stored), the first and the
// second parties (owner id, name), the reasons (id 0; entries of type 85 and empty reasons
// left out) and the wallets (account key).
struct cWJFilterLists {
    std::vector<cListValue> types, owners1, owners2, reasons, wallets;
};
cWJFilterLists WJFilterLists(tv::db::Connection& con, const QString& selection);

// The grid's columns (Type, To, From/For, Amount, Date/Time, Reason, Misc., Balance, Wallet,
// DB ID) and the tables they come from. The type column holds the type's name (its number
// when the name is not stored, so no entry is left out); the From/For column of a type-38
// entry holds its argName1.
QString WJGridFields();
QString WJGridFrom();

// The reference types of a selection's entries (id, name), ordered by name.
std::vector<cListValue> WJRefTypesInUse(tv::db::Connection& con, const QString& selection);

// The type ids of a comma list such as the "BSWJMarketOnlyRefTypeID" setting: every item
// that is an integer (blanks around it allowed); anything else is left out.
std::vector<int> ParseRefTypeList(const QString& list);

// The sum of the amounts per reference type of the selection's entries between from and to
// (inclusive), only of the given types when onlyTypes is set; types whose sum is 0 are left
// out. Ordered by type name (the id as text when the name is not stored). One statement,
// the dates and type ids bound as parameters.
struct cWJTypeTotal {
    int refTypeID = 0;
    QString name;
    Money total;
};
std::vector<cWJTypeTotal> WJTotalsByRefType(tv::db::Connection& con, const QString& selection, const QDateTime& from,
                                            const QDateTime& to, const std::optional<std::vector<int>>& onlyTypes);

} // namespace tv::model
