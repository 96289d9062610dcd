// The declaration check on the large pages of the corpus (in-memory interface).
#include <benchmark/benchmark.h>

#include "support/corpus_pages.h"
#include "vormik.hpp"

static void BM_CheckAndCharset(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state, [](vormik::Bytes d) { return vormik::CheckAndCharset(d, 3); });
}
BENCHMARK(BM_CheckAndCharset);
