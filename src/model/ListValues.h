#pragma once
// The value lists of list-window filters read straight from SQL: distinct ids of a table's
// rows with the names a static table gives them. The statement text is built by the caller
// from table and column names and a condition that holds only integers.

#include "model/WalletTransactionList.h"

#include <QString>
#include <vector>

namespace tv::db { class Connection; }

namespace tv::model {

// "SELECT DISTINCT t.idCol, TRIM(s.nameCol) FROM t INNER JOIN s ON t.idCol = s.staticId
// WHERE condition ORDER BY s.nameCol;" as entries (id, trimmed name).
std::vector<cListValue> DistinctNamedValues(tv::db::Connection& con, const QString& table, const QString& idCol,
                                            const QString& staticTable, const QString& staticId,
                                            const QString& nameCol, const QString& condition, const char* tag);
// One filter list of DistinctLists: an id column of the table and the static table naming
// its values (staticTable empty: the values are shown as numbers, ascending).
struct cListColumn {
    QString column;
    QString staticTable, staticId, nameCol;
};
// Every list at once from one pass over the table's rows of the condition (without
// "WHERE"): distinct ids, named from their static tables (ids a static table lacks are left
// out, as an inner join would), ordered by name, names trimmed.
std::vector<std::vector<cListValue>> DistinctLists(tv::db::Connection& con, const QString& table, const QString& condition,
                                                   const std::vector<cListColumn>& columns, const char* tag);
// The distinct values of one integer column (ascending), each shown as its number.
std::vector<cListValue> DistinctNumbers(tv::db::Connection& con, const QString& table, const QString& col,
                                        const QString& condition, const char* tag);

} // namespace tv::model

namespace tv::model {
// The regions in which any wallet transaction took place (for the market info window; not
// narrowed to a character), ordered by name.
std::vector<cListValue> TransactionRegions(tv::db::Connection& con);
} // namespace tv::model
