// The wallet transactions window on 200,000 transactions of one character (set
// TV_BENCH_WT_ROWS to change): opening the window and applying an item filter, each against
// the bare grid query plus grid bind of the same rows, measured in this run (ratios).
#include "common/Clock.h"
#include "common/Data.h"
#include "common/Windows.h"
#include "model/Application.h"
#include "model/EVEChar.h"
#include "model/EVEWalletTransactions.h"
#include "model/WalletTransactionList.h"
#include "ui/frmWalletTransaction.h"

#include <benchmark/benchmark.h>

namespace {

struct Fixture : tv::bench::AppFixture {
    double allBaseline = 0, itemBaseline = 0;
    Fixture()
    {
        const int rows = tv::bench::SizeFromEnv("TV_BENCH_WT_ROWS", 200000);
        tv::bench::AddItemTypes(db.con, 300);
        tv::bench::AddStations(db.con);
        // Two years of trades, newest today.
        tv::bench::InsertStationTrades(
            db.con, rows,
            QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-' || (i * 730 / %1) || ' days')").arg(rows));
        openApplication();
        app->DefaultDateFrom = 800; // the whole history
    }
};

Fixture& F()
{
    static Fixture f;
    return f;
}

// The bare work: the grid query of the same rows, stepped into the grid in one pass.
double bareQueryAndBind(const QString& extra)
{
    return tv::bench::BareListQuery(*F().app, extra, [](tv::db::Connection* con, const QString& cond) {
        return cEVEWalletTransactions(con).GetEVEWalletTransactions(
            cond, QString::fromLatin1(frmWalletTransaction::InitialOrderBy),
            tv::model::WTGridFields(tv::model::WTTotalExpression(true, true, 0, 0)), tv::model::WTGridFrom(), 0);
    });
}

void BareQueryAll(benchmark::State& state)
{
    F().allBaseline = tv::bench::MeanOf(state, [] { return bareQueryAndBind(QString()); });
}

void BareQueryItem(benchmark::State& state)
{
    F().itemBaseline =
        tv::bench::MeanOf(state, [] { return bareQueryAndBind(QStringLiteral("mvnav_tWalletTransactions.typeID = 1007 AND ")); });
}

void OpenWindow(benchmark::State& state)
{
    tv::bench::OpenListWindow<frmWalletTransaction>(state, F().allBaseline);
}

void ApplyItemFilter(benchmark::State& state)
{
    tv::bench::ApplyComboFilter<frmWalletTransaction>(
        state, [](frmWalletTransaction& w) { return w.cboItem; }, 1007, F().itemBaseline);
}

void ApplyAll(benchmark::State& state)
{
    tv::bench::ApplyUnfiltered<frmWalletTransaction>(state, F().allBaseline);
}

} // namespace

BENCHMARK(BareQueryAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareQueryItem)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyItemFilter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyAll)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return tv::bench::RunOffscreen(argc, argv, [] { F(); });
}
