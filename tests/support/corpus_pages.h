// The pages of the corpus, handed to a check one by one: the one walk of the
// corpus that every test uses.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "support/files.h"

namespace vormik::testing {

struct CorpusPage {
  std::string path;
  ByteVector bytes;
  Bytes View() const { return {bytes.data(), bytes.size()}; }
  // The name of the folder the page sits in ("shift_jis" for ja-web/shift_jis/x.html).
  std::string Folder() const { return std::filesystem::path(path).parent_path().filename().string(); }
};

namespace corpus_detail {

// The pages under `subfolder`, or none after marking the calling test:
// skipped when there is no corpus, failed when the corpus is there but the
// folder holds no page.
inline std::vector<std::filesystem::path> PagesOrMark(std::string_view subfolder) {
  auto files = CorpusFiles(subfolder);
  if (!files.empty()) return files;
  std::error_code error;
  if (subfolder.empty() || !std::filesystem::is_directory(CorpusDir(), error)) {
    [] { GTEST_SKIP() << "no corpus"; }();
  } else {
    ADD_FAILURE() << "no corpus page under " << subfolder;
  }
  return files;
}

inline bool Read(const std::filesystem::path& path, CorpusPage& page) {
  auto bytes = ReadFile(path.string());
  if (!bytes.has_value()) {
    ADD_FAILURE() << "cannot read " << path;
    return false;
  }
  page = CorpusPage{path.string(), std::move(*bytes)};
  return true;
}

}  // namespace corpus_detail

// Calls check(page) for every file of the corpus under `subfolder` ("" for
// all), in order, under a trace that names it. Returns whether every page was
// handed over (false when there are none: the calling test is then skipped
// when there is no corpus, and failed when the folder is empty).
template <class Check>
bool ForEachCorpusPage(Check check, std::string_view subfolder = "") {
  const auto files = corpus_detail::PagesOrMark(subfolder);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    CorpusPage page;
    if (!corpus_detail::Read(path, page)) return false;
    check(page);
  }
  return !files.empty();
}

// Calls check(page, next) for every page of the corpus and the page after it
// (the last with the first): every page is once first and once second.
template <class Check>
bool ForEachCorpusPair(Check check) {
  const auto files = corpus_detail::PagesOrMark("");
  if (files.size() < 2) return false;
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k].string());
    CorpusPage page;
    CorpusPage next;
    if (!corpus_detail::Read(files[k], page) || !corpus_detail::Read(files[(k + 1) % files.size()], next)) return false;
    check(page, next);
  }
  return true;
}

}  // namespace vormik::testing
