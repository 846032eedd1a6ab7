#pragma once
// The corporation member list (member tracking page) in mvnav_tCorpMemberList. Each
// download replaces the list of the character whose key fetched it; a member is keyed by
// its character id, so a member already listed by another character is updated in place.

#include <QDateTime>
#include <QString>

class cAppLog;
class cEVEAPIKey;
class cEVEChar;
namespace tv::db { class Connection; template <typename R> class ColumnList; }

class cEVEMember final
{
public:
    explicit cEVEMember(tv::db::Connection* con = nullptr) : m_con(con) {}

    qint32 characterID = 0;
    QString characterName;
    qint32 corpID = 0;
    QString corpName;
    qint32 EVEUserID = 0;
    qint32 EVECharacterID = 0;
    qint32 roles = 0;          // not read from the page
    qint32 grantableRoles = 0; // not read from the page
    QDateTime DateImported;
    cAppLog* Log = nullptr;

    bool MemberExistByCharacterID(qint32 id);
    // True when the member's row was read.
    bool Load(qint32 id);
    // Updates the member's row or inserts it; DateImported becomes now.
    bool Save();

    // The stored columns, declared once for every statement of the record.
    static const tv::db::ColumnList<cEVEMember>& Columns();

private:
    tv::db::Connection* m_con = nullptr;
};

class cEVEMembers final
{
public:
    explicit cEVEMembers(tv::db::Connection* con = nullptr) : m_con(con) {}

    cAppLog* Log = nullptr;
    // Whose download this is (corporation, account, character fields of each member); the
    // application's current character when null.
    const cEVEChar* Char = nullptr;

    // Downloads the member list with the account's corporation key and replaces the list of
    // the downloading character with it, in one transaction: when the page cannot be had or
    // read, the stored list stays as it was. The number of members stored, -1 on failure,
    // 0 without a corporation key.
    int GetMembersXML(const cEVEAPIKey& key);
    // Stores each member row of the page in one transaction; the number processed, 0 when
    // the page is not XML, -1 (nothing stored) when a row has no valid id or cannot be saved.
    int ParseXML(const QString& xml);
    bool DeleteMembersByEVECharID(qint32 id);

private:
    const cEVEChar* owner() const;
    tv::db::Connection* m_con = nullptr;
};
