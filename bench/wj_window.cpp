// The wallet journal window on 200,000 journal entries of one character (set
// TV_BENCH_WJ_ROWS to change): opening the window and applying a type filter, each against
// the bare grid query plus grid bind of the same rows, measured in this run (ratios).
#include "common/Clock.h"
#include "common/Data.h"
#include "common/Windows.h"
#include "model/Application.h"
#include "model/EVEChar.h"
#include "model/EVEWalletJournals.h"
#include "model/WalletJournalList.h"
#include "ui/frmWalletJournal.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int FilterType = 54;

struct Fixture : tv::bench::AppFixture {
    double allBaseline = 0, typeBaseline = 0;
    Fixture()
    {
        const int rows = tv::bench::SizeFromEnv("TV_BENCH_WJ_ROWS", 200000);
        db.con.exec(tv::bench::Series(120)
                    + QStringLiteral("INSERT INTO mvnav_tRefType (refTypeID, refTypeName) SELECT 1 + i, 'Reference type ' || (1 + i) FROM n;"));
        // Two years of entries, newest today: a few common types, many parties.
        db.con.exec(tv::bench::Series(rows)
                    + QStringLiteral(
                          "INSERT INTO mvnav_tWalletJournal (journalDateTimeStr, journalDateTime, refID, refIDUnique, refTypeID, "
                          "ownerName1, ownerID1, ownerName2, ownerID2, argName1, amount, balance, reason, EVEUserID, CharOrCorp, "
                          "characterID, characterName, WalletID) "
                          "SELECT d, d, 100000 + i, 'u' || i, CASE i % 5 WHEN 0 THEN 2 WHEN 1 THEN 54 WHEN 2 THEN 46 WHEN 3 THEN 42 "
                          "ELSE 1 + i % 100 END, 'Party ' || (i % 3000), 5000 + i % 3000, '%2', %1, '', "
                          "(i % 2 * 2 - 1) * 10000 * (1 + i % 997), 1000000000, CASE WHEN i % 7 = 0 THEN 'DESC: note ' || (i % 50) "
                          "ELSE '' END, 0, 1, %1, '%2', 1000 FROM "
                          "(SELECT i, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-' || (i * 730 / %3) || ' days') AS d FROM n)")
                          .arg(QString::number(tv::bench::CharID), tv::bench::CharName, QString::number(rows)));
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
        return cEVEWalletJournals(con).GetEVEWalletJournals(cond, QString::fromLatin1(cJournalListWindow::InitialOrderBy),
                                                            tv::model::WJGridFields(), tv::model::WJGridFrom());
    });
}

void BareQueryAll(benchmark::State& state)
{
    F().allBaseline = tv::bench::MeanOf(state, [] { return bareQueryAndBind(QString()); });
}

void BareQueryType(benchmark::State& state)
{
    F().typeBaseline = tv::bench::MeanOf(
        state, [] { return bareQueryAndBind(QStringLiteral("mvnav_tWalletJournal.refTypeID = %1 AND ").arg(FilterType)); });
}

void OpenWindow(benchmark::State& state)
{
    tv::bench::OpenListWindow<frmWalletJournal>(state, F().allBaseline);
}

void ApplyTypeFilter(benchmark::State& state)
{
    tv::bench::ApplyComboFilter<frmWalletJournal>(
        state, [](frmWalletJournal& w) { return w.cboRefType; }, FilterType, F().typeBaseline);
}

void ApplyAll(benchmark::State& state)
{
    tv::bench::ApplyUnfiltered<frmWalletJournal>(state, F().allBaseline);
}

} // namespace

BENCHMARK(BareQueryAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareQueryType)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyTypeFilter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyAll)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return tv::bench::RunOffscreen(argc, argv, [] { F(); });
}
