// Moving data between characters: each operation's rows, the rows it must leave alone, the
// counts it reports, and a failure inside a move leaving everything as it was.

#include "ToolsWorld.h"

#include "support/ScriptedUi.h"
#include "support/TestSupport.h"
#include "tools/DataMove.h"

using namespace tv::test;
using namespace tv::tools;

namespace {

// Src and Other share account 0 and Dst is on account 1, so HexOf gives "1C8" for moved rows.
const WorldChar Src{0, 100, "Source Pilot", 500, "Src Corp"};
const WorldChar Other{0, 101, "Other Pilot", 501, "Other Corp"}; // same account, other corporation
const WorldChar Dst{1, 200, "Dest Pilot", 600, "Dest Corp"};

// source and destination are SQL WHERE fragments that the fixture puts into its COUNT and snapshot
// queries.
struct MoveCase {
    MoveOperation op;
    const char* table;
    const char* source;      // the rows the move takes
    const char* destination; // how they look afterwards
};

// Eight cases, a personal and a corporation move for each of the four tables.
const MoveCase Cases[] = {
    {MoveOperation::TransactionsChar, "mvnav_tWalletTransactions", "CharacterID = 100 AND EVEUserID = 0 AND CharOrCorp = 1",
     "CharacterID = 200 AND CharacterName = 'Dest Pilot' AND EVEUserID = 1 AND CharOrCorp = 1 AND corpID = -1 AND corpName = '' AND HexID = '1C8'"},
    {MoveOperation::TransactionsCorp, "mvnav_tWalletTransactions", "EVEUserID = 0 AND corpID = 500 AND CharOrCorp = 2",
     "EVEUserID = 1 AND corpID = 600 AND corpName = 'Dest Corp' AND CharOrCorp = 2 AND HexID = '1C8'"},
    {MoveOperation::JournalsChar, "mvnav_tWalletJournal", "characterID = 100 AND EVEUserID = 0 AND CharOrCorp = 1",
     "characterID = 200 AND characterName = 'Dest Pilot' AND EVEUserID = 1 AND CharOrCorp = 1 AND corpID = -1 AND HexID = '1C8'"},
    {MoveOperation::JournalsCorp, "mvnav_tWalletJournal", "EVEUserID = 0 AND corpID = 500 AND CharOrCorp = 2",
     "characterID = 600 AND characterName = 'Dest Corp' AND EVEUserID = 1 AND corpID = 600 AND corpName = 'Dest Corp' AND CharOrCorp = 2 AND HexID = '1C8'"},
    {MoveOperation::MarketOrdersChar, "mvnav_tMarketOrders", "characterID = 100 AND EVEUserID = 0 AND CharOrCorp = 1",
     "characterID = 200 AND characterName = 'Dest Pilot' AND EVEUserID = 1 AND CharOrCorp = 1 AND HexID = '1C8'"},
    // Orders carry no corporation: every corporation order of the account moves.
    {MoveOperation::MarketOrdersCorp, "mvnav_tMarketOrders", "EVEUserID = 0 AND CharOrCorp = 2",
     "EVEUserID = 1 AND CharOrCorp = 2 AND HexID = '1C8'"},
    {MoveOperation::AssetsChar, "mvnav_tAssets", "characterID = 100 AND EVEUserID = 0 AND CharOrCorp = 1",
     "characterID = 200 AND characterName = 'Dest Pilot' AND EVEUserID = 1 AND CharOrCorp = 1 AND corpID = -1 AND HexID = '1C8'"},
    {MoveOperation::AssetsCorp, "mvnav_tAssets", "EVEUserID = 0 AND corpID = 500 AND CharOrCorp = 2",
     "EVEUserID = 1 AND corpID = 600 AND corpName = 'Dest Corp' AND CharOrCorp = 2 AND HexID = '1C8'"},
};

class DataMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before each test; the first test also calls it again after emptying the tables, and
        // each call sets srcID and dstID anew.
        tv::db::Connection& c = db.con();
        srcID = AddChar(c, Src);
        AddChar(c, Other);
        dstID = AddChar(c, Dst);
        qint64 n = 1;
        // Src is listed twice, so with kinds 1 and 2 n runs 1 to 8: Src owns rows 1 to 4 (two
        // personal, two corporation) in every table, Other owns 5 and 6, and Dst owns 7 and 8.
        for (const WorldChar* o : {&Src, &Src, &Other, &Dst})
            for (int kind : {1, 2}) {
                AddTransaction(c, *o, kind, n, 1);
                AddOrder(c, *o, kind, n);
                AddAsset(c, *o, kind, n);
                // Personal entries naming the source character as a party.
                const int party = o == &Dst ? 4343 : Src.charID;
                // Odd n puts the party in owner1 and 4242 in owner2, and even n swaps them: n 1
                // gives 100 and 4242, n 2 gives 4242 and 100.
                AddJournal(c, *o, kind, n, n % 2 ? party : 4242, n % 2 ? 4242 : party);
                ++n;
            }
    }

    QStringList snapshot(const QString& table, const QString& where = QStringLiteral("1"))
    {
        // Ordering by ID keeps whole snapshots comparable; the default filter "1" takes every row.
        return Rows(db.con(), QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY ID;").arg(table, where));
    }
    qint64 count(const QString& table, const QString& where)
    {
        return Count(db.con(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2;").arg(table, where));
    }

    // false leaves out the static-data fixture: the schema and the rows written in SetUp only.
    TestDatabase db{false};
    // The scripted interface records the status texts the move functions show.
    ScriptedUi ui;
    int srcID = 0;
    int dstID = 0;
};

TEST_F(DataMoveTest, EveryOperationMovesItsRowsAndOnlyThose)
{
    for (const MoveCase& k : Cases) {
        SCOPED_TRACE(MoveTag(k.op).toStdString());
        // Each case moves rows, so the tables are emptied and the world is built again before the
        // next case.
        db.con().exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions; DELETE FROM mvnav_tWalletJournal; "
                                     "DELETE FROM mvnav_tMarketOrders; DELETE FROM mvnav_tAssets; DELETE FROM mvnav_tEVEChar; "
                                     "DELETE FROM mvnav_tEVEAPIKeys;"));
        SetUp();
        const QString table = QString::fromLatin1(k.table);
        const QString source = QString::fromLatin1(k.source);
        const QString destination = QString::fromLatin1(k.destination);
        const qint64 total = count(table, QStringLiteral("1"));
        const qint64 taken = count(table, source);
        const qint64 there = count(table, destination);
        const QStringList untouched = snapshot(table, QStringLiteral("NOT (%1)").arg(source));
        // A source that selects nothing would make the count checks below pass without testing
        // anything.
        ASSERT_GT(taken, 0);

        const int moved = MoveRows(db.con(), k.op, LoadChar(db.con(), srcID), LoadChar(db.con(), dstID));
        EXPECT_EQ(moved, taken);
        EXPECT_EQ(count(table, QStringLiteral("1")), total);
        EXPECT_EQ(count(table, source), 0);
        // The destination filter can already match Dst's own rows, so the moved rows are added to
        // the count taken before.
        EXPECT_EQ(count(table, destination), there + taken);
        // Rows outside the selection (other characters, the account's other corporation) stay as they were.
        const QStringList after = snapshot(table);
        // Whole row texts, ID included, must come through unchanged for rows outside the source.
        for (const QString& row : untouched)
            EXPECT_TRUE(after.contains(row)) << row.toStdString();
    }
}

TEST_F(DataMoveTest, PersonalJournalMoveRenamesTheSourceAsPartyInItsOwnEntriesOnly)
{
    // Entries of the other character that name the source as a party keep the name.
    const qint64 othersNaming = count(QStringLiteral("mvnav_tWalletJournal"),
                                      QStringLiteral("characterID = 101 AND (ownerID1 = 100 OR ownerID2 = 100)"));
    // Other's personal journal row (n 5) names 100; its corporation row has characterID 501, so it
    // does not match this filter.
    ASSERT_GT(othersNaming, 0);
    ASSERT_GE(MoveRows(db.con(), MoveOperation::JournalsChar, LoadChar(db.con(), srcID), LoadChar(db.con(), dstID)), 0);
    EXPECT_EQ(count(QStringLiteral("mvnav_tWalletJournal"),
                    QStringLiteral("characterID = 200 AND CharOrCorp = 1 AND EVEUserID = 1 AND "
                                   "((ownerID1 = 200 AND ownerName1 = 'Dest Pilot') OR (ownerID2 = 200 AND ownerName2 = 'Dest Pilot'))")),
              2);
    EXPECT_EQ(count(QStringLiteral("mvnav_tWalletJournal"), QStringLiteral("characterID = 200 AND (ownerID1 = 100 OR ownerID2 = 100)")), 0);
    EXPECT_EQ(count(QStringLiteral("mvnav_tWalletJournal"),
                    QStringLiteral("characterID = 101 AND (ownerID1 = 100 OR ownerID2 = 100)")),
              othersNaming);
}

TEST_F(DataMoveTest, FailureInsideAMoveLeavesBothCharactersAsBefore)
{
    for (const MoveCase& k : Cases) {
        SCOPED_TRACE(MoveTag(k.op).toStdString());
        const QString table = QString::fromLatin1(k.table);
        const QStringList before = snapshot(table);
        // The last row of the move fails; for the personal journal move that is in its third
        // statement, after the party names were rewritten.
        ASSERT_TRUE(db.con().exec(QStringLiteral("CREATE TEMP TRIGGER inject BEFORE UPDATE OF EVEUserID ON main.%1 "
                                                 "WHEN OLD.ID = (SELECT MAX(ID) FROM main.%1 WHERE %2) "
                                                 "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;")
                                      .arg(table, QString::fromLatin1(k.source))));
        EXPECT_EQ(MoveRows(db.con(), k.op, LoadChar(db.con(), srcID), LoadChar(db.con(), dstID)), -1);
        // Nothing remains changed, including the party names that were rewritten earlier in the
        // personal journal move.
        EXPECT_EQ(snapshot(table), before);
        // The failed move has not left a transaction open behind it.
        EXPECT_FALSE(db.con().inTransaction());
        // Dropped in every pass, so the next case starts without it; the rows were not changed, so
        // nothing is rebuilt.
        ASSERT_TRUE(db.con().exec(QStringLiteral("DROP TRIGGER temp.inject;")));
    }
}

TEST_F(DataMoveTest, MoveDataReportsEachOperationAndFailure)
{
    EXPECT_TRUE(DBMDMoveData(db.con(), srcID, dstID, MoveTransactions | MoveAssets, MoveOption::Both));
    // Status texts come in operation order, personal before corporation within each category; Src
    // has two rows of each kind.
    EXPECT_EQ(ui.statusTexts, (QStringList{QStringLiteral("2 personal transaction(s) moved."),
                                           QStringLiteral("2 corporation transaction(s) moved."),
                                           QStringLiteral("2 personal asset(s) moved."),
                                           QStringLiteral("2 corporation asset(s) moved.")}));
    ui.statusTexts.clear();
    // Nothing left to move: the count 0.
    EXPECT_TRUE(DBMDMoveData(db.con(), srcID, dstID, MoveTransactions, MoveOption::Personal));
    EXPECT_EQ(ui.statusTexts, QStringList{QStringLiteral("0 personal transaction(s) moved.")});
    ui.statusTexts.clear();

    // With no condition on the trigger, every journal update fails, so the corporation journal
    // move fails as a whole.
    ASSERT_TRUE(db.con().exec(QStringLiteral("CREATE TEMP TRIGGER inject BEFORE UPDATE ON main.mvnav_tWalletJournal "
                                             "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;")));
    EXPECT_FALSE(DBMDMoveData(db.con(), srcID, dstID, MoveJournals | MoveMarketOrders, MoveOption::Corporation));
    // The failed move says so, and the moves after it still run.
    EXPECT_EQ(ui.statusTexts, (QStringList{QStringLiteral("-1 corporation journal(s) moved."),
                                           QStringLiteral("3 corporation market order(s) moved.")}));
}

TEST_F(DataMoveTest, OperationsOrderAndValidation)
{
    // Four categories by two kinds give 8 operations.
    EXPECT_EQ(MoveOperations(MoveTransactions | MoveJournals | MoveMarketOrders | MoveAssets, MoveOption::Both).size(), 8);
    EXPECT_EQ(MoveOperations(MoveJournals | MoveAssets, MoveOption::Both),
              (QList<MoveOperation>{MoveOperation::JournalsChar, MoveOperation::JournalsCorp, MoveOperation::AssetsChar,
                                    MoveOperation::AssetsCorp}));
    EXPECT_EQ(MoveOperations(MoveMarketOrders, MoveOption::Corporation), QList<MoveOperation>{MoveOperation::MarketOrdersCorp});
    // The count is printed with commas as thousands separators.
    EXPECT_EQ(MoveStatusText(MoveOperation::AssetsChar, 1234567), QStringLiteral("1,234,567 personal asset(s) moved."));

    struct Case {
        int s, d;
        unsigned categories;
        MoveOption option;
        const char* message;
    } cases[] = {
        {0, 2, MoveAssets, MoveOption::Both, "No source or destination character selected."},
        {1, 0, MoveAssets, MoveOption::Both, "No source or destination character selected."},
        {2, 2, MoveAssets, MoveOption::Both, "Can't copy data onto itself. Please select two different characters."},
        {1, 2, 0, MoveOption::Both, "Please select at least one category to be moved."},
        {1, 2, MoveJournals, MoveOption::None, "No option selected."},
        {1, 2, MoveJournals, MoveOption::Personal, ""},
    };
    // An empty message means the choice is accepted; a missing character (id 0) is reported before
    // the same character twice.
    for (const Case& k : cases)
        EXPECT_EQ(DBMDValidate(k.s, k.d, k.categories, k.option), QString::fromUtf8(k.message));

    // The lists: real characters only, sorted by their text.
    AddChar(db.con(), {0, 0, "A Virtual", 0, ""}, true);
    QStringList texts;
    for (const cMoveCharEntry& e : DBMDCharList(db.con()))
        texts << e.Text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Dest Pilot (Dest Corp)"), QStringLiteral("Other Pilot (Other Corp)"),
                                  QStringLiteral("Source Pilot (Src Corp)")}));
}

} // namespace
