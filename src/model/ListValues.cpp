#include "model/ListValues.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"

namespace tv::model {

std::vector<cListValue> DistinctNamedValues(tv::db::Connection& con, const QString& table, const QString& idCol,
                                            const QString& staticTable, const QString& staticId,
                                            const QString& nameCol, const QString& condition, const char* tag)
{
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
    return DistinctNamedValues(con, QStringLiteral("mvnav_tWalletTransactions"), QStringLiteral("regionID"),
                               QStringLiteral("mapRegions"), QStringLiteral("regionID"), QStringLiteral("regionName"),
                               QString(), "frmEVECentralHelper:EVECentralCombosFill->");
}
} // namespace tv::model
