// Every export under faults of the platform: each kind of platform call
// failing in turn at its first, second, ... call until the call no longer
// reaches the fault, a write or a read coming up short, and a full disk. Every fault
// gives the export's failure result, leaks no file and no block, leaves an
// existing output with its old bytes and size, and leaves no new file; a call
// that the fault no longer reaches gives what the same call in memory gives.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/platform.h"
#include "support/export_table.h"
#include "support/faults.h"
#include "support/files.h"

namespace vormik {
namespace {

using platform::Call;
using testing::ExportEntry;
using testing::ExportTable;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Shape;
using testing::Short;
using testing::ToString;
using testing::View;
using testing::WriteFile;

struct FaultKind {
  const char* what;
  Call call;
  Short shortfall;
};

constexpr FaultKind kFaultKinds[] = {
    {"open", Call::kOpen, Short::kNo},           {"size", Call::kSize, Short::kNo},
    {"read", Call::kRead, Short::kNo},           {"write", Call::kWrite, Short::kNo},
    {"set-length", Call::kSetLength, Short::kNo}, {"allocate", Call::kAllocate, Short::kNo},
    {"short write", Call::kWrite, Short::kWrite}, {"short read", Call::kRead, Short::kRead},
};

// An output's state before the call: missing, or holding these bytes.
struct OutputBefore {
  const char* what;
  bool exists;
  std::string bytes;
};

class ExportFaults : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    entry_ = &testing::FindExport(GetParam());
    input_ = entry_->shape == Shape::kRewritesFirst ? testing::UnionSecondPage() : testing::PageFor(*entry_);
    if (entry_->shape == Shape::kRewritesFirst) {
      outputs_ = {{"the first document", true, testing::RichPage()}};
    } else if (entry_->shape == Shape::kWritesFile) {
      outputs_ = {{"a missing output", false, ""},
                  {"a shorter old output", true, "old"},
                  {"a longer old output", true, std::string(20000, 'o')}};
    } else {
      outputs_ = {{"no output", false, ""}};
    }
  }
  void TearDown() override { platform::ClearFaultPlan(); }

  // The in-memory form of the call, as the export should give it on files.
  Output Expected(const OutputBefore& before) const {
    return entry_->in_memory(View(input_), View(before.bytes), entry_->representative.front());
  }
  bool CoreMissing() const {
    return entry_->shape != Shape::kValue && !Expected(outputs_.front()).written;
  }

  const ExportEntry* entry_ = nullptr;
  std::string input_;
  std::vector<OutputBefore> outputs_;
};

TEST_P(ExportFaults, EachPlatformCallFailingInTurn) {
  if (CoreMissing()) GTEST_SKIP() << entry_->name << " writes nothing on a rich page yet";
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  WriteFile(in, input_);
  const testing::CallArgs& args = entry_->representative.front();

  for (const OutputBefore& before : outputs_) {
    const Output want = Expected(before);
    for (const FaultKind& kind : kFaultKinds) {
      bool reached = true;
      unsigned k = 1;
      for (; reached && k < 64; ++k) {
        const std::string why = std::string(kind.what) + " #" + std::to_string(k) + ", " + before.what;
        std::filesystem::remove(out);
        if (before.exists) WriteFile(out, before.bytes);

        platform::InstallFaultPlan(testing::PlanAt(kind.call, k, kind.shortfall));
        const std::int32_t result = entry_->on_files(in.c_str(), out.c_str(), args);
        const platform::CallCounts counts = platform::CurrentCounts();
        platform::ClearFaultPlan();

        EXPECT_EQ(counts.open_files, 0) << why << ": a file was left open";
        EXPECT_EQ(counts.live_blocks, 0) << why << ": a block was not freed";
        const auto written = ReadFile(out);
        reached = counts.calls[static_cast<int>(kind.call)] >= k;
        if (reached) {
          EXPECT_EQ(result, entry_->failure) << why;
          if (entry_->shape == Shape::kValue) continue;
          if (before.exists) {
            ASSERT_TRUE(written) << why << ": the old output is gone";
            EXPECT_EQ(ToString(*written), before.bytes) << why << ": the old output was changed";
          } else {
            EXPECT_FALSE(written) << why << ": a new file was left behind";
          }
        } else {
          // The fault lies past the last call of its kind: a clean call.
          EXPECT_EQ(result, want.written || entry_->shape == Shape::kValue ? want.value : entry_->failure) << why;
          if (entry_->shape != Shape::kValue) {
            ASSERT_TRUE(written) << why;
            EXPECT_EQ(*written, want.bytes) << why;
            EXPECT_EQ(counts.calls[static_cast<int>(Call::kWrite)], 1u) << why << ": one write for the whole output";
          }
        }
      }
      EXPECT_FALSE(reached) << kind.what << ": the call still reaches the fault after " << k << " calls";
    }
  }
}

// A full disk: a small file system that cannot hold the output. The output
// there keeps its old bytes, or is not created.
TEST_P(ExportFaults, FullDiskFailsAndKeepsTheOldOutput) {
  const char* full = std::getenv("VORMIK_FULL_DISK_DIR");
  if (full == nullptr || *full == '\0') GTEST_SKIP() << "no small file system mounted (needs root)";
  if (entry_->shape == Shape::kValue) GTEST_SKIP() << entry_->name << " writes no file";
  if (CoreMissing()) GTEST_SKIP() << entry_->name << " writes nothing on a rich page yet";

  ScratchDir dir;
  // The page's body repeated until the output is well beyond the small
  // disk's room.
  const testing::CallArgs& args = entry_->representative.front();
  const std::size_t body = input_.find("<body>") + 8;
  const std::string filler = input_.substr(body, input_.find("</body>") - body);
  std::string many = filler;
  std::string big;
  Output want;
  do {
    many += many;
    big = input_.substr(0, body) + many + input_.substr(body);
    want = entry_->in_memory(View(big), View(outputs_.front().bytes), args);
  } while (want.bytes.size() < 96 * 1024 && big.size() < (32u << 20));
  if (want.bytes.size() < 96 * 1024) GTEST_SKIP() << "the output fits on the small disk";
  const std::string in = dir.File("big.html");
  WriteFile(in, big);
  const std::string tag = std::string(full) + "/" + entry_->name + "-" + std::to_string(::getpid());

  for (const OutputBefore& before : outputs_) {
    // Other tests share the small disk: only small old outputs go there.
    if (before.bytes.size() > 2000) continue;
    const std::string out = tag + ".html";
    std::filesystem::remove(out);
    if (before.exists) {
      // Another test may hold the small disk full for a moment, and then the
      // old output is not written whole: write it until it reads back.
      for (int tries = 0; tries < 100; ++tries) {
        WriteFile(out, before.bytes);
        const auto held = ReadFile(out);
        if (held && ToString(*held) == before.bytes) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const auto held = ReadFile(out);
      ASSERT_TRUE(held && ToString(*held) == before.bytes) << before.what << ": the old output could not be written";
    }
    EXPECT_EQ(entry_->on_files(in.c_str(), out.c_str(), args), entry_->failure) << before.what;
    const auto written = ReadFile(out);
    if (before.exists) {
      ASSERT_TRUE(written) << before.what;
      EXPECT_EQ(ToString(*written), before.bytes) << before.what;
    } else {
      EXPECT_FALSE(written) << before.what << ": a new file was left behind";
    }
    std::filesystem::remove(out);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportFaults, ::testing::ValuesIn(testing::ExportNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vormik
