// The LiteralScans switch (frame/tag_tracking.h) belongs to the thread that
// sets it: a thread sees its own setting and no other thread's, whatever
// the others do meanwhile, and setting it twice is setting it once.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "frame/tag_tracking.h"

namespace vormik {
namespace {

// What LiteralScans reads on a new thread after `work` ran there.
bool OnAnotherThread(const std::function<void()>& work = [] {}) {
  bool seen = true;
  std::thread([&] {
    work();
    seen = LiteralScans;
  }).join();
  return seen;
}

class LiteralScansPerThread : public ::testing::Test {
 protected:
  void TearDown() override { LiteralScans = false; }
};

TEST_F(LiteralScansPerThread, IsOffUntilTheThreadSetsIt) {
  EXPECT_FALSE(LiteralScans);
  EXPECT_FALSE(OnAnotherThread());
}

TEST_F(LiteralScansPerThread, OneThreadsSettingIsNotAnothers) {
  LiteralScans = true;
  EXPECT_TRUE(LiteralScans);
  EXPECT_FALSE(OnAnotherThread()) << "a new thread saw this thread's switch";
  // Another thread switching its own on and off leaves this one on.
  EXPECT_FALSE(OnAnotherThread([] {
    LiteralScans = true;
    LiteralScans = false;
  }));
  EXPECT_TRUE(LiteralScans);
  // One that switches its own on sees it on, and this one stays as it is.
  EXPECT_TRUE(OnAnotherThread([] { LiteralScans = true; }));
  EXPECT_TRUE(LiteralScans);
  LiteralScans = false;
  EXPECT_FALSE(LiteralScans);
  EXPECT_FALSE(OnAnotherThread());
}

TEST_F(LiteralScansPerThread, ReadsAsTheLastValueSet) {
  const bool settings[][3] = {{true, true, false}, {false, true, true}, {true, false, false}, {false, false, true}};
  for (const auto& sequence : settings) {
    for (const bool on : sequence) LiteralScans = on;
    const bool last = sequence[2];
    const bool copy = LiteralScans;
    EXPECT_EQ(copy, last);
    EXPECT_FALSE(OnAnotherThread());
  }
}

}  // namespace
}  // namespace vormik
