// Room for a core's output when it may be longer than ResultText.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/document_io.h"
#include "frame/filter_run.h"
#include "frame/platform.h"

namespace vormik {

// Where a core writes an output of `needed` bytes: ResultText when it holds
// them, otherwise a zero-filled buffer of exactly that size, handed to the
// runner in run.own_result (which frees it). Null when the output is too long
// for a 32-bit length or the buffer cannot be allocated.
inline std::uint8_t* ResultRoom(std::uint64_t needed, FilterRun& run) {
  if (needed > 0xFFFFFFFFull) return nullptr;
  if (needed <= ResultSize) return ResultText;
  run.own_result = static_cast<std::uint8_t*>(platform::AllocateZeroed(static_cast<std::size_t>(needed)));
  return run.own_result;
}

}  // namespace vormik
