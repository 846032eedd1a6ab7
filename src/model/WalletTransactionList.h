#pragma once
// The queries behind the wallet transactions window: the value lists of its filter combos,
// the fee-adjusted amount columns and the grid's field list and join. The window adds its
// conditions (built from integer ids, checked operators and amounts as SQL integers).

#include <QString>
#include <functional>
#include <vector>

namespace tv::db { class Connection; }

namespace tv::model {

// One entry of a filter's value list: the id that goes into the condition and its text.
struct cListValue {
    qint64 id = 0;
    QString text;
};

enum class WTValueList { Items, Clients, Stations, SolarSystems, Regions, Groups, Vendors, Wallets };

// Which lists take the values of ignored rows.
enum class WTIgnoredRows { LeftOut, Included, ItemsOnly };
// Every value list of the window at once, from one pass over the selection's rows (an SQL
// condition without "WHERE"): distinct (id, name) entries ordered by name, names trimmed;
// items, stations, systems, regions and groups only when the static data knows them. Clients
// are left empty unless withClients. progress(n) is called now and then with the rows read.
struct cWTFilterLists {
    std::vector<cListValue> items, clients, stations, solarSystems, regions, groups, vendors, wallets;
    const std::vector<cListValue>& list(WTValueList l) const;
};
cWTFilterLists WTFilterLists(tv::db::Connection& con, const QString& selection, bool withClients,
                             WTIgnoredRows ignored = WTIgnoredRows::LeftOut,
                             const std::function<void(int)>& progress = {});
// Which of the candidate codes occur in any stored row (a probe per code, not a scan of the
// whole table, since one matching row is enough).
std::vector<int> WTPresentCodes(tv::db::Connection& con, bool transactionFor, std::vector<int> candidates);

// Fee shares in 1/10000 of the value: broker fee 100 - 5 x Broker Relations, sales tax
// 100 - 15 x Accounting (skill levels are clamped to 0..5).
int WTBrokerFeeShare(int brokerRelations);
int WTSalesTaxShare(int accounting);

// The signed price (purchases negative) and the total of a row with the fee estimates the
// settings ask for: a sale is its value less the sales tax and broker fee when on; a
// purchase is minus its value, less the broker fee when on. Fees are rounded half away
// from zero to 1/10000 ISK, so totals and their sums stay exact.
QString WTSignedPriceExpression();
QString WTTotalExpression(bool substractBrokerFees, bool substractSalesTax, int brokerRelations, int accounting);

// The grid's columns (Item, Client, Quantity, Price, Total, Station, Date/Time, Vendor, For,
// Type, Wallet, Item ID, Ignored, DB ID) and the tables they come from. Rows whose item or
// station is missing from the static data are listed with an empty name.
QString WTGridFields(const QString& totalExpression);
QString WTGridFrom();

} // namespace tv::model
