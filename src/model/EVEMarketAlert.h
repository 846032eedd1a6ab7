#pragma once
// Order alerts (mvnav_tMarketAlert): one row per game order whose remaining volume reached
// zero, created unacknowledged by the market order import and acknowledged by the user.
// cEVEMarketAlert is one alert; cEVEMarketAlerts holds the queries the dashboard uses.

#include <QString>

namespace tv::db {
class Connection;
template <typename R>
class ColumnList;
} // namespace tv::db

class cEVEMarketAlert final
{
public:
    // con: the database; null uses the application's connection.
    explicit cEVEMarketAlert(tv::db::Connection* con = nullptr) : m_con(con) {}

    int ID = 0;
    int IDOrder = 0; // ID of the order's row when the alert was written
    int EVECharacterID = 0;
    int EVECorpID = 0; // never filled: 0
    int EVEUserID = 0;
    QString EVECharacterName;
    QString EVECorpName; // never filled: empty
    int CharOrCorp = 0;
    QString HexID;
    int IsACK = 0; // 0 not acknowledged, 1 acknowledged
    bool IsAcknowledged() const { return IsACK != 0; }
    qint64 orderID = -1;

    // Each reads the alert with that ID, IDOrder or orderID (-1: the value already set);
    // true when a row was found and no database error occurred.
    bool Load(int id = -1);
    bool LoadByIDOrder(int idOrder = -1);
    bool LoadByOrderID(qint64 id = -1);
    // Inserts (sets ID) or updates the row by ID.
    bool Save(bool insert);
    // Acknowledges every alert row of the order (-1: the orderID already set).
    bool SetACK(qint64 id = -1);
    bool Delete(int id = -1);
    // The ID of the alert of that order row / game order; 0 when there is none.
    int MAExistsByIDOrder(int idOrder);
    int MAExistsByorderID(qint64 id);

    // The stored columns, ID the row id.
    static const tv::db::ColumnList<cEVEMarketAlert>& Columns();

private:
    bool loadWhere(const char* tag, const QString& column, qint64 value);
    tv::db::Connection* m_con;
};

class cEVEMarketAlerts final
{
public:
    explicit cEVEMarketAlerts(tv::db::Connection* con = nullptr) : m_con(con) {}

    // condition: complete with its keyword ("WHERE ...") or empty. 0 on error.
    int GetEVEMarketAlertsCount(const QString& condition);
    // The orderIDs of the matching alerts as a list for use after "IN": "(1, 2)". No match
    // gives "()", which the database reads as an empty list (a query "... IN ()" runs and
    // selects nothing). A database error is logged and also gives "()", so that a caller's
    // query stays valid; *ok tells the two apart.
    QString GetEVEMarketAlertsFilterOrderID(const QString& condition, bool* ok = nullptr);

private:
    tv::db::Connection* m_con;
};
