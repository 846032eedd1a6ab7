/*
 * Builds and runs the dashboard's SQL: purchase and sale totals per day, journal sums per day, the
 * top traded items and the unacknowledged order alerts. Local calendar days are mapped onto the
 * stored UTC text by a nested CASE that dayCase builds once per query, from the first shown day to
 * lastDay's result. cDashboardQueries holds the connection and a fixed present time, so FirstDay
 * and lastDay work from the same instant. Each query method resolves its connection through
 * WalletConnection, returns an empty result when there is none, and reports database errors
 * through LogDBErrors.
 */
#include "model/Dashboard.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/DBUtil.h"
#include "db/DateTime.h"
#include "model/CharSelection.h"
#include "model/EVEItemUtil.h"
#include "model/EVEMarketAlert.h"
#include "model/EVEMarketOrder.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletImportCommon.h"
#include "model/WalletStatistics.h"
#include "model/WalletTransactionList.h"

using tv::db::Connection;
using tv::db::Statement;

namespace tv::model {

namespace {

// share/10000 of the trade's (non-negative) value, rounded half up in 1/10000 ISK.
QString feeOf(int share)
{
    // Integer arithmetic in 1/10000 ISK: with share 150, a trade worth 1,000,000 units gives
    // (150,000,000 + 5000) / 10000 = 15000 after truncation.
    return QStringLiteral("((price * quantity * %1 + 5000) / 10000)").arg(share);
}

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate parseDay(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// The nested CASE for the days first + lo .. first + hi: a binary split keeps the number of
// comparisons per row logarithmic in the number of days.
QString dayCase(const QString& column, const QDate& first, qint64 lo, qint64 hi)
{
    // Example for days 0..3: mid is 2, so a time at or after day 2's start is then tested against
    // day 3's start, and an earlier one against day 1's. Each row passes two comparisons, and
    // times before the first day land on day 0.
    if (lo == hi)
        return tv::db::SQLQuote(dayText(first.addDays(lo)));
    // Rounding mid up keeps lo..mid-1 non-empty whenever lo < hi; for example, lo 0 and hi 1 give
    // mid 1.
    const qint64 mid = (lo + hi + 1) / 2;
    return QStringLiteral("CASE WHEN %1 >= %2 THEN %3 ELSE %4 END")
        .arg(column, tv::db::SQLDateTime(LocalDayStartUtc(first.addDays(mid))), dayCase(column, first, mid, hi),
             dayCase(column, first, lo, mid - 1));
}

} // namespace

QString DashAmountExpression(bool brokerFees, bool salesTax, int brokerRelations, int accounting)
{
    const QString value = QStringLiteral("(price * quantity)");
    // Without any estimate the expression is the bare product, the same for both transaction
    // types.
    if (!brokerFees && !salesTax)
        return QStringLiteral("price * quantity");
    QString sale = value, purchase = value;
    if (salesTax)
        sale += QStringLiteral(" - ") + feeOf(WTSalesTaxShare(accounting));
    if (brokerFees) {
        const QString broker = feeOf(WTBrokerFeeShare(brokerRelations));
        sale += QStringLiteral(" - ") + broker;
        purchase += QStringLiteral(" + ") + broker;
    }
    // Rows of any other transactionType get NULL from this CASE, and SUM skips NULL.
    return QStringLiteral("CASE WHEN transactionType = 1 THEN %1 WHEN transactionType = 2 THEN %2 END").arg(sale, purchase);
}

QDateTime LocalDayStartUtc(const QDate& localDay)
{
    // A midnight that a clock change skips is taken as the first local time of the day
    // (a plain local 00:00 would be invalid there and reach the statement as the zero date),
    // and of two midnights the first.
    const QDateTime utc = tv::LocalDayStart(localDay).toUTC();
    return QDateTime(utc.date(), utc.time()); // as the stored text reads, without a zone
}

QString LocalDayExpression(const QString& column, const QDate& first, const QDate& last)
{
    // A last day before the first is clamped to zero days, which puts every row on the first day.
    const qint64 days = std::max<qint64>(first.daysTo(last), 0);
    return dayCase(column, first, 0, days);
}

cDashScope DashScopeOf(const cEVEChar& character, bool corporation)
{
    cDashScope s;
    s.condition = corporation ? WhereSQLCorp(character) : WhereSQLChar(character);
    s.alertCondition = corporation ? WhereSQLCorp(character) : WhereSQLChar(character, QStringLiteral("EVE"));
    return s;
}

cDashboardQueries::cDashboardQueries(Connection* con, const QDateTime& now)
    : m_con(con)
    , m_now(now.isValid() ? now : QDateTime::currentDateTime())
{
}

QDate cDashboardQueries::FirstDay(int pastDays) const
{
    // Negative pastDays count as 0, so the first day shown is today.
    return m_now.toLocalTime().date().addDays(-std::max(pastDays, 0));
}

QDate cDashboardQueries::lastDay(const char* table, const char* column, const QString& scope)
{
    const QDate today = m_now.toLocalTime().date();
    Connection* c = WalletConnection(m_con);
    if (!c)
        return today;
    const auto newest = c->scalarText(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3;")
                                          .arg(QLatin1String(column), QLatin1String(table), scope));
    c->clearErrors(); // a failing scope fails the main query as well, which reports it
    const QDateTime stored = tv::FromSqlText(newest.value_or(QString()));
    if (!stored.isValid())
        return today;
    // The stored text carries no zone, so it is read as UTC before it is converted to the local
    // day; taking the max with today keeps today in range when all rows are older.
    const QDate day = QDateTime(stored.date(), stored.time(), Qt::UTC).toLocalTime().date();
    return std::max(day, today);
}

std::vector<cDashRevenueDay> cDashboardQueries::RevenueByDay(const QString& scope, const QString& amountExpression,
                                                             int pastDays, bool* ok)
{
    constexpr const char* tag = "frmDashboardHelper:DashGridRevenueFill->";
    std::vector<cDashRevenueDay> out;
    if (ok)
        *ok = false;
    Connection* c = WalletConnection(m_con);
    if (!c)
        return out;
    const QDate first = FirstDay(pastDays);
    const QDate last = lastDay("mvnav_tWalletTransactions", "transactionDateTime", scope);
    // Within a day sales (1) come before purchases (2).
    const QString sql = QStringLiteral("SELECT SUM(%1) AS Total, transactionType, %2 AS wtDay FROM mvnav_tWalletTransactions "
                                       "WHERE %3 AND transactionDateTime >= %4 GROUP BY wtDay, transactionType "
                                       "ORDER BY wtDay, transactionType;")
                            .arg(amountExpression, LocalDayExpression(QStringLiteral("transactionDateTime"), first, last),
                                 scope, tv::db::SQLDateTime(LocalDayStartUtc(first)));
    // The >= bound is needed because the CASE maps earlier times onto the first day; without it,
    // all older rows would be added to that day.
    Trace(tag, sql);
    Statement st = c->prepare(sql);
    while (st.isValid() && st.step()) {
        const QDate day = parseDay(st.text(2));
        // Rows arrive ordered by day and then by type, so a day's sale and purchase rows are
        // adjacent and fill one entry. A day with only one type keeps the other amount zero and
        // its flag false.
        if (out.empty() || out.back().day != day)
            out.push_back(cDashRevenueDay{day, Money(), Money(), false, false});
        const int type = st.integer(1);
        if (type == 2) {
            out.back().purchases = st.money(0);
            out.back().hasPurchases = true;
        } else if (type == 1) {
            out.back().sales = st.money(0);
            out.back().hasSales = true;
        }
    }
    // ok becomes true only here, after the loop; an empty vector with ok true means no rows in
    // range.
    const bool failed = tv::db::LogDBErrors(*c, tag);
    if (ok)
        *ok = !failed;
    return out;
}

std::vector<cDashJournalDay> cDashboardQueries::JournalByDay(const QString& scope, int pastDays, bool* ok)
{
    constexpr const char* tag = "frmDashboardHelper:DashGridRevenueFill->";
    std::vector<cDashJournalDay> out;
    if (ok)
        *ok = false;
    Connection* c = WalletConnection(m_con);
    if (!c)
        return out;
    const QDate first = FirstDay(pastDays);
    const QDate last = lastDay("mvnav_tWalletJournal", "journalDateTime", scope);
    // Positive and negative journal amounts are summed together, so each day's total is its net
    // change.
    const QString sql = QStringLiteral("SELECT SUM(amount) AS Total, %1 AS wjDay FROM mvnav_tWalletJournal "
                                       "WHERE %2 AND journalDateTime >= %3 GROUP BY wjDay ORDER BY wjDay;")
                            .arg(LocalDayExpression(QStringLiteral("journalDateTime"), first, last), scope,
                                 tv::db::SQLDateTime(LocalDayStartUtc(first)));
    Trace(tag, sql);
    Statement st = c->prepare(sql);
    while (st.isValid() && st.step())
        out.push_back(cDashJournalDay{parseDay(st.text(1)), st.money(0)});
    const bool failed = tv::db::LogDBErrors(*c, tag);
    if (ok)
        *ok = !failed;
    return out;
}

std::vector<cDashboardQueries::cTopItem> cDashboardQueries::TopItems(int type, int topN, const QString& scope,
                                                                     int pastDays)
{
    std::vector<cTopItem> out;
    Connection* c = WalletConnection(m_con);
    if (!c || topN < 1)
        return out;
    QString condition = scope;
    // pastDays -1 adds no date bound. The start comes from WTPastDaysStart, not from the local-day
    // conversion the per-day queries use.
    if (pastDays != -1)
        condition += QStringLiteral(" AND transactionDateTime >= ") + tv::db::SQLDateTime(WTPastDaysStart(pastDays, m_now));
    Statement st = cEVEWalletTransactions(c).GetWTItemTopRS(type, topN, condition, 0);
    while (st.isValid() && st.step())
        out.push_back(cTopItem{st.integer(0), QString(), st.money(2)});
    // The result statement is reset before errors are logged and before the item-name lookups run
    // on the same connection.
    st = Statement();
    tv::db::LogDBErrors(*c, "frmDashboardHelper:DashChartTopFill->");
    cEVEItemUtil items(*c);
    for (cTopItem& item : out)
        item.name = items.GetItemNameByID(item.typeID);
    return out;
}

Statement cDashboardQueries::AlertOrders(const QString& alertCondition, bool showBuy, bool showSell, bool* noAlerts)
{
    constexpr const char* tag = "frmDashboardHelper:DashGridMAFill->";
    if (noAlerts)
        *noAlerts = true;
    Connection* c = WalletConnection(m_con);
    if (!c)
        return Statement();
    bool read = false;
    const QString list = cEVEMarketAlerts(c).GetEVEMarketAlertsFilterOrderID(
        QStringLiteral("WHERE (IsACK = 0) AND ") + alertCondition, &read);
    // Nothing waits (or the list could not be read): an empty grid, without a query.
    if (!read || list == QStringLiteral("()") || list.isEmpty())
        return Statement();
    if (noAlerts)
        *noAlerts = false;
    QString condition = QStringLiteral("WHERE (O.orderState = 2) AND (O.duration > 0) AND (O.orderID IN %1)").arg(list);
    // With both flags on or both off, buy and sell orders are shown alike.
    if (showBuy && !showSell)
        condition += QStringLiteral(" AND (O.bid = 1)");
    else if (!showBuy && showSell)
        condition += QStringLiteral(" AND (O.bid = 0)");
    const QString fields = QStringLiteral(
        "TRIM(invTypes.typeName) AS typeName, O.price AS price, O.volEntered AS volEntered, "
        "TRIM(staStations.stationName) AS stationName, O.volRemaining AS volRemaining, O.bid AS Type, "
        "O.issuedDateTime AS issuedDateTime, O.DateValidThru AS DateValidThru, O.duration AS duration, "
        "O.range AS range, O.orderState AS orderState, O.characterName AS characterName, O.WalletID AS WalletID, "
        "O.typeID AS ItemID, O.orderID AS orderID, O.ID AS ID");
    // Orders at places or of types the static data does not know still show.
    const QString from = QStringLiteral("mvnav_tMarketOrders AS O LEFT JOIN invTypes ON O.typeID = invTypes.typeID "
                                        "LEFT JOIN staStations ON O.stationID = staStations.stationID");
    Trace(tag, condition);
    return cEVEMarketOrders(c).GetEVEMarketOrders(condition, QStringLiteral("ORDER BY typeName, Type DESC, ID"), fields, from);
}

bool cDashboardQueries::AcknowledgeAlert(qint64 orderID)
{
    cEVEMarketAlert alert(m_con);
    // An orderID of zero or below returns false without loading anything.
    if (orderID <= 0 || !alert.LoadByOrderID(orderID))
        return false;
    alert.IsACK = 1;
    return alert.Save(false);
}

bool cDashboardQueries::AcknowledgeAlerts(const std::vector<qint64>& orderIDs)
{
    bool all = true;
    cEVEMarketAlert alert(m_con);
    for (qint64 id : orderIDs)
        all = alert.SetACK(id) && all;
    return all;
}

} // namespace tv::model
