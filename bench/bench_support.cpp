#include "bench_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vormik::bench {
namespace {

std::vector<Page> ReadAll(const std::filesystem::path& dir) {
  std::vector<Page> pages;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return pages;
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().filename() != "MANIFEST.tsv" && e.path().filename() != "README.md") {
      paths.push_back(e.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return pages;
}

}  // namespace

const std::vector<Page>& LargePages() {
  static const std::vector<Page> pages = ReadAll(std::filesystem::path(VORMIK_CORPUS_DIR) / "large");
  return pages;
}

const std::vector<Page>& CorpusPages() {
  static const std::vector<Page> pages = ReadAll(VORMIK_CORPUS_DIR);
  return pages;
}

Page GeneratedPage(std::size_t size) {
  Page page;
  page.reserve(size);
  const auto& sources = LargePages();
  while (page.size() < size && !sources.empty()) {
    for (const Page& p : sources) {
      const std::size_t take = std::min(p.size(), size - page.size());
      page.insert(page.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(take));
      if (page.size() == size) break;
    }
  }
  page.resize(size, ' ');
  return page;
}

}  // namespace vormik::bench
