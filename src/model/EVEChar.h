#pragma once
// Characters of the stored accounts, and virtual characters: a virtual character is a row
// the user creates to stand for several real characters (of any account), so that every
// window shows the union of their data. cEVEChars holds a list of characters and the
// account-level API calls (characters of an account, account status, wallet balances).

#include "db/Money.h"
#include "model/KeyedList.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

class cAppLog;
class cEVEAPIKey;
struct cWalletSettings;
namespace tv::db { class Connection; template <typename R> class ColumnList; }

class cEVEChar final
{
public:
    // con: the connection to use; the application's when null.
    explicit cEVEChar(tv::db::Connection* con = nullptr);
    ~cEVEChar();
    cEVEChar(const cEVEChar&);
    cEVEChar& operator=(const cEVEChar&);

    int ID = 0;
    int IDAPIKey = 0; // row id of the character's account, set by the loads
    int EVECharID = 0; // 0 for a virtual character
    int EVEUserID = 0;
    QString EVECharName;
    QString EVECorpName;
    int EVECorpID = 0;
    qint16 SLAccounting = 0;
    qint16 SLBrokerRelations = 0;
    qint16 SLMarginTrading = 0;
    quint8 IsVirtual = 0;
    Money WalletBalance;
    // Filled by cEVEChars::GetAccountStatus.
    QString PaidUntilText;
    QDateTime PaidUntil;
    QString CreateDateText;
    QDateTime CreateDate;
    qint32 LogonCount = 0;
    Money LogonMinutes;
    // Log entries go here when set, else to the global log.
    cAppLog* Log = nullptr;

    int DefaultChar() const { return m_defaultChar; }
    // A non-zero value clears the default mark of the account's other characters at once.
    void SetDefaultChar(int value);
    bool IsDefaultChar() const { return m_defaultChar != 0; }
    bool IsVirtualChar() const { return IsVirtual != 0; }
    // A stored character (loaded or saved).
    bool IsValid() const { return ID > 0; }

    // The fee estimates with this character's skills (see model/FeeEstimate.h); kind 1 sale,
    // 2 purchase.
    Money FeeFactor(int kind, const cWalletSettings& settings) const;
    Money ApplyFeeEstimate(Money amount, int kind, const cWalletSettings& settings) const;

    // "CHAR" + EVECharID; "VCHR" + ID for a virtual character.
    QString ColID() const;
    // Account number and character id in upper-case hexadecimal, joined (10 and 255: "AFF").
    // Computed on first use and kept.
    QString HexID() const;

    // For a virtual character its real characters' EVE ids and account numbers, joined by
    // ","; for a real character its own ids. Built by Load.
    QString CharIDList() const;
    QString UserIDList() const;
    // The lists in parentheses for an SQL IN condition. An empty list gives "(NULL)", which
    // is valid SQL and matches no row.
    QString CharIDListSQL() const;
    QString UserIDListSQL() const;
    const QList<int>& CharIDs() const { return m_charIDs; }
    const QList<int>& UserIDs() const { return m_userIDs; }
    // A virtual character's real characters that could be loaded (filled by Load).
    const std::vector<cEVEChar>& RealChars() const { return m_realChars; }

    // id -1: the own ID. Reads the row, the account's row id (a character without account
    // does not load) and, for a virtual character, its real characters.
    bool Load(int id = -1);
    // Reads the character with this EVE id and its account's row id; the id lists and the
    // real characters are not filled.
    bool LoadByCharID(int eveCharID);
    bool Save(bool isNew);
    // Deletes the character row; with deleteData, a real character's personal journal
    // entries, transactions and assets first; for a virtual character its member rows.
    // One transaction: on any failure nothing is deleted. True when everything asked for
    // was deleted.
    bool Delete(bool deleteData);
    // Clears the default mark of the account's other characters.
    bool UnsetDefaultChar();

    tv::db::Connection* connection() const { return m_con; }

    // The stored columns, declared once for every statement of the record.
    static const tv::db::ColumnList<cEVEChar>& Columns();

private:
    bool readRow(const char* tag, tv::db::Connection& con, const QString& sql, int value);

    tv::db::Connection* m_con = nullptr;
    int m_defaultChar = 0;
    QList<int> m_charIDs;
    QList<int> m_userIDs;
    std::vector<cEVEChar> m_realChars;
    mutable QString m_hexID;
};

class cEVEChars final
{
public:
    explicit cEVEChars(tv::db::Connection* con = nullptr);

    tv::model::KeyedList<cEVEChar> Items;
    // Handed to the characters and the API requests.
    cAppLog* Log = nullptr;

    // Loads the characters selected by the optional clauses (SQL text written by the
    // program); the first one that fails to load ends the listing with false.
    bool GetEVEChars(const QString& whereClause = QString(), const QString& orderClause = QString());
    // The account's characters, real ones first, each group by name.
    bool GetCharsForEVEUserID(int eveUserID);
    // Collects the account's characters from the API page into Items (not stored); false
    // when the account has no character key or the page could not be had. For an ESI
    // sign-in, its stored characters with their public data read afresh from ESI.
    bool GetCharsFromAPI(const cEVEAPIKey& key);
    // Stores the characters in Items for the account: new ones are inserted, known ones get
    // their name and corporation updated (skill levels and default mark stay). One transaction.
    bool StoreChars(const cEVEAPIKey& key);
    // Parses a characters page into Items; the number of rows seen.
    int GetCharCount(const QString& xml);
    // Fills the account status fields of the character; true also when there is nothing to
    // ask (virtual character, no character key).
    bool GetAccountStatus(const cEVEAPIKey& key, cEVEChar* character);
    // The balance of a wallet: walletKind 2 the corporation's division accountKey, otherwise
    // the character's wallet. 0 when it cannot be had (see ok).
    Money GetAccountBalance(const cEVEAPIKey& key, const cEVEChar* character, int walletKind, int accountKey,
                            bool* ok = nullptr);
    // Why the last GetAccountBalance or GetCharsFromAPI could not read its page (empty when
    // it could, or when nothing was asked).
    QString LastFailure() const { return m_failure; }
    // The balance of the row with this account key of a balance page; 0 when absent.
    Money ParseXML(const QString& xml, int accountKey, bool* found = nullptr);
    bool CharExists(int eveCharID);
    // The row id of the character with this EVE id, -1 when there is none.
    int GetIDByCharID(int eveCharID);
    // Adds a character (ignored when its key is present).
    void Add(std::unique_ptr<cEVEChar> character);
    void Clear();

private:
    bool getEsiChars(const cEVEAPIKey& key);

    tv::db::Connection* m_con = nullptr;
    QString m_failure;
};

// The character the windows work on (the application's current one); null without one.
const cEVEChar* CurrentEVEChar();
