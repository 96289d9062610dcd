// Table tag removal on the large corpus pages, both border classes.
#include <benchmark/benchmark.h>

#include "bench/large_pages.h"
#include "vormik.hpp"

static void BM_DeleteTableTag(benchmark::State& state) {
  vormik::bench::RunOverLargePages(state, [](const vormik::bench::Page& page) {
    benchmark::DoNotOptimize(vormik::DeleteTableTag(page, 3));
  });
}
BENCHMARK(BM_DeleteTableTag)->Unit(benchmark::kMillisecond);
