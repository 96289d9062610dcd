// The large pages of the corpus, read once, for the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "vormik.hpp"

namespace vormik::bench {

using Page = std::vector<std::uint8_t>;

// Every file of the corpus folder "large", sorted by name; empty when the
// corpus is not there.
inline const std::vector<Page>& LargePages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> read;
    const std::filesystem::path dir = std::filesystem::path(VORMIK_CORPUS_DIR) / "large";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return read;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return read;
  }();
  return pages;
}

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

}  // namespace vormik::bench
