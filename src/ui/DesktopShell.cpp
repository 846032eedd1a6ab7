/*
 * Connects the shell's seam callbacks to a single main window. Loading creates and shows that
 * window and routes the UI's parent and status text to it. Its shutdown signal detaches both
 * before cleanup runs.
 */
#include "ui/DesktopShell.h"

#include "app/Application.h"
#include "ui/MainWindow.h"
#include "ui/WidgetUi.h"

#include <QApplication>

cDesktopShell::cDesktopShell(cWidgetUi& ui)
    : m_ui(ui)
{
    m_seam.loadMainWindow = [this] { return loadMainWindow(); };
    m_seam.unloadMainWindow = [this] {
        if (m_main)
            m_main->close();
    };
    m_seam.unloadOtherWindows = [this] {
        if (m_main)
            m_main->CloseAllChildren();
    };
}

bool cDesktopShell::loadMainWindow()
{
    m_main = new frmMDIMain();
    m_main->setAttribute(Qt::WA_DeleteOnClose);
    m_ui.m_parent = m_main;
    m_ui.m_statusSink = [this](const QString& text, bool beep) {
        if (m_main)
            m_main->ShowStatusText(text, beep);
    };
    // Parent and status sink are detached before CleanUp, so that no status text or dialog is
    // directed at a window that is shutting down.
    QObject::connect(m_main, &frmMDIMain::aboutToShutDown, m_main, [this] {
        m_ui.m_statusSink = nullptr;
        m_ui.m_parent = nullptr;
        CleanUp();
    });
    registerCommands();
    m_main->show();
    m_main->CheckCompanion();
    return true;
}

void cDesktopShell::registerCommands()
{
    // Commands of windows that exist are registered here; the other entries stay disabled.
}
