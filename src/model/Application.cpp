/*
 * Implements the application object. The constructor registers lambdas through which the lower
 * layers reach the settings, the data folder and the connection of whatever gobjApp points at,
 * then creates the data and LOGS folders. Start-up runs InitApplication, which reads the
 * configuration file and, when a connection string is set, calls DBInit. DBInit checks the file,
 * opens it, reads and upgrades its layout version, and only then attaches the log to the database.
 * The destructor releases the current account and character before it closes the database and
 * saves the settings.
 */
#include "model/Application.h"
#include "db/LogTable.h"

#include "core/AppLog.h"
#include "core/CompanionLock.h"
#include "core/DataFolder.h"
#include "core/Version.h"
#include "db/DBLog.h"
#include "db/DBUtil.h"
#include "core/FileUtil.h"
#include "db/Schema.h"
#include "model/DefaultSelection.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>

// The source lambdas read this on every call; while it is null they give no settings, an empty
// data folder and no connection.
cApplication* gobjApp = nullptr;
bool AutoRefresh = false;

namespace {
// InitApplication installs SelectDefaultAccountAndChar only when this is still null, so a selector
// set earlier through SetDefaultSelector is kept.
cApplication::DefaultSelector g_defaultSelector = nullptr;

// Keeps everything up to and including the last '/', e.g. "/d/x/db.sqlite" gives "/d/x/". A path
// without '/' gives an empty string, which DBInit treats as no folder.
QString folderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash >= 0 ? path.left(slash + 1) : QString();
}

// mkpath also creates missing parent folders; the permissions are then narrowed to read, write and
// list for the owner. Neither result is checked.
void makeFolder(const QString& path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

cApplication::cApplication(cAppLog* log)
    : m_log(log)
{
    // The layers below read the settings and the connection of whichever application
    // object is gobjApp.
    tv::core::SetSettingsSource([]() -> const cSettings* { return gobjApp; });
    // gobjApp is read when the lambda is called, not now, so these follow the object assigned
    // after construction.
    tv::core::SetDataFolderSource([]() { return gobjApp ? gobjApp->AppDataPath : QString(); });
    tv::db::SetAppConnectionSource([]() -> tv::db::Connection* { return gobjApp ? gobjApp->DBCon() : nullptr; });
    // The common data location is the default; UseCurrentUserFolders and UseDemoFolders replace
    // all three paths afterwards.
    AppDataPath = tv::WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + QStringLiteral("Tallyvane/");
    makeFolder(AppDataPath);
    IniFile = AppDataPath + QStringLiteral("Tallyvane.ini");
    LogPath = AppDataPath + QStringLiteral("LOGS/");
    makeFolder(LogPath);
    if (m_log) {
        m_log->SetLogType(1);
        m_log->SetLogFolder(LogPath);
    }
}

cApplication::~cApplication()
{
    // The account and character keep pointing at the connection (see DBInit), so they are released
    // before it is closed.
    CurrentChar.reset();
    CurrentAPIKey.reset();
    CloseDatabase();
    if (SaveOnExit)
        SaveSettings();
    // This runs only for log type 0 and passes an empty data source, unlike the call inside
    // CloseDatabase.
    if (m_log && m_log->LogType() == 0)
        tv::db::SetLogDatabase(*m_log, nullptr, QString());
}

// Takes effect only when called before InitApplication, which reads IniFile and sets the log
// folder from AppDataPath.
void cApplication::UseCurrentUserFolders()
{
    AppDataPath = tv::WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + QStringLiteral("Tallyvane/");
    makeFolder(AppDataPath);
    LogPath = AppDataPath + QStringLiteral("LOGS/");
    makeFolder(LogPath);
    IniFile = AppDataPath + QStringLiteral("Tallyvane.ini");
}

void cApplication::UseDemoFolders()
{
    AppDataPath = tv::WithTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + QStringLiteral("Tallyvane-demo/");
    makeFolder(AppDataPath);
    LogPath = AppDataPath + QStringLiteral("LOGS/");
    makeFolder(LogPath);
    IniFile = AppDataPath + QStringLiteral("Tallyvane.ini");
}

QString cApplication::AppVersion()
{
    return tv::core::AppVersion();
}

QString cApplication::UserAgent()
{
    return tv::core::UserAgent();
}

QString cApplication::WindowPositionKey()
{
    return QStringLiteral("Software\\Morvanit\\Tallyvane") + QStringLiteral("\\WindowPosition");
}

// Returns the trimmed value of the first ';'-separated part whose key is "Data Source" in any
// letter case. E.g. "Provider=SQLite;Data Source=/d/x.sqlite;" gives "/d/x.sqlite". Parts with no
// '=' or a leading '=' are skipped, and no match gives an empty string.
QString cApplication::DataSourceOf(const QString& connectionString)
{
    const QStringList parts = connectionString.split(u';');
    for (const QString& p : parts) {
        const qsizetype eq = p.indexOf(u'=');
        if (eq > 0 && p.left(eq).trimmed().compare(QStringLiteral("Data Source"), Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1).trimmed();
    }
    return QString();
}

QString cApplication::ConnectionStringFor(const QString& dataSource)
{
    // Replaces every %DATASOURCE% in the template. A path with no ';' and no edge spaces comes
    // back unchanged from DataSourceOf.
    return QString::fromLatin1(ConnectionTemplate).replace(QStringLiteral("%DATASOURCE%"), dataSource);
}

QString cApplication::DataSource() const
{
    return DataSourceOf(ConnectionString);
}

// Gives the default name until a connection object exists. After that, it is the part of the data
// source after the last '/', or the whole source when it has none, since lastIndexOf gives -1.
QString cApplication::DBFileName() const
{
    if (!m_con)
        return QString::fromLatin1(DefaultDBFileName);
    const QString ds = DataSource();
    return ds.mid(ds.lastIndexOf(u'/') + 1);
}

// The proxy password is masked in the log as soon as it is read. A non-empty Connection key in
// [Database] overrides the connection string that ReadSettings left.
void cApplication::readSettings(const cIniFile& ini)
{
    ReadSettings(ini);
    if (m_log)
        m_log->AddSecret(ProxyPW);
    const QString v = ini.GetString(QStringLiteral("Database"), QStringLiteral("Connection"));
    if (!v.isEmpty())
        ConnectionString = v;
}

int cApplication::InitApplication(cAppLog* log)
{
    Trace("cApplication:InitApplication->");
    m_log = log;
    if (m_log) {
        // Points the log at the LOGS folder of the current AppDataPath, which the Use...Folders
        // methods may have changed since construction.
        m_log->SetLogFolder(AppDataPath + QStringLiteral("LOGS"));
        m_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("Application started. Initializing ..."));
        m_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("Application version: ") + AppVersion());
        m_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("Application path: ") + QCoreApplication::applicationDirPath());
        m_log->WriteLog(cAppLog::InfoMsg, QStringLiteral("INI file: ") + IniFile);
    }
    cIniFile ini;
    ini.Load(IniFile);
    readSettings(ini);
    // Set up before the database: on a first start the database is created after this returns,
    // and the first account saved must become the current one without a restart.
    CurrentAPIKey = std::make_unique<cEVEAPIKey>();
    CurrentAPIKey->Log = m_log;
    CurrentChar = std::make_unique<cEVEChar>();
    if (!g_defaultSelector)
        g_defaultSelector = &tv::model::SelectDefaultAccountAndChar;
    if (m_log) {
        m_log->SetTraceLevel(TraceLevel);
        m_log->SetDBLogValues(DBLogValues);
    }
    // Without a connection string no database is opened and the result is 2; with one, the result
    // is that of DBInit.
    if (!ConnectionString.isEmpty()) {
        const QString dbPath = ini.GetString(QStringLiteral("Database"), QStringLiteral("DatabasePath"));
        // A configured DatabasePath gains a trailing slash; DBInit later replaces DBPath with the
        // data source's folder when that has one.
        if (!dbPath.isEmpty())
            DBPath = tv::WithTrailingSlash(dbPath);
        WriteLog(cAppLog::InfoMsg, QStringLiteral("Database path: ") + DBPath);
        if (dbPath.isEmpty())
            WriteLog(cAppLog::InfoMsg, QStringLiteral("Database path: ") + DBPath);
        WriteLog(cAppLog::InfoMsg, QStringLiteral("Connection string: ") + ConnectionString);
        return DBInit();
    }
    WriteLog(cAppLog::InfoMsg, QStringLiteral("Connection string: "));
    return 2;
}

int cApplication::DBInit()
{
    Trace("cApplication:DBInit->");
    using Kind = tv::db::DatabaseFileCheck::Kind;
    // Closing first makes DBInit repeatable on an open connection and detaches the log before the
    // close.
    CloseDatabase();
    // The same connection object is opened again: the current account and character and
    // the log keep pointing at it across a reopen (after a compaction, for instance).
    if (!m_con)
        m_con = std::make_unique<tv::db::Connection>();
    m_con->clearErrors();
    DBProblem = Kind::Ours;
    DBProblemText.clear();
    const QString source = DataSource();
    if (source.isEmpty()) {
        DBProblem = Kind::Missing;
        DBProblemText = QStringLiteral("No database is configured (key Connection in section [Database] of %1).").arg(IniFile);
        return 2;
    }
    // Nothing is written to the file before it is known to be a Tallyvane database.
    const tv::db::DatabaseFileCheck check = tv::db::CheckDatabaseFile(source);
    DBProblem = check.kind;
    DBProblemText = check.cause;
    // Missing and Folder return 2, like an unconfigured source, leaving DBProblem and the check's
    // cause for the caller. Every failure below returns 1 through fail.
    if (check.kind == Kind::Missing || check.kind == Kind::Folder)
        return 2;
    const QString folder = folderPart(source);
    if (!folder.isEmpty())
        DBPath = folder;
    // Logs each error under the given number with source SQLite, then closes the connection and
    // clears its errors so a later DBInit starts clean.
    auto fail = [&](int number, const QStringList& errors) {
        for (const QString& e : errors)
            LogError("cApplication:DBInit->", number, QStringLiteral("SQLite"), e);
        m_con->close();
        m_con->clearErrors();
        return 1;
    };
    // Any other kind stops before open, so a file that is not recognised is never opened for
    // writing.
    if (check.kind != Kind::Ours)
        return fail(3078, {DBProblemText});
    if (!m_con->open(source)) {
        DBProblem = Kind::Unreadable;
        DBProblemText = QStringLiteral("The database cannot be opened (SQLite: %1).").arg(m_con->errors().join(u' '));
        return fail(3051, m_con->errors());
    }
    if (m_con->isReadOnly()) {
        DBProblem = Kind::Unreadable;
        DBProblemText = QStringLiteral("The database file is read-only: the program cannot store anything in it.");
        return fail(3051, {DBProblemText});
    }
    const std::optional<int> version = tv::db::ReadDBVersion(*m_con);
    if (!version) {
        DBProblem = Kind::Unreadable;
        DBProblemText = QStringLiteral("The version row cannot be read (SQLite: %1).").arg(m_con->errors().join(u' '));
        return fail(3078, m_con->errors());
    }
    DBProblem = Kind::Ours;
    DBProblemText.clear();
    DBVersion = *version;
    if (!tv::db::UpgradeLayout(*m_con, DBVersion))
        return fail(3051, m_con->errors());
    // UpgradeLayout may change the version row, so it is read again; if that read fails, the
    // version from before the upgrade is kept.
    DBVersion = tv::db::ReadDBVersion(*m_con).value_or(DBVersion);
    // Statistics are computed only when the database holds none yet.
    if (!tv::db::HasStatistics(*m_con))
        tv::db::UpdateStatistics(*m_con);
    m_con->clearErrors();
    // The log is attached to the database only after open and upgrade succeed; every failure path
    // leaves it detached by CloseDatabase.
    if (m_log)
        tv::db::SetLogDatabase(*m_log, m_con.get(), source);
    return 0;
}

void cApplication::CloseDatabase()
{
    // The log is detached before the close; the closed connection object stays for DBInit to
    // reopen.
    if (m_log)
        tv::db::SetLogDatabase(*m_log, nullptr, DataSource());
    if (m_con)
        m_con->close();
}

void cApplication::SetDefaultSelector(DefaultSelector selector)
{
    g_defaultSelector = selector;
}

// Needs a successful DBInit. The selector's result is ignored. At version 40 or below,
// UpgradeOldLayout and then UpgradeLayout run, and either failing logs the connection's errors and
// returns false.
bool cApplication::DefaultInit()
{
    Trace("cApplication:DefaultInit->");
    if (!m_con || !m_con->isOpen()) {
        LogError("cApplication:DefaultInit->", 91, QStringLiteral("Tallyvane"), QStringLiteral("The database is not open."));
        return false;
    }
    if (g_defaultSelector)
        g_defaultSelector(*this);
    if (DBVersion <= 40 && (!tv::db::UpgradeOldLayout(*m_con) || !tv::db::UpgradeLayout(*m_con, DBVersion))) {
        tv::db::LogDBErrors(*m_con, "cApplication:DefaultInit->");
        return false;
    }
    return true;
}

// Starts from the file's current contents and writes the [Database] keys Version, Connection and
// DatabasePath, then the other settings through WriteSettings. A failed save logs error 75.
bool cApplication::SaveSettings()
{
    Trace("cApplication:SaveSettings->");
    cIniFile ini;
    ini.Load(IniFile);
    const QString B = QStringLiteral("Database");
    auto s = [&](const QString& sec, const char* key, const QString& v) { ini.WriteString(sec, QString::fromLatin1(key), v); };
    auto n = [&](const QString& sec, const char* key, qint64 v) { ini.WriteInt(sec, QString::fromLatin1(key), v); };
    n(B, "Version", DBVersion);
    s(B, "Connection", ConnectionString);
    s(B, "DatabasePath", DBPath);
    WriteSettings(ini);
    const bool ok = ini.Save(IniFile);
    if (!ok)
        LogError("cApplication:SaveSettings->", 75, QStringLiteral("Tallyvane"), QStringLiteral("Cannot write the configuration file ") + IniFile);
    return ok;
}

// Writes only the two location keys onto the loaded file, leaving Version and every other setting
// as they are in it.
bool cApplication::SaveDatabaseLocation()
{
    Trace("cApplication:SaveDatabaseLocation->");
    cIniFile ini;
    ini.Load(IniFile);
    const QString B = QStringLiteral("Database");
    ini.WriteString(B, QStringLiteral("Connection"), ConnectionString);
    ini.WriteString(B, QStringLiteral("DatabasePath"), DBPath);
    const bool ok = ini.Save(IniFile);
    if (!ok)
        LogError("cApplication:SaveDatabaseLocation->", 75, QStringLiteral("Tallyvane"), QStringLiteral("Cannot write the configuration file ") + IniFile);
    return ok;
}

// False when there is no application or no connection object. The connection only has to exist,
// not be open, before the lock of the data source is asked.
bool CompanionDownloaderRunning()
{
    return gobjApp && gobjApp->DBCon() && cCompanionLock::IsHeld(gobjApp->DataSource());
}

// Null when no application exists or before InitApplication has created the character.
const cEVEChar* CurrentEVEChar()
{
    return gobjApp ? gobjApp->CurrentChar.get() : nullptr;
}
