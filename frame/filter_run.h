// What a filter's in-memory core hands back to the export that runs it.
#pragma once

#include <cstdint>

namespace vormik {

struct FilterRun {
  // The output is the first `length` bytes at the document's result(), its
  // own bytes only (never zero bytes behind them); the export returns
  // `value` once they are written.
  static constexpr FilterRun Written(std::uint32_t length, std::int32_t value = 1) {
    return FilterRun{true, length, value, nullptr};
  }
  // A core that writes nothing and finds `value`.
  static constexpr FilterRun Found(std::int32_t value) { return FilterRun{true, 0, value, nullptr}; }
  // The export returns its failure result and writes nothing, because a
  // working buffer could not be allocated or an argument rules the call out
  // (a negative length, a missing list or marker).
  static constexpr FilterRun Refused() { return FilterRun{false, 0, 0, nullptr}; }

  bool ok = false;
  std::uint32_t length = 0;
  std::int32_t value = 1;
  // Cores that still read the per-thread buffers: a buffer of their own for
  // an output longer than ResultText (freed by the runner).
  std::uint8_t* own_result = nullptr;
};

}  // namespace vormik
