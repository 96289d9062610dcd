// The in-memory calls when copying their output out runs out of memory: the
// call gives back the thread's document (exports/runners.h, RunSteps) or its
// own buffers (exports/own_buffers.cpp) as on any other way out, so that
// nothing stays allocated and the next call on the thread starts from free
// buffers.
//
// This executable replaces the global operator new so that a test can make
// one allocation of a given size throw std::bad_alloc on its own thread.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "frame/document_io.h"
#include "frame/platform.h"
#include "vormik.h"
#include "vormik.hpp"

namespace {

// The next allocation of exactly this many bytes on this thread throws (0:
// none); `failed` counts the allocations made to fail.
thread_local std::size_t fail_size = 0;
thread_local int failed = 0;

void* Allocate(std::size_t size) {
  if (size != 0 && size == fail_size) {
    fail_size = 0;
    ++failed;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace vormik {
namespace {

std::vector<std::uint8_t> Of(const std::string& text) { return {text.begin(), text.end()}; }

// Each large output below has 100,003 bytes, a size that no other
// allocation of its call has.
constexpr std::size_t kTextLength = 100003;
const std::string kText(kTextLength, 'x');

// A marquee around the text: the output is the text alone.
const std::vector<std::uint8_t> kLarge = Of("<marquee>" + kText + "</marquee>");
const std::vector<std::uint8_t> kSmall = Of("a<marquee>b</marquee>c");
const std::vector<std::uint8_t> kSmallOutput = Of("abc");
// The text alone (made here: the test's own copies must not take the
// failing allocation).
const std::vector<std::uint8_t> kPlain = Of(kText);

// The thread holds no document between calls.
void ExpectNoDocument(const char* why) {
  EXPECT_EQ(SourceText, nullptr) << why;
  EXPECT_EQ(ResultText, nullptr) << why;
  EXPECT_EQ(SourceSize, 0u) << why;
  EXPECT_EQ(ResultSize, 0u) << why;
}

// Where a call's buffers come from.
enum class Blocks { kKept, kFresh };

class OutputCopy : public ::testing::TestWithParam<Blocks> {
 protected:
  // With a fault plan (one that fails nothing) every call takes fresh blocks
  // and the seam counts them; without one the thread's kept blocks serve.
  void SetUp() override {
    failed = 0;
    if (GetParam() == Blocks::kFresh) platform::InstallFaultPlan(platform::FaultPlan{});
  }
  void TearDown() override {
    fail_size = 0;
    platform::ClearFaultPlan();
  }
  // Kept blocks are not counted as live between calls; every other block is.
  static void ExpectNothingLive(const char* why) { EXPECT_EQ(platform::CurrentCounts().live_blocks, 0) << why; }
};

// One in-memory call on a large document whose output's copy fails, then the
// same call on a small one, then the large one again with memory to spare.
struct CopyCase {
  const char* why;
  std::function<Output(bool large)> call;
  std::vector<std::uint8_t> small_output;
  std::vector<std::uint8_t> large_output;
  // The size of the output's own allocation, the one made to fail.
  std::size_t output_allocation = kTextLength;
};

const CopyCase kCopyCases[] = {
    {"a core's runner (the marquee)",
     [](bool large) { return DeleteMarqueeTag(large ? kLarge : kSmall); }, kSmallOutput, kPlain},
    // A page without a table is its own repair. It is repaired in the
    // output's vector, which holds the closing zeros behind it meanwhile.
    {"the column spans, in the output's own vector",
     [](bool large) { return large ? CheckColSpan(kPlain) : CheckColSpan(Of("<p>")); }, Of("<p>"), kPlain,
     kTextLength + kClosingZeros},
    // The second page from its "<head" up to its "</html>" takes the place
    // of the first one's "</html>", which then closes the joined text: 6 +
    // 99,983 + 7 + 7 bytes.
    {"the union, in buffers of its own",
     [](bool large) {
       return UnionHtml(Of("<html>" + (large ? std::string(kTextLength - 20, 'x') : "a") + "</html>"),
                        Of(" <head>H</html>"));
     },
     Of("<html>a<head>H</html>"), Of("<html>" + std::string(kTextLength - 20, 'x') + "<head>H</html>")},
};

TEST_P(OutputCopy, TheOutputsCopyRunningOutOfMemoryGivesTheBuffersBack) {
  for (const CopyCase& c : kCopyCases) {
    SCOPED_TRACE(c.why);
    failed = 0;
    fail_size = c.output_allocation;
    EXPECT_THROW(c.call(true), std::bad_alloc);
    ASSERT_EQ(failed, 1) << "the output's copy was not the allocation that failed";
    ExpectNoDocument("after the failed copy");
    ExpectNothingLive("after the failed copy");

    // The next call on the thread.
    const Output next = c.call(false);
    EXPECT_TRUE(next.written);
    EXPECT_EQ(next.bytes, c.small_output);
    ExpectNoDocument("after the next call");
    ExpectNothingLive("after the next call");

    const Output again = c.call(true);
    EXPECT_TRUE(again.written);
    EXPECT_EQ(again.bytes, c.large_output);
    ExpectNothingLive("after the large call again");
  }
}

// RunSteps takes the failed copy of the last output as its step's failure.
TEST_P(OutputCopy, TheStepsLastCopyRunningOutOfMemoryFailsTheStep) {
  const FilterStep steps[] = {FilterStep::Of(FilterStep::kDeleteNothingEndTag),
                              FilterStep::Of(FilterStep::kDeleteMarqueeTag)};
  fail_size = kTextLength;
  const StepsOutput failed_run = RunSteps(kLarge, steps);
  ASSERT_EQ(failed, 1) << "the last output's copy was not the allocation that failed";
  EXPECT_FALSE(failed_run.written);
  EXPECT_EQ(failed_run.failed_step, 1u);
  EXPECT_EQ(failed_run.values.size(), 1u);
  ExpectNoDocument("after the failed copy");
  ExpectNothingLive("after the failed copy");

  const StepsOutput next = RunSteps(kSmall, steps);
  EXPECT_TRUE(next.written);
  EXPECT_EQ(next.bytes, kSmallOutput);
  ExpectNoDocument("after the next call");
  ExpectNothingLive("after the next call");
}

TEST_P(OutputCopy, TheCEntryReportsTheFailedCopyAndTheNextCallRuns) {
  std::int32_t value = 0;
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  fail_size = kTextLength;
  EXPECT_EQ(vormik_filter("fHtmlDeleteMarqueeTag", kLarge.data(), kLarge.size(), nullptr, 0, nullptr, nullptr, 0,
                          &value, &output, &length),
            VORMIK_STATUS_NO_MEMORY);
  ASSERT_EQ(failed, 1) << "the output's copy was not the allocation that failed";
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(length, 0u);
  ExpectNoDocument("after the failed copy");
  ExpectNothingLive("after the failed copy");

  ASSERT_EQ(vormik_filter("fHtmlDeleteMarqueeTag", kSmall.data(), kSmall.size(), nullptr, 0, nullptr, nullptr, 0,
                          &value, &output, &length),
            VORMIK_STATUS_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(output, output + length), kSmallOutput);
  vormik_free(output);
  ExpectNoDocument("after the next call");
  ExpectNothingLive("after the next call");
}

INSTANTIATE_TEST_SUITE_P(Blocks, OutputCopy, ::testing::Values(Blocks::kKept, Blocks::kFresh),
                         [](const ::testing::TestParamInfo<Blocks>& info) {
                           return std::string(info.param == Blocks::kFresh ? "Fresh" : "Kept");
                         });

}  // namespace
}  // namespace vormik
