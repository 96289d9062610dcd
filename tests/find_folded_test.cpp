// The frame's folded search (FindFolded) and the white space of the
// declarations (IsBlankOrFormFeed).
#include <gtest/gtest.h>

#include <string>

#include "frame/scanner.h"

namespace vormik {
namespace {

struct FoldedCase {
  const char* why;
  std::string doc;
  std::size_t from;
  std::size_t end;  // within doc
  const char* literal;
  std::size_t expected;
};

TEST(FindFolded, FirstOccurrenceWithinTheRange) {
  const FoldedCase cases[] = {
      {"capitals of the document are folded", "xxChArSeT=", 0, 10, "charset", 2},
      {"the first of two", "charset charset", 0, 15, "charset", 0},
      {"from behind the first", "charset charset", 1, 15, "charset", 8},
      {"ending right at the end", "xxcharset", 0, 9, "charset", 2},
      {"running past the end: none", "xxcharset", 0, 8, "charset", 8},
      {"a range shorter than the literal", "charset", 2, 5, "charset", 5},
      {"from past the end", "charset", 6, 3, "charset", 3},
      {"no letters to fold", "a-->b", 0, 5, "-->", 1},
      {"'[' is not a capital of '{'", "x[y{", 0, 4, "{", 3},
      {"nothing there", "content=text/html", 0, 17, "charset", 17},
  };
  for (const FoldedCase& c : cases) {
    SCOPED_TRACE(c.why);
    const auto* doc = reinterpret_cast<const std::uint8_t*>(c.doc.data());
    EXPECT_EQ(FindFolded(doc, c.from, c.end, c.literal), c.expected);
  }
}

TEST(IsBlankOrFormFeed, TheBlanksAndTheFormFeedOnly) {
  for (int b = 0; b < 256; ++b) {
    const bool expected = b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
    EXPECT_EQ(IsBlankOrFormFeed(static_cast<std::uint8_t>(b)), expected) << b;
  }
}

}  // namespace
}  // namespace vormik
