// The union of each large corpus page with the next one.
#include <benchmark/benchmark.h>

#include "bench/large_pages.h"
#include "vormik.hpp"

static void BM_UnionHtml(benchmark::State& state) {
  const auto& pages = vormik::bench::LargePages();
  if (pages.size() < 2) {
    state.SkipWithError("no corpus/large pages");
    return;
  }
  for (auto _ : state) {
    for (std::size_t k = 0; k < pages.size(); ++k) {
      benchmark::DoNotOptimize(vormik::UnionHtml(pages[k], pages[(k + 1) % pages.size()]));
    }
  }
  state.SetBytesProcessed(state.iterations() * 2 * vormik::bench::TotalBytes(pages));
}
BENCHMARK(BM_UnionHtml)->Unit(benchmark::kMillisecond);
