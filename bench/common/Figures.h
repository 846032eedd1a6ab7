#pragma once
// The baseline of the item value benchmarks: the set-based figures of every traded item type.

#include "db/Database.h"

#include <benchmark/benchmark.h>

namespace tv::bench {

// Runs the benchmark's loop over the figures of every item type of all own trades
// (GetWTItemFigures), one pass over the transactions; the mean seconds per iteration.
double MeanFiguresSeconds(benchmark::State& state, tv::db::Connection* con);

} // namespace tv::bench
