#pragma once
// The queries of the quick briefing: purchases and sales per day (with the estimated fees),
// the journal's net change per day, the items most bought and sold, and the market orders
// whose alerts the user has not acknowledged yet.
//
// Days are the user's local calendar days while the stored times are the API's UTC times:
// each local day's start is converted to UTC once, and the rows are grouped by a CASE over
// those bounds (compared as stored text), so no stored row is converted and the grouping is
// exact across a change of the UTC offset.

#include "db/Database.h"
#include "db/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

class cEVEChar;

namespace tv::model {

// The amount summed per transaction, in 1/10000 ISK: price x quantity; with the broker fee
// estimate a sale loses the fee and a purchase gains it; with the sales tax estimate a sale
// loses the tax. Each fee is rounded on its own, as the fee estimate of a single trade is.
QString DashAmountExpression(bool brokerFees, bool salesTax, int brokerRelations, int accounting);

// The stored (UTC) time at which the local calendar day begins, as the stored text reads.
QDateTime LocalDayStartUtc(const QDate& localDay);
// An SQL expression giving the local day ("yyyy-mm-dd") of a stored UTC time column for
// the days first..last; times before first count as first, times after last as last.
QString LocalDayExpression(const QString& column, const QDate& first, const QDate& last);

// One day column of the transactions grid.
struct cDashRevenueDay {
    QDate day;
    Money purchases; // transaction type 2
    Money sales;     // transaction type 1
    bool hasPurchases = false, hasSales = false;
};

// One day of the journal grid.
struct cDashJournalDay {
    QDate day;
    Money total;
};

// The scope of the dashboard's queries: the selected character (or virtual character) and
// whether the corporation's wallet is meant.
struct cDashScope {
    QString condition;      // for the transactions, the journal and the top lists
    QString alertCondition; // for the order alerts ("EVE" column prefix for personal data)
};
cDashScope DashScopeOf(const cEVEChar& character, bool corporation);

class cDashboardQueries final
{
public:
    // con: the database; null uses the application's connection. now: the present (tests
    // fix it); invalid takes the clock.
    explicit cDashboardQueries(tv::db::Connection* con = nullptr, const QDateTime& now = QDateTime());

    // The local day pastDays days before today (the first day shown).
    QDate FirstDay(int pastDays) const;

    // Purchases and sales per local day from the first day on (ignored transactions
    // included), ordered by day; ok false after a database error.
    std::vector<cDashRevenueDay> RevenueByDay(const QString& scope, const QString& amountExpression, int pastDays,
                                              bool* ok = nullptr);
    // The journal's net change per local day, ordered by day.
    std::vector<cDashJournalDay> JournalByDay(const QString& scope, int pastDays, bool* ok = nullptr);

    struct cTopItem {
        int typeID = 0;
        QString name;
        Money total;
    };
    // The topN items by traded value of one transaction type (2 bought, 1 sold), largest
    // first; pastDays -1 = all time. Ignored transactions do not count.
    std::vector<cTopItem> TopItems(int type, int topN, const QString& scope, int pastDays);

    // The market orders of the unacknowledged alerts (fulfilled, with a duration), narrowed
    // to buy orders when only showBuy is on and to sell orders when only showSell is on;
    // columns as the alert grid shows them. When no alert is waiting (or the alert list
    // could not be read) no query runs: *noAlerts is set and the statement is invalid.
    tv::db::Statement AlertOrders(const QString& alertCondition, bool showBuy, bool showSell, bool* noAlerts);

    // The order alerts' acknowledgements: the one of an order, and those of a list of orders
    // (false when one failed; the others are still acknowledged).
    bool AcknowledgeAlert(qint64 orderID);
    bool AcknowledgeAlerts(const std::vector<qint64>& orderIDs);

private:
    // The newest local day of a table's rows under the scope (at least today), so that the
    // day bounds cover rows stamped after the local clock.
    QDate lastDay(const char* table, const char* column, const QString& scope);
    tv::db::Connection* m_con;
    QDateTime m_now;
};

} // namespace tv::model
