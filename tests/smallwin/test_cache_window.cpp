// The cached XML files window: list, text, pruning and the export of one page.
#include "SmallWinTestUtil.h"
#include "db/XMLCacheTable.h"
#include "support/AppTestEnv.h"
#include "support/ScriptedUi.h"
#include "ui/frmCachedXMLFiles.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tv::test;
namespace H = frmCachedXMLFilesHelper;

namespace {

// How a page sits in the table: as text (rows of older versions) or as the program stores it now.
enum class Stored { Text, Compressed };

// Writes one cache row straight into mvnav_tXMLCache without going through the window. The URL is
// fixed and ImportFile and CRC are 0. Because ASSERT_TRUE sits in this void helper, a failed
// insert only returns from AddPage and marks the test failed; the calling test keeps running.
void AddPage(tv::db::Connection& con, const QString& hash, const QString& until, int type, const QString& xml,
    Stored stored = Stored::Text)
{
    // The four placeholders are bound by position: 1 the page, 2 the expiry, 3 the query type, 4
    // the hash that the list shows as ID.
    auto s = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tXMLCache (URL, XMLFile, DateCachedUntil, XMLQueryType, ImportFile, URLHash, CRC) "
        "VALUES ('https://api.example/x', ?, ?, ?, 0, ?, 0);"));
    // Compressed rows get the value built by tv::db::XMLCachePageData. Text rows get the plain
    // string. This lets each test run against both stored forms.
    if (stored == Stored::Compressed)
        s.bind(1, tv::db::XMLCachePageData(xml));
    else
        s.bind(1, xml);
    s.bind(2, until).bind(3, type).bind(4, hash);
    ASSERT_TRUE(s.exec()) << con.errors().join(u'\n').toStdString();
}

// Gives -1 when the count query yields no value, so a failed query never looks like an empty
// table.
qint64 PageCount(tv::db::Connection& con)
{
    return con.scalarInt(QStringLiteral("SELECT COUNT(*) FROM mvnav_tXMLCache;")).value_or(-1);
}

// A minimal page with an XML declaration and far-future times; where the page is shown, the
// declaration is expected to be left out.
const QString kPage
    = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<eveapi version=\"2\">\n  <currentTime>2099-01-01 "
                     "10:00:00</currentTime>\n  <cachedUntil>2099-01-01 11:00:00</cachedUntil>\n</eveapi>\n");

} // namespace

// ScriptedUi records the message boxes and status texts the window would show, so nothing pops up
// during the test.
TEST(CachedXMLFilesWindow, EmptyCacheGivesEmptyListAndText)
{
    TestDatabase db;
    ScriptedUi ui;
    frmCachedXMLFiles w(db.con());
    H::FillLVWXMLFile(w);
    EXPECT_EQ(w.lvwXMLFile->topLevelItemCount(), 0);
    EXPECT_EQ(w.lvwXMLFile->headerItem()->text(1), QStringLiteral("Cached until"));
    EXPECT_TRUE(w.txtDescription->toPlainText().isEmpty());
    // Export without a selection is refused with a message.
    EXPECT_FALSE(H::XMLExport2File(w));
    // Exactly one message box is shown: the refusal, with the information icon.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("No XML file entry selected. Please select a file to export first."));
    EXPECT_EQ(ui.messages[0].icon, IUserInterface::Icon::Information);
}

TEST(CachedXMLFilesWindow, ListsPagesByExpiryWithTypeTextsAndShowsTheXml)
{
    // Each storage form gets its own database, so the two passes never see each other's rows.
    for (const Stored stored : {Stored::Text, Stored::Compressed}) {
        SCOPED_TRACE(stored == Stored::Text ? "pages as text" : "pages compressed");
        TestDatabase db;
        ScriptedUi ui;
        // The later expiry is inserted first and the other hash is lower-case. The checks below
        // therefore show that the list sorts by DateCachedUntil, not by insertion order, and shows
        // IDs upper-cased: "aaaa…1" appears as "AAAA…1".
        AddPage(db.con(), QStringLiteral("BBBB0000000000000000000000000002"), QStringLiteral("2099-03-01 00:00:00"), 5,
            kPage, stored);
        AddPage(db.con(), QStringLiteral("aaaa0000000000000000000000000001"), QStringLiteral("2099-01-01 00:00:00"), 0,
            QStringLiteral("<a/>"), stored);
        frmCachedXMLFiles w(db.con());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Cached XML API files"));
        H::FillLVWXMLFile(w);
        ASSERT_EQ(w.lvwXMLFile->topLevelItemCount(), 2);
        QTreeWidgetItem* first = w.lvwXMLFile->topLevelItem(0);
        EXPECT_EQ(first->text(H::ColID), QStringLiteral("AAAA0000000000000000000000000001"));
        EXPECT_EQ(first->text(H::ColCachedUntil), QStringLiteral("2099-01-01 00:00:00"));
        EXPECT_EQ(first->text(H::ColQueryType), QStringLiteral("Characters"));
        EXPECT_EQ(
            w.lvwXMLFile->topLevelItem(1)->text(H::ColQueryType), QStringLiteral("Character wallet transactions"));
        // Right after filling, and with no click, the text box holds the first row's page,
        // re-serialised: "<a/>" comes back as "<a />" plus a newline.
        EXPECT_EQ(w.txtDescription->toPlainText(), QStringLiteral("<a />\n"));
        // Selecting the second row replaces the text. The expected text starts at <eveapi, so
        // kPage's XML declaration is not shown.
        w.lvwXMLFile->setCurrentItem(w.lvwXMLFile->topLevelItem(1));
        EXPECT_EQ(w.txtDescription->toPlainText(),
            QStringLiteral("<eveapi version=\"2\">\n  <currentTime>2099-01-01 10:00:00</currentTime>\n"
                           "  <cachedUntil>2099-01-01 11:00:00</cachedUntil>\n</eveapi>\n"));
    }
}

TEST(CachedXMLFilesWindow, PagesAreShownIndentedWithinLimits)
{
    // One line in, one element a line out, two blanks a level.
    EXPECT_EQ(H::IndentedXML(QStringLiteral(
                  "<eveapi><result><rowset name=\"x\"><row a=\"1\"/><row a=\"2\"/></rowset></result></eveapi>")),
        QStringLiteral("<eveapi>\n  <result>\n    <rowset name=\"x\">\n      <row a=\"1\" />\n      <row a=\"2\" />\n"
                       "    </rowset>\n  </result>\n</eveapi>\n"));
    // Not XML, or beyond the limits: shown as stored.
    const QString notXml = QStringLiteral("<html><body>Error 500");
    EXPECT_EQ(H::IndentedXML(notXml), notXml);
    EXPECT_EQ(H::IndentedXML(QString()), QString());
    // Builds a chain of the given depth; for example nested(2) is "<a><a></a></a>". At
    // MaxIndentDepth it is still indented; one level more and it comes back untouched.
    const auto nested
        = [](int levels) { return QStringLiteral("<a>").repeated(levels) + QStringLiteral("</a>").repeated(levels); };
    EXPECT_NE(H::IndentedXML(nested(H::MaxIndentDepth)), nested(H::MaxIndentDepth)) << "at the limit: indented";
    EXPECT_EQ(H::IndentedXML(nested(H::MaxIndentDepth + 1)), nested(H::MaxIndentDepth + 1));
    // The element's text alone is MaxIndentChars long, so the whole page exceeds that size and is
    // returned as stored.
    QString big = QStringLiteral("<r>") + QString(H::MaxIndentChars, u'x') + QStringLiteral("</r>");
    EXPECT_EQ(H::IndentedXML(big), big);
}

TEST(CachedXMLFilesWindow, ClearCacheRemovesOneExpiredKeyAndAlwaysReports)
{
    TestDatabase db;
    ScriptedUi ui;
    // Both pages expire in 2099, so the first clear finds nothing to remove.
    AddPage(db.con(), QStringLiteral("A1"), QStringLiteral("2099-01-01 00:00:00"), 5, kPage);
    AddPage(db.con(), QStringLiteral("A2"), QStringLiteral("2099-01-02 00:00:00"), 3, kPage);
    frmCachedXMLFiles w(db.con());
    H::FillLVWXMLFile(w);
    // All valid: nothing removed, still reported.
    w.mnuXMLClearCache->trigger();
    EXPECT_EQ(PageCount(db.con()), 2);
    EXPECT_EQ(ui.statusTexts.last(), QStringLiteral("XML cache cleared."));
    // One expired page goes, the list follows.
    AddPage(db.con(), QStringLiteral("OLD1"), QStringLiteral("2001-01-01 00:00:00"), 5, kPage);
    H::FillLVWXMLFile(w);
    ASSERT_EQ(w.lvwXMLFile->topLevelItemCount(), 3);
    w.mnuXMLClearCache->trigger();
    EXPECT_EQ(PageCount(db.con()), 2);
    EXPECT_EQ(w.lvwXMLFile->topLevelItemCount(), 2);
}

TEST(CachedXMLFilesWindow, ExportWritesTheSelectedPageUnchanged)
{
    for (const Stored stored : {Stored::Text, Stored::Compressed}) {
        SCOPED_TRACE(stored == Stored::Text ? "page as text" : "page compressed");
        TestDatabase db;
        ScriptedUi ui;
        TempDir dir;
        // The fixture must read as non-empty text; otherwise an empty page and an empty file would
        // compare equal.
        const QString reference = ReadTextFile(SmallWinFixture(QStringLiteral("cache-export.xml")));
        ASSERT_FALSE(reference.isEmpty());
        AddPage(db.con(), QStringLiteral("A1"), QStringLiteral("2099-01-01 00:00:00"), 5, reference, stored);
        frmCachedXMLFiles w(db.con());
        const QString target = dir.file(QStringLiteral("page.xml"));
        // Stands in for the save dialog. It checks the filter and default suffix the window asks
        // for, then answers with a path in the temporary folder.
        w.ChooseFile = [&](QWidget*, const QString&, const QString& filter, const QString& suffix) {
            EXPECT_EQ(filter, QStringLiteral("XML file(*.xml)"));
            EXPECT_EQ(suffix, QStringLiteral("xml"));
            return target;
        };
        H::FillLVWXMLFile(w);
        ASSERT_TRUE(H::XMLExport2File(w));
        // Compares raw bytes with the fixture, so line endings and encoding must come through
        // unchanged from both storage forms.
        EXPECT_EQ(ReadBytes(target), ReadBytes(SmallWinFixture(QStringLiteral("cache-export.xml"))));
        EXPECT_EQ(ui.statusTexts.mid(ui.statusTexts.size() - 2),
            (QStringList {QStringLiteral("Exporting XML log ..."), QStringLiteral("Done!")}));

        // The row deleted since the list was filled: no file, no "Done!".
        db.con().exec(QStringLiteral("DELETE FROM mvnav_tXMLCache;"));
        // The list still shows the deleted row. Removing the first export makes the existence
        // check below meaningful.
        QFile::remove(target);
        EXPECT_FALSE(H::XMLExport2File(w));
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_NE(ui.statusTexts.last(), QStringLiteral("Done!"));
    }
}

TEST(CachedXMLFilesWindow, KeysAndLayout)
{
    TestDatabase db;
    ScriptedUi ui;
    // Adds twelve rows. The hash is i as 32 upper-case hex digits (i = 10 gives 31 zeros and "A"),
    // expiry days run 01 to 12, and query types cycle 0 to 7 through i % 8.
    for (int i = 0; i < 12; ++i)
        AddPage(db.con(), QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toUpper(),
            QStringLiteral("2099-01-%1 00:00:00").arg(i + 1, 2, 10, QLatin1Char('0')), i % 8, kPage);
    frmCachedXMLFiles w(db.con());
    H::FillLVWXMLFile(w);
    Screenshot(w, QStringLiteral("frmCachedXMLFiles"));
    ASSERT_TRUE(ShowActive(w));
    // The text box keeps its height when the window grows.
    const int textHeight = w.txtDescription->height();
    const int listHeight = w.lvwXMLFile->height();
    w.resize(w.width() + 100, w.height() + 200);
    // Lets the resize be processed before the heights are compared.
    QTest::qWait(20);
    EXPECT_EQ(w.txtDescription->height(), textHeight);
    EXPECT_GT(w.lvwXMLFile->height(), listHeight);
    AddPage(db.con(), QStringLiteral("NEW"), QStringLiteral("2099-12-31 00:00:00"), 1, kPage);
    // F5 on the list reloads it from the table and picks up the row added after the fill.
    QTest::keyClick(w.lvwXMLFile, Qt::Key_F5);
    EXPECT_EQ(w.lvwXMLFile->topLevelItemCount(), 13);
    // Clears delete-on-close so Ctrl+W only hides this stack object; Qt deletes a widget with that
    // attribute when it closes.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QTest::keyClick(w.lvwXMLFile, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

// Opens through OpenCachedXMLFiles with a full application environment; the window comes back
// already filled, with no FillLVWXMLFile call.
TEST(CachedXMLFilesWindow, OpeningClearsItsLoadingText)
{
    tv::test::AppEnv env;
    AddPage(env.con(), QStringLiteral("A1"), QStringLiteral("2099-01-01 00:00:00"), 5, kPage);
    std::unique_ptr<frmCachedXMLFiles> w(OpenCachedXMLFiles(nullptr));
    ASSERT_TRUE(w);
    // The unique_ptr stays the only owner, so the window must not delete itself if it is closed.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w->lvwXMLFile->topLevelItemCount(), 1);
    // Exactly two status texts: the loading notice, then an empty one that clears it.
    EXPECT_EQ(
        env.ui.statusTexts, (QStringList {QStringLiteral("One moment, please. Loading XML cache ..."), QString()}));
}
