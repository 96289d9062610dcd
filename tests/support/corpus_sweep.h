// A walk over every page of the corpus, for checks that must hold on any page.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/files.h"

namespace vormik::testing {

// Calls check(path, bytes) for each corpus page, its path in the trace.
template <class Check>
void ForEachCorpusPage(Check&& check) {
  for (const auto& page : CorpusFiles()) {
    SCOPED_TRACE(page.string());
    const auto bytes = ReadFile(page.string());
    ASSERT_TRUE(bytes.has_value());
    check(page.string(), *bytes);
  }
}

// The page with 'A' to 'Z' lowered, for finding tags in any case.
inline std::string Lowered(const ByteVector& bytes) {
  std::string lower(bytes.begin(), bytes.end());
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace vormik::testing
