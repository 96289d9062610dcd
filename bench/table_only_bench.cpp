// The table-only copy of the body.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kLeaveTableOnlyTag = [](const vormik::bench::Page& p) { return vormik::LeaveTableOnlyTag(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(LeaveTableOnlyTag, kLeaveTableOnlyTag);
