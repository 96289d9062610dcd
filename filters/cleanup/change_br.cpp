// Line-break conversion.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun ChangeBR(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) { return FilterRun{}; }

}  // namespace vormik
