/*
 * Reads and writes order alerts in mvnav_tMarketAlert on the wallet database. cEVEMarketAlert maps
 * one row through the column list from Columns. The three Load variants share loadWhere, Save
 * writes by ID through the column list's write, SetACK updates by orderID, Delete removes by ID,
 * and the MAExists methods return a matching ID. cEVEMarketAlerts builds count and orderID-list
 * queries around a condition text from the caller. When WalletConnection gives no connection, each
 * method returns its failure value.
 */
#include "model/EVEMarketAlert.h"

#include "core/AppLog.h"
#include "db/Columns.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/RecordRows.h"
#include "model/WalletImportCommon.h"

#include <QStringList>

using tv::db::Connection;
using tv::db::Statement;

namespace {

bool logWrites()
{
    // True only when a log exists and writes new-record entries; Save uses it for both kinds of
    // entry.
    return gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord);
}

// Trims the caller's condition and puts one space before it so it can follow the table name; blank
// input gives empty text, so the query still ends in "FROM mvnav_tMarketAlert;".
QString spaced(const QString& condition)
{
    const QString t = condition.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral(" ") + t;
}

} // namespace

const tv::db::ColumnList<cEVEMarketAlert>& cEVEMarketAlert::Columns()
{
    using R = cEVEMarketAlert;
    using tv::db::ColumnRole;
    using tv::db::Field;
    using tv::db::SqlType;
    // Function-local static, built on the first call and shared by every alert.
    static const tv::db::ColumnList<R> columns(
        "mvnav_tMarketAlert",
        {
            Field<&R::ID>("ID", ColumnRole::Key),
            Field<&R::IDOrder>("IDOrder"),
            Field<&R::EVECharacterID>("EVECharacterID"),
            Field<&R::EVECharacterName>("EVECharacterName"),
            Field<&R::EVECorpID>("EVECorpID"),
            Field<&R::EVECorpName>("EVECorpName"),
            Field<&R::EVEUserID>("EVEUserID"),
            Field<&R::CharOrCorp>("CharOrCorp"),
            Field<&R::HexID>("HexID"),
            // A flag: any other value is stored as acknowledged.
            {"IsACK", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.IsACK != 0 ? 1 : 0); },
             [](const Statement& s, int i, R& r) { r.IsACK = s.integer(i); }},
            Field<&R::orderID>("orderID", SqlType::Numeric),
        });
    return columns;
}

// Fills the record only when a row is found; true only when a row was found and no database error
// was logged.
bool cEVEMarketAlert::loadWhere(const char* tag, const QString& column, qint64 value)
{
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // column is one of the record's own names, never outside input.
    Statement& s = c->cached(Columns().selectSql(QStringLiteral("WHERE %1 = ?").arg(column)));
    bool found = false;
    if (s.isValid()) {
        s.bind(1, value);
        found = s.step();
        if (found)
            Columns().read(s, *this);
        // Resetting frees the cached statement for the next load by the same column.
        s.reset();
    }
    return !tv::db::LogDBErrors(*c, tag) && found;
}

bool cEVEMarketAlert::Load(int id)
{
    constexpr const char* tag = "cEVEMarketAlert:Load->";
    Trace(tag, id);
    // -1 uses the current ID: after setting ID to 7, Load() reads row 7.
    return loadWhere(tag, QStringLiteral("ID"), id == -1 ? ID : id);
}

bool cEVEMarketAlert::LoadByIDOrder(int idOrder)
{
    constexpr const char* tag = "cEVEMarketAlert:LoadByIDOrder->";
    Trace(tag, idOrder);
    // -1 uses the current IDOrder in the same way.
    return loadWhere(tag, QStringLiteral("IDOrder"), idOrder == -1 ? IDOrder : idOrder);
}

bool cEVEMarketAlert::LoadByOrderID(qint64 id)
{
    constexpr const char* tag = "cEVEMarketAlert:LoadByOrderID->";
    Trace(tag, id);
    // The -1 default also means "use the current orderID", which itself starts at -1 until set.
    return loadWhere(tag, QStringLiteral("orderID"), id == -1 ? orderID : id);
}

bool cEVEMarketAlert::Save(bool insert)
{
    constexpr const char* tag = "cEVEMarketAlert:Save->";
    Trace(tag, insert);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // A qint64 copy is passed so write can hand back the new row id after an insert; for an update
    // it picks the row.
    qint64 id = ID;
    // The callback gets whether the row was written and the statement: a failure logs the SQL as
    // an error, and a success is logged only when logWrites is on, with the new ID added after an
    // insert.
    const bool ok = Columns().write(*c, *this, insert, id, [&](bool written, const Statement& s) {
        if (!written) {
            LogError(tag, 0, QStringLiteral("cEVEMarketAlert"), s.expandedSql());
        } else if (logWrites()) {
            WriteLog(insert ? cAppLog::DBNewRecord : cAppLog::DBUpdateRecord, s.expandedSql());
            if (insert)
                WriteLog(cAppLog::DBNewRecord, QStringLiteral(" ID: ") + QString::number(id));
        }
    });
    // The id from write is narrowed into the int ID field.
    ID = int(id);
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEMarketAlert::SetACK(qint64 id)
{
    constexpr const char* tag = "cEVEMarketAlert:SetACK->";
    Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    const qint64 key = id == -1 ? orderID : id;
    Statement s = c->prepare(QStringLiteral("UPDATE mvnav_tMarketAlert SET IsACK = ? WHERE orderID = ?;"));
    // Parameter 1 is the value 1 for IsACK; every row with that orderID is changed, not just one.
    s.bind(1, 1).bind(2, key);
    const bool ok = s.exec();
    // This entry is written without the logWrites check that Save uses.
    if (ok)
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    else
        LogError(tag, 0, QStringLiteral("cEVEMarketAlert"), s.expandedSql());
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEMarketAlert::Delete(int id)
{
    constexpr const char* tag = "cEVEMarketAlert:Delete->";
    Trace(tag, id);
    // -1 deletes the row of the current ID.
    return tv::model::DeleteRecordRow(tv::model::WalletConnection(m_con), Columns(), id == -1 ? ID : id, tag);
}

int cEVEMarketAlert::MAExistsByIDOrder(int idOrder)
{
    constexpr const char* tag = "cEVEMarketAlert:MAExistsByIDOrder->";
    Trace(tag, idOrder);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    // There is no ORDER BY; when several alerts share an IDOrder, the ID of whichever row comes
    // first is returned.
    Statement& s = c->cached(QStringLiteral("SELECT ID FROM mvnav_tMarketAlert WHERE IDOrder = ?;"));
    int found = 0;
    if (s.isValid()) {
        s.bind(1, idOrder);
        if (s.step())
            found = s.integer(0);
        s.reset();
    }
    // A database error also gives 0, so it looks the same as "no alert".
    return tv::db::LogDBErrors(*c, tag) ? 0 : found;
}

int cEVEMarketAlert::MAExistsByorderID(qint64 id)
{
    constexpr const char* tag = "cEVEMarketAlert:MAExistsByorderID->";
    Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    // Looks up by the game order id, so an order keeps one alert however often it is imported
    // again.
    Statement& s = c->cached(QStringLiteral("SELECT ID FROM mvnav_tMarketAlert WHERE orderID = ?;"));
    int found = 0;
    if (s.isValid()) {
        s.bind(1, id);
        if (s.step())
            found = s.integer(0);
        s.reset();
    }
    return tv::db::LogDBErrors(*c, tag) ? 0 : found;
}

int cEVEMarketAlerts::GetEVEMarketAlertsCount(const QString& condition)
{
    constexpr const char* tag = "cEVEMarketAlerts:GetEVEMarketAlertsCount->";
    Trace(tag, condition);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    // value_or(0) turns a missing result into 0.
    const auto n = c->scalarInt(QStringLiteral("SELECT COUNT(ID) AS RecCount FROM mvnav_tMarketAlert") + spaced(condition)
                                + QStringLiteral(";"));
    if (tv::db::LogDBErrors(*c, tag))
        return 0;
    return int(n.value_or(0));
}

QString cEVEMarketAlerts::GetEVEMarketAlertsFilterOrderID(const QString& condition, bool* ok)
{
    constexpr const char* tag = "cEVEMarketAlerts:GetEVEMarketAlertsFilterOrderID->";
    Trace(tag, condition);
    // *ok starts as false so every early return reports failure.
    if (ok)
        *ok = false;
    const QString none = QStringLiteral("()");
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return none;
    // Prepared rather than cached because the condition text differs from call to call.
    Statement s = c->prepare(QStringLiteral("SELECT orderID FROM mvnav_tMarketAlert") + spaced(condition)
                             + QStringLiteral(";"));
    QStringList ids;
    // Each orderID is written as a decimal number: ids 5 and 9 give "(5, 9)".
    while (s.step())
        ids.append(QString::number(s.int64(0)));
    // On an error the ids read so far are dropped and "()" is returned.
    if (tv::db::LogDBErrors(*c, tag))
        return none;
    if (ok)
        *ok = true;
    return QStringLiteral("(") + ids.join(QStringLiteral(", ")) + QStringLiteral(")");
}
