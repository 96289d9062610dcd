// Runs one file export with a fault planted in the platform layer, and
// reports what it left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "frame/platform.h"

namespace vormik::testing {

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

}  // namespace vormik::testing
