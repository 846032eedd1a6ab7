/*
 * Maps one wallet transaction to its mvnav_tWalletTransactions row. It provides loading, saving,
 * deleting, the ignore flag and the sales-tax update. Saves fill solar system, region and type
 * groups from static data before writing. Inserts and updates share write(), which binds the
 * staged date texts and logs the statement. The tax update touches only the sale row of a
 * transaction and reports whether a row changed; SetSalesTax and ApplySalesTax read that result
 * differently.
 */
#include "model/EVEWalletTransaction.h"

#include <optional>

#include "core/AppLog.h"
#include "db/DBLog.h"
#include "db/Columns.h"
#include "db/Database.h"
#include "db/DateTime.h"
#include "model/RecordRows.h"
#include "model/WalletImportCommon.h"

#include <exception>

using tv::db::Connection;
using tv::db::Statement;

namespace {

bool logWrites()
{
    // Logging of inserts and of tax updates happens only when the log takes DBNewRecord entries.
    return gobjLog && gobjLog->IsWritten(cAppLog::DBNewRecord);
}

} // namespace

const tv::db::ColumnList<cEVEWalletTransaction>& cEVEWalletTransaction::Columns()
{
    using R = cEVEWalletTransaction;
    using tv::db::Field;
    using tv::db::SqlType;
    // Built on first use. The Price binder writes the magnitude of SignedPrice, so a Price read
    // back carries no sign for either transaction type.
    static const tv::db::ColumnList<R> columns(
        "mvnav_tWalletTransactions",
        {
            Field<&R::ID>("ID", tv::db::ColumnRole::Key),
            Field<&R::TransactionDateTimeStr>("TransactionDateTimeStr"),
            {"TransactionDateTime", SqlType::DateTime, [](Statement& s, int i, const R& r) { s.bind(i, r.m_dateText); },
             [](const Statement& s, int i, R& r) { r.TransactionDateTime = s.dateTime(i); }},
            Field<&R::TransactionID>("TransactionID"),
            Field<&R::Quantity>("Quantity"),
            Field<&R::TypeID>("TypeID"),
            Field<&R::GroupID>("groupID"),
            Field<&R::MarketGroupID>("marketGroupID"),
            // Prices are stored positive for both kinds.
            {"Price", SqlType::Currency,
             [](Statement& s, int i, const R& r) {
                 const Money p = r.SignedPrice();
                 s.bind(i, p < Money() ? -p : p);
             },
             [](const Statement& s, int i, R& r) { r.Price = s.money(i); }},
            Field<&R::ClientID>("ClientID"),
            Field<&R::ClientName>("ClientName"),
            Field<&R::CharacterID>("CharacterID"),
            Field<&R::CharacterName>("CharacterName"),
            Field<&R::StationID>("StationID"),
            Field<&R::SolarSystemID>("solarSystemID"),
            Field<&R::RegionID>("regionID"),
            Field<&R::TransactionType>("TransactionType"),
            Field<&R::TransactionFor>("TransactionFor"),
            {"DateImported", SqlType::DateTime, [](Statement& s, int i, const R& r) { s.bind(i, r.m_importedText); },
             [](const Statement& s, int i, R& r) { r.DateImported = s.dateTime(i); }},
            Field<&R::EVEUserID>("EVEUserID"),
            Field<&R::WalletID>("WalletID"),
            Field<&R::CharOrCorp>("CharOrCorp"),
            Field<&R::CorpID>("corpID"),
            Field<&R::CorpName>("corpName"),
            Field<&R::HexID>("HexID"),
            Field<&R::SalesTax>("SalesTax"),
            // Set by its own operation (SetIgnore), never by a save.
            Field<&R::WTIgnore>("WTIgnore", tv::db::ColumnRole::ReadOnly),
        });
    return columns;
}

bool cEVEWalletTransaction::Load(qint64 id, bool loadAll)
{
    constexpr const char* tag = "cEVEWalletTransaction:Load->";
    Trace(tag, id, loadAll);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // -1 selects the object's own ID.
    const qint64 key = id == -1 ? ID : id;
    // A new statement is prepared for each call, unlike the cached one in LoadByTransactionID.
    Statement s = c->prepare(Columns().selectSql(QStringLiteral("WHERE ID = ?")));
    s.bind(1, key);
    bool found = s.step();
    if (found) {
        // With loadAll false only ID is copied; SetIgnore uses this as an existence check.
        if (loadAll)
            Columns().read(s, *this);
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
    // The SQL is built once. The cached statement is reset after the step so it can be bound
    // again.
    static const QString sql = Columns().selectSql(QStringLiteral("WHERE transactionID = ?"));
    Statement& s = c->cached(sql);
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return false;
    }
    s.bind(1, transactionID);
    const bool found = s.step();
    if (found)
        Columns().read(s, *this);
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
    // Each save looks up the place from StationID and the groups from TypeID, overwriting whatever
    // the caller set in those four fields.
    std::tie(SolarSystemID, RegionID) = lookup.StationPlace(StationID);
    std::tie(GroupID, MarketGroupID) = lookup.TypeGroups(TypeID);
    if (isNew)
        return Insert();
    // An update also stamps the current time as the import time.
    DateImported = QDateTime::currentDateTime();
    return write(false, tv::ToSqlText(TransactionDateTime), tv::ToSqlText(DateImported));
}

bool cEVEWalletTransaction::Insert()
{
    DateImported = QDateTime::currentDateTime();
    return Insert(tv::ToSqlText(TransactionDateTime), tv::ToSqlText(DateImported));
}

// For callers that already hold the stored texts; TransactionDateTime and DateImported are not
// read.
bool cEVEWalletTransaction::Insert(const QString& dateTimeText, const QString& importedText)
{
    return write(true, dateTimeText, importedText);
}

bool cEVEWalletTransaction::write(bool insert, const QString& dateTimeText, const QString& importedText)
{
    constexpr const char* tag = "cEVEWalletTransaction:Save->";
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return false;
    // These must be set before Columns().write, because its DateTime binders read them.
    m_dateText = dateTimeText;
    m_importedText = importedText;
    qint64 id = ID;
    const bool ok = Columns().write(*c, *this, insert, id, [&](bool written, const Statement& s) {
        if (written && insert && logWrites()) {
            WriteLog(cAppLog::DBNewRecord, s.expandedSql());
            WriteLog(cAppLog::DBNewRecord, QStringLiteral(" ID: ") + QString::number(id));
        } else if (written && !insert) {
            WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
        }
    });
    // ID takes the key back, narrowed to int, even when the write failed.
    ID = int(id);
    return !tv::db::LogDBErrors(*c, tag) && ok;
}

bool cEVEWalletTransaction::Delete(qint64 id)
{
    constexpr const char* tag = "cEVEWalletTransaction:Delete->";
    Trace(tag, id);
    return tv::model::DeleteRecordRow(tv::model::WalletConnection(m_con), Columns(), id == -1 ? ID : id, tag);
}

bool cEVEWalletTransaction::SetIgnore(qint64 id, int value)
{
    constexpr const char* tag = "cEVEWalletTransaction:SetIgnore->";
    Trace(tag, id, value);
    // A missing row returns false before any update. With id -1, both steps use the object's ID.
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

std::optional<bool> cEVEWalletTransaction::updateSalesTax(qint64 transactionID, Money salesTax)
{
    constexpr const char* tag = "cEVEWalletTransaction:SetSalesTax->";
    Trace(tag, transactionID, salesTax);
    Connection* c = tv::model::WalletConnection(m_con);
    if (!c)
        return std::nullopt;
    // Only the sale row of the transaction carries the tax.
    Statement& s = c->cached(QStringLiteral(
        "UPDATE mvnav_tWalletTransactions SET SalesTax = ? WHERE (transactionID = ?) AND (transactionType = ?);"));
    if (!s.isValid()) {
        tv::db::LogDBErrors(*c, tag);
        return std::nullopt;
    }
    s.bind(1, salesTax).bind(2, transactionID).bind(3, tv::model::Stored(tv::model::TransactionKind::Sell));
    const bool ok = s.exec();
    // changes() decides whether anything was updated. A transaction with no sale row, or an
    // unknown id, gives false rather than an error.
    const bool changed = ok && c->changes() > 0;
    if (changed && logWrites())
        WriteLog(cAppLog::DBUpdateRecord, s.expandedSql());
    s.rewind();
    if (tv::db::LogDBErrors(*c, tag) || !ok)
        return std::nullopt;
    // nullopt means an error; false means no sale row was updated.
    return changed;
}

bool cEVEWalletTransaction::SetSalesTax(qint64 transactionID, Money salesTax)
{
    const std::optional<bool> changed = updateSalesTax(transactionID, salesTax);
    if (!changed)
        return false;
    // Whether the transaction is stored at all (a purchase alone gets no tax but exists).
    return *changed || LoadByTransactionID(transactionID);
}

bool cEVEWalletTransaction::ApplySalesTax(qint64 transactionID, Money salesTax)
{
    // Errors and unmatched ids both give false here; SetSalesTax tells them apart.
    return updateSalesTax(transactionID, salesTax).value_or(false);
}
