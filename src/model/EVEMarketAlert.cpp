#include "model/EVEMarketAlert.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "model/WalletImportCommon.h"

#include <QStringList>

using tv::db::Connection;
using tv::db::Statement;

namespace {

constexpr const char* Columns = "ID, IDOrder, EVECharacterID, EVECharacterName, EVECorpID, EVECorpName, EVEUserID, "
                                "CharOrCorp, HexID, IsACK, orderID";

bool logWrites()
{
    return gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord);
}

QString spaced(const QString& condition)
{
    const QString t = condition.trimmed();
    return t.isEmpty() ? QString() : QStringLiteral(" ") + t;
}

} // namespace

bool cEVEMarketAlert::loadWhere(const char* tag, const QString& column, qint64 value)
{
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement& s = c->cached(QStringLiteral("SELECT %1 FROM mvnav_tMarketAlert WHERE %2 = ?;")
                                 .arg(QLatin1String(Columns), column));
    bool found = false;
    if (s.isValid()) {
        s.bind(1, value);
        found = s.step();
        if (found) {
            ID = s.integer(0);
            IDOrder = s.integer(1);
            EVECharacterID = s.integer(2);
            EVECharacterName = s.text(3);
            EVECorpID = s.integer(4);
            EVECorpName = s.text(5);
            EVEUserID = s.integer(6);
            CharOrCorp = s.integer(7);
            HexID = s.text(8);
            IsACK = s.integer(9);
            orderID = s.int64(10);
        }
        s.reset();
    }
    return !tv::db::LogDBErrors(*c, tag) && found;
}

bool cEVEMarketAlert::Load(int id)
{
    constexpr const char* tag = "cEVEMarketAlert:Load->";
    Trace(tag, id);
    return loadWhere(tag, QStringLiteral("ID"), id == -1 ? ID : id);
}

bool cEVEMarketAlert::LoadByIDOrder(int idOrder)
{
    constexpr const char* tag = "cEVEMarketAlert:LoadByIDOrder->";
    Trace(tag, idOrder);
    return loadWhere(tag, QStringLiteral("IDOrder"), idOrder == -1 ? IDOrder : idOrder);
}

bool cEVEMarketAlert::LoadByOrderID(qint64 id)
{
    constexpr const char* tag = "cEVEMarketAlert:LoadByOrderID->";
    Trace(tag, id);
    return loadWhere(tag, QStringLiteral("orderID"), id == -1 ? orderID : id);
}

bool cEVEMarketAlert::Save(bool insert)
{
    constexpr const char* tag = "cEVEMarketAlert:Save->";
    Trace(tag, insert);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement& s = insert ? c->cached(QStringLiteral(
                                "INSERT INTO mvnav_tMarketAlert (IDOrder, EVECharacterID, EVECharacterName, "
                                "EVECorpID, EVECorpName, EVEUserID, CharOrCorp, HexID, IsACK, orderID) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);"))
                          : c->cached(QStringLiteral(
                                "UPDATE mvnav_tMarketAlert SET IDOrder = ?, EVECharacterID = ?, EVECharacterName = ?, "
                                "EVECorpID = ?, EVECorpName = ?, EVEUserID = ?, CharOrCorp = ?, HexID = ?, IsACK = ?, "
                                "orderID = ? WHERE ID = ?;"));
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    const int ack = IsACK != 0 ? 1 : 0;
    s.bindAll(IDOrder, EVECharacterID, EVECharacterName, EVECorpID, EVECorpName, EVEUserID, CharOrCorp, HexID, ack,
              orderID);
    if (!insert)
        s.bind(11, ID);
    const bool ok = s.exec();
    if (ok) {
        if (insert)
            ID = int(c->lastInsertId());
        if (logWrites()) {
            WriteLog(insert ? cAppLog::DBNewRecord : cAppLog::DBUpdateRecord, s.expandedSql());
            if (insert)
                WriteLog(cAppLog::DBNewRecord, QStringLiteral(" ID: ") + QString::number(ID));
        }
    } else {
        LogError(tag, 0, QStringLiteral("cEVEMarketAlert"), s.expandedSql());
    }
    s.reset();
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
    s.bind(1, 1).bind(2, key);
    const bool ok = s.exec();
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
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    const int key = id == -1 ? ID : id;
    Statement s = c->prepare(QStringLiteral("DELETE FROM mvnav_tMarketAlert WHERE ID = ?;"));
    s.bind(1, key);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("ID: ") + QString::number(key));
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

int cEVEMarketAlert::MAExistsByIDOrder(int idOrder)
{
    constexpr const char* tag = "cEVEMarketAlert:MAExistsByIDOrder->";
    Trace(tag, idOrder);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
    Statement& s = c->cached(QStringLiteral("SELECT ID FROM mvnav_tMarketAlert WHERE IDOrder = ?;"));
    int found = 0;
    if (s.isValid()) {
        s.bind(1, idOrder);
        if (s.step())
            found = s.integer(0);
        s.reset();
    }
    return tv::db::LogDBErrors(*c, tag) ? 0 : found;
}

int cEVEMarketAlert::MAExistsByorderID(qint64 id)
{
    constexpr const char* tag = "cEVEMarketAlert:MAExistsByorderID->";
    Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return 0;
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
    if (ok)
        *ok = false;
    const QString none = QStringLiteral("()");
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return none;
    Statement s = c->prepare(QStringLiteral("SELECT orderID FROM mvnav_tMarketAlert") + spaced(condition)
                             + QStringLiteral(";"));
    QStringList ids;
    while (s.step())
        ids.append(QString::number(s.int64(0)));
    if (tv::db::LogDBErrors(*c, tag))
        return none;
    if (ok)
        *ok = true;
    return QStringLiteral("(") + ids.join(QStringLiteral(", ")) + QStringLiteral(")");
}
