#pragma once
// Unit prices per item type (mvnav_tItemValue): one row per type, price source and kind of
// figure. cEVEItemValue reads and writes one row; cEVEItemValues holds the operations on all
// rows of a type (the asset import gives every new type zero placeholders so that the asset
// window has a row to show).

#include "db/Money.h"

#include <QDateTime>

namespace tv::db { class Connection; }

class cEVEItemValue final
{
public:
    // con: the database; null uses the application's connection.
    explicit cEVEItemValue(tv::db::Connection* con = nullptr) : m_con(con) {}

    int typeID = 0;
    Money ItemValue;
    int ValueSource = 0; // 0 own transactions, 1 EVE Central, 2 EVE Marketdata
    int ValueType = 0;   // 0..5 average/median of all, buy, sell; 6..8 percentiles
    QDateTime ValueDateTime;
    int UserSet = 0;
    bool IsUserSet() const { return UserSet != 0; }

    // Reads ItemValue, UserSet and ValueDateTime of the row; true when no database error
    // occurred (also when the row is missing: the fields are then left as they are).
    bool Load(int typeID, int valueSource, int valueType);
    // Updates the row of (typeID, ValueType, ValueSource) or inserts it; typeID 0 is never
    // stored (true without writing).
    bool Save();

private:
    tv::db::Connection* m_con;
};

class cEVEItemValues final
{
public:
    explicit cEVEItemValues(tv::db::Connection* con = nullptr) : m_con(con) {}

    // Removes every price of the type.
    bool DeleteIVForTypeID(int typeID);
    // Writes the price for sources 0 and 1 and kinds 0 to 5 (12 rows), marked as set by the
    // user and taken now; all rows or none. typeID 0: nothing (true).
    bool SetIVForTypeID(int typeID, Money price);
    // True when the table holds any price of the type.
    bool IVExistsForTypeID(int typeID);

private:
    tv::db::Connection* m_con;
};
