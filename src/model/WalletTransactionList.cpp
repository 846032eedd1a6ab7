/*
 * Builds the data and SQL text behind the wallet transactions window. WTFilterLists reads the
 * selected transaction rows in one pass, gathering distinct ids into sets and (id, name) pairs
 * into cPairSet, then looks the ids' names up in the static tables through namedIds.
 * WTPresentCodes reuses one prepared probe for every candidate code. The fee, total, field and
 * join functions only return SQL fragments: the text of WTTotalExpression is passed into
 * WTGridFields, whose names come from the joins of WTGridFrom. The query functions log database
 * errors instead of returning them, so a failed query yields shorter lists.
 */
#include "model/WalletTransactionList.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace tv::model {

namespace {

// The transactions table's name, pasted into every statement's text, never bound.
constexpr const char* T = "mvnav_tWalletTransactions";

} // namespace

const std::vector<cListValue>& cWTFilterLists::list(WTValueList l) const
{
    switch (l) {
    case WTValueList::Items: return items;
    case WTValueList::Clients: return clients;
    case WTValueList::Stations: return stations;
    case WTValueList::SolarSystems: return solarSystems;
    case WTValueList::Regions: return regions;
    case WTValueList::Groups: return groups;
    case WTValueList::Vendors: return vendors;
    case WTValueList::Wallets: return wallets;
    }
    // Reached only for a value outside the enum; it then falls back to the item list.
    return items;
}

namespace {

// Distinct (id, name) pairs of the rows; the name is copied only when the pair is new.
struct cPairSet {
    std::unordered_set<std::string> seen;
    std::vector<std::pair<qint64, std::string>> pairs;
    void add(qint64 id, std::string_view name)
    {
        // The key is the id's fixed-size raw bytes followed by the name, so the id part never runs
        // into the name and two different pairs cannot produce the same key.
        std::string key(reinterpret_cast<const char*>(&id), sizeof id);
        key.append(name);
        if (seen.insert(std::move(key)).second)
            pairs.emplace_back(id, std::string(name));
    }
    // Ordered by name as the database orders text (bytes), names trimmed.
    std::vector<cListValue> sorted()
    {
        // Sorting compares the untrimmed UTF-8 bytes, ties by id; trimming happens only
        // afterwards, so names differing only in surrounding spaces stay separate entries.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        std::vector<cListValue> out;
        out.reserve(pairs.size());
        for (const auto& p : pairs)
            out.push_back({p.first, QString::fromUtf8(p.second.data(), qsizetype(p.second.size())).trimmed()});
        return out;
    }
};

// The names of the given ids from a static table; ids without a row there are left out, as
// the inner join of the single list does.
std::vector<cListValue> namedIds(tv::db::Connection& con, const char* table, const char* idCol, const char* nameCol,
                                 const std::unordered_set<qint64>& ids)
{
    cPairSet names;
    // Returning early avoids preparing a statement with an empty "IN ()".
    if (ids.empty())
        return {};
    // Ids are integers read from the database, so they can stand in the statement's text.
    QString list;
    // Only a capacity hint for the comma-separated id list.
    list.reserve(qsizetype(ids.size()) * 9);
    for (qint64 id : ids) {
        if (!list.isEmpty())
            list += u',';
        list += QString::number(id);
    }
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT %2, %3 FROM %1 WHERE %2 IN (%4);")
                                          .arg(QLatin1String(table), QLatin1String(idCol), QLatin1String(nameCol), list));
    // Only ids that have a row in the static table come back, so unknown ids drop out of the list.
    while (s.step())
        names.add(s.int64(0), s.textView(1));
    return names.sorted();
}

} // namespace

cWTFilterLists WTFilterLists(tv::db::Connection& con, const QString& selection, bool withClients, WTIgnoredRows ignored,
                             const std::function<void(int)>& progress)
{
    constexpr const char* tag = "frmWalletTransactionHelper:WTCombosFill->";
    Trace(tag, selection, withClients, int(ignored));
    QStringList conditions;
    if (!selection.trimmed().isEmpty())
        conditions << selection.trimmed();
    if (ignored == WTIgnoredRows::LeftOut)
        conditions << QStringLiteral("WTIgnore=0");
    // Example: selection " typeID=34 " with LeftOut gives " WHERE typeID=34 AND WTIgnore=0"; an
    // empty selection with Included gives no WHERE clause at all.
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT %1.typeID, %1.stationID, %1.solarSystemID, %1.regionID, %1.groupID, "
                                                     "%1.WalletID, %1.characterID, %1.characterName, %1.clientID, "
                                                     "%1.clientName, %1.WTIgnore FROM %1%2;")
                                          .arg(QLatin1String(T), where));
    std::unordered_set<qint64> types, stations, systems, regions, groups, wallets;
    cPairSet vendors, clients;
    int n = 0;
    while (s.step()) {
        // The mask makes the callback fire on every 16384th row (n = 16384, 32768, …).
        if (progress && (++n & 0x3FFF) == 0)
            progress(n);
        types.insert(s.int64(0));
        // With ItemsOnly an ignored row still adds its item type but nothing to the other lists;
        // Included applies no filter here.
        if (ignored == WTIgnoredRows::ItemsOnly && s.int64(10) != 0)
            continue;
        stations.insert(s.int64(1));
        systems.insert(s.int64(2));
        regions.insert(s.int64(3));
        groups.insert(s.int64(4));
        wallets.insert(s.int64(5));
        vendors.add(s.int64(6), s.textView(7));
        if (withClients)
            clients.add(s.int64(8), s.textView(9));
    }
    cWTFilterLists out;
    out.items = namedIds(con, "invTypes", "typeID", "typeName", types);
    out.stations = namedIds(con, "staStations", "stationID", "stationName", stations);
    out.solarSystems = namedIds(con, "mapSolarSystems", "solarSystemID", "solarSystemName", systems);
    out.regions = namedIds(con, "mapRegions", "regionID", "regionName", regions);
    out.groups = namedIds(con, "invGroups", "groupID", "groupName", groups);
    out.vendors = vendors.sorted();
    out.clients = clients.sorted();
    // Wallets have no name table, so they are ordered numerically and shown as their number.
    std::vector<qint64> w(wallets.begin(), wallets.end());
    std::sort(w.begin(), w.end());
    for (qint64 id : w)
        out.wallets.push_back({id, QString::number(id)});
    tv::db::LogDBErrors(con, tag);
    return out;
}

std::vector<int> WTPresentCodes(tv::db::Connection& con, bool transactionFor, std::vector<int> candidates)
{
    const QString col = transactionFor ? QStringLiteral("transactionFor") : QStringLiteral("transactionType");
    std::sort(candidates.begin(), candidates.end());
    // Sorting and removing duplicates probes each code once and returns the present codes in
    // ascending order.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<int> out;
    tv::db::Statement s = con.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1;").arg(QLatin1String(T), col));
    for (int code : candidates) {
        // The reused statement must be reset before it is rebound and stepped again.
        s.reset();
        s.bind(1, code);
        if (s.step())
            out.push_back(code);
    }
    tv::db::LogDBErrors(con, "frmWalletTransactionHelper:WTCombosFill->");
    return out;
}

int WTBrokerFeeShare(int brokerRelations)
{
    // Example: level 3 gives 100 - 15 = 85, i.e. 0.85 %; level 7 is clamped to 5 and gives 75.
    return 100 - 5 * std::clamp(brokerRelations, 0, 5);
}

int WTSalesTaxShare(int accounting)
{
    // Example: Accounting 2 gives 100 - 30 = 70; level 5 gives 25.
    return 100 - 15 * std::clamp(accounting, 0, 5);
}

namespace {

// The fee of share/10000 on the (non-negative) value, rounded half up in integer units.
QString fee(int share)
{
    // Adding 5000 before the integer division rounds half up: value 100 with share 85 gives (8500
    // + 5000) / 10000 = 1.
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
    // Fees are subtracted on both sides, so they shrink a sale and make a purchase more negative.
    // Example: value 10000, broker share 85, tax off: sale 10000 - 85 = 9915, purchase -10000 - 85
    // = -10085.
    QString sale = value, purchase = QStringLiteral("-") + value;
    if (substractSalesTax)
        sale += QStringLiteral(" - ") + fee(WTSalesTaxShare(accounting));
    if (substractBrokerFees) {
        const QString broker = fee(WTBrokerFeeShare(brokerRelations));
        sale += QStringLiteral(" - ") + broker;
        purchase += QStringLiteral(" - ") + broker;
    }
    // %1 is the purchase text, used for transactionType 2; every other type gets the sale text.
    return QStringLiteral("CASE WHEN transactionType = 2 THEN %1 ELSE %2 END AS Total").arg(purchase, sale);
}

QString WTGridFields(const QString& totalExpression)
{
    // typeID and ID are qualified with the table name because the joined invTypes also has a
    // typeID column; the column order is the grid's column order.
    return QStringLiteral("TRIM(invTypes.typeName) AS ItemName, clientName, quantity, %1, %2, "
                          "TRIM(staStations.stationName) AS StationName, transactionDateTime, characterName, "
                          "transactionFor, transactionType, WalletID, %3.typeID AS ItemID, WTIgnore, %3.ID AS DBID")
        .arg(WTSignedPriceExpression(), totalExpression, QLatin1String(T));
}

QString WTGridFrom()
{
    // LEFT JOINs keep transactions whose item or station is missing from the static data.
    return QStringLiteral("(%1 LEFT JOIN invTypes ON %1.typeID = invTypes.typeID) "
                          "LEFT JOIN staStations ON %1.stationID = staStations.stationID")
        .arg(QLatin1String(T));
}

} // namespace tv::model
