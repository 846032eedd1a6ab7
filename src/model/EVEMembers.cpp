/*
 * Replaces a corporation's stored member list with the member tracking page downloaded through the
 * account's corporation key. GetMembersXML fetches the page, deletes the rows filed under the
 * owning character, then hands the text to ParseXML, which saves one cEVEMember per row element.
 * Each member row is copied from the page's character id and name and stamped with the owner's
 * corporation and user ids. owner() picks the explicit Char or falls back to the current
 * character; both the download path and the parser need it. The delete, the saved members and the
 * cached page commit together or not at all.
 */
#include "model/EVEMembers.h"

#include "api/EVEAPICore.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "core/UserInterface.h"
#include "db/Columns.h"
#include "model/Application.h"
#include "model/AccountsCommon.h"
#include "model/EVEAPIKey.h"
#include "model/EVEChar.h"
#include "model/ImportPages.h"

#include <QLocale>
#include <pugixml.hpp>

using tv::model::LogTarget;
using tv::model::RequireConnection;

namespace {

constexpr const char* kMembersPage = "/corp/MemberTracking.xml.aspx";
constexpr tv::api::QueryType kMembersQueryType = tv::api::QueryType::MemberTracking;

} // namespace

// The character id is the natural key, so Save decides between insert and update with
// MemberExistByCharacterID instead of a row id.
const tv::db::ColumnList<cEVEMember>& cEVEMember::Columns()
{
    using R = cEVEMember;
    using tv::db::Field;
    // A member is keyed by its character id (the table has no row id).
    static const tv::db::ColumnList<R> columns("mvnav_tCorpMemberList",
                                               {
                                                   Field<&R::characterID>("characterID", tv::db::ColumnRole::NaturalKey),
                                                   Field<&R::characterName>("characterName"),
                                                   Field<&R::corpID>("corpID"),
                                                   Field<&R::corpName>("corpName"),
                                                   Field<&R::EVEUserID>("EVEUserID"),
                                                   Field<&R::EVECharacterID>("EVECharacterID"),
                                                   Field<&R::roles>("roles"),
                                                   Field<&R::grantableRoles>("grantableRoles"),
                                                   Field<&R::DateImported>("DateImported"),
                                               });
    return columns;
}

bool cEVEMember::MemberExistByCharacterID(qint32 id)
{
    static constexpr const char* tag = "cEVEMember:MemberExistByCharacterID->";
    const LogTarget log(Log);
    log.trace(tag, id);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    qint64 count = 0;
    {
        tv::db::Statement st =
            con->prepare(QStringLiteral("SELECT COUNT(characterID) AS RecCount FROM mvnav_tCorpMemberList WHERE characterID = ?;"));
        st.bind(1, id);
        if (st.step())
            count = st.int64(0);
    }
    if (log.dbErrors(*con, tag))
        return false;
    return count > 0;
}

// Returns false both when no row matches and when the query fails; the fields are only overwritten
// when a row was stepped.
bool cEVEMember::Load(qint32 id)
{
    static constexpr const char* tag = "cEVEMember:Load->";
    const LogTarget log(Log);
    log.trace(tag, id);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    bool found = false;
    {
        tv::db::Statement st = con->prepare(Columns().selectSql(QStringLiteral("WHERE characterID = ?")));
        st.bind(1, id);
        if ((found = st.step()))
            Columns().read(st, *this);
    }
    if (log.dbErrors(*con, tag))
        return false;
    return found;
}

bool cEVEMember::Save()
{
    static constexpr const char* tag = "cEVEMember:Save->";
    const LogTarget log(Log);
    log.trace(tag, characterID);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // The import time is refreshed on every save, for new and updated members alike.
    DateImported = QDateTime::currentDateTime();
    const bool exists = MemberExistByCharacterID(characterID);
    const QString& sql = exists ? Columns().updateSql() : Columns().insertSql();
    tv::db::Statement st = con->prepare(sql);
    if (exists)
        Columns().bindUpdate(st, *this);
    else
        Columns().bindInsert(st, *this);
    const bool ok = st.exec();
    if (!ok || log.dbErrors(*con, tag)) {
        log.dbErrors(*con, tag);
        return false;
    }
    log.write(exists ? cAppLog::DBUpdateRecord : cAppLog::DBNewRecord, sql);
    return true;
}

// ---------------------------------------------------------------- cEVEMembers

const cEVEChar* cEVEMembers::owner() const
{
    // A null Char means the current character owns the list; a null result makes the import and
    // parse return -1.
    if (Char)
        return Char;
    return CurrentEVEChar();
}

// Returns 0 without a corporation key, -1 on any download, XML or database failure, otherwise the
// number of members stored.
int cEVEMembers::GetMembersXML(const cEVEAPIKey& key)
{
    static constexpr const char* tag = "cEVEMembers:GetMembersXML->";
    const LogTarget log(Log);
    log.trace(tag, key.EVEUserID);
    if (!key.HasCorpKey())
        return 0;
    const cEVEChar* who = owner();
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con || !who)
        return -1;
    cXMLCacheFile cache;
    // Saving of the downloaded page is deferred so it can be written inside the transaction below,
    // after the members are stored.
    cache.DeferSave = true;
    if (!tv::model::FetchApiPage(cache, kMembersPage, EVEApiParamText(key.KeyIDCorp, key.VCodeCorp), kMembersQueryType, log,
                                 &tv::model::MemberListPage))
        return -1;
    pugi::xml_document doc;
    if (!LoadXMLDocument(cache.XMLFile, doc)) {
        log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" The member list is not well-formed XML."));
        return -1;
    }
    // The old list, the new one and the page row commit together.
    tv::db::Transaction tx(*con);
    // Only the rows filed under this owner's EVECharID are removed; lists imported for other
    // characters stay.
    if (!tx.isActive() || !DeleteMembersByEVECharID(who->EVECharID)) {
        log.dbErrors(*con, tag);
        return -1;
    }
    const int count = ParseXML(cache.XMLFile);
    // A parse failure, a page that cannot be saved or a failed commit all roll back the delete, so
    // the previous list survives.
    if (count < 0 || (cache.HasUnsavedPage() && !cache.SaveDownloaded()) || !tx.commit()) {
        tx.rollback();
        log.dbErrors(*con, tag);
        return -1;
    }
    return count;
}

int cEVEMembers::ParseXML(const QString& xml)
{
    static constexpr const char* tag = "cEVEMembers:ParseXML->";
    const LogTarget log(Log);
    log.trace(tag);
    pugi::xml_document doc;
    // Text that is not XML gives 0, unlike the -1 of a database or row failure.
    if (!LoadXMLDocument(xml, doc)) {
        log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" The member list is not well-formed XML."));
        return 0;
    }
    const cEVEChar* who = owner();
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con || !who)
        return -1;
    tv::db::Transaction tx(*con);
    // Counts are formatted with US English grouping, so the 1234th row shows "Processed member
    // #1,234".
    const QLocale numbers(QLocale::English, QLocale::UnitedStates);
    const pugi::xml_node rowset = doc.child("eveapi").child("result").child("rowset");
    int count = 0;
    for (const pugi::xml_node& row : rowset.children()) {
        // Text, comment and other non-element children of the rowset are skipped and not counted.
        if (row.type() != pugi::node_element)
            continue;
        cEVEMember m(m_con);
        m.Log = Log;
        bool ok = false;
        // A missing or non-numeric characterID aborts the whole page: returning while tx is still
        // open discards every member saved so far.
        m.characterID = QString::fromUtf8(row.attribute("characterID").value()).trimmed().toInt(&ok);
        if (!ok) {
            log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" A member row has no valid characterID; nothing was stored."));
            return -1; // the transaction rolls back
        }
        m.characterName = QString::fromUtf8(row.attribute("name").value());
        // Corporation and owner fields come from the owning character, not from the page, which is
        // what lets DeleteMembersByEVECharID find these rows again.
        m.corpID = who->EVECorpID;
        m.corpName = who->EVECorpName;
        m.EVEUserID = who->EVEUserID;
        m.EVECharacterID = who->EVECharID;
        if (!m.Save())
            return -1;
        ++count;
        ShowProgress({cProgress::Kind::Row, count, QStringLiteral("Processed member #") + numbers.toString(count)});
    }
    if (!tx.commit()) {
        log.dbErrors(*con, tag);
        return -1;
    }
    return count;
}

bool cEVEMembers::DeleteMembersByEVECharID(qint32 id)
{
    static constexpr const char* tag = "cEVEMembers:DeleteMembersByEVECharID->";
    const LogTarget log(Log);
    log.trace(tag, id);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // Deletes by the owning character's id, not by the member's characterID.
    tv::db::Statement st = con->prepare(QStringLiteral("DELETE FROM mvnav_tCorpMemberList WHERE EVECharacterID = ?;"));
    st.bind(1, id);
    const bool ok = st.exec();
    if (!ok || log.dbErrors(*con, tag)) {
        log.dbErrors(*con, tag);
        return false;
    }
    log.write(cAppLog::DBDeleteRecord, QStringLiteral("EVECharacterID: ") + QString::number(id));
    return true;
}
