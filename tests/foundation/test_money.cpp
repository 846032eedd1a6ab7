#include "db/Money.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    qint64 units;
};

TEST(Money, ParsesDecimalTextExactly)
{
    const ParseCase cases[] = {
        {"1234567.89", true, 12345678900},
        {"0.01", true, 100},
        {"-0.5", true, -5000},
        {"  12 ", true, 120000},
        {"+3.", true, 30000},
        {".25", true, 2500},
        {"0.00005", true, 1},      // beyond four decimals rounds half up
        {"0.00004", true, 0},
        {"9999999999999.9999", true, 99999999999999999},
        {"", false, 0},
        {"abc", false, 0},
        {"1e3", false, 0},
        {"1,5", false, 0},
        {"-", false, 0},
        {"99999999999999999999", false, 0}, // overflow is refused, not wrapped
        {"\u0661\u0662.5", true, 125000},  // decimal digits of other scripts count
        {"1\u00b2", false, 0},               // a superscript two is no decimal digit
        {"12\u00a0", true, 120000},          // surrounding blanks include the no-break space
    };
    for (const ParseCase& c : cases) {
        const auto m = Money::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(m.has_value(), c.ok) << c.text;
        if (c.ok && m) {
            EXPECT_EQ(m->units(), c.units) << c.text;
        }
    }
}

TEST(Money, SumsAreExactWhereDoublesDrift)
{
    Money sum;
    double dsum = 0;
    for (int i = 0; i < 1000; ++i) {
        sum += *Money::parse(u"0.10");
        dsum += 0.10;
    }
    EXPECT_EQ(sum, Money::fromIsk(100));
    EXPECT_NE(dsum, 100.0); // the reason amounts are not doubles
}

TEST(Money, FormatsWithRoundingAndGrouping)
{
    struct Case {
        qint64 units;
        int decimals;
        const char* plain;
        const char* grouped;
    } cases[] = {
        {12345678900, 2, "1234567.89", "1,234,567.89"},
        {-12345678900, 2, "-1234567.89", "-1,234,567.89"},
        {5, 2, "0.00", "0.00"},
        {50, 2, "0.01", "0.01"},     // half away from zero
        {-50, 2, "-0.01", "-0.01"},
        {-49, 2, "0.00", "0.00"},    // no negative zero
        {9999999, 0, "1000", "1,000"},
        {12345, 4, "1.2345", "1.2345"},
    };
    for (const Case& c : cases) {
        const Money m = Money::fromUnits(c.units);
        EXPECT_EQ(m.toString(c.decimals), QString::fromLatin1(c.plain)) << c.units;
        EXPECT_EQ(m.format(c.decimals), QString::fromLatin1(c.grouped)) << c.units;
    }
}

TEST(Money, TimesRoundsToTheNearestUnit)
{
    // 1% sales tax of 0.15 ISK at 4 decimals
    EXPECT_EQ(Money::fromUnits(1500).times(0.01).units(), 15);
    EXPECT_EQ((Money::fromUnits(1234) * 3).units(), 3702);
    EXPECT_EQ(Money::fromDouble(0.00005).units(), 1);
}

} // namespace
