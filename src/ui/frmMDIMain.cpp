/*
 * The main window holds the MDI area for child windows, two status panels and the menus. Menu
 * actions are created disabled and are enabled only when SetCommand registers a command under
 * their name; item commands are kept separately by kind and receive a type ID. AddChild fits each
 * child to the area and restores its place, and the event filter refits minimums when the area
 * resizes and saves a frame's place when it closes. Closing waits while a retrieval runs, and
 * minimising can move the window to the tray.
 */
#include "ui/frmMDIMain.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "core/CompanionLock.h"
#include "ui/ChildWindow.h"
#include "ui/WindowPosition.h"
#include "ui/grid/Grid.h"
#include "ui/grid/GridExport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
// The minimum a child window was designed with, before it was fitted to the area.
constexpr char DesignedMinimum[] = "tvDesignedMinimum";
} // namespace

frmMDIMain::frmMDIMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMDIMain"));
    setWindowTitle(QStringLiteral("Tallyvane"));
    setWindowIcon(QApplication::windowIcon());
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter catches the viewport's resizes, on which child minimums are refitted.
    m_mdi->viewport()->installEventFilter(this);
    setCentralWidget(m_mdi);

    m_status1 = new QLabel(this);
    m_status1->setObjectName(QStringLiteral("stbMDIMainPanel1"));
    m_status2 = new QLabel(this);
    m_status2->setObjectName(QStringLiteral("stbMDIMainPanel2"));
    // Wide enough for a nine-digit row count, so the panel does not change width as the count
    // grows.
    m_status2->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000,000,000 rows")));
    m_status2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->setObjectName(QStringLiteral("stbMDIMain"));
    // The first panel takes the free width; the row count panel stays at the right.
    statusBar()->addWidget(m_status1, 1);
    statusBar()->addPermanentWidget(m_status2);

    m_timMDIMain = new QTimer(this);
    m_timMDIMain->setObjectName(QStringLiteral("timMDIMain"));
    m_timMDIMain->setInterval(5000);
    m_timMDIMain->setSingleShot(true);
    // Single-shot: the status text clears 5 seconds after the last ShowStatusText, which restarts
    // the timer.
    connect(m_timMDIMain, &QTimer::timeout, this, [this] { m_status1->clear(); });
    m_timMutex = new QTimer(this);
    m_timMutex->setObjectName(QStringLiteral("timMutex"));
    m_timMutex->setInterval(5000);
    // Repeats every 5 seconds and emits the companion state on each tick, changed or not.
    connect(m_timMutex, &QTimer::timeout, this, &frmMDIMain::CheckCompanion);
    m_timMutex->start();

    buildMenus();
    buildEditCommands();
    // Switching windows shows the new child's row count; the panel is cleared when no child is
    // active or it is not an IChildWindow.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        auto* child = w ? dynamic_cast<IChildWindow*>(w->widget()) : nullptr;
        SetRowCountText(child ? child->RowCountText() : QString());
    });

    // Read later by MDIMainSysTray and changeEvent; without an application object the tray is
    // never used.
    m_activateSysTray = gobjApp && gobjApp->MinimizeToSystemTray;
    if (m_activateSysTray)
        MDIMainSysTray(true);
    resize(1024, 720);
}

frmMDIMain::~frmMDIMain() = default;

QAction* frmMDIMain::addAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // Disabled until SetCommand registers a command under the action's name.
    a->setEnabled(false);
    // The command is looked up on each trigger, so one set or replaced later takes effect without
    // reconnecting; a missing or empty command does nothing.
    connect(a, &QAction::triggered, this, [this, name] {
        const auto it = m_commands.constFind(name);
        if (it != m_commands.constEnd() && *it)
            (*it)();
    });
    m_actions.insert(name, a);
    return a;
}

void frmMDIMain::buildMenus()
{
    auto ks = [](const char* s) { return QKeySequence(QString::fromLatin1(s)); };
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addAction(file, QStringLiteral("mnuFileOpenGrid"), QStringLiteral("&Open grid"), ks("Ctrl+O"));
    addAction(file, QStringLiteral("mnuFileExportGrid"), QStringLiteral("Ex&port grid to file"), ks("Ctrl+S"));
    file->addSeparator();
    addAction(file, QStringLiteral("mnuFileExportImport"), QStringLiteral("&Export/Import Qor data"));
    file->addSeparator();
    addAction(file, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit"));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    addAction(edit, QStringLiteral("mnuEditCopy"), QStringLiteral("&Copy"), ks("Ctrl+C"));
    addAction(edit, QStringLiteral("mnuEditCopyFormatted"), QStringLiteral("C&opy to clipboard (formatted)"));
    edit->addSeparator();
    addAction(edit, QStringLiteral("mnuEditSelectAll"), QStringLiteral("Select &all"));

    QMenu* wallet = bar->addMenu(QStringLiteral("&Wallet"));
    wallet->setObjectName(QStringLiteral("mnuWallet"));
    addAction(wallet, QStringLiteral("mnuWalletTransactions"), QStringLiteral("Wallet &transactions"), ks("Ctrl+T"));
    addAction(wallet, QStringLiteral("mnuWalletJournal"), QStringLiteral("Wallet &journal"), ks("Ctrl+J"));
    wallet->addSeparator();
    addAction(wallet, QStringLiteral("mnuItemDetails"), QStringLiteral("&Item details"), ks("Ctrl+I"));
    addAction(wallet, QStringLiteral("mnuItemChart"), QStringLiteral("Item &chart"), ks("Ctrl+G"));
    QMenu* orders = wallet->addMenu(QStringLiteral("&Market orders"));
    orders->setObjectName(QStringLiteral("mnuMarketOrders"));
    addAction(orders, QStringLiteral("mnuMarketOrdersBuy"), QStringLiteral("&Buy orders"), ks("Ctrl+B"));
    addAction(orders, QStringLiteral("mnuMarketOrdersSell"), QStringLiteral("&Sell orders"), ks("Ctrl+E"));
    addAction(wallet, QStringLiteral("mnuAssets"), QStringLiteral("&Assets"), ks("Ctrl+A"));
    wallet->addSeparator();
    QMenu* stats = wallet->addMenu(QStringLiteral("&Statistics"));
    stats->setObjectName(QStringLiteral("mnuStatistics"));
    addAction(stats, QStringLiteral("mnuWalletStatistics"), QStringLiteral("Wallet transaction &statistics"));
    addAction(stats, QStringLiteral("mnuItemStatistics"), QStringLiteral("&Most profitable items"), ks("Ctrl+M"));
    QMenu* sheets = wallet->addMenu(QStringLiteral("&Balance sheets"));
    sheets->setObjectName(QStringLiteral("mnuBalanceSheets"));
    addAction(sheets, QStringLiteral("mnuBSTransactions"), QStringLiteral("By wallet &transactions"));
    addAction(sheets, QStringLiteral("mnuBSJournal"), QStringLiteral("By wallet &journal"));
    addAction(sheets, QStringLiteral("mnuBalanceJournal"), QStringLiteral("Journal balance &report"));
    wallet->addSeparator();
    addAction(wallet, QStringLiteral("mnuQuickBriefing"), QStringLiteral("&Quick briefing"), ks("Ctrl+Q"));

    QMenu* extras = bar->addMenu(QStringLiteral("E&xtras"));
    extras->setObjectName(QStringLiteral("mnuExtras"));
    addAction(extras, QStringLiteral("mnuAppLog"), QStringLiteral("&Application log"));
    addAction(extras, QStringLiteral("mnuCachedXML"), QStringLiteral("&Cached XML files"));
    QMenu* maint = extras->addMenu(QStringLiteral("&Database maintenance"));
    maint->setObjectName(QStringLiteral("mnuDBMaintenance"));
    addAction(maint, QStringLiteral("mnuDBCompact"), QStringLiteral("&Compact database"));
    addAction(maint, QStringLiteral("mnuSQLQuery"), QStringLiteral("SQL &database query"));
    addAction(maint, QStringLiteral("mnuMoveData"), QStringLiteral("&Move data between characters"));
    QMenu* upd = extras->addMenu(QStringLiteral("&Update game data"));
    upd->setObjectName(QStringLiteral("mnuUpdateGameData"));
    addAction(upd, QStringLiteral("mnuUpdateRefTypes"), QStringLiteral("&Journal entry descriptions"));
    addAction(upd, QStringLiteral("mnuUpdateMembers"), QStringLiteral("&Corporation member list"));
    addAction(upd, QStringLiteral("mnuUpdateOutposts"), QStringLiteral("&Outposts / Conquerable stations"));
    addAction(upd, QStringLiteral("mnuUpdateAll"), QStringLiteral("&All of the above"));
    extras->addSeparator();
    addAction(extras, QStringLiteral("mnuVirtualChars"), QStringLiteral("&Virtual characters"));
    addAction(extras, QStringLiteral("mnuOptions"), QStringLiteral("&Options"));

    // Present but hidden and disabled: they do nothing.
    QMenu* plugins = bar->addMenu(QStringLiteral("Plugins"));
    plugins->setObjectName(QStringLiteral("mnuPlugins"));
    plugins->menuAction()->setVisible(false);
    plugins->menuAction()->setEnabled(false);
    QMenu* test = bar->addMenu(QStringLiteral("&Test"));
    test->setObjectName(QStringLiteral("mnuTest"));
    test->menuAction()->setVisible(false);
    test->menuAction()->setEnabled(false);

    // This menu also carries the list of open windows, rebuilt each time it opens.
    m_windowMenu = bar->addMenu(QStringLiteral("&?"));
    m_windowMenu->setObjectName(QStringLiteral("mnuHelp"));
    addAction(m_windowMenu, QStringLiteral("mnuCheckUpdate"), QStringLiteral("&Check for update"));
    addAction(m_windowMenu, QStringLiteral("mnuShowLocations"), QStringLiteral("&Show locations"));
    addAction(m_windowMenu, QStringLiteral("mnuAbout"), QStringLiteral("&About ..."));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &frmMDIMain::updateWindowMenu);

    // Exit turns AutoRefresh off and lets pending events run before close, which goes through
    // closeEvent.
    SetCommand(QStringLiteral("mnuFileExit"), [this] {
        AutoRefresh = false;
        QApplication::processEvents();
        close();
    });
}

void frmMDIMain::updateWindowMenu()
{
    // The window list: one entry per open child window, the active one checked.
    for (QAction* a : std::as_const(m_windowListActions)) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const auto windows = m_mdi->subWindowList();
    // With no child windows, neither the separator nor any entry is added.
    if (windows.isEmpty())
        return;
    m_windowListActions.append(m_windowMenu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        // The first nine windows get mnemonics &1 to &9; from the tenth on only the title is
        // shown.
        const QString caption = n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()) : w->windowTitle();
        QAction* a = m_windowMenu->addAction(caption);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
        m_windowListActions.append(a);
    }
}

void frmMDIMain::buildEditCommands()
{
    SetCommand(QStringLiteral("mnuEditCopy"), [this] {
        IChildWindow* child = ActiveChildWindow();
        // Nothing is copied when there is no active child or it has no copy grid.
        tv::grid::cGrid* grid = child ? child->CopyGrid() : nullptr;
        if (!grid)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ShowStatusText(QStringLiteral("Copying the grid's content to the clipboard. This may take a while ..."));
        // The wait cursor and status texts surround a copy that may take a while on large grids.
        tv::grid::GridCopySelectionToClipboard(*grid);
        ShowStatusText(QStringLiteral("Content copied to the clipboard."));
        QApplication::restoreOverrideCursor();
    });
    SetCommand(QStringLiteral("mnuEditSelectAll"), [this] {
        IChildWindow* child = ActiveChildWindow();
        // The record view's grid is copied, not selected through the menu.
        if (!child || child->WindowName() == QStringLiteral("frmDBRecord"))
            return;
        if (tv::grid::cGrid* grid = child->CopyGrid())
            grid->selectAll();
    });
    SetCommand(QStringLiteral("mnuFileExportGrid"), [this] {
        IChildWindow* child = ActiveChildWindow();
        // The active widget is taken only for its title in the error message.
        QWidget* w = ActiveChild();
        if (!child)
            return;
        for (tv::grid::cGrid* grid : child->ExportGrids()) {
            // The grids are exported one after another; a failure logs and reports, and since it
            // is not Written it also stops the loop.
            const tv::grid::ExportResult r = tv::grid::ExportGridToFile(*grid, this);
            if (r == tv::grid::ExportResult::Failed) {
                WriteLog(cAppLog::ApplicationError, QStringLiteral("frmMDIMain:mnuFileExportGrid_Click->export failed"));
                ShowStatusText(QStringLiteral("An error occurred while exporting the grid from ") + (w ? w->windowTitle() : QString()));
            }
            if (r != tv::grid::ExportResult::Written)
                break; // a cancelled dialog stops the remaining grids too
        }
    });
}

void frmMDIMain::SetItemCommand(ItemCommand kind, std::function<void(int)> command)
{
    // A second command of the same kind replaces the first.
    m_itemCommands.insert(int(kind), std::move(command));
}

bool frmMDIMain::HasItemCommand(ItemCommand kind) const
{
    const auto it = m_itemCommands.constFind(int(kind));
    // True only when a command is registered and the function is not empty.
    return it != m_itemCommands.constEnd() && *it;
}

void frmMDIMain::RunItemCommand(ItemCommand kind, int typeID)
{
    // Type IDs of 0 or below are ignored, so RunItemCommand(kind, 0) does nothing.
    if (typeID > 0 && HasItemCommand(kind))
        m_itemCommands.value(int(kind))(typeID);
}

void frmMDIMain::SetCommand(const QString& actionName, std::function<void()> command)
{
    // Replaces any earlier command of that name; a name with no action is only stored.
    m_commands.insert(actionName, std::move(command));
    // An empty function still enables the action; its trigger then does nothing.
    if (QAction* a = m_actions.value(actionName))
        a->setEnabled(true);
}

QAction* frmMDIMain::Action(const QString& actionName) const
{
    // Null for a name no menu entry was created with.
    return m_actions.value(actionName);
}

QMdiSubWindow* frmMDIMain::AddChild(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    // On a small screen (or a large scale factor) a window's designed minimum may exceed
    // the area; it must still fit when maximised, also after the main window is made smaller
    // (and it gets its designed minimum back as the area grows again).
    const QSize area = m_mdi->viewport()->size();
    // Keeps the designed minimum and lowers the current one to the area: a designed 900x600 in an
    // 800x700 area becomes 800x600.
    window->setProperty(DesignedMinimum, window->minimumSize());
    window->setMinimumSize(window->minimumSize().boundedTo(area));
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    // The frame is deleted on close too, not only the child inside it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame is what the user moves and sizes, so its place is the one kept, under the
    // window's name.
    sub->setObjectName(window->objectName());
    // Lets eventFilter save the frame's place when it closes.
    sub->installEventFilter(this);
    sub->show();
    // A list window uses the room there is; none opens larger than the area.
    auto* child = dynamic_cast<IChildWindow*>(window);
    // Windows with export grids fill the whole area; others are only shrunk when larger than it.
    if (child && !child->ExportGrids().isEmpty())
        sub->resize(area);
    else if (sub->width() > area.width() || sub->height() > area.height())
        sub->resize(sub->size().boundedTo(area));
    cWindowPosition position;
    // The place is looked up under the frame's name set above; a saved WindowState of 2 reopens
    // the frame maximised.
    position.RestorePosition(sub, -1, -1);
    if (position.WindowState == 2)
        sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    return sub;
}

bool frmMDIMain::eventFilter(QObject* watched, QEvent* e)
{
    // On each viewport resize every child's minimum is recomputed from its designed one: designed
    // 900x600 gives 700x500 in a 700x500 area and 900x600 again once the area reaches 1000x800.
    if (e->type() == QEvent::Resize && watched == m_mdi->viewport()) {
        const QSize area = m_mdi->viewport()->size();
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (QWidget* w = sub->widget(); w && w->property(DesignedMinimum).isValid())
                w->setMinimumSize(w->property(DesignedMinimum).toSize().boundedTo(area));
    }
    if (e->type() == QEvent::Close) {
        // Only frames with an object name save their place.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && !sub->objectName().isEmpty())
            cWindowPosition().SavePosition(sub);
    }
    // The events are passed on, never consumed here.
    return QMainWindow::eventFilter(watched, e);
}

QWidget* frmMDIMain::ActiveChild() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    // With no active frame, as when the main window itself is not active, the MDI area's current
    // frame is used.
    if (!sub && !m_mdi->subWindowList().isEmpty())
        sub = m_mdi->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

IChildWindow* frmMDIMain::ActiveChildWindow() const
{
    // Null when there is no child or it is not an IChildWindow.
    return dynamic_cast<IChildWindow*>(ActiveChild());
}

QWidget* frmMDIMain::FindChild(const QString& windowName) const
{
    // The first child whose WindowName matches is returned.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        auto* child = dynamic_cast<IChildWindow*>(sub->widget());
        if (child && child->WindowName() == windowName)
            return sub->widget();
    }
    return nullptr;
}

void frmMDIMain::CloseAllChildren()
{
    m_mdi->closeAllSubWindows();
}

void frmMDIMain::ShowStatusText(const QString& text, bool beep)
{
    m_status1->setText(text);
    // Painted at once, so the text is seen during long work that follows without returning to the
    // event loop.
    m_status1->repaint();
    if (beep) {
        QApplication::beep();
        QApplication::processEvents();
    }
    // Restarting the timer keeps the text for a full 5 seconds from now.
    m_timMDIMain->start();
}

QString frmMDIMain::StatusText() const
{
    return m_status1->text();
}

void frmMDIMain::SetRowCountText(const QString& text)
{
    m_status2->setText(text);
}

QString frmMDIMain::RowCountText() const
{
    return m_status2->text();
}

void frmMDIMain::SetCharacterPanel(QWidget* panel)
{
    auto* dock = new QDockWidget(panel->windowTitle(), this);
    dock->setObjectName(QStringLiteral("dockCharacterPanel"));
    // The dock can neither float, move nor close.
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    dock->setWidget(panel);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void frmMDIMain::CheckCompanion()
{
    emit companionStateChanged(CompanionDownloaderRunning());
}

void frmMDIMain::MDIMainSysTray(bool activate)
{
    if (activate && m_activateSysTray) {
        // Created once; when no tray exists m_tray stays null, so changeEvent does nothing and
        // minimising works as usual.
        if (!m_tray && QSystemTrayIcon::isSystemTrayAvailable()) {
            m_tray = new QSystemTrayIcon(windowIcon(), this);
            m_tray->setToolTip(QStringLiteral("Tallyvane"));
            connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
                // Clicks, double clicks and the context request all restore the window.
                if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::Context || r == QSystemTrayIcon::DoubleClick) {
                    showNormal();
                    activateWindow();
                    statusBar()->update();
                }
            });
        }
    } else if (!activate && m_tray) {
        m_tray->hide();
        m_tray->deleteLater();
        // The pointer is cleared so changeEvent stops using the icon at once.
        m_tray = nullptr;
    }
}

void frmMDIMain::CloseIfPending()
{
    if (m_closePending) {
        // The flag is cleared first and the close runs from the event loop, where closeEvent
        // checks the busy state again.
        m_closePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void frmMDIMain::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Only window state changes matter, and only while the tray is in use.
    if (e->type() != QEvent::WindowStateChange || !m_activateSysTray || !m_tray)
        return;
    if (isMinimized()) {
        // Minimised to the tray: out of the task bar, an icon instead.
        QTimer::singleShot(0, this, &QWidget::hide);
        m_tray->show();
    } else {
        m_tray->hide();
    }
}

void frmMDIMain::closeEvent(QCloseEvent* e)
{
    // Once shutdown has started, further close requests are accepted at once.
    if (m_shutDown) {
        e->accept();
        return;
    }
    // The busy check is an optional function; without one, closing always goes ahead.
    if (m_isBusy && m_isBusy()) {
        // Closing now would pull the database from under the running import.
        m_closePending = true;
        ShowStatusText(QStringLiteral("Tallyvane closes when the current retrieval has finished ..."));
        e->ignore();
        return;
    }
    // Set before events are processed, so a close request arriving meanwhile is accepted without
    // repeating the shutdown.
    m_shutDown = true;
    m_timMDIMain->stop();
    m_timMutex->stop();
    QApplication::processEvents();
    // Receivers get the signal while the child windows are still open.
    emit aboutToShutDown();
    QApplication::processEvents();
    MDIMainSysTray(false);
    // Children close last; their frames save their places through the event filter.
    CloseAllChildren();
    e->accept();
}

void ShowChildWindow(frmMDIMain* main, QWidget* window, const std::optional<QString>& rowCountText)
{
    if (main) {
        // With a main window the child goes into its MDI area, and the row count is set only when
        // one is given.
        main->AddChild(window);
        if (rowCountText)
            main->SetRowCountText(*rowCountText);
    } else {
        // Without a main window the widget is shown on its own and deleted when closed.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
}
