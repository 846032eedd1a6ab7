/*
 * Builds the top lists of the wallet statistics window. A local date range is first turned into a
 * condition on the stored UTC times. For the chosen kind, the matching cEVEWalletTransactions top
 * query then runs three times: all trades, purchases and sales. Each run's rows are read and
 * summed, and the statement is released before any names are looked up on the same connection.
 * Item and group names come from cEVEItemUtil, place names from cached single-row lookups in the
 * region, solar system and station tables, and client names straight from the query.
 */
#include "model/WalletStatisticTop.h"

#include "db/DBUtil.h"
#include "db/DateTime.h"
#include "model/EVEItemUtil.h"
#include "model/EVEWalletTransactions.h"
#include "model/StaticDataCommon.h"
#include "model/WalletImportCommon.h"

using tv::db::Connection;
using tv::db::Statement;

namespace tv::model {

namespace {

// The stored form of a local time.
QDateTime storedUtc(const QDateTime& local)
{
    // The UTC date and time are rebuilt without their zone so they format as the stored text
    // reads: local 12:00 at UTC+2 becomes 10:00.
    const QDateTime utc = local.toUTC();
    return QDateTime(utc.date(), utc.time());
}

// The name of a region, solar system or station; empty when unknown.
QString placeName(Connection& con, WalletStatKind kind, qint64 id)
{
    // Any kind other than Regions and SolarSystems reads a station name; the caller sends only
    // those three place kinds here.
    const char* sql = kind == WalletStatKind::Regions ? "SELECT regionName FROM mapRegions WHERE regionID = ?;"
                      : kind == WalletStatKind::SolarSystems
                          ? "SELECT solarSystemName FROM mapSolarSystems WHERE solarSystemID = ?;"
                          : "SELECT stationName FROM staStations WHERE stationID = ?;";
    // The cached statement is shared by every call with the same SQL, so it is finished before the
    // name is returned.
    Statement& st = con.cached(QString::fromLatin1(sql));
    st.bind(1, id);
    const QString name = st.step() ? TrimBlanks(st.text(0)) : QString();
    FinishQuery(con, st, "frmWalletStatisticHelper:WalletStatisticFillGrid->");
    return name;
}

} // namespace

QString WalletStatPeriodCondition(const QString& scope, const QDateTime& localFrom, const QDateTime& localTo)
{
    // A period from the start of a day takes the whole day, also its first hour where the
    // clocks went back to a second midnight.
    const QDateTime from =
        localFrom.time() == localFrom.date().startOfDay().time() ? tv::LocalDayStart(localFrom.date()) : localFrom;
    // Both bounds are inclusive. The times are appended to scope with AND, so scope must already
    // be a complete condition.
    return scope + QStringLiteral(" AND (transactionDateTime >= ") + tv::db::SQLDateTime(storedUtc(from))
           + QStringLiteral(" AND transactionDateTime <= ") + tv::db::SQLDateTime(storedUtc(localTo)) + QStringLiteral(")");
}

cWalletStatTop WalletStatisticTop(Connection* con, WalletStatKind kind, int n, const QString& condition)
{
    cWalletStatTop out;
    Connection* c = WalletConnection(con);
    // A missing connection or n below 1 leaves all three lists empty and the sums zero.
    if (!c || n < 1)
        return out;
    cEVEWalletTransactions wts(c);
    auto query = [&](int type) {
        switch (kind) {
        case WalletStatKind::People: return wts.GetWTCustomerTopRS(type, n, condition, 0);
        case WalletStatKind::Items: return wts.GetWTItemTopRS(type, n, condition, 0);
        case WalletStatKind::ItemGroups: return wts.GetWTGroupTopRS(type, n, condition, 0);
        case WalletStatKind::Regions: return wts.GetWTRegionTopRS(type, n, condition, 0);
        case WalletStatKind::SolarSystems: return wts.GetWTSolarSystemTopRS(type, n, condition, 0);
        case WalletStatKind::Stations: return wts.GetWTStationTopRS(type, n, condition, 0);
        }
        return Statement();
    };
    cEVEItemUtil items(*c);
    auto read = [&](int type, std::vector<cWalletStatEntry>& list, Money& sum) {
        Statement st = query(type);
        // Column 0 is the key (the client name for People), and column 2 is the group's SUM(price
        // * quantity). The list sum covers only the n rows returned, not every matching
        // transaction.
        while (st.isValid() && st.step()) {
            cWalletStatEntry e;
            if (kind == WalletStatKind::People)
                e.name = st.text(0).trimmed();
            else
                e.key = st.int64(0);
            e.total = st.money(2);
            sum += e.total;
            list.push_back(std::move(e));
        }
        // The top-list statement is released before the name lookups below run on the same
        // connection.
        st = Statement();
        for (cWalletStatEntry& e : list) {
            switch (kind) {
            case WalletStatKind::People: break;
            case WalletStatKind::Items: e.name = items.GetItemNameByID(int(e.key)); break;
            case WalletStatKind::ItemGroups: e.name = items.GetGroupNameByGroupID(int(e.key)); break;
            default: e.name = placeName(*c, kind, e.key); break;
            }
        }
    };
    // The type codes are those of transactionType: -1 applies no type filter, 2 means buys and 1
    // means sells.
    read(-1, out.all, out.sumAll);
    read(2, out.buys, out.sumBuys);
    read(1, out.sells, out.sumSells);
    return out;
}

} // namespace tv::model
