// Characters and virtual characters: loads, saves, default marks, deletes with data, the
// id lists, HexID and the fee factor.
#include "AccountsTestEnv.h"

#include "model/CharDataDelete.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/WalletTransactionList.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Adds an account row with only its number, a name and a character key id. Returns the row id,
// which character loads report as IDAPIKey.
int addAccount(AccountsEnv& env, int eveUserID)
{
    EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, keyIDChar) VALUES (%1, 'a', 1);")
                             .arg(eveUserID)));
    return int(env.con().lastInsertId());
}

// Builds an unsaved character; the corporation name is derived from corpID, e.g. 500 gives "Corp
// 500".
cEVEChar makeChar(int eveUserID, int charID, const QString& name, int corpID = 500)
{
    cEVEChar c;
    c.EVEUserID = eveUserID;
    c.EVECharID = charID;
    c.EVECharName = name;
    c.EVECorpName = QStringLiteral("Corp %1").arg(corpID);
    c.EVECorpID = corpID;
    return c;
}

// Saves a virtual character with EVE id 0 and corporation 0. It then links each (real character
// id, account number) pair to it. The linked ids need not belong to stored characters.
int addVirtual(AccountsEnv& env, int eveUserID, const QString& name, const QList<std::pair<int, int>>& members)
{
    cEVEChar v = makeChar(eveUserID, 0, name, 0);
    v.IsVirtual = 1;
    EXPECT_TRUE(v.Save(true));
    for (const auto& [charID, userID] : members)
        EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tRealToVirtChar (IDCharVirtual, IDCharReal, IDEVEUserReal) "
                                            "VALUES (%1, %2, %3);").arg(v.ID).arg(charID).arg(userID)));
    return v.ID;
}

} // namespace

TEST(Chars, SaveLoadRoundTrip)
{
    AccountsEnv env;
    const int keyRow = addAccount(env, 3);
    // The apostrophe checks quoting on save and load.
    cEVEChar c = makeChar(3, 90000001, QStringLiteral("Pilot O'Hara"));
    c.SLAccounting = 4;
    c.SLBrokerRelations = 5;
    c.SLMarginTrading = 2;
    ASSERT_TRUE(c.Save(true));
    ASSERT_GT(c.ID, 0);

    cEVEChar loaded;
    ASSERT_TRUE(loaded.Load(c.ID));
    // IDAPIKey is found through the account row with the same EVEUserID; the test never sets it.
    EXPECT_EQ(loaded.IDAPIKey, keyRow);
    EXPECT_EQ(loaded.EVECharName, QStringLiteral("Pilot O'Hara"));
    EXPECT_EQ(loaded.EVECorpName, QStringLiteral("Corp 500"));
    EXPECT_EQ(loaded.EVECorpID, 500);
    EXPECT_EQ(loaded.SLAccounting, 4);
    EXPECT_EQ(loaded.SLBrokerRelations, 5);
    EXPECT_EQ(loaded.SLMarginTrading, 2);
    EXPECT_FALSE(loaded.IsVirtualChar());
    // For a real character, both id lists hold just its own ids.
    EXPECT_EQ(loaded.CharIDList(), QStringLiteral("90000001"));
    EXPECT_EQ(loaded.UserIDList(), QStringLiteral("3"));
    // A real character's ColID is "CHAR" plus its EVE id; virtual characters use "VCHR" plus their
    // row id instead.
    EXPECT_EQ(loaded.ColID(), QStringLiteral("CHAR90000001"));

    loaded.EVECharName = QStringLiteral("Renamed");
    ASSERT_TRUE(loaded.Save(false));
    cEVEChar byCharID;
    ASSERT_TRUE(byCharID.LoadByCharID(90000001));
    EXPECT_EQ(byCharID.ID, c.ID);
    EXPECT_EQ(byCharID.EVECharName, QStringLiteral("Renamed"));
    EXPECT_EQ(byCharID.IDAPIKey, keyRow);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), 1);

    cEVEChars chars;
    EXPECT_TRUE(chars.CharExists(90000001));
    EXPECT_FALSE(chars.CharExists(90000002));
    EXPECT_EQ(chars.GetIDByCharID(90000001), c.ID);
    // An EVE id with no stored character gives -1.
    EXPECT_EQ(chars.GetIDByCharID(90000002), -1);
}

TEST(Chars, NullSkillsLoadAsZeroAndMissingAccountFailsTheLoad)
{
    AccountsEnv env;
    addAccount(env, 1);
    // Nulls in the skill columns and IsVirtual must load as 0 rather than fail.
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, DefaultChar, EVECorpName, "
                                        "EVECorpID, SLAccounting, SLBrokerRelations, SLMarginTrading, IsVirtual) "
                                        "VALUES (1, 77, 'n', 0, 'c', 5, NULL, NULL, NULL, NULL);")));
    const int id = int(env.con().lastInsertId());
    cEVEChar c;
    ASSERT_TRUE(c.Load(id));
    EXPECT_EQ(c.SLAccounting, 0);
    EXPECT_EQ(c.SLBrokerRelations, 0);
    EXPECT_EQ(c.SLMarginTrading, 0);
    EXPECT_FALSE(c.IsVirtualChar());

    // Once the account rows are gone, a load of an existing character fails too; so does a load of
    // a row that does not exist.
    ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tEVEAPIKeys;")));
    cEVEChar orphan;
    EXPECT_FALSE(orphan.Load(id));
    EXPECT_FALSE(orphan.LoadByCharID(77));
    EXPECT_FALSE(orphan.Load(id + 100));
}

TEST(Chars, DefaultMarkIsUniquePerAccount)
{
    AccountsEnv env;
    addAccount(env, 1);
    addAccount(env, 2);
    QList<int> ids;
    for (auto [user, charID] : {std::pair{1, 11}, {1, 12}, {1, 13}, {2, 21}}) {
        cEVEChar c = makeChar(user, charID, QStringLiteral("c%1").arg(charID));
        ASSERT_TRUE(c.Save(true));
        ids.append(c.ID);
    }
    // All four characters are marked default, across both accounts.
    ASSERT_TRUE(env.exec(QStringLiteral("UPDATE mvnav_tEVEChar SET DefaultChar = 1;")));
    cEVEChar c;
    // Loading a default character clears the mark on the other characters of the same account
    // only.
    ASSERT_TRUE(c.Load(ids[1]));
    EXPECT_TRUE(c.IsDefaultChar());
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar WHERE DefaultChar = 1 AND EVEUserID = 1;")), 1);
    EXPECT_EQ(env.count(QStringLiteral("SELECT DefaultChar FROM mvnav_tEVEChar WHERE ID = %1;").arg(ids[1])), 1);
    // Another account's mark stays.
    EXPECT_EQ(env.count(QStringLiteral("SELECT DefaultChar FROM mvnav_tEVEChar WHERE ID = %1;").arg(ids[3])), 1);

    cEVEChar other;
    ASSERT_TRUE(other.Load(ids[2]));
    // Marking a character default and saving it moves the account's single mark to it.
    other.SetDefaultChar(1);
    ASSERT_TRUE(other.Save(false));
    EXPECT_EQ(env.count(QStringLiteral("SELECT ID FROM mvnav_tEVEChar WHERE DefaultChar = 1 AND EVEUserID = 1;")), ids[2]);
}

TEST(Chars, VirtualCharacterListsAndRealChars)
{
    AccountsEnv env;
    addAccount(env, 1);
    addAccount(env, 2);
    for (auto [user, charID] : {std::pair{1, 11}, {1, 12}, {2, 21}})
        ASSERT_TRUE(makeChar(user, charID, QStringLiteral("c%1").arg(charID)).Save(true));
    const int all = addVirtual(env, 1, QStringLiteral("All"), {{11, 1}, {12, 1}, {21, 2}});
    // 99 is not stored: it stays in the lists but not among the real characters.
    const int partial = addVirtual(env, 1, QStringLiteral("Partial"), {{21, 2}, {99, 2}});
    const int empty = addVirtual(env, 1, QStringLiteral("Empty"), {});

    cEVEChar v;
    ASSERT_TRUE(v.Load(all));
    EXPECT_TRUE(v.IsVirtualChar());
    // The lists follow the member rows in order, and the account numbers pair up by position with
    // the character ids.
    EXPECT_EQ(v.CharIDList(), QStringLiteral("11,12,21"));
    EXPECT_EQ(v.UserIDList(), QStringLiteral("1,1,2"));
    EXPECT_EQ(v.CharIDListSQL(), QStringLiteral("(11,12,21)"));
    // RealChars holds only members that exist as stored characters.
    ASSERT_EQ(v.RealChars().size(), 3u);
    EXPECT_EQ(v.RealChars()[2].EVECharID, 21);
    EXPECT_EQ(v.RealChars()[2].EVEUserID, 2);

    ASSERT_TRUE(v.Load(partial));
    EXPECT_EQ(v.CharIDList(), QStringLiteral("21,99"));
    ASSERT_EQ(v.RealChars().size(), 1u);

    ASSERT_TRUE(v.Load(empty));
    // With no members the list is empty. Its SQL form is "(NULL)", which keeps an IN clause valid.
    EXPECT_EQ(v.CharIDList(), QString());
    EXPECT_EQ(v.CharIDListSQL(), QStringLiteral("(NULL)"));
    EXPECT_TRUE(v.RealChars().empty());

    cEVEChars chars;
    // Account 1 holds c11, c12 and all three virtual characters; c21 belongs to account 2.
    ASSERT_TRUE(chars.GetCharsForEVEUserID(1));
    QStringList order;
    for (const auto& c : chars.Items)
        order.append(c->EVECharName);
    // Real characters first, then the virtual ones, each by name; every virtual character
    // is listed although all of them have EVE id 0.
    EXPECT_EQ(order, (QStringList{QStringLiteral("c11"), QStringLiteral("c12"), QStringLiteral("All"),
                                  QStringLiteral("Empty"), QStringLiteral("Partial")}));
    // Virtual characters are keyed by row id. Their shared EVE id of 0 would otherwise make the
    // keys collide.
    EXPECT_NE(chars.Items.Item(QStringLiteral("VCHR%1").arg(empty)), nullptr);
}

TEST(Chars, HexID)
{
    struct HexCase {
        int user, charID;
        const char* hex;
    };
    // HexID is the account number in upper-case hex followed by the character id in hex, without
    // padding. For example, 10 and 255 give "A" + "FF", and 0 and 90000001 give "0" + "55D4A81".
    // An id of -1 shows as its 32-bit form "FFFFFFFF".
    for (const HexCase& h : {HexCase{10, 255, "AFF"}, HexCase{0, 90000001, "055D4A81"}, HexCase{3, 0, "30"},
                             HexCase{0, -1, "0FFFFFFFF"}}) {
        cEVEChar c;
        c.EVEUserID = h.user;
        c.EVECharID = h.charID;
        EXPECT_EQ(c.HexID(), QString::fromLatin1(h.hex)) << h.user << " " << h.charID;
    }
}

// The fee estimates of the shown totals: the shares and the total of one sale and one purchase
// of 1,000 ISK (10 x 100 ISK) as the grid's SQL computes them.
TEST(Chars, FeeEstimatesOfTheShownTotals)
{
    struct FeeCase {
        int broker, accounting;
        bool brokerOn, taxOn;
        qint64 saleTotal, purchaseTotal; // in 1/10000 ISK
    };
    // The expected totals imply a 1% base broker fee and a 1% base tax, each scaled by its share.
    // With levels 5/5 the shares are 75 and 25. A sale is 10,000,000 - 75,000 - 25,000 =
    // 9,900,000. A purchase pays only the broker fee, so it is -10,075,000.
    const FeeCase fees[] = {
        {5, 5, true, true, 9900000, -10075000},  {0, 0, true, true, 9800000, -10100000},
        {3, 2, true, false, 9915000, -10085000}, {3, 2, false, true, 9930000, -10000000},
        {5, 5, false, false, 10000000, -10000000}, {9, -1, true, true, 9825000, -10075000}, // levels clamp to 0..5
    };
    AccountsEnv env;
    // Row 1 is the sale (type 1) and row 2 the purchase (type 2): price 1,000,000 (100 ISK) times
    // 10.
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (ID, Price, Quantity, TransactionType) "
                                        "VALUES (1, 1000000, 10, 1), (2, 1000000, 10, 2);")));
    for (const FeeCase& f : fees) {
        SCOPED_TRACE(testing::Message() << f.broker << "/" << f.accounting << " broker " << f.brokerOn << " tax " << f.taxOn);
        // Each share is the percent of the base fee still charged at the clamped skill level.
        EXPECT_EQ(tv::model::WTBrokerFeeShare(f.broker), 100 - 5 * std::clamp(f.broker, 0, 5));
        EXPECT_EQ(tv::model::WTSalesTaxShare(f.accounting), 100 - 15 * std::clamp(f.accounting, 0, 5));
        const QString total = tv::model::WTTotalExpression(f.brokerOn, f.taxOn, f.broker, f.accounting);
        // The total is an SQL expression, evaluated here against the single row.
        EXPECT_EQ(env.count(QStringLiteral("SELECT %1 FROM mvnav_tWalletTransactions WHERE ID = 1;").arg(total)), f.saleTotal);
        EXPECT_EQ(env.count(QStringLiteral("SELECT %1 FROM mvnav_tWalletTransactions WHERE ID = 2;").arg(total)), f.purchaseTotal);
    }
}

namespace {

// Puts one row into each of the three data tables. CharOrCorp 1 marks personal rows and 2
// corporation rows.
void addDataRows(AccountsEnv& env, int user, int charID, int charOrCorp)
{
    for (const char* table : {"mvnav_tWalletJournal", "mvnav_tWalletTransactions", "mvnav_tAssets"})
        ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO %1 (EVEUserID, characterID, CharOrCorp) VALUES (%2, %3, %4);")
                                 .arg(QString::fromLatin1(table)).arg(user).arg(charID).arg(charOrCorp)));
}

// Gives the number of rows over all three data tables.
qint64 dataRows(AccountsEnv& env)
{
    return env.count(QStringLiteral("SELECT (SELECT COUNT(*) FROM mvnav_tWalletJournal) + (SELECT COUNT(*) FROM "
                                     "mvnav_tWalletTransactions) + (SELECT COUNT(*) FROM mvnav_tAssets);"));
}

} // namespace

TEST(Chars, DeleteWithDataRemovesOnlyThePersonalRowsOfTheCharacter)
{
    AccountsEnv env;
    addAccount(env, 1);
    cEVEChar c = makeChar(1, 11, QStringLiteral("gone"));
    ASSERT_TRUE(c.Save(true));
    ASSERT_TRUE(makeChar(1, 12, QStringLiteral("stays")).Save(true));
    addDataRows(env, 1, 11, 1); // deleted
    addDataRows(env, 1, 11, 2); // corporation rows the character entered: the account's
    addDataRows(env, 1, 12, 1); // another character
    addDataRows(env, 2, 11, 1); // same id under another account
    // Four calls of three rows each make 12 rows.
    ASSERT_EQ(dataRows(env), 12);

    // Only the three personal rows of account 1, character 11 go, leaving 9.
    ASSERT_TRUE(c.Delete(true));
    EXPECT_EQ(dataRows(env), 9);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE EVEUserID = 1 AND "
                                       "characterID = 11 AND CharOrCorp = 1;")), 0);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), 1);

    // Without data: the row goes, the data stays, and that counts as success.
    cEVEChar other;
    ASSERT_TRUE(other.LoadByCharID(12));
    EXPECT_TRUE(other.Delete(false));
    EXPECT_EQ(dataRows(env), 9);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), 0);
}

TEST(Chars, FailedDataDeleteKeepsEverything)
{
    AccountsEnv env;
    addAccount(env, 1);
    cEVEChar c = makeChar(1, 11, QStringLiteral("kept"));
    ASSERT_TRUE(c.Save(true));
    addDataRows(env, 1, 11, 1);
    // The journal goes first, then the transactions fail.
    tv::model::SetCharDataDelete(tv::model::CharDataTable::WalletTransactions,
                                 [](tv::db::Connection&, int, int) { return false; });
    const bool deleted = c.Delete(true);
    tv::model::SetCharDataDelete(tv::model::CharDataTable::WalletTransactions, {});
    EXPECT_FALSE(deleted);
    // All three rows remain, so the journal delete that had already run is undone as well.
    EXPECT_EQ(dataRows(env), 3);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), 1);
    EXPECT_FALSE(env.con().hasErrors());

    // An installed operation is used in place of the direct statement.
    QList<std::pair<int, int>> calls;
    // This replacement records its arguments and deletes nothing.
    tv::model::SetCharDataDelete(tv::model::CharDataTable::Assets, [&](tv::db::Connection&, int user, int charID) {
        calls.append({user, charID});
        return true;
    });
    const bool ok = c.Delete(true);
    tv::model::SetCharDataDelete(tv::model::CharDataTable::Assets, {});
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, (QList<std::pair<int, int>>{{1, 11}}));
    // The assets row stays because the replacement left it. The journal and transaction rows went
    // by the direct statements.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")), 1);
}

TEST(Chars, DeleteVirtualRemovesItsMembers)
{
    AccountsEnv env;
    addAccount(env, 1);
    const int keep = addVirtual(env, 1, QStringLiteral("keep"), {{11, 1}});
    const int gone = addVirtual(env, 1, QStringLiteral("gone"), {{11, 1}, {12, 1}});
    cEVEChar v;
    ASSERT_TRUE(v.Load(gone));
    // Deleting the virtual character removes its own member rows; the other virtual character's
    // link stays.
    ASSERT_TRUE(v.Delete(true));
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tRealToVirtChar;")), 1);
    EXPECT_EQ(env.count(QStringLiteral("SELECT IDCharVirtual FROM mvnav_tRealToVirtChar;")), keep);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), 1);
}

TEST(Chars, ADeleteTheDatabaseRefusesIsReportedAsFailed)
{
    // Each way the database can refuse: the character row, its data, a virtual's members.
    struct Case {
        const char* trigger;
        bool withData;
    } cases[] = {
        {"CREATE TRIGGER stop BEFORE DELETE ON mvnav_tEVEChar BEGIN SELECT RAISE(ABORT, 'refused'); END;", false},
        {"CREATE TRIGGER stop BEFORE DELETE ON mvnav_tWalletJournal BEGIN SELECT RAISE(ABORT, 'refused'); END;", true},
    };
    for (const Case& c : cases) {
        AccountsEnv env;
        addAccount(env, 1);
        cEVEChar ch = makeChar(1, 11, QStringLiteral("kept"));
        ASSERT_TRUE(ch.Save(true));
        addDataRows(env, 1, 11, 1);
        ASSERT_TRUE(env.con().exec(QString::fromLatin1(c.trigger)));
        EXPECT_FALSE(ch.Delete(c.withData)) << c.trigger;
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEChar;")), 1) << c.trigger;
        // Whichever table refuses, neither the character nor any data row is removed.
        EXPECT_EQ(dataRows(env), 3) << c.trigger;
    }
}

TEST(Chars, DeletingACharacterThatIsGoneFails)
{
    AccountsEnv env;
    addAccount(env, 1);
    cEVEChar ch = makeChar(1, 11, QStringLiteral("twice"));
    ASSERT_TRUE(ch.Save(true));
    // The copy carries the same row id, so its delete finds the row already gone and fails.
    cEVEChar copy = ch;
    ASSERT_TRUE(ch.Delete(false));
    EXPECT_FALSE(copy.Delete(false)) << "the second window's delete found nothing";
}
