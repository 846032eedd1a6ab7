#pragma once
// The corporation sheet of an account's corporation key: id, name, ticker and the names of
// the seven wallet divisions, which label the corporation wallet balances.

#include <QString>
#include <array>

class cAppLog;
class cEVEAPIKey;

class cEVECorpInfo final
{
public:
    static constexpr int FirstAccountKey = 1000;
    static constexpr int DivisionCount = 7;

    qint32 CorporationID = 0;
    QString CorporationName;
    QString Ticker;
    cAppLog* Log = nullptr;

    // Downloads (through the XML cache) and parses the sheet; false without a corporation
    // key or when the page could not be had or read.
    bool GetCorpInfoXML(const cEVEAPIKey& key);
    // Reads a sheet; false (and nothing changed) when it lacks id, name or ticker or is not XML.
    bool ParseXML(const QString& xml);
    // The division name of keys 1000..1006; "Wallet " + (key - 999) for any other key.
    QString WalletDivisionName(int accountKey) const;

private:
    std::array<QString, DivisionCount> m_divisions;
};
