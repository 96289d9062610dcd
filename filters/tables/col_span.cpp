// Column span repair.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

bool CheckColSpan(std::uint8_t*, std::uint32_t) { return false; }

}  // namespace vormik
