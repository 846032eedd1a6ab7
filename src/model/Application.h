#pragma once
// The application object: the program's folders and files, the settings of the
// configuration file (grouped by section in cSettings, each reachable by its key's name),
// the one database connection for the run, the current account and character, and the
// start-up steps on the database. One instance, reachable as gobjApp, for the windows,
// start-up and tallyvane-fetch; the code below them reads the settings through
// tv::core::Settings() and the connection through tv::db::AppConnection(), which this
// object feeds.

#include "core/IniFile.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "db/Schema.h"

#include <QString>
#include <array>
#include <memory>

class cAppLog;
class cEVEAPIKey;
class cEVEChar;

class cApplication final : public cSettings
{
public:
    static constexpr const char* ConnectionTemplate = "Provider=SQLite;Data Source=%DATASOURCE%;";
    static constexpr const char* DefaultDBFileName = "Tallyvane.sqlite";
    static constexpr const char* TemplateDBFileName = "TallyvaneDB.sqlite";

    // Creates the common data folder and its LOGS folder and points the log at them
    // (text mode until the database is open).
    explicit cApplication(cAppLog* log);
    // Closes the database and writes the settings back (unless SaveOnExit was cleared).
    ~cApplication();
    cApplication(const cApplication&) = delete;
    cApplication& operator=(const cApplication&) = delete;

    // Folders and files (folders end with '/').
    QString AppDataPath;
    QString IniFile;
    QString LogPath;
    QString DBPath;
    QString ConnectionString;
    int DBVersion = 0;
    bool UpdateRestart = false;
    // Whether the destructor writes the settings back. Cleared after a failed start and by
    // programs that never change settings, so that they leave the configuration file alone.
    bool SaveOnExit = true;

    // Why the last DBInit failed: what was found at the data source (Ours after success).
    tv::db::DatabaseFileCheck::Kind DBProblem = tv::db::DatabaseFileCheck::Kind::Ours;
    QString DBProblemText;

    QString DBFileName() const;
    QString DataSource() const;
    static QString DataSourceOf(const QString& connectionString);
    static QString ConnectionStringFor(const QString& dataSource);
    static QString AppVersion();
    static QString UserAgent();
    static QString WindowPositionKey();
    // Switches the folders to the per-user location.
    void UseCurrentUserFolders();
    // Switches the folders to the demonstration's own data folder.
    void UseDemoFolders();
    void SetIniFile(const QString& path) { IniFile = path; }

    tv::db::Connection* DBCon() const { return m_con.get(); }

    // The account and character every window works on; created empty by InitApplication,
    // loaded by DefaultInit and by the character panel.
    std::unique_ptr<cEVEAPIKey> CurrentAPIKey;
    std::unique_ptr<cEVEChar> CurrentChar;

    // 0 success, 1 the database failed to open, 2 no database file or no connection configured.
    int InitApplication(cAppLog* log);
    int DBInit();
    bool DefaultInit();
    bool SaveSettings();
    // Writes only the database location (Connection and DatabasePath), when it changed.
    bool SaveDatabaseLocation();
    void CloseDatabase();

    // Replaces the default-account selection run by DefaultInit (the accounts code installs it).
    using DefaultSelector = bool (*)(cApplication&);
    static void SetDefaultSelector(DefaultSelector selector);

private:
    void readSettings(const cIniFile& ini);
    cAppLog* m_log = nullptr;
    std::unique_ptr<tv::db::Connection> m_con;
};

extern cApplication* gobjApp;

// True while the companion downloader (or another program's retrieval) holds the lock of
// the application's database.
bool CompanionDownloaderRunning();

// True while the six-minute refresh may run.
extern bool AutoRefresh;
