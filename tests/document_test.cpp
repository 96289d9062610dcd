// The document a core takes: the room it may write and grow, the two
// buffers it exchanges, and the outcomes a core returns.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "frame/document.h"
#include "frame/filter_run.h"
#include "frame/platform.h"

namespace vormik {
namespace {

struct Buffers {
  std::array<std::uint8_t, 6> text{'a', 'b', 'c', 'd', 0, 0};
  std::array<std::uint8_t, 8> result{};
};

TEST(Document, TheResultIsTheRoomWhileItHoldsTheOutput) {
  Buffers b;
  Document document(b.text.data(), 6, b.result.data(), 8);
  EXPECT_EQ(document.own_length(), 4u);
  EXPECT_EQ(document.Room(0), b.result.data());
  EXPECT_EQ(document.Room(8), b.result.data());
  EXPECT_EQ(document.result(), b.result.data());
  EXPECT_EQ(document.result_size(), 8u);
}

TEST(Document, ALongerOutputGetsAZeroFilledRoomThatTheDocumentGivesBack) {
  Buffers b;
  const long blocks = platform::CurrentCounts().live_blocks;
  {
    Document document(b.text.data(), 6, b.result.data(), 8);
    std::uint8_t* grown = document.Room(9);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, b.result.data());
    EXPECT_EQ(document.result(), grown);
    EXPECT_EQ(document.result_size(), 9u);
    for (std::uint32_t k = 0; k < 9; ++k) EXPECT_EQ(grown[k], 0) << k;
    EXPECT_EQ(platform::CurrentCounts().live_blocks, blocks + 1);
    // A second, longer room replaces the first one.
    EXPECT_NE(document.Room(20), nullptr);
    EXPECT_EQ(document.result_size(), 20u);
    EXPECT_EQ(platform::CurrentCounts().live_blocks, blocks + 1);
  }
  EXPECT_EQ(platform::CurrentCounts().live_blocks, blocks);
}

TEST(Document, NoRoomLeavesTheResultAsItWas) {
  Buffers b;
  Document document(b.text.data(), 6, b.result.data(), 8);
  // Too long for a 32-bit length.
  EXPECT_EQ(document.Room(0x100000000ull), nullptr);
  // A buffer that cannot be allocated.
  platform::FaultPlan plan;
  plan.fail_at[static_cast<int>(platform::Call::kAllocate)] = 1;
  platform::InstallFaultPlan(plan);
  EXPECT_EQ(document.Room(9), nullptr);
  platform::ClearFaultPlan();
  EXPECT_EQ(document.result(), b.result.data());
  EXPECT_EQ(document.result_size(), 8u);
}

TEST(Document, AnExchangeTradesTheBuffersAndTheirSizes) {
  Buffers b;
  Document document(b.text.data(), 6, b.result.data(), 8);
  EXPECT_FALSE(document.exchanged());
  document.Exchange(5);
  EXPECT_EQ(document.text(), b.result.data());
  EXPECT_EQ(document.loaded(), 5u);
  EXPECT_EQ(document.result(), b.text.data());
  EXPECT_EQ(document.result_size(), 6u);
  EXPECT_TRUE(document.exchanged());
  // The result room of the second exchange is the first result buffer, of
  // its own size, whatever length the document had there.
  document.Exchange(4);
  EXPECT_EQ(document.text(), b.text.data());
  EXPECT_EQ(document.loaded(), 4u);
  EXPECT_EQ(document.result(), b.result.data());
  EXPECT_EQ(document.result_size(), 8u);
  EXPECT_FALSE(document.exchanged());
}

TEST(FilterRun, EachOutcomeHasItsOwnConstructor) {
  struct Case {
    const char* why;
    FilterRun run;
    bool ok;
    std::uint32_t length;
    std::int32_t value;
  };
  const Case cases[] = {
      {"written, the value 1 unless given", FilterRun::Written(7), true, 7, 1},
      {"written with a value of its own", FilterRun::Written(3, -1), true, 3, -1},
      {"written empty", FilterRun::Written(0, 0), true, 0, 0},
      {"a value found, nothing written", FilterRun::Found(2), true, 0, 2},
      {"refused", FilterRun::Refused(), false, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run.ok(), c.ok) << c.why;
    EXPECT_EQ(c.run.length(), c.length) << c.why;
    EXPECT_EQ(c.run.value(), c.value) << c.why;
  }
}

}  // namespace
}  // namespace vormik
