// RunSteps with the last output handed over where it lies, for a caller that
// keeps it in a block of its own (the in-memory C entry): one copy instead of
// two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

}  // namespace vormik
