/*
 * Helpers that insert rows through prepared statements and read them back for comparison. AddChar
 * creates the account row the first time a user number is seen, and every row helper stamps the
 * owner's account, character or corporation and HexOf(user, charID). The other column values are
 * worked out from the row's own id, so two calls with different ids give different rows. Rows and
 * Count read results as plain text and integers, so a test can compare snapshots taken before and
 * after an operation.
 */
#pragma once
// A small world for the database tools: accounts, characters and their wallet, journal,
// order and asset rows written straight into a test database, and snapshots of tables to
// compare before and after an operation.

#include "db/Database.h"
#include "model/EVEChar.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tv::test {

// user becomes EVEUserID and groups characters into accounts; corpID and corp are written only on
// corporation rows.
struct WorldChar {
    int user;
    int charID;
    const char* name;
    int corpID;
    const char* corp;
};

// Adds the account (when new) and the character; the character's row id.
inline int AddChar(tv::db::Connection& con, const WorldChar& c, bool isVirtual = false)
{
    // The NOT EXISTS guard makes the account insert happen once per user; ?1 is bound once and
    // used three times.
    tv::db::Statement k = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, vCodeChar, keyIDChar, vCodeCorp, keyIDCorp) "
        "SELECT ?1, 'Account ' || ?1, '', -1, '', -1 WHERE NOT EXISTS (SELECT 1 FROM mvnav_tEVEAPIKeys WHERE EVEUserID = ?1);"));
    k.bind(1, c.user);
    EXPECT_TRUE(k.exec());
    tv::db::Statement s = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName, IsVirtual) VALUES (?, ?, ?, ?, ?, ?);"));
    s.bindAll(c.user, c.charID, QString::fromUtf8(c.name), c.corpID, QString::fromUtf8(c.corp), isVirtual ? 1 : 0);
    EXPECT_TRUE(s.exec()) << con.errors().join(u'\n').toStdString();
    // The character insert runs last, so lastInsertId is the character's row id, not the
    // account's.
    return int(con.lastInsertId());
}

inline cEVEChar LoadChar(tv::db::Connection& con, int id)
{
    cEVEChar c(&con);
    // A failed load is only recorded as a test failure; the object is still returned.
    EXPECT_TRUE(c.Load(id));
    return c;
}

inline QString HexOf(int user, int charID)
{
    // Both numbers are printed in upper-case hex and joined: user 1 with charID 200 gives "1" +
    // "C8" = "1C8".
    return QString::number(user, 16).toUpper() + QString::number(charID, 16).toUpper();
}

// A transaction row of the owner; personal (charOrCorp 1) or corporation (2).
inline void AddTransaction(tv::db::Connection& con, const WorldChar& o, int charOrCorp, qint64 transactionID, int type,
                           int ignore = 0, const QString& characterName = QString())
{
    tv::db::Statement s = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, TypeID, "
        "groupID, marketGroupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, solarSystemID, regionID, "
        "TransactionType, TransactionFor, DateImported, EVEUserID, WalletID, CharOrCorp, corpID, corpName, HexID, SalesTax, WTIgnore) "
        "VALUES (?, ?, ?, ?, 34, 18, 1857, ?, 3008416, 'Some Client', ?, ?, 60003760, 30000142, 10000002, ?, ?, "
        "'2026-11-02 10:00:00', ?, ?, ?, ?, ?, ?, ?, ?);"));
    // The day is 1 + id % 28, zero-padded: id 3 gives "2026-10-04 12:34:56", written to both date
    // columns.
    const QString date = QStringLiteral("2026-10-%1 12:34:56").arg(1 + transactionID % 28, 2, 10, QLatin1Char('0'));
    // Quantity id % 97 + 1, price id * 137 % 100000, sales tax id % 11; personal rows use wallet
    // 1000, corpID -1 and no corporation name, and corporation rows use wallet 1001; charOrCorp
    // also fills TransactionFor.
    s.bindAll(date, date, transactionID, int(transactionID % 97 + 1), qint64(transactionID * 137 % 100000),
              o.charID, characterName.isEmpty() ? QString::fromUtf8(o.name) : characterName, type, charOrCorp, o.user,
              charOrCorp == 1 ? 1000 : 1001, charOrCorp, charOrCorp == 1 ? -1 : o.corpID,
              charOrCorp == 1 ? QString() : QString::fromUtf8(o.corp), HexOf(o.user, o.charID), qint64(transactionID % 11), ignore);
    EXPECT_TRUE(s.exec()) << con.errors().join(u'\n').toStdString();
}

// A journal row of the owner; corporation rows name the corporation as character, as the
// journal import stores them.
inline void AddJournal(tv::db::Connection& con, const WorldChar& o, int charOrCorp, qint64 refID, int owner1 = 0,
                       int owner2 = 0, int walletID = 0)
{
    tv::db::Statement s = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refIDUnique, refTypeID, ownerName1, ownerID1, "
        "ownerName2, ownerID2, argName1, argID1, amount, balance, reason, DateImported, EVEUserID, CharOrCorp, characterID, "
        "characterName, WalletID, corpID, corpName, HexID) VALUES (?, ?, ?, ?, 2, ?, ?, ?, ?, 'arg', 0, ?, ?, 'r', "
        "'1899-12-30 00:00:00', ?, ?, ?, ?, ?, ?, ?, ?);"));
    const QString date = QStringLiteral("2026-10-%1 08:00:00").arg(1 + refID % 28, 2, 10, QLatin1Char('0'));
    // Joins "202610", the padded day, "08000" and refID: refID 3 gives "20261004080003".
    const QString unique = QStringLiteral("202610%108000%2").arg(1 + refID % 28, 2, 10, QLatin1Char('0')).arg(refID);
    const bool corp = charOrCorp == 2;
    // An id equal to the owner's charID takes the owner's name, and any other id becomes "Party
    // <id>", so 0 gives "Party 0".
    auto ownerName = [&](int id) { return id == o.charID ? QString::fromUtf8(o.name) : QStringLiteral("Party %1").arg(id); };
    // Amount is refID * 10000 - 5 and balance refID * 77; on corporation rows characterID and
    // characterName hold the corporation, and walletID 0 falls back to 1000 or 1001.
    s.bindAll(date, date, refID, unique, ownerName(owner1), owner1, ownerName(owner2), owner2, qint64(refID * 10000 - 5),
              qint64(refID * 77), o.user, charOrCorp, corp ? o.corpID : o.charID,
              corp ? QString::fromUtf8(o.corp) : QString::fromUtf8(o.name), walletID ? walletID : (corp ? 1001 : 1000),
              o.corpID, QString::fromUtf8(o.corp), HexOf(o.user, o.charID));
    EXPECT_TRUE(s.exec()) << con.errors().join(u'\n').toStdString();
}

inline void AddOrder(tv::db::Connection& con, const WorldChar& o, int charOrCorp, qint64 orderID)
{
    // Orders carry no corporation columns, so a corporation order is known only by its account and
    // CharOrCorp.
    tv::db::Statement s = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tMarketOrders (orderID, orderIDUnique, characterID, characterName, typeID, price, EVEUserID, "
        "CharOrCorp, HexID) VALUES (?, ?, ?, ?, 34, 50000, ?, ?, ?);"));
    s.bindAll(orderID, QStringLiteral("u%1").arg(orderID), o.charID, QString::fromUtf8(o.name), o.user, charOrCorp,
              HexOf(o.user, o.charID));
    EXPECT_TRUE(s.exec());
}

inline void AddAsset(tv::db::Connection& con, const WorldChar& o, int charOrCorp, qint64 itemID)
{
    tv::db::Statement s = con.prepare(QStringLiteral(
        "INSERT INTO mvnav_tAssets (itemID, typeID, quantity, characterID, characterName, EVEUserID, corpID, corpName, CharOrCorp, "
        "HexID) VALUES (?, 34, 10, ?, ?, ?, ?, ?, ?, ?);"));
    const bool corp = charOrCorp == 2;
    // Personal assets get corpID -1 and no corporation name; corporation assets get the owner's
    // corporation.
    s.bindAll(itemID, o.charID, QString::fromUtf8(o.name), o.user, corp ? o.corpID : -1, corp ? QString::fromUtf8(o.corp) : QString(),
              charOrCorp, HexOf(o.user, o.charID));
    EXPECT_TRUE(s.exec());
}

// Every row of a query as one text per row (columns joined by '|'), in the query's order.
inline QStringList Rows(tv::db::Connection& con, const QString& sql)
{
    QStringList out;
    tv::db::Statement s = con.prepare(sql);
    EXPECT_TRUE(s.isValid()) << sql.toStdString() << con.errors().join(u'\n').toStdString();
    while (s.step()) {
        QStringList cols;
        for (int i = 0; i < s.columnCount(); ++i)
            cols << (s.isNull(i) ? QStringLiteral("NULL") : s.text(i));
        out << cols.join(u'|');
    }
    return out;
}

inline qint64 Count(tv::db::Connection& con, const QString& sql)
{
    // -1 when the query yields no value, which keeps a failed query apart from a real count of 0.
    return con.scalarInt(sql).value_or(-1);
}

} // namespace tv::test
