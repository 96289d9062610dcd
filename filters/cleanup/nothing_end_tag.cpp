// Unmatched end-tag removal.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun DeleteNothingEndTag(std::uint32_t) { return FilterRun{}; }

}  // namespace vormik
