#pragma once
// Stored API credentials ("accounts"): a character key and an optional corporation key
// under a name the user chooses. The program numbers its accounts itself (EVEUserID, the
// lowest free number from 0); every character and imported row carries that number.
// At most one account is the default one, which start-up makes the current account.
//
// An account is either an XML API key (key ids and verification codes) or an ESI sign-in of
// one character (EVE single sign-on); the sign-in's refresh token is never stored here but in
// the token store's owner-only file (api/EsiSession.h).
//
// Verification codes are registered with the log as secrets whenever they are loaded or
// saved, so no log entry shows them.

#include "model/KeyedList.h"

#include <QString>

class cAppLog;
namespace tv::db { class Connection; template <typename R> class ColumnList; }

// Where an account's data comes from (stored as its number).
enum class AccountKind { Xml = 0, Esi = 1 };

class cEVEAPIKey final
{
public:
    // con: the connection to use; the application's when null.
    explicit cEVEAPIKey(tv::db::Connection* con = nullptr);
    ~cEVEAPIKey();
    cEVEAPIKey(const cEVEAPIKey&) = default;
    cEVEAPIKey& operator=(const cEVEAPIKey&) = default;

    int IDAPIKey = 0;
    int EVEUserID = 0;
    QString AccountName;
    QString VCodeChar;
    int KeyIDChar = -1; // 0 or less: no key
    QString VCodeCorp;
    int KeyIDCorp = -1; // 0 or less: no key
    AccountKind Kind = AccountKind::Xml;
    // Log entries go here when set, else to the global log.
    cAppLog* Log = nullptr;

    int DefaultAccount() const { return m_defaultAccount; }
    // A non-zero value clears the default mark of every other stored account at once.
    void SetDefaultAccount(int value);
    bool IsDefaultAccount() const { return m_defaultAccount != 0; }
    // "APIK" + IDAPIKey.
    QString ColID() const;
    // A stored account (loaded or saved).
    bool IsValid() const { return IDAPIKey > 0; }
    bool HasCharKey() const { return KeyIDChar > 0; }
    bool HasCorpKey() const { return KeyIDCorp > 0; }
    bool IsEsi() const { return Kind == AccountKind::Esi; }
    // The server no longer honours the ESI sign-in: the user has to sign in again. Read by the
    // loads; written only by MarkSignInNeeded (a save leaves it alone).
    bool SignInNeeded() const { return m_signInNeeded; }
    // Sets or clears the mark of the account with this number.
    static bool MarkSignInNeeded(tv::db::Connection& con, int eveUserID, bool needed);

    // The stored columns, declared once for every statement of the record.
    static const tv::db::ColumnList<cEVEAPIKey>& Columns();

    // id -1: the own IDAPIKey. False when there is no row or the database reports errors.
    bool Load(int id = -1);
    // The first account with this number; a Null key id reads as -1 (no key).
    bool LoadByEVEUserID(int eveUserID);
    // isNew: assigns the lowest free account number, inserts and takes the new row id.
    bool Save(bool isNew);
    // Deletes the account row only (id -1: the own IDAPIKey).
    bool Delete(int id = -1);
    // Clears the default mark of every account except this one.
    bool UnsetDefaultAccount();
    // The lowest account number not in use (0, 1, 2, ...); -1 on error.
    int GetHighestEVEUserID();

    tv::db::Connection* connection() const { return m_con; }

private:
    bool loadWhere(const char* tag, const QString& sql, int value, bool readID);
    void registerSecrets() const;

    tv::db::Connection* m_con = nullptr;
    int m_defaultAccount = 0;
    bool m_signInNeeded = false;
};

class cEVEAPIKeys final
{
public:
    explicit cEVEAPIKeys(tv::db::Connection* con = nullptr);

    tv::model::KeyedList<cEVEAPIKey> Items;
    cAppLog* Log = nullptr;

    // Loads the accounts selected by the optional clauses (SQL text written by the program,
    // e.g. "WHERE DefaultAccount = 1"); the first account that fails to load ends the listing
    // with false, keeping those loaded so far.
    bool GetEVEAPIKeys(const QString& whereClause = QString(), const QString& orderClause = QString());
    void EVEAPIKeysClear();

private:
    tv::db::Connection* m_con = nullptr;
};
