// The reading of ESI's JSON rows into the wallet records and the journal reference types.

#include "model/EVEWalletJournal.h"
#include "model/EVEWalletTransaction.h"
#include "model/EsiWallet.h"
#include "model/RecordCodes.h"

#include "Esi.h"
#include "StaticData.h"

#include <gtest/gtest.h>

namespace {

using tv::model::cEsiJsonRows;

// Each Next moves to the following object of the top-level array. The getters then read that
// object's keys, and a key that is absent or null reads as empty, zero or false. Amounts are kept
// to four decimal places, so 1234567890123.45 becomes 12345678901234500 units and -0.5 becomes
// -5000.
TEST(EsiJsonRows, ReadValuesExactlyFromTheirText)
{
    const QByteArray json = R"( [ {"a": 1234567890123.45, "neg": -0.5, "big": 9007199254740993, "t": "x\"y\\z\n\u00e9\ud83d\ude00",
        "yes": true, "no": false, "nil": null, "nested": {"k": [1, {"j": "]"}]}, "after": 7},
      {} , {"only": "plain"} ] )";
    cEsiJsonRows rows(json);
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows.Amount("a"), Money::fromUnits(12345678901234500));
    EXPECT_EQ(rows.Amount("neg"), Money::fromUnits(-5000));
    EXPECT_EQ(rows.Int64("big"), 9007199254740993LL); // beyond a double's exact integers
    // The two escaped UTF-16 halves at the end of the JSON string must join into one four-byte
    // UTF-8 character, not two broken ones.
    EXPECT_EQ(rows.Text("t"), QStringLiteral("x\"y\\z\n\u00e9") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(rows.Bool("yes"));
    EXPECT_FALSE(rows.Bool("no"));
    EXPECT_FALSE(rows.Has("nil"));
    EXPECT_FALSE(rows.Has("missing"));
    EXPECT_EQ(rows.Int64("missing"), 0);
    EXPECT_EQ(rows.Int64("after"), 7) << "a nested value is skipped whole";
    ASSERT_TRUE(rows.Next());
    // The empty object between the two rows still counts as a row, and every key in it reads as
    // absent.
    EXPECT_EQ(rows.Text("only"), QString());
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows.Text("only"), QStringLiteral("plain"));
    EXPECT_FALSE(rows.Next());
    EXPECT_FALSE(rows.Failed());
}

// Each case must leave Failed set once Next has been drained, whether it returns false at once or
// after a row or two. This covers both wrong top-level shapes and broken syntax partway through.
TEST(EsiJsonRows, TextThatIsNotAnArrayOfObjectsFails)
{
    const char* cases[] = {
        "",
        "{\"error\": \"x\"}",
        "[{\"a\": 1}, {\"b\": 2",   // cut off
        "[{\"a\": \"open]",         // string never closed
        "[1, 2]",                   // not objects
        "[{\"a\" 1}]",              // no colon
        "[{\"a\": 1} {\"b\": 2}]",  // no comma
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const QByteArray json(text);
        cEsiJsonRows rows(json);
        // Failed is checked only after the walk ends, because a cut-off array can still yield its
        // complete objects first.
        while (rows.Next()) {
        }
        EXPECT_TRUE(rows.Failed());
    }
    // An empty array is the one input here that gives no rows and no failure, which keeps "nothing
    // to read" apart from "could not read".
    const QByteArray empty("[]");
    cEsiJsonRows none(empty);
    EXPECT_FALSE(none.Next());
    EXPECT_FALSE(none.Failed());
}

TEST(EsiRows, FillTheRecordsAsTheXmlPagesDo)
{
    // The ISO date, with its T and trailing Z, is expected back with a space in place of the T and
    // no zone mark. The unit price 5.07 is expected as 50700 units.
    const QByteArray tx = R"([{"client_id":90000001,"date":"2026-12-13T08:59:58Z","is_buy":true,"is_personal":false,
        "journal_ref_id":5,"location_id":60003760,"quantity":12,"transaction_id":4000000123,"type_id":34,"unit_price":5.07}])";
    cEsiJsonRows rows(tx);
    ASSERT_TRUE(rows.Next());
    cEVEWalletTransaction wt;
    // CharacterID is preset so the test can see the reader overwrite it with 0 when the second
    // argument is true.
    wt.CharacterID = 77;
    tv::model::EsiReadTransaction(rows, true, wt);
    EXPECT_EQ(wt.TransactionDateTimeStr, QStringLiteral("2026-12-13 08:59:58"));
    EXPECT_EQ(wt.TransactionID, 4000000123LL);
    EXPECT_EQ(wt.Quantity, 12);
    EXPECT_EQ(wt.TypeID, 34);
    EXPECT_EQ(wt.Price, Money::fromUnits(50700));
    EXPECT_EQ(wt.ClientID, 90000001);
    EXPECT_EQ(wt.StationID, 60003760);
    EXPECT_EQ(wt.TransactionType, tv::model::Stored(tv::model::TransactionKind::Buy));
    EXPECT_EQ(wt.TransactionFor, tv::model::Stored(tv::model::TransactionFor::Corporation));
    EXPECT_EQ(wt.CharacterID, 0) << "ESI does not name the member who traded";

    // Which context goes where: a market transaction's id to argName1, others' ids to argID1.
    struct Case {
        const char* context;
        QString argName1;
        int argID1;
    };
    const Case cases[] = {
        {R"("context_id":4000000123,"context_id_type":"market_transaction_id")", QStringLiteral("4000000123"), 0},
        {R"("context_id":30000142,"context_id_type":"system_id")", QString(), 30000142},
        {"", QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        // The journal row is built without its closing brace so each case can append its context
        // fields first. Amount -1500000.25 is expected as -15000002500 units.
        QByteArray wjJson = R"([{"amount":-1500000.25,"balance":98765432.1,"date":"2026-12-13T08:59:58Z","id":77,
            "first_party_id":1,"second_party_id":2,"reason":"DESC: x","ref_type":"market_transaction")";
        if (*c.context)
            wjJson += QByteArray(",") + c.context;
        wjJson += "}]";
        cEsiJsonRows wjRows(wjJson);
        ASSERT_TRUE(wjRows.Next());
        cEVEWalletJournal wj;
        // Leftover values are planted first, so the case with no context proves the reader clears
        // argName1 and argID1 rather than keeping them.
        wj.argName1 = QStringLiteral("left over");
        wj.argID1 = 99;
        // The reference type number is passed in here, not read from ref_type, and the record is
        // expected to carry it unchanged.
        tv::model::EsiReadJournalEntry(wjRows, 2, wj);
        EXPECT_EQ(wj.journalDateTimeStr, QStringLiteral("2026-12-13 08:59:58"));
        EXPECT_EQ(wj.refID, 77);
        EXPECT_EQ(wj.refTypeID, 2);
        EXPECT_EQ(wj.ownerID1, 1);
        EXPECT_EQ(wj.ownerID2, 2);
        EXPECT_EQ(wj.amount, Money::fromUnits(-15000002500));
        EXPECT_EQ(wj.balance, Money::fromUnits(987654321000));
        EXPECT_EQ(wj.reason, QStringLiteral("DESC: x"));
        EXPECT_EQ(wj.argName1, c.argName1);
        EXPECT_EQ(wj.argID1, c.argID1);
    }
}

TEST(EsiRefTypes, NamesMapOntoTheStoredNumbers)
{
    const std::pair<const char*, int> cases[] = {
        {"player_donation", 10}, {"market_escrow", 42},  {"brokers_fee", 46},    {"transaction_tax", 54},
        {"market_transaction", 2}, {"bounty_prizes", 85}, {"bounty_prize", 17}, {"player_trading", 1},
        {"corporation_account_withdrawal", 37},
    };
    for (const auto& [name, id] : cases) {
        // The mapping is checked in both directions for each pair. It is exact: a name with
        // different capitals, or an empty name, gives -1.
        EXPECT_EQ(tv::model::EsiRefTypeID(QString::fromLatin1(name)), id) << name;
        EXPECT_EQ(tv::model::EsiRefTypeName(id), QString::fromLatin1(name)) << id;
    }
    EXPECT_EQ(tv::model::EsiRefTypeID(QStringLiteral("Market_Transaction")), -1);
    EXPECT_EQ(tv::model::EsiRefTypeID(QStringLiteral("")), -1);
    // Every name the simulator gives is known, under the number of the world's entry.
    for (const auto& r : tv::sim::StaticRefTypes()) {
        const std::string name = tv::sim::EsiRefTypeName(r.refTypeID);
        // Reference types that the simulator gives no ESI name are skipped.
        if (!name.empty()) {
            EXPECT_EQ(tv::model::EsiRefTypeID(QString::fromStdString(name)), r.refTypeID) << name;
        }
    }
    // An unknown name gets a number of its own, the same each time, above the game's.
    const int a = tv::model::EsiUnknownRefTypeID(QStringLiteral("freshly_invented"));
    EXPECT_EQ(a, tv::model::EsiUnknownRefTypeID(QStringLiteral("freshly_invented")));
    EXPECT_NE(a, tv::model::EsiUnknownRefTypeID(QStringLiteral("freshly_invented_too")));
    EXPECT_GE(a, tv::model::EsiUnknownRefTypeBase);
}

} // namespace
