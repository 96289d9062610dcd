// Line-break tag removal.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun DeleteBRTag(std::uint32_t) { return FilterRun{}; }

}  // namespace vormik
