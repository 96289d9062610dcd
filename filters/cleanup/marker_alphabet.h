// The characters that the line-break conversion writes for a line break:
// code k is character k. The library publishes this table to its callers
// (vormik.hpp, the in-memory entry), so that it is written here alone.
#pragma once

#include <cstdint>

namespace vormik {

inline constexpr std::uint32_t kMarkerAlphabetSize = 81;
inline constexpr char kMarkerAlphabet[kMarkerAlphabetSize + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    "0123456789"
    "!$%()*,./:?[]^_{}|~";
static_assert(sizeof(kMarkerAlphabet) == kMarkerAlphabetSize + 1);

// The code that stands for the text "&#1;" instead of a character.
inline constexpr std::int32_t kEntityMarkerArgument = 0xFFFF;

}  // namespace vormik
