// The export/import and move dialogs as the user drives them: validation texts, questions,
// the import list, and the moves; each also rendered to a PNG (into TV_SHOT_DIR when set).

#include "ToolsWorld.h"

#include "support/ScriptedUi.h"
#include "support/TestSupport.h"
#include "ui/frmDBImportExport.h"
#include "ui/frmDBMoveData.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace tv::test;

namespace {

// The two characters differ in every id and name. Alpha owns all the rows made in SetUp; Beta
// starts empty and is the target of the import and the move.
const WorldChar Alpha{0, 90000001, "Alpha Pilot", 50000001, "Alpha Corp"};
const WorldChar Beta{1, 90000002, "Beta Pilot", 50000002, "Beta Holdings"};

// Showing the widget and processing events lets layout and painting finish before grab. Without
// TV_SHOT_DIR the picture goes to a temporary directory local to this call, so only the save
// itself is checked.
void shoot(QWidget& w, const QString& name, QSize size)
{
    w.resize(size);
    w.show();
    QCoreApplication::processEvents();
    const QString dir = qEnvironmentVariable("TV_SHOT_DIR");
    TempDir tmp;
    const QString path = (dir.isEmpty() ? tmp.path() : dir) + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(w.grab().save(path));
}

class ToolsWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        alphaID = AddChar(db.con(), Alpha);
        betaID = AddChar(db.con(), Beta);
        // A virtual character with zero ids and no corporation; the move dialog must leave it out
        // of its lists.
        AddChar(db.con(), {0, 0, "Zeta Virtual", 0, ""}, true);
        for (qint64 id = 1; id <= 40; ++id) {
            // The third argument is 2 for the ten ids divisible by 4 and 1 for the other thirty;
            // the dialogs later report these as 30 personal and 10 corporation transactions.
            // Journal and asset rows all take 1, so all 40 assets count as personal.
            AddTransaction(db.con(), Alpha, id % 4 ? 1 : 2, id, id % 2 ? 1 : 2);
            AddJournal(db.con(), Alpha, 1, 100 + id, Alpha.charID);
            AddAsset(db.con(), Alpha, 1, id);
        }
    }
    TestDatabase db{false};
    ScriptedUi ui;
    TempDir dir;
    int alphaID = 0;
    int betaID = 0;
};

TEST_F(ToolsWindows, ExportThenImportThroughTheDialog)
{
    // The last argument picks the data kind named in the title: 0 gives Personal data here, and 1
    // gives Corporation data for the import below.
    frmDBImportExport w(db.con(), LoadChar(db.con(), alphaID), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Alpha Pilot, Alpha Corp - Export/import data from/to Personal data"));
    EXPECT_EQ(w.tbsOptions->currentIndex(), 0);
    EXPECT_EQ(w.tbsOptions->tabToolTip(1), QStringLiteral("Import data"));

    // With no dataset checked the dialog stops at a status text before it looks at the file field.
    // The next click passes that check and stops at the empty file.
    w.cmdExport_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Select at least one dataset."));
    w.chkDBExport[0]->setChecked(true);
    w.chkDBExport[1]->setChecked(true);
    w.cmdExport_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("No export file specified."));

    const QString file = dir.file(QStringLiteral("trade.sqlite"));
    w.txtDBExportFile->setText(file);
    // ScriptedUi records every message box and answers it from this list; a No must leave no file
    // behind.
    ui.answers = {IUserInterface::No};
    w.cmdExport_Click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("You are about to export PERSONAL data from Alpha Pilot, Alpha Corp. Continue?"));
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Qor data export"));
    EXPECT_FALSE(QFileInfo::exists(file));
    ui.answers = {IUserInterface::Yes};
    w.cmdExport_Click();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(ui.messages.last().text, QStringLiteral("Export complete."));
    // After a finished export the progress label is empty and the dialog is enabled again.
    EXPECT_TRUE(w.lblDBExportMsg->text().isEmpty());
    EXPECT_TRUE(w.isEnabled());
    shoot(w, QStringLiteral("frmDBImportExport-export"), {640, 440});

    // Import for Beta.
    frmDBImportExport in(db.con(), LoadChar(db.con(), betaID), 1);
    EXPECT_EQ(in.windowTitle(), QStringLiteral("Beta Pilot, Beta Holdings - Export/import data from/to Corporation data"));
    in.tbsOptions->setCurrentIndex(1);
    // The scripted browse returns the file just written, which fills the list with one entry per
    // exported dataset, two here. The 30 records are Alpha's transactions whose third argument was
    // 1.
    ui.browseResult = file;
    in.cmdDBImportBrowse_Click();
    ASSERT_EQ(in.lvwDBImport->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = in.lvwDBImport->topLevelItem(0);
    EXPECT_EQ(first->text(1), QStringLiteral("Alpha Pilot"));
    EXPECT_EQ(first->text(3), QStringLiteral("Personal"));
    EXPECT_EQ(first->text(4), QStringLiteral("Wallet transactions"));
    EXPECT_EQ(first->text(5), QStringLiteral("30"));
    EXPECT_EQ(in.lvwDBImport->headerItem()->text(5), QStringLiteral("Records"));

    in.cmdImport_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Select at least one dataset."));
    // Keeping names asks first; No leaves the box unchecked.
    ui.answers = {IUserInterface::No};
    // click() goes through the handler, which asks first. SetImportChecked below checks the box
    // directly, so the last two messages are the import question and its result.
    in.chkDBImport[0]->click();
    EXPECT_FALSE(in.chkDBImport[0]->isChecked());
    EXPECT_EQ(ui.messages.last().title, QStringLiteral("Warning."));
    EXPECT_TRUE(ui.messages.last().text.endsWith(QStringLiteral("\r\n\r\nContinue?")));

    in.SetImportChecked(0, true);
    ui.answers = {IUserInterface::Yes};
    in.cmdImport_Click();
    const int n = int(ui.messages.size());
    ASSERT_GE(n, 2);
    EXPECT_EQ(ui.messages[n - 2].text, QStringLiteral("You are about to import\r\n- Alpha Pilot, Alpha Corp - Personal Wallet transactions\r\n"
                                                      "to Beta Pilot, Beta Holdings. Continue?"));
    EXPECT_EQ(ui.messages[n - 1].text, QStringLiteral("Import complete."));
    EXPECT_EQ(Count(db.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tWalletTransactions WHERE CharacterID = %1;").arg(Beta.charID)), 0)
        << "the rows are found by the duplicate test: the same transactions are stored";
    // Rendered at two sizes so that a cramped layout is drawn as well.
    shoot(in, QStringLiteral("frmDBImportExport-import"), {720, 480});
    shoot(in, QStringLiteral("frmDBImportExport-import-small"), {420, 300});

    // A file that is no export.
    const QString notes = dir.file(QStringLiteral("notes.txt"));
    // A plain text file is not an export; the status text names the rejected file.
    ASSERT_TRUE(WriteTextFile(notes, QStringLiteral("not a database")));
    in.txtDBImportFile->setText(notes);
    in.cmdImport_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("File %1 is not a valid Qor export.").arg(notes));
}

TEST_F(ToolsWindows, MoveDataDialog)
{
    // A name in lower case sorts among the others, not after them.
    AddChar(db.con(), {1, 90000003, "alto Pilot", 50000001, "Alpha Corp"});
    frmDBMoveData w(db.con());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Move data between characters"));
    ASSERT_EQ(w.lstChars[0]->count(), 3); // no virtual character
    EXPECT_EQ(w.lstChars[0]->item(0)->text(), QStringLiteral("Alpha Pilot (Alpha Corp)"));
    EXPECT_EQ(w.lstChars[0]->item(1)->text(), QStringLiteral("alto Pilot (Alpha Corp)"));
    // Both lists hold the same sorted characters; the destination list's third entry is Beta.
    EXPECT_EQ(w.lstChars[1]->item(2)->text(), QStringLiteral("Beta Pilot (Beta Holdings)"));
    EXPECT_TRUE(w.lblDBMoveData->text().startsWith(QStringLiteral("Due to the way Tallyvane stores its data")));
    EXPECT_EQ(w.fraWarning->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Each missing choice stops with a status text and no message box, in this order: characters,
    // two distinct characters, category, option.
    w.cmdMoveData_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("No source or destination character selected."));
    w.SelectChar(0, alphaID);
    w.SelectChar(1, alphaID);
    w.cmdMoveData_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Can't copy data onto itself. Please select two different characters."));
    EXPECT_TRUE(ui.messages.isEmpty());
    w.SelectChar(1, betaID);
    w.cmdMoveData_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Please select at least one category to be moved."));
    w.chkTable[0]->setChecked(true);
    w.chkTable[3]->setChecked(true);
    w.cmdMoveData_Click();
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("No option selected."));
    w.optMoveOptions[2]->setChecked(true);
    ui.answers = {IUserInterface::Yes};
    // Cleared so that the comparison below sees only this move's status lines.
    ui.statusTexts.clear();
    w.cmdMoveData_Click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Are you sure you want to move data from\r\n\r\nAlpha Pilot (Alpha Corp)\r\nto\r\n"
                                                  "Beta Pilot (Beta Holdings)?\r\n\r\nCAUTION! This action can't be undone!"));
    // The counts follow SetUp: 30 and 10 transactions split by id % 4, and all 40 assets personal.
    EXPECT_EQ(ui.statusTexts, (QStringList{QStringLiteral("30 personal transaction(s) moved."),
                                           QStringLiteral("10 corporation transaction(s) moved."),
                                           QStringLiteral("40 personal asset(s) moved."),
                                           QStringLiteral("0 corporation asset(s) moved."),
                                           QStringLiteral("Data has been successfully moved.")}));
    EXPECT_EQ(Count(db.con(), QStringLiteral("SELECT COUNT(*) FROM mvnav_tAssets WHERE characterID = %1;").arg(Beta.charID)), 40);
    shoot(w, QStringLiteral("frmDBMoveData"), {560, 520});
    shoot(w, QStringLiteral("frmDBMoveData-small"), {380, 400});
}

} // namespace
