// The one-ahead scans' cursor (frame/ahead_cursor.h) against the
// searches it stands for, in both states, at every position and in every
// order the scans ask in: forward by one, by jumps, and back into a window.
#include "frame/ahead_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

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

}  // namespace
}  // namespace vormik
