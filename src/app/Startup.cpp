#include "app/Startup.h"

#include "app/AppLog.h"
#include "app/Application.h"
#include "app/CmdLine.h"
#include "app/DemoBackend.h"
#include "app/UserInterface.h"
#include "db/FileUtil.h"
#include "db/Schema.h"
#include "model/EVEWalletTransactions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

bool AutoRefresh = false;
std::function<void(const QList<cDemoAccount>&)> DemoAccountInstaller;

namespace {
std::unique_ptr<cAppLog> g_log;
std::unique_ptr<cCmdLine> g_cmdLine;
std::unique_ptr<cApplication> g_app;
cMainWindowSeam* g_seam = nullptr;
std::unique_ptr<cDemoBackend> g_demo;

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
    std::unique_ptr<cAppLog> log = std::move(g_log);
    releaseApp();
    log.reset();
}

using Icon = IUserInterface::Icon;
using Buttons = IUserInterface::Buttons;

// Offers a database when none is configured: an existing one in the data folder, or a
// copy of the shipped template. True when the database is now open.
bool offerNewDatabase(bool ask)
{
    const QString target = gobjApp->AppDataPath + QString::fromLatin1(cApplication::DefaultDBFileName);
    const bool exists = QFileInfo(target).isFile();
    const QString question = exists
        ? QStringLiteral("No database is configured. Use the database %1?").arg(target)
        : QStringLiteral("No database is configured yet. Create a new database %1 from the template?").arg(target);
    if (ask && Ui().MsgBox(question, Icon::Question, Buttons::YesNo, QStringLiteral("DB initialisation")) != IUserInterface::Yes)
        return false;
    if (!exists) {
        const QString templ = FindTemplateDatabase();
        bool made = false;
        if (!templ.isEmpty()) {
            made = QFile::copy(templ, target);
            if (made)
                tv::MakeOwnerOnly(target);
        }
        if (!made) {
            // Without the template the program still works; names of items and places stay empty.
            WriteLog(cAppLog::InfoMsg, QStringLiteral("Template database not found; creating an empty database: ") + target);
            QString error;
            if (!tv::db::CreateDatabaseFile(target, &error)) {
                WriteLog(cAppLog::ApplicationError, QStringLiteral("Cannot create the database ") + target + QStringLiteral(": ") + error);
                Ui().MsgBox(QStringLiteral("The database %1 could not be created: %2").arg(target, error), Icon::Error,
                            Buttons::Ok, QStringLiteral("DB initialisation failed"));
                return false;
            }
        }
    }
    gobjApp->ConnectionString = cApplication::ConnectionStringFor(target);
    return gobjApp->DBInit() == 0;
}

void browseForDatabase()
{
    const QString file = Ui().BrowseOpenFile(QStringLiteral("Open Qor database"),
                                             QStringLiteral("Tallyvane.sqlite (Tallyvane.sqlite)"), gobjApp->DBPath);
    if (file.isEmpty())
        return;
    gobjApp->ConnectionString = cApplication::ConnectionStringFor(QDir::fromNativeSeparators(file));
    gobjApp->DBInit();
    const QString ds = gobjApp->DataSource();
    gobjApp->DBPath = ds.left(ds.lastIndexOf(u'/') + 1);
    Ui().MsgBox(QStringLiteral("Please restart Qor in order to apply the new database location."), Icon::Information,
                Buttons::Ok, QStringLiteral("Restart application"));
}

// Handles a failed InitApplication; true when start-up may continue after all.
bool handleInitFailure(int rc)
{
    if (rc == 1) {
        g_log->SetLogType(1);
        g_log->SetTraceLevel(gobjApp->TraceLevel);
        g_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("DB open failed: ") + gobjApp->DataSource());
        g_log->SetLogType(0);
        if (Ui().MsgBox(QStringLiteral("Error accessing database : ") + gobjApp->DataSource() + QStringLiteral(". Do you wish to browse for Qor's database?"),
                        Icon::Error, Buttons::YesNo, QStringLiteral("DB initialisation failed")) == IUserInterface::Yes)
            browseForDatabase();
        return false;
    }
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
        if (Ui().MsgBox(QStringLiteral("Database file not found. Do you wish to browse for Qor's database?"), Icon::Error,
                        Buttons::YesNo, QStringLiteral("DB initialisation failed")) == IUserInterface::Yes)
            browseForDatabase();
        return false;
    }
    WriteLog(cAppLog::InfoMsg, QStringLiteral("An unknown error occurred while loading this application."));
    Ui().MsgBox(QStringLiteral("An unknown error occurred while loading this application."), Icon::Error, Buttons::Ok,
                QStringLiteral("Initialisation failed"));
    return false;
}
} // namespace

QString FindTemplateDatabase()
{
    const QString name = QString::fromLatin1(cApplication::TemplateDBFileName);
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
            releaseAll();
            return StartResult::Failed;
        }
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
            g_demo.reset();
            releaseAll();
            return StartResult::Failed;
        }
    }

    const int rc = gobjApp->InitApplication(g_log.get());
    if (rc != 0 && !handleInitFailure(rc)) {
        releaseAll();
        return StartResult::Failed;
    }

    WriteLog(cAppLog::InfoMsg, QString::number(ClearTextLogs()) + QStringLiteral(" old log files deleted."));
    WriteLog(cAppLog::InfoMsg, QStringLiteral("Init success."));

    g_log->SetLogType(gobjApp->LogType);
    if (g_demo) {
        gobjApp->EVEApiBaseURL = g_demo->BaseUrl();
        if (DemoAccountInstaller)
            DemoAccountInstaller(g_demo->Accounts());
    }
    gobjApp->DefaultInit();
    gobjApp->UseAltMD5 = gobjCmdLine->GetFlag(QStringLiteral("UseAltMD5"));
    gobjApp->UpdateRestart = gobjCmdLine->GetFlag(QStringLiteral("UpdateRestart"));

    if (!seam || !seam->loadMainWindow) {
        // No window in this run: start-up is complete; shut down in order.
        Init();
        CleanUp();
        return StartResult::Ended;
    }
    Ui().SetBusy(true);
    Ui().ProcessEvents();
    const bool loaded = seam->loadMainWindow();
    if (loaded)
        Init();
    Ui().SetBusy(false);
    if (!loaded) {
        CleanUp();
        return StartResult::Failed;
    }

    const QString updateFile = gobjCmdLine->GetText(QStringLiteral("DBUpdateFromFile"));
    if (!updateFile.isEmpty() && seam->dbUpdateFromFile) {
        const int answer = Ui().MsgBox(
            QStringLiteral("A database update has been initiated via a command line parameter. The update DB to be processed is ")
                + updateFile + QStringLiteral(". Continue with the update?"),
            Icon::Question, Buttons::YesNo, QStringLiteral("Qor DB update"));
        if (answer == IUserInterface::Yes) {
            if (seam->dbUpdateFromFile(updateFile)) {
                Ui().MsgBox(QStringLiteral("You need to restart Qor now."), Icon::Information, Buttons::Ok,
                            QStringLiteral("Restart required"));
                AutoRefresh = false;
                Ui().ProcessEvents();
                if (seam->unloadMainWindow)
                    seam->unloadMainWindow();
                return StartResult::Ended;
            }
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
    if (gobjCmdLine && gobjCmdLine->GetFlag(QStringLiteral("WTResetIgnored")) && gobjApp && gobjApp->DBCon())
        cEVEWalletTransactions::SetIgnoreAll(*gobjApp->DBCon(), 0);
}

void CleanUp()
{
    Trace("modApp:CleanUp->");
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
    QDir dir(gobjApp->LogPath);
    if (!dir.exists()) {
        LogError("modApp:ClearTextLogs->", 76, QStringLiteral("Tallyvane"), QStringLiteral("Path not found: ") + gobjApp->LogPath);
        return -1;
    }
    const QDate today = QDate::currentDate();
    int deleted = 0;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files);
    for (const QFileInfo& f : files) {
        if (f.lastModified().date().daysTo(today) >= 14) {
            if (!QFile::remove(f.absoluteFilePath())) {
                LogError("modApp:ClearTextLogs->", 75, QStringLiteral("Tallyvane"), QStringLiteral("Cannot delete ") + f.absoluteFilePath());
                return -1;
            }
            ++deleted;
        }
    }
    return deleted;
}

int RunMain(const QStringList& argv, cMainWindowSeam* seam)
{
    const StartResult r = Main(argv.mid(1), seam);
    if (r == StartResult::Running)
        return QCoreApplication::exec();
    return r == StartResult::Failed ? 1 : 0;
}
