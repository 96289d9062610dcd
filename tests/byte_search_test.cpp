// The many-bytes-at-a-time search against the plain loop.
#include "frame/byte_search.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vormik {
namespace {

template <std::uint8_t... kBytes>
std::uint32_t Plain(const std::vector<std::uint8_t>& d, std::uint32_t from, std::uint32_t to) {
  while (from < to && !((d[from] == kBytes) || ...)) ++from;
  return from;
}

TEST(FindAnyOf, AgreesWithThePlainLoopAtEveryStartAndEnd) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> d(static_cast<std::size_t>(random() % 80));
    // Sparse hits among bytes that are near misses ('=' '?' ';' and 0x80 up).
    for (auto& b : d) {
      const unsigned r = random() % 40;
      b = r == 0 ? '<' : r == 1 ? '>' : r == 2 ? '-' : static_cast<std::uint8_t>("=?;\x80\xBC\xBE ab"[r % 9]);
    }
    const auto n = static_cast<std::uint32_t>(d.size());
    for (std::uint32_t from = 0; from <= n; ++from) {
      for (std::uint32_t to = from; to <= n; to += 7) {
        ASSERT_EQ((FindAnyOf<'<'>(d.data(), from, to)), (Plain<'<'>(d, from, to)));
        ASSERT_EQ((FindAnyOf<'<', '>'>(d.data(), from, to)), (Plain<'<', '>'>(d, from, to)));
        ASSERT_EQ((FindAnyOf<'<', '>', '-'>(d.data(), from, to)), (Plain<'<', '>', '-'>(d, from, to)));
        ASSERT_EQ((FindAnyOfPortable<'<', '>'>(d.data(), from, to)), (Plain<'<', '>'>(d, from, to)));
        ASSERT_EQ((FindAnyOfPortable<'-'>(d.data(), from, to)), (Plain<'-'>(d, from, to)));
      }
    }
  }
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

// The end of a run, at every length and offset, both forms against the
// plain loop.
TEST(FindOtherThan, FindsTheEndOfARun) {
  for (std::uint32_t length = 0; length < 70; ++length) {
    for (std::uint32_t end = 0; end <= length; ++end) {
      std::vector<std::uint8_t> bytes(length, '1');
      if (end < length) bytes[end] = ' ';
      for (std::uint32_t from = 0; from <= end; ++from) {
        EXPECT_EQ(FindOtherThan<'1'>(bytes.data(), from, length), end) << length << " " << end << " " << from;
        EXPECT_EQ(FindOtherThanPortable<'1'>(bytes.data(), from, length), end) << length << " " << end;
      }
    }
  }
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

// The many-at-a-time search for a tag event against the test of one
// position, on random bytes dense in the bytes it looks for, from every
// start.
TEST(FindTagEvent, AgreesWithTheOnePositionTest) {
  using At = ByteSet<'>', 'c'>;
  using AfterOpen = ByteSet<'!', 't', '/'>;
  using Ahead = ByteSet<'-'>;
  std::mt19937 random(11);
  const char alphabet[] = "<>ct!/-xa";
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 80));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(alphabet[random() % 9]);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t from = 0; from <= n; ++from) {
      std::uint32_t expected = from;
      while (expected < n && !IsTagEvent<At, AfterOpen, Ahead>(bytes.data(), expected, n)) ++expected;
      EXPECT_EQ((FindTagEvent<At, AfterOpen, Ahead>(bytes.data(), from, n)), expected) << round << " " << from;
      EXPECT_EQ((FindTagEventPortable<At, AfterOpen, Ahead>(bytes.data(), from, n)), expected);
    }
  }
  // Worked out by hand: "x<a<t" has its event at the '<' before 't'; "xx-"
  // at the byte before the '-'.
  const std::uint8_t open[] = {'x', '<', 'a', '<', 't'};
  EXPECT_EQ((FindTagEvent<At, AfterOpen, Ahead>(open, 0, 5)), 3u);
  const std::uint8_t ahead[] = {'x', 'x', '-'};
  EXPECT_EQ((FindTagEvent<At, AfterOpen, Ahead>(ahead, 0, 3)), 1u);
}

}  // namespace
}  // namespace vormik
