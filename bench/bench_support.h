// Inputs of the benchmarks: the large pages of the corpus, the whole corpus
// as one batch, and generated pages of growing size; and a memcpy of the same
// bytes, so that every figure reads as a ratio to the memory's own speed.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vormik::bench {

using Page = std::vector<std::uint8_t>;

// The pages of ../shared/corpus/large, each whole.
const std::vector<Page>& LargePages();
// Every file of the corpus.
const std::vector<Page>& CorpusPages();
// A page of `size` bytes made of real markup: the large pages repeated, cut
// at `size`.
Page GeneratedPage(std::size_t size);

// Runs `filter` over every page of `pages` per iteration, counting bytes.
template <class Filter>
void RunOverPages(benchmark::State& state, const std::vector<Page>& pages, Filter&& filter) {
  std::int64_t bytes = 0;
  for (const Page& p : pages) bytes += static_cast<std::int64_t>(p.size());
  for (auto _ : state) {
    for (const Page& p : pages) benchmark::DoNotOptimize(filter(p));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// Registers, for one filter, the three inputs: large pages, the corpus as one
// batch, and generated pages from 64 KB to 64 MB.
#define VORMIK_FILTER_BENCHMARKS(name, filter)                                                  \
  static void name##_LargePages(benchmark::State& state) {                                      \
    ::vormik::bench::RunOverPages(state, ::vormik::bench::LargePages(), filter);                 \
  }                                                                                             \
  BENCHMARK(name##_LargePages)->Unit(benchmark::kMillisecond);                                  \
  static void name##_Corpus(benchmark::State& state) {                                          \
    ::vormik::bench::RunOverPages(state, ::vormik::bench::CorpusPages(), filter);                \
  }                                                                                             \
  BENCHMARK(name##_Corpus)->Unit(benchmark::kMillisecond);                                      \
  static void name##_Generated(benchmark::State& state) {                                       \
    const std::vector<::vormik::bench::Page> pages{                                              \
        ::vormik::bench::GeneratedPage(static_cast<std::size_t>(state.range(0)))};               \
    ::vormik::bench::RunOverPages(state, pages, filter);                                        \
  }                                                                                             \
  BENCHMARK(name##_Generated)->RangeMultiplier(32)->Range(64 << 10, 64 << 20)->Unit(benchmark::kMillisecond)

}  // namespace vormik::bench
