// The table-only copy of the body on the large corpus pages.
#include <benchmark/benchmark.h>

#include "bench/large_pages.h"
#include "vormik.hpp"

static void BM_LeaveTableOnlyTag(benchmark::State& state) {
  vormik::bench::RunOverLargePages(state, [](const vormik::bench::Page& page) {
    benchmark::DoNotOptimize(vormik::LeaveTableOnlyTag(page));
  });
}
BENCHMARK(BM_LeaveTableOnlyTag)->Unit(benchmark::kMillisecond);
