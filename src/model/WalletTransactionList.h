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

// The distinct values of the not-ignored rows of the selection (an SQL condition without
// "WHERE"), ordered by name, names trimmed. progress(n) is called after each entry.
std::vector<cListValue> WTListValues(tv::db::Connection& con, WTValueList list, const QString& selection,
                                     const std::function<void(int)>& progress = {});
// The transaction type (or, with transactionFor, the "for") codes over all stored rows.
std::vector<int> WTDistinctCodes(tv::db::Connection& con, bool transactionFor);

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
