#pragma once
// The database maintenance dialog: one of seven tasks chosen by option button and run by
// "&Go!" — compact the database, delete transactions or journal entries older than a date,
// delete all market orders, assets or order alerts, or delete all user data. The tasks
// (frmDBMaintenanceHelper) ask and report; the work itself is in tools/DBMaintenance.
//
//     frmDBMaintenance dlg(mainWindow);
//     dlg.Hooks = ...;      // timers, other windows, character panel of the main window
//     dlg.exec();

#include <QDialog>
#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

// What the tasks need of the windows around the dialog; each may be empty.
struct cMaintenanceHooks {
    // Stops (true) or restarts (false) the main window's periodic timer work.
    std::function<void(bool suspend)> SuspendTimers;
    // Closes every window but the dialog, the main window and the character panel.
    std::function<void()> CloseOtherWindows;
    // Refills the character panel's lists after the current account was cleared.
    std::function<void()> RefreshCharacterPanel;
    // Whether the companion downloader runs (default: the lock of the database).
    std::function<bool()> CompanionRunning;
};

class frmDBMaintenance final : public QDialog
{
    Q_OBJECT
public:
    explicit frmDBMaintenance(QWidget* parent = nullptr);

    cMaintenanceHooks Hooks;
    bool IsRunning = false;

    // Option buttons 0..6, as the tasks are numbered.
    QRadioButton* optDBMaintenanceType[7] = {};
    QDateEdit* dtpWTOlderThan = nullptr;
    QDateEdit* dtpWJOlderThan = nullptr;
    QPushButton* cmdGo = nullptr;
    QLabel* lblWarning = nullptr;

    // Checks for the companion downloader: disables "&Go!" and shows the warning while it runs.
    // True when maintenance is possible.
    bool CheckCompanion();
    void cmdGo_Click();
    int SelectedType() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void updateDatePickers();
};

namespace frmDBMaintenanceHelper {
// Milliseconds between the tables of a reset (the user sees each table's name).
extern int PurgePauseMs;

// Each returns whether the task ran to its end (false also when the user said No).
bool DBMaintCompactDatabase(frmDBMaintenance& dlg, bool showResult);
bool DBMaintDeleteTransactions(frmDBMaintenance& dlg, const QDate& olderThan);
bool DBMaintDeleteJournal(frmDBMaintenance& dlg, const QDate& olderThan);
bool DBMaintDeleteMarketOrders(frmDBMaintenance& dlg);
bool DBMaintDeleteAssets(frmDBMaintenance& dlg);
bool DBMaintDeleteOrderAlerts(frmDBMaintenance& dlg);
bool DBMaintNukeAll(frmDBMaintenance& dlg);
} // namespace frmDBMaintenanceHelper
