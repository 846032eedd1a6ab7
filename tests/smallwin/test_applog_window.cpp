// The application log window: listing, truncation, emptying and the export file.
#include "SmallWinTestUtil.h"
#include "support/ScriptedUi.h"
#include "ui/frmApplicationLog.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv::test;
namespace H = frmApplicationLogHelper;

namespace {

// Writes a row straight into the table with a chosen ID and date, so tests control what the window
// lists. An ASSERT inside this void helper returns only from the helper.
void AddEntry(tv::db::Connection& con, qint64 id, const QString& date, int event, const QString& msg)
{
    auto s = con.prepare(QStringLiteral("INSERT INTO tApplicationLog (ID, LogDate, LogEvent, LogMsg) VALUES (?, ?, ?, ?);"));
    s.bindAll(id, date, event, msg);
    ASSERT_TRUE(s.exec()) << con.errors().join(u'\n').toStdString();
}

// Returns the IDs left in the table, in ascending order, for checking what a truncation kept.
QList<qint64> LogIDs(tv::db::Connection& con)
{
    QList<qint64> ids;
    auto s = con.prepare(QStringLiteral("SELECT ID FROM tApplicationLog ORDER BY ID;"));
    while (s.step())
        ids.append(s.int64(0));
    return ids;
}

} // namespace

TEST(ApplicationLogWindow, EmptyLogGivesEmptyListWithoutSelection)
{
    TestDatabase db(false);
    // ScriptedUi collects status texts and message boxes and hands out queued answers. Later tests
    // read these through statusTexts, messages and answers.
    ScriptedUi ui;
    frmApplicationLog w(db.con());
    H::FillLVWLog(w);
    EXPECT_EQ(w.lvwLog->topLevelItemCount(), 0);
    EXPECT_EQ(w.lvwLog->currentItem(), nullptr);
    EXPECT_EQ(w.lvwLog->columnCount(), 5);
    EXPECT_EQ(w.lvwLog->headerItem()->text(2), QStringLiteral("Event ID"));
    EXPECT_TRUE(w.txtDescription->toPlainText().isEmpty());
    // With no entries the ID width is 1 digit.
    EXPECT_EQ(db.log().IDDigits(), 1);
}

TEST(ApplicationLogWindow, ListShowsPaddedIdsEventNamesAndFlatDescriptions)
{
    TestDatabase db(false);
    ScriptedUi ui;
    AddEntry(db.con(), 7, QStringLiteral("2016-06-07 12:00:00"), 9001, QStringLiteral("Application started."));
    AddEntry(db.con(), 12, QStringLiteral("2016-06-07 12:00:01"), 1001, QStringLiteral("line one\nline two\r\nline three"));
    AddEntry(db.con(), 101, QStringLiteral("2016-06-07 12:00:02"), 7, QStringLiteral("odd"));
    frmApplicationLog w(db.con());
    H::FillLVWLog(w);
    ASSERT_EQ(w.lvwLog->topLevelItemCount(), 3);
    QTreeWidgetItem* second = w.lvwLog->topLevelItem(1);
    // IDs are zero-padded to the width of the largest ID. 101 has three digits, so 7 shows as
    // "007".
    EXPECT_EQ(w.lvwLog->topLevelItem(0)->text(H::ColID), QStringLiteral("007"));
    EXPECT_EQ(second->text(H::ColID), QStringLiteral("012"));
    EXPECT_EQ(second->text(H::ColDate), QStringLiteral("2016-06-07 12:00:01"));
    // Event 1001 is named ApplicationError, while event 7 has no name and shows <Unknown/Other>.
    EXPECT_EQ(second->text(H::ColEvent), QStringLiteral("ApplicationError"));
    // Both \n and \r\n line breaks become ", " in the list, and the tooltip shows the same
    // flattened text.
    EXPECT_EQ(second->text(H::ColDescription), QStringLiteral("line one, line two, line three"));
    EXPECT_EQ(second->toolTip(H::ColDescription), second->text(H::ColDescription));
    // The second row carries 2 here, not its ID 12.
    EXPECT_EQ(second->data(H::ColID, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(w.lvwLog->topLevelItem(2)->text(H::ColEvent), QStringLiteral("<Unknown/Other>"));
    // First entry selected, its text in the description box; a click shows another.
    EXPECT_EQ(w.lvwLog->currentItem(), w.lvwLog->topLevelItem(0));
    EXPECT_EQ(w.txtDescription->toPlainText(), QStringLiteral("Application started."));
    w.lvwLog->setCurrentItem(second);
    EXPECT_EQ(w.txtDescription->toPlainText(), QStringLiteral("line one, line two, line three"));

    // Column click (a real mouse click on the header): event ids sort as numbers, ascending
    // first; a second click reverses, a third goes back.
    w.show();
    // The window must be exposed so header sections have real positions for the clicks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QHeaderView* header = w.lvwLog->header();
    const auto click = [&](int col) {
        // Clicks the middle of the section, vertically centred in the header.
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    const auto firstEventID = [&] { return w.lvwLog->topLevelItem(0)->text(H::ColEventID); };
    click(H::ColEventID);
    // A numeric sort gives 7, 1001, 9001. A text sort would have put "1001" first.
    EXPECT_EQ(firstEventID(), QStringLiteral("7"));
    EXPECT_EQ(w.lvwLog->topLevelItem(2)->text(H::ColEventID), QStringLiteral("9001"));
    click(H::ColEventID);
    EXPECT_EQ(firstEventID(), QStringLiteral("9001"));
    click(H::ColEventID);
    EXPECT_EQ(firstEventID(), QStringLiteral("7"));
    // Another column sorts ascending by it.
    click(H::ColID);
    EXPECT_EQ(w.lvwLog->topLevelItem(0)->text(H::ColID), QStringLiteral("007"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST(ApplicationLogWindow, TruncateKeepsTheNewestMinRecordsPlusOne)
{
    TestDatabase db(false);
    ScriptedUi ui;
    {
        tv::db::Transaction tx(db.con());
        // The 500 rows are inserted in one transaction, committed before the window opens.
        for (int id = 1; id <= 500; ++id)
            AddEntry(db.con(), id, QStringLiteral("2016-06-07 12:00:00"), 1, QStringLiteral("entry"));
        tx.commit();
    }
    frmApplicationLog w(db.con());
    w.Settings.AppLogMinRecords = 100;
    // MinRecords 100 with a maximum ID of 500 deletes IDs below 400, that is 1 to 399. That leaves
    // 400 to 500, which is 101 rows.
    EXPECT_EQ(H::TruncateLog(w), 399);
    const QList<qint64> ids = LogIDs(db.con());
    ASSERT_EQ(ids.size(), 101);
    EXPECT_EQ(ids.first(), 400);
    EXPECT_EQ(ids.last(), 500);
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("399 log entries deleted."));

    // The menu command refreshes the list; a second truncation has nothing to delete.
    w.mnuLogTruncate->trigger();
    // The maximum ID is still 500, so nothing lies below 400 any more.
    EXPECT_EQ(ui.statusTexts.contains(QStringLiteral("0 log entries deleted.")), true);
    EXPECT_EQ(w.lvwLog->topLevelItemCount(), 101);
}

TEST(ApplicationLogWindow, TruncateWritesTheStatementWhileTracing)
{
    TestDatabase db(false);
    ScriptedUi ui;
    for (int id = 1; id <= 5; ++id)
        AddEntry(db.con(), id, QStringLiteral("2016-06-07 12:00:00"), 1, QStringLiteral("entry"));
    // At trace level 1 the log records executed statements as event 103, which the query below
    // looks for.
    db.log().SetTraceLevel(1);
    frmApplicationLog w(db.con());
    w.Settings.AppLogMinRecords = 2;
    // The trace entries of the command itself count among the newest.
    EXPECT_GT(H::TruncateLog(w), 0);
    // The DELETE text with the configured 2 must appear exactly once among the trace entries.
    auto s = db.con().prepare(QStringLiteral("SELECT COUNT(*) FROM tApplicationLog WHERE LogEvent = 103 AND LogMsg = ?;"));
    s.bind(1, QStringLiteral("DELETE FROM tApplicationLog WHERE (ID < (SELECT MAX(ID) FROM tApplicationLog) - 2);"));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.int64(0), 1);
}

TEST(ApplicationLogWindow, EmptyLogKeepsOnlyTheTraceEntryWhileTracing)
{
    // The same steps run with tracing off and on, each in a fresh database.
    for (const int level : {0, 1}) {
        TestDatabase db(false);
        ScriptedUi ui;
        AddEntry(db.con(), 1, QStringLiteral("2016-06-07 12:00:00"), 9001, QStringLiteral("old"));
        db.log().SetTraceLevel(level);
        frmApplicationLog w(db.con());
        H::FillLVWLog(w);
        // Emptying removes every row. At level 1 the "cleared by user" note is the only row left
        // afterwards, and the old entry is gone.
        w.mnuLogEmpty->trigger();
        if (level == 0) {
            EXPECT_EQ(w.lvwLog->topLevelItemCount(), 0);
        } else {
            bool found = false;
            for (int i = 0; i < w.lvwLog->topLevelItemCount(); ++i)
                found |= w.lvwLog->topLevelItem(i)->text(H::ColDescription) == QStringLiteral("Application log cleared by user.");
            EXPECT_TRUE(found);
            for (int i = 0; i < w.lvwLog->topLevelItemCount(); ++i)
                EXPECT_NE(w.lvwLog->topLevelItem(i)->text(H::ColDescription), QStringLiteral("old"));
        }
    }
}

namespace {

// A log with fixed dates and a configuration file holding a proxy password.
struct ExportSetup {
    // Members initialise in declaration order, so db exists before w takes db.con(), and dir
    // before exportFile uses it.
    TestDatabase db{false};
    ScriptedUi ui;
    TempDir dir;
    frmApplicationLog w{db.con()};
    QString exportFile = dir.file(QStringLiteral("export.txt"));

    ExportSetup()
    {
        // The secret is registered before the entry holding it is added; the export test then
        // checks the text is absent.
        db.log().AddSecret(QStringLiteral("SECRETVCODE1234567890"));
        AddEntry(db.con(), 1, QStringLiteral("2016-06-07 12:00:00"), 9001, QStringLiteral("Application started. Initializing ..."));
        AddEntry(db.con(), 2, QStringLiteral("2016-06-07 12:00:05"), 1001,
                 QStringLiteral("cEVEChars:GetCharsFromAPI->\nvCode=SECRETVCODE1234567890"));
        AddEntry(db.con(), 3, QStringLiteral("2016-06-07 12:01:00"), 103, QStringLiteral("DELETE FROM x;"));
        const QString ini = dir.file(QStringLiteral("Tallyvane.ini"));
        // The configuration file holds proxy credentials, and the export must not contain the
        // password.
        WriteTextFile(ini, QStringLiteral("[General]\nTraceLevel=0\n[Proxy]\nProxyUse=1\nProxyUser=pilot\nProxyPW=hunter2secret\n"));
        w.Settings.AppLogMinRecords = 100;
        w.Settings.IniFile = ini;
        w.Settings.AppFolder = QStringLiteral("/opt/tallyvane/");
        w.Settings.Version = QStringLiteral("2.1.33");
        w.Settings.DBFolder = QStringLiteral("/home/pilot/.local/share/Tallyvane/");
        // The file chooser checks the filter and suffix it is given. It returns exportFile as read
        // at call time, so a test may change exportFile after construction.
        w.ChooseFile = [this](QWidget*, const QString&, const QString& filter, const QString& suffix) {
            EXPECT_EQ(filter, QStringLiteral("Text file (*.txt)"));
            EXPECT_EQ(suffix, QStringLiteral("txt"));
            return exportFile;
        };
        // Filling the list selects the first entry, so exactly one entry starts selected.
        H::FillLVWLog(w);
    }
    QString Exported() const
    {
        // The temporary INI path is replaced with <INI> so the text matches the fixture wherever
        // the temporary folder lies.
        return ReadTextFile(exportFile).replace(w.Settings.IniFile, QStringLiteral("<INI>"));
    }
};

} // namespace

TEST(ApplicationLogWindow, ExportOfTheWholeLogMatchesTheReferenceFile)
{
    ExportSetup s;
    // The answers go in order: Yes to exporting the whole log, then Ok to the privacy note.
    s.ui.answers = {IUserInterface::Yes, IUserInterface::Ok};
    ASSERT_TRUE(H::LogExport2File(s.w));
    EXPECT_EQ(s.Exported(), ReadTextFile(SmallWinFixture(QStringLiteral("applog-export.txt"))));
    EXPECT_FALSE(s.Exported().contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(s.Exported().contains(QStringLiteral("SECRETVCODE")));
    ASSERT_EQ(s.ui.messages.size(), 2);
    // One selected entry: asked whether to export everything, "No" preselected.
    EXPECT_EQ(s.ui.messages[0].text, QStringLiteral("No log entries selected. Export complete application log? (This may take some time, depending on the log's size)"));
    EXPECT_EQ(s.ui.messages[0].buttons, IUserInterface::Buttons::YesNo);
    EXPECT_EQ(s.ui.messages[1].title, QStringLiteral("Privacy information"));
    EXPECT_EQ(s.ui.messages[1].icon, IUserInterface::Icon::Warning);
    EXPECT_TRUE(s.ui.messages[1].text.startsWith(QStringLiteral("The following additional information was also exported to the file:\n\n- Content of the application's configuration file\n- Folder locations of the application, database, configuration\n\n")));
    EXPECT_TRUE(s.ui.messages[1].text.contains(QStringLiteral("masked")));
    // With the whole log exported, all three entries are counted.
    EXPECT_EQ(s.ui.statusTexts.last(), QStringLiteral("Done! 3 log entries exported."));
}

TEST(ApplicationLogWindow, ExportOfSelectedEntriesAndRefusals)
{
    {
        // Two selected entries are exported without asking, in list order.
        ExportSetup s;
        s.w.lvwLog->topLevelItem(2)->setSelected(true); // entry 1 is selected already
        ASSERT_TRUE(H::LogExport2File(s.w));
        const QString text = s.Exported();
        EXPECT_TRUE(text.contains(QStringLiteral("ID      : 1\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("ID      : 3\n")));
        EXPECT_FALSE(text.contains(QStringLiteral("ID      : 2\n")));
        EXPECT_LT(text.indexOf(QStringLiteral("ID      : 1\n")), text.indexOf(QStringLiteral("ID      : 3\n")));
        EXPECT_EQ(s.ui.messages.size(), 1); // only the privacy note
    }
    {
        // "No" to the whole-log question writes nothing.
        ExportSetup s;
        // Answering No makes the export return false before any file is created.
        s.ui.answers = {IUserInterface::No};
        EXPECT_FALSE(H::LogExport2File(s.w));
        EXPECT_FALSE(QFile::exists(s.exportFile));
    }
    {
        // An unwritable file: logged and the error box, no success text.
        ExportSetup s;
        s.ui.answers = {IUserInterface::Yes};
        // The parent folders do not exist, so the file cannot be opened.
        s.exportFile = s.dir.file(QStringLiteral("missing/folder/export.txt"));
        EXPECT_FALSE(H::LogExport2File(s.w));
        ASSERT_EQ(s.ui.messages.size(), 2);
        EXPECT_EQ(s.ui.messages[1].text, QStringLiteral("Ironically, an error occurred while exporting the error log to file."));
        EXPECT_EQ(s.ui.messages[1].title, QStringLiteral("Error"));
        EXPECT_FALSE(s.ui.statusTexts.last().startsWith(QStringLiteral("Done!")));
        // The failure is written to the log as event 1001, exactly once.
        auto q = s.db.con().prepare(QStringLiteral("SELECT COUNT(*) FROM tApplicationLog WHERE LogEvent = 1001 AND LogMsg LIKE 'Error: %, Dexcription: %';"));
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.int64(0), 1);
    }
}

TEST(ApplicationLogWindow, RefreshAndCloseKeys)
{
    TestDatabase db(false);
    ScriptedUi ui;
    AddEntry(db.con(), 1, QStringLiteral("2016-06-07 12:00:00"), 9001, QStringLiteral("one"));
    frmApplicationLog w(db.con());
    H::FillLVWLog(w);
    // A screenshot is taken only when TV_SCREENSHOT_DIR is set.
    Screenshot(w, QStringLiteral("frmApplicationLog"));
    ASSERT_TRUE(ShowActive(w));
    AddEntry(db.con(), 2, QStringLiteral("2016-06-07 12:00:01"), 9001, QStringLiteral("two"));
    // F5 and Ctrl+R both reload the list from the database, picking up rows added after filling.
    QTest::keyClick(w.lvwLog, Qt::Key_F5);
    EXPECT_EQ(w.lvwLog->topLevelItemCount(), 2);
    AddEntry(db.con(), 3, QStringLiteral("2016-06-07 12:00:02"), 9001, QStringLiteral("three"));
    QTest::keyClick(w.lvwLog, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(w.lvwLog->topLevelItemCount(), 3);
    // Escape, Ctrl+W and Ctrl+F4 each hide the window. It is shown and activated again before each
    // key, since the previous key hid it.
    for (const auto& [key, mod] : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_W, Qt::ControlModifier},
                                   std::pair{Qt::Key_F4, Qt::ControlModifier}}) {
        ASSERT_TRUE(ShowActive(w));
        QTest::keyClick(w.lvwLog, key, mod);
        EXPECT_FALSE(w.isVisible()) << key;
    }
}

TEST(ApplicationLogWindow, OpeningPurgesOnlyWhenConfigured)
{
    for (const bool autoPurge : {false, true}) {
        TestDatabase db(false);
        ScriptedUi ui;
        {
            tv::db::Transaction tx(db.con());
            for (int id = 1; id <= 500; ++id)
                AddEntry(db.con(), id, QStringLiteral("2016-06-07 12:00:00"), 1, QStringLiteral("entry"));
            tx.commit();
        }
        frmApplicationLog::cSettings s;
        s.AppLogMinRecords = 100;
        // Without autoPurge the window lists all 500 rows untouched.
        auto w = PrepareApplicationLog(db.con(), s, autoPurge);
        if (!autoPurge) {
            EXPECT_EQ(w->lvwLog->topLevelItemCount(), 500);
            continue;
        }
        // 400..500 and the purge note.
        ASSERT_EQ(w->lvwLog->topLevelItemCount(), 102);
        // The purge keeps 400 to 500 as TruncateLog does. Its note, event 9001, sorts after them
        // as the 102nd row.
        EXPECT_EQ(w->lvwLog->topLevelItem(0)->text(H::ColID), QStringLiteral("400"));
        EXPECT_EQ(w->lvwLog->topLevelItem(101)->text(H::ColDescription), QStringLiteral("399 log entries deleted (auto purge)."));
        EXPECT_EQ(w->lvwLog->topLevelItem(101)->text(H::ColEventID), QStringLiteral("9001"));
    }
}
