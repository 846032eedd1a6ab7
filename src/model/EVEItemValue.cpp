/*
 * Stores unit prices of item types in mvnav_tItemValue on the wallet database. cEVEItemValue maps
 * one row through the column list from Columns, where three NaturalKey columns pick the row. Load
 * reads by that key; SaveAt tries an UPDATE first and inserts only when no row changed.
 * cEVEItemValues works on all rows of a type: it deletes them, checks whether any exist, or writes
 * one hand-set price to twelve key combinations inside one transaction. Each method gets its
 * connection from WalletConnection and returns false when there is none.
 */
#include "model/EVEItemValue.h"

#include "core/AppLog.h"
#include "db/Columns.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "model/WalletImportCommon.h"

using tv::db::Connection;
using tv::db::Statement;

namespace {

bool logWrites()
{
    // True only when a log exists and writes new-record entries; SaveAt also uses this flag to
    // decide on update entries.
    return gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord);
}

} // namespace

const tv::db::ColumnList<cEVEItemValue>& cEVEItemValue::Columns()
{
    using R = cEVEItemValue;
    using tv::db::ColumnRole;
    using tv::db::Field;
    using tv::db::SqlType;
    // Function-local static, built on the first call, so every cEVEItemValue shares one column
    // list and one set of SQL texts.
    static const tv::db::ColumnList<R> columns(
        "mvnav_tItemValue",
        {
            Field<&R::typeID>("typeID", ColumnRole::NaturalKey),
            Field<&R::ItemValue>("ItemValue"),
            Field<&R::ValueSource>("ValueSource", ColumnRole::NaturalKey),
            Field<&R::ValueType>("ValueType", ColumnRole::NaturalKey),
            // The time in its stored form, made once for many rows.
            {"ValueDateTime", SqlType::DateTime, [](Statement& s, int i, const R& r) { s.bind(i, r.m_storedTime); },
             [](const Statement& s, int i, R& r) { r.ValueDateTime = s.dateTime(i); }},
            {"UserSet", SqlType::Integer, [](Statement& s, int i, const R& r) { s.bind(i, r.UserSet != 0 ? 1 : 0); },
             [](const Statement& s, int i, R& r) { r.UserSet = s.integer(i); }},
        });
    return columns;
}

bool cEVEItemValue::Load(int type, int valueSource, int valueType)
{
    constexpr const char* tag = "cEVEItemValue:Load->";
    Trace(tag, type, valueSource, valueType);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // The key fields take the requested key before the query, so they hold it even when no row is
    // found and the other fields keep their old values.
    typeID = type;
    ValueSource = valueSource;
    ValueType = valueType;
    // Built once for all calls; the key order in the WHERE matches the order bindAll binds below.
    static const QString sql = Columns().selectSql(QStringLiteral("WHERE typeID = ? AND ValueSource = ? AND ValueType = ?"));
    Statement& s = c->cached(sql);
    if (s.isValid()) {
        s.bindAll(typeID, ValueSource, ValueType);
        if (s.step())
            Columns().read(s, *this);
        // Resetting frees the cached statement for the next Load on this connection.
        s.reset();
    }
    // True whenever no database error was logged, whether or not a row was read.
    return !tv::db::LogDBErrors(*c, tag);
}

bool cEVEItemValue::Save()
{
    return SaveAt(tv::ToSqlText(ValueDateTime));
}

bool cEVEItemValue::SaveAt(const QString& storedTime)
{
    constexpr const char* tag = "cEVEItemValue:Save->";
    Trace(tag, typeID, ValueSource, ValueType);
    // typeID 0 is treated as done: true, with no database access.
    if (typeID == 0)
        return true;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // The stored row of the key is updated; only when none was there is one inserted. The
    // update finds the row itself, so no count has to ask before it.
    m_storedTime = storedTime;
    const auto& columns = Columns();
    Statement& update = c->cached(columns.updateSql());
    if (!update.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    columns.bindUpdate(update, *this);
    bool ok = update.exec();
    // changes() counts the rows the UPDATE touched; 0 means the key has no row yet. For example,
    // the first price of a type for source 1 and kind 3 goes on to the INSERT.
    const bool found = ok && c->changes() > 0;
    Statement* written = &update;
    if (ok && !found) {
        // The update is reset before the insert runs so the cached statement is free for the next
        // Save.
        update.reset();
        Statement& insert = c->cached(columns.insertSql());
        if (!insert.isValid()) {
            tv::db::LogDBErrors(*c, tag);
            return false;
        }
        columns.bindInsert(insert, *this);
        ok = insert.exec();
        written = &insert;
    }
    if (ok && logWrites())
        WriteLog(found ? cAppLog::DBUpdateRecord : cAppLog::DBNewRecord, written->expandedSql());
    if (!ok)
        LogError(tag, 0, QStringLiteral("cEVEItemValue"), written->expandedSql());
    // written is whichever statement ran last; resetting it releases that cached statement.
    written->reset();
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEItemValues::DeleteIVForTypeID(int typeID)
{
    constexpr const char* tag = "cEVEItemValues:DeleteIVForTypeID->";
    Trace(tag, typeID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // A one-off statement, prepared rather than cached.
    Statement s = c->prepare(QStringLiteral("DELETE FROM mvnav_tItemValue WHERE typeID = ?;"));
    s.bind(1, typeID);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, s.expandedSql());
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEItemValues::SetIVForTypeID(int typeID, Money price)
{
    constexpr const char* tag = "cEVEItemValues:SetIVForTypeID->";
    Trace(tag, typeID, price);
    if (typeID == 0)
        return true;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    tv::db::Transaction tx(*c);
    const QDateTime now = QDateTime::currentDateTime();
    // iv is built on c, so all twelve saves run inside tx.
    cEVEItemValue iv(c);
    iv.typeID = typeID;
    iv.ItemValue = price;
    iv.UserSet = 1;
    iv.ValueDateTime = now;
    // Sources 0..1 times kinds 0..5 gives 2 × 6 = 12 rows, all with the same price, time and
    // UserSet 1.
    for (int source = 0; source <= 1; ++source) {
        for (int type = 0; type <= 5; ++type) {
            iv.ValueSource = source;
            iv.ValueType = type;
            if (!iv.Save())
                return false; // the transaction rolls back
        }
    }
    return tx.commit();
}

bool cEVEItemValues::IVExistsForTypeID(int typeID)
{
    constexpr const char* tag = "cEVEItemValues:IVExistsForTypeID->";
    Trace(tag, typeID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement& s = c->cached(QStringLiteral("SELECT 1 FROM mvnav_tItemValue WHERE typeID = ? LIMIT 1;"));
    bool found = false;
    if (s.isValid()) {
        s.bind(1, typeID);
        // LIMIT 1 lets the first row answer; step is true when one exists.
        found = s.step();
        s.reset();
    }
    // A database error gives false, the same as when no price exists.
    return !tv::db::LogDBErrors(*c, tag) && found;
}
