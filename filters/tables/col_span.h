// The literal form of the column span repair: every pass over the whole
// text, byte by byte, as the rules read. CheckColSpan gives the same bytes
// faster; the tests hold the two against each other.
#pragma once

#include <cstdint>

namespace vormik {

// As CheckColSpan (filters.h).
bool CheckColSpanLiteral(std::uint8_t* buffer, std::uint32_t length);

}  // namespace vormik
