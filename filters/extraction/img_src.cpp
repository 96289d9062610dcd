// Image source extraction.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun LeaveImgSrc(std::uint32_t) { return FilterRun{}; }

}  // namespace vormik
