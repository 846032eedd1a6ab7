#pragma once
// Connects the desktop windows to start-up: creates and shows the main window when start-up
// reaches that point, routes status texts to its status bar, and runs the shutdown when
// the user closes it.

#include "app/Startup.h"

#include <QPointer>
#include <functional>

class cWidgetUi;


#include "ui/frmMain.h"
#include "ui/frmCachedXMLFiles.h"
#include "ui/frmMDIMain.h"

struct cOptionsHooks;
// What the options window tells the character panel: account and character changes refill
// its lists (keeping the current selection where it still exists), a saved API address or
// proxy refreshes the balances and the server status.
cOptionsHooks CharacterPanelOptionsHooks(frmMain* panel);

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
    cWidgetUi& m_ui;
    cMainWindowSeam m_seam;
    QPointer<frmMDIMain> m_main;
    QPointer<frmMain> m_panel;
    QPointer<frmCachedXMLFiles> m_cacheWindow;
};
