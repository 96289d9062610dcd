// Character-set detection.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

std::int32_t GetCharset(std::uint32_t) { return -1; }

}  // namespace vormik
