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
    // Up to 300 bytes: the searches' long steps of 64 positions too.
    std::vector<std::uint8_t> d(static_cast<std::size_t>(random() % 300));
    // Sparse hits among bytes that are near misses ('=' '?' ';' and 0x80 up).
    for (auto& b : d) {
      // Every fourth document ten times sparser, so that the long steps run.
      const unsigned r = random() % (round % 4 == 0 ? 400 : 40);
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
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 300));
    // Every fourth document sparse in events, so that the long steps run.
    const bool sparse = round % 4 == 0;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(sparse && random() % 50 != 0 ? 'x' : alphabet[random() % 9]);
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

// The 64-position form marks the positions the one-position test takes, at
// every start and end, the last 64 bytes of a document included.
TEST(TagEventBits, MarksWhatTheOnePositionTestTakes) {
  using At = ByteSet<'>'>;
  using AfterOpen = ByteSet<'!', 't', '/'>;
  using Ahead = ByteSet<'-'>;
  std::mt19937 random(12);
  const char alphabet[] = "<>t!/-xa";
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 200));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(alphabet[random() % 8]);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t base = 0; base <= n; ++base) {
      for (const std::uint32_t to : {n, base + (n - base) / 2, base + (n - base) / 3}) {
        std::uint64_t expected = 0;
        for (std::uint32_t p = base; p < to && p - base < 64; ++p) {
          if (IsTagEvent<At, AfterOpen, Ahead>(bytes.data(), p, to)) expected |= std::uint64_t{1} << (p - base);
        }
        EXPECT_EQ((TagEventBits<At, AfterOpen, Ahead>(bytes.data(), base, to)), expected) << round << " " << base;
      }
    }
  }
  // Worked out by hand: in "<t>-<x", the '<' before 't' (bit 0), the '>'
  // (bit 2) and the '>' before '-' (bit 2 again); the '<' before 'x' is no
  // event, and a '<' in the last position has nothing behind it.
  const std::uint8_t text[] = {'<', 't', '>', '-', '<', 'x', '<'};
  EXPECT_EQ((TagEventBits<At, AfterOpen, Ahead>(text, 0, 7)), 0b101u);
  EXPECT_EQ((TagEventBits<At, AfterOpen, Ahead>(text, 1, 7)), 0b10u);
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

// Positions near the top of the 32-bit range, where `from + 16` would wrap:
// a few real bytes that end exactly at `to`, addressed as the last bytes of
// a document of `to` bytes. Every search must stay inside [from, to), give
// what the plain loop gives, and never start again from position 0 (which
// lies far outside the real bytes).
class NearTheTop {
 public:
  static constexpr std::uint32_t kRealBytes = 160;

  NearTheTop(std::uint32_t to, const std::vector<std::uint8_t>& pattern)
      : to_(to), first_(to - kRealBytes), bytes_(pattern.begin(), pattern.begin() + kRealBytes) {}

  // The document as the searches see it: position p is bytes_[p - first_].
  // Formed through an integer so that no pointer leaves its object.
  const std::uint8_t* Doc() const {
    return reinterpret_cast<const std::uint8_t*>(reinterpret_cast<std::uintptr_t>(bytes_.data()) - first_);
  }
  std::uint32_t First() const { return first_; }
  std::uint32_t To() const { return to_; }

  template <std::uint8_t... kBytes>
  std::uint32_t Plain(std::uint32_t from) const {
    while (from < to_ && !((bytes_[from - first_] == kBytes) || ...)) ++from;
    return from;
  }

 private:
  std::uint32_t to_;
  std::uint32_t first_;
  std::vector<std::uint8_t> bytes_;
};

// Documents of 0xFFFFFFEE to 0xFFFFFFFF bytes: the loaded lengths of the
// largest inputs that are let in.
std::vector<std::uint32_t> LengthsNearTheTop() {
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t to = 0xFFFFFFEEu; to != 0; ++to) lengths.push_back(to);
  return lengths;
}

std::vector<std::vector<std::uint8_t>> PatternsNearTheTop() {
  std::vector<std::vector<std::uint8_t>> patterns;
  patterns.emplace_back(NearTheTop::kRealBytes, 0);    // nothing to find: the search runs to the end
  patterns.emplace_back(NearTheTop::kRealBytes, 'x');
  std::mt19937 random(23);
  for (int k = 0; k < 3; ++k) {
    std::vector<std::uint8_t> p(NearTheTop::kRealBytes);
    for (auto& b : p) b = static_cast<std::uint8_t>("<>-x!c1 "[random() % 8]);
    patterns.push_back(p);
  }
  return patterns;
}

TEST(ByteSearchNearTheTop, StaysInsideTheDocumentAtEveryLengthAndStart) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs addresses wider than 32 bits";
  using At = ByteSet<'>', 'c'>;
  using AfterOpen = ByteSet<'!'>;
  using Ahead = ByteSet<'-'>;
  for (const std::vector<std::uint8_t>& pattern : PatternsNearTheTop()) {
    for (const std::uint32_t to : LengthsNearTheTop()) {
      const NearTheTop t(to, pattern);
      const std::uint8_t* doc = t.Doc();
      for (std::uint32_t from = t.First(); from <= to && from >= t.First(); ++from) {
        ASSERT_EQ((FindAnyOf<'<'>(doc, from, to)), t.Plain<'<'>(from)) << to << " " << from;
        ASSERT_EQ((FindAnyOf<'<', '>'>(doc, from, to)), (t.Plain<'<', '>'>(from))) << to << " " << from;
        ASSERT_EQ((FindAnyOfPortable<'-'>(doc, from, to)), t.Plain<'-'>(from)) << to << " " << from;
        std::uint32_t event = from;
        while (event < to && !IsTagEvent<At, AfterOpen, Ahead>(doc, event, to)) ++event;
        ASSERT_EQ((FindTagEvent<At, AfterOpen, Ahead>(doc, from, to)), event) << to << " " << from;
        ASSERT_EQ((FindTagEventPortable<At, AfterOpen, Ahead>(doc, from, to)), event) << to << " " << from;
        std::uint32_t decisive = from;
        while (decisive < to && !IsByteOrInRange<'-', '<', '>'>(t.Doc()[decisive])) ++decisive;
        ASSERT_EQ((FindByteOrRange<'-', '<', '>'>(doc, from, to)), decisive) << to << " " << from;
        std::uint32_t other = from;
        while (other < to && doc[other] == pattern[0]) ++other;
        if (pattern[0] == 0) {
          ASSERT_EQ(FindOtherThan<0>(doc, from, to), other) << to << " " << from;
          ASSERT_EQ(FindOtherThanPortable<0>(doc, from, to), other) << to << " " << from;
        } else if (pattern[0] == 'x') {
          ASSERT_EQ(FindOtherThan<'x'>(doc, from, to), other) << to << " " << from;
          ASSERT_EQ(FindOtherThanPortable<'x'>(doc, from, to), other) << to << " " << from;
        }
        if (from == to) break;  // `to` may be 0xFFFFFFFF: no position behind it
      }
    }
  }
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

// A byte or a range, against the plain loop, on bytes at and around the
// bounds (0x1B, 0x7F, 0x80, 0xA0, 0xA1, 0xFF), dense and sparse.
TEST(FindByteOrRange, AgreesWithThePlainLoop) {
  std::mt19937 random(29);
  const std::uint8_t near[] = {0x1A, 0x1B, 0x1C, 0x7F, 0x80, 0x90, 0xA0, 0xA1, 0xFF, 'x'};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> d(static_cast<std::size_t>(random() % 300));
    const unsigned spread = round % 3 == 0 ? 200 : 10;
    for (auto& b : d) {
      const unsigned r = random() % spread;
      b = r < 10 ? near[r] : 'x';
    }
    const auto n = static_cast<std::uint32_t>(d.size());
    for (std::uint32_t from = 0; from <= n; ++from) {
      std::uint32_t plain = from;
      while (plain < n && d[plain] != 0x1B && !(d[plain] >= 0x80 && d[plain] <= 0xA0)) ++plain;
      ASSERT_EQ((FindByteOrRange<0x1B, 0x80, 0xA0>(d.data(), from, n)), plain) << round << " " << from;
    }
  }
}

// A folded range holds both cases of its letters and its own bytes, and
// nothing else: 'b' to 't' with '!' and '/' is 'B' to 'T', 'b' to 't', '!'
// and '/'. The many-bytes forms (70 bytes) and the one-position form (4)
// mark a '<' before each of them alone.
TEST(FoldedRangeSet, HoldsBothCasesOfItsLettersAndItsOwnBytes) {
  using Set = FoldedRangeSet<'b', 't', '!', '/'>;
  for (int b = 0; b < 256; ++b) {
    const bool held = (b >= 'B' && b <= 'T') || (b >= 'b' && b <= 't') || b == '!' || b == '/';
    for (const std::uint32_t n : {70u, 4u}) {
      std::vector<std::uint8_t> doc(n, 'x');
      doc[0] = '<';
      doc[1] = static_cast<std::uint8_t>(b);
      EXPECT_EQ((TagEventBits<ByteSet<>, Set, ByteSet<>>(doc.data(), 0, n)), held ? 1u : 0u) << b << " " << n;
      EXPECT_EQ((FindTagEvent<ByteSet<>, Set, ByteSet<>>(doc.data(), 0, n)), held ? 0u : n) << b << " " << n;
      EXPECT_EQ((FindTagEventPortable<ByteSet<>, Set, ByteSet<>>(doc.data(), 0, n)), held ? 0u : n) << b;
    }
  }
}

}  // namespace
}  // namespace vormik
