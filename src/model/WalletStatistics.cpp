// The transaction statistics of cEVEWalletTransactions, and the set-based figures per item.
#include "model/WalletStatistics.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/DBUtil.h"
#include "db/DateTime.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletImportCommon.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <string>
#include <string_view>

using tv::db::Connection;
using tv::db::Statement;

namespace {

// The table that every statistic in this file reads.
constexpr const char* T = "mvnav_tWalletTransactions";

// Integer division rounding half away from zero; 0 for a zero divisor.
qint64 divRound(__int128 a, __int128 b)
{
    if (b == 0)
        return 0;
    // The sign is taken from the operands, and rounding is done on the magnitudes, so halves go
    // away from zero: 7/2 gives 4 and -7/2 gives -4.
    const bool neg = (a < 0) != (b < 0);
    const __int128 ua = a < 0 ? -a : a, ub = b < 0 ? -b : b;
    __int128 q = ua / ub;
    // The quotient is raised by one when the remainder is at least half the divisor: for 5/3 the
    // remainder is 2, 2*2 >= 3, so the result is 2.
    if ((ua % ub) * 2 >= ub)
        ++q;
    return qint64(neg ? -q : q);
}

QString table()
{
    return QLatin1String(T);
}

} // namespace

namespace tv::model {

// pastDays 0 gives the start of today's local day and 1 the start of yesterday. The start is
// returned as a zone-free UTC time: local midnight at UTC+2 becomes 22:00 of the previous date.
QDateTime WTPastDaysStart(int pastDays, const QDateTime& now)
{
    // Days are the user's days; the stored times are the API's UTC times. A day whose
    // midnight a clock change skips begins at its first local time, one with two midnights
    // at the first.
    const QDateTime localStart = tv::LocalDayStart(now.toLocalTime().date().addDays(-pastDays));
    const QDateTime utc = localStart.toUTC();
    return QDateTime(utc.date(), utc.time()); // as the stored text reads, without a zone
}

QString WTStatCondition(const char* keyColumn, int key, int type, const QString& condition, int pastDays, int wtIgnore)
{
    // The parts are joined with AND. The WTIgnore part is always present, so the result is never
    // empty; for example, typeID, 34, type 2, an empty condition, pastDays -1 and wtIgnore 0 give
    // "typeID = 34 AND transactionType = 2 AND WTIgnore = 0".
    QStringList parts;
    // A null column or a key of -1 applies no key filter; likewise type -1 applies no type filter
    // and pastDays -1 no date limit.
    if (keyColumn && key != -1)
        parts << QStringLiteral("%1 = %2").arg(QLatin1String(keyColumn)).arg(key);
    if (type != -1)
        parts << QStringLiteral("transactionType = %1").arg(type);
    const QString c = condition.trimmed();
    // The caller's condition is inserted as given, directly before the WTIgnore test, with no
    // parentheses added.
    parts << (c.isEmpty() ? QString() : c + QStringLiteral(" AND ")) + QStringLiteral("WTIgnore = %1").arg(wtIgnore);
    if (pastDays != -1)
        parts << QStringLiteral("transactionDateTime >= ") + tv::db::SQLDateTime(WTPastDaysStart(pastDays));
    return parts.join(QStringLiteral(" AND "));
}

qint64 MedianUnits(qint64 a, qint64 b)
{
    // The sum is formed in 128 bits, so two large qint64 values cannot overflow; 3 and 4 give 4
    // (3.5 rounded up), -3 and -4 give -4.
    return divRound(__int128(a) + b, 2);
}

// Expects values sorted by units, as SortCur leaves them. For [1, 2, 3, 4] units the two middle
// values 2 and 3 give MedianUnits = 3; an empty list gives a default Money.
Money MedianCur(const std::vector<Money>& sorted)
{
    const size_t n = sorted.size();
    if (n == 0)
        return Money();
    if (n % 2)
        return sorted[n / 2];
    return Money::fromUnits(MedianUnits(sorted[n / 2 - 1].units(), sorted[n / 2].units()));
}

void SortCur(std::vector<Money>& values)
{
    // Orders by units alone, and stable_sort keeps equal amounts in their prior order.
    std::stable_sort(values.begin(), values.end(), [](Money a, Money b) { return a.units() < b.units(); });
}

} // namespace tv::model

using tv::model::WTStatCondition;

// --- single figures ---------------------------------------------------------------------------

std::optional<qint64> cEVEWalletTransactions::statScalar(const char* tag, const QString& sql)
{
    // nullopt also comes from no row or a NULL result, as SUM gives over no matching rows. Callers
    // apply value_or(0), so every such case reads as 0.
    Trace(tag, sql);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return std::nullopt;
    Statement s = c->prepare(sql);
    std::optional<qint64> v;
    if (s.step() && !s.isNull(0))
        v = s.int64(0);
    if (tv::db::LogDBErrors(*c, tag))
        return std::nullopt;
    return v;
}

// The sum and the count come from one statement. A zero count gives 0 through divRound, and a
// database error gives a default Money.
Money cEVEWalletTransactions::statAverage(const char* tag, const QString& sumExpr, const QString& countExpr,
                                          const QString& where)
{
    Trace(tag, where);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Money();
    Statement s = c->prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4;").arg(sumExpr, countExpr, table(), where));
    qint64 sum = 0, count = 0;
    if (s.step()) {
        sum = s.int64(0);
        count = s.int64(1);
    }
    if (tv::db::LogDBErrors(*c, tag))
        return Money();
    return Money::fromUnits(divRound(sum, count));
}

// Each use defines one member. The tag and the SELECT are joined to their surrounding literals at
// compile time, and keyColumn selects which column the key filters.
#define TV_WT_SCALAR(name, select, keyColumn)                                                                         \
    qint64 cEVEWalletTransactions::name(int key, int type, const QString& condition, int pastDays, int wtIgnore)     \
    {                                                                                                                 \
        return statScalar("cEVEWalletTransactions:" #name "->",                                                       \
                          QStringLiteral(select " FROM %1 WHERE %2;")                                                 \
                              .arg(table(), WTStatCondition(keyColumn, key, type, condition, pastDays, wtIgnore)))    \
            .value_or(0);                                                                                             \
    }
// Like TV_WT_SCALAR, but the key always filters typeID, and the integer result is read as money
// units.
#define TV_WT_MONEY(name, select)                                                                                     \
    Money cEVEWalletTransactions::name(int key, int type, const QString& condition, int pastDays, int wtIgnore)      \
    {                                                                                                                 \
        return Money::fromUnits(                                                                                      \
            statScalar("cEVEWalletTransactions:" #name "->",                                                          \
                       QStringLiteral(select " FROM %1 WHERE %2;")                                                    \
                           .arg(table(), WTStatCondition("typeID", key, type, condition, pastDays, wtIgnore)))        \
                .value_or(0));                                                                                        \
    }

// GetWTItemCount and GetWTItemGroupCount sum quantities; GetWTItemTransactionCount counts the rows
// whose quantity is not NULL.
TV_WT_SCALAR(GetWTItemCount, "SELECT SUM(quantity) AS Amount", "typeID")
TV_WT_SCALAR(GetWTItemGroupCount, "SELECT SUM(quantity) AS Amount", "groupID")
TV_WT_SCALAR(GetWTItemTransactionCount, "SELECT COUNT(quantity) AS Amount", "typeID")
TV_WT_MONEY(GetWTItemPriceHigh, "SELECT MAX(price) AS ItemPrice")
TV_WT_MONEY(GetWTItemPriceLow, "SELECT MIN(price) AS ItemPrice")
TV_WT_MONEY(GetWTItemTotal, "SELECT SUM(quantity * price) AS Total")

#undef TV_WT_SCALAR
#undef TV_WT_MONEY

Money cEVEWalletTransactions::GetWTItemPriceLast(int key, int type, const QString& condition, int pastDays, int wtIgnore)
{
    // Among equal times the row stored last counts as the newest.
    return Money::fromUnits(statScalar("cEVEWalletTransactions:GetWTItemPriceLast->",
                                       QStringLiteral("SELECT price AS ItemPrice FROM %1 WHERE %2 ORDER BY transactionDateTime "
                                                      "DESC, ID DESC LIMIT 1;")
                                           .arg(table(), WTStatCondition("typeID", key, type, condition, pastDays, wtIgnore)))
                                .value_or(0));
}

// Each priced row counts once, whatever its quantity: 10 units at 100 and 1 unit at 200 give 150.
Money cEVEWalletTransactions::GetWTItemPriceAverageTrans(int key, int type, const QString& condition, int pastDays,
                                                         int wtIgnore)
{
    return statAverage("cEVEWalletTransactions:GetWTItemPriceAverageTrans->", QStringLiteral("SUM(price)"),
                       QStringLiteral("COUNT(price)"), WTStatCondition("typeID", key, type, condition, pastDays, wtIgnore));
}

// Weighted by quantity: 10 units at 100 and 1 unit at 200 give (1000 + 200) / 11, which is 109.09,
// rounded to 109.
Money cEVEWalletTransactions::GetWTItemPriceAverageItem(int key, int type, const QString& condition, int pastDays,
                                                        int wtIgnore)
{
    return statAverage("cEVEWalletTransactions:GetWTItemPriceAverageItem->", QStringLiteral("SUM(price * quantity)"),
                       QStringLiteral("SUM(quantity)"), WTStatCondition("typeID", key, type, condition, pastDays, wtIgnore));
}

Money cEVEWalletTransactions::GetWTItemPriceMedian(int key, int type, const QString& condition, int pastDays, int wtIgnore)
{
    constexpr const char* tag = "cEVEWalletTransactions:GetWTItemPriceMedian->";
    // The NULL test keeps the ordered read below to the same rows that COUNT(price) counts.
    const QString where = QStringLiteral("price IS NOT NULL AND ") + WTStatCondition("typeID", key, type, condition, pastDays, wtIgnore);
    const qint64 n = statScalar(tag, QStringLiteral("SELECT COUNT(price) AS RecCount FROM %1 WHERE %2;").arg(table(), where))
                         .value_or(0);
    // A count of zero, or a failed count, returns a default Money before the second statement is
    // ever prepared.
    if (n <= 0)
        return Money();
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Money();
    // Only the one or two middle values, in ascending order.
    Statement s = c->prepare(QStringLiteral("SELECT price FROM %1 WHERE %2 ORDER BY price LIMIT %3 OFFSET %4;")
                                 .arg(table(), where)
                                 .arg(n % 2 ? 1 : 2)
                                 .arg(n % 2 ? (n - 1) / 2 : n / 2 - 1));
    // With n = 5 the query reads only the third price (LIMIT 1 OFFSET 2). With n = 4 it reads the
    // second and third (LIMIT 2 OFFSET 1), and their rounded mean is returned.
    std::vector<qint64> mid;
    while (s.step())
        mid.push_back(s.int64(0));
    // If no row arrives, for example when rows vanish between the count and this read, the result
    // is a default Money.
    if (tv::db::LogDBErrors(*c, tag) || mid.empty())
        return Money();
    return Money::fromUnits(mid.size() == 1 ? mid[0] : tv::model::MedianUnits(mid[0], mid[1]));
}

// Unlike the per-item figures, this total takes no day limit: pastDays is passed as -1.
Money cEVEWalletTransactions::GetWTItemGroupTotal(int group, int type, const QString& condition, int wtIgnore)
{
    return Money::fromUnits(statScalar("cEVEWalletTransactions:GetWTItemGroupTotal->",
                                       QStringLiteral("SELECT SUM(quantity * price) AS Total FROM %1 WHERE %2;")
                                           .arg(table(), WTStatCondition("groupID", group, type, condition, -1, wtIgnore)))
                                .value_or(0));
}

// A characterID below 0 restricts nothing. COUNT over the DISTINCT rows leaves out a NULL value,
// so only distinct non-NULL ids are counted.
qint64 cEVEWalletTransactions::statCountDistinct(const char* tag, const char* column, int type, int characterID,
                                                 const QString& condition, int wtIgnore)
{
    QString where = QStringLiteral("1=1");
    if (characterID >= 0)
        where += QStringLiteral(" AND characterID = %1").arg(characterID);
    where += QStringLiteral(" AND ") + WTStatCondition(nullptr, -1, type, condition, -1, wtIgnore);
    return statScalar(tag, QStringLiteral("SELECT COUNT(%1) AS RecCount FROM (SELECT DISTINCT %1 FROM %2 WHERE %3);")
                               .arg(QLatin1String(column), table(), where))
        .value_or(0);
}

qint64 cEVEWalletTransactions::GetWTItemCountDistinct(int type, int characterID, const QString& condition, int wtIgnore)
{
    return statCountDistinct("cEVEWalletTransactions:GetWTItemCountDistinct->", "typeID", type, characterID, condition, wtIgnore);
}

qint64 cEVEWalletTransactions::GetWTItemGroupCountDistinct(int type, int characterID, const QString& condition, int wtIgnore)
{
    return statCountDistinct("cEVEWalletTransactions:GetWTItemGroupCountDistinct->", "groupID", type, characterID, condition,
                             wtIgnore);
}

// --- record sets ------------------------------------------------------------------------------

Statement cEVEWalletTransactions::statTopList(const char* tag, const char* column, const char* countName, int type, int n,
                                              const QString& condition, int wtIgnore)
{
    // A negative n becomes LIMIT 0, which returns no rows. The columns are key, count and Total,
    // in that order. Readers take Total from column 2, and the statement is returned unstepped.
    const QString where = WTStatCondition(nullptr, -1, type, condition, -1, wtIgnore);
    const QString sql = QStringLiteral("SELECT %1, COUNT(%1) AS %2, SUM(price * quantity) AS Total FROM %3 WHERE %4 "
                                       "GROUP BY %1 ORDER BY SUM(price * quantity) DESC LIMIT %5;")
                            .arg(QLatin1String(column), QLatin1String(countName), table(), where)
                            .arg(std::max(n, 0));
    Trace(tag, sql);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Statement();
    // A prepare error is logged and turned into an empty Statement, which reads no rows.
    Statement s = c->prepare(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return Statement();
    return s;
}

// Clients are grouped by the name text exactly as stored.
Statement cEVEWalletTransactions::GetWTCustomerTopRS(int type, int n, const QString& condition, int wtIgnore)
{
    return statTopList("cEVEWalletTransactions:GetWTCustomerTopRS->", "clientName", "ClientCount", type, n, condition, wtIgnore);
}

Statement cEVEWalletTransactions::GetWTItemTopRS(int type, int n, const QString& condition, int wtIgnore)
{
    return statTopList("cEVEWalletTransactions:GetWTItemTopRS->", "typeID", "TypeIDCount", type, n, condition, wtIgnore);
}

Statement cEVEWalletTransactions::GetWTGroupTopRS(int type, int n, const QString& condition, int wtIgnore)
{
    return statTopList("cEVEWalletTransactions:GetWTGroupTopRS->", "groupID", "GroupIDCount", type, n, condition, wtIgnore);
}

Statement cEVEWalletTransactions::GetWTRegionTopRS(int type, int n, const QString& condition, int wtIgnore)
{
    return statTopList("cEVEWalletTransactions:GetWTRegionTopRS->", "regionID", "RegionIDCount", type, n, condition, wtIgnore);
}

Statement cEVEWalletTransactions::GetWTSolarSystemTopRS(int type, int n, const QString& condition, int wtIgnore)
{
    return statTopList("cEVEWalletTransactions:GetWTSolarSystemTopRS->", "solarSystemID", "SolarSystemIDCount", type, n,
                       condition, wtIgnore);
}

Statement cEVEWalletTransactions::GetWTStationTopRS(int type, int n, const QString& condition, int wtIgnore)
{
    return statTopList("cEVEWalletTransactions:GetWTStationTopRS->", "stationID", "StationIDCount", type, n, condition, wtIgnore);
}

Statement cEVEWalletTransactions::GetWTItemTypeIDsDistinctRS(int type, int characterID, const QString& condition, int wtIgnore)
{
    constexpr const char* tag = "cEVEWalletTransactions:GetWTItemTypeIDsDistinctRS->";
    QString where = QStringLiteral("1=1");
    if (characterID >= 0)
        where += QStringLiteral(" AND characterID = %1").arg(characterID);
    where += QStringLiteral(" AND ") + WTStatCondition(nullptr, -1, type, condition, -1, wtIgnore);
    // The inner join drops type ids that invTypes does not hold. DISTINCT applies to the id
    // together with the trimmed name.
    const QString sql = QStringLiteral("SELECT DISTINCT %1.typeID, TRIM(invTypes.typeName) AS typeName FROM %1 INNER JOIN invTypes "
                                       "ON %1.typeID = invTypes.typeID WHERE %2;")
                            .arg(table(), where);
    Trace(tag, sql);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return Statement();
    Statement s = c->prepare(sql);
    if (tv::db::LogDBErrors(*c, tag))
        return Statement();
    return s;
}

// --- every item at once -----------------------------------------------------------------------

std::vector<tv::model::cWTItemFigures> cEVEWalletTransactions::GetWTItemFigures(const QString& condition, int pastDays,
                                                                                int wtIgnore)
{
    return figuresBy("cEVEWalletTransactions:GetWTItemFigures->", false, condition, pastDays, wtIgnore);
}

std::vector<tv::model::cWTItemFigures> cEVEWalletTransactions::GetWTGroupFigures(const QString& condition, int pastDays,
                                                                                 int wtIgnore)
{
    return figuresBy("cEVEWalletTransactions:GetWTGroupFigures->", true, condition, pastDays, wtIgnore);
}

std::vector<tv::model::cWTItemFigures> cEVEWalletTransactions::figuresBy(const char* tag, bool byGroup,
                                                                         const QString& condition, int pastDays,
                                                                         int wtIgnore)
{
    // Selects whether rows are gathered per item type or per item group; the same column is used
    // for the name lookup at the end.
    const QLatin1String key(byGroup ? "groupID" : "typeID");
    // No type filter is applied, so buys, sells and other rows all come from a single pass.
    const QString where = WTStatCondition(nullptr, -1, -1, condition, pastDays, wtIgnore);
    Trace(tag, where);
    std::vector<tv::model::cWTItemFigures> out;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return out;
    // One pass over the matching rows, in no particular order (no sort in the database); the
    // figures follow the definitions of the single operations, NULLs left out as SQL does.
    struct Side {
        // units and count cover rows with a quantity. amount covers rows with both a quantity and
        // a price, matching SUM(quantity * price). The price figures cover priced rows only.
        // 128-bit sums cannot overflow.
        __int128 units = 0, amount = 0, priceSum = 0;
        qint64 count = 0, priceCount = 0;
        qint64 low = 0, high = 0;
        std::vector<qint64> prices;
        std::string lastTime;
        qint64 lastID = -1, lastPrice = 0;
        bool any = false;
    };
    struct Acc {
        Side buy, sell, other; // other: rows of neither side, counted only in the figures of all rows
    };
    // The accumulators live in a vector; the hash maps a type (or group) id to its place, so its nodes
    // stay small (cheaper look-ups and growth than nodes holding the accumulators).
    std::vector<Acc> accs;
    // Parallel to accs: accTypes[i] holds the id whose figures are kept in accs[i].
    std::vector<qint64> accTypes;
    QHash<qint64, int> accIndex;
    accIndex.reserve(1024);
    // A one-entry cache: consecutive rows with the same id skip the hash look-up, and lastIndex -1
    // forces the look-up on the first row.
    qint64 lastType = 0;
    int lastIndex = -1;
    // The rows are read in storage order (NOT INDEXED): the figures of every item take most of
    // a selection's rows, and a walk through a character or date index would fetch each row
    // by its id from anywhere in the file, several times slower than reading the table's
    // pages once.
    Statement s = c->prepare(
        QStringLiteral("SELECT %3, transactionType, quantity, price, transactionDateTime, ID FROM %1 NOT INDEXED WHERE %2;")
            .arg(table(), where, key));
    while (s.step()) {
        // transactionType 2 is a buy and 1 a sell; any other value goes to other.
        const int side = s.integer(1);
        const qint64 type = s.int64(0);
        if (lastIndex < 0 || type != lastType) {
            const auto found = accIndex.constFind(type);
            if (found != accIndex.constEnd()) {
                lastIndex = *found;
            } else {
                lastIndex = int(accs.size());
                accIndex.insert(type, lastIndex);
                accs.emplace_back();
                accTypes.push_back(type);
            }
            lastType = type;
        }
        // Taken by index only after any emplace_back, because the vector's growth would invalidate
        // a reference held from an earlier row.
        Acc& a = accs[size_t(lastIndex)];
        Side& x = side == 2 ? a.buy : side == 1 ? a.sell : a.other;
        x.any = true;
        const bool qtyNull = s.isNull(2), priceNull = s.isNull(3);
        // Both values are read even when NULL, but they are used only behind the NULL flags.
        const qint64 qty = s.int64(2), price = s.int64(3);
        if (!qtyNull) {
            x.units += qty;
            ++x.count;
        }
        if (!priceNull) {
            if (!qtyNull)
                x.amount += __int128(qty) * price;
            x.priceSum += price;
            // The first priced row sets both low and high; after that, only lower or higher prices
            // replace them.
            if (x.priceCount == 0 || price < x.low)
                x.low = price;
            if (x.priceCount == 0 || price > x.high)
                x.high = price;
            ++x.priceCount;
            x.prices.push_back(price);
        }
        // The newest row: the latest time, then the highest id.
        const std::string_view when = s.textView(4);
        const qint64 id = s.int64(5);
        // Times are compared as stored text, as the ORDER BY in GetWTItemPriceLast does; on a tie,
        // the higher ID wins. A newest row without a price leaves lastPrice at 0.
        if (x.lastID < 0 || when > x.lastTime || (when == x.lastTime && id > x.lastID)) {
            x.lastTime.assign(when);
            x.lastID = id;
            x.lastPrice = priceNull ? 0 : price;
        }
    }
    // Any database error discards every figure gathered.
    if (tv::db::LogDBErrors(*c, tag))
        return {};
    // nth_element places the n/2-th smallest value at mid, with nothing larger before it. For an
    // even n the lower middle value is therefore the largest of the first half: [4, 1, 3, 2] gives
    // 3 and 2, so MedianUnits = 3. The vector is reordered in place.
    auto median = [](std::vector<qint64>& v) -> qint64 {
        const size_t n = v.size();
        if (n == 0)
            return 0;
        auto mid = v.begin() + qsizetype(n / 2);
        std::nth_element(v.begin(), mid, v.end());
        if (n % 2)
            return *mid;
        const qint64 upper = *mid;
        const qint64 lower = *std::max_element(v.begin(), mid);
        return tv::model::MedianUnits(lower, upper);
    };
    auto fill = [&](Side& x, qint64& units, qint64& count, Money& amount, Money& low, Money& high, Money& last,
                    Money& avgTrans, Money& avgItem, Money& med) {
        // A side without rows leaves its figures in f untouched.
        if (!x.any)
            return;
        units = qint64(x.units);
        count = x.count;
        amount = Money::fromUnits(qint64(x.amount));
        low = Money::fromUnits(x.low);
        high = Money::fromUnits(x.high);
        last = Money::fromUnits(x.lastPrice);
        // Both averages round half away from zero. A side with no price or no quantity gets 0 from
        // divRound.
        avgTrans = Money::fromUnits(divRound(x.priceSum, x.priceCount));
        avgItem = Money::fromUnits(divRound(x.amount, x.units));
        med = Money::fromUnits(median(x.prices));
    };
    out.reserve(accs.size());
    for (size_t i = 0; i < accs.size(); ++i) {
        Acc* it = &accs[i];
        tv::model::cWTItemFigures f;
        f.typeID = accTypes[i];
        fill(it->buy, f.unitBuy, f.countBuy, f.amountBuy, f.buyLow, f.buyHigh, f.buyLast, f.avgTransBuy, f.avgBuy, f.medianBuy);
        fill(it->sell, f.unitSell, f.countSell, f.amountSell, f.sellLow, f.sellHigh, f.sellLast, f.avgTransSell, f.avgSell,
             f.medianSell);
        // All rows: the sides' sums and price lists taken together (the lists are no longer
        // needed per side, so they are moved, not copied).
        const Side& b = it->buy;
        const Side& s2 = it->sell;
        const Side& o = it->other;
        // Rows of neither side count here, in the average and median of all rows, but in neither
        // side's own figures.
        f.avgAll = Money::fromUnits(divRound(b.amount + s2.amount + o.amount, b.units + s2.units + o.units));
        std::vector<qint64> prices = std::move(it->buy.prices);
        prices.insert(prices.end(), s2.prices.begin(), s2.prices.end());
        prices.insert(prices.end(), o.prices.begin(), o.prices.end());
        f.medianAll = Money::fromUnits(median(prices));
        out.push_back(std::move(f));
    }
    // Items arrive in the order they were first seen in the table. Sorting by id makes the result
    // ordered and lets the names be found by binary search.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.typeID < b.typeID; });
    // Names of the types the static data knows.
    if (!out.empty()) {
        QStringList ids;
        for (const auto& f : out)
            ids << QString::number(f.typeID);
        // All ids go into one IN list, so every name comes from a single statement; an id that the
        // static data lacks gets no name here.
        Statement names = c->prepare(
            byGroup ? QStringLiteral("SELECT groupID, TRIM(groupName) FROM invGroups WHERE groupID IN (%1);").arg(ids.join(u','))
                    : QStringLiteral("SELECT typeID, TRIM(typeName) FROM invTypes WHERE typeID IN (%1);").arg(ids.join(u',')));
        while (names.step()) {
            const qint64 id = names.int64(0);
            auto pos = std::lower_bound(out.begin(), out.end(), id, [](const auto& f, qint64 v) { return f.typeID < v; });
            if (pos != out.end() && pos->typeID == id)
                pos->typeName = names.text(1);
        }
        // An error while reading names discards the whole result, not just the names.
        if (tv::db::LogDBErrors(*c, tag))
            return {};
    }
    return out;
}
