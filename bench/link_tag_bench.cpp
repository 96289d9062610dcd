// The link list, both forms, on the large pages of the corpus (in-memory interface).
#include <benchmark/benchmark.h>

#include "support/corpus_pages.h"
#include "vormik.hpp"

static void BM_LeaveLinkTagForm0(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state, [](vormik::Bytes d) { return vormik::LeaveLinkTag(d, 0); });
}
BENCHMARK(BM_LeaveLinkTagForm0);

static void BM_LeaveLinkTagForm1(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state, [](vormik::Bytes d) { return vormik::LeaveLinkTag(d, 1); });
}
BENCHMARK(BM_LeaveLinkTagForm1);
