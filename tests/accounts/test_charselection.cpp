// The selection conditions for real and virtual characters, as text and run against the
// transactions table.
#include "AccountsTestEnv.h"

#include "model/CharSelection.h"
#include "model/EVEChar.h"

#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Account 1: characters 11, 12; account 3: character 31.
struct SelectionEnv {
    // The environment holds the test database; ids maps each character or virtual name to its row
    // id.
    AccountsEnv env;
    QHash<QString, int> ids;
    // Builds accounts 1 and 3, the characters c11, c12 and c31, and three virtual characters on
    // account 1. It then adds one personal and one corporation transaction for each real
    // character, six rows in all.
    SelectionEnv()
    {
        for (int user : {1, 3})
            EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName) VALUES (%1, 'a');").arg(user)));
        for (auto [user, charID] : {std::pair{1, 11}, {1, 12}, {3, 31}}) {
            cEVEChar c;
            c.EVEUserID = user;
            c.EVECharID = charID;
            c.EVECharName = QStringLiteral("c%1").arg(charID);
            EXPECT_TRUE(c.Save(true));
            ids.insert(c.EVECharName, c.ID);
        }
        virtualOf(QStringLiteral("v11_12"), {{11, 1}, {12, 1}});
        virtualOf(QStringLiteral("v12_31"), {{12, 1}, {31, 3}});
        virtualOf(QStringLiteral("vEmpty"), {});
        // Personal rows of each character and corporation rows of each account.
        for (auto [user, charID] : {std::pair{1, 11}, {1, 12}, {3, 31}}) {
            EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (EVEUserID, CharacterID, CharOrCorp) "
                                                "VALUES (%1, %2, 1);").arg(user).arg(charID)));
            EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tWalletTransactions (EVEUserID, CharacterID, CharOrCorp) "
                                                "VALUES (%1, %2, 2);").arg(user).arg(charID)));
        }
    }
    // Saves a virtual character on account 1 and links the given (character id, account number)
    // members to it.
    void virtualOf(const QString& name, const QList<std::pair<int, int>>& members)
    {
        cEVEChar v;
        v.EVEUserID = 1;
        v.EVECharName = name;
        v.IsVirtual = 1;
        EXPECT_TRUE(v.Save(true));
        for (const auto& [charID, userID] : members)
            EXPECT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tRealToVirtChar VALUES (%1, %2, %3);").arg(v.ID).arg(charID).arg(userID)));
        ids.insert(name, v.ID);
    }
    cEVEChar load(const QString& name)
    {
        cEVEChar c;
        // Fails the test if the name is unknown or the row does not load.
        EXPECT_TRUE(c.Load(ids.value(name)));
        return c;
    }
    // Rows the condition selects, or -1 when the query fails.
    qint64 rows(const QString& condition)
    {
        const qint64 n = env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE ") + condition + u';');
        if (env.con().hasErrors()) {
            // Clearing the error keeps one failed query from marking the following ones as failed.
            env.con().clearErrors();
            return -1;
        }
        return n;
    }
};

} // namespace

TEST(CharSelection, ConditionsForRealAndVirtualCharacters)
{
    SelectionEnv s;
    struct Case {
        const char* name;
        const char* charCondition;
        int charRows;
        const char* corpCondition;
        int corpRows;
        int notCharRows; // rows of NOT (personal condition)
    };
    // For c11 the personal condition matches 1 of the 6 rows, so its negation matches 5. The
    // corporation condition matches the two corporation rows of account 1.
    const Case cases[] = {
        {"c11", "CharacterID = 11 AND CharOrCorp = 1", 1, "EVEUserID = 1 AND CharOrCorp = 2", 2, 5},
        {"c31", "CharacterID = 31 AND CharOrCorp = 1", 1, "EVEUserID = 3 AND CharOrCorp = 2", 1, 5},
        {"v11_12", "CharacterID IN (11,12) AND CharOrCorp = 1", 2, "EVEUserID IN (1,1) AND CharOrCorp = 2", 2, 4},
        {"v12_31", "CharacterID IN (12,31) AND CharOrCorp = 1", 2, "EVEUserID IN (1,3) AND CharOrCorp = 2", 3, 4},
        // No real characters: a valid condition that selects nothing; negated, only the
        // corporation rows (the personal ones compare with NULL, which is never true).
        {"vEmpty", "CharacterID IN (NULL) AND CharOrCorp = 1", 0, "EVEUserID IN (NULL) AND CharOrCorp = 2", 0, 3},
    };
    for (const Case& c : cases) {
        const cEVEChar ch = s.load(QString::fromLatin1(c.name));
        const QString personal = WhereSQLChar(ch);
        const QString corp = WhereSQLCorp(ch);
        EXPECT_EQ(personal, QString::fromLatin1(c.charCondition)) << c.name;
        EXPECT_EQ(corp, QString::fromLatin1(c.corpCondition)) << c.name;
        EXPECT_EQ(s.rows(personal), c.charRows) << c.name;
        EXPECT_EQ(s.rows(corp), c.corpRows) << c.name;
        // Negated, the selection must not turn into "everything" by accident either.
        EXPECT_EQ(s.rows(QStringLiteral("NOT (") + personal + u')'), c.notCharRows) << c.name;
    }
    // None of the conditions, including the negated empty one, produced an SQL syntax error.
    EXPECT_FALSE(s.env.allLogText().contains(QStringLiteral("syntax error")));
}

TEST(CharSelection, PrefixNamesTheAlertColumn)
{
    SelectionEnv s;
    // The prefix is placed directly in front of the CharacterID column name.
    EXPECT_EQ(WhereSQLChar(s.load(QStringLiteral("c12")), QStringLiteral("EVE")),
              QStringLiteral("EVECharacterID = 12 AND CharOrCorp = 1"));
    EXPECT_EQ(WhereSQLChar(s.load(QStringLiteral("v11_12")), QStringLiteral("EVE")),
              QStringLiteral("EVECharacterID IN (11,12) AND CharOrCorp = 1"));
    // Anything but letters is dropped from the prefix.
    EXPECT_EQ(WhereSQLChar(s.load(QStringLiteral("c12")), QStringLiteral("x; DROP TABLE t; --")),
              QStringLiteral("xDROPTABLEtCharacterID = 12 AND CharOrCorp = 1"));
}
