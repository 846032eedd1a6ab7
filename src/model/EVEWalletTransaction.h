#pragma once
// One stored market transaction (a row of mvnav_tWalletTransactions) with its record
// operations: load, save, delete, the ignore mark and the sales tax.

#include "db/Money.h"
#include "model/RecordCodes.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tv::db { class Connection; class Statement; template <typename R> class ColumnList; }

class cEVEWalletTransaction final
{
public:
    // con: the database; null uses the application's connection.
    explicit cEVEWalletTransaction(tv::db::Connection* con = nullptr) : m_con(con) {}

    int ID = 0;
    QString TransactionDateTimeStr;
    QDateTime TransactionDateTime;
    qint64 TransactionID = 0;
    int Quantity = 0;
    int TypeID = 0;
    int GroupID = 0;
    int MarketGroupID = 0;
    Money Price;
    int ClientID = 0;
    QString ClientName;
    int CharacterID = 0;
    QString CharacterName;
    int StationID = 0;
    int SolarSystemID = 0;
    int RegionID = 0;
    int TransactionType = 0; // 1 sell, 2 buy
    int TransactionFor = 0;  // 1 personal, 2 corporation
    QDateTime DateImported;
    int EVEUserID = 0;
    int WalletID = 0;
    int CharOrCorp = 0;
    int CorpID = -1;
    QString CorpName;
    QString HexID;
    int WTIgnore = 0;
    Money SalesTax;

    // Price for a sale, minus Price for a purchase.
    Money SignedPrice() const { return TransactionType == tv::model::Stored(tv::model::TransactionKind::Sell) ? Price : -Price; }

    // id -1: the own ID. With loadAll false only the existence of the row is tested.
    bool Load(qint64 id = -1, bool loadAll = true);
    // The first row of the transaction id.
    bool LoadByTransactionID(qint64 transactionID);
    // Inserts (isNew; sets ID) or updates by ID. Group, market group, solar system and
    // region are looked up from the type and station before writing.
    bool Save(bool isNew);
    // id -1: the own ID.
    bool Delete(qint64 id = -1);
    // Sets the ignore mark (1) or clears it (0) of one row, when it exists.
    bool SetIgnore(qint64 id, int value);
    // Sets the sales tax of the sale row of a transaction; false when the transaction is
    // not stored.
    bool SetSalesTax(qint64 transactionID, Money salesTax);
    // The same without asking whether the transaction is stored: true when a sale row took
    // the tax, false when none did (a purchase, or not stored) or on a database error.
    bool ApplySalesTax(qint64 transactionID, Money salesTax);

    // Writes the row as it is, without looking up the static data (the importer has done it).
    bool Insert();
    // The same for an import page: the stored texts of the transaction's date and of the
    // import time are given (TransactionDateTime and DateImported are not read).
    bool Insert(const QString& dateTimeText, const QString& importedText);

    // The stored columns, declared once for every statement of the record.
    static const tv::db::ColumnList<cEVEWalletTransaction>& Columns();

private:
    // The sale row's tax set: whether a row took it; nullopt on a database error.
    std::optional<bool> updateSalesTax(qint64 transactionID, Money salesTax);
    bool write(bool insert, const QString& dateTimeText, const QString& importedText);
    tv::db::Connection* m_con;
    // The stored texts of the transaction's date and of the import time for the write.
    QString m_dateText;
    QString m_importedText;
};
