#include "model/WalletTransactionList.h"

#include "app/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"

#include <algorithm>

namespace tv::model {

namespace {

constexpr const char* T = "mvnav_tWalletTransactions";

// "SELECT DISTINCT id, name" of a static table joined on its id.
QString joinedList(const char* table, const char* idCol, const char* nameCol, const QString& where)
{
    return QStringLiteral("SELECT DISTINCT %1.%2, %1.%3 FROM %4 INNER JOIN %1 ON %4.%2 = %1.%2%5 ORDER BY %1.%3;")
        .arg(QLatin1String(table), QLatin1String(idCol), QLatin1String(nameCol), QLatin1String(T), where);
}

} // namespace

std::vector<cListValue> WTListValues(tv::db::Connection& con, WTValueList list, const QString& selection,
                                     const std::function<void(int)>& progress)
{
    constexpr const char* tag = "frmWalletTransactionHelper:WTCombosFill->";
    Trace(tag, int(list), selection);
    const QString where = QStringLiteral(" WHERE ")
                          + (selection.trimmed().isEmpty() ? QString() : selection.trimmed() + QStringLiteral(" AND "))
                          + QStringLiteral("WTIgnore=0");
    QString sql;
    int idCol = 0, nameCol = 1;
    switch (list) {
    case WTValueList::Items:
        sql = joinedList("invTypes", "typeID", "typeName", where);
        break;
    case WTValueList::Stations:
        sql = joinedList("staStations", "stationID", "stationName", where);
        break;
    case WTValueList::SolarSystems:
        sql = joinedList("mapSolarSystems", "solarSystemID", "solarSystemName", where);
        break;
    case WTValueList::Regions:
        sql = joinedList("mapRegions", "regionID", "regionName", where);
        break;
    case WTValueList::Groups:
        sql = joinedList("invGroups", "groupID", "groupName", where);
        break;
    case WTValueList::Clients:
        sql = QStringLiteral("SELECT DISTINCT clientName, clientID FROM %1%2 ORDER BY clientName;").arg(QLatin1String(T), where);
        idCol = 1;
        nameCol = 0;
        break;
    case WTValueList::Vendors:
        sql = QStringLiteral("SELECT DISTINCT %1.characterName, %1.characterID FROM %1%2 ORDER BY characterName;")
                  .arg(QLatin1String(T), where);
        idCol = 1;
        nameCol = 0;
        break;
    case WTValueList::Wallets:
        sql = QStringLiteral("SELECT DISTINCT WalletID, WalletID FROM %1%2 ORDER BY WalletID;").arg(QLatin1String(T), where);
        break;
    }
    std::vector<cListValue> out;
    tv::db::Statement s = con.prepare(sql);
    while (s.step()) {
        out.push_back({s.int64(idCol), s.text(nameCol).trimmed()});
        if (progress)
            progress(int(out.size()));
    }
    tv::db::LogDBErrors(con, tag);
    return out;
}

std::vector<int> WTDistinctCodes(tv::db::Connection& con, bool transactionFor)
{
    const QString col = transactionFor ? QStringLiteral("transactionFor") : QStringLiteral("transactionType");
    std::vector<int> out;
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %1;").arg(col, QLatin1String(T)));
    while (s.step())
        out.push_back(s.integer(0));
    tv::db::LogDBErrors(con, "frmWalletTransactionHelper:WTCombosFill->");
    return out;
}

int WTBrokerFeeShare(int brokerRelations)
{
    return 100 - 5 * std::clamp(brokerRelations, 0, 5);
}

int WTSalesTaxShare(int accounting)
{
    return 100 - 15 * std::clamp(accounting, 0, 5);
}

namespace {

// The fee of share/10000 on the (non-negative) value, rounded half up in integer units.
QString fee(int share)
{
    return QStringLiteral("((price * quantity * %1 + 5000) / 10000)").arg(share);
}

} // namespace

QString WTSignedPriceExpression()
{
    return QStringLiteral("CASE WHEN transactionType = 2 THEN -price ELSE price END AS SignedPrice");
}

QString WTTotalExpression(bool substractBrokerFees, bool substractSalesTax, int brokerRelations, int accounting)
{
    const QString value = QStringLiteral("(price * quantity)");
    QString sale = value, purchase = QStringLiteral("-") + value;
    if (substractSalesTax)
        sale += QStringLiteral(" - ") + fee(WTSalesTaxShare(accounting));
    if (substractBrokerFees) {
        const QString broker = fee(WTBrokerFeeShare(brokerRelations));
        sale += QStringLiteral(" - ") + broker;
        purchase += QStringLiteral(" - ") + broker;
    }
    return QStringLiteral("CASE WHEN transactionType = 2 THEN %1 ELSE %2 END AS Total").arg(purchase, sale);
}

QString WTGridFields(const QString& totalExpression)
{
    return QStringLiteral("TRIM(invTypes.typeName) AS ItemName, clientName, quantity, %1, %2, "
                          "TRIM(staStations.stationName) AS StationName, transactionDateTime, characterName, "
                          "transactionFor, transactionType, WalletID, %3.typeID AS ItemID, WTIgnore, %3.ID AS DBID")
        .arg(WTSignedPriceExpression(), totalExpression, QLatin1String(T));
}

QString WTGridFrom()
{
    return QStringLiteral("(%1 LEFT JOIN invTypes ON %1.typeID = invTypes.typeID) "
                          "LEFT JOIN staStations ON %1.stationID = staStations.stationID")
        .arg(QLatin1String(T));
}

} // namespace tv::model
