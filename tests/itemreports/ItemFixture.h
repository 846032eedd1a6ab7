#pragma once
// A few transactions of a real and of another character, written straight into a fresh
// database, for the item reports' tests.
#include "model/Application.h"
#include "model/EVEChar.h"
#include "support/AppTestEnv.h"

#include <QDateTime>
#include <memory>

namespace tv::test {

inline constexpr int ItemCharID = 900;

struct ItemTrade {
    int typeID;
    int type; // 1 sell, 2 buy
    int qty;
    const char* price;
    int daysAgo;
    int ignore = 0;
    int charID = ItemCharID;
    int hour = 12;
};

inline void AddTrades(AppEnv& env, std::initializer_list<ItemTrade> trades)
{
    static int next = 1;
    for (const ItemTrade& t : trades) {
        tv::db::Statement s = env.con().prepare(QStringLiteral(
            "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
            "Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, "
            "solarSystemID, regionID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp, WTIgnore) "
            "VALUES (?, ?, ?, ?, ?, 18, ?, 501, 'Bob', ?, 'Ann Trader', 60000526, 30000187, 10000002, ?, 1, 0, 1000, 1, ?)"));
        // Stored times are UTC; a day's noon keeps the rows inside "the last n days" in any zone.
        const QDateTime local(QDate::currentDate().addDays(-t.daysAgo), QTime(t.hour, 0));
        const QString when = local.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        s.bindAll(when, when, qint64(100000 + next++), t.qty, t.typeID, *Money::parse(QString::fromLatin1(t.price)), t.charID,
                  t.type, t.ignore);
        ASSERT_TRUE(s.exec());
    }
}

inline void SetItemChar(AppEnv& env, int brokerRelations = 0, int accounting = 0)
{
    auto c = std::make_unique<cEVEChar>();
    c->EVECharID = ItemCharID;
    c->EVEUserID = 0;
    c->EVECharName = QStringLiteral("Ann Trader");
    c->EVECorpName = QStringLiteral("Ann Corp");
    c->SLBrokerRelations = qint16(brokerRelations);
    c->SLAccounting = qint16(accounting);
    env.app->CurrentChar = std::move(c);
}

} // namespace tv::test
