#pragma once
// The application object: the program's folders and files, every setting of the
// configuration file as a member named like its key, the one database connection for the
// run, and the start-up steps on the database. One instance, reachable as gobjApp.

#include "core/IniFile.h"
#include "db/Database.h"
#include "db/Schema.h"

#include <QString>
#include <array>
#include <memory>

class cAppLog;
class cEVEAPIKey;
class cEVEChar;

// The four time-outs (ms) of one web client.
struct cWebTimeOuts {
    int XMLResolveTO = 0;
    int XMLConnectTO = 60;
    int XMLSendTO = 300;
    int XMLReceiveTO = 4800;
};

// One entry of the formatted-clipboard colour table.
struct cClipboardColor {
    qint32 ForeColor = 0;
    qint32 BackColor = 16777215;
    QString ForeColorHex = QStringLiteral("0");
    QString BackColorHex = QStringLiteral("FFFFFF");
    QString Name;
};

class cApplication final
{
public:
    static constexpr const char* ConnectionTemplate = "Provider=SQLite;Data Source=%DATASOURCE%;";
    static constexpr const char* DefaultDBFileName = "Tallyvane.sqlite";
    static constexpr const char* TemplateDBFileName = "TallyvaneDB.sqlite";
    static constexpr int ClipboardColorCount = 6;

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
    bool UseAltMD5 = false;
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

    // Settings (section General)
    int TraceLevel = 0;
    int AppLogMinRecords = 100;
    bool AutoPurgeDBLog = false;
    int LogType = 0;
    bool MinimizeToSystemTray = false;
    // EVEApi
    QString EVEApiBaseURL = QStringLiteral("https://api.eveonline.com");
    cWebTimeOuts TimeOutsEVEApi;
    cWebTimeOuts TimeOutsEVECentral{0, 60, 300, 1200};
    cWebTimeOuts TimeOutsEVEMarketdata{0, 60, 300, 1200};
    // WalletOptions
    int DefaultDateFrom = 3;
    int WTImportFilter = 1;
    bool WTSubtotalOnCustomer = true;
    bool WTDisableClientFilter = false;
    bool MOImportActiveOnly = false;
    bool WTSubstractBrokerFees = true;
    bool WTSubstractSalesTax = true;
    bool WTColorAmounts = false;
    bool WJColorAmounts = false;
    bool WTOutline = false;
    bool WJOutline = false;
    bool MOOutline = false;
    bool MAOutline = false;
    bool AssetOutline = false;
    bool MASubtotal = true;
    bool MAShowBuy = true;
    bool MAShowSell = true;
    QString BSWJMarketOnlyRefTypeID = QStringLiteral("2,42,44,46,54");
    qint32 MOBCActive = 16777215;
    qint32 MOBCExpired = 16777215;
    qint32 MOFloodVolume = 16777215;
    qint32 WTBCCorporation = 16777215;
    qint32 MABCBuy = 16777215;
    qint32 MABCSell = 16777215;
    // Proxy
    bool ProxyUse = false;
    QString ProxyServer;
    bool ProxyAuthUse = false;
    QString ProxyUser;
    QString ProxyPW;
    // AssetOptions
    int ItemValueType = 3;
    int ItemValueSource = 0;
    bool ItemValueDoLimitRegion = false;
    int ItemValueLimitRegion = -1;
    // Dashboard
    bool ShowDashboardOnStartup = false;
    bool ShowTotalInRevChart = false;
    int RevenuePastDays = 7;
    int TopItems = 5;
    int TopItemsPastDays = -1;
    // Update
    QString VersionBaseURL = QStringLiteral("https://updates.tallyvane.org");
    QString VersionFile = QStringLiteral("/download/Tallyvane/Tallyvane2.txt");
    QString VersionDBFile = QStringLiteral("/download/Tallyvane/QorDB.xml");
    // ClipboardFormat
    bool UseColors = false;
    // Database
    bool DBLogValues = false;

    // Clipboard colours: kind 0 fore colour number, 1 fore colour hex text, 2 back colour
    // number, 3 back colour hex text, 4 name. Indexes above 5 are ignored.
    void SetClipboardColor(int kind, int index, const QVariant& value);
    cClipboardColor ClipboardColor(int index) const;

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
    std::array<cClipboardColor, ClipboardColorCount> m_clip;
};

extern cApplication* gobjApp;

// True while the companion downloader (or another program's retrieval) holds the lock of
// the application's database.
bool CompanionDownloaderRunning();

// True while the six-minute refresh may run.
extern bool AutoRefresh;
