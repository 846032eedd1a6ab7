/*
 * Reads and writes single rows of mvnav_tRefType on the wallet connection resolved from m_con;
 * each method returns false when no connection is obtained. Save chooses between an update and an
 * insert by first calling RefTypeIDExists, and the column list marks refTypeID as the natural key.
 */
#include "model/EVERefType.h"

#include "core/AppLog.h"
#include "db/Columns.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/WalletImportCommon.h"

using tv::db::Connection;
using tv::db::Statement;

const tv::db::ColumnList<cEVERefType>& cEVERefType::Columns()
{
    using R = cEVERefType;
    using tv::db::Field;
    static const tv::db::ColumnList<R> columns("mvnav_tRefType",
                                               {
                                                   Field<&R::RefTypeName>("refTypeName"),
                                                   Field<&R::RefTypeID>("refTypeID", tv::db::ColumnRole::NaturalKey),
                                               });
    return columns;
}

bool cEVERefType::RefTypeIDExists(int refTypeID)
{
    constexpr const char* tag = "cEVERefType:RefTypeIDExists->";
    Trace(tag, refTypeID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s = c->prepare(QStringLiteral("SELECT COUNT(refTypeID) AS RecCount FROM mvnav_tRefType WHERE refTypeID = ?;"));
    s.bind(1, refTypeID);
    const qint64 n = s.step() ? s.int64(0) : 0;
    // A logged database error makes the answer false even when a count was read.
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    return n > 0;
}

bool cEVERefType::Load(int refTypeID)
{
    constexpr const char* tag = "cEVERefType:Load->";
    Trace(tag, refTypeID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement s = c->prepare(Columns().selectSql(QStringLiteral("WHERE refTypeID = ?")));
    s.bind(1, refTypeID);
    const bool found = s.step();
    // The fields are overwritten only when a row was found; otherwise the object keeps its
    // previous values.
    if (found)
        Columns().read(s, *this);
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    return found;
}

bool cEVERefType::Save()
{
    constexpr const char* tag = "cEVERefType:Save->";
    Trace(tag, RefTypeID, RefTypeName);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    const bool exists = RefTypeIDExists(RefTypeID);
    const auto& columns = Columns();
    Statement s = c->prepare(exists ? columns.updateSql() : columns.insertSql());
    if (exists)
        columns.bindUpdate(s, *this);
    else
        columns.bindInsert(s, *this);
    const bool ok = s.exec();
    // Only a successful statement is logged, with its bound values expanded. The result is false
    // when the exec failed or the connection reports errors.
    if (ok)
        WriteLog(exists ? cAppLog::DBUpdateRecord : cAppLog::DBNewRecord, s.expandedSql());
    return !tv::db::LogDBErrors(*c, tag) && ok;
}
