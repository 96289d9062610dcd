// Tables of cases for the filters that write a document: input, expected
// output and why, run by one loop.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/files.h"
#include "vormik.hpp"

namespace vormik::testing {

struct DocumentCase {
  const char* why;
  std::string input;
  std::string expected;
};

// The filter wrote its output, returned 1, and the output is `expected`.
inline void ExpectWritten(const Output& out, std::string_view expected, const char* why) {
  EXPECT_TRUE(out.written) << why;
  EXPECT_EQ(out.value, 1) << why;
  EXPECT_EQ(ToString(out.bytes), expected) << why;
}

template <class Filter, std::size_t N>
void ExpectCases(const DocumentCase (&cases)[N], Filter&& filter) {
  for (const DocumentCase& c : cases) ExpectWritten(filter(View(c.input)), c.expected, c.why);
}

}  // namespace vormik::testing
