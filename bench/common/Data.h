#pragma once
// The data the benchmark programs work on: new databases with the program's layout, rows
// generated in SQL (a few statements instead of a million inserts from C++), and the
// application object on such a database. None of it runs under a benchmark's clock.

#include "core/AppLog.h"
#include "db/Database.h"
#include "model/Application.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tv::bench {

// The character whose rows the programs generate.
constexpr int CharID = 900;
inline const QString CharName = QStringLiteral("Bench Trader");

// The number in the environment variable, or fallback when it is not set.
int SizeFromEnv(const char* name, int fallback);

// "WITH RECURSIVE n(i) ...": the numbers 0 .. count - 1 as the rows i of table n, to be
// followed by a statement that selects from n.
QString Series(qint64 count);

// A new database file with the program's layout in a temporary folder, opened; the folder
// goes with the object.
struct TempDatabase {
    TempDatabase();
    QTemporaryDir dir;
    QString path;
    tv::db::Connection con;
};

// Item types 1000 .. 1000 + count - 1 named "Item i", in groups 10 .. 10 + groups - 1.
bool AddItemTypes(tv::db::Connection& con, int count, int groups = 20);
// 40 stations 60000000 + i named "Station i", in 15 solar systems of 5 regions.
bool AddStations(tv::db::Connection& con);
// count wallet transactions, one per number i of the series; select gives each row's values
// in the order of the columns the programs fill (see Data.cpp), selecting from n.
bool InsertTransactions(tv::db::Connection& con, qint64 count, const QString& select);
// The trades of the window benchmarks: count transactions of the bench character over 300
// item types (AddItemTypes(con, 300)), 2,000 clients and the 40 stations of AddStations,
// buying and selling by turns; date is the SQL of transaction i's date and time.
bool InsertStationTrades(tv::db::Connection& con, qint64 count, const QString& date);

// Trades of the bench character spread over item types: transaction i is of type
// 1000 + (i * 7919) % types, so every type is traded, all in one station.
struct Trades {
    int rows = 200000;
    int types = 5000;
    QString date = QStringLiteral("'2025-06-01 12:00:00'"); // SQL of transaction i's date and time
    QString kind = QStringLiteral("1 + i % 2"); // SQL of its TransactionType
    int stationID = 60000000, solarSystemID = 30000000, regionID = 10000000;
};
bool InsertTrades(tv::db::Connection& con, const Trades& t);

// A new database for the own trades of the figures benchmarks, sized by TV_BENCH_STATS_ROWS
// (200,000 transactions) and TV_BENCH_STATS_TYPES (5,000 item types), with the item types
// listed. The program shapes the trades (date, kind) and inserts them.
struct StatsDatabase : TempDatabase {
    StatsDatabase();
    Trades trades;
};

// The program's application object on a new database. The program fills db.con, then calls
// openApplication(), which closes that connection, opens the application on the file,
// installs it as gobjApp and makes the bench character the current character.
struct AppFixture {
    void openApplication();
    TempDatabase db;
    cAppLog log;
    std::unique_ptr<cApplication> app;
};

} // namespace tv::bench
