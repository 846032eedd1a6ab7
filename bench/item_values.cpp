// The item values of 5,000 asset types from the own transactions (200,000 transactions;
// TV_BENCH_STATS_ROWS / TV_BENCH_STATS_TYPES change the sizes) against the set-based figures
// alone, in this run: the calculation should cost at most twice the figures it is made of.
#include "core/AppLog.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "model/EVEItemValue.h"
#include "model/EVEWalletTransactions.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

struct Fixture {
    QTemporaryDir dir;
    cAppLog log;
    tv::db::Connection con;
    int rows = 200000, types = 5000;
    double figuresSeconds = 0, qorSeconds = 0;
    int processed = 0;
    Fixture()
    {
        if (qEnvironmentVariableIsSet("TV_BENCH_STATS_ROWS"))
            rows = qEnvironmentVariableIntValue("TV_BENCH_STATS_ROWS");
        if (qEnvironmentVariableIsSet("TV_BENCH_STATS_TYPES"))
            types = qEnvironmentVariableIntValue("TV_BENCH_STATS_TYPES");
        const QString path = dir.filePath(QStringLiteral("Tallyvane.sqlite"));
        tv::db::CreateDatabaseFile(path);
        con.open(path);
        const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1) ");
        con.exec(series.arg(types)
                 + QStringLiteral("INSERT INTO invTypes (typeID, typeName, groupID) SELECT 1000 + i, 'Item ' || i, 10 + i % 20 FROM n;"));
        con.exec(series.arg(rows)
                 + QStringLiteral(
                       "INSERT INTO mvnav_tWalletTransactions (TransactionDateTimeStr, TransactionDateTime, TransactionID, "
                       "Quantity, TypeID, groupID, Price, ClientID, ClientName, CharacterID, CharacterName, StationID, "
                       "solarSystemID, regionID, TransactionType, TransactionFor, EVEUserID, WalletID, CharOrCorp) "
                       "SELECT '2025-06-01 12:00:00', '2025-06-01 12:00:00', 100000 + i, 1 + i % 50, 1000 + (i * 7919) % %1, 10, "
                       "10000 * (1 + (i * 31) % 997), 5000 + i % 2000, 'Client', 900, 'Bench Trader', 60000000, 30000000, "
                       "10000000, 1 + i % 2, 1, 0, 1000, 1 FROM n;")
                       .arg(types));
        // Every traded type is an asset (twice, as in several hangars).
        con.exec(series.arg(types * 2)
                 + QStringLiteral("INSERT INTO mvnav_tAssets (itemID, typeID, quantity) SELECT 1 + i, 1000 + i % %1, 1 FROM n;").arg(types));
        con.exec(QStringLiteral("ANALYZE;"));
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

void Figures(benchmark::State& state)
{
    Fixture& f = F();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto all = cEVEWalletTransactions(&f.con).GetWTItemFigures(QString(), -1, 0);
        benchmark::DoNotOptimize(all.data());
        sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    f.figuresSeconds = sum / double(state.iterations());
}

void CalculateIVFromQor(benchmark::State& state)
{
    Fixture& f = F();
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f.processed = cEVEItemValues(&f.con).CalculateIVFromQor({}, -1);
        sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    f.qorSeconds = sum / double(state.iterations());
    state.counters["types"] = f.processed;
    state.counters["qor_vs_figures"] = f.figuresSeconds > 0 ? f.qorSeconds / f.figuresSeconds : 0;
}

} // namespace

BENCHMARK(Figures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CalculateIVFromQor)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Fixture& f = F();
    // Every asset type priced, within twice the figures' time.
    return f.processed == f.types && f.qorSeconds <= 2 * f.figuresSeconds ? 0 : 1;
}
