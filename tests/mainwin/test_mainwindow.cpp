/*
 * Tests the MDI main window frmMDIMain: menu captions and shortcuts, commands attached with
 * SetCommand, the status text timer, companion lock polling, child window dispatch, a close
 * delayed by a running retrieval, the tray setting, remembered child geometry, oversized children,
 * and opening a grid file from end to end. Menu entries are found by object name through Action,
 * and behaviour is attached to them through SetCommand, so tests can count triggers. A child
 * window is any QWidget that also implements IChildWindow; the main window finds children by
 * WindowName and asks the active one for its row count text.
 */
#include "core/CompanionLock.h"
#include "ui/ChildWindow.h"
#include "support/AppTestEnv.h"
#include "ui/frmMDIMain.h"
#include "ui/frmLoadGrid.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(MainWindow, MenuBarCaptionsAndShortcuts)
{
    frmMDIMain w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tallyvane"));
    QStringList top;
    // Only visible top-level menus are collected, so the hidden menus checked below stay out of
    // the list.
    for (QAction* a : w.menuBar()->actions())
        if (a->isVisible())
            top << a->text();
    EXPECT_EQ(top, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Wallet"),
                                QStringLiteral("E&xtras"), QStringLiteral("&?")}));
    struct Entry {
        const char* name;
        const char* caption;
        const char* shortcut;
    } entries[] = {
        {"mnuFileOpenGrid", "&Open grid", "Ctrl+O"},
        {"mnuFileExportGrid", "Ex&port grid to file", "Ctrl+S"},
        {"mnuFileExportImport", "&Export/Import Qor data", ""},
        {"mnuFileExit", "E&xit", ""},
        {"mnuEditCopy", "&Copy", "Ctrl+C"},
        {"mnuEditCopyFormatted", "C&opy to clipboard (formatted)", ""},
        {"mnuEditSelectAll", "Select &all", ""},
        {"mnuWalletTransactions", "Wallet &transactions", "Ctrl+T"},
        {"mnuWalletJournal", "Wallet &journal", "Ctrl+J"},
        {"mnuItemDetails", "&Item details", "Ctrl+I"},
        {"mnuItemChart", "Item &chart", "Ctrl+G"},
        {"mnuMarketOrdersBuy", "&Buy orders", "Ctrl+B"},
        {"mnuMarketOrdersSell", "&Sell orders", "Ctrl+E"},
        {"mnuAssets", "&Assets", "Ctrl+A"},
        {"mnuWalletStatistics", "Wallet transaction &statistics", ""},
        {"mnuItemStatistics", "&Most profitable items", "Ctrl+M"},
        {"mnuBSTransactions", "By wallet &transactions", ""},
        {"mnuBSJournal", "By wallet &journal", ""},
        {"mnuBalanceJournal", "Journal balance &report", ""},
        {"mnuQuickBriefing", "&Quick briefing", "Ctrl+Q"},
        {"mnuAppLog", "&Application log", ""},
        {"mnuCachedXML", "&Cached XML files", ""},
        {"mnuDBCompact", "&Compact database", ""},
        {"mnuSQLQuery", "SQL &database query", ""},
        {"mnuMoveData", "&Move data between characters", ""},
        {"mnuUpdateRefTypes", "&Journal entry descriptions", ""},
        {"mnuUpdateMembers", "&Corporation member list", ""},
        {"mnuUpdateOutposts", "&Outposts / Conquerable stations", ""},
        {"mnuUpdateAll", "&All of the above", ""},
        {"mnuVirtualChars", "&Virtual characters", ""},
        {"mnuOptions", "&Options", ""},
        {"mnuCheckUpdate", "&Check for update", ""},
        {"mnuShowLocations", "&Show locations", ""},
        {"mnuAbout", "&About ...", ""},
    };
    for (const Entry& e : entries) {
        QAction* a = w.Action(QString::fromLatin1(e.name));
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(e.caption)) << e.name;
        // An empty shortcut string builds an empty QKeySequence, so those rows check that no
        // shortcut is assigned.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut))) << e.name;
    }
    // Hidden menus exist but cannot be used.
    for (const char* name : {"mnuPlugins", "mnuTest"}) {
        auto* m = w.findChild<QMenu*>(QString::fromLatin1(name));
        ASSERT_NE(m, nullptr) << name;
        EXPECT_FALSE(m->menuAction()->isVisible());
        EXPECT_FALSE(m->menuAction()->isEnabled());
    }
}

TEST(MainWindow, EntriesWithoutAWindowAreDisabledUntilACommandIsSet)
{
    frmMDIMain w;
    QAction* a = w.Action(QStringLiteral("mnuWalletJournal"));
    // An entry with no command is disabled; SetCommand enables it, and a trigger runs the command
    // once. Exit is enabled without any command.
    EXPECT_FALSE(a->isEnabled());
    int runs = 0;
    w.SetCommand(QStringLiteral("mnuWalletJournal"), [&] { ++runs; });
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(w.Action(QStringLiteral("mnuFileExit"))->isEnabled());
}

TEST(MainWindow, ShortcutTriggersTheCommand)
{
    frmMDIMain w;
    int runs = 0;
    w.SetCommand(QStringLiteral("mnuWalletTransactions"), [&] { ++runs; });
    w.show();
    // The key press reaches the shortcut only once the window is exposed and active.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
}

TEST(MainWindow, StatusTextClearsAfterFiveSeconds)
{
    frmMDIMain w;
    w.ShowStatusText(QStringLiteral("Done retrieving data."));
    EXPECT_EQ(w.StatusText(), QStringLiteral("Done retrieving data."));
    EXPECT_TRUE(w.timMDIMain()->isActive());
    EXPECT_EQ(w.timMDIMain()->interval(), 5000);
    // Restarting with 1 ms and waiting 50 ms runs the clearing slot, which must empty the text and
    // leave the timer stopped.
    w.timMDIMain()->start(1); // run the clearing now instead of waiting five seconds
    QTest::qWait(50);
    EXPECT_TRUE(w.StatusText().isEmpty());
    EXPECT_FALSE(w.timMDIMain()->isActive());
}

TEST(MainWindow, CompanionLockIsReported)
{
    tv::test::AppEnv env;
    frmMDIMain w;
    EXPECT_TRUE(w.timMutex()->isActive());
    EXPECT_EQ(w.timMutex()->interval(), 5000);
    // Each CheckCompanion call is expected to emit once; takeFirst reads the bool in argument 0
    // and empties the spy for the next step.
    QSignalSpy spy(&w, &frmMDIMain::companionStateChanged);
    w.CheckCompanion();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_FALSE(spy.takeFirst().at(0).toBool());
    // Another program's retrieval holds the lock of this database (a lock this process takes
    // through cCompanionLock is its own retrieval and does not count).
    cCompanionLock own;
    // A lock taken through cCompanionLock in this process is reported as not running.
    ASSERT_TRUE(own.Acquire(env.db.path()));
    w.CheckCompanion();
    EXPECT_FALSE(spy.takeFirst().at(0).toBool());
    own.Release();
    // A plain QLockFile on the same path stands for another program, and is reported as running
    // until it is unlocked.
    QLockFile other(cCompanionLock::LockPathFor(env.db.path()));
    ASSERT_TRUE(other.tryLock());
    w.CheckCompanion();
    EXPECT_TRUE(spy.takeFirst().at(0).toBool());
    other.unlock();
    w.CheckCompanion();
    EXPECT_FALSE(spy.takeFirst().at(0).toBool());
}

// A child window with a name and no grid, to check dispatch to the active child.
class FakeChild final : public QWidget, public IChildWindow
{
public:
    explicit FakeChild(QString name)
        : m_name(std::move(name))
    {
        setWindowTitle(m_name);
    }
    QString WindowName() const override { return m_name; }
    // A fixed text proves that the main window returns the active child's row count text.
    QString RowCountText() const override { return QStringLiteral("12 rows"); }
    QString m_name;
};

TEST(MainWindow, ChildWindowsAndRowCountPanel)
{
    frmMDIMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* a = new FakeChild(QStringLiteral("frmWalletTransaction"));
    w.AddChild(a);
    EXPECT_EQ(w.ActiveChild(), a);
    EXPECT_EQ(w.FindChild(QStringLiteral("frmWalletTransaction")), a);
    EXPECT_EQ(w.FindChild(QStringLiteral("frmDashboard")), nullptr);
    EXPECT_EQ(w.RowCountText(), QStringLiteral("12 rows"));
    // Copy on a window without a grid does nothing and does not crash.
    w.Action(QStringLiteral("mnuEditCopy"))->trigger();
    w.CloseAllChildren();
    // Processing events lets the closed children go before the active child is checked.
    QApplication::processEvents();
    EXPECT_EQ(w.ActiveChild(), nullptr);
}

} // namespace

namespace {

TEST(MainWindow, ClosingWaitsForARunningRetrieval)
{
    frmMDIMain w;
    bool busy = true;
    // While the busy hook returns true, close() is refused: it returns false, marks the close as
    // pending, shows the waiting text and does not emit aboutToShutDown.
    w.m_isBusy = [&] { return busy; };
    QSignalSpy shutdown(&w, &frmMDIMain::aboutToShutDown);
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.ClosePending());
    EXPECT_EQ(shutdown.size(), 0);
    EXPECT_EQ(w.StatusText(), QStringLiteral("Tallyvane closes when the current retrieval has finished ..."));
    busy = false;
    w.CloseIfPending();
    // CloseIfPending closes once the hook reports idle; the wait lets the close and the single
    // shutdown signal go through.
    QTest::qWait(50);
    EXPECT_EQ(shutdown.size(), 1);
    EXPECT_FALSE(w.isVisible());
}

} // namespace


namespace {

TEST(MainWindow, TraySettingIsTakenAtLoad)
{
    tv::test::AppEnv env;
    env.app->MinimizeToSystemTray = false;
    frmMDIMain off;
    // ActivateSysTray is read when the window is built, so each setting needs its own window.
    EXPECT_FALSE(off.ActivateSysTray());
    off.show();
    // Without the setting, minimising creates no tray icon and does not hide the window.
    off.showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(off.SysTray(), nullptr) << "no tray icon without the setting";
    EXPECT_FALSE(off.isHidden()) << "minimised, still in the task bar";

    env.app->MinimizeToSystemTray = true;
    frmMDIMain on;
    EXPECT_TRUE(on.ActivateSysTray());
    env.app->MinimizeToSystemTray = false; // a change now takes effect at the next start
    EXPECT_TRUE(on.ActivateSysTray());
}

} // namespace

namespace {
// A plain child window with the given kind.
class PlainChild final : public QWidget, public IChildWindow
{
public:
    // The object name serves as the kind, and the fixed size differs from the geometry set below,
    // so a match can only come from a remembered place.
    explicit PlainChild(const QString& name) { setObjectName(name); resize(300, 200); }
    QString WindowName() const override { return objectName(); }
};
} // namespace

TEST(MainWindow, ChildWindowPlacesAreTheFramesAndComeBack)
{
    frmMDIMain main;
    main.resize(1000, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (const char* kind : {"frmCachedXMLFiles", "frmDBRecord", "frmLoadGrid"}) {
        const QString name = QString::fromLatin1(kind);
        QMdiSubWindow* sub = main.AddChild(new PlainChild(name));
        // For each of the three kinds, the geometry is set and the window closed. Flushing
        // DeferredDelete destroys the subwindow, and a new child of the same kind must reopen at
        // the same rectangle.
        sub->setGeometry(37, 41, 420, 260);
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QMdiSubWindow* again = main.AddChild(new PlainChild(name));
        EXPECT_EQ(again->geometry(), QRect(37, 41, 420, 260)) << kind;
        again->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(MainWindow, AChildWhoseMinimumExceedsTheAreaStillFits)
{
    frmMDIMain main;
    main.resize(700, 500);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* big = new PlainChild(QStringLiteral("frmBig"));
    // The minimum size is far larger than the 700x500 window; once maximised, the subwindow must
    // still fit inside the viewport.
    big->setMinimumSize(2000, 1500);
    QMdiSubWindow* sub = main.AddChild(big);
    sub->showMaximized();
    QCoreApplication::processEvents();
    const QSize area = main.MdiArea()->viewport()->size();
    EXPECT_LE(sub->width(), area.width());
    EXPECT_LE(sub->height(), area.height());
}

TEST(MainWindow, AnOpenedGridFileIsAFullChildWindow)
{
    tv::test::AppEnv env;
    tv::test::TempDir dir;
    {
        tv::grid::cGrid source;
        source.SetCols(2);
        source.SetRows(3);
        source.SetTextMatrix(0, 0, QStringLiteral("Item"));
        source.SetTextMatrix(0, 1, QStringLiteral("Qty"));
        source.SetTextMatrix(1, 0, QStringLiteral("Tritanium"));
        source.SetTextMatrix(1, 1, QStringLiteral("10"));
        source.SetTextMatrix(2, 0, QStringLiteral("Pyerite"));
        source.SetTextMatrix(2, 1, QStringLiteral("3"));
        ASSERT_TRUE(tv::grid::SaveGridFile(source, dir.file(QStringLiteral("saved.qor"))));
    }
    frmMDIMain main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // OpenGridFile returns null when nothing opens; only a window that was returned is added as a
    // child.
    main.SetCommand(QStringLiteral("mnuFileOpenGrid"), [&main] {
        if (frmLoadGrid* w = frmLoadGrid::OpenGridFile(&main))
            main.AddChild(w);
    });
    // The browse dialog answers with a name that has no extension. The window title shows that the
    // loader added .qor and made the path absolute.
    env.ui.browseResult = dir.file(QStringLiteral("saved")); // ".qor" is added
    main.Action(QStringLiteral("mnuFileOpenGrid"))->trigger();
    EXPECT_EQ(env.ui.browseTitles.value(0), QStringLiteral("Open Qor grid ..."));
    IChildWindow* child = main.ActiveChildWindow();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->WindowName(), QStringLiteral("frmLoadGrid"));
    EXPECT_EQ(main.ActiveChild()->windowTitle(), QFileInfo(dir.file(QStringLiteral("saved.qor"))).absoluteFilePath());

    // Select all and copy work on its grid.
    main.Action(QStringLiteral("mnuEditSelectAll"))->trigger();
    main.Action(QStringLiteral("mnuEditCopy"))->trigger();
    // Select all followed by copy puts tab-separated cells and newline-separated rows on the
    // clipboard.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Tritanium\t10\nPyerite\t3")));
    // So does the export.
    env.ui.saveResult = dir.file(QStringLiteral("again.txt"));
    env.ui.saveFilter = QStringLiteral("Tab delimited text (*.txt)");
    main.Action(QStringLiteral("mnuFileExportGrid"))->trigger();
    // The exact comparison shows that row 0 (Item, Qty) is not written and that every row, the
    // last included, ends in a newline.
    EXPECT_EQ(tv::test::ReadTextFile(dir.file(QStringLiteral("again.txt"))), QStringLiteral("Tritanium\t10\nPyerite\t3\n"));

    // A file that is no grid file opens nothing and says so.
    QFile junk(dir.file(QStringLiteral("junk.qor")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a grid");
    junk.close();
    env.ui.browseResult = junk.fileName();
    main.Action(QStringLiteral("mnuFileOpenGrid"))->trigger();
    // A file that is not a grid file adds no subwindow, so the one grid window stays, and the
    // status reports an error.
    EXPECT_EQ(main.MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(env.ui.statusTexts.last().startsWith(QStringLiteral("An error occurred. Make sure ")));
}
