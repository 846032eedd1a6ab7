// Record view, storage locations and the about box.
#include "SmallWinTestUtil.h"
#include "model/Application.h"
#include "db/DBUtil.h"
#include "support/ScriptedUi.h"
#include "ui/frmAbout.h"
#include "ui/frmDBRecord.h"
#include "ui/frmLocations.h"
#include "ui/grid/Grid.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tv::test;

// Shows one market order as a two-column grid: a header row, then one row per table column with
// that column's name and value.
TEST(DBRecordWindow, ShowsEveryColumnOfTheRowWithNullsEmpty)
{
    TestDatabase db(false);
    ScriptedUi ui;
    ASSERT_TRUE(db.con().exec(QStringLiteral(
        "INSERT INTO mvnav_tMarketOrders (ID, orderID, price, volEntered) VALUES (42, 123456789012, 12345678, 10);")))
        << db.con().errors().join(u'\n').toStdString();
    // The column count is read from the schema, so the expected row count follows any change to
    // the table; 0 if the query fails.
    const int columns = int(db.con().scalarInt(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('mvnav_tMarketOrders');")).value_or(0));
    frmDBRecord w;
    w.ID = 42;
    w.SourceTable = QStringLiteral("mvnav_tMarketOrders");
    ASSERT_TRUE(frmDBRecordHelper::DBRecFillGrid(w, db.con()));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Record details"));
    tv::grid::cGrid* g = w.fgrdDBRecord;
    ASSERT_EQ(g->Rows(), columns + 1);
    EXPECT_EQ(g->Cols(), 2);
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("Column"));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("Value"));
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("ID"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("42"));
    // Collects name-to-value pairs so the checks below don't depend on the order of the columns
    // after ID.
    QHash<QString, QString> values;
    for (int r = 1; r < g->Rows(); ++r)
        values.insert(g->TextMatrix(r, 0), g->TextMatrix(r, 1));
    EXPECT_EQ(values.value(QStringLiteral("orderID")), QStringLiteral("123456789012"));
    // The stored integer 12345678 is shown as 1234.5678, that is, divided by 10 000.
    EXPECT_EQ(values.value(QStringLiteral("price")), QStringLiteral("1234.5678"));
    ASSERT_TRUE(values.contains(QStringLiteral("typeID")));
    // A column left Null shows an empty cell.
    ASSERT_TRUE(values.contains(QStringLiteral("issuedDateTime")));
    EXPECT_TRUE(values.value(QStringLiteral("issuedDateTime")).isEmpty());
    // CopyGrid hands out this grid, while FormattedCopyGrid gives none.
    EXPECT_EQ(w.CopyGrid(), g);
    EXPECT_EQ(w.FormattedCopyGrid(), nullptr);
    Screenshot(w, QStringLiteral("frmDBRecord"));
}

TEST(DBRecordWindow, MissingRowOrUnknownTableShowsRecordNotFound)
{
    TestDatabase db(false);
    ScriptedUi ui;
    // An existing table without row 999, an unknown table, and a name carrying a second statement.
    const QString tables[] = {QStringLiteral("mvnav_tWalletTransactions"), QStringLiteral("mvnav_tNoSuchTable"),
                              QStringLiteral("mvnav_tAssets; DROP TABLE mvnav_tAssets")};
    for (const QString& t : tables) {
        frmDBRecord w;
        w.ID = 999;
        w.SourceTable = t;
        EXPECT_FALSE(frmDBRecordHelper::DBRecFillGrid(w, db.con()));
        // After a failed fill only the header row remains.
        EXPECT_EQ(w.fgrdDBRecord->Rows(), 1);
        EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("Record not found."));
    }
    // The table named in the third entry still exists, so the appended DROP statement never ran.
    EXPECT_TRUE(tv::db::TableExists(db.con(), QStringLiteral("mvnav_tAssets")));
}

TEST(DBRecordWindow, CloseKeysAndResize)
{
    frmDBRecord w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(ShowActive(w));
    const QSize before = w.fgrdDBRecord->size();
    w.resize(w.width() + 80, w.height() + 40);
    QTest::qWait(20);
    // The grid grows by exactly the size the window gained.
    EXPECT_EQ(w.fgrdDBRecord->size(), before + QSize(80, 40));
    QTest::keyClick(w.fgrdDBRecord, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST(LocationsWindow, ShowsFourLocationsAndOpensTheirFolders)
{
    frmLocations w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Application storage locations"));
    // Two folders, one of them ending in a slash, and two file paths.
    w.SetLocations(QStringLiteral("/opt/tallyvane"), QStringLiteral("/home/p/.local/share/Tallyvane/LOGS/"),
                   QStringLiteral("/home/p/data/Tallyvane.sqlite"), QStringLiteral("/home/p/.config/Tallyvane/Tallyvane.ini"));
    EXPECT_EQ(w.lblLocation[0]->text(), QStringLiteral("Installation folder of application"));
    EXPECT_EQ(w.lblLocation[1]->text(), QStringLiteral("(Text) Log file(s) location"));
    EXPECT_EQ(w.lblLocation[2]->text(), QStringLiteral("Database where your wallet data is stored"));
    EXPECT_EQ(w.lblLocation[3]->text(), QStringLiteral("Configuration file used"));
    // The folder is shown with a trailing slash added.
    EXPECT_EQ(w.txtLocation[0]->text(), QStringLiteral("/opt/tallyvane/"));
    EXPECT_TRUE(w.txtLocation[2]->isReadOnly());
    EXPECT_EQ(w.cmdLocation[0]->text(), QStringLiteral("..."));

    QList<QUrl> opened;
    // Records each URL instead of opening it.
    w.OpenUrl = [&](const QUrl& u) { opened.append(u); return true; };
    for (int r = 0; r < frmLocations::RowCount; ++r)
        w.cmdLocation[r]->click();
    // Folders open as themselves, with any trailing slash dropped. File paths open their folder;
    // for example, /home/p/data/Tallyvane.sqlite gives /home/p/data.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/opt/tallyvane")),
                                   QUrl::fromLocalFile(QStringLiteral("/home/p/.local/share/Tallyvane/LOGS")),
                                   QUrl::fromLocalFile(QStringLiteral("/home/p/data")),
                                   QUrl::fromLocalFile(QStringLiteral("/home/p/.config/Tallyvane"))}));
    Screenshot(w, QStringLiteral("frmLocations"));
    ASSERT_TRUE(ShowActive(w));
    // Buttons as high as the text boxes, nothing cut off at the minimum width.
    EXPECT_EQ(w.cmdLocation[0]->height(), w.txtLocation[0]->height());
    // At its minimum size the window must still give label 2 its full preferred width.
    w.resize(w.minimumSizeHint());
    QTest::qWait(20);
    EXPECT_GE(w.lblLocation[2]->width(), w.lblLocation[2]->sizeHint().width());
    QTest::keyClick(w.txtLocation[0], Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST(AboutWindow, ShowsTitleVersionsAndDescription)
{
    // The number passed in is shown as the database version.
    frmAbout w(42);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Info about Tallyvane"));
    EXPECT_EQ(w.lblTitle->text(), QStringLiteral("Tallyvane"));
    EXPECT_EQ(w.lblVersion->text(), QStringLiteral("Version ") + cApplication::AppVersion());
    EXPECT_EQ(w.lblDBVersion->text(), QStringLiteral("DB version 42"));
    EXPECT_EQ(w.lblDescription->text(), QStringLiteral("EVE Online Financial Tool"));
    EXPECT_TRUE(w.lblDisclaimer->text().contains(QStringLiteral("CCP")));
    Screenshot(w, QStringLiteral("frmAbout"));
    ASSERT_TRUE(ShowActive(w));
    // Return closes the box.
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
}
