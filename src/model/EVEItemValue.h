#pragma once
// Unit prices per item type (mvnav_tItemValue): one row per type, price source and kind of
// figure. cEVEItemValue reads and writes one row; cEVEItemValues holds the operations on all
// rows of a type (the asset import gives every new type zero placeholders so that the asset
// window has a row to show).

#include "core/UserInterface.h"
#include "db/Money.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tv::db {
class Connection;
template <typename R>
class ColumnList;
} // namespace tv::db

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
    // Save with ValueDateTime already in its stored form (for many rows of one time).
    bool SaveAt(const QString& storedTime);

    // The stored columns: typeID, ValueSource and ValueType pick the row.
    static const tv::db::ColumnList<cEVEItemValue>& Columns();

private:
    tv::db::Connection* m_con;
    QString m_storedTime; // ValueDateTime as SaveAt writes it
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
    // A price typed by the user ("1500", "1234.56", or in the user's own number format):
    // above 0 it replaces every price of the type by the twelve rows of SetIVForTypeID, all
    // or nothing; 0, a negative amount or a text that is no number change nothing (false).
    bool SetPriceByHand(int typeID, const QString& answer);
    // The amount of such an answer; nullopt when it is no amount.
    static std::optional<Money> ReadPriceAnswer(const QString& answer);

    // The prices of every asset type (the distinct typeIDs of the assets), from one source
    // each. Each type's rows are written together; a price set by hand stays unless the
    // source has a figure for it.
    // Source 0: figures of the own transactions (days: -1 all, else the last days) greater
    // than 0; the number of asset types.
    int CalculateIVFromQor(const cProgressHandler& progress, int days);
    // Source 1, in pages of 100 types (days -1: no limit; region limit from the settings); a
    // failed page does not stop the others, and a type missing from its page keeps its rows.
    // The number of types asked for on the pages that came.
    int CalculateIVFromEVECentral(const cProgressHandler& progress, int days);
    // Source 2, in pages of 100 types; a failed page ends the calculation with -1. The
    // number of types asked for.
    int CalculateIVFromEVEMetrics(const cProgressHandler& progress);

private:
    struct AssetType {
        int typeID = 0;
        QString name;
    };
    std::vector<AssetType> assetTypes(const char* tag);
    tv::db::Connection* m_con;
};
