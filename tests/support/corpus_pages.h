// The pages of the corpus, handed to a check one by one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/files.h"

namespace vormik::testing {

struct CorpusPage {
  std::string path;
  ByteVector bytes;
  Bytes View() const { return {bytes.data(), bytes.size()}; }
};

// Calls check(page) for every file of the corpus, under a trace that names
// it; skips the calling test when there is no corpus.
template <class Check>
void ForEachCorpusPage(Check check) {
  const auto files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    auto bytes = ReadFile(path.string());
    ASSERT_TRUE(bytes.has_value());
    check(CorpusPage{path.string(), std::move(*bytes)});
  }
}

}  // namespace vormik::testing
