// The one-ahead scans' cursor (frame/ahead_cursor.h) against the
// searches it stands for, in both states, at every position and in every
// order the scans ask in: forward by one, by jumps, and back into a window.
#include "frame/ahead_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/cases.h"

namespace vormik {
namespace {

// The plain loops: outside a tag the next '<' or '&'; inside one the next p
// with a '<' followed by '!', 'b' or 'B' there, or a '-' or '>' behind p.
std::uint32_t PlainOutside(const std::vector<std::uint8_t>& d, std::uint32_t i) {
  while (i < d.size() && d[i] != '<' && d[i] != '&') ++i;
  return i;
}

std::uint32_t PlainInside(const std::vector<std::uint8_t>& d, std::uint32_t i) {
  const auto n = static_cast<std::uint32_t>(d.size());
  for (; i < n; ++i) {
    if (i + 1 >= n) continue;
    const std::uint8_t next = d[i + 1];
    if (next == '-' || next == '>') return i;
    if (d[i] == '<' && (next == '!' || next == 'b' || next == 'B')) return i;
  }
  return n;
}

using Cursor = AheadCursor<ByteSet<'<', '&'>, ByteSet<>, LiteralSeconds<'b', 'B'>>;

TEST(AheadCursor, AgreesWithThePlainLoopsInEveryOrderOfAsking) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    // Up to 400 bytes: several windows of 64, and the end where none fits.
    std::vector<std::uint8_t> d(static_cast<std::size_t>(random() % 400));
    for (auto& b : d) {
      const unsigned r = random() % (round % 3 == 0 ? 300 : 30);
      // The bytes the searches look for, now and then; near misses otherwise.
      static constexpr char kHits[] = "<>-&!b";
      b = r < 6 ? static_cast<std::uint8_t>(kHits[r]) : static_cast<std::uint8_t>("=?;\x80 aB"[r % 7]);
    }
    const auto n = static_cast<std::uint32_t>(d.size());
    // Every position in order, both states asked at each.
    Cursor forward(d.data(), n);
    for (std::uint32_t i = 0; i <= n; ++i) {
      ASSERT_EQ(forward.Next(i, false), PlainOutside(d, i)) << "round " << round << " at " << i;
      ASSERT_EQ(forward.Next(i, true), PlainInside(d, i)) << "round " << round << " at " << i;
    }
    // Random jumps, forward and back, in a random state.
    Cursor jumping(d.data(), n);
    for (int k = 0; k < 200; ++k) {
      const std::uint32_t i = n == 0 ? 0 : static_cast<std::uint32_t>(random() % (n + 1));
      const bool in_tag = (random() & 1) != 0;
      ASSERT_EQ(jumping.Next(i, in_tag), in_tag ? PlainInside(d, i) : PlainOutside(d, i))
          << "round " << round << " at " << i << (in_tag ? " in a tag" : " outside");
    }
  }
}


// A '<' followed by bytes of given sets: the window, its search and, for one
// set, the tag-event search it stands in for.
struct OpenCase {
  const char* why;
  std::uint32_t n;  // the document's length; the buffer holds `behind` past it
  std::vector<std::pair<std::uint32_t, std::string>> placed;  // the rest is '.'
  std::string behind;  // bytes at n and after, which belong to no set
  std::vector<std::uint32_t> hits;
};

std::vector<std::uint8_t> Build(const OpenCase& c) {
  std::vector<std::uint8_t> d(c.n, '.');
  for (const auto& [at, bytes] : c.placed) {
    for (std::size_t k = 0; k < bytes.size(); ++k) d[at + k] = static_cast<std::uint8_t>(bytes[k]);
  }
  d.insert(d.end(), c.behind.begin(), c.behind.end());
  // The zero bytes a loaded document has behind it.
  d.push_back(0);
  d.push_back(0);
  return d;
}

// Every position asked in order, and the walk from one hit to the next.
template <class Window, class FindFrom>
void ExpectOpenHits(const OpenCase& c, FindFrom&& find) {
  const std::vector<std::uint8_t> d = Build(c);
  Window forward(d.data(), c.n);
  for (std::uint32_t i = 0; i <= c.n; ++i) {
    std::uint32_t expected = c.n;
    for (const std::uint32_t h : c.hits) {
      if (h >= i) {
        expected = h;
        break;
      }
    }
    ASSERT_EQ(forward.Next(i), expected) << "asked at " << i;
    ASSERT_EQ(find(d.data(), i, c.n), expected) << "searched from " << i;
  }
  Window walking(d.data(), c.n);
  std::vector<std::uint32_t> walked;
  for (std::uint32_t i = walking.Next(0); i < c.n; i = walking.Next(i + 1)) walked.push_back(i);
  EXPECT_EQ(walked, c.hits);
}

using testing::ForEachCase;

using BreakSeconds = ByteSet<'b', 'B'>;

TEST(OpenFollowedWindow, FindsALessThanFollowedByASecond) {
  // Windows of 64 are loaded where 65 bytes are left; the last bytes are
  // searched one by one.
  const OpenCase cases[] = {
      {"a hit at lane 0", 130, {{0, "<b"}}, "", {0}},
      {"a hit at lane 63, its second byte in the next window", 130, {{63, "<B"}}, "", {63}},
      {"a hit at the last lane of the second window", 200, {{127, "<b"}}, "", {127}},
      {"a '<' at lane 63 followed by another", 200, {{63, "<<b"}}, "", {64}},
      {"other seconds and lone bytes make no hit", 200, {{5, "<a<"}, {9, "b<"}, {40, "<!<B"}}, "", {42}},
      {"hits side by side in one window", 130, {{10, "<b<B<b"}, {20, "<<bb"}}, "", {10, 12, 14, 21}},
      {"hits in three windows", 200, {{3, "<b"}, {70, "<B"}, {150, "<b"}}, "", {3, 70, 150}},
      {"a hit at the end of the text, where no window fits", 130, {{128, "<b"}}, "", {128}},
      {"a '<' as the last byte, its second behind the text", 130, {{129, "<"}}, "b", {}},
      {"a short text", 5, {{1, "<b"}, {4, "<"}}, "B", {1}},
      {"an empty text", 0, {}, "<b", {}},
  };
  ForEachCase(cases, [](const OpenCase& c) {
    ExpectOpenHits<OpenFollowedWindow<BreakSeconds>>(
        c, [](const std::uint8_t* d, std::uint32_t i, std::uint32_t n) { return FindOpenFollowedBy<BreakSeconds>(d, i, n); });
    ExpectOpenHits<OpenFollowedWindow<BreakSeconds>>(c, [](const std::uint8_t* d, std::uint32_t i, std::uint32_t n) {
      return FindOpenFollowedByPortable<BreakSeconds>(d, i, n);
    });
    // The same positions as the tag-event search with a '<' followed by one
    // of the set and nothing else.
    ExpectOpenHits<OpenFollowedWindow<BreakSeconds>>(c, [](const std::uint8_t* d, std::uint32_t i, std::uint32_t n) {
      return FindTagEvent<ByteSet<>, BreakSeconds, ByteSet<>>(d, i, n);
    });
  });
}

using BodySeconds = ByteSet<'b', 'B'>;
using BodyThirds = ByteSet<'o', 'O'>;

TEST(OpenFollowedWindow, FindsALessThanFollowedByASecondAndAThird) {
  const OpenCase cases[] = {
      {"a hit at lane 0", 131, {{0, "<bO"}}, "", {0}},
      {"a hit at lane 62, its third byte in the next window", 131, {{62, "<Bo"}}, "", {62}},
      {"a hit at lane 63, both bytes behind it in the next window", 200, {{63, "<bo"}}, "", {63}},
      {"a second without its third makes no hit", 200, {{4, "<bx"}, {10, "<ob"}, {20, "<b<bo"}}, "", {22}},
      {"a hit at the end of the text", 131, {{128, "<bo"}}, "", {128}},
      {"a third behind the text", 131, {{129, "<b"}}, "o", {}},
      {"a '<' as the last byte", 131, {{130, "<"}}, "bo", {}},
  };
  ForEachCase(cases, [](const OpenCase& c) {
    ExpectOpenHits<OpenFollowedWindow<BodySeconds, BodyThirds>>(c, [](const std::uint8_t* d, std::uint32_t i, std::uint32_t n) {
      return FindOpenFollowedBy<BodySeconds, BodyThirds>(d, i, n);
    });
    ExpectOpenHits<OpenFollowedWindow<BodySeconds, BodyThirds>>(c, [](const std::uint8_t* d, std::uint32_t i, std::uint32_t n) {
      return FindOpenFollowedByPortable<BodySeconds, BodyThirds>(d, i, n);
    });
  });
}

// The plain loop of a '<' followed by 'b' or 'B' and, with `third`, an 'o'
// or 'O'.
std::uint32_t PlainOpen(const std::vector<std::uint8_t>& d, std::uint32_t i, bool third) {
  const auto n = static_cast<std::uint32_t>(d.size());
  const std::uint32_t need = third ? 3 : 2;
  for (; i < n; ++i) {
    if (n - i < need || d[i] != '<' || (d[i + 1] | 0x20) != 'b') continue;
    if (!third || (d[i + 2] | 0x20) == 'o') return i;
  }
  return n;
}

TEST(OpenFollowedWindow, AgreesWithThePlainLoopInEveryOrderOfAsking) {
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> d(static_cast<std::size_t>(random() % 400));
    // Dense in the bytes sought in even rounds, sparse in odd ones.
    for (auto& b : d) {
      const unsigned r = random() % (round % 2 == 0 ? 8 : 40);
      b = r < 8 ? static_cast<std::uint8_t>("<<bBoOx."[r]) : '.';
    }
    const auto n = static_cast<std::uint32_t>(d.size());
    OpenFollowedWindow<BodySeconds> seconds(d.data(), n);
    OpenFollowedWindow<BodySeconds, BodyThirds> thirds(d.data(), n);
    for (int k = 0; k < 300; ++k) {
      const std::uint32_t i = n == 0 ? 0 : static_cast<std::uint32_t>(random() % (n + 1));
      ASSERT_EQ(seconds.Next(i), PlainOpen(d, i, false)) << "round " << round << " at " << i;
      ASSERT_EQ(thirds.Next(i), PlainOpen(d, i, true)) << "round " << round << " at " << i;
    }
  }
}

}  // namespace
}  // namespace vormik
