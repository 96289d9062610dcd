// Removal of the tags of outermost tables.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun DeleteOutSideTableTag(std::uint32_t) { return FilterRun{}; }

}  // namespace vormik
