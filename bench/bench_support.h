// Inputs of the benchmarks: the large pages of the corpus, the whole corpus
// as one batch, and generated pages of growing size; and the loop that runs a
// call over them. Every export is measured the one same way, as one row of
// filters_bench.cpp; bench/report runs them all and prints the table.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frame/platform.h"

namespace vormik::bench {

using Page = std::vector<std::uint8_t>;

// The pages of ../shared/corpus/large, each whole, in name order.
const std::vector<Page>& LargePages();
// Every file of the corpus, in path order.
const std::vector<Page>& CorpusPages();
// A page of `size` bytes made of real markup: the large pages one after the
// other, repeated, cut at `size`.
Page GeneratedPage(std::size_t size);

inline std::int64_t TotalBytes(const std::vector<Page>& pages) {
  std::int64_t total = 0;
  for (const Page& p : pages) total += static_cast<std::int64_t>(p.size());
  return total;
}

// Runs `call` over every page of `pages` per iteration, counting bytes.
// Reports peak_per_byte: the most bytes that the library held at once during
// one call on the largest page, divided by that page's size.
template <class Call>
void RunOverPages(benchmark::State& state, const std::vector<Page>& pages, Call&& call) {
  if (pages.empty()) {
    state.SkipWithError("no corpus pages");
    return;
  }
  const Page* largest = &pages.front();
  for (const Page& p : pages) largest = p.size() > largest->size() ? &p : largest;
  platform::ResetPeakBytes();
  benchmark::DoNotOptimize(call(*largest));
  const auto peak = static_cast<double>(platform::CurrentCounts().peak_bytes - platform::CurrentCounts().live_bytes);
  for (auto _ : state) {
    for (const Page& p : pages) benchmark::DoNotOptimize(call(p));
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes(pages));
  state.counters["peak_per_byte"] = largest->empty() ? 0.0 : peak / static_cast<double>(largest->size());
}

}  // namespace vormik::bench
