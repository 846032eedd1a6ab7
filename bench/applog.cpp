// Cost of logging calls that write nothing: a Trace at level 0 and a filtered WriteLog
// must be nearly free, since every operation of the program begins with a Trace.
#include "core/AppLog.h"

#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts every call of the global operator new in this program, so a benchmark can report the
// allocations made during its loop. Relaxed ordering is enough because only the total is read,
// after the loop.
std::atomic<long> g_allocations{0};
} // namespace

// Replaces the global allocator. Each allocation bumps the counter. A zero-byte request becomes
// one byte so that malloc returns a distinct pointer. A failure throws as the standard operator
// new does.
void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both delete forms free with std::free, to match the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_Baseline_EmptyLoop(benchmark::State& state)
{
    int x = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(x += 1);
}
BENCHMARK(BM_Baseline_EmptyLoop);

static void BM_TraceLevel0(benchmark::State& state)
{
    cAppLog log;
    log.SetTraceLevel(0);
    gobjLog = &log;
    const QString text = QStringLiteral("argument");
    // The count starts after the log and the string are built, so allocs shows only what the Trace
    // calls themselves allocate.
    const long before = g_allocations.load();
    for (auto _ : state)
        Trace("cEVEWalletTransactions:Load->", 42, text, qint64(9000000000LL));
    state.counters["allocs"] = double(g_allocations.load() - before);
    // Cleared before log goes out of scope, so gobjLog does not point at the destroyed log.
    gobjLog = nullptr;
}
BENCHMARK(BM_TraceLevel0);

static void BM_WriteLogFilteredOut(benchmark::State& state)
{
    cAppLog log;
    log.SetTraceLevel(0);
    const QString text = QStringLiteral("INSERT INTO mvnav_tWalletTransactions ...");
    const long before = g_allocations.load();
    for (auto _ : state)
        log.WriteLog(cAppLog::DBNewRecord, text);
    state.counters["allocs"] = double(g_allocations.load() - before);
}
BENCHMARK(BM_WriteLogFilteredOut);

BENCHMARK_MAIN();
