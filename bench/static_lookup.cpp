// Speed of the static-data lookups on the full template database. The goal is under 5 µs
// per GetItemNameByID / GetRegionIDForStationID call; each result also reports its ratio to
// a bare SQLite lookup (prepared once, bound, stepped, reset) measured in the same run, and
// its share of the 5 µs budget ("of_budget" < 1 meets it), both from the thread's CPU time.
//
// The template is taken from TALLYVANE_TEMPLATE_DB, else from the build folder
// (../TallyvaneDB.sqlite next to bench/), as scripts/build-static-data.sh leaves it.

#include "db/Database.h"
#include "model/EVEItemUtil.h"
#include "model/EVEStationUtil.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kBudgetNs = 5000.0;
double g_baselineNs = 0.0;

std::string TemplatePath()
{
    if (const char* env = std::getenv("TALLYVANE_TEMPLATE_DB"); env && *env)
        return env;
    std::error_code ec;
    const auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "TallyvaneDB.sqlite").string();
}

struct Data {
    tv::db::Connection con;
    std::vector<int> typeIDs, stationIDs;
    bool ok = false;
    std::filesystem::path copy;
    ~Data()
    {
        con.close();
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(copy.string() + suffix, ec);
    }

    Data()
    {
        const std::string path = TemplatePath();
        // A private copy opened as the program opens its database (read-write, WAL).
        std::error_code ec;
        copy = std::filesystem::temp_directory_path() / ("tv-static-lookup-" + std::to_string(::getpid()) + ".sqlite");
        if (!std::filesystem::exists(path) || !std::filesystem::copy_file(path, copy, ec) ||
            !con.open(QString::fromStdString(copy.string()))) {
            std::fprintf(stderr, "static_lookup: no template database at %s (run scripts/build-static-data.sh "
                                 "or set TALLYVANE_TEMPLATE_DB)\n", path.c_str());
            return;
        }
        auto ids = [&](const char* sql) {
            std::vector<int> out;
            tv::db::Statement st = con.prepare(QString::fromLatin1(sql));
            while (st.step())
                out.push_back(st.integer(0));
            std::shuffle(out.begin(), out.end(), std::mt19937(42));
            out.resize(std::min<size_t>(out.size(), 4096));
            return out;
        };
        typeIDs = ids("SELECT typeID FROM invTypes;");
        stationIDs = ids("SELECT stationID FROM staStations;");
        ok = typeIDs.size() > 1000 && stationIDs.size() > 1000;
        // Warm the page cache so the first benchmark (the baseline) is not charged for it.
        for (const char* sql : {"SELECT typeName FROM invTypes;", "SELECT regionID FROM staStations;"}) {
            tv::db::Statement st = con.prepare(QString::fromLatin1(sql));
            while (st.step()) {
            }
        }
        if (!ok)
            std::fprintf(stderr, "static_lookup: %s does not hold the full static data\n", path.c_str());
    }
};

Data& D()
{
    static Data d;
    return d;
}

double ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Runs the loop, timing it, and reports ns per call with its ratios.
template <typename F>
void Measure(benchmark::State& state, const std::vector<int>& ids, F call, bool isBaseline = false)
{
    if (!D().ok) {
        state.SkipWithError("template database missing");
        return;
    }
    size_t i = 0;
    int64_t calls = 0;
    // Thread CPU time: the machine is shared, and time spent descheduled is not the lookup's.
    const double t0 = ThreadCpuNs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(ids[i]));
        i = (i + 1) % ids.size();
        ++calls;
    }
    const double ns = (ThreadCpuNs() - t0) / double(std::max<int64_t>(calls, 1));
    if (isBaseline)
        g_baselineNs = ns;
    state.counters["cpu_ns_per_call"] = ns;
    state.counters["of_budget"] = ns / kBudgetNs;
    if (g_baselineNs > 0)
        state.counters["x_baseline"] = ns / g_baselineNs;
}

void BM_BaselineBareSqlite(benchmark::State& state)
{
    sqlite3_stmt* st = nullptr;
    if (D().ok)
        sqlite3_prepare_v2(D().con.handle(), "SELECT typeName FROM invTypes WHERE typeID = ?;", -1, &st, nullptr);
    Measure(state, D().typeIDs, [&](int id) {
        sqlite3_bind_int(st, 1, id);
        int len = 0;
        if (sqlite3_step(st) == SQLITE_ROW)
            len = sqlite3_column_bytes(st, 0);
        sqlite3_reset(st);
        return len;
    }, true);
    sqlite3_finalize(st);
}
BENCHMARK(BM_BaselineBareSqlite);

void BM_GetItemNameByID(benchmark::State& state)
{
    cEVEItemUtil util(D().con);
    Measure(state, D().typeIDs, [&](int id) { return util.GetItemNameByID(id).size(); });
}
BENCHMARK(BM_GetItemNameByID);

void BM_GetRegionIDForStationID(benchmark::State& state)
{
    cEVEStationUtil util(D().con);
    Measure(state, D().stationIDs, [&](int id) { return util.GetRegionIDForStationID(id); });
}
BENCHMARK(BM_GetRegionIDForStationID);

void BM_GetItemNameByID_Unknown(benchmark::State& state)
{
    cEVEItemUtil util(D().con);
    std::vector<int> unknown(D().typeIDs.size());
    for (size_t i = 0; i < unknown.size(); ++i)
        unknown[i] = 2000000000 + int(i);
    Measure(state, unknown, [&](int id) { return util.GetItemNameByID(id).size(); });
}
BENCHMARK(BM_GetItemNameByID_Unknown);

void BM_ItemLoad(benchmark::State& state)
{
    cEVEItem item(D().con);
    Measure(state, D().typeIDs, [&](int id) { return item.Load(id); });
}
BENCHMARK(BM_ItemLoad);

} // namespace

BENCHMARK_MAIN();
