#pragma once
// The settings of the configuration file as small value structs, one per section, and the
// process-wide settings the lower layers read. The application object holds the settings
// (it derives from cSettings, so every setting keeps its key's name) and installs where
// they come from; code below the windows reads them through tv::core::Settings(), which
// gives the built-in defaults when no application runs (tools and tests).

#include <QString>
#include <QVariant>
#include <array>

class cIniFile;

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

// [General]
struct cGeneralSettings {
    int TraceLevel = 0;
    int AppLogMinRecords = 100;
    bool AutoPurgeDBLog = false;
    int LogType = 0;
    bool MinimizeToSystemTray = false;
};

// [EVEApi]
struct cEVEApiSettings {
    QString EVEApiBaseURL = QStringLiteral("https://api.eveonline.com");
    cWebTimeOuts TimeOutsEVEApi;
    cWebTimeOuts TimeOutsEVECentral{0, 60, 300, 1200};
    cWebTimeOuts TimeOutsEVEMarketdata{0, 60, 300, 1200};
    // The price services (read, not written back): EVE Central and EVE Marketdata base
    // addresses, and the full address of the faction price page.
    QString ECBaseURL = QStringLiteral("https://api.eve-central.com");
    QString EMBaseURL = QStringLiteral("https://api.eve-marketdata.com");
    QString FactionPriceURL = QStringLiteral("https://api.eve-marketdata.com/api/factionprices.xml.aspx");
    // ESI, the game's JSON API, and its single sign-on. The client id is the one CCP gives
    // the program's registration; there is none built in, so ESI stays off until it is set.
    QString EsiClientID;
    QString SsoBaseURL = QStringLiteral("https://login.eveonline.com");
    QString EsiBaseURL = QStringLiteral("https://esi.evetech.net");
    // Set from the command line, never stored.
    bool UseAltMD5 = false;
};

// [WalletOptions]
struct cWalletSettings {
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
};

// [Proxy]
struct cProxySettings {
    bool ProxyUse = false;
    QString ProxyServer;
    bool ProxyAuthUse = false;
    QString ProxyUser;
    QString ProxyPW;
};

// [AssetOptions]
struct cAssetSettings {
    int ItemValueType = 3;
    int ItemValueSource = 0;
    bool ItemValueDoLimitRegion = false;
    int ItemValueLimitRegion = -1;
};

// [Dashboard]
struct cDashboardSettings {
    bool ShowDashboardOnStartup = false;
    bool ShowTotalInRevChart = false;
    int RevenuePastDays = 7;
    int TopItems = 5;
    int TopItemsPastDays = -1;
};

// [Update]
struct cUpdateSettings {
    QString VersionBaseURL = QStringLiteral("https://updates.tallyvane.org");
    QString VersionFile = QStringLiteral("/download/Tallyvane/Tallyvane2.txt");
    QString VersionDBFile = QStringLiteral("/download/Tallyvane/QorDB.xml");
};

// [ClipboardFormat]
struct cClipboardSettings {
    static constexpr int ClipboardColorCount = 6;
    cClipboardSettings();
    bool UseColors = false;
    // Clipboard colours: kind 0 fore colour number, 1 fore colour hex text, 2 back colour
    // number, 3 back colour hex text, 4 name. Indexes above 5 are ignored.
    void SetClipboardColor(int kind, int index, const QVariant& value);
    cClipboardColor ClipboardColor(int index) const;

private:
    std::array<cClipboardColor, ClipboardColorCount> m_clip;
    friend struct cSettings;
};

// [Database] (the settings part; the database location belongs to the application)
struct cDatabaseSettings {
    bool DBLogValues = false;
};

// Every section. The members of each section are reachable directly (settings.WTOutline)
// and as the section's value (settings.Wallet()).
struct cSettings : cGeneralSettings, cEVEApiSettings, cWalletSettings, cProxySettings, cAssetSettings,
                   cDashboardSettings, cUpdateSettings, cClipboardSettings, cDatabaseSettings {
    const cGeneralSettings& General() const { return *this; }
    const cEVEApiSettings& EVEApi() const { return *this; }
    const cWalletSettings& Wallet() const { return *this; }
    const cProxySettings& Proxy() const { return *this; }
    const cAssetSettings& Asset() const { return *this; }
    const cDashboardSettings& Dashboard() const { return *this; }
    const cUpdateSettings& Update() const { return *this; }
    const cClipboardSettings& Clipboard() const { return *this; }
    const cDatabaseSettings& Database() const { return *this; }

    // Reads every setting present in the file; absent keys keep their current value.
    void ReadSettings(const cIniFile& ini);
    // Writes every stored setting (the database location is written by its owner).
    void WriteSettings(cIniFile& ini) const;
};

namespace tv::core {
// The running program's settings; the built-in defaults when the source gives none.
const cSettings& Settings();
// Installs where Settings() finds the program's settings (null: the defaults).
using SettingsSource = const cSettings* (*)();
void SetSettingsSource(SettingsSource source);
} // namespace tv::core
