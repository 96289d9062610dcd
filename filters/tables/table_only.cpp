// Keeps only the tables of the body.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun LeaveTableOnlyTag(std::uint32_t) { return FilterRun{}; }

}  // namespace vormik
