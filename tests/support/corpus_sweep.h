// Checks that must hold on any page of the corpus: the walk, and the page
// lowered for finding tags in any case.
#pragma once

#include <cctype>
#include <string>

#include "support/corpus_pages.h"
#include "support/files.h"

namespace vormik::testing {

// The page with 'A' to 'Z' lowered, for finding tags in any case.
inline std::string Lowered(const ByteVector& bytes) {
  std::string lower(bytes.begin(), bytes.end());
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace vormik::testing
