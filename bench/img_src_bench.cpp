// The image source list.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kLeaveImgSrc = [](const vormik::bench::Page& p) { return vormik::LeaveImgSrc(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(LeaveImgSrc, kLeaveImgSrc);
