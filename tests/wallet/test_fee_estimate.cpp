// The fee estimates: factors by skill and switch, and amounts after the estimate, exact to
// the database's 1/10000 ISK.
#include "core/Settings.h"
#include "model/EVEChar.h"
#include "model/FeeEstimate.h"

#include <gtest/gtest.h>

namespace {

Money isk(const char* t)
{
    return *Money::parse(QString::fromLatin1(t));
}

struct FeeCase {
    const char* name;
    int kind;
    bool broker, tax;
    int brokerRelations, accounting;
    const char* amount;
    const char* factor;
    const char* estimate;
};

const FeeCase Cases[] = {
    {"sale, no skills, both on", tv::model::FeeSale, true, true, 0, 0, "1000", "0.02", "980"},
    {"purchase, no skills, both on", tv::model::FeePurchase, true, true, 0, 0, "1000", "0.01", "1010"},
    {"sale, skills 5, both on", tv::model::FeeSale, true, true, 5, 5, "1000", "0.01", "990"},
    {"purchase, skills 5, both on", tv::model::FeePurchase, true, true, 5, 5, "1000", "0.0075", "1007.5"},
    {"sale, broker only", tv::model::FeeSale, true, false, 0, 0, "1000", "0.01", "990"},
    {"sale, tax only", tv::model::FeeSale, false, true, 0, 0, "1000", "0.01", "990"},
    {"purchase, tax only: no fee", tv::model::FeePurchase, false, true, 0, 0, "1000", "0", "1000"},
    {"both off", tv::model::FeeSale, false, false, 3, 3, "1000", "0", "1000"},
    {"skill above 5 counts as 5", tv::model::FeeSale, true, true, 9, 9, "1000", "0.01", "990"},
    // 0.0001 x 0.0075 rounds to nothing; 0.0067 x 0.0075 = 0.00005025 -> 0.0001.
    {"tiny amount rounds down", tv::model::FeePurchase, true, false, 5, 0, "0.0001", "0.0075", "0.0001"},
    {"rounding half away from zero", tv::model::FeePurchase, true, false, 5, 0, "0.0067", "0.0075", "0.0068"},
    {"negative amount keeps its sign", tv::model::FeeSale, true, true, 0, 0, "-1000", "0.02", "-980"},
    // Fee and tax are each rounded: 1234567890.1235 twice, not 2469135780.2469 once.
    {"large amount, each product rounded", tv::model::FeeSale, true, true, 0, 0, "123456789012.3456", "0.02",
     "120987653232.0986"},
    {"unknown kind", 3, true, true, 0, 0, "1000", "0", "1000"},
};

TEST(FeeEstimate, FactorsAndEstimatesByKindSkillAndSwitch)
{
    for (const FeeCase& c : Cases) {
        SCOPED_TRACE(c.name);
        cWalletSettings s;
        s.WTSubstractBrokerFees = c.broker;
        s.WTSubstractSalesTax = c.tax;
        EXPECT_EQ(tv::model::FeeFactor(c.kind, c.brokerRelations, c.accounting, s), isk(c.factor));
        EXPECT_EQ(tv::model::ApplyFeeEstimate(isk(c.amount), c.kind, true, c.brokerRelations, c.accounting, s),
                  isk(c.estimate));
        cEVEChar ch;
        ch.SLBrokerRelations = qint16(c.brokerRelations);
        ch.SLAccounting = qint16(c.accounting);
        EXPECT_EQ(ch.FeeFactor(c.kind, s), isk(c.factor));
        EXPECT_EQ(ch.ApplyFeeEstimate(isk(c.amount), c.kind, s), isk(c.estimate));
    }
}

// The true argument marks that a character is present; the next test passes false and expects no
// fee at all.
TEST(FeeEstimate, WithoutACharacterTheAmountIsUnchanged)
{
    cWalletSettings s;
    // With no character the amount comes back as given, for a sale and a purchase alike, under
    // default settings.
    EXPECT_EQ(tv::model::ApplyFeeEstimate(isk("1000"), tv::model::FeeSale, false, 0, 0, s), isk("1000"));
    EXPECT_EQ(tv::model::ApplyFeeEstimate(isk("1000"), tv::model::FeePurchase, false, 0, 0, s), isk("1000"));
}

} // namespace
