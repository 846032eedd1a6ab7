/*
 * Runs program start-up. Main creates the log, the command line and the application object as
 * globals, then applies the Config, CurrentUser and Demo switches and calls InitApplication. When
 * that fails it offers the database dialogs. In demo mode it points every service address at the
 * simulator, then has the seam load the main window and runs an optional database update from the
 * command line. Every failure path stops the settings from being saved except for a changed
 * database location, then releases the globals in order. RunMain turns the result into an event
 * loop or an exit code.
 */
#include "app/Startup.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "app/CmdLine.h"
#include "app/DemoBackend.h"
#include "core/UserInterface.h"
#include "core/FileUtil.h"
#include "db/Schema.h"
#include "model/EVEWalletTransactions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

// Used only in demo mode, and only when set.
std::function<void(const QList<cDemoAccount>&)> DemoAccountInstaller;
std::function<void(const QString&)> DemoEsiInstaller;

namespace {
// These own the objects whose raw pointers Main publishes in gobjLog, gobjCmdLine and gobjApp;
// each release clears the raw pointer before destroying the object.
std::unique_ptr<cAppLog> g_log;
std::unique_ptr<cCmdLine> g_cmdLine;
std::unique_ptr<cApplication> g_app;
cMainWindowSeam* g_seam = nullptr;
std::unique_ptr<cDemoBackend> g_demo;

// After a failed start the configuration file is left alone, except for a database
// location the user chose meanwhile.
void keepSettingsOfFailedStart(const QString& connectionAtStart)
{
    if (!gobjApp)
        return;
    // Stops the application from writing its settings on exit. A location changed by browsing for
    // a database or creating one still gets saved.
    gobjApp->SaveOnExit = false;
    if (gobjApp->ConnectionString != connectionAtStart)
        gobjApp->SaveDatabaseLocation();
}

void releaseApp()
{
    gobjApp = nullptr;
    g_app.reset();
}

// Releases the globals in their order; the application object still holds the log while
// it closes the database and writes its settings, so the log object goes last.
void releaseAll()
{
    if (g_demo)
        g_demo->Stop();
    g_demo.reset();
    gobjCmdLine = nullptr;
    g_cmdLine.reset();
    gobjLog = nullptr;
    // Moves the log out so it outlives the application object, which releaseApp destroys.
    std::unique_ptr<cAppLog> log = std::move(g_log);
    releaseApp();
    log.reset();
}

using Icon = IUserInterface::Icon;
using Buttons = IUserInterface::Buttons;

// Creates a new database at target from the shipped template (or, without it, an empty
// one); false with *error when that fails.
bool createFromTemplate(const QString& target, QString* error)
{
    const QString templ = FindTemplateDatabase();
    // QFile::copy does not overwrite an existing file, so the target must not exist;
    // offerFreshDatabase renames the damaged file away first.
    if (!templ.isEmpty() && QFile::copy(templ, target)) {
        tv::MakeOwnerOnly(target);
        return true;
    }
    // Without the template the program still works; names of items and places stay empty.
    WriteLog(cAppLog::InfoMsg, QStringLiteral("Template database not found; creating an empty database: ") + target);
    return tv::db::CreateDatabaseFile(target, error);
}

// Offers a database when none is configured: an existing one in the data folder, or a
// copy of the shipped template. True when the database is now open.
bool offerNewDatabase(bool ask)
{
    const QString target = gobjApp->AppDataPath + QString::fromLatin1(cApplication::DefaultDBFileName);
    const bool exists = QFileInfo(target).isFile();
    const QString question = exists
        ? QStringLiteral("No database is configured. Use the database %1?").arg(target)
        : QStringLiteral("No database is configured yet. Create a new database %1 from the template?").arg(target);
    // ask is false in demo mode, so there the database is used or created without a question.
    if (ask && Ui().MsgBox(question, Icon::Question, Buttons::YesNo, QStringLiteral("DB initialisation")) != IUserInterface::Yes)
        return false;
    if (!exists) {
        QString error;
        if (!createFromTemplate(target, &error)) {
            WriteLog(cAppLog::ApplicationError, QStringLiteral("Cannot create the database ") + target + QStringLiteral(": ") + error);
            Ui().MsgBox(QStringLiteral("The database %1 could not be created: %2").arg(target, error), Icon::Error,
                        Buttons::Ok, QStringLiteral("DB initialisation failed"));
            return false;
        }
    }
    gobjApp->ConnectionString = cApplication::ConnectionStringFor(target);
    return gobjApp->DBInit() == 0;
}

// A free name beside a damaged database for keeping it: "Tallyvane.damaged-20250101-120000.sqlite".
QString damagedCopyName(const QString& path)
{
    const QFileInfo fi(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    QString name = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".damaged-") + stamp + suffix);
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(i) + suffix);
    return name;
}

// Offers to put a new database from the template in the place of a damaged one, which is
// kept under another name (with its journal files). True when the new database is open.
bool offerFreshDatabase()
{
    using Kind = tv::db::DatabaseFileCheck::Kind;
    // Any other problem gets no offer.
    if (gobjApp->DBProblem != Kind::Damaged && gobjApp->DBProblem != Kind::Empty)
        return false;
    const QString source = gobjApp->DataSource();
    const QString kept = damagedCopyName(source);
    const QString question = QStringLiteral("Create a new database %1 from the template? The damaged file is kept as %2.").arg(source, kept);
    if (Ui().MsgBox(question, Icon::Question, Buttons::YesNo, QStringLiteral("DB initialisation failed")) != IUserInterface::Yes)
        return false;
    QString error;
    // If the rename fails, nothing is created and the damaged file stays where it is.
    if (!QFile::rename(source, kept)) {
        error = QStringLiteral("the file could not be renamed to %1.").arg(kept);
    } else {
        // Moves the damaged file's side files along with it. A failed rename here is ignored.
        for (const char* journal : {"-wal", "-shm", "-journal"}) {
            const QString side = source + QLatin1String(journal);
            if (QFileInfo::exists(side))
                QFile::rename(side, kept + QLatin1String(journal));
        }
        // Gives a text when the creation fails without one.
        if (!createFromTemplate(source, &error) && error.isEmpty())
            error = QStringLiteral("the new file could not be written.");
    }
    // DBInit runs only when the file was replaced; a file error is reported ahead of
    // DBProblemText.
    if (!error.isEmpty() || gobjApp->DBInit() != 0) {
        const QString why = error.isEmpty() ? gobjApp->DBProblemText : error;
        WriteLog(cAppLog::ApplicationError, QStringLiteral("Cannot create the database ") + source + QStringLiteral(": ") + why);
        Ui().MsgBox(QStringLiteral("The database %1 could not be created: %2").arg(source, why), Icon::Error, Buttons::Ok,
                    QStringLiteral("DB initialisation failed"));
        return false;
    }
    WriteLog(cAppLog::InfoMsg, QStringLiteral("New database created in place of a damaged one, kept as ") + kept);
    return true;
}

void browseForDatabase()
{
    const QString file = Ui().BrowseOpenFile(QStringLiteral("Open Qor database"),
                                             QStringLiteral("Tallyvane.sqlite (Tallyvane.sqlite)"), gobjApp->DBPath);
    // An empty name means the user cancelled, and nothing changes.
    if (file.isEmpty())
        return;
    gobjApp->ConnectionString = cApplication::ConnectionStringFor(QDir::fromNativeSeparators(file));
    gobjApp->DBInit();
    const QString ds = gobjApp->DataSource();
    // Keeps the folder with its trailing slash: "/a/b/db.sqlite" gives "/a/b/".
    gobjApp->DBPath = ds.left(ds.lastIndexOf(u'/') + 1);
    Ui().MsgBox(QStringLiteral("Please restart Qor in order to apply the new database location."), Icon::Information,
                Buttons::Ok, QStringLiteral("Restart application"));
}

// Handles a failed InitApplication; true when start-up may continue after all.
bool handleInitFailure(int rc)
{
    // Opening failed. The log switches to text mode just for these lines at the configured trace
    // level, then back to mode 0.
    if (rc == 1) {
        g_log->SetLogType(1);
        g_log->SetTraceLevel(gobjApp->TraceLevel);
        g_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("DB open failed: ") + gobjApp->DataSource());
        g_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("DB open failed: ") + gobjApp->DBProblemText);
        g_log->SetLogType(0);
        if (Ui().MsgBox(QStringLiteral("Error accessing database : ") + gobjApp->DataSource() + QStringLiteral(". ") + gobjApp->DBProblemText
                            + QStringLiteral(" Do you wish to browse for Qor's database?"),
                        Icon::Error, Buttons::YesNo, QStringLiteral("DB initialisation failed")) == IUserInterface::Yes) {
            browseForDatabase();
            // Returns false so start-up ends. The changed connection differs from
            // connectionAtStart, so keepSettingsOfFailedStart saves the new location.
            return false;
        }
        if (offerFreshDatabase()) {
            g_log->SetLogType(1); // start-up goes on in text mode, as on a normal start
            return true;
        }
        return false;
    }
    // The database file is missing. A new database is offered only when no connection is
    // configured at all.
    if (rc == 2) {
        g_log->SetLogType(1);
        g_log->SetTraceLevel(0);
        if (!gobjApp->DBCon())
            g_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("DB file not found: gobjApp.DBCon is Nothing."));
        else
            g_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("DB file not found: ") + gobjApp->DataSource());
        g_log->SetLogType(0);
        if (gobjApp->ConnectionString.isEmpty() && offerNewDatabase(!g_demo)) {
            g_log->SetLogType(1); // start-up goes on in text mode, as on a normal start
            return true;
        }
        // With a data source named, say what is there instead of the database.
        const QString found = gobjApp->ConnectionString.isEmpty() ? QString() : gobjApp->DBProblemText + u' ';
        if (Ui().MsgBox(QStringLiteral("Database file not found. ") + found + QStringLiteral("Do you wish to browse for Qor's database?"), Icon::Error,
                        Buttons::YesNo, QStringLiteral("DB initialisation failed")) == IUserInterface::Yes)
            browseForDatabase();
        return false;
    }
    // Any other code from InitApplication ends start-up.
    WriteLog(cAppLog::InfoMsg, QStringLiteral("An unknown error occurred while loading this application."));
    Ui().MsgBox(QStringLiteral("An unknown error occurred while loading this application."), Icon::Error, Buttons::Ok,
                QStringLiteral("Initialisation failed"));
    return false;
}
} // namespace

QString FindTemplateDatabase()
{
    const QString name = QString::fromLatin1(cApplication::TemplateDBFileName);
    // The variable is used only when it names an existing file, and its path is returned
    // unchanged. The candidates next to the program come back canonical, and an empty string means
    // none was found.
    const QByteArray env = qgetenv("TALLYVANE_TEMPLATE_DB");
    if (!env.isEmpty() && QFileInfo(QString::fromLocal8Bit(env)).isFile())
        return QString::fromLocal8Bit(env);
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + u'/' + name, dir + QStringLiteral("/../") + name,
                                     dir + QStringLiteral("/../share/tallyvane/") + name}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return QString();
}

StartResult Main(const QStringList& arguments, cMainWindowSeam* seam)
{
    g_seam = seam;
    // The log comes first because the application object is built with it.
    g_log = std::make_unique<cAppLog>();
    gobjLog = g_log.get();
    g_cmdLine = std::make_unique<cCmdLine>();
    gobjCmdLine = g_cmdLine.get();
    gobjCmdLine->InitFromArguments(arguments);
    g_app = std::make_unique<cApplication>(g_log.get());
    gobjApp = g_app.get();

    const QString config = gobjCmdLine->GetText(QStringLiteral("Config"));
    if (!config.isEmpty()) {
        if (!QFileInfo(config).isFile()) {
            WriteLog(cAppLog::InfoMsg, QStringLiteral("INI not found: ") + config);
            Ui().MsgBox(QStringLiteral("Configuration file not found: ") + config + QStringLiteral(". Application will now terminate."),
                        Icon::Error, Buttons::Ok, QStringLiteral("Initialisation failed"));
            keepSettingsOfFailedStart(gobjApp->ConnectionString);
            releaseAll();
            return StartResult::Failed;
        }
        // Selected before the CurrentUser and Demo switches, so those run with this file chosen.
        gobjApp->SetIniFile(config);
    }
    if (gobjCmdLine->IsBareSwitch(QStringLiteral("CurrentUser"))) {
        gobjApp->UseCurrentUserFolders();
        g_log->SetLogFolder(gobjApp->LogPath);
    }
    if (gobjCmdLine->IsBareSwitch(QStringLiteral("Demo"))) {
        // A separate data folder and configuration, served by the simulator.
        gobjApp->UseDemoFolders();
        g_log->SetLogFolder(gobjApp->LogPath);
        g_demo = std::make_unique<cDemoBackend>();
        QString why;
        if (!g_demo->Start(cDemoBackend::FindSimulator(), &why)) {
            WriteLog(cAppLog::InfoMsg, QStringLiteral("Demo not started: ") + why);
            Ui().MsgBox(QStringLiteral("The demo could not be started: ") + why, Icon::Error, Buttons::Ok,
                        QStringLiteral("Initialisation failed"));
            // Dropped before releaseAll so Stop is never called on a simulator that failed to
            // start.
            g_demo.reset();
            keepSettingsOfFailedStart(gobjApp->ConnectionString);
            releaseAll();
            return StartResult::Failed;
        }
    }

    const int rc = gobjApp->InitApplication(g_log.get());
    // Taken after InitApplication, so a location chosen in handleInitFailure counts as a change
    // and gets saved.
    const QString connectionAtStart = gobjApp->ConnectionString;
    if (rc != 0 && !handleInitFailure(rc)) {
        keepSettingsOfFailedStart(connectionAtStart);
        releaseAll();
        return StartResult::Failed;
    }

    // ClearTextLogs answers -1 on failure, which is logged as the count.
    WriteLog(cAppLog::InfoMsg, QString::number(ClearTextLogs()) + QStringLiteral(" old log files deleted."));
    WriteLog(cAppLog::InfoMsg, QStringLiteral("Init success."));

    // The configured log type replaces the text mode that handleInitFailure may have set.
    g_log->SetLogType(gobjApp->LogType);
    if (g_demo) {
        // Set after InitApplication, so these addresses take the place of the loaded ones for this
        // run.
        gobjApp->EVEApiBaseURL = g_demo->BaseUrl();
        // The simulator answers the price services as well.
        gobjApp->ECBaseURL = g_demo->BaseUrl();
        gobjApp->EMBaseURL = g_demo->BaseUrl();
        gobjApp->FactionPriceURL = g_demo->BaseUrl() + QStringLiteral("/api/factionprices.xml.aspx");
        if (DemoAccountInstaller)
            DemoAccountInstaller(g_demo->Accounts());
        // One ESI sign-in beside the XML keys, signed in against the simulator (which takes
        // any client id; one the user set is kept).
        gobjApp->SsoBaseURL = g_demo->BaseUrl();
        gobjApp->EsiBaseURL = g_demo->BaseUrl();
        if (gobjApp->EsiClientID.trimmed().isEmpty())
            gobjApp->EsiClientID = QStringLiteral("tallyvane-demo");
        if (DemoEsiInstaller)
            DemoEsiInstaller(g_demo->BaseUrl());
    }
    gobjApp->DefaultInit();
    gobjApp->UseAltMD5 = gobjCmdLine->GetFlag(QStringLiteral("UseAltMD5"));
    gobjApp->UpdateRestart = gobjCmdLine->GetFlag(QStringLiteral("UpdateRestart"));

    // Without a seam or a loader there is no event loop; RunMain returns 0.
    if (!seam || !seam->loadMainWindow) {
        // No window in this run: start-up is complete; shut down in order.
        Init();
        CleanUp();
        return StartResult::Ended;
    }
    Ui().SetBusy(true);
    Ui().ProcessEvents();
    // Init runs only when the window loaded, and the busy state ends on both paths.
    const bool loaded = seam->loadMainWindow();
    if (loaded)
        Init();
    Ui().SetBusy(false);
    if (!loaded) {
        keepSettingsOfFailedStart(connectionAtStart);
        // CleanUp also unloads the other windows through the seam before releasing the globals.
        CleanUp();
        return StartResult::Failed;
    }

    const QString updateFile = gobjCmdLine->GetText(QStringLiteral("DBUpdateFromFile"));
    // Runs only when the seam provides the update hook.
    if (!updateFile.isEmpty() && seam->dbUpdateFromFile) {
        const int answer = Ui().MsgBox(
            QStringLiteral("A database update has been initiated via a command line parameter. The update DB to be processed is ")
                + updateFile + QStringLiteral(". Continue with the update?"),
            Icon::Question, Buttons::YesNo, QStringLiteral("Qor DB update"));
        if (answer == IUserInterface::Yes) {
            if (seam->dbUpdateFromFile(updateFile)) {
                Ui().MsgBox(QStringLiteral("You need to restart Qor now."), Icon::Information, Buttons::Ok,
                            QStringLiteral("Restart required"));
                // After a successful update the main window is unloaded and Ended is returned, so
                // RunMain exits with 0 without an event loop.
                AutoRefresh = false;
                Ui().ProcessEvents();
                if (seam->unloadMainWindow)
                    seam->unloadMainWindow();
                return StartResult::Ended;
            }
            // Clears any busy state left by the failed update; the program then keeps running.
            Ui().SetBusy(false);
            Ui().MsgBox(QStringLiteral("There was an error during the update process. Please check the application log for details."),
                        Icon::Error, Buttons::Ok, QStringLiteral("Qor DB update error!"));
        }
    }
    return StartResult::Running;
}

void Init()
{
    Trace("modApp:Init->");
    // With the WTResetIgnored flag and an open database, calls SetIgnoreAll with 0 on the wallet
    // transactions.
    if (gobjCmdLine && gobjCmdLine->GetFlag(QStringLiteral("WTResetIgnored")) && gobjApp && gobjApp->DBCon())
        cEVEWalletTransactions::SetIgnoreAll(*gobjApp->DBCon(), 0);
}

void CleanUp()
{
    Trace("modApp:CleanUp->");
    // Stops the refresh and unloads the other windows while the globals still exist, then releases
    // them.
    AutoRefresh = false;
    if (g_seam && g_seam->unloadOtherWindows)
        g_seam->unloadOtherWindows();
    releaseAll();
    g_seam = nullptr;
}

int ClearTextLogs()
{
    Trace("modApp:ClearTextLogs->");
    if (!gobjApp)
        return -1;
    // Answers -1 with no application object, a missing log folder or a failed delete, otherwise
    // the number of files deleted.
    QDir dir(gobjApp->LogPath);
    if (!dir.exists()) {
        LogError("modApp:ClearTextLogs->", 76, QStringLiteral("Tallyvane"), QStringLiteral("Path not found: ") + gobjApp->LogPath);
        return -1;
    }
    const QDate today = QDate::currentDate();
    int deleted = 0;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files);
    for (const QFileInfo& f : files) {
        // Compares calendar dates: a file last changed late on day D is deleted from the first
        // minute of day D+14.
        if (f.lastModified().date().daysTo(today) >= 14) {
            if (!QFile::remove(f.absoluteFilePath())) {
                LogError("modApp:ClearTextLogs->", 75, QStringLiteral("Tallyvane"), QStringLiteral("Cannot delete ") + f.absoluteFilePath());
                // Stops at the first failed delete; files already deleted stay deleted.
                return -1;
            }
            ++deleted;
        }
    }
    return deleted;
}

int RunMain(const QStringList& argv, cMainWindowSeam* seam)
{
    // Drops the program name. Running enters the event loop and returns its code, Failed gives 1
    // and Ended gives 0.
    const StartResult r = Main(argv.mid(1), seam);
    if (r == StartResult::Running)
        return QCoreApplication::exec();
    return r == StartResult::Failed ? 1 : 0;
}
