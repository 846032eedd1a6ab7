#pragma once
// The estimated market fees of a trade: the broker fee on every order and the sales tax on
// sales, both lowered by the character's trade skills. The transaction views, balance
// sheets and item reports show amounts "with fees" through these two functions, so that
// every report agrees to the cent.

#include "db/Money.h"

struct cWalletSettings;

namespace tv::model {

enum FeeKind { FeeSale = 1, FeePurchase = 2 };

// Broker fee fraction (100 - 5 x Broker Relations) / 10000 and sales tax fraction
// (100 - 15 x Accounting) / 10000 as amounts (0.0075 = Money::fromUnits(75)); skill
// levels outside 0..5 are clamped.
Money BrokerFeeFraction(int brokerRelations);
Money SalesTaxFraction(int accounting);

// The fraction of a trade's value the estimates take off: a sale the broker fee (when
// WTSubstractBrokerFees is on) plus the tax (when WTSubstractSalesTax is on), a purchase
// the broker fee only; other kinds 0.
Money FeeFactor(int kind, int brokerRelations, int accounting, const cWalletSettings& settings);

// The amount after the estimates: a sale loses amount x fee and amount x tax, a purchase
// gains amount x fee, each product rounded half away from zero to the cent fraction the
// database keeps. hasCharacter false (no character chosen) returns the amount unchanged.
Money ApplyFeeEstimate(Money amount, int kind, bool hasCharacter, int brokerRelations, int accounting,
                       const cWalletSettings& settings);

// amount x fraction, exact in integer units, rounded half away from zero.
Money MultiplyFraction(Money amount, Money fraction);

} // namespace tv::model
