// Export of wallet data into an export file and its import for another character: the round
// trip, set numbering, the validation texts, the duplicate rules and a failing export.

#include "ToolsWorld.h"

#include "db/Columns.h"
#include "model/EVEWalletJournal.h"
#include "model/EVEWalletTransaction.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedUi.h"
#include "support/TestSupport.h"
#include "tools/QorExport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>

using namespace tv::test;
using namespace tv::tools;

namespace {

// Alpha and Beta share account 0 and corporation 50000001, so Beta's rows sit next to Alpha's in
// the source; Gamma is on account 3 with its own corporation, so an import for Gamma moves rows to
// another account, character and corporation.
const WorldChar Alpha{0, 90000001, "Alpha Pilot", 50000001, "Alpha Corp"};
const WorldChar Beta{0, 90000002, "Beta Pilot", 50000001, "Alpha Corp"};
const WorldChar Gamma{3, 7007, "Gamma Trader", 6006, "Gamma Industries"};

// Every column of the record's table but the row id, with some replaced by SQL expressions.
QString columnsOf(const std::vector<tv::db::ColumnInfo>& info, const QHash<QString, QString>& replace = {})
{
    // Rows with a Key role are left out, so the row ids of two databases never enter a comparison.
    // A name found in replace is emitted as its SQL expression instead, so a source query can show
    // what the target should hold: with {"EVEUserID": "3"} the list reads "..., 3, ..." and
    // selects the constant 3 for each row.
    QStringList out;
    for (const tv::db::ColumnInfo& c : info)
        if (c.role != tv::db::ColumnRole::Key)
            out << replace.value(c.name, c.name);
    return out.join(QStringLiteral(", "));
}

// The SHA-256 of the whole content lets a test prove that a file came through a failing run byte
// for byte unchanged.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The source world: Alpha's personal and corporation rows, one ignored transaction, and a
// character of the same account whose rows must stay out of a personal export.
class QorExportTest : public ::testing::Test
{
protected:
    // The fourth argument of AddTransaction and AddJournal is 1 for a personal row and 2 for a
    // corporation row, as the catalogue's CharOrCorp shows. The personal export of Alpha should
    // therefore pick up transactions 1001 to 1003 and journal entries 500 to 502.
    void SetUp() override
    {
        tv::db::Connection& c = src.con();
        alphaID = AddChar(c, Alpha);
        AddChar(c, Beta);
        // 1002 gets the other transaction type, so the rows are told apart by TransactionID and
        // TransactionType in the comparisons below.
        for (qint64 id : {1001, 1002, 1003})
            AddTransaction(c, Alpha, 1, id, id == 1002 ? 2 : 1);
        // The ignored row must stay out: the round trip compares against WTIgnore = 0 only.
        AddTransaction(c, Alpha, 1, 1004, 1, /*ignore*/ 1);
        // A corporation row, which shows up only in the corporation export of the second test.
        AddTransaction(c, Alpha, 2, 2001, 2);
        // Beta shares Alpha's account; any of Beta's rows in the file would raise the counts above
        // 3.
        AddTransaction(c, Beta, 1, 3001, 1);
        // Entry 500 names Alpha as first owner and 501 as second, while 502 names neither, so the
        // owner reassignment is tried on each side and on a row it must not touch.
        AddJournal(c, Alpha, 1, 500, Alpha.charID, 4242);
        AddJournal(c, Alpha, 1, 501, 4242, Alpha.charID);
        AddJournal(c, Alpha, 1, 502, 4242, 4343);
        AddJournal(c, Alpha, 2, 600, 4242, 4343);
        AddJournal(c, Beta, 1, 700, Beta.charID, 4242);
        // Only a path; the file does not exist yet, so the first export creates it.
        file = dir.file(QStringLiteral("export.sqlite"));
    }

    // Reads the file's list of sets. EXPECT rather than ASSERT lets it return even when the check
    // fails; callers then catch the empty or short list with their size checks.
    QList<cQorExportSet> catalogue(const QString& path)
    {
        QList<cQorExportSet> sets;
        EXPECT_EQ(DBIEImportFileCheck(path, &sets), QorFileIsExport);
        return sets;
    }

    TestDatabase src{false};
    TempDir dir;
    // Gathers the status texts and messages shown by export and import, which the tests read back
    // after each call.
    ScriptedUi ui;
    QString file;
    int alphaID = 0;
};

TEST_F(QorExportTest, RoundTripReassignsOwnerAndReimportAddsNothing)
{
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    QStringList labels;
    // 0 selects the personal wallet (1 the corporation one) and the two flags select transactions
    // and journal. The callback gets one label per set, and on failure the application log is
    // printed so the reason shows up.
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, true, file, [&](const QString& t) { labels << t; }))
        << Rows(src.con(), QStringLiteral("SELECT LogMsg FROM tApplicationLog;")).join(u'\n').toStdString();
    // Three transactions (1004 is ignored, 2001 belongs to the corporation, 3001 to Beta) and
    // three journal entries (500 to 502).
    EXPECT_EQ(labels, (QStringList{QStringLiteral("3 wallet transaction records to export."),
                                   QStringLiteral("3 wallet journal records to export.")}));
    EXPECT_TRUE(ui.statusTexts.contains(QStringLiteral("Export finished.")));
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_EQ(ui.messages.last().text, QStringLiteral("Export complete."));
    EXPECT_EQ(ui.messages.last().title, QStringLiteral("Qor data export"));

    // Sets in a new file are numbered from 1, transactions first with type 0, then the journal
    // with type 1.
    const QList<cQorExportSet> sets = catalogue(file);
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].IDExportTable, 1);
    EXPECT_EQ(sets[0].IDExportType, 0);
    EXPECT_EQ(sets[0].RecordCount, 3); // the ignored transaction stays behind
    EXPECT_EQ(sets[1].IDExportTable, 2);
    EXPECT_EQ(sets[1].IDExportType, 1);
    EXPECT_EQ(sets[1].EVECharID, Alpha.charID);
    EXPECT_EQ(sets[1].CharOrCorp, 1);
    EXPECT_EQ(sets[1].EVECharName, QStringLiteral("Alpha Pilot"));

    // Import into a fresh database for another character of another account.
    TestDatabase dst{false};
    const cEVEChar gamma = LoadChar(dst.con(), AddChar(dst.con(), Gamma));
    // Gamma is a character of another account in another database, so every owner field must be
    // rewritten for the rows to belong to Gamma.
    const cQorImportResult r = DBIEImportData(dst.con(), gamma, file, sets, false, false);
    EXPECT_TRUE(r.ok);
    // 3 transactions plus 3 journal entries.
    EXPECT_EQ(r.imported, 6);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Records imported: 6"));
    EXPECT_EQ(ui.messages.last().text, QStringLiteral("Import complete."));

    // Every non-key column of the target must equal the source row with only the owner columns
    // swapped for Gamma's values, so nothing else may change on the way.
    const auto& wt = cEVEWalletTransaction::Columns().info();
    const QString hex = HexOf(Gamma.user, Gamma.charID);
    const QHash<QString, QString> wtTarget{{QStringLiteral("EVEUserID"), QString::number(Gamma.user)},
                                           {QStringLiteral("HexID"), QStringLiteral("'%1'").arg(hex)},
                                           {QStringLiteral("CharacterID"), QString::number(Gamma.charID)},
                                           {QStringLiteral("CharacterName"), QStringLiteral("'Gamma Trader'")}};
    // Ordering by the wallet keys lines the rows of both databases up, since their row ids differ.
    const QString order = QStringLiteral(" ORDER BY TransactionID, TransactionType;");
    EXPECT_EQ(Rows(dst.con(), QStringLiteral("SELECT ") + columnsOf(wt) + QStringLiteral(" FROM mvnav_tWalletTransactions") + order),
              Rows(src.con(), QStringLiteral("SELECT ") + columnsOf(wt, wtTarget)
                                  + QStringLiteral(" FROM mvnav_tWalletTransactions WHERE CharacterID = %1 AND CharOrCorp = 1 "
                                                   "AND WTIgnore = 0").arg(Alpha.charID) + order));

    // Journal: the character columns, and the owner columns that named the exporter.
    const auto& wj = cEVEWalletJournal::Columns().info();
    // The owner columns are replaced only where they named Alpha, so entry 502 keeps 4242 and 4343
    // and 500 and 501 end up with Gamma in the slot that held Alpha.
    const QHash<QString, QString> wjTarget{
        {QStringLiteral("EVEUserID"), QString::number(Gamma.user)},
        {QStringLiteral("HexID"), QStringLiteral("'%1'").arg(hex)},
        {QStringLiteral("characterID"), QString::number(Gamma.charID)},
        {QStringLiteral("characterName"), QStringLiteral("'Gamma Trader'")},
        {QStringLiteral("ownerID1"), QStringLiteral("CASE WHEN ownerID1 = %1 THEN %2 ELSE ownerID1 END").arg(Alpha.charID).arg(Gamma.charID)},
        {QStringLiteral("ownerName1"), QStringLiteral("CASE WHEN ownerID1 = %1 THEN 'Gamma Trader' ELSE ownerName1 END").arg(Alpha.charID)},
        {QStringLiteral("ownerID2"), QStringLiteral("CASE WHEN ownerID2 = %1 THEN %2 ELSE ownerID2 END").arg(Alpha.charID).arg(Gamma.charID)},
        {QStringLiteral("ownerName2"), QStringLiteral("CASE WHEN ownerID2 = %1 THEN 'Gamma Trader' ELSE ownerName2 END").arg(Alpha.charID)}};
    EXPECT_EQ(Rows(dst.con(), QStringLiteral("SELECT ") + columnsOf(wj) + QStringLiteral(" FROM mvnav_tWalletJournal ORDER BY refID;")),
              Rows(src.con(), QStringLiteral("SELECT ") + columnsOf(wj, wjTarget)
                                  + QStringLiteral(" FROM mvnav_tWalletJournal WHERE characterID = %1 AND CharOrCorp = 1 ORDER BY refID;")
                                        .arg(Alpha.charID)));
    // Entries 500 and 501 were the only ones naming Alpha, so exactly two now name Gamma.
    EXPECT_EQ(Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal WHERE ownerID1 = %1 OR ownerID2 = %1;").arg(Gamma.charID)), 2);

    // Again into the same database, and into the database it came from: nothing new.
    EXPECT_EQ(DBIEImportData(dst.con(), gamma, file, sets, false, false).imported, 0);
    // Imported back for Alpha, the rows reassign to the very keys they came from, so the duplicate
    // rule skips each of them and the totals stay the same.
    const qint64 before = Count(src.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;"))
                          + Count(src.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;"));
    const cQorImportResult again = DBIEImportData(src.con(), alpha, file, sets, false, false);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Records imported: 0"));
    EXPECT_EQ(Count(src.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;"))
                  + Count(src.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")),
              before);
}

TEST_F(QorExportTest, CorporationSetsAndKeptNames)
{
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    // Corporation export: one transaction set (2001) and one journal set (600), both with
    // CharOrCorp 2.
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 1, true, true, file));
    const QList<cQorExportSet> sets = catalogue(file);
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].CharOrCorp, 2);
    EXPECT_EQ(sets[0].DataSourceText(), QStringLiteral("Corporation"));

    TestDatabase dst{false};
    const cEVEChar gamma = LoadChar(dst.con(), AddChar(dst.con(), Gamma));
    // Transactions keep their names, the journal takes the target's.
    ASSERT_EQ(DBIEImportData(dst.con(), gamma, file, sets, true, false).imported, 2);
    // With true as the fifth import argument, the transaction's corpID and EVEUserID move to
    // Gamma's (6006 and 3), while corpName and CharacterID keep Alpha's values.
    EXPECT_EQ(Rows(dst.con(), QStringLiteral("SELECT corpID, corpName, CharacterID, EVEUserID FROM mvnav_tWalletTransactions;")),
              QStringList{QStringLiteral("6006|Alpha Corp|%1|3").arg(Alpha.charID)});
    // The journal row takes Gamma's corporation for both its corporation and its character
    // columns.
    EXPECT_EQ(Rows(dst.con(), QStringLiteral("SELECT corpID, corpName, characterID, characterName FROM mvnav_tWalletJournal;")),
              QStringList{QStringLiteral("6006|Gamma Industries|6006|Gamma Industries")});
}

TEST_F(QorExportTest, SetNumbersContinueAcrossRunsAndEmptySetsAreListed)
{
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    // Sets 1 and 2 from the first run, set 3 (journal only) from the second.
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, true, file));
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, false, true, file));
    // Beta's account has no corporation journal of another account: an empty set.
    tv::db::Connection& c = src.con();
    // Gamma is added to the source only now, with no rows of its own, so its corporation
    // transaction export yields set 4 with a record count of 0.
    const cEVEChar gammaHere = LoadChar(c, AddChar(c, Gamma));
    ASSERT_TRUE(DBIEExportData(c, gammaHere, 1, true, false, file));
    QList<int> numbers;
    qint64 emptyCount = -1;
    for (const cQorExportSet& s : catalogue(file)) {
        numbers << int(s.IDExportTable);
        if (s.EVECharID == Gamma.charID)
            emptyCount = s.RecordCount;
    }
    std::sort(numbers.begin(), numbers.end());
    // Numbers go on from the highest set already in the file: no gap and no reuse across the three
    // runs.
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(emptyCount, 0);
    // The export file holds no row ids of the program's database, and is the owner's only.
    tv::db::Connection f;
    ASSERT_TRUE(f.open(file, tv::db::Connection::OpenMode::ReadOnly));
    // The file carries no row id column, which matches columnsOf skipping the key. The journal
    // table carries the set number that ties each row to its catalogue entry.
    EXPECT_EQ(Count(f, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('mvnav_tWalletTransactions') WHERE name = 'ID';")), 0);
    EXPECT_EQ(Count(f, QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('mvnav_tWalletJournal') WHERE name = 'IDExportTable';")), 1);
    // Neither group nor others may read the file.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST_F(QorExportTest, FailedExportLeavesNoSetAndNumbersStayRight)
{
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    // The file starts with set 1, holding Alpha's three personal transactions.
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, false, file));
    // The journal table of the file cannot take the rows: the run fails at its second set.
    {
        tv::db::Connection f;
        ASSERT_TRUE(f.open(file));
        // A journal table with just two columns, which cannot take the exported journal rows, so
        // the next run's second set fails after its first set was written.
        ASSERT_TRUE(f.exec(QStringLiteral("PRAGMA journal_mode=DELETE; CREATE TABLE mvnav_tWalletJournal (refID INTEGER, IDExportTable INTEGER);")));
    }
    EXPECT_FALSE(DBIEExportData(src.con(), alpha, 0, true, true, file));
    {
        tv::db::Connection f;
        ASSERT_TRUE(f.open(file, tv::db::Connection::OpenMode::ReadOnly));
        // Set number 1 is still the highest and 3 rows are still there, so the transaction set the
        // failed run had already written was undone along with it.
        EXPECT_EQ(Count(f, QStringLiteral("SELECT MAX(IDExportTable) FROM mvnav_tQorExport;")), 1);
        EXPECT_EQ(Count(f, QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 3);
    }
    // The next good run takes the next number after the last set in the file.
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, false, file));
    const QList<cQorExportSet> sets = catalogue(file);
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].IDExportTable + sets[1].IDExportTable, 3);

    // A new file whose run fails is not left behind.
    TestDatabase empty{false};
    const cEVEChar alone = LoadChar(empty.con(), AddChar(empty.con(), Alpha));
    const QString fresh = dir.file(QStringLiteral("fresh.sqlite"));
    // Without the source journal table, the journal set of this run cannot be read and the run
    // fails.
    empty.con().exec(QStringLiteral("DROP TABLE mvnav_tWalletJournal;"));
    EXPECT_FALSE(DBIEExportData(empty.con(), alone, 0, true, true, fresh));
    // The file the failed run would have created is not there afterwards.
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

// A full disk while the rows are copied: the user is told that the export failed, a new
// file is not left behind and an existing one keeps exactly its sets.
TEST_F(QorExportTest, ExportOntoAFullDiskSaysSoAndWritesNothing)
{
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    const QString existing = dir.file(QStringLiteral("existing.sqlite"));
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, false, existing));
    const QByteArray existingBefore = fileHash(existing);
    {
        tv::db::Transaction tx(src.con());
        // 2000 extra rows in a single transaction make the export far larger than the 64 KiB limit
        // below.
        for (qint64 id = 10000; id < 12000; ++id)
            AddTransaction(src.con(), Alpha, 1, id, 1);
        ASSERT_TRUE(tx.commit());
    }
    // First the new file, then the existing one, with the same failing export.
    for (const QString& target : {file, existing}) {
        SCOPED_TRACE(target.toStdString());
        ui.statusTexts.clear();
        ui.messages.clear();
        bool ok = true;
        {
            // The limit holds only inside this block, so the file checks after it run without it.
            FileSizeLimit full(64 * 1024);
            ASSERT_TRUE(full.ok());
            ok = DBIEExportData(src.con(), alpha, 0, true, true, target);
        }
        EXPECT_FALSE(ok);
        ASSERT_FALSE(ui.statusTexts.isEmpty());
        EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("An error occured while exporting the data; nothing was written. "
                                                         "Please check the application log for details."));
        // A failed export shows its reason in the status line and opens no message box.
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(fileHash(existing), existingBefore);
}

// An import that the database refuses half-way (a full disk, another program holding the
// database) stores nothing of the failing set and says which set failed.
TEST_F(QorExportTest, ImportTheDatabaseRefusesSaysSoAndStoresNothingOfTheSet)
{
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    {
        tv::db::Transaction tx(src.con());
        // The extra rows make set 1 too large for the few free pages of the first case.
        for (qint64 id = 10000; id < 12000; ++id)
            AddTransaction(src.con(), Alpha, 1, id, 1);
        ASSERT_TRUE(tx.commit());
    }
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, true, file));
    const QList<cQorExportSet> sets = catalogue(file);

    struct Case {
        const char* what;
        std::function<void(TestDatabase& dst, std::unique_ptr<tv::db::Connection>& holder)> arrange;
    };
    const Case cases[] = {
        {"full disk",
         [](TestDatabase& dst, std::unique_ptr<tv::db::Connection>&) {
             // Allows only 4 pages beyond the current size, far too few for the 2003 transactions
             // of set 1.
             const qint64 pages = dst.con().scalarInt(QStringLiteral("PRAGMA page_count;")).value_or(0);
             ASSERT_TRUE(dst.con().exec(QStringLiteral("PRAGMA max_page_count=%1;").arg(pages + 4)));
         }},
        {"database locked by another program",
         [](TestDatabase& dst, std::unique_ptr<tv::db::Connection>& holder) {
             // A second connection holding BEGIN IMMEDIATE keeps the write lock, so the import
             // cannot write its rows.
             holder = std::make_unique<tv::db::Connection>();
             ASSERT_TRUE(holder->open(dst.path()));
             ASSERT_TRUE(holder->exec(QStringLiteral("BEGIN IMMEDIATE;")));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDatabase dst{false};
        const cEVEChar gamma = LoadChar(dst.con(), AddChar(dst.con(), Gamma));
        std::unique_ptr<tv::db::Connection> holder;
        k.arrange(dst, holder);
        ui.statusTexts.clear();
        ui.messages.clear();
        const cQorImportResult r = DBIEImportData(dst.con(), gamma, file, sets, false, false);
        EXPECT_FALSE(r.ok);
        // Set 1 fails and the journal table also stays empty, so nothing from any set was stored.
        EXPECT_EQ(r.imported, 0);
        ASSERT_FALSE(ui.statusTexts.isEmpty());
        EXPECT_EQ(ui.statusTexts.last(), sets[0].Name() + QStringLiteral(" could not be imported; none of its rows were stored "
                                                                          "(records imported: 0). Please check the application "
                                                                          "log for details."));
        EXPECT_TRUE(ui.messages.isEmpty());
        // Closing the other connection ends its open transaction before the tables are counted.
        holder.reset();
        EXPECT_EQ(Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 0);
        EXPECT_EQ(Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), 0);
    }
}

TEST_F(QorExportTest, ExistingFileThatIsNoExportIsLeftAlone)
{
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    // A text file and an empty file: the export refuses both and leaves their content as it was.
    for (const QByteArray& content : {QByteArray("just some text, not a database\n"), QByteArray()}) {
        const QString other = dir.file(QStringLiteral("notes.txt"));
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        EXPECT_FALSE(DBIEExportData(src.con(), alpha, 0, true, true, other));
        QFile r(other);
        r.open(QIODevice::ReadOnly);
        EXPECT_EQ(r.readAll(), content);
    }
    // A database without the catalogue.
    const QString db = dir.file(QStringLiteral("other.sqlite"));
    {
        tv::db::Connection f;
        ASSERT_TRUE(f.open(db, tv::db::Connection::OpenMode::ReadWriteCreate));
        // A real SQLite database, but one without the export catalogue.
        ASSERT_TRUE(f.exec(QStringLiteral("PRAGMA journal_mode=DELETE; CREATE TABLE notes (t TEXT);")));
    }
    const QByteArray before = fileHash(db);
    EXPECT_FALSE(DBIEExportData(src.con(), alpha, 0, true, true, db));
    EXPECT_EQ(fileHash(db), before);
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("File %1 is not a valid Qor export.").arg(db));
    // The file check tells a database without the catalogue (not an export) from a path with no
    // file at all (missing).
    EXPECT_EQ(DBIEImportFileCheck(db, nullptr), QorFileNotExport);
    EXPECT_EQ(DBIEImportFileCheck(dir.file(QStringLiteral("missing.sqlite")), nullptr), QorFileMissing);
}

TEST_F(QorExportTest, ValidationTexts)
{
    tv::db::Connection& c = src.con();
    const cEVEChar alpha = LoadChar(c, alphaID);
    // The true argument adds a virtual character, whose ids are all zero.
    const cEVEChar virt = LoadChar(c, AddChar(c, {0, 0, "Virtual One", 0, ""}, true));
    struct Case {
        const cEVEChar* ch;
        bool t, j;
        QString file;
        QString message;
        cIECheck::Focus focus;
    } cases[] = {
        {&virt, true, true, file, QStringLiteral("Unable to export data from a virtual character."), cIECheck::Focus::Datasets},
        {&alpha, false, false, file, QStringLiteral("Select at least one dataset."), cIECheck::Focus::Datasets},
        {&alpha, true, false, QStringLiteral(" a.b "), QStringLiteral("No export file specified."), cIECheck::Focus::File},
        {&alpha, false, true, QStringLiteral("a.db"), QString(), cIECheck::Focus::None},
    };
    // The order of the cases shows the order of the checks: virtual character first even with
    // datasets chosen, then datasets, then file. Only a valid request gives an empty message and
    // no focus.
    for (const Case& k : cases) {
        const cIECheck r = DBIEValidateExport(*k.ch, k.t, k.j, k.file);
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(r.focus, k.focus);
    }
    // The export gives the later checks an existing export file.
    ASSERT_TRUE(DBIEExportData(c, alpha, 0, true, false, file));
    const QString missing = dir.file(QStringLiteral("nope.sqlite"));
    // The third argument counts the chosen sets, and 0 gives the dataset message once the file is
    // valid.
    EXPECT_EQ(DBIEValidateImport(alpha, missing, 1).message, QStringLiteral("File %1 not found.").arg(missing));
    const QString other = dir.file(QStringLiteral("other.sqlite"));
    {
        tv::db::Connection f;
        ASSERT_TRUE(f.open(other, tv::db::Connection::OpenMode::ReadWriteCreate));
        ASSERT_TRUE(f.exec(QStringLiteral("CREATE TABLE notes (t TEXT);")));
    }
    EXPECT_EQ(DBIEValidateImport(alpha, other, 1).message, QStringLiteral("File %1 is not a valid Qor export.").arg(other));
    EXPECT_EQ(DBIEValidateImport(alpha, file, 0).message, QStringLiteral("Select at least one dataset."));
    EXPECT_TRUE(DBIEValidateImport(alpha, file, 1).ok());
    EXPECT_EQ(DBIEValidateImport(virt, file, 1).message, QStringLiteral("Unable to import data into a virtual character."));

    // A virtual character owns no rows: an import for it is refused and writes nothing.
    const qint64 rows = Count(c, QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;"));
    // The refusal comes before any row is touched: the row count stays the same.
    const cQorImportResult r = DBIEImportData(c, virt, file, catalogue(file), false, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Unable to import data into a virtual character."));
    EXPECT_EQ(Count(c, QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), rows);
    // Exporting from the virtual character fails as well.
    EXPECT_FALSE(DBIEExportData(c, virt, 0, true, false, file));
}

// The duplicate rules, on the values as they will be stored: a row is skipped when the
// target database holds one with the same key after the reassignment.
TEST_F(QorExportTest, DuplicateRules)
{
    // Sets 1 (transactions 1001 to 1003) and 2 (journal 500 to 502) are imported into a target
    // holding one prepared row per case.
    const cEVEChar alpha = LoadChar(src.con(), alphaID);
    ASSERT_TRUE(DBIEExportData(src.con(), alpha, 0, true, true, file));
    const QList<cQorExportSet> sets = catalogue(file);

    struct Case {
        const char* what;
        std::function<void(tv::db::Connection&)> stored; // rows in the target before the import
        qint64 transactions; // rows of the sets imported
        // Rows of set 2, the journal, that are imported.
        qint64 journal;
    };
    // A transaction counts as a duplicate by id, type and personal or corporation row, even when
    // another character holds it. A journal entry counts as a duplicate only once it matches the
    // entry after its move to Gamma, and only for the same wallet and the same personal or
    // corporation side.
    const Case cases[] = {
        {"empty target", [](tv::db::Connection&) {}, 3, 3},
        {"same transaction key under another character",
         [](tv::db::Connection& c) { AddTransaction(c, Beta, 1, 1001, 1); }, 2, 3},
        {"same transaction id, other type", [](tv::db::Connection& c) { AddTransaction(c, Beta, 1, 1001, 2); }, 3, 3},
        {"same transaction id, corporation row", [](tv::db::Connection& c) { AddTransaction(c, Beta, 2, 1001, 1); }, 3, 3},
        // The journal entry as exported (the exporter's character id) is not the entry as stored.
        {"journal entry under the exporting character", [](tv::db::Connection& c) { AddJournal(c, Alpha, 1, 500, Alpha.charID); }, 3, 3},
        {"journal entry under the importing character", [](tv::db::Connection& c) { AddJournal(c, Gamma, 1, 500); }, 3, 2},
        {"journal entry of another wallet", [](tv::db::Connection& c) { AddJournal(c, Gamma, 1, 500, 0, 0, 1003); }, 3, 3},
        {"journal entry as corporation row", [](tv::db::Connection& c) { AddJournal(c, {3, 7007, "Gamma Trader", 7007, "x"}, 2, 500, 0, 0, 1000); }, 3, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestDatabase dst{false};
        const cEVEChar gamma = LoadChar(dst.con(), AddChar(dst.con(), Gamma));
        // The prepared rows are counted first, so only the rows the import adds are compared.
        k.stored(dst.con());
        const qint64 t0 = Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;"));
        const qint64 j0 = Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;"));
        const cQorImportResult r = DBIEImportData(dst.con(), gamma, file, sets, false, false);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")) - t0, k.transactions);
        EXPECT_EQ(Count(dst.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")) - j0, k.journal);
        // The reported count is exactly the rows added to both tables.
        EXPECT_EQ(r.imported, k.transactions + k.journal);
    }
}

} // namespace
