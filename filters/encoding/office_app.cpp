// Office generator detection.
// Not built yet: the export gives its failure result.
#include "filters/filters.h"

namespace vormik {

std::int32_t CheckOfficeApp(const std::uint8_t*, std::uint32_t) { return 0; }

}  // namespace vormik
