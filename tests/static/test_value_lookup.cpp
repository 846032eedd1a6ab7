// The lookup texts: the fixture carries the same rows as the template, and
// cObjectDescription finds each code's text.

#include "api/QueryType.h"
#include "model/ObjectDescription.h"
#include "model/RecordCodes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the lookup texts three ways: that the fixture's marked block is an exact copy of
// data/value-lookup.sql, that cObjectDescription returns the right text for each group and value
// and an empty one for unknown pairs, and that the numbers stored for the model and API enums lead
// to texts naming them. Every test after the first opens a TestDatabase and reads through
// cObjectDescription on its connection. GetText answers single codes, GetEntries lists a group's
// value and text pairs in ascending value order, or by text when asked, and GetTextMap maps values
// to texts.
TEST(ValueLookup, FixtureCarriesTheTemplatesLookupTexts)
{
    // TV_DATA_DIR is joined to "/value-lookup.sql" by adjacent string literal concatenation, so it
    // must expand to a string literal.
    const QString source = tv::test::ReadTextFile(QStringLiteral(TV_DATA_DIR "/value-lookup.sql"));
    const QString fixture = tv::test::ReadTextFile(tv::test::FixturePath(QStringLiteral("static-data.sql")));
    // An empty read means the source file is missing, which would otherwise let an empty block
    // pass.
    ASSERT_FALSE(source.isEmpty());
    const QString begin = QStringLiteral("-- BEGIN data/value-lookup.sql");
    const QString end = QStringLiteral("-- END data/value-lookup.sql");
    const qsizetype b = fixture.indexOf(begin);
    const qsizetype e = fixture.indexOf(end);
    ASSERT_GE(b, 0);
    ASSERT_GT(e, b);
    // The block starts on the line after the BEGIN marker and runs up to the END marker, so it
    // must end with the same final newline as the source file.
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
    // No text exists for OrderRange 41 or for group 1 value 1, so both expect an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.value);
        EXPECT_EQ(desc.GetText(c.group, c.value), QString::fromUtf8(c.text));
    }
}

TEST(ValueLookup, EveryGroupIsCompleteAndUnique)
{
    tv::test::TestDatabase db;
    cObjectDescription desc(db.con());
    // Collects a group's values in the order GetEntries returns them, so each comparison checks
    // order as well as completeness and uniqueness.
    auto values = [&](int group) {
        QList<int> v;
        for (const auto& e : desc.GetEntries(group))
            v.append(e.value);
        return v;
    };
    // Expected query types are 0 to 15, 16 to 19 and 24 to 31, then 100 and 101: 30 values, with
    // gaps at 20 to 23 and 32 to 99.
    QList<int> queryTypes;
    for (int i = 0; i <= 15; ++i)
        queryTypes.append(i);
    for (int i = 16; i <= 19; ++i) // ESI wallets
        queryTypes.append(i);
    for (int i = 24; i <= 31; ++i) // ESI owner lists
        queryTypes.append(i);
    queryTypes << 100 << 101;
    EXPECT_EQ(values(cObjectDescription::XMLQueryType), queryTypes);
    // -1, 0, 1 through 40, then 32767: 43 values in all.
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
    // Passing true sorts by text, so "EVE Central" comes first and "Own transactions" last, with
    // the third source between them.
    ASSERT_EQ(sources.size(), 3);
    EXPECT_EQ(sources[0].text, QStringLiteral("EVE Central"));
    EXPECT_EQ(sources[2].text, QStringLiteral("Own transactions"));
    // GetTextMap keys the texts by value, so value 3 finds its text directly.
    EXPECT_EQ(desc.GetTextMap(cObjectDescription::OrderState).value(3), QStringLiteral("Cancelled"));
}

// The code types carry the stored numbers: each one's lookup text names it.
TEST(ValueLookup, CodeTypesCarryTheStoredNumbers)
{
    tv::test::TestDatabase db;
    cObjectDescription desc(db.con());
    using tv::api::QueryType;
    using namespace tv::model;
    // Each case passes an enum value through its Stored function, so an enum whose stored number
    // changed would no longer find its text.
    const struct {
        int group, value;
        const char* text;
    } cases[] = {
        {cObjectDescription::TransactionType, Stored(TransactionKind::Sell), "Sell"},
        {cObjectDescription::TransactionType, Stored(TransactionKind::Buy), "Buy"},
        {cObjectDescription::TransactionFor, Stored(TransactionFor::Personal), "Personal"},
        {cObjectDescription::TransactionFor, Stored(TransactionFor::Corporation), "Corporation"},
        {cObjectDescription::OrderState, Stored(OrderState::Active), "Open / Active"},
        {cObjectDescription::OrderState, Stored(OrderState::Closed), "Closed"},
        {cObjectDescription::OrderState, Stored(OrderState::Expired), "Expired / Fulfilled"},
        {cObjectDescription::OrderState, Stored(OrderState::Cancelled), "Cancelled"},
        {cObjectDescription::OrderState, Stored(OrderState::NotStored), "Pending"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::Characters), "Characters"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CharBalance), "Character wallet balance"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CorpBalance), "Corporation wallet balances"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CharJournal), "Character wallet journal"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CorpJournal), "Corporation wallet journal"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CharTransactions), "Character wallet transactions"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CorpTransactions), "Corporation wallet transactions"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::RefTypes), "Journal reference types"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::MemberTracking), "Corporation member tracking"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CharOrders), "Character market orders"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CorpOrders), "Corporation market orders"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::Outposts), "Outposts / Conquerable stations"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CorpSheet), "Corporation sheet"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CharAssets), "Character assets"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::CorpAssets), "Corporation assets"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::AccountStatus), "Account status"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCharTransactions), "ESI character wallet transactions"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCorpTransactions), "ESI corporation wallet transactions"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCharJournal), "ESI character wallet journal"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCorpJournal), "ESI corporation wallet journal"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCharOrders), "ESI character market orders"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCorpOrders), "ESI corporation market orders"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCharOrderHistory), "ESI character order history"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCorpOrderHistory), "ESI corporation order history"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCharAssets), "ESI character assets"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCorpAssets), "ESI corporation assets"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCharBalance), "ESI character wallet balance"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EsiCorpBalance), "ESI corporation wallet balances"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EVECentral), "EVE Central market statistics"},
        {cObjectDescription::XMLQueryType, tv::api::Stored(QueryType::EVEMarketdata), "EVE Marketdata item orders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(desc.GetText(c.group, c.value), QString::fromUtf8(c.text));
    }
    // Owner has no lookup group here, so its stored numbers are checked directly and OwnerOf is
    // checked to map them back.
    EXPECT_EQ(Stored(Owner::Character), 1);
    EXPECT_EQ(Stored(Owner::Corporation), 2);
    EXPECT_EQ(OwnerOf(2), Owner::Corporation);
    EXPECT_EQ(OwnerOf(1), Owner::Character);
}

} // namespace
