// What a filter's in-memory core hands back to the export that runs it.
#pragma once

#include <cstdint>

namespace vormik {

struct FilterRun {
  // false: the export returns its failure result and writes nothing, because
  // a working buffer could not be allocated or an argument rules the call
  // out (a negative length, a missing list or marker).
  bool ok = false;
  // Bytes at the start of the result buffer that form the output, the
  // document's own bytes only (never the two zero bytes behind it).
  std::uint32_t length = 0;
  // The export's result once the output has been written.
  std::int32_t value = 1;
  // Null: the output is at the start of ResultText. Otherwise a buffer that
  // the core allocated with platform::AllocateZeroed because ResultText was
  // too small for the output: the output is at its start, and the runner
  // frees it once the output has been written or refused.
  std::uint8_t* own_result = nullptr;
};

}  // namespace vormik
