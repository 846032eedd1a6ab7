/*
 * Builds the desktop main window and wires each menu entry and item popup command to the function
 * that opens its window or runs its task. The constructor fills the seam callbacks that the rest
 * of the program calls. loadMainWindow creates the window, restores its position, registers the
 * commands, attaches the character panel and then runs the start-up checks. Most commands ask,
 * when they fire, whether the panel has a corporation selected, and pass wallet type 1 if so, else
 * 0. Hooks handed to other windows hold QPointers, so a window deleted in the meantime is skipped.
 */
#include "app/DesktopShell.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/GameDataUpdate.h"
#include "model/EVEMembers.h"
#include "model/EVEOutpost.h"
#include "model/EVERefTypes.h"
#include "ui/frmMain.h"
#include "ui/frmAbout.h"
#include "ui/frmDBImportExport.h"
#include "ui/frmDBMoveData.h"
#include "ui/frmApplicationLog.h"
#include "ui/frmCachedXMLFiles.h"
#include "ui/frmDBMaintenance.h"
#include "ui/frmSQLQuery.h"
#include "ui/frmLocations.h"
#include "ui/frmVirtualChar.h"
#include "ui/frmOptions.h"
#include "ui/frmDashboard.h"
#include "ui/frmWalletStatistic.h"
#include "ui/frmWalletTransaction.h"
#include "ui/frmUpdateEXE.h"
#include "update/CheckUpdate.h"
#include "update/DBUpdate.h"
#include "ui/frmWalletJournal.h"
#include "ui/frmBalanceJournal.h"
#include "ui/frmBalanceSheetJournal.h"
#include "ui/frmBalanceSheetTransaction.h"
#include "ui/frmMarketOrder.h"
#include "ui/frmAssets.h"
#include "ui/frmEVECentral.h"
#include "ui/frmItemChart.h"
#include "ui/frmItemDetails.h"
#include "ui/frmItemStatistic.h"
#include "ui/WidgetUi.h"
#include "ui/WindowPosition.h"
#include "ui/frmClipboardFormat.h"
#include "ui/frmLoadGrid.h"
#include "ui/grid/Grid.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <memory>

namespace {
// The main window's minimum size in twips.
constexpr int MainMinTwips = 10000;

// The clipboard colours of the settings in the form the formatted copy uses.
tv::grid::cClipboardFormatOptions clipboardOptions()
{
    // Without an application object the default options are returned unchanged.
    tv::grid::cClipboardFormatOptions o;
    if (!gobjApp)
        return o;
    // useColors is 2 when colours are on and 0 when off.
    o.useColors = gobjApp->UseColors ? 2 : 0;
    for (int i = 0; i < cApplication::ClipboardColorCount; ++i) {
        const cClipboardColor c = gobjApp->ClipboardColor(i);
        o.colors[size_t(i)].fore = quint32(c.ForeColor);
        o.colors[size_t(i)].back = quint32(c.BackColor);
    }
    return o;
}

void storeClipboardOptions(const tv::grid::cClipboardFormatOptions& o)
{
    if (!gobjApp)
        return;
    // Any nonzero useColors from the dialog turns colours on.
    gobjApp->UseColors = o.useColors != 0;
    for (int i = 0; i < cApplication::ClipboardColorCount; ++i) {
        // Each fore colour is stored with first argument 0 and each back colour with 2, at the
        // same index it was read from.
        gobjApp->SetClipboardColor(0, i, qint64(o.colors[size_t(i)].fore));
        gobjApp->SetClipboardColor(2, i, qint64(o.colors[size_t(i)].back));
    }
}
} // namespace

// walletType is called each time a command fires, so the window opens for whatever the panel has
// selected at that moment, not at registration.
void RegisterOrderAndAssetCommands(frmMDIMain* main, const std::function<int()>& walletType)
{
    // The item entries of every popup open the order windows and the market info for their item.
    main->SetCommand(QStringLiteral("mnuMarketOrdersBuy"), [main, walletType] { OpenMarketOrders(main, true, walletType()); });
    main->SetCommand(QStringLiteral("mnuMarketOrdersSell"), [main, walletType] { OpenMarketOrders(main, false, walletType()); });
    main->SetCommand(QStringLiteral("mnuAssets"), [main, walletType] { OpenAssets(main, walletType()); });
    main->SetItemCommand(frmMDIMain::ItemCommand::BuyOrders,
                         [main, walletType](int typeID) { OpenMarketOrders(main, true, walletType(), typeID); });
    main->SetItemCommand(frmMDIMain::ItemCommand::SellOrders,
                         [main, walletType](int typeID) { OpenMarketOrders(main, false, walletType(), typeID); });
    main->SetItemCommand(frmMDIMain::ItemCommand::MarketInfo, [main](int typeID) { OpenEVECentral(main, typeID); });
}

cOptionsHooks CharacterPanelOptionsHooks(frmMain* panel)
{
    // The hooks hold a guarded pointer, so they do nothing once the panel is deleted.
    QPointer<frmMain> p(panel);
    cOptionsHooks hooks;
    // Accounts and characters saved in the options window take effect at once.
    hooks.MainCBOAccountFill = [p] {
        if (p)
            p->MainFollowCurrent();
    };
    // MainInit runs the same follow-current refresh as the account fill.
    hooks.MainInit = hooks.MainCBOAccountFill;
    // A new API address or proxy: the panel asks the server again now, not at the next refresh.
    hooks.ApiSettingsSaved = [p] {
        if (!p)
            return;
        p->MainWalletInfoFill();
        p->MainTQGetServerStatus();
    };
    return hooks;
}

// Journal and balance windows also take the wallet type when their command fires.
void RegisterJournalWindows(frmMDIMain* main, const std::function<int()>& walletType)
{
    main->SetCommand(QStringLiteral("mnuWalletJournal"), [main, walletType] { OpenWalletJournal(main, walletType()); });
    main->SetCommand(QStringLiteral("mnuBSTransactions"),
                     [main, walletType] { OpenBalanceSheetTransaction(main, walletType()); });
    main->SetCommand(QStringLiteral("mnuBSJournal"), [main, walletType] { OpenBalanceSheetJournal(main, walletType()); });
    main->SetCommand(QStringLiteral("mnuBalanceJournal"), [main, walletType] { OpenBalanceJournal(main, walletType()); });
}

void RegisterItemReportCommands(frmMDIMain* main, std::function<int()> walletType)
{
    // From the menu, and for the row's item from the item entries of every popup.
    main->SetCommand(QStringLiteral("mnuItemStatistics"), [=] { OpenItemStatistic(main, walletType()); });
    main->SetCommand(QStringLiteral("mnuItemDetails"), [=] { OpenItemDetails(main, walletType()); });
    main->SetCommand(QStringLiteral("mnuItemChart"), [=] { OpenItemChart(main, walletType()); });
    main->SetItemCommand(frmMDIMain::ItemCommand::ItemDetails, [=](int typeID) { OpenItemDetails(main, walletType(), typeID); });
    main->SetItemCommand(frmMDIMain::ItemCommand::ItemChart, [=](int typeID) { OpenItemChart(main, walletType(), typeID); });
}

cDesktopShell::cDesktopShell(cWidgetUi& ui)
    : m_ui(ui)
{
    // The seam callbacks capture this, so they must not be called after the shell is destroyed.
    m_seam.loadMainWindow = [this] { return loadMainWindow(); };
    m_seam.unloadMainWindow = [this] {
        if (m_main)
            m_main->close();
    };
    m_seam.unloadOtherWindows = [this] {
        if (m_main)
            m_main->CloseAllChildren();
    };
    // A database update from a file is given the same child-closing callback that the update hooks
    // carry.
    m_seam.dbUpdateFromFile = [this](const QString& file) { return AppDBUpdateFromFile(file, updateHooks().unloadOtherWindows); };
}

cUpdateHooks cDesktopShell::updateHooks()
{
    cUpdateHooks hooks;
    hooks.unloadOtherWindows = [this] {
        if (m_main)
            m_main->CloseAllChildren();
    };
    // The character panel reads the accounts and characters of the new database.
    hooks.refreshPanels = [this] {
        if (m_panel)
            m_panel->MainInit(true);
    };
    hooks.setClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    hooks.showOffer = [this](const cUpdateOffer& offer) {
        QPointer<frmMDIMain> main = m_main;
        // The callback given to the offer closes the main window if it still exists.
        frmUpdateEXE::ShowOffer(main, offer, [main] {
            if (main)
                main->close();
        });
    };
    return hooks;
}

bool cDesktopShell::loadMainWindow()
{
    m_main = new frmMDIMain();
    // The window deletes itself on close; the shutdown handler below drops the UI's references to
    // it first.
    m_main->setAttribute(Qt::WA_DeleteOnClose);
    // The wait cursor covers the set-up and is restored before the window is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cWindowPosition position;
    position.RestorePosition(m_main, MainMinTwips, MainMinTwips);
    // RestorePosition falls back to the minimum size when nothing is stored, so a size exactly at
    // the minimum in both directions is taken as a first start.
    if (position.Width == MainMinTwips && position.Height == MainMinTwips) {
        // First start (nothing stored): a comfortable size instead of the minimum.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            // Uses nine tenths of the available area, capped at 1280 by 860. A 1920 by 1080 screen
            // gives 1280 by 860, and 1280 by 800 gives 1152 by 720. expandedTo never shrinks the
            // window below its current size.
            const QSize size(std::min(1280, avail.width() * 9 / 10), std::min(860, avail.height() * 9 / 10));
            m_main->resize(size.expandedTo(m_main->size()));
            m_main->move(avail.center() - m_main->rect().center());
        }
    }
    QApplication::processEvents();
    m_ui.m_parent = m_main;
    m_ui.m_statusSink = [this](const QString& text, bool beep) {
        if (m_main)
            m_main->ShowStatusText(text, beep);
    };
    // On shutdown the position is saved, and the UI's parent and status sink are cleared before
    // CleanUp, so no later message reaches the closing window.
    QObject::connect(m_main, &frmMDIMain::aboutToShutDown, m_main, [this] {
        cWindowPosition().SavePosition(m_main);
        m_ui.m_statusSink = nullptr;
        m_ui.m_parent = nullptr;
        CleanUp();
    });
    // Commands are registered before the panel exists; their lambdas test m_panel only when they
    // fire.
    registerCommands();

    m_panel = new frmMain(m_main);
    // The panel's options button opens the options window only while the main window exists.
    m_panel->m_openOptions = [this] {
        if (m_main)
            ShowOptionsWindow(m_main);
    };
    m_main->SetCharacterPanel(m_panel);
    // From here on, saving in the options window refreshes this panel.
    SetOptionsWindowHooks(CharacterPanelOptionsHooks(m_panel));
    QObject::connect(m_main, &frmMDIMain::companionStateChanged, m_panel, &frmMain::SetCompanionRunning);
    // The main window counts as busy while the panel retrieves; when retrieval ends, a close
    // request that waited is carried out.
    m_main->m_isBusy = [this] { return m_panel && m_panel->IsRetrieving(); };
    QObject::connect(m_panel, &frmMain::retrievalFinished, m_main, &frmMDIMain::CloseIfPending);
    // A character switch or a retrieval refreshes an open dashboard.
    m_panel->m_refreshDashboard = [this] {
        if (!m_main)
            return;
        // Only a dashboard that is already open is refreshed; none is opened.
        if (auto* dash = qobject_cast<frmDashboard*>(m_main->FindChild(QStringLiteral("frmDashboard"))))
            dash->DashFill();
    };
    QApplication::restoreOverrideCursor();
    m_main->show();
    m_panel->MainInit(true);
    m_main->CheckCompanion();
    // After a restart for an update, the user is asked whether to keep checking for updates.
    if (gobjApp && gobjApp->UpdateRestart) {
        const int answer = Ui().MsgBox(QStringLiteral("An update required Tallyvane to be restarted. There still might be pending updates ")
                                           + QStringLiteral("such as a new database version.") + QStringLiteral("\r\n")
                                           + QStringLiteral("Continue to check for updates?"),
                                       IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Continue with update"));
        if (answer == IUserInterface::Yes)
            MDIMainCheckUpdate1(updateHooks());
    }
    // After a restart for an update the update check has the word; otherwise the dashboard
    // opens when the settings ask for it.
    if (gobjApp && !gobjApp->UpdateRestart && gobjApp->ShowDashboardOnStartup)
        m_main->Action(QStringLiteral("mnuQuickBriefing"))->trigger();
    return true;
}

void cDesktopShell::registerCommands()
{
    frmMDIMain* main = m_main;
    // A grid file that loads opens as a new child window; a null result opens nothing.
    main->SetCommand(QStringLiteral("mnuFileOpenGrid"), [main] {
        if (frmLoadGrid* w = frmLoadGrid::OpenGridFile(main))
            main->AddChild(w);
    });
    main->SetCommand(QStringLiteral("mnuEditCopyFormatted"), [main] {
        // Formatted copy works on the active child's grid; without one, only a status message is
        // shown.
        IChildWindow* child = main->ActiveChildWindow();
        tv::grid::cGrid* grid = child ? child->FormattedCopyGrid() : nullptr;
        if (!grid) {
            main->ShowStatusText(QStringLiteral("No active window with grid detected."));
            return;
        }
        const QString caption = main->ActiveChild()->windowTitle();
        frmClipboardFormat dlg(grid, caption, clipboardOptions(), main);
        dlg.m_saveOptions = storeClipboardOptions;
        // The dialog is shown only when CBFFill succeeds.
        if (dlg.CBFFill())
            dlg.exec();
    });
    main->SetCommand(QStringLiteral("mnuWalletTransactions"), [this, main] {
        OpenWalletTransactions(main, m_panel && m_panel->CorporationSelected() ? 1 : 0);
    });
    // Each registration gets its own copy of the same wallet-type test, evaluated when its command
    // fires.
    RegisterJournalWindows(main, [this] { return m_panel && m_panel->CorporationSelected() ? 1 : 0; });
    RegisterOrderAndAssetCommands(main, [this] { return m_panel && m_panel->CorporationSelected() ? 1 : 0; });
    RegisterItemReportCommands(main, [this] { return m_panel && m_panel->CorporationSelected() ? 1 : 0; });
    main->SetCommand(QStringLiteral("mnuWalletStatistics"), [this, main] {
        OpenWalletStatistic(main, m_panel && m_panel->CorporationSelected() ? 1 : 0);
    });
    main->SetCommand(QStringLiteral("mnuQuickBriefing"), [this, main] {
        QPointer<frmMain> panel = m_panel;
        OpenDashboard(main, [panel] { return panel && panel->CorporationSelected(); });
    });
    main->SetCommand(QStringLiteral("mnuAppLog"), [main] { ShowApplicationLog(main); });
    main->SetCommand(QStringLiteral("mnuCachedXML"), [this, main] {
        // While m_cacheWindow is set, the menu entry activates its sub-window instead of opening a
        // second one.
        if (m_cacheWindow) {
            main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(m_cacheWindow->parentWidget()));
            return;
        }
        if (frmCachedXMLFiles* w = OpenCachedXMLFiles(main)) {
            m_cacheWindow = w;
            main->AddChild(w);
        }
    });
    main->SetCommand(QStringLiteral("mnuVirtualChars"), [this, main] {
        ShowVirtualChars(main, [this] {
            if (m_panel)
                m_panel->MainInit(true);
        });
    });
    main->SetCommand(QStringLiteral("mnuShowLocations"), [main] { ShowLocations(main); });
    main->SetCommand(QStringLiteral("mnuOptions"), [main] { ShowOptionsWindow(main); });
    main->SetCommand(QStringLiteral("mnuFileExportImport"), [this, main] {
        ShowDBImportExport(main, m_panel && m_panel->CorporationSelected() ? 1 : 0);
    });
    main->SetCommand(QStringLiteral("mnuMoveData"), [main] { ShowDBMoveData(main); });

    // Game data that no window shows directly: journal entry names, the member list of the
    // current character's corporation, the outposts.
    // Each answers whether it got its data.
    auto refTypes = [] { return cEVERefTypes().GetRefTypesXML(); };
    // Without a current key and character there are no members to fetch, which counts as success;
    // a negative result from the fetch counts as failure.
    auto members = [] {
        if (gobjApp && gobjApp->CurrentAPIKey && gobjApp->CurrentChar)
            return cEVEMembers().GetMembersXML(*gobjApp->CurrentAPIKey) >= 0;
        return true;
    };
    auto outposts = [] { return cEVEOutposts().GetOutpostsXML() >= 0; };
    // Runs one task under the wait cursor and passes its result on; the single-update commands
    // below discard it.
    auto busy = [](const std::function<bool()>& work) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = work();
        QApplication::restoreOverrideCursor();
        return ok;
    };
    main->SetCommand(QStringLiteral("mnuUpdateRefTypes"), [=] { busy(refTypes); });
    main->SetCommand(QStringLiteral("mnuUpdateMembers"), [=] { busy(members); });
    main->SetCommand(QStringLiteral("mnuUpdateOutposts"), [=] { busy(outposts); });
    main->SetCommand(QStringLiteral("mnuUpdateAll"), [=] {
        QStringList failed;
        // A null key is passed unless a key and a character are current. Each name in the returned
        // list is a task that failed, so an empty list means all succeeded.
        busy([&] {
            const bool withMembers = gobjApp && gobjApp->CurrentAPIKey && gobjApp->CurrentChar;
            failed = tv::model::UpdateAllGameData(withMembers ? gobjApp->CurrentAPIKey.get() : nullptr);
            return failed.isEmpty();
        });
        ShowStatusText(failed.isEmpty() ? QStringLiteral("Done retrieving data.")
                                        : QStringLiteral("Retrieving data failed for: ") + failed.join(QStringLiteral(", "))
                                              + QStringLiteral("; see the application log."));
    });
    main->SetCommand(QStringLiteral("mnuAbout"), [main] { ShowAbout(main); });
    main->SetCommand(QStringLiteral("mnuCheckUpdate"), [this] { MDIMainCheckUpdate(updateHooks()); });

    // The maintenance dialog is modal, and the main window is activated again afterwards.
    main->SetCommand(QStringLiteral("mnuDBCompact"), [this, main] {
        frmDBMaintenance dlg(main);
        dlg.Hooks = MaintenanceHooks(main, m_panel);
        dlg.exec();
        main->activateWindow();
    });
    main->SetCommand(QStringLiteral("mnuSQLQuery"), [main] {
        if (frmSQLQuery* w = OpenSQLQuery(main))
            main->AddChild(w);
    });
}

cMaintenanceHooks MaintenanceHooks(frmMDIMain* main, frmMain* panel)
{
    QPointer<frmMDIMain> m(main);
    QPointer<frmMain> p(panel);
    cMaintenanceHooks hooks;
    // The timers that were running before are started again afterwards.
    auto running = std::make_shared<QList<QPointer<QTimer>>>();
    hooks.SuspendTimers = [m, p, running](bool suspend) {
        if (suspend) {
            // A new suspend forgets the timers recorded by any earlier one.
            running->clear();
            // Only active timers are recorded and stopped, so a resume never starts one that was
            // idle.
            for (QTimer* t : {m ? m->timMutex() : nullptr, m ? m->timMDIMain() : nullptr, p ? p->timRefresh : nullptr})
                if (t && t->isActive()) {
                    running->append(t);
                    t->stop();
                }
            return;
        }
        // Timers deleted while suspended are skipped through their QPointers, and the companion
        // check runs again after resuming.
        for (const QPointer<QTimer>& t : std::as_const(*running))
            if (t)
                t->start();
        running->clear();
        if (m)
            m->CheckCompanion();
    };
    hooks.CloseOtherWindows = [m] {
        if (m)
            m->CloseAllChildren();
    };
    hooks.RefreshCharacterPanel = [p] {
        if (p)
            p->MainFollowCurrent();
    };
    return hooks;
}
