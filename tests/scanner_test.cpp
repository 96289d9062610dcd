// The scanner primitives and the deletion machinery, on small buffers.
#include "frame/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cases.h"

namespace vormik {
namespace {

// A document as the loader leaves it: the text and two zero bytes.
std::vector<std::uint8_t> Doc(std::string_view text) {
  std::vector<std::uint8_t> d(text.begin(), text.end());
  d.push_back(0);
  d.push_back(0);
  return d;
}

TEST(MatchLiteral, FoldsTheDocumentsCapitalsOnly) {
  struct Case { const char* text; std::uint32_t at; const char* literal; int want; const char* why; };
  const Case cases[] = {
      {"<MARQUEE>", 0, "<marquee", 1, "capitals fold to the lower-case literal"},
      {"<MarQuee", 0, "<marquee", 1, "mixed case folds too"},
      {"<marquee", 0, "<Marquee", 0, "a literal with a capital matches nothing"},
      {"x<marq", 1, "<marquee", 0, "cut off by the end of the document"},
      {"<marqueex", 0, "<marquee", 1, "a prefix test: further letters may follow"},
      {"[marquee", 0, "{marquee", 0, "only A-Z fold: '[' is not '{'"},
      {"\xC1", 0, "\xE1", 0, "bytes from 0x80 up are not folded"},
  };
  testing::ForEachCase(cases, [](const Case& c) {
    const auto d = Doc(c.text);
    EXPECT_EQ(MatchLiteral(d.data(), c.at, c.literal), c.want);
  });
}

TEST(IsCommentMarker, OpenerAndCloserAreExactBytes) {
  const auto d = Doc("<!-- x -->");
  EXPECT_EQ(IsCommentMarker(d.data(), 1, kCommentOpener), 1);
  EXPECT_EQ(IsCommentMarker(d.data(), 0, kCommentOpener), 0);
  EXPECT_EQ(IsCommentMarker(d.data(), 7, kCommentCloser), 1);
  EXPECT_EQ(IsCommentMarker(d.data(), 6, kCommentCloser), 0);
  EXPECT_EQ(IsCommentMarker(d.data(), 1, 2), 0) << "any other kind gives 0";
  EXPECT_EQ(IsCommentMarker(d.data(), 7, kCommentOpener), 0);
}

TEST(MatchAttributeName, NeedsABlankBeforeAndAnEqualsRightAfter) {
  struct Case { const char* text; std::uint32_t at; int want; const char* why; };
  const Case cases[] = {
      {"<img src=a>", 5, 1, "space before, '=' after"},
      {"<img\tSRC=a>", 5, 1, "tab before, capitals fold"},
      {"<img\nsrc=a>", 5, 1, "LF before"},
      {"<img\rsrc=a>", 5, 1, "CR before"},
      {"<img src =a>", 5, 0, "a blank before the '=' is not allowed"},
      {"<imgxsrc=a>", 5, 0, "glued to the byte before"},
      {"<img srcset=a>", 5, 0, "the byte after the name must be '='"},
  };
  testing::ForEachCase(cases, [](const Case& c) {
    const auto d = Doc(c.text);
    EXPECT_EQ(MatchAttributeName(d.data(), c.at, "src"), c.want);
  });
}

TEST(IsAttributeStart, ALetterBehindABlank) {
  const auto d = Doc("<a href b\t1 \xE3");
  EXPECT_EQ(IsAttributeStart(d.data(), 3), 1);
  EXPECT_EQ(IsAttributeStart(d.data(), 4), 0) << "no blank before";
  EXPECT_EQ(IsAttributeStart(d.data(), 8), 1);
  EXPECT_EQ(IsAttributeStart(d.data(), 10), 0) << "a digit is no letter";
  EXPECT_EQ(IsAttributeStart(d.data(), 12), 0) << "a byte above 0x7F is no letter";
}

TEST(IsTagDelimiter, LineEndsSpaceAndCloserButNotTab) {
  // The four delimiters, and every other byte of the 256 written out by hand:
  // 0x00-0x09, 0x0B, 0x0C, 0x0E-0x1F, 0x21-0x3D and 0x3F-0xFF are none.
  const std::uint8_t delimiters[] = {0x0A, 0x0D, 0x20, 0x3E};
  for (const std::uint8_t b : delimiters) EXPECT_EQ(IsTagDelimiter(b), 1) << int{b};
  struct Range { int first; int last; const char* why; };
  const Range others[] = {
      {0x00, 0x09, "controls up to tab: a tab does not end a tag name"},
      {0x0B, 0x0C, "vertical tab and form feed"},
      {0x0E, 0x1F, "the other controls"},
      {0x21, 0x3D, "'!' to '=': punctuation, digits, '/' and '<'"},
      {0x3F, 0xFF, "'?' on: letters, the rest of ASCII and every high byte"},
  };
  int counted = 0;
  testing::ForEachCase(others, [&](const Range& r) {
    for (int b = r.first; b <= r.last; ++b, ++counted) {
      EXPECT_EQ(IsTagDelimiter(static_cast<std::uint8_t>(b)), 0) << b;
    }
  });
  EXPECT_EQ(counted + 4, 256) << "the table covers every byte once";
}

TEST(AppendLiteral, ReturnsTheIndexPastTheUnwrittenNul) {
  std::uint8_t buf[16] = {};
  std::fill(std::begin(buf), std::end(buf), 'x');
  const std::uint32_t next = AppendLiteral(buf, 2, "<tr>");
  EXPECT_EQ(next, 7u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), "xx<tr>xx") << "the NUL is not written";
}

TEST(MarkRanges, MarksEachDroppedHalfWhoseStartIsNotBehindItsEnd) {
  std::vector<std::uint8_t> mask(12, ' ');
  TagRange ranges[3] = {};
  ranges[0] = {0, 0, 1, 3, 4, 1, 1};    // both halves
  ranges[1] = {0, 8, 6, 9, 9, 1, 1};    // opening half backwards: only the closing one
  ranges[2] = {0, 10, 10, 11, 11, 0, 1};  // opening half not dropped
  MarkRanges(ranges, 3, mask.data());
  EXPECT_EQ(std::string(mask.begin(), mask.end()), "11 11    1 1");
}

TEST(MarkRanges, MarksSpansOfEveryLengthAndNothingAroundThem) {
  struct Case { std::uint32_t first; std::uint32_t last; const char* mask; };
  const Case cases[] = {
      {4, 4, "    1               "},
      {3, 9, "   1111111          "},
      {0, 7, "11111111            "},
      {5, 13, "     111111111      "},
      {2, 17, "  1111111111111111  "},
      {3, 19, "   11111111111111111"},
      {12, 19, "            11111111"},
      {0, 19, "11111111111111111111"},
  };
  for (const Case& c : cases) {
    // As an opening half, then as a closing one.
    const TagRange halves[2] = {{0, c.first, c.last, 0, 0, 1, 0}, {0, 0, 0, c.first, c.last, 0, 1}};
    for (const TagRange& half : halves) {
      std::vector<std::uint8_t> mask(20, ' ');
      MarkRanges(&half, 1, mask.data());
      EXPECT_EQ(std::string(mask.begin(), mask.end()), c.mask) << c.first << ".." << c.last;
    }
  }
}

TEST(CompactKept, KeepsSpacesAndZeroesTwoBytesBehindWhenRoomAllows) {
  const std::string source = "abcdef";
  const std::string mask = " 1 11 ";
  std::vector<std::uint8_t> dest(6, 'z');
  const std::uint32_t m = CompactKept(reinterpret_cast<const std::uint8_t*>(mask.data()),
                                      reinterpret_cast<const std::uint8_t*>(source.data()), dest.data(), 6);
  EXPECT_EQ(m, 3u);
  EXPECT_EQ(std::string(dest.begin(), dest.end()), std::string("acf\0\0z", 6));

  // Nothing deleted: no zero is written, as m and m + 1 lie at or behind n.
  std::vector<std::uint8_t> same(3, 'z');
  EXPECT_EQ(CompactKept(reinterpret_cast<const std::uint8_t*>("   "),
                        reinterpret_cast<const std::uint8_t*>("abc"), same.data(), 3), 3u);
  EXPECT_EQ(std::string(same.begin(), same.end()), "abc");
}

TEST(CompactKept, RunsOfDeletedBytesAtEitherEndAndBetweenKeptOnes) {
  struct Case { const char* mask; const char* source; std::string kept; };
  const Case cases[] = {
      {"111  111", "abcdefgh", std::string("de\0\0", 4)},
      {"  1111  ", "abcdefgh", std::string("abgh\0\0", 6)},
      {"11111111", "abcdefgh", std::string("\0\0", 2)},
      {" 1 11 111 ", "abcdefghij", std::string("acfj\0\0", 6)},
      {"1111111 ", "abcdefgh", std::string("h\0\0", 3)},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<std::uint32_t>(std::string(c.mask).size());
    std::vector<std::uint8_t> dest(n, 'z');
    const std::uint32_t m = CompactKept(reinterpret_cast<const std::uint8_t*>(c.mask),
                                        reinterpret_cast<const std::uint8_t*>(c.source), dest.data(), n);
    EXPECT_EQ(m, c.kept.size() - 2) << c.mask;
    EXPECT_EQ(std::string(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(c.kept.size())), c.kept) << c.mask;
  }
}

TEST(CompactRecords, KeepsWhatNoDroppedHalfCoversAndCountsThePaddingLeft) {
  struct Case {
    const char* source;
    std::vector<TagRange> records;
    std::string dest;  // dest after the call, from 'z' bytes
    std::uint32_t padding_left;  // of the last two bytes
    const char* why;
  };
  const Case cases[] = {
      {"abcdefgh", {{0, 1, 2, 5, 5, 1, 1}}, std::string("adegh\0\0z", 8), 2, "both halves of one record"},
      {"abcdefgh", {{0, 0, 3, 6, 7, 1, 1}, {0, 2, 4, 5, 6, 1, 1}}, std::string("\0\0zzzzzz", 8), 0,
       "overlapping records cover everything, the padding too"},
      {"abcdef", {{0, 0, 1, 3, 4, 0, 1}}, std::string("abcf\0\0", 6), 1, "an opening half not dropped"},
      {"abcdef", {{0, 3, 2, 4, 4, 1, 1}}, std::string("abcdf\0", 6), 1, "a half whose start lies behind its end"},
      {"abcdef", {{0, 4, 5, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1, 0}}, std::string("bcd\0\0z", 6), 0,
       "records out of the order of their bytes"},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<std::uint32_t>(std::string(c.source).size());
    const auto* source = reinterpret_cast<const std::uint8_t*>(c.source);
    const auto count = static_cast<std::uint32_t>(c.records.size());
    std::vector<std::uint8_t> dest(n, 'z');
    std::uint32_t padding = 2;
    const std::uint32_t m = CompactRecords(c.records.data(), count, source, dest.data(), n, &padding);
    EXPECT_EQ(std::string(dest.begin(), dest.end()), c.dest) << c.why;
    EXPECT_EQ(padding, c.padding_left) << c.why;

    // The mask over the same records gives the same.
    std::vector<std::uint8_t> mask(n, ' ');
    MarkRanges(c.records.data(), count, mask.data());
    std::vector<std::uint8_t> through_mask(n, 'z');
    EXPECT_EQ(CompactKept(mask.data(), source, through_mask.data(), n), m) << c.why;
    EXPECT_EQ(through_mask, dest) << c.why;
    EXPECT_EQ(KeptPadding(mask.data(), n, 2), padding) << c.why;
  }
}

TEST(TagTracker, CommentsHideTagsAndTheFirstCloserEndsThem) {
  // Which positions does the tracker hand to a filter as tag ends?
  struct Case { const char* text; std::string ends; const char* why; };
  const Case cases[] = {
      {"<a>", "  E", "a plain tag ends at its '>'"},
      {"<!-- > -->x>", "         E E", "a '>' in a comment ends nothing; the closer's '>' ends the tag state"},
      {"<!-->a>", "    E E", "'<!-->' is a complete comment"},
      {"a>b", " E ", "a '>' outside any tag is still a tag end"},
      {"-->", "  E", "a closer outside a comment changes nothing"},
  };
  testing::ForEachCase(cases, [](const Case& c) {
    const auto d = Doc(c.text);
    TagTracker tags;
    std::string ends;
    for (std::uint32_t i = 0; i + 2 < d.size(); ++i) ends += tags.Step(d.data(), i) == TagStep::kTagEnds ? 'E' : ' ';
    EXPECT_EQ(ends, c.ends) << c.text;
  });
}

}  // namespace
}  // namespace vormik
