// The encoding guess (no export): the same three inputs as every export, and
// the Japanese pages of the corpus, whose multi-byte text the byte grammars
// walk all through.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench_support.h"
#include "vormik.hpp"

namespace {

const auto kGuessCharset = [](const vormik::bench::Page& p) { return vormik::GuessCharset(p).encoding; };

const std::vector<vormik::bench::Page>& JapanesePages() {
  static const std::vector<vormik::bench::Page> pages = [] {
    std::vector<vormik::bench::Page> read;
    const std::filesystem::path dir = std::filesystem::path(VORMIK_CORPUS_DIR) / "ja-web";
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return read;
  }();
  return pages;
}

void GuessCharset_JapanesePages(benchmark::State& state) {
  vormik::bench::RunOverPages(state, JapanesePages(), kGuessCharset);
}
BENCHMARK(GuessCharset_JapanesePages)->Unit(benchmark::kMillisecond);

}  // namespace

VORMIK_FILTER_BENCHMARKS(GuessCharset, kGuessCharset);
