// The office generator scan on the large pages of the corpus (in-memory interface).
#include <benchmark/benchmark.h>

#include "support/corpus_pages.h"
#include "vormik.hpp"

static void BM_CheckOfficeApp(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state, [](vormik::Bytes d) { return vormik::CheckOfficeApp(d); });
}
BENCHMARK(BM_CheckOfficeApp);
