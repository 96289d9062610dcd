// Column span repair: the large corpus pages, and generated pages of many
// small tables, where the passes (one per table) make the cost grow with
// tables times length.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/large_pages.h"
#include "vormik.hpp"

static void BM_CheckColSpan(benchmark::State& state) {
  vormik::bench::RunOverLargePages(state, [](const vormik::bench::Page& page) {
    benchmark::DoNotOptimize(vormik::CheckColSpan(page));
  });
}
BENCHMARK(BM_CheckColSpan)->Unit(benchmark::kMillisecond);

// `tables` tables of two rows each, the second row one column too wide.
static vormik::bench::Page ManyTables(int tables) {
  std::string page = "<html><body>\r\n";
  for (int t = 0; t < tables; ++t) {
    page += "<table border=1><tr><td>a</td><td>b</td></tr>\r\n<tr><td colspan=3>c</td></tr></table>\r\n";
  }
  page += "</body></html>\r\n";
  return vormik::bench::Page(page.begin(), page.end());
}

static void BM_CheckColSpanManyTables(benchmark::State& state) {
  const vormik::bench::Page page = ManyTables(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vormik::CheckColSpan(page));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
  state.counters["tables"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CheckColSpanManyTables)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
