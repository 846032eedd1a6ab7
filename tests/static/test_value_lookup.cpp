// The lookup texts: the fixture carries the same rows as the template, and
// cObjectDescription finds each code's text.

#include "model/ObjectDescription.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueLookup, FixtureCarriesTheTemplatesLookupTexts)
{
    const QString source = tv::test::ReadTextFile(QStringLiteral(TV_DATA_DIR "/value-lookup.sql"));
    const QString fixture = tv::test::ReadTextFile(tv::test::FixturePath(QStringLiteral("static-data.sql")));
    ASSERT_FALSE(source.isEmpty());
    const QString begin = QStringLiteral("-- BEGIN data/value-lookup.sql");
    const QString end = QStringLiteral("-- END data/value-lookup.sql");
    const qsizetype b = fixture.indexOf(begin);
    const qsizetype e = fixture.indexOf(end);
    ASSERT_GE(b, 0);
    ASSERT_GT(e, b);
    const qsizetype start = fixture.indexOf(u'\n', b) + 1;
    EXPECT_EQ(fixture.mid(start, e - start), source)
        << "copy data/value-lookup.sql into the marked block of tests/fixtures/static-data.sql";
}

TEST(ValueLookup, TextsOfCodes)
{
    tv::test::TestDatabase db;
    cObjectDescription desc(db.con());
    const struct {
        int group, value;
        const char* text;
    } cases[] = {
        {cObjectDescription::TransactionType, 1, "Sell"},
        {cObjectDescription::TransactionType, 2, "Buy"},
        {cObjectDescription::TransactionFor, 2, "Corporation"},
        {cObjectDescription::XMLQueryType, 11, "Outposts / Conquerable stations"},
        {cObjectDescription::XMLQueryType, 100, "EVE Central market statistics"},
        {cObjectDescription::OrderRange, -1, "Station"},
        {cObjectDescription::OrderRange, 1, "1 jump"},
        {cObjectDescription::OrderRange, 40, "40 jumps"},
        {cObjectDescription::OrderRange, 32767, "Region"},
        {cObjectDescription::OrderState, 2, "Expired / Fulfilled"},
        {cObjectDescription::ItemValueType, 8, "Percentile (sell)"},
        {cObjectDescription::ItemValueSource, 0, "Own transactions"},
        {cObjectDescription::ItemValueSetBy, 1, "User"},
        {cObjectDescription::OrderRange, 41, ""},
        {1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.value);
        EXPECT_EQ(desc.GetText(c.group, c.value), QString::fromUtf8(c.text));
    }
}

TEST(ValueLookup, EveryGroupIsCompleteAndUnique)
{
    tv::test::TestDatabase db;
    cObjectDescription desc(db.con());
    auto values = [&](int group) {
        QList<int> v;
        for (const auto& e : desc.GetEntries(group))
            v.append(e.value);
        return v;
    };
    QList<int> queryTypes;
    for (int i = 0; i <= 15; ++i)
        queryTypes.append(i);
    queryTypes << 100 << 101;
    EXPECT_EQ(values(cObjectDescription::XMLQueryType), queryTypes);
    QList<int> ranges{-1, 0};
    for (int i = 1; i <= 40; ++i)
        ranges.append(i);
    ranges.append(32767);
    EXPECT_EQ(values(cObjectDescription::OrderRange), ranges);
    EXPECT_EQ(values(cObjectDescription::OrderState), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(values(cObjectDescription::ItemValueType), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(values(cObjectDescription::ItemValueSource), (QList<int>{0, 1, 2}));
    EXPECT_EQ(values(cObjectDescription::ItemValueSetBy), (QList<int>{0, 1}));
    EXPECT_EQ(values(cObjectDescription::TransactionType), (QList<int>{1, 2}));
    EXPECT_EQ(values(cObjectDescription::TransactionFor), (QList<int>{1, 2}));

    // Selection lists are sorted by text.
    const auto sources = desc.GetEntries(cObjectDescription::ItemValueSource, true);
    ASSERT_EQ(sources.size(), 3);
    EXPECT_EQ(sources[0].text, QStringLiteral("EVE Central"));
    EXPECT_EQ(sources[2].text, QStringLiteral("Own transactions"));
    EXPECT_EQ(desc.GetTextMap(cObjectDescription::OrderState).value(3), QStringLiteral("Cancelled"));
}

} // namespace
