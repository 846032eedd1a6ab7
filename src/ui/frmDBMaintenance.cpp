/*
 * Offers seven database maintenance tasks as radio buttons, and cmdGo_Click runs the checked one
 * through frmDBMaintenanceHelper. Before a task runs, Go checks that the companion downloader is
 * not running and holds cCompanionLock on the data source, while IsRunning blocks a second start.
 * The four deletions go through runDeletion: confirm, check that the database is open, show
 * status, then run the task on the connection. Compacting and the full purge suspend timers
 * through Hooks, close other windows and flush deferred deletes. After a successful purge, the
 * database is compacted and the current key and character are replaced with empty objects.
 */
#include "ui/frmDBMaintenance.h"

#include "core/AppLog.h"
#include "core/CompanionLock.h"
#include "core/UserInterface.h"
#include "model/Application.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "tools/DBMaintenance.h"
#include "ui/SmallWindowUtil.h"
#include "ui/grid/GridFormat.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both date pickers start at this date.
const QDate ZeroDate(1899, 12, 30);

// Shared by CheckCompanion and by cmdGo_Click when the lock cannot be taken.
QString companionStatusText()
{
    return QStringLiteral("Qor Dodozizorevedi running. Please exit the autodownloader before performing maintenance tasks.");
}

// The user's short date form, as the questions show the chosen date.
QString dateText(const QDate& d)
{
    return QLocale().toString(d, QLocale::ShortFormat);
}

// The bound of "older than" as the stored dates read: the chosen day at 00:00. Made as a UTC
// time, which every day has: a local 00:00 that the clocks skip is invalid and deleted nothing.
QDateTime dayStart(const QDate& d)
{
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

// No is the default button, so Enter declines.
bool confirmed(const QString& text)
{
    return Ui().MsgBox(text, IUserInterface::Icon::Question, IUserInterface::Buttons::YesNo, QStringLiteral("Confirm deletion"),
                       IUserInterface::No)
        == IUserInterface::Yes;
}

// One deletion: question, status before and after, and what failed when it did.
bool runDeletion(const QString& question, const QString& busyText, const QString& doneText, const QString& what,
                 const std::function<tv::tools::TaskResult(tv::db::Connection&)>& work)
{
    // The question comes first, so declining returns before the database is even checked.
    if (!confirmed(question))
        return false;
    if (!gobjApp || !gobjApp->DBCon() || !gobjApp->DBCon()->isOpen()) {
        ShowStatusText(QStringLiteral("The database is not open."));
        return false;
    }
    tv::ui::cBusyScope busy;
    ShowStatusText(busyText);
    // Lets the status text paint before work blocks the event loop.
    Ui().ProcessEvents();
    const tv::tools::TaskResult r = work(*gobjApp->DBCon());
    if (!r.ok) {
        // For example: "An error occured while deleting assets: " followed by the task's error
        // text.
        ShowStatusText(QStringLiteral("An error occured while deleting %1: %2").arg(what, r.error));
        return false;
    }
    ShowStatusText(doneText);
    return true;
}

// Timer work stays off while the object lives.
class cTimersSuspended final
{
public:
    // Keeps a reference to the hooks, so the guard must not outlive the dialog whose Hooks it was
    // given. A hook left unset makes both the constructor and the destructor do nothing.
    explicit cTimersSuspended(const cMaintenanceHooks& hooks)
        : m_hooks(hooks)
    {
        if (m_hooks.SuspendTimers)
            m_hooks.SuspendTimers(true);
    }
    // Resumes the timers on every way out of the enclosing scope, early returns included.
    ~cTimersSuspended()
    {
        if (m_hooks.SuspendTimers)
            m_hooks.SuspendTimers(false);
    }
    cTimersSuspended(const cTimersSuspended&) = delete;
    cTimersSuspended& operator=(const cTimersSuspended&) = delete;

private:
    const cMaintenanceHooks& m_hooks;
};

// Waits by running a local event loop until a single-shot timer quits it, so events are still
// processed. An ms of zero or less returns at once.
void pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

frmDBMaintenance::frmDBMaintenance(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBMaintenance"));
    setWindowTitle(QStringLiteral("Database maintenance"));
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* frame = new QGroupBox(QStringLiteral("Select maintenance type"), this);
    auto* grid = new QGridLayout(frame);
    // The index order is the contract with SelectedType, updateDatePickers (indexes 1 and 2) and
    // the switch in cmdGo_Click.
    static const char* const captions[7] = {
        "&Compact database",
        "Delete &transactions older than:",
        "Delete &journals older than:",
        "Delete &market orders",
        "Delete &assets",
        "Delete &order alerts",
        "&Nuke everything! (This includes characters and accounts.)",
    };
    for (int i = 0; i < 7; ++i) {
        optDBMaintenanceType[i] = new QRadioButton(QString::fromLatin1(captions[i]), frame);
        optDBMaintenanceType[i]->setObjectName(QStringLiteral("optDBMaintenanceType_%1").arg(i));
        // The long caption of the last option spans the date column.
        grid->addWidget(optDBMaintenanceType[i], i, 0, 1, i == 6 ? 3 : 1);
        // Any toggle re-evaluates both pickers, so the pickers follow whichever option is now
        // checked.
        connect(optDBMaintenanceType[i], &QRadioButton::toggled, this, [this] { updateDatePickers(); });
    }
    auto makeDate = [&](const char* name, int row) {
        auto* d = new QDateEdit(frame);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setMinimumDate(QDate(1752, 9, 14));
        d->setDate(ZeroDate);
        grid->addWidget(d, row, 1);
        return d;
    };
    dtpWTOlderThan = makeDate("dtpWTOlderThan", 1);
    dtpWJOlderThan = makeDate("dtpWJOlderThan", 2);
    grid->setColumnStretch(2, 1);
    // The first option is checked before updateDatePickers runs at the end, so both pickers start
    // disabled.
    optDBMaintenanceType[0]->setChecked(true);

    cmdGo = new QPushButton(QStringLiteral("&Go!"), this);
    cmdGo->setObjectName(QStringLiteral("cmdGo"));
    cmdGo->setDefault(true);
    cmdGo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(cmdGo, &QPushButton::clicked, this, &frmDBMaintenance::cmdGo_Click);
    lblWarning = new QLabel(QStringLiteral("DB maintenance not possible while QorAutoData is running."), this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setStyleSheet(QStringLiteral("color: red;"));
    lblWarning->setWordWrap(true);
    // Hidden until CheckCompanion or a failed lock finds the downloader.
    lblWarning->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblWarning, 1);
    bottom->addStretch(0);
    bottom->addWidget(cmdGo);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(frame);
    lay->addLayout(bottom);
    updateDatePickers();
    tv::ui::AddCloseKeys(this);
}

void frmDBMaintenance::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs on every show, so the Go button and the warning reflect the downloader's state when the
    // dialog appears.
    CheckCompanion();
}

int frmDBMaintenance::SelectedType() const
{
    for (int i = 0; i < 7; ++i)
        if (optDBMaintenanceType[i]->isChecked())
            return i;
    // Returns -1 when no option is checked. cmdGo_Click's switch then runs nothing.
    return -1;
}

void frmDBMaintenance::updateDatePickers()
{
    dtpWTOlderThan->setEnabled(optDBMaintenanceType[1]->isChecked());
    dtpWJOlderThan->setEnabled(optDBMaintenanceType[2]->isChecked());
}

bool frmDBMaintenance::CheckCompanion()
{
    // Hooks.CompanionRunning, when set, replaces the built-in check. Go is enabled only when the
    // downloader is not running and no task is in progress. Returns true when maintenance may go
    // ahead.
    const bool running = Hooks.CompanionRunning ? Hooks.CompanionRunning() : CompanionDownloaderRunning();
    cmdGo->setEnabled(!running && !IsRunning);
    lblWarning->setVisible(running);
    if (running)
        ShowStatusText(companionStatusText());
    return !running;
}

void frmDBMaintenance::cmdGo_Click()
{
    Trace("frmDBMaintenance:cmdGo_Click->", SelectedType());
    // IsRunning stops a second start while a task runs, for example through the events processed
    // during a deletion.
    if (IsRunning || !CheckCompanion())
        return;
    // The companion downloader must not start writing while a task runs.
    cCompanionLock lock;
    // The lock is taken only when a data source is set, and lives until this method returns, so it
    // covers the whole task.
    if (gobjApp && !gobjApp->DataSource().isEmpty() && !lock.Acquire(gobjApp->DataSource())) {
        cmdGo->setEnabled(false);
        lblWarning->show();
        ShowStatusText(companionStatusText());
        return;
    }
    IsRunning = true;
    cmdGo->setEnabled(false);
    using namespace frmDBMaintenanceHelper;
    switch (SelectedType()) {
    case 0: DBMaintCompactDatabase(*this, true); break;
    case 1: DBMaintDeleteTransactions(*this, dtpWTOlderThan->date()); break;
    case 2: DBMaintDeleteJournal(*this, dtpWJOlderThan->date()); break;
    case 3: DBMaintDeleteMarketOrders(*this); break;
    case 4: DBMaintDeleteAssets(*this); break;
    case 5: DBMaintDeleteOrderAlerts(*this); break;
    case 6: DBMaintNukeAll(*this); break;
    default: break;
    }
    // Go is enabled again after any task, whatever its result.
    IsRunning = false;
    cmdGo->setEnabled(true);
}

namespace frmDBMaintenanceHelper {

// Pause after each table's status line in DBMaintNukeAll. Zero or less skips the pause.
int PurgePauseMs = 500;

// showResult false suppresses the success status and size report. DBMaintNukeAll uses that when it
// compacts after purging.
bool DBMaintCompactDatabase(frmDBMaintenance& dlg, bool showResult)
{
    Trace("frmDBMaintenanceHelper:DBMaintCompactDatabase->", showResult);
    if (!gobjApp)
        return false;
    tv::tools::CompactResult r;
    {
        cTimersSuspended timers(dlg.Hooks);
        tv::ui::cBusyScope busy;
        if (dlg.Hooks.CloseOtherWindows)
            dlg.Hooks.CloseOtherWindows();
        // Closed windows go now, with the statements they hold on the database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShowStatusText(QStringLiteral("Compacting database ..."));
        Ui().ProcessEvents();
        // Closes the connection, compacts and opens the database again, whatever happens.
        r = tv::tools::CompactApplicationDatabase(*gobjApp);
    }
    // A failure is shown both in the status bar and in a warning box with the task's error text.
    if (!r.ok) {
        ShowStatusText(QStringLiteral("An error occured while compacting the database!"));
        Ui().MsgBox(QStringLiteral("An error occured while compacting the database!\n\n") + r.error
                        + QStringLiteral("\n\nThe database file was left as it was."),
                    IUserInterface::Icon::Warning, IUserInterface::Buttons::Ok, dlg.windowTitle());
        return false;
    }
    if (showResult) {
        ShowStatusText(QStringLiteral("Done compacting database."));
        // Formats both file sizes with the "#,##0" pattern.
        const tv::grid::cNumberFormat bytes(QStringLiteral("#,##0"));
        Ui().MsgBox(QStringLiteral("Done compacting database.\n\nFile size old: %1 Byte\nFile size new: %2 Byte")
                        .arg(bytes.formatInt(r.oldSize), bytes.formatInt(r.newSize)),
                    IUserInterface::Icon::Information, IUserInterface::Buttons::Ok, QStringLiteral("Result"));
    }
    return true;
}

// The dialog argument is unused. Rows before the chosen day's 00:00 UTC are deleted.
bool DBMaintDeleteTransactions(frmDBMaintenance&, const QDate& olderThan)
{
    Trace("frmDBMaintenanceHelper:DBMaintDeleteTransactions->", olderThan);
    const QString d = dateText(olderThan);
    return runDeletion(QStringLiteral("Delete all wallet transactions older than %1?\n\n"
                                      "This will delete *all* transactions from *all* accounts and *all* characters.")
                           .arg(d),
                       QStringLiteral("Deleting wallet transactions older than %1 ...").arg(d),
                       QStringLiteral("Done deleting wallet transactions."), QStringLiteral("wallet transactions"),
                       [&](tv::db::Connection& con) {
                           // olderThan is captured by reference, which holds because runDeletion
                           // calls the task before returning.
                           return tv::tools::DeleteTransactionsOlderThan(con, dayStart(olderThan));
                       });
}

bool DBMaintDeleteJournal(frmDBMaintenance&, const QDate& olderThan)
{
    Trace("frmDBMaintenanceHelper:DBMaintDeleteJournal->", olderThan);
    const QString d = dateText(olderThan);
    return runDeletion(QStringLiteral("Delete all wallet journals older than %1?\n\n"
                                      "This will delete *all* journals from *all* accounts and *all* characters.")
                           .arg(d),
                       QStringLiteral("Deleting wallet journals older than %1 ...").arg(d),
                       QStringLiteral("Done deleting wallet journals."), QStringLiteral("wallet journals"),
                       [&](tv::db::Connection& con) {
                           return tv::tools::DeleteJournalOlderThan(con, dayStart(olderThan));
                       });
}

namespace {
bool deleteAll(const QString& what, tv::tools::TaskResult (*work)(tv::db::Connection&))
{
    // what fills the question, both status texts and the error text: "assets" gives "Delete all
    // assets?" and "Done deleting assets.".
    return runDeletion(QStringLiteral("Delete all %1?\n\nThis will delete *all* %1 from *all* accounts and *all* characters.").arg(what),
                       QStringLiteral("Deleting %1 ...").arg(what), QStringLiteral("Done deleting %1.").arg(what), what, work);
}
} // namespace

bool DBMaintDeleteMarketOrders(frmDBMaintenance&)
{
    Trace("frmDBMaintenanceHelper:DBMaintDeleteMarketOrders->");
    return deleteAll(QStringLiteral("market orders"), &tv::tools::DeleteAllMarketOrders);
}

bool DBMaintDeleteAssets(frmDBMaintenance&)
{
    Trace("frmDBMaintenanceHelper:DBMaintDeleteAssets->");
    return deleteAll(QStringLiteral("assets"), &tv::tools::DeleteAllAssets);
}

bool DBMaintDeleteOrderAlerts(frmDBMaintenance&)
{
    Trace("frmDBMaintenanceHelper:DBMaintDeleteOrderAlerts->");
    return deleteAll(QStringLiteral("order alerts"), &tv::tools::DeleteAllOrderAlerts);
}

// Asks with an error icon. If the database is open, it suspends timers, closes other windows and
// purges table by table, showing each table's name. On failure it logs, reports and stops without
// compacting. On success it compacts silently, empties the current key and character, refreshes
// the character panel and reports.
bool DBMaintNukeAll(frmDBMaintenance& dlg)
{
    Trace("frmDBMaintenanceHelper:DBMaintNukeAll->");
    const QString question = QStringLiteral(
        "WARNING!\n\nThis action will delete ALL user data from Qor (data for all characters on all accounts), including the "
        "characters and (Qor) accounts (API keys).\nThis is basically identical to a new, clean installation of Qor.\n\n"
        "Do you want to delete all of your data now?");
    if (Ui().MsgBox(question, IUserInterface::Icon::Error, IUserInterface::Buttons::YesNo, QStringLiteral("Please confirm database reset"),
                    IUserInterface::No)
        != IUserInterface::Yes)
        return false;
    if (!gobjApp || !gobjApp->DBCon() || !gobjApp->DBCon()->isOpen()) {
        ShowStatusText(QStringLiteral("The database is not open."));
        return false;
    }
    {
        cTimersSuspended timers(dlg.Hooks);
        tv::ui::cBusyScope busy;
        if (dlg.Hooks.CloseOtherWindows)
            dlg.Hooks.CloseOtherWindows();
        QString failedTable;
        const tv::tools::TaskResult r = tv::tools::PurgeUserData(
            *gobjApp->DBCon(),
            [](const QString& table) {
                ShowStatusText(QStringLiteral("Purging table %1 ...").arg(table));
                // The pause keeps each "Purging table" line on screen long enough to read.
                pause(PurgePauseMs);
            },
            &failedTable);
        if (!r.ok) {
            // failedTable is whatever PurgeUserData wrote into it. The message adds the "Table X:
            // " prefix only when that name is known.
            WriteLog(cAppLog::DBError, QStringLiteral("Error: 0, Dexcription: %1 (%2)").arg(r.error, failedTable));
            ShowStatusText(QStringLiteral("An error occured while purging the database!"));
            Ui().MsgBox(QStringLiteral("An error occured while purging the database!\n\n%1%2\n\nNothing was deleted.")
                            .arg(failedTable.isEmpty() ? QString() : QStringLiteral("Table %1: ").arg(failedTable), r.error),
                        IUserInterface::Icon::Warning, IUserInterface::Buttons::Ok, dlg.windowTitle());
            return false;
        }
    }
    // Runs after timers have resumed. DBMaintCompactDatabase suspends them again itself, and its
    // result is not checked here.
    DBMaintCompactDatabase(dlg, false);
    // Nothing is left to be current.
    gobjApp->CurrentAPIKey = std::make_unique<cEVEAPIKey>();
    // Replaced only after a successful purge, so nothing deleted stays selected.
    gobjApp->CurrentChar = std::make_unique<cEVEChar>();
    if (dlg.Hooks.RefreshCharacterPanel)
        dlg.Hooks.RefreshCharacterPanel();
    Ui().MsgBox(QStringLiteral("All data has been deleted."), IUserInterface::Icon::Information, IUserInterface::Buttons::Ok,
                dlg.windowTitle());
    return true;
}

} // namespace frmDBMaintenanceHelper
