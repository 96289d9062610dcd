// The large pages of the corpus, read once, for the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench_support.h"
#include "vormik.hpp"

namespace vormik::bench {

// Runs `filter` on every large page per iteration and reports the bytes
// read; skips the benchmark without a corpus.
template <class Filter>
void RunOnLargePages(benchmark::State& state, Filter filter) {
  const auto& pages = LargePages();
  if (pages.empty()) {
    state.SkipWithError("no corpus");
    return;
  }
  std::int64_t bytes = 0;
  for (const Page& page : pages) bytes += static_cast<std::int64_t>(page.size());
  for (auto _ : state) {
    for (const Page& page : pages) {
      Output out = filter(Bytes(page.data(), page.size()));
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

inline std::int64_t TotalBytes(const std::vector<Page>& pages) {
  std::int64_t total = 0;
  for (const Page& page : pages) total += static_cast<std::int64_t>(page.size());
  return total;
}

// Runs `filter` over every large page per iteration.
template <class State, class Filter>
void RunOverLargePages(State& state, Filter&& filter) {
  const auto& pages = LargePages();
  if (pages.empty()) {
    state.SkipWithError("no corpus/large pages");
    return;
  }
  for (auto _ : state) {
    for (const Page& page : pages) filter(page);
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes(pages));
}

}  // namespace vormik::bench
