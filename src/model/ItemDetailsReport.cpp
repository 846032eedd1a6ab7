/*
 * Builds the item details rows. ItemDetailsReport appends a fixed sequence of separators and
 * figure rows. Each figure is computed for the three ItemDetailsPeriods from a
 * cEVEWalletTransactions statistic. Buy figures go through the character's purchase fee estimate
 * and sell figures through the sale estimate, while Total rows stay unadjusted. Profit, margin and
 * percentage rows reuse the stored values of earlier rows instead of querying again. text formats
 * one stored value, ItemDetailsFeeNote names the estimates in effect and ItemHistoryFields builds
 * the SQL field list of the price history.
 */
#include "model/ItemDetailsReport.h"

#include "core/AppLog.h"
#include "core/Settings.h"
#include "model/EVEChar.h"
#include "model/EVEWalletTransactions.h"
#include "model/FeeEstimate.h"
#include "model/ItemStatistics.h"

#include <QLocale>

namespace tv::model {

// period is the column index, 0 to 2, into values.
QString cItemDetailsRow::text(int period) const
{
    if (kind == Kind::Separator)
        return QString();
    const qint64 v = values[size_t(period)];
    switch (format) {
    case Format::Count:
        // The English locale groups digits the same way for every user: 1234567 becomes
        // "1,234,567".
        return QLocale(QLocale::English).toString(v);
    case Format::Amount:
        return Money::fromUnits(v).format(2);
    case Format::Percent:
        // A ratio in 1/10000 shown as per cent with two decimals: 1234 -> "12.34 %".
        return Money::fromUnits(v * 100).format(2) + QStringLiteral(" %");
    }
    return QString();
}

QString ItemDetailsFeeNote(const cWalletSettings& settings)
{
    // Both flags are tested first, so the combined note wins over each single one.
    if (settings.WTSubstractBrokerFees && settings.WTSubstractSalesTax)
        return QStringLiteral("(Figures include estm. broker fee and sales tax)");
    if (settings.WTSubstractBrokerFees)
        return QStringLiteral("(Figures include estm. broker fee)");
    if (settings.WTSubstractSalesTax)
        return QStringLiteral("(Figures includes estm. sales tax)");
    return QString();
}

cItemDetailsReport ItemDetailsReport(tv::db::Connection* con, int typeID, const QString& condition, const cEVEChar* ch,
                                     const cWalletSettings& settings)
{
    Trace("frmItemDetailsHelper:ItemDetailsFillGrid->", typeID, condition);
    // Transaction type codes passed to every statistic: -1 both sides, 2 buys, 1 sells.
    constexpr int All = -1, Buy = 2, Sell = 1;
    cEVEWalletTransactions wt(con);
    cItemDetailsReport report;
    using Row = cItemDetailsRow;
    using F = Row::Format;
    // A null character leaves the amount as read; the kind chooses the purchase or the sale
    // estimate.
    auto adj = [&](Money m, int kind) { return ch ? ch->ApplyFeeEstimate(m, kind, settings) : m; };
    auto separator = [&] { report.rows.push_back(Row{Row::Kind::Separator, QString(), F::Amount, false, false, {}}); };
    // Calls figure once per period with its day count and appends the row. It returns a copy so
    // that later rows can compute from its values.
    auto row = [&](const char* label, F format, auto&& figure, bool bold = false, bool sign = false) {
        Row r{Row::Kind::Figure, QString::fromLatin1(label), format, bold, sign, {}};
        for (size_t p = 0; p < 3; ++p)
            r.values[p] = figure(ItemDetailsPeriods[p]);
        report.rows.push_back(r);
        return r;
    };
    // Adapts a figure that returns Money to the qint64 units a row stores.
    auto money = [](auto&& f) { return [f](int days) { return f(days).units(); }; };
    const QString& c = condition;

    separator();
    const Row total = row("Transactions Total", F::Count, [&](int d) { return wt.GetWTItemTransactionCount(typeID, All, c, d, 0); });
    for (size_t p = 0; p < 3; ++p)
        report.transactions[p] = total.values[p];
    row("Transactions Buy", F::Count, [&](int d) { return wt.GetWTItemTransactionCount(typeID, Buy, c, d, 0); });
    row("Transactions Sell", F::Count, [&](int d) { return wt.GetWTItemTransactionCount(typeID, Sell, c, d, 0); });

    separator();
    row("Units Total", F::Count, [&](int d) { return wt.GetWTItemCount(typeID, All, c, d, 0); });
    row("Units Buy", F::Count, [&](int d) { return wt.GetWTItemCount(typeID, Buy, c, d, 0); });
    row("Units Sell", F::Count, [&](int d) { return wt.GetWTItemCount(typeID, Sell, c, d, 0); });

    separator();
    // The adjusted totals are read once per period and shared by the four amount rows below.
    std::array<Money, 3> buyTotal, sellTotal;
    for (size_t p = 0; p < 3; ++p) {
        buyTotal[p] = adj(wt.GetWTItemTotal(typeID, Buy, c, ItemDetailsPeriods[p], 0), FeePurchase);
        sellTotal[p] = adj(wt.GetWTItemTotal(typeID, Sell, c, ItemDetailsPeriods[p], 0), FeeSale);
    }
    // Maps a day count back to its column: -1 to 0, 30 to 1, any other value to 2. This matches
    // only the values of ItemDetailsPeriods.
    auto period = [](int d) { return d == -1 ? 0 : d == 30 ? 1 : 2; };
    // Amount Total and Profit are both adjusted sell minus adjusted buy: sells of 1,000.00 and
    // buys of 800.00 give 200.00.
    row("Amount Total", F::Amount, [&](int d) { return (sellTotal[size_t(period(d))] - buyTotal[size_t(period(d))]).units(); });
    row("Amount Buy", F::Amount, [&](int d) { return buyTotal[size_t(period(d))].units(); });
    row("Amount Sell", F::Amount, [&](int d) { return sellTotal[size_t(period(d))].units(); });
    row("Profit", F::Amount, [&](int d) { return (sellTotal[size_t(period(d))] - buyTotal[size_t(period(d))]).units(); },
        true, true);

    separator();
    row("Lowest Buy", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceLow(typeID, Buy, c, d, 0), FeePurchase); }));
    row("Highest Buy", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceHigh(typeID, Buy, c, d, 0), FeePurchase); }));
    row("Last Buy", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceLast(typeID, Buy, c, d, 0), FeePurchase); }));

    separator();
    row("Lowest Sell", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceLow(typeID, Sell, c, d, 0), FeeSale); }));
    row("Highest Sell", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceHigh(typeID, Sell, c, d, 0), FeeSale); }));
    row("Last Sell", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceLast(typeID, Sell, c, d, 0), FeeSale); }));

    // Averages and their margins: the margin rows work on the two adjusted rows above them.
    using Getter = Money (cEVEWalletTransactions::*)(int, int, const QString&, int, int);
    // Adds a separator and five rows. The margin is the adjusted sell row minus the adjusted buy
    // row, and the percentage is MarginRatio of the same two rows.
    auto averages = [&](const char* totalLabel, const char* buyLabel, const char* sellLabel, const char* marginLabel,
                        const char* percentLabel, Getter get) {
        separator();
        row(totalLabel, F::Amount, money([&](int d) { return (wt.*get)(typeID, All, c, d, 0); }));
        const Row b = row(buyLabel, F::Amount, money([&](int d) { return adj((wt.*get)(typeID, Buy, c, d, 0), FeePurchase); }));
        const Row s = row(sellLabel, F::Amount, money([&](int d) { return adj((wt.*get)(typeID, Sell, c, d, 0), FeeSale); }));
        // row runs the figure at once, so capturing the local rows b and s by reference is enough.
        row(marginLabel, F::Amount, [&](int d) { return s.values[size_t(period(d))] - b.values[size_t(period(d))]; }, true,
            true);
        row(percentLabel, F::Percent,
            [&](int d) {
                const size_t p = size_t(period(d));
                // Buy 100.00 and sell 112.34 give the ratio 0.1234, which text shows as "12.34 %".
                return MarginRatio(Money::fromUnits(b.values[p]), Money::fromUnits(s.values[p])).units();
            },
            true, true);
    };
    averages("Average Total/Trans.", "Average Buy/Trans.", "Average Sell/Trans.", "Average Margin/Trans.",
             "Average Margin %/Trans.", &cEVEWalletTransactions::GetWTItemPriceAverageTrans);
    averages("Average Total/Item", "Average Buy/Item", "Average Sell/Item", "Average Margin/Item", "Average Margin %/Item",
             &cEVEWalletTransactions::GetWTItemPriceAverageItem);

    separator();
    // Like the other Total rows, the median over both sides gets no fee estimate.
    row("Median Total", F::Amount, money([&](int d) { return wt.GetWTItemPriceMedian(typeID, All, c, d, 0); }));
    row("Median Buy", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceMedian(typeID, Buy, c, d, 0), FeePurchase); }));
    row("Median Sell", F::Amount, money([&](int d) { return adj(wt.GetWTItemPriceMedian(typeID, Sell, c, d, 0), FeeSale); }));
    return report;
}

QString ItemHistoryFields(int type, Money feeFactor)
{
    // price x factor in 1/10000 ISK, rounded half away from zero (prices are positive, but a
    // negative one must not round the other way).
    const QString f = QString::number(feeFactor.units());
    // Both factors are in 1/10000, so the product is divided by 10000, with 5000 added first as
    // the half step: price 10000 (1.0000) times factor 150 (0.0150) gives 1500000, plus 5000 and
    // then divided gives 150.
    const QString fee = QStringLiteral("(CASE WHEN price * %1 >= 0 THEN (price * %1 + 5000) / 10000 "
                                       "ELSE -((-(price * %1) + 5000) / 10000) END)")
                            .arg(f);
    // The buy side (2) adds the estimated fee to the price and the sell side subtracts it.
    return QStringLiteral("transactionDateTime, price, (price %1 %2) AS PriceFee, quantity")
        .arg(type == 2 ? QStringLiteral("+") : QStringLiteral("-"), fee);
}

} // namespace tv::model
