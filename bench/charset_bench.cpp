// Character-set detection on the large pages of the corpus (in-memory interface).
#include <benchmark/benchmark.h>

#include "support/corpus_pages.h"
#include "vormik.hpp"

static void BM_GetCharset(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state, [](vormik::Bytes d) { return vormik::GetCharset(d); });
}
BENCHMARK(BM_GetCharset);
