#pragma once
// The program's frame: menu bar, MDI area for the list and report windows, the character
// panel docked at the left, the status bar with its two panels, the tray icon and the
// timers that clear the status text and watch the companion downloader.
//
// Menu entries act through commands registered by name; an entry without a command is
// visible and disabled (its window does not exist in this build).

#include <optional>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QSystemTrayIcon;
class QTimer;
class IChildWindow;

class frmMDIMain final : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMDIMain(QWidget* parent = nullptr);
    ~frmMDIMain() override;

    // Registers the action of a menu entry by its name (e.g. "mnuWalletTransactions") and
    // enables the entry.
    void SetCommand(const QString& actionName, std::function<void()> command);
    QAction* Action(const QString& actionName) const;

    // What the item entries of the windows' popups open for an item (type id): each item
    // window registers its opener here, so a popup offers only what exists.
    enum class ItemCommand { ItemDetails, ItemChart, MarketInfo, BuyOrders, SellOrders };
    void SetItemCommand(ItemCommand kind, std::function<void(int typeID)> command);
    bool HasItemCommand(ItemCommand kind) const;
    void RunItemCommand(ItemCommand kind, int typeID);

    QMdiArea* MdiArea() const { return m_mdi; }
    // Adds a window to the MDI area and shows it at its stored place (kept for its
    // objectName when it closes).
    QMdiSubWindow* AddChild(QWidget* window);
    // The active child window, or null.
    QWidget* ActiveChild() const;
    IChildWindow* ActiveChildWindow() const;
    // The first open child of the given kind, or null.
    QWidget* FindChild(const QString& windowName) const;
    void CloseAllChildren();

    // Text in status panel 1, cleared after 5 seconds.
    void ShowStatusText(const QString& text, bool beep = false);
    QString StatusText() const;
    void SetRowCountText(const QString& text);
    QString RowCountText() const;

    // Tray behaviour, fixed at load from the MinimizeToSystemTray setting.
    bool ActivateSysTray() const { return m_activateSysTray; }
    void MDIMainSysTray(bool activate);
    QSystemTrayIcon* SysTray() const { return m_tray; }

    // The docked character panel.
    void SetCharacterPanel(QWidget* panel);

    QTimer* timMutex() const { return m_timMutex; }

    // While this answers true (a retrieval runs), closing waits: the window closes when
    // CloseIfPending is called after the work has ended.
    std::function<bool()> m_isBusy;
    bool ClosePending() const { return m_closePending; }
    void CloseIfPending();
    QTimer* timMDIMain() const { return m_timMDIMain; }

signals:
    // Emitted by the mutex timer (and at once on demand) with the downloader's state.
    void companionStateChanged(bool running);
    // Emitted when the user closes the frame, before clean-up.
    void aboutToShutDown();

public slots:
    void CheckCompanion();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    void buildEditCommands();
    QAction* addAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut = {});
    void updateWindowMenu();

    QMdiArea* m_mdi = nullptr;
    QLabel* m_status1 = nullptr;
    QLabel* m_status2 = nullptr;
    QTimer* m_timMutex = nullptr;
    QTimer* m_timMDIMain = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    bool m_activateSysTray = false;
    bool m_shutDown = false;
    bool m_closePending = false;
    QHash<QString, QAction*> m_actions;
    QHash<QString, std::function<void()>> m_commands;
    QHash<int, std::function<void(int)>> m_itemCommands;
};

// Shows a window that was built and loaded: as a child of main, whose status bar then shows
// rowCountText (left as it is without one); without a main window (tests) on its own,
// deleted when it closes.
void ShowChildWindow(frmMDIMain* main, QWidget* window, const std::optional<QString>& rowCountText = std::nullopt);
