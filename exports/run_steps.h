// RunSteps with the last output handed over where it lies, for a caller that
// keeps it in a block of its own (the in-memory C entry): one copy instead of
// two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/platform.h"
#include "vormik.hpp"

namespace vormik {

// Takes the last step's `length` bytes while they still lie in the loaded
// document; false when they cannot be taken (memory runs out), which fails
// that step as it fails its own call.
using TakeOutput = bool (*)(void* into, const std::uint8_t* bytes, std::size_t length);

// RunSteps, but the last output goes to `take` and the result's `bytes` stay
// empty. Without steps the document itself is handed over, and a take that
// fails then throws std::bad_alloc, as RunSteps' copy of it does.
StepsOutput RunStepsInto(Bytes document, std::span<const FilterStep> steps, TakeOutput take, void* into);

// The same on the regular file that `file` has open, read whole from its
// first byte into the thread's document (no copy of it in between); the
// file stays open. `*input_length` receives the bytes read, or -1 when it
// could not be loaded (it is no regular file, cannot be read whole, is too
// large, or memory ran out) and nothing ran. Without steps the loaded
// bytes themselves are handed over; a take that fails then leaves `written`
// false.
StepsOutput RunStepsOnOpenFile(platform::FileHandle file, std::span<const FilterStep> steps, TakeOutput take,
                               void* into, std::int64_t* input_length);

}  // namespace vormik
