// TagPairs, the matching of opening and end tags across nesting levels that
// the removal walks share. Its storage is kept by the thread from one
// TagPairs to the next: a TagPairs that follows others, however they ended
// and however many were alive at once, starts as a fresh one and commits
// the same pairs.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/scanner.h"
#include "support/cases.h"

namespace vormik {
namespace {

// Events written one byte each: '(' opens a removable tag, '[' one that is
// not, ')' and ']' are end tags. Each tag is its own byte, so a pair opened
// at i and closed at j is the record i, i, j, j.
struct PairCase {
  const char* why;
  const char* events;
  std::uint32_t levels;
  std::vector<std::array<std::uint32_t, 4>> records;  // openStart, openEnd, closeStart, closeEnd, in order
};

const PairCase kPairCases[] = {
    {"one pair", "()", 0xFFFFFFFFu, {{0, 0, 1, 1}}},
    {"an inner pair is held until the outer one closes, and goes first", "(())", 0xFFFFFFFFu,
     {{1, 1, 2, 2}, {0, 0, 3, 3}}},
    {"a pair inside one that never closes is never committed", "(()", 0xFFFFFFFFu, {}},
    {"inside a tag that is not removable a pair goes when it closes", "[()]", 0xFFFFFFFFu, {{1, 1, 2, 2}}},
    {"an end tag with nothing open closes nothing", ")()", 0xFFFFFFFFu, {{1, 1, 2, 2}}},
    {"the records of the first pass only", "(())()", 1, {{0, 0, 3, 3}, {4, 4, 5, 5}}},
    {"the records of the first two passes", "((()))", 2, {{1, 1, 4, 4}, {0, 0, 5, 5}}},
};

// Feeds the events to pairs, the first at position `first`, and gives the
// records committed.
std::vector<std::array<std::uint32_t, 4>> Feed(TagPairs& pairs, std::string_view events, std::uint32_t first = 0) {
  std::array<TagRange, 64> slots{};
  std::array<std::uint8_t, 64> mask{};
  RangeList ranges;
  ranges.slots = slots.data();
  ranges.room = static_cast<std::uint32_t>(slots.size());
  ranges.mask = mask.data();
  ranges.length = static_cast<std::uint32_t>(mask.size());
  ranges.capacity = static_cast<std::uint32_t>(slots.size());
  const std::uint64_t committed_before = pairs.committed();
  for (std::uint32_t k = 0; k < events.size(); ++k) {
    const std::uint32_t i = first + k;
    if (events[k] == '(' || events[k] == '[') {
      pairs.Open(i, events[k] == '(');
      pairs.OpenEnds(i);
    } else {
      pairs.Close(i, i, ranges);
    }
  }
  std::vector<std::array<std::uint32_t, 4>> records;
  for (std::uint32_t r = 0; r < ranges.held; ++r) {
    const TagRange& s = slots[r];
    EXPECT_EQ(s.dropOpen, 1u);
    EXPECT_EQ(s.dropClose, 1u);
    records.push_back({s.openStart, s.openEnd, s.closeStart, s.closeEnd});
  }
  EXPECT_EQ(pairs.committed() - committed_before, records.size());
  return records;
}

// A deep nesting left open, with closed pairs held inside it and a chain
// noted: storage with room, and state that a later TagPairs must not see.
void LeaveUnfinished(TagPairs& pairs) {
  std::string events(3000, '(');
  events += "()()()[[";
  Feed(pairs, events);
  pairs.FollowChain(7);
}

void ExpectFresh(const TagPairs& pairs) {
  EXPECT_EQ(pairs.OpenCount(), 0u);
  EXPECT_EQ(pairs.InnermostLevel(), 0u);
  EXPECT_EQ(pairs.ChainLinks(), 0u);
  EXPECT_EQ(pairs.committed(), 0u);
}

TEST(TagPairs, CommitsThePairsOfTheFirstPasses) {
  testing::ForEachCase(kPairCases, [](const PairCase& c) {
    TagPairs pairs(c.levels);
    EXPECT_EQ(Feed(pairs, c.events), c.records);
  });
}

TEST(TagPairs, StartFreshAfterOthersEndedUnfinished) {
  // More TagPairs alive at once than the thread keeps, all left unfinished.
  {
    std::array<TagPairs, 20> earlier;
    for (TagPairs& pairs : earlier) LeaveUnfinished(pairs);
  }
  testing::ForEachCase(kPairCases, [](const PairCase& c) {
    {
      TagPairs pairs(c.levels);
      ExpectFresh(pairs);
      EXPECT_EQ(Feed(pairs, c.events), c.records);
      LeaveUnfinished(pairs);
    }
    // Ten at once, set up as the form walk sets up its kinds, each fed in
    // turn after the one before it was left unfinished.
    std::array<TagPairs, 10> kinds;
    for (TagPairs& kind : kinds) kind = TagPairs(c.levels);
    for (TagPairs& kind : kinds) {
      ExpectFresh(kind);
      EXPECT_EQ(Feed(kind, c.events), c.records);
      LeaveUnfinished(kind);
    }
  });
}

TEST(TagPairs, CopiesAndMovesCarryWhatIsOpen) {
  TagPairs first;
  LeaveUnfinished(first);
  TagPairs pairs;
  EXPECT_TRUE(Feed(pairs, "((").empty());
  TagPairs copy(pairs);
  TagPairs moved(std::move(pairs));
  ExpectFresh(pairs);
  const std::vector<std::array<std::uint32_t, 4>> closed = {{1, 1, 2, 2}, {0, 0, 3, 3}};
  EXPECT_EQ(Feed(copy, "))", 2), closed);
  EXPECT_EQ(Feed(moved, "))", 2), closed);
  TagPairs assigned;
  assigned = copy;
  EXPECT_EQ(assigned.committed(), 2u);
  EXPECT_EQ(assigned.OpenCount(), 0u);
}

}  // namespace
}  // namespace vormik
