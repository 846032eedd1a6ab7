#include "model/EVEWalletTransaction.h"

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "model/WalletImportCommon.h"

#include <exception>

using tv::db::Connection;
using tv::db::Statement;

namespace {

constexpr const char* InsertSql =
    "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, TypeID, "
    "groupID, marketGroupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, solarSystemID, regionID, "
    "TransactionType, TransactionFor, DateImported, EVEUserID, WalletID, CharOrCorp, corpID, corpName, HexID, SalesTax) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* UpdateSql =
    "UPDATE mvnav_tWalletTransactions SET TransactionDateTimeStr = ?, TransactionDateTime = ?, transactionID = ?, "
    "Quantity = ?, TypeID = ?, groupID = ?, marketGroupID = ?, Price = ?, ClientID = ?, ClientName = ?, CharacterID = ?, "
    "CharacterName = ?, StationID = ?, solarSystemID = ?, regionID = ?, TransactionType = ?, TransactionFor = ?, "
    "DateImported = ?, EVEUserID = ?, WalletID = ?, CharOrCorp = ?, corpID = ?, corpName = ?, HexID = ?, SalesTax = ? "
    "WHERE ID = ?;";

bool logWrites()
{
    return gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord);
}

} // namespace

void cEVEWalletTransaction::readRow(const Statement& s)
{
    ID = s.integer(QStringLiteral("ID"));
    TransactionDateTimeStr = s.text(QStringLiteral("TransactionDateTimeStr"));
    TransactionDateTime = s.dateTime(QStringLiteral("TransactionDateTime"));
    TransactionID = s.int64(QStringLiteral("TransactionID"));
    Quantity = s.integer(QStringLiteral("Quantity"));
    TypeID = s.integer(QStringLiteral("TypeID"));
    GroupID = s.integer(QStringLiteral("groupID"));
    MarketGroupID = s.integer(QStringLiteral("marketGroupID"));
    Price = s.money(QStringLiteral("Price"));
    ClientID = s.integer(QStringLiteral("ClientID"));
    ClientName = s.text(QStringLiteral("ClientName"));
    CharacterID = s.integer(QStringLiteral("CharacterID"));
    CharacterName = s.text(QStringLiteral("CharacterName"));
    StationID = s.integer(QStringLiteral("StationID"));
    SolarSystemID = s.integer(QStringLiteral("solarSystemID"));
    RegionID = s.integer(QStringLiteral("regionID"));
    TransactionType = s.integer(QStringLiteral("TransactionType"));
    TransactionFor = s.integer(QStringLiteral("TransactionFor"));
    DateImported = s.dateTime(QStringLiteral("DateImported"));
    EVEUserID = s.integer(QStringLiteral("EVEUserID"));
    WalletID = s.integer(QStringLiteral("WalletID"));
    CharOrCorp = s.integer(QStringLiteral("CharOrCorp"));
    CorpID = s.integer(QStringLiteral("corpID"));
    CorpName = s.text(QStringLiteral("corpName"));
    HexID = s.text(QStringLiteral("HexID"));
    SalesTax = s.money(QStringLiteral("SalesTax"));
    WTIgnore = s.integer(QStringLiteral("WTIgnore"));
}

bool cEVEWalletTransaction::Load(qint64 id, bool loadAll)
{
    constexpr const char* tag = "cEVEWalletTransaction:Load->";
    Trace(tag, id, loadAll);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    const qint64 key = id == -1 ? ID : id;
    Statement s = c->prepare(QStringLiteral("SELECT * FROM mvnav_tWalletTransactions WHERE ID = ?;"));
    s.bind(1, key);
    bool found = s.step();
    if (found) {
        if (loadAll)
            readRow(s);
        else
            ID = s.integer(QStringLiteral("ID"));
    }
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    return found;
}

bool cEVEWalletTransaction::LoadByTransactionID(qint64 transactionID)
{
    constexpr const char* tag = "cEVEWalletTransaction:LoadByTransactionID->";
    Trace(tag, transactionID);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    Statement& s = c->cached(QStringLiteral("SELECT * FROM mvnav_tWalletTransactions WHERE transactionID = ?;"));
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    s.bind(1, transactionID);
    const bool found = s.step();
    if (found)
        readRow(s);
    s.reset();
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    return found;
}

bool cEVEWalletTransaction::Save(bool isNew)
{
    Trace("cEVEWalletTransaction:Save->", isNew);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    tv::model::cStaticLookupCache lookup(*c);
    std::tie(SolarSystemID, RegionID) = lookup.StationPlace(StationID);
    std::tie(GroupID, MarketGroupID) = lookup.TypeGroups(TypeID);
    if (isNew)
        return Insert();

    constexpr const char* tag = "cEVEWalletTransaction:Save->";
    DateImported = QDateTime::currentDateTime();
    Statement s = c->prepare(QString::fromLatin1(UpdateSql));
    const Money price = SignedPrice() < Money() ? -SignedPrice() : SignedPrice();
    s.bindAll(TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, TypeID, GroupID, MarketGroupID, price,
              ClientID, ClientName, CharacterID, CharacterName, StationID, SolarSystemID, RegionID, TransactionType,
              TransactionFor, DateImported, EVEUserID, WalletID, CharOrCorp, CorpID, CorpName, HexID, SalesTax);
    s.bind(26, ID);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEWalletTransaction::Insert()
{
    DateImported = QDateTime::currentDateTime();
    return Insert(tv::ToSqlText(TransactionDateTime), tv::ToSqlText(DateImported));
}

bool cEVEWalletTransaction::Insert(const QString& dateTimeText, const QString& importedText)
{
    constexpr const char* tag = "cEVEWalletTransaction:Save->";
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    static const QString sql = QString::fromLatin1(InsertSql);
    Statement& s = c->cached(sql);
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    // Prices are stored positive for both kinds.
    const Money price = SignedPrice() < Money() ? -SignedPrice() : SignedPrice();
    s.bindAll(TransactionDateTimeStr, dateTimeText, TransactionID, Quantity, TypeID, GroupID, MarketGroupID, price,
              ClientID, ClientName, CharacterID, CharacterName, StationID, SolarSystemID, RegionID, TransactionType,
              TransactionFor, importedText, EVEUserID, WalletID, CharOrCorp, CorpID, CorpName, HexID, SalesTax);
    const bool ok = s.exec();
    if (ok) {
        ID = int(c->lastInsertId());
        if (logWrites()) {
            WriteLog(cAppLog::DBNewRecord, s.expandedSql());
            WriteLog(cAppLog::DBNewRecord, QStringLiteral(" ID: ") + QString::number(ID));
        }
    }
    s.reset();
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEWalletTransaction::Delete(qint64 id)
{
    constexpr const char* tag = "cEVEWalletTransaction:Delete->";
    Trace(tag, id);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    const qint64 key = id == -1 ? ID : id;
    Statement s = c->prepare(QStringLiteral("DELETE FROM mvnav_tWalletTransactions WHERE ID = ?;"));
    s.bind(1, key);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBDeleteRecord, QStringLiteral("ID: ") + QString::number(key));
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEWalletTransaction::SetIgnore(qint64 id, int value)
{
    constexpr const char* tag = "cEVEWalletTransaction:SetIgnore->";
    Trace(tag, id, value);
    if (!Load(id, false))
        return false;
    Connection* c = tv::model::WalletConnection(m_con);
    Statement s = c->prepare(QStringLiteral("UPDATE mvnav_tWalletTransactions SET WTIgnore = ? WHERE ID = ?;"));
    s.bind(1, value != 0 ? 1 : 0).bind(2, id == -1 ? qint64(ID) : id);
    const bool ok = s.exec();
    if (ok)
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEWalletTransaction::SetSalesTax(qint64 transactionID, Money salesTax)
{
    constexpr const char* tag = "cEVEWalletTransaction:SetSalesTax->";
    Trace(tag, transactionID, salesTax);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // Only the sale row of the transaction carries the tax.
    Statement& s = c->cached(QStringLiteral(
        "UPDATE mvnav_tWalletTransactions SET SalesTax = ? WHERE (transactionID = ?) AND (transactionType = ?);"));
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    s.bind(1, salesTax).bind(2, transactionID).bind(3, 1);
    const bool ok = s.exec();
    const bool changed = ok && c->changes() > 0;
    if (changed && logWrites())
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    s.reset();
    if (tv::db::LogDBErrors(*c, tag))
        return false;
    if (!ok)
        return false;
    // Whether the transaction is stored at all (a purchase alone gets no tax but exists).
    return changed || LoadByTransactionID(transactionID);
}
