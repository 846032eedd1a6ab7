/*
 * Persists cEVEAPIKey records in mvnav_tEVEAPIKeys through one column list that drives every
 * select, insert and update, and lists them through cEVEAPIKeys. A load registers the verification
 * codes as log secrets and then reapplies the default mark, which clears the mark on every other
 * row, so a load may write to the table. For that reason the listing reads all ids before it loads
 * any key. Saving a new record first picks the lowest account number that is not in use. Each
 * method gets its connection through RequireConnection and returns false (or -1) when there is
 * none.
 */
#include "model/EVEAPIKey.h"

#include "model/AccountsCommon.h"
#include "db/Columns.h"

using tv::model::LogTarget;
using tv::model::RequireConnection;

const tv::db::ColumnList<cEVEAPIKey>& cEVEAPIKey::Columns()
{
    using R = cEVEAPIKey;
    using tv::db::ColumnRole;
    using tv::db::Field;
    using tv::db::SqlType;
    using tv::db::Statement;
    // A key id that was never entered is Null: the key is absent.
    static const tv::db::ColumnList<R> columns(
        "mvnav_tEVEAPIKeys",
        {
            Field<&R::IDAPIKey>("ID", ColumnRole::Key),
            Field<&R::EVEUserID>("EVEUserID"),
            {"DefaultAccount", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.m_defaultAccount); },
             [](const Statement& s, int i, R& r) { r.m_defaultAccount = s.integer(i) & 0xFF; }},
            Field<&R::AccountName>("AccountName"),
            Field<&R::VCodeChar>("vCodeChar"),
            {"keyIDChar", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.KeyIDChar); },
             [](const Statement& s, int i, R& r) { r.KeyIDChar = s.isNull(i) ? -1 : s.integer(i); }},
            Field<&R::VCodeCorp>("vCodeCorp"),
            {"keyIDCorp", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.KeyIDCorp); },
             [](const Statement& s, int i, R& r) { r.KeyIDCorp = s.isNull(i) ? -1 : s.integer(i); }},
            Field<&R::Kind>("AccountKind"),
            {"SignInNeeded", SqlType::Integer, nullptr,
             [](const Statement& s, int i, R& r) { r.m_signInNeeded = s.integer(i) != 0; }, ColumnRole::ReadOnly},
        });
    return columns;
}

cEVEAPIKey::cEVEAPIKey(tv::db::Connection* con)
    : m_con(con)
{
}

cEVEAPIKey::~cEVEAPIKey() = default;

QString cEVEAPIKey::ColID() const
{
    return QStringLiteral("APIK") + QString::number(IDAPIKey);
}

void cEVEAPIKey::SetDefaultAccount(int value)
{
    // Only the low byte is kept: 256 becomes 0, so it neither marks this account nor clears the
    // others.
    m_defaultAccount = value & 0xFF;
    if (m_defaultAccount != 0)
        UnsetDefaultAccount();
}

void cEVEAPIKey::registerSecrets() const
{
    const LogTarget log(Log);
    log.addSecret(VCodeChar);
    log.addSecret(VCodeCorp);
}

bool cEVEAPIKey::loadWhere(const char* tag, const QString& sql, int value, bool readID)
{
    const LogTarget log(Log);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    tv::db::Statement st = con->prepare(sql);
    st.bind(1, value);
    if (!st.step()) {
        log.dbErrors(*con, tag);
        return false;
    }
    // With readID false, every column except IDAPIKey would be taken from the row. Load and
    // LoadByEVEUserID both pass true.
    const int ownID = IDAPIKey;
    Columns().read(st, *this);
    if (!readID)
        IDAPIKey = ownID;
    const int defaultAccount = m_defaultAccount;
    st = tv::db::Statement(); // release the read before the default mark may be written
    registerSecrets();
    if (log.dbErrors(*con, tag))
        return false;
    // Reapplies the mark just read. A non-zero value runs UnsetDefaultAccount with this IDAPIKey,
    // so loading a default account clears the mark on every other row.
    SetDefaultAccount(defaultAccount);
    return true;
}

bool cEVEAPIKey::Load(int id)
{
    static constexpr const char* tag = "cEVEAPIKey:Load->";
    LogTarget(Log).trace(tag, id);
    // With -1, the caller sets IDAPIKey first and then calls Load().
    if (id == -1)
        id = IDAPIKey;
    return loadWhere(tag, Columns().selectSql(QStringLiteral("WHERE ID = ?")), id, true);
}

bool cEVEAPIKey::LoadByEVEUserID(int eveUserID)
{
    static constexpr const char* tag = "cEVEAPIKey:LoadByEVEUserID->";
    LogTarget(Log).trace(tag, eveUserID);
    // When several rows share the number, the one with the lowest ID is taken.
    return loadWhere(tag, Columns().selectSql(QStringLiteral("WHERE EVEUserID = ? ORDER BY ID LIMIT 1")), eveUserID, true);
}

bool cEVEAPIKey::Save(bool isNew)
{
    static constexpr const char* tag = "cEVEAPIKey:Save->";
    const LogTarget log(Log);
    log.trace(tag, isNew);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    registerSecrets();
    if (isNew) {
        // A new account always gets a fresh number, even if EVEUserID was already set. With
        // numbers 0 and 2 in use, it gets 1.
        const int number = GetHighestEVEUserID();
        if (number < 0)
            return false; // no free number could be determined: nothing is written
        EVEUserID = number;
    }
    const QString& sql = isNew ? Columns().insertSql() : Columns().updateSql();
    tv::db::Statement st = con->prepare(sql);
    if (isNew)
        Columns().bindInsert(st, *this);
    else
        Columns().bindUpdate(st, *this, IDAPIKey);
    // On insert, the new row id is written back through &IDAPIKey, which makes IsValid() true.
    return ExecRecordSave(st, *con, log, tag, sql, isNew, &IDAPIKey);
}

bool cEVEAPIKey::Delete(int id)
{
    static constexpr const char* tag = "cEVEAPIKey:Delete->";
    const LogTarget log(Log);
    log.trace(tag, id);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    if (id == -1)
        id = IDAPIKey;
    // Only this table's row is removed. The object's fields are left as they were.
    tv::db::Statement st = con->prepare(QStringLiteral("DELETE FROM mvnav_tEVEAPIKeys WHERE ID = ?;"));
    st.bind(1, id);
    const bool ok = st.exec();
    if (!ok || log.dbErrors(*con, tag)) {
        log.dbErrors(*con, tag);
        return false;
    }
    log.write(cAppLog::DBDeleteRecord, QStringLiteral("ID: ") + QString::number(id));
    return true;
}

bool cEVEAPIKey::MarkSignInNeeded(tv::db::Connection& con, int eveUserID, bool needed)
{
    static constexpr const char* tag = "cEVEAPIKey:MarkSignInNeeded->";
    // Static and given a connection, so it logs to the global log and needs no loaded account. It
    // updates every row that carries the number.
    const LogTarget log(nullptr);
    log.trace(tag, eveUserID, needed);
    tv::db::Statement st = con.prepare(QStringLiteral("UPDATE mvnav_tEVEAPIKeys SET SignInNeeded = ? WHERE EVEUserID = ?;"));
    st.bindAll(needed ? 1 : 0, eveUserID);
    if (!st.exec() || log.dbErrors(con, tag)) {
        log.dbErrors(con, tag);
        return false;
    }
    return true;
}

bool cEVEAPIKey::UnsetDefaultAccount()
{
    static constexpr const char* tag = "cEVEAPIKey:UnsetDefaultAccount->";
    const LogTarget log(Log);
    log.trace(tag);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // Only rows other than this IDAPIKey are written, so this row's own mark is stored by Save.
    // For an unsaved key (IDAPIKey 0), the condition matches every row whose ID is not 0.
    tv::db::Statement st = con->prepare(QStringLiteral("UPDATE mvnav_tEVEAPIKeys SET DefaultAccount = ? WHERE ID <> ?;"));
    st.bindAll(0, IDAPIKey);
    const bool ok = st.exec();
    if (!ok || log.dbErrors(*con, tag)) {
        log.dbErrors(*con, tag);
        return false;
    }
    return true;
}

int cEVEAPIKey::GetHighestEVEUserID()
{
    static constexpr const char* tag = "cEVEAPIKey:GetHighestEVEUserID->";
    const LogTarget log(Log);
    log.trace(tag);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return -1;
    // One prepared statement is reset and rebound for each candidate; it counts the rows that
    // already use that number.
    tv::db::Statement st = con->prepare(QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tEVEAPIKeys WHERE EVEuserID = ?;"));
    if (!st.isValid()) {
        log.dbErrors(*con, tag);
        return -1;
    }
    // Candidates are tried from 0 upwards; numbers of deleted accounts are reused first.
    for (int candidate = 0; candidate >= 0; ++candidate) {
        st.reset();
        st.bind(1, candidate);
        const bool row = st.step();
        if (st.failed()) {
            log.dbErrors(*con, tag);
            return -1;
        }
        if (!row || st.int64(0) == 0)
            return candidate;
    }
    return -1;
}

// ---------------------------------------------------------------- cEVEAPIKeys

cEVEAPIKeys::cEVEAPIKeys(tv::db::Connection* con)
    : m_con(con)
{
}

bool cEVEAPIKeys::GetEVEAPIKeys(const QString& whereClause, const QString& orderClause)
{
    static constexpr const char* tag = "cEVEAPIKeys:GetEVEAPIKeys->";
    const LogTarget log(Log);
    log.trace(tag, whereClause, orderClause);
    tv::db::Connection* con = RequireConnection(m_con, log, tag);
    if (!con)
        return false;
    // The clauses are appended as given, so they must be complete SQL fragments.
    QString sql = QStringLiteral("SELECT ID FROM mvnav_tEVEAPIKeys");
    if (!whereClause.trimmed().isEmpty())
        sql += u' ' + whereClause;
    if (!orderClause.trimmed().isEmpty())
        sql += u' ' + orderClause;
    sql += u';';
    // The previous listing is dropped even if the query below fails.
    EVEAPIKeysClear();
    // The ids are read first so that loading (which may write the default mark) does not
    // run while the listing is still open.
    QList<int> ids;
    {
        tv::db::Statement st = con->prepare(sql);
        while (st.step())
            ids.append(st.integer(0));
    }
    if (log.dbErrors(*con, tag))
        return false;
    // Each key shares this list's connection and log, and Load(-1) reads the IDAPIKey set just
    // before it.
    for (int id : std::as_const(ids)) {
        auto key = std::make_unique<cEVEAPIKey>(m_con);
        key->Log = Log;
        key->IDAPIKey = id;
        if (!key->Load(-1))
            return false;
        Items.Add(std::move(key));
    }
    return true;
}

void cEVEAPIKeys::EVEAPIKeysClear()
{
    LogTarget(Log).trace("cEVEAPIKeys:EVEAPIKeysClear->");
    Items.Clear();
}
