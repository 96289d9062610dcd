// Runs one file export with a fault planted in the platform layer, and
// reports what it left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "frame/platform.h"

namespace vormik::testing {

// How a planted fault shows: the call fails, or it succeeds with fewer bytes
// than asked for.
enum class Short { kNo, kWrite, kRead };

// A plan in which the `nth` call of `kind` fails, or (for a shortfall) the
// `nth` write or read comes up short.
inline platform::FaultPlan PlanAt(platform::Call kind, unsigned nth, Short shortfall = Short::kNo) {
  platform::FaultPlan plan;
  if (shortfall == Short::kWrite) {
    plan.short_write_at = nth;
  } else if (shortfall == Short::kRead) {
    plan.short_read_at = nth;
  } else {
    plan.fail_at[static_cast<int>(kind)] = nth;
  }
  return plan;
}

struct FaultOutcome {
  std::int32_t result = 0;
  bool output_exists = false;
  long open_files = 0;   // files the call left open
  long live_blocks = 0;  // blocks the call left allocated
};

// Makes the `nth` call of `kind` fail (0: no fault) while `call` runs.
inline FaultOutcome RunWithFault(platform::Call kind, unsigned nth, const std::function<std::int32_t()>& call,
                                 const std::string& output = "") {
  platform::FaultPlan plan;
  plan.fail_at[static_cast<int>(kind)] = nth;
  platform::InstallFaultPlan(plan);
  FaultOutcome outcome;
  outcome.result = call();
  const platform::CallCounts counts = platform::CurrentCounts();
  platform::ClearFaultPlan();
  outcome.open_files = counts.open_files;
  outcome.live_blocks = counts.live_blocks;
  outcome.output_exists = !output.empty() && std::filesystem::exists(output);
  return outcome;
}

struct Fault {
  const char* why;
  platform::Call kind;
  unsigned nth;
};

// For each fault: `call` gives `failure`, no output file exists afterwards,
// and no file stays open and no block allocated.
inline void ExpectCleanFailures(std::initializer_list<Fault> faults, const std::function<std::int32_t()>& call,
                                const std::string& output, std::int32_t failure = 0) {
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.why);
    const FaultOutcome outcome = RunWithFault(f.kind, f.nth, call, output);
    EXPECT_EQ(outcome.result, failure);
    EXPECT_FALSE(outcome.output_exists);
    EXPECT_EQ(outcome.open_files, 0);
    EXPECT_EQ(outcome.live_blocks, 0);
  }
}

}  // namespace vormik::testing
