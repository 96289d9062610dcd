// The big real pages of the shared corpus (corpus/large), read once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vormik::bench {

using Page = std::vector<std::uint8_t>;

inline const std::vector<Page>& LargePages() {
  static const std::vector<Page> pages = [] {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(VORMIK_CORPUS_DIR "/large", ec)) {
      if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Page> read;
    for (const auto& path : paths) {
      std::ifstream in(path, std::ios::binary);
      read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return read;
  }();
  return pages;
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
