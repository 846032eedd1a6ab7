#pragma once
// One stored wallet journal entry (a row of mvnav_tWalletJournal) with its record operations.

#include "db/Money.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace tv::db { class Connection; class Statement; template <typename R> class ColumnList; }

class cEVEWalletJournal final
{
public:
    explicit cEVEWalletJournal(tv::db::Connection* con = nullptr) : m_con(con) {}

    int ID = 0;
    QString journalDateTimeStr;
    QDateTime journalDateTime;
    qint64 refID = 0;
    QString refIDUnique;
    int refTypeID = 0;
    QString ownerName1;
    int ownerID1 = 0;
    QString ownerName2;
    int ownerID2 = 0;
    QString argName1;
    int argID1 = 0;
    Money amount;
    Money balance;
    QString reason;
    QDateTime DateImported; // the zero date unless set
    int EVEUserID = 0;
    int CharOrCorp = 0;
    int characterID = 0;
    QString characterName;
    int WalletID = 0;
    int corpID = 0;
    QString corpName;
    QString HexID;
    int Ignore = 0; // read only; no operation of the record sets it

    // Raised after a market-transaction entry (reference type 2) is stored: the reference id
    // after it, that entry's unique key, and the transaction id named by the entry.
    std::function<void(qint64 refIDNext, const QString& refIDUniqueNext, qint64 transID)> WJOnMarketTransaction;
    // Raised after any entry is stored.
    std::function<void(const cEVEWalletJournal& entry)> OnStored;

    // The unique key of an entry: its time as "yyyymmddhhnnss" followed by the reference id.
    static QString MakeRefIDUnique(const QDateTime& date, qint64 refID);
    // The same from the API's date text "yyyy-mm-dd hh:nn:ss" (falls back to parsing it).
    static QString MakeRefIDUnique(const QString& dateText, qint64 refID);

    bool Load(qint64 id = -1);
    bool LoadByRefIDUnique(const QString& refIDUnique);
    bool Save(bool isNew);
    // Inserts the entry with the stored texts of its date and import time already made (an
    // import page; journalDateTime and DateImported are not read), then raises the events.
    bool Insert(const QString& dateTimeText, const QString& importedText);
    bool Delete(qint64 id = -1);

    // The stored columns, declared once for every statement of the record.
    static const tv::db::ColumnList<cEVEWalletJournal>& Columns();

private:
    bool write(bool insert, const QString& dateTimeText, const QString& importedText);
    void afterStore();
    tv::db::Connection* m_con;
    // The stored texts of the entry's date and of the import time for the write.
    QString m_dateText;
    QString m_importedText;
};
