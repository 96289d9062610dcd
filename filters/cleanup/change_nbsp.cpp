// Non-breaking-space replacement.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun ChangeNbsp(std::uint32_t) { return FilterRun{}; }

}  // namespace vormik
