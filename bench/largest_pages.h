// The largest pages of the corpus folder "large", read once, and a runner
// that puts one in-memory filter call over all of them per iteration.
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

// The four largest files of corpus/large, largest first; empty without the
// corpus.
inline const std::vector<Page>& LargestPages() {
  static const std::vector<Page> pages = [] {
    constexpr std::size_t kPages = 4;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VORMIK_CORPUS_DIR) / "large", ec)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
      return std::filesystem::file_size(a) > std::filesystem::file_size(b);
    });
    if (files.size() > kPages) files.resize(kPages);
    std::vector<Page> read;
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return read;
  }();
  return pages;
}

// Runs `filter` (Bytes to Output) on every largest page per iteration and
// reports the bytes read.
template <class Filter>
void RunOnLargestPages(benchmark::State& state, Filter filter) {
  const auto& pages = LargestPages();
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
