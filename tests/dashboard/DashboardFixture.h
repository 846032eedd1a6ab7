#pragma once
// A small fixture for the dashboard and the wallet statistics: transactions, journal rows,
// market orders and their alerts written straight into a test database, with times given
// as the user's local times (stored in UTC, as the import stores them), and the time zone
// of a test set inside it.

#include "db/Database.h"
#include "db/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <ctime>
#include <gtest/gtest.h>

namespace tv::test {

// Sets TZ for one scope and restores the run's afterwards.
class ScopedTZ
{
public:
    explicit ScopedTZ(const char* tz)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTZ()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTZ(const ScopedTZ&) = delete;
    ScopedTZ& operator=(const ScopedTZ&) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

inline Money Isk(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// The stored text of a local time.
inline QString Stored(const QDateTime& local)
{
    return local.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class DashData
{
public:
    explicit DashData(tv::db::Connection& con) : m_con(con) {}

    static constexpr int CharID = 900;
    static constexpr int UserID = 0;

    // A transaction of the character (type 1 sale, 2 purchase) at a local time.
    void Trade(const QDateTime& local, int type, qint64 quantity, const char* price, int typeID = 34, int ignore = 0,
               const QString& client = QStringLiteral("Bob"), int charID = CharID, int charOrCorp = 1,
               int stationID = 60003760)
    {
        tv::db::Statement s = m_con.prepare(QStringLiteral(
            "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, "
            "TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, solarSystemID, regionID, "
            "TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp, WTIgnore) "
            "VALUES (?, ?, ?, ?, ?, (SELECT groupID FROM invTypes WHERE typeID = ?), ?, 1, ?, ?, 'Ann', ?, "
            "(SELECT solarSystemID FROM staStations WHERE stationID = ?), (SELECT regionID FROM staStations WHERE stationID = ?), "
            "?, 1, ?, 1000, ?, ?)"));
        const QString t = Stored(local);
        s.bindAll(t, t, m_next++, quantity, typeID, typeID, Isk(price), client, charID, stationID, stationID, stationID, type,
                  UserID, charOrCorp, ignore);
        EXPECT_TRUE(s.exec()) << m_con.errors().join(u'\n').toStdString();
    }

    void Journal(const QDateTime& local, const char* amount, int charID = CharID)
    {
        tv::db::Statement s = m_con.prepare(QStringLiteral(
            "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refTypeID, amount, EVEUserID, "
            "CharOrCorp, characterID, WalletID) VALUES (?, ?, ?, 2, ?, ?, 1, ?, 1000)"));
        const QString t = Stored(local);
        s.bindAll(t, t, m_next++, Isk(amount), UserID, charID);
        EXPECT_TRUE(s.exec()) << m_con.errors().join(u'\n').toStdString();
    }

    // An order of the character, with an alert (acknowledged or not) when alert is 0 or 1.
    void Order(qint64 orderID, int typeID, bool buy, int orderState, int duration, int volEntered, const char* price,
               int alert, int charID = CharID)
    {
        tv::db::Statement s = m_con.prepare(QStringLiteral(
            "INSERT INTO mvnav_tMarketOrders (orderID, stationID, characterID, characterName, volEntered, volRemaining, "
            "orderState, typeID, range, WalletID, duration, price, bid, issuedDateTime, DateValidThru, EVEUserID, CharOrCorp) "
            "VALUES (?, 60003760, ?, 'Ann', ?, 0, ?, ?, 32767, 1000, ?, ?, ?, '2026-01-02 03:04:05', '2026-02-01 03:04:05', ?, 1)"));
        s.bindAll(orderID, charID, volEntered, orderState, typeID, duration, Isk(price), buy ? 1 : 0, UserID);
        EXPECT_TRUE(s.exec()) << m_con.errors().join(u'\n').toStdString();
        if (alert < 0)
            return;
        tv::db::Statement a = m_con.prepare(QStringLiteral(
            "INSERT INTO mvnav_tMarketAlert (IDOrder, EVECharacterID, EVECharacterName, EVECorpID, EVECorpName, EVEUserID, "
            "CharOrCorp, HexID, IsACK, orderID) VALUES (?, ?, 'Ann', 0, '', ?, 1, '', ?, ?)"));
        a.bindAll(m_con.lastInsertId(), charID, UserID, alert, orderID);
        EXPECT_TRUE(a.exec()) << m_con.errors().join(u'\n').toStdString();
    }

private:
    tv::db::Connection& m_con;
    qint64 m_next = 1;
};

} // namespace tv::test
