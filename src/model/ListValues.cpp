/*
 * Reads the value lists of filter combos with generated SELECT statements and returns (id, text)
 * entries. DistinctNamedValues joins the data table with a static name table in SQL. DistinctLists
 * scans the data table once for several id columns and then names each column's ids with a
 * separate lookup. DistinctNumbers lists one column's values as numbers. Each function traces its
 * statement text and, after reading, logs database errors under the caller's tag.
 */
#include "model/ListValues.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"

#include <QStringList>
#include <set>

namespace tv::model {

std::vector<cListValue> DistinctNamedValues(tv::db::Connection& con, const QString& table, const QString& idCol,
                                            const QString& staticTable, const QString& staticId,
                                            const QString& nameCol, const QString& condition, const char* tag)
{
    // %6 is empty for a blank condition and otherwise " WHERE " plus the condition, so a condition
    // of only spaces does not produce a bare WHERE.
    const QString sql = QStringLiteral("SELECT DISTINCT %1.%2, TRIM(%3.%5) AS ListName FROM %1 INNER JOIN %3 ON %1.%2 = %3.%4%6 "
                                       "ORDER BY %3.%5;")
                            .arg(table, idCol, staticTable, staticId, nameCol,
                                 condition.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    Trace(tag, sql);
    std::vector<cListValue> out;
    tv::db::Statement s = con.prepare(sql);
    while (s.step())
        out.push_back({s.int64(0), s.text(1)});
    tv::db::LogDBErrors(con, tag);
    return out;
}

std::vector<std::vector<cListValue>> DistinctLists(tv::db::Connection& con, const QString& table, const QString& condition,
                                                   const std::vector<cListColumn>& columns, const char* tag)
{
    QStringList cols;
    for (const cListColumn& c : columns)
        cols << table + u'.' + c.column;
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3;")
                            .arg(cols.join(QStringLiteral(", ")), table,
                                 condition.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    Trace(tag, sql);
    // There is one set per column: the sets drop duplicates and keep ids ascending, and column i
    // of each result row feeds set i.
    std::vector<std::set<qint64>> ids(columns.size());
    {
        // The scan statement ends with this block, before the name lookups prepare their own
        // statements.
        tv::db::Statement s = con.prepare(sql);
        while (s.step())
            for (size_t i = 0; i < columns.size(); ++i)
                ids[i].insert(s.int64(int(i)));
    }
    // The result always has one list per column, and a column with no ids keeps an empty list.
    std::vector<std::vector<cListValue>> out(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const cListColumn& c = columns[i];
        if (ids[i].empty())
            continue;
        if (c.staticTable.isEmpty()) {
            for (qint64 id : ids[i])
                out[i].push_back({id, QString::number(id)});
            continue;
        }
        // The ids were read from the database as integers, so they can stand in the text.
        QString list;
        for (qint64 id : ids[i])
            list += (list.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(id);
        // Example: ids {5, 9} give "IN (5,9)". Ids the static table lacks return no row and drop
        // out, and rows come ordered by name, then id.
        tv::db::Statement s = con.prepare(QStringLiteral("SELECT %2, TRIM(%3) FROM %1 WHERE %2 IN (%4) ORDER BY %3, %2;")
                                              .arg(c.staticTable, c.staticId, c.nameCol, list));
        while (s.step())
            out[i].push_back({s.int64(0), s.text(1)});
    }
    tv::db::LogDBErrors(con, tag);
    return out;
}

std::vector<cListValue> DistinctNumbers(tv::db::Connection& con, const QString& table, const QString& col,
                                        const QString& condition, const char* tag)
{
    const QString sql = QStringLiteral("SELECT DISTINCT %2 FROM %1%3 ORDER BY %2;")
                            .arg(table, col, condition.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
    Trace(tag, sql);
    std::vector<cListValue> out;
    tv::db::Statement s = con.prepare(sql);
    while (s.step())
        out.push_back({s.int64(0), QString::number(s.int64(0))});
    tv::db::LogDBErrors(con, tag);
    return out;
}

} // namespace tv::model

namespace tv::model {
std::vector<cListValue> TransactionRegions(tv::db::Connection& con)
{
    // An empty condition means no WHERE clause, so every transaction counts.
    return DistinctNamedValues(con, QStringLiteral("mvnav_tWalletTransactions"), QStringLiteral("regionID"),
                               QStringLiteral("mapRegions"), QStringLiteral("regionID"), QStringLiteral("regionName"),
                               QString(), "frmEVECentralHelper:EVECentralCombosFill->");
}
} // namespace tv::model
