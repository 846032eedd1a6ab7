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
// The distinct values of one integer column (ascending), each shown as its number.
std::vector<cListValue> DistinctNumbers(tv::db::Connection& con, const QString& table, const QString& col,
                                        const QString& condition, const char* tag);

} // namespace tv::model

namespace tv::model {
// The regions in which any wallet transaction took place (for the market info window; not
// narrowed to a character), ordered by name.
std::vector<cListValue> TransactionRegions(tv::db::Connection& con);
} // namespace tv::model
