// Image tag removal.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

FilterRun DeleteImgTag(std::uint32_t, const std::uint8_t*, std::int32_t, std::int32_t) { return FilterRun{}; }

}  // namespace vormik
