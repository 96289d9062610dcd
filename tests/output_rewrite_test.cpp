// Writing a result over an output, by the state the output is in before the
// call: which platform calls the write makes (an output with no bytes is
// neither reserved nor backed up, only a longer one is cut), and that each
// of those calls failing gives 0 and leaves the output as it was. The close
// is one of them: a file system that writes behind reports a write error
// only there.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/document_io.h"
#include "frame/platform.h"
#include "support/faults.h"
#include "support/files.h"

namespace vormik {
namespace {

using platform::Call;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Short;
using testing::ToString;
using testing::WriteFile;

const std::string kNewBytes = "NEW-BYTES-0123456789";

std::int32_t Save(const std::string& path) {
  return SaveResult(path.c_str(), reinterpret_cast<const std::uint8_t*>(kNewBytes.data()),
                    static_cast<std::uint32_t>(kNewBytes.size()));
}

// An output before the call, and the calls that writing the 20 new bytes
// over it makes.
struct OutputCase {
  const char* why;
  bool exists;
  std::string bytes;
  unsigned set_length;  // a reservation before the write, or a cut after it
  unsigned reads;       // the backup of the bytes the write covers
  unsigned allocations;  // the backup's block
};

const OutputCase kOutputs[] = {
    {"a missing output", false, "", 0, 0, 0},
    {"an empty output", true, "", 0, 0, 0},
    {"a shorter output", true, "old", 1, 1, 1},
    {"an output of the same length", true, std::string(20, 'o'), 0, 1, 1},
    {"a longer output", true, std::string(30, 'o'), 1, 1, 1},
};

void Prepare(const std::string& path, const OutputCase& output) {
  std::filesystem::remove(path);
  if (output.exists) WriteFile(path, output.bytes);
}

class OutputRewrite : public ::testing::Test {
 protected:
  void TearDown() override { platform::ClearFaultPlan(); }
};

TEST_F(OutputRewrite, EachOutputGetsOnlyTheCallsItNeeds) {
  ScratchDir dir;
  const std::string out = dir.File("out.html");
  for (const OutputCase& output : kOutputs) {
    Prepare(out, output);
    platform::InstallFaultPlan(platform::FaultPlan{});
    const std::int32_t result = Save(out);
    const platform::CallCounts counts = platform::CurrentCounts();
    platform::ClearFaultPlan();
    EXPECT_EQ(result, 1) << output.why;
    EXPECT_EQ(ToString(*ReadFile(out)), kNewBytes) << output.why;
    EXPECT_EQ(counts.calls[static_cast<int>(Call::kWrite)], 1u) << output.why;
    EXPECT_EQ(counts.calls[static_cast<int>(Call::kSetLength)], output.set_length) << output.why;
    EXPECT_EQ(counts.calls[static_cast<int>(Call::kRead)], output.reads) << output.why;
    EXPECT_EQ(counts.calls[static_cast<int>(Call::kAllocate)], output.allocations) << output.why;
    // The output's handle and a second one, open while the first is closed.
    EXPECT_EQ(counts.calls[static_cast<int>(Call::kOpen)], 2u) << output.why;
    EXPECT_EQ(counts.calls[static_cast<int>(Call::kClose)], 2u) << output.why;
    EXPECT_EQ(counts.open_files, 0) << output.why;
    EXPECT_EQ(counts.live_blocks, 0) << output.why;
  }
}

struct FaultCase {
  const char* why;
  Call call;
  Short shortfall;
  unsigned nth = 1;  // which call of its kind fails
};

const FaultCase kFaults[] = {
    {"the output cannot be opened", Call::kOpen, Short::kNo},
    {"the output's size cannot be got", Call::kSize, Short::kNo},
    {"the backup cannot be allocated", Call::kAllocate, Short::kNo},
    {"the backup cannot be read", Call::kRead, Short::kNo},
    {"the backup reads short", Call::kRead, Short::kRead},
    {"the reservation or the cut fails", Call::kSetLength, Short::kNo},
    {"the write fails", Call::kWrite, Short::kNo},
    {"the write comes up short", Call::kWrite, Short::kWrite},
    {"no second handle to the output can be had", Call::kOpen, Short::kNo, 2},
    {"the close reports a deferred write error", Call::kClose, Short::kNo, 1},
};

// How many calls of a kind a clean write over the output makes.
unsigned CallsOf(const OutputCase& output, Call call) {
  switch (call) {
    case Call::kSetLength: return output.set_length;
    case Call::kRead: return output.reads;
    case Call::kAllocate: return output.allocations;
    case Call::kOpen:
    case Call::kClose: return 2;
    default: return 1;
  }
}

TEST_F(OutputRewrite, EachCallFailingLeavesTheOutputAsItWas) {
  ScratchDir dir;
  const std::string out = dir.File("out.html");
  for (const OutputCase& output : kOutputs) {
    for (const FaultCase& fault : kFaults) {
      const std::string why = std::string(fault.why) + ", " + output.why;
      Prepare(out, output);
      platform::InstallFaultPlan(testing::PlanAt(fault.call, fault.nth, fault.shortfall));
      const std::int32_t result = Save(out);
      const platform::CallCounts counts = platform::CurrentCounts();
      platform::ClearFaultPlan();
      EXPECT_EQ(counts.open_files, 0) << why;
      EXPECT_EQ(counts.live_blocks, 0) << why;
      const auto written = ReadFile(out);
      if (CallsOf(output, fault.call) < fault.nth) {
        // The write never makes that call: nothing fails.
        EXPECT_EQ(result, 1) << why;
        ASSERT_TRUE(written) << why;
        EXPECT_EQ(ToString(*written), kNewBytes) << why;
        continue;
      }
      EXPECT_EQ(result, 0) << why;
      if (output.exists) {
        ASSERT_TRUE(written) << why << ": the old output is gone";
        EXPECT_EQ(ToString(*written), output.bytes) << why;
      } else {
        EXPECT_FALSE(written) << why << ": the new file was left behind";
      }
    }
  }
}

// The second handle's close reporting an error after the first one's
// reported none: the call fails, though the new bytes stay (no handle is left
// to put the old ones back through); a file that the call created is removed.
TEST_F(OutputRewrite, TheLastCloseFailingFailsTheCall) {
  ScratchDir dir;
  const std::string out = dir.File("out.html");
  for (const OutputCase& output : kOutputs) {
    Prepare(out, output);
    platform::InstallFaultPlan(testing::PlanAt(Call::kClose, 2));
    const std::int32_t result = Save(out);
    const platform::CallCounts counts = platform::CurrentCounts();
    platform::ClearFaultPlan();
    EXPECT_EQ(result, 0) << output.why;
    EXPECT_EQ(counts.open_files, 0) << output.why;
    EXPECT_EQ(counts.live_blocks, 0) << output.why;
    const auto written = ReadFile(out);
    if (output.exists) {
      ASSERT_TRUE(written) << output.why;
      EXPECT_EQ(ToString(*written), kNewBytes) << output.why;
    } else {
      EXPECT_FALSE(written) << output.why << ": the new file was left behind";
    }
  }
}

// A stream takes the bytes as they come, and its close may still report a
// write error: the call fails then.
TEST_F(OutputRewrite, AStreamsCloseFailingFailsTheCall) {
  platform::InstallFaultPlan(platform::FaultPlan{});
  EXPECT_EQ(Save("/dev/null"), 1);
  platform::ClearFaultPlan();
  platform::InstallFaultPlan(testing::PlanAt(Call::kClose, 1));
  EXPECT_EQ(Save("/dev/null"), 0);
  EXPECT_EQ(platform::CurrentCounts().open_files, 0);
  platform::ClearFaultPlan();
}

// An empty output on a full disk, written without a reservation: the write
// itself finds the disk full, and the output stays, empty.
TEST_F(OutputRewrite, AnEmptyOutputOnAFullDiskStaysEmpty) {
  const char* full = std::getenv("VORMIK_FULL_DISK_DIR");
  if (full == nullptr || *full == '\0') GTEST_SKIP() << "no small file system mounted (needs root)";
  const std::string out = std::string(full) + "/empty-" + std::to_string(::getpid()) + ".html";
  WriteFile(out, "");
  const std::string big(256 * 1024, 'b');
  EXPECT_EQ(SaveResult(out.c_str(), reinterpret_cast<const std::uint8_t*>(big.data()),
                       static_cast<std::uint32_t>(big.size())),
            0);
  const auto written = ReadFile(out);
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->empty());
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace vormik
