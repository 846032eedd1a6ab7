#pragma once
// Connects the desktop windows to start-up: creates and shows the main window when start-up
// reaches that point, routes status texts to its status bar, and runs the shutdown when
// the user closes it.

#include "app/Startup.h"

#include <QPointer>
#include <functional>

class cWidgetUi;
struct cUpdateHooks;


#include "ui/frmMain.h"
#include "ui/frmCachedXMLFiles.h"
#include "ui/frmMDIMain.h"

struct cOptionsHooks;
struct cMaintenanceHooks;
// What the maintenance dialog does to the windows around it: the main window's and the
// character panel's timers stop during a task, the child windows close, the panel refills
// its lists after a reset.
cMaintenanceHooks MaintenanceHooks(frmMDIMain* main, frmMain* panel);
// What the options window tells the character panel: account and character changes refill
// its lists (keeping the current selection where it still exists), a saved API address or
// proxy refreshes the balances and the server status.
cOptionsHooks CharacterPanelOptionsHooks(frmMain* panel);

// The journal windows and balance sheets behind their menu entries ("Wallet &journal", the
// two balance sheets and the journal balance report); walletType answers 0 for personal, 1
// for corporation data (the character panel's choice when the command runs).
void RegisterJournalWindows(frmMDIMain* main, const std::function<int()>& walletType);

// The menu commands of the market order and asset windows, and the item commands that open
// the order windows and the market info for an item; walletType answers 0 (personal) or 1
// (corporation) as the character panel's choice stands when a command runs.
void RegisterOrderAndAssetCommands(frmMDIMain* main, const std::function<int()>& walletType);

// The item reports' menu entries ("&Most profitable items", "&Item details", "Item &chart")
// and the item commands that open them for a row's item; walletType gives 0 personal or 1
// corporation (the character panel's choice) when a window opens.
void RegisterItemReportCommands(frmMDIMain* main, std::function<int()> walletType);

class cDesktopShell final
{
public:
    explicit cDesktopShell(cWidgetUi& ui);
    cMainWindowSeam* Seam() { return &m_seam; }
    frmMDIMain* MainWindow() const { return m_main; }

private:
    bool loadMainWindow();
    void registerCommands();
    // What the update check needs of the windows.
    cUpdateHooks updateHooks();
    cWidgetUi& m_ui;
    cMainWindowSeam m_seam;
    QPointer<frmMDIMain> m_main;
    QPointer<frmMain> m_panel;
    QPointer<frmCachedXMLFiles> m_cacheWindow;
};
