// Export files from outside: whatever their tables, columns and values hold, the import runs
// only the program's own statements, reads the file without changing it, and imports nothing
// from a set that does not check out (saying which set).

#include "ToolsWorld.h"

#include "support/ScriptedUi.h"
#include "support/TestSupport.h"
#include "tools/QorExport.h"

#include <QCryptographicHash>
#include <QFile>

using namespace tv::test;
using namespace tv::tools;

namespace {

// Alpha writes the export and Gamma, on account 3, receives it.
const WorldChar Alpha{0, 90000001, "Alpha Pilot", 50000001, "Alpha Corp"};
const WorldChar Gamma{3, 7007, "Gamma Trader", 6006, "Gamma Industries"};

// SHA-256 of the whole file, used to prove the import leaves it unchanged.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A good export (set 1 transactions, set 2 journal) which each case then spoils in its way.
class HostileFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The source database lives only for this method; the export file is all that remains of
        // it.
        TestDatabase src{false};
        const cEVEChar alpha = LoadChar(src.con(), AddChar(src.con(), Alpha));
        for (qint64 id : {11, 12, 13})
            AddTransaction(src.con(), Alpha, 1, id, 1);
        for (qint64 id : {21, 22})
            AddJournal(src.con(), Alpha, 1, id, Alpha.charID);
        file = dir.file(QStringLiteral("incoming.sqlite"));
        // SetUp is called again by a test, and removing the file makes each call start a new file
        // at set 1 instead of adding sets 3 and 4.
        QFile::remove(file);
        ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, true, file));
        // Transaction 99 is the canary: it is the only row in the target before any import.
        gammaID = AddChar(dst.con(), Gamma);
        // A canary the hostile SQL would like to remove.
        AddTransaction(dst.con(), Gamma, 1, 99, 1);
    }

    // Runs SQL on the file as an outsider would write it.
    void spoil(const QString& sql)
    {
        // Opens the export file read-write as an ordinary database and runs the given statements,
        // printing the errors if they fail.
        tv::db::Connection f;
        ASSERT_TRUE(f.open(file));
        ASSERT_TRUE(f.exec(QStringLiteral("PRAGMA journal_mode=DELETE;")));
        ASSERT_TRUE(f.exec(sql)) << f.errors().join(u'\n').toStdString();
    }

    // Lists the sets in the file and imports all of them for Gamma, optionally handing back the
    // list.
    cQorImportResult importAll(QList<cQorExportSet>* listed = nullptr)
    {
        QList<cQorExportSet> sets;
        EXPECT_EQ(DBIEImportFileCheck(file, &sets), QorFileIsExport);
        if (listed)
            *listed = sets;
        const cEVEChar gamma = LoadChar(dst.con(), gammaID);
        return DBIEImportData(dst.con(), gamma, file, sets, false, false);
    }

    qint64 rows(const char* table) { return Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(table))); }

    TempDir dir;
    TestDatabase dst{false};
    ScriptedUi ui;
    QString file;
    int gammaID = 0;
};

// One way of spoiling the file, with the rows expected from each set and the set expected to be
// refused.
struct HostileCase {
    const char* what;
    const char* sql;          // what the outsider did to the file
    qint64 transactions;      // rows imported from set 1
    qint64 journal;           // rows imported from set 2
    // Tested by its first character, so an empty string means no set is refused.
    const char* refusedSet;   // the start of the refusal message, empty when none
};

// Lets gtest print a failing case by its description.
void PrintTo(const HostileCase& k, std::ostream* os)
{
    *os << k.what;
}

class HostileFiles : public HostileFileTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFiles, ImportRunsOnlyItsOwnSqlAndRefusesBadSets)
{
    const HostileCase& k = GetParam();
    spoil(QString::fromUtf8(k.sql));
    // The hash is taken after the spoiling, so it checks only what the import does to the file.
    const QByteArray before = fileHash(file);
    const qint64 chars = rows("mvnav_tEVEChar");

    const cQorImportResult r = importAll();
    // 1 counts the canary.
    EXPECT_EQ(rows("mvnav_tWalletTransactions"), 1 + k.transactions);
    EXPECT_EQ(rows("mvnav_tWalletJournal"), k.journal);
    EXPECT_EQ(rows("mvnav_tEVEChar"), chars);
    // The canary is still there, so none of the DELETE payloads in names or values ran.
    EXPECT_EQ(Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE TransactionID = 99;")), 1);
    EXPECT_EQ(fileHash(file), before) << "the import changed the file";
    // The file is detached again and the connection trusts its own schema as before.
    EXPECT_EQ(Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM pragma_database_list;")), 1);
    if (*k.refusedSet) {
        ASSERT_EQ(r.refused.size(), 1);
        EXPECT_TRUE(r.refused.first().startsWith(QString::fromUtf8(k.refusedSet))) << r.refused.first().toStdString();
        // The user is told which set was left out.
        bool shown = false;
        for (const ScriptedUi::Shown& m : ui.messages)
            shown = shown || m.text.contains(QString::fromUtf8(k.refusedSet));
        EXPECT_TRUE(shown);
    } else {
        EXPECT_TRUE(r.refused.isEmpty()) << r.refused.join(u'\n').toStdString();
    }
}

// Names and values with SQL in them go through as data and import in full. A number column holding
// text, a bad data source, a wrong record count, a view, a generated column or a missing column
// refuses its whole set while the other set still imports. A trigger on the file's table does not
// change the result. Cases are named by index, since gtest names allow no spaces.
INSTANTIATE_TEST_SUITE_P(
    Import, HostileFiles,
    ::testing::Values(
        HostileCase{"extra tables and columns with SQL in their names",
                    "CREATE TABLE \"x'); DROP TABLE main.mvnav_tEVEChar; --\" (a);"
                    "ALTER TABLE mvnav_tWalletTransactions ADD COLUMN \"y\"\"); DELETE FROM main.mvnav_tWalletTransactions; --\" TEXT;"
                    "ALTER TABLE mvnav_tWalletJournal ADD COLUMN recordhash TEXT DEFAULT 'h';",
                    3, 2, ""},
        HostileCase{"SQL in the values of texts",
                    "UPDATE mvnav_tWalletTransactions SET ClientName = ''') ; DELETE FROM main.mvnav_tWalletTransactions; --';"
                    "UPDATE mvnav_tQorExport SET EVECharName = 'x''); DROP TABLE main.mvnav_tEVEChar; --';",
                    3, 2, ""},
        HostileCase{"text in a number column of the rows",
                    "UPDATE mvnav_tWalletTransactions SET TransactionID = 'twelve' WHERE TransactionID = 12;", 0, 2,
                    "Set 1 (Alpha Pilot, Alpha Corp - Personal Wallet transactions)"},
        HostileCase{"text in a number column of the catalogue",
                    "UPDATE mvnav_tQorExport SET RecordCount = '2; DROP TABLE x' WHERE IDExportTable = 2;", 3, 0,
                    "Set 2 (Alpha Pilot, Alpha Corp - Personal Wallet journal)"},
        HostileCase{"catalogue naming an unknown data source",
                    "UPDATE mvnav_tQorExport SET CharOrCorp = 7 WHERE IDExportTable = 1;", 0, 2, "Set 1 "},
        HostileCase{"catalogue counting other rows than the file holds",
                    "DELETE FROM mvnav_tWalletJournal WHERE refID = 21;", 3, 0, "Set 2 "},
        HostileCase{"a view in place of a data table",
                    "DROP TABLE mvnav_tWalletJournal;"
                    "CREATE VIEW mvnav_tWalletJournal AS SELECT * FROM mvnav_tWalletTransactions;",
                    3, 0, "Set 2 "},
        HostileCase{"a generated column",
                    "ALTER TABLE mvnav_tWalletTransactions ADD COLUMN g INTEGER AS (TransactionID * 2) VIRTUAL;",
                    0, 2, "Set 1 "},
        HostileCase{"a data table without a column the program needs",
                    "ALTER TABLE mvnav_tWalletJournal DROP COLUMN amount;", 3, 0, "Set 2 "},
        HostileCase{"a trigger on the data table",
                    "CREATE TRIGGER t AFTER INSERT ON mvnav_tWalletTransactions BEGIN DELETE FROM mvnav_tQorExport; END;", 3, 2, ""}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return "Case" + std::to_string(info.index); });

// Rows without their key (a file written by another tool): importing the file again must not
// store them again, as it does not store again the rows that have one.
TEST_F(HostileFileTest, RowsWithoutAKeyAreNotStoredAgainOnTheNextImport)
{
    // One transaction and one journal entry lose the values their duplicate check would use.
    spoil(QStringLiteral("UPDATE mvnav_tWalletTransactions SET TransactionID = NULL WHERE TransactionID = 12;"
                         "UPDATE mvnav_tWalletJournal SET refIDUnique = NULL WHERE refID = 22;"));
    // All 5 rows are stored the first time.
    const cQorImportResult first = importAll();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.imported, 5);
    // Two more imports must add nothing, also for the two rows without a key.
    for (int again = 0; again < 2; ++again) {
        const cQorImportResult r = importAll();
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.imported, 0);
    }
    EXPECT_EQ(rows("mvnav_tWalletTransactions"), 1 + 3);
    EXPECT_EQ(rows("mvnav_tWalletJournal"), 2);
}

TEST_F(HostileFileTest, SetNumberListedTwiceIsRefusedByName)
{
    // Both catalogue rows now carry number 1, so both sets are refused and only the canary
    // remains.
    spoil(QStringLiteral("UPDATE mvnav_tQorExport SET IDExportTable = 1;"));
    const cQorImportResult r = importAll();
    ASSERT_EQ(r.refused.size(), 2);
    EXPECT_TRUE(r.refused[0].contains(QStringLiteral("listed more than once")));
    EXPECT_EQ(rows("mvnav_tWalletTransactions"), 1);
}

TEST_F(HostileFileTest, CatalogueOfTheWrongShapeMakesNoExportFile)
{
    // A catalogue that lacks a column, a view in the catalogue's place, and a catalogue renamed to
    // upper case. SQLite looks up table names regardless of case, yet the file check still refuses
    // the file.
    for (const char* sql : {"ALTER TABLE mvnav_tQorExport DROP COLUMN IDExportType;",
                            "DROP TABLE mvnav_tQorExport; CREATE VIEW mvnav_tQorExport AS SELECT 1 AS IDExportTable;",
                            "ALTER TABLE mvnav_tQorExport RENAME TO x; ALTER TABLE x RENAME TO MVNAV_TQOREXPORT;"}) {
        // Rebuilds a good file before each spoiling.
        SetUp(); // a fresh good file each time
        spoil(QString::fromUtf8(sql));
        EXPECT_EQ(DBIEImportFileCheck(file, nullptr), QorFileNotExport) << sql;
    }
}

TEST_F(HostileFileTest, ASetTheCatalogueDoesNotListIsRefused)
{
    QList<cQorExportSet> sets;
    ASSERT_EQ(DBIEImportFileCheck(file, &sets), QorFileIsExport);
    // Set 77 is not in the catalogue; only that set is passed to the import, so nothing at all may
    // be imported.
    sets[0].IDExportTable = 77;
    sets[0].IDExportTableText = QStringLiteral("77");
    const cQorImportResult r = DBIEImportData(dst.con(), LoadChar(dst.con(), gammaID), file, sets.mid(0, 1), false, false);
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_TRUE(r.refused[0].startsWith(QStringLiteral("Set 77 "))) << r.refused[0].toStdString();
    EXPECT_EQ(rows("mvnav_tWalletTransactions"), 1);
}

TEST_F(HostileFileTest, NotADatabaseIsNoExportFile)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The content only looks like the start of a database file.
    f.write("SQLite format 3\0 but not really, just text pretending to be one");
    f.close();
    EXPECT_EQ(DBIEImportFileCheck(file, nullptr), QorFileNotExport);
    // With no sets to import, the import still fails on the file and stores nothing beyond the
    // canary.
    const cQorImportResult r = DBIEImportData(dst.con(), LoadChar(dst.con(), gammaID), file, {}, false, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rows("mvnav_tWalletTransactions"), 1);
}

} // namespace
