// The large pages of the corpus, read once, for the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace vormik::bench {

struct Page {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

inline const std::vector<Page>& LargePages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> loaded;
    const std::filesystem::path dir = std::filesystem::path(VORMIK_CORPUS_DIR) / "large";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return loaded;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      loaded.push_back({entry.path().filename().string(),
                        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    std::sort(loaded.begin(), loaded.end(), [](const Page& a, const Page& b) { return a.name < b.name; });
    return loaded;
  }();
  return pages;
}

// Runs `filter` on every large page per iteration and counts their bytes.
template <class Filter>
void RunOnLargePages(benchmark::State& state, Filter&& filter) {
  const auto& pages = LargePages();
  if (pages.empty()) {
    state.SkipWithError("no corpus pages in large/");
    return;
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const Page& page : pages) {
      benchmark::DoNotOptimize(filter(std::span<const std::uint8_t>(page.bytes)));
      bytes += static_cast<std::int64_t>(page.bytes.size());
    }
  }
  state.SetBytesProcessed(bytes);
}

}  // namespace vormik::bench
