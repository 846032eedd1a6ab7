// Accounts: numbering, load/save/delete round trips, the default account, Null key ids.
#include "AccountsTestEnv.h"

#include "core/AppLog.h"
#include "model/EVEAPIKey.h"

#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Writes an account row straight into the table, bypassing cEVEAPIKey. The key id arguments are
// spliced into the SQL unquoted, so passing "NULL" stores a real SQL Null. Returns the new row id.
int insertRaw(AccountsEnv& env, int eveUserID, const QString& keyIDChar = QStringLiteral("1"),
              const QString& keyIDCorp = QStringLiteral("2"), int isDefault = 0)
{
    EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, DefaultAccount, AccountName, vCodeChar, "
                                        "keyIDChar, vCodeCorp, keyIDCorp) VALUES (%1, %2, 'raw', 'vc', %3, 'vk', %4);")
                             .arg(eveUserID).arg(isDefault).arg(keyIDChar, keyIDCorp)));
    return int(env.con().lastInsertId());
}

} // namespace

// Each case lists the account numbers already taken and the number a new account should get. The
// gap in {0,1,3} gives 2, a missing 0 gives 0, and a full run gives the next number. {5,0} gives
// 1, so insertion order does not matter.
TEST(APIKeys, NewAccountGetsLowestFreeNumber)
{
    struct Case {
        QList<int> existing;
        int expected;
    };
    const Case cases[] = {
        {{}, 0},
        {{0, 1, 3}, 2},
        {{1, 2}, 0},
        {{0, 1, 2}, 3},
        {{5, 0}, 1},
    };
    for (const Case& c : cases) {
        // A fresh environment per case keeps one case's numbers out of the next.
        AccountsEnv env;
        for (int n : c.existing)
            insertRaw(env, n);
        cEVEAPIKey key;
        key.AccountName = QStringLiteral("new");
        ASSERT_TRUE(key.Save(true));
        EXPECT_EQ(key.EVEUserID, c.expected);
        EXPECT_GT(key.IDAPIKey, 0);
        // env.count returns the first value of the query, so here it reads the stored EVEUserID
        // rather than a count.
        EXPECT_EQ(env.count(QStringLiteral("SELECT EVEUserID FROM mvnav_tEVEAPIKeys WHERE ID = %1;").arg(key.IDAPIKey)),
                  c.expected);
    }
}

TEST(APIKeys, SaveLoadRoundTripAndUpdate)
{
    AccountsEnv env;
    cEVEAPIKey key;
    // A new key starts with both key ids at -1, meaning no key.
    EXPECT_EQ(key.KeyIDChar, -1);
    EXPECT_EQ(key.KeyIDCorp, -1);
    // The apostrophes check that the text is quoted correctly on save and load.
    key.AccountName = QStringLiteral("O'Neil's main");
    key.VCodeChar = QStringLiteral("CharCodeAbcdef0123456789SECRETONE");
    key.KeyIDChar = 123456;
    key.VCodeCorp = QStringLiteral("CorpCodeAbcdef0123456789SECRETTWO");
    key.KeyIDCorp = 654321;
    ASSERT_TRUE(key.Save(true));
    // ColID is "APIK" followed by the row id; cEVEAPIKeys uses it as the item key.
    EXPECT_EQ(key.ColID(), QStringLiteral("APIK%1").arg(key.IDAPIKey));

    cEVEAPIKey loaded;
    ASSERT_TRUE(loaded.Load(key.IDAPIKey));
    EXPECT_EQ(loaded.AccountName, key.AccountName);
    EXPECT_EQ(loaded.VCodeChar, key.VCodeChar);
    EXPECT_EQ(loaded.KeyIDChar, 123456);
    EXPECT_EQ(loaded.VCodeCorp, key.VCodeCorp);
    EXPECT_EQ(loaded.KeyIDCorp, 654321);
    // The first account in an empty table gets number 0.
    EXPECT_EQ(loaded.EVEUserID, 0);
    EXPECT_FALSE(loaded.IsDefaultAccount());

    loaded.AccountName = QStringLiteral("renamed");
    // Saving -1 and reading -1 back checks that "no key" survives an update.
    loaded.KeyIDCorp = -1;
    ASSERT_TRUE(loaded.Save(false));
    cEVEAPIKey again;
    again.IDAPIKey = key.IDAPIKey;
    // With -1, Load reads the row whose id is already set in IDAPIKey.
    ASSERT_TRUE(again.Load(-1));
    EXPECT_EQ(again.AccountName, QStringLiteral("renamed"));
    EXPECT_EQ(again.KeyIDCorp, -1);
    // Save(false) updated the row instead of inserting a second one.
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys;")), 1);

    // Verification codes never reach the log, even with full tracing and values logged.
    env.db.log().SetTraceLevel(2);
    env.db.log().WriteLog(cAppLog::InfoMsg, QStringLiteral("probe ") + key.VCodeChar + u' ' + key.VCodeCorp);
    const QString log = env.allLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("probe")));
    EXPECT_FALSE(log.contains(key.VCodeChar));
    EXPECT_FALSE(log.contains(key.VCodeCorp));
}

TEST(APIKeys, LoadFailsForMissingRow)
{
    AccountsEnv env;
    cEVEAPIKey key;
    // The table is empty, so both ways of loading find nothing and fail.
    EXPECT_FALSE(key.Load(42));
    EXPECT_FALSE(key.LoadByEVEUserID(7));
}

// A key id that was never entered is stored as Null: both loads read it as "no key"
// (the load by account number used to fail on it, making the account unusable).
TEST(APIKeys, NullKeyIdsReadAsMissingKey)
{
    AccountsEnv env;
    // Both key ids are stored as Null under account number 4.
    const int id = insertRaw(env, 4, QStringLiteral("NULL"), QStringLiteral("NULL"));
    cEVEAPIKey byId;
    ASSERT_TRUE(byId.Load(id));
    EXPECT_EQ(byId.KeyIDChar, -1);
    EXPECT_EQ(byId.KeyIDCorp, -1);
    EXPECT_FALSE(byId.HasCorpKey());
    cEVEAPIKey byUser;
    ASSERT_TRUE(byUser.LoadByEVEUserID(4));
    EXPECT_EQ(byUser.IDAPIKey, id);
    EXPECT_EQ(byUser.KeyIDChar, -1);
    EXPECT_EQ(byUser.KeyIDCorp, -1);
}

TEST(APIKeys, OnlyOneDefaultAccount)
{
    AccountsEnv env;
    // Two rows are marked default at once, a state the class must repair.
    const int a = insertRaw(env, 0, QStringLiteral("1"), QStringLiteral("2"), 1);
    const int b = insertRaw(env, 1, QStringLiteral("1"), QStringLiteral("2"), 1);
    cEVEAPIKey key;
    key.AccountName = QStringLiteral("third");
    // Saving a new default account clears the mark on every other row.
    key.SetDefaultAccount(1);
    ASSERT_TRUE(key.Save(true));
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE DefaultAccount = 1;")), 1);
    // count reads the single ID, which must be the newly saved key.
    EXPECT_EQ(env.count(QStringLiteral("SELECT ID FROM mvnav_tEVEAPIKeys WHERE DefaultAccount = 1;")), key.IDAPIKey);

    // Loading a default account clears the mark elsewhere too.
    ASSERT_TRUE(env.exec(QStringLiteral("UPDATE mvnav_tEVEAPIKeys SET DefaultAccount = 1 WHERE ID = %1;").arg(a)));
    cEVEAPIKey loaded;
    ASSERT_TRUE(loaded.Load(a));
    EXPECT_TRUE(loaded.IsDefaultAccount());
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys WHERE DefaultAccount = 1;")), 1);
    EXPECT_EQ(env.count(QStringLiteral("SELECT DefaultAccount FROM mvnav_tEVEAPIKeys WHERE ID = %1;").arg(b)), 0);
}

TEST(APIKeys, ListingAndDelete)
{
    AccountsEnv env;
    const int a = insertRaw(env, 0);
    const int b = insertRaw(env, 1, QStringLiteral("5"), QStringLiteral("6"), 1);
    const int c = insertRaw(env, 3);
    cEVEAPIKeys keys;
    // A filter of only spaces still loads every row. The first item is the first row inserted.
    ASSERT_TRUE(keys.GetEVEAPIKeys(QStringLiteral("   ")));
    ASSERT_EQ(keys.Items.Count(), 3);
    EXPECT_EQ(keys.Items.Item(0)->IDAPIKey, a);
    // Items can also be looked up by their ColID text.
    EXPECT_EQ(keys.Items.Item(QStringLiteral("APIK%1").arg(c))->EVEUserID, 3);

    ASSERT_TRUE(keys.GetEVEAPIKeys(QStringLiteral("WHERE DefaultAccount = 1")));
    ASSERT_EQ(keys.Items.Count(), 1);
    EXPECT_EQ(keys.Items.Item(0)->IDAPIKey, b);

    cEVEAPIKey key;
    key.IDAPIKey = b;
    // Delete(-1) deletes the row whose id is already set in IDAPIKey.
    ASSERT_TRUE(key.Delete(-1));
    ASSERT_TRUE(keys.GetEVEAPIKeys());
    EXPECT_EQ(keys.Items.Count(), 2);
    EXPECT_FALSE(keys.Items.Contains(QStringLiteral("APIK%1").arg(b)));
    // The freed number is used again.
    cEVEAPIKey fresh;
    // After the delete, numbers 0 and 3 remain, so the lowest free number is 1.
    ASSERT_TRUE(fresh.Save(true));
    EXPECT_EQ(fresh.EVEUserID, 1);
}

TEST(APIKeys, DatabaseErrorsGiveFailureAndAreLogged)
{
    AccountsEnv env;
    // Dropping the table makes every query of the class fail.
    ASSERT_TRUE(env.exec(QStringLiteral("DROP TABLE mvnav_tEVEAPIKeys;")));
    cEVEAPIKey key;
    // On a query failure the highest number is reported as -1.
    EXPECT_EQ(key.GetHighestEVEUserID(), -1);
    EXPECT_FALSE(key.Save(true));
    EXPECT_FALSE(key.Load(1));
    cEVEAPIKeys keys;
    EXPECT_FALSE(keys.GetEVEAPIKeys());
    // The errors were logged but not left pending on the connection.
    EXPECT_FALSE(env.con().hasErrors());
    EXPECT_TRUE(env.allLogText().contains(QStringLiteral("no such table: mvnav_tEVEAPIKeys")));
}
