// Removal of the tags of outermost tables on the large corpus pages.
#include <benchmark/benchmark.h>

#include "bench/large_pages.h"
#include "vormik.hpp"

static void BM_DeleteOutSideTableTag(benchmark::State& state) {
  vormik::bench::RunOverLargePages(state, [](const vormik::bench::Page& page) {
    benchmark::DoNotOptimize(vormik::DeleteOutSideTableTag(page));
  });
}
BENCHMARK(BM_DeleteOutSideTableTag)->Unit(benchmark::kMillisecond);
