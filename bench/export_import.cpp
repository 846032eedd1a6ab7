// Export and import of 200,000 wallet transactions through the export file, against a
// baseline measured in the same run: a bare SQLite copy of the same rows (ATTACH and one
// INSERT ... SELECT, in one transaction) in each direction. The goal: each within 2x of its
// baseline (counters export_ratio and import_ratio). The import's extra work is the checks of
// the file (catalogue, table shape, value types, row count) and the duplicate tests.

#include "common/Runs.h"
#include "db/Columns.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "model/EVEChar.h"
#include "model/EVEWalletTransaction.h"
#include "core/UserInterface.h"
#include "tools/QorExport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kRows = 200000;
constexpr int kRounds = 3;

QString columnList()
{
    QStringList names;
    for (const tv::db::ColumnInfo& c : cEVEWalletTransaction::Columns().info())
        if (c.role != tv::db::ColumnRole::Key)
            names << c.name;
    return names.join(QStringLiteral(", "));
}

bool addOwner(tv::db::Connection& con, int user, int charID, const char* name)
{
    return con.exec(QStringLiteral("INSERT INTO mvnav_tEVEAPIKeys (EVEUserID, AccountName, keyIDChar, keyIDCorp) VALUES (%1, 'A', -1, -1);"
                                   "INSERT INTO mvnav_tEVEChar (EVEUserID, EVECharID, EVECharName, EVECorpID, EVECorpName) "
                                   "VALUES (%1, %2, '%3', 5000, 'Corp');")
                        .arg(user)
                        .arg(charID)
                        .arg(QLatin1String(name)));
}

struct World {
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("source.sqlite"));
    QString empty = dir.filePath(QStringLiteral("empty.sqlite"));
    tv::db::Connection con;

    World()
    {
        tv::db::CreateDatabaseFile(empty);
        QFile::copy(empty, source);
        con.open(source);
        addOwner(con, 0, 90000001, "Alpha Pilot");
        // 200,000 personal transactions of the character, generated in one statement.
        con.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, Quantity, TypeID, groupID, "
            "marketGroupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, solarSystemID, regionID, TransactionType, "
            "TransactionFor, DateImported, EVEUserID, WalletID, CharOrCorp, corpID, corpName, HexID, SalesTax, WTIgnore) "
            "SELECT printf('2026-%02d-%02d 12:00:00', 1 + i % 12, 1 + i % 28), printf('2026-%02d-%02d 12:00:00', 1 + i % 12, 1 + i % 28), "
            "1000000000 + i, 1 + i % 100, 34 + i % 50, 18, 1857, 10000 * (i % 9000), 3000000 + i % 500, 'Client ' || (i % 500), "
            "90000001, 'Alpha Pilot', 60003760, 30000142, 10000002, 1 + i % 2, 1, '2026-11-02 10:00:00', 0, 1000, 1, -1, '', "
            "'55F5E101', 0, 0 FROM n;").arg(kRows));
    }
};

World& world()
{
    static World w;
    return w;
}

// Wall and processor time of one run, in ns. The machine may be shared: the processor time
// shows the work itself when other programs hold the cores.
struct Times {
    qint64 wall = INT64_MAX;
    qint64 cpu = INT64_MAX;
};

qint64 cpuNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000000000LL + (qint64(u.ru_utime.tv_usec) + u.ru_stime.tv_usec) * 1000LL;
}

// Keeps the fastest of the rounds.
void timeIt(Times& best, const std::function<void()>& f)
{
    QElapsedTimer t;
    const qint64 c0 = cpuNow();
    t.start();
    f();
    best.wall = std::min(best.wall, t.nsecsElapsed());
    best.cpu = std::min(best.cpu, cpuNow() - c0);
}

// The bare copy out: the same rows into a new table of a new file.
void bareExport(tv::db::Connection& con, const QString& file)
{
    QFile::remove(file);
    // The program's connection may not create files: an empty file is a new database.
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.close();
    tv::db::Statement a = con.prepare(QStringLiteral("ATTACH DATABASE ? AS bare;"));
    a.bind(1, file);
    a.exec();
    con.exec(QStringLiteral("PRAGMA bare.journal_mode=DELETE;"));
    con.exec(QStringLiteral("BEGIN;"));
    const QString cols = columnList();
    con.exec(QStringLiteral("CREATE TABLE bare.t AS SELECT %1, 1 AS IDExportTable FROM main.mvnav_tWalletTransactions WHERE 0;").arg(cols));
    con.exec(QStringLiteral("INSERT INTO bare.t SELECT %1, 1 FROM main.mvnav_tWalletTransactions WHERE CharacterID = 90000001 "
                            "AND CharOrCorp = 1 AND WTIgnore = 0;").arg(cols));
    con.exec(QStringLiteral("COMMIT;"));
    con.exec(QStringLiteral("DETACH DATABASE bare;"));
}

// The bare copy in: the rows of an export file into the program's (indexed) table.
void bareImport(tv::db::Connection& con, const QString& file)
{
    tv::db::Statement a = con.prepare(QStringLiteral("ATTACH DATABASE ? AS bare;"));
    a.bind(1, file);
    a.exec();
    const QString cols = columnList();
    con.exec(QStringLiteral("BEGIN;"));
    con.exec(QStringLiteral("INSERT INTO main.mvnav_tWalletTransactions (%1) SELECT %1 FROM bare.mvnav_tWalletTransactions "
                            "WHERE IDExportTable = 1;").arg(cols));
    con.exec(QStringLiteral("COMMIT;"));
    con.exec(QStringLiteral("DETACH DATABASE bare;"));
}

void BM_ExportImportVsBareCopy(benchmark::State& state)
{
    World& w = world();
    cHeadlessUi headless;
    SetUi(&headless);
    cEVEChar alpha(&w.con);
    alpha.Load(1);
    const QString exportFile = w.dir.filePath(QStringLiteral("export.sqlite"));
    const QString bareFile = w.dir.filePath(QStringLiteral("bare.sqlite"));
    for (auto _ : state) {
        Times exp, expBare, imp, impBare;
        for (int r = 0; r < kRounds; ++r) {
            timeIt(expBare, [&] { bareExport(w.con, bareFile); });
            QFile::remove(exportFile);
            timeIt(exp, [&] { tv::tools::DBIEExportData(w.con, alpha, 0, true, false, exportFile); });

            // Each import goes into a fresh database for another character.
            for (bool bare : {true, false}) {
                const QString target = w.dir.filePath(QStringLiteral("target.sqlite"));
                QFile::remove(target);
                QFile::remove(target + QStringLiteral("-wal"));
                QFile::remove(target + QStringLiteral("-shm"));
                QFile::copy(w.empty, target);
                tv::db::Connection t;
                t.open(target);
                addOwner(t, 3, 7007, "Gamma Trader");
                if (bare) {
                    timeIt(impBare, [&] { bareImport(t, exportFile); });
                } else {
                    cEVEChar gamma(&t);
                    gamma.Load(1);
                    QList<tv::tools::cQorExportSet> sets;
                    tv::tools::DBIEImportFileCheck(exportFile, &sets);
                    qint64 imported = 0;
                    timeIt(imp, [&] { imported = tv::tools::DBIEImportData(t, gamma, exportFile, sets, false, false).imported; });
                    if (imported != kRows)
                        state.SkipWithError("the import did not write every row");
                }
            }
        }
        state.counters["export_ms"] = double(exp.wall) / 1e6;
        state.counters["export_bare_ms"] = double(expBare.wall) / 1e6;
        state.counters["export_ratio"] = double(exp.wall) / double(expBare.wall);
        state.counters["export_cpu_ratio"] = double(exp.cpu) / double(expBare.cpu);
        state.counters["import_ms"] = double(imp.wall) / 1e6;
        state.counters["import_bare_ms"] = double(impBare.wall) / 1e6;
        state.counters["import_ratio"] = double(imp.wall) / double(impBare.wall);
        state.counters["import_cpu_ratio"] = double(imp.cpu) / double(impBare.cpu);
    }
    SetUi(nullptr);
}
BENCHMARK(BM_ExportImportVsBareCopy)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return tv::bench::RunInCoreApplication(argc, argv);
}
