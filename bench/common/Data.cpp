/*
 * Builds benchmark data in SQL. A recursive numbers series feeds INSERT ... SELECT statements, and
 * each row's item types, stations and wallet transactions are derived from its number i by modulo
 * arithmetic. TempDatabase gives each user a fresh database file with the schema. StatsDatabase
 * sizes its trades from the environment. AppFixture hands the filled file over to the application
 * object and installs the bench character.
 */
#include "common/Data.h"

#include "db/Schema.h"
#include "model/EVEChar.h"

#include <QStandardPaths>

namespace tv::bench {

int SizeFromEnv(const char* name, int fallback)
{
    // An unset variable gives fallback. A set value that is not a number gives 0, because
    // qEnvironmentVariableIntValue returns 0 when it cannot convert.
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

QString Series(qint64 count)
{
    // The recursion stops when i reaches count - 1, so count 3 yields rows 0, 1 and 2. The anchor
    // row 0 is always produced, so a count below 1 still gives one row.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
        .arg(count - 1);
}

TempDatabase::TempDatabase()
    : path(dir.filePath(QStringLiteral("Tallyvane.sqlite")))
{
    // The file gets the schema before it is opened. path can use dir in the initializer because
    // dir is declared before path in the struct.
    tv::db::CreateDatabaseFile(path);
    con.open(path);
}

bool AddItemTypes(tv::db::Connection& con, int count, int groups)
{
    // For example, count 5 and groups 2 give types 1000 to 1004 in groups 10, 11, 10, 11, 10.
    return con.exec(Series(count)
        + QStringLiteral(
            "INSERT INTO invTypes (typeID, typeName, groupID) SELECT 1000 + i, 'Item ' || i, 10 + i % %1 FROM n;")
              .arg(groups));
}

bool AddStations(tv::db::Connection& con)
{
    // i runs from 0 to 39. For example, station 60000007 lies in region 10000002 and solar system
    // 30000007.
    return con.exec(Series(40)
        + QStringLiteral("INSERT INTO staStations (stationID, stationName, regionID, solarSystemID) "
                         "SELECT 60000000 + i, 'Station ' || i, 10000000 + i % 5, 30000000 + i % 15 FROM n;"));
}

bool InsertTransactions(tv::db::Connection& con, qint64 count, const QString& select)
{
    // The select must produce all 19 listed columns, in this order.
    return con.exec(Series(count)
        + QStringLiteral("INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, "
                         "TransactionID, Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, "
                         "CharacterName, StationID, solarSystemID, regionID, TransactionType, TransactionFor, "
                         "EVEUserID, WalletID, CharOrCorp) ")
        + select);
}

bool InsertStationTrades(tv::db::Connection& con, qint64 count, const QString& date)
{
    // The date once per row, read twice (the text and the date column).
    return InsertTransactions(con, count,
        QStringLiteral("SELECT d, d, 100000 + i, 1 + i % 50, 1000 + i % 300, 10 + i % 20, 10000 * (1 + i % 997), "
                       "5000 + i % 2000, 'Client ' || (i % 2000), %1, '%2', 60000000 + i % 40, 30000000 + i % 15, "
                       "10000000 + i % 5, 1 + i % 2, 1, 0, 1000, 1 FROM (SELECT i, %3 AS d FROM n);")
            .arg(QString::number(CharID), CharName, date));
}

bool InsertTrades(tv::db::Connection& con, const Trades& t)
{
    // For example, with 5,000 types, transaction i = 1 has type 1000 + 7919 % 5000 = 3919 and
    // price 10000 * (1 + 31) = 320000.
    return InsertTransactions(con, t.rows,
        QStringLiteral(
            "SELECT d, d, 100000 + i, 1 + i % 50, 1000 + (i * 7919) % %1, 10, 10000 * (1 + (i * 31) % 997), "
            "5000 + i % 2000, 'Client', %2, '%3', %4, %5, %6, %7, 1, 0, 1000, 1 FROM (SELECT i, %8 AS d FROM n);")
            .arg(QString::number(t.types), QString::number(CharID), CharName, QString::number(t.stationID),
                QString::number(t.solarSystemID), QString::number(t.regionID), t.kind, t.date));
}

StatsDatabase::StatsDatabase()
{
    // The environment overrides the Trades defaults, which act as fallbacks. Only the item types
    // are inserted here; the program shapes and inserts the trades itself.
    trades.rows = SizeFromEnv("TV_BENCH_STATS_ROWS", trades.rows);
    trades.types = SizeFromEnv("TV_BENCH_STATS_TYPES", trades.types);
    AddItemTypes(con, trades.types);
}

void AppFixture::openApplication()
{
    db.con.close();
    // Test mode makes QStandardPaths return test locations, so the files the application keeps
    // there stay apart from the user's.
    QStandardPaths::setTestModeEnabled(true);
    app = std::make_unique<cApplication>(&log);
    app->ConnectionString = cApplication::ConnectionStringFor(db.path);
    app->DBInit();
    // Set only after DBInit. RunOffscreen sets it back to null after the last benchmark.
    gobjApp = app.get();
    auto c = std::make_unique<cEVEChar>();
    c->EVECharID = CharID;
    c->EVECharName = CharName;
    app->CurrentChar = std::move(c);
}

} // namespace tv::bench
