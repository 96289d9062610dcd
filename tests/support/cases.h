// Tables of cases, run by one loop (`ForEachCase`) that names each case in
// a failure. The filters' cases are why each holds, the input, the arguments
// of the call beyond the document, the bytes the filter writes and the value
// it returns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "support/files.h"
#include "vormik.hpp"

namespace vormik::testing {

// What a failure calls a case: its `why`; a table whose rows have none
// gives them a name with a `Why(row)` of its own (found beside the row).
template <class Case>
std::string CaseName(const Case& c) {
  if constexpr (requires { c.why; }) {
    return std::string(c.why);
  } else {
    return Why(c);
  }
}

// The one loop over a table of cases: check(case) for every row, in order,
// under a trace that names the row.
template <class Cases, class Check>
void ForEachCase(const Cases& cases, Check&& check) {
  for (const auto& c : cases) {
    SCOPED_TRACE(CaseName(c));
    check(c);
  }
}

template <class Case, class Check>
void ForEachCase(std::initializer_list<Case> cases, Check&& check) {
  for (const Case& c : cases) {
    SCOPED_TRACE(CaseName(c));
    check(c);
  }
}

// The arguments of a call beyond its document, in the order the filter
// takes them: integers (kinds, selection, mode, marker code, form, charset)
// and up to two lists of bytes (image names; the start and end markers).
struct Arguments {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t third = 0;
  std::string list = {};
  std::string list2 = {};
  std::int32_t list_length() const { return static_cast<std::int32_t>(list.size()); }
  std::int32_t list2_length() const { return static_cast<std::int32_t>(list2.size()); }
};

struct FilterCase {
  const char* why;
  std::string input;
  Arguments args;
  // The bytes written; none for a filter that returns a value only.
  std::optional<std::string> expected;
  std::int32_t value = 1;
};

// The filter returned `value` and wrote `expected` (or wrote nothing).
inline void ExpectOutput(const Output& out, const std::optional<std::string>& expected, std::int32_t value,
                         const char* why) {
  EXPECT_EQ(out.value, value) << why;
  EXPECT_EQ(out.written, expected.has_value()) << why;
  if (expected.has_value()) {
    EXPECT_EQ(ToString(out.bytes), *expected) << why;
  }
}

// The output of a filter that returns a value and writes nothing.
inline Output ValueOnly(std::int32_t value) {
  Output out;
  out.value = value;
  return out;
}

// Runs call(input, arguments) for every case of the table.
template <class Cases, class Call>
void ExpectFilterCases(const Cases& cases, Call&& call) {
  ForEachCase(cases, [&](const FilterCase& c) {
    ExpectOutput(call(View(c.input), c.args), c.expected, c.value, c.why);
  });
}

template <class Call>
void ExpectFilterCases(std::initializer_list<FilterCase> cases, Call&& call) {
  ForEachCase(cases, [&](const FilterCase& c) {
    ExpectOutput(call(View(c.input), c.args), c.expected, c.value, c.why);
  });
}

// The cases of a filter that takes nothing but the document and returns 1.
struct DocumentCase {
  const char* why;
  std::string input;
  std::string expected;
};

// The filter wrote its output, returned 1, and the output is `expected`.
inline void ExpectWritten(const Output& out, std::string_view expected, const char* why) {
  ExpectOutput(out, std::string(expected), 1, why);
}

template <class Filter, std::size_t N>
void ExpectCases(const DocumentCase (&cases)[N], Filter&& filter) {
  ForEachCase(cases, [&](const DocumentCase& c) { ExpectWritten(filter(View(c.input)), c.expected, c.why); });
}

}  // namespace vormik::testing
