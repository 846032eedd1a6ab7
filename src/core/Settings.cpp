/*
 * Moves the settings structs to and from a cIniFile and serves the process-wide settings.
 * ReadSettings looks each key up in its section and leaves the current value when the key is
 * absent, or for strings when it is empty. WriteSettings writes only part of the settings back,
 * with flags stored as 0 or 1 and colours as signed integers. SetClipboardColor keeps each
 * clipboard colour's number and its hex text in step. Settings() calls the installed source on
 * each call and otherwise gives a default-built instance.
 */
#include "core/Settings.h"

#include "core/IniFile.h"

namespace {

tv::core::SettingsSource g_source = nullptr;

// Formatted as unsigned, so -1 gives "FFFFFFFF" and 16777215 gives "FFFFFF".
QString hexOf(qint32 v)
{
    return QString::number(quint32(v), 16).toUpper();
}

// Section names shared by ReadSettings and WriteSettings.
const QString G = QStringLiteral("General"), D = QStringLiteral("Dashboard"), E = QStringLiteral("EVEApi"),
              W = QStringLiteral("WalletOptions"), P = QStringLiteral("Proxy"), A = QStringLiteral("AssetOptions"),
              U = QStringLiteral("Update"), C = QStringLiteral("ClipboardFormat"), B = QStringLiteral("Database");

} // namespace

cClipboardSettings::cClipboardSettings()
{
    // Default names "Color 0" through "Color 5".
    for (int i = 0; i < ClipboardColorCount; ++i)
        m_clip[size_t(i)].Name = QStringLiteral("Color %1").arg(i);
}

void cClipboardSettings::SetClipboardColor(int kind, int index, const QVariant& value)
{
    // An index outside 0..5 changes nothing.
    if (index < 0 || index >= ClipboardColorCount)
        return;
    cClipboardColor& c = m_clip[size_t(index)];
    switch (kind) {
    case 0:
        // The number is cut to 32 bits, and the hex text is rebuilt from it.
        c.ForeColor = qint32(value.toLongLong());
        c.ForeColorHex = hexOf(c.ForeColor);
        break;
    case 1:
        c.ForeColorHex = value.toString();
        // toUInt gives 0 for text that is not hex, so such text leaves the colour at 0 while the
        // hex text keeps what was given.
        c.ForeColor = qint32(quint32(c.ForeColorHex.toUInt(nullptr, 16)));
        break;
    case 2:
        c.BackColor = qint32(value.toLongLong());
        c.BackColorHex = hexOf(c.BackColor);
        break;
    case 3:
        c.BackColorHex = value.toString();
        c.BackColor = qint32(quint32(c.BackColorHex.toUInt(nullptr, 16)));
        break;
    case 4:
        c.Name = value.toString();
        break;
    default:
        break;
    }
}

cClipboardColor cClipboardSettings::ClipboardColor(int index) const
{
    // An index out of range gives a default-built colour, not an error.
    if (index < 0 || index >= ClipboardColorCount)
        return cClipboardColor();
    return m_clip[size_t(index)];
}

void cSettings::ReadSettings(const cIniFile& ini)
{
    // A key that is present but blank counts as absent, so the current value stays.
    auto str = [&](const QString& sec, const char* key, QString& target) {
        const QString v = ini.GetString(sec, QString::fromLatin1(key));
        if (!v.isEmpty())
            target = v;
    };
    // The current value is the default, so an absent key changes nothing.
    auto num = [&](const QString& sec, const char* key, int& target) { target = ini.GetInt(sec, QString::fromLatin1(key), target); };
    auto flag = [&](const QString& sec, const char* key, bool& target) { target = ini.GetFlag(sec, QString::fromLatin1(key), target); };
    // Colours pass through ParseProfileInt, so both "16777215" and "0xFFFFFF" read as the same
    // colour.
    auto color = [&](const QString& sec, const char* key, qint32& target) { target = ini.GetInt(sec, QString::fromLatin1(key), target); };

    num(G, "TraceLevel", TraceLevel);
    num(G, "AppLogMinRecords", AppLogMinRecords);
    flag(G, "AutoPurgeDBLog", AutoPurgeDBLog);
    num(G, "LogType", LogType);
    flag(D, "ShowDashboardOnStartup", ShowDashboardOnStartup);
    flag(D, "ShowTotalInRevChart", ShowTotalInRevChart);
    num(D, "RevenuePastDays", RevenuePastDays);
    num(D, "TopItems", TopItems);
    num(D, "TopItemsPastDays", TopItemsPastDays);
    str(E, "EVEApiBaseURL", EVEApiBaseURL);
    str(E, "EsiClientID", EsiClientID);
    str(E, "SsoBaseURL", SsoBaseURL);
    str(E, "EsiBaseURL", EsiBaseURL);
    str(E, "ECBaseURL", ECBaseURL);
    str(E, "EMBaseURL", EMBaseURL);
    str(E, "FactionPriceURL", FactionPriceURL);
    // All three time-out sets read the same four keys, so one key sets it for every client; their
    // different defaults (4800 against 1200) only survive while the key is absent.
    for (cWebTimeOuts* t : {&TimeOutsEVEApi, &TimeOutsEVECentral, &TimeOutsEVEMarketdata}) {
        num(E, "XMLResolveTO", t->XMLResolveTO);
        num(E, "XMLConnectTO", t->XMLConnectTO);
        num(E, "XMLSendTO", t->XMLSendTO);
        num(E, "XMLReceiveTO", t->XMLReceiveTO);
    }
    num(W, "DefaultDateFrom", DefaultDateFrom);
    num(W, "WTImportFilter", WTImportFilter);
    // Any value outside 1..3 falls back to 1.
    if (WTImportFilter < 1 || WTImportFilter > 3)
        WTImportFilter = 1;
    flag(W, "WTSubtotalOnCustomer", WTSubtotalOnCustomer);
    flag(W, "WTDisableClientFilter", WTDisableClientFilter);
    flag(W, "MOImportActiveOnly", MOImportActiveOnly);
    flag(W, "WTSubstractBrokerFees", WTSubstractBrokerFees);
    flag(W, "WTSubstractSalesTax", WTSubstractSalesTax);
    flag(W, "WTColorAmounts", WTColorAmounts);
    flag(W, "WJColorAmounts", WJColorAmounts);
    flag(W, "WTOutline", WTOutline);
    flag(W, "WJOutline", WJOutline);
    flag(W, "MOOutline", MOOutline);
    flag(W, "MAOutline", MAOutline);
    flag(W, "AssetOutline", AssetOutline);
    flag(W, "MASubtotal", MASubtotal);
    flag(W, "MAShowBuy", MAShowBuy);
    flag(W, "MAShowSell", MAShowSell);
    str(W, "BSWJMarketOnlyRefTypeID", BSWJMarketOnlyRefTypeID);
    color(W, "MOBCActive", MOBCActive);
    color(W, "MOBCExpired", MOBCExpired);
    color(W, "MOFloodVolume", MOFloodVolume);
    color(W, "WTBCCorporation", WTBCCorporation);
    color(W, "MABCBuy", MABCBuy);
    color(W, "MABCSell", MABCSell);
    flag(G, "MinimizeToSystemTray", MinimizeToSystemTray);
    flag(P, "ProxyUse", ProxyUse);
    str(P, "ProxyServer", ProxyServer);
    flag(P, "ProxyAuthUse", ProxyAuthUse);
    str(P, "ProxyUser", ProxyUser);
    str(P, "ProxyPW", ProxyPW);
    num(A, "ItemValueType", ItemValueType);
    num(A, "ItemValueSource", ItemValueSource);
    flag(A, "ItemValueDoLimitRegion", ItemValueDoLimitRegion);
    num(A, "ItemValueLimitRegion", ItemValueLimitRegion);
    str(U, "VersionBaseURL", VersionBaseURL);
    str(U, "VersionFile", VersionFile);
    str(U, "VersionDBFile", VersionDBFile);
    flag(C, "UseColors", UseColors);
    for (int i = 0; i < ClipboardColorCount; ++i) {
        // Going through SetClipboardColor with kinds 2 and 0 updates the hex text together with
        // the number; the current colour is the default.
        SetClipboardColor(2, i, ini.GetInt(C, QStringLiteral("BC%1").arg(i), m_clip[size_t(i)].BackColor));
        SetClipboardColor(0, i, ini.GetInt(C, QStringLiteral("FC%1").arg(i), m_clip[size_t(i)].ForeColor));
    }
    flag(B, "DBLogValues", DBLogValues);
}

void cSettings::WriteSettings(cIniFile& ini) const
{
    // Flags passed to n become the integers 0 or 1.
    auto s = [&](const QString& sec, const char* key, const QString& v) { ini.WriteString(sec, QString::fromLatin1(key), v); };
    auto n = [&](const QString& sec, const char* key, qint64 v) { ini.WriteInt(sec, QString::fromLatin1(key), v); };
    // The log, time-out, price-service and DBLogValues settings are read but not written here.
    s(U, "VersionBaseURL", VersionBaseURL);
    s(U, "VersionFile", VersionFile);
    s(U, "VersionDBFile", VersionDBFile);
    n(W, "DefaultDateFrom", DefaultDateFrom);
    n(W, "WTDisableClientFilter", WTDisableClientFilter);
    n(W, "WTImportFilter", WTImportFilter);
    n(W, "WTSubtotalOnCustomer", WTSubtotalOnCustomer);
    n(W, "MASubtotal", MASubtotal);
    n(W, "WTSubstractBrokerFees", WTSubstractBrokerFees);
    n(W, "WTSubstractSalesTax", WTSubstractSalesTax);
    n(W, "WTColorAmounts", WTColorAmounts);
    n(W, "WJColorAmounts", WJColorAmounts);
    n(W, "WTOutline", WTOutline);
    n(W, "WJOutline", WJOutline);
    n(W, "MOOutline", MOOutline);
    n(W, "MAOutline", MAOutline);
    n(W, "AssetOutline", AssetOutline);
    s(W, "BSWJMarketOnlyRefTypeID", BSWJMarketOnlyRefTypeID);
    n(W, "MOBCActive", MOBCActive);
    n(W, "MOBCExpired", MOBCExpired);
    n(W, "MOFloodVolume", MOFloodVolume);
    n(W, "MOImportActiveOnly", MOImportActiveOnly);
    n(W, "MABCBuy", MABCBuy);
    n(W, "MABCSell", MABCSell);
    n(W, "WTBCCorporation", WTBCCorporation);
    n(W, "MAShowBuy", MAShowBuy);
    n(W, "MAShowSell", MAShowSell);
    n(G, "MinimizeToSystemTray", MinimizeToSystemTray);
    n(P, "ProxyUse", ProxyUse);
    s(P, "ProxyServer", ProxyServer);
    n(P, "ProxyAuthUse", ProxyAuthUse);
    s(P, "ProxyUser", ProxyUser);
    s(P, "ProxyPW", ProxyPW);
    n(A, "ItemValueType", ItemValueType);
    n(A, "ItemValueSource", ItemValueSource);
    n(A, "ItemValueLimitRegion", ItemValueLimitRegion);
    n(A, "ItemValueDoLimitRegion", ItemValueDoLimitRegion);
    n(D, "ShowDashboardOnStartup", ShowDashboardOnStartup);
    n(D, "ShowTotalInRevChart", ShowTotalInRevChart);
    n(D, "RevenuePastDays", RevenuePastDays);
    n(D, "TopItems", TopItems);
    n(D, "TopItemsPastDays", TopItemsPastDays);
    s(E, "EVEApiBaseURL", EVEApiBaseURL);
    s(E, "EsiClientID", EsiClientID);
    s(E, "SsoBaseURL", SsoBaseURL);
    s(E, "EsiBaseURL", EsiBaseURL);
    n(C, "UseColors", UseColors);
    for (int i = 0; i < ClipboardColorCount; ++i) {
        // Written as signed decimal, so a colour read as "0xFFFFFF" is written back as "16777215".
        ini.WriteInt(C, QStringLiteral("BC%1").arg(i), m_clip[size_t(i)].BackColor);
        ini.WriteInt(C, QStringLiteral("FC%1").arg(i), m_clip[size_t(i)].ForeColor);
    }
}

namespace tv::core {

const cSettings& Settings()
{
    // Built once, on first call, from the structs' member defaults.
    static const cSettings defaults;
    // The source is asked on every call; a null pointer from it also gives the defaults.
    const cSettings* current = g_source ? g_source() : nullptr;
    return current ? *current : defaults;
}

void SetSettingsSource(SettingsSource source)
{
    g_source = source;
}

} // namespace tv::core
