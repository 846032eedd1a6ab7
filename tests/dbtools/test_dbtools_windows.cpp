// The SQL query window and the maintenance dialog as the user drives them, on a real
// database with the static-data fixture. With TV_DBTOOLS_SCREENSHOTS set to a folder both
// windows are saved there as PNG files at a normal and a small size.
#include "app/DesktopShell.h"
#include "core/CompanionLock.h"
#include "tools/DBMaintenance.h"
#include "ui/frmDBMaintenance.h"
#include "ui/frmSQLQuery.h"
#include "ui/grid/Grid.h"

#include "DbToolsTestUtil.h"
#include "support/AppTestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QMdiArea>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextCursor>

namespace {

void saveShot(QWidget& w, const QString& name, QSize size)
{
    // Nothing is drawn or written unless TV_DBTOOLS_SCREENSHOTS names a folder, so without it a
    // test calling this only runs its other checks. Otherwise the widget is resized and shown,
    // which stays in effect for whatever the test does afterwards.
    const QString dir = qEnvironmentVariable("TV_DBTOOLS_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    w.resize(size);
    w.show();
    // Queued resize, layout and paint events are handled before grab() renders the widget, so the
    // picture shows the new size.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(name)));
}

// Each test gets a new AppEnv with 30 wallet rows and a query window of its own, so results,
// message lists and previous-query entries never carry over between tests.
class SQLWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tv::test::FillWalletRows(env.con(), 30);
        // The window is taken over by the unique_ptr; a null result stops SetUp before any test
        // body uses it.
        w.reset(OpenSQLQuery());
        ASSERT_TRUE(w);
    }
    // The same path a user takes: the text goes into the query box and the OK button runs it.
    // Results show up in the grid, in env.ui.messages or in the status bar.
    void run(const QString& sql)
    {
        w->txtQuery->setPlainText(sql);
        w->cmdOK->click();
    }
    tv::test::AppEnv env;
    // Declared after env, so it is destroyed first and the window never outlives the environment
    // it uses.
    std::unique_ptr<frmSQLQuery> w;
};

TEST_F(SQLWindow, StatementsGiveAGridOrAMessage)
{
    // Only the sign of rows is used to pick the branch. A non-negative value means a grid whose
    // size comes from the count read below.
    struct Case {
        const char* sql;
        int rows;             // data rows in the grid; -1: an error message instead
        const char* message;  // part of the message
    };
    const Case cases[] = {
        {"SELECT typeID, typeName FROM invTypes WHERE typeID < 40 ORDER BY typeID", 0 /* counted below */, ""},
        {"SELEC * FROM invTypes", -1, "frmSQLQuery:cmdOK_Click->1, SQLite, near \"SELEC\": syntax error"},
        {"SELECT * FROM noSuchTable", -1, "frmSQLQuery:cmdOK_Click->1, SQLite, no such table: noSuchTable"},
        {"", -1, "frmSQLQuery:cmdOK_Click->0, Tallyvane, The query is empty."},
        {"SELECT 1; SELECT 2", -1, "more than one statement"},
    };
    // The expected grid size is read from the fixture's own data instead of being fixed in the
    // test.
    const qint64 items = env.count(QStringLiteral("SELECT COUNT(*) FROM invTypes WHERE typeID < 40;"));
    ASSERT_GT(items, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // A grid from an earlier run is emptied first.
        run(QStringLiteral("SELECT * FROM mvnav_tValueLookup"));
        ASSERT_GT(w->fgrdSQLQuery->Rows(), 1);
        // Cleared so that the size check below counts only the message from this case.
        env.ui.messages.clear();
        run(QString::fromUtf8(c.sql));
        if (c.rows < 0) {
            // A refused or failing statement gives exactly one warning. It also sets a fixed
            // status text and leaves the grid with at most its header row.
            ASSERT_EQ(env.ui.messages.size(), 1);
            EXPECT_TRUE(env.ui.messages[0].text.contains(QString::fromUtf8(c.message))) << env.ui.messages[0].text.toStdString();
            EXPECT_EQ(env.ui.messages[0].title, QStringLiteral("Invalid query"));
            EXPECT_EQ(env.ui.messages[0].icon, IUserInterface::Icon::Warning);
            EXPECT_EQ(w->stbSQLQuery->currentMessage(), QStringLiteral("This query returned an error!"));
            EXPECT_LE(w->fgrdSQLQuery->Rows(), 1);
        } else {
            EXPECT_TRUE(env.ui.messages.isEmpty());
            // Rows() counts the header row too: N data rows give N + 1.
            EXPECT_EQ(w->fgrdSQLQuery->Rows(), int(items) + 1);
            // Row 0 is the header and holds the result's column names.
            EXPECT_EQ(w->fgrdSQLQuery->TextMatrix(0, 1), QStringLiteral("typeName"));
        }
        // Listed under the previous queries, failed or not.
        EXPECT_GE(w->cboPrevQuery->findText(QString::fromUtf8(c.sql)), 0);
    }
    // Running the same text again adds no second entry.
    const int listed = w->cboPrevQuery->count();
    // This text is already in the list from the loop, so an unchanged count shows that duplicates
    // are not added.
    run(QString::fromUtf8(cases[1].sql));
    EXPECT_EQ(w->cboPrevQuery->count(), listed);
    // An entry chosen goes back into the query box.
    w->cboPrevQuery->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which QComboBox sends only on a user's choice,
    // so the signal is emitted by hand.
    emit w->cboPrevQuery->activated(0);
    EXPECT_EQ(w->txtQuery->toPlainText(), w->cboPrevQuery->itemText(0));
}

TEST_F(SQLWindow, AmountsShowAsISKAndTheGridIsReadOnly)
{
    // LIMIT 3 plus the header row gives the 4 grid rows checked next.
    run(QStringLiteral("SELECT TransactionID, Price FROM mvnav_tWalletTransactions ORDER BY TransactionID LIMIT 3"));
    ASSERT_EQ(w->fgrdSQLQuery->Rows(), 4);
    // 2 * 10000 + 1234 units of 1/10000 ISK.
    EXPECT_EQ(w->fgrdSQLQuery->TextMatrix(3, 1), QStringLiteral("2.12 ISK"));
    EXPECT_EQ(w->fgrdSQLQuery->TextMatrix(3, 0), QStringLiteral("1000002"));
    // The user cannot edit any cell of a result.
    EXPECT_EQ(w->fgrdSQLQuery->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The next result with as many columns has no amount column: no ISK there.
    run(QStringLiteral("SELECT TransactionID, Quantity FROM mvnav_tWalletTransactions ORDER BY TransactionID LIMIT 3"));
    // The column count and position are the same as in the previous result. The amount format
    // therefore follows the column's content and is not kept from the column position of the
    // previous result.
    EXPECT_FALSE(w->fgrdSQLQuery->TextMatrix(3, 1).contains(QStringLiteral("ISK")));
}

TEST_F(SQLWindow, ChangingStatementsNeedConfirmationNamingTheirKind)
{
    const qint64 rows = env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;"));
    // The scripted UI gives these answers in order to the questions the window asks.
    env.ui.answers = {IUserInterface::No};
    // With "No" the DELETE does not run, which the unchanged row count below confirms.
    run(QStringLiteral("DELETE FROM mvnav_tWalletJournal"));
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_TRUE(env.ui.messages[0].text.contains(QStringLiteral("DELETE statement")));
    EXPECT_EQ(env.ui.messages[0].buttons, IUserInterface::Buttons::YesNo);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal;")), rows);

    env.ui.answers = {IUserInterface::Yes};
    // With "Yes" the statement runs and changes exactly one row.
    run(QStringLiteral("UPDATE mvnav_tWalletJournal SET reason = 'x' WHERE refID = 5000001"));
    EXPECT_TRUE(env.ui.messages.last().text.contains(QStringLiteral("UPDATE statement")));
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal WHERE reason = 'x';")), 1);
    // A changing statement leaves no data rows in the grid.
    EXPECT_LE(w->fgrdSQLQuery->Rows(), 1);
    // Reading needs no question; transaction statements are refused.
    env.ui.messages.clear();
    run(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletJournal"));
    EXPECT_TRUE(env.ui.messages.isEmpty());
    // BEGIN is refused like an invalid query, and the connection is left outside any transaction.
    run(QStringLiteral("BEGIN TRANSACTION"));
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_EQ(env.ui.messages[0].title, QStringLiteral("Invalid query"));
    EXPECT_FALSE(env.con().inTransaction());
}

TEST_F(SQLWindow, AMillionRowResultIsCappedWithAMessage)
{
    // The recursive CTE yields 1,000,000 rows, ten times the cap named in the status text.
    run(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
                       "SELECT x, 'row number ' || x AS label FROM n"));
    EXPECT_TRUE(env.ui.messages.isEmpty());
    // The grid holds the header plus MaxResultRows data rows. The message goes to the status bar,
    // not to a dialog, which is why the message list stays empty.
    EXPECT_EQ(w->fgrdSQLQuery->Rows(), frmSQLQuery::MaxResultRows + 1);
    EXPECT_TRUE(w->fgrdSQLQuery->Model().Data().truncated());
    EXPECT_TRUE(w->stbSQLQuery->currentMessage().contains(QStringLiteral("only the first 100,000 rows")))
        << w->stbSQLQuery->currentMessage().toStdString();
    // Data row r holds x = r, since row 0 is the header. The last row shown is therefore "row
    // number 100000", which matches the 100,000 cap.
    EXPECT_EQ(w->fgrdSQLQuery->TextMatrix(frmSQLQuery::MaxResultRows, 1), QStringLiteral("row number 100000"));
    // The connection is usable afterwards (the capped statement was ended).
    run(QStringLiteral("SELECT COUNT(*) FROM invTypes"));
    EXPECT_EQ(w->fgrdSQLQuery->Rows(), 2);
    EXPECT_FALSE(w->fgrdSQLQuery->Model().Data().truncated());
}

TEST_F(SQLWindow, ListsSaveAndLoad)
{
    // Tables from the catalogue; a click lists the columns and copies the name.
    ASSERT_GT(w->lstTables->count(), 10);
    const auto tables = w->lstTables->findItems(QStringLiteral("mvnav_tMarketAlert"), Qt::MatchExactly);
    ASSERT_EQ(tables.size(), 1);
    w->lstTables->setCurrentItem(tables[0]);
    // Setting the current item does not run the click handler, so the handler is called directly
    // with that item.
    w->lstTables_Click(tables[0]);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("mvnav_tMarketAlert"));
    ASSERT_GT(w->lstFields->count(), 5);
    // Columns are listed in table order; in this table orderID is the last one.
    QListWidgetItem* orderID = w->lstFields->item(w->lstFields->count() - 1);
    EXPECT_EQ(orderID->text(), QStringLiteral("orderID"));
    w->lstFields_Click(orderID);
    EXPECT_EQ(w->stbSQLQuery->currentMessage(), QStringLiteral("Column type: adNumeric, Precision: 18, Numeric scale:0"));
    // Item 3 is a text column; its status text has no precision or scale.
    w->lstFields_Click(w->lstFields->item(3));
    EXPECT_EQ(w->stbSQLQuery->currentMessage(), QStringLiteral("Column type: adVarWChar"));

    // A double-click inserts at the cursor, only into a query that is not empty.
    w->txtQuery->clear();
    // Nothing is inserted into an empty query box.
    w->InsertName(QStringLiteral("orderID"));
    EXPECT_TRUE(w->txtQuery->toPlainText().isEmpty());
    w->txtQuery->setPlainText(QStringLiteral("SELECT  FROM x"));
    QTextCursor cur = w->txtQuery->textCursor();
    // Position 7 lies between the two spaces after "SELECT". Inserting the 7-letter name there
    // gives "SELECT orderID FROM x".
    cur.setPosition(7);
    w->txtQuery->setTextCursor(cur);
    w->InsertName(QStringLiteral("orderID"));
    EXPECT_EQ(w->txtQuery->toPlainText(), QStringLiteral("SELECT orderID FROM x"));
    // After the insertion the cursor is at the end of the text, position 21, and not just after
    // the name at 14.
    EXPECT_EQ(w->txtQuery->textCursor().position(), w->txtQuery->toPlainText().size());

    // Saved with a line end and the default extension; loaded back as it is.
    tv::test::TempDir dir;
    // The save dialog is scripted to return this path without an extension, so the window appends
    // ".sql" itself.
    env.ui.saveResult = dir.file(QStringLiteral("my query"));
    w->cmdSaveQuery->click();
    const QString saved = dir.file(QStringLiteral("my query.sql"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(tv::test::ReadTextFile(saved), QStringLiteral("SELECT orderID FROM x\n"));
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Query saved as ") + saved));
    EXPECT_TRUE(env.ui.browseTitles.contains(QStringLiteral("Save query as")));
    // The same name again: the file with the extension exists, so the user is asked first;
    // "No" keeps it as it is, "Yes" replaces it.
    w->txtQuery->setPlainText(QStringLiteral("SELECT 2"));
    env.ui.messages.clear();
    // The file already exists, so the overwrite question comes first; "No" leaves its content
    // unchanged.
    env.ui.answers = {tv::test::ScriptedUi::No};
    w->cmdSaveQuery->click();
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_TRUE(env.ui.messages[0].text.contains(QStringLiteral("already exists")));
    EXPECT_EQ(tv::test::ReadTextFile(saved), QStringLiteral("SELECT orderID FROM x\n"));
    env.ui.answers = {tv::test::ScriptedUi::Yes};
    w->cmdSaveQuery->click();
    EXPECT_EQ(tv::test::ReadTextFile(saved), QStringLiteral("SELECT 2\n"));
    // The first text is written back, again answering "Yes" because the file now exists, so the
    // load below has a known content.
    w->txtQuery->setPlainText(QStringLiteral("SELECT orderID FROM x"));
    env.ui.answers = {tv::test::ScriptedUi::Yes};
    w->cmdSaveQuery->click();
    w->txtQuery->clear();
    // The load dialog is scripted to return the saved file.
    env.ui.browseResult = saved;
    w->cmdLoadQuery->click();
    // The loaded text keeps the line end that the save added.
    EXPECT_EQ(w->txtQuery->toPlainText(), QStringLiteral("SELECT orderID FROM x\n"));
    EXPECT_TRUE(env.ui.browseTitles.contains(QStringLiteral("Load SQL query")));
    // An empty query is not saved; a missing file loads nothing.
    w->txtQuery->setPlainText(QStringLiteral("   "));
    env.ui.browseTitles.clear();
    w->cmdSaveQuery->click();
    EXPECT_TRUE(env.ui.browseTitles.isEmpty());
    env.ui.browseResult = dir.file(QStringLiteral("missing.sql"));
    // A path to a missing file leaves the query box unchanged.
    w->cmdLoadQuery->click();
    EXPECT_EQ(w->txtQuery->toPlainText(), QStringLiteral("   "));
}

TEST_F(SQLWindow, Screenshot)
{
    run(QStringLiteral("SELECT t.TransactionDateTime, i.typeName, t.Quantity, t.Price, t.ClientName FROM mvnav_tWalletTransactions t "
                       "JOIN invTypes i ON i.typeID = t.TypeID ORDER BY t.TransactionDateTime DESC"));
    // Row 6 is picked if the list is long enough, otherwise row 0. A table is always selected, so
    // the column list is filled in the picture.
    w->lstTables->setCurrentRow(w->lstTables->count() > 6 ? 6 : 0);
    w->lstTables_Click(w->lstTables->currentItem());
    saveShot(*w, QStringLiteral("frmSQLQuery.png"), QSize(1100, 700));
    saveShot(*w, QStringLiteral("frmSQLQuery-small.png"), QSize(640, 420));
}

// The maintenance dialog with its hooks recorded.
class MaintenanceDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set on the helper class and not on the dialog, so it applies to every dialog made
        // afterwards.
        frmDBMaintenanceHelper::PurgePauseMs = 0;
        tv::test::FillWalletRows(env.con(), 200);
        // One account, one character and one reference-data row. The reset test expects the first
        // two to be removed and the reference row to remain.
        ASSERT_TRUE(env.exec(QStringLiteral(
            "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName) VALUES (0, 'Main');"
            "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName) VALUES (0, 90000001, 'Pilot');"
            "INSERT INTO mvnav_tRefType (refTypeName, refTypeID) VALUES ('Player Trading', 1);")));
        // Only the program's connection holds the file.
        env.db.con().close();
        // Each hook appends to calls, so tests can check which shell actions ran and in what
        // order.
        dlg.Hooks.SuspendTimers = [this](bool s) { calls.append(s ? QStringLiteral("suspend") : QStringLiteral("resume")); };
        dlg.Hooks.CloseOtherWindows = [this] { calls.append(QStringLiteral("close")); };
        dlg.Hooks.RefreshCharacterPanel = [this] { calls.append(QStringLiteral("refresh")); };
        // Reports no companion program, so the dialog is never blocked by one unless a test
        // changes this hook.
        dlg.Hooks.CompanionRunning = [] { return false; };
    }
    tv::test::AppEnv env{tv::test::AppEnv::LogConnection::App, tv::test::AppEnv::CurrentAccount::Empty};
    // Declared after env, so the dialog is destroyed before the environment.
    frmDBMaintenance dlg;
    QStringList calls;
};

TEST_F(MaintenanceDialog, CompactsAndReportsTheSizes)
{
    ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tWalletJournal;")));
    // Option 0 is compaction, which uses neither date picker.
    dlg.optDBMaintenanceType[0]->setChecked(true);
    EXPECT_FALSE(dlg.dtpWTOlderThan->isEnabled());
    dlg.cmdGo->click();
    ASSERT_FALSE(env.ui.messages.isEmpty());
    const auto& m = env.ui.messages.last();
    EXPECT_EQ(m.title, QStringLiteral("Result"));
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Done compacting database.\n\nFile size old: "))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral(" Byte\nFile size new: ")));
    // Compaction stops the timers, closes the other windows and restarts the timers, in that
    // order. The character panel is not refreshed.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("suspend"), QStringLiteral("close"), QStringLiteral("resume")}));
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Compacting database ...")));
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Done compacting database."));
    // The program's connection is open again after compaction, and the wallet rows are all still
    // there.
    EXPECT_TRUE(env.app->DBCon()->isOpen());
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 200);
    EXPECT_FALSE(dlg.IsRunning);
}

TEST_F(MaintenanceDialog, AFailedCompactionSaysSoAndRestartsTheTimers)
{
    // Creating a folder below the temporary path makes that path a directory, so compaction cannot
    // use it as its temporary file.
    QDir().mkpath(tv::tools::CompactTempPath(env.app->DataSource()) + QStringLiteral("/blocked"));
    dlg.optDBMaintenanceType[0]->setChecked(true);
    dlg.cmdGo->click();
    // The timers are restarted even when compaction fails, and the database stays open with its
    // data.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("suspend"), QStringLiteral("close"), QStringLiteral("resume")}));
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("An error occured while compacting the database!")));
    ASSERT_FALSE(env.ui.messages.isEmpty());
    EXPECT_TRUE(env.ui.messages.last().text.contains(QStringLiteral("temporary file")));
    EXPECT_TRUE(env.app->DBCon()->isOpen());
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 200);
}

TEST_F(MaintenanceDialog, DeletesOlderRowsAfterTheQuestion)
{
    // Option 1 enables only the transactions date picker; the journal picker stays disabled.
    dlg.optDBMaintenanceType[1]->setChecked(true);
    EXPECT_TRUE(dlg.dtpWTOlderThan->isEnabled());
    EXPECT_FALSE(dlg.dtpWJOlderThan->isEnabled());
    // The zero date of the picker deletes nothing.
    EXPECT_EQ(dlg.dtpWTOlderThan->date(), QDate(1899, 12, 30));
    env.ui.answers = {IUserInterface::Yes};
    // The question is asked and answered "Yes", but with the picker's initial date no row is old
    // enough to be deleted.
    dlg.cmdGo->click();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 200);
    ASSERT_EQ(env.ui.messages.size(), 1);
    EXPECT_TRUE(env.ui.messages[0].text.startsWith(QStringLiteral("Delete all wallet transactions older than ")));
    EXPECT_TRUE(env.ui.messages[0].text.endsWith(
        QStringLiteral("?\n\nThis will delete *all* transactions from *all* accounts and *all* characters.")));
    EXPECT_EQ(env.ui.messages[0].title, QStringLiteral("Confirm deletion"));
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Done deleting wallet transactions."));

    // With this date, half of the 200 fixture rows are older. "No" keeps all of them, and "Yes"
    // leaves 100.
    dlg.dtpWTOlderThan->setDate(QDate(2011, 1, 1));
    env.ui.answers = {IUserInterface::No};
    dlg.cmdGo->click();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 200);
    env.ui.answers = {IUserInterface::Yes};
    dlg.cmdGo->click();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions;")), 100);

    // Option 4 deletes all assets and has no date to choose.
    dlg.optDBMaintenanceType[4]->setChecked(true);
    ASSERT_TRUE(env.exec(QStringLiteral("INSERT INTO mvnav_tAssets (itemID, typeID) VALUES (11, 34);")));
    env.ui.answers = {IUserInterface::Yes};
    dlg.cmdGo->click();
    EXPECT_EQ(env.ui.messages.last().text,
              QStringLiteral("Delete all assets?\n\nThis will delete *all* assets from *all* accounts and *all* characters."));
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets;")), 0);
    EXPECT_EQ(env.ui.statusTexts.last(), QStringLiteral("Done deleting assets."));
    // None of the deletions stop the timers, close windows or refresh the character panel.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MaintenanceDialog, OlderThanADayWhoseMidnightTheClocksSkipDeletesTheDaysBeforeIt)
{
    // The clocks went from 00:00 to 01:00 on the chosen day: its local midnight does not exist,
    // but the stored dates are compared as they read.
    tv::test::ZoneWithoutMidnight zone(3);
    const QString day = zone.Day().toString(QStringLiteral("yyyy-MM-dd"));
    const QString before = zone.Day().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(env.exec(QStringLiteral("DELETE FROM mvnav_tWalletTransactions; DELETE FROM mvnav_tWalletJournal;"
                                        "INSERT INTO mvnav_tWalletTransactions (TransactionID, TransactionDateTime) "
                                        "VALUES (1, '%1 23:59:59'), (2, '%2 00:30:00');"
                                        "INSERT INTO mvnav_tWalletJournal (refID, journalDateTime) VALUES "
                                        "(1, '%1 23:59:59'), (2, '%2 00:30:00');")
                             .arg(before, day)));
    struct Case {
        int option;
        QDateEdit* picker;
        const char* table;
        const char* idColumn;
    } cases[] = {
        {1, dlg.dtpWTOlderThan, "mvnav_tWalletTransactions", "TransactionID"},
        {2, dlg.dtpWJOlderThan, "mvnav_tWalletJournal", "refID"},
    };
    // The same check runs for the transactions picker and for the journal picker.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        dlg.optDBMaintenanceType[c.option]->setChecked(true);
        c.picker->setDate(zone.Day());
        env.ui.answers = {IUserInterface::Yes};
        dlg.cmdGo->click();
        const auto rowsWithId = [&](int id) {
            return env.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3;")
                                 .arg(QLatin1String(c.table), QLatin1String(c.idColumn))
                                 .arg(id));
        };
        // Only the row from the day before is deleted. The row inside the skipped hour stays,
        // because stored times are compared as text and not as local times.
        EXPECT_EQ(rowsWithId(1), 0) << "the day before is older";
        EXPECT_EQ(rowsWithId(2), 1) << "the chosen day itself stays";
    }
}

TEST_F(MaintenanceDialog, NukeKeepsReferenceDataAndClearsTheCurrentAccount)
{
    // Gives the current character an ID, so the reset can be seen clearing it.
    env.app->CurrentChar->ID = 1;
    dlg.optDBMaintenanceType[6]->setChecked(true);
    env.ui.answers = {IUserInterface::Yes};
    dlg.cmdGo->click();
    // The first message is the confirmation with an error icon, and the last message reports the
    // result.
    ASSERT_GE(env.ui.messages.size(), 2);
    EXPECT_EQ(env.ui.messages[0].title, QStringLiteral("Please confirm database reset"));
    EXPECT_EQ(env.ui.messages[0].icon, IUserInterface::Icon::Error);
    EXPECT_TRUE(env.ui.messages[0].text.startsWith(QStringLiteral("WARNING!\n\nThis action will delete ALL user data")));
    EXPECT_EQ(env.ui.messages.last().text, QStringLiteral("All data has been deleted."));
    EXPECT_TRUE(env.ui.statusTexts.contains(QStringLiteral("Purging table mvnav_tEVEAPIKeys ...")));
    // The user tables are emptied; the reference-data row from SetUp, the one row in mvnav_tDBInfo
    // and the static tables are kept.
    for (const char* t : {"mvnav_tEVEAPIKeys", "mvnav_tEVEChar", "mvnav_tWalletTransactions", "mvnav_tWalletJournal"})
        EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tRefType;")), 1);
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tDBInfo;")), 1);
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tValueLookup;")), 0);
    EXPECT_GT(env.count(QStringLiteral("SELECT COUNT(*) FROM invTypes;")), 0);
    EXPECT_FALSE(env.app->CurrentChar->IsValid());
    EXPECT_TRUE(calls.contains(QStringLiteral("refresh")));
    // Every suspension of the timers during the reset is matched by a restart.
    EXPECT_EQ(calls.count(QStringLiteral("suspend")), calls.count(QStringLiteral("resume")));
    EXPECT_TRUE(env.app->DBCon()->isOpen());
}

TEST_F(MaintenanceDialog, NukeAnsweredNoKeepsEverything)
{
    // Answering "No" to the reset leaves the data in place and calls none of the hooks.
    dlg.optDBMaintenanceType[6]->setChecked(true);
    env.ui.answers = {IUserInterface::No};
    dlg.cmdGo->click();
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys;")), 1);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MaintenanceDialog, RefusedWhileTheCompanionDownloaderRuns)
{
    // With the hook empty, the dialog falls back on its own check, which here sees the lock file
    // taken below.
    dlg.Hooks.CompanionRunning = {};
    // Another program's retrieval holds the lock of this database.
    QLockFile other(cCompanionLock::LockPathFor(env.app->DataSource()));
    ASSERT_TRUE(other.tryLock());
    // The state is checked when the dialog is shown: the Go button is disabled and a warning is
    // visible.
    dlg.show();
    EXPECT_FALSE(dlg.cmdGo->isEnabled());
    EXPECT_TRUE(dlg.lblWarning->isVisible());
    EXPECT_EQ(dlg.lblWarning->text(), QStringLiteral("DB maintenance not possible while QorAutoData is running."));
    EXPECT_EQ(env.ui.statusTexts.last(),
              QStringLiteral("Qor Dodozizorevedi running. Please exit the autodownloader before performing maintenance tasks."));
    dlg.optDBMaintenanceType[6]->setChecked(true);
    env.ui.answers = {IUserInterface::Yes};
    // Clicking a disabled button does nothing, so the slot is called directly. The slot itself
    // refuses too: no question is asked and nothing is deleted.
    dlg.cmdGo_Click();
    EXPECT_TRUE(env.ui.messages.isEmpty());
    EXPECT_EQ(env.count(QStringLiteral("SELECT COUNT(*) FROM mvnav_tEVEAPIKeys;")), 1);
    saveShot(dlg, QStringLiteral("frmDBMaintenance-companion.png"), dlg.sizeHint());
    other.unlock();
    dlg.hide();
    // Hiding and showing again repeats the check after the lock is released, which enables the
    // button again.
    dlg.show();
    EXPECT_TRUE(dlg.cmdGo->isEnabled());
    EXPECT_FALSE(dlg.lblWarning->isVisible());
    saveShot(dlg, QStringLiteral("frmDBMaintenance.png"), dlg.sizeHint());
    saveShot(dlg, QStringLiteral("frmDBMaintenance-small.png"), dlg.minimumSizeHint());
}

} // namespace

namespace {

// The shell's hooks: every running timer of the main window and the character panel stops
// for the task and runs again afterwards; the child windows close.
TEST(MaintenanceHooks, SuspendAndRestartTheTimersAndCloseTheWindows)
{
    tv::test::AppEnv env(tv::test::AppEnv::LogConnection::App, tv::test::AppEnv::CurrentAccount::Empty);
    frmMDIMain main;
    // The panel is a child of main and is deleted with it.
    auto* panel = new frmMain(&main);
    main.SetCharacterPanel(panel);
    // Started by hand so the test can see the panel's timer stop and start again.
    panel->timRefresh->start();
    main.AddChild(OpenSQLQuery(&main));
    ASSERT_EQ(main.MdiArea()->subWindowList().size(), 1);
    // The main window's timer already runs, so suspending it can be observed.
    ASSERT_TRUE(main.timMutex()->isActive());
    const cMaintenanceHooks hooks = MaintenanceHooks(&main, panel);
    hooks.SuspendTimers(true);
    EXPECT_FALSE(main.timMutex()->isActive());
    EXPECT_FALSE(panel->timRefresh->isActive());
    hooks.CloseOtherWindows();
    // Runs pending deferred deletions, so any window removed through deleteLater is gone before
    // the list is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty());
    // Resuming restarts both timers, including the panel timer that was started by hand.
    hooks.SuspendTimers(false);
    EXPECT_TRUE(main.timMutex()->isActive());
    EXPECT_TRUE(panel->timRefresh->isActive());
}

} // namespace
