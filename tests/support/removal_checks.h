// Checks shared by the tests of the filters that only delete bytes: the
// output keeps the input's bytes in order, a literal search without regard
// to case, and the export run on files next to the in-memory call.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>

#include "frame/platform.h"
#include "support/files.h"
#include "vormik.hpp"

namespace vormik::testing {

// True when the lower-case ASCII `literal` occurs in `bytes`, its capitals
// folded.
inline bool ContainsFolded(const ByteVector& bytes, std::string_view literal) {
  const auto folded_equal = [](std::uint8_t b, char c) {
    return std::tolower(static_cast<unsigned char>(b)) == static_cast<unsigned char>(c);
  };
  return std::search(bytes.begin(), bytes.end(), literal.begin(), literal.end(), folded_equal) != bytes.end();
}

// An export on files: (input path, output path) to its result.
using FileExport = std::function<std::int32_t(const char*, const char*)>;

// Writes `input` to a file, runs the export, and checks that its result and
// the bytes of its output file are those of the in-memory call.
inline void ExpectExportMatches(const ScratchDir& dir, const ByteVector& input, const Output& in_memory,
                                const FileExport& run, const std::string& what) {
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  WriteFile(in, input);
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  const std::int32_t result = run(in.c_str(), out.c_str());
  ASSERT_EQ(result, in_memory.written ? in_memory.value : 0) << what;
  const auto written = ReadFile(out);
  if (!in_memory.written) {
    EXPECT_FALSE(written.has_value()) << what;
    return;
  }
  ASSERT_TRUE(written.has_value()) << what;
  EXPECT_EQ(*written, in_memory.bytes) << what;
}

// A missing input gives 0 and creates no output.
inline void ExpectMissingInputWritesNothing(const ScratchDir& dir, const FileExport& run) {
  EXPECT_EQ(run(dir.File("missing.html").c_str(), dir.File("none.html").c_str()), 0);
  EXPECT_FALSE(ReadFile(dir.File("none.html")).has_value());
}

// Makes the `first`-th to the `last`-th allocation of a call fail, one per
// call, on the document `input`: each call gives 0, writes no output and
// leaves no block or file behind.
inline void ExpectAllocationFailuresWriteNothing(const ScratchDir& dir, std::string_view input, unsigned first,
                                                 unsigned last, const FileExport& run) {
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  WriteFile(in, input);
  for (unsigned failing = first; failing <= last; ++failing) {
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    platform::FaultPlan plan;
    plan.fail_at[static_cast<int>(platform::Call::kAllocate)] = failing;
    platform::InstallFaultPlan(plan);
    const std::int32_t result = run(in.c_str(), out.c_str());
    const platform::CallCounts counts = platform::CurrentCounts();
    platform::ClearFaultPlan();
    EXPECT_EQ(result, 0) << "allocation " << failing;
    EXPECT_EQ(counts.live_blocks, 0) << "allocation " << failing;
    EXPECT_EQ(counts.open_files, 0) << "allocation " << failing;
    EXPECT_FALSE(ReadFile(out).has_value()) << "allocation " << failing;
  }
}

// A write that comes up short, or a length change that fails, gives 0, and
// an existing output keeps its old bytes. `input` must give a non-empty
// output.
inline void ExpectFailedWriteKeepsOldOutput(const ScratchDir& dir, std::string_view input, const FileExport& run) {
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  WriteFile(in, input);
  for (int fault = 0; fault < 2; ++fault) {
    WriteFile(out, std::string_view("old output, longer than the new one"));
    platform::FaultPlan plan;
    if (fault == 0) plan.short_write_at = 1;
    if (fault == 1) plan.fail_at[static_cast<int>(platform::Call::kSetLength)] = 1;
    platform::InstallFaultPlan(plan);
    const std::int32_t result = run(in.c_str(), out.c_str());
    platform::ClearFaultPlan();
    EXPECT_EQ(result, 0) << "fault " << fault;
    EXPECT_EQ(ReadFile(out), ToBytes("old output, longer than the new one")) << "fault " << fault;
  }
}

}  // namespace vormik::testing
