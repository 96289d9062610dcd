// Document union.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

std::int64_t UnionHtml(std::uint8_t*, std::uint32_t, const std::uint8_t*, std::uint32_t) { return -1; }

}  // namespace vormik
