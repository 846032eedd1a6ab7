#include "model/EVEItemValue.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "model/WalletImportCommon.h"

using tv::db::Connection;
using tv::db::Statement;

namespace {

bool logWrites()
{
    return gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord);
}

} // namespace

bool cEVEItemValue::Load(int type, int valueSource, int valueType)
{
    constexpr const char* tag = "cEVEItemValue:Load->";
    Trace(tag, type, valueSource, valueType);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    typeID = type;
    ValueSource = valueSource;
    ValueType = valueType;
    Statement& s = c->cached(QStringLiteral("SELECT ItemValue, UserSet, ValueDateTime FROM mvnav_tItemValue "
                                            "WHERE typeID = ? AND ValueSource = ? AND ValueType = ?;"));
    if (s.isValid()) {
        s.bindAll(typeID, ValueSource, ValueType);
        if (s.step()) {
            ItemValue = s.money(0);
            UserSet = s.integer(1);
            ValueDateTime = s.dateTime(2);
        }
        s.reset();
    }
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
    if (typeID == 0)
        return true;
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // The stored row of the key is updated; only when none was there is one inserted. The
    // update finds the row itself, so no count has to ask before it.
    const int userSet = UserSet != 0 ? 1 : 0;
    Statement& update = c->cached(QStringLiteral("UPDATE mvnav_tItemValue SET ItemValue = ?, UserSet = ?, ValueDateTime = ? "
                                                 "WHERE typeID = ? AND ValueType = ? AND ValueSource = ?;"));
    if (!update.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    update.bindAll(ItemValue, userSet, storedTime, typeID, ValueType, ValueSource);
    bool ok = update.exec();
    const bool found = ok && c->changes() > 0;
    Statement* written = &update;
    if (ok && !found) {
        update.reset();
        Statement& insert = c->cached(QStringLiteral("INSERT INTO mvnav_tItemValue (typeID, ItemValue, ValueSource, ValueType, "
                                                     "ValueDateTime, UserSet) VALUES (?, ?, ?, ?, ?, ?);"));
        if (!insert.isValid()) {
            tv::db::LogDBErrors(*c, tag);
            return false;
        }
        insert.bindAll(typeID, ItemValue, ValueSource, ValueType, storedTime, userSet);
        ok = insert.exec();
        written = &insert;
    }
    if (ok && logWrites())
        WriteLog(found ? cAppLog::DBUpdateRecord : cAppLog::DBNewRecord, written->expandedSql());
    if (!ok)
        LogError(tag, 0, QStringLiteral("cEVEItemValue"), written->expandedSql());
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
    cEVEItemValue iv(c);
    iv.typeID = typeID;
    iv.ItemValue = price;
    iv.UserSet = 1;
    iv.ValueDateTime = now;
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
        found = s.step();
        s.reset();
    }
    return !tv::db::LogDBErrors(*c, tag) && found;
}
