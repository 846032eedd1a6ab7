/*
 * Turns skill levels into fee fractions and applies them to trade amounts, all in Money's integer
 * units, so rounding is the same everywhere.
 */
#include "model/FeeEstimate.h"

#include "core/Settings.h"

#include <algorithm>

namespace tv::model {

Money BrokerFeeFraction(int brokerRelations)
{
    // Broker Relations 3 gives 100 - 15 = 85 units, a 0.0085 fraction; a level of 7 is clamped to
    // 5 and gives 75.
    return Money::fromUnits(100 - 5 * std::clamp(brokerRelations, 0, 5));
}

Money SalesTaxFraction(int accounting)
{
    return Money::fromUnits(100 - 15 * std::clamp(accounting, 0, 5));
}

Money MultiplyFraction(Money amount, Money fraction)
{
    // Both in 1/10000: the product has 1/10^8 units; round back half away from zero.
    // 128-bit keeps amounts up to the int64 range exact.
    const __int128 p = static_cast<__int128>(amount.units()) * fraction.units();
    const __int128 half = Money::Scale / 2;
    // An amount of 67 units times a 75-unit fraction gives p = 5025, and (5025 + 5000) / 10000 = 1
    // unit. A negative product is rounded on its magnitude, so the result is symmetric.
    const __int128 q = p >= 0 ? (p + half) / Money::Scale : -((-p + half) / Money::Scale);
    return Money::fromUnits(static_cast<qint64>(q));
}

Money FeeFactor(int kind, int brokerRelations, int accounting, const cWalletSettings& settings)
{
    Money f;
    if (kind != FeeSale && kind != FeePurchase)
        return f;
    if (settings.WTSubstractBrokerFees)
        f += BrokerFeeFraction(brokerRelations);
    if (kind == FeeSale && settings.WTSubstractSalesTax)
        f += SalesTaxFraction(accounting);
    return f;
}

Money ApplyFeeEstimate(Money amount, int kind, bool hasCharacter, int brokerRelations, int accounting,
                       const cWalletSettings& settings)
{
    if (!hasCharacter)
        return amount;
    Money out = amount;
    if (settings.WTSubstractBrokerFees) {
        // The fee and the tax are both taken from the original amount, not from the running total.
        const Money fee = MultiplyFraction(amount, BrokerFeeFraction(brokerRelations));
        if (kind == FeeSale)
            out -= fee;
        else if (kind == FeePurchase)
            out += fee;
    }
    if (kind == FeeSale && settings.WTSubstractSalesTax)
        out -= MultiplyFraction(amount, SalesTaxFraction(accounting));
    return out;
}

} // namespace tv::model
