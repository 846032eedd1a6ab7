/*
 * Keeps the character records of mvnav_tEVEChar and reads the account pages that fill them.
 * cEVEChar loads, saves and deletes one row; a virtual character also gathers the real characters
 * linked to it in mvnav_tRealToVirtChar. cEVEChars holds a list of owned characters, which comes
 * from the database, from the Characters page or from an ESI sign-in. StoreChars then writes that
 * list under the key's account in one transaction. Both classes share the connection handed to
 * them (resolved by RequireConnection on each call) and the Log target, and cEVEChars keeps the
 * reason for the last failed download in m_failure.
 */
#include "model/EVEChar.h"
#include "model/FeeEstimate.h"

#include "api/EVEAPICore.h"
#include "api/EVEAPIUtil.h"
#include "api/XMLCacheFile.h"
#include "api/XMLUtil.h"
#include "db/Columns.h"
#include "model/AccountsCommon.h"
#include "model/CharDataDelete.h"
#include "model/EVEAPIKey.h"
#include "model/EsiAccount.h"
#include "model/ImportPages.h"

#include <climits>
#include <cstring>
#include <pugixml.hpp>

using tv::model::LogTarget;
using tv::model::RequireConnection;

namespace {

// Page paths under the API base address; the corporation balance page is asked for with the
// corporation key, the other three with the character key.
constexpr const char* kCharsPage = "/account/Characters.xml.aspx";
constexpr const char* kAccountStatusPage = "/account/AccountStatus.xml.aspx";
constexpr const char* kCharBalancePage = "/char/AccountBalance.xml.aspx";
constexpr const char* kCorpBalancePage = "/corp/AccountBalance.xml.aspx";

QString hex32(int v)
{
    // The cast keeps negative ids from gaining a sign: -1 gives "FFFFFFFF". There is no padding,
    // so 255 gives "FF".
    return QString::number(quint32(v), 16).toUpper();
}

QString joined(const QList<int>& ids)
{
    // Comma-separated without spaces, e.g. {5, 7} gives "5,7"; an empty list gives an empty
    // string.
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts.append(QString::number(id));
    return parts.join(u',');
}

// A number as the API pages write it, read as a 32-bit integer; 0 when it is no number.
int intOf(const QString& text)
{
    // The text is read as an integer first and then as a decimal, so "12.7" gives 12 (truncated).
    // Text out of the 32-bit range fails both checks: "3000000000" gives 0.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok && v >= INT_MIN && v <= INT_MAX)
        return int(v);
    const double d = text.trimmed().toDouble(&ok);
    if (ok && d >= double(INT_MIN) && d <= double(INT_MAX))
        return int(d);
    return 0;
}

QDateTime eveTime(const QString& text)
{
    // Read as UTC from the start (as a local time first, an hour the clock skips would not exist).
    const QString t = text.trimmed();
    // Only text of exactly 19 characters is parsed; any other length, including empty text, gives
    // a null date-time that callers store as it is.
    return t.size() == 19 ? ParseEVETime(t, Qt::UTC) : QDateTime();
}

bool parseDoc(const QString& xml, pugi::xml_document& doc, const LogTarget& log, const char* tag)
{
    // The caller only sees false; the reason goes to the log under the caller's tag.
    if (LoadXMLDocument(xml, doc))
        return true;
    log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" The page is not well-formed XML."));
    return false;
}

} // namespace

// ---------------------------------------------------------------- cEVEChar

const tv::db::ColumnList<cEVEChar>& cEVEChar::Columns()
{
    using R = cEVEChar;
    using tv::db::ColumnRole;
    using tv::db::Field;
    using tv::db::SqlType;
    using tv::db::Statement;
    // Built once on first use and shared by every statement. ID is the key column that bindUpdate
    // matches on, and DefaultChar keeps only its low 8 bits in both directions.
    static const tv::db::ColumnList<R> columns(
        "mvnav_tEVEChar",
        {
            Field<&R::ID>("ID", ColumnRole::Key),
            Field<&R::EVEUserID>("EVEUserID"),
            Field<&R::EVECharID>("EVECharID"),
            Field<&R::EVECharName>("EVECharName"),
            {"DefaultChar", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.m_defaultChar); },
             [](const Statement& s, int i, R& r) { r.m_defaultChar = s.integer(i) & 0xFF; }},
            Field<&R::EVECorpName>("EVECorpName"),
            Field<&R::EVECorpID>("EVECorpID"),
            Field<&R::SLAccounting>("SLAccounting"),
            Field<&R::SLBrokerRelations>("SLBrokerRelations"),
            Field<&R::SLMarginTrading>("SLMarginTrading"),
            Field<&R::IsVirtual>("IsVirtual"),
        });
    return columns;
}

cEVEChar::cEVEChar(tv::db::Connection* con)
    : m_con(con)
{
}

cEVEChar::~cEVEChar() = default;
// A copy also takes the cached hex id, the id lists and the loaded real characters; StoreChars
// relies on this when it copies a stored row back into its list.
cEVEChar::cEVEChar(const cEVEChar&) = default;
cEVEChar& cEVEChar::operator=(const cEVEChar&) = default;

QString cEVEChar::ColID() const
{
    // Virtual characters all have EVE id 0; their row id keeps them apart in a list.
    if (IsVirtualChar())
        return QStringLiteral("VCHR") + QString::number(ID);
    return QStringLiteral("CHAR") + QString::number(EVECharID);
}

QString cEVEChar::HexID() const
{
    // Built on first use and cleared only by readRow and Save. Setting EVEUserID or EVECharID
    // directly keeps the old text: with EVEUserID 1 and EVECharID 255 it is "1FF".
    if (m_hexID.isEmpty())
        m_hexID = hex32(EVEUserID) + hex32(EVECharID);
    return m_hexID;
}

QString cEVEChar::CharIDList() const { return joined(m_charIDs); }
QString cEVEChar::UserIDList() const { return joined(m_userIDs); }

QString cEVEChar::CharIDListSQL() const
{
    // Text for an SQL IN list: an empty list becomes "(NULL)", which matches no row instead of
    // leaving "IN ()" without a value.
    return m_charIDs.isEmpty() ? QStringLiteral("(NULL)") : u'(' + CharIDList() + u')';
}

QString cEVEChar::UserIDListSQL() const
{
    return m_userIDs.isEmpty() ? QStringLiteral("(NULL)") : u'(' + UserIDList() + u')';
}

void cEVEChar::SetDefaultChar(int value)
{
    // Values are masked first, so 256 becomes 0 and writes nothing. A non-zero mark at once clears
    // DefaultChar on the account's other rows, using the current ID and EVEUserID, so those must
    // be set before this call.
    m_defaultChar = value & 0xFF;
    if (m_defaultChar != 0)
        UnsetDefaultChar();
}

bool cEVEChar::readRow(const char* tag, tv::db::Connection& con, const QString& sql, int value)
{
    // Shared by Load and LoadByCharID: only the first row of sql is read into this object. Its
    // fields are overwritten even when the check of the account key below then fails.
    const LogTarget log(Log);
    {
        tv::db::Statement st = con.prepare(sql);
        st.bind(1, value);
        if (!st.step()) {
            log.dbErrors(con, tag);
            return false;
        }
        Columns().read(st, *this);
    }
    // The mark is passed back through SetDefaultChar so that a loaded default character clears the
    // default mark of the account's other characters in the database.
    const int defaultChar = m_defaultChar;
    if (log.dbErrors(con, tag))
        return false;
    m_hexID.clear();
    SetDefaultChar(defaultChar);

    // A character whose account row is gone does not load.
    tv::db::Statement acc = con.prepare(QStringLiteral("SELECT ID FROM mvnav_tEVEAPIKeys WHERE EVEuserID = ? ORDER BY ID;"));
    acc.bind(1, EVEUserID);
    const bool found = acc.step();
    if (found)
        IDAPIKey = acc.integer(0);
    // The statement is released before the error check, as the scoped block above does with the
    // row statement.
    acc = tv::db::Statement();
    if (log.dbErrors(con, tag) || !found)
        return false;
    return true;
}

// -1 reloads the current ID. The id lists and real characters are emptied first, so a failed load
// leaves them empty.
bool cEVEChar::Load(int id)
{
    static constexpr const char* tag = "cEVEChar:Load->";
    const LogTarget log(Log);
    log.trace(tag, id);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    if (id == -1)
        id = ID;
    m_charIDs.clear();
    m_userIDs.clear();
    m_realChars.clear();
    if (!readRow(tag, *con, Columns().selectSql(QStringLiteral("WHERE ID = ?")), id))
        return false;
    // A real character stands for itself: each list holds just its own character id and account
    // id.
    if (!IsVirtualChar()) {
        m_charIDs.append(EVECharID);
        m_userIDs.append(EVEUserID);
        return true;
    }
    {
        tv::db::Statement st = con->prepare(
            QStringLiteral("SELECT IDCharReal, IDEVEUserReal FROM mvnav_tRealToVirtChar WHERE IDCharVirtual = ?;"));
        st.bind(1, ID);
        while (st.step()) {
            m_charIDs.append(st.integer(0));
            m_userIDs.append(st.integer(1));
        }
    }
    if (log.dbErrors(*con, tag))
        return false;
    // Each linked real character is loaded by its EVE id. One that does not load is left out
    // without failing, so m_realChars can be shorter than m_charIDs.
    for (int charID : std::as_const(m_charIDs)) {
        cEVEChar real(m_con);
        real.Log = Log;
        if (real.LoadByCharID(charID))
            m_realChars.push_back(std::move(real));
    }
    return true;
}

// Reads the lowest-ID row of that EVE character. It does not touch the id lists or the real
// characters, which keep what an earlier Load left.
bool cEVEChar::LoadByCharID(int eveCharID)
{
    static constexpr const char* tag = "cEVEChar:LoadByCharID->";
    const LogTarget log(Log);
    log.trace(tag, eveCharID);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    return readRow(tag, *con, Columns().selectSql(QStringLiteral("WHERE EVECharID = ? ORDER BY ID")), eveCharID);
}

bool cEVEChar::Save(bool isNew)
{
    static constexpr const char* tag = "cEVEChar:Save->";
    const LogTarget log(Log);
    log.trace(tag, isNew);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // The statement is chosen by isNew, and an update matches the row on ID. The hex cache is
    // cleared below because the ids it was built from may have changed.
    const QString& sql = isNew ? Columns().insertSql() : Columns().updateSql();
    tv::db::Statement st = con->prepare(sql);
    if (isNew)
        Columns().bindInsert(st, *this);
    else
        Columns().bindUpdate(st, *this, ID);
    if (!ExecRecordSave(st, *con, log, tag, sql, isNew, &ID))
        return false;
    m_hexID.clear();
    return true;
}

// deleteData removes wallet journal, transactions and assets only for a real character. A virtual
// character loses its link rows instead, never any data.
bool cEVEChar::Delete(bool deleteData)
{
    static constexpr const char* tag = "cEVEChar:Delete->";
    const LogTarget log(Log);
    log.trace(tag, deleteData);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // The character and its data go together or not at all.
    tv::db::Transaction tx(*con);
    bool ok = tx.isActive();
    if (ok && deleteData && !IsVirtualChar()) {
        using tv::model::CharDataTable;
        for (CharDataTable table : {CharDataTable::WalletJournal, CharDataTable::WalletTransactions, CharDataTable::Assets}) {
            if (!tv::model::CharDataDelete(table)(*con, EVEUserID, EVECharID)) {
                ok = false;
                break;
            }
        }
    }
    if (ok && IsVirtualChar()) {
        tv::db::Statement st = con->prepare(QStringLiteral("DELETE FROM mvnav_tRealToVirtChar WHERE IDCharVirtual = ?;"));
        st.bind(1, ID);
        ok = st.exec();
    }
    if (ok) {
        tv::db::Statement st = con->prepare(QStringLiteral("DELETE FROM mvnav_tEVEChar WHERE ID = ?;"));
        st.bind(1, ID);
        // A character that is no longer there (deleted meanwhile) was not deleted by us.
        ok = st.exec() && con->changes() == 1;
    }
    // A failed commit also rolls back, but the line naming the character is logged only when one
    // of the steps failed.
    if (!ok || con->hasErrors() || !tx.commit()) {
        tx.rollback();
        log.dbErrors(*con, tag);
        if (!ok)
            log.error(tag, 0, QStringLiteral("cEVEChar"), QStringLiteral("The character was not deleted: ID %1").arg(ID));
        return false;
    }
    log.write(cAppLog::DBDeleteRecord, QStringLiteral("ID: ") + QString::number(ID));
    return true;
}

bool cEVEChar::UnsetDefaultChar()
{
    static constexpr const char* tag = "cEVEChar:UnsetDefaultChar->";
    const LogTarget log(Log);
    log.trace(tag);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // Every other row of the same account loses its default mark; this row keeps its own.
    tv::db::Statement st =
        con->prepare(QStringLiteral("UPDATE mvnav_tEVEChar SET DefaultChar = 0 WHERE (ID <> ? AND EVEuserID = ?);"));
    st.bindAll(ID, EVEUserID);
    const bool ok = st.exec();
    if (!ok || log.dbErrors(*con, tag)) {
        log.dbErrors(*con, tag);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- cEVEChars

cEVEChars::cEVEChars(tv::db::Connection* con)
    : m_con(con)
{
}

void cEVEChars::Add(std::unique_ptr<cEVEChar> character)
{
    // The list takes ownership of the character.
    Items.Add(std::move(character));
}

void cEVEChars::Clear()
{
    Items.Clear();
}

bool cEVEChars::GetEVEChars(const QString& whereClause, const QString& orderClause)
{
    static constexpr const char* tag = "cEVEChars:GetEVEChars->";
    const LogTarget log(Log);
    log.trace(tag, whereClause, orderClause);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // Both clauses are raw SQL appended as given, with their keywords ("WHERE ...", "ORDER BY
    // ...").
    QString sql = QStringLiteral("SELECT ID FROM mvnav_tEVEChar");
    if (!whereClause.trimmed().isEmpty())
        sql += u' ' + whereClause;
    if (!orderClause.trimmed().isEmpty())
        sql += u' ' + orderClause;
    sql += u';';
    Items.Clear();
    // The ids are collected and the statement closed before any Load runs, since each Load
    // prepares statements of its own.
    QList<int> ids;
    {
        tv::db::Statement st = con->prepare(sql);
        while (st.step())
            ids.append(st.integer(0));
    }
    if (log.dbErrors(*con, tag))
        return false;
    for (int id : std::as_const(ids)) {
        auto c = std::make_unique<cEVEChar>(m_con);
        c->Log = Log;
        // The first character that fails to load stops the call; those loaded before it stay in
        // Items.
        if (!c->Load(id))
            return false;
        Items.Add(std::move(c));
    }
    return true;
}

bool cEVEChars::GetCharsForEVEUserID(int eveUserID)
{
    LogTarget(Log).trace("cEVEChars:GetCharsForEVEUserID->", eveUserID);
    // The account id is a number, so it is written straight into the condition. Rows are ordered
    // by IsVirtual, then by name.
    return GetEVEChars(QStringLiteral("WHERE EVEuserID = ") + QString::number(eveUserID),
                       QStringLiteral("ORDER BY IsVirtual, EVECharName"));
}

bool cEVEChars::GetCharsFromAPI(const cEVEAPIKey& key)
{
    static constexpr const char* tag = "cEVEChars:GetCharsFromAPI->";
    const LogTarget log(Log);
    log.trace(tag, key.EVEUserID);
    m_failure.clear();
    // A sign-in key goes to ESI. Without a character key the call fails with m_failure left empty.
    if (key.IsEsi())
        return getEsiChars(key);
    if (!key.HasCharKey())
        return false;
    cXMLCacheFile cache;
    if (!tv::model::FetchApiPage(cache, kCharsPage, EVEApiParamText(key.KeyIDChar, key.VCodeChar),
                                 tv::api::QueryType::Characters, log, &tv::model::CharactersPage)) {
        m_failure = cache.Failure();
        return false;
    }
    pugi::xml_document doc;
    // The page is checked before Items is cleared, so a page that is not XML keeps the earlier
    // list; GetCharCount then parses the text again.
    if (!parseDoc(cache.XMLFile, doc, log, tag))
        return false;
    Items.Clear();
    GetCharCount(cache.XMLFile);
    return true;
}

bool cEVEChars::getEsiChars(const cEVEAPIKey& key)
{
    // Shares GetCharsFromAPI's tag, so its log entries appear under that caller's name.
    static constexpr const char* tag = "cEVEChars:GetCharsFromAPI->";
    const LogTarget log(Log);
    // A sign-in holds its own character: its name and corporation are read afresh.
    cEVEChars stored(m_con);
    stored.Log = Log;
    if (!stored.GetCharsForEVEUserID(key.EVEUserID)) {
        m_failure = QStringLiteral("The account's characters could not be read.");
        return false;
    }
    // Only real stored characters are looked up. The first lookup that fails stops the call and
    // leaves Items holding the characters read so far.
    Items.Clear();
    for (const auto& c : stored.Items) {
        if (c->IsVirtualChar())
            continue;
        QString error;
        const auto info = tv::model::EsiCharacterInfo(tv::core::Settings().EsiBaseURL, c->EVECharID, error);
        if (!info) {
            m_failure = error;
            log.write(cAppLog::InfoMsg, QString::fromUtf8(tag) + u' ' + error);
            return false;
        }
        // The fresh item has only the EVE id, name and corporation. StoreChars matches it to the
        // stored row by EVE id and sets the account.
        auto fresh = std::make_unique<cEVEChar>(m_con);
        fresh->Log = Log;
        fresh->EVECharID = c->EVECharID;
        fresh->EVECharName = info->name;
        fresh->EVECorpID = int(info->corporationID);
        fresh->EVECorpName = info->corporationName;
        Add(std::move(fresh));
    }
    return true;
}

int cEVEChars::GetCharCount(const QString& xml)
{
    static constexpr const char* tag = "cEVEChars:GetCharCount->";
    const LogTarget log(Log);
    log.trace(tag);
    // The Items list is not cleared here; GetCharsFromAPI clears it before calling.
    pugi::xml_document doc;
    if (!parseDoc(xml, doc, log, tag))
        return 0;
    int count = 0;
    std::unique_ptr<cEVEChar> pending;
    // Depth-first: a node's attributes, then its children. A character enters the list when
    // its row carries corporationID after name.
    struct Walker : pugi::xml_tree_walker {
        cEVEChars* self;
        int* count;
        std::unique_ptr<cEVEChar>* pending;
        bool for_each(pugi::xml_node& node) override
        {
            // Each element is visited. Only "row" elements with attributes are read; the others
            // are skipped, but the walk still goes into their children.
            if (node.type() != pugi::node_element || std::strcmp(node.name(), "row") != 0 || !node.first_attribute())
                return true;
            for (const pugi::xml_attribute& a : node.attributes()) {
                const char* n = a.name();
                const QString v = QString::fromUtf8(a.value());
                if (std::strcmp(n, "name") == 0) {
                    *pending = std::make_unique<cEVEChar>(self->m_con);
                    (*pending)->Log = self->Log;
                    (*pending)->EVECharName = v;
                    // The count is of names met, not of characters added. A row with a name but no
                    // corporationID after it is counted yet never reaches the list.
                    ++*count;
                } else if (!*pending) {
                    // Attributes met while no name has opened a character are ignored.
                    continue;
                } else if (std::strcmp(n, "characterID") == 0) {
                    (*pending)->EVECharID = intOf(v);
                } else if (std::strcmp(n, "corporationName") == 0) {
                    (*pending)->EVECorpName = v;
                } else if (std::strcmp(n, "corporationID") == 0) {
                    (*pending)->EVECorpID = intOf(v);
                    // Only corporationID hands the character to the list, so for name="A"
                    // characterID="1" corporationName="X" corporationID="2" the character is added
                    // with EVE id 1 and corporation 2.
                    self->Add(std::move(*pending));
                    pending->reset();
                }
            }
            return true;
        }
    } walker;
    walker.self = this;
    walker.count = &count;
    walker.pending = &pending;
    LogTarget(Log).trace("cEVEChars:NodeInfo->");
    doc.traverse(walker);
    return count;
}

bool cEVEChars::StoreChars(const cEVEAPIKey& key)
{
    static constexpr const char* tag = "cEVEChars:StoreChars->";
    const LogTarget log(Log);
    log.trace(tag, key.EVEUserID);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    tv::db::Transaction tx(*con);
    if (!tx.isActive()) {
        log.dbErrors(*con, tag);
        return false;
    }
    // Each item takes the key's account id before it is written, and every write shares the
    // transaction.
    for (const auto& c : Items) {
        c->EVEUserID = key.EVEUserID;
        bool ok;
        if (CharExists(c->EVECharID)) {
            // Known character: the page updates name and corporation; the skill levels and
            // the default mark the user entered stay as stored.
            cEVEChar stored(m_con);
            stored.Log = Log;
            const int id = GetIDByCharID(c->EVECharID);
            // Only name, corporation and account come from the page. Copying the saved row back
            // gives the list item its database ID and stored skill levels.
            if (stored.Load(id)) {
                stored.EVEUserID = key.EVEUserID;
                stored.EVECharName = c->EVECharName;
                stored.EVECorpName = c->EVECorpName;
                stored.EVECorpID = c->EVECorpID;
                ok = stored.Save(false);
                *c = stored;
            } else {
                // When the stored row does not load, the list item's own values are written over
                // all columns of that row.
                c->ID = id;
                ok = c->Save(false);
            }
        } else {
            ok = c->Save(true);
        }
        if (!ok) {
            log.dbErrors(*con, tag);
            return false; // the transaction rolls back
        }
    }
    if (!tx.commit()) {
        log.dbErrors(*con, tag);
        return false;
    }
    return true;
}

bool cEVEChars::GetAccountStatus(const cEVEAPIKey& key, cEVEChar* character)
{
    static constexpr const char* tag = "cEVEChars:GetAccountStatus->";
    const LogTarget log(Log);
    log.trace(tag, key.EVEUserID);
    // A null character fails. A virtual character, or a key without a character part, succeeds
    // without any change.
    if (!character)
        return false;
    if (character->IsVirtualChar() || !key.HasCharKey())
        return true;
    cXMLCacheFile cache;
    if (!tv::model::FetchApiPage(cache, kAccountStatusPage, EVEApiParamText(key.KeyIDChar, key.VCodeChar),
                                 tv::api::QueryType::AccountStatus, log))
        return false;
    pugi::xml_document doc;
    if (!parseDoc(cache.XMLFile, doc, log, tag))
        return false;
    // The fields are changed only for values the page holds; a date that does not parse still
    // keeps its text.
    const pugi::xml_node result = doc.child("eveapi").child("result");
    // Each value on its own: a missing one does not stop the others.
    if (const pugi::xml_node n = result.child("paidUntil")) {
        character->PaidUntilText = XMLNodeText(n);
        character->PaidUntil = eveTime(character->PaidUntilText);
    }
    if (const pugi::xml_node n = result.child("createDate")) {
        character->CreateDateText = XMLNodeText(n);
        character->CreateDate = eveTime(character->CreateDateText);
    }
    if (const pugi::xml_node n = result.child("logonCount"))
        character->LogonCount = intOf(XMLNodeText(n));
    if (const pugi::xml_node n = result.child("logonMinutes"))
        character->LogonMinutes = Money::parseOrZero(XMLNodeText(n).trimmed());
    return true;
}

Money cEVEChars::GetAccountBalance(const cEVEAPIKey& key, const cEVEChar* character, int walletKind, int accountKey,
                                   bool* ok)
{
    static constexpr const char* tag = "cEVEChars:GetAccountBalance->";
    const LogTarget log(Log);
    log.trace(tag, walletKind, accountKey);
    m_failure.clear();
    // ok stays false, and the result is zero, for a null or virtual character, a missing key of
    // the needed kind, a failed download or a missing balance. Only a failed download or a missing
    // balance sets m_failure.
    if (ok)
        *ok = false;
    if (!character || character->IsVirtualChar())
        return Money();
    cXMLCacheFile cache;
    bool fetched = false;
    // Kind 2 reads the corporation page. Any other kind reads the character page, which is asked
    // for with this character's EVE id.
    if (walletKind == 2) {
        if (!key.HasCorpKey())
            return Money();
        fetched = tv::model::FetchApiPage(cache, kCorpBalancePage, EVEApiParamText(key.KeyIDCorp, key.VCodeCorp),
                                          tv::api::QueryType::CorpBalance, log,
                                          &tv::model::BalancePage);
    } else {
        if (!key.HasCharKey())
            return Money();
        fetched = tv::model::FetchApiPage(cache, kCharBalancePage,
                                          EVEApiParamText(key.KeyIDChar, key.VCodeChar, character->EVECharID),
                                          tv::api::QueryType::CharBalance, log,
                                          &tv::model::BalancePage);
    }
    if (!fetched) {
        m_failure = cache.Failure();
        return Money();
    }
    bool found = false;
    const Money balance = ParseXML(cache.XMLFile, accountKey, &found);
    if (!found)
        m_failure = QStringLiteral("the wallet balance page holds no balance of account key %1").arg(accountKey);
    if (ok)
        *ok = found;
    return balance;
}

Money cEVEChars::ParseXML(const QString& xml, int accountKey, bool* found)
{
    static constexpr const char* tag = "cEVEWalletChars:ParseXML->";
    const LogTarget log(Log);
    log.trace(tag, accountKey);
    if (found)
        *found = false;
    pugi::xml_document doc;
    if (!parseDoc(xml, doc, log, tag))
        return Money();
    // The first row whose accountKey matches wins. An accountKey that is not a number reads as 0,
    // so asking for key 0 can match it.
    const pugi::xml_node rowset = doc.child("eveapi").child("result").child("rowset");
    for (const pugi::xml_node& row : rowset.children("row")) {
        if (intOf(QString::fromUtf8(row.attribute("accountKey").value())) != accountKey)
            continue;
        const std::optional<Money> balance = Money::parse(QString::fromUtf8(row.attribute("balance").value()).trimmed());
        // A matching row whose balance is not a number gives zero with found false, and it is
        // logged.
        if (!balance) {
            log.write(cAppLog::XMLError, QString::fromUtf8(tag) + QStringLiteral(" The balance of account key %1 is no number.").arg(accountKey));
            return Money();
        }
        if (found)
            *found = true;
        return *balance;
    }
    return Money();
}

bool cEVEChars::CharExists(int eveCharID)
{
    static constexpr const char* tag = "cEVEChars:CharExists->";
    const LogTarget log(Log);
    log.trace(tag, eveCharID);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // A database error also gives false, so a caller cannot tell it apart from a character that is
    // not stored.
    qint64 count = 0;
    {
        tv::db::Statement st = con->prepare(QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tEVEChar WHERE EVEcharID = ?;"));
        st.bind(1, eveCharID);
        if (st.step())
            count = st.int64(0);
    }
    if (log.dbErrors(*con, tag))
        return false;
    return count > 0;
}

int cEVEChars::GetIDByCharID(int eveCharID)
{
    static constexpr const char* tag = "cEVEChars:GetIDByCharID->";
    const LogTarget log(Log);
    log.trace(tag, eveCharID);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return -1;
    int id = -1;
    {
        // The lowest row ID for that EVE id; -1 when there is none or on a database error.
        tv::db::Statement st = con->prepare(QStringLiteral("SELECT ID FROM mvnav_tEVEChar WHERE EVEcharID = ? ORDER BY ID;"));
        st.bind(1, eveCharID);
        if (st.step())
            id = st.integer(0);
    }
    if (log.dbErrors(*con, tag))
        return -1;
    return id;
}

Money cEVEChar::FeeFactor(int kind, const cWalletSettings& settings) const
{
    // Uses this character's broker relations and accounting skill levels.
    return tv::model::FeeFactor(kind, SLBrokerRelations, SLAccounting, settings);
}

Money cEVEChar::ApplyFeeEstimate(Money amount, int kind, const cWalletSettings& settings) const
{
    // Same skill levels as FeeFactor, applied to the amount.
    return tv::model::ApplyFeeEstimate(amount, kind, true, SLBrokerRelations, SLAccounting, settings);
}
